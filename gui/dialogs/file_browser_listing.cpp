// The browser's entries: reading a folder or a list of files, their order,
// the two views and the painted icons.
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/geom/num.h"
#include "core/services/path_utf8.h"
#include "core/services/recent.h"
#include "gui/dialogs/file_browser.h"
#include "gui/thumbs/thumb_loader.h"
#include "gui/widgets/elide_label.h"

namespace vm::dialogs {

namespace fs = std::filesystem;

namespace {

constexpr int PATH_ROLE = Qt::UserRole;
constexpr int FOLDER_ROLE = Qt::UserRole + 1;
constexpr int SORT_ROLE = Qt::UserRole + 2;
constexpr int COLUMNS = 5;
const QColor MISSING_TEXT("#A09B94");
constexpr std::string_view MISSING_TIP = "(plik nie istnieje — usunięty lub przeniesiony)";

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

bool hidden_name(const QString& name) {
    if (name.startsWith('.') || name.startsWith('$')) return true;
    const QString lower = name.toLower();
    return lower == "desktop.ini" || lower == "thumbs.db";
}

// A row of the detailed list as the header sorts it: a folder always above
// a file, in both directions; otherwise by the column's sort values when
// both rows have one, else by the lower-cased texts.
class ListRow : public QTreeWidgetItem {
public:
    bool operator<(const QTreeWidgetItem& other) const override {
        const bool a = data(0, FOLDER_ROLE).toBool();
        const bool b = other.data(0, FOLDER_ROLE).toBool();
        const QTreeWidget* tree = treeWidget();
        if (a != b) {
            const bool descending = tree && tree->header()->sortIndicatorOrder() == Qt::DescendingOrder;
            return descending ? b : a;
        }
        const int c = tree ? tree->sortColumn() : 0;
        const QVariant va = data(c, SORT_ROLE);
        const QVariant vb = other.data(c, SORT_ROLE);
        if (va.isValid() && vb.isValid()) {
            if (va.typeId() == QMetaType::QString) return va.toString() < vb.toString();
            return va.toDouble() < vb.toDouble();
        }
        return text(c).toLower() < other.text(c).toLower();
    }
};

}  // namespace

BrowserSort FileBrowserDialog::sort() const {
    return from_key<BrowserSort>(sort_->currentData().toString().toStdString()).value_or(BrowserSort::Name);
}

void FileBrowserDialog::load_entries() {
    loader_->cancel_pending();
    entries_.clear();
    access_note_.clear();
    if (!showing_list()) {
        std::error_code ec;
        fs::directory_iterator it(path_utf8::fs_path(cur_dir_.value_or(QString()).toStdString()), ec);
        if (ec) access_note_ = "Brak dostępu do folderu: " + QString::fromLocal8Bit(ec.message());
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            const QString name = QString::fromStdString(path_utf8::utf8_path(it->path().filename()));
            if (hidden_name(name)) continue;
            std::error_code e;
            const fs::file_status st = it->status(e);
            if (e) continue;
            BrowserEntry entry;
            entry.folder = fs::is_directory(st);
            if (!entry.folder && (mode_ == BrowserMode::Folder || !exts_.contains(ext_of(name)))) continue;
            const fs::file_time_type t = fs::last_write_time(it->path(), e);
            if (e) continue;
            if (!entry.folder) {
                const std::uintmax_t size = fs::file_size(it->path(), e);
                if (e) continue;
                entry.size = static_cast<long long>(size);
            }
            entry.path = QDir::toNativeSeparators(QString::fromStdString(path_utf8::utf8_path(it->path())));
            entry.name = name;
            entry.mtime = file_seconds(t);
            entries_.push_back(std::move(entry));
        }
        // The folder's own order is arbitrary: ties of the other orders keep the names' order.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const auto& a, const auto& b) { return a.name.toLower() < b.name.toLower(); });
    } else {
        const std::vector<std::string> paths = source_ == BrowserSource::Recent ? recent_->recent() : recent_->pinned();
        for (const std::string& p : paths) {
            BrowserEntry entry;
            entry.path = QString::fromStdString(p);
            if (mode_ != BrowserMode::Folder && !exts_.contains(ext_of(entry.path))) continue;
            entry.name = last_component(entry.path);
            std::error_code e;
            const fs::path f = path_utf8::fs_path(p);
            const bool file = fs::is_regular_file(f, e);
            const fs::file_time_type t = file ? fs::last_write_time(f, e) : fs::file_time_type{};
            const std::uintmax_t size = file && !e ? fs::file_size(f, e) : 0;
            if (file && !e) {
                entry.mtime = file_seconds(t);
                entry.size = static_cast<long long>(size);
            } else {
                entry.missing = true;
                entry.mtime = recent_->last_time(p).value_or(0.0);
            }
            entries_.push_back(std::move(entry));
        }
    }
    highlight_place();
    populate();
    // After filling, which clears the preview and its note.
    if (!access_note_.isEmpty()) note_->setText(access_note_);
}

