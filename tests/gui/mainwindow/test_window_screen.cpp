// The window on its screen, offscreen with a screen of a chosen size: the
// first size shrunk to a laptop's screen and maximised there, a stored
// layout larger than the screen shrunk, the status bar giving up room in its
// stated order (the pickers whole at the window's own width, the
// coordinates of a far point cut with the whole text in the tooltip),
// notices that never hide a control, and the "Zmień" column's overflow
// button on a laptop's screen.
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <optional>
#include <vector>

#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/toolbars.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/elide_label.h"
#include "gui/widgets/linetype_picker.h"
#include "gui/widgets/screen_area.h"
#include "support/pixels.h"
#include "support/window_fixture.h"

namespace vm::test {
namespace {

const QRect FULL_HD(0, 0, 1920, 1080);

class WindowScreen : public WindowTest {
protected:
    void TearDown() override {
        WindowTest::TearDown();
        screen_area::testing::set_area(FULL_HD);
    }
    void open_on(const QRect& screen) {
        screen_area::testing::set_area(screen);
        open();
    }
    // The visible items of the status bar's left row, left to right.
    std::vector<QWidget*> left_items() const {
        std::vector<QWidget*> out;
        auto* row = w->statusBar()->findChild<QWidget*>("status_left");
        for (QObject* o : row->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && c->isVisible()) out.push_back(c);
        std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        return out;
    }
    // Side by side: none covers the next, each at least as wide as it asks.
    void expect_side_by_side() const {
        const auto items = left_items();
        ASSERT_FALSE(items.empty());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_GE(items[i]->width(), items[i]->minimumSizeHint().width()) << items[i]->metaObject()->className();
            if (i > 0) {
                EXPECT_LE(items[i - 1]->geometry().right(), items[i]->x()) << i;
            }
        }
        const QWidget* row = items.front()->parentWidget();
        EXPECT_LE(items.back()->geometry().right(), row->width());
    }
};

TEST_F(WindowScreen, TheFirstSizeFitsALaptopScreenAndIsMaximisedThere) {
    open_on(QRect(0, 0, 1366, 768));
    EXPECT_TRUE(w->isMaximized());
    // The size it takes back when no longer maximised (the offscreen
    // platform maximises to its own stand-in screen, not to the area set).
    const QRect normal = w->normalGeometry();
    EXPECT_LE(normal.width() + screen_area::FRAME_W, 1366) << normal.width();
    EXPECT_LE(normal.height() + screen_area::FRAME_H, 768) << normal.height();
    w.reset();
    open_on(FULL_HD);
    EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(w->size(), QSize(WINDOW_W, WINDOW_H));
}

TEST_F(WindowScreen, AStoredWindowLargerThanTheScreenIsShrunk) {
    open_on(FULL_HD);
    w->setGeometry(50, 40, 1800, 1000);
    store("win_geometry", w->saveGeometry());
    w.reset();
    open_on(QRect(0, 0, 1366, 768));
    EXPECT_LE(w->width() + screen_area::FRAME_W, 1366);
    EXPECT_LE(w->height() + screen_area::FRAME_H, 768);
    EXPECT_GE(w->x(), 0);
    EXPECT_GE(w->y(), 0);
}

TEST_F(WindowScreen, TheStatusBarGivesUpRoomInItsOrderInsteadOfOverlapping) {
    open_on(FULL_HD);
    struct Width {
        int w;
        bool captions, pictures, keys;
    };
    // Wide: everything whole; narrower (the first size and a laptop's
    // screen too): the captions go first, so the pickers stay whole, then
    // the pickers' text, then the keys of the buttons.
    for (const Width& c :
         {Width{1920, false, false, false}, Width{1400, true, false, false}, Width{1366, true, false, false},
          Width{1200, true, true, false}, Width{900, true, true, true}}) {
        w->resize(c.w, 700);
        turn();
        EXPECT_EQ(w->cb_color->picture_only(), c.pictures) << c.w;
        EXPECT_EQ(w->cb_lt->picture_only(), c.pictures) << c.w;
        EXPECT_EQ(w->btn_track->text(), c.keys ? "ŚLEDZENIE" : "ŚLEDZENIE [F11]") << c.w;
        if (c.keys) {
            EXPECT_TRUE(w->btn_track->toolTip().startsWith("ŚLEDZENIE [F11]")) << c.w;
        }
        bool caption_shown = false;
        for (QLabel* l : w->statusBar()->findChildren<QLabel*>())
            if (l->text() == "  Kolor:") caption_shown = l->isVisible();
        EXPECT_EQ(caption_shown, !c.captions) << c.w;
        expect_side_by_side();
    }
}

// The colour and linetype pickers at the window's own width, with and
// without a drawing's DXF version beside them: their text whole and at least
// as wide as their own widths (colour 130 px, linetype 125 px).
TEST_F(WindowScreen, AtTheWindowsOwnWidthThePickersShowTheirChoicesWhole) {
    open_on(FULL_HD);
    ASSERT_EQ(w->width(), WINDOW_W);
    for (const QString& version : {QString(), QStringLiteral("DXF 2018")}) {
        w->lbl_ver->setText(version);
        turn();
        for (auto [picker, least] : {std::pair<widgets::PictureCombo*, int>{w->cb_color, 130}, {w->cb_lt, 125}}) {
            const std::string name = picker->objectName().toStdString() + " " + version.toStdString();
            EXPECT_FALSE(picker->picture_only()) << name;
            EXPECT_GE(picker->width(), least) << name;
            EXPECT_GE(picker->width(), picker->sizeHint().width()) << name;
        }
        expect_side_by_side();
    }
}

// A picker that shows a longer choice asks for more room, a shorter one
// for less: the row fits again each time. At the width where the longest
// linetype ("Osiowa (kreska-kropka)") has to show its picture alone, "DuWarstwy"
// is shown whole again.
TEST_F(WindowScreen, APickerShowingAnotherChoiceMakesTheRowFitAgain) {
    open_on(FULL_HD);
    w->cb_lt->set_lt("CENTER");
    int width = 1920;
    while (width > 900 && !w->cb_lt->picture_only()) {
        width -= 10;
        w->resize(width, 700);
        turn();
    }
    ASSERT_TRUE(w->cb_lt->picture_only()) << width;
    expect_side_by_side();
    w->cb_lt->set_lt(std::nullopt);
    turn();
    EXPECT_FALSE(w->cb_lt->picture_only()) << width;
    EXPECT_GE(w->cb_lt->width(), w->cb_lt->sizeHint().width());
    expect_side_by_side();
    w->cb_lt->set_lt("CENTER");
    turn();
    EXPECT_TRUE(w->cb_lt->picture_only()) << width;
    expect_side_by_side();
}

// The coordinates keep the width of five digits before the point; a far
// point (the drawing reaches ±1 000 000 000 mm) is cut with "…" and shown
// whole in the tooltip.
TEST_F(WindowScreen, TheCoordinatesOfAFarPointAreCutWithTheWholeTextInTheTooltip) {
    open_on(FULL_HD);
    w->resize(1366 - screen_area::FRAME_W, 768 - screen_area::FRAME_H);
    turn();
    auto* xy = dynamic_cast<widgets::ElideLabel*>(w->lbl_xy);
    ASSERT_NE(xy, nullptr);
    const QFontMetrics fm(xy->font());
    EXPECT_GE(xy->width(), fm.horizontalAdvance("X: -00000.00  Y: -00000.00") + 24);
    struct Point {
        double x, y;
        const char* text;
        bool cut;
    };
    for (const Point& p : {Point{-99999.99, -99999.99, "X: -99999.99  Y: -99999.99", false},
                           Point{-1027251000.5, 999999999.99, "X: -1027251000.50  Y: 999999999.99", true},
                           Point{-11027251.4, -11027251.4, "X: -11027251.40  Y: -11027251.40", true},
                           Point{12.5, -7, "X: 12.50  Y: -7.00", false}}) {
        emit w->canvas().cursor_moved(p.x, p.y);
        turn();
        EXPECT_EQ(xy->text(), QString::fromUtf8(p.text));
        EXPECT_EQ(xy->elided(), p.cut) << p.text;
        EXPECT_EQ(xy->toolTip(), p.cut ? QString::fromUtf8(p.text) : QString()) << p.text;
    }
}

// On a laptop's screen the "Zmień" column is longer than its edge: its last
// buttons wait behind the overflow button, drawn as a light button with the
// theme's arrows pointing down; a bar across the top points them right.
TEST_F(WindowScreen, TheZmienColumnOnALaptopScreenEndsInAnOverflowButtonWithArrows) {
    open_on(FULL_HD);
    w->resize(1366 - screen_area::FRAME_W, 768 - screen_area::FRAME_H);
    turn();
    auto* more = w->tb_edit->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(more->isVisible());
    EXPECT_GE(more->height(), 10);
    EXPECT_GE(more->width(), 30);
    const QImage img = more->grab().toImage();
    const QRect all(QPoint(0, 0), img.size());
    EXPECT_GT(test::count_near(img, all, QColor("#FDEAE0")), all.width() * all.height() / 3);
    EXPECT_GT(test::count_near(img, all, QColor("#5A5650"), 24), 8);
    EXPECT_EQ(more->iconSize(), QSize(12, 8));

    // Turned across the top, the arrows point right.
    auto* tools_more = w->tb_tools->findChild<QToolButton*>("qt_toolbar_ext_button");
    ASSERT_NE(tools_more, nullptr);
    EXPECT_EQ(tools_more->iconSize(), QSize(12, 8));
    w->place_tools(Qt::TopToolBarArea);
    turn();
    EXPECT_EQ(tools_more->iconSize(), QSize(8, 12));
    EXPECT_FALSE(tools_more->icon().isNull());
}

TEST_F(WindowScreen, ANoticeNeverHidesAControl) {
    // As wide as a laptop's screen (maximised, the offscreen platform would
    // take its own stand-in screen's size).
    open_on(FULL_HD);
    w->resize(1366 - screen_area::FRAME_W, 768 - screen_area::FRAME_H);
    turn();
    auto* notice = w->findChild<widgets::ElideLabel*>("lbl_notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    w->statusBar()->showMessage("Plik jest już otwarty: plate.dxf", 4000);
    turn();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "Plik jest już otwarty: plate.dxf");
    for (QWidget* c : std::vector<QWidget*>{w->lbl_xy, w->btn_osnap, w->btn_ortho, w->btn_polar, w->btn_track,
                                            w->btn_dyn, w->cb_color, w->cb_lt, w->cb_scale, w->cb_dec})
        EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
    // Beside the prompt line, which keeps its room.
    EXPECT_EQ(notice->parentWidget(), w->prompt_line().parentWidget());
    EXPECT_GT(w->prompt_line().width(), notice->width());
    w->statusBar()->clearMessage();
    turn();
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(WindowScreen, ALongPromptIsCutWithTheWholeTextInItsTooltip) {
    open_on(QRect(0, 0, 1366, 768));
    const QString text = "Polecenie: " + QString(200, QChar('x'));
    w->show_prompt(text);
    turn();
    auto& line = static_cast<widgets::ElideLabel&>(w->prompt_line());
    EXPECT_EQ(line.text(), text);
    EXPECT_TRUE(line.elided());
    EXPECT_EQ(line.toolTip(), text);
    // A short prompt that fits has no tooltip.
    w->show_prompt("Gotowe.");
    turn();
    EXPECT_FALSE(line.elided());
    EXPECT_TRUE(line.toolTip().isEmpty());
}

}  // namespace
}  // namespace vm::test
