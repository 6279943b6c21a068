// The program's one top-level window. It holds any number of open drawings as
// document tabs (doc_tab.h); all their undo stacks belong to one undo group,
// so Undo and Redo act on the active tab. Every flow that speaks of "the
// document", "the undo stack" or "the canvas" means the active tab's
// (`doc()`, `undo()`, `canvas()`).
//
// Built in a fixed order (the constructor lists it step by step). The parts
// that later components add (selection bar, command line,
// menus and tool bars, side panel, status bar, autosave) have their place
// marked in that order and in the layout; until they exist the window is the
// tab row, the drawing and the prompt line.
//
// The window acts on a canvas's prompt, selection, window-command and
// history-key signals only when that canvas belongs to the active tab at the
// moment of the signal; typing forwarded from the drawing is taken from any
// tab's canvas.
//
// Routing (routing.cpp): the command line's entries and the menu ids go to
// the active canvas; window commands ("app:" ids) come back as names and run
// on the next turn of the event loop; every executed entry and every prompt
// of the active canvas goes into the command log (`command_log`, at most
// LOG_LIMIT entries), which the history window (F2) shows.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QTabBar>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gui/mainwindow/doc_tab.h"

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QSettings;
class QStackedWidget;
class QToolButton;
class QUndoGroup;
class QUndoStack;

namespace vm {

namespace recent {
class RecentFiles;
}

namespace thumbs {
class ThumbLoader;
}

namespace canvas {
class Canvas;
}

namespace optbar {
class ToolOptionsBar;
}

class CommandLine;
class HistoryWindow;
class SelectionBar;

namespace panels {
class PropertiesPanel;
class SidePanel;
class PartsPanel;
class CalcPanel;
}  // namespace panels

// The file name of the user manual.
inline constexpr std::string_view MANUAL_NAME = "Vellomar_instrukcja.pdf";
// Version of the saved tool-bar and dock layout.
inline constexpr int LAYOUT_VERSION = 3;
// Most entries kept in the window's command log and in the history window.
inline constexpr int LOG_LIMIT = 1000;
// Settings key of the command-line history.
inline constexpr std::string_view HISTORY_KEY = "cmd_history";
// Window size before a saved layout is restored.
inline constexpr int WINDOW_W = 1400;
inline constexpr int WINDOW_H = 860;

// The document tab bar: a tab is wide enough for its text in bold (the
// selected tab's look) plus its close cross, up to 320 px; releasing the
// middle button over a tab asks to close it, as its close cross does.
class DocTabBar : public QTabBar {
public:
    explicit DocTabBar(QWidget* parent = nullptr);

