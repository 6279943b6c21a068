// The program's own file dialog: every file or folder the program asks for
// is chosen here, never in the system's dialogs. One class, three modes:
// "open" (an existing file), "save" (a target name, checked, an overwrite
// confirmed, optionally written through `write`) and "folder".
//
//   navigation row   Back, Up, the path field, Refresh, "Nowy folder", search, sort, two views
//   three panes      places | tiles or the detailed list | preview and facts (+ `extra`)
//   file-name row    label, name field, extension, filter text, OK, "Anuluj"
//
// What is shown: the folder `cur_dir` (source "dir"), or the recent or the
// pinned files of the recent-files list. Every change of the source reloads
// the entries and refills both views (same entries, same order; one is
// visible); sort and search only refill. Back walks a history of the last
// 50 (source, folder) pairs.
//
// Remembered in the settings store (prefix "fb_"): the window's geometry,
// the splitter, the view, the sort order and the folder at every close; the
// folders where something was chosen (`recent_dirs`, 16) and `last_dir` only
// when a choice was made.
//
// The files (one concern each): file_browser.cpp (the window, settings,
// closing), file_browser_places.cpp, file_browser_nav.cpp (navigation and
// history), file_browser_listing.cpp (entries, order, the views, icons),
// file_browser_choose.cpp (selection, activation, OK, saving, new folders),
// file_browser_preview.cpp (the thumbnails in the views, the preview and
// its facts, the pin button), file_browser_menu.cpp (the views' context
// menus); the three functions in file_dialogs.h.
#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/keys.h"
#include "core/services/backup.h"
#include "gui/dialogs/file_browser_paths.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSettings;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace vm::recent {
class RecentFiles;
}

namespace vm::widgets {
class ElideLabel;
}

namespace vm::thumbs {
class ThumbLoader;
struct Info;
struct Result;
}  // namespace vm::thumbs

namespace vm::dialogs {

enum class BrowserMode { Open, Save, Folder };
enum class BrowserSource { Dir, Recent, Pinned };
enum class BrowserView { Tiles, List };
enum class BrowserSort { Name, Date, Size };
// What the save hook did: wrote the file; failed (the hook has told the user
// why, the dialog stays open); or found the target no longer the file the
// overwrite check saw (another program saved it meanwhile: nothing written,
// the check is made again).
enum class WriteOutcome { Written, Failed, TargetChanged };

// Labels: the window's title by mode; the place by list; the sort box's entries.
inline constexpr std::array<KeyRow<BrowserMode>, 3> BROWSER_MODES{{
    {BrowserMode::Open, "open", "Otwórz"},
    {BrowserMode::Save, "save", "Zapisz"},
    {BrowserMode::Folder, "folder", "Wybierz folder"},
}};
inline constexpr std::array<KeyRow<BrowserSource>, 3> BROWSER_SOURCES{{
    {BrowserSource::Dir, "dir", ""},
    {BrowserSource::Recent, "recent", "Ostatnie"},
    {BrowserSource::Pinned, "pinned", "Przypięte"},
}};
inline constexpr std::array<KeyRow<BrowserView>, 2> BROWSER_VIEWS{{
    {BrowserView::Tiles, "tiles", "Kafelki z miniaturami"},
    {BrowserView::List, "list", "Lista ze szczegółami"},
}};
inline constexpr std::array<KeyRow<BrowserSort>, 3> BROWSER_SORTS{{
    {BrowserSort::Name, "name", "Nazwa"},
    {BrowserSort::Date, "date", "Data (najnowsze)"},
    {BrowserSort::Size, "size", "Rozmiar"},
}};
constexpr const auto& key_table(BrowserMode) { return BROWSER_MODES; }
constexpr const auto& key_table(BrowserSource) { return BROWSER_SOURCES; }
constexpr const auto& key_table(BrowserView) { return BROWSER_VIEWS; }
constexpr const auto& key_table(BrowserSort) { return BROWSER_SORTS; }

inline constexpr int TILE_PX = 128;     // edge of a tile's icon
inline constexpr int ROW_PX = 40;       // a list row's picture, drawn at the list's 20 px
inline constexpr int FOLDER_PREVIEW_PX = 96;
inline constexpr int PREVIEW_MIN_PX = 80;  // the smallest picture of the preview
inline constexpr int PREVIEW_PX = 300;  // height of the preview (save mode: 3/5 of it)
inline constexpr int PREVIEW_SAVE_PX = PREVIEW_PX * 3 / 5;
inline constexpr int MAX_THUMBS = 400;     // thumbnails requested per filling of the views
inline constexpr int MAX_RECENT_DIRS = 8;  // recent folders shown; twice as many stored
inline constexpr int STORED_RECENT_DIRS = 2 * MAX_RECENT_DIRS;
inline constexpr int MAX_HISTORY = 50;
inline constexpr std::string_view SETTINGS_PREFIX = "fb_";
inline constexpr int WINDOW_W = 1180;
inline constexpr int WINDOW_H = 700;
inline constexpr std::array<int, 3> PANE_WIDTHS{180, 620, 300};
inline constexpr int NAME_MIN_W = 240;     // the name field, however long the filter text
inline constexpr int FILTER_HINT_W = 360;  // the filter text's wish; the name field takes the rest
inline constexpr std::string_view EMPTY_PREVIEW = "Wskaż plik,\nżeby zobaczyć podgląd";

// One listed item.
struct BrowserEntry {
    QString path;
    QString name;
    bool folder = false;
    double mtime = 0;      // seconds since the epoch (a missing file: its last use)
    long long size = 0;    // 0 for folders and missing files
    bool missing = false;  // a listed recent or pinned file that no longer exists
};

// What the caller gives; every field has its default.
struct BrowserArgs {
    BrowserMode mode = BrowserMode::Open;
    std::optional<QString> title = std::nullopt;  // else by mode
    std::optional<QString> start = std::nullopt;  // a start file or folder
    QStringList exts{".dxf"};
    QString filter_name = "Rysunki DXF";
    recent::RecentFiles* recent = nullptr;  // else a list of its own
    thumbs::ThumbLoader* loader = nullptr;  // else a loader of its own
    std::optional<QString> library_dir = std::nullopt;
    std::optional<QString> ok_text = std::nullopt;  // else by mode
};

// The constants of a class of browser, read while the base is built: the
// prefix of its own settings keys and the further extensions cut from a
// typed name in save mode (the save-as dialog sets its four).
struct BrowserTraits {
    QString settings_prefix = QString::fromLatin1(SETTINGS_PREFIX.data(), qsizetype(SETTINGS_PREFIX.size()));
    QStringList strip_exts;
};

class FileBrowserDialog : public QDialog {
    Q_OBJECT
public:
    explicit FileBrowserDialog(QWidget* parent = nullptr, BrowserArgs args = {});
    ~FileBrowserDialog() override;

