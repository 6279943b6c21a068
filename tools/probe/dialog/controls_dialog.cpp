// `vmprobe dialog controls`: a dialog of every kind of control the drivers
// act on, for the drivers' own tests (selector order, form rows, lists,
// trees, tables, boxes, a modal dialog and a menu opened from a button, a
// link handed to the desktop). Not a dialog of the program. Calls: what its
// buttons got back; results (once accepted): `name`, `height`, `material`.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

#include "gui/widgets/boxes.h"
#include "gui/widgets/desktop.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

std::string s(const QString& q) { return q.toStdString(); }

// Tells the calls when the pointer enters or leaves a widget and when it is
// double-clicked.
class PointerWatch : public QObject {
public:
    // The parent owns the watch, since installing an event filter does not take ownership.
    PointerWatch(QObject* parent, std::function<void(Json)> call) : QObject(parent), call_(std::move(call)) {}

protected:
    // Events are only reported: the false answer lets each one go on to the watched widget as
    // usual.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Enter) call_(Json::array({"enter"}));
        if (e->type() == QEvent::Leave) call_(Json::array({"leave"}));
        if (e->type() == QEvent::MouseButtonDblClick) call_(Json::array({"dclick"}));
        return false;
    }

private:
    std::function<void(Json)> call_;
};

