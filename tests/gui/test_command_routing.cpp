// Command routing in the main window: the command line's entries go to the
// active canvas, window commands run one event-loop turn later, the typed
// history is stored in the settings, the command log and the history
// window, typing forwarded from the drawing, and the prompt line's
// selection note. Run offscreen with the settings in a temporary folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QUndoStack>

#include <memory>
#include <string>
#include <vector>

#include "core/model/entities.h"
#include "engine/command_table.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/help_line.h"
#include "gui/cmdline/command_line.h"
#include "gui/cmdline/history_window.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/side_panel.h"
#include "gui/widgets/elide_label.h"
#include "support/data_folder.h"

namespace vm {
namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

using Log = std::vector<std::pair<QString, QString>>;

class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        command_table::set_scheme(command_table::Scheme::Pl);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((data_.path() / "config").string()));
    }
    void TearDown() override {
        w.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void open(bool shown = false) {
        w = std::make_unique<MainWindow>();
        if (shown) {
            w->show();
            w->activateWindow();
            QApplication::processEvents();
        }
    }
    // The user's Enter in the command line.
    void enter(const QString& text) {
        w->command_line().setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&w->command_line(), &press);
    }
    // One turn of the event loop.
    static void turn() { QApplication::processEvents(); }
    QStringList stored_history() const {
        return QSettings("Halvern", "Ostranvelde").value(qstr(HISTORY_KEY)).toStringList();
    }

    test::ScopedDataFolder data_;
    std::unique_ptr<MainWindow> w;
};

TEST_F(RoutingTest, TheCommandLineSitsInTheCommandBarWithTheActiveCanvas) {
    open();
    CommandLine& line = w->command_line();
    EXPECT_EQ(line.width(), MainWindow::CMD_WIDTH);
    EXPECT_EQ(line.parentWidget(), w->prompt_line().parentWidget());
    EXPECT_EQ(line.canvas, &w->canvas());
    DocTab* first = w->tab();
    w->new_file();
    EXPECT_EQ(line.canvas, &w->canvas());
    EXPECT_NE(line.canvas, first->canvas());
    w->next_tab(1);
    EXPECT_EQ(line.canvas, first->canvas());
}

TEST_F(RoutingTest, CalculatorTypedRunsOnTheNextTurnAndShowsItsPage) {
    open();
    w->side_panel().show_key("parts");
    enter("KALK");
    EXPECT_EQ(w->command_line().text(), "");
    EXPECT_EQ(w->side_panel().current_key(), "parts") << "never inside the canvas's handling";
    turn();
    EXPECT_EQ(w->side_panel().current_key(), "calc");
    EXPECT_EQ(w->command_log(), (Log{{"cmd", "KALK"}}));
    EXPECT_EQ(w->command_line().history.items(), std::vector<std::string>{"KALK"});
    EXPECT_EQ(stored_history(), QStringList{"KALK"});
    // Lower case and blanks reach the same command; the log keeps it stripped.
    w->side_panel().show_key("parts");
    enter("  kalkulator ");
    turn();
    EXPECT_EQ(w->side_panel().current_key(), "calc");
    EXPECT_EQ(w->command_log().back(), (std::pair<QString, QString>{"cmd", "kalkulator"}));
    EXPECT_EQ(stored_history(), (QStringList{"KALK", "kalkulator"}));
    // From a menu while a command runs: the command ends at once, the page
    // is shown one turn later.
    w->side_panel().show_key("parts");
    w->canvas().cmd.tool = "move";
    w->run("app:props");
    EXPECT_FALSE(w->canvas().cmd.tool.has_value());
    EXPECT_EQ(w->side_panel().current_key(), "parts");
    turn();
    EXPECT_EQ(w->side_panel().current_key(), "props");
}

TEST_F(RoutingTest, LayersTypedShowsTheLayersPage) {
    open();
    EXPECT_EQ(w->side_panel().current_key(), "props");
    enter("LA");
    turn();
    EXPECT_EQ(w->side_panel().current_key(), "layers");
    EXPECT_TRUE(MainWindow::later_text("layers").isEmpty());
}

