// The side panel's place in the main window: the dock, the pages that
// exist in their fixed order, the parts page following the active tab, and
// every tab's calculator results reaching the calculator page. A picture of
// the window with the calculator page goes to build/test_output/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "core/analysis/parts.h"
#include "gui/canvas/canvas.h"
#include "gui/cmdline/command_line.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/calc_panel.h"
#include "gui/panels/parts_panel.h"
#include "gui/panels/props/props_panel.h"
#include "gui/panels/side_panel.h"
#include "support/analysis_fixtures.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/qt_print.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// Every test gets its own MainWindow, built in SetUp and destroyed in TearDown, so pages, tabs and
// calculator history start fresh each time.
class PanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This must run before the window is built, because a changed path reaches only QSettings
        // objects created afterwards. It sends user settings under the scoped data folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((data_.path() / "config").string()));
        w = std::make_unique<MainWindow>();
        w->show();
        w->activateWindow();
        // Focus is given at once only inside an active window; without this, the setFocus on the
        // command line in the calculator test would be merely remembered.
        QApplication::setActiveWindow(w.get());
    }
    void TearDown() override {
        w.reset();
        // Deferred deletes normally wait for an event loop, and none runs between tests. The flush
        // comes after the reset so that deletions queued while the window is torn down are carried
        // out too, while the data folder still exists.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTabWidget* tabs() const { return w->side_panel().tabs(); }
    // Switches page by a real mouse click on the tab whose key matches, which relies on key_at and
    // the tab bar sharing the same indexes. The rectangle is read just before the click, since
    // tabs can change width as the text moves to the current one. An unknown key clicks nothing
    // and fails the check below, but that ASSERT leaves only this helper, so the calling test goes
    // on.
    void choose_page(const QString& key) {
        QTabBar* bar = tabs()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (w->side_panel().key_at(i) == key) QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        ASSERT_EQ(w->side_panel().current_key(), key);
    }

    // Declared before the window because members are destroyed in reverse order: the folder
    // outlives the window even if TearDown does not reset it.
    test::ScopedDataFolder data_;
    std::unique_ptr<MainWindow> w;
};

TEST_F(PanelWindowTest, TheDockOnTheRightWithThePagesInTheirOrder) {
    QDockWidget& dock = w->panel_dock();
    EXPECT_EQ(dock.windowTitle(), "Panel");
    EXPECT_EQ(dock.objectName(), "dock_panel");
    EXPECT_TRUE(dock.features() & QDockWidget::DockWidgetMovable);
    EXPECT_TRUE(dock.features() & QDockWidget::DockWidgetClosable);
    EXPECT_FALSE(dock.features() & QDockWidget::DockWidgetFloatable);
    ASSERT_TRUE(dock.titleBarWidget());
    EXPECT_EQ(w->dockWidgetArea(&dock), Qt::RightDockWidgetArea);
    EXPECT_EQ(dock.widget(), &w->side_panel());
    EXPECT_TRUE(dock.isVisible());
    EXPECT_GT(dock.x(), w->canvas().x());
    // Only the pages that exist, in the fixed order; no placeholders.
    QStringList keys = w->side_panel().keys();
    // Sorting makes this a check of which pages exist, whatever order keys() gives; the order on
    // screen is checked by shown_keys below.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"calc", "layers", "library", "parts", "props"}));
    EXPECT_EQ(w->side_panel().shown_keys(), (QStringList{"props", "layers", "parts", "library", "calc"}));
    EXPECT_EQ(w->side_panel().page("props"), static_cast<QWidget*>(&w->props_panel()));
    EXPECT_EQ(w->side_panel().page("layers"), &w->layers_list());
    EXPECT_EQ(w->side_panel().page("parts"), &w->parts_panel());
    EXPECT_EQ(w->side_panel().page("calc"), &w->calc_panel());
    // Docked means pinned.
    EXPECT_TRUE(w->side_panel().locked());
    EXPECT_EQ(w->side_panel().pin()->toolTip(), "Panel przypięty (stały) — kliknij, żeby się chował");
    // The properties page current at start; a text only on the current tab,
    // every title as its tab's tooltip.
    EXPECT_EQ(w->side_panel().current_key(), "props");
    // Tab indexes follow the shown order, so 0 is "props" and 4 is "calc".
    EXPECT_EQ(tabs()->tabText(0), "Właściwości");
    EXPECT_EQ(tabs()->tabText(1), "");
    EXPECT_EQ(tabs()->tabToolTip(0), "Właściwości");
    EXPECT_EQ(tabs()->tabToolTip(1), "Warstwy");
    EXPECT_EQ(tabs()->tabToolTip(2), "Detale");
    EXPECT_EQ(tabs()->tabToolTip(3), "Biblioteka");
    EXPECT_EQ(tabs()->tabToolTip(4), "Kalkulator");
}

