// The side panel in the main window: its pages, registered by key at their
// place of `panels::PAGES` (props, layers, parts, library, calc) whatever
// the order their concerns make them in, and its two ways of standing
// beside the drawing. Pinned, the panel is the dock `dock_panel`. Unpinned,
// a strip of page icons stands at the drawing's edge in the drawing row and
// the panel lives in the overlay frame `paneloverlay` of that row, from
// which the auto-hide controller slides it out over the drawing: for a
// while when an icon is pointed at, to stay when a command or Ctrl+1 asks
// for a page. A press on the drawing slides it in again, except while a
// part is being placed.
//
// Every tab's calculator results reach the calculator page; the parts page
// follows the active tab.
#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "gui/bars/selection_bar.h"
#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/auto_hide.h"
#include "gui/panels/calc_panel.h"
#include "gui/panels/panel_settings.h"
#include "gui/panels/parts_panel.h"
#include "gui/panels/props/props_panel.h"
#include "gui/panels/side_panel.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

// The slide-out width a stored `panel_width` may ask for.
constexpr int PANEL_WIDTH_MIN = 240;
constexpr int PANEL_WIDTH_MAX = 700;
// A dock narrower than this is no width to take over (it was never laid out).
constexpr int DOCK_WIDTH_TAKEN = 100;

constexpr std::string_view OVERLAY_QSS = "#paneloverlay { background: #F5F2ED; border: 1px solid #C9C3BA; }";
constexpr std::string_view LOCKED_NOTE = "Panel boczny przypięty (stały)";
constexpr std::string_view FREE_NOTE = "Panel boczny chowa się sam — najedź na ikonę przy krawędzi, żeby go wysunąć";

const panels::PageInfo* page_info(std::string_view key) {
    const auto it = std::find_if(panels::PAGES.begin(), panels::PAGES.end(),
                                 [key](const panels::PageInfo& p) { return p.key == key; });
    return it == panels::PAGES.end() ? nullptr : &*it;
}

bool reads_true(const QVariant& v) {
    const QString t = v.toString().trimmed().toLower();
    return t == "true" || t == "1";
}

}  // namespace

// ---- building --------------------------------------------------------------

void MainWindow::setup_side_panel() {
    side_ = new panels::SidePanel;
    // 1. The pages; a page of another concern joins here with its
    //    add_panel_page call, in any order.
    add_panel_page("props", setup_props_page());  // current at start
    add_panel_page("layers", make_layers_page());
    parts_panel_ = new panels::PartsPanel;
    add_panel_page("parts", parts_panel_);
    add_panel_page("library", setup_library_page());  // library_glue.cpp
    add_panel_page("calc", setup_calc_page());
    // 4. The pin and the page changes.
    connect(side_, &panels::SidePanel::lock_toggled, this, [this](bool on) { set_panel_locked(on); });
    connect(side_, &panels::SidePanel::key_changed, this, [this](const QString& key) { panel_key_changed(key); });
    side_->set_locked(panel_locked_);

    // 5. The dock, without a title bar of its own.
    dock_ = new QDockWidget("Panel", this);
    dock_->setObjectName("dock_panel");
    dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    dock_->setTitleBarWidget(new QWidget(dock_));
    dock_->setWidget(side_);
    addDockWidget(Qt::RightDockWidgetArea, dock_);

    setup_panel_modes();
}

