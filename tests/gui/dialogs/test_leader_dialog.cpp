// The leader dialog's widgets with real keys and clicks: texts, sizes, the
// initial text selected, the quick links' texts and tooltips, the end marks
// with their tooltips. A user's steps and what the dialog returns are
// driven through `vmprobe dialog leader` (tests/tools/).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/model/keys.h"
#include "gui/dialogs/leader_dialog.h"
#include "support/ui_events.h"

namespace vm::dialogs {
namespace {

// Opens the leader dialog with various texts, end-mark keys and the edit flag, then reads its
// child widgets back. The lookups find links, radio buttons and push buttons by what they show and
// return null when nothing matches, so a changed Polish text fails a check as a missing widget.
// Simulated keys and clicks drive the editor and the marks, and the outcome is read through the
// dialog's own text, mark and result.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The quick link showing `text`.
QLabel* quick_link(const LeaderDialog& d, const QString& text) {
    // A link label holds markup, so the wanted text is escaped and matched between the tag's
    // closing bracket and the end tag. This makes the match cover the whole link text: looking for
    // "×" does not stop at the "2×" link, where a "2" stands before the sign.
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
        // hasFocus() is true only in an active window, which some platforms do not grant to a
        // test. focusWidget() names the child that would get the focus in that case.
        EXPECT_TRUE(d.editor().hasFocus() || d.focusWidget() == &d.editor());
        // QTextCursor::selectedText() gives line breaks as U+2029 and not as a newline, so the
        // expected string is joined with that character.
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

TEST(LeaderDialog, QuickLinksShowTheirTextWithoutTheBlank) {
    LeaderDialog d(nullptr, "");
    d.show();
    // The count ties the list below to QUICK: a link added there fails here until its shown text
    // is listed too.
    ASSERT_EQ(LeaderDialog::QUICK.size(), 10u);
    const QStringList shown{"Ø", "°", "±", "×", "2×", "gr.", "otw.", "fazka", "gwint M", "spaw"};
    for (int i = 0; i < shown.size(); ++i) {
        QLabel* l = quick_link(d, shown[i]);
        ASSERT_TRUE(l) << shown[i].toStdString();
        EXPECT_EQ(l->toolTip(), "Wstaw „" + shown[i] + "”");
        EXPECT_TRUE(l->text().contains("text-decoration:none")) << "links without underline";
    }
}

TEST(LeaderDialog, EndMarksWithTooltipsAndTheArrowForAnUnknownKey) {
    struct Case {
        std::string key;
        const char* checked;
        LeaderMark mark;
    };
    // The last two keys, an unknown word and an empty string, must both fall back to the arrow.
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
    // findChildren() returns siblings in the order they were added to their parent, so this
    // compares the order of the marks as well as their names.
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

// What a script cannot press: Enter of the keypad with Ctrl (the other keys
// and the steps a user takes are in tests/tools/test_leader_dialog_probe.cpp).
TEST(LeaderDialog, CtrlEnterOfTheKeypadAccepts) {
    LeaderDialog d(nullptr, "M8");
    d.show();
    test::focus(&d.editor());
    // Qt reports the keypad's Enter as Key_Enter with KeypadModifier, while the main key is
    // Key_Return. A shortcut that knows only one of the two would miss the other.
    test::key(&d.editor(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Accepting a dialog also hides it, so both the result and the visibility are checked.
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
}  // namespace vm::dialogs
