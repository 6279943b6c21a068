// The browser's places: quick access to the recent and pinned files, the
// recent folders, the standard folders and the drives.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QListWidget>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <array>

#include "core/services/recent.h"
#include "gui/dialogs/file_browser.h"
#include "gui/widgets/icons.h"

namespace vm::dialogs {

namespace {

// Each row's meaning lives in its item data: a place carries its kind as key text and its folder,
// a heading only HEADING_ROLE. A role that was not set reads back as false or an empty string, so
// places need no HEADING_ROLE of their own.
constexpr int KIND_ROLE = Qt::UserRole;
constexpr int FOLDER_ROLE = Qt::UserRole + 1;
constexpr int HEADING_ROLE = Qt::UserRole + 2;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A standard folder: the first existing subfolder of the home folder among
// its names (the English one first, then the Polish one).
struct Standard {
    const char* icon;
    const char* label;
    std::array<const char*, 2> names;
};
// With both "Desktop" and "Pulpit" in the home folder only "Desktop" gets a place, because
// fill_places() stops at the first name that exists.
constexpr std::array<Standard, 3> STANDARD{{
    {"desktop", "Pulpit", {"Desktop", "Pulpit"}},
    {"documents", "Dokumenty", {"Documents", "Dokumenty"}},
    {"download", "Pobrane", {"Downloads", "Pobrane"}},
}};

struct Drive {
    QString label;
    QString folder;
};

// On Windows one entry for each mounted volume that is valid and ready; elsewhere the single root
// "/".
std::vector<Drive> drives() {
#ifdef _WIN32
    std::vector<Drive> out;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // A drive without a medium is mounted but not ready; it gets no place.
        if (!v.isValid() || !v.isReady()) continue;
        const QString root = QDir::toNativeSeparators(v.rootPath());
        QString label = root;
        while (label.endsWith('\\')) label.chop(1);
        // The display name can be just the root path again, so it is compared with both spellings,
        // "C:/" and "C:\". A volume named Data gives "C:  Data", one without a name stays "C:".
        const QString name = v.displayName();
        if (!name.isEmpty() && name != v.rootPath() && name != root) label += "  " + name;
        out.push_back({label, root});
    }
    return out;
#else
    return {{"/", "/"}};
#endif
}

}  // namespace

// Rebuilds the whole list from the top: lists, recent folders, standard folders, drives. It
// selects nothing itself; highlight_place() marks the current place. The order matters there,
// since the first matching row wins.
void FileBrowserDialog::fill_places() {
    // Clearing and refilling can change the current row; the blocker keeps the list's signals back
    // until the method returns.
    const QSignalBlocker quiet(places_);
    places_->clear();
    const auto heading = [this](const QString& text) {
        auto* it = new QListWidgetItem(text.toUpper());
        // Without flags a heading can be neither selected nor enabled; place_clicked() tests
        // HEADING_ROLE as well.
        it->setFlags(Qt::NoItemFlags);
        QFont f = places_->font();
        // pointSizeF() is -1 for a font set in pixels, so 9 pt stands in. The heading takes 80 %
        // of the size but at least 6 pt: 9 gives 7.2, while 7 would give 5.6 and becomes 6.
        const double pt = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
        f.setPointSizeF(std::max(6.0, pt * 0.8));
        f.setBold(true);
        it->setFont(f);
        it->setForeground(QColor("#8A8680"));
        it->setData(HEADING_ROLE, true);
        places_->addItem(it);
    };
    const auto place = [this](const char* icon, const QString& text, BrowserSource kind, const QString& folder,
                              const QString& tip = {}) {
        auto* it = new QListWidgetItem(icons::icon(icon), text);
        // The kind is stored as its key text, which highlight_place() and place_clicked() turn
        // back with from_key().
        it->setData(KIND_ROLE, qs(to_key(kind)));
        it->setData(FOLDER_ROLE, folder);
        // The tooltip is the given one, else the folder's path, else the label.
        it->setToolTip(!tip.isEmpty() ? tip : !folder.isEmpty() ? folder : text);
        places_->addItem(it);
    };

    heading("Szybki dostęp");
    place("recent", qs(label_of(BrowserSource::Recent)), BrowserSource::Recent, {},
          "Ostatnio otwierane i zapisywane pliki");
    place("pin", qs(label_of(BrowserSource::Pinned)), BrowserSource::Pinned, {}, "Przypięte pliki");

    // Candidates in order of preference: the recent folders first, then the folders of the recent
    // files.
    QStringList candidates = recent_dirs();
    for (const std::string& p : recent_->recent()) candidates.push_back(folder_of(QString::fromStdString(p)));
    QStringList dirs;
    QSet<QString> seen;
    for (const QString& c : candidates) {
        if (dirs.size() >= MAX_RECENT_DIRS) break;
        if (c.isEmpty() || !is_folder(c)) continue;
        // Duplicates are found by the normalised path, but the place keeps the absolute path of
        // the first spelling met.
        const QString n = normalised_path(c);
        if (seen.contains(n)) continue;
        seen.insert(n);
        dirs.push_back(absolute_path(c));
    }
    // The heading appears only when at least one folder follows it.
    if (!dirs.isEmpty()) {
        heading("Ostatnie foldery");
        for (const QString& d : dirs) place("folder", last_component(d), BrowserSource::Dir, d);
    }

    heading("Foldery");
    if (library_dir_ && is_folder(*library_dir_))
        place("library", "Biblioteka części", BrowserSource::Dir, absolute_path(*library_dir_));
    const QString home = QDir::homePath();
    for (const Standard& s : STANDARD) {
        for (const char* name : s.names) {
            const QString p = join_path(home, name);
            if (!is_folder(p)) continue;
            place(s.icon, s.label, BrowserSource::Dir, p);
            break;
        }
    }
    place("folder", "Folder domowy", BrowserSource::Dir, absolute_path(home));

    const std::vector<Drive> ds = drives();
    if (!ds.empty()) {
        heading("Dyski");
        for (const Drive& d : ds) place("drive", d.label, BrowserSource::Dir, d.folder);
    }
}

