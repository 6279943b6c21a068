// The command line: hints only while the canvas is idle (at most eight, the
// row text, planned rows grey, placement inside the window), Enter as typed
// unless a row was chosen by the arrows, Tab, Escape in two steps, history
// browsing, the drawing's keys while the field is empty, Delete of the
// selection and the drafting-aid keys. Run offscreen; keys are sent as
// events to the field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QUndoStack>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "engine/command_table.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/draw.h"
#include "gui/canvas/transform.h"
#include "gui/cmdline/command_line.h"

namespace vm {
namespace {

// A window with a canvas over the command line at its bottom right, as the
// main window's command bar places it.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        command_table::set_scheme(command_table::Scheme::Pl);
        top = std::make_unique<QWidget>();
        top->resize(1000, 600);
        c = new canvas::Canvas(doc, undo, top.get());
        c->setGeometry(0, 0, 1000, 560);
        line = new CommandLine(top.get());
        line->setGeometry(690, 565, 300, 26);
        line->canvas = c;
        top->show();
        top->activateWindow();
        line->setFocus();
        QApplication::processEvents();
        QObject::connect(line, &QLineEdit::returnPressed, [this] { executed.push_back(line->text()); });
    }
    void TearDown() override {
        top.reset();
        QApplication::processEvents();
    }
    // A key press (and release) sent to the field; whether the press was accepted.
    bool key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(line, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(line, &release);
        return press.isAccepted();
    }
    // The user types `text`, one character at a time.
    void type(const QString& text) {
        for (const QChar ch : text) key(ch.isLetter() ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown, {}, ch);
    }
    int add_line() {
        const int id = doc.add(std::make_shared<Line>(Pt{0, 0}, Pt{10, 0}));
        doc.notify();
        return id;
    }
    QStringList rows() const {
        QStringList out;
        if (!line->hints()) return out;
        for (int i = 0; i < line->hints()->count(); ++i) out << line->hints()->item(i)->text();
        return out;
    }

    Document doc;
    QUndoStack undo;
    std::unique_ptr<QWidget> top;
    canvas::Canvas* c = nullptr;
    CommandLine* line = nullptr;
    QStringList executed;
};

TEST_F(CommandLineTest, HintsFollowTheTypingOnlyWhileTheCanvasIsIdle) {
    EXPECT_EQ(line->placeholderText(), "Polecenie lub wartość…  (L, PL, M, CO, W, DI…  ↑↓ historia)");
    type("p");
    ASSERT_TRUE(line->hints_visible());
    const auto want = command_table::suggestions("p", 8);
    ASSERT_EQ(want.size(), 8u);  // "p" names more commands than the list shows
    ASSERT_EQ(line->hint_rows().size(), 8u);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(line->hint_rows()[i].alias, want[i].alias);
    EXPECT_EQ(rows().size(), 8);
    EXPECT_EQ(line->hints()->currentRow(), -1);
    EXPECT_EQ(line->hints()->parentWidget(), top.get());
    EXPECT_EQ(line->hints()->focusPolicy(), Qt::NoFocus);

    // The same text while a command runs: no list.
    key(Qt::Key_Backspace);
    c->cmd.tool = "move";
    type("p");
    EXPECT_FALSE(line->hints_visible());
    EXPECT_TRUE(line->hint_rows().empty());
    c->cmd.tool.reset();

    // Numbers and expressions get no hints; text set by the program refills nothing.
    line->clear();
    for (const QString t : {"5", "=2*3", "@10,0"}) {
        line->clear();
        type(t);
        EXPECT_FALSE(line->hints_visible()) << t.toStdString();
    }
    line->clear();
    line->setText("L");
    EXPECT_FALSE(line->hints_visible());
    line->update_hints();
    EXPECT_TRUE(line->hints_visible());
}

