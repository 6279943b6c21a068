// The wrapping layout of the tool options bar: items stand in one row and
// wrap into further rows when the bar is too narrow, so the bar never
// widens the window. Three kinds of item: plain (its own width), fill (the
// rest of its row, hidden when that is under HINT_MIN; the bar's hint text)
// and spacing (a fixed gap, dropped at the start of a row). A text label
// wraps together with the field after it.
//
// With the options bar's margins (8, 3, 8, 3) one row is 36 px high and two
// rows 69 px (rows of ROW_MIN, VSPACE between them).
//
// Item sizes are measured once and kept until the layout is invalidated: a
// widget's own size changes invalidate it while the widget is shown, but a
// widget changed before the toolkit has shown it (texts set right after it
// was added) needs the owner's `invalidate()` before the next measurement.
#pragma once

#include <QHash>
#include <QLayout>
#include <QList>

namespace vm::widgets {

class FlowLayout : public QLayout {
public:
    static constexpr int HINT_MIN = 160;  // narrowest width a fill item gets
    static constexpr int ROW_MIN = 30;    // lowest row height
    static constexpr int VSPACE = 3;      // pixels between rows

    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // Adopts the widget; a non-zero stretch makes it the fill item.
    void addWidget(QWidget* widget, int stretch = 0);
    // A fixed horizontal gap of n pixels and no height.
    void addSpacing(int n);

    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    // Also forgets the measured item sizes.
    void invalidate() override;

    // The width all present items need in one row (hint false: without the
    // fill item), margins included.
    int one_row_width(bool hint = true) const;

private:
    enum class Kind { Plain, Fill, Spacing };
    struct Entry {
        QLayoutItem* item;
        Kind kind;
    };
    bool present(const Entry& e) const;
    QSize item_size(const Entry& e) const;
    int row_height() const;
    int hspace() const;
    int place(const QRect& rect, bool apply) const;

    QList<Entry> items_;
    mutable QHash<const QLayoutItem*, QSize> sizes_;  // measured since the last invalidation
};

}  // namespace vm::widgets
