// The calculator page: the fresh-result rules as one table of key and
// keypad sequences (field, result label, history), the history's limit and
// its double click, "Do polecenia" and "Kopiuj", the keypad's table and
// looks, and the mass form with its restoring and the area from a provider.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <string>
#include <vector>

#include "gui/panels/calc_panel.h"
#include "gui/panels/side_panel.h"
#include "gui/theme.h"
#include "support/qt_print.h"

namespace vm::panels {
namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

struct Page {
    CalcPanel c;
    std::vector<QString> to_cmd;
    std::vector<QStringList> hist_sent;
    std::vector<QVariantMap> mass_sent;
    Page() {
        QObject::connect(&c, &CalcPanel::to_command, [this](const QString& t) { to_cmd.push_back(t); });
        QObject::connect(&c, &CalcPanel::history_changed, [this](const QStringList& l) { hist_sent.push_back(l); });
        QObject::connect(&c, &CalcPanel::mass_changed, [this](const QVariantMap& m) { mass_sent.push_back(m); });
        c.resize(340, 900);
        c.show();
        c.activateWindow();
        QApplication::setActiveWindow(&c);
    }

    // One step as a user makes it: "t:TEXT" typed into the field, "k:NAME"
    // a key (Enter, Esc, Back, Left), "p:LABEL" a keypad click, "h:N" a
    // double click on history line N.
    void step(const std::string& s) {
        const std::string arg = s.substr(2);
        QLineEdit* ed = c.field();
        switch (s[0]) {
            case 't': QTest::keyClicks(ed, QString::fromStdString(arg)); break;
            case 'k': {
                const Qt::Key k = arg == "Enter"  ? Qt::Key_Return
                                  : arg == "Esc"  ? Qt::Key_Escape
                                  : arg == "Back" ? Qt::Key_Backspace
                                                  : Qt::Key_Left;
                QTest::keyClick(ed, k);
                break;
            }
            case 'p': {
                QPushButton* b = c.key_button(arg);
                ASSERT_TRUE(b) << arg;
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
            case 'h': {
                QListWidget* l = c.history_list();
                QListWidgetItem* item = l->item(std::stoi(arg));
                ASSERT_TRUE(item);
                const QPoint at = l->visualItemRect(item).center();
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
                break;
            }
            default: FAIL() << "bad step " << s;
        }
    }
};

TEST(CalcPanel, FreshResultRules) {
    struct Case {
        std::vector<std::string> steps;
        QString field, label;
        QStringList history;  // newest first
        bool fresh;
    };
    const std::vector<Case> cases{
        {{"t:2+3", "k:Enter"}, "5", "= 5", {"2+3 = 5"}, true},
        {{"t:2+3", "k:Enter", "t:*2"}, "5*2", "= 10", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "t:7"}, "7", "= 7", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "k:Enter"}, "5", "= 5", {"2+3 = 5"}, true},
        {{"t:2+3", "t:="}, "5", "= 5", {"2+3 = 5"}, true},
        {{"t:2+3", "p:="}, "5", "= 5", {"2+3 = 5"}, true},
        {{"t:2+3", "p:=", "p:="}, "5", "= 5", {"2+3 = 5"}, true},
        {{"t:2+3", "k:Enter", "t:)"}, "5)", "Błąd w wyrażeniu „5)”.", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "t:(1"}, "(1", "Błąd w wyrażeniu „(1”.", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "t:,5"}, ",5", "= 0,5", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "t:.5"}, ".5", "= 0,5", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "t:pi"}, "pi", "= 3,141593", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "t:^2"}, "5^2", "= 25", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "t:-1"}, "5-1", "= 4", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "t:/2"}, "5/2", "= 2,5", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "t:+1", "k:Enter"}, "6", "= 6", {"5+1 = 6", "2+3 = 5"}, true},
        {{"t:2+3", "k:Enter", "k:Back"}, "", "=", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Enter", "k:Left", "t:1"}, "1", "= 1", {"2+3 = 5"}, false},
        {{"t:2+3", "k:Esc"}, "", "=", {}, false},
        {{"t:2+3", "k:Enter", "k:Esc", "t:4", "k:Enter"}, "4", "= 4", {"4 = 4", "2+3 = 5"}, true},
        {{"t:1/0", "k:Enter"}, "1/0", "Dzielenie przez zero.", {}, false},
        {{"t:ans"}, "ans", "Nie ma jeszcze poprzedniego wyniku (ans).", {}, false},
        {{"t:2+3", "k:Enter", "t:ans*2"}, "ans*2", "= 10", {"2+3 = 5"}, false},
        {{"k:Enter"}, "", "=", {}, false},
        // Large values are written whole, never with an exponent.
        {{"t:2^64", "k:Enter"},
         "18446744073709551616",
         "= 18446744073709551616",
         {"2^64 = 18446744073709551616"},
         true},
        {{"t:2^64", "k:Enter", "t:-1"},
         "18446744073709551616-1",
         "= 18446744073709551616",
         {"2^64 = 18446744073709551616"},
         false},
        {{"t:10^15"}, "10^15", "= 1000000000000000", {}, false},
        // The keypad after a result: operators other than "(" continue it,
        // every other key starts anew.
        {{"t:2+3", "p:="}, "5", "= 5", {"2+3 = 5"}, true},
        {{"t:2+3", "p:=", "p:+"}, "5+", "Błąd w wyrażeniu „5+”.", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:×", "p:2"}, "5*2", "= 10", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:x²"}, "5^2", "= 25", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:xʸ", "p:3"}, "5^3", "= 125", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:÷", "p:2"}, "5/2", "= 2,5", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:−", "p:1"}, "5-1", "= 4", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:)"}, "5)", "Błąd w wyrażeniu „5)”.", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:("}, "(", "Błąd w wyrażeniu „(”.", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:7"}, "7", "= 7", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:π"}, "pi", "= 3,141593", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:,", "p:5"}, ",5", "= 0,5", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:sin", "p:3", "p:0", "p:)"}, "sin(30)", "= 0,5", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:√", "p:9", "p:)"}, "sqrt(9)", "= 3", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:ans", "p:+", "p:1"}, "ans+1", "= 6", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:⌫"}, "", "=", {"2+3 = 5"}, false},
        {{"t:2+3", "p:⌫"}, "2+", "Błąd w wyrażeniu „2+”.", {}, false},
        {{"t:2+3", "p:C"}, "", "=", {}, false},
        {{"t:2+3", "p:±"}, "-(2+3)", "= -5", {}, false},
        {{"p:±"}, "", "=", {}, false},
        {{"t:4", "p:1/x"}, "1/(4)", "= 0,25", {}, false},
        {{"t:2+3", "p:=", "p:±"}, "-(5)", "= -5", {"2+3 = 5"}, false},
        {{"t:2+3", "p:=", "p:1/x", "p:="}, "0,2", "= 0,2", {"1/(5) = 0,2", "2+3 = 5"}, true},
        // A line taken back from the history keeps the fresh state (Enter adds nothing).
        {{"t:2+3", "k:Enter", "h:0"}, "2+3", "= 5", {"2+3 = 5"}, true},
        {{"t:2+3", "k:Enter", "h:0", "k:Enter"}, "2+3", "= 5", {"2+3 = 5"}, true},
        {{"t:2+3", "k:Enter", "h:0", "t:*2"}, "2+3*2", "= 8", {"2+3 = 5"}, false},
    };
    for (const Case& c : cases) {
        Page t;
        std::string what;
        for (const auto& s : c.steps) what += s + " ";
        for (const auto& s : c.steps) t.step(s);
        EXPECT_EQ(t.c.field()->text(), c.field) << what;
        EXPECT_EQ(t.c.result_label()->text(), c.label) << what;
        EXPECT_EQ(t.c.history(), c.history) << what;
        EXPECT_EQ(t.c.fresh(), c.fresh) << what;
    }
}