// The entries that pass the search, in the order of the sort box: the
// recent list keeps its own newest-first order while sorted by name without
// a search; folders always before files.
std::vector<BrowserEntry> FileBrowserDialog::sorted() const {
    const QString q = search_->text().trimmed().toLower();
    std::vector<BrowserEntry> out;
    for (const BrowserEntry& e : entries_)
        if (q.isEmpty() || e.name.toLower().contains(q)) out.push_back(e);
    const BrowserSort by = sort();
    if (!(source_ == BrowserSource::Recent && by == BrowserSort::Name && q.isEmpty())) {
        switch (by) {
            case BrowserSort::Date:
                std::stable_sort(out.begin(), out.end(),
                                 [](const auto& a, const auto& b) { return a.mtime > b.mtime; });
                break;
            case BrowserSort::Size:
                std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
                break;
            case BrowserSort::Name:
                std::stable_sort(out.begin(), out.end(),
                                 [](const auto& a, const auto& b) { return a.name.toLower() < b.name.toLower(); });
                break;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.folder && !b.folder; });
    return out;
}

QString FileBrowserDialog::filter_text() const {
    if (mode_ == BrowserMode::Folder) return {};
    QStringList patterns;
    for (const QString& e : exts_) patterns.push_back("*" + e);
    return filter_name_ + " (" + patterns.join(", ") + ")";
}

void FileBrowserDialog::populate() {
    const std::vector<BrowserEntry> shown = sorted();
    const std::optional<QString> keep = previewed_;
    QStringList thumbs;
    int files = 0;
    int folders = 0;
    {
        const QSignalBlocker quiet_tiles(tiles_);
        const QSignalBlocker quiet_list(list_);
        tiles_->clear();
        list_->clear();
        items_.clear();
        pictured_.clear();
        list_->setSortingEnabled(false);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(qsizetype(shown.size()));
        for (const BrowserEntry& e : shown) {
            const QIcon icon = entry_icon(e);
            QString text = e.name;
            if (showing_list()) text += "\n" + last_component(folder_of(e.path));
            QString tip = e.path;
            if (e.missing) tip += "\n" + qs(MISSING_TIP);
            auto* tile = new QListWidgetItem(icon, text);
            tile->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            tile->setData(PATH_ROLE, e.path);
            tile->setData(FOLDER_ROLE, e.folder);
            tile->setToolTip(tip);
            auto* row = new ListRow;
            row->setIcon(0, icon);
            row->setText(0, e.name);
            row->setToolTip(0, tip);
            row->setText(1, fmt_time(e.mtime));
            row->setText(2, e.folder ? QString() : fmt_size(e.size));
            row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            row->setData(0, PATH_ROLE, e.path);
            row->setData(0, FOLDER_ROLE, e.folder);
            row->setData(0, SORT_ROLE, e.name.toLower());
            row->setData(1, SORT_ROLE, e.mtime);
            row->setData(2, SORT_ROLE, double(e.size));
            if (e.missing) {
                tile->setForeground(MISSING_TEXT);
                for (int c = 0; c < COLUMNS; ++c) row->setForeground(c, MISSING_TEXT);
            }
            tiles_->addItem(tile);
            rows.push_back(row);
            items_.insert(e.path, {tile, row});
            (e.folder ? folders : files) += 1;
            if (!e.folder && !e.missing && loader_->supported(e.path)) thumbs.push_back(e.path);
        }
        list_->addTopLevelItems(rows);
        // The header follows the user's clicks only where the order is the name's.
        if (sort() == BrowserSort::Name && source_ != BrowserSource::Recent) list_->setSortingEnabled(true);
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(thumbs.size(), MAX_THUMBS); ++i) loader_->request(thumbs[i]);
    QString filter = filter_text() + "   ·   plików: " + qs(num::int_text(files));
    if (folders > 0) filter += ", folderów: " + qs(num::int_text(folders));
    filter_label_->set_text(filter);
    if (keep && items_.contains(*keep))
        select_path(*keep);
    else
        show_preview(std::nullopt);
}

