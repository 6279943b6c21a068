// The layers page of the side panel: a plain list owned by the window that
// shows the active drawing's layers. It is rebuilt whole (a few hundred rows
// at most) on tab activation and after the flows that change what it shows.
// A change of the drawing costs a look at the layer table; a layer added or
// removed rebuilds at once, a changed colour on the next turn, and objects
// added, removed or changed have the counts taken again on the next turn:
// one count of the drawing for all the changes of a step, written into the
// rows in place so that the list keeps its current row and scroll position.
#include <QAction>
#include <QDockWidget>
#include <QFont>
#include <QIcon>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/linetypes.h"
#include "engine/commands/dimstyle_cmd.h"
#include "engine/commands/layer_cmds.h"
#include "engine/draw/draw_host.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/draw.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/parts_panel.h"
#include "gui/panels/side_panel.h"
#include "gui/widgets/boxes.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/linetype_picker.h"
#include "gui/widgets/qtext.h"
#include "render/renderer.h"

namespace vm {

namespace {

constexpr std::string_view CURRENT_MARK = "   ◀ rysowanie";
constexpr std::string_view TIP_CURRENT = "Bieżąca warstwa — na nią trafiają nowe obiekty";
constexpr std::string_view TIP_OTHER = "Dwuklik — ustaw jako warstwę dla nowych obiektów · PPM — kolor warstwy";
constexpr std::string_view MAKE_CURRENT = "Ustaw jako warstwę dla nowych obiektów";
constexpr std::string_view OTHER_COLOR = "Inny…";
constexpr std::string_view FRAME = "#A09B94";
constexpr std::string_view LIGHT_BG = "#FFFFFF";
constexpr int SWATCH = 14;
constexpr int SQUARE = 8;
constexpr int SQUARE_AT = 3;

// A layer's linetype as the menu offers it: by layer or empty counts as
// "Continuous".
std::string_view layer_linetype(const Layer& l) {
    return linetypes::canonical(l.linetype).value_or(linetypes::ORDER.front());
}

// The row's swatch: the drawing's background with the layer's screen colour
// in the middle, framed.
QIcon row_swatch(std::int64_t color, const canvas::Look& look) {
    QPixmap pm(SWATCH, SWATCH);
    pm.fill(QColor(qstr(look.dark_bg ? std::string_view(look.bg_dark) : LIGHT_BG)));
    QPainter p(&pm);
    p.fillRect(SQUARE_AT, SQUARE_AT, SQUARE, SQUARE, aci_color(color, look.dark_bg));
    p.setPen(QColor(qstr(FRAME)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, SWATCH - 1, SWATCH - 1);
    p.end();
    return QIcon(pm);
}

// A row's text: the name, its count, and the mark of the layer for new objects.
QString row_text(const std::string& name, int count, bool current) {
    QString text = QString::fromStdString(name) + "   (" + QString::fromStdString(num::int_text(count)) + ")";
    if (current) text += qstr(CURRENT_MARK);
    return text;
}

int count_of(const std::unordered_map<std::string, int>& counts, const std::string& name) {
    const auto n = counts.find(name);
    return n == counts.end() ? 0 : n->second;
}

}  // namespace

// ---- the page ---------------------------------------------------------------

QListWidget* MainWindow::make_layers_page() {
    layers_list_ = new QListWidget;
    layers_list_->setObjectName("layers_list");
    layers_list_->setIconSize(QSize(SWATCH, SWATCH));
    layers_list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(layers_list_, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { on_layer_toggled(layers_list_->row(item)); });
    connect(layers_list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { set_draw_layer(item->data(Qt::UserRole).toString()); });
    connect(layers_list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu may change the drawing; its entries look the layer up again.
        if (std::unique_ptr<QMenu> m = layers_menu(pos)) m->exec(layers_list_->viewport()->mapToGlobal(pos));
    });
    return layers_list_;
}

void MainWindow::wire_tab_layers(DocTab* t) {
    t->window_sub = Subscription(t->doc(), [this, t](const ChangeSet& cs) {
        if (t != tab_) return;
        // A drawing replaced whole (a file opened, a copy restored) is
        // counted again once, here.
        if (cs.all)
            refresh_layers();
        else
            maybe_refresh_layers(!cs.added.empty() || !cs.removed.empty() || !cs.modified.empty());
        // An undo that gave an earlier scale or list of parts back.
        if (cs.style) sync_scale_combo();
        if (cs.parts) parts_panel_->set_groups(t->doc().part_groups, t->doc());
    });
}

MainWindow::LayerSignature MainWindow::layer_signature() const {
    LayerSignature sig;
    if (!tab_) return sig;
    const Document& d = tab_->doc();
    sig.reserve(d.layers.size());
    for (const Layer& l : d.layers) sig.emplace_back(l.name, d.layer_color(l.name));
    std::sort(sig.begin(), sig.end());
    return sig;
}

bool MainWindow::layers_differ() const {
    // The common case first: the table in the order it had at the rebuild,
    // compared in one pass without sorting.
    const Document& d = tab_->doc();
    bool same = d.layers.size() == layers_seen_.size();
    auto seen = layers_seen_.begin();
    for (auto l = d.layers.begin(); same && l != d.layers.end(); ++l, ++seen)
        same = l->name == seen->first && d.layer_color(l->name) == seen->second;
    return !same && layer_signature() != layers_sig_;
}

void MainWindow::refresh_layers() {
    layers_sig_ = layer_signature();
    layers_seen_.clear();
    if (tab_)
        for (const Layer& l : tab_->doc().layers) layers_seen_.emplace_back(l.name, tab_->doc().layer_color(l.name));
    const QSignalBlocker block(layers_list_);  // ticks set here are no user's
    layers_list_->clear();
    if (!tab_) return;
    const Document& d = tab_->doc();
    const std::unordered_map<std::string, int> counts = d.layer_counts();
    // The read-only question: showing the page never adds layer "0".
    const std::string current = draw::current_layer_name(d);
    const canvas::Look& look = tab_->canvas()->look;
    std::vector<const Layer*> rows;
    rows.reserve(d.layers.size());
    for (const Layer& l : d.layers) rows.push_back(&l);
    std::sort(rows.begin(), rows.end(), [](const Layer* a, const Layer* b) { return a->name < b->name; });
    for (const Layer* l : rows) {
        const bool is_current = l->name == current;
        auto* item = new QListWidgetItem(row_swatch(d.layer_color(l->name), look),
                                         row_text(l->name, count_of(counts, l->name), is_current));
        item->setData(Qt::UserRole, QString::fromStdString(l->name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(l->visible ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(qstr(is_current ? TIP_CURRENT : TIP_OTHER));
        if (is_current) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
        layers_list_->addItem(item);
    }
}

void MainWindow::maybe_refresh_layers(bool objects) {
    if (!tab_) return;
    if (static_cast<std::size_t>(layers_list_->count()) != tab_->doc().layers.size()) {
        refresh_layers();
        return;
    }
    if (layers_queued_ || (!objects && !layers_differ())) return;
    // A colour changed or objects did: the page follows once the step has
    // ended, one pass for all its changes.
    layers_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        layers_queued_ = false;
        if (!tab_) return;
        if (layers_differ())
            refresh_layers();
        else
            refresh_layer_counts();
    });
}

void MainWindow::refresh_layer_counts() {
    if (!tab_) return;
    const Document& d = tab_->doc();
    const std::unordered_map<std::string, int> counts = d.layer_counts();
    const std::string current = draw::current_layer_name(d);
    // A layer for new objects other than the one marked: the rows' looks
    // change too, which the rebuild does.
    for (int i = 0; i < layers_list_->count(); ++i) {
        const QListWidgetItem* item = layers_list_->item(i);
        if (item->font().bold() != (item->data(Qt::UserRole).toString().toStdString() == current)) {
            refresh_layers();
            return;
        }
    }
    const QSignalBlocker block(layers_list_);  // a text set here is no user's tick
    for (int i = 0; i < layers_list_->count(); ++i) {
        QListWidgetItem* item = layers_list_->item(i);
        const std::string name = item->data(Qt::UserRole).toString().toStdString();
        const QString text = row_text(name, count_of(counts, name), name == current);
        if (item->text() != text) item->setText(text);
    }
}

void MainWindow::on_layer_toggled(int row) {
    QListWidgetItem* item = layers_list_->item(row);
    if (!tab_ || !item) return;
    Document& d = doc();
    Layer* l = d.layers.find(item->data(Qt::UserRole).toString().toStdString());
    const bool on = item->checkState() == Qt::Checked;
    if (!l || l->visible == on) return;
    // Showing and hiding is no change to the drawing: no undo step.
    l->visible = on;
    d.layers_changed();
    d.notify();
}

// ---- the layer menu -----------------------------------------------------------

std::unique_ptr<QMenu> MainWindow::layers_menu(const QPoint& pos) {
    QListWidgetItem* item = layers_list_->itemAt(pos);
    if (!tab_ || !item) return nullptr;
    const QString name = item->data(Qt::UserRole).toString();
    const Document& d = doc();
    const Layer* l = d.layers.find(name.toStdString());
    if (!l) return nullptr;
    auto m = std::make_unique<QMenu>(this);
    m->addAction(qstr(MAKE_CURRENT), this, [this, name] { set_draw_layer(name); });

    const std::int64_t color = d.layer_color(l->name);
    QMenu* cm =
        m->addMenu(widgets::swatch(color), "Kolor warstwy „" + name + "” — teraz: " + widgets::item_text(color));
    const auto entry = [&](std::int64_t c) {
        QAction* a = cm->addAction(widgets::swatch(c), widgets::item_text(c));
        a->setCheckable(true);
        a->setChecked(c == color);
        return a;
    };
    for (const int c : widgets::BASIC)
        connect(entry(c), &QAction::triggered, this, [this, name, c] { set_layer_color(name, std::int64_t{c}); });
    if (std::find(widgets::BASIC.begin(), widgets::BASIC.end(), color) == widgets::BASIC.end()) entry(color);
    cm->addSeparator();
    cm->addAction(qstr(OTHER_COLOR), this, [this, name] { set_layer_color(name, AskColor::Number); });
    cm->addAction(qstr(widgets::MORE_TEXT), this, [this, name] { set_layer_color(name, AskColor::Rgb); });

    const std::string_view lt = layer_linetype(*l);
    const std::optional<std::string> lt_name{std::string(lt)};
    QMenu* lm =
        m->addMenu(widgets::lt_icon(lt_name),
                   "Typ linii warstwy „" + name + "” — teraz: " + QString::fromStdString(linetypes::label(lt_name)));
    for (const std::string_view key : linetypes::ORDER) {
        const std::optional<std::string> k{std::string(key)};
        QAction* a = lm->addAction(widgets::lt_icon(k), QString::fromStdString(linetypes::label(k)), this,
                                   [this, name, key] { set_layer_linetype(name, key); });
        a->setCheckable(true);
        a->setChecked(key == lt);
    }
    return m;
}

void MainWindow::set_layer_color(const QString& name, std::variant<std::int64_t, AskColor> color) {
    if (!tab_) return;
    // The layer asked about is the asking tab's, whatever tab is in front
    // once the answer comes.
    const QPointer<DocTab> t = tab_;
    const std::string n = name.toStdString();
    Document& d = t->doc();
    if (!d.layers.contains(n)) return;
    const std::int64_t shown = d.layer_color(n);
    std::int64_t chosen = 0;
    if (const auto* code = std::get_if<std::int64_t>(&color)) {
        chosen = *code;
    } else if (std::get<AskColor>(color) == AskColor::Number) {
        const int start = shown >= 1 && shown <= 255 ? static_cast<int>(shown) : 7;
        const auto got =
            boxes::get_int(this, "Kolor warstwy", "Numer koloru ACI warstwy „" + name + "” (1–255):", start, 1, 255);
        if (!got) return;
        chosen = *got;
    } else {
        const auto got = widgets::pick_rgb(this, shown, "Kolor warstwy „" + name + "”");
        if (!got) return;
        chosen = *got;
    }
    if (tab_index(t) < 0) return;  // closed while a dialog was open
    // The axis layer's colour is the dimension style's centre-mark colour
    // while the style has one: that is what changes.
    const Layer* l = d.layers.find(n);  // again: a dialog was open
    if (!l) return;
    if (n == AXIS_LAYER && d.dim_style && d.dim_style->color_center) {
        if (chosen == *d.dim_style->color_center) return;
        dimstyle::Json st = d.dim_style->to_dict();
        st["color_center"] = chosen;
        qt_undo::push(*t->undo(), std::make_unique<DimStyleCmd>(d, st, d.dimscale, d.dimscale_auto));
        refresh_layers();
        show_prompt("Osie i krzyże otworów: " + widgets::aci_label(chosen) + " (Styl wymiarowania).");
        return;
    }
    if (chosen == l->color) return;
    qt_undo::push(*t->undo(), std::make_unique<LayerColorCmd>(d, n, chosen));
    refresh_layers();
    show_prompt("Warstwa „" + name + "”: " + widgets::aci_label(chosen) +
                ". Obiekty z kolorem DuWarstwy zmieniły kolor.");
}

void MainWindow::set_layer_linetype(const QString& name, std::string_view linetype) {
    if (!tab_) return;
    Document& d = doc();
    const Layer* l = d.layers.find(name.toStdString());
    // A layer by layer or without a linetype shows "Continuous" but gets it
    // set outright.
    if (!l || linetypes::canonical(l->linetype) == linetype) return;
    qt_undo::push(undo(), std::make_unique<LayerLinetypeCmd>(d, l->name, std::string(linetype)));
    refresh_layers();
    canvas().update();
    const QString label = QString::fromStdString(linetypes::label(std::string(linetype))).toLower();
    show_prompt("Warstwa „" + name + "”: linia " + label +
                ". Obiekty z typem linii DuWarstwy zmieniły się razem z nią.");
}

// ---- the layer for new objects --------------------------------------------------

void MainWindow::set_draw_layer(const QString& name) {
    if (!tab_) return;
    canvas::set_draw_layer(canvas(), name.toStdString());
    show_prompt("Warstwa dla nowych obiektów: " + name);
    refresh_layers();
    canvas().setFocus();
}

}  // namespace vm
