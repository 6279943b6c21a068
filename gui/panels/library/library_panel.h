// The side panel's page "Biblioteka": the parametric families by category
// with their small pictures and the DXF files of the user's library folder
// under "Moje DXF"; a search over every row; the chosen part's form, its
// preview with the insertion point marked and the choice of that point. It
// inserts nothing itself: the finished entities and a name go to the
// window (`insert_requested`), which starts the canvas's insertion.
//
// Files: layout and signals here (library_panel.cpp), the tree with the
// search and the row lookups (library_tree.cpp), the form, preview and
// insertion (library_form.cpp), the help box (library_help.cpp), the
// pictures (render_thumb.h).
//
//   LibraryPanel p(folder);
//   p.select_data({"b", "tube"});       // the form at the defaults
//   p.insert_current();                 // insert_requested(…, "Rura okrągła (48,3×3,2)")
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/library/library.h"
#include "fileio/library_dxf.h"
#include "render/renderer.h"

namespace vm::reading {
class FileRead;
enum class End;
}  // namespace vm::reading

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vm::panels {

// The insertion points offered, the modes of `library::rebase`.
inline constexpr std::array<std::string_view, 3> BASES{library::INSERT_DEFAULT, library::INSERT_CENTER,
                                                       library::INSERT_LOWER_LEFT};
// Quiet time after an edit before the preview is drawn again, milliseconds.
inline constexpr int LIB_PREVIEW_MS = 120;
// The highest whole and decimal values of the form.
inline constexpr int LIB_INT_MAX = 999;
inline constexpr double LIB_FLOAT_MAX = 100000.0;

inline constexpr std::string_view LIB_MY_DXF = "Moje DXF";
inline constexpr std::string_view LIB_EMPTY_ROW = "(pusto — wrzuć pliki DXF do folderu biblioteki)";
inline constexpr std::string_view LIB_PICK = "Wybierz część z listy";
inline constexpr std::string_view LIB_NOTHING = "Nie wybrano części.";
inline constexpr std::string_view LIB_READ_FAILED = "Nie udało się wczytać pliku: ";
inline constexpr std::string_view LIB_EMPTY_FILE = library::EMPTY_PART_MESSAGE;
inline constexpr std::string_view LIB_FILE_BASE = "lewy dolny róg";
// A DXF part is read on a thread of its own (gui/reading/file_read.h); the
// preview says so, with a button that stops the read (Esc does too).
inline constexpr std::string_view LIB_STOP_READ = "Przerwij";
inline constexpr std::string_view LIB_HELP_TITLE = "Biblioteka części";
inline constexpr std::string_view LIB_CHANGE_FOLDER = "Zmień folder…";

// Item roles of the tree: the part's data as a list [kind, value]; the
// folder of "Moje DXF" and of its category rows.
inline constexpr int LIB_DATA_ROLE = Qt::UserRole;
inline constexpr int LIB_FOLDER_ROLE = Qt::UserRole + 1;

// The data of a part's row: ("b", family key) or ("f", full path).
struct LibEntry {
    QString kind;
    QString value;
    friend bool operator==(const LibEntry&, const LibEntry&) = default;
};

// The short number form: two decimals at most, no trailing zeros, a
// decimal comma (48.3 → "48,3", 200.0 → "200", 8.456 → "8,46").
QString short_number(double v);
// The name a family's part is inserted under: the family's name with the
// first two of its first three parameters that are not whole numbers in
// brackets, joined by "×" ("Rura okrągła (48,3×3,2)").
QString insert_name(const library::LibItem& item, const library::Values& values);

class LibraryPanel : public QWidget {
    Q_OBJECT
public:
    explicit LibraryPanel(const std::filesystem::path& folder, QWidget* parent = nullptr);
    ~LibraryPanel() override;

    const std::filesystem::path& folder() const { return folder_; }
    // A new folder: the DXF cache is emptied and the tree rebuilt.
    void set_folder(const std::filesystem::path& folder);
    // Rebuilds the tree from the families and a fresh scan of the folder,
    // searches again and selects the row that was selected (its form back
    // at the defaults) when it is still there.
    void refresh();
    // Makes the row of that data current, its ancestors expanded; false
    // when no row holds it.
    bool select_data(const LibEntry& data);
    // The current part's data; none for category and hint rows.
    const std::optional<LibEntry>& selection() const { return sel_; }
    // Where a selection of the drawing is added: the current file's folder
    // or the nearest folder row above the current row, else the library
    // folder.
    std::filesystem::path current_folder() const;

    // The form's values by parameter key.
    library::Values values() const;
    struct Current {
        std::optional<library::Part> entities;
        QString name;
        std::optional<QString> error;
        // A DXF file still being read (none of the others is set but the
        // name): its part comes once the read ends.
        bool loading = false;
    };
    // The current selection's part (new entities every call), moved to the
    // chosen insertion point, or the reason why there is none. A DXF file
    // not read yet starts its read and answers `loading`.
    Current current_entities();
    // The preview, info and error lines from the current part; the read's
    // progress while its file is read. The preview draws the part as read,
    // never a copy of it.
    void update_preview();
    // The insert button: the part and its name to `insert_requested`, or
    // the error shown again; for a file still being read, once it is read.
    void insert_current();
    // The running read of a DXF part stops; false when none runs.
    bool stop_read();
    bool reading() const { return read_ != nullptr; }
    QPushButton* stop_button() const { return stop_btn_; }
    // Runs the event loop until no read runs and its part is shown (tests).
    void finish_read();
    // The "?" button's box; "Zmień folder…" asks for another folder.
    void show_help();
    // The folder button: the library folder made when missing and opened.
    void open_folder();

    QLineEdit* search() const { return search_; }
    QTreeWidget* tree() const { return tree_; }
    QLabel* preview() const { return preview_; }
    QLabel* info() const { return info_; }
    QLabel* error_line() const { return error_; }
    QComboBox* base_combo() const { return base_; }
    QPushButton* insert_button() const { return insert_btn_; }
    QFormLayout* form() const { return form_; }
    QTimer* preview_timer() const { return timer_; }
    // The input of a parameter of the current family; null when none.
    QWidget* input(const QString& key) const;
    library::DxfPartCache& cache() { return cache_; }

signals:
    // The part in local coordinates (insertion point at the origin) and its
    // name; new entities every time.
    void insert_requested(const vm::library::Part& entities, const QString& name);
    // The folder into which the window saves the drawing's selection.
    void add_selection_requested(const QString& folder);
    void folder_change_requested();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Esc in the tree stops the read too.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // library_tree.cpp
    void fill_tree();
    void apply_search();
    void on_current(QTreeWidgetItem* item);
    // library_form.cpp
    void build_form();
    void clear_form();
    void show_nothing();
    const library::LibItem* family() const;
    // library_read.cpp: the selected file's part as read (kept, never handed
    // out), or why there is none; its read started when it is not read yet.
    struct FilePart {
        const library::Part* part = nullptr;
        bool loading = false;
        std::optional<QString> error;
    };
    FilePart file_part();
    void start_read(const std::filesystem::path& path);
    void read_ended(reading::End end, const QString& error);
    void show_reading();
    // A new row: what the last read of another file left is forgotten.
    void forget_read_outcome();

    std::filesystem::path folder_;
    std::optional<LibEntry> sel_;
    library::DxfPartCache cache_;
    Renderer renderer_;
    // (key, input) of the current family's form, in form order.
    std::vector<std::pair<QString, QWidget*>> inputs_;

    QLineEdit* search_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* info_ = nullptr;
    QWidget* form_box_ = nullptr;
    QFormLayout* form_ = nullptr;
    QComboBox* base_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* insert_btn_ = nullptr;
    QPushButton* stop_btn_ = nullptr;
    QTimer* timer_ = nullptr;

    // The read of a DXF part (library_read.cpp).
    struct PartRead;
    reading::FileRead* read_ = nullptr;
    std::shared_ptr<PartRead> read_result_;
    // The last read that failed or was stopped, and of which file at which
    // time: not started again until the row is chosen again or the file changes.
    struct Outcome {
        std::filesystem::path path;
        std::filesystem::file_time_type mtime;
        std::optional<QString> error;  // none: stopped
    };
    std::optional<Outcome> outcome_;
    bool insert_pending_ = false;
};

}  // namespace vm::panels
