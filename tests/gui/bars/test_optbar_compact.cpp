// Compact mode and the height of the options bar, and the rule by which
// option fields show the canvas's numbers.
#include "optbar_fixture.h"

#include <QLabel>

#include "gui/widgets/color_picker.h"
#include "gui/widgets/linetype_picker.h"

namespace vm::optbar {
namespace {

using testing::BarFixture;

// Gives the bar its layer, colour and line type lists. Call it before tool(), because the lists
// appear when the tool's options are built, and only for providers that are set. The empty colour
// and line type stand for "by layer".
void providers(BarFixture& f) {
    f.bar->layers_provider = [] { return std::pair{QStringList{"0", "KONTUR"}, QString("0")}; };
    f.bar->color_provider = [] { return colors::Color(); };
    f.bar->linetype_provider = [] { return std::optional<std::string>(); };
}

TEST(OptionsBarCompact, TurnsCompactOnePixelBelowTheFullWidth) {
    // Wide enough for the rectangle's options in the full look; the assertion on full below guards
    // this.
    BarFixture f(2400);
    providers(f);
    f.tool("draw:rect");
    ASSERT_TRUE(f.bar->full_width().has_value());
    const int full = *f.bar->full_width();
    EXPECT_EQ(full, f.bar->flow().one_row_width(false));
    ASSERT_LT(full, 2400);
    EXPECT_FALSE(f.bar->compact());
    EXPECT_EQ(f.bar->height(), 36);

    f.width(full);
    EXPECT_FALSE(f.bar->compact()) << "exactly as wide as the options: full look";
    EXPECT_EQ(f.bar->height(), 36) << "the hint is left out, no second row";
    // The limit is exact: at the full width the look stays full, and one pixel less switches it.
    f.width(full - 1);
    EXPECT_TRUE(f.bar->compact());
    // The mode buttons are gone because the rect_choice list takes their place; texts() covers
    // labels and buttons, so the list itself does not show up here.
    EXPECT_EQ(f.texts(), (QStringList{"Warst.", "R", "Faza", "Kąt", "Sz.", "Wys.", "Wstaw"}));
    EXPECT_FALSE(BarFixture::shown(f.button("Narożniki")));
    EXPECT_FALSE(BarFixture::shown(f.button("Kwadrat")));
    auto* choice = f.bar->findChild<QComboBox*>("rect_choice");
    EXPECT_TRUE(BarFixture::shown(choice));
    EXPECT_FALSE(BarFixture::shown(f.label("Kolor:"))) << "hidden by compact mode";
    // The mark tells a label hidden by compact mode from one hidden for another reason, and
    // longtext keeps the wording to restore.
    EXPECT_TRUE(f.label("Kolor:")->property("chid").toBool());
    EXPECT_EQ(f.label("Warst.")->property("longtext").toString(), "Warstwa:");

    // Lists narrow to 118 px at most; the rectangle's choice list keeps its width.
    auto* layer = f.after<QComboBox>("Warst.");
    EXPECT_EQ(layer->minimumWidth(), 110);
    EXPECT_EQ(layer->maximumWidth(), 118);
    auto* colour = f.bar->findChild<widgets::ColorCombo*>();
    EXPECT_EQ(colour->minimumWidth(), 118);
    EXPECT_EQ(colour->maximumWidth(), 118);
    // The former minimum is kept in a property while the list is narrowed, and the return to the
    // full look below brings the 130 back.
    EXPECT_EQ(colour->property("minw").toInt(), 130);
    EXPECT_EQ(choice->maximumWidth(), QWIDGETSIZE_MAX);

    // Back to the full width: every text and hidden label returns.
    f.width(full);
    EXPECT_FALSE(f.bar->compact());
    EXPECT_EQ(f.texts(), (QStringList{"Warstwa:", "Kolor:", "Linia:", "Narożniki", "Od środka", "3 punkty", "Kwadrat",
                                      "R", "Faza", "Kąt", "Szer.", "Wys.", "Wstaw"}));
    EXPECT_FALSE(BarFixture::shown(choice));
    EXPECT_EQ(colour->minimumWidth(), 130);
    EXPECT_EQ(colour->maximumWidth(), QWIDGETSIZE_MAX);
    // Once restored, the kept text must go, or a later change could bring back an outdated one.
    EXPECT_FALSE(f.label("Warstwa:")->property("longtext").isValid());

    // Under 100 px the full look, and the height is left as it was.
    f.width(full - 1);
    const int h = f.bar->height();
    f.width(90);
    EXPECT_FALSE(f.bar->compact());
    // At 90 px the options would wrap into many rows, so an unchanged height shows that it is not
    // recomputed there.
    EXPECT_EQ(f.bar->height(), h);
    // Resizing rearranges controls but must not pass for a user's edit, so no signal may have gone
    // out.
    EXPECT_TRUE(f.take().empty());
}

TEST(OptionsBarCompact, HeightFitsTheRows) {
    // The rectangle with all three lists is wider than the window's 1400 px.
    BarFixture f(1400);
    providers(f);
    f.tool("draw:rect");
    ASSERT_GT(*f.bar->full_width(), 1400);
    ASSERT_TRUE(f.bar->compact());
    // Measured while compact, so this is the width of the shortened controls, less than
    // full_width().
    const int compact_row = f.bar->flow().one_row_width(false);
    f.width(compact_row);
    EXPECT_EQ(f.bar->height(), 36);
    // One pixel less and the compact controls need a second row.
    f.width(compact_row - 1);
    ASSERT_TRUE(f.bar->compact());
    EXPECT_EQ(f.bar->height(), 69) << "3 + 30 + 3 + 30 + 3";
    // Both limits are set to the height, so a surrounding layout can neither stretch nor squeeze
    // the bar.
    EXPECT_EQ(f.bar->minimumHeight(), 69);
    EXPECT_EQ(f.bar->maximumHeight(), 69);
    f.width(400);
    EXPECT_EQ(f.bar->height(), f.bar->flow().heightForWidth(400));
    EXPECT_GT(f.bar->height(), 69);
    f.width(1400);
    // The height also has to shrink again, from several rows back to one.
    EXPECT_EQ(f.bar->height(), 36);
}

TEST(OptionsBarCompact, RebuildStartsInTheFullLookAndMeasuresAgain) {
    BarFixture f(1400);
    providers(f);
    f.tool("draw:rect");
    // Leaves the bar compact on purpose, so that the next tool is built while the short look is in
    // force.
    f.width(*f.bar->full_width() - 1);
    ASSERT_TRUE(f.bar->compact());
    const int narrow = f.bar->width();

    // A tool whose options fit: full look after the rebuild.
    f.tool("offset");
    EXPECT_FALSE(f.bar->compact());
    EXPECT_LT(*f.bar->full_width(), narrow);
    EXPECT_EQ(f.texts(), (QStringList{"Odległość [mm]:"}));
    // Back to the rectangle: measured anew in the full look, compact again.
    f.tool("draw:rect");
    EXPECT_TRUE(f.bar->compact());
    // Measuring the shortened controls would give too small a width, and the bar would return to
    // the full look too early.
    EXPECT_GT(*f.bar->full_width(), narrow);
    // The kept text is the long one, which shows that shortening started from fresh labels and not
    // from already short ones.
    EXPECT_EQ(f.label("Warst.")->property("longtext").toString(), "Warstwa:");
}

TEST(OptionsBarCompact, ArrayLabelsShortenAndFollowTheState) {
    BarFixture f(1400);
    f.tool("array", {{"arr_mode", "rect"}});
    f.width(*f.bar->full_width() - 1);
    ASSERT_TRUE(f.bar->compact());
    EXPECT_EQ(f.texts(), (QStringList{"Prost.", "Bieg.", "Otwory", "Kol.", "Rz.", "X", "Y", "Osiowo", "Prześw.",
                                      "Wypełnij", "Kąt", "Wykonaj ✓"}));
    // The state renames the spacing label; shortened again at once.
    f.sync({{"arr_mode", "rect"}, {"arr_fit", true}});
    EXPECT_TRUE(f.texts().contains("Dł. X"));
    f.sync({{"arr_mode", "rect"}, {"arr_fit", true}});
    EXPECT_TRUE(f.texts().contains("Dł. X")) << "a short text stays short when compact mode is applied again";
    f.sync({{"arr_mode", "rect"}, {"arr_fit", false}});
    EXPECT_TRUE(f.texts().contains("X"));
    // The full wording follows the latest state: with arr_fit off it is the spacing, not the
    // length.
    f.width(1400);
    EXPECT_FALSE(f.bar->compact());
    EXPECT_TRUE(f.texts().contains("Rozstaw X"));
    EXPECT_TRUE(f.texts().contains("Kolumny"));

    f.tool("array", {{"arr_mode", "polar"}});
    f.width(*f.bar->full_width() - 1);
    EXPECT_EQ(f.texts(), (QStringList{"Prost.", "Bieg.", "Otwory", "n", "Kąt cał.", "Kąt mię.", "ØR", "Obracaj", "↺",
                                      "↻", "Wykonaj ✓"}));
    EXPECT_TRUE(f.take().empty());
}

TEST(OptionsBarCompact, EditingSetsShortenThroughTheTable) {
    BarFixture f(1400);
    // No layer provider is set in this test, which is why the insert row expects a colour and a
    // line type label but none for the layer.
    f.bar->color_provider = [] { return colors::Color(); };
    struct Row {
        QString key;
        QStringList full, compact;
    };
    // Some labels vanish in compact mode, such as "Do linii:", others shorten, and texts without a
    // short form, such as "Auto", stay as they are.
    const std::vector<Row> rows{
        {"tangent",
         {"Do linii:", "Prostopadła", "Równoległa", "Przedłuż łuk", "Przytnij (pas)"},
         {"Prostop.", "Równol.", "Przedłuż", "Pas"}},
        {"insert", {"Kolor:", "Linia:", "Obróć 90°  [R]"}, {"90° [R]"}},
        {"dim:linear",
         {"Kierunek:", "Auto", "Poziomy", "Pionowy", "Odsunięcie [mm]:"},
         {"Auto", "Poziomy", "Pionowy", "Odsun."}},
        {"fillet", {"Promień R:", "Cała polilinia"}, {"R", "Cała pl."}},
    };
    f.bar->linetype_provider = [] { return std::optional<std::string>(); };
    for (const Row& r : rows) {
        // Widened before each tool, because the previous row left the bar one pixel too narrow for
        // its own options.
        f.width(1400);
        f.tool(r.key);
        EXPECT_EQ(f.texts(), r.full) << r.key.toStdString();
        f.width(*f.bar->full_width() - 1);
        EXPECT_EQ(f.texts(), r.compact) << r.key.toStdString();
    }
}

// The option-field rule: nothing empties a field, a number shows times the
// field's scale with at most three decimals and a decimal comma, a missing
// key or a focused field is left alone.
TEST(OptionsBarFields, ShowTheCanvasValues) {
    struct Row {
        QString key;
        QVariant value;
        QString shown;
    };
    // The ratio has a scale of 100, so 0.123456 becomes 12.3456 and shows as 12,346. A tiny
    // negative shows 0 without a sign, a million shows without an exponent, and a number given as
    // text is accepted.
    const std::vector<Row> rows{
        {"rect_r", 2.5, "2,5"},     {"rect_r", 1.0 / 3.0, "0,333"},     {"rect_r", 2.0005, "2,001"},
        {"rect_r", -0.0001, "0"},   {"rect_r", 1e6, "1000000"},         {"rect_r", 4, "4"},
        {"rect_r", "7.25", "7,25"}, {"rect_r", QVariant(), ""},         {"star_ratio", 0.5, "50"},
        {"star_ratio", 0.4, "40"},  {"star_ratio", 0.123456, "12,346"},
    };
    for (const Row& r : rows) {
        BarFixture f;
        const QString kind = r.key == "star_ratio" ? "draw:star" : "draw:rect";
        f.tool(kind);
        QLineEdit* e = f.at_key(r.key);
        // The marker tells a field that was really written from one left alone; for the null value
        // it has to disappear.
        e->setText("x");
        f.sync({{r.key, r.value}});
        EXPECT_EQ(e->text(), r.shown) << r.key.toStdString() << " " << r.value.toString().toStdString();
    }
    BarFixture f;
    f.tool("draw:rect", {{"rect_r", 3}});
    QLineEdit* e = f.at_key("rect_r");
    f.sync({});
    EXPECT_EQ(e->text(), "3") << "missing: left alone";
    f.sync({{"rect_r", "abc"}});
    EXPECT_EQ(e->text(), "3") << "not a number: left alone";
    // type() selects nothing itself, so the expected 9 instead of 39 depends on the field
    // selecting its text when it gets the focus.
    f.type(e, "9");
    // The same null value empties an unfocused field, as in the table above; here it must not wipe
    // what the user is typing.
    f.sync({{"rect_r", QVariant()}});
    EXPECT_EQ(e->text(), "9") << "focused: left alone";
    // Neither the syncs nor the typed digit, which Enter has not confirmed, may send a signal.
    EXPECT_TRUE(f.take().empty());
}

}  // namespace
}  // namespace vm::optbar
