// The underlay dialog's widgets with real keys and clicks: when the spin
// boxes commit, their ranges and texts, the wheel swallowed, the opening
// index, the file label, and the copies leaving the given underlays
// untouched. A user's steps over the sizes, ranges, switching and removal
// are driven through `vmprobe dialog underlay` (tests/tools/).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <fstream>

#include "gui/dialogs/underlay_dialog.h"
#include "support/data_folder.h"
#include "support/ui_events.h"

namespace vm::dialogs {
namespace {

// Builds the underlay in memory only: no image is opened, so px_w and px_h need not match any
// file. Members not set here keep their defaults, which the tests rely on, as with x starting at
// 0.
Underlay image(const std::string& path, int px_w, int px_h, double width = 100.0) {
    Underlay u;
    u.path = path;
    u.px_w = px_w;
    u.px_h = px_h;
    u.width = width;
    return u;
}

// Finds the field by object name and gives null when the dialog has no such spin box. Only the
// range test checks for that; the others use the result directly.
QDoubleSpinBox* spin(const QDialog& d, const char* name) { return d.findChild<QDoubleSpinBox*>(name); }

// Types a value into a spin box and commits it with Enter.
void enter(QDoubleSpinBox* s, const QString& text) {
    // Retyping leaves the text uncommitted, so the Return key after it is what makes the value
    // reach the underlay.
    test::retype(s, text);
    test::key(s, Qt::Key_Return);
}

TEST(UnderlayDialog, FieldsCommitOnEnterFocusLossOrAStepOnly) {
    const std::vector<Underlay> given{image("/nie/ma/a.png", 100, 100)};
    UnderlayDialog d(given);
    d.show();
    QDoubleSpinBox* x = spin(d, "x");
    test::retype(x, "12");
    EXPECT_EQ(d.cur()->x, 0.0) << "typing alone commits nothing";
    // Giving focus to y takes it from x, and that loss is what commits the typed 12.
    test::focus(spin(d, "y"));
    EXPECT_EQ(d.cur()->x, 12.0) << "leaving the field commits";
    QDoubleSpinBox* r = spin(d, "rotation");
    test::focus(r);
    // Neither Enter nor a change of focus follows, so the step itself has to commit. The expected
    // 1.0 is the opening rotation plus one step.
    test::key(r, Qt::Key_Up);
    EXPECT_EQ(d.cur()->rotation, 1.0) << "a step commits";
    enter(spin(d, "width"), "60");
    EXPECT_EQ(d.cur()->width, 60.0) << "Enter commits";
    // Compared with a freshly built underlay after three committed edits, so a dialog writing
    // through to the caller's data would show up here.
    EXPECT_EQ(given[0], image("/nie/ma/a.png", 100, 100)) << "the given underlay is never changed";
}

TEST(UnderlayDialog, ControlsRangesAndTexts) {
    UnderlayDialog d({image("/nie/ma/a.png", 100, 100)});
    d.show();
    struct Case {
        const char* name;
        double lo, hi;
        int decimals;
        const char* suffix;
    };
    // Both sizes start at 0.001 and dpi at 1, so zero and negative values cannot be entered there,
    // while x, y and rotation accept either sign.
    const Case cases[] = {
        {"x", -1e7, 1e7, 3, " mm"},       {"y", -1e7, 1e7, 3, " mm"},   {"width", 0.001, 1e7, 3, " mm"},
        {"height", 0.001, 1e7, 3, " mm"}, {"dpi", 1, 20000, 1, " dpi"}, {"rotation", -360, 360, 2, "°"},
    };
    for (const Case& c : cases) {
        QDoubleSpinBox* s = spin(d, c.name);
        // Stops the test on a missing field, since the checks below dereference the pointer.
        ASSERT_TRUE(s) << c.name;
        EXPECT_DOUBLE_EQ(s->minimum(), c.lo) << c.name;
        EXPECT_DOUBLE_EQ(s->maximum(), c.hi) << c.name;
        EXPECT_EQ(s->decimals(), c.decimals) << c.name;
        EXPECT_EQ(s->suffix(), QString::fromUtf8(c.suffix)) << c.name;
        // With keyboard tracking off, Qt emits no valueChanged while the user is still typing; the
        // commit rules tested above depend on it.
        EXPECT_FALSE(s->keyboardTracking()) << c.name;
        EXPECT_GE(s->minimumWidth(), 130) << c.name;
    }
    EXPECT_EQ(spin(d, "dpi")->toolTip(),
              "Rozdzielczość skanu — dla skanu 1:1 wpisz dpi skanera, wymiar przeliczy się sam");
    auto* slider = d.findChild<QSlider*>("opacity");
    EXPECT_EQ(slider->minimum(), 5);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(d.findChild<QCheckBox*>("visible")->text(), "Pokaż podkład");
    EXPECT_EQ(d.findChild<QCheckBox*>("remove")->text(), "Usuń ten podkład z rysunku");
    EXPECT_TRUE(d.findChild<QCheckBox*>("remove")->styleSheet().contains("#B03A1A"));
    EXPECT_GE(d.minimumWidth(), 460);
    EXPECT_EQ(d.windowTitle(), "Obraz podkładowy");
    bool hint = false;
    // The hint is looked for among all labels, and one match is enough. text() returns the markup
    // as written, so the bold tags are part of the search.
    for (QLabel* l : d.findChildren<QLabel*>()) hint = hint || l->text().contains("poleceniem <b>PK</b> (Kalibruj)");
    EXPECT_TRUE(hint);
    // The title is a constructor argument, so a second dialog is needed to see it replace the
    // default one checked above.
    UnderlayDialog titled({image("/nie/ma/a.png", 1, 1)}, nullptr, "Wstaw obraz podkładowy");
    EXPECT_EQ(titled.windowTitle(), "Wstaw obraz podkładowy");

    // The wheel changes none of them.
    const double before = spin(d, "x")->value();
    // 120 is one notch of an ordinary wheel in Qt, which a plain spin box or slider would answer
    // with a change of value.
    test::wheel(spin(d, "x"), 120);
    test::wheel(slider, 120);
    EXPECT_EQ(spin(d, "x")->value(), before);
    // Nothing has moved the slider before, so 50 is also its opening value.
    EXPECT_EQ(slider->value(), 50);
}

TEST(UnderlayDialog, OpeningIndexIsClampedToTheList) {
    const std::vector<Underlay> two{image("/nie/ma/a.png", 10, 10), image("/nie/ma/b.png", 10, 10)};
    // Pairs of the index asked for and the row shown: with two underlays, 5 falls back to the last
    // row, 1, and -3 to the first, 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {5, 1}, {-3, 0}};
    for (auto [index, shown] : cases) {
        UnderlayDialog d(two, nullptr, "Obraz podkładowy", index);
        EXPECT_EQ(d.current_index(), shown) << index;
        EXPECT_EQ(d.findChild<QListWidget*>("underlays")->currentRow(), shown) << index;
    }
    // An empty list is accepted: there is no current underlay, so cur() is null and must be
    // checked before use.
    UnderlayDialog none({});
    EXPECT_EQ(none.cur(), nullptr);
    EXPECT_TRUE(none.result_states().empty());
}

TEST(UnderlayDialog, FileLabelNamesTheSizeAndAMissingFile) {
    test::TempFolder dir;
    // The angle brackets would be read as a tag in the label's rich text, so the name has to
    // appear escaped, as plan &lt;1&gt;.png.
    const std::string present = (dir.path() / "plan <1>.png").string();
    // One byte is enough, as only the file's existence counts: the 1200 × 800 in the label comes
    // from the underlay. The temporary stream closes at the end of the statement, before a dialog
    // looks for the file.
    std::ofstream(present) << "x";
    struct Case {
        std::string path;
        bool missing;
    };
    for (const Case& c : {Case{present, false}, Case{(dir.path() / "brak.png").string(), true}}) {
        UnderlayDialog d({image(c.path, 1200, 800)});
        const QString t = d.findChild<QLabel*>("file")->text();
        EXPECT_TRUE(t.startsWith(QString::fromStdString(c.path).toHtmlEscaped() + "<br>1200 × 800 px"))
            << t.toStdString();
        // Comparing with the flag checks both directions: the note appears for the missing file
        // and stays away for the present one.
        EXPECT_EQ(t.contains("<span style='color:#B03A1A'>— plik nie istnieje</span>"), c.missing) << t.toStdString();
        // A missing file is edited as any other.
        enter(spin(d, "width"), "60");
        EXPECT_EQ(d.cur()->width, 60.0);
    }
}

}  // namespace
}  // namespace vm::dialogs
