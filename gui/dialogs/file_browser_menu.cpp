// The context menus of the browser's two views: on empty space, on a folder
// and on a file, opened at the mouse.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>
#include <QUrl>

#include "core/services/recent.h"
#include "gui/dialogs/file_browser.h"
#include "gui/widgets/desktop.h"
#include "gui/widgets/icons.h"

namespace vm::dialogs {

namespace {

constexpr int PATH_ROLE = Qt::UserRole;
constexpr int FOLDER_ROLE = Qt::UserRole + 1;

QString first_entry_of(BrowserMode m) {
    switch (m) {
        case BrowserMode::Open: return "Otwórz";
        case BrowserMode::Save: return "Zapisz w miejsce tego pliku";
        case BrowserMode::Folder: return "Wybierz";
    }
    return {};
}

template <class Fn>
QAction* add(QMenu& m, const char* icon, const QString& text, Fn fn, const char* keys = nullptr) {
    QAction* a = icon ? m.addAction(icons::icon(icon), text) : m.addAction(text);
    if (keys) {
        // Shown beside the entry; the dialog's own keys do the work.
        a->setShortcut(QKeySequence(keys));
        a->setShortcutVisibleInContextMenu(true);
    }
    QObject::connect(a, &QAction::triggered, &m, fn);
    return a;
}

}  // namespace

void FileBrowserDialog::open_context_menu(BrowserView view, const QPoint& pos) {
    std::unique_ptr<QMenu> m = context_menu(view, pos);
    if (!m) return;
    QAbstractItemView* v = view == BrowserView::Tiles ? static_cast<QAbstractItemView*>(tiles_) : list_;
    m->exec(v->viewport()->mapToGlobal(pos));
}

std::unique_ptr<QMenu> FileBrowserDialog::context_menu(BrowserView view, const QPoint& pos) {
    std::optional<QString> path;
    bool folder = false;
    if (view == BrowserView::Tiles) {
        if (const QListWidgetItem* it = tiles_->itemAt(pos)) {
            path = it->data(PATH_ROLE).toString();
            folder = it->data(FOLDER_ROLE).toBool();
        }
    } else if (const QTreeWidgetItem* it = list_->itemAt(pos)) {
        path = it->data(0, PATH_ROLE).toString();
        folder = it->data(0, FOLDER_ROLE).toBool();
    }
    const bool in_folder = !showing_list();
    const auto explorer = [](const QString& dir) { desktop::open_url(QUrl::fromLocalFile(dir)); };

    auto m = std::make_unique<QMenu>(this);
    // 1. Empty space: only while a folder is shown.
    if (!path) {
        if (!in_folder || !cur_dir_) return nullptr;
        const QString dir = *cur_dir_;
        add(
            *m, "folder_new", "Nowy folder", [this] { new_folder(); }, "Ctrl+Shift+N");
        add(
            *m, "refresh", "Odśwież", [this] { refresh(); }, "F5");
        m->addSeparator();
        add(*m, nullptr, "Otwórz w Eksploratorze Windows", [explorer, dir] { explorer(dir); });
        return m;
    }
    const QString p = *path;
    if (folder) {
        // 2. A folder.
        add(*m, "folder", "Otwórz folder", [this, p] { navigate(p); });
    } else {
        // 3. A file.
        add(*m, "open", first_entry_of(mode_), [this, p] { activate(p); });
        const bool pinned = recent_->is_pinned(p.toStdString());
        add(*m, "pin", pinned ? "Odepnij" : "Przypnij", [this, p, pinned] {
            recent_->set_pinned(p.toStdString(), !pinned);
            if (source_ == BrowserSource::Pinned)
                load_entries();
            else
                show_preview(p);
        });
        if (source_ == BrowserSource::Recent)
            add(*m, nullptr, "Usuń z listy ostatnich", [this, p] {
                recent_->remove(p.toStdString());
                load_entries();
            });
        if (showing_list() && is_folder(folder_of(p)))
            add(*m, "folder", "Pokaż w folderze", [this, p] {
                navigate(folder_of(p));
                select_path(p);
            });
    }
    // 4. What holds for the place.
    m->addSeparator();
    if (in_folder)
        add(
            *m, "folder_new", "Nowy folder", [this] { new_folder(); }, "Ctrl+Shift+N");
    const QString dir = folder ? p : folder_of(p);
    if (is_folder(dir)) add(*m, nullptr, "Otwórz w Eksploratorze Windows", [explorer, dir] { explorer(dir); });
    if (source_ == BrowserSource::Recent)
        add(*m, nullptr, "Usuń z listy nieistniejące pliki", [this] {
            recent_->clear_missing();
            load_entries();
        });
    return m;
}

}  // namespace vm::dialogs
