// The command line: the one-line field at the right end of the command bar
// under the drawing. The user types aliases, values, coordinates and
// calculator expressions; Enter emits returnPressed, which the main window
// turns into a command of the active canvas (main_window_commands.cpp).
//
// While the canvas is idle a list of matching commands (CommandHints) floats
// next to the field as the user types: at most HINT_ROWS rows, filled only
// by the user's own edits. Enter executes the text as typed unless the user
// moved to a row with the arrow keys; Tab takes a row's alias without
// executing it. Without hints Up and Down browse the typed-entry history
// (command_table::History: oldest first, at most 100, the newest repeat
// moved to the end).
//
// Keys, in order of precedence: the drawing's Undo, Redo, Copy, Cut, Paste
// and Select All pass to the window while the field is empty; Tab with
// hints; Tab while a drawing tool runs gives the drawing the focus; F3, F8,
// F10, F11 and F12 go to the canvas; Delete in an empty field deletes the
// canvas's selection; Escape closes the hints, else clears the field and
// cancels the canvas's command; Up and Down; Enter.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include <optional>
#include <string_view>
#include <vector>

#include "engine/command_table.h"

namespace vm {

namespace canvas {
class Canvas;
}

// The floating hint list: a child of the command line's top-level window,
// never focused, without scroll bars, hidden until filled.
class CommandHints : public QListWidget {
public:
    explicit CommandHints(QWidget* parent);
};

class CommandLine : public QLineEdit {
public:
    explicit CommandLine(QWidget* parent = nullptr);

    static constexpr std::string_view PLACEHOLDER = "Polecenie lub wartość…  (L, PL, M, CO, W, DI…  ↑↓ historia)";
    static constexpr std::size_t HINT_ROWS = 8;
    static constexpr std::string_view PLANNED_COLOR = "#9A948C";

    // The active tab's canvas; none until the window activates a tab.
    QPointer<canvas::Canvas> canvas;
    // The typed entries; the window replaces it with the stored one.
    command_table::History history;

    // Whether hints are offered now: a canvas that runs no command.
    bool canvas_idle() const;

    bool hints_visible() const;
    void hide_hints();
    // Refills the hints for `text` (the field's text when not given). Called
    // on the user's edits and by the window after inserting forwarded text.
    void update_hints(std::optional<QString> text = std::nullopt);
    // The previous (older, `up`) or next entry of the history.
    void history_step(bool up);
    // Adds an executed entry to the history.
    void remember(const QString& text);

    // The hint list (null until first needed) and its rows in list order.
    CommandHints* hints() const { return hints_; }
    const std::vector<command_table::Suggestion>& hint_rows() const { return hint_rows_; }
    // One hint row's text as listed.
    static QString hint_text(const command_table::Suggestion& s);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool hints_listed() const { return hints_visible() && !hint_rows_.empty(); }
    void place_hints();
    void choose(int row);
    void move_hint(bool up);
    void take_hint();
    // Tab and Shift+Tab: whether the key was handled.
    bool tab_key();
    void to_canvas_focus();

    QPointer<CommandHints> hints_;  // owned by the window
    std::vector<command_table::Suggestion> hint_rows_;
    bool hint_nav_ = false;
};

}  // namespace vm