TEST(CalcPanel, ResultAndErrorStyles) {
    Page t;
    EXPECT_EQ(t.c.result_label()->text(), "=");
    t.step("t:1+1");
    const QString ok = t.c.result_label()->styleSheet();
    EXPECT_TRUE(ok.contains("18px") && ok.contains("bold") && ok.contains("#C8410A")) << ok.toStdString();
    t.step("t:/0");
    const QString err = t.c.result_label()->styleSheet();
    EXPECT_TRUE(err.contains("11px") && err.contains("#8A8680")) << err.toStdString();
    EXPECT_EQ(t.c.result_label()->alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_TRUE(t.c.result_label()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(CalcPanel, KeypadKeysNeverTakeTheFocusAndGiveItToTheField) {
    Page t;
    t.c.history_list()->setFocus();
    QTest::mouseClick(t.c.key_button("7"), Qt::LeftButton);
    EXPECT_TRUE(t.c.field()->hasFocus());
    for (const KeypadKey& k : KEYPAD) EXPECT_EQ(t.c.key_button(k.label)->focusPolicy(), Qt::NoFocus) << k.label;
}

TEST(CalcPanel, KeypadLayoutTipsAndStyles) {
    Page t;
    // Six rows of five, in table order.
    for (std::size_t i = 0; i < KEYPAD.size(); ++i) {
        QPushButton* b = t.c.key_button(KEYPAD[i].label);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text(), qstr(KEYPAD[i].label));
        EXPECT_EQ(b->toolTip(), qstr(KEYPAD[i].tip));
        const KeyStyle& s = key_style(KEYPAD[i].kind);
        EXPECT_EQ(b->height(), KEYPAD[i].kind == KeyKind::Fn ? 28 : 32) << KEYPAD[i].label;
        EXPECT_GE(b->width(), 40);
        EXPECT_TRUE(b->styleSheet().contains(qstr(s.background))) << KEYPAD[i].label;
        if (i % KEYPAD_COLS) {
            EXPECT_GT(b->x(), t.c.key_button(KEYPAD[i - 1].label)->x());
        } else if (i) {
            EXPECT_GT(b->y(), t.c.key_button(KEYPAD[i - 1].label)->y());
        }
    }
    EXPECT_EQ(t.c.key_button("=")->toolTip(), "wynik (Enter)");
    EXPECT_EQ(t.c.key_button("π")->toolTip(), "pi = 3,14159…");
    EXPECT_TRUE(t.c.key_button("(")->toolTip().isEmpty());
    EXPECT_EQ(t.c.field()->placeholderText(), "np. 1242/3 albo sqrt(40^2+60^2)");
    EXPECT_TRUE(t.c.field()->toolTip().startsWith("1242/3 · sqrt(40^2+60^2) · sin(30) — stopnie · pi · 12,5*4\n"));
    EXPECT_EQ(t.c.to_command_button()->toolTip(), "Wstaw wynik w pole poleceń (np. jako długość linii)");
    EXPECT_EQ(t.c.history_list()->maximumHeight(), 110);
    EXPECT_EQ(t.c.history_list()->toolTip(), "Ostatnie wyniki — dwuklik: wyrażenie z powrotem do pola");
}

TEST(CalcPanel, HistoryKeepsFortyLinesAndSetsAns) {
    Page t;
    for (int i = 1; i <= 41; ++i) t.c.add_history("=" + QString::number(i) + "+0", i);
    const QStringList h = t.c.history();
    ASSERT_EQ(h.size(), HISTORY_MAX);
    EXPECT_EQ(h.front(), "41+0 = 41");
    EXPECT_EQ(h.back(), "2+0 = 2") << "the oldest went";
    EXPECT_EQ(t.c.ans(), 41);
    ASSERT_EQ(t.hist_sent.size(), 41u);
    EXPECT_EQ(t.hist_sent.back(), h);

    t.c.add_history("  = 1/3 ", 1.0 / 3);
    EXPECT_EQ(t.c.history().front(), "1/3 = 0,333333");

    QStringList many;
    for (int i = 0; i < 50; ++i) many << "x" + QString::number(i);
    t.hist_sent.clear();
    t.c.set_history(many);
    EXPECT_EQ(t.c.history(), many.mid(0, 40));
    EXPECT_TRUE(t.hist_sent.empty()) << "restoring sends nothing";
}

TEST(CalcPanel, RestoredHistoryLeavesAnsEmpty) {
    Page t;
    t.c.set_history({"2+3 = 5"});
    EXPECT_FALSE(t.c.ans());
    t.step("t:ans");
    EXPECT_EQ(t.c.result_label()->text(), "Nie ma jeszcze poprzedniego wyniku (ans).");
}

TEST(CalcPanel, ToCommandComputesFirstAndSendsWithAPoint) {
    Page t;
    t.step("t:1/3");
    QTest::mouseClick(t.c.to_command_button(), Qt::LeftButton);
    EXPECT_EQ(t.to_cmd, std::vector<QString>{"0.333333"});
    EXPECT_EQ(t.c.history(), QStringList{"1/3 = 0,333333"});
    // The fresh result is not recorded twice.
    QTest::mouseClick(t.c.to_command_button(), Qt::LeftButton);
    EXPECT_EQ(t.c.history().size(), 1);
    EXPECT_EQ(t.to_cmd.back(), "0.333333");
    // An empty field sends the last answer.
    t.step("p:C");
    QTest::mouseClick(t.c.to_command_button(), Qt::LeftButton);
    EXPECT_EQ(t.to_cmd.size(), 3u);
    EXPECT_EQ(t.to_cmd.back(), "0.333333");
    // An invalid expression sends nothing and records nothing.
    t.step("t:2+");
    QTest::mouseClick(t.c.to_command_button(), Qt::LeftButton);
    EXPECT_EQ(t.to_cmd.size(), 3u);
    EXPECT_EQ(t.c.history().size(), 1);
}

TEST(CalcPanel, LargeResultsGoOutWhole) {
    Page t;
    t.step("t:2^64");
    QTest::mouseClick(t.c.to_command_button(), Qt::LeftButton);
    EXPECT_EQ(t.to_cmd, std::vector<QString>{"18446744073709551616"});
    QTest::mouseClick(t.c.copy_button(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "18446744073709551616");
    // A result from the command line enters the history the same way.
    t.c.add_history("=-10^15", -1e15);
    EXPECT_EQ(t.c.history().front(), "-10^15 = -1000000000000000");
}

// A result of hundreds of digits, or an error quoting a long expression,
// asks the side panel for no more width than the empty page does: the page
// would widen past the panel and push the keypad out of sight.
TEST(CalcPanel, LongResultsAndMessagesKeepThePageWidth) {
    for (const char* text : {"1e300", "sqrt(40^2+60^2)*(1+2+3+4+5+6+7+8+9+10+11+12+13+14+15)+foo"}) {
        Page t;
        QApplication::processEvents();
        const int empty = t.c.minimumSizeHint().width();
        t.step(std::string("t:") + text);
        t.step("k:Enter");
        QApplication::processEvents();
        EXPECT_EQ(t.c.minimumSizeHint().width(), empty) << text;
    }
}

// Docked beside the drawing the page is as wide as the side panel, which
// the user may narrow down to the panel's minimum. There, in the window's
// look and with the scroll bar shown, every control of the page lies whole
// inside it, the keypad's right column with "=" and the "Z zaznaczenia"
// button too: the page scrolls only up and down, so what reaches past its
// right edge is cut off. The page is widest before any mass is computed.
TEST(CalcPanel, TheEmptyPageFitsTheSidePanelAtItsNarrowest) {
    SidePanel side;
    side.setStyleSheet(theme::window_style_sheet());
    auto* calc = new CalcPanel;
    side.add_page("calc", calc, "calc", "Kalkulator");
    side.configure({"calc"}, {"calc"});
    side.show();
    auto* scroll = calc->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QWidget* view = scroll->viewport();
    QWidget* content = scroll->widget();
    for (const int height : {500, 900}) {
        side.resize(side.minimumSizeHint().width(), height);
        QApplication::processEvents();
        SCOPED_TRACE(height);
        EXPECT_LE(content->minimumSizeHint().width(), view->width());
        int controls = 0;
        for (QWidget* w : content->findChildren<QWidget*>()) {
            // The page's own controls: those in its two groups.
            if (!w->isVisible() || !qobject_cast<QGroupBox*>(w->parentWidget())) continue;
            ++controls;
            const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
            const auto* b = qobject_cast<QPushButton*>(w);
            const auto* l = qobject_cast<QLabel*>(w);
            const std::string name = (b   ? b->text()
                                      : l ? l->text()
                                          : QString(w->metaObject()->className()))
                                         .toStdString();
            EXPECT_GE(r.left(), 0) << name;
            EXPECT_LE(r.right(), view->width() - 1) << name;
            EXPECT_GE(w->width(), std::min(w->minimumSizeHint().width(), w->sizeHint().width())) << name;
        }
        EXPECT_GE(controls, static_cast<int>(KEYPAD.size()) + 15);
        QPushButton* eq = calc->key_button("=");
        EXPECT_LE(eq->mapTo(view, QPoint(eq->width(), 0)).x(), view->width());
        // The incomplete-input text wraps within its column, whole.
        QLabel* mass = calc->mass_label();
        EXPECT_EQ(mass->text(), qstr(MASS_MISSING));
        EXPECT_GE(mass->height(), mass->heightForWidth(mass->width()));
    }
}

TEST(CalcPanel, NothingToSendWithoutAnyResult) {
    Page t;
    QTest::mouseClick(t.c.to_command_button(), Qt::LeftButton);
    EXPECT_TRUE(t.to_cmd.empty());
}

TEST(CalcPanel, CopyPutsTheDisplayFormOnTheClipboard) {
    Page t;
    QApplication::clipboard()->setText("przed");
    QTest::mouseClick(t.c.copy_button(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "przed") << "no result, no copy";
    t.step("t:1/3");
    QTest::mouseClick(t.c.copy_button(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "0,333333");
    EXPECT_TRUE(t.c.history().isEmpty()) << "copying computes nothing into the history";
}

// ---- mass ----------------------------------------------------------------------

void type_into(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClicks(e, text);
}

TEST(CalcPanel, MassFormStartsIncomplete) {
    Page t;
    EXPECT_EQ(t.c.mass_label()->text(), qstr(MASS_MISSING));
    EXPECT_EQ(t.c.thickness_field()->text(), "2");
    EXPECT_EQ(t.c.density_field()->text(), "7,85");
    EXPECT_FALSE(t.c.density_field()->isEnabled());
    EXPECT_EQ(t.c.pieces_box()->value(), 1);
    EXPECT_EQ(t.c.pieces_box()->minimum(), 1);
    EXPECT_EQ(t.c.pieces_box()->maximum(), 100000);
    EXPECT_EQ(t.c.area_field()->placeholderText(), "mm²");
    QComboBox* m = t.c.material_box();
    ASSERT_EQ(m->count(), 6);
    EXPECT_EQ(m->itemText(0), "Stal  7,85");
    EXPECT_EQ(m->itemText(1), "Stal nierdzewna  7,9");
    EXPECT_EQ(m->itemText(4), "Miedź  8,96");
    EXPECT_EQ(m->itemText(5), "Własna gęstość");
    EXPECT_FALSE(m->itemData(5).isValid());
    EXPECT_TRUE(t.mass_sent.empty());
}

TEST(CalcPanel, MassOfSteelAndPieces) {
    Page t;
    type_into(t.c.area_field(), "1000*500");
    EXPECT_EQ(t.c.mass_label()->text(), "7,85 kg / szt.");
    ASSERT_FALSE(t.mass_sent.empty());
    EXPECT_EQ(t.mass_sent.back(), (QVariantMap{{"t", "2"}, {"mat", 0}, {"rho", "7,85"}, {"n", 1}}));
    t.c.pieces_box()->setFocus();
    t.c.pieces_box()->selectAll();
    QTest::keyClicks(t.c.pieces_box(), "3");
    EXPECT_EQ(t.c.mass_label()->text(), "7,85 kg / szt.\nrazem 3 szt.: 23,55 kg");
    EXPECT_EQ(t.mass_sent.back().value("n"), 3);

    t.mass_sent.clear();
    type_into(t.c.thickness_field(), "0");
    EXPECT_EQ(t.c.mass_label()->text(), qstr(MASS_MISSING));
    EXPECT_TRUE(t.mass_sent.empty()) << "no mass, nothing sent";
    type_into(t.c.thickness_field(), "abc");
    EXPECT_EQ(t.c.mass_label()->text(), qstr(MASS_MISSING));
    type_into(t.c.thickness_field(), "-1");
    EXPECT_EQ(t.c.mass_label()->text(), qstr(MASS_MISSING));
    EXPECT_TRUE(t.mass_sent.empty());
    // Each input a valid number, their product too large for one.
    t.c.thickness_field()->setText("(9^64)^4");
    t.mass_sent.clear();
    t.c.area_field()->setText("(9^64)^4");
    EXPECT_EQ(t.c.mass_label()->text(), qstr(MASS_MISSING));
    EXPECT_TRUE(t.mass_sent.empty());
    type_into(t.c.area_field(), "1000*500");
    type_into(t.c.thickness_field(), "4");
    EXPECT_EQ(t.c.mass_label()->text(), "15,7 kg / szt.\nrazem 3 szt.: 47,1 kg");
}

TEST(CalcPanel, MaterialsAndOwnDensity) {
    Page t;
    type_into(t.c.area_field(), "1000000");
    QComboBox* m = t.c.material_box();
    m->setCurrentIndex(2);  // Aluminium, as a choice in the list
    EXPECT_EQ(t.c.density_field()->text(), "2,7");
    EXPECT_FALSE(t.c.density_field()->isEnabled());
    EXPECT_EQ(t.c.mass_label()->text(), "5,4 kg / szt.");
    m->setCurrentIndex(5);
    EXPECT_TRUE(t.c.density_field()->isEnabled());
    EXPECT_FALSE(t.c.density_field()->isReadOnly());
    EXPECT_EQ(t.c.density_field()->text(), "2,7") << "keeps its text";
    type_into(t.c.density_field(), "1");
    EXPECT_EQ(t.c.mass_label()->text(), "2 kg / szt.");
    EXPECT_EQ(t.c.mass_settings(), (QVariantMap{{"t", "2"}, {"mat", 5}, {"rho", "1"}, {"n", 1}}));
}

TEST(CalcPanel, RestoringMassSettings) {
    {
        Page t;
        t.c.set_mass_settings({});
        EXPECT_EQ(t.c.thickness_field()->text(), "2");
        EXPECT_TRUE(t.mass_sent.empty());
    }
    {
        Page t;
        t.c.area_field()->setText("1000000");
        t.mass_sent.clear();
        t.c.set_mass_settings({{"t", "3"}, {"mat", 5}, {"rho", "8,1"}, {"n", 2}});
        EXPECT_EQ(t.c.thickness_field()->text(), "3");
        EXPECT_EQ(t.c.material_box()->currentIndex(), 5);
        EXPECT_TRUE(t.c.density_field()->isEnabled());
        EXPECT_EQ(t.c.density_field()->text(), "8,1");
        EXPECT_EQ(t.c.pieces_box()->value(), 2);
        ASSERT_EQ(t.mass_sent.size(), 1u) << "computed once";
        EXPECT_EQ(t.c.mass_label()->text(), "24,3 kg / szt.\nrazem 2 szt.: 48,6 kg");
    }
    {
        // Numbers read from JSON come as doubles; a table material shows its own density.
        Page t;
        t.c.set_mass_settings({{"t", "4"}, {"mat", 3.0}, {"rho", "1"}, {"n", 7.0}});
        EXPECT_EQ(t.c.material_box()->currentIndex(), 3);
        EXPECT_EQ(t.c.density_field()->text(), "8,5");
        EXPECT_EQ(t.c.pieces_box()->value(), 7);
    }
    {
        // A value of the wrong kind ends the restoring there, without a word.
        Page t;
        t.c.set_mass_settings({{"t", "5"}, {"mat", "dwa"}, {"n", 9}});
        EXPECT_EQ(t.c.thickness_field()->text(), "5");
        EXPECT_EQ(t.c.material_box()->currentIndex(), 0);
        EXPECT_EQ(t.c.pieces_box()->value(), 1);
    }
    {
        Page t;
        t.c.set_mass_settings({{"t", 3}, {"n", 9}});
        EXPECT_EQ(t.c.thickness_field()->text(), "2");
        EXPECT_EQ(t.c.pieces_box()->value(), 1);
    }
    {
        // An index outside the list keeps the chosen material.
        Page t;
        t.c.set_mass_settings({{"mat", 17}, {"n", 4}});
        EXPECT_EQ(t.c.material_box()->currentIndex(), 0);
        EXPECT_EQ(t.c.thickness_field()->text(), "2");
        EXPECT_EQ(t.c.pieces_box()->value(), 4);
    }
}

TEST(CalcPanel, AreaFromTheProvider) {
    Page t;
    type_into(t.c.area_field(), "123");
    QTest::mouseClick(t.c.area_button(), Qt::LeftButton);
    EXPECT_EQ(t.c.area_note()->text(), qstr(AREA_MISSING));
    EXPECT_EQ(t.c.area_field()->text(), "123") << "no provider: the area stays";
    bool have = false;
    t.c.set_area_provider([&]() -> std::optional<CalcPanel::Area> {
        if (!have) return std::nullopt;
        return CalcPanel::Area{500000.126, "konturów 1, otworów 2"};
    });
    QTest::mouseClick(t.c.area_button(), Qt::LeftButton);
    EXPECT_EQ(t.c.area_note()->text(), qstr(AREA_MISSING));
    EXPECT_EQ(t.c.area_field()->text(), "123");
    have = true;
    QTest::mouseClick(t.c.area_button(), Qt::LeftButton);
    EXPECT_EQ(t.c.area_field()->text(), "500000,13");
    EXPECT_EQ(t.c.area_note()->text(), "konturów 1, otworów 2");
    EXPECT_EQ(t.c.mass_label()->text(), "7,85 kg / szt.");
}

}  // namespace
}  // namespace vm::panels
