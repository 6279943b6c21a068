// The browser's choices: selection, activation, OK, the save checks and new
// folders.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <filesystem>
#include <system_error>

#include "core/geom/num.h"
#include "core/services/path_utf8.h"
#include "core/services/recent.h"
#include "gui/dialogs/file_browser.h"
#include "gui/widgets/boxes.h"

namespace vm::dialogs {

namespace {

// The role under which both views' items carry their entry's path. current_path reads it back from
// tiles and from column 0 of list rows, so the code that fills the views must store the path under
// the same role.
constexpr int PATH_ROLE = Qt::UserRole;
constexpr std::string_view NEW_FOLDER = "Nowy folder";

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Trailing dots and blanks: a name the file system would store without them.
QString strip_trailing_dots(QString name) {
    while (!name.isEmpty() && (name.back() == '.' || name.back() == ' ')) name.chop(1);
    return name;
}

}  // namespace

// Looks for the exact spelling first and compares normalised paths only when that fails. The
// pointer leads into `entries_`, so it must not be used after the entries are reloaded; null means
// the path is not listed.
const BrowserEntry* FileBrowserDialog::entry_of(const QString& path) const {
    for (const BrowserEntry& e : entries_)
        if (e.path == path) return &e;
    const QString norm = normalised_path(path);
    for (const BrowserEntry& e : entries_)
        if (normalised_path(e.path) == norm) return &e;
    return nullptr;
}

// The selection step: both views on the entry, the name field by mode, the
// preview.
void FileBrowserDialog::selected(const std::optional<QString>& path) {
    if (!path) return;
    if (QListWidgetItem* t = tile_of(*path)) {
        // Blocked so that moving the current item sends no signal from the view; the hidden view
        // is kept in step in the same way.
        const QSignalBlocker quiet(tiles_);
        tiles_->setCurrentItem(t);
    }
    if (QTreeWidgetItem* r = row_of(*path)) {
        const QSignalBlocker quiet(list_);
        list_->setCurrentItem(r);
    }
    const BrowserEntry* e = entry_of(*path);
    // A path that is not listed has no entry to ask, so the disk decides whether it is a folder.
    const bool folder = e ? e->folder : is_folder(*path);
    switch (mode_) {
        case BrowserMode::Open:
            // The recent and pinned lists mix files of many folders, so there the field gets the
            // full path, which ok() uses without joining it to `cur_dir_`. Selecting a folder
            // leaves a typed name alone.
            if (!folder) name_edit_->setText(showing_list() ? *path : last_component(*path));
            break;
        case BrowserMode::Save:
            if (!folder) name_edit_->setText(strip_known_ext(last_component(*path)));
            break;
        case BrowserMode::Folder:
            if (folder) name_edit_->setText(*path);
            break;
    }
    show_preview(*path);
}

void FileBrowserDialog::select_path(const QString& path) {
    const BrowserEntry* e = entry_of(path);
    if (!e) return;
    // From here on the entry's own spelling is used, which can differ from the caller's when
    // entry_of matched by normalised path. The copy also outlives the entry.
    const QString p = e->path;
    QListWidgetItem* t = tile_of(p);
    QTreeWidgetItem* r = row_of(p);
    {
        const QSignalBlocker quiet_tiles(tiles_);
        const QSignalBlocker quiet_list(list_);
        if (t) tiles_->setCurrentItem(t);
        if (r) list_->setCurrentItem(r);
    }
    if (view() == BrowserView::Tiles && t) tiles_->scrollToItem(t);
    if (view() == BrowserView::List && r) list_->scrollToItem(r);
    // Called directly because the blocked views report nothing: this fills the name field and the
    // preview.
    selected(p);
}

std::optional<QString> FileBrowserDialog::current_path() const {
    if (view() == BrowserView::Tiles) {
        if (const QListWidgetItem* t = tiles_->currentItem()) return t->data(PATH_ROLE).toString();
    } else if (const QTreeWidgetItem* r = list_->currentItem()) {
        return r->data(0, PATH_ROLE).toString();
    }
    return std::nullopt;
}

// Double click, Return in a view: a folder is entered; a file is opened
// (open), becomes the name to save under (save), or shows its folder
// (folder mode, where only the recent and pinned lists show files).
void FileBrowserDialog::activate(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return;
    const BrowserEntry* e = entry_of(*path);
    if (e ? e->folder : is_folder(*path)) {
        navigate(*path);
        return;
    }
    switch (mode_) {
        case BrowserMode::Open:
            // Reached for a listed file that has since vanished. Yes drops it from the recent
            // files and reloads the entries; any other answer changes nothing, and the dialog
            // stays open either way.
            if (!is_file(*path)) {
                const auto answer =
                    boxes::question(this, "Brak pliku", "Plik nie istnieje:\n" + *path + "\n\nUsunąć go z listy?");
                if (answer == QMessageBox::Yes) {
                    recent_->remove(path->toStdString());
                    load_entries();
                }
                return;
            }
            selected_path_ = *path;
            accept();
            return;
        case BrowserMode::Save: {
            // Only the last extension is cut: "plan.v2.dxf" gives "plan.v2".
            name_edit_->setText(QFileInfo(last_component(*path)).completeBaseName());
            const QString dir = folder_of(*path);
            // The save must land beside the activated file, so its folder is entered first when a
            // list or another folder is shown. ok() then runs the usual save checks, including the
            // overwrite question.
            if (is_folder(dir) && (showing_list() || !cur_dir_ || normalised_path(dir) != normalised_path(*cur_dir_)))
                navigate(dir);
            ok();
            return;
        }
        case BrowserMode::Folder: {
            const QString dir = folder_of(*path);
            if (!is_folder(dir)) return;
            // The folder has to be listed before the file can be selected, because select_path
            // ignores paths that have no entry.
            navigate(dir);
            select_path(*path);
            return;
        }
    }
}

void FileBrowserDialog::ok() {
    switch (mode_) {
        case BrowserMode::Folder: {
            std::optional<QString> candidate;
            // A highlighted folder counts only while one of the views has the focus. With "/a"
            // shown and "/a/b" highlighted, OK takes "/a/b" from the view, but from the path field
            // it takes what folder() returns.
            const bool in_view = tiles_->hasFocus() || list_->hasFocus();
            if (!showing_list() && in_view) {
                if (const auto cur = current_path()) {
                    const BrowserEntry* e = entry_of(*cur);
                    if (e && e->folder) candidate = *cur;
                }
            }
            if (!candidate) candidate = folder();
            // Without an existing folder nothing happens and the dialog stays open.
            if (candidate && is_folder(*candidate)) {
                selected_path_ = absolute_path(*candidate);
                accept();
            }
            return;
        }
        case BrowserMode::Open: {
            const QString name = trim_typed(name_edit_->text());
            // With no name typed, OK acts like Return on the view's current item; activate ignores
            // the call if there is none.
            if (name.isEmpty()) {
                activate(current_path());
                return;
            }
            QString p = name;
            // A relative name is taken from the shown folder: "plan.dxf" in "/home/a" becomes
            // "/home/a/plan.dxf". A typed folder is then entered instead of chosen.
            if (!QDir::isAbsolutePath(p) && cur_dir_) p = join_path(*cur_dir_, p);
            p = absolute_path(p);
            if (is_folder(p))
                navigate(p);
            else if (is_file(p))
                activate(p);
            else
                boxes::warning(this, windowTitle(), "Nie ma takiego pliku:\n" + p);
            return;
        }
        case BrowserMode::Save: save(); return;
    }
}

void FileBrowserDialog::save() {
    const QString name = name_edit_->text().trimmed();
    if (name.isEmpty()) {
        boxes::warning(this, windowTitle(), "Podaj nazwę pliku.");
        name_edit_->setFocus();
        return;
    }
    // Only names that are not absolute paths are tested for forbidden characters; an absolute path
    // goes straight on to the folder check.
    if (!QDir::isAbsolutePath(name) && has_bad_char(name)) {
        boxes::warning(this, windowTitle(), "Nazwa nie może zawierać znaków  " + bad_chars_text());
        return;
    }
    const std::optional<QString> target = target_path();
    const QString dir = target ? folder_of(*target) : QString();
    if (!target || !is_folder(dir)) {
        boxes::warning(this, windowTitle(), "Folder nie istnieje:\n" + (target ? dir : QString("(brak)")));
        return;
    }
    // Only TargetChanged starts another round, with a fresh snapshot and question. A refusal or a
    // failed write returns with the dialog still open, and a finished write leaves the loop.
    for (;;) {
        // The target as the question (or its absence) finds it: the answer is
        // about that file, and the write replaces no other.
        const backup::ExpectedTarget seen = backup::expect_as_now(path_utf8::fs_path(target->toStdString()));
        if (QFileInfo::exists(*target)) {
            const auto answer =
                boxes::question(this, "Plik istnieje", "Plik już istnieje:\n" + *target + "\n\nZastąpić?");
            if (answer != QMessageBox::Yes) return;
        }
        const WriteOutcome done = write(*target, seen);
        if (done == WriteOutcome::Failed) return;
        if (done == WriteOutcome::Written) break;
        // Saved by another program while the question waited or the file was
        // written: asked again, about that save.
    }
    // Both members are set before accept(), which runs done(), where the chosen folder is
    // remembered. `cur_dir_` moves too, since a typed absolute path may lead to another folder.
    saved_path_ = *target;
    cur_dir_ = dir;
    accept();
}

void FileBrowserDialog::new_folder() {
    if (showing_list() || !cur_dir_) return;
    const QString kept = name_edit_->text();
    QString suggestion = qs(NEW_FOLDER);
    // Counts from 2 until a name is free: if "Nowy folder" exists, "Nowy folder (2)" is tried,
    // then "(3)".
    for (long long n = 2; QFileInfo::exists(join_path(*cur_dir_, suggestion)); ++n)
        suggestion = qs(NEW_FOLDER) + " (" + qs(num::int_text(n)) + ")";
    const auto name = boxes::get_text(this, qs(NEW_FOLDER), "Nazwa nowego folderu w:\n" + *cur_dir_, suggestion);
    if (!name) return;
    const auto made = create_folder(*name);
    // When saving, the new folder is entered so that the file goes into it, and the name typed
    // before is put back. In the other modes it stays selected in its parent.
    if (made && mode_ == BrowserMode::Save) {
        navigate(*made);
        name_edit_->setText(kept);
        name_edit_->setFocus();
        name_edit_->selectAll();
    }
}

std::optional<QString> FileBrowserDialog::create_folder(const QString& name) {
    // Blanks go first, then trailing dots: " plan. " becomes "plan". A name of nothing but dots
    // ends up empty and is refused below.
    const QString n = strip_trailing_dots(name.trimmed());
    if (n.isEmpty() || n == "." || n == ".." || has_bad_char(n)) {
        boxes::warning(this, qs(NEW_FOLDER),
                       "Nazwa folderu nie może być pusta ani zawierać znaków  " + bad_chars_text());
        return std::nullopt;
    }
    if (!cur_dir_) return std::nullopt;
    const QString p = join_path(*cur_dir_, n);
    // exists() follows links and is false for a broken one, so the link itself is tested as well.
    if (QFileInfo::exists(p) || QFileInfo(p).isSymLink()) {
        boxes::warning(this, qs(NEW_FOLDER), "Taki folder lub plik już istnieje:\n" + p);
        return std::nullopt;
    }
    std::error_code ec;
    // create_directory makes a single level and returns false without an error if the directory is
    // already there. That counts as a failure too, with an empty reason in the message.
    if (!std::filesystem::create_directory(path_utf8::fs_path(p.toStdString()), ec) || ec) {
        const QString why = ec ? QString::fromLocal8Bit(ec.message()) : QString();
        boxes::critical(this, qs(NEW_FOLDER), "Nie udało się utworzyć folderu:\n" + p + "\n\n" + why);
        return std::nullopt;
    }
    // Reloaded first, because select_path finds the new folder only among the listed entries.
    load_entries();
    select_path(p);
    if (mode_ == BrowserMode::Save) name_edit_->setFocus();
    return p;
}

}  // namespace vm::dialogs