void MainWindow::setup_panel_modes() {
    // 6. The strip (hidden until unpinned), the overlay frame in the drawing
    //    row and the controller that slides it out.
    panel_strip_ = new panels::PanelStrip(canvas_row_);
    panel_strip_->hide();
    connect(panel_strip_, &panels::PanelStrip::hovered, this, [this](const QString& key) { strip_hover(key); });
    auto* overlay = new QFrame(canvas_row_);
    overlay->setObjectName("paneloverlay");
    overlay->setStyleSheet(qstr(OVERLAY_QSS));
    auto* lay = new QVBoxLayout(overlay);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(0);
    overlay->hide();
    panel_overlay_ = overlay;
    autohide_ = new panels::AutoHide(
        canvas_row_, panel_overlay_, panel_strip_, [this] { return inserting(); }, this);
    // Only a whole number counts; anything else keeps the controller's own width.
    bool whole = false;
    const int width = settings_->value("panel_width").toString().trimmed().toInt(&whole);
    if (whole) autohide_->width = std::clamp(width, PANEL_WIDTH_MIN, PANEL_WIDTH_MAX);

    // 7. Presses on the drawing and resizes of its row; the selection bar
    //    keeps the overlay above itself.
    canvas_stack_->installEventFilter(this);
    canvas_row_->installEventFilter(this);
    selbar_->attach_overlay(canvas_row_, canvas_stack_, panel_overlay_);

    // 8. The stored side and mode (applied with the layout).
    panel_side_ = settings_->value("panel_side").toString() == "left" ? "left" : "right";
    panel_locked_ = reads_true(settings_->value("panel_locked", true));
    // Its actions ("Panel boczny", Ctrl+1, and its settings) are rows of the
    // window's action table.
}

void MainWindow::add_panel_page(std::string_view key, QWidget* page) {
    const panels::PageInfo* info = page_info(key);
    if (!info || !page || side_->page(qstr(key))) return;
    side_->add_page(qstr(info->key), page, qstr(info->icon), qstr(info->title));
    side_->configure(list_setting("panel_order"), list_setting("panel_visible"));
    if (panel_strip_ && !panel_locked_) apply_panel_mode();  // the strip gets the new icon
}

QStringList MainWindow::list_setting(const QString& name, const std::optional<QStringList>& fallback) const {
    const QVariant v = settings_->value(name);
    if (!v.isValid()) {
        if (fallback) return *fallback;
        // The registered pages in their fixed order.
        QStringList keys;
        for (const panels::PageInfo& p : panels::PAGES)
            if (side_->page(qstr(p.key))) keys << qstr(p.key);
        return keys;
    }
    QStringList out;
    if (v.typeId() == QMetaType::QString) {
        for (const QString& part : v.toString().split(',')) {
            const QString t = part.trimmed();
            if (!t.isEmpty()) out << t;
        }
        return out;
    }
    for (const QVariant& e : v.toList()) out << e.toString();
    return out;
}

void MainWindow::wire_tab_panels(DocTab* t) {
    connect(t->canvas(), &canvas::Canvas::calc_done, calc_, &panels::CalcPanel::add_history);
    t->canvas()->installEventFilter(this);
}

void MainWindow::panels_leave(DocTab* t) { t->parts_info = parts_panel_->info(); }

void MainWindow::panels_take(DocTab* t) {
    const Document& d = t->doc();
    parts_panel_->set_groups(d.part_groups, d);
    if (d.part_groups.empty()) parts_panel_->set_info(t->parts_info);
}

// ---- showing ---------------------------------------------------------------

void MainWindow::show_panel(const QString& key, bool focus) {
    if (!side_->show_key(key)) return;
    if (panel_locked_) {
        dock_->show();
    } else {
        panel_strip_->mark(key);
        autohide_->show(true);
    }
    if (focus && key == "calc") calc_->field()->setFocus(Qt::OtherFocusReason);
}

void MainWindow::toggle_panel() {
    if (panel_locked_) {
        dock_->setVisible(dock_->isHidden());
        return;
    }
    if (autohide_->is_shown()) {
        autohide_->hide();
        panel_strip_->mark(std::nullopt);
        return;
    }
    panel_strip_->mark(side_->current_key());
    autohide_->show(true);
}

void MainWindow::panel_key_changed(const QString& key) {
    if (!panel_locked_ && panel_strip_) panel_strip_->mark(key);
}

void MainWindow::strip_hover(const QString& key) {
    if (!side_->show_key(key)) return;
    panel_strip_->mark(key);
    autohide_->show();
}