    // The modal run, with the paint-event diagnostics around it.
    int exec() override;
    // Every ending: remembers the chosen folder on acceptance, writes the
    // window's settings always, cancels the loader's queued jobs.
    void done(int r) override;

    // The save hook, after the name, folder and overwrite checks, with the
    // target as those checks found it, which the write must still find
    // right before it replaces it (backup::SaveOptions::expect). The base
    // writes nothing: the caller writes the file.
    virtual WriteOutcome write(const QString& path, const backup::ExpectedTarget& expect);
    // The extension a save appends: the first accepted one, or none.
    virtual QString save_ext() const;
    // The file a save would write, or nothing.
    std::optional<QString> target_path() const;
    // The save folder: a folder typed into the path field (even without
    // Enter) while a folder is shown, else `cur_dir`.
    std::optional<QString> folder() const;
    // Where a subclass puts its options, at the bottom of the right pane.
    QVBoxLayout* extra() const { return extra_; }

    void navigate(const QString& path, bool remember = true);
    void show_list(BrowserSource kind, bool remember = true);
    void go_back();
    void go_up();
    void refresh();
    void select_path(const QString& path);
    std::optional<QString> current_path() const;
    void set_view(BrowserView kind);
    void new_folder();
    std::optional<QString> create_folder(const QString& name);

    // The stored folder history, newest first (read leniently).
    QStringList recent_dirs() const;
    void remember_dir(const QString& folder);
    // The start folder of last resort: the first existing one of `last_dir`,
    // the recent folders, `fb_dir`; nothing otherwise.
    std::optional<QString> last_dir() const;

    // Results: the chosen file or folder (open, folder), the confirmed target (save).
    const std::optional<QString>& selected_path() const { return selected_path_; }
    const std::optional<QString>& saved_path() const { return saved_path_; }
    const std::optional<QString>& cur_dir() const { return cur_dir_; }

    BrowserMode mode() const { return mode_; }
    BrowserSource source() const { return source_; }
    BrowserView view() const;
    const QStringList& exts() const { return exts_; }
    const std::vector<BrowserEntry>& entries() const { return entries_; }
    // The entries in the visible view's order (a header click reorders the list).
    std::vector<BrowserEntry> shown_entries() const;
    const std::vector<std::pair<BrowserSource, QString>>& history() const { return history_; }
    recent::RecentFiles& recent_files() const { return *recent_; }
    thumbs::ThumbLoader& loader() const { return *loader_; }
    const std::optional<QString>& library_dir() const { return library_dir_; }
    const std::optional<QString>& previewed_path() const { return previewed_; }

    // The places: text, kind, folder, tooltip, whether it is a heading or
    // highlighted, in list order.
    struct Place {
        QString text;
        QString kind;  // "recent", "pinned", "dir"; empty for a heading
        QString folder;
        QString tip;
        bool heading = false;
        bool highlighted = false;
    };
    std::vector<Place> places() const;

    // Painted icons of the entries by key ("folder", "file:dxf", "missing:dxf").
    QIcon entry_icon(const BrowserEntry& e);
    static QIcon paint_icon(const QString& key, int px = TILE_PX);
    // A thumbnail as an icon of px: the picture fitted into px − 4, centred
    // on whole pixels, framed in #D4CFC8 on its outer pixels; one picture for
    // every state.
    static QIcon thumb_icon(const QImage& image, int px);