// The place of what is shown, without its click: the list's place while a
// list is shown, else the first folder place of the current folder.
void FileBrowserDialog::highlight_place() {
    // Only the mark moves: with the signals blocked the new current row reports nothing to its
    // listeners.
    const QSignalBlocker quiet(places_);
    QListWidgetItem* match = nullptr;
    const QString shown = cur_dir_ ? normalised_path(*cur_dir_) : QString();
    // The loop ends at the first match, so a folder listed both among the recent and the standard
    // ones is marked under the recent ones.
    for (int i = 0; i < places_->count() && !match; ++i) {
        QListWidgetItem* it = places_->item(i);
        if (it->data(HEADING_ROLE).toBool()) continue;
        const auto kind = from_key<BrowserSource>(it->data(KIND_ROLE).toString().toStdString());
        if (showing_list()) {
            if (kind == source_) match = it;
        } else if (kind == BrowserSource::Dir && cur_dir_ &&
                   normalised_path(it->data(FOLDER_ROLE).toString()) == shown) {
            match = it;
        }
    }
    places_->clearSelection();
    // Without a match this sets no current item, and the selection cleared above stays empty.
    places_->setCurrentItem(match);
    if (!match) places_->setCurrentRow(-1);
}

// A folder place navigates to its stored folder, any other kind shows its list. A null item, a
// heading or an unknown key does nothing.
void FileBrowserDialog::place_clicked(QListWidgetItem* item) {
    if (!item || item->data(HEADING_ROLE).toBool()) return;
    const auto kind = from_key<BrowserSource>(item->data(KIND_ROLE).toString().toStdString());
    if (!kind) return;
    if (*kind == BrowserSource::Dir)
        navigate(item->data(FOLDER_ROLE).toString());
    else
        show_list(*kind);
}

// A copy of the rows as plain values, in list order; changing it does not touch the widget. A
// heading has an empty kind and folder and never counts as highlighted.
std::vector<FileBrowserDialog::Place> FileBrowserDialog::places() const {
    std::vector<Place> out;
    for (int i = 0; i < places_->count(); ++i) {
        const QListWidgetItem* it = places_->item(i);
        Place p;
        p.text = it->text();
        p.heading = it->data(HEADING_ROLE).toBool();
        p.kind = p.heading ? QString() : it->data(KIND_ROLE).toString();
        p.folder = it->data(FOLDER_ROLE).toString();
        p.tip = it->toolTip();
        p.highlighted = !p.heading && it->isSelected();
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace vm::dialogs
