// The calculator page's links in the real window: the net area of the
// selection ("Z zaznaczenia"), a result into the command line, and the
// history and mass inputs kept in the settings store.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <vector>

#include "core/model/entities.h"
#include "gui/cmdline/command_line.h"
#include "gui/mainwindow/main_window.h"
#include "gui/panels/calc_panel.h"
#include "support/analysis_fixtures.h"
#include "support/window_fixture.h"

namespace vm {
namespace {

class CalcGlueTest : public test::WindowTest {
protected:
    void open() {
        WindowTest::open();
        QApplication::setActiveWindow(w.get());
    }
    static void set(const QString& key, const QVariant& v) { store(key, v); }
    panels::CalcPanel& calc() const { return w->calc_panel(); }
};

TEST_F(CalcGlueTest, TheAreaOfTheSelectionWithItsContoursHolesAndOpenEnds) {
    open();
    EXPECT_FALSE(w->calc_area()) << "nothing selected";
    Document& d = w->doc();
    std::vector<int> plate = test::rect_lines(d, 0, 0, 100, 100);
    plate.push_back(test::circle(d, {50, 50}, 5));
    const std::vector<int> open_lines{test::line(d, {200, 0}, {260, 0}), test::line(d, {260, 0}, {260, 40})};
    d.notify();

    select(open_lines);
    EXPECT_FALSE(w->calc_area()) << "open lines only";

    select(plate);
    const auto a = w->calc_area();
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->first, 10000 - 25 * std::numbers::pi, 1e-6);
    EXPECT_EQ(a->second, "konturów 2, otworów 1");
    // "Z zaznaczenia" on the page.
    QTest::mouseClick(calc().area_button(), Qt::LeftButton);
    EXPECT_EQ(calc().area_field()->text(), "9921,46");
    EXPECT_EQ(calc().area_note()->text(), "konturów 2, otworów 1");

    std::vector<int> both = plate;
    both.insert(both.end(), open_lines.begin(), open_lines.end());
    select(both);
    EXPECT_EQ(w->calc_area()->second, "konturów 2, otworów 1 · uwaga: 2 otwartych końców (SPR)");

    // A square alone: no holes named.
    const std::vector<int> square = test::rect_lines(d, 300, 0, 310, 10);
    d.notify();
    select(square);
    EXPECT_EQ(w->calc_area()->second, "konturów 1");
}

TEST_F(CalcGlueTest, AResultGoesIntoTheCommandLineAtItsCursorWithTheFocus) {
    open();
    CommandLine& line = w->command_line();
    line.setText("P 10,");
    line.setCursorPosition(2);
    QTest::keyClicks(calc().field(), "1/4");
    QTest::keyClick(calc().field(), Qt::Key_Return);
    QTest::mouseClick(calc().to_command_button(), Qt::LeftButton);
    EXPECT_EQ(line.text(), "P 0.2510,");
    EXPECT_EQ(QApplication::focusWidget(), &line);
}

// A large result of the command line is shown, recorded and sent back whole.
TEST_F(CalcGlueTest, ALargeResultOfTheCommandLineKeepsEveryDigit) {
    open();
    CommandLine& line = w->command_line();
    QTest::keyClicks(&line, "=2^64");
    QTest::keyClick(&line, Qt::Key_Return);
    EXPECT_EQ(w->prompt_line().text(), "2^64 = 18446744073709551616   (ans — ten wynik w następnym wyrażeniu)");
    ASSERT_FALSE(calc().history().isEmpty());
    EXPECT_EQ(calc().history().front(), "2^64 = 18446744073709551616");
    line.clear();
    QTest::mouseClick(calc().to_command_button(), Qt::LeftButton);
    EXPECT_EQ(line.text(), "18446744073709551616");
}

TEST_F(CalcGlueTest, HistoryIsReadAtStartAndStoredAtEveryChange) {
    set("calc_history", QStringList{"2+2 = 4", "1+1 = 2"});
    open();
    EXPECT_EQ(calc().history(), (QStringList{"2+2 = 4", "1+1 = 2"}));
    QTest::keyClicks(calc().field(), "3*3");
    QTest::keyClick(calc().field(), Qt::Key_Return);
    EXPECT_EQ(stored("calc_history").toStringList(), (QStringList{"3*3 = 9", "2+2 = 4", "1+1 = 2"}));
}

TEST_F(CalcGlueTest, MassInputsAreReadAsJsonAndStoredAsJson) {
    set("calc_mass", QString(R"({"t": "3", "mat": 0, "rho": "7,85", "n": 4})"));
    open();
    EXPECT_EQ(calc().thickness_field()->text(), "3");
    EXPECT_EQ(calc().pieces_box()->value(), 4);
    calc().area_field()->setText("1000");
    calc().pieces_box()->setValue(5);
    const QString text = stored("calc_mass").toString();
    EXPECT_TRUE(text.contains(R"("t":"3")")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("n":5)")) << text.toStdString();
}

TEST_F(CalcGlueTest, UnreadableMassTextIsLeftUnread) {
    for (const QString& bad : {QString("{nie json"), QString("[1,2]"), QString("7")}) {
        set("calc_mass", bad);
        open();
        EXPECT_EQ(calc().pieces_box()->value(), 1) << bad.toStdString();
        EXPECT_EQ(stored("calc_mass").toString(), bad) << "kept until the user computes a mass";
        TearDown();
    }
}

}  // namespace
}  // namespace vm
