// One open drawing of the main window: the document, its undo stack and the
// canvas that shows it, with the tab's own bookkeeping. The canvas holds the
// document and the stack by reference, so the tab ends them in the reverse
// order: canvas, undo stack, document.
//
//   DocTab t(3);        // the third tab created in this run
//   t.title();          // "Nowy 3"
//   t.is_pristine();    // true: no path, nothing drawn, no command ever pushed
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/model/document.h"
#include "core/services/backup.h"

class QUndoStack;

namespace vm::canvas {
class Canvas;
}
namespace vm::qt_undo {
class HistoryBound;
}

namespace vm {

// Tool tip of a tab that has no file yet.
inline constexpr std::string_view UNSAVED_TIP = "Nowy rysunek — jeszcze nie zapisany";

class DocTab : public QObject {
public:
    // A new empty drawing with its stack and canvas; `number` is the count of
    // tabs created in this run, never reused.
    explicit DocTab(int number, QObject* parent = nullptr);
    ~DocTab() override;
    DocTab(const DocTab&) = delete;
    DocTab& operator=(const DocTab&) = delete;

    Document& doc() { return *doc_; }
    const Document& doc() const { return *doc_; }
    // Null once the window has already disposed of them.
    QUndoStack* undo() const;
    canvas::Canvas* canvas() const;
    // The memory bound of the undo history (a child of the stack).
    qt_undo::HistoryBound* history() const;

    int number = 0;
    std::optional<std::filesystem::path> save_path;
    std::optional<std::string> save_version;
    QString parts_info;
    std::optional<std::filesystem::path> image_path;
    int key = 0;        // of the tab's autosave files
    long long gen = 0;  // grows with every index change of the undo stack
    long long autosaved_gen = 0;
    bool has_autosave = false;
    std::set<std::filesystem::path> bak_done;
    // The file as this tab last read or wrote it. A file whose stamp is
    // another now was written by someone else since (another program,
    // another window), and a save asks before replacing it.
    struct OnDisk {
        std::string key;  // recent::path_key of the file
        backup::FileStamp stamp;
        bool saved = false;  // written by this tab (else read)
    };
    std::optional<OnDisk> on_disk;
    // Remembers the file's present state (nothing when it cannot be examined).
    void remember_disk(const std::filesystem::path& p, bool saved);
    // What changed the file at p since this tab knew it: none when unchanged,
    // gone, or never known; else whether the tab had saved it (or read it).
    std::optional<bool> changed_on_disk(const std::filesystem::path& p) const;
    // The window's listener to this drawing (the layers page); ended before
    // the drawing is.
    Subscription window_sub;

    // Where the drawing lives: the saved path, else the file it was read from.
    std::optional<std::filesystem::path> path() const;
    // The file name of path(); an image tab's "<name> (podkład)"; else "Nowy <number>".
    QString title() const;
    // No path, no entities, no underlays, no command ever pushed (an undone
    // one counts too) and not marked unsaved.
    bool is_pristine() const;

    // Changed since it was last saved: by a step of the history, or outside
    // it (a dimension scale or precision picked in the status bar is not an
    // undo step, yet it is the user's choice to keep; an undo back to the
    // saved step does not take it back).
    bool unsaved() const;
    bool changed_outside = false;

private:
    std::unique_ptr<Document> doc_;
    QPointer<QUndoStack> undo_;
    QPointer<qt_undo::HistoryBound> history_;
    QPointer<canvas::Canvas> canvas_;
};

}  // namespace vm
