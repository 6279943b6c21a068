// The leader dialog driven with real keys and clicks: the initial text
// selected and replaced by typing, the quick links inserting at the cursor,
// the end marks (an unknown key choosing the arrow), Ctrl+Enter accepting
// from anywhere, and the text returned without surrounding line feeds.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/keys.h"
#include "gui/dialogs/leader_dialog.h"
#include "support/ui_events.h"

namespace vm::dialogs {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The quick link showing `text`.
QLabel* quick_link(const LeaderDialog& d, const QString& text) {
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->text().contains(">" + text.toHtmlEscaped() + "</a>")) return l;
    return nullptr;
}

QRadioButton* radio(const LeaderDialog& d, const QString& label) {
    for (QRadioButton* r : d.findChildren<QRadioButton*>())
        if (r->text() == label) return r;
    return nullptr;
}

QPushButton* button(const QDialog& d, const QString& text) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

TEST(LeaderDialog, LayoutTextsAndTheInitialTextSelected) {
    struct Case {
        bool edit;
        const char* title;
    };
    for (const Case& c : {Case{false, "Odnośnik — tekst"}, Case{true, "Odnośnik — zmiana tekstu"}}) {
        LeaderDialog d(nullptr, "pierwsza\ndruga", "arrow", c.edit);
        d.show();
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_GE(d.minimumWidth(), 380);
        EXPECT_EQ(d.editor().height(), 84);
        EXPECT_TRUE(d.editor().hasFocus() || d.focusWidget() == &d.editor());
        EXPECT_EQ(d.editor().textCursor().selectedText(), QString("pierwsza") + QChar(0x2029) + "druga")
            << "every line selected";
        bool label = false;
        for (QLabel* l : d.findChildren<QLabel*>())
            label = label || l->text() == "Tekst na półce (Enter — nowa linia, Ctrl+Enter — OK):";
        EXPECT_TRUE(label);
        EXPECT_TRUE(button(d, "OK"));
        EXPECT_TRUE(button(d, "Anuluj"));
    }
    // Typing replaces the selected lines.
    LeaderDialog d(nullptr, "stary\ntekst");
    test::type(&d.editor(), "nowy");
    EXPECT_EQ(d.text(), "nowy");
}

TEST(LeaderDialog, QuickLinksShowTheirTextAndInsertTheWholeEntry) {
    LeaderDialog d(nullptr, "");
    d.show();
    ASSERT_EQ(LeaderDialog::QUICK.size(), 10u);
    const QStringList shown{"Ø", "°", "±", "×", "2×", "gr.", "otw.", "fazka", "gwint M", "spaw"};
    for (int i = 0; i < shown.size(); ++i) {
        QLabel* l = quick_link(d, shown[i]);
        ASSERT_TRUE(l) << shown[i].toStdString();
        EXPECT_EQ(l->toolTip(), "Wstaw „" + shown[i] + "”");
        EXPECT_FALSE(l->text().contains("underline")) << "links without underline";
    }
    struct Case {
        QStringList clicks;
        QString typed;
        QString want;
    };
    const Case cases[] = {
        {{"gwint M"}, "10", "gwint M10"},
        {{"2×"}, "", "2× "},
        {{"2×", "gr."}, "3", "2× gr. 3"},
        {{"Ø"}, "12", "Ø12"},
    };
    for (const Case& c : cases) {
        LeaderDialog d2(nullptr, "");
        d2.show();
        for (const QString& t : c.clicks) test::click_link(quick_link(d2, t));
        EXPECT_TRUE(d2.editor().hasFocus()) << "the editor takes the focus back";
        if (!c.typed.isEmpty()) QTest::keyClicks(&d2.editor(), c.typed);
        EXPECT_EQ(d2.text(), c.want);
    }
    // At the cursor, not at the end.
    LeaderDialog mid(nullptr, "otwory");
    mid.show();
    test::focus(&mid.editor());
    test::key(&mid.editor(), Qt::Key_Home);
    test::click_link(quick_link(mid, "2×"));
    EXPECT_EQ(mid.text(), "2× otwory");
}

