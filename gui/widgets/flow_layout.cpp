/*
 * Wraps items into rows of equal height. One routine, place, walks the items and works out rows
 * and positions; heightForWidth uses it as a dry run and setGeometry applies the result, so the
 * height promised and the rows shown follow the same rules. Sizes come from a cache that
 * invalidate empties, which is why the methods that add or take an item call it.
 */
#include "gui/widgets/flow_layout.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vm::widgets {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

// The items belong to the layout and are deleted here; the widgets inside them belong to their
// parent widget.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* it = takeAt(0)) delete it;
}

void FlowLayout::addItem(QLayoutItem* item) {
    // Gaps must come through addSpacing: a spacer item reports itself empty, so as a plain entry
    // it would count as absent.
    items_.append({item, Kind::Plain});
    invalidate();
}

void FlowLayout::addWidget(QWidget* widget, int stretch) {
    addChildWidget(widget);
    items_.append({new QWidgetItem(widget), stretch != 0 ? Kind::Fill : Kind::Plain});
    invalidate();
}

void FlowLayout::addSpacing(int n) {
    items_.append({new QSpacerItem(n, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), Kind::Spacing});
    invalidate();
}

int FlowLayout::count() const { return int(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index].item : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* it = items_.takeAt(index).item;
    invalidate();  // the item may be deleted and its address reused
    return it;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }
bool FlowLayout::hasHeightForWidth() const { return true; }
int FlowLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

// A widget hidden on purpose is absent; one just added and not yet shown by
// the toolkit counts, or rows built right after adding fields come out too
// narrow.
bool FlowLayout::present(const Entry& e) const {
    if (e.kind == Kind::Spacing) return true;
    if (QWidget* w = e.item->widget()) return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
    return !e.item->isEmpty();
}

// The widget's own values: the layout item of a widget not yet shown reports
// 0 × 0. Measuring a widget shapes its text, so each is measured once per
// invalidation: the options bar is laid out several times per rebuild.
QSize FlowLayout::item_size(const Entry& e) const {
    auto hit = sizes_.constFind(e.item);
    if (hit != sizes_.constEnd()) return *hit;
    QWidget* w = e.item->widget();
    QSize s;
    if (!w) {
        s = e.item->sizeHint();
    } else {
        s = w->sizeHint().expandedTo(w->minimumSize());
        // A widget with the Ignored policy may get narrower than its minimum hint. The maximum is
        // applied last and so wins over the other limits.
        if (w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) s = s.expandedTo(w->minimumSizeHint());
        s = s.boundedTo(w->maximumSize());
    }
    sizes_.insert(e.item, s);
    return s;
}

void FlowLayout::invalidate() {
    sizes_.clear();
    QLayout::invalidate();
}

int FlowLayout::row_height() const {
    // The tallest present item sets one height for all rows, and a fill item counts even where
    // place leaves it out.
    int h = ROW_MIN;
    for (const Entry& e : items_)
        if (e.kind != Kind::Spacing && present(e)) h = std::max(h, item_size(e).height());
    return h;
}

int FlowLayout::hspace() const { return std::max(0, spacing()); }

int FlowLayout::one_row_width(bool hint) const {
    int width = 0, pending = 0;
    bool counted = false;
    for (const Entry& e : items_) {
        if (e.kind == Kind::Spacing) {
            // A gap counts only between two items: widths of 50 and 40 with a gap of 10 and a
            // spacing of 6 need 106 plus margins.
            if (counted) pending += item_size(e).width();
            continue;
        }
        if (!present(e) || (e.kind == Kind::Fill && !hint)) continue;
        // The fill item's own width is ignored, so a long text in it does not widen the wish.
        width += e.kind == Kind::Fill ? HINT_MIN : item_size(e).width();
        if (counted) width += hspace() + pending;
        pending = 0;
        counted = true;
    }
    const QMargins m = contentsMargins();
    return width + m.left() + m.right();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    return {one_row_width(true), row_height() + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const {
    int widest = 0;
    // Fill items are skipped because place can drop them. One row is enough for the height here,
    // since heightForWidth gives the height after wrapping.
    for (const Entry& e : items_)
        if (e.kind == Kind::Plain && present(e)) widest = std::max(widest, item_size(e).width());
    const QMargins m = contentsMargins();
    return {widest + m.left() + m.right(), row_height() + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect& r, bool apply) const {
    const QMargins m = contentsMargins();
    const int left = r.x() + m.left(), right = r.x() + r.width() - m.right();
    const int rh = row_height();
    struct Placed {
        const Entry* e;
        int row, x, w, h;
    };
    std::vector<Placed> placed;
    std::vector<const Entry*> left_out;
    int row = 0, x = left, pending = 0;
    bool row_has = false;
    std::vector<int> live;  // indices of present items
    for (int i = 0; i < items_.size(); ++i)
        if (present(items_[i])) live.push_back(i);
    for (std::size_t li = 0; li < live.size(); ++li) {
        const Entry& e = items_[live[li]];
        const QSize s = item_size(e);
        if (e.kind == Kind::Spacing) {
            if (row_has) pending += s.width();
            continue;
        }
        int gap = row_has ? hspace() + pending : 0;
        if (e.kind == Kind::Fill) {
            // With the right edge at 392, x at 200 and a gap of 6 the item gets 186 pixels; with x
            // at 227 only 159 would remain and it is dropped.
            const int available = right - (x + gap);
            if (available < HINT_MIN) {
                left_out.push_back(&e);
                continue;
            }
            placed.push_back({&e, row, x + gap, available, std::min(s.height(), rh)});
            // The row now counts as full, so a plain item that follows wraps.
            x = right;
            row_has = true;
            pending = 0;
            continue;
        }
        int w = s.width();
        // A label asks for its own width plus that of the plain item right after it, so that the
        // two wrap together; a spacing between them undoes the pairing.
        int needed = w;
        if (qobject_cast<QLabel*>(e.item->widget()) && li + 1 < live.size() && items_[live[li + 1]].kind == Kind::Plain)
            needed += hspace() + item_size(items_[live[li + 1]]).width();
        // The first item of a row does not wrap, however wide it is, which prevents empty rows; it
        // is narrowed to the row below.
        if (row_has && x + gap + needed > right) {
            ++row;
            x = left;
            gap = 0;
            row_has = false;
        }
        w = std::min(w, right - left);
        const bool label = qobject_cast<QLabel*>(e.item->widget()) != nullptr;
        placed.push_back({&e, row, x + gap, w, label ? rh : std::min(s.height(), rh)});
        x = x + gap + w;
        pending = 0;
        row_has = true;
    }
    // Rows that stayed empty are dropped; at least one row counts.
    const int rows = row + 1;  // a row is opened only for an item, so none stays empty
    if (apply) {
        for (const Entry* e : left_out)
            e->item->widget() ? e->item->widget()->setGeometry(0, 0, 0, 0) : e->item->setGeometry({});
        for (const Placed& p : placed) {
            // An item lower than its row is centred in it: 24 pixels in a row of 30 start 3 pixels
            // down.
            const int top = r.y() + m.top() + p.row * (rh + VSPACE) + (rh - p.h) / 2;
            const QRect g(p.x, top, p.w, p.h);
            if (QWidget* w = p.e->item->widget())
                w->setGeometry(g);
            else
                p.e->item->setGeometry(g);
        }
    }
    return m.top() + m.bottom() + rows * rh + (rows - 1) * VSPACE;
}

}  // namespace vm::widgets
