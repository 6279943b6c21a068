// The eight menus of the menu bar, each a list of entries in order: the
// window's actions (the same objects the tool bars and the context menu
// show), separators, submenus and the few entries made inside a menu.
// The menu bar stands complete before the tool bars are built; the entries
// that show the tool bars, the side panel and the history, and the whole
// help menu, join once the bars and the side panel exist (finish_menus).
// Whatever is not there at that point (a bar, the lock, the placing
// entries) is left out.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <span>
#include <string_view>

#include "gui/halvern/update.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

using A = WindowActions;

enum class E {
    Act,       // a window action
    Sep,       // a separator
    Item,      // an entry made in the menu: text, tip, call
    Note,      // a disabled entry: text
    Sub,       // a submenu by its object name (SUBMENUS, or one the window made)
    Autosave,  // the autosave entries in their order
    Bars,      // the view toggles of the five tool bars
    Places,    // the entries placing the "Rysuj" bar
};

struct Entry {
    E kind;
    QAction* WindowActions::*act = nullptr;
    std::string_view text = {};
    std::string_view tip = {};
    void (*call)(MainWindow&) = nullptr;
};

constexpr Entry act(QAction* WindowActions::*m) { return {E::Act, m}; }
constexpr Entry SEP{E::Sep};
constexpr Entry sub(std::string_view name) { return {E::Sub, nullptr, name}; }
constexpr Entry item(std::string_view text, void (*call)(MainWindow&), std::string_view tip = {}) {
    return {E::Item, nullptr, text, tip, call};
}

// clang-format off
constexpr Entry FILE_MENU[] = {
    act(&A::a_new), act(&A::a_open), sub("m_recent"), SEP, act(&A::a_save), act(&A::a_save_as), SEP,
    act(&A::a_exp_sel), act(&A::a_pdf), act(&A::a_print), SEP, act(&A::a_close_tab), act(&A::a_next_tab),
    act(&A::a_prev_tab), SEP, sub("m_backup"), SEP, act(&A::a_quit)};
constexpr Entry BACKUP_MENU[] = {
    {E::Autosave}, SEP, act(&A::a_bak), SEP,
    item("Przywróć rysunki z autozapisu…", [](MainWindow& w) { w.check_recovery(true); },
         "Kopie po awarii, które zostały na „Później”"),
    item("Pokaż folder autozapisu", [](MainWindow& w) { w.show_backup_folder(); })};
constexpr Entry EDIT_MENU[] = {
    act(&A::a_undo), act(&A::a_redo), SEP, act(&A::a_clip_cut), act(&A::a_clip_copy), act(&A::a_clip_base),
    act(&A::a_clip_paste), act(&A::a_clip_orig), SEP, act(&A::a_del), SEP, act(&A::a_all)};
constexpr Entry DRAW_MENU[] = {
    act(&A::f_line), act(&A::f_tan), act(&A::f_pline), SEP, act(&A::f_poly), act(&A::f_star), act(&A::f_rect),
    act(&A::f_square), act(&A::f_slot), act(&A::f_slotarc), SEP, act(&A::f_arc), act(&A::f_arcc), act(&A::f_arcser), SEP,
    act(&A::f_circ), act(&A::f_circ2), act(&A::f_circ2d), act(&A::f_circ3), act(&A::f_ttr), act(&A::f_donut),
    act(&A::f_ell), SEP, act(&A::f_point), act(&A::f_divide), act(&A::f_measure), SEP, act(&A::f_hatch), SEP,
    act(&A::f_text), act(&A::f_ltext), SEP, act(&A::a_lib), sub("m_underlay")};
constexpr Entry UNDERLAY_MENU[] = {
    act(&A::a_ul_insert), SEP, act(&A::a_ul_cal), act(&A::a_ul_move), SEP, act(&A::a_ul_show), act(&A::a_ul_edit)};
