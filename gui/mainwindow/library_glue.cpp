// The library page in the main window: the library folder chosen at start,
// the page's parts placed by the active canvas's insert tool, the drawing's
// selection saved into the library as a new DXF part, and another folder
// chosen by the user (stored in `lib_dir`).
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/geom/num.h"
#include "core/library/folder.h"
#include "core/model/document.h"
#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "core/services/path_utf8.h"
#include "fileio/selection_export.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clipboard.h"
#include "gui/dialogs/file_dialogs.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/library/library_panel.h"
#include "gui/widgets/boxes.h"

namespace vm {

namespace {

namespace fs = std::filesystem;

QString qpath(const fs::path& p) { return QString::fromStdString(path_utf8::utf8_path(p)); }
fs::path fs_of(const QString& s) { return path_utf8::fs_path(s.toStdString()); }

// The setting of the folder the user chose.
constexpr std::string_view LIB_DIR_KEY = "lib_dir";

// The prompt-line note about the library folder waits until the window is up.
constexpr int LIB_NOTE_MS = 800;

}  // namespace

QWidget* MainWindow::setup_library_page() {
    const QString configured = settings_->value(QString::fromUtf8(LIB_DIR_KEY.data())).toString();
    const library::Resolved r = library::resolve_folder(app_config::program_dir(), fs_of(configured));
    if (!r.note.empty()) {
        errlog::log_write(r.note, "WARN");
        const QString note = QString::fromStdString(r.note);
        QTimer::singleShot(LIB_NOTE_MS, this, [this, note] { show_prompt(note); });
    }
    library_ = new panels::LibraryPanel(r.folder);
    connect(library_, &panels::LibraryPanel::insert_requested, this,
            [this](const library::Part& ents, const QString& name) { lib_insert(ents, name); });
    connect(library_, &panels::LibraryPanel::add_selection_requested, this,
            [this](const QString& folder) { lib_add_selection(fs_of(folder)); });
    connect(library_, &panels::LibraryPanel::folder_change_requested, this, [this] { lib_change_folder(); });
    return library_;
}

std::optional<std::filesystem::path> MainWindow::library_dir() const {
    if (!library_) return std::nullopt;
    return library_->folder();
}

void MainWindow::lib_insert(const library::Part& ents, const QString& name) {
    if (!tab_) return;
    // A DXF part's entities carry their source ids, so its dimensions stay
    // bound to the geometry they measure.
    std::vector<int> ids;
    ids.reserve(ents.size());
    for (const EntityPtr& e : ents) ids.push_back(e->id);
    canvas::start_insert(canvas(), ents, name.toStdString(), false, false, std::move(ids));
    sync_toggle_buttons();
}

void MainWindow::lib_add_selection(const std::filesystem::path& folder) {
    if (!tab_) return;
    // The selection is the asking tab's, whatever tab is in front once the
    // browser closes.
    const QPointer<DocTab> t = tab_;
    std::vector<int> ids;
    for (int id : canvas().selected)
        if (doc().entities.get(id)) ids.push_back(id);
    if (ids.empty()) {
        boxes::information(this, "Biblioteka", "Zaznacz na rysunku obiekty, które mają trafić do biblioteki.");
        return;
    }
    // The recognised part that is exactly the selection names the file.
    std::optional<std::string> part_name;
    if (const auto [g, p] = selection_part(); g) part_name = g->name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path proposed =
        folder / path_utf8::fs_path(selection_export::suggest_name(doc(), ids, part_name, false) + ".dxf");

    dialogs::SaveFileArgs a;
    a.start = qpath(proposed);
    a.title = "Dodaj do biblioteki";
    a.ext = ".dxf";
    a.filter_name = "Rysunki DXF";
    a.recent = recent_.get();
    a.loader = thumbs_;
    if (const auto lib = library_dir()) a.library_dir = qpath(*lib);
    a.ok_text = "Dodaj do biblioteki";
    const std::optional<QString> chosen = dialogs::save_file_dialog(this, a);
    if (!chosen || tab_index(t) < 0) return;
    QString path = *chosen;
    if (!path.endsWith(".dxf", Qt::CaseInsensitive)) path += ".dxf";

    selection_export::Exported done;
    try {
        done = selection_export::export_selection(t->doc(), ids, path.toStdString(), true, false, true,
                                                  dxf_writer::DEFAULT_DXF_VERSION);
    } catch (const std::exception& e) {
        errlog::log_exception("Biblioteka", std::current_exception());
        boxes::critical(this, "Biblioteka", "Nie udało się zapisać:\n" + QString::fromUtf8(e.what()));
        return;
    }
    library_->refresh();
    library_->select_data({"f", path});
    show_prompt("Dodano do biblioteki (" + QString::fromStdString(num::int_text(static_cast<long long>(done.count))) +
                " obiektów): " + path);
}

void MainWindow::lib_change_folder() {
    dialogs::FolderArgs a;
    a.start = qpath(library_->folder());
    a.title = "Folder biblioteki części";
    a.recent = recent_.get();
    const std::optional<QString> chosen = dialogs::folder_dialog(this, a);
    if (!chosen) return;
    settings_->setValue(QString::fromUtf8(LIB_DIR_KEY.data()), *chosen);
    library_->set_folder(fs_of(*chosen));
}

}  // namespace vm
