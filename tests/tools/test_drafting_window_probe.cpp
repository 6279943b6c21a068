// The drafting controls end to end through `vmprobe window`, played as a
// user would: the options bar's offset field with Enter and the focus back on
// the drawing, the vector without a selection, the status bar's colour and
// scale lists, typed SPR and WYP, the value of an angular dimension, and a
// damaged settings store that must not reach new objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/clip_json.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

using namespace vm::test::clip;

// The prefix sets these drawings apart by name from those that other tests write.
std::string drawing(const std::string& name, const json& ents) { return write("draft_" + name + ".json", ents); }

// Tells whether the keyboard is back on the drawing. A focus record without a "kind" counts as not
// focused.
bool canvas_focused(const json& rec) { return rec["focus"].value("kind", "") == "canvas"; }

// The action of a `dump actions` record by its name.
json action(const json& rec, const std::string& name) {
    // An actions dump is a plain array, unlike the options bar's dump, which keeps its entries
    // under "controls".
    for (const json& c : rec["dump"])
        if (c.value("name", "") == name) return c;
    // Asking a null for a value throws, so a renamed or missing action fails the calling test
    // instead of passing on a default.
    return nullptr;
}

}  // namespace

// Typing into the field and pressing Enter are separate steps. Record 4, the Enter, has to show
// the focus on the drawing and the new value in the prompt; record 5 shows that the field kept it.
TEST(DraftingWindowProbe, TheOffsetFieldReachesTheToolAndTheVectorNeedsASelection) {
    const auto r = vm::test::ui_records("window", drawing("offset", json::array({line(0, 0, 100, 0)})),
                                        "run offset\n"
                                        "dump optbar\n"
                                        "ui set optbar/@mod_val 7\n"
                                        "ui key optbar/@mod_val Enter\n"
                                        "dump optbar\n"
                                        "run stretch\n"
                                        "ui click \"optbar/Rozciągnij o wektor\"\n");
    ASSERT_EQ(r.size(), 8u);
    // Reads the offset field's text from an options bar dump. The fallback text differs from "",
    // so a missing field can be told from an empty one.
    auto field = [](const json& rec) {
        for (const json& f : rec["dump"]["controls"])
            if (f.value("key", "") == "mod_val") return f.value("text", "");
        return std::string("(brak)");
    };
    EXPECT_EQ(r[1]["tool"], "offset");
    // The value before any typing, which makes the 7 further down a real change.
    EXPECT_EQ(field(r[2]), "10");
    EXPECT_TRUE(canvas_focused(r[4])) << r[4]["focus"].dump();
    EXPECT_EQ(field(r[5]), "7");
    EXPECT_TRUE(r[4]["prompt"].get<std::string>().find("7") != std::string::npos) << r[4]["prompt"];
    // Without a selection the button just explains what is needed, and no undo step is left
    // behind.
    EXPECT_EQ(r[7]["prompt"], "Najpierw zaznacz obiekty.");
    EXPECT_EQ(r[7]["undo"]["count"], 0);
}

// The choices made in the status bar's lists are checked twice: at once through the prompt, focus
// and tab title, and at the end through the fields of `state status`.
TEST(DraftingWindowProbe, StatusBarColourAndScaleLists) {
    const auto r = vm::test::ui_records("window", "none",
                                        "ui choose status/#cb_color DuWarstwy\n"
                                        "ui choose status/#cb_scale 1:10\n"
                                        "ui choose status/#cb_dec 0,001\n"
                                        "state status\n");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1]["prompt"], "Kolor nowych obiektów: DuWarstwy (warstwa „0”: Biały / czarny)");
    EXPECT_TRUE(canvas_focused(r[1]));
    for (int i : {2, 3}) {
        // No undo step, yet the user's choice: the drawing is unsaved.
        EXPECT_EQ(r[i]["undo"]["count"], 0);
        // The undo stack still counts as clean, so the asterisk in the tab title must come from a
        // separate mark for unsaved changes.
        EXPECT_EQ(r[i]["undo"]["clean"], true);
        EXPECT_EQ(r[i]["tabs"][0]["title"], "Nowy 1 *");
    }
    std::string scale, dec;
    for (const json& f : r[4]["fields"]) {
        // The text is preferred; a control without one falls back on its value written as JSON. If
        // the field is not found at all, the string stays empty and the comparison below fails.
        if (f.value("name", "") == "cb_scale") scale = f.value("text", f.value("value", json()).dump());
        if (f.value("name", "") == "cb_dec") dec = f.value("text", f.value("value", json()).dump());
    }
    EXPECT_EQ(scale, "1:10");
    EXPECT_EQ(dec, "0,001");
}

