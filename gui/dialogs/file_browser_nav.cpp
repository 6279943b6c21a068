// The browser's start, navigation and history.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "gui/dialogs/file_browser.h"
#include "gui/thumbs/thumb_loader.h"
#include "gui/widgets/boxes.h"

namespace vm::dialogs {

namespace {

constexpr std::string_view RECENT_TEXT = "Ostatnie pliki";
constexpr std::string_view PINNED_TEXT = "Przypięte pliki";

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

// The start folder: `start` itself when it is a folder, else its folder
// (its name kept); a folder that does not exist gives way to the last one
// used, then to the home folder.
void FileBrowserDialog::go_start(const std::optional<QString>& start) {
    fill_places();
    QString dir;
    QString name;
    if (start && !start->isEmpty()) {
        const QString p = absolute_path(*start);
        if (is_folder(p)) {
            dir = p;
        } else {
            dir = folder_of(p);
            name = last_component(p);
        }
    }
    if (!is_folder(dir)) dir = last_dir().value_or(absolute_path(QDir::homePath()));
    if (mode_ == BrowserMode::Save) name_edit_->setText(strip_known_ext(name));
    navigate(dir, false);
    if (mode_ == BrowserMode::Open && !name.isEmpty()) {
        const QString file = join_path(dir, name);
        if (entry_of(file)) select_path(file);
    }
}

void FileBrowserDialog::set_path_text(const QString& text) {
    const QSignalBlocker quiet(path_edit_);
    path_edit_->setText(text);
}

void FileBrowserDialog::navigate(const QString& path, bool remember) {
    const QString p = absolute_path(path);
    if (!is_folder(p)) {
        boxes::warning(this, windowTitle(), "Folder nie istnieje:\n" + p);
        set_path_text(cur_dir_.value_or(QString()));
        return;
    }
    if (remember && (showing_list() || cur_dir_)) record_history();
    source_ = BrowserSource::Dir;
    cur_dir_ = p;
    {
        const QSignalBlocker quiet(search_);
        search_->clear();
    }
    set_path_text(p);
    up_->setEnabled(parent_dir(p).has_value());
    new_folder_->setEnabled(true);
    if (mode_ == BrowserMode::Folder) name_edit_->setText(p);
    load_entries();
}

void FileBrowserDialog::show_list(BrowserSource kind, bool remember) {
    if (kind == BrowserSource::Dir) return;
    if (remember && source_ != kind) record_history();
    source_ = kind;
    set_path_text(qs(kind == BrowserSource::Recent ? RECENT_TEXT : PINNED_TEXT));
    up_->setEnabled(cur_dir_ && is_folder(*cur_dir_));
    new_folder_->setEnabled(false);
    load_entries();
}

void FileBrowserDialog::record_history() {
    std::pair<BrowserSource, QString> now{source_, cur_dir_.value_or(QString())};
    if (!history_.empty() && history_.back() == now) return;
    history_.push_back(std::move(now));
    if (history_.size() > MAX_HISTORY) history_.erase(history_.begin(), history_.end() - MAX_HISTORY);
}

// Steps back to the newest recorded place that can still be shown; folders
// deleted meanwhile are dropped on the way.
void FileBrowserDialog::go_back() {
    while (!history_.empty()) {
        const auto [kind, dir] = history_.back();
        history_.pop_back();
        if (kind == BrowserSource::Dir) {
            if (!is_folder(dir)) continue;
            navigate(dir, false);
        } else {
            show_list(kind, false);
        }
        return;
    }
}

void FileBrowserDialog::go_up() {
    if (showing_list()) {
        if (cur_dir_) navigate(*cur_dir_);
        return;
    }
    if (!cur_dir_) return;
    const auto parent = parent_dir(*cur_dir_);
    if (!parent) return;
    const QString left = *cur_dir_;
    navigate(*parent);
    if (cur_dir_ != left) select_path(left);
}

void FileBrowserDialog::refresh() {
    loader_->mem().clear();
    fill_places();
    load_entries();
}

// Enter in the path field: a folder is shown, a file is shown in its folder
// (and opened in open mode).
void FileBrowserDialog::path_entered() {
    const QString typed = trim_typed(path_edit_->text());
    const QString p = typed.isEmpty() ? QString() : absolute_path(typed);
    if (is_folder(p)) {
        navigate(p);
    } else if (is_file(p)) {
        navigate(folder_of(p));
        select_path(p);
        if (mode_ == BrowserMode::Open) activate(p);
    } else {
        boxes::warning(this, windowTitle(), "Nie ma takiego folderu:\n" + typed);
    }
}

}  // namespace vm::dialogs
