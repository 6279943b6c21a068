// The side panel's two ways of standing beside the drawing in the real
// window: docked while pinned, a strip of icons with the panel sliding out
// over the drawing while not; the stored settings read at construction
// (order, shown pages, side, mode, width, page), the pin, the strip, the
// settings dialog, Ctrl+1, the page commands and a press on the drawing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "core/model/entities.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clipboard.h"
#include "gui/cmdline/command_line.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/window_fixture.h"
#include "gui/panels/auto_hide.h"
#include "gui/panels/calc_panel.h"
#include "gui/panels/panel_settings.h"
#include "gui/panels/side_panel.h"

namespace vm {
namespace {

using test::when_shown;
using test::WindowTest;

// Tests store their settings first and then open the window, which reads them while it is built. A
// test that needs a second window calls TearDown() itself, and gtest calls it once more at the
// end, so it has to cope with no window being open.
class SidePanelGlueTest : public WindowTest {
protected:
    static void set(const QString& key, const QVariant& v) { store(key, v); }
    // Stores the unpinned mode before opening, because the window picks docked or sliding out
    // while it is being built.
    void open_unlocked() {
        set("panel_locked", false);
        open();
    }
    // The window is made active because QApplication::focusWidget() reports a widget of the active
    // window only, and the tests of typed commands check where the focus went.
    void open() {
        WindowTest::open();
        QApplication::setActiveWindow(w.get());
    }
    panels::SidePanel& side() const { return w->side_panel(); }
    panels::PanelStrip& strip() const { return w->panel_strip(); }
    panels::AutoHide& ah() const { return w->autohide(); }
    // The cast is unchecked, so the drawing row's layout has to stay a QHBoxLayout. Tests use
    // indexOf() on it, which gives -1 for a widget that is not in the row.
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(w->canvas_row().layout()); }
    // The keys come in the order buttons() iterates, which is alphabetical and not the order of
    // the pages. It tells which icons exist, not how they are arranged on screen.
    std::vector<QString> strip_keys() const {
        std::vector<QString> keys;
        for (const auto& [k, b] : strip().buttons()) keys.push_back(k);
        return keys;
    }
    // Returns the first checked icon, or nullopt when none is. It stops at the first hit, so a
    // second checked icon would go unnoticed.
    std::optional<QString> marked() const {
        for (const auto& [k, b] : strip().buttons())
            if (b->isChecked()) return k;
        return std::nullopt;
    }
    // The pointer far from the panel, overlay and strip.
    void pointer_away() const { QCursor::setPos(w->canvas().mapToGlobal(QPoint(20, 20))); }
    // Sends the press straight to the canvas and then gives the event loop a turn, so that
    // whatever the press queued has run before the test looks at the panel.
    void press_on_drawing() const {
        QTest::mousePress(&w->canvas(), Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseRelease(&w->canvas(), Qt::LeftButton, {}, QPoint(200, 200));
        turn();
    }
};

TEST_F(SidePanelGlueTest, WithNothingStoredThePanelIsDockedOnTheRightOnTheFirstPage) {
    open();
    EXPECT_TRUE(w->panel_locked());
    EXPECT_EQ(w->panel_side(), "right");
    EXPECT_TRUE(side().locked());
    EXPECT_EQ(w->dockWidgetArea(&w->panel_dock()), Qt::RightDockWidgetArea);
    EXPECT_TRUE(w->panel_dock().isVisible());
    EXPECT_EQ(w->panel_dock().widget(), &side());
    EXPECT_EQ(side().current_key(), "props");
    EXPECT_EQ(side().shown_keys(), side().keys()) << "every page shown, in the fixed order";
    EXPECT_FALSE(strip().isVisible());
    EXPECT_FALSE(w->panel_overlay().isVisible());
    EXPECT_EQ(row()->indexOf(&strip()), -1) << "no strip in the drawing row while docked";
    EXPECT_EQ(w->panel_overlay().objectName(), "paneloverlay");
    // Overlay and strip share this parent while unpinned, so their geometries are in the same
    // coordinates and other tests can compare them directly.
    EXPECT_EQ(w->panel_overlay().parentWidget(), &w->canvas_row());
    EXPECT_EQ(ah().width, panels::AutoHide::DEFAULT_WIDTH);
    // The two actions, alive without a menu.
    ASSERT_TRUE(w->acts().a_panel && w->acts().a_panel_cfg);
    EXPECT_EQ(w->acts().a_panel->text(), "Panel boczny");
    EXPECT_EQ(w->acts().a_panel->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(w->acts().a_panel->toolTip(),
              "Pokaż / schowaj panel boczny (Właściwości, Warstwy, Detale, Biblioteka, Kalkulator)");
    EXPECT_EQ(w->acts().a_panel_cfg->text(), "Panel boczny — ustawienia…");
    // Qt fires a shortcut only for an action that has been added to a widget, so the window itself
    // has to hold it for Ctrl+1 to work without a menu.
    EXPECT_TRUE(w->actions().contains(w->acts().a_panel));
    EXPECT_TRUE(w->actions().contains(w->acts().a_panel_cfg));
}

TEST_F(SidePanelGlueTest, ListSettingsSplitTextAtCommasAndFallBack) {
    set("a_list", QStringList{"calc", "props"});
    set("a_text", QString("calc, ,props,,parts"));
    set("one", QString("calc"));
    open();
    EXPECT_EQ(w->list_setting("a_list"), (QStringList{"calc", "props"}));
    // The text splits into "calc", " ", "props", "" and "parts"; the blank and the empty piece are
    // dropped and three keys remain.
    EXPECT_EQ(w->list_setting("a_text"), (QStringList{"calc", "props", "parts"}));
    EXPECT_EQ(w->list_setting("one"), QStringList{"calc"});
    // With no fallback given, a missing setting yields every registered page; the next line shows
    // that a given fallback takes precedence.
    EXPECT_EQ(w->list_setting("missing"), side().keys()) << "the registered pages";
    EXPECT_EQ(w->list_setting("missing", QStringList{"x"}), QStringList{"x"});
}

// "nieznany" names no registered page and is dropped from the order. The two known keys lead, and
// the three pages not named follow them.
TEST_F(SidePanelGlueTest, StoredOrderShownPagesAndPageAreTakenAtStart) {
    set("panel_order", QString("calc,nieznany,props"));
    set("panel_visible", QStringList{"calc", "props"});
    set("panel_key", QString("props"));
    open();
    // A page the stored order does not name keeps its own place.
    EXPECT_EQ(side().order(), (QStringList{"calc", "props", "layers", "parts", "library"}));
    // Switching pages off does not take them out of order(), which still lists all five.
    EXPECT_EQ(side().shown_keys(), (QStringList{"calc", "props"}));
    // "calc" is the first shown page here, so getting "props" proves that the stored page was used
    // and not the fallback.
    EXPECT_EQ(side().current_key(), "props");
}

TEST_F(SidePanelGlueTest, AStoredPageThatIsNotShownLeavesTheFirstShownPage) {
    set("panel_visible", QStringList{"parts", "calc"});
    set("panel_key", QString("props"));
    open();
    EXPECT_EQ(side().current_key(), "parts");
    // A stored page that is switched off is not brought back as a temporary tab, unlike one asked
    // for through show_panel().
    EXPECT_FALSE(side().temp().has_value());
}

// The side has to match exactly, so "Left" with a capital counts as right. The mode is looser:
// "TRUE" and "1" mean pinned, while "tak" means unpinned. With neither key stored the panel is
// pinned on the right.
TEST_F(SidePanelGlueTest, StoredSideAndModeAreReadAsWritten) {
    struct Case {
        QVariant side, locked;
        const char* want_side;
        bool want_locked;
    };
    const std::vector<Case> cases{
        {QString("left"), QString("TRUE"), "left", true}, {QString("Left"), QString("1"), "right", true},
        {QString("prawa"), false, "right", false},        {QString("left"), QString("tak"), "left", false},
        {QVariant(), QVariant(), "right", true},
    };
    for (const Case& c : cases) {
        {
            // The inner block destroys this QSettings before the window opens, so its values are
            // written out by then. Clearing first keeps one case's keys from leaking into the
            // next.
            QSettings s("Halvern", "Ostranvelde");
            s.clear();
            // An invalid QVariant stands for an absent key, so nothing is written and the window
            // has to use its default.
            if (c.side.isValid()) s.setValue("panel_side", c.side);
            if (c.locked.isValid()) s.setValue("panel_locked", c.locked);
        }
        open();
        const std::string what = c.side.toString().toStdString() + "/" + c.locked.toString().toStdString();
        EXPECT_EQ(w->panel_side(), c.want_side) << what;
        EXPECT_EQ(w->panel_locked(), c.want_locked) << what;
        EXPECT_EQ(side().locked(), c.want_locked) << what;
        if (c.want_locked) {
            // want_side is a plain char pointer; wrapping "left" in std::string makes == compare
            // the text and not the addresses.
            EXPECT_EQ(w->dockWidgetArea(&w->panel_dock()),
                      c.want_side == std::string("left") ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea)
                << what;
            EXPECT_TRUE(w->panel_dock().isVisible()) << what;
        } else {
            EXPECT_FALSE(w->panel_dock().isVisible()) << what;
            EXPECT_TRUE(strip().isVisible()) << what;
        }
        // Closes this case's window so that the next open() builds a new one from the next case's
        // settings.
        TearDown();
    }
}

TEST_F(SidePanelGlueTest, StoredWidthIsClampedAndAnythingButAWholeNumberIgnored) {
    struct Case {
        QVariant stored;
        int width;
    };
    // 100 is raised to 240 and 1000 lowered to 700, while 240 and 700 themselves pass, so both
    // limits are inclusive. The text "450" is taken as a number; "abc" and 333.5 are not whole
    // numbers and leave 330.
    const std::vector<Case> cases{{100, 240}, {1000, 700}, {QString("450"), 450}, {QString("abc"), 330}, {333.5, 330},
                                  {240, 240}, {700, 700}};
    for (const Case& c : cases) {
        set("panel_width", c.stored);
        open();
        EXPECT_EQ(ah().width, c.width) << c.stored.toString().toStdString();
        TearDown();
    }
}

TEST_F(SidePanelGlueTest, UnpinnedTheStripStandsAtTheDrawingsEdgeAndThePanelInTheOverlay) {
    set("panel_visible", QStringList{"props", "calc"});
    open_unlocked();
    EXPECT_FALSE(w->panel_locked());
    EXPECT_FALSE(side().locked());
    EXPECT_FALSE(w->panel_dock().isVisible());
    EXPECT_EQ(side().parentWidget(), &w->panel_overlay());
    EXPECT_FALSE(w->panel_overlay().isVisible());
    ASSERT_TRUE(strip().isVisible());
    EXPECT_EQ(row()->indexOf(&strip()), row()->count() - 1) << "at the right end";
    // QRect::right() is x + width - 1, so a strip that touches the row's edge ends at width() - 1.
    EXPECT_EQ(strip().geometry().right(), w->canvas_row().width() - 1);
    // The canvas stack ends before the strip begins: the strip takes room from the drawing and
    // does not cover it.
    EXPECT_GT(strip().x(), w->canvas_stack().geometry().right());
    EXPECT_EQ(strip_keys(), (std::vector<QString>{"calc", "props"})) << "one icon per shown page";
    EXPECT_EQ(ah().side, "right");

    // On the left side the strip comes first in the row.
    set("panel_side", QString("left"));
    // Closing the window leaves the stored settings in place, so plain open() still comes up
    // unpinned with two pages, now on the left.
    TearDown();
    open();
    EXPECT_EQ(row()->indexOf(&strip()), 0);
    EXPECT_EQ(strip().x(), 0);
    EXPECT_EQ(ah().side, "left");
}

TEST_F(SidePanelGlueTest, HoveringAnIconSlidesThePanelOutUntilThePointerLeaves) {
    open_unlocked();
    QToolButton* icon = strip().button("calc");
    ASSERT_TRUE(icon);
    // The pointer entering the button, as the strip sees it.
    QEnterEvent enter(QPointF(5, 5), icon->mapTo(w.get(), QPointF(5, 5)), icon->mapToGlobal(QPointF(5, 5)));
    // sendEvent() delivers at once, so the checks below need no turn of the event loop.
    QApplication::sendEvent(icon, &enter);
    EXPECT_TRUE(ah().is_shown());
    EXPECT_FALSE(ah().sticky()) << "a hover is no command";
    EXPECT_EQ(side().current_key(), "calc");
    EXPECT_EQ(marked(), "calc");
    // Over the drawing beside the strip, the full height of the row.
    const QRect o = w->panel_overlay().geometry();
    // right() is the last pixel inside the overlay, so adding 1 gives the strip's first pixel: no
    // gap and no overlap.
    EXPECT_EQ(o.right() + 1, strip().x());
    EXPECT_EQ(o.height(), w->canvas_row().height());
    EXPECT_EQ(o.width(), ah().width);
    // The pointer leaves: the timer runs out and the panel goes.
    pointer_away();
    // Called directly, as is try_hide() below, so the test checks the timer's start and interval
    // without waiting for it to run out.
    ah().leave();
    ASSERT_TRUE(ah().timer()->isActive());
    EXPECT_EQ(ah().timer()->interval(), panels::HIDE_MS);
    ah().try_hide();
    EXPECT_FALSE(ah().is_shown());
    EXPECT_EQ(marked(), std::nullopt);
}

TEST_F(SidePanelGlueTest, APageCommandSlidesThePanelOutToStay) {
    open_unlocked();
    w->show_panel("parts");
    EXPECT_TRUE(ah().is_shown());
    EXPECT_TRUE(ah().sticky());
    EXPECT_EQ(side().current_key(), "parts");
    EXPECT_EQ(marked(), "parts");
    pointer_away();
    // The same call with the pointer away hides a panel that was only hovered; here the sticky
    // flag keeps it out.
    ah().try_hide();
    EXPECT_TRUE(ah().is_shown()) << "sticky until the pointer has been in and out";
    // A command typed into the command line, one turn later.
    w->show_panel("props");
    // The panel is put away on another page first, so the typed command has to both slide it out
    // and change the page.
    ah().hide();
    w->command_line().setText("KALK");
    emit w->command_line().returnPressed();
    turn();
    EXPECT_TRUE(ah().is_shown());
    EXPECT_EQ(side().current_key(), "calc");
    EXPECT_EQ(QApplication::focusWidget(), w->calc_panel().field());
}

TEST_F(SidePanelGlueTest, APressOnTheDrawingSlidesThePanelInExceptWhileAPartIsPlaced) {
    open_unlocked();
    pointer_away();
    w->show_panel("calc");
    ASSERT_TRUE(ah().is_shown());
    press_on_drawing();
    EXPECT_FALSE(ah().is_shown());
    EXPECT_EQ(marked(), std::nullopt);

    // Placing a part: the press places it and the panel stays.
    canvas::start_insert(w->canvas(), {std::make_shared<Line>(Pt{0, 0}, Pt{10, 0})}, "odcinek");
    // If the insert had not started, the press below would be an ordinary one and the check after
    // it would mean nothing.
    ASSERT_EQ(w->canvas().cmd.tool, "insert");
    w->show_panel("calc");
    press_on_drawing();
    EXPECT_TRUE(ah().is_shown());
    EXPECT_TRUE(ah().must_stay()) << "busy while placing";
    // Ends the insert tool, so that the presses below are judged by where they land and not held
    // off by a part being placed.
    w->canvas().cancel();
    turn();

    // A press on the panel's own blank space is no press on the drawing.
    w->show_panel("calc");
    const QPoint in_overlay = w->panel_overlay().geometry().center();
    // QTest hands the press to the row itself although the overlay lies above it, so the row has
    // to tell from the position that the panel was hit.
    QTest::mousePress(&w->canvas_row(), Qt::LeftButton, {}, in_overlay);
    EXPECT_TRUE(ah().is_shown());
    // Nor on the strip.
    QTest::mousePress(&w->canvas_row(), Qt::LeftButton, {}, strip().geometry().center());
    EXPECT_TRUE(ah().is_shown());
    // The canvas stack beside the canvas counts as drawing.
    QTest::mousePress(&w->canvas_stack(), Qt::LeftButton, {}, QPoint(3, 3));
    // This press does hide the panel, which shows that it was still free to go during the two
    // presses before.
    EXPECT_FALSE(ah().is_shown());
}

TEST_F(SidePanelGlueTest, TheOverlayFollowsTheDrawingRowsSize) {
    open_unlocked();
    w->show_panel("calc");
    w->resize(w->width() - 200, w->height() - 100);
    // The resize reaches the row and the overlay through events, so a turn is needed before their
    // sizes can be compared.
    turn();
    EXPECT_EQ(w->panel_overlay().height(), w->canvas_row().height());
    EXPECT_EQ(w->panel_overlay().geometry().right() + 1, strip().x());
}

TEST_F(SidePanelGlueTest, CtrlOneShowsAndHidesTheDockOrThePanel) {
    open();
    w->acts().a_panel->trigger();
    EXPECT_FALSE(w->panel_dock().isVisible());
    w->acts().a_panel->trigger();
    EXPECT_TRUE(w->panel_dock().isVisible());
    TearDown();

    open_unlocked();
    // Picks the page before the panel is out; the toggle then slides out the current page and does
    // not choose one of its own.
    side().show_key("parts");
    w->toggle_panel();
    EXPECT_TRUE(ah().is_shown());
    EXPECT_TRUE(ah().sticky());
    EXPECT_EQ(marked(), "parts");
    w->toggle_panel();
    EXPECT_FALSE(ah().is_shown());
}

TEST_F(SidePanelGlueTest, ThePinSwitchesTheModeStoresItAndSaysSo) {
    open();
    w->resizeDocks({&w->panel_dock()}, {420}, Qt::Horizontal);  // a dock the user made wider
    turn();
    // Confirms that the layout really granted 420, a value within the 240 to 700 limits, since the
    // slide-out width is compared with it below.
    ASSERT_EQ(w->panel_dock().width(), 420);
    QTest::mouseClick(side().pin(), Qt::LeftButton);
    EXPECT_FALSE(w->panel_locked());
    EXPECT_FALSE(stored("panel_locked").toBool());
    EXPECT_EQ(w->prompt_line().text(), "Panel boczny chowa się sam — najedź na ikonę przy krawędzi, żeby go wysunąć");
    EXPECT_EQ(ah().width, 420) << "the dock's width is the slide-out width";
    EXPECT_FALSE(w->panel_dock().isVisible());
    EXPECT_TRUE(strip().isVisible());
    EXPECT_EQ(side().parentWidget(), &w->panel_overlay());

    // Moves to a page other than the first, so the last check can tell a kept page from one reset
    // by moving the panel back into the dock.
    w->show_panel("calc");
    QTest::mouseClick(side().pin(), Qt::LeftButton);
    EXPECT_TRUE(w->panel_locked());
    EXPECT_TRUE(stored("panel_locked").toBool());
    EXPECT_EQ(w->prompt_line().text(), "Panel boczny przypięty (stały)");
    EXPECT_TRUE(w->panel_dock().isVisible());
    EXPECT_EQ(w->panel_dock().widget(), &side());
    EXPECT_FALSE(strip().isVisible());
    EXPECT_FALSE(w->panel_overlay().isVisible());
    EXPECT_EQ(row()->indexOf(&strip()), -1);
    EXPECT_EQ(side().current_key(), "calc") << "the page stays";
}

TEST_F(SidePanelGlueTest, ANarrowOrHiddenDockLeavesTheSlideOutWidth) {
    set("panel_width", 500);
    open();
    w->panel_dock().hide();
    // The dock is hidden at this moment, so its width is not taken over and the stored 500 stands.
    w->set_panel_locked(false);
    EXPECT_EQ(ah().width, 500);
}

TEST_F(SidePanelGlueTest, SettingsDialogAppliesAndStoresItsChoices) {
    open();
    // The handler has to be set before the action is triggered, because the dialog is worked and
    // closed from inside it while trigger() is still running.
    when_shown<panels::PanelSettingsDialog>([](panels::PanelSettingsDialog& d) {
        QListWidget* list = d.list();
        // "calc" first, "parts" switched off, the left side, unpinned.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == "parts") list->item(i)->setCheckState(Qt::Unchecked);
        // Rows are found by page key, as their numbers shift with the order. The selected row is
        // then moved up one click at a time until it is row 0.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == "calc") list->setCurrentRow(i);
        while (list->currentRow() > 0) QTest::mouseClick(d.up_button(), Qt::LeftButton);
        d.left_button()->setChecked(true);
        d.lock_box()->setChecked(false);
        d.accept();
    });
    w->acts().a_panel_cfg->trigger();
    EXPECT_EQ(side().order(), (QStringList{"calc", "props", "layers", "parts", "library"}));
    // "parts" is gone from the shown pages but keeps its place in the order above, so switching it
    // on again would not lose its position.
    EXPECT_EQ(side().shown_keys(), (QStringList{"calc", "props", "layers", "library"}));
    EXPECT_EQ(stored("panel_order").toStringList(), (QStringList{"calc", "props", "layers", "parts", "library"}));
    EXPECT_EQ(stored("panel_visible").toStringList(), (QStringList{"calc", "props", "layers", "library"}));
    EXPECT_EQ(stored("panel_side").toString(), "left");
    EXPECT_FALSE(stored("panel_locked").toBool());
    EXPECT_EQ(w->panel_side(), "left");
    EXPECT_FALSE(w->panel_locked());
    EXPECT_EQ(row()->indexOf(&strip()), 0);
    EXPECT_EQ(strip_keys(), (std::vector<QString>{"calc", "layers", "library", "props"}));

    // Cancel changes nothing.
    when_shown<panels::PanelSettingsDialog>([](panels::PanelSettingsDialog& d) {
        // The box is changed before rejecting, so a dialog that applied its choices anyway would
        // pin the panel and fail the check below.
        d.lock_box()->setChecked(true);
        d.reject();
    });
    w->panel_settings();
    EXPECT_FALSE(w->panel_locked());

    // Back to pinned: the dock goes to the stored side.
    when_shown<panels::PanelSettingsDialog>([](panels::PanelSettingsDialog& d) {
        EXPECT_TRUE(d.left_button()->isChecked());
        d.lock_box()->setChecked(true);
        d.accept();
    });
    w->panel_settings();
    EXPECT_TRUE(w->panel_locked());
    // The dock stood on the right when the window opened, so pinning again has to move it and not
    // just show it.
    EXPECT_EQ(w->dockWidgetArea(&w->panel_dock()), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(w->panel_dock().isVisible());
}

TEST_F(SidePanelGlueTest, ShowPanelOfASwitchedOffPageIsATemporaryTabAndAnUnknownKeyNothing) {
    set("panel_visible", QStringList{"props"});
    open();
    // Hidden first, so that the checks can tell a call that brings the dock back from one that
    // does nothing.
    w->panel_dock().hide();
    w->show_panel("nieznany");
    EXPECT_FALSE(w->panel_dock().isVisible()) << "nothing happens";
    EXPECT_EQ(side().current_key(), "props");
    w->show_panel("calc");
    EXPECT_TRUE(w->panel_dock().isVisible());
    EXPECT_EQ(side().current_key(), "calc");
    // The page is not added to the stored selection; it is held as the temporary tab, next to the
    // shown "props".
    EXPECT_EQ(side().temp(), "calc");
}

TEST_F(SidePanelGlueTest, PageCommandsShowTheirPages) {
    open();
    // The commands alternate between the two pages, starting from "props", so each one has to
    // change the page: to calc, props, calc and props again. Long and short names are covered, in
    // upper and lower case.
    for (const auto& [typed, key] : std::vector<std::pair<QString, QString>>{
             {"KALK", "calc"}, {"PROPS", "props"}, {"kalkulator", "calc"}, {"CH", "props"}}) {
        w->command_line().setText(typed);
        emit w->command_line().returnPressed();
        turn();
        EXPECT_EQ(side().current_key(), key) << typed.toStdString();
        EXPECT_EQ(w->prompt_line().text().contains("jeszcze nie ma"), false) << typed.toStdString();
    }
    // The calculator commands ran earlier in the loop, so the last command, "CH", has to leave the
    // focus on the canvas and not in the calculator's field.
    EXPECT_EQ(QApplication::focusWidget(), &w->canvas()) << "only the calculator takes the focus";
}

}  // namespace
}  // namespace vm