TEST(LeaderDialog, EndMarksWithTooltipsAndTheArrowForAnUnknownKey) {
    struct Case {
        std::string key;
        const char* checked;
        LeaderMark mark;
    };
    const Case cases[] = {
        {"arrow", "strzałka", LeaderMark::Arrow},      {"dot", "kropka", LeaderMark::Dot},
        {"none", "bez zakończenia", LeaderMark::None}, {"wavy", "strzałka", LeaderMark::Arrow},
        {"", "strzałka", LeaderMark::Arrow},
    };
    for (const Case& c : cases) {
        LeaderDialog d(nullptr, "x", c.key);
        ASSERT_TRUE(radio(d, QString::fromUtf8(c.checked)));
        EXPECT_TRUE(radio(d, QString::fromUtf8(c.checked))->isChecked()) << c.key;
        EXPECT_EQ(d.mark(), c.mark) << c.key;
    }
    LeaderDialog d(nullptr, "x");
    d.show();
    const std::pair<const char*, const char*> tips[] = {
        {"strzałka", "Krawędź, otwór, linia — strzałka na obiekcie"},
        {"kropka", "Wskazanie powierzchni / wnętrza detalu (PN-EN ISO 128) — kropka"},
        {"bez zakończenia", "Sama linia (np. pod numer pozycji)"},
    };
    QStringList order;
    for (QRadioButton* r : d.findChildren<QRadioButton*>()) order << r->text();
    EXPECT_EQ(order, (QStringList{"strzałka", "kropka", "bez zakończenia"}));
    for (auto [label, tip] : tips) EXPECT_EQ(radio(d, QString::fromUtf8(label))->toolTip(), QString::fromUtf8(tip));
    test::click(radio(d, "kropka"));
    EXPECT_EQ(d.mark(), LeaderMark::Dot);
    EXPECT_EQ(qs(to_key(d.mark())), "dot");
    test::click(radio(d, "strzałka"));
    EXPECT_TRUE(radio(d, "strzałka")->isChecked());
    EXPECT_FALSE(radio(d, "kropka")->isChecked()) << "the marks are exclusive";
}

TEST(LeaderDialog, TextLosesOnlySurroundingLineFeeds) {
    const std::pair<const char*, const char*> cases[] = {
        {"\n\nA\n\n", "A"}, {"\n A \n", " A "}, {"a\nb", "a\nb"}, {"", ""}, {"\n\n", ""}, {"  ", "  "},
    };
    for (auto [in, want] : cases) {
        LeaderDialog d(nullptr, QString::fromUtf8(in));
        EXPECT_EQ(d.text(), QString::fromUtf8(want)) << in;
    }
}

TEST(LeaderDialog, CtrlEnterAcceptsFromAnywhereAndEnterStartsALine) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool on_radio;
    };
    const Case cases[] = {
        {Qt::Key_Return, Qt::ControlModifier, false},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, false},
        {Qt::Key_Return, Qt::ControlModifier, true},
    };
    for (const Case& c : cases) {
        LeaderDialog d(nullptr, "M8");
        d.show();
        QWidget* target = c.on_radio ? static_cast<QWidget*>(radio(d, "kropka")) : &d.editor();
        test::focus(target);
        test::key(target, c.key, c.mods);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.isVisible());
    }
    LeaderDialog d(nullptr, "");
    d.show();
    test::type(&d.editor(), "a");
    test::key(&d.editor(), Qt::Key_Return);
    QTest::keyClicks(&d.editor(), "b");
    EXPECT_TRUE(d.isVisible()) << "Enter alone stays in the editor";
    EXPECT_EQ(d.text(), "a\nb");
}

TEST(LeaderDialog, OkAcceptsAnEmptyTextAndCancelRejects) {
    LeaderDialog d(nullptr, "");
    d.show();
    test::click(button(d, "OK"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.text(), "");
    LeaderDialog c(nullptr, "tekst");
    c.show();
    test::click(button(c, "Anuluj"));
    EXPECT_EQ(c.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace vm::dialogs
