// The window while a file is read on a thread of its own: held by the
// test's latch (the fault switch slow-read's), the read leaves the window
// answering (a key typed, a repaint, a timer's ticks all come while it
// runs), shows "Wczytywanie plate.dxf… N %" with "Przerwij" beside it, and
// ends with the drawing a read on the window's thread gave. Esc and the
// button stop it and leave nothing; a tab's reads wait in order; closing
// the tab or the window stops them, a close called off lets them run on;
// the refusals a file's size decides come without reading it. A read that
// ends while a dialog or a menu is open waits for it to close, and a flow
// that asked something acts on the tab it asked about, whatever tab a read
// brought to the front meanwhile.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "core/model/dimension.h"
#include "fileio/import_dispatch.h"
#include "gui/cmdline/command_line.h"
#include "gui/dialogs/dimstyle_dialog.h"
#include "gui/dialogs/file_browser.h"
#include "gui/dialogs/leader_dialog.h"
#include "gui/dialogs/pdf_dialog.h"
#include "gui/dialogs/text_dialog.h"
#include "gui/mainwindow/file_reads.h"
#include "gui/mainwindow/window_fixture.h"
#include "gui/reading/file_read.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;

// Counts the paints of a widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(o, e);
    }
};

class WindowReads : public FileFlowsTest {
protected:
    void TearDown() override {
        reading::testing::hold_reads(false);
        FileFlowsTest::TearDown();
    }
    // The event loop runs until `done` or the read has ended.
    void loop_until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!done() && w->reads().busy() && std::chrono::steady_clock::now() < end)
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    QPushButton& stop_button() { return w->reads().stop_button(); }
};

// Every entity's state and the layers, in the drawing's order.
nlohmann::ordered_json contents(const Document& d) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (const EntityMap::ConstRef e : d.entities)
        j.push_back({std::string(e->type()), e->id, e->layer, e->state_json()});
    for (const Layer& l : d.layers) j.push_back({"layer", l.name, l.visible});
    return j;
}

