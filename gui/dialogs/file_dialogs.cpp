/*
 * Turns the three argument structs into one BrowserArgs each and runs the file browser with it.
 * Each public function copies its fields, sets the mode and hands over to run(), which blocks
 * until the dialog closes and picks the result that fits the mode. Nothing is kept between calls.
 */
#include "gui/dialogs/file_dialogs.h"

#include "gui/dialogs/file_browser.h"

namespace vm::dialogs {

namespace {

// The dialog lives on this stack frame, so its answer is read before it is destroyed. Any result
// but Accepted gives nothing.
std::optional<QString> run(QWidget* parent, BrowserArgs args) {
    FileBrowserDialog d(parent, std::move(args));
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.mode() == BrowserMode::Save ? d.saved_path() : d.selected_path();
}

}  // namespace

std::optional<QString> open_file_dialog(QWidget* parent, const OpenFileArgs& a) {
    BrowserArgs b;
    b.mode = BrowserMode::Open;
    b.title = a.title;
    b.start = a.start;
    b.exts = a.exts;
    b.filter_name = a.filter_name;
    b.recent = a.recent;
    b.loader = a.loader;
    b.library_dir = a.library_dir;
    return run(parent, std::move(b));
}

std::optional<QString> save_file_dialog(QWidget* parent, const SaveFileArgs& a) {
    BrowserArgs b;
    b.mode = BrowserMode::Save;
    b.title = a.title;
    b.start = a.start;
    // Saving knows one extension, passed as a list of one: ".dxf" becomes {".dxf"}.
    b.exts = {a.ext};
    b.filter_name = a.filter_name;
    b.recent = a.recent;
    b.loader = a.loader;
    b.library_dir = a.library_dir;
    b.ok_text = a.ok_text;
    return run(parent, std::move(b));
}

std::optional<QString> folder_dialog(QWidget* parent, const FolderArgs& a) {
    BrowserArgs b;
    b.mode = BrowserMode::Folder;
    b.title = a.title;
    b.start = a.start;
    // Set empty explicitly, so no default of BrowserArgs can narrow the browser to certain files.
    b.exts = {};
    b.filter_name = {};
    b.recent = a.recent;
    return run(parent, std::move(b));
}

}  // namespace vm::dialogs
