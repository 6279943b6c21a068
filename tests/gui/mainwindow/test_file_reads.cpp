// The window while a file is read on a thread of its own: held by the
// test's latch (the fault switch slow-read's), the read leaves the window
// answering (a key typed, a repaint, a timer's ticks all come while it
// runs), shows "Wczytywanie plate.dxf… N %" with "Przerwij" beside it, and
// ends with the drawing a read on the window's thread gave. Esc and the
// button stop it and leave nothing; a tab's reads wait in order; closing
// the tab or the window stops them, a close called off lets them run on;
// the refusals a file's size decides come without reading it.
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "fileio/import_dispatch.h"
#include "gui/cmdline/command_line.h"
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

}  // namespace
}  // namespace vm::test