// Four lines form a square that does not quite close: the last ends at (0, 0.5) while the first
// starts at (0, 0). The contour check must find that gap of 0.5, and the fill must treat the
// contour as open.
TEST(DraftingWindowProbe, TypedCheckAndFillTickTheirActions) {
    const auto r = vm::test::ui_records("window",
                                        drawing("check", json::array({line(0, 0, 100, 0), line(100, 0, 100, 100),
                                                                line(100, 100, 0, 100), line(0, 100, 0, 0.5)})),
                                        "cmd SPR\n"
                                        "dump actions\n"
                                        "cmd SPR\n"
                                        "cmd WYP\n"
                                        "dump actions\n");
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[1]["prompt"].get<std::string>().rfind("Sprawdź kontury", 0), 0u) << r[1]["prompt"];
    // Entities 1 and 4 are the lines whose ends lie at the gap.
    EXPECT_EQ(r[1]["selection"], json::array({1, 4}));
    // The default given to value() is the opposite of what is expected, here and in the checks
    // below, so a record without "checked" fails rather than passing by chance.
    EXPECT_EQ(action(r[2], "a_check").value("checked", false), true) << r[2]["dump"].dump();
    // The same command typed again switches the check off, which is why the later dump has a_check
    // unticked.
    EXPECT_EQ(r[3]["prompt"], "Sprawdzanie konturów wyłączone.");
    EXPECT_EQ(r[4]["prompt"],
              "Wypełnienie: 0 zamkniętych konturów. Kontur bez wypełnienia jest otwarty — SPR pokaże gdzie.");
    EXPECT_EQ(action(r[5], "a_check").value("checked", true), false);
    // The fill is switched on although it found no closed contour; the tick shows the mode, not
    // its outcome.
    EXPECT_EQ(action(r[5], "a_fill").value("checked", false), true);
}

// The dimension measures the right angle at (0, 0) between (40, 0) and (0, 40). Its location
// (21.2132, 21.2132) lies at 45° and 30 from the corner, and the double click aims at the same
// point to hit it.
TEST(DraftingWindowProbe, AnAngularDimensionsValueDialogSaysTextOnly) {
    const json dim = {{"cls", "Dimension"},
                      {"st", {{"kind", "angular"}, {"p1", pt(40, 0)}, {"p2", pt(0, 40)}, {"p3", pt(0, 0)},
                              {"loc", pt(21.2132, 21.2132)}}}};
    const auto r = vm::test::ui_records("window", drawing("angular", json::array({line(0, 0, 40, 0), line(0, 0, 0, 40), dim})),
                                        "answer ok \"2× <>\"\n"
                                        "action a_drive\n"
                                        "action a_drive\n"
                                        "dclick 21.2132,21.2132\n");
    ASSERT_EQ(r.size(), 5u);
    // The dialog list is checked before its first entry is used; on failure the full record is
    // printed.
    ASSERT_FALSE(r[4]["dialogs"].empty()) << r[4].dump();
    const json& box = r[4]["dialogs"][0];
    EXPECT_EQ(box["title"], "Wartość wymiaru");
    const std::string text = box["text"];
    // The text has to say that a number changes just the wording, and must not speak of geometry,
    // because an angular dimension cannot be driven by a value here.
    EXPECT_NE(text.find("Liczba = tylko tekst wymiaru."), std::string::npos) << text;
    EXPECT_EQ(text.find("geometria"), std::string::npos) << text;
    // Only the beginning is compared, so whatever takes the place of <> after "2× " is left open.
    EXPECT_EQ(r[4]["status"].get<std::string>().rfind("Tekst wymiaru: 2× ", 0), 0u) << r[4]["status"];
    // The changed text is the one undo step; the two a_drive actions before it add none.
    EXPECT_EQ(r[4]["undo"]["count"], 1);
}