TEST_F(WindowReads, ASlowReadLeavesTheWindowAnsweringAndEndsWithTheDrawingAReadGaveBefore) {
    // The read waits at the test's latch until everything below is seen.
    reading::testing::hold_reads(true);
    const fs::path p = plate_copy();
    PaintCount paints(&w->canvas());
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&ticks] { ++ticks; });
    probe.start(10);

    w->open_file(p);
    ASSERT_TRUE(w->reads().busy());
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 1"}) << "no tab before the file is read";
    EXPECT_TRUE(prompt().startsWith("Wczytywanie plate.dxf… ")) << prompt().toStdString();
    EXPECT_TRUE(prompt().endsWith(" %")) << prompt().toStdString();
    EXPECT_TRUE(stop_button().isVisible());

    // A key typed into the command line is taken while the file is read.
    QApplication::postEvent(&w->command_line(), new QKeyEvent(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l"));
    loop_until([&] { return w->command_line().text() == "l"; });
    EXPECT_EQ(w->command_line().text(), "l");
    EXPECT_TRUE(w->reads().busy()) << "answered during the read";
    // A repaint asked for is painted while it runs.
    const int before = paints.paints;
    w->canvas().update();
    loop_until([&] { return paints.paints > before; });
    EXPECT_GT(paints.paints, before);
    EXPECT_TRUE(w->reads().busy());
    // The progress moves in the prompt line: the held read stands at its
    // first tenth.
    loop_until([&] { return prompt() == "Wczytywanie plate.dxf… 10 %"; });
    EXPECT_TRUE(w->reads().busy());
    EXPECT_EQ(prompt(), "Wczytywanie plate.dxf… 10 %");
    // The event loop keeps turning: a timer of 10 ms ticks many times while
    // the file is read.
    loop_until([&] { return ticks > 20; });
    EXPECT_GT(ticks, 20) << "the event loop turned while the file was read";
    EXPECT_TRUE(w->reads().busy());

    reading::testing::hold_reads(false);
    w->finish_reads();
    EXPECT_FALSE(stop_button().isVisible());
    EXPECT_EQ(tab_texts(), QStringList{"plate.dxf"});
    EXPECT_TRUE(shown.empty());
    // The drawing and the report's line are those of a read on this
    // thread, followed by the same rest of the flow.
    const import_dispatch::Imported direct = import_dispatch::import_any(p.string());
    EXPECT_EQ(prompt(), QString::fromStdString(direct.summary()));
    EXPECT_EQ(w->recent_files().recent().front(), p.string());
    const fs::path twin = plate_copy("plate_2.dxf");
    w->new_file();
    w->take_drawing(w->tab(), twin, read_drawing(twin));
    ASSERT_EQ(tab_texts(), (QStringList{"plate.dxf", "plate_2.dxf"}));
    EXPECT_EQ(contents(w->doc_tabs()[0]->doc()), contents(w->doc_tabs()[1]->doc()));
    EXPECT_EQ(w->doc_tabs()[0]->doc().dimscale, w->doc_tabs()[1]->doc().dimscale);
}

TEST_F(WindowReads, EscAndTheStopButtonStopAReadAndLeaveEverythingAsItWas) {
    enum class How { EscOnDrawing, EscInCommandLine, Button };
    const fs::path p = plate_copy();
    // The reads wait at the test's latch until stopped.
    reading::testing::hold_reads(true);
    for (How how : {How::EscOnDrawing, How::EscInCommandLine, How::Button}) {
        SCOPED_TRACE(static_cast<int>(how));
        w->open_file(p);
        ASSERT_TRUE(w->reads().busy());
        if (how == How::EscOnDrawing) QTest::keyClick(&w->canvas(), Qt::Key_Escape);
        if (how == How::EscInCommandLine) QTest::keyClick(&w->command_line(), Qt::Key_Escape);
        if (how == How::Button) stop_button().click();
        w->finish_reads();
        EXPECT_EQ(prompt(), "Przerwano wczytywanie pliku plate.dxf.");
        EXPECT_EQ(tab_texts(), QStringList{"Nowy 1"});
        EXPECT_TRUE(w->doc().entities.empty());
        EXPECT_TRUE(w->tab()->is_pristine());
        EXPECT_TRUE(w->recent_files().recent().empty());
        EXPECT_TRUE(shown.empty()) << "no box";
        EXPECT_FALSE(stop_button().isVisible());
    }
    // Esc while a command runs belongs to the command: the read goes on.
    w->canvas().run("draw:line");
    ASSERT_FALSE(w->canvas().idle());
    w->open_file(p);
    QTest::keyClick(&w->canvas(), Qt::Key_Escape);
    EXPECT_TRUE(w->canvas().idle());
    EXPECT_TRUE(w->reads().busy());
    EXPECT_TRUE(stop_button().isVisible());
    reading::testing::hold_reads(false);
    w->finish_reads();
    EXPECT_EQ(tab_texts(), QStringList{"plate.dxf"});
}

TEST_F(WindowReads, ATabsReadsWaitInOrderAndAnOpenFileIsNotReadTwice) {
    reading::testing::hold_reads(true);
    const fs::path a = plate_copy("a.dxf"), b = plate_copy("b.dxf");
    w->open_file(a);
    w->open_file(b);
    w->open_file(a);  // asked again before it is read
    EXPECT_TRUE(w->reads().reading(w->tab()));
    reading::testing::hold_reads(false);
    w->finish_reads();
    EXPECT_EQ(tab_texts(), (QStringList{"a.dxf", "b.dxf"}));
    EXPECT_EQ(status_text(), "Plik jest już otwarty: a.dxf");
}

TEST_F(WindowReads, ClosingTheTabOrTheWindowStopsItsReadAndOpensNothing) {
    // The reads wait at the test's latch until stopped.
    reading::testing::hold_reads(true);
    w->new_file();
    w->doc_bar().setCurrentIndex(0);
    w->open_file(plate_copy());
    ASSERT_TRUE(w->reads().reading(w->tab()));
    ASSERT_TRUE(w->close_tab());
    EXPECT_FALSE(w->reads().busy()) << "the closed tab's read stopped with it";
    w->finish_reads();
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 2"});

    w->open_file(plate_copy("b.dxf"));
    ASSERT_TRUE(w->reads().busy());
    w->close();
    EXPECT_FALSE(w->reads().busy()) << "stopped and its thread ended before the window went";
    turn();
    EXPECT_EQ(tab_texts(), QStringList{"Nowy 2"});
    EXPECT_TRUE(w->recent_files().recent().empty());
}

TEST_F(WindowReads, ACloseCalledOffLetsTheReadRunOnAndItsFileOpens) {
    // The unsaved drawing's question comes while a file is read for its tab;
    // "Anuluj" keeps the window, the read goes on with its progress shown,
    // and the file opens in a tab of its own. A read that ends while the
    // question is up waits for the answer: no tab changes under it.
    draw_line(w->tab());
    struct Case {
        const char* file;
        bool ends_during_question;
    };
    for (const Case c : {Case{"a.dxf", false}, Case{"b.dxf", true}}) {
        SCOPED_TRACE(c.file);
        const QString name = c.file;
        w->doc_bar().setCurrentIndex(0);
        reading::testing::hold_reads(true);
        w->open_file(plate_copy(c.file));
        ASSERT_TRUE(w->reads().reading(w->tab()));
        const QStringList before = tab_texts();
        QStringList during;
        int asked = 0;
        boxes::testing::set_answerer([&](const boxes::Shown& box) -> boxes::Answer {
            ++asked;
            EXPECT_EQ(box.title, "Niezapisane zmiany");
            if (c.ends_during_question) {
                reading::testing::hold_reads(false);
                const auto end = std::chrono::steady_clock::now() + 30s;
                while (w->reads().held() == 0 && std::chrono::steady_clock::now() < end)
                    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
                EXPECT_EQ(w->reads().held(), 1u) << "the read ended during the question";
            }
            during = tab_texts();
            return QString("cancel");
        });
        EXPECT_FALSE(w->close());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(during, before) << "no tab changed under the question";
        EXPECT_TRUE(w->isVisible());
        if (!c.ends_during_question) {
            EXPECT_TRUE(w->reads().busy()) << "the read runs on";
            EXPECT_TRUE(prompt().startsWith("Wczytywanie " + name + "… ")) << prompt().toStdString();
            EXPECT_TRUE(stop_button().isVisible());
            reading::testing::hold_reads(false);
        }
        w->finish_reads();
        EXPECT_EQ(tab_texts().back(), name);
        EXPECT_EQ(w->tab_index(w->tab()), w->doc_bar().count() - 1) << "the file's tab in front";
        EXPECT_FALSE(w->doc().entities.empty());
        EXPECT_FALSE(prompt().startsWith("Wczytywanie")) << "the prompt moved on: " << prompt().toStdString();
        EXPECT_FALSE(stop_button().isVisible());
        EXPECT_EQ(tab_texts().front(), "Nowy 1 *") << "the drawing asked about stays unsaved";
    }
}

TEST_F(WindowReads, WhatTheFilesSizeRefusesIsRefusedWithoutReadingIt) {
    // Files of gigabytes that hold nothing (sparse): their reading would
    // take long; their size alone refuses them.
    struct Case {
        const char* name;
        std::uintmax_t size;
        const char* says;
    };
    const Case cases[] = {
        {"ogromny.dxf", 5ull << 30, "Plik DXF jest zbyt duży"},
        {"ogromny.nc", 3ull << 30, "Plik jest zbyt duży"},
        {"ogromny.plt", 3ull << 30, "Plik jest zbyt duży"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path f = dir() / c.name;
        { std::ofstream(f, std::ios::binary); }
        fs::resize_file(f, c.size);
        shown.clear();
        w->open_file(f);
        w->finish_reads();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Błąd odczytu");
        EXPECT_TRUE(shown[0].text.contains(c.says)) << shown[0].text.toStdString();
        EXPECT_EQ(tab_texts(), QStringList{"Nowy 1"});
    }
}

// A drawing of `n` lines of its own, written as DXF; its path.
fs::path lines_file(const fs::path& p, int n) {
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i) {
        const std::string x = std::to_string(i);
        s += "0\nLINE\n8\n0\n10\n" + x + "\n20\n0\n11\n" + x + "\n21\n100\n";
    }
    write_file(p, s + "0\nENDSEC\n0\nEOF\n");
    return p;
}

// The objects of a DXF file, as the program's reader finds them.
std::size_t objects_in(const fs::path& f) { return import_dispatch::import_any(f.string()).doc->entities.size(); }

// A flow of the window asks something while a drawing of 7 lines is read
// for the tab that asks, and the read ends before the answer.
class ReadsUnderQuestions : public WindowReads {
protected:
    static constexpr std::size_t READ_LINES = 7;
    // The read of `name` for the active tab, held at the test's latch.
    void read_held(const fs::path& name) {
        reading::testing::hold_reads(true);
        w->open_file(lines_file(dir() / name, static_cast<int>(READ_LINES)));
        ASSERT_TRUE(w->reads().reading(w->tab()));
    }
    // While the question waits: the read let go and waited for until its
    // end has been held back, or handed over; what the tabs were then.
    void end_read() {
        reading::testing::hold_reads(false);
        loop_until([&] { return w->reads().held() > 0; });
        held_during = w->reads().held();
        tabs_during = tab_texts();
        front_during = w->tab();
    }
    // A tab of its own with a line in it (not pristine: the file read for
    // it opens in a new tab), made the active one.
    DocTab* own_tab() {
        DocTab* t = w->new_file();
        add({std::make_shared<Line>(Pt{0, 0}, Pt{50, 20})});
        return t;
    }

    std::size_t held_during = 0;
    QStringList tabs_during;
    DocTab* front_during = nullptr;
};

TEST_F(ReadsUnderQuestions, AReadEndingUnderADialogOrMenuWaitsForItAndTheFlowActsOnItsTab) {
    struct Case {
        const char* what;
        // Arms the flow's answer (which first lets the read end) and runs
        // the flow on the active tab.
        std::function<void()> run;
        // What the flow did, in the tab it was started on.
        std::function<void(DocTab&)> check;
    };
    const auto one_step = [](const char* text) {
        return [text](DocTab& a) {
            ASSERT_EQ(a.undo()->count(), 1);
            EXPECT_EQ(a.undo()->text(0), QString(text));
        };
    };
    const fs::path pdf = dir() / "arkusz.pdf";
    const Case cases[] = {
        {"text",
         [&] {
             auto t = std::make_shared<Text>();
             t->text = "A1";
             t->height = 5;
             t->font = "Arial";
             const int id = add({t})[0];
             when_shown<dialogs::TextDialog>([&](dialogs::TextDialog& d) {
                 end_read();
                 d.findChild<QPlainTextEdit*>()->setPlainText("B2");
                 d.accept();
             });
             w->edit_text(id);
         },
         one_step("Tekst")},
        {"leader",
         [&] {
             auto lead = std::make_shared<Dimension>(DimKind::Leader);
             lead->p1 = {0, 0};
             lead->p2 = {10, 10};
             lead->text = "gr. 3";
             const int id = add({lead})[0];
             when_shown<dialogs::LeaderDialog>([&](dialogs::LeaderDialog& d) {
                 end_read();
                 d.editor().setPlainText("gr. 5");
                 d.accept();
             });
             w->edit_leader(id);
         },
         one_step("Tekst odnośnika")},
        {"dimension style",
         [&] {
             when_shown<dialogs::DimStyleDialog>([&](dialogs::DimStyleDialog& d) {
                 end_read();
                 QDoubleSpinBox* size = d.findChildren<QDoubleSpinBox*>().value(0);
                 EXPECT_NE(size, nullptr);
                 if (size) size->setValue(size->value() + 1.0);
                 d.accept();
             });
             w->open_dimstyle();
         },
         [](DocTab& a) { EXPECT_EQ(a.undo()->count(), 1); }},
        {"PDF and its file",
         [&] {
             when_shown<dialogs::PdfDialog>([&](dialogs::PdfDialog& d) {
                 end_read();
                 d.ch_open()->setChecked(false);
                 d.done(QDialog::Accepted);
             });
             when_shown<dialogs::FileBrowserDialog>([&](dialogs::FileBrowserDialog& d) {
                 EXPECT_EQ(w->reads().held(), 1u) << "still held under the second dialog";
                 d.findChild<QLineEdit*>("name_field")->setText("arkusz");
                 d.navigate(QString::fromStdString(dir().string()));
                 d.findChild<QPushButton*>("btn_primary")->click();
             });
             w->export_pdf_dialog(dialogs::PdfMode::Pdf);
         },
         [&](DocTab&) {
             EXPECT_TRUE(fs::exists(pdf));
             EXPECT_TRUE(prompt().startsWith("PDF zapisany: ")) << prompt().toStdString();
         }},
        {"menu",
         [&] {
             QMenu menu(w.get());
             menu.addAction("Właściwości");
             menu.popup(w->mapToGlobal(QPoint(200, 200)));
             end_read();
             menu.close();
         },
         [](DocTab& a) { EXPECT_EQ(a.undo()->count(), 0); }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        DocTab* a = own_tab();
        const QString file = "b" + QString::number(i) + ".dxf";
        read_held(file.toStdString());
        const QStringList before = tab_texts();
        held_during = 0;
        front_during = nullptr;
        c.run();
        EXPECT_EQ(held_during, 1u) << "the read had ended under the dialog";
        EXPECT_EQ(tabs_during, before) << "no tab changed under the dialog";
        EXPECT_EQ(front_during, a);
        c.check(*a);
        // Once the dialog has gone the file opens, in its own tab, in front.
        w->finish_reads();
        EXPECT_EQ(tab_texts().back(), file);
        ASSERT_EQ(w->tab(), w->doc_tabs().back());
        EXPECT_EQ(w->doc().entities.size(), READ_LINES);
        EXPECT_EQ(w->undo().count(), 0);
    }
}

TEST_F(ReadsUnderQuestions, AnAnswerActsOnTheTabItWasAskedAboutWhateverTabIsInFrontThen) {
    // The boxes are answered here without being shown, so nothing holds the
    // read back: it is handed over while the question waits, its tab comes
    // to the front, and the flow must still act on the tab it asked about.
    std::deque<QString> replies;
    DocTab* front_at_answer = nullptr;
    boxes::testing::set_answerer([&](const boxes::Shown& s) -> boxes::Answer {
        shown.push_back(s);
        reading::testing::hold_reads(false);
        loop_until([] { return false; });
        front_at_answer = w->tab();
        if (replies.empty()) return std::nullopt;
        const QString r = replies.front();
        replies.pop_front();
        return r;
    });
    const std::size_t plate_objects = objects_in(plate_copy("wzor.dxf"));
    struct Case {
        const char* what;
        // Whether the tab asked about is a drawing read from a DXF file.
        bool from_file;
        std::deque<QString> replies;
        std::function<void(DocTab&)> run;
        // What the answers did; `a` is null once the tab has gone.
        std::function<void(DocTab* a, const fs::path& a_file)> check;
    };
    const Case cases[] = {
        {"Ctrl+S, Nadpisz",
         true,
         {"Nadpisz"},
         [&](DocTab&) { w->save(); },
         [&](DocTab* a, const fs::path& a_file) {
             EXPECT_EQ(objects_in(a_file), plate_objects + 1) << "the file holds its own tab's drawing";
             ASSERT_NE(a, nullptr);
             EXPECT_FALSE(a->unsaved());
             EXPECT_EQ(a->title(), QString::fromStdString(a_file.filename().string()));
         }},
        {"Ctrl+W, Zapisz and Nadpisz",
         true,
         {"Zapisz", "Nadpisz"},
         [&](DocTab&) { EXPECT_TRUE(w->close_tab()); },
         [&](DocTab* a, const fs::path& a_file) {
             EXPECT_EQ(objects_in(a_file), plate_objects + 1) << "the file holds its own tab's drawing";
             EXPECT_TRUE(!a || w->tab_index(a) < 0) << "the tab asked about is the one closed";
         }},
        {"layer colour by number",
         false,
         {"3"},
         [&](DocTab&) { w->set_layer_color("0", MainWindow::AskColor::Number); },
         [&](DocTab* a, const fs::path&) {
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->doc().layer_color("0"), 3);
             EXPECT_EQ(a->undo()->count(), 1);
         }},
        {"dimension value",
         false,
         {"=20"},
         [&](DocTab& a) {
             auto lin = std::make_shared<Dimension>(DimKind::Linear);
             lin->p1 = {0, 0};
             lin->p2 = {10, 0};
             lin->loc = {5, 5};
             const int id = a.doc().add(lin);
             a.doc().notify();
             w->edit_entity_text(id);
         },
         [&](DocTab* a, const fs::path&) {
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->undo()->count(), 1);
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path a_file = plate_copy("a" + std::to_string(i) + ".dxf");
        DocTab* a = nullptr;
        if (c.from_file) {
            w->new_file();
            w->open_file(a_file);
            w->finish_reads();
            a = w->tab();
            draw_line(a);
        } else {
            a = own_tab();
        }
        const QPointer<DocTab> asked = a;
        const fs::path b = lines_file(dir() / ("b" + std::to_string(i) + ".dxf"), static_cast<int>(READ_LINES));
        const std::string b_bytes = read_all(b);
        reading::testing::hold_reads(true);
        w->open_file(b);
        replies = c.replies;
        front_at_answer = nullptr;
        c.run(*a);
        EXPECT_NE(front_at_answer, a) << "the read's tab came to the front under the question";
        EXPECT_TRUE(replies.empty()) << "every question asked";
        c.check(asked.data(), a_file);
        // The file read is untouched and open in its own tab, which no
        // answer changed.
        EXPECT_TRUE(read_all(b) == b_bytes);
        DocTab* read = w->find_open(b);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->doc().entities.size(), READ_LINES);
        EXPECT_EQ(read->undo()->count(), 0);
        EXPECT_FALSE(read->unsaved());
    }
}

}  // namespace
}  // namespace vm::test
