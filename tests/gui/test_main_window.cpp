// The main window's document tabs: creation and numbering, closing (the last
// tab never goes), the unsaved-changes question, switching and wrapping, the
// search for an open file, the tab bar's menu and widths, and opening a file
// into a tab. Run offscreen; message boxes are answered by a timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/model/entities.h"
#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "engine/commands/entity_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/help_line.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/program_start.h"
#include "support/data_folder.h"
#include "support/paths.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// Drives a real main window through its public methods, its actions and hand-made events, then
// compares the tab list, the tab bar, the canvas stack, the undo group and the prompt line, which
// must agree on the active tab. The fixture gives each test a fresh window with its settings in a
// temporary folder. Questions about unsaved changes are answered from a list in TestWindow, while
// real message boxes are pressed by BoxAnswer, which has to exist before the call that opens the
// box. Files are opened with open_file() and then finish_reads(), and only after both is the
// result looked at. The remaining tests check the start-up texts, the display check and the icon
// search without a window.
QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The window with the unsaved-changes question answered from a list, each
// question recorded with the tab it was asked for.
class TestWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    // Used up from the front, one for each question. With none left the answer is a refusal, so an
    // unexpected question keeps its tab open and the test notices.
    std::deque<bool> answers;
    std::vector<QString> asked;
    // Set to let the real message box come up; a BoxAnswer must then be waiting, or the box would
    // block the test.
    bool use_box = false;

protected:
    // A clean stack passes without being recorded, so `asked` holds only the questions a user
    // would have seen. True means that the tab may go.
    bool confirm_discard(DocTab& t) override {
        if (use_box) return MainWindow::confirm_discard(t);
        if (t.undo()->isClean()) return true;
        asked.push_back(t.title());
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Presses `button` in the next modal message box and keeps its title and text.
class BoxAnswer {
public:
    // Make it before the call that opens the box. That call does not return until the box is
    // closed, so the press has to come from a timer that runs inside the box's own event loop.
    explicit BoxAnswer(QMessageBox::StandardButton button) : seen_(std::make_shared<Seen>()) {
        answer(seen_, button, 200);
    }
    QString title() const { return seen_->title; }
    QString text() const { return seen_->text; }

private:
    // Held by a shared pointer which the timer's callback copies, so a callback that fires after
    // the BoxAnswer has gone still writes into living memory.
    struct Seen {
        QString title, text;
    };
    // Looks for a box every 10 ms and sets a new single-shot timer while there is none. With 200
    // tries it gives up after about two seconds, leaving title and text empty, so that a box that
    // never came fails the comparison of its title.
    static void answer(std::shared_ptr<Seen> seen, QMessageBox::StandardButton button, int tries) {
        QTimer::singleShot(10, [seen, button, tries] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                if (tries > 0) answer(seen, button, tries - 1);
                return;
            }
            // Title and text are read before the click, because the click ends the box and its
            // caller may destroy it at once.
            seen->title = box->windowTitle();
            seen->text = box->text();
            box->button(button)->click();
        });
    }
    std::shared_ptr<Seen> seen_;
};

// Pushes one real command, a line from (0, 0) to (10, 5), through the tab's undo stack. The
// drawing thereby gains content and the stack stops being clean, just as after a user's edit.
void dirty(DocTab* t) {
    qt_undo::push(*t->undo(), std::make_unique<AddEntitiesCmd>(
                                  t->doc(), std::vector<EntityPtr>{std::make_shared<Line>(Pt{0, 0}, Pt{10, 5})}));
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the window is made: a changed path does not affect QSettings objects
        // that already exist, and the window would then use the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((data_.path() / "config").string()));
        w = std::make_unique<TestWindow>();
    }
    void TearDown() override {
        // The window goes first, while its data folder still stands. Objects marked with
        // deleteLater() would otherwise wait for an event loop, so their deletion is forced here
        // and nothing is carried into the next test.
        w.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList tab_texts() const {
        QStringList out;
        for (int i = 0; i < w->doc_bar().count(); ++i) out << w->doc_bar().tabText(i);
        return out;
    }
    fs::path plate() const { return fs::path(test::source_dir()) / "examples" / "plate.dxf"; }

    // Declared before the window so that it is destroyed after it, even when TearDown() has not
    // reset the window.
    test::ScopedDataFolder data_;
    std::unique_ptr<TestWindow> w;
};