// Three unusable settings are put in before the start: a colour number of 999, a line width of 0
// and a word as background. The window must still open and draw.
TEST(DraftingWindowProbe, ADamagedStoreGivesNewObjectsTheDefaultColour) {
    const auto r = vm::test::ui_records("window", "none",
                                        "run draw:line\n"
                                        "click 0,0\n"
                                        "click 50,0\n"
                                        "key Esc\n"
                                        "doc\n",
                                        "--set cur_color=999 --set view_line_px=0 --set 'view_bg_dark=\"zly\"'");
    ASSERT_EQ(r.size(), 6u);
    const json& ents = r[5]["doc"]["entities"];
    ASSERT_EQ(ents.size(), 1u) << r[5]["doc"].dump();
    // The new line gets colour 7 in place of the stored 999, so the bad number does not reach the
    // document.
    EXPECT_EQ(ents[0]["st"]["color"], 7);
}

// Three tools in turn take an option from the bar. With the opening as record 0, the array uses
// records 2 to 4, the fillet 5 to 7 and the dimension 8 to 10.
TEST(DraftingWindowProbe, ArrayFilletAndDimensionOptionsReachTheirTools) {
    const auto r = vm::test::ui_records("window", drawing("options", json::array({line(0, 0, 10, 0)})),
                                        "select 1\n"
                                        "run array\n"
                                        "ui set optbar/@arr_cols 4\n"
                                        "ui key optbar/@arr_cols Enter\n"
                                        "run fillet\n"
                                        "ui click \"optbar/Cała polilinia\"\n"
                                        "dump optbar\n"
                                        "run dim:linear\n"
                                        "ui click optbar/Poziomy\n"
                                        "dump optbar\n");
    ASSERT_EQ(r.size(), 11u);
    // The field previews; Enter makes the array one step and gives the
    // drawing the keys again.
    EXPECT_EQ(r[3]["signals"], json::parse(R"([["optbar", "param_changed", "arr_cols", "4"]])"));
    // Setting the field sends a parameter signal; the array itself is made by Enter, as a single
    // undo step.
    EXPECT_EQ(r[4]["undo"]["count"], 1);
    EXPECT_EQ(r[4]["undo"]["text"], "Szyk");
    // The 4 is the column count just typed; the script never sets the 2, so it is the tool's own
    // starting value.
    EXPECT_EQ(r[4]["prompt"].get<std::string>().rfind("Szyk 4 × 2", 0), 0u) << r[4]["prompt"];
    EXPECT_TRUE(canvas_focused(r[4]));
    EXPECT_NE(r[6]["prompt"].get<std::string>().find("wszystkie narożniki"), std::string::npos) << r[6]["prompt"];
    EXPECT_TRUE(canvas_focused(r[6]));
    // Looks a control up by its visible text in an options bar dump. A missing control reads as
    // unticked, so the checks for true fail on it too.
    auto checked = [](const json& rec, const std::string& text) {
        for (const json& c : rec["dump"]["controls"])
            if (c.value("text", "") == text) return c.value("checked", false);
        return false;
    };
    EXPECT_TRUE(checked(r[7], "Cała polilinia"));
    EXPECT_EQ(r[9]["prompt"], "Kierunek wymiaru: zawsze poziomy");
    // Clicking an option must hand the keys back to the drawing just as Enter in a field does, or
    // the next typed command would go to the bar.
    EXPECT_TRUE(canvas_focused(r[9]));
    EXPECT_TRUE(checked(r[10], "Poziomy"));
}
