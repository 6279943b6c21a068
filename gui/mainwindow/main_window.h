// The program's one top-level window. It holds any number of open drawings as
// document tabs (doc_tab.h); all their undo stacks belong to one undo group,
// so Undo and Redo act on the active tab. Every flow that speaks of "the
// document", "the undo stack" or "the canvas" means the active tab's
// (`doc()`, `undo()`, `canvas()`) as it begins; a flow that asks something
// (a box, a dialog, a file browser) keeps the tab it began on and acts on
// that one after the answer, since another tab may be in front by then.
//
// Built in a fixed order (the constructor lists it step by step). The parts
// that later components add (selection bar, command line,
// menus and tool bars, side panel, status bar) have their place
// marked in that order and in the layout; until they exist the window is the
// tab row, the drawing and the prompt line.
//
// Files (open_file.cpp, recent_menu.cpp, underlays.cpp, save.cpp) and the
// autosave session with the recovery after a crash (autosave.cpp) are
// operations of the window acting on the active tab.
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
#include <QStringList>
#include <QTabBar>
#include <QVariantMap>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/analysis/parts.h"
#include "core/model/colors.h"
#include "core/model/dimstyle.h"
#include "core/model/underlay.h"
#include "gui/dialogs/view_settings.h"
#include "gui/mainwindow/actions.h"
#include "gui/mainwindow/doc_tab.h"
#include "gui/widgets/save_room.h"

class QAction;
class QComboBox;
class QPushButton;
class QCloseEvent;
class QDialog;
class QDragEnterEvent;
class QDropEvent;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QPrinter;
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

namespace dialogs {
enum class PdfMode;
}

namespace sheets {
struct SheetSettings;
struct PdfPage;
struct PageJob;
struct PrintSheet;
struct PaperSize;
}  // namespace sheets

namespace widgets {
class ColorCombo;
class ElideLabel;
class LinetypeCombo;
class ToolGroupButton;
class WheelFilter;
}  // namespace widgets

namespace dialogs {
class DimStyleDialog;
}

namespace halvern {
class UpdateChecker;
}

class AutosaveSession;
class CommandLine;
class FileReads;
struct DrawingRead;
struct PictureRead;
enum class ReadKind;
class GroupBar;
struct ToolGroup;
class HelpDialog;
class HistoryWindow;
class SelectionBar;

namespace panels {
class PropertiesPanel;
class SidePanel;
class PartsPanel;
class CalcPanel;
class LibraryPanel;
class PanelStrip;
class AutoHide;
}  // namespace panels

