#include "gui/panels/calc_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <string>

#include "core/geom/num.h"
#include "engine/calculator.h"
#include "gui/widgets/qtext.h"
#include "gui/widgets/wheel_filter.h"

namespace vm::panels {

namespace {

QString qfmt(double v, int dec = 6) { return QString::fromStdString(calc::fmt(v, dec)); }

constexpr std::string_view PLACEHOLDER = "np. 1242/3 albo sqrt(40^2+60^2)";
constexpr std::string_view HELP_TEXT =
    "1242/3 · sqrt(40^2+60^2) · sin(30) — stopnie · pi · 12,5*4\n"
    "argumenty średnikiem: atan2(3;4) · hypot(30;40) · min(3;7) · ans = poprzedni wynik\n"
    "W polu poleceń i w polach przy figurze: =1242/3";
constexpr std::string_view RESULT_QSS = "font-size: 18px; font-weight: bold; color: #C8410A;";
constexpr std::string_view ERROR_QSS = "font-size: 11px; color: #8A8680;";
constexpr std::string_view HELP_QSS = "color: #8A8680; font-size: 10px;";
constexpr int KEY_MIN_W = 40;
constexpr int HISTORY_H = 110;
constexpr int MAX_PIECES = 100000;
constexpr std::string_view DEFAULT_THICKNESS = "2";
constexpr std::string_view DEFAULT_DENSITY = "7,85";

QString key_qss(const KeyStyle& s) {
    const QString hover_text = qstr(s.hover_text.empty() ? s.text : s.hover_text);
    return QString(
               "QPushButton { background: %1; color: %2; font-size: %3px; font-weight: bold; padding: 0; "
               "border-radius: 4px; border: %4; }\n"
               "QPushButton:hover { background: %5; color: %6; }")
        .arg(qstr(s.background), qstr(s.text), QString::fromStdString(num::int_text(s.size)), qstr(s.border),
             qstr(s.hover_background), hover_text);
}

// A value typed in a mass field: any calculator expression without ans;
// an empty or invalid text is missing.
std::optional<double> read_value(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    try {
        return calc::evaluate(text.toStdString());
    } catch (const calc::CalcError&) {
        return std::nullopt;
    }
}

// A whole number from a restored setting; none for another kind of value.
std::optional<long long> whole(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: return v.toLongLong();
        case QMetaType::Double: {
            const double d = v.toDouble();
            if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15) return static_cast<long long>(d);
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// Keys that start a new expression after a result, and keys that go on
// from it.
bool starts_new(QChar c) { return c.isLetterOrNumber() || c == '(' || c == ',' || c == '.'; }
bool continues(QChar c) { return QString("+-*/^)").contains(c); }

}  // namespace

const KeyStyle& key_style(KeyKind kind) {
    for (const KeyStyle& s : KEY_STYLES)
        if (s.kind == kind) return s;
    return KEY_STYLES.front();
}

CalcPanel::CalcPanel(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(8);
    v->addWidget(build_calculator(content));
    v->addWidget(build_mass(content));
    v->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    update_mass();
}

CalcPanel::~CalcPanel() = default;

QWidget* CalcPanel::build_calculator(QWidget* parent) {
    auto* group = new QGroupBox("Kalkulator", parent);
    auto* v = new QVBoxLayout(group);

    ed_ = new QLineEdit(group);
    ed_->setPlaceholderText(qstr(PLACEHOLDER));
    ed_->setStyleSheet("font-size: 15px; padding: 5px;");
    ed_->setToolTip(qstr(HELP_TEXT));
    ed_->installEventFilter(this);
    v->addWidget(ed_);
    connect(ed_, &QLineEdit::textChanged, this, [this] { live_result(); });
    connect(ed_, &QLineEdit::textEdited, this, [this] { fresh_ = false; });
    connect(ed_, &QLineEdit::returnPressed, this, [this] { equals(); });

    lbl_result_ = new QLabel("=", group);
    lbl_result_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A result is written with all its digits (1e300 has 301) and an error
    // may quote a long expression: neither may widen the page past the
    // panel, which would push the keypad out of sight. Messages wrap; the
    // whole number stays in the field above.
    lbl_result_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lbl_result_->setWordWrap(true);
    lbl_result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbl_result_->setStyleSheet(qstr(RESULT_QSS));
    v->addWidget(lbl_result_);

    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    for (std::size_t i = 0; i < KEYPAD.size(); ++i) {
        const KeypadKey& key = KEYPAD[i];
        const KeyStyle& style = key_style(key.kind);
        auto* b = new QPushButton(qstr(key.label), group);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedHeight(style.height);
        b->setMinimumWidth(KEY_MIN_W);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setStyleSheet(key_qss(style));
        if (!key.tip.empty()) b->setToolTip(qstr(key.tip));
        connect(b, &QPushButton::clicked, this, [this, &key] { press(key); });
        grid->addWidget(b, static_cast<int>(i) / KEYPAD_COLS, static_cast<int>(i) % KEYPAD_COLS);
        keys_.push_back(b);
    }
    v->addLayout(grid);

    auto* row = new QHBoxLayout;
    btn_cmd_ = new QPushButton("Do polecenia", group);
    btn_cmd_->setToolTip("Wstaw wynik w pole poleceń (np. jako długość linii)");
    btn_copy_ = new QPushButton("Kopiuj", group);
    row->addWidget(btn_cmd_);
    row->addWidget(btn_copy_);
    v->addLayout(row);
    connect(btn_cmd_, &QPushButton::clicked, this, [this] { to_command_clicked(); });
    connect(btn_copy_, &QPushButton::clicked, this, [this] { copy_clicked(); });

    list_ = new QListWidget(group);
    list_->setMaximumHeight(HISTORY_H);
    list_->setToolTip("Ostatnie wyniki — dwuklik: wyrażenie z powrotem do pola");
    v->addWidget(list_);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { take_back(item); });

