// The library page's tree: the families by category, the DXF files of the
// folder by subfolder, the search over every row and the lookups by row.
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

#include "core/library/families.h"
#include "core/library/folder.h"
#include "core/services/path_utf8.h"
#include "gui/panels/library/library_panel.h"
#include "gui/panels/library/render_thumb.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/qtext.h"

namespace vm::panels {

namespace {

namespace fs = std::filesystem;

QString qpath(const fs::path& p) { return QString::fromStdString(path_utf8::utf8_path(p)); }

std::optional<LibEntry> entry_of(const QTreeWidgetItem* item) {
    if (!item) return std::nullopt;
    const QStringList d = item->data(0, LIB_DATA_ROLE).toStringList();
    if (d.size() != 2) return std::nullopt;
    return LibEntry{d[0], d[1]};
}

// A heading row: bold, enabled, never selected.
QTreeWidgetItem* heading(const QString& text) {
    auto* it = new QTreeWidgetItem(QStringList{text});
    QFont f = it->font(0);
    f.setBold(true);
    it->setFont(0, f);
    it->setFlags(Qt::ItemIsEnabled);
    return it;
}

// Depth-first over the tree in its order; stops when `fn` answers true.
bool walk(QTreeWidgetItem* item, const std::function<bool(QTreeWidgetItem*)>& fn) {
    if (fn(item)) return true;
    for (int i = 0; i < item->childCount(); ++i)
        if (walk(item->child(i), fn)) return true;
    return false;
}

// Shows the rows that match or hold a visible row; expands the holders
// while searching. Whether the row is visible.
bool filter(QTreeWidgetItem* item, const QString& text) {
    bool below = false;
    for (int i = 0; i < item->childCount(); ++i) below = filter(item->child(i), text) || below;
    const bool shown = text.isEmpty() || below || item->text(0).toLower().contains(text);
    item->setHidden(!shown);
    if (!text.isEmpty() && below) item->setExpanded(true);
    return shown;
}

}  // namespace

void LibraryPanel::refresh() {
    const std::optional<LibEntry> keep = sel_;
    fill_tree();
    apply_search();
    if (!keep || !select_data(*keep)) {
        tree_->setCurrentItem(nullptr);
        on_current(nullptr);
    }
}

void LibraryPanel::fill_tree() {
    const bool was = tree_->blockSignals(true);
    tree_->clear();
    sel_.reset();
    bool first = true;
    for (const std::string& cat : library::CATEGORIES()) {
        QTreeWidgetItem* top = heading(qstr(cat));
        tree_->addTopLevelItem(top);
        for (const library::LibItem& item : library::BUILTIN()) {
            if (item.category != cat) continue;
            auto* row = new QTreeWidgetItem(top, QStringList{qstr(item.name)});
            row->setData(0, LIB_DATA_ROLE, QStringList{"b", qstr(item.key)});
            const QImage pic = render_thumb(library::build(item), 28, 20, &renderer_, false);
            row->setIcon(0, QIcon(QPixmap::fromImage(pic)));
            if (!item.tip.empty()) row->setToolTip(0, qstr(item.tip));
        }
        top->setExpanded(first);
        first = false;
    }

    QTreeWidgetItem* mine = heading(qstr(LIB_MY_DXF));
    mine->setData(0, LIB_FOLDER_ROLE, qpath(folder_));
    mine->setToolTip(0, qpath(folder_));
    tree_->addTopLevelItem(mine);
    const library::ScanResult scan = library::scan_folder(folder_);
    if (scan.empty()) {
        auto* hint = new QTreeWidgetItem(mine, QStringList{qstr(LIB_EMPTY_ROW)});
        hint->setForeground(0, QBrush(QColor(0x8A, 0x85, 0x7D)));
        hint->setFlags(Qt::ItemIsEnabled);
    }
    const QIcon file_icon = icons::icon("export_dxf");
    for (const auto& [cat, files] : scan) {
        QTreeWidgetItem* parent = mine;
        if (!cat.empty()) {
            fs::path dir = folder_;
            // " / " between the names of nested folders turns back into the separator.
            std::string rest = cat;
            for (std::size_t at; (at = rest.find(" / ")) != std::string::npos; rest.erase(0, at + 3))
                dir /= path_utf8::fs_path(rest.substr(0, at));
            dir /= path_utf8::fs_path(rest);
            parent = new QTreeWidgetItem(mine, QStringList{qstr(cat)});
            parent->setFlags(Qt::ItemIsEnabled);
            parent->setData(0, LIB_FOLDER_ROLE, qpath(dir));
            parent->setExpanded(true);
        }
        for (const fs::path& f : files) {
            auto* row = new QTreeWidgetItem(parent, QStringList{qpath(f.stem())});
            row->setData(0, LIB_DATA_ROLE, QStringList{"f", qpath(f)});
            row->setIcon(0, file_icon);
            row->setToolTip(0, qpath(f));
        }
    }
    mine->setExpanded(true);
    tree_->blockSignals(was);
}

void LibraryPanel::apply_search() {
    const QString text = search_->text().trimmed().toLower();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) filter(tree_->topLevelItem(i), text);
}

bool LibraryPanel::select_data(const LibEntry& data) {
    // A file is found by its path however the caller spelled it.
    const auto same = [&](const std::optional<LibEntry>& e) {
        if (!e || e->kind != data.kind) return false;
        if (e->kind != "f") return e->value == data.value;
        return path_utf8::fs_path(e->value.toStdString()).lexically_normal() ==
               path_utf8::fs_path(data.value.toStdString()).lexically_normal();
    };
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < tree_->topLevelItemCount() && !found; ++i)
        walk(tree_->topLevelItem(i), [&](QTreeWidgetItem* it) {
            if (!same(entry_of(it))) return false;
            found = it;
            return true;
        });
    if (!found) return false;
    for (QTreeWidgetItem* up = found->parent(); up; up = up->parent()) up->setExpanded(true);
    if (tree_->currentItem() == found)
        on_current(found);
    else
        tree_->setCurrentItem(found);
    tree_->scrollToItem(found);
    return true;
}

std::filesystem::path LibraryPanel::current_folder() const {
    for (const QTreeWidgetItem* it = tree_->currentItem(); it; it = it->parent()) {
        if (const auto e = entry_of(it); e && e->kind == "f")
            return path_utf8::fs_path(e->value.toStdString()).parent_path();
        const QVariant dir = it->data(0, LIB_FOLDER_ROLE);
        if (dir.isValid()) return path_utf8::fs_path(dir.toString().toStdString());
    }
    return folder_;
}

void LibraryPanel::on_current(QTreeWidgetItem* item) {
    sel_ = entry_of(item);
    forget_read_outcome();
    clear_form();
    insert_btn_->setEnabled(sel_.has_value());
    base_->setEnabled(sel_.has_value());
    if (!sel_) {
        show_nothing();
        return;
    }
    if (sel_->kind == "b") build_form();
    update_preview();
}

}  // namespace vm::panels