TEST_F(RoutingTest, EveryWindowCommandEitherRunsOrSaysItComesLater) {
    for (const auto& c : command_table::commands()) {
        const std::string_view id = c.id;
        if (!id.starts_with("app:")) continue;
        const std::string_view name = id.substr(4);
        const QString later = MainWindow::later_text(name);
        const bool runs = name == "new" || name == "close" || name == "quit" || name == "history" || name == "open" ||
                          name == "save" || name == "saveas" || name == "export" || name == "layers" ||
                          name == "props" || name == "library" || name == "calc" || name == "help" ||
                          name == "plot" || name == "print" || name == "dimstyle" || name == "detect" ||
                          name == "layout" || name == "same";
        EXPECT_EQ(later.isEmpty(), runs) << name;
        if (!runs) {
            EXPECT_TRUE(later.startsWith(qstr(c.name) + " — ")) << name;
            EXPECT_TRUE(later.endsWith(" jeszcze nie ma w programie (pojawi się później).")) << name;
        }
    }
    EXPECT_TRUE(MainWindow::later_text("nothing").isEmpty());
}

TEST_F(RoutingTest, NewAndCloseTypedActOnTheTabsOneTurnLater) {
    open();
    enter("NOWY");
    EXPECT_EQ(w->doc_tabs().size(), 1u);  // never inside the canvas's handling
    turn();
    ASSERT_EQ(w->doc_tabs().size(), 2u);
    EXPECT_EQ(w->tab()->title(), "Nowy 2");
    enter("zamknij");
    turn();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w->doc_tabs().size(), 1u);
    EXPECT_EQ(w->tab()->title(), "Nowy 1");
    // An unknown window command name does nothing.
    const QString before = w->prompt_line().text();
    w->app_command("nothing");
    turn();
    EXPECT_EQ(w->prompt_line().text(), before);
    EXPECT_EQ(w->doc_tabs().size(), 1u);
}

TEST_F(RoutingTest, AnEmptyEnterGoesToTheCanvasButNotToTheLogOrHistory) {
    open();
    enter("   ");
    // The canvas answers an empty entry without a last command with its help.
    EXPECT_EQ(w->prompt_line().text(), qstr(canvas::HELP));
    EXPECT_TRUE(w->command_line().history.items().empty());
    EXPECT_TRUE(stored_history().isEmpty());
    EXPECT_EQ(w->command_log(), (Log{{"msg", qstr(canvas::HELP)}}));
}

TEST_F(RoutingTest, RepeatedMessagesAreLoggedOnceRepeatedCommandsEveryTime) {
    open();
    enter("XYZQ");
    enter("XYZQ");
    const QString msg = QString::fromStdString(w->canvas().last_prompt());
    EXPECT_TRUE(msg.startsWith("Nieznane polecenie „XYZQ”.")) << msg.toStdString();
    EXPECT_EQ(w->command_log(), (Log{{"cmd", "XYZQ"}, {"msg", msg}, {"cmd", "XYZQ"}, {"msg", msg}}));
    w->canvas().say("Zakończono.");
    w->canvas().say("Zakończono.");
    w->log("msg", "  ");
    EXPECT_EQ(w->command_log().size(), 5u);
    EXPECT_EQ(w->command_log().back(), (std::pair<QString, QString>{"msg", "Zakończono."}));
    EXPECT_EQ(w->command_line().history.items(), std::vector<std::string>{"XYZQ"});
}

TEST_F(RoutingTest, TheLogKeepsTheNewestEntries) {
    open();
    for (int i = 0; i < LOG_LIMIT + 5; ++i) w->log("cmd", QString("C%1").arg(i));
    ASSERT_EQ(w->command_log().size(), static_cast<std::size_t>(LOG_LIMIT));
    EXPECT_EQ(w->command_log().front().second, "C5");
    EXPECT_EQ(w->command_log().back().second, QString("C%1").arg(LOG_LIMIT + 4));
}