    auto* help = new QLabel(qstr(HELP_TEXT), group);
    help->setWordWrap(true);
    help->setStyleSheet(qstr(HELP_QSS));
    v->addWidget(help);
    return group;
}

QWidget* CalcPanel::build_mass(QWidget* parent) {
    auto* group = new QGroupBox("Masa detalu (blacha)", parent);
    auto* form = new QFormLayout(group);

    auto* area_row = new QHBoxLayout;
    ed_area_ = new QLineEdit(group);
    ed_area_->setPlaceholderText("mm²");
    ed_area_->setToolTip("Pole netto w mm² (otwory odjęte) — wpisz albo weź z zaznaczenia; działa też 1000*500");
    btn_area_ = new QPushButton("Z zaznaczenia", group);
    btn_area_->setToolTip("Pole netto zaznaczonego detalu (jak POLE): obrys minus otwory");
    area_row->addWidget(ed_area_, 1);
    area_row->addWidget(btn_area_);
    form->addRow("Pole netto:", area_row);

    lbl_area_note_ = new QLabel(group);
    lbl_area_note_->setWordWrap(true);
    lbl_area_note_->setStyleSheet("color: #5A5650; font-size: 10px;");
    form->addRow(QString(), lbl_area_note_);

    ed_t_ = new QLineEdit(qstr(DEFAULT_THICKNESS), group);
    ed_t_->setToolTip("Grubość blachy [mm]");
    form->addRow("Grubość [mm]:", ed_t_);

    cb_mat_ = new QComboBox(group);
    for (const calc::Material& m : calc::MATERIALS)
        cb_mat_->addItem(qstr(m.name) + "  " + qfmt(m.density, 3), m.density);
    cb_mat_->addItem(qstr(OWN_DENSITY));
    form->addRow("Materiał:", cb_mat_);

    ed_rho_ = new QLineEdit(qstr(DEFAULT_DENSITY), group);
    ed_rho_->setToolTip("Gęstość [g/cm³] — edytowalna przy „Własna gęstość”");
    form->addRow("Gęstość [g/cm³]:", ed_rho_);

    sp_n_ = new QSpinBox(group);
    sp_n_->setRange(1, MAX_PIECES);
    sp_n_->setValue(1);
    form->addRow("Sztuk:", sp_n_);

    // Each stored input carries its key of the mass settings, by which
    // tests and outside checks find it.
    ed_t_->setProperty("key", "t");
    cb_mat_->setProperty("key", "mat");
    ed_rho_->setProperty("key", "rho");
    sp_n_->setProperty("key", "n");

    lbl_mass_ = new QLabel("—", group);
    // The incomplete-input text in one line is wider than the side panel at
    // its narrowest; it wraps instead of cutting the keypad's right column.
    lbl_mass_->setWordWrap(true);
    lbl_mass_->setStyleSheet("font-size: 13px; font-weight: bold;");
    lbl_mass_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow("Masa:", lbl_mass_);

    // Scrolling the page over the form must not change a value.
    auto* wheel = new widgets::WheelFilter(this);
    wheel->install_on(cb_mat_);
    wheel->install_on(sp_n_);

    material_chosen();
    connect(btn_area_, &QPushButton::clicked, this, [this] { take_area(); });
    connect(ed_area_, &QLineEdit::textChanged, this, [this] { update_mass(); });
    connect(ed_t_, &QLineEdit::textChanged, this, [this] { update_mass(); });
    connect(ed_rho_, &QLineEdit::textChanged, this, [this] { update_mass(); });
    connect(sp_n_, &QSpinBox::valueChanged, this, [this] { update_mass(); });
    connect(cb_mat_, &QComboBox::currentIndexChanged, this, [this] {
        material_chosen();
        update_mass();
    });
    return group;
}

QPushButton* CalcPanel::key_button(std::string_view label) const {
    for (std::size_t i = 0; i < KEYPAD.size(); ++i)
        if (KEYPAD[i].label == label) return keys_[i];
    return nullptr;
}

// ---- the expression ----------------------------------------------------------

void CalcPanel::show_result(const QString& text, bool error) {
    lbl_result_->setText(text);
    lbl_result_->setStyleSheet(qstr(error ? ERROR_QSS : RESULT_QSS));
}

void CalcPanel::live_result() {
    const QString text = ed_->text().trimmed();
    if (text.isEmpty()) return show_result("=", false);
    try {
        show_result("= " + qfmt(calc::evaluate(text.toStdString(), ans_)), false);
    } catch (const calc::CalcError& e) {
        show_result(QString::fromUtf8(e.what()), true);
    }
}

void CalcPanel::equals() {
    if (fresh_) return;  // no second history line for the same result
    const QString text = ed_->text().trimmed();
    if (text.isEmpty()) return;
    double v = 0;
    try {
        v = calc::evaluate(text.toStdString(), ans_);
    } catch (const calc::CalcError& e) {
        show_result(QString::fromUtf8(e.what()), true);
        return;
    }
    add_history(text, v);
    {
        const QSignalBlocker block(ed_);  // the result is shown as it is, not evaluated again
        ed_->setText(qfmt(v));
    }
    show_result("= " + qfmt(v), false);
    ed_->end(false);
    fresh_ = true;
}

std::optional<double> CalcPanel::result() const {
    const QString text = ed_->text().trimmed();
    if (text.isEmpty()) return ans_;
    try {
        return calc::evaluate(text.toStdString(), ans_);
    } catch (const calc::CalcError&) {
        return std::nullopt;
    }
}

void CalcPanel::press(const KeypadKey& key) {
    switch (key.action) {
        case KeyAction::Equals: equals(); return;
        case KeyAction::Clear: ed_->clear(); break;
        case KeyAction::Back:
            if (fresh_)
                ed_->clear();
            else
                ed_->backspace();
            break;
        case KeyAction::Negate:
        case KeyAction::Invert: {
            const QString t = ed_->text().trimmed();
            if (!t.isEmpty()) ed_->setText((key.action == KeyAction::Negate ? "-(" : "1/(") + t + ")");
            break;
        }
        case KeyAction::Insert:
            if (fresh_) {
                if (key.kind == KeyKind::Op && key.text != "(")
                    ed_->end(false);
                else
                    ed_->clear();
            }
            ed_->insert(qstr(key.text));
            break;
    }
    fresh_ = false;
    ed_->setFocus();
}

bool CalcPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ed_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Escape && !ed_->text().isEmpty()) {
        ed_->clear();
        fresh_ = false;
        return true;
    }
    const QString text = k->text();
    if (text == "=") {
        equals();
        return true;
    }
    if (fresh_ && text.size() == 1) {
        const QChar c = text.front();
        if (starts_new(c)) {
            ed_->clear();
            fresh_ = false;
        } else if (continues(c)) {
            ed_->end(false);
            fresh_ = false;
        }
    }
    return false;
}

