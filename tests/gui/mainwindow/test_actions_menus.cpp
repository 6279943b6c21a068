// The window's actions and menus on the real window (offscreen): every tool
// action runs its command and leaves exactly the active tool's action
// checked, "Wskaż" cancels, the undo entry follows the active tab, Ctrl+Z
// in a typed command line undoes the typing, the autosave entries, one
// object per command in every menu, the underlay submenu, the alias column
// under both command schemes, and the toggles that store their state.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <string>
#include <vector>

#include "engine/command_table.h"
#include "gui/canvas/modify.h"
#include "gui/canvas/registry.h"
#include "gui/cmdline/command_line.h"
#include "gui/mainwindow/actions.h"
#include "gui/widgets/icons.h"
#include "window_fixture.h"

namespace vm::test {

namespace {

class ActionsMenusTest : public FileFlowsTest {
protected:
    void reopen() {
        open();
        hold_start_check();
    }
    const WindowActions& acts() const { return w->acts(); }
    // The checked tool actions.
    std::vector<QAction*> checked_tools() const {
        std::vector<QAction*> out;
        for (const auto& [key, a] : acts().tool_actions)
            if (a->isChecked()) out.push_back(a);
        return out;
    }
    QString active_key() const { return canvas::optbar_state(w->canvas()).key; }
    QMenu* menu(const char* name) const { return w->menuBar()->findChild<QMenu*>(name); }
    QMenu* sub(const char* name) const { return w->findChild<QMenu*>(name); }
    static std::vector<QAction*> entries(const QMenu* m) {
        std::vector<QAction*> out;
        for (QAction* a : m->actions())
            if (!a->isSeparator()) out.push_back(a);
        return out;
    }
    static bool holds(const QMenu* m, const QAction* a) { return m->actions().contains(const_cast<QAction*>(a)); }
};

}  // namespace

TEST_F(ActionsMenusTest, TheToolActionsAreKeyedByTheirCommandsAndMadeByTheirFactories) {
    const auto& tools = acts().tool_actions;
    EXPECT_EQ(tools.size(), 47u);
    EXPECT_EQ(tools.at(""), acts().a_select);
    EXPECT_EQ(tools.count("select"), 0u);
    for (const ActionRow& r : action_rows()) {
        QAction* a = acts().by_name(r.name);
        const bool tool = r.make == Make::Check || r.make == Make::Draw || r.make == Make::Tool;
        if (!tool) {
            EXPECT_FALSE(tools.count(QString::fromStdString(r.command())) && tools.at(QString::fromStdString(r.command())) == a) << r.name;
            continue;
        }
        EXPECT_TRUE(a->isCheckable()) << r.name;
        if (a != acts().a_select) {
            EXPECT_EQ(tools.at(QString::fromStdString(r.command())), a) << r.name;
        }
        if (r.make == Make::Draw) {
            EXPECT_EQ(r.command(), "draw:" + std::string(r.cmd));
        }
    }
    // Text with the alias after a tab; shortcuts, two for redo and zoom in.
    EXPECT_EQ(acts().f_rect->text(), "Prostokąt\tPR");
    EXPECT_EQ(acts().a_select->text(), "Wskaż\tEsc");
    EXPECT_EQ(acts().a_check->text(), "Sprawdź kontury\tSPR");
    EXPECT_EQ(acts().a_redo->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}));
    EXPECT_EQ(acts().a_zoom_in->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")}));
    EXPECT_EQ(acts().a_undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(acts().a_panel->shortcut(), QKeySequence("Ctrl+1"));
    EXPECT_EQ(acts().f_arr->toolTip(),
              "Kopie zaznaczenia w rzędach i kolumnach albo wokół środka, albo otwory na okręgu (zaznaczyć można przed "
              "albo po SZ)");
    EXPECT_EQ(acts().a_pdf->toolTip(), "Arkusze, formaty i skale — potem Zapisz PDF albo Drukuj");
}

TEST_F(ActionsMenusTest, EveryToolActionRunsItsCommandAndExactlyOneStaysChecked) {
    w->open_file(plate_copy());
    w->finish_reads();
    turn();
    std::vector<int> all;
    for (const EntityPtr& e : w->doc().entities) all.push_back(e->id);
    int started = 0, later = 0;
    for (const auto& [key, a] : acts().tool_actions) {
        SCOPED_TRACE(key.toStdString());
        select(all);
        w->show_prompt("");
        a->trigger();
        turn();
        const std::vector<QAction*> on = checked_tools();
        ASSERT_EQ(on.size(), 1u);
        const QString now = active_key();
        const auto it = acts().tool_actions.find(now);
        EXPECT_EQ(on[0], it == acts().tool_actions.end() ? nullptr : it->second) << now.toStdString();
        if (key.isEmpty() || canvas::registry().runs(key.toStdString())) {
            // Run: its tool is active (its action checked), or the canvas
            // finished or refused it and "Wskaż" is checked.
            EXPECT_TRUE(on[0] == a || on[0] == acts().a_select) << now.toStdString();
            started += on[0] == a && !key.isEmpty();
        } else {
            EXPECT_EQ(w->prompt_line().text().toStdString(),
                      not_yet_text(a->text().section('\t', 0, 0).toStdString()));
            ++later;
        }
        acts().a_select->trigger();
        turn();
        EXPECT_TRUE(w->canvas().idle());
        EXPECT_EQ(checked_tools(), std::vector<QAction*>{acts().a_select});
        while (undo().canUndo()) undo().undo();
    }
    EXPECT_GT(started, 30) << later;
}

TEST_F(ActionsMenusTest, SelectCancelsARunningToolAndTheActiveToolStaysChecked) {
    acts().f_line->trigger();
    turn();
    EXPECT_EQ(active_key(), "draw:line");
    EXPECT_EQ(checked_tools(), std::vector<QAction*>{acts().f_line});
    // Clicking the active tool's action runs it again: still checked.
    acts().f_line->trigger();
    turn();
    EXPECT_EQ(active_key(), "draw:line");
    EXPECT_EQ(checked_tools(), std::vector<QAction*>{acts().f_line});
    acts().a_select->trigger();
    turn();
    EXPECT_TRUE(w->canvas().idle());
    EXPECT_EQ(checked_tools(), std::vector<QAction*>{acts().a_select});
    // With no tool, "Wskaż" changes nothing but the checks.
    const int steps = undo().count();
    acts().a_select->trigger();
    turn();
    EXPECT_TRUE(w->canvas().idle());
    EXPECT_TRUE(acts().a_select->isChecked());
    EXPECT_EQ(undo().count(), steps);
    // An editing tool refused for want of a selection leaves "Wskaż" checked.
    acts().f_rot->trigger();
    turn();
    EXPECT_EQ(checked_tools(), std::vector<QAction*>{acts().a_select});
}

TEST_F(ActionsMenusTest, TheUndoEntryFollowsTheActiveTab) {
    QAction& u = *acts().a_undo;
    QAction& r = *acts().a_redo;
    EXPECT_EQ(u.text(), "Cofnij");
    EXPECT_FALSE(u.isEnabled());
    EXPECT_EQ(icons::name_of(u.icon()), "undo");
    DocTab* first = w->tab();
    draw_line(first);
    const QString label = undo().text(0);
    ASSERT_FALSE(label.isEmpty());
    EXPECT_EQ(u.text(), "Cofnij " + label);
    EXPECT_TRUE(u.isEnabled());
    EXPECT_FALSE(r.isEnabled());
    w->new_file();
    EXPECT_EQ(u.text(), "Cofnij");
    EXPECT_FALSE(u.isEnabled());
    w->next_tab(-1);
    ASSERT_EQ(w->tab(), first);
    EXPECT_EQ(u.text(), "Cofnij " + label);
    u.trigger();
    EXPECT_EQ(undo().index(), 0);
    EXPECT_EQ(r.text(), "Ponów " + label);
    EXPECT_TRUE(r.isEnabled());
    EXPECT_FALSE(u.isEnabled());
}

TEST_F(ActionsMenusTest, CtrlZWithTextInTheCommandLineUndoesTheTyping) {
    draw_line(w->tab());
    CommandLine& cmd = w->command_line();
    cmd.setFocus();
    QTest::keyClicks(&cmd, "abc");
    ASSERT_EQ(cmd.text(), "abc");
    QTest::keyClick(&cmd, Qt::Key_Z, Qt::ControlModifier);
    turn();
    EXPECT_NE(cmd.text(), "abc");
    EXPECT_EQ(undo().index(), 1) << "the drawing keeps its step";
}

TEST_F(ActionsMenusTest, CtrlShiftTabReachesThePreviousTabAsShiftTabArrives) {
    DocTab* first = w->tab();
    w->new_file();
    turn();
    ASSERT_NE(w->tab(), first);
    // A keyboard sends Shift+Tab as Backtab.
    QTest::keyClick(&w->canvas(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    turn();
    EXPECT_EQ(w->tab(), first);
}

TEST_F(ActionsMenusTest, TheAutosaveEntriesAreExclusiveAndAnUnknownIntervalChecksFive) {
    w.reset();
    store("backup/autosave_min", 7);
    reopen();
    const auto& e = acts().autosave_actions;
    ASSERT_EQ(e.size(), 5u);
    std::vector<QString> texts;
    for (const auto& [m, a] : e) texts.push_back(a->text());
    EXPECT_EQ(texts, (std::vector<QString>{"Autozapis wyłączony", "Autozapis co 2 min", "Autozapis co 5 min",
                                           "Autozapis co 10 min", "Autozapis co 15 min"}));
    EXPECT_TRUE(e.at(5)->isChecked());
    e.at(10)->trigger();
    EXPECT_TRUE(e.at(10)->isChecked());
    EXPECT_FALSE(e.at(5)->isChecked());
    EXPECT_EQ(stored("backup/autosave_min").toInt(), 10);
    EXPECT_EQ(w->autosave_session()->minutes, 10);
    // The entries stand in "Kopia bezpieczeństwa" in the order 0 … 15.
    const std::vector<QAction*> backup = entries(sub("m_backup"));
    ASSERT_GE(backup.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(backup[i], e.at(AUTOSAVE_MINUTES[i]));
}

TEST_F(ActionsMenusTest, OneObjectPerCommandInEveryMenu) {
    const WindowActions& a = acts();
    struct Case {
        QAction* action;
        std::vector<const char*> menus;
    };
    const Case cases[] = {
        {a.a_check, {"m_view", "m_parts"}}, {a.a_fill, {"m_view", "m_parts"}},
        {a.a_join, {"m_modify", "m_parts"}}, {a.a_merge, {"m_modify", "m_parts"}},
        {a.a_overkill, {"m_modify", "m_parts"}}, {a.a_del, {"m_edit", "m_modify"}},
        {a.a_lock, {}},
    };
    for (const Case& c : cases) {
        if (!c.action) continue;  // made with the tool bars
        for (const char* m : c.menus) {
            ASSERT_NE(menu(m), nullptr) << m;
            EXPECT_TRUE(holds(menu(m), c.action)) << m << " " << c.action->objectName().toStdString();
        }
    }
    // Checked from one menu, checked in the other.
    QAction* in_parts = nullptr;
    for (QAction* x : menu("m_parts")->actions())
        if (x->objectName() == "a_check") in_parts = x;
    ASSERT_EQ(in_parts, a.a_check);
    for (QAction* x : menu("m_view")->actions())
        if (x->objectName() == "a_check") x->trigger();
    EXPECT_TRUE(in_parts->isChecked());
    EXPECT_TRUE(w->canvas().look.show_check);
    // The context menu shows the same objects.
    std::unique_ptr<QMenu> ctx = w->build_context_menu();
    EXPECT_TRUE(holds(ctx.get(), a.a_fit));
    EXPECT_TRUE(holds(ctx.get(), a.a_detect));
}

TEST_F(ActionsMenusTest, TheMenuBarReadsItsEightTitlesAndTheUnderlayEntriesFollowTheDrawing) {
    QStringList titles;
    for (QAction* m : w->menuBar()->actions()) titles << m->text();
    EXPECT_EQ(titles, (QStringList{"&Plik", "&Edycja", "&Rysuj", "&Zmień", "&Wymiary", "&Detale", "&Widok", "Pomo&c"}));
    QMenu* ul = sub("m_underlay");
    ASSERT_NE(ul, nullptr);
    EXPECT_EQ(icons::name_of(ul->icon()), "image");
    EXPECT_TRUE(holds(menu("m_draw"), ul->menuAction()));
    emit ul->aboutToShow();
    for (QAction* a : entries(ul)) EXPECT_EQ(a->isEnabled(), a == acts().a_ul_insert) << a->text().toStdString();
    EXPECT_FALSE(acts().a_ul_show->isChecked());
    // The recent files' submenu is the window's, with its icon.
    ASSERT_NE(w->m_recent, nullptr);
    EXPECT_TRUE(holds(menu("m_file"), w->m_recent->menuAction()));
    EXPECT_EQ(icons::name_of(w->m_recent->icon()), "recent");
}

TEST_F(ActionsMenusTest, TheAliasColumnFollowsTheSchemeAndDeleteKeepsItsKeys) {
    dialogs::ViewConfig cfg = w->view_cfg;
    cfg.cmd_scheme = command_table::Scheme::Cad;
    w->apply_view_cfg(cfg);
    EXPECT_EQ(acts().f_rect->text(), "Prostokąt\tREC");
    EXPECT_EQ(acts().a_del->text(), "Usuń\tE / Del");
    EXPECT_EQ(acts().a_select->text(), "Wskaż\tEsc");
    cfg.cmd_scheme = command_table::Scheme::Pl;
    w->apply_view_cfg(cfg);
    EXPECT_EQ(acts().f_rect->text(), "Prostokąt\tPR");
    EXPECT_EQ(acts().a_del->text(), "Usuń\tE / Del");
}

TEST_F(ActionsMenusTest, TheStoredTogglesReadTrueOrOneAndStoreTheirState) {
    w.reset();
    store("backup/bak", "TRUE");
    store("file_colors", "yes");
    store("show_origin", "1");
    reopen();
    EXPECT_TRUE(acts().a_bak->isChecked());
    EXPECT_FALSE(acts().a_filecol->isChecked());
    EXPECT_TRUE(acts().a_origin->isChecked());
    EXPECT_TRUE(acts().a_bg->isChecked());
    acts().a_bak->trigger();
    EXPECT_EQ(stored("backup/bak").toString(), "false");
    acts().a_upd_auto->trigger();  // without an update checker nothing is stored, nothing breaks
    EXPECT_EQ(acts().a_bak->text(), "Kopia .bak przy zapisie (poprzednia wersja pliku)");
}

}  // namespace vm::test
