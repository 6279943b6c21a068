// The window's furniture on the real window, offscreen: the saved layout's
// version (a state of another version leaves the arrangement as it is), the
// status bar's right part (version label, update checker, feedback button,
// the maker's link) and the tab row's "+" and tab bar.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>

#include "gui/halvern/update.h"
#include "gui/mainwindow/toolbars.h"
#include "gui/mainwindow/window_fixture.h"
#include "gui/panels/side_panel.h"
#include "gui/widgets/desktop.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/tool_group_button.h"

namespace vm::test {
namespace {

class Furniture : public FileFlowsTest {
protected:
    void SetUp() override {
        FileFlowsTest::SetUp();
        desktop::testing::set_handler([this](const QUrl& u) {
            handed.push_back(u);
            return true;
        });
    }
    void TearDown() override {
        desktop::testing::set_handler({});
        FileFlowsTest::TearDown();
    }
    // A new window in place of the old one (it reads the stored settings).
    void reopen() {
        w.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        open();
        hold_start_check();
    }
    std::vector<QUrl> handed;
};

TEST_F(Furniture, AStateSavedUnderAnotherLayoutVersionIsIgnored) {
    ASSERT_EQ(w->toolBarArea(w->tb_tools), Qt::LeftToolBarArea);
    w->place_tools(Qt::TopToolBarArea);
    w->tb_dims->hide();
    turn();
    // The same arrangement under version 2 and under version 3.
    const QByteArray v2 = w->saveState(2), v3 = w->saveState(LAYOUT_VERSION);
    for (const auto& [state, moved] : {std::pair{v2, false}, std::pair{v3, true}}) {
        store("win_state", state);
        reopen();
        EXPECT_EQ(w->toolBarArea(w->tb_tools), moved ? Qt::TopToolBarArea : Qt::LeftToolBarArea) << moved;
        EXPECT_EQ(w->tb_dims->isHidden(), moved) << moved;
        EXPECT_EQ(w->acts().pos_actions.at(moved ? Qt::TopToolBarArea : Qt::LeftToolBarArea)->isChecked(), true);
    }
}

TEST_F(Furniture, StoredLockAndPageComeBackAndAreSavedAgain) {
    store("tools_locked", "1");
    store("panel_key", "calc");
    reopen();
    EXPECT_TRUE(w->acts().a_lock->isChecked());
    for (QToolBar* b : w->toolbars) EXPECT_FALSE(b->isMovable()) << b->objectName().toStdString();
    EXPECT_EQ(w->side_panel().current_key(), std::optional<QString>(qs("calc")));
    w->acts().a_lock->setChecked(false);
    w->save_layout();
    EXPECT_EQ(stored("tools_locked").toString(), "false");
    EXPECT_EQ(stored("panel_key").toString(), "calc");
    for (QToolBar* b : w->toolbars) EXPECT_TRUE(b->isMovable());
}

TEST_F(Furniture, TheBarsKeepTheirGroupsAndTheWindowListsThemAll) {
    // Every group button of every bar, in creation order, on the window.
    std::vector<widgets::ToolGroupButton*> all;
    for (GroupBar* b : {w->tb_tools, w->tb_edit, w->tb_file, w->tb_dims, w->tb_parts})
        all.insert(all.end(), b->group_buttons.begin(), b->group_buttons.end());
    EXPECT_EQ(all, w->group_buttons);
    EXPECT_TRUE(w->tb_file->group_buttons.empty());
    EXPECT_EQ(w->tb_modify(), w->tb_edit);
    EXPECT_EQ(w->tb_tools->iconSize(), QSize(24, 24));
    EXPECT_EQ(w->tb_parts->iconSize(), QSize(20, 20));
    for (QToolBar* b : w->toolbars) EXPECT_FALSE(b->isFloatable());
    // The group style is part of the window's style sheet.
    EXPECT_TRUE(w->styleSheet().contains(qs(widgets::GROUP_QSS)));
}

TEST_F(Furniture, StatusBarRightPartAndTheTabRow) {
    // The permanent items in order: version, the checker's hidden button,
    // feedback, the maker's link.
    QStatusBar& sb = status();
    ASSERT_NE(w->lbl_ver, nullptr);
    ASSERT_NE(w->updates, nullptr);
    ASSERT_NE(w->updates->button(), nullptr);
    const int ver = w->lbl_ver->x(), fb = w->btn_feedback->x();
    auto* maker = sb.findChild<QLabel*>("lbl_maker");
    ASSERT_NE(maker, nullptr);
    EXPECT_LT(ver, fb);
    EXPECT_LT(fb, maker->x());
    EXPECT_TRUE(w->updates->button()->isHidden());
    EXPECT_EQ(w->updates->parent(), w.get());

    EXPECT_EQ(w->lbl_ver->text(), "");
    EXPECT_TRUE(w->lbl_ver->styleSheet().contains("#C8410A"));
    EXPECT_EQ(w->lbl_ver->toolTip(),
              qs("Wersja DXF bieżącego pliku — Ctrl+S zapisuje w tej wersji, inną wybierzesz w „Zapisz jako…”"));
    w->open_file(plate_copy());
    w->finish_reads();
    turn();
    EXPECT_EQ(w->lbl_ver->text(), "DXF 2000");
    w->new_file();
    turn();
    EXPECT_EQ(w->lbl_ver->text(), "");

    // The speech bubble comes from the icon set, not from an emoji font.
    EXPECT_EQ(w->btn_feedback->text(), "");
    EXPECT_EQ(icons::name_of(w->btn_feedback->icon()).value_or(""), "feedback");
    EXPECT_EQ(w->btn_feedback->toolTip(), qs("Zgłoś błąd / zaproponuj zmianę"));
    EXPECT_EQ(w->btn_feedback->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(w->btn_feedback->styleSheet().contains("#FDEAE0"));

    // The maker's name opens the maker's page through the desktop.
    EXPECT_EQ(maker->text().contains("Halvern"), true);
    emit maker->linkActivated("https://www.halvern.pl");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], QUrl("https://www.halvern.pl"));

    // The tab row: "+" and the tab bar's size policies.
    const QToolButton& plus = w->new_tab_button();
    EXPECT_TRUE(plus.autoRaise());
    for (const char* part : {"font-size: 15px", "font-weight: bold", "#C8410A", "padding: 0 8px", "#F6F4F0"})
        EXPECT_TRUE(plus.styleSheet().contains(part)) << part;
    EXPECT_EQ(w->doc_bar().sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(w->doc_bar().sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

TEST_F(Furniture, TheUpdateOptionShowsAndStoresTheCheckersSetting) {
    QAction* a = w->acts().a_upd_auto;
    EXPECT_TRUE(a->isChecked());  // default on
    a->trigger();
    EXPECT_FALSE(w->updates->get("auto", true));
    reopen();
    EXPECT_FALSE(w->acts().a_upd_auto->isChecked());
}

}  // namespace
}  // namespace vm::test
