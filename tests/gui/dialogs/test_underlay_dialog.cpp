// The underlay dialog driven with real keys and clicks: size by width,
// height or resolution in the image's proportion, values outside a
// control's range shown at its limit and returned unchanged, switching
// between underlays keeping every edit, removal marks, the missing-file
// note, and the copies leaving the given underlays untouched.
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

Underlay image(const std::string& path, int px_w, int px_h, double width = 100.0) {
    Underlay u;
    u.path = path;
    u.px_w = px_w;
    u.px_h = px_h;
    u.width = width;
    return u;
}

QDoubleSpinBox* spin(const QDialog& d, const char* name) { return d.findChild<QDoubleSpinBox*>(name); }

// Types a value into a spin box and commits it with Enter.
void enter(QDoubleSpinBox* s, const QString& text) {
    test::retype(s, text);
    test::key(s, Qt::Key_Return);
}

double state_number(const nlohmann::ordered_json& st, const char* key) { return st.at(key).get<double>(); }

TEST(UnderlayDialog, ResolutionWidthAndHeightFollowEachOther) {
    const std::vector<Underlay> given{image("/nie/ma/skan.png", 2000, 1000, 100.0)};
    struct Case {
        const char* field;
        const char* typed;
        double width, height, dpi;
    };
    const Case cases[] = {
        {"dpi", "254", 200.0, 100.0, 254.0},      // a 1:1 scan at the scanner's resolution
        {"width", "50", 50.0, 25.0, 1016.0},      // width: height and resolution follow
        {"height", "30", 60.0, 30.0, 846.7},      // height: width = 2 × height for 2000 × 1000
        {"dpi", "0", 100.0, 50.0, 508.0},         // below the range: the spin box keeps its value
        {"width", "12,34", 12.34, 6.17, 4116.7},  // a decimal comma, as the Polish locale types it
    };
    for (const Case& c : cases) {
        UnderlayDialog d(given);
        d.setLocale(QLocale(QLocale::Polish, QLocale::Poland));
        d.show();
        EXPECT_DOUBLE_EQ(spin(d, "dpi")->value(), 508.0) << "2000 px over 100 mm";
        enter(spin(d, c.field), QString::fromUtf8(c.typed));
        EXPECT_NEAR(d.cur()->width, c.width, 1e-3) << c.field << " " << c.typed;
        EXPECT_NEAR(spin(d, "width")->value(), c.width, 1e-3);
        EXPECT_NEAR(spin(d, "height")->value(), c.height, 1e-3);
        EXPECT_NEAR(spin(d, "dpi")->value(), c.dpi, 0.051);
        ASSERT_EQ(d.result_states().size(), 1u);
        EXPECT_NEAR(state_number(d.result_states()[0], "width"), c.width, 1e-3);
    }
    EXPECT_EQ(given[0].width, 100.0) << "the given underlay is never changed";

    // The refreshed fields never write back: 10 mm over 3000 × 1000 px shows
    // a height of 3,333 mm, which read back would make the width 9,999 mm.
    UnderlayDialog d({image("/nie/ma/pas.png", 3000, 1000)});
    d.show();
    enter(spin(d, "width"), "10");
    EXPECT_DOUBLE_EQ(spin(d, "height")->value(), 3.333);
    EXPECT_EQ(d.cur()->width, 10.0);
}