// Widgets are made without a parent and get one when their layout joins the dialog's, so the
// dialog owns them all. Connections name the dialog as context and end with it. Object names, the
// "key" property, texts and tool tips are what a script can tell the controls by, so changing one
// can break a selector or results_controls.
std::unique_ptr<QDialog> make_controls(DialogContext& c) {
    auto d = std::make_unique<QDialog>(c.parent);
    d->setWindowTitle("Kontrolki");
    // A copy, so that the button handlers hold the callback themselves and do not refer to the
    // context.
    auto call = c.call;
    auto* v = new QVBoxLayout(d.get());
    auto* form = new QFormLayout;
    auto* name = new QLineEdit;
    name->setObjectName("name");
    form->addRow("Nazwa:", name);
    auto* height = new QDoubleSpinBox;
    height->setObjectName("height");
    // Without this the box would stop at Qt's default maximum of 99.99.
    height->setRange(0, 1000);
    height->setValue(5);
    form->addRow("Wysokość [mm]:", height);
    // Two fields share one form row, so the row's label alone does not tell size_w from size_h.
    auto* size = new QHBoxLayout;
    auto* sw = new QSpinBox;
    sw->setObjectName("size_w");
    auto* sh = new QSpinBox;
    sh->setObjectName("size_h");
    size->addWidget(sw);
    size->addWidget(sh);
    form->addRow("Rozmiar:", size);
    auto* material = new QComboBox;
    // This box carries a property where the others have an object name; results_controls finds it
    // by that property.
    material->setProperty("key", "material");
    material->addItems({"Stal", "Aluminium", "Miedź"});
    form->addRow("Materiał:", material);
    auto* colour = new QComboBox;
    colour->setObjectName("colour");
    colour->addItems({"czerwony", "zielony"});
    form->addRow("Kolor:", colour);
    v->addLayout(form);

    auto* row = new QHBoxLayout;
    auto* colour_btn = new QPushButton("Kolor");
    QObject::connect(colour_btn, &QPushButton::clicked, d.get(), [call] {
        // No colour chosen is recorded as null; otherwise the colour goes out as upper-case
        // #RRGGBB, without alpha.
        const auto c = boxes::get_color(nullptr, QColor("#102030"), "Kolor");
        call(Json::array({"color", c ? Json(s(c->name(QColor::HexRgb).toUpper())) : Json(nullptr)}));
    });
    row->addWidget(colour_btn);
    auto* search = new QLineEdit;
    search->setObjectName("search");
    search->setPlaceholderText("szukaj");
    row->addWidget(search);
    auto* find = new QToolButton;
    find->setObjectName("find");
    // The same text as the placeholder of the search field, so only the object name or the kind of
    // control separates the two.
    find->setToolTip("szukaj");
    row->addWidget(find);
    auto* add = new QToolButton;
    add->setObjectName("add");
    add->setToolTip("Dodaj wiersz");
    QObject::connect(add, &QToolButton::clicked, d.get(), [call] { call(Json::array({"add"})); });
    row->addWidget(add);
    v->addLayout(row);

    auto* opts = new QHBoxLayout;
    // Both boxes read "Opcja"; the names opt1 and opt2 and their order tell them apart.
    for (int i = 1; i <= 2; ++i) {
        auto* o = new QCheckBox("Opcja");
        o->setObjectName(QString("opt%1").arg(i));
        opts->addWidget(o);
    }
    // Radio buttons under one parent exclude each other, so checking "prawa" clears this one.
    auto* left = new QRadioButton("lewa");
    left->setChecked(true);
    opts->addWidget(left);
    opts->addWidget(new QRadioButton("prawa"));
    auto* link = new QLabel("<a href=\"https://example.org/pomoc\">pomoc</a>");
    // The label does not open links by itself; it emits linkActivated, and the address goes
    // through desktop::open_url.
    QObject::connect(link, &QLabel::linkActivated, d.get(), [](const QString& url) { desktop::open_url(QUrl(url)); });
    opts->addWidget(link);
    auto* zone = new QLabel("strefa");
    zone->setObjectName("zone");
    zone->installEventFilter(new PointerWatch(zone, call));
    opts->addWidget(zone);
    v->addLayout(opts);

    auto* list = new QListWidget;
    list->setObjectName("list");
    list->addItems({"pierwszy", "drugi", "trzeci"});
    list->item(0)->setFlags(list->item(0)->flags() | Qt::ItemIsUserCheckable);
    // A row shows a check box only once it has a check state, so the other two rows have none.
    list->item(0)->setCheckState(Qt::Checked);
    QFont bold = list->font();
    bold.setBold(true);
    list->item(1)->setFont(bold);
    list->item(1)->setToolTip("drugi wiersz");
    // The hidden row still counts: the list holds three items, with two in view.
    list->item(2)->setHidden(true);
    list->setFixedHeight(90);
    QObject::connect(list, &QListWidget::itemDoubleClicked, d.get(), [call](QListWidgetItem* it) {
        call(Json::array({"double", s(it->text())}));
    });
    // The list emits customContextMenuRequested only under this policy.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, d.get(), [call, list](const QPoint& p) {
        // Over the empty area below the rows there is no item, and the call records null.
        const QListWidgetItem* it = list->itemAt(p);
        call(Json::array({"context", it ? Json(s(it->text())) : Json(nullptr)}));
    });
    v->addWidget(list);
    auto* tree = new QTreeWidget;
    tree->setObjectName("tree");
    tree->setHeaderHidden(true);
    auto* top = new QTreeWidgetItem(tree, {"Stal"});
    new QTreeWidgetItem(top, {"S235"});
    new QTreeWidgetItem(tree, {"Aluminium"});
    // Runs after the items are in, since it opens only those present; "S235" is then visible under
    // "Stal".
    tree->expandAll();
    v->addWidget(tree);
    auto* table = new QTableWidget(2, 2);
    table->setObjectName("table");
    // Each text is row and column counted from 1: r = 0, k = 1 gives "12".
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k) table->setItem(r, k, new QTableWidgetItem(QString("%1%2").arg(r + 1).arg(k + 1)));
    // Reported from 1 as well, so a click on the cell "21" records 2 and 1.
    QObject::connect(table, &QTableWidget::cellClicked, d.get(), [call](int r, int k) {
        call(Json::array({"cell", r + 1, k + 1}));
    });
    v->addWidget(table);

    auto* acts = new QHBoxLayout;
    auto* ask = new QPushButton("Zapytaj");
    QObject::connect(ask, &QPushButton::clicked, d.get(), [call] {
        const auto a = boxes::question(nullptr, "Pytanie", "Kontynuować?");
        // An answer other than Yes or No is recorded as "none".
        call(Json::array({"question", a == QMessageBox::Yes ? "yes" : a == QMessageBox::No ? "no" : "none"}));
    });
    acts->addWidget(ask);
    auto* named = new QPushButton("Nazwa…");
    QObject::connect(named, &QPushButton::clicked, d.get(), [call] {
        const auto t = boxes::get_text(nullptr, "Nazwa", "Nowa nazwa:", "bez nazwy");
        call(Json::array({"text", t ? Json(s(*t)) : Json(nullptr)}));
    });
    acts->addWidget(named);
    auto* inner = new QPushButton("Okno");
    QObject::connect(inner, &QPushButton::clicked, d.get(), [call, dd = d.get()] {
        // The inner dialog lives on the stack and exec blocks until it closes, so its text can
        // still be read afterwards. The text is recorded after a rejection too.
        QDialog w(dd);
        w.setWindowTitle("Okno wewnętrzne");
        auto* l = new QVBoxLayout(&w);
        auto* e = new QLineEdit(&w);
        e->setObjectName("inner_text");
        l->addWidget(e);
        auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &w);
        QObject::connect(bb, &QDialogButtonBox::accepted, &w, &QDialog::accept);
        QObject::connect(bb, &QDialogButtonBox::rejected, &w, &QDialog::reject);
        l->addWidget(bb);
        const int r = w.exec();
        call(Json::array({"inner", r == QDialog::Accepted ? "accepted" : "rejected", s(e->text())}));
    });
    acts->addWidget(inner);
    auto* menu_btn = new QPushButton("Menu");
    QObject::connect(menu_btn, &QPushButton::clicked, d.get(), [call, menu_btn] {
        // exec blocks while the menu is open, which keeps this local menu alive. Closing it
        // without a choice records nothing.
        QMenu m(menu_btn);
        m.addAction("Jeden", [call] { call(Json::array({"menu", "Jeden"})); });
        // The part after the tab is shown in the shortcut column; the call records just "Dwa".
        m.addAction("Dwa\tCtrl+2", [call] { call(Json::array({"menu", "Dwa"})); });
        // The point (0, height) is the button's lower left corner, so the menu opens right below
        // it.
        m.exec(menu_btn->mapToGlobal(QPoint(0, menu_btn->height())));
    });
    acts->addWidget(menu_btn);
    v->addLayout(acts);

    auto* bb = new QDialogButtonBox;
    auto* ok = bb->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("ok");
    bb->addButton("Anuluj", QDialogButtonBox::RejectRole);
    QObject::connect(bb, &QDialogButtonBox::accepted, d.get(), &QDialog::accept);
    QObject::connect(bb, &QDialogButtonBox::rejected, d.get(), &QDialog::reject);
    v->addWidget(bb);
    return d;
}

// A dialog that was not accepted gives null. The names looked up here must match those set in
// make_controls, because findChild answers null for an unknown name and the result is used
// unchecked.
Json results_controls(QDialog& d, const DialogContext& c) {
    if (c.result != QDialog::Accepted) return nullptr;
    Json j = Json::object();
    j["name"] = s(d.findChild<QLineEdit*>("name")->text());
    j["height"] = d.findChild<QDoubleSpinBox*>("height")->value();
    // The dialog has two combo boxes; the colour box lacks the property and is passed over, so its
    // choice is not in the results.
    for (QComboBox* b : d.findChildren<QComboBox*>())
        if (b->property("key").toString() == "material") j["material"] = s(b->currentText());
    return j;
}

VM_PROBE_DIALOG(DialogDef{"controls", "", {}, make_controls, results_controls});

}  // namespace

}  // namespace vm::probe::dialog