bool MainWindow::inserting() const { return tab_ && tab_->canvas() && tab_->canvas()->cmd.tool == "insert"; }

// ---- modes -----------------------------------------------------------------

void MainWindow::set_panel_locked(bool on) {
    settings_->setValue("panel_locked", on);
    panel_locked_ = on;
    apply_panel_mode();
    show_prompt(qstr(on ? LOCKED_NOTE : FREE_NOTE));
}

void MainWindow::apply_panel_mode() {
    // 1. The side everywhere; the strip out of the drawing row.
    const Qt::DockWidgetArea area = panel_side_ == "left" ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea;
    side_->set_locked(panel_locked_);
    autohide_->side = panel_side_;
    auto* row = static_cast<QHBoxLayout*>(canvas_row_->layout());
    row->removeWidget(panel_strip_);
    if (panel_locked_) {
        // 2. Docked.
        autohide_->hide();
        panel_strip_->hide();
        if (dock_->widget() != side_) dock_->setWidget(side_);
        if (dockWidgetArea(dock_) != area) {
            removeDockWidget(dock_);
            addDockWidget(area, dock_);
        }
        dock_->show();
        side_->show();
        return;
    }
    // 3. The strip and the overlay; a laid-out dock leaves its width.
    if (dock_->isVisible() && dock_->width() > DOCK_WIDTH_TAKEN) autohide_->width = dock_->width();
    dock_->hide();
    // The hidden dock keeps an empty page with a size: without one, laying
    // the hidden dock out (a picture of the window) warns of a negative size.
    auto* empty = dock_->findChild<QWidget*>("dock_empty", Qt::FindDirectChildrenOnly);
    if (!empty) {
        empty = new QWidget(dock_);
        empty->setObjectName("dock_empty");
        empty->setMinimumSize(1, 1);
    }
    dock_->setWidget(empty);
    panel_overlay_->layout()->addWidget(side_);
    side_->show();
    if (panel_side_ == "left")
        row->insertWidget(0, panel_strip_);
    else
        row->addWidget(panel_strip_);
    std::vector<panels::PanelStrip::Item> items;
    for (const QString& k : side_->visible()) items.push_back({k, side_->icon_name(k), side_->title(k)});
    panel_strip_->set_keys(items);
    panel_strip_->show();
    autohide_->hide();
}

void MainWindow::restore_panel() {
    QString key = settings_->value("panel_key").toString();
    if (key.isEmpty()) key = "props";
    if (side_->shown_keys().contains(key)) side_->show_key(key);
    apply_panel_mode();
}

void MainWindow::panel_settings() {
    panels::PanelSettingsDialog d(*side_, panel_side_, panel_locked_, this);
    if (d.exec() != QDialog::Accepted) return;
    const panels::PanelConfig cfg = d.result_cfg();
    side_->configure(cfg.order, cfg.visible);
    settings_->setValue("panel_order", cfg.order);
    settings_->setValue("panel_visible", cfg.visible);
    panel_side_ = cfg.side == "left" ? "left" : "right";
    settings_->setValue("panel_side", panel_side_);
    panel_locked_ = cfg.locked;
    settings_->setValue("panel_locked", panel_locked_);
    apply_panel_mode();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (autohide_ && !panel_locked_ && autohide_->is_shown()) {
        if (event->type() == QEvent::Resize && watched == canvas_row_) {
            autohide_->place();
        } else if (event->type() == QEvent::MouseButtonPress && !inserting()) {
            // A press the overlay or the strip let through (on a page's
            // blank space) reaches the row: that is no click on the drawing.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const bool on_panel = watched == canvas_row_ &&
                                  (panel_overlay_->geometry().contains(at) || panel_strip_->geometry().contains(at));
            if (!on_panel) {
                autohide_->hide();
                panel_strip_->mark(std::nullopt);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace vm
