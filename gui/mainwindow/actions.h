// The main window's actions: every command of the window is one Qt action,
// made once while the window is built, from one table of rows (actions.cpp)
// by one factory, and held here under its attribute's name. The menus, tool
// bars and the drawing's context menu show these very objects, so an
// action's checked and enabled state is one state wherever it stands.
//
// A row gives the attribute name (also the action's object name, by which
// the drivers and tests find it), how it is made (`Make`), the label, the
// command alias shown after a tab, up to two shortcuts, the icon's name in
// the icon set, the tool tip, and what it runs: a canvas command id handed
// to the window's `run`, else a window operation; a state toggle also names
// its stored start state and the operation its new state goes to.
//
// - An action whose canvas command has no starter yet says so in the prompt
//   line ("Przesuń — tego polecenia jeszcze nie ma w programie (pojawi się
//   później).") instead of silently ending the running command.
// - A checkable tool action never keeps the check of a click: after its
//   command the checks of `tool_actions` show the active canvas's tool.
// - `a_undo` and `a_redo` are the undo group's own actions ("Cofnij" and
//   "Ponów" followed by the step's label, disabled while there is none).
//
// Example:
//   w.acts().a_detect->trigger();              // detect_parts, as Ctrl+D does
//   w.acts().by_name("f_rot")->isCheckable();  // true
//   w.acts().tool_actions.at("draw:line");     // f_line
#pragma once

#include <QString>

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QActionGroup;

namespace vm {

class MainWindow;

struct WindowActions {
    // File and tabs.
    QAction* a_new = nullptr;
    QAction* a_open = nullptr;
    QAction* a_save = nullptr;
    QAction* a_save_as = nullptr;
    QAction* a_exp_sel = nullptr;
    QAction* a_pdf = nullptr;
    QAction* a_print = nullptr;
    QAction* a_close_tab = nullptr;
    QAction* a_next_tab = nullptr;
    QAction* a_prev_tab = nullptr;
    QAction* a_quit = nullptr;
    // Edit: the undo group's actions and the clipboard.
    QAction* a_undo = nullptr;
    QAction* a_redo = nullptr;
    QAction* a_clip_cut = nullptr;
    QAction* a_clip_copy = nullptr;
    QAction* a_clip_base = nullptr;
    QAction* a_clip_paste = nullptr;
    QAction* a_clip_orig = nullptr;
    // Drawing and construction tools (checkable).
    QAction* f_point = nullptr;
    QAction* f_line = nullptr;
    QAction* f_pline = nullptr;
    QAction* f_rect = nullptr;
    QAction* f_poly = nullptr;
    QAction* f_circ = nullptr;
    QAction* f_circ2 = nullptr;
    QAction* f_circ2d = nullptr;
    QAction* f_circ3 = nullptr;
    QAction* f_arc = nullptr;
    QAction* f_arcc = nullptr;
    QAction* f_ell = nullptr;
    QAction* f_square = nullptr;
    QAction* f_arcser = nullptr;
    QAction* f_slot = nullptr;
    QAction* f_slotarc = nullptr;
    QAction* f_donut = nullptr;
    QAction* f_star = nullptr;
    QAction* f_ttr = nullptr;
    QAction* f_tan = nullptr;
    QAction* f_cmark = nullptr;
    QAction* f_cline = nullptr;
    QAction* f_hatch = nullptr;
    QAction* f_break = nullptr;
    QAction* f_divide = nullptr;
    QAction* f_measure = nullptr;
    // Editing and dimension tools (checkable).
    QAction* a_select = nullptr;
    QAction* a_move = nullptr;
    QAction* a_copy = nullptr;
    QAction* f_rot = nullptr;
    QAction* f_mir = nullptr;
    QAction* f_scl = nullptr;
    QAction* f_str = nullptr;
    QAction* f_arr = nullptr;
    QAction* f_trim = nullptr;
    QAction* f_ext = nullptr;
    QAction* f_off = nullptr;
    QAction* f_fil = nullptr;
    QAction* f_cha = nullptr;
    QAction* a_dlin = nullptr;
    QAction* a_dali = nullptr;
    QAction* a_dco = nullptr;
    QAction* a_dba = nullptr;
    QAction* a_ddia = nullptr;
    QAction* a_drad = nullptr;
    QAction* a_dang = nullptr;
    QAction* a_dlead = nullptr;
    // Canvas commands.
    QAction* a_del = nullptr;
    QAction* a_all = nullptr;
    QAction* a_fit = nullptr;
    QAction* a_ul_cal = nullptr;
    QAction* a_ul_move = nullptr;
    QAction* a_explode = nullptr;
    QAction* a_join = nullptr;
    QAction* a_merge = nullptr;
    QAction* a_overkill = nullptr;
    // Other window operations.
    QAction* a_lib = nullptr;
    QAction* f_text = nullptr;
    QAction* f_ltext = nullptr;
    QAction* a_ul_insert = nullptr;
    QAction* a_ul_edit = nullptr;
    QAction* a_dimstyle = nullptr;
    QAction* a_detect = nullptr;
    QAction* a_layout = nullptr;
    QAction* a_dimpart = nullptr;
    QAction* a_newpart = nullptr;
    QAction* a_same = nullptr;
    QAction* a_zoom_in = nullptr;
    QAction* a_zoom_out = nullptr;
    QAction* a_viewset = nullptr;
    QAction* a_panel = nullptr;
    QAction* a_panel_cfg = nullptr;
    QAction* a_history = nullptr;
    QAction* a_help = nullptr;  // F1, the shortcuts window ("Skróty i polecenia")
    QAction* a_manual = nullptr;
    QAction* a_feedback = nullptr;
    // "Przywróć domyślny układ pasków": the tool bars connect it to their
    // default arrangement when they are built.
    QAction* a_default_bars = nullptr;
    // State toggles (checkable, not tools).
    QAction* a_drive = nullptr;
    QAction* a_bg = nullptr;
    QAction* a_filecol = nullptr;
    QAction* a_origin = nullptr;
    QAction* a_check = nullptr;
    QAction* a_fill = nullptr;
    QAction* a_ul_show = nullptr;
    QAction* a_bak = nullptr;
    // Checked from the update checker's option `auto` once the checker
    // exists; a change is stored through the checker.
    QAction* a_upd_auto = nullptr;
    // The exclusive autosave entries ("Autozapis wyłączony", "Autozapis co
    // 2 min" … 15), by minutes: 0, 2, 5, 10, 15.
    QActionGroup* autosave_group = nullptr;
    std::map<int, QAction*> autosave_actions;
    // Tool bars (made with the bars): "Zablokuj położenie pasków" and the
    // exclusive entries placing the "Rysuj" bar, by Qt::ToolBarArea.
    QAction* a_lock = nullptr;
    QActionGroup* pos_group = nullptr;
    std::map<int, QAction*> pos_actions;
    // The 47 checkable tool actions by the command id each runs; the key of
    // no active tool (empty) is `a_select`.
    std::map<QString, QAction*> tool_actions;