// ---- history -------------------------------------------------------------------

void CalcPanel::add_history(const QString& expr, double value) {
    ans_ = value;
    QString e = expr.trimmed();
    if (e.startsWith('=')) e = e.mid(1).trimmed();
    list_->insertItem(0, e + " = " + qfmt(value));
    while (list_->count() > HISTORY_MAX) delete list_->takeItem(list_->count() - 1);
    emit history_changed(history());
}

QStringList CalcPanel::history() const {
    QStringList out;
    for (int i = 0; i < list_->count(); ++i) out << list_->item(i)->text();
    return out;
}

void CalcPanel::set_history(const QStringList& lines) {
    list_->clear();
    for (const QString& l : lines.mid(0, HISTORY_MAX)) list_->addItem(l);
}

void CalcPanel::take_back(QListWidgetItem* item) {
    if (!item) return;
    const QString line = item->text();
    const qsizetype at = line.indexOf(" = ");
    ed_->setText(at < 0 ? line : line.left(at));
    ed_->setFocus();
}

void CalcPanel::to_command_clicked() {
    std::optional<double> r = result();
    if (!r) return;
    if (!fresh_ && !ed_->text().trimmed().isEmpty()) {
        equals();
        r = ans_;
    }
    emit to_command(QString::fromStdString(calc::fmt_input(*r)));
}

