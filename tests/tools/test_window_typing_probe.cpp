// What a user types and reads in the real window, through `vmprobe window`:
// a value field clicked (with a real pointer on a real display, and with the
// driver's click) in the selection bar, on the properties page and in the
// options bar takes the typed number whole, and a second value typed after
// Enter replaces the first; Ctrl+A in the empty command line ends a waiting
// paste and its prompt; a paste waiting for its point shows what applies to
// a paste; values beyond the drawing's range are refused at every door with
// one message; the confirmation of a move writes the program's numbers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "core/model/finite_entity.h"
#include "gui/canvas/help_line.h"
#include "support/data_folder.h"
#include "support/display_driver.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/two_drawing.h"
#include "support/ui_probe.h"
#include "support/xvfb.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;
using vm::test::Driven;
using vm::test::dump_control;
using namespace std::chrono_literals;

std::string plate() { return (fs::path(vm::test::source_dir()) / "examples" / "plate.dxf").string(); }

// A drawing of one circle Ø50 at (x, y), by default (50, 50), id 1, as
// clipboard JSON in the build folder under `name`; its path.
std::string circle_50(const std::string& name, double x = 50, double y = 50) {
    const fs::path p = fs::path(vm::test::binary_dir()) / "test_ui_probe" / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)"
                        R"({"cls":"Circle","id":1,"st":{"center":{"__t":[)"
                     << json(x).dump() << "," << json(y).dump() << R"(]},"radius":25.0}}]})";
    return p.string();
}

std::vector<std::string> texts(const json& dump) {
    std::vector<std::string> out;
    for (const json& c : dump["controls"])
        if (c.contains("text")) out.push_back(c["text"]);
    return out;
}

bool has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The text of the named control in a `state` record.
std::string field_text(const json& rec, const std::string& name) {
    for (const json& f : rec["fields"])
        if (f.value("name", "") == name) return f.value("text", "");
    return "(brak)";
}

}  // namespace

// The selection bar on a real display: a real click into "Rozmiar X" (not
// the driver's synthetic one, whose press comes with no change of focus)
// selects the whole value, so 150 typed replaces it, "Rozmiar Y" previews
// 90 and Enter sizes the plate 200 × 120 to 150 × 90 in one step.
TEST(TypingOnADisplay, AClickedSelectionBarFieldTakesTheTypedNumberWhole) {
    VM_REQUIRE_XVFB();
    Driven d;
    std::string error;
    // The selection bar in place once it has slid in; the test acts while
    // the driver holds (steps 4 and 6).
    ASSERT_TRUE(d.start({"window", plate(), "--size", "1366x768"},
                        "action a_all\nidle\ndump selbar\nhold " + d.gate("kliknieto") + "\ndump selbar\nhold " +
                            d.gate("enter") + "\ndump selbar\n",
                        &error))
        << error;
    const auto before = d.record(3);
    ASSERT_TRUE(before) << d.err();
    const json field = dump_control((*before)["dump"], "key", "w");
    ASSERT_FALSE(field.is_null()) << before->dump();
    EXPECT_EQ(field["text"], "200");
    EXPECT_EQ(dump_control((*before)["dump"], "key", "h")["text"], "120");

    // The drawing holds the keyboard, as after Ctrl+A; one click into the field.
    ASSERT_FALSE(d.focus_window().empty()) << "the window on the screen";
    d.click((*before)["dump"], field);
    d.xdotool("type --delay 50 150");
    d.go_on("kliknieto");
    const auto typed = d.record(5);
    ASSERT_TRUE(typed) << d.err();
    EXPECT_EQ(dump_control((*typed)["dump"], "key", "w")["text"], "150") << "the value replaced, not 150200";
    EXPECT_EQ(dump_control((*typed)["dump"], "key", "h")["text"], "90") << "the linked preview";
    EXPECT_EQ((*typed)["focus"].value("name", ""), "w") << (*typed)["focus"].dump();

    d.xdotool("key Return");
    d.go_on("enter");
    const auto applied = d.record(7);
    ASSERT_TRUE(applied) << d.err();
    EXPECT_EQ(dump_control((*applied)["dump"], "key", "w")["text"], "150");
    EXPECT_EQ(dump_control((*applied)["dump"], "key", "h")["text"], "90");
    EXPECT_EQ((*applied)["undo"]["count"], 1);
    EXPECT_EQ((*applied)["undo"]["text"], "Rozmiar");
    EXPECT_EQ(d.process().wait_for(30s), std::optional<int>(0)) << d.err();
}

