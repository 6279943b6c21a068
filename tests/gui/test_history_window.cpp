// The history window: entries as shown, the newest LOG_LIMIT kept, running a
// command again, copying, clearing, hiding.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include <vector>

#include "gui/cmdline/history_window.h"
#include "gui/mainwindow/main_window.h"

namespace vm {
namespace {

// Drives the history window by itself: add() takes an entry's kind, "cmd" or "msg", with its text,
// and shown() reads the rows back as the user sees them. Commands carry the ▶ mark and messages
// three leading spaces, and a copy holds those same texts joined by line breaks. Repeating a
// command and clearing reach the outside through the run_again and on_clear callbacks, which the
// tests set before they act on the window.
QStringList shown(const HistoryWindow& h) {
    QStringList out;
    for (int i = 0; i < h.list().count(); ++i) out << h.list().item(i)->text();
    return out;
}

TEST(HistoryWindowTest, ShowsCommandsMarkedAndMessagesIndented) {
    HistoryWindow h;
    EXPECT_EQ(h.windowTitle(), "Historia poleceń");
    EXPECT_EQ(h.size(), QSize(720, 420));
    EXPECT_FALSE(h.isModal());
    EXPECT_EQ(h.copy_button().text(), "Kopiuj");
    EXPECT_EQ(h.clear_button().text(), "Wyczyść");
    EXPECT_EQ(h.close_button().text(), "Zamknij");
    h.add("cmd", "L");
    h.add("msg", "Zakończono.");
    EXPECT_EQ(shown(h), (QStringList{"▶ L", "   Zakończono."}));
    EXPECT_TRUE(h.list().item(0)->font().bold());
    EXPECT_EQ(h.list().item(0)->foreground().color(), QColor("#C8410A"));
    EXPECT_FALSE(h.list().item(1)->font().bold());
}

TEST(HistoryWindowTest, KeepsTheNewestEntries) {
    HistoryWindow h;
    // Five entries over the limit, so 0 to 4 must have gone from the front. Entry 5 is odd and
    // therefore a message, hence its indent; the last, LOG_LIMIT + 4, is a command only while
    // LOG_LIMIT is even.
    for (int i = 0; i < LOG_LIMIT + 5; ++i) h.add(i % 2 ? "msg" : "cmd", QString::number(i));
    ASSERT_EQ(h.list().count(), LOG_LIMIT);
    EXPECT_EQ(h.list().item(0)->text(), "   5");
    EXPECT_EQ(h.list().item(LOG_LIMIT - 1)->text(), "▶ " + QString::number(LOG_LIMIT + 4));
}

TEST(HistoryWindowTest, ADoubleClickRunsACommandAgainButNotAMessage) {
    HistoryWindow h;
    std::vector<QString> ran;
    h.run_again = [&](const QString& t) { ran.push_back(t); };
    h.add("cmd", "PR");
    h.add("msg", "Zakończono.");
    // The message row goes first, so that an empty `ran` proves it was ignored; the command then
    // arrives without its ▶ mark.
    emit h.list().itemDoubleClicked(h.list().item(1));
    EXPECT_TRUE(ran.empty());
    emit h.list().itemDoubleClicked(h.list().item(0));
    EXPECT_EQ(ran, std::vector<QString>{"PR"});
}

TEST(HistoryWindowTest, CopiesAsShownAndClearsTheWindowsLogToo) {
    HistoryWindow h;
    int cleared = 0;
    h.on_clear = [&] { ++cleared; };
    h.add("cmd", "L");
    h.add("msg", "Zakończono.");
    h.copy_button().click();
    EXPECT_EQ(QApplication::clipboard()->text(), "▶ L\n   Zakończono.");
    h.clear_button().click();
    EXPECT_EQ(h.list().count(), 0);
    EXPECT_EQ(cleared, 1);
}

TEST(HistoryWindowTest, CloseF2AndEscapeHideItAndItKeepsTakingEntries) {
    HistoryWindow h;
    // Key 0 stands for the close button. Each way hides the window, so every round shows it again
    // first.
    for (int key : {0, int(Qt::Key_F2), int(Qt::Key_Escape)}) {
        h.show();
        ASSERT_TRUE(h.isVisible());
        if (key == 0) {
            h.close_button().click();
        } else {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&h, &press);
        }
        EXPECT_FALSE(h.isVisible()) << key;
    }
    h.add("cmd", "O");
    EXPECT_EQ(shown(h), QStringList{"▶ O"});
}

}  // namespace
}  // namespace vm