TEST_F(RoutingTest, PromptsOfAnInactiveTabReachNeitherThePromptLineNorTheLog) {
    open();
    DocTab* first = w->tab();
    w->new_file();
    const QString shown = w->prompt_line().text();
    const std::size_t logged = w->command_log().size();
    first->canvas()->say("Z innej karty.");
    EXPECT_EQ(w->prompt_line().text(), shown);
    EXPECT_EQ(w->command_log().size(), logged);
    // Nor do its window commands and history keys.
    w->command_line().remember("L");
    emit first->canvas()->app_command("new");
    emit first->canvas()->history_key(true);
    turn();
    EXPECT_EQ(w->doc_tabs().size(), 2u);
    EXPECT_EQ(w->command_line().text(), "");
}

TEST_F(RoutingTest, TheStoredHistoryIsLoadedNewestKept) {
    QStringList many;
    for (int i = 0; i < 120; ++i) many << QString("E%1").arg(i);
    many << ""
         << "  ";
    QSettings("Halvern", "Ostranvelde").setValue(qstr(HISTORY_KEY), many);
    open();
    const auto& items = w->command_line().history.items();
    ASSERT_EQ(items.size(), 100u);
    EXPECT_EQ(items.front(), "E20");
    EXPECT_EQ(items.back(), "E119");
    // Executing an entry writes the whole list back.
    enter("E50");
    const QStringList stored = stored_history();
    ASSERT_EQ(stored.size(), 100);
    EXPECT_EQ(stored.back(), "E50");
    EXPECT_EQ(stored.front(), "E20");
}

TEST_F(RoutingTest, AStoredValueThatIsNoListGivesAnEmptyHistory) {
    QSettings("Halvern", "Ostranvelde").setValue(qstr(HISTORY_KEY), QVariantMap{{"a", 1}});
    open();
    EXPECT_TRUE(w->command_line().history.items().empty());
}

TEST_F(RoutingTest, TypingOnTheDrawingContinuesInTheCommandLine) {
    open(true);
    w->canvas().setFocus();
    QKeyEvent l(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l");
    QApplication::sendEvent(&w->canvas(), &l);
    CommandLine& line = w->command_line();
    EXPECT_EQ(line.text(), "l");
    EXPECT_TRUE(line.hasFocus());
    EXPECT_TRUE(line.hints_visible());  // the window refills them by hand
    // Any tab's canvas may hand its typing over.
    DocTab* first = w->tab();
    w->new_file();
    emit first->canvas()->forward_text("i");
    EXPECT_EQ(line.text(), "li");
}

TEST_F(RoutingTest, HistoryKeysOnTheDrawingStepTheCommandLine) {
    open(true);
    enter("L");
    enter("PL");
    w->canvas().cancel(true);  // the history keys belong to the idle drawing
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&w->canvas(), &up);
    EXPECT_EQ(w->command_line().text(), "PL");
    EXPECT_TRUE(w->command_line().hasFocus());
    w->history_key(true);
    EXPECT_EQ(w->command_line().text(), "L");
    w->history_key(false);
    EXPECT_EQ(w->command_line().text(), "PL");
}