// The options bar on a real display: a real click into ODSUŃ's "Odległość
// [mm]:" 10 selects the value, so 5 typed replaces it (never 105); Enter
// hands the value to the drawing, which takes the keyboard back, so a second
// value typed goes to the command line and replaces the first there.
TEST(TypingOnADisplay, AClickedOptionsBarFieldTakesTheTypedNumberWhole) {
    VM_REQUIRE_XVFB();
    Driven d;
    std::string error;
    ASSERT_TRUE(d.start({"window", circle_50("typing_offset.json"), "--size", "1366x768"},
                        "run offset\nidle\ndump optbar\nhold " + d.gate("kliknieto") + "\ndump optbar\nhold " +
                            d.gate("enter") + "\ndump optbar\nhold " + d.gate("drugi") + "\ndump optbar\n",
                        &error))
        << error;
    const auto before = d.record(3);
    ASSERT_TRUE(before) << d.err();
    const json field = dump_control((*before)["dump"], "key", "mod_val");
    ASSERT_FALSE(field.is_null()) << before->dump();
    EXPECT_EQ(field["text"], "10");

    ASSERT_FALSE(d.focus_window().empty()) << "the window on the screen";
    d.click((*before)["dump"], field);
    d.xdotool("type --delay 50 5");
    d.go_on("kliknieto");
    const auto typed = d.record(5);
    ASSERT_TRUE(typed) << d.err();
    EXPECT_EQ(dump_control((*typed)["dump"], "key", "mod_val")["text"], "5") << "the value replaced, not 105";
    EXPECT_EQ((*typed)["focus"].value("place", ""), "optbar") << (*typed)["focus"].dump();

    d.xdotool("key Return");
    d.go_on("enter");
    const auto sent = d.record(7);
    ASSERT_TRUE(sent) << d.err();
    EXPECT_EQ((*sent)["prompt"].get<std::string>().rfind("ODSUŃ o 5 mm:", 0), 0u) << (*sent)["prompt"];
    EXPECT_EQ((*sent)["focus"].value("kind", ""), "canvas") << (*sent)["focus"].dump();

    d.xdotool("type --delay 50 7");
    d.xdotool("key Return");
    d.go_on("drugi");
    const auto second = d.record(9);
    ASSERT_TRUE(second) << d.err();
    EXPECT_EQ((*second)["prompt"].get<std::string>().rfind("ODSUŃ o 7 mm:", 0), 0u) << (*second)["prompt"];
    EXPECT_EQ(dump_control((*second)["dump"], "key", "mod_val")["text"], "7");
    EXPECT_EQ(d.process().wait_for(30s), std::optional<int>(0)) << d.err();
}

