// The window on its screen, offscreen with a screen of a chosen size: the
// first size shrunk to a laptop's screen and maximised there, a stored
// layout larger than the screen shrunk, the status bar giving up room in its
// stated order, and notices that never hide a control.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <optional>
#include <vector>

#include "gui/mainwindow/main_window.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/elide_label.h"
#include "gui/widgets/linetype_picker.h"
#include "gui/widgets/screen_area.h"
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
            if (i > 0) EXPECT_LE(items[i - 1]->geometry().right(), items[i]->x()) << i;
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
        bool pictures, captions, keys;
    };
    // Wide: everything whole; narrower (the first size and a laptop's
    // screen too): the pickers' text goes first, then the captions, then
    // the keys of the buttons.
    for (const Width& c :
         {Width{1920, false, false, false}, Width{1400, true, false, false}, Width{1366, true, false, false},
          Width{1100, true, true, false}, Width{900, true, true, true}}) {
        w->resize(c.w, 700);
        turn();
        EXPECT_EQ(w->cb_color->picture_only(), c.pictures) << c.w;
        EXPECT_EQ(w->cb_lt->picture_only(), c.pictures) << c.w;
        EXPECT_EQ(w->btn_track->text(), c.keys ? "ŚLEDZENIE" : "ŚLEDZENIE [F11]") << c.w;
        if (c.keys) EXPECT_TRUE(w->btn_track->toolTip().startsWith("ŚLEDZENIE [F11]")) << c.w;
        bool caption_shown = false;
        for (QLabel* l : w->statusBar()->findChildren<QLabel*>())
            if (l->text() == "  Kolor:") caption_shown = l->isVisible();
        EXPECT_EQ(caption_shown, !c.captions) << c.w;
        expect_side_by_side();
    }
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