// The file name of the user manual.
inline constexpr std::string_view MANUAL_NAME = "Vellomar_instrukcja.pdf";
// Version of the saved tool-bar and dock layout.
inline constexpr int LAYOUT_VERSION = 3;
// Most entries kept in the window's command log and in the history window.
inline constexpr int LOG_LIMIT = 1000;
// Settings key of the command-line history.
inline constexpr std::string_view HISTORY_KEY = "cmd_history";
// The search for crashed windows' copies, this long after the window is built.
inline constexpr int RECOVERY_DELAY_MS = 400;
// Window size before a saved layout is restored (shrunk to a smaller screen).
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
    // The prompt line; `text()` is the whole text, however it is cut on screen.
    QLabel& prompt_line() const;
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
    recent::RecentFiles& recent_files() const { return *recent_; }
    // This window's autosave session (autosave.h); null before it starts.
    AutosaveSession* autosave_session() const { return autosave_.get(); }
    // The one thumbnail loader the window hands to the file browsers it opens.
    thumbs::ThumbLoader& thumb_loader() const { return *thumbs_; }
    SelectionBar& selection_bar() const { return *selbar_; }
    panels::PropertiesPanel& props_panel() const { return *props_; }

    // The side panel in its dock and its pages (side_panel_glue.cpp).
    panels::SidePanel& side_panel() const { return *side_; }
    QDockWidget& panel_dock() const { return *dock_; }
    panels::PartsPanel& parts_panel() const { return *parts_panel_; }
    panels::CalcPanel& calc_panel() const { return *calc_; }
    // The library page (library_glue.cpp).
    panels::LibraryPanel& library_panel() const { return *library_; }
    // The side panel's presentation (side_panel_glue.cpp): docked beside the
    // drawing while pinned, else a strip of page icons at the drawing's edge
    // from which the panel slides out over the drawing.
    panels::PanelStrip& panel_strip() const { return *panel_strip_; }
    QWidget& panel_overlay() const { return *panel_overlay_; }
    panels::AutoHide& autohide() const { return *autohide_; }
    QWidget& canvas_row() const { return *canvas_row_; }
    // "left" or "right"; pinned (docked) or not.
    const QString& panel_side() const { return panel_side_; }
    bool panel_locked() const { return panel_locked_; }
    // Registers a page under its key of panels::PAGES (icon and title from
    // there) at its place in that order, and lays the tabs out again from
    // the stored order and shown pages. Each page's concern calls it once
    // while the window is built (in setup_side_panel's place for pages).
    void add_panel_page(std::string_view key, QWidget* page);
    // Shows a page: a page switched off as a temporary tab; the dock shown,
    // or the panel slid out to stay. `focus` with "calc" puts the keyboard
    // into the calculator's field. A key that names no page does nothing.
    void show_panel(const QString& key, bool focus = false);
    // Ctrl+1: the dock shown or hidden; unpinned, the panel slid out or in.
    void toggle_panel();
    // The panel settings dialog; accepted, its choices are applied and stored.
    void panel_settings();
    // The pin: stored, applied, said in the prompt line.
    void set_panel_locked(bool on);
    void panel_key_changed(const QString& key);
    // A strip icon pointed at: that page slides out until the pointer leaves.
    void strip_hover(const QString& key);
    // Dock, or strip and overlay, by `panel_locked` and `panel_side`.
    void apply_panel_mode();
    // The stored page (`panel_key`) made current and the mode applied; the
    // window's layout restore.
    void restore_panel();
    // A list setting: missing gives `fallback` (none: the registered page
    // keys); a text is split at commas, empty parts dropped.
    QStringList list_setting(const QString& name, const std::optional<QStringList>& fallback = std::nullopt) const;
    // The watched canvases, canvas stack and drawing row: the overlay
    // follows a resize; a press on the drawing slides the panel in.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The calculator's links (calc_glue.cpp): the net area of the active
    // tab's selection, a result into the command line, the mass inputs stored.
    std::optional<std::pair<double, QString>> calc_area() const;
    void calc_to_command(const QString& text);
    void save_calc_mass(const QVariantMap& map);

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
    // The open tab that shows this file: its path() (saved, else read), else
    // its image path, compared as absolute, case-normalised paths; null when
    // none does.
    DocTab* find_open(const std::filesystem::path& path) const;

    // Opening (open_file.cpp). The file browser in open mode; a chosen file
    // goes to open_file. Ctrl+O, the command OTWÓRZ, the recent menu.
    void open_dialog();
    // The library page's folder, every file browser's library place; none
    // while there is no library page.
    std::optional<std::filesystem::path> library_dir() const;
    // Opens any file into a tab (the active one when it is pristine, else a
    // new one): an open file's tab comes to the front, an image becomes the
    // underlay of a tab of its own, DWG gets advice, anything else goes
    // through the import dispatcher; the report's line goes to the prompt.
    // The file is read on a thread of its own (file_reads.h): the tab is
    // chosen and filled once the read has ended.
    void open_file(const std::filesystem::path& path);
    // An image read as an underlay (auto-oriented, width from its stated
    // resolution, corner 0, 0, opacity 0.5); none when it cannot be read,
    // with the reason in `why` ("plik obrazu jest uszkodzony albo ucięty" …).
    static std::optional<Underlay> make_underlay(const std::filesystem::path& path, QString* why = nullptr);
    // The image extensions the browsers offer for underlays.
    static QStringList image_exts();
    void open_image(const std::filesystem::path& path);
    // The window's reads of files (file_reads.h), made at the first.
    FileReads& reads();
    // Runs the event loop until every read has ended and been handed over,
    // or held back by an open question (tests, the probe's window driver,
    // benchmarks).
    void finish_reads();
    // The rest of the open flows once a read has ended, on this thread:
    // the drawing into `owner` when it is still pristine, else into a new
    // tab (open_file's steps 5 to 12); the picture as the underlay of such a
    // tab; the picture under `owner`'s drawing (insert_underlay's steps 3 to
    // 7); a failed read's box ("Błąd odczytu").
    void take_drawing(DocTab* owner, const std::filesystem::path& path, DrawingRead&& read);
    void take_image(DocTab* owner, const std::filesystem::path& path, PictureRead&& read);
    void place_underlay(DocTab* owner, PictureRead&& read);
    void read_failed(ReadKind kind, const std::filesystem::path& path, const QString& error);

    // The recent-files submenu (recent_menu.cpp), refilled before each showing.
    void fill_recent_menu();
    void open_recent(const std::filesystem::path& path);

    // Underlays of the active drawing (underlays.cpp). Without a path the
    // file browser chooses the image (OBRAZ).
    void insert_underlay(std::optional<std::filesystem::path> path = std::nullopt);
    void edit_underlays();
    void toggle_underlays(bool on);
    // Before the underlay submenu opens: its entries follow the drawing.
    void sync_underlay_actions();

    // Saving (save.cpp). Every flow that asks keeps the tab it asked about:
    // after the answer it writes that tab, whatever tab is in front then,
    // and nothing when that tab has been closed meanwhile.
    // The DXF version of Ctrl+S: the tab's, else the source's when
    // writable, else the default.
    static std::string current_version(const DocTab& t);
    // Ctrl+S and Save As of the active tab, and of a given one.
    void save();
    void save(DocTab& t);
    void save_as();
    void save_as(DocTab& t);
    // Where Save As starts: the save path, else the source or image path
    // as .dxf ("_edycja" for a DXF source), else rysunek.dxf in last_dir.
    std::filesystem::path save_as_start(const DocTab& t) const;
    // The common write of Save: a .bak once per path and tab, the safe
    // export, the tab clean; false after the failure box. With `expect` the
    // file must still be the one agreed to (confirm_overwrite) right before
    // it is replaced; a file another program saved meanwhile is asked about
    // again, and written only on a new "Nadpisz".
    bool write_dxf(DocTab& t, const std::filesystem::path& path, const std::string& version,
                   const std::optional<backup::ExpectedTarget>& expect = std::nullopt);
    // What a save of the tab that finds no memory may free: its undo
    // history (undo_history.cpp). Freed, the drawing stays as it is and
    // unsaved when it was, its autosave copy stays current, and no running
    // tool can take back a step that is gone.
    save_room::Room history_room(DocTab* t);
    void free_history(DocTab* t);
    // Ctrl+S's question before the tab's DXF replaces `target`: asked
    // always for a drawing read from it ("Nadpisać plik?"), and whenever the
    // file changed on disk since the tab read or saved it (`meanwhile`: while
    // the tab wrote it). The file as the answer was given about, for the
    // write to expect; "Zapisz jako…" runs Save As and answers nothing, as
    // Anuluj does, and so does a tab closed while the question waited. A
    // file written by someone else while the question waited is asked about
    // again.
    std::optional<backup::ExpectedTarget> confirm_overwrite(DocTab& t, const std::filesystem::path& target,
                                                            const std::string& version, bool always,
                                                            bool meanwhile = false);
    void export_selection_dialog();

    // Autosave and recovery (autosave.cpp).
    void set_autosave_interval(int minutes, bool remember = true);
    nlohmann::ordered_json autosave_meta(const DocTab& t) const;
    // Writes the due copies; the number written. Never throws.
    int autosave_now(bool force = false);
    void drop_autosave(DocTab* t);
    // The normal close: this window's copies and locks go.
    void end_backup();
    void check_recovery(bool manual = false);
    bool restore_autosave(const nlohmann::ordered_json& entry);
    void show_backup_folder();

    // The prompt line's text: the active canvas's prompts and the results of
    // window actions; a text longer than PROMPT_TIP_LEN is also its tool tip,
    // and so is a text cut with "…" where the line is too narrow for it.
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
    // The refresh comes after the drawing's repaint that the change asks
    // for: measuring a selection of 100 000 objects never holds up showing it.
    void update_props();
    // The refresh itself: both follow the active canvas's selection.
    void do_update_props();

    // Sheet output (sheet_output.cpp): the print/PDF dialog and what follows
    // it. The whole flow of "Podgląd wydruku / PDF…" (PdfMode::Pdf) and
    // "Drukuj…" (PdfMode::Print): the dialog, then the PDF file or printing.
    void export_pdf_dialog(dialogs::PdfMode mode);
    // The system print dialog for the tab's enabled sheets, then print_to.
    void print_dialog(DocTab& t, const sheets::SheetSettings& st, const std::vector<sheets::PdfPage>& pages);
    // The papers planned, the shrink asked for, the tab's sheets printed,
    // the result in the prompt line and the command log.
    void print_to(DocTab& t, QPrinter& printer, const sheets::SheetSettings& st,
                  const std::vector<sheets::PageJob>& jobs);
    // "arkusz", "arkusze" or "arkuszy": the word for `n` sheets.
    static QString _sheets_word(long long n);
    // The printer's papers (print_system::papers): empty means any format.
    static std::vector<sheets::PaperSize> printer_papers(const QPrinter& printer);
    // Whether the user agrees to shrink `fit` (sheets the printer has no paper for).
    bool _confirm_fit(const QPrinter& printer, const std::vector<sheets::PrintSheet>& fit);

    // The layers page (layers_page.cpp): the active drawing's layers, one
    // row each in plain character order of the names, "name   (count)", the
    // current layer for new objects in bold and marked; the tick box shows
    // and hides a layer outside the undo history, the context menu sets the
    // current layer, the layer's colour and its linetype (one undo step each).
    QListWidget& layers_list() const { return *layers_list_; }
    // (name, layer_color) of every layer in name order: what a rebuild shows
    // of the layer table besides visibility and counts.
    using LayerSignature = std::vector<std::pair<std::string, std::int64_t>>;
    LayerSignature layer_signature() const;
    // Rebuilds the page from the active tab, counting its objects per layer.
    void refresh_layers();
    // After a change of the active drawing: a layer added or removed rebuilds
    // the page at once, a changed colour on the next turn of the event loop;
    // objects added, removed or changed (`objects`) have their counts taken
    // again on the next turn, once for all the changes of a step.
    void maybe_refresh_layers(bool objects = false);
    // The rows' counts taken again in place (rows, ticks and the list's
    // current row kept).
    void refresh_layer_counts();
    // The row's tick box became the layer's visibility.
    void on_layer_toggled(int row);
    // The layer menu at a point of the list's viewport, built but not shown;
    // null outside a row, without a tab or for a layer that has gone.
    std::unique_ptr<QMenu> layers_menu(const QPoint& pos);
    // A layer colour: a colour code, or the number input ("Inny…") or the
    // full colour dialog asked first.
    enum class AskColor { Number, Rgb };
    void set_layer_color(const QString& name, std::variant<std::int64_t, AskColor> color);
    void set_layer_linetype(const QString& name, std::string_view linetype);
    // The layer for new objects of the active drawing (the options bar's
    // layer list, the page's double click and menu).
    void set_draw_layer(const QString& name);

    // Steps also called by the open and recovery flows.
    DocTab* add_tab();
    void activate(DocTab* t);
    int tab_index(const DocTab* t) const;
    void update_tab_label(DocTab* t);
    // A change the user keeps outside the undo history (the status bar's
    // dimension scale and precision): the tab is unsaved until it is saved.
    void mark_changed_outside(DocTab* t);

    // The bar's context menu at a point of the bar, built but not shown.
    std::unique_ptr<QMenu> doc_bar_menu(const QPoint& pos);

    // Window services (window_services.cpp).
    // The DXF-version label of the active tab: its save version's label,
    // else the label of the version it was read in; empty for neither. The
    // status bar's version label shows this text.
    QString version_text() const;
    // The alias part of every action text ("Prostokąt\tPR") follows the
    // current command scheme; the tabs' repeat aliases move with it.
    // At construction and after a scheme change.
    void apply_cmd_scheme();
    // The user manual, or the offer of the program's page when it is missing.
    void open_manual();
    // The folder of the error log (the log made first when there is none).
    void show_log_folder();
    // "O programie"; the last box and its label text are kept.
    void about();
    QDialog* about_box() const { return about_box_; }
    const QString& about_text() const { return about_text_; }
    // The feedback report: a modal dialog on the window; the last one is kept.
    void open_feedback();
    QDialog* feedback_dialog() const { return feedback_; }
    // The shortcuts window (F1, the command "help"): made once, then shown,
    // raised and activated, never blocking; null until first shown.
    void show_help();
    HelpDialog* help_window() const { return help_win_; }

    // The program-state text added to every logged error: the active tab's
    // file, object count, running command and selection, the last commands.
    std::string error_context() const;
    // After an uncaught error: the active canvas's command is aborted and the
    // prompt line says so (RECOVERED).
    void recover_after_error();
    static constexpr std::string_view RECOVERED =
        "Wystąpił błąd — polecenie przerwane, rysunek bez zmian. Zapisz rysunek (Ctrl+S).";

    // ---- Actions, part positions, detail layout, context menu ----------
    // The window's actions, one record of named members (actions.h).
    WindowActions& acts() const { return *acts_; }
    // The active drawing's part positions (parts_flow.cpp), numbered from 1;
    // outside the undo history.
    const analysis::PartGroups& groups() const;
    // Stored in the drawing and shown on the parts page.
    void set_groups(analysis::PartGroups groups);
    // The position of that number; null for none.
    analysis::PartGroupPtr group(int number) const;
    // Whether an id of a part is gone or lies on a detail or label layer.
    bool groups_stale() const;
    // A stale list recognised anew, user names kept by shape; whether it was.
    bool fresh_groups();
    // "Wykryj detale" (Ctrl+D, WYKRYJ); quiet: only the list is replaced.
    void detect_parts(bool quiet = false);
    void select_group(int number);
    void rename_group(int number);
    // "Rozłóż detale z wymiarami" (Ctrl+L, ROZŁÓŻ): one undo step.
    void layout_parts();
    void dim_part_in_place();
    // "Wymiaruj automatycznie".
    void dim_auto();
    // "Utwórz detal z zaznaczenia".
    void part_from_selection();
    void remove_part_group();
    // The recognised position and part that are exactly the selected
    // geometry; both null for none.
    std::pair<analysis::PartGroupPtr, analysis::PartPtr> selection_part() const;
    // "Zaznacz identyczne" (ZI).
    void select_identical();
    // The drawing's context menu (context_menu.cpp): built for the active
    // canvas's selection, not shown; `context_menu` shows it at a point.
    std::unique_ptr<QMenu> build_context_menu();
    void context_menu(const QPoint& global);
    // The tolerance presets for these dimensions, added to `menu`.
    void tol_menu(QMenu& menu, const std::vector<int>& dims);
    // One undo step "Tolerancja wymiaru" when anything changes; its message
    // in the status bar.
    void apply_tol(const std::vector<int>& ids, TolKind kind, std::optional<double> upper, std::optional<double> lower);
    // How long the status bar shows the tolerance message.
    static constexpr int TOL_NOTICE_MS = 6000;

    // Made by the window, put into "Plik" by the menus.
    QMenu* m_recent = nullptr;

    // ---- Tool bars and the saved layout (toolbars.h, toolbars.cpp).
    // The bars: "Plik", "Rysuj" (also the "draw" bar), "Zmień" (`tb_edit`,
    // also `tb_modify()`), "Wymiary", "Detale"; `toolbars` lists them in
    // this order.
    GroupBar* tb_file = nullptr;
    GroupBar* tb_tools = nullptr;
    GroupBar* tb_edit = nullptr;
    GroupBar* tb_dims = nullptr;
    GroupBar* tb_parts = nullptr;
    GroupBar* tb_modify() const { return tb_edit; }
    std::vector<GroupBar*> toolbars;
    // A movable, not floatable bar of tool-group buttons (size: icon pixels).
    GroupBar* toolbar(const QString& title, const QString& name, std::span<const ToolGroup> groups, int size = 24);
    // "Przywróć domyślny układ pasków".
    void default_toolbars();
    // A position entry: "Rysuj" to that edge (at the left, outside "Zmień").
    void place_tools(Qt::ToolBarArea area);
    // All five bars fixed (`a_lock`) or movable.
    void lock_toolbars(bool on);
    // The position entry of the area where "Rysuj" stands checked.
    void sync_pos_menu();
    // The window's layout from the settings (construction step 15), and
    // into them (the close). A stored window larger than its screen is
    // shrunk into the screen's available area.
    void restore_layout();
    void save_layout();
    // The first size, 1400 × 860; on a screen whose available area cannot
    // hold it, that area, maximised, so nothing starts below the screen's
    // edge (construction step 15, before the saved layout).
    void first_size();

    // ---- The status bar's right part (status_bar_right.cpp): the DXF
    // version label, the update checker with its button, the feedback
    // button and the maker's link.
    QLabel* lbl_ver = nullptr;
    QPushButton* btn_feedback = nullptr;
    halvern::UpdateChecker* updates = nullptr;

    // ---- Drafting controls: the state every tab shares, pushed into each
    // canvas, with the status bar's left part, the state toggles, the
    // options bar's glue and the dialog flows the canvas asks for
    // (drafting.cpp, status_bar.cpp, optbar_glue.cpp, text_flows.cpp).
    // Colour and linetype of new objects (none: by layer).
    colors::Color cur_color = 7;
    std::optional<std::string> cur_linetype;
    // The view settings every canvas shows.
    dialogs::ViewConfig view_cfg;
    // Filled by the tool bars: every tool-group button.
    std::vector<widgets::ToolGroupButton*> group_buttons;
    // The status bar's left part (status_bar.cpp).
    QLabel* lbl_xy = nullptr;
    QPushButton* btn_osnap = nullptr;
    QPushButton* btn_ortho = nullptr;
    QPushButton* btn_polar = nullptr;
    QPushButton* btn_track = nullptr;
    QPushButton* btn_dyn = nullptr;
    widgets::ColorCombo* cb_color = nullptr;
    widgets::LinetypeCombo* cb_lt = nullptr;
    QComboBox* cb_scale = nullptr;
    QComboBox* cb_dec = nullptr;
    // The coordinate label's text: "X: 0.00  Y: 0.00".
    static QString xy_text(double x, double y);
    // The last dimension-style dialog, kept after it closes.
    dialogs::DimStyleDialog* dimstyle_dialog() const { return dimstyle_dlg_; }

    // The buttons, tool actions, combos and options bar follow the active
    // canvas. After the window's own slots and on the next turn after every
    // prompt of the active canvas.
    void sync_toggle_buttons();
    // The drafting aids of the active canvas (status-bar buttons).
    void set_osnap(bool on);
    void set_ortho(bool on);
    void set_polar(bool on);
    void set_track(bool on);
    void set_dyn(bool on);
    // The options bar's requests (optbar_glue.cpp).
    void apply_vector(double dx, double dy);
    void optbar_command(const QString& text);
    void optbar_param(const QString& key, const QString& text);
    void optbar_toggle(const QString& key, bool on);
    void optbar_execute();
    void optbar_cancel();
    void set_dim_direction(std::optional<double> angle);
    void set_cur_color(const colors::Color& color);
    void set_cur_linetype(const std::optional<std::string>& linetype);
    // "copy", "cut", "paste", "orig", "base".
    void clip(std::string_view what);
    void zoom_key(double factor);
    // The status bar's scale and precision combos; never an undo step.
    void on_scale_changed(int i);
    void on_dec_changed(int i);
    void sync_scale_combo();
    // The stored default dimension style into a new or opened drawing.
    void apply_default_dimstyle(Document& d);
    // Dialog flows (text_flows.cpp).
    void open_dimstyle();
    void text_dialog(bool laser);
    void edit_text(int id);
    void edit_leader(int id);
    void edit_entity_text(int id);
    void leader_text(canvas::Canvas* c, const QVariantMap& info);
    // Driving dimensions, view flags and view settings (drafting.cpp).
    void set_dim_drive(bool on);
    void apply_view_flags(canvas::Canvas& c);
    void apply_view_cfg(const dialogs::ViewConfig& cfg);
    void view_settings();
    void toggle_origin(bool on);
    void toggle_file_colors(bool on);
    void toggle_fill(bool on);
    void toggle_check(bool on);
    void toggle_bg(bool on);
    // A typed SPR or WYP: triggers the check or fill action.
    void view_toggle(const QString& what);