TEST(UnderlayDialog, FieldsCommitOnEnterFocusLossOrAStepOnly) {
    UnderlayDialog d({image("/nie/ma/a.png", 100, 100)});
    d.show();
    QDoubleSpinBox* x = spin(d, "x");
    test::retype(x, "12");
    EXPECT_EQ(d.cur()->x, 0.0) << "typing alone commits nothing";
    test::focus(spin(d, "y"));
    EXPECT_EQ(d.cur()->x, 12.0) << "leaving the field commits";
    QDoubleSpinBox* r = spin(d, "rotation");
    test::focus(r);
    test::key(r, Qt::Key_Up);
    EXPECT_EQ(d.cur()->rotation, 1.0) << "a step commits";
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
    const Case cases[] = {
        {"x", -1e7, 1e7, 3, " mm"},       {"y", -1e7, 1e7, 3, " mm"},   {"width", 0.001, 1e7, 3, " mm"},
        {"height", 0.001, 1e7, 3, " mm"}, {"dpi", 1, 20000, 1, " dpi"}, {"rotation", -360, 360, 2, "°"},
    };
    for (const Case& c : cases) {
        QDoubleSpinBox* s = spin(d, c.name);
        ASSERT_TRUE(s) << c.name;
        EXPECT_DOUBLE_EQ(s->minimum(), c.lo) << c.name;
        EXPECT_DOUBLE_EQ(s->maximum(), c.hi) << c.name;
        EXPECT_EQ(s->decimals(), c.decimals) << c.name;
        EXPECT_EQ(s->suffix(), QString::fromUtf8(c.suffix)) << c.name;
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
    for (QLabel* l : d.findChildren<QLabel*>()) hint = hint || l->text().contains("poleceniem <b>PK</b> (Kalibruj)");
    EXPECT_TRUE(hint);
    UnderlayDialog titled({image("/nie/ma/a.png", 1, 1)}, nullptr, "Wstaw obraz podkładowy");
    EXPECT_EQ(titled.windowTitle(), "Wstaw obraz podkładowy");

    // The wheel changes none of them.
    const double before = spin(d, "x")->value();
    test::wheel(spin(d, "x"), 120);
    test::wheel(slider, 120);
    EXPECT_EQ(spin(d, "x")->value(), before);
    EXPECT_EQ(slider->value(), 50);
}

TEST(UnderlayDialog, ValuesOutsideTheRangesShowAtTheLimitAndStayUnlessChanged) {
    Underlay u = image("/nie/ma/a.png", 100, 100);
    u.opacity = 0.02;
    u.rotation = 400;
    u.x = -2e7;
    {
        UnderlayDialog d({u});
        d.show();
        EXPECT_EQ(d.findChild<QSlider*>("opacity")->value(), 5);
        EXPECT_EQ(d.findChild<QLabel*>("opacity_label")->text(), "5%");
        EXPECT_EQ(spin(d, "rotation")->value(), 360.0);
        EXPECT_EQ(spin(d, "x")->value(), -1e7);
        // Focus passing through without a change commits nothing.
        test::focus(spin(d, "rotation"));
        test::focus(spin(d, "x"));
        test::focus(spin(d, "y"));
        const auto st = d.result_states().at(0);
        EXPECT_EQ(state_number(st, "opacity"), 0.02);
        EXPECT_EQ(state_number(st, "rotation"), 400.0);
        EXPECT_EQ(state_number(st, "x"), -2e7);
    }
    {
        UnderlayDialog d({u});
        d.show();
        auto* slider = d.findChild<QSlider*>("opacity");
        test::focus(slider);
        test::key(slider, Qt::Key_Right);
        test::key(slider, Qt::Key_Right);
        enter(spin(d, "rotation"), "45");
        const auto st = d.result_states().at(0);
        EXPECT_DOUBLE_EQ(state_number(st, "opacity"), 0.07);
        EXPECT_EQ(d.findChild<QLabel*>("opacity_label")->text(), "7%");
        EXPECT_EQ(state_number(st, "rotation"), 45.0);
        EXPECT_EQ(state_number(st, "x"), -2e7) << "the untouched field stays";
    }
}

TEST(UnderlayDialog, TheListSwitchesCopiesAndKeepsEditsAndRemovalMarks) {
    UnderlayDialog one({image("/nie/ma/a.png", 10, 10)});
    one.show();
    EXPECT_FALSE(one.findChild<QListWidget*>("underlays")->isVisible()) << "one underlay: no list";

    const std::vector<Underlay> given{image("/nie/ma/a.png", 2000, 1000), image("/nie/ma/b.jpg", 400, 800, 40)};
    UnderlayDialog d(given);
    d.show();
    auto* list = d.findChild<QListWidget*>("underlays");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->item(0)->text(), "a.png");
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(), "/nie/ma/b.jpg");
    enter(spin(d, "width"), "250");
    test::click(d.findChild<QCheckBox*>("visible"));
    test::click_row(list, 1);
    ASSERT_EQ(d.current_index(), 1);
    EXPECT_DOUBLE_EQ(spin(d, "width")->value(), 40.0);
    EXPECT_TRUE(d.findChild<QCheckBox*>("visible")->isChecked());
    test::click(d.findChild<QCheckBox*>("remove"));
    test::click_row(list, 0);
    EXPECT_DOUBLE_EQ(spin(d, "width")->value(), 250.0) << "the edit is kept";
    EXPECT_DOUBLE_EQ(spin(d, "height")->value(), 125.0);
    EXPECT_FALSE(d.findChild<QCheckBox*>("visible")->isChecked());
    EXPECT_FALSE(d.findChild<QCheckBox*>("remove")->isChecked());
    test::click_row(list, 1);
    EXPECT_TRUE(d.findChild<QCheckBox*>("remove")->isChecked()) << "the mark is kept";

    auto states = d.result_states();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].at("path"), "/nie/ma/a.png");
    EXPECT_EQ(states[0].at("width"), 250.0);
    EXPECT_EQ(states[0].at("visible"), false);
    // Unticking brings the copy back.
    test::click(d.findChild<QCheckBox*>("remove"));
    EXPECT_EQ(d.result_states().size(), 2u);
    EXPECT_EQ(given[0], image("/nie/ma/a.png", 2000, 1000)) << "the given underlays are never changed";
}

TEST(UnderlayDialog, RemovingTheOnlyUnderlayGivesAnEmptyResult) {
    UnderlayDialog d({image("/nie/ma/a.png", 10, 10)});
    d.show();
    test::click(d.findChild<QCheckBox*>("remove"));
    EXPECT_TRUE(d.result_states().empty());
    ASSERT_TRUE(d.cur());
    EXPECT_EQ(d.cur()->path, "/nie/ma/a.png") << "the copy stays to be unticked";
}

TEST(UnderlayDialog, OpeningIndexIsClampedToTheList) {
    const std::vector<Underlay> two{image("/nie/ma/a.png", 10, 10), image("/nie/ma/b.png", 10, 10)};
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {5, 1}, {-3, 0}};
    for (auto [index, shown] : cases) {
        UnderlayDialog d(two, nullptr, "Obraz podkładowy", index);
        EXPECT_EQ(d.current_index(), shown) << index;
        EXPECT_EQ(d.findChild<QListWidget*>("underlays")->currentRow(), shown) << index;
    }
    UnderlayDialog none({});
    EXPECT_EQ(none.cur(), nullptr);
    EXPECT_TRUE(none.result_states().empty());
}

TEST(UnderlayDialog, FileLabelNamesTheSizeAndAMissingFile) {
    test::TempFolder dir;
    const std::string present = (dir.path() / "plan <1>.png").string();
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
        EXPECT_EQ(t.contains("<span style='color:#B03A1A'>— plik nie istnieje</span>"), c.missing) << t.toStdString();
        // A missing file is edited as any other.
        enter(spin(d, "width"), "60");
        EXPECT_EQ(d.cur()->width, 60.0);
    }
}

}  // namespace
}  // namespace vm::dialogs