    // What the views show of a listed entry: whether its icon is a
    // thumbnail (else the painted one), the tile's tooltip and the list
    // row's five columns; nothing for a path not listed.
    struct Shown {
        bool picture = false;
        QString tip;
        QStringList columns;
    };
    std::optional<Shown> shown_item(const QString& path) const;
    // Whether the preview shows a picture (a thumbnail or the folder icon).
    bool preview_has_picture() const;

    // The context menu of a view at a point of its viewport; nothing where
    // none opens (empty space while a list is shown).
    std::unique_ptr<QMenu> context_menu(BrowserView view, const QPoint& pos);

    // A thumbnail result of the loader, on the GUI thread: the listed
    // entry's icons and columns, and the preview of the previewed path.
    void on_thumb(const QString& path, const QImage& image, const thumbs::Info& info);
    // The right pane for a path (nothing: its empty state), with the
    // loader's result when one is at hand (else the cached one is taken, or
    // the file requested at front priority).
    void show_preview(const std::optional<QString>& path, const thumbs::Result* result = nullptr);

protected:
    FileBrowserDialog(QWidget* parent, BrowserArgs args, BrowserTraits traits);

    // A subclass may replace the accepted extensions (and the name of the
    // file kind) while the dialog is open; a folder shown is listed again.
    void set_exts(const QStringList& exts, const std::optional<QString>& filter_name = std::nullopt);
    void resizeEvent(QResizeEvent* event) override;

    QLabel* preview_label() const { return preview_; }
    QLabel* note_label() const { return note_; }
    QLineEdit* name_field() const { return name_edit_; }
    QPushButton* pin_button() const { return pin_; }
    QPushButton* ok_button() const { return ok_; }

private:
    // file_browser.cpp
    void build_window();
    void build_nav_row(QVBoxLayout* outer);
    void build_panes(QVBoxLayout* outer);
    QWidget* build_right_pane();
    void build_name_row(QVBoxLayout* outer);
    void build_keys();
    void restore_settings();
    void write_settings();
    QString key(const char* name) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QString strip_known_ext(const QString& name) const;

    // file_browser_places.cpp
    void fill_places();
    void highlight_place();
    void place_clicked(QListWidgetItem* item);

    // file_browser_nav.cpp
    void go_start(const std::optional<QString>& start);
    void record_history();
    void path_entered();
    void set_path_text(const QString& text);

    // file_browser_listing.cpp
    void load_entries();
    std::vector<BrowserEntry> sorted() const;
    void populate();
    QString filter_text() const;
    QListWidgetItem* tile_of(const QString& path) const;
    QTreeWidgetItem* row_of(const QString& path) const;
    bool showing_list() const { return source_ != BrowserSource::Dir; }
    BrowserSort sort() const;

    // file_browser_preview.cpp
    void toggle_pin();
    void set_info(const char* row, const QString& value);

    // file_browser_menu.cpp
    void open_context_menu(BrowserView view, const QPoint& pos);

    // file_browser_choose.cpp
    void selected(const std::optional<QString>& path);
    void activate(const std::optional<QString>& path);
    void ok();
    void save();
    const BrowserEntry* entry_of(const QString& path) const;

    BrowserMode mode_;
    BrowserTraits traits_;
    QStringList exts_;
    QString filter_name_;
    std::unique_ptr<recent::RecentFiles> own_recent_;
    recent::RecentFiles* recent_ = nullptr;
    std::unique_ptr<thumbs::ThumbLoader> own_loader_;
    thumbs::ThumbLoader* loader_ = nullptr;
    std::optional<QString> library_dir_;
    std::unique_ptr<QSettings> settings_;

    std::optional<QString> selected_path_;
    std::optional<QString> saved_path_;
    std::optional<QString> cur_dir_;
    BrowserSource source_ = BrowserSource::Dir;
    std::vector<std::pair<BrowserSource, QString>> history_;
    std::vector<BrowserEntry> entries_;
    QHash<QString, std::pair<QListWidgetItem*, QTreeWidgetItem*>> items_;
    QHash<QString, QIcon> icons_;
    std::optional<QString> previewed_;
    QSet<QString> pictured_;      // listed paths whose icons are thumbnails
    bool reshow_queued_ = false;  // a preview after a resize, on the next turn
    QString access_note_;  // why the folder could not be read, shown after filling

    QToolButton* back_ = nullptr;
    QToolButton* up_ = nullptr;
    QLineEdit* path_edit_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QPushButton* new_folder_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* sort_ = nullptr;
    QToolButton* tiles_toggle_ = nullptr;
    QToolButton* list_toggle_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QListWidget* places_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QListWidget* tiles_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* pv_name_ = nullptr;
    QFormLayout* info_form_ = nullptr;
    std::vector<std::pair<QString, QLabel*>> info_values_;  // row label → value
    QLabel* note_ = nullptr;
    QPushButton* pin_ = nullptr;
    QVBoxLayout* extra_ = nullptr;
    QLabel* name_label_ = nullptr;
    QLineEdit* name_edit_ = nullptr;
    QLabel* ext_label_ = nullptr;
    widgets::ElideLabel* filter_label_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace vm::dialogs
