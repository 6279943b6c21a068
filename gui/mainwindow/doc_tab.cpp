/*
 * Builds one tab's document, undo stack and canvas, and works out its title, its file on disk and
 * whether it holds unsaved work. The constructor makes the document first, since the canvas takes
 * it and the stack by reference. title() and is_pristine() both go through path(), where a save
 * path wins over the file the document was read from. remember_disk() takes the stamp that
 * changed_on_disk() later compares with the file's present one.
 */
#include "gui/mainwindow/doc_tab.h"

#include <QUndoStack>

#include "core/services/recent.h"
#include "engine/qt/undo_bound.h"

#include "gui/canvas/canvas.h"
#include "gui/panels/parts_panel.h"

namespace vm {

DocTab::DocTab(int number_, QObject* parent)
    : QObject(parent),
      number(number_),
      parts_info(
          QString::fromUtf8(panels::PARTS_INFO_START.data(), static_cast<qsizetype>(panels::PARTS_INFO_START.size()))),
      key(number_),
      doc_(std::make_unique<Document>()) {
    undo_ = new QUndoStack();
    history_ = new qt_undo::HistoryBound(*undo_, qt_undo::default_bound());
    canvas_ = new canvas::Canvas(*doc_, *undo_);
}

DocTab::~DocTab() {
    // Ended first, while the document it listens to still exists.
    window_sub.reset();
    // The canvas listens to the document and reads the stack; the stack's
    // commands point into the document.
    delete canvas_.data();
    // If the stack is gone already, the QPointer is null and the delete does nothing.
    delete undo_.data();
    doc_.reset();
}

QUndoStack* DocTab::undo() const { return undo_.data(); }
qt_undo::HistoryBound* DocTab::history() const { return history_.data(); }
canvas::Canvas* DocTab::canvas() const { return canvas_.data(); }

std::optional<std::filesystem::path> DocTab::path() const {
    if (save_path) return save_path;
    if (doc_->file_path) return std::filesystem::path(*doc_->file_path);
    return std::nullopt;
}

QString DocTab::title() const {
    if (const auto p = path()) return QString::fromStdString(p->filename().string());
    if (image_path) return QString::fromStdString(image_path->filename().string()) + " (podkład)";
    return QString("Nowy %1").arg(number);
}

void DocTab::remember_disk(const std::filesystem::path& p, bool saved) {
    // Cleared first, so a file that cannot be examined leaves no stamp of an earlier one.
    on_disk.reset();
    if (const std::optional<backup::FileStamp> st = backup::file_stamp(p))
        on_disk = OnDisk{recent::path_key(p.string()), *st, saved};
}

std::optional<bool> DocTab::changed_on_disk(const std::filesystem::path& p) const {
    // A stamp taken for another path says nothing about p.
    if (!on_disk || on_disk->key != recent::path_key(p.string())) return std::nullopt;
    const std::optional<backup::FileStamp> now = backup::file_stamp(p);
    if (!now || *now == on_disk->stamp) return std::nullopt;
    return on_disk->saved;
}

bool DocTab::is_pristine() const {
    // A tab marked unsaved (a restored copy, even of an empty drawing) is
    // the user's: nothing else may take it over.
    return !path() && doc_->entities.empty() && doc_->underlays.empty() && undo_ && undo_->count() == 0 && !unsaved();
}

bool DocTab::unsaved() const { return changed_outside || (undo_ && !undo_->isClean()); }

}  // namespace vm