TEST_F(RoutingTest, TheHistoryWindowShowsTheLogAndRunsACommandAgain) {
    open(true);
    enter("L");  // a line tool may not exist yet: the canvas answers either way
    w->canvas().cancel(true);
    enter("HISTORIA");
    EXPECT_EQ(w->history_window(), nullptr);
    turn();
    HistoryWindow* h = w->history_window();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isVisible());
    ASSERT_GE(h->list().count(), 2);
    EXPECT_EQ(h->list().item(0)->text(), "▶ L");
    EXPECT_EQ(h->list().item(h->list().count() - 1)->text(), "▶ HISTORIA");
    const int before = h->list().count();
    // New entries reach the open window too.
    w->log("msg", "Gotowe.");
    EXPECT_EQ(h->list().count(), before + 1);
    EXPECT_EQ(h->list().item(before)->text(), "   Gotowe.");
    // A double click on a command runs it again: logged and remembered once more.
    emit h->list().itemDoubleClicked(h->list().item(0));
    EXPECT_EQ(w->command_log()[static_cast<std::size_t>(before + 1)], (std::pair<QString, QString>{"cmd", "L"}));
    EXPECT_EQ(w->command_line().history.items().back(), "L");
    // Toggling hides it and gives the drawing the focus.
    w->toggle_history();
    EXPECT_FALSE(h->isVisible());
    // Emptying the window empties the log: reopened, only newer entries.
    h->clear_button().click();
    EXPECT_TRUE(w->command_log().empty());
    w->log("cmd", "M");
    w->toggle_history();
    EXPECT_TRUE(h->isVisible());
    ASSERT_EQ(h->list().count(), 1);
    EXPECT_EQ(h->list().item(0)->text(), "▶ M");
}

TEST_F(RoutingTest, F2ShowsAndHidesTheHistoryWindow) {
    open();
    EXPECT_EQ(w->acts().a_history->text(), "Historia poleceń");
    EXPECT_EQ(w->acts().a_history->shortcut(), QKeySequence(Qt::Key_F2));
    w->log("cmd", "L");
    w->acts().a_history->trigger();
    ASSERT_NE(w->history_window(), nullptr);
    EXPECT_TRUE(w->history_window()->isVisible());
    EXPECT_EQ(w->history_window()->list().count(), 1);
    w->acts().a_history->trigger();
    EXPECT_FALSE(w->history_window()->isVisible());
}

TEST_F(RoutingTest, TheSelectionNoteStaysWhileTheSelectionIsTheSame) {
    // A window of a set width, whose prompt line cuts the long help line.
    open(true);
    w->resize(1400, 860);
    turn();
    canvas::Canvas& c = w->canvas();
    const int a = w->doc().add(std::make_shared<Line>(Pt{0, 0}, Pt{1, 0}));
    const int b = w->doc().add(std::make_shared<Line>(Pt{0, 1}, Pt{1, 1}));
    w->doc().notify();
    c.set_selection({a, b});
    w->set_sel_note("Zaznaczono identycznych: 2");
    EXPECT_EQ(w->prompt_line().text(), "Zaznaczono identycznych: 2");
    c.set_selection({a, b});
    EXPECT_EQ(w->prompt_line().text(), "Zaznaczono identycznych: 2");
    c.set_selection({a});
    EXPECT_EQ(w->prompt_line().text(), qstr(canvas::HELP));
    // The idle hint's tooltip is the hint itself where the line cuts it.
    EXPECT_TRUE(static_cast<widgets::ElideLabel&>(w->prompt_line()).elided());
    EXPECT_EQ(w->prompt_line().toolTip(), qstr(canvas::HELP));
    // A message after the note is left in place.
    w->set_sel_note("Zaznaczono identycznych: 1");
    w->show_prompt("Coś innego.");
    c.set_selection({b});
    EXPECT_EQ(w->prompt_line().text(), "Coś innego.");
    c.set_selection({});
    EXPECT_EQ(w->prompt_line().text(), "Coś innego.");
}

TEST_F(RoutingTest, ThePointerCommandOnlyEndsTheRunningOne) {
    open();
    canvas::Canvas& c = w->canvas();
    c.cmd.tool = "move";
    w->run("select");
    EXPECT_FALSE(c.cmd.tool.has_value());
    EXPECT_EQ(w->prompt_line().text(), "Zakończono.");
    w->run("select");  // idle: nothing happens, nothing is said
    EXPECT_EQ(w->prompt_line().text(), "Zakończono.");
    w->run("app:new");
    turn();
    EXPECT_EQ(w->doc_tabs().size(), 2u);
}

}  // namespace
}  // namespace vm