TEST_F(CommandLineTest, RowsShowAliasNameDescriptionAndOtherAliases) {
    command_table::Suggestion s;
    s.alias = "M";
    s.name = "Przesuń";
    s.desc = "przesuwa obiekty";
    EXPECT_EQ(CommandLine::hint_text(s), "M         Przesuń — przesuwa obiekty");
    s.other = {"PRZESUŃ", "MOVE", "P", "PRZ", "X"};
    EXPECT_EQ(CommandLine::hint_text(s), "M         Przesuń — przesuwa obiekty   (PRZESUŃ, MOVE, P, PRZ)");
    s.alias = "PRZESUNIĘCIE";  // longer than the column: nothing cut
    s.other = {};
    EXPECT_EQ(CommandLine::hint_text(s), "PRZESUNIĘCIE  Przesuń — przesuwa obiekty");

    type("l");
    const auto want = command_table::suggestions("l", 8);
    QStringList texts;
    for (const auto& w : want) texts << CommandLine::hint_text(w);
    EXPECT_EQ(rows(), texts);
}

TEST_F(CommandLineTest, PlannedRowsAreGrey) {
    // A planned command's alias typed in full leads its hints.
    const auto& planned = command_table::planned_commands();
    ASSERT_FALSE(planned.empty());
    const QString alias = QString::fromStdString(planned.front().aliases.front());
    line->setText(alias);
    line->update_hints();
    ASSERT_TRUE(line->hints_visible());
    bool grey_seen = false;
    for (std::size_t i = 0; i < line->hint_rows().size(); ++i) {
        const QColor fg = line->hints()->item(static_cast<int>(i))->foreground().color();
        if (line->hint_rows()[i].planned) {
            EXPECT_EQ(fg, QColor("#9A948C"));
            grey_seen = true;
        } else {
            EXPECT_NE(fg, QColor("#9A948C"));
        }
    }
    EXPECT_TRUE(grey_seen);
}

TEST_F(CommandLineTest, TheListLinesUpWithTheFieldAndStaysInsideTheWindow) {
    type("p");
    ASSERT_TRUE(line->hints_visible());
    const QRect g = line->hints()->geometry();
    EXPECT_GE(g.width(), 300 + 160);
    EXPECT_LE(g.width(), 700);
    EXPECT_GE(g.x(), 0);
    EXPECT_LE(g.right(), top->width() - 1);
    const int row_h = std::max(18, line->hints()->sizeHintForRow(0));
    EXPECT_EQ(g.height(), 8 * row_h + 4);
    // No room below the field at the window's bottom: 2 px above it.
    EXPECT_EQ(g.bottom() + 1, line->y() - 2);
    // The right edges line up while the window has room.
    EXPECT_EQ(g.right(), line->geometry().right());

    // A field at the window's left: the list is pushed right, never out.
    line->hide_hints();
    line->setGeometry(5, 10, 300, 26);
    line->clear();
    type("p");
    const QRect g2 = line->hints()->geometry();
    EXPECT_EQ(g2.x(), 0);
    EXPECT_EQ(g2.y(), 10 + 26 + 2);  // room below the field
}