constexpr Entry MODIFY_MENU[] = {
    act(&A::a_del), act(&A::a_copy), act(&A::f_mir), act(&A::f_off), act(&A::f_arr), SEP, act(&A::a_move),
    act(&A::f_rot), act(&A::f_scl), act(&A::f_str), SEP, act(&A::f_trim), act(&A::f_ext), act(&A::f_break),
    act(&A::a_join), act(&A::a_merge), SEP, act(&A::f_cha), act(&A::f_fil), SEP, act(&A::a_explode),
    act(&A::a_overkill)};
constexpr Entry DIMS_MENU[] = {
    act(&A::a_dlin), act(&A::a_dali), act(&A::a_dco), act(&A::a_dba), act(&A::a_drad), act(&A::a_ddia),
    act(&A::a_dang), SEP, act(&A::a_dlead), SEP, act(&A::f_cmark), act(&A::f_cline), SEP, act(&A::a_dimstyle),
    act(&A::a_drive)};
constexpr Entry PARTS_MENU[] = {
    act(&A::a_detect), act(&A::a_layout), act(&A::a_dimpart), SEP, act(&A::a_newpart), act(&A::a_same), SEP,
    act(&A::a_check), act(&A::a_fill), act(&A::a_join), act(&A::a_merge), act(&A::a_overkill)};
constexpr Entry VIEW_MENU[] = {
    act(&A::a_fit), act(&A::a_zoom_in), act(&A::a_zoom_out), act(&A::a_bg), act(&A::a_filecol), act(&A::a_origin),
    act(&A::a_viewset), SEP, act(&A::a_check), act(&A::a_fill), SEP};
constexpr Entry VIEW_LATE[] = {
    sub("m_bars"), sub("m_place"), act(&A::a_panel), act(&A::a_panel_cfg), act(&A::a_history)};
constexpr Entry BARS_MENU[] = {{E::Bars}, SEP, act(&A::a_default_bars), act(&A::a_lock)};
constexpr Entry PLACE_MENU[] = {
    {E::Places}, SEP, act(&A::a_lock), {E::Note, nullptr, "Przeciągnij uchwyt paska na dowolną krawędź okna"}};
constexpr Entry HELP_LATE[] = {
    act(&A::a_help), act(&A::a_manual), SEP, act(&A::a_feedback),
    item("Pokaż plik logu (błędy programu)", [](MainWindow& w) { w.show_log_folder(); },
         "Folder z plikiem vellomar_log.txt — wyślij go do Halvern, gdy coś działa źle"),
    SEP,
    item("Sprawdź aktualizacje", [](MainWindow& w) {
        if (auto* c = w.findChild<halvern::UpdateChecker*>()) c->check(true);
    }),
    act(&A::a_upd_auto), SEP, item("O programie", [](MainWindow& w) { w.about(); })};
// clang-format on

// A menu of the bar: its object name, title, the entries made with the bar
// and those that join after the tool bars and the side panel.
struct MenuDef {
    std::string_view name;
    std::string_view title;
    std::span<const Entry> entries;
    std::span<const Entry> late = {};
};
constexpr MenuDef MENUS[] = {
    {"m_file", "&Plik", FILE_MENU},      {"m_edit", "&Edycja", EDIT_MENU}, {"m_draw", "&Rysuj", DRAW_MENU},
    {"m_modify", "&Zmień", MODIFY_MENU}, {"m_dims", "&Wymiary", DIMS_MENU}, {"m_parts", "&Detale", PARTS_MENU},
    {"m_view", "&Widok", VIEW_MENU, VIEW_LATE}, {"m_help", "Pomo&c", {}, HELP_LATE},
};

// A submenu: object name, title, icon, entries.
struct SubDef {
    std::string_view name;
    std::string_view title;
    std::string_view icon;
    std::span<const Entry> entries;
};
constexpr SubDef SUBMENUS[] = {
    {"m_backup", "Kopia bezpieczeństwa", "", BACKUP_MENU},
    {"m_underlay", "Obraz podkładowy", "image", UNDERLAY_MENU},
    {"m_bars", "Paski narzędzi", "", BARS_MENU},
    {"m_place", "Pasek „Rysuj” — położenie", "", PLACE_MENU},
};