    // The action of an attribute name of the table; null for none.
    QAction* by_name(std::string_view name) const;
    // Every action of the table, in table order.
    std::vector<QAction*> all() const;
    // Exactly the action of the active tool's key is checked (none when the
    // key has none); no signal is sent. Answers that action.
    QAction* sync_checks(const QString& key) const;
};

// How a row is made.
enum class Make {
    Act,     // a plain action
    Check,   // a checkable action running its command (a tool made by `act`)
    Draw,    // a checkable action running "draw:" + kind (the row's `cmd` is the kind)
    Tool,    // a checkable action running its command, with its tool tip
    Toggle,  // a state toggle: start from `setting` (else `start`), `toggled` on a trigger
    Stored,  // a state toggle whose toggled signal goes to `toggled`
    Undo,    // the undo group's undo action, prefix "Cofnij"
    Redo,    // the undo group's redo action, prefix "Ponów"
};

// One row of the table.
struct ActionRow {
    QAction* WindowActions::*member;
    std::string_view name;
    Make make;
    std::string_view label;
    std::string_view alias;                // shown after a tab; empty: the shortcut shows
    std::array<std::string_view, 2> keys;  // portable key texts ("Ctrl+E"), empty for none
    std::string_view icon;
    std::string_view tip;
    std::string_view cmd;                 // a canvas command id (a kind for Draw), else empty
    void (*call)(MainWindow&) = nullptr;  // the window operation when there is no command
    std::string_view setting = {};        // a toggle's stored start state; empty: `start`
    bool start = false;
    void (*toggled)(MainWindow&, bool) = nullptr;

    bool checkable() const { return make != Make::Act && make != Make::Undo && make != Make::Redo; }
    // The command id the action runs: "draw:" + kind for Draw rows.
    std::string command() const;
};

std::span<const ActionRow> action_rows();

// The autosave entries' minutes in menu order, and an entry's text.
inline constexpr std::array<int, 5> AUTOSAVE_MINUTES{0, 2, 5, 10, 15};
QString autosave_text(int minutes);

// "Przesuń — tego polecenia jeszcze nie ma w programie (pojawi się później)."
std::string not_yet_text(std::string_view label);

}  // namespace vm