// A second value typed on a real display after Enter replaces the first:
// the clicked field takes the first value whole and keeps the focus with its
// value selected, whether the value was taken (the selection bar: 150 then
// 160 sizes the plate 160 × 96, never ×1001; the properties page, which
// builds its rows anew after the step: a circle Ø50 becomes Ø40, then Ø45,
// never Ø4050) or refused and shown back (the properties page: a diameter
// beyond the drawing's range, then 30). Real clicks and keys (xdotool); the
// driver only reads the fields (steps 3, 5 and 7) while the test acts.
TEST(TypingOnADisplay, ASecondValueTypedAfterEnterReplacesTheFirst) {
    VM_REQUIRE_XVFB();
    struct Case {
        std::string name, drawing, select, place, label, first, second, shown, after;
        int steps;    // undo steps after both values
        bool beyond;  // the first value lies beyond the drawing's range
    };
    const Case cases[] = {
        {"selection bar", plate(), "action a_all", "selbar", "", "150", "160", "150", "160", 2, false},
        {"properties page, a value beyond the range", vm::test::two_drawing("typing_twice.json"), "select 2", "props",
         "Średnica:", "3000000000", "30", "40", "30", 1, true},
        {"properties page, a value taken", circle_50("typing_twice_taken.json"), "select 1", "props", "Średnica:", "40",
         "45", "40", "45", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driven d;
        std::string error;
        ASSERT_TRUE(d.start({"window", c.drawing, "--size", "1366x768"},
                            c.select + "\nidle\ndump " + c.place + "\nhold " + d.gate("wpisano") + "\ndump " + c.place +
                                "\nhold " + d.gate("enter") + "\ndump " + c.place + "\n",
                            &error))
            << error;
        // The field: the selection bar's by its key, the page's by its caption.
        auto find = [&c](const json& rec) {
            return c.label.empty() ? dump_control(rec["dump"], "key", "w")
                                   : dump_control(rec["dump"], "label", c.label);
        };
        const auto before = d.record(3);
        ASSERT_TRUE(before) << d.err();
        const json field = find(*before);
        ASSERT_FALSE(field.is_null()) << before->dump();

        ASSERT_FALSE(d.focus_window().empty()) << "the window on the screen";
        d.click((*before)["dump"], field);
        d.xdotool("type --delay 50 " + c.first);
        d.xdotool("key Return");
        d.xdotool("type --delay 50 " + c.second);
        d.go_on("wpisano");
        const auto typed = d.record(5);
        ASSERT_TRUE(typed) << d.err();
        EXPECT_EQ(find(*typed)["text"], c.second) << "typed after " << c.shown << " it replaces it";
        EXPECT_TRUE(find(*typed)["focus"].get<bool>());
        EXPECT_EQ((*typed)["undo"]["count"], c.beyond ? 0 : 1);
        if (c.beyond) {
            EXPECT_EQ((*typed)["prompt"], std::string(vm::BEYOND_RANGE));
        }

        d.xdotool("key Return");
        d.go_on("enter");
        const auto applied = d.record(7);
        ASSERT_TRUE(applied) << d.err();
        EXPECT_EQ(find(*applied)["text"], c.after);
        EXPECT_TRUE(find(*applied)["focus"].get<bool>()) << "the field keeps the keyboard";
        if (c.place == "selbar") {
            EXPECT_EQ(dump_control((*applied)["dump"], "key", "h")["text"], "96");
        }
        EXPECT_EQ((*applied)["undo"]["count"], c.steps);
        EXPECT_EQ(d.process().wait_for(30s), std::optional<int>(0)) << d.err();
    }
}

// A value left with a real Tab on a real display is taken as Enter takes
// it: on the properties page of a circle Ø50 at (100; 60) "Środek X" 110,
// Tab, "Środek Y" 70, Enter puts it at (110; 70) in two steps, and the
// page's rebuild after the first leaves the keyboard in "Środek Y"; in the
// selection bar of the plate (200 × 120, centred at (100; 60)) "Pozycja X"
// 5, Tab, "Pozycja Y" 20, Enter moves it to (5; 20).
TEST(TypingOnADisplay, AValueLeftWithTabIsTakenAsEnterTakesIt) {
    VM_REQUIRE_XVFB();
    struct Case {
        std::string name, drawing, select, place, first, second;
        std::string first_field, second_field;  // the page's by caption, the bar's by key
    };
    const Case cases[] = {
        {"properties page", circle_50("typing_tab.json", 100, 60), "select 1", "props", "110", "70",
         "Środek X:", "Środek Y:"},
        {"selection bar", plate(), "action a_all", "selbar", "5", "20", "x", "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Driven d;
        std::string error;
        ASSERT_TRUE(d.start(
            {"window", c.drawing, "--size", "1366x768"},
            c.select + "\nidle\ndump " + c.place + "\nhold " + d.gate("wpisano") + "\nidle\ndump " + c.place + "\n",
            &error))
            << error;
        const auto find = [&c](const json& rec, const std::string& field) {
            return c.place == "props" ? dump_control(rec["dump"], "label", field)
                                      : dump_control(rec["dump"], "key", field);
        };
        const auto before = d.record(3);
        ASSERT_TRUE(before) << d.err();
        const json field = find(*before, c.first_field);
        ASSERT_FALSE(field.is_null()) << before->dump();

        ASSERT_FALSE(d.focus_window().empty()) << "the window on the screen";
        d.click((*before)["dump"], field);
        d.xdotool("type --delay 50 " + c.first);
        d.xdotool("key Tab");
        d.xdotool("type --delay 50 " + c.second);
        d.xdotool("key Return");
        d.go_on("wpisano");
        const auto after = d.record(6);
        ASSERT_TRUE(after) << d.err();
        EXPECT_EQ(find(*after, c.first_field)["text"], c.first) << "the value left with Tab stays";
        EXPECT_EQ(find(*after, c.second_field)["text"], c.second);
        EXPECT_TRUE(find(*after, c.second_field)["focus"].get<bool>()) << (*after)["focus"].dump();
        EXPECT_EQ((*after)["undo"]["count"], 2);
        EXPECT_EQ(d.process().wait_for(30s), std::optional<int>(0)) << d.err();
    }
}

// The dialogs that open with their field's text selected (the text
// dialog's content, the selection export's file name) keep it so on a
// real display: what is typed first replaces it.
TEST(TypingOnADisplay, DialogsOpeningWithTheirTextSelectedTakeTheTypedTextWhole) {
    VM_REQUIRE_XVFB();
    struct Case {
        std::vector<std::string> args;
        std::string field;
    };
    const Case cases[] = {
        {{"dialog", "text", "none", "--laser"}, "content"},
        {{"dialog", "export", vm::test::two_drawing("typing_export.json"), "--ids", "1"}, "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Driven d;
        std::string error;
        ASSERT_TRUE(d.start(c.args, "idle\nstate\nhold " + d.gate("wpisano") + "\nstate\n", &error)) << error;
        const auto opened = d.record(2);
        ASSERT_TRUE(opened) << d.err();
        const std::string before = field_text(*opened, c.field);
        EXPECT_NE(before, "(brak)");
        ASSERT_FALSE(d.focus_window().empty()) << "the dialog on the screen";
        d.xdotool("type --delay 50 nowa");
        d.go_on("wpisano");
        const auto typed = d.record(4);
        ASSERT_TRUE(typed) << d.err();
        EXPECT_EQ(field_text(*typed, c.field), "nowa") << "was " << before;
    }
}

// The driver's clicks into a value field give it the focus as a user's do:
// the properties page's "Średnica" of a circle Ø50 takes 40 whole (never
// Ø4050) and keeps the keyboard through the page's rebuild after Enter, so
// 45 typed next makes it Ø45; ODSUŃ's distance 10 in the options bar takes 5
// whole (never 105).
TEST(TypingWindowProbe, AClickedValueFieldTakesTheTypedValueWholeAndKeepsTheKeyboard) {
    const auto props = vm::test::ui_records("window", circle_50("typing_click_props.json"),
                                            "select 1\n"
                                            "idle\n"
                                            "ui click props/Średnica\n"
                                            "type 40\n"
                                            "key Enter\n"
                                            "idle\n"
                                            "dump props\n"
                                            "type 45\n"
                                            "key Enter\n"
                                            "idle\n"
                                            "dump props\n");
    ASSERT_EQ(props.size(), 12u);
    const json first = dump_control(props[7]["dump"], "label", "Średnica:");
    EXPECT_EQ(first["text"], "40");
    EXPECT_TRUE(first["focus"].get<bool>()) << props[7]["focus"].dump();
    EXPECT_EQ(props[7]["undo"]["count"], 1);
    const json second = dump_control(props[11]["dump"], "label", "Średnica:");
    EXPECT_EQ(second["text"], "45");
    EXPECT_TRUE(second["focus"].get<bool>());
    EXPECT_EQ(dump_control(props[11]["dump"], "label", "Promień:")["text"], "22,5");
    EXPECT_EQ(props[11]["undo"]["count"], 2);
    EXPECT_EQ(props[11]["undo"]["text"], "Średnica");

    const auto offset = vm::test::ui_records("window", circle_50("typing_click_offset.json"),
                                             "run offset\n"
                                             "ui click \"optbar/Odległość [mm]:\"\n"
                                             "type 5\n"
                                             "key Enter\n");
    ASSERT_EQ(offset.size(), 5u);
    EXPECT_EQ(offset[1]["prompt"].get<std::string>().rfind("ODSUŃ o 10 mm:", 0), 0u) << offset[1]["prompt"];
    EXPECT_EQ(offset[4]["prompt"].get<std::string>().rfind("ODSUŃ o 5 mm:", 0), 0u) << offset[4]["prompt"];
    EXPECT_EQ(offset[4]["signals"], json::array({json::array({"optbar", "command_text", "5"})}));
}

// Ctrl+A in the empty command line is the window's select-all: it ends a
// paste waiting for its point, and the paste's prompt goes with it.
TEST(TypingWindowProbe, CtrlAEndsAWaitingPasteAndItsPrompt) {
    const auto r = vm::test::ui_records("window", vm::test::two_drawing("typing_ctrl_a.json"),
                                        "select 1\n"
                                        "clip copy\n"
                                        "clip paste\n"
                                        "ui focus cmd\n"
                                        "key a +ctrl\n");
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[3]["tool"], "insert");
    EXPECT_EQ(r[3]["prompt"].get<std::string>().rfind("WKLEJ (1 obj.)", 0), 0u) << r[3]["prompt"];
    EXPECT_EQ(r[4]["focus"].value("place", ""), "cmd");
    EXPECT_TRUE(r[5]["tool"].is_null());
    EXPECT_EQ(r[5]["selection"], json::array({1, 2}));
    EXPECT_EQ(r[5]["prompt"], std::string(vm::canvas::HELP));
    EXPECT_EQ(r[5]["undo"]["count"], 0) << "nothing pasted";
}

// A paste keeps the layers, colours and linetypes of what was copied: the
// options bar names the paste and offers only the turn.
TEST(TypingWindowProbe, APasteWaitingForItsPointShowsWhatAppliesToAPaste) {
    const auto r = vm::test::ui_records("window", vm::test::two_drawing("typing_paste.json"),
                                        "select 1\n"
                                        "clip copy\n"
                                        "clip paste\n"
                                        "dump optbar\n"
                                        "ui click \"optbar/Obróć 90°  [R]\"\n"
                                        "key Esc\n"
                                        "dump optbar\n");
    ASSERT_EQ(r.size(), 8u);
    const std::vector<std::string> paste = texts(r[4]["dump"]);
    EXPECT_TRUE(has(paste, "Wklej")) << r[4]["dump"].dump();
    EXPECT_TRUE(has(paste, "Obróć 90°  [R]"));
    for (const char* gone : {"Wstaw z biblioteki", "Kolor:", "Linia:", "Warstwa:"})
        EXPECT_FALSE(has(paste, gone)) << gone;
    EXPECT_NE(r[5]["prompt"].get<std::string>().find("(obrót 90°)"), std::string::npos) << r[5]["prompt"];
    EXPECT_TRUE(r[6]["tool"].is_null());
    EXPECT_TRUE(has(texts(r[7]["dump"]), "Wskaż"));
}

// One refusal for every door a value comes through: typed in the command
// line for any command (also through the calculator), in the options bar's
// vector, in the selection bar, on the properties page; nothing changes,
// the command waits.
TEST(TypingWindowProbe, ValuesBeyondTheDrawingsRangeAreRefusedWithOneMessage) {
    struct Case {
        const char* what;
        const char* script;
        const char* tool;  // still running afterwards, "" for none
    };
    const Case cases[] = {
        {"a move's vector", "select 1 2\ncmd M\ncmd 0,0\ncmd 1e308,0\n", "move"},
        {"a move's relative vector", "select 1 2\ncmd M\ncmd 0,0\ncmd @0;-2000000000\n", "move"},
        {"a move's distance", "select 1 2\ncmd M\ncmd 0,0\ncmd 1e10\n", "move"},
        {"a number past the largest double", "select 1 2\ncmd M\ncmd 0,0\ncmd 1e999\n", "move"},
        {"a calculator result", "select 1 2\ncmd M\ncmd 0,0\ncmd =1e200*1e100\n", "move"},
        {"a line's point", "cmd L\ncmd 0,0\ncmd 2e9;5\n", "draw:line"},
        {"a circle's radius", "cmd O\ncmd 0,0\ncmd 1e12\n", "draw:circle"},
        {"an offset distance", "cmd OD\ncmd 5e9\n", "offset"},
        {"the options bar's vector",
         "select 1 2\nrun move\nui set optbar/dX 1e308\nui set optbar/dY 0\nui click \"optbar/Przesuń o wektor\"\n",
         "move"},
        {"a position in the selection bar", "select 1 2\nidle\nui set selbar/@x 1e308\nui key selbar/@x Enter\n", ""},
        {"a size in the selection bar", "select 1 2\nidle\nui set selbar/@w 3e9\nui key selbar/@w Enter\n", ""},
        {"a scale of the selection bar taking it beyond",
         "select 1 2\nidle\nui set selbar/@sx 1e12\nui key selbar/@sx Enter\n", ""},
        {"a diameter on the properties page",
         "select 2\nidle\nui set props/Średnica 3000000000\nui key props/Średnica Enter\n", ""},
        {"a centre on the properties page",
         "select 2\nidle\nui set \"props/Środek X\" 2000000000\nui key \"props/Środek X\" Enter\n", ""},
        {"a radius past the largest double on the properties page",
         "select 2\nidle\nui set props/Promień 1e999\nui key props/Promień Enter\n", ""},
    };
    const std::regex long_number("[0-9]{16,}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = vm::test::ui_records("window", vm::test::two_drawing("typing_range.json"), c.script);
        ASSERT_FALSE(r.empty());
        const json& last = r.back();
        EXPECT_EQ(last["prompt"], std::string(vm::BEYOND_RANGE)) << last["prompt"];
        EXPECT_EQ(last["undo"]["count"], 0);
        if (*c.tool)
            EXPECT_EQ(last["tool"], c.tool);
        else
            EXPECT_TRUE(last["tool"].is_null());
        for (const json& rec : r)
            EXPECT_FALSE(std::regex_search(rec["prompt"].get<std::string>(), long_number)) << rec["prompt"];
    }
    // Up to the range itself a value is taken.
    const auto ok = vm::test::ui_records("window", vm::test::two_drawing("typing_range_ok.json"),
                                         "select 1 2\ncmd M\ncmd 0,0\ncmd 0;-999999000\n");
    EXPECT_EQ(ok.back()["undo"]["count"], 1) << ok.back()["prompt"];
}

// The confirmation of a move by the options bar's vector writes its numbers
// as every other message of the program: a decimal comma.
TEST(TypingWindowProbe, AMoveByTheVectorIsConfirmedWithDecimalCommas) {
    const auto r = vm::test::ui_records("window", vm::test::two_drawing("typing_vector.json"),
                                        "select 1 2\n"
                                        "run move\n"
                                        "ui set optbar/dX 10\n"
                                        "ui set optbar/dY -5,5\n"
                                        "ui click \"optbar/Przesuń o wektor\"\n");
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[5]["prompt"], "Przesunięto 2 obj. o (10,00; -5,50)");
    EXPECT_EQ(r[5]["undo"]["count"], 1);
}
