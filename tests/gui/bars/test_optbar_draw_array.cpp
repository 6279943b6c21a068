// The drawing-tool and array option sets: what a user's keys and clicks
// send (tables of key, state, action and expected signals), what a state
// shows, the array's Esc and Enter, and `focus_first`.
#include "optbar_fixture.h"

#include <QSpinBox>

namespace vm::optbar {
namespace {

using testing::BarFixture;
using testing::Log;

using testing::Case;
using testing::run;
using testing::type_enter;

// Drives the option sets of the drawing tools and the array through a BarFixture and compares the
// log of what the bar sends. The table tests give run rows of name, tool key, starting state,
// action and expected log; the others pick a set with tool, push later canvas state with sync and
// read the widgets directly. Widgets are found by visible text, by neighbouring label or by key,
// so a set must be chosen before its controls are looked up. take hands over the log and empties
// it, which lets one test check several stages in turn.
TEST(OptionsBarDrawSets, SendingRules) {
    run({
        {"polyline: segment kinds, close and undo",
         "draw:polyline",
         {},
         [](BarFixture& f) {
             // The expected commands follow the click order, so reordering this list means
             // reordering the log below it.
             for (const char* b : {"Łuk", "Linia", "Zamknij", "Cofnij"}) f.click(f.button(b));
         },
         {"command A", "command L", "command Z", "command U"}},
        {"rectangle: modes, square and the three option fields",
         "draw:rect",
         {},
         [](BarFixture& f) {
             // The first three are alternative modes and send S, 3P and N; the square is a
             // separate switch and sends KW.
             for (const char* b : {"Od środka", "3 punkty", "Narożniki", "Kwadrat"}) f.click(f.button(b));
             // An empty radius sends nothing: four clicks and four Enters make eight actions, but
             // seven commands are expected.
             type_enter(f, f.at_key("rect_r"), "");
             type_enter(f, f.at_key("rect_r"), "5");
             // The outer spaces are cut and the comma stays, giving F2,5. The size fields further
             // down behave differently and turn a comma into a point.
             type_enter(f, f.at_key("rect_ch"), " 2,5 ");
             type_enter(f, f.at_key("rect_angle"), "30");
         },
         {"command S", "command 3P", "command N", "command KW", "command R5", "command F2,5", "command K30"}},
        {"rectangle: the next radius typed after Enter replaces the one sent",
         "draw:rect",
         {},
         [](BarFixture& f) {
             // Enter leaves the text selected, so the 3 replaces the 5. Were the selection lost,
             // the second command would be R53.
             type_enter(f, f.at_key("rect_r"), "5");
             // Raw key clicks matter here: a helper that replaces the text itself would hide
             // whether Enter had left it selected.
             QTest::keyClicks(f.at_key("rect_r"), "3");
             f.enter(f.at_key("rect_r"));
         },
         {"command R5", "command R3"}},
        {"rectangle size: a word sends nothing, negatives and commas pass",
         "draw:rect",
         {},
         [](BarFixture& f) {
             // With abc as the height the pair is incomplete, so the first press of the button
             // sends nothing although the width is a number.
             f.set(f.after("Szer."), "170");
             f.set(f.after("Wys."), "abc");
             f.click(f.button("Wstaw"));
             f.set(f.after("Szer."), "-20");
             f.set(f.after("Wys."), "10,5");
             f.click(f.button("Wstaw"));
             // Enter in one field sends both: the width 170 goes out with the 10,5 still standing
             // in the height, then the height 110 goes out with the 170.
             type_enter(f, f.after("Szer."), "170");
             type_enter(f, f.after("Wys."), "110");
         },
         {"command @-20;10.5", "command @170;10.5", "command @170;110"}},
        {"rectangle size: every digit typed is drawn",
         "draw:rect",
         {},
         [](BarFixture& f) {
             // Numbers go out in plain notation with all their decimals: 1250,125 becomes
             // 1250.125, 0.0001 is not shortened to an exponent, and 1e6 is written out as
             // 1000000.
             f.set(f.after("Szer."), "1250,125");
             f.set(f.after("Wys."), "0.0001");
             f.click(f.button("Wstaw"));
             // Only the width changes, so the second command repeats the height 0.0001.
             f.set(f.after("Szer."), "1e6");
             f.click(f.button("Wstaw"));
         },
         {"command @1250.125;0.0001", "command @1000000;0.0001"}},
        {"square: the rectangle's controls without the size",
         "draw:square",
         {{"rect_square", true}},
         [](BarFixture& f) {
             // The state already has the square on, and the click still sends KW: the command is a
             // switch, not a value.
             f.click(f.button("Kwadrat"));
             // filter matches part of a text, so this fails for a control that merely contains the
             // width's label.
             EXPECT_TRUE(f.texts().filter("Szer.").isEmpty());
         },
         {"command KW"}},
        {"polygon: sides by hand, inscribed, circumscribed, from an edge",
         "draw:polygon",
         {{"sides", 6}},
         [](BarFixture& f) {
             // The starting value 6 is not sent back. The two Up keys step it to 7 and then 8, and
             // each step sends its own command.
             auto* s = f.after<QSpinBox>("Boki:");
             // Typing an empty string is there for the focus; the number 6 stays as it is for the
             // arrow keys to step from.
             f.type(s, QString());
             QTest::keyClick(s, Qt::Key_Up);
             QTest::keyClick(s, Qt::Key_Up);
             for (const char* b : {"Opisany", "Wpisany", "Z krawędzi"}) f.click(f.button(b));
         },
         {"command B7", "command B8", "command O", "command W", "command K"}},
        {"slot: centred start and length × width",
         "draw:slot",
         {},
         [](BarFixture& f) {
             f.click(f.button("Od środka"));
             // The pair is sent as the text typed, without its outer spaces; the empty entry after
             // it sends nothing.
             type_enter(f, f.after("Dł. × szer."), " 30x10 ");
             type_enter(f, f.after("Dł. × szer."), "");
         },
         {"command S", "command 30x10"}},
        {"donut: both diameters",
         "draw:donut",
         {},
         [](BarFixture& f) {
             // The outer diameter goes out with Z and the inner with W, each on its own Enter and
             // without waiting for the other.
             type_enter(f, f.at_key("donut_out"), "40");
             type_enter(f, f.at_key("donut_in"), "13");
         },
         {"command Z40", "command W13"}},
        {"star: arms by hand and the inner radius in per cent",
         "draw:star",
         {{"star_n", 5}, {"star_ratio", 0.5}},
         [](BarFixture& f) {
             auto* s = f.after<QSpinBox>("Ramiona:");
             s->setFocus();
             // Without the selection the digits would join the 5 already shown instead of
             // replacing it.
             s->selectAll();
             QTest::keyClicks(s, "12");  // "1" alone is below the range: not a value yet
             // The field works in per cent and sends what was typed, S40, while the state holds
             // the same ratio as a fraction.
             type_enter(f, f.at_key("star_ratio"), "40");
         },
         {"command B12", "command S40"}},
        {"circle: radius and diameter",
         "draw:circle",
         {},
         [](BarFixture& f) {
             // The radius is sent as a bare number and the diameter with a D in front. The comma
             // is kept, and the emptied diameter field sends nothing.
             type_enter(f, f.after("R"), "20");
             type_enter(f, f.after("Ø"), "15,5");
             type_enter(f, f.after("Ø"), "");
         },
         {"command 20", "command D15,5"}},
    });
}

// The compact rectangle's choice list: one choice sets mode and square.
TEST(OptionsBarDrawSets, RectangleChoiceList) {
    struct Choice {
        // The square's state before the choice. The mode before it is center in each case, so only
        // this and the row vary.
        bool square_now;
        int row;
        Log expect;
    };
    // The mode is sent with each choice, even when it is center already, but KW only when the
    // square has to change. Row 4 asks for a square while it is off, so S is followed by KW; row 5
    // asks for one that is already on, so 3P goes out alone.
    const std::vector<Choice> cases{
        {false, 4, {"command S", "command KW"}},  // "Kwadrat · od środka"
        {true, 1, {"command S", "command KW"}},   // "Od środka"
        {false, 0, {"command N"}},                // "Narożniki"
        {true, 5, {"command 3P"}},                // "Kwadrat · 3 punkty"
    };
    for (const Choice& c : cases) {
        // Built with 300 the bar is in its compact form, which the assertion on compact confirms.
        // A fixture built without the number keeps this list hidden, as ControlsOfEachKind checks.
        BarFixture f(300);
        f.tool("draw:rect", {{"rect_square", c.square_now}, {"rect_mode", "center"}});
        ASSERT_TRUE(f.bar->compact());
        auto* list = f.bar->findChild<QComboBox*>("rect_choice");
        // This has to stop the test, since the next lines use the pointer.
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(BarFixture::shown(list));
        EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
        f.choose(list, c.row);
        // The log holds the choice's commands alone, so this also shows that setting the tool and
        // its state sent nothing.
        EXPECT_EQ(f.take(), c.expect) << c.row;
    }
}

// One fixture goes through all the sets and the log is read once, at the end, so a signal sent by
// any tool or sync call on the way makes the last check fail.
TEST(OptionsBarDrawSets, StatesShowWithoutSending) {
    BarFixture f;
    f.tool("draw:rect",
           {{"rect_mode", "center"}, {"rect_square", true}, {"rect_r", 2.5}, {"rect_ch", 0}, {"rect_angle", 12.3456}});
    EXPECT_TRUE(f.button("Od środka")->isChecked());
    EXPECT_TRUE(f.button("Kwadrat")->isChecked());
    // The list is looked up with findChild because it is hidden in the wide bar; it must follow
    // the state there too. Center together with square gives row 4.
    auto* list = f.bar->findChild<QComboBox*>("rect_choice");
    EXPECT_EQ(list->currentIndex(), 4) << "Kwadrat · od środka";
    // Numbers are shown with a comma and rounded to three decimals, so 12.3456 reads 12,346. Zero
    // is a value and shows as 0, not as an empty field.
    EXPECT_EQ(f.at_key("rect_r")->text(), "2,5");
    EXPECT_EQ(f.at_key("rect_ch")->text(), "0");
    EXPECT_EQ(f.at_key("rect_angle")->text(), "12,346");
    // A partial state has different effects by control: the mode and the square fall back to their
    // defaults, while the text fields keep what they show.
    f.sync({{"rect_mode", "bogus"}});
    EXPECT_TRUE(f.button("Narożniki")->isChecked()) << "an unknown mode counts as corner";
    EXPECT_FALSE(f.button("Kwadrat")->isChecked()) << "a missing square counts as off";
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(f.at_key("rect_r")->text(), "2,5") << "a missing key leaves its field";

    // The state's ratio is multiplied by 100 for display, so 0.4 reads 40 and the later 0.5 reads
    // 50.
    f.tool("draw:star", {{"star_n", 7}, {"star_ratio", 0.4}});
    EXPECT_EQ(f.after<QSpinBox>("Ramiona:")->value(), 7);
    EXPECT_EQ(f.at_key("star_ratio")->text(), "40");
    f.sync({{"star_ratio", 0.5}});
    EXPECT_EQ(f.at_key("star_ratio")->text(), "50");

    f.tool("draw:polygon", {{"sides", 8}});
    EXPECT_EQ(f.after<QSpinBox>("Boki:")->value(), 8);
    EXPECT_TRUE(f.button("Wpisany")->isChecked()) << "inscribed missing counts as on";
    // Inscribed and circumscribed are two buttons for one key: false presses the second. The edge
    // switch is independent and can be on together with either.
    f.sync({{"sides", 5}, {"inscribed", false}, {"poly_edge", true}});
    EXPECT_EQ(f.after<QSpinBox>("Boki:")->value(), 5);
    EXPECT_TRUE(f.button("Opisany")->isChecked());
    EXPECT_TRUE(f.button("Z krawędzi")->isChecked());

    f.tool("draw:polyline", {{"arc", true}});
    EXPECT_TRUE(f.button("Łuk")->isChecked());
    // One key drives both buttons, so arc set to false has to press the line button, not just
    // release the arc.
    f.sync({{"arc", false}});
    EXPECT_TRUE(f.button("Linia")->isChecked());

    f.tool("draw:slot", {{"slot_center", true}});
    EXPECT_TRUE(f.button("Od środka")->isChecked());
    f.tool("draw:donut", {{"donut_out", 30}, {"donut_in", 13}});
    EXPECT_EQ(f.at_key("donut_out")->text(), "30");
    EXPECT_EQ(f.at_key("donut_in")->text(), "13");
    EXPECT_TRUE(f.take().empty()) << "synchronising sends nothing";
}

TEST(OptionsBarDrawSets, ControlsOfEachKind) {
    BarFixture f;
    f.tool("draw:point");
    EXPECT_TRUE(f.texts().isEmpty()) << "no providers: nothing at all";
    f.tool("draw:rect");
    // The whole list is compared in order, labels and buttons alike, so adding, renaming or moving
    // a control in this set must be followed here.
    EXPECT_EQ(f.texts(), (QStringList{"Narożniki", "Od środka", "3 punkty", "Kwadrat", "R", "Faza", "Kąt", "Szer.",
                                      "Wys.", "Wstaw"}));
    // With no focus policy a click on a button leaves the keyboard focus where it was.
    for (const char* b : {"Narożniki", "Kwadrat", "Wstaw"}) EXPECT_EQ(f.button(b)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(f.at_key("rect_r")->width(), 44);
    EXPECT_EQ(f.after("Szer.")->width(), 64);
    EXPECT_EQ(f.after("Wys.")->placeholderText(), "np. 110");
    EXPECT_FALSE(BarFixture::shown(f.bar->findChild<QComboBox*>("rect_choice"))) << "the narrow list waits";
    f.tool("draw:polygon");
    EXPECT_EQ(f.after<QSpinBox>("Boki:")->minimum(), 3);
    EXPECT_EQ(f.after<QSpinBox>("Boki:")->maximum(), 128);
    EXPECT_NE(f.after<QSpinBox>("Boki:")->focusPolicy(), Qt::NoFocus) << "spin boxes take the focus";
    f.tool("draw:star");
    EXPECT_EQ(f.after<QSpinBox>("Ramiona:")->maximum(), 64);
    // This factor links the two forms of the ratio: 0.4 in the state, 40 in the field.
    EXPECT_EQ(f.at_key("star_ratio")->property("scale").toDouble(), 100);
    // Of these four kinds only the line has controls, close and undo; the other three must leave
    // the bar empty.
    for (const char* kind : {"draw:line", "draw:circle2p", "draw:ellipse", "draw:slotarc"}) {
        f.tool(kind);
        EXPECT_EQ(f.texts(), (QString(kind) == "draw:line" ? QStringList{"Zamknij", "Cofnij"} : QStringList{})) << kind;
    }
}

// Array fields follow other rules than the drawing fields: each change of the text is sent as a
// param with the field's key, and Enter then means execute rather than send. The text goes out as
// typed, so the unfinished 4x is passed on too.
TEST(OptionsBarArraySet, SendingRules) {
    run({
        {"fields: every keystroke with the whole text",
         "array",
         {{"arr_mode", "rect"}},
         [](BarFixture& f) { f.type(f.after("Kolumny"), "4x2"); },
         {"param arr_cols 4", "param arr_cols 4x", "param arr_cols 4x2"}},
        {"fields: Enter executes, the button too",
         "array",
         {{"arr_mode", "rect"}, {"arr_ready", true}},
         [](BarFixture& f) {
             // arr_ready is true in this row because the button is enabled by it, and a disabled
             // button takes no click. The two executes come from Enter and from the button.
             f.type(f.after("Rzędy"), "3");
             f.enter(f.after("Rzędy"));
             f.click(f.button("Wykonaj ✓"));
         },
         {"param arr_rows 3", "execute", "execute"}},
        {"fields: Esc cancels and goes no further",
         "array",
         {{"arr_mode", "polar"}, {"polar_n", 6}},
         [](BarFixture& f) {
             // Esc sends cancel but does not restore the 6 from the state: the field still shows
             // the 8 typed.
             QLineEdit* n = f.after("Liczba");
             f.type(n, "8");
             f.esc(n);
             EXPECT_EQ(n->text(), "8") << "the field kept its text";
         },
         {"param polar_n 8", "cancel"}},
        {"switches send their value, also when already pressed",
         "array",
         {{"arr_mode", "rect"}, {"arr_gap", false}},
         [](BarFixture& f) {
             // Two buttons share the key arr_gap, one for off and one for on. Each sends its own
             // fixed value, so a second click on the same button repeats on instead of turning it
             // off.
             f.click(f.button("Osiowo"));
             f.click(f.button("Prześwit"));
             f.click(f.button("Prześwit"));
         },
         {"toggle arr_gap off", "toggle arr_gap on", "toggle arr_gap on"}},
        {"checks send their new state",
         "array",
         {{"arr_mode", "polar"}, {"polar_rot", false}},
         [](BarFixture& f) {
             // Unlike the pair in the row above, this is a real check: starting from off, two
             // clicks send on and then off.
             f.click(f.button("Obracaj kopie"));
             f.click(f.button("Obracaj kopie"));
             f.click(f.button("↻ Zgodnie"));
             f.click(f.button("Kąt między"));
         },
         {"toggle polar_rot on", "toggle polar_rot off", "toggle polar_cw on", "toggle polar_between on"}},
        {"modes",
         "array",
         {},
         [](BarFixture& f) {
             for (const char* b : {"Biegunowy", "Otwory na okręgu", "Prostokątny"}) f.click(f.button(b));
         },
         {"command B", "command O", "command P"}},
        {"holes: fields, no execute button",
         "array",
         {{"arr_mode", "holes"}},
         [](BarFixture& f) {
             f.type(f.after("Ø otworu"), "8,5");
             // This set has no execute button, so Enter in a field is what sends execute here.
             f.enter(f.after("Ø otworu"));
             EXPECT_TRUE(f.texts().filter("Wykonaj").isEmpty());
         },
         {"param holes_d 8", "param holes_d 8,", "param holes_d 8,5", "execute"}},
        {"Esc in a drawing set's field is not the bar's",
         "draw:rect",
         {},
         [](BarFixture& f) { f.esc(f.at_key("rect_r")); },
         {}},
    });
}

TEST(OptionsBarArraySet, ModeSetsAndTheirFields) {
    BarFixture f;
    f.tool("array");
    EXPECT_TRUE(f.button("Prostokątny")->isChecked()) << "no mode: rectangular";
    // The array's mode picks which fields follow the three mode buttons. This list, the polar one
    // and the holes one below must change together with the sets.
    EXPECT_EQ(f.texts(), (QStringList{"Prostokątny", "Biegunowy", "Otwory na okręgu", "Kolumny", "Rzędy", "Rozstaw X",
                                      "Y", "Osiowo", "Prześwit", "Wypełnij", "Kąt", "Wykonaj ✓"}));
    EXPECT_EQ(f.at_key("arr_cols")->width(), 40);
    EXPECT_EQ(f.at_key("arr_cols")->property("arrkey").toString(), "arr_cols");
    EXPECT_EQ(f.at_key("arr_rows")->toolTip(),
              "Ile elementów w pionie (razem z zaznaczonym) · Enter — wykonaj · Tab — następne pole");
    // An invalid QVariant means the key is present without a value: the field is then empty and
    // its placeholder shows.
    f.tool("array", {{"arr_mode", "polar"}, {"polar_pcd", QVariant()}});
    EXPECT_EQ(f.texts(),
              (QStringList{"Prostokątny", "Biegunowy", "Otwory na okręgu", "Liczba", "Kąt całkowity", "Kąt między",
                           "Ø rozstawu", "Obracaj kopie", "↺ Przeciwnie", "↻ Zgodnie", "Wykonaj ✓"}));
    EXPECT_TRUE(f.button("Biegunowy")->isChecked());
    EXPECT_EQ(f.at_key("polar_pcd")->placeholderText(), "wskaż środek");
    EXPECT_EQ(f.at_key("polar_pcd")->text(), "");
    EXPECT_EQ(f.at_key("polar_ang")->toolTip(), "Kąt [°] · Enter — wykonaj · Tab — następne pole");
    f.tool("array", {{"arr_mode", "holes"}});
    EXPECT_EQ(f.texts(), (QStringList{"Prostokątny", "Biegunowy", "Otwory na okręgu", "Ø rozstawu", "Liczba",
                                      "Ø otworu", "Kąt startu"}));
}

TEST(OptionsBarArraySet, StatesShowWithoutSending) {
    BarFixture f;
    // The first state has the gap and the fit off, so the spacing fields are described as centre
    // to centre; the later states change that wording.
    f.tool("array", {{"arr_mode", "rect"},
                     {"arr_cols", 4},
                     {"arr_rows", 2},
                     {"arr_dx", 50},
                     {"arr_dy", -12.5},
                     {"arr_angle", 0},
                     {"arr_gap", false},
                     {"arr_fit", false},
                     {"arr_ready", false},
                     {"arr_sum", ""}});
    EXPECT_EQ(f.at_key("arr_cols")->text(), "4");
    EXPECT_EQ(f.at_key("arr_dy")->text(), "-12,5");
    EXPECT_TRUE(f.button("Osiowo")->isChecked());
    EXPECT_FALSE(f.button("Wypełnij")->isChecked());
    QPushButton* go = f.button("Wykonaj ✓");
    EXPECT_FALSE(go->isEnabled());
    EXPECT_EQ(go->focusPolicy(), Qt::NoFocus);
    const QString end = " · Enter — wykonaj · Tab — następne pole";
    EXPECT_EQ(f.at_key("arr_dx")->toolTip(), "Rozstaw kolumn od środka do środka [mm] — minus = w lewo" + end);
    EXPECT_EQ(f.at_key("arr_dy")->toolTip(), "Rozstaw rzędów od środka do środka [mm] — minus = w dół" + end);

    // Gap and fit together choose the label and tooltip of the spacing. With fit on the field is a
    // whole length; with fit off and gap on it is the distance between edges.
    f.sync({{"arr_mode", "rect"},
            {"arr_gap", true},
            {"arr_fit", true},
            {"arr_ready", true},
            {"arr_sum", "6 szt. · co 50 w X · co 40 w Y"}});
    EXPECT_TRUE(f.button("Prześwit")->isChecked());
    EXPECT_FALSE(f.button("Osiowo")->isChecked());
    EXPECT_TRUE(f.button("Wypełnij")->isChecked());
    EXPECT_NE(f.label("Długość X"), nullptr);
    EXPECT_EQ(f.at_key("arr_dx")->toolTip(),
              "Cała długość w X [mm]: od krawędzi pierwszej do krawędzi ostatniej kopii — minus = w lewo" + end);
    EXPECT_EQ(f.at_key("arr_dy")->toolTip(),
              "Cała długość w Y [mm]: od krawędzi pierwszej do krawędzi ostatniej kopii — minus = w dół" + end);
    // The button takes the part of the sum before the first separator: from "6 szt. · co 50 w X ·
    // co 40 w Y" it shows 6 szt.
    go = f.button("Wykonaj ✓  (6 szt.)");
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->isEnabled());
    // arr_ready and arr_sum are missing here, and that resets the button to its plain text and
    // disables it. The same pointer is used on purpose: sync relabels the button and does not
    // build a new one.
    f.sync({{"arr_mode", "rect"}, {"arr_fit", false}, {"arr_gap", true}});
    EXPECT_EQ(go->text(), "Wykonaj ✓");
    EXPECT_FALSE(go->isEnabled());
    EXPECT_NE(f.label("Rozstaw X"), nullptr);
    EXPECT_TRUE(f.button("Prześwit")->isChecked()) << "still on";
    EXPECT_EQ(f.at_key("arr_dx")->toolTip(), "Odstęp między krawędziami kolumn [mm] — minus = w lewo" + end);
    // In contrast to a missing arr_ready, a missing arr_gap changes nothing.
    f.sync({{"arr_mode", "rect"}});
    EXPECT_TRUE(f.button("Prześwit")->isChecked()) << "a missing switch key leaves the switch";

    // A field being typed in keeps the text; once left, the canvas's value shows.
    QLineEdit* cols = f.at_key("arr_cols");
    f.type(cols, "x");
    f.sync({{"arr_mode", "rect"}, {"arr_cols", 5}});
    EXPECT_EQ(cols->text(), "x");
    // Taking the focus away lets the next sync write the field. The same state is sent twice so
    // that only the focus differs.
    f.click_drawing();
    f.sync({{"arr_mode", "rect"}, {"arr_cols", 5}});
    EXPECT_EQ(cols->text(), "5");
    // One entry in all: leaving the field sends nothing more, and neither does the 5 written by
    // sync.
    EXPECT_EQ(f.take(), (Log{"param arr_cols x"}));
}

TEST(OptionsBarArraySet, FocusFirst) {
    struct Step {
        QString key;
        OptState state;
        // The character that focus_first should put into the field; it may be empty.
        QString ch;
        bool answer;
        const char* focused;  // key of the field with the focus, or null
        Log expect;
    };
    // The character replaces the field's old content and is sent at once, even a lone minus or
    // comma. An empty one still moves the focus, and the field then reads empty although the state
    // gave 3, with no param sent. A drawing set or no tool at all answers false and sends nothing.
    const std::vector<Step> steps{
        {"array", {{"arr_mode", "rect"}, {"arr_cols", 3}}, "5", true, "arr_cols", {"param arr_cols 5"}},
        {"array", {{"arr_mode", "rect"}, {"arr_cols", 3}}, "", true, "arr_cols", {}},
        {"array", {{"arr_mode", "polar"}}, "-", true, "polar_n", {"param polar_n -"}},
        {"array", {{"arr_mode", "holes"}}, ",", true, "holes_pcd", {"param holes_pcd ,"}},
        {"draw:rect", {}, "5", false, nullptr, {}},
        {"", {}, "5", false, nullptr, {}},
    };
    for (const Step& s : steps) {
        // A new fixture for each step, so that focus or text left by one step cannot satisfy the
        // next.
        BarFixture f;
        f.tool(s.key, s.state);
        EXPECT_EQ(f.bar->focus_first(s.ch), s.answer) << s.key.toStdString();
        if (s.focused) {
            QLineEdit* e = f.at_key(s.focused);
            EXPECT_TRUE(e->hasFocus()) << s.focused;
            EXPECT_EQ(e->text(), s.ch);
        }
        EXPECT_EQ(f.take(), s.expect);
    }
    // After a mode change the new mode's first field is the target.
    BarFixture f;
    f.tool("array", {{"arr_mode", "rect"}});
    f.tool("array", {{"arr_mode", "polar"}});
    EXPECT_TRUE(f.bar->focus_first("7"));
    EXPECT_EQ(f.take(), (Log{"param polar_n 7"}));
    // The 7 must not be left selected, or the 2 would replace it and the param would be 2 instead
    // of 72.
    QTest::keyClicks(f.at_key("polar_n"), "2");
    EXPECT_EQ(f.take(), (Log{"param polar_n 72"})) << "typing goes on in the field";
}

}  // namespace
}  // namespace vm::optbar