// The five bars in the order of their toggles.
constexpr std::string_view BAR_NAMES[] = {"tb_file", "tb_draw", "tb_modify", "tb_dims", "tb_parts"};
// The placing entries' areas in menu order.
constexpr Qt::ToolBarArea PLACE_AREAS[] = {Qt::LeftToolBarArea, Qt::RightToolBarArea, Qt::TopToolBarArea,
                                           Qt::BottomToolBarArea};

void fill(MainWindow& w, QMenu& m, std::span<const Entry> entries);

QMenu* submenu(MainWindow& w, std::string_view name) {
    if (name == "m_recent") {
        if (w.m_recent) w.m_recent->setIcon(icons::icon("recent"));
        return w.m_recent;
    }
    for (const SubDef& d : SUBMENUS) {
        if (d.name != name) continue;
        auto* m = new QMenu(qstr(d.title), &w);
        m->setObjectName(qstr(d.name));
        m->setToolTipsVisible(true);
        if (!d.icon.empty()) m->setIcon(icons::icon(d.icon));
        fill(w, *m, d.entries);
        // The underlay entries follow the drawing each time before they show.
        if (name == "m_underlay") QObject::connect(m, &QMenu::aboutToShow, &w, [&w] { w.sync_underlay_actions(); });
        return m;
    }
    return nullptr;
}

void fill(MainWindow& w, QMenu& m, std::span<const Entry> entries) {
    const WindowActions& a = w.acts();
    for (const Entry& e : entries) switch (e.kind) {
            case E::Act:
                if (QAction* x = a.*e.act) m.addAction(x);
                break;
            case E::Sep:
                m.addSeparator();
                break;
            case E::Item: {
                QAction* x = m.addAction(qstr(e.text));
                if (!e.tip.empty()) x->setToolTip(qstr(e.tip));
                QObject::connect(x, &QAction::triggered, &w, [&w, call = e.call] { call(w); });
                break;
            }
            case E::Note:
                m.addAction(qstr(e.text))->setEnabled(false);
                break;
            case E::Sub:
                if (QMenu* s = submenu(w, e.text)) m.addMenu(s);
                break;
            case E::Autosave:
                for (int minutes : AUTOSAVE_MINUTES)
                    if (const auto it = a.autosave_actions.find(minutes); it != a.autosave_actions.end())
                        m.addAction(it->second);
                break;
            case E::Bars:
                for (std::string_view name : BAR_NAMES)
                    if (auto* bar = w.findChild<QToolBar*>(qstr(name))) {
                        QAction* t = bar->toggleViewAction();
                        t->setText("Pasek „" + bar->windowTitle() + "”");
                        m.addAction(t);
                    }
                break;
            case E::Places:
                for (Qt::ToolBarArea area : PLACE_AREAS)
                    if (const auto it = a.pos_actions.find(area); it != a.pos_actions.end() && it->second)
                        m.addAction(it->second);
                break;
        }
}

}  // namespace

void MainWindow::make_menus() {
    QMenuBar* bar = menuBar();
    for (const MenuDef& d : MENUS) {
        if (d.entries.empty()) continue;
        QMenu* m = bar->addMenu(qstr(d.title));
        m->setObjectName(qstr(d.name));
        m->setToolTipsVisible(true);
        fill(*this, *m, d.entries);
    }
    // No drawing yet: the underlay entries wait for one.
    sync_underlay_actions();
}

void MainWindow::finish_menus() {
    QMenuBar* bar = menuBar();
    for (const MenuDef& d : MENUS) {
        if (d.late.empty()) continue;
        QMenu* m = bar->findChild<QMenu*>(qstr(d.name), Qt::FindDirectChildrenOnly);
        if (!m) {
            m = bar->addMenu(qstr(d.title));
            m->setObjectName(qstr(d.name));
            m->setToolTipsVisible(true);
        }
        fill(*this, *m, d.late);
    }
}

}  // namespace vm
