// The three ways the program asks for a file or a folder, all through its
// own browser (file_browser.h), never the system's dialogs:
//
//   if (auto p = dialogs::open_file_dialog(this, {.exts = OPEN_EXTS, .recent = &recent, .loader = &thumbs})) ...
//   if (auto p = dialogs::save_file_dialog(this, {.title = "Zapisz PDF", .ext = ".pdf"})) write(*p);
//   if (auto d = dialogs::folder_dialog(this, {.start = field->text(), .title = "Folder zapisu"})) ...
//
// Each runs the browser modally and returns the choice, or nothing when
// cancelled; the save dialog confirms the target (an existing file only
// after "Zastąpić?") and writes nothing: the caller writes.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace vm::recent {
class RecentFiles;
}

namespace vm::thumbs {
class ThumbLoader;
}

namespace vm::dialogs {

struct OpenFileArgs {
    std::optional<QString> start = std::nullopt;
    QString title = "Otwórz rysunek";
    QStringList exts{".dxf"};
    QString filter_name = "Rysunki DXF";
    recent::RecentFiles* recent = nullptr;
    thumbs::ThumbLoader* loader = nullptr;
    std::optional<QString> library_dir = std::nullopt;
};
std::optional<QString> open_file_dialog(QWidget* parent, const OpenFileArgs& args = {});

struct SaveFileArgs {
    std::optional<QString> start = std::nullopt;
    QString title = "Zapisz";
    QString ext = ".dxf";
    QString filter_name = "Pliki";
    recent::RecentFiles* recent = nullptr;
    thumbs::ThumbLoader* loader = nullptr;
    std::optional<QString> library_dir = std::nullopt;
    std::optional<QString> ok_text = std::nullopt;
};
std::optional<QString> save_file_dialog(QWidget* parent, const SaveFileArgs& args = {});

// No extensions, no filter, no library place, a thumbnail loader of its own.
struct FolderArgs {
    std::optional<QString> start = std::nullopt;
    QString title = "Wybierz folder";
    recent::RecentFiles* recent = nullptr;
};
std::optional<QString> folder_dialog(QWidget* parent, const FolderArgs& args = {});

}  // namespace vm::dialogs