TEST_F(MainWindowTest, StartsWithOneEmptyDrawingNumberedOne) {
    ASSERT_EQ(w->doc_tabs().size(), 1u);
    DocTab* t = w->tab();
    EXPECT_EQ(t->title(), "Nowy 1");
    EXPECT_TRUE(t->is_pristine());
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 1"});
    EXPECT_EQ(w->doc_bar().tabToolTip(0), "Nowy rysunek — jeszcze nie zapisany");
    EXPECT_EQ(t->parts_info, "Kliknij „Wykryj detale”.");
    EXPECT_EQ(w->prompt_line().text(), qstr(canvas::HELP));
    EXPECT_EQ(w->canvas_stack().count(), 1);
    EXPECT_EQ(w->canvas_stack().currentWidget(), t->canvas());
    // The undo group must follow the active tab, or undo would act on a drawing that is not in
    // view.
    EXPECT_EQ(w->undo_group().activeStack(), t->undo());
    EXPECT_EQ(w->size(), QSize(WINDOW_W, WINDOW_H));
    // "Nowy 1 — Vellomar 0.53 — Halvern" with the identity the program sets.
    EXPECT_EQ(w->windowTitle(),
              "Nowy 1 — Vellomar " + QString::fromStdString(app_config::app_version()) + " — Halvern");
    EXPECT_EQ(w->new_tab_button().text(), "+");
    EXPECT_EQ(w->new_tab_button().toolTip(), "Nowy rysunek (Ctrl+N)");
    EXPECT_EQ(w->settings().organizationName(), "Halvern");
    EXPECT_EQ(w->settings().applicationName(), "Ostranvelde");
}

TEST_F(MainWindowTest, TabNumbersAreNeverReused) {
    w->new_file();
    DocTab* third = w->new_file();
    EXPECT_EQ(tab_texts(), (QStringList{"Nowy 1", "Nowy 2", "Nowy 3"}));
    EXPECT_EQ(w->tab(), third);
    EXPECT_EQ(w->undo_group().activeStack(), third->undo());
    ASSERT_TRUE(w->close_tab(1));
    w->new_file();
    // Two tabs are left after the close, yet the new one is 4: the number comes from a running
    // count and not from how many tabs are open.
    EXPECT_EQ(tab_texts(), (QStringList{"Nowy 1", "Nowy 3", "Nowy 4"}));
    // Every tab's stack is in the group, the closed one no more.
    EXPECT_EQ(w->undo_group().stacks().size(), 3);
    EXPECT_EQ(w->canvas_stack().count(), 3);
}

TEST_F(MainWindowTest, TheLastTabNeverGoes) {
    DocTab* first = w->tab();
    // Pristine: kept, and the answer is yes.
    EXPECT_TRUE(w->close_tab());
    EXPECT_EQ(w->tab(), first);
    EXPECT_EQ(w->doc_tabs().size(), 1u);
    // With content (saved, so no question): replaced by the next new drawing.
    dirty(first);
    // Marks the stack as saved while its command stays on it. The tab is then not pristine, but
    // there is nothing to ask about, which separates the replacement from the question.
    first->undo()->setClean();
    EXPECT_TRUE(w->close_tab());
    ASSERT_EQ(w->doc_tabs().size(), 1u);
    EXPECT_NE(w->tab(), first);
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 2"});
    EXPECT_TRUE(w->asked.empty());
    // An index outside the list.
    EXPECT_FALSE(w->close_tab(1));
    EXPECT_FALSE(w->close_tab(-1));
}

TEST_F(MainWindowTest, UnsavedChangesAreAskedAboutAndARefusalKeepsTheTab) {
    DocTab* a = w->tab();
    dirty(a);
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 1 *"});
    EXPECT_TRUE(w->windowTitle().startsWith("Nowy 1 * — Vellomar "));
    DocTab* b = w->new_file();
    ASSERT_EQ(w->tab(), b);
    // Tab 0 is closed while b is the active one, so the switch to a can only come from the
    // question itself.
    w->answers = {false};
    EXPECT_FALSE(w->close_tab(0));
    // Asked with the tab made current; it stays current and open.
    EXPECT_EQ(w->asked, std::vector<QString>{"Nowy 1"});
    EXPECT_EQ(w->tab(), a);
    EXPECT_EQ(w->doc_tabs().size(), 2u);
    w->answers = {true};
    EXPECT_TRUE(w->close_tab(0));
    EXPECT_EQ(w->doc_tabs(), std::vector<DocTab*>{b});
    EXPECT_EQ(w->tab(), b);
}

