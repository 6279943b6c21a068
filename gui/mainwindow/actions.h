// The main window's actions: every command of the window is one Qt action,
// made once while the window is built, from one table of rows (actions.cpp)
// by one factory, and held here under its attribute's name. The menus, tool
// bars and the drawing's context menu show these very objects, so an
// action's checked and enabled state is one state wherever it stands.
//
// A row gives the attribute name (also the action's object name, by which
// the drivers and tests find it), the label, the command alias shown after
// a tab, up to two shortcuts, the icon's name in the icon set, whether it is
// checkable, the tool tip, and what it runs: a canvas command id handed to
// the window's `run`, else a window operation.
//
// - An action whose canvas command has no starter yet says so in the prompt
//   line ("Przesuń — tego polecenia jeszcze nie ma w programie (pojawi się
//   później).") instead of silently ending the running command.
// - A checkable tool action never keeps the check of a click: after its
//   command it shows whether that command runs on the active canvas.
//
// Example:
//   w.acts().a_detect->trigger();              // detect_parts, as Ctrl+D does
//   w.acts().by_name("f_rot")->isCheckable();  // true
#pragma once

#include <array>
#include <map>
#include <optional>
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
    QAction* a_exp_sel = nullptr;
    QAction* a_close_tab = nullptr;
    QAction* a_next_tab = nullptr;
    QAction* a_prev_tab = nullptr;
    QAction* a_quit = nullptr;
    // Clipboard.
    QAction* a_clip_cut = nullptr;
    QAction* a_clip_copy = nullptr;
    QAction* a_clip_base = nullptr;
    QAction* a_clip_paste = nullptr;
    QAction* a_clip_orig = nullptr;
    // Canvas commands.
    QAction* a_del = nullptr;
    QAction* a_all = nullptr;
    QAction* a_fit = nullptr;
    QAction* a_explode = nullptr;
    QAction* a_join = nullptr;
    QAction* a_merge = nullptr;
    QAction* a_overkill = nullptr;
    // Editing tools (checkable).
    QAction* a_move = nullptr;
    QAction* a_copy = nullptr;
    QAction* f_rot = nullptr;
    QAction* f_mir = nullptr;
    // Parts.
    QAction* a_detect = nullptr;
    QAction* a_layout = nullptr;
    QAction* a_dimpart = nullptr;
    QAction* a_newpart = nullptr;
    QAction* a_same = nullptr;
    // View and help.
    QAction* a_history = nullptr;
    QAction* a_help = nullptr;  // F1, the shortcuts window; the menus put it into "Pomoc"
    // Tool bars (made with the bars): "Zablokuj położenie pasków" and the
    // exclusive entries placing the "Rysuj" bar, by Qt::ToolBarArea.
    QAction* a_lock = nullptr;
    QActionGroup* pos_group = nullptr;
    std::map<int, QAction*> pos_actions;

    // The action of an attribute name; null for none.
    QAction* by_name(std::string_view name) const;
    // Every action, in table order.
    std::vector<QAction*> all() const;
    // The checkable tool actions follow the active canvas's tool: exactly
    // the one whose command runs is checked; no signal is sent.
    void sync_checks(const std::optional<std::string>& tool) const;
};

// One row of the table.
struct ActionRow {
    QAction* WindowActions::*member;
    std::string_view name;
    std::string_view label;
    std::string_view alias;                // shown after a tab; empty: the shortcut shows
    std::array<std::string_view, 2> keys;  // portable key texts ("Ctrl+E"), empty for none
    std::string_view icon;
    bool checkable = false;
    std::string_view tip;
    std::string_view cmd;                 // a canvas command id, else empty
    void (*call)(MainWindow&) = nullptr;  // the window operation when there is no command
};

std::span<const ActionRow> action_rows();

// "Przesuń — tego polecenia jeszcze nie ma w programie (pojawi się później)."
std::string not_yet_text(std::string_view label);

}  // namespace vm