TEST_F(CommandLineTest, EnterExecutesTheTextAsTypedUnlessARowWasChosen) {
    type("p");
    ASSERT_TRUE(line->hints_visible());
    key(Qt::Key_Return);
    EXPECT_EQ(executed, QStringList{"p"});
    EXPECT_FALSE(line->hints_visible());

    line->clear();
    type("p");
    const auto& r = line->hint_rows();
    const QString second = QString::fromStdString(r[1].alias);
    const QString last = QString::fromStdString(r.back().alias);
    key(Qt::Key_Down);
    EXPECT_EQ(line->hints()->currentRow(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(executed.back(), second);

    // Up from no row goes to the last one; the steps wrap around.
    line->clear();
    type("p");
    key(Qt::Key_Up);
    EXPECT_EQ(line->hints()->currentRow(), 7);
    key(Qt::Key_Down);
    EXPECT_EQ(line->hints()->currentRow(), 0);
    key(Qt::Key_Up);
    EXPECT_EQ(line->hints()->currentRow(), 7);
    key(Qt::Key_Return);
    EXPECT_EQ(executed.back(), last);
}

TEST_F(CommandLineTest, TabTakesARowWithoutExecutingIt) {
    type("p");
    const QString first = QString::fromStdString(line->hint_rows().front().alias);
    const QString third = QString::fromStdString(line->hint_rows()[2].alias);
    key(Qt::Key_Tab);
    EXPECT_EQ(line->text(), first);
    EXPECT_FALSE(line->hints_visible());
    EXPECT_TRUE(executed.isEmpty());
    EXPECT_TRUE(line->hasFocus());

    line->clear();
    type("p");
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(line->text(), third);
    EXPECT_TRUE(executed.isEmpty());
}

TEST_F(CommandLineTest, TabWhileADrawingToolRunsHandsAValueToItsFieldAndGivesTheDrawingTheFocus) {
    c->run("draw:line");
    type("25");
    key(Qt::Key_Tab);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_EQ(line->text(), "25");  // no point yet, no value field: the text stays
    c->command("0,0");
    line->setFocus();
    key(Qt::Key_Tab);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_EQ(line->text(), "");  // the length field took it, the angle field is open
    ASSERT_TRUE(canvas::running_draw(*c));
    EXPECT_EQ(canvas::running_draw(*c)->locks.at("len"), 25.0);
    EXPECT_EQ(canvas::dyn_state(*c).idx, 1);
    c->cancel(true);
}

TEST_F(CommandLineTest, TabWhileMoveWaitsForItsSecondPointLocksTheDistanceAndOpensTheAngle) {
    c->set_selection({add_line()});
    c->command("M");
    c->command("0,0");
    ASSERT_TRUE(canvas::xd_on(*c));
    line->setFocus();
    type("100");
    key(Qt::Key_Tab);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_EQ(line->text(), "");
    const xform::XdFields& f = canvas::xd_state(*c);
    EXPECT_EQ(f.locks, (std::map<std::string, double>{{"dist", 100.0}}));
    EXPECT_EQ(f.idx, 1);
    EXPECT_TRUE(f.fresh);
    // Text that is no value only steps the fields; the command line drops it.
    line->setFocus();
    type("abc");
    key(Qt::Key_Tab);
    EXPECT_EQ(line->text(), "");
    EXPECT_EQ(canvas::xd_state(*c).idx, 0);
    c->cancel(true);
    EXPECT_FALSE(canvas::xd_on(*c));
}

TEST_F(CommandLineTest, ClickOnARowExecutesItsAlias) {
    type("p");
    const QString second = QString::fromStdString(line->hint_rows()[1].alias);
    emit line->hints()->itemClicked(line->hints()->item(1));
    EXPECT_EQ(executed, QStringList{second});
    EXPECT_FALSE(line->hints_visible());
}

TEST_F(CommandLineTest, EscapeFirstClosesTheHintsThenCancelsTheCommand) {
    QStringList prompts;
    QObject::connect(c, &canvas::Canvas::prompt, [&](const QString& t) { prompts << t; });
    c->cmd.tool = "move";
    line->setText("pr");
    c->cmd.tool.reset();
    type("z");
    ASSERT_TRUE(line->hints_visible());
    c->cmd.tool = "move";  // a command started from a menu meanwhile
    key(Qt::Key_Escape);
    EXPECT_FALSE(line->hints_visible());
    EXPECT_EQ(line->text(), "prz");
    EXPECT_TRUE(c->cmd.tool.has_value());
    key(Qt::Key_Escape);
    EXPECT_EQ(line->text(), "");
    EXPECT_FALSE(c->cmd.tool.has_value());
    EXPECT_EQ(prompts, QStringList{"Zakończono."});
    EXPECT_TRUE(c->hasFocus());
}

TEST_F(CommandLineTest, UpAndDownBrowseTheHistoryWithoutHints) {
    key(Qt::Key_Up);  // an empty history leaves the field as it is
    EXPECT_EQ(line->text(), "");
    line->setText("abc");
    key(Qt::Key_Up);
    EXPECT_EQ(line->text(), "abc");

    for (const char* e : {"L", "PL", "M"}) line->remember(e);
    line->setText("dra");
    key(Qt::Key_Up);
    EXPECT_EQ(line->text(), "M");
    EXPECT_EQ(line->cursorPosition(), 1);
    EXPECT_FALSE(line->hasSelectedText());
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(line->text(), "L");
    key(Qt::Key_Up);  // stays at the oldest
    EXPECT_EQ(line->text(), "L");
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(line->text(), "M");
    key(Qt::Key_Down);  // past the newest: the text typed before browsing
    EXPECT_EQ(line->text(), "dra");
    EXPECT_FALSE(line->hints_visible());

    // A step hides a shown list; with hints the arrows move through them.
    line->clear();
    type("l");
    ASSERT_TRUE(line->hints_visible());
    line->history_step(true);
    EXPECT_FALSE(line->hints_visible());
    EXPECT_EQ(line->text(), "M");
}

TEST_F(CommandLineTest, TheHistoryKeepsTheNewestDistinctEntries) {
    for (int i = 0; i < 130; ++i) line->remember(QString("C%1").arg(i));
    line->remember("C100");  // a repeat moves to the newest place
    const auto& items = line->history.items();
    ASSERT_EQ(items.size(), 100u);
    EXPECT_EQ(items.front(), "C30");
    EXPECT_EQ(items.back(), "C100");
    EXPECT_EQ(items[items.size() - 2], "C129");
    line->history_step(true);
    EXPECT_EQ(line->text(), "C100");
}

TEST_F(CommandLineTest, TheDrawingsKeysPassWhileTheFieldIsEmpty) {
    const std::vector<std::pair<int, Qt::KeyboardModifiers>> keys{
        {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_X, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_A, Qt::ControlModifier}};
    for (const auto& [k, m] : keys) {
        line->clear();
        QKeyEvent empty(QEvent::ShortcutOverride, k, m);
        empty.ignore();
        QApplication::sendEvent(line, &empty);
        EXPECT_FALSE(empty.isAccepted()) << k;
        line->setText("abc");
        QKeyEvent typed(QEvent::ShortcutOverride, k, m);
        typed.ignore();
        QApplication::sendEvent(line, &typed);
        EXPECT_TRUE(typed.isAccepted()) << k;
    }
    // Other keys are the field's as always.
    line->clear();
    QKeyEvent home(QEvent::ShortcutOverride, Qt::Key_Home, Qt::NoModifier);
    home.ignore();
    QApplication::sendEvent(line, &home);
    EXPECT_TRUE(home.isAccepted());
}

TEST_F(CommandLineTest, DeleteInAnEmptyFieldDeletesTheSelection) {
    const int a = add_line();
    const int b = add_line();
    QStringList prompts;
    QObject::connect(c, &canvas::Canvas::prompt, [&](const QString& t) { prompts << t; });
    c->set_selection({a, b});
    line->setText("ab");
    line->setCursorPosition(0);
    key(Qt::Key_Delete);
    EXPECT_EQ(line->text(), "b");  // with text it deletes a character
    EXPECT_EQ(doc.entities.size(), 2u);
    line->clear();
    key(Qt::Key_Delete);
    EXPECT_EQ(doc.entities.size(), 0u);
    EXPECT_TRUE(c->selected.empty());
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(prompts, QStringList{"Usunięto obiektów: 2"});
    undo.undo();
    EXPECT_EQ(doc.entities.size(), 2u);
    // Without a selection: nothing, and nothing said.
    key(Qt::Key_Delete);
    EXPECT_EQ(doc.entities.size(), 2u);
    EXPECT_EQ(prompts.size(), 1);
}

TEST_F(CommandLineTest, DraftingAidKeysReachTheCanvas) {
    const bool osnap = c->aids.osnap;
    const bool ortho = c->aids.ortho;
    const bool polar = c->aids.polar;
    const bool otrack = c->aids.otrack;
    const bool dyn = c->aids.dyn;
    line->setText("12");
    for (int k : {Qt::Key_F3, Qt::Key_F8, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12}) key(k);
    EXPECT_NE(c->aids.osnap, osnap);
    EXPECT_NE(c->aids.ortho, ortho);
    EXPECT_NE(c->aids.polar, polar);
    EXPECT_NE(c->aids.otrack, otrack);
    EXPECT_NE(c->aids.dyn, dyn);
    EXPECT_EQ(line->text(), "12");
    EXPECT_TRUE(line->hasFocus());
}

TEST_F(CommandLineTest, LosingTheFocusHidesTheHints) {
    type("l");
    ASSERT_TRUE(line->hints_visible());
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(line, &out);
    EXPECT_FALSE(line->hints_visible());
}

}  // namespace
}  // namespace vm