    static constexpr int TEXT_EXTRA = 52;
    static constexpr int MAX_WIDTH = 320;

protected:
    QSize tabSizeHint(int index) const override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class MainWindow : public QMainWindow {
public:
    // Builds the window; `path` is a drawing to open once it is built.
    explicit MainWindow(std::optional<std::filesystem::path> path = std::nullopt, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Per-tab accessors: the active tab's.
    DocTab* tab() const { return tab_; }
    Document& doc() const;
    QUndoStack& undo() const;
    canvas::Canvas& canvas() const;

    const std::vector<DocTab*>& doc_tabs() const { return doc_tabs_; }
    QUndoGroup& undo_group() const { return *undo_group_; }
    DocTabBar& doc_bar() const { return *doc_bar_; }
    QLabel& prompt_line() const { return *lbl_prompt_; }
    CommandLine& command_line() const { return *cmd_; }
    // Null until first opened.
    HistoryWindow* history_window() const { return history_win_; }
    // (kind, text): "cmd" an executed entry, "msg" a prompt, oldest first.
    const std::vector<std::pair<QString, QString>>& command_log() const { return cmd_log; }
    QToolButton& new_tab_button() const { return *btn_new_tab_; }
    QStackedWidget& canvas_stack() const { return *canvas_stack_; }
    // The tool options bar under the tab row.
    optbar::ToolOptionsBar& optbar() const { return *optbar_; }
    QSettings& settings() const { return *settings_; }
    // The one thumbnail loader the window hands to the file browsers it opens.
    thumbs::ThumbLoader& thumb_loader() const { return *thumbs_; }
    SelectionBar& selection_bar() const { return *selbar_; }
    panels::PropertiesPanel& props_panel() const { return *props_; }

    // The side panel in its dock and its pages (side_panel_glue.cpp).
    panels::SidePanel& side_panel() const { return *side_; }
    QDockWidget& panel_dock() const { return *dock_; }
    panels::PartsPanel& parts_panel() const { return *parts_panel_; }
    panels::CalcPanel& calc_panel() const { return *calc_; }

    // An empty tab, made active. Ctrl+N, the "+" button and the tab-bar menu.
    DocTab* new_file();
    // Closes the tab at `i` (none: the active one); whether it was closed.
    // The last tab is never closed away: a pristine one stays, any other is
    // replaced by a new empty tab. Ctrl+W, the close cross, a middle click.
    bool close_tab(std::optional<int> i = std::nullopt);
    // Closes every tab but the one at `keep`, stopping at the first refusal.
    void close_other_tabs(int keep);
    // The tab `step` places on (1: Ctrl+Tab, -1: Ctrl+Shift+Tab), wrapping.
    void next_tab(int step);
    // The open tab that shows this file (saved, read or image path), compared
    // as absolute, case-normalised paths; null when none does.
    DocTab* find_open(const std::filesystem::path& path) const;

    // Opens a drawing file into a tab: the active one when it is pristine,
    // else a new one; the import report's summary goes to the prompt line.
    void open_file(const std::filesystem::path& path);

    // The prompt line's text: the active canvas's prompts and the results of
    // window actions; a text longer than PROMPT_TIP_LEN is also its tool tip.
    void show_prompt(const QString& text);
    static constexpr int PROMPT_TIP_LEN = 90;
    // The command line's fixed width.
    static constexpr int CMD_WIDTH = 300;

    // Command routing (routing.cpp).
    // A menu or tool-bar command id; "select" only ends the running command.
    void run(std::string_view cmd);
    // Executes the command line's text (its Enter).
    void on_command();
    // Typing that started on the drawing continues in the command line.
    void forward_text(const QString& text);
    // A window command named by the active canvas, run on the next turn of
    // the event loop; an unknown name does nothing.
    void app_command(const QString& name);
    // Up or Down on the idle drawing steps the command line's history.
    void history_key(bool up);
    // A logged command text executed once more (the history window).
    void run_again(const QString& text);
    // Shows or hides the history window, made on first use.
    void toggle_history();
    // A selection result that stays in the prompt line while the selection
    // it speaks of is unchanged.
    void set_sel_note(const QString& text);
    void clear_sel_note();
    // Appends to the command log: stripped, blanks dropped, a message equal
    // to the last entry dropped; the oldest beyond LOG_LIMIT go.
    void log(const QString& kind, const QString& text);
    // The prompt-line text of a window command whose page, dialog or flow is
    // not in the program yet; empty for one that runs.
    static QString later_text(std::string_view name);

    // The properties page and the selection bar (props_glue.cpp).
    // Queues one refresh of both for the next turn of the event loop, unless
    // one is queued: a burst of selection and undo signals, or a change made
    // while a field of the page is being handled, leads to one refresh after.
    void update_props();
    // The refresh itself: both follow the active canvas's selection.
    void do_update_props();

    // Steps also called by the open and recovery flows.
    DocTab* add_tab();
    void activate(DocTab* t);
    int tab_index(const DocTab* t) const;
    void update_tab_label(DocTab* t);

    // The bar's context menu at a point of the bar, built but not shown.
    std::unique_ptr<QMenu> doc_bar_menu(const QPoint& pos);

    // The program-state text added to every logged error: the active tab's
    // file, object count, running command and selection, the last commands.
    std::string error_context() const;
    // After an uncaught error: the active canvas's command is aborted and the
    // prompt line says so (RECOVERED).
    void recover_after_error();
    static constexpr std::string_view RECOVERED =
        "Wystąpił błąd — polecenie przerwane, rysunek bez zmian. Zapisz rysunek (Ctrl+S).";

    // Window commands that stand for the tab operations (Ctrl+N, Ctrl+W,
    // Ctrl+Tab, Ctrl+Shift+Tab), for ending the program (Ctrl+Q) and for the
    // history window (F2).
    QAction* a_new = nullptr;
    QAction* a_close_tab = nullptr;
    QAction* a_next_tab = nullptr;
    QAction* a_prev_tab = nullptr;
    QAction* a_quit = nullptr;
    QAction* a_history = nullptr;

protected:
    // Whether the active tab's changes may be dropped; a clean stack answers
    // yes at once.
    virtual bool confirm_discard();

private:
    void setup_ui();
    void make_actions();
    void wire_tab(DocTab* t);
    void on_doc_tab_changed(int i);
    void update_title();
    bool is_active(const canvas::Canvas* c) const;
    void connect_signals();
    void run_app_command(const QString& name);
    // props_glue.cpp
    void setup_selection_bar(QWidget* canvas_row);
    panels::PropertiesPanel* setup_props_page();
    void hand_over_panels(DocTab* t);
    void release_panels();
    // The side panel (side_panel_glue.cpp): built in its place of the
    // build order, fed by every tab, handed over on each activation.
    void setup_side_panel();
    void wire_tab_panels(DocTab* t);
    void panels_leave(DocTab* t);
    void panels_take(DocTab* t);

    QSettings* settings_ = nullptr;
    QSettings* update_settings_ = nullptr;             // the update checker's own store
    std::vector<std::pair<QString, QString>> cmd_log;  // (kind, text)
    std::unique_ptr<recent::RecentFiles> recent_;
    thumbs::ThumbLoader* thumbs_ = nullptr;
    QUndoGroup* undo_group_ = nullptr;
    std::vector<DocTab*> doc_tabs_;
    DocTab* tab_ = nullptr;
    int new_counter_ = 0;

    DocTabBar* doc_bar_ = nullptr;
    QToolButton* btn_new_tab_ = nullptr;
    optbar::ToolOptionsBar* optbar_ = nullptr;
    QStackedWidget* canvas_stack_ = nullptr;
    QLabel* lbl_prompt_ = nullptr;
    CommandLine* cmd_ = nullptr;
    HistoryWindow* history_win_ = nullptr;
    std::optional<std::pair<QString, std::set<int>>> sel_note_;
    SelectionBar* selbar_ = nullptr;
    panels::PropertiesPanel* props_ = nullptr;
    bool props_pending_ = false;
    panels::SidePanel* side_ = nullptr;
    QDockWidget* dock_ = nullptr;
    panels::PartsPanel* parts_panel_ = nullptr;
    panels::CalcPanel* calc_ = nullptr;
};

// The user manual: the program's folder, its docs folder, then in a source
// tree docs/instrukcja, dist and the root; none when none holds it.
std::optional<std::filesystem::path> manual_path();

}  // namespace vm