TEST_F(PanelWindowTest, PartsPageFollowsTheActiveTab) {
    EXPECT_EQ(w->parts_panel().info(), "Kliknij „Wykryj detale”.");
    DocTab* first = w->tab();
    // The first tab's groups, as recognition leaves them.
    first->doc().part_groups = {test::part_group(1, "A", 2), test::part_group(2, "B", 1), test::part_group(3, "C", 4)};
    // The groups above went straight into the document, so the page has not been told of them.
    // Opening a new file makes its tab the active one, and the page switches to that tab's empty
    // list.
    DocTab* second = w->new_file();
    EXPECT_EQ(w->parts_panel().info(), "Kliknij „Wykryj detale”.") << "a new tab's own line";
    EXPECT_EQ(w->parts_panel().list()->topLevelItemCount(), 0);
    // Only the page's label is set here. The text must reach the second tab's parts_info when that
    // tab is left, which is checked after the switch.
    w->parts_panel().set_info("Nic tu nie ma.");

    // Coming back refills the page from the first document's groups: three positions, and 2 + 1 +
    // 4 = 7 pieces.
    w->doc_bar().setCurrentIndex(w->tab_index(first));
    EXPECT_EQ(w->parts_panel().info(), "Pozycji: 3, sztuk razem: 7");
    EXPECT_EQ(w->parts_panel().list()->topLevelItemCount(), 3);
    EXPECT_EQ(second->parts_info, "Nic tu nie ma.") << "the leaving tab keeps its line";

    w->doc_bar().setCurrentIndex(w->tab_index(second));
    // The saved line comes back as it was. Had it been worked out again from the empty group list,
    // it would read "Nie znaleziono detali." instead.
    EXPECT_EQ(w->parts_panel().info(), "Nic tu nie ma.");
    EXPECT_EQ(w->parts_panel().list()->topLevelItemCount(), 0);
    // The test never set this line; it was stored when the first tab was left.
    EXPECT_EQ(first->parts_info, "Pozycji: 3, sztuk razem: 7");
}

TEST_F(PanelWindowTest, EveryTabsCalculatorResultsReachThePage) {
    CommandLine& cmd = w->command_line();
    cmd.setFocus();
    QTest::keyClicks(&cmd, "=2+3");
    QTest::keyClick(&cmd, Qt::Key_Return);
    ASSERT_FALSE(w->calc_panel().history().isEmpty());
    // The newest entry is at the front, and the leading "=" that was typed is not part of it.
    EXPECT_EQ(w->calc_panel().history().front(), "2+3 = 5");
    EXPECT_EQ(w->calc_panel().ans(), 5);
    // A tab that is not the active one is heard too.
    DocTab* first = w->tab();
    w->new_file();
    // The signal is emitted by hand on the canvas of the tab left behind, which shows that the
    // connection belongs to each tab and not to the active one. The expression arrives with its
    // "=", so "=7*6" with 42 becomes "7*6 = 42".
    emit first->canvas()->calc_done("=7*6", 42);
    EXPECT_EQ(w->calc_panel().history().front(), "7*6 = 42");
}

TEST_F(PanelWindowTest, CalculatorPageInTheWindowPicture) {
    // Choosing the page also moves the only tab text from index 0 to index 4.
    choose_page("calc");
    EXPECT_EQ(tabs()->tabText(4), "Kalkulator");
    EXPECT_EQ(tabs()->tabText(0), "");
    panels::CalcPanel& c = w->calc_panel();
    QTest::keyClicks(c.field(), "2+3");
    QTest::keyClick(c.field(), Qt::Key_Return);
    // This second expression is left unfinished, without Return, so that the picture shows the
    // field in use; nothing below checks it.
    QTest::keyClicks(c.field(), "*2");
    c.area_field()->setText("1000*500");
    c.pieces_box()->setValue(3);
    // The area field takes an expression as well as a number. The total is the mass of one piece
    // times the count, 7,85 × 3 = 23,55. Only the area and the count are set here, so the figures
    // also rest on the page's starting values and change if those do.
    EXPECT_EQ(c.mass_label()->text(), "7,85 kg / szt.\nrazem 3 szt.: 23,55 kg");
    const fs::path out = fs::path(test::binary_dir()) / "test_output";
    // Saving an image does not create missing folders, so the folder has to exist first; one left
    // by an earlier run is no error.
    fs::create_directories(out);
    const QImage img = w->grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(img.save(QString::fromStdString((out / "panel_calculator_window.png").string())));
}

}  // namespace
}  // namespace vm
