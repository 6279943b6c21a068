// The options bar's flow layout: one row 36 px and two rows 69 px high with
// the bar's margins, the 160 px rule of the fill item, labels wrapping with
// their fields, spacing dropped at a row's start, hidden and fresh widgets,
// and the option tables and number reader that go with it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "gui/widgets/flow_layout.h"
#include "gui/widgets/toolbox_tables.h"

namespace vm::widgets {
namespace {

// A widget that would like 500 px but can do with less.
class Wide : public QWidget {
public:
    QSize sizeHint() const override { return {500, 24}; }
};

// The host widget owns the layout and, once added, the fields and labels, so a test frees nothing
// itself. host must stay declared before flow, because the initializer of flow takes its address.
struct Bar {
    QWidget host;
    FlowLayout* flow = new FlowLayout(&host);
    Bar() {
        flow->setContentsMargins(8, 3, 8, 3);
        flow->setSpacing(6);
    }
    // The fixed size makes the width and height given here the exact numbers the layout has to
    // work with, whatever the style's own line edit size is.
    QWidget* field(int w, int h = 24) {
        auto* f = new QLineEdit;
        f->setFixedSize(w, h);
        flow->addWidget(f);
        return f;
    }
    QLabel* label(int w) {
        auto* l = new QLabel("Etykieta");
        l->setFixedWidth(w);
        flow->addWidget(l);
        return l;
    }
    // The stretch of 1 is what sets this label apart as the fill item; the other helpers add their
    // widgets without one.
    QLabel* hint() {
        auto* l = new QLabel("Podpowiedź");
        flow->addWidget(l, 1);
        return l;
    }
    // Runs the layout directly, without showing the host. The height is the one the layout itself
    // asks for at that width, so rows are placed in exactly the room they claimed.
    void place(int width) { flow->setGeometry(QRect(0, 0, width, flow->heightForWidth(width))); }
};

TEST(FlowLayout, RowHeightsWithTheBarsMargins) {
    Bar empty;
    EXPECT_EQ(empty.flow->heightForWidth(300), 36) << "no items: the margins and one row of 30";
    EXPECT_EQ(empty.flow->sizeHint(), QSize(16, 36));

    Bar b;
    b.field(100);
    b.field(100);
    // 8 + 100 + 6 + 100 + 8 = 222
    EXPECT_EQ(b.flow->one_row_width(), 222);
    EXPECT_EQ(b.flow->heightForWidth(222), 36);
    // One pixel short of 222 sends the second field to a new row. The gap between rows is 3, while
    // the 6 given to setSpacing counts only between items of a row.
    EXPECT_EQ(b.flow->heightForWidth(221), 69) << "3 + 30 + 3 + 30 + 3";
    EXPECT_EQ(b.flow->minimumSize(), QSize(116, 36)) << "never wider than the widest item";
    b.field(100);
    // Inside the margins 130 leaves 114 px, too little for two fields (206), so each of the three
    // gets its own row: 102 px in all.
    EXPECT_EQ(b.flow->heightForWidth(130), 3 + 3 * 30 + 2 * 3 + 3);
    EXPECT_TRUE(b.flow->hasHeightForWidth());
    EXPECT_EQ(b.flow->expandingDirections(), Qt::Orientations());

    Bar tall;
    tall.field(50, 40);
    EXPECT_EQ(tall.flow->heightForWidth(300), 46) << "a taller item raises the row";
}

TEST(FlowLayout, PlacesRowsCentredAndClampsAWideItem) {
    Bar b;
    QWidget* a = b.field(100, 20);
    QWidget* c = b.field(100);
    b.place(221);
    // The 20 px field is centred in the 30 px row, (30 - 20) / 2 = 5 below the top margin. The 24
    // px one sits 3 below the start of the second row at 36.
    EXPECT_EQ(a->geometry(), QRect(8, 3 + 5, 100, 20));
    EXPECT_EQ(c->geometry(), QRect(8, 3 + 30 + 3 + 3, 100, 24));
    Bar w;
    auto* big = new Wide;
    w.flow->addWidget(big);
    w.place(200);
    EXPECT_EQ(big->geometry().width(), 184) << "a single item wider than the row gets the row";
    EXPECT_EQ(w.flow->heightForWidth(200), 36);
}

TEST(FlowLayout, FillItemTakesTheRestOrHidesUnder160) {
    Bar b;
    b.field(100);
    QLabel* hint = b.hint();
    // 8 + 100 + 6 = 114 used; 160 more makes 274, plus the right margin 282.
    EXPECT_EQ(b.flow->one_row_width(true), 8 + 100 + 6 + 160 + 8);
    EXPECT_EQ(b.flow->one_row_width(false), 8 + 100 + 8);
    b.place(282);
    EXPECT_EQ(hint->geometry().x(), 114);
    EXPECT_EQ(hint->geometry().width(), 160);
    b.place(400);
    EXPECT_EQ(hint->geometry().width(), 278) << "all the remaining width";
    b.place(281);
    EXPECT_EQ(hint->geometry(), QRect(0, 0, 0, 0)) << "159 px left: hidden";
    EXPECT_EQ(b.flow->heightForWidth(281), 36) << "and it opens no row";
    // An item after the fill item wraps, since the fill item took the row.
    QWidget* after = b.field(50);
    b.place(400);
    // The first row ends at 33 and the gap brings the second to 36; centring a 24 px field adds
    // the last 3.
    EXPECT_EQ(after->geometry().y(), 3 + 33 + 3);
}

TEST(FlowLayout, LabelsWrapWithTheirFieldAndSpacingStartsNoRow) {
    Bar b;
    b.field(100);
    QLabel* l = b.label(40);
    QWidget* f = b.field(60);
    // The label alone fits (8+100+6+40 = 154) but not with its field (+6+60 = 220).
    b.place(200);
    // The right margin puts the limit at 192: 154 would pass and 220 would not, so label and field
    // are judged as a pair.
    EXPECT_EQ(l->geometry().topLeft(), QPoint(8, 36)) << "the label moves down with its field";
    EXPECT_EQ(l->geometry().height(), 30) << "a label takes the full row height";
    EXPECT_EQ(f->geometry().x(), 8 + 40 + 6);

    Bar s;
    s.field(100);
    QLabel* l2 = s.label(40);
    s.flow->addSpacing(20);
    QWidget* f2 = s.field(60);
    s.place(200);
    EXPECT_EQ(l2->geometry().topLeft(), QPoint(114, 3)) << "a label followed by a spacing wraps on its own width";
    // On the first row the field would start at 154 + 6 + 20 = 180 and end at 240, past the limit
    // of 192.
    EXPECT_EQ(f2->geometry().x(), 8) << "the spacing is dropped at the start of the new row";
    s.place(400);
    EXPECT_EQ(f2->geometry().x(), 114 + 40 + 6 + 20);
    // A trailing spacing is not counted in the one-row width.
    Bar t;
    t.field(100);
    t.flow->addSpacing(30);
    EXPECT_EQ(t.flow->one_row_width(), 116);
}

// The host is never shown, so no widget here is on screen. The layout therefore has to tell an
// explicit hide() from a widget merely waiting for its first show; counting only visible widgets
// would give an empty bar.
TEST(FlowLayout, ExplicitlyHiddenWidgetsAreAbsentFreshOnesPresent) {
    Bar b;
    b.field(100);
    QWidget* second = b.field(100);
    EXPECT_EQ(b.flow->one_row_width(), 222) << "a widget not yet shown counts";
    second->hide();
    EXPECT_EQ(b.flow->one_row_width(), 116);
    EXPECT_EQ(b.flow->heightForWidth(130), 36);
    second->show();
    EXPECT_EQ(b.flow->one_row_width(), 222);
    EXPECT_EQ(b.flow->count(), 2);
    EXPECT_EQ(b.flow->itemAt(2), nullptr);
    EXPECT_EQ(b.flow->itemAt(-1), nullptr);
    // takeAt hands the item over to the caller, hence the delete below. Deleting a layout item
    // leaves its widget alone, and second still belongs to the host.
    QLayoutItem* taken = b.flow->takeAt(1);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->widget(), second);
    delete taken;
    EXPECT_EQ(b.flow->takeAt(5), nullptr);
    EXPECT_EQ(b.flow->one_row_width(), 116);
}

// The reader takes a comma or a point as the decimal sign and ignores blanks around the number. A
// second comma, a hexadecimal form or a value too large for a double gives no number at all rather
// than a part of one or infinity.
TEST(ToolboxTables, NumberReaderShortTextsAndRectangleChoices) {
    EXPECT_EQ(option_number("12,5"), 12.5);
    EXPECT_EQ(option_number("  -3  "), -3.0);
    EXPECT_EQ(option_number("+.5e1"), 5.0);
    EXPECT_EQ(option_number("12,5,1"), std::nullopt);
    EXPECT_EQ(option_number(""), std::nullopt);
    EXPECT_EQ(option_number("1e999"), std::nullopt);
    EXPECT_EQ(option_number("abc"), std::nullopt);
    EXPECT_EQ(option_number("0x10"), std::nullopt);
    EXPECT_EQ(SHORT_TEXT().size(), 47u);
    // The key has two spaces before the bracket and the short text has one; a lookup must repeat
    // the long text exactly.
    EXPECT_EQ(SHORT_TEXT().at("Obróć 90°  [R]"), "90° [R]");
    EXPECT_EQ(SHORT_TEXT().at("Kolor:"), "");
    EXPECT_EQ(SHORT_TEXT().at("Dł. × szer."), "L×B");
    ASSERT_EQ(RECT_CHOICES.size(), 6u);
    EXPECT_EQ(RECT_CHOICES[4].label, "Kwadrat · od środka");
    EXPECT_EQ(RECT_CHOICES[4].mode, "center");
    EXPECT_TRUE(RECT_CHOICES[4].square);
    EXPECT_EQ(rect_cmd("corner"), "N");
    EXPECT_EQ(rect_cmd("center"), "S");
    EXPECT_EQ(rect_cmd("3p"), "3P");
}

}  // namespace
}  // namespace vm::widgets
