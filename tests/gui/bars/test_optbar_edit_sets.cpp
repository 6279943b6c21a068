// The option sets of the editing, dimension, hatch and insert tools: what a
// user's keys and clicks send (one table of key, state, action and expected
// signals), and what a state shows without sending anything.
#include "optbar_fixture.h"

#include <QWheelEvent>

namespace vm::optbar {
namespace {

using testing::BarFixture;
using testing::Log;

using testing::Case;
using testing::type_enter;

// Drives the option sets of the editing, dimension, hatch and insert tools through a BarFixture
// and checks both directions: the user's actions against the log of signals, and the canvas's
// state against what the widgets show. The sending rules are table rows handed to testing::run;
// the other tests call tool, sync and take themselves. Vector fields are read as numbers and sent
// in pairs, while the single value fields send their text. Typing, leaving a field and pressing
// Enter are kept apart throughout, because a field sends an edit on leaving but sends on Enter
// even without one.
TEST(OptionsBarEditSets, SendingRules) {
    const std::vector<Case> cases{
        {"vector: letters in dY send nothing",
         "move",
         {},
         [](BarFixture& f) {
             // Both numbers are needed: while dY holds letters, neither the button nor Enter sends
             // the valid dX.
             f.set(f.after("dX"), "1,5");
             f.set(f.after("dY"), "abc");
             f.click(f.button("Przesuń o wektor"));
             f.enter(f.after("dY"));
         },
         {}},
        {"vector: the button sends both numbers",
         "move",
         {},
         [](BarFixture& f) {
             // The comma is read as a decimal point and the numbers go out in point form, so 1,5
             // arrives as 1.5.
             f.set(f.after("dX"), "1,5");
             f.set(f.after("dY"), "-2");
             f.click(f.button("Przesuń o wektor"));
         },
         {"vector 1.5 -2"}},
        {"vector: Enter in either field, texts kept for the next",
         "copy",
         {},
         [](BarFixture& f) {
             // Enter in either field sends the pair, and nothing is cleared afterwards, so the
             // second Enter repeats the same vector. The spaces around the 3 are dropped.
             f.set(f.after("dX"), " 3 ");
             f.set(f.after("dY"), "4.25");
             f.enter(f.after("dY"));
             f.enter(f.after("dX"));
         },
         {"vector 3 4.25", "vector 3 4.25"}},
        {"vector: the fields start at 0",
         "stretch",
         {},
         [](BarFixture& f) { f.click(f.button("Rozciągnij o wektor")); },
         {"vector 0 0"}},
        {"value: typed then a click on the drawing sends once, Enter again",
         "offset",
         {},
         [](BarFixture& f) {
             // The first click on the drawing takes the focus and sends the 12. The second finds
             // no new edit and sends nothing. Typing an empty string returns to the field without
             // changing its text, so the last Enter sends the 12 again.
             QLineEdit* e = f.after("Odległość [mm]:");
             f.type(e, "12");
             f.click_drawing();
             f.click_drawing();
             f.type(e, "");
             f.enter(e);
         },
         {"command 12", "command 12"}},
        {"value: leaving without an edit sends nothing",
         "offset",
         {{"mod_val", "5"}},
         [](BarFixture& f) {
             // The 5 came from the canvas and was not edited, so entering the field and leaving it
             // must stay silent.
             f.type(f.after("Odległość [mm]:"), "");
             f.click_drawing();
         },
         {}},
        {"value: Enter sends even the canvas's own value",
         "fillet",
         {{"mod_val", "5"}},
         [](BarFixture& f) {
             QLineEdit* e = f.after("Promień R:");
             // The field is entered but not changed; the explicit Enter is enough to send the 5.
             f.type(e, "");
             f.enter(e);
         },
         {"command 5"}},
        {"value: an emptied field sends nothing",
         "measure",
         {{"mod_val", "10"}},
         [](BarFixture& f) {
             QLineEdit* e = f.after("Co [mm]:");
             // An emptied field has no value to send, neither on Enter nor on leaving, although
             // the text was changed.
             f.set(e, "");
             f.enter(e);
             f.click_drawing();
         },
         {}},
        {"value: two chamfers and the whole-polyline toggle",
         "chamfer",
         {},
         [](BarFixture& f) {
             // The two chamfers travel as one text, with the semicolon kept. The button sends its
             // own command and does not repeat the value.
             type_enter(f, f.after("Faza [mm]:"), "5;3");
             f.click(f.button("Cała polilinia"));
         },
         {"command 5;3", "command P"}},
        {"value: divide's pieces",
         "divide",
         {},
         [](BarFixture& f) { f.click(f.button("Tnij na kawałki")); },
         {"command T"}},
        {"rotate: the trimmed angle, nothing for an empty field, the keep toggle",
         "rotate",
         {},
         [](BarFixture& f) {
             // Spaces are cut before the check for emptiness, so a field of blanks counts as empty
             // and sends nothing.
             type_enter(f, f.after("Kąt [°]"), "  45 ");
             type_enter(f, f.after("Kąt [°]"), "   ");
             f.click(f.button("Zostaw oryginał"));
         },
         {"command 45", "command K"}},
        {"scale: a factor as new/old",
         "scale",
         {},
         [](BarFixture& f) { type_enter(f, f.after("Współczynnik"), "200/170"); },
         {"command 200/170"}},
        {"mirror: delete the source",
         "mirror",
         {},
         [](BarFixture& f) { f.click(f.button("Usuń oryginał")); },
         {"command U"}},
        {"insert: a quarter turn",
         "insert",
         {},
         [](BarFixture& f) { f.click(f.button("Obróć 90°  [R]")); },
         {"command R"}},
        {"tangent: its four buttons",
         "tangent",
         {},
         [](BarFixture& f) {
             for (const char* b : {"Równoległa", "Prostopadła", "Przedłuż łuk", "Przytnij (pas)"}) f.click(f.button(b));
         },
         {"command R", "command P", "command W", "command T"}},
        {"hatch: a pattern, a scale, automatic scale, angle 0 and 90",
         "hatch",
         {},
         [](BarFixture& f) {
             // Row 1 of the list sends its pattern name, ANSI31, without a prefix letter; the
             // scale and the angle carry S and K.
             f.choose(f.after<QComboBox>("Wzór:"), 1);
             type_enter(f, f.after("Skala:"), "2");
             // Here an empty field is a value of its own: the scale sends SA for automatic and the
             // angle sends K0. In the value fields above an empty text is ignored.
             type_enter(f, f.after("Skala:"), "");
             type_enter(f, f.after("Kąt [°]:"), "");
             type_enter(f, f.after("Kąt [°]:"), " 90");
         },
         {"command ANSI31", "command S2", "command SA", "command K0", "command K90"}},
        {"break: one point", "break", {}, [](BarFixture& f) { f.click(f.button("W punkcie")); }, {"command P"}},
        {"linear dimension: the three directions and the offset",
         "dim:linear",
         {},
         [](BarFixture& f) {
             // The log does not follow the order of the actions across different signals: the
             // command typed last is expected before the three directions clicked first. Within
             // the directions the click order holds.
             f.click(f.button("Poziomy"));
             f.click(f.button("Pionowy"));
             f.click(f.button("Auto"));
             type_enter(f, f.after("Odsunięcie [mm]:"), "15");
             // Emptying the offset sends nothing, so 15 is the only command.
             type_enter(f, f.after("Odsunięcie [mm]:"), "");
         },
         {"command 15", "direction 0", "direction 90", "direction none"}},
        {"aligned dimension: the offset only",
         "dim:aligned",
         {},
         [](BarFixture& f) { type_enter(f, f.after("Odsunięcie [mm]:"), "7,5"); },
         {"command 7,5"}},
        // A field keeping the focus after Enter has its text selected: the
        // next value typed replaces it instead of joining it.
        {"vector: a text Enter did not send stands selected, the next value replaces it",
         "move",
         {},
         [](BarFixture& f) {
             // Enter cannot send abc but still selects it, so the 2 replaces it and the next Enter
             // sends 1.5 and 2.
             f.set(f.after("dX"), "1,5");
             f.set(f.after("dY"), "abc");
             f.enter(f.after("dY"));
             QTest::keyClicks(f.after("dY"), "2");
             f.enter(f.after("dY"));
         },
         {"vector 1.5 2"}},
        {"value: the next value typed after Enter replaces the one sent",
         "offset",
         {},
         [](BarFixture& f) {
             QLineEdit* e = f.after("Odległość [mm]:");
             f.type(e, "12");
             f.enter(e);
             // If Enter left the text unselected, these keys would give 1215 instead of 15.
             QTest::keyClicks(e, "15");
             f.enter(e);
         },
         {"command 12", "command 15"}},
        {"linear dimension: the next offset typed after Enter replaces the one sent",
         "dim:linear",
         {},
         [](BarFixture& f) {
             // Dimension fields are checked separately from the value fields: the selection after
             // Enter has to hold here as well, giving 20 and not 1520.
             QLineEdit* e = f.after("Odsunięcie [mm]:");
             type_enter(f, e, "15");
             QTest::keyClicks(e, "20");
             f.enter(e);
         },
         {"command 15", "command 20"}},
    };
    testing::run(cases);
}

TEST(OptionsBarEditSets, VectorAndValueFieldsAsBuilt) {
    BarFixture f;
    f.tool("move");
    // Both fields are built alike, and the 0 they start with is what makes the button usable at
    // once, as the row sending vector 0 0 shows.
    for (const char* l : {"dX", "dY"}) {
        QLineEdit* e = f.after(l);
        EXPECT_EQ(e->text(), "0");
        EXPECT_EQ(e->width(), 80);
        EXPECT_EQ(e->toolTip(), "Przesunięcie w mm (przecinek lub kropka)");
    }
    // This button can take the focus, unlike the tangent tool's buttons checked below; a click on
    // it may therefore move the focus out of a field.
    EXPECT_NE(f.button("Przesuń o wektor")->focusPolicy(), Qt::NoFocus) << "a plain push button";
    f.tool("stretch");
    EXPECT_EQ(f.button("Rozciągnij o wektor")->toolTip(), "Najpierw okno (dla Rozciągnij) — potem wektor dX, dY");

    f.tool("centerline");
    QLineEdit* e = f.after("Wysięg [mm]:");
    EXPECT_EQ(e->width(), 70);
    EXPECT_EQ(e->toolTip(), "O ile oś wystaje poza końce linii — działa też bez Entera (klik w rysunek)");
    // The field carries the state key it is filled from, the same mod_val that the offset, fillet
    // and circle_ttr states use.
    EXPECT_EQ(e->property("key").toString(), "mod_val");
    f.tool("tangent");
    for (const char* b : {"Prostopadła", "Równoległa", "Przedłuż łuk", "Przytnij (pas)"})
        EXPECT_EQ(f.button(b)->focusPolicy(), Qt::NoFocus) << b;
    f.tool("dim:linear");
    // The direction buttons are of the kind that takes the focus, so they must not be folded into
    // the tangent loop above.
    EXPECT_NE(f.button("Poziomy")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(f.button("Poziomy")->toolTip(), "Zawsze poziomy  [H]");
    EXPECT_EQ(f.after("Odsunięcie [mm]:")->placeholderText(), "np. 15");
}

TEST(OptionsBarEditSets, ValueFieldFollowsTheCanvasUnlessTypedIn) {
    BarFixture f;
    // mod_val is text here, and it is shown as given, comma included.
    f.tool("circle_ttr", {{"mod_val", "20"}});
    QLineEdit* e = f.after("Promień R:");
    EXPECT_EQ(e->text(), "20");
    f.sync({{"mod_val", "12,5"}});
    EXPECT_EQ(e->text(), "12,5");
    // From here the field has the focus, so neither the 30 nor the empty state that follows may
    // overwrite the 7.
    f.type(e, "7");
    f.sync({{"mod_val", "30"}});
    EXPECT_EQ(e->text(), "7") << "the focused field keeps what the user types";
    f.sync({});
    EXPECT_EQ(e->text(), "7");
    // After the canvas's value was shown, leaving the field does not send it back.
    f.click_drawing();
    EXPECT_EQ(f.take(), (Log{"command 7"}));
    // With the focus gone the canvas's 7 is taken over and counts as shown, not typed. Entering
    // and leaving the field after that sends nothing.
    f.sync({{"mod_val", "7"}});
    f.type(e, "");
    f.click_drawing();
    EXPECT_TRUE(f.take().empty());
}

// What a state shows: the toggles and groups set without a signal.
struct Shown {
    QString key;
    OptState state;
    // The dimension's locked direction in degrees; without a value no direction is locked.
    std::optional<double> dir;
    QStringList checked;  // the buttons pressed in, in layout order
};

TEST(OptionsBarEditSets, StatesShowWithoutSending) {
    // mirror_keep is shown inverted: the delete button is pressed only when the key is present and
    // false, so a missing key leaves it up. For the linear dimension only 0 and 90 have buttons of
    // their own; an angle such as 30 falls back to the automatic one.
    const std::vector<Shown> cases{
        {"mirror", {}, {}, {}},
        {"mirror", {{"mirror_keep", true}}, {}, {}},
        {"mirror", {{"mirror_keep", false}}, {}, {"Usuń oryginał"}},
        {"rotate", {{"keep", true}}, {}, {"Zostaw oryginał"}},
        {"scale", {{"keep", false}}, {}, {}},
        {"fillet", {{"whole", true}, {"mod_val", "3"}}, {}, {"Cała polilinia"}},
        {"divide", {{"split", true}}, {}, {"Tnij na kawałki"}},
        {"break", {{"brk_point", true}}, {}, {"W punkcie"}},
        {"tangent", {}, {}, {"Prostopadła"}},
        {"tangent",
         {{"tan_par", true}, {"tan_ext", true}, {"tan_trim", true}},
         {},
         {"Równoległa", "Przedłuż łuk", "Przytnij (pas)"}},
        {"dim:linear", {}, std::nullopt, {"Auto"}},
        {"dim:linear", {}, 0.0, {"Poziomy"}},
        {"dim:linear", {}, 90.0, {"Pionowy"}},
        {"dim:linear", {}, 30.0, {"Auto"}},
    };
    for (const Shown& c : cases) {
        // A new bar for each row, so that a button pressed by one state cannot show up in the
        // next.
        BarFixture f;
        f.tool(c.key, c.state, c.dir);
        // The pressed buttons are collected from the visible widgets and compared as a whole list,
        // so an extra one pressed fails as surely as a missing one.
        QStringList on;
        for (QWidget* w : f.visible())
            if (auto* b = qobject_cast<QPushButton*>(w); b && b->isChecked()) on << b->text();
        EXPECT_EQ(on, c.checked) << c.key.toStdString();
        EXPECT_TRUE(f.take().empty());
    }
    // Back and forth on one bar: a later state releases what an earlier pressed.
    BarFixture f;
    f.tool("tangent", {{"tan_par", true}, {"tan_ext", true}});
    f.sync({{"tan_par", false}, {"tan_ext", false}});
    EXPECT_TRUE(f.button("Prostopadła")->isChecked());
    EXPECT_FALSE(f.button("Równoległa")->isChecked());
    EXPECT_FALSE(f.button("Przedłuż łuk")->isChecked());
    // Moving from 0 to 30 degrees has to release the horizontal button and press the automatic
    // one, even though the new angle has no button.
    f.tool("dim:linear", {}, 0.0);
    f.sync({}, 30.0);
    EXPECT_TRUE(f.button("Auto")->isChecked());
    EXPECT_TRUE(f.take().empty());
}

TEST(OptionsBarEditSets, HatchPatternListAndFields) {
    BarFixture f;
    f.tool("hatch");
    auto* list = f.after<QComboBox>("Wzór:");
    // This must stop the test, because the rows are read by index below.
    ASSERT_EQ(list->count(), 8);
    EXPECT_EQ(list->itemText(0), "Pełne wypełnienie");
    EXPECT_EQ(list->itemText(4), "Kratka  (NET)");
    // The item data, not the visible text, is the name sent when a row is chosen.
    EXPECT_EQ(list->itemData(1).toString(), "ANSI31");
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(list->property("key").toString(), "hatch_pat");

    // HONEY is not among the eight patterns, so a ninth row is added with the name as both text
    // and data. The scale is present without a value and shows as empty with the placeholder auto.
    f.sync({{"hatch_pat", "HONEY"}, {"hatch_scale", QVariant()}, {"hatch_angle", 45}});
    EXPECT_EQ(list->count(), 9);
    EXPECT_EQ(list->currentText(), "HONEY");
    EXPECT_EQ(list->currentData().toString(), "HONEY");
    EXPECT_EQ(f.at_key("hatch_scale")->text(), "");
    EXPECT_EQ(f.at_key("hatch_scale")->placeholderText(), "auto");
    EXPECT_EQ(f.at_key("hatch_angle")->text(), "45");
    // Choosing a known pattern again goes back to its own row 4 and does not remove the added one,
    // hence still nine rows.
    f.sync({{"hatch_pat", "NET"}, {"hatch_scale", 2.5}});
    EXPECT_EQ(list->currentIndex(), 4);
    EXPECT_EQ(list->count(), 9) << "HONEY stays";
    EXPECT_EQ(f.at_key("hatch_scale")->text(), "2,5");
    EXPECT_TRUE(f.take().empty());

    // The wheel over the list changes nothing.
    const QPoint c = list->rect().center();
    // One notch downwards, which would move an ordinary QComboBox to the next row. The event is
    // sent straight to the list, so the result does not depend on the pointer's position.
    QWheelEvent wheel(c, list->mapToGlobal(c), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    EXPECT_EQ(list->currentIndex(), 4);
    EXPECT_TRUE(f.take().empty());

    // Leaving a field also sends; the tooltip says so.
    QLineEdit* scale = f.at_key("hatch_scale");
    EXPECT_TRUE(scale->toolTip().endsWith(" — Enter albo wyjście z pola"));
    // No Enter is pressed: the click on the drawing is what sends the edited scale, as S3. The log
    // was emptied just before, so this is the only entry.
    f.set(scale, "3");
    f.click_drawing();
    EXPECT_EQ(f.take(), (Log{"command S3"}));
}

}  // namespace
}  // namespace vm::optbar