protected:
    // Whether the tab's changes may be dropped: a clean stack answers yes at
    // once, else the question "Niezapisane zmiany" (Save saves that tab and
    // answers whether the save left it clean; a tab closed while the
    // question waited answers no).
    virtual bool confirm_discard(DocTab& t);
    // Ctrl+Q, the window command "quit" and the window system's close: every
    // unsaved tab in tab order is asked; the first refusal keeps the window
    // with that tab current; else the autosave session ends.
    void closeEvent(QCloseEvent* e) override;
    // Local files the program opens (and DWG files, for the advice) are
    // accepted and opened in the order of the drop.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void setup_ui();
    // actions.cpp
    void make_actions();
    // menus.cpp: the menu bar before the tool bars; the entries of the bars,
    // the side panel and the history, and the help menu, after them.
    void make_menus();
    void finish_menus();
    // parts_flow.cpp, context_menu.cpp: the parts page's signals; each tab's
    // context menu request and tool checks.
    void wire_parts_flow();
    void wire_tab_menu(DocTab* t);
    void wire_tab(DocTab* t);
    void on_doc_tab_changed(int i);
    void update_title();
    bool is_active(const canvas::Canvas* c) const;
    void connect_signals();
    void run_app_command(const QString& name);
    void make_recent_menu();
    // The pristine tab `prefer` (none: the active one) made active, or a new
    // one; its history, view caches and selection cleared and its save path
    // forgotten (opening, restoring).
    DocTab* fresh_tab(DocTab* prefer = nullptr);
    // After opening or restoring: no parts yet, the pages follow the drawing,
    // the view fitted, the caption refreshed.
    void show_new_contents(DocTab* t);
    void start_backup();
    void start_recovery_check();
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
    // The library page (library_glue.cpp): made on the folder resolved from
    // the program's folder and `lib_dir`; its part placed by the active
    // canvas; the selection saved into a library folder; another folder.
    QWidget* setup_library_page();
    void lib_insert(const std::vector<EntityPtr>& ents, const QString& name);
    void lib_add_selection(const std::filesystem::path& folder);
    void lib_change_folder();
    // The layers page (layers_page.cpp): made and joined to the side panel,
    // and every tab's drawing changes followed.
    QListWidget* make_layers_page();
    void wire_tab_layers(DocTab* t);
    // The undo history's side of a tab (undo_history.cpp): the note when its
    // memory bound drops the oldest steps, and a step refused for lack of
    // memory said in the prompt line.
    void wire_tab_history(DocTab* t);
    // Whether the signature differs from the one of the last rebuild.
    bool layers_differ() const;
    panels::CalcPanel* setup_calc_page();
    void setup_panel_modes();
    // Whether the active canvas is placing a part (insert tool).
    bool inserting() const;

    // toolbars.cpp: the five bars, `a_lock` and the position entries.
    void make_toolbars();
    // status_bar_right.cpp; the checker's start is the interface's last step.
    void setup_status_bar_right();
    // status_keys.cpp: after a pick in the status bar the keyboard goes back
    // to the drawing; both parts of the bar are built by then.
    void join_status_keys();
    void join_update_option();
    void start_update_check();
    // Drafting controls (drafting.cpp, status_bar.cpp).
    void read_drafting_settings();
    void setup_status_bar();
    // The notices of the status bar (`statusBar()->showMessage`, its timer
    // and `currentMessage`) show in a label of their own beside the prompt
    // line, so a notice never hides a control (status_bar.cpp).
    widgets::ElideLabel* make_notice_label(QWidget* parent);
    void show_notice(const QString& text);
    void connect_drafting();
    void wire_tab_drafting(DocTab* t);
    // One synchronisation queued for the next turn (after a prompt).
    void queue_sync();
    bool sync_queued_ = false;
    // The window's controls into a canvas (a new or activated tab).
    void push_controls(canvas::Canvas& c);
    dialogs::DimStyleDialog* dimstyle_dlg_ = nullptr;  // a child of the window
    widgets::WheelFilter* wheel_ = nullptr;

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
    widgets::ElideLabel* lbl_prompt_ = nullptr;
    widgets::ElideLabel* lbl_notice_ = nullptr;
    CommandLine* cmd_ = nullptr;
    HistoryWindow* history_win_ = nullptr;
    std::optional<std::pair<QString, std::set<int>>> sel_note_;
    std::unique_ptr<AutosaveSession> autosave_;
    FileReads* reads_ = nullptr;  // a child of the window, made at the first read
    SelectionBar* selbar_ = nullptr;
    panels::PropertiesPanel* props_ = nullptr;
    bool props_pending_ = false;
    QObject* props_later_ = nullptr;  // receives the refresh, posted behind repaints
    panels::SidePanel* side_ = nullptr;
    QDockWidget* dock_ = nullptr;
    panels::PartsPanel* parts_panel_ = nullptr;
    panels::CalcPanel* calc_ = nullptr;
    panels::LibraryPanel* library_ = nullptr;  // library_glue.cpp
    // The layers page (layers_page.cpp).
    QListWidget* layers_list_ = nullptr;
    LayerSignature layers_sig_;
    LayerSignature layers_seen_;  // the same pairs in the table's order
    bool layers_queued_ = false;  // a rebuild or a recount on the next turn
    QWidget* canvas_row_ = nullptr;
    panels::PanelStrip* panel_strip_ = nullptr;
    QWidget* panel_overlay_ = nullptr;
    panels::AutoHide* autohide_ = nullptr;
    QString panel_side_ = "right";
    bool panel_locked_ = true;
    QDialog* about_box_ = nullptr;
    QString about_text_;
    // The shortcuts window and the last feedback dialog (window_services.cpp).
    HelpDialog* help_win_ = nullptr;
    QDialog* feedback_ = nullptr;
    std::unique_ptr<WindowActions> acts_;
};

// The user manual: the program's folder, its docs folder, then in a source
// tree docs/instrukcja, dist and the root; none when none holds it.
std::optional<std::filesystem::path> manual_path();

}  // namespace vm