TEST_F(MainWindowTest, TheQuestionBoxOffersDiscardAndCancel) {
    w->use_box = true;
    dirty(w->tab());
    {
        // A fresh BoxAnswer for each close, since one presses a button only once.
        BoxAnswer box(QMessageBox::Cancel);
        EXPECT_FALSE(w->close_tab());
        EXPECT_EQ(box.title(), "Niezapisane zmiany");
        EXPECT_EQ(box.text(), "Rysunek „Nowy 1” ma niezapisane zmiany. Zapisać je jako DXF?");
    }
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 1 *"});
    {
        BoxAnswer box(QMessageBox::Discard);
        EXPECT_TRUE(w->close_tab());
    }
    // The discarded drawing was the last tab, so a new one with the next number took its place.
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 2"});
}

TEST_F(MainWindowTest, ClosingTheOthersStopsAtTheFirstRefusal) {
    DocTab* a = w->tab();
    DocTab* b = w->new_file();
    DocTab* c = w->new_file();
    DocTab* d = w->new_file();
    dirty(b);
    dirty(c);
    (void)a;
    // One refusal is enough for b. An emptied list would refuse c as well, so it is the record in
    // `asked` that proves c was never reached.
    w->answers = {false};
    // Index 3 is d, the tab to keep; the others are taken from the left.
    w->close_other_tabs(3);
    // a closed without a question, b refused, c never reached.
    EXPECT_EQ(w->asked, std::vector<QString>{"Nowy 2"});
    EXPECT_EQ(w->doc_tabs(), (std::vector<DocTab*>{b, c, d}));
    EXPECT_EQ(w->tab(), b);
}