QListWidgetItem* FileBrowserDialog::tile_of(const QString& path) const {
    const auto it = items_.find(path);
    return it == items_.end() ? nullptr : it->first;
}

QTreeWidgetItem* FileBrowserDialog::row_of(const QString& path) const {
    const auto it = items_.find(path);
    return it == items_.end() ? nullptr : it->second;
}

std::vector<BrowserEntry> FileBrowserDialog::shown_entries() const {
    std::vector<QString> paths;
    if (view() == BrowserView::Tiles) {
        for (int i = 0; i < tiles_->count(); ++i) paths.push_back(tiles_->item(i)->data(PATH_ROLE).toString());
    } else {
        for (int i = 0; i < list_->topLevelItemCount(); ++i)
            paths.push_back(list_->topLevelItem(i)->data(0, PATH_ROLE).toString());
    }
    std::vector<BrowserEntry> out;
    for (const QString& p : paths)
        if (const BrowserEntry* e = entry_of(p)) out.push_back(*e);
    return out;
}

// ---- icons ---------------------------------------------------------------------------

QIcon FileBrowserDialog::entry_icon(const BrowserEntry& e) {
    const QString key =
        e.folder ? QString("folder") : (e.missing ? QString("missing:") : QString("file:")) + ext_of(e.name).mid(1);
    const auto it = icons_.find(key);
    if (it != icons_.end()) return *it;
    const QIcon icon = paint_icon(key);
    icons_.insert(key, icon);
    return icon;
}

// Drawn on a grid of 24 units scaled to the square: a folder, or a sheet
// with the extension on an orange band (grey for a missing file).
QIcon FileBrowserDialog::paint_icon(const QString& key, int px) {
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double s = px / 24.0;
    p.scale(s, s);
    if (key == "folder") {
        p.setPen(QPen(QColor("#A83208"), 0.6));
        p.setBrush(QColor("#F0A57E"));
        p.drawRoundedRect(QRectF(5, 7, 14, 10), 1.5, 1.5);
        p.setBrush(QColor("#E8834F"));
        p.drawRoundedRect(QRectF(5, 9.5, 14, 7.5), 1.5, 1.5);
    } else {
        const bool missing = key.startsWith("missing:");
        const QString ext = key.mid(key.indexOf(':') + 1);
        const QColor line(missing ? "#BDB7AE" : "#8A8680");
        p.setPen(QPen(line, 0.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 3, 12, 18));
        if (!ext.isEmpty()) {
            const QRectF band(4, 13, 12, 5);
            p.setPen(Qt::NoPen);
            p.setBrush(missing ? QColor("#BDB7AE") : QColor("#C8410A"));
            p.drawRect(band);
            p.resetTransform();
            QFont f;
            f.setBold(true);
            f.setPixelSize(std::max(6, static_cast<int>(std::lround(3.4 * s))));
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(band.x() * s, band.y() * s, band.width() * s, band.height() * s), Qt::AlignCenter,
                       ext.toUpper());
        }
    }
    p.end();
    QIcon icon;
    for (const QIcon::Mode m : {QIcon::Normal, QIcon::Selected, QIcon::Active}) icon.addPixmap(pm, m);
    return icon;
}

}  // namespace vm::dialogs