void CalcPanel::copy_clicked() {
    if (const std::optional<double> r = result()) QApplication::clipboard()->setText(qfmt(*r));
}

// ---- mass ----------------------------------------------------------------------

void CalcPanel::material_chosen() {
    const QVariant density = cb_mat_->currentData();
    const bool own = !density.isValid();
    const QSignalBlocker block(ed_rho_);
    if (!own) ed_rho_->setText(qfmt(density.toDouble(), 3));
    ed_rho_->setReadOnly(!own);
    ed_rho_->setEnabled(own);
}

void CalcPanel::update_mass() {
    const std::optional<double> area = read_value(ed_area_->text());
    const std::optional<double> t = read_value(ed_t_->text());
    const std::optional<double> rho = read_value(ed_rho_->text());
    // "!(x > 0)" also refuses a value that is no number at all.
    if (!area || !t || !rho || !(*area > 0) || !(*t > 0) || !(*rho > 0)) {
        lbl_mass_->setText(qstr(MASS_MISSING));
        return;
    }
    const double kg = calc::mass_kg(*area, *t, *rho);
    const int n = sp_n_->value();
    // Inputs too large for a number give no mass rather than "inf kg".
    if (!std::isfinite(kg * n)) {
        lbl_mass_->setText(qstr(MASS_MISSING));
        return;
    }
    QString text = qfmt(kg, 3) + " kg / szt.";
    if (n > 1) text += "\nrazem " + QString::fromStdString(num::int_text(n)) + " szt.: " + qfmt(kg * n, 2) + " kg";
    lbl_mass_->setText(text);
    emit mass_changed(mass_settings());
}

QVariantMap CalcPanel::mass_settings() const {
    return QVariantMap{
        {"t", ed_t_->text()},
        {"mat", cb_mat_->currentIndex()},
        {"rho", ed_rho_->text()},
        {"n", sp_n_->value()},
    };
}

void CalcPanel::set_mass_settings(const QVariantMap& map) {
    if (map.isEmpty()) return;
    {
        const QSignalBlocker b1(ed_t_), b2(cb_mat_), b3(ed_rho_), b4(sp_n_);
        // Each step in turn; a value of the wrong kind ends the restoring there.
        [&] {
            const QVariant t = map.value("t", qstr(DEFAULT_THICKNESS));
            if (t.typeId() != QMetaType::QString) return;
            ed_t_->setText(t.toString());
            const std::optional<long long> mat = whole(map.value("mat", 0));
            if (!mat) return;
            if (*mat >= 0 && *mat < cb_mat_->count()) cb_mat_->setCurrentIndex(static_cast<int>(*mat));
            material_chosen();
            if (!cb_mat_->currentData().isValid()) {
                const QVariant rho = map.value("rho", qstr(DEFAULT_DENSITY));
                if (rho.typeId() != QMetaType::QString) return;
                ed_rho_->setText(rho.toString());
            }
            const std::optional<long long> n = whole(map.value("n", 1));
            if (!n) return;
            sp_n_->setValue(static_cast<int>(std::clamp<long long>(*n, 1, MAX_PIECES)));
        }();
    }
    update_mass();
}

void CalcPanel::take_area() {
    const std::optional<Area> a = area_provider_ ? area_provider_() : std::nullopt;
    if (!a) {
        lbl_area_note_->setText(qstr(AREA_MISSING));
        return;
    }
    ed_area_->setText(qfmt(a->net, 2));
    lbl_area_note_->setText(a->info);
}

}  // namespace vm::panels