TEST_F(MainWindowTest, ClosingTheActiveTabActivatesTheOneAtItsPlaceOrTheLast) {
    DocTab* a = w->tab();
    DocTab* b = w->new_file();
    DocTab* c = w->new_file();
    // With b at index 1 closed, c moves to index 1 and becomes active. Closing c then leaves no
    // tab at that index, so the last one, a, is taken.
    w->doc_bar().setCurrentIndex(1);
    ASSERT_EQ(w->tab(), b);
    EXPECT_TRUE(w->close_tab());
    EXPECT_EQ(w->tab(), c);
    EXPECT_EQ(w->canvas_stack().currentWidget(), c->canvas());
    EXPECT_TRUE(w->close_tab());
    EXPECT_EQ(w->tab(), a);
    EXPECT_EQ(w->undo_group().activeStack(), a->undo());
    // Closed tabs go once control is back in the event loop.
    QPointer<DocTab> gone = b;
    // The closed tab is only marked for deletion until now, which is why a guarded pointer could
    // still be made from b. Handling the deferred deletes does the event loop's part, and the
    // pointer turns null once the tab is destroyed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(MainWindowTest, NextTabWrapsBothWays) {
    w->next_tab(1);  // one tab: nothing
    DocTab* a = w->tab();
    EXPECT_EQ(w->tab(), a);
    DocTab* b = w->new_file();
    DocTab* c = w->new_file();
    // The new tab c is active at index 2, so one step forward wraps to 0, one step back wraps to 2
    // again, and a further step back reaches 1.
    w->next_tab(1);
    EXPECT_EQ(w->tab(), a);
    w->next_tab(-1);
    EXPECT_EQ(w->tab(), c);
    w->next_tab(-1);
    EXPECT_EQ(w->tab(), b);
    // The actions carry the shortcuts of the tab operations.
    EXPECT_EQ(w->acts().a_next_tab->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Tab));
    EXPECT_EQ(w->acts().a_close_tab->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(w->acts().a_new->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(w->acts().a_quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Started from b at index 1, so the action ends at a without wrapping.
    w->acts().a_prev_tab->trigger();
    EXPECT_EQ(w->tab(), a);
}

TEST_F(MainWindowTest, SwitchingTabsCancelsTheRunningCommandSilently) {
    DocTab* a = w->tab();
    // Naming a tool is enough to make the canvas busy; no click or typed command is needed.
    a->canvas()->cmd.tool = "dim";  // a command waiting for its points
    ASSERT_FALSE(a->canvas()->idle());
    w->new_file();
    EXPECT_TRUE(a->canvas()->idle());
    EXPECT_EQ(w->prompt_line().text(), qstr(canvas::HELP));
}

TEST_F(MainWindowTest, PromptsOfAnInactiveCanvasAreNotShown) {
    DocTab* a = w->tab();
    DocTab* b = w->new_file();
    // The signal is emitted on the canvas directly. Both canvases stay connected to the window or
    // not as it sees fit; what counts is that only the active one's text appears.
    emit a->canvas()->prompt("z nieaktywnej");
    EXPECT_EQ(w->prompt_line().text(), qstr(canvas::HELP));
    emit b->canvas()->prompt("z aktywnej");
    EXPECT_EQ(w->prompt_line().text(), "z aktywnej");
    EXPECT_TRUE(w->prompt_line().toolTip().isEmpty());
    // One character over the limit, the shortest text that must also be given as a tooltip. The
    // short prompt before it leaves the tooltip empty.
    const QString long_text(MainWindow::PROMPT_TIP_LEN + 1, QChar('x'));
    emit b->canvas()->prompt(long_text);
    EXPECT_EQ(w->prompt_line().toolTip(), long_text);
}

TEST_F(MainWindowTest, ATabIsNoLongerPristineOnceACommandWasPushedEvenIfUndone) {
    DocTab* t = w->tab();
    dirty(t);
    t->undo()->undo();
    EXPECT_TRUE(t->doc().entities.empty());
    // The drawing is empty again, but the undone command can still be redone. Were the tab taken
    // for pristine, the next opened file would be read into it and replace that work.
    EXPECT_FALSE(t->is_pristine());
    EXPECT_EQ(t->gen, 2);  // one step each way
}

TEST_F(MainWindowTest, FindsAnOpenFileBySavedSourceOrImagePath) {
    DocTab* a = w->tab();
    DocTab* b = w->new_file();
    DocTab* c = w->new_file();
    const fs::path dir = data_.path();
    // Each tab gets its path in a different field: where it saves to, where it was read from, and
    // the image under it.
    a->save_path = dir / "zapis.dxf";
    b->doc().file_path = (dir / "zrodlo.dxf").string();
    c->image_path = dir / "obraz.png";
    // Neither the folder "sub" nor the file exists, so the match has to come from resolving ".."
    // in the path and not from comparing files on the disk.
    EXPECT_EQ(w->find_open(dir / "sub" / ".." / "zapis.dxf"), a);
    EXPECT_EQ(w->find_open(dir / "zrodlo.dxf"), b);
    EXPECT_EQ(w->find_open(dir / "obraz.png"), c);
    EXPECT_EQ(w->find_open(dir / "inny.dxf"), nullptr);
    // Titles follow the paths.
    EXPECT_EQ(a->title(), "zapis.dxf");
    EXPECT_EQ(c->title(), "obraz.png (podkład)");
    // Read from one file and saved as another (Save As), or an image drawn
    // over and saved: the tab is open on the file it saves to; the others
    // open in tabs of their own.
    b->save_path = dir / "kopia.dxf";
    c->save_path = dir / "obrys.dxf";
    EXPECT_EQ(w->find_open(dir / "kopia.dxf"), b);
    EXPECT_EQ(w->find_open(dir / "obrys.dxf"), c);
    // A save path takes precedence over both other fields. Matching the source as well would bring
    // forward a tab that no longer writes to that file.
    EXPECT_EQ(w->find_open(dir / "zrodlo.dxf"), nullptr);
    EXPECT_EQ(w->find_open(dir / "obraz.png"), nullptr);
    EXPECT_EQ(b->title(), "kopia.dxf");
}

// The size hint is protected in the bar; the using declaration makes it callable from the test.
class OpenBar : public DocTabBar {
public:
    using DocTabBar::tabSizeHint;
};

TEST(DocTabBarTest, TabsAreWideEnoughForTheirBoldTextAndTheCross) {
    OpenBar bar;
    QFont bold = bar.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    bar.addTab("a.dxf");
    const int want = fm.horizontalAdvance("a.dxf") + DocTabBar::TEXT_EXTRA;
    // Keeps the first case below the cap, so that it tests the width of the text and not the
    // limit.
    ASSERT_LT(want, DocTabBar::MAX_WIDTH);
    EXPECT_GE(bar.tabSizeHint(0).width(), want);
    // The bold width is capped; the toolkit's own width stays when larger.
    bar.addTab(QString(60, QChar('m')));
    // Sixty wide letters are meant to go past the cap. Only a lower bound is checked, as the
    // toolkit's own hint may be larger.
    EXPECT_GE(bar.tabSizeHint(1).width(), DocTabBar::MAX_WIDTH);
}

TEST_F(MainWindowTest, AMiddleClickOnATabClosesIt) {
    w->show();
    w->new_file();
    DocTabBar& bar = w->doc_bar();
    // The tab at index 0 is not the active one, so the test also shows that the click closes the
    // tab under the pointer and not the current one.
    const QPoint at = bar.tabRect(0).center();
    // Only the release is sent, with no press before it: the closing depends on the release. The
    // button is named as the cause, while the set of buttons still held is empty, as in a real
    // release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar.mapToGlobal(at), Qt::MiddleButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&bar, &release);
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 2"});
}

TEST_F(MainWindowTest, TheTabBarMenuFollowsWhereItIsOpened) {
    w->show();
    // Flattens a menu into strings, with "-" for a separator and " (off)" for a disabled entry, so
    // that a single comparison covers order, grouping and state.
    auto texts = [](QMenu& m) {
        QStringList out;
        for (QAction* a : m.actions()) out << (a->isSeparator() ? "-" : a->text() + (a->isEnabled() ? "" : " (off)"));
        return out;
    };
    DocTabBar& bar = w->doc_bar();
    // Fifty pixels past the right edge of the bar, where there can be no tab, so only the entry
    // that needs none is offered.
    auto outside = w->doc_bar_menu(QPoint(bar.width() + 50, 5));
    EXPECT_EQ(texts(*outside), QStringList{"Nowy rysunek\tCtrl+N"});
    auto on_tab = w->doc_bar_menu(bar.tabRect(0).center());
    EXPECT_EQ(texts(*on_tab), (QStringList{"Nowy rysunek\tCtrl+N", "-", "Zamknij\tCtrl+W", "Zamknij pozostałe (off)"}));
    // The path brings the two file entries, and the second tab enables closing the others, which
    // was off with a single tab.
    w->tab()->save_path = data_.path() / "rys.dxf";
    w->new_file();
    auto with_path = w->doc_bar_menu(bar.tabRect(0).center());
    EXPECT_EQ(texts(*with_path), (QStringList{"Nowy rysunek\tCtrl+N", "-", "Zamknij\tCtrl+W", "Zamknij pozostałe", "-",
                                              "Kopiuj ścieżkę", "Pokaż w folderze"}));
}

TEST_F(MainWindowTest, AFileOpensIntoThePristineTabFittedWithTheReportInThePromptLine) {
    w->show();
    DocTab* first = w->tab();
    w->open_file(plate());
    w->finish_reads();
    ASSERT_EQ(w->doc_tabs().size(), 1u);
    EXPECT_EQ(w->tab(), first);
    EXPECT_EQ(tab_texts(), QStringList{"plate.dxf"});
    EXPECT_EQ(w->doc_bar().tabToolTip(0), QString::fromStdString(plate().string()));
    EXPECT_TRUE(w->prompt_line().text().startsWith("Wczytano 12 obiektów")) << w->prompt_line().text().toStdString();
    EXPECT_EQ(first->doc().entities.size(), 12u);
    // Reading a file is not an undo step: an undo right after opening must not empty the drawing,
    // and the tab can be closed without a question.
    EXPECT_EQ(first->undo()->count(), 0);
    EXPECT_TRUE(first->undo()->isClean());
    EXPECT_EQ(first->save_version, std::optional<std::string>("R2000"));
    EXPECT_EQ(w->settings().value("last_dir").toString(), QString::fromStdString(plate().parent_path().string()));
    // Fitted: the drawing's box lies inside the canvas and fills one side of it.
    const auto b = first->doc().bounds();
    ASSERT_TRUE(b);
    const QPointF lo = first->canvas()->to_screen({b->xmin, b->ymin});
    const QPointF hi = first->canvas()->to_screen({b->xmax, b->ymax});
    // Normalized because an axis may run the other way on the screen than in the drawing, which
    // would give the rectangle a negative side.
    const QRectF r = QRectF(lo, hi).normalized();
    // One pixel of slack on each side for rounding.
    EXPECT_TRUE(QRectF(first->canvas()->rect()).adjusted(-1, -1, 1, 1).contains(r));
    // The larger ratio decides, since the drawing keeps its proportions: one that takes 0.9 of the
    // width and 0.4 of the height counts as fitted.
    EXPECT_GT(std::max(r.width() / first->canvas()->width(), r.height() / first->canvas()->height()), 0.8);

    // Again: the tab comes to the front, nothing is read.
    w->new_file();
    // The new empty tab is active and pristine, so it could have taken the file. That there are
    // still two tabs, with the first one in front, shows that the open file was found before a tab
    // was chosen.
    w->open_file(plate());
    w->finish_reads();
    EXPECT_EQ(w->tab(), first);
    EXPECT_EQ(w->doc_tabs().size(), 2u);
    EXPECT_EQ(w->statusBar()->currentMessage(), "Plik jest już otwarty: plate.dxf");
}

TEST_F(MainWindowTest, AFileOpensIntoANewTabWhenTheActiveOneHasADrawing) {
    // With a command pushed the tab is not pristine, so the file must not be read into it.
    dirty(w->tab());
    w->open_file(plate());
    w->finish_reads();
    EXPECT_EQ(tab_texts(), (QStringList{"Nowy 1 *", "plate.dxf"}));
    EXPECT_EQ(w->tab(), w->doc_tabs()[1]);
}

TEST_F(MainWindowTest, AnUnreadableFileChangesNoTab) {
    const fs::path bad = data_.path() / "zepsuty.dxf";
    std::ofstream{bad};  // empty: no DXF at all
    // Set up before the file is opened, so that the box is answered whichever of the two calls
    // brings it up.
    BoxAnswer box(QMessageBox::Ok);
    w->open_file(bad);
    w->finish_reads();
    EXPECT_EQ(box.title(), "Błąd odczytu");
    EXPECT_TRUE(box.text().startsWith("Nie udało się wczytać pliku:\n" + QString::fromStdString(bad.string()) + "\n\n"))
        << box.text().toStdString();
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 1"});
    EXPECT_TRUE(w->tab()->is_pristine());
    EXPECT_EQ(w->prompt_line().text(), qstr(canvas::HELP));
}

TEST_F(MainWindowTest, LoggedErrorsCarryTheActiveTabsState) {
    // Nothing is passed in: the text describes the window's active tab. Here no tool is running,
    // so the tool's part is left out altogether.
    EXPECT_EQ(errlog::context_text(), "plik: (nowy) · obiektów: 0 · zaznaczonych: 0");
    w->open_file(plate());
    w->finish_reads();
    canvas::Canvas& c = w->canvas();
    // The tool, its stage and the selection are set by hand, each one ending up as a part of the
    // text below.
    c.cmd.tool = "dim";
    c.cmd.tool_stage = 1;
    c.set_selection({1, 2});
    EXPECT_EQ(errlog::context_text(), "plik: plate.dxf · obiektów: 12 · narzędzie: dim (etap 1) · zaznaczonych: 2");
    // The recovery after an uncaught error stops the command and says so.
    w->recover_after_error();
    EXPECT_TRUE(c.idle());
    EXPECT_EQ(w->prompt_line().text(), qstr(MainWindow::RECOVERED));
    // A window that is gone adds nothing.
    w.reset();
    EXPECT_EQ(errlog::context_text(), "");
}

TEST_F(MainWindowTest, ADwgFileGetsTheAdviceAndOpensNothing) {
    BoxAnswer box(QMessageBox::Ok);
    // No such file is made, and the ending is in capitals. The advice thus has to come from the
    // name alone, whatever its case, before any attempt to read; otherwise the box would be the
    // one for a read error.
    w->open_file(data_.path() / "rysunek.DWG");
    w->finish_reads();
    EXPECT_EQ(box.title(), "DWG");
    EXPECT_TRUE(box.text().startsWith("DWG nie jest obsługiwany"));
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 1"});
}

TEST(ProgramStartTexts, TheFailureBoxNamesTheLogAndTheMaker) {
    EXPECT_EQ(program_start::start_failure_text("/tmp/x/vellomar_log.txt"),
              "Program nie mógł się uruchomić.\n\nOpis błędu zapisano w pliku:\n/tmp/x/vellomar_log.txt\n\n"
              "Wyślij ten plik do Halvern (www.halvern.pl → Kontakt).");
    EXPECT_EQ(program_start::closing_line(0), "Zamknięcie programu (błędów w sesji: 0)");
    EXPECT_EQ(program_start::closing_line(12), "Zamknięcie programu (błędów w sesji: 12)");
}

TEST(ProgramStartTexts, TheDisplayCheckLooksForADisplayOrAChosenPlatform) {
    struct Case {
        const char* name;
        const char* value;
        bool missing;
    };
    // Static because the lambda below must capture nothing: only then does the + turn it into a
    // plain function pointer. The loop changes these two to feed it the next case.
    static const char* current_name = nullptr;
    static const char* current_value = nullptr;
    auto env = [](const char* n) -> std::optional<std::string> {
        if (current_name && std::string(n) == current_name) return std::string(current_value);
        return std::nullopt;
    };
    // Each case sets at most one variable and every other name reads as unset. An empty DISPLAY
    // counts as no display, just like a missing one.
    for (const Case& c : {Case{nullptr, nullptr, true}, Case{"DISPLAY", ":0", false}, Case{"DISPLAY", "", true},
                          Case{"WAYLAND_DISPLAY", "wayland-0", false}, Case{"QT_QPA_PLATFORM", "offscreen", false}}) {
        current_name = c.name;
        current_value = c.value;
        EXPECT_EQ(program_start::missing_display(+env).has_value(), c.missing) << (c.name ? c.name : "(none)");
    }
}

TEST(ProgramStartTexts, TheIconIsTheIcoFileElseThePng) {
    const test::TempFolder tmp;
    // The folder is filled step by step: with nothing there is no icon, with the PNG alone it is
    // taken, and once the ICO stands beside it the ICO wins.
    EXPECT_FALSE(program_start::icon_file(tmp.path()));
    fs::create_directories(tmp.path() / "assets");
    std::ofstream(tmp.path() / "assets" / "app_icon.png") << "x";
    EXPECT_EQ(program_start::icon_file(tmp.path()), tmp.path() / "assets" / "app_icon.png");
    std::ofstream(tmp.path() / "assets" / "app_icon.ico") << "x";
    EXPECT_EQ(program_start::icon_file(tmp.path()), tmp.path() / "assets" / "app_icon.ico");
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// A data folder that kept nothing at the start (here a FIFO in the log's
// place, which never blocks the write) is said once, in the prompt line;
// a log written again clears the note for later windows.
TEST(MainWindowDataFolder, AFolderThatKeepsNothingIsSaidInThePromptLine) {
    const test::ScopedDataFolder data;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((data.path() / "config").string()));
    // Asked for only after the scoped folder is in place, so that the path lies inside it and the
    // user's own log is left alone.
    const fs::path log = errlog::log_path();
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    // This failed write has to come before the window is made, because the window takes up the
    // note as it starts.
    EXPECT_FALSE(errlog::log_write("Uruchomienie programu"));
    {
        // In a scope of its own, so that this window is gone before the log is mended and the
        // second one starts afresh.
        MainWindow w;
        EXPECT_TRUE(w.prompt_line().text().startsWith(
            qstr("Folder danych „" + data.path().string() + "” nie przyjmuje zapisu")))
            << w.prompt_line().text().toStdString();
    }
    // With the FIFO out of the way, the next write can create an ordinary log file.
    fs::remove(log);
    EXPECT_TRUE(errlog::log_write("Uruchomienie programu"));
    MainWindow w;
    EXPECT_EQ(w.prompt_line().text(), qstr(canvas::HELP));
}

}  // namespace
}  // namespace vm
