// The main window's tool bars, their arrangement and the saved layout
// (toolbars.h).
#include "gui/mainwindow/toolbars.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QSettings>

#include <algorithm>
#include <array>
#include <string>

#include "gui/mainwindow/main_window.h"
#include "gui/panels/auto_hide.h"
#include "gui/panels/side_panel.h"
#include "gui/theme.h"
#include "gui/widgets/app_settings.h"
#include "gui/widgets/qtext.h"
#include "gui/widgets/screen_area.h"
#include "gui/widgets/tool_group_button.h"

namespace vm {

namespace {

// The empty action list is what marks a separator; the title is not read. SEP must stay above
// BARS, which copies it while the globals of this file are initialised in order.
const ToolGroup SEP{};

// clang-format off
const std::vector<BarRow> BARS = {
    {&MainWindow::tb_tools, "Rysuj", "tb_draw", 24, false, {
        {"Wskaż", {"a_select"}},
        SEP,
        {"Linia", {"f_line", "f_tan"}},
        {"Polilinia", {"f_pline"}},
        {"Wielobok", {"f_poly", "f_star"}},
        {"Prostokąt", {"f_rect", "f_square"}},
        {"Fasolka", {"f_slot", "f_slotarc"}},
        {"Łuk", {"f_arc", "f_arcc", "f_arcser"}},
        {"Okrąg", {"f_circ", "f_circ2", "f_circ2d", "f_circ3", "f_ttr", "", "f_donut"}},
        {"Elipsa", {"f_ell"}},
        {"Punkt", {"f_point", "", "f_divide", "f_measure"}},
        {"Kreskowanie", {"f_hatch"}},
        {"Tekst", {"f_text", "f_ltext"}},
    }},
    {&MainWindow::tb_edit, "Zmień", "tb_modify", 24, false, {
        {"Usuń", {"a_del"}}, {"Kopiuj", {"a_copy"}}, {"Lustro", {"f_mir"}}, {"Odsuń", {"f_off"}},
        {"Szyk", {"f_arr"}},
        SEP,
        {"Przesuń", {"a_move"}}, {"Obróć", {"f_rot"}}, {"Skala", {"f_scl"}}, {"Rozciągnij", {"f_str"}},
        SEP,
        {"Utnij", {"f_trim"}}, {"Wydłuż", {"f_ext"}}, {"Przerwij", {"f_break"}}, {"Połącz", {"a_join"}},
        SEP,
        {"Fazuj", {"f_cha"}}, {"Zaokrąglij", {"f_fil"}},
        SEP,
        {"Rozbij", {"a_explode"}},
    }},
    {&MainWindow::tb_file, "Plik", "tb_file", 20, true, {
        {"Plik", {"a_new", "a_open", "a_save", "a_pdf", "a_print", "a_exp_sel", "", "a_undo", "a_redo", "",
                  "a_fit"}},
    }},
    {&MainWindow::tb_dims, "Wymiary", "tb_dims", 20, false, {
        {"Wymiar liniowy", {"a_dlin"}}, {"Wymiar wyrównany", {"a_dali"}}, {"Wymiar łańcuchowy", {"a_dco"}},
        {"Wymiar od bazy", {"a_dba"}}, {"Promień", {"a_drad"}}, {"Średnica", {"a_ddia"}},
        {"Wymiar kątowy", {"a_dang"}},
        SEP,
        {"Odnośnik", {"a_dlead"}}, {"Oś otworu", {"f_cmark"}}, {"Oś między liniami", {"f_cline"}},
    }},
    {&MainWindow::tb_parts, "Detale", "tb_parts", 20, false, {
        {"Wykryj detale", {"a_detect"}}, {"Rozłóż detale", {"a_layout"}},
        {"Wymiaruj automatycznie", {"a_dimpart"}}, {"Utwórz detal", {"a_newpart"}},
        {"Zaznacz identyczne", {"a_same"}},
        SEP,
        {"Sprawdź kontury", {"a_check"}}, {"Wypełnij kontury", {"a_fill"}}, {"Scal kontury", {"a_merge"}},
        {"Usuń duplikaty", {"a_overkill"}},
    }},
};
// clang-format on

// The order of `toolbars`.
const std::array<GroupBar* MainWindow::*, 5> BAR_ORDER = {&MainWindow::tb_file, &MainWindow::tb_tools,
                                                          &MainWindow::tb_edit, &MainWindow::tb_dims,
                                                          &MainWindow::tb_parts};

// The position entries of the "Rysuj" bar.
struct PosRow {
    Qt::ToolBarArea area;
    std::string_view name;
    std::string_view label;
};
const std::array<PosRow, 4> POSITIONS = {{
    {Qt::LeftToolBarArea, "a_pos_left", "Po lewej"},
    {Qt::RightToolBarArea, "a_pos_right", "Po prawej"},
    {Qt::TopToolBarArea, "a_pos_top", "U góry"},
    {Qt::BottomToolBarArea, "a_pos_bottom", "Na dole"},
}};

constexpr std::string_view LOCK_LABEL = "Zablokuj położenie pasków";

// The settings keys of the layout.
constexpr std::string_view KEY_GEOMETRY = "win_geometry";
constexpr std::string_view KEY_STATE = "win_state";
constexpr std::string_view KEY_LOCKED = "tools_locked";
constexpr std::string_view KEY_PAGE = "panel_key";
constexpr std::string_view KEY_WIDTH = "panel_width";
constexpr std::string_view DEFAULT_PAGE = "props";

// Looks the names up and returns the actions, with null for a separator. Unknown names are left
// out, and separators that would come first, last or twice in a row are dropped: {"", "a_new", "",
// "", "a_open", ""} gives a_new, null, a_open. Callers can thus take an empty list to mean that
// nothing was found.
QList<QAction*> resolve(const MainWindow& w, const std::vector<std::string_view>& names) {
    QList<QAction*> out;
    for (const std::string_view n : names) {
        if (n.empty()) {
            // A separator is added only after a real action, which also covers the case where the
            // names between two separators were all unknown.
            if (!out.isEmpty() && out.back()) out.append(nullptr);
            continue;
        }
        if (QAction* a = find_action(w, n)) out.append(a);
    }
    while (!out.isEmpty() && !out.back()) out.removeLast();
    return out;
}

}  // namespace

std::span<const BarRow> bar_rows() { return BARS; }

QAction* find_action(const MainWindow& w, std::string_view name) {
    if (QAction* a = w.acts().by_name(name)) return a;
    // findChild searches the whole tree below the window, so it also finds actions owned by a bar
    // or an action group, such as "a_show_tb_draw" or "a_pos_left".
    return w.findChild<QAction*>(qstr(name));
}

// ---- the factory and the bars ----------------------------------------------

GroupBar* MainWindow::toolbar(const QString& title, const QString& name, std::span<const ToolGroup> groups,
                              int size) {
    auto* bar = new GroupBar(title, this);
    // saveState and restoreState recognise a bar by its object name, so renaming one loses its
    // place in layouts already stored.
    bar->setObjectName(name);
    bar->setIconSize(QSize(size, size));
    bar->setMovable(true);
    bar->setFloatable(false);
    // "Zmień" is longer than a laptop's screen is high: its last buttons
    // wait behind the overflow button, which must look like one.
    theme::mark_overflow(bar);
    // The view toggle, "Pasek „Rysuj”", a window action "a_show_tb_draw".
    bar->toggleViewAction()->setText("Pasek „" + title + "”");
    bar->toggleViewAction()->setObjectName("a_show_" + name);
    addAction(bar->toggleViewAction());
    for (const ToolGroup& g : groups) {
        // This tests the list as written in the table. A group whose names are all unknown is
        // skipped further down, without leaving a separator or an empty button.
        if (g.actions.empty()) {
            bar->addSeparator();
            continue;
        }
        const QList<QAction*> actions = resolve(*this, g.actions);
        if (actions.isEmpty()) continue;
        auto* btn = new widgets::ToolGroupButton(qstr(g.title), actions, bar);
        btn->setIconSize(QSize(size, size));
        bar->addWidget(btn);
        // The button goes into two lists, the bar's own and the window's list across all bars; the
        // bar owns the widget and the lists only point to it.
        bar->group_buttons.push_back(btn);
        group_buttons.push_back(btn);
    }
    return bar;
}

// Builds the bars, then the lock and position entries, then sets the default arrangement. The
// window's actions must exist before this runs, because names are resolved while a bar is built
// and an unknown one is silently left out. It is meant to run once: a second run would append to
// toolbars again.
void MainWindow::make_toolbars() {
    for (const BarRow& row : BARS) {
        GroupBar* bar = nullptr;
        if (row.plain) {
            // A plain bar is made with no groups, so that the factory adds no group buttons, and
            // its actions are then put straight on the bar.
            bar = toolbar(qstr(row.title), qstr(row.name), {}, row.size);
            for (const ToolGroup& g : row.groups)
                for (QAction* a : resolve(*this, g.actions)) {
                    if (a)
                        bar->addAction(a);
                    else
                        bar->addSeparator();
                }
        } else {
            bar = toolbar(qstr(row.title), qstr(row.name), row.groups, row.size);
        }
        this->*row.member = bar;
        // The top edge is only a first place; default_toolbars below moves the bars to their own
        // edges.
        addToolBar(Qt::TopToolBarArea, bar);
    }
    // Only now are all the members set. The list follows BAR_ORDER ("Plik" first), not the order
    // of creation ("Rysuj" first).
    for (GroupBar* MainWindow::*m : BAR_ORDER) toolbars.push_back(this->*m);

    // "Zablokuj położenie pasków" and the exclusive position entries.
    WindowActions& a = acts();
    a.a_lock = new QAction(qstr(LOCK_LABEL), this);
    a.a_lock->setObjectName("a_lock");
    a.a_lock->setCheckable(true);
    // Connected to toggled, not triggered, so that setChecked from code, as in restore_layout,
    // locks the bars just as a click does.
    connect(a.a_lock, &QAction::toggled, this, [this](bool on) { lock_toolbars(on); });
    addAction(a.a_lock);
    a.pos_group = new QActionGroup(this);
    a.pos_group->setExclusive(true);
    for (const PosRow& p : POSITIONS) {
        // An action created with a group as its parent joins that group by itself, which makes the
        // four entries exclusive.
        auto* e = new QAction(qstr(p.label), a.pos_group);
        e->setObjectName(qstr(p.name));
        e->setCheckable(true);
        const Qt::ToolBarArea area = p.area;
        // Connected to triggered, which setChecked does not emit: sync_pos_menu can tick an entry
        // without moving the bar again.
        connect(e, &QAction::triggered, this, [this, area] { place_tools(area); });
        a.pos_actions[area] = e;
        addAction(e);
    }
    connect(a.a_default_bars, &QAction::triggered, this, [this] { default_toolbars(); });
    // The entries follow the "Rysuj" bar wherever it goes.
    connect(tb_tools, &QToolBar::topLevelChanged, this, [this](bool) { sync_pos_menu(); });
    // The orientation changes only between a side edge and the top or bottom; a move from left to
    // right keeps it, so this signal alone would not be enough.
    connect(tb_tools, &QToolBar::orientationChanged, this, [this](Qt::Orientation) { sync_pos_menu(); });

    // Comes last because it needs the bars in toolbars and the position entries that it ticks.
    default_toolbars();
}

// ---- arrangement -------------------------------------------------------------

void MainWindow::default_toolbars() {
    // Every bar is taken out first, so the result does not depend on where the bars were. The
    // break goes before the bar, while the bar still has a place in the layout.
    for (GroupBar* b : toolbars) {
        removeToolBarBreak(b);
        removeToolBar(b);
    }
    for (GroupBar* b : {tb_file, tb_dims, tb_parts}) addToolBar(Qt::TopToolBarArea, b);
    addToolBar(Qt::LeftToolBarArea, tb_tools);
    // The break puts "Zmień" in a second column; without it both bars would share one.
    addToolBarBreak(Qt::LeftToolBarArea);
    addToolBar(Qt::LeftToolBarArea, tb_edit);
    // removeToolBar also hides a bar, so each one has to be shown again. This brings back bars the
    // user had hidden too, while the lock stays as it was.
    for (GroupBar* b : toolbars) b->show();
    if (!acts().pos_actions.empty()) sync_pos_menu();
}

// Moves "Rysuj" to the given edge. The bars' lock does not stop this, as it only prevents
// dragging.
void MainWindow::place_tools(Qt::ToolBarArea area) {
    removeToolBarBreak(tb_tools);
    removeToolBar(tb_tools);
    // At the left edge "Rysuj" goes before "Zmień" to stay outermost; elsewhere it is added after
    // the bars already there. isHidden is used because isVisible would also be false while the
    // window itself is not shown yet.
    if (area == Qt::LeftToolBarArea && toolBarArea(tb_edit) == Qt::LeftToolBarArea && !tb_edit->isHidden()) {
        insertToolBar(tb_edit, tb_tools);
        // "Zmień" may still have its break from the earlier arrangement, and a second one is not
        // wanted.
        if (!toolBarBreak(tb_edit)) insertToolBarBreak(tb_edit);
    } else {
        addToolBar(area, tb_tools);
    }
    tb_tools->show();
    sync_pos_menu();
}

void MainWindow::lock_toolbars(bool on) {
    for (GroupBar* b : toolbars) b->setMovable(!on);
}

void MainWindow::sync_pos_menu() {
    const auto& entries = acts().pos_actions;
    const auto it = entries.find(toolBarArea(tb_tools));
    // The exclusive group unticks the other entries. If the bar is in none of the four areas, the
    // ticked entry stays as it is.
    if (it != entries.end()) it->second->setChecked(true);
}

// ---- the saved layout --------------------------------------------------------

void MainWindow::first_size() {
    const QSize want(WINDOW_W, WINDOW_H);
    const auto area = screen_area::available(this);
    // With no screen area known, or one that the wanted size fits unchanged, the window simply
    // takes that size; otherwise it is maximized.
    if (!area || screen_area::fitted(want, *area) == want) {
        resize(want);
        return;
    }
    // Size and position are set before the maximized state, so that leaving that state brings back
    // a window that starts at the corner of the usable area.
    resize(screen_area::room(*area));
    move(area->topLeft());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::restore_layout() {
    QSettings& s = *settings_;
    // The docked panel starts as wide as the panel slides out unpinned, not
    // as wide as its widest page would ask: the drawing keeps its room on a
    // laptop's screen. A stored arrangement brings its own width.
    if (dock_ && autohide_) resizeDocks({dock_}, {autohide_->width}, Qt::Horizontal);
    // A key never stored gives an invalid value, and the window then keeps the size it already
    // has. Geometry is restored before the state, since bars and docks are laid out inside the
    // window's size.
    if (const QVariant g = s.value(qstr(KEY_GEOMETRY)); g.isValid()) {
        restoreGeometry(g.toByteArray());
        // Saved on a larger screen (or by hand): never larger than this one.
        if (!isMaximized() && !isFullScreen()) screen_area::keep_on_screen(this);
    }
    // A state saved under another version is not applied: the bars stay.
    if (const QVariant st = s.value(qstr(KEY_STATE)); st.isValid()) restoreState(st.toByteArray(), LAYOUT_VERSION);
    // Ticking the entry emits toggled, which locks the bars through lock_toolbars; with nothing
    // stored they stay movable.
    acts().a_lock->setChecked(widgets::setting_on(s, qstr(KEY_LOCKED), false));
    // The stored page (an empty key is the properties page) and the panel's mode.
    restore_panel();
    // restoreState may have put "Rysuj" at another edge without going through place_tools, so the
    // ticked entry is matched to it here.
    sync_pos_menu();
}

void MainWindow::save_layout() {
    QSettings& s = *settings_;
    s.setValue(qstr(KEY_GEOMETRY), saveGeometry());
    // restore_layout passes the same LAYOUT_VERSION; a state stored under another number is
    // ignored there, so raising it returns users to the default bars.
    s.setValue(qstr(KEY_STATE), saveState(LAYOUT_VERSION));
    s.setValue(qstr(KEY_LOCKED), acts().a_lock->isChecked());
    const auto key = side_->current_key();
    // With no current page, or an empty key, the properties page is stored, so the setting always
    // holds a page name.
    s.setValue(qstr(KEY_PAGE), key && !key->isEmpty() ? *key : qstr(DEFAULT_PAGE));
    s.setValue(qstr(KEY_WIDTH), autohide_->width);
}

}  // namespace vm
