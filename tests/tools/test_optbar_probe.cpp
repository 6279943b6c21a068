// The tool options bar in the real window through `vmprobe window`, fed by
// the driver's `optbar` steps as the window will feed it from the canvas:
// what it shows (`dump optbar` with `compact` and `full_width`), what a
// user's keys and clicks make it send (its signals in the record), its
// compact look and height; pictures of the rectangle and array sets go to
// build/test_output/ for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

const std::string IDLE_HINT =
    "Klik — zaznacz · Shift+klik — dodaj · Ctrl+klik — odznacz · okno w prawo — całe, w lewo — przecinane · PPM — "
    "menu";

// The first control of a dump with this value under `what` ("text", "key", "name").
json control(const json& dump, const std::string& what, const std::string& value) {
    for (const json& c : dump["controls"])
        if (c.contains(what) && c[what] == value) return c;
    ADD_FAILURE() << "no control with " << what << " " << value;
    return json::object();
}

std::vector<std::string> texts(const json& dump) {
    std::vector<std::string> out;
    for (const json& c : dump["controls"])
        if (c.contains("text") && c["text"] != "" && c.value("name", "") != "tname" && c.value("name", "") != "hint" &&
            c["kind"] != "combo" && c["kind"] != "edit")
            out.push_back(c["text"]);
    return out;
}

std::string shot(const std::string& name) {
    const fs::path out = fs::path(vm::test::binary_dir()) / "test_output";
    fs::create_directories(out);
    return (out / name).string();
}

// The side panel's dock stands beside the central column, so the bar is as
// wide as the window less the dock: measured once, as the window's width
// less the canvas's; a window for a bar W wide is W + dock_w() wide.
int dock_w() {
    static const int w = [] {
        const auto r = vm::test::ui_records("window", "none", "dump window\n");
        for (const json& c : r.at(1)["dump"]["controls"])
            if (c["kind"] == "canvas") return r[1]["dump"]["size"][0].get<int>() - c["geom"][2].get<int>();
        ADD_FAILURE() << "no canvas in the window";
        return 0;
    }();
    return w;
}

// The `window` step that makes the bar `bar_w` wide.
std::string window_for(int bar_w) { return "window " + std::to_string(bar_w + dock_w()) + " 600\n"; }

const std::string PROVIDERS =
    R"(optbar providers {"layers": ["0", "KONTUR", "OSIE"], "current": "KONTUR", "color": 1, "linetype": null})";

}  // namespace

TEST(OptbarProbe, ANewBarSelectsAnUnknownKeyShowsItself) {
    const auto r = vm::test::ui_records("window", "none",
                                        "dump optbar\n"
                                        "optbar tool foo\n"
                                        "dump optbar\n");
    ASSERT_EQ(r.size(), 4u);
    const json& idle = r[1]["dump"];
    EXPECT_EQ(idle["size"], json::array({1400 - dock_w(), 36})) << "the central column's width";
    EXPECT_EQ(control(idle, "name", "tname")["text"], "Wskaż");
    EXPECT_EQ(control(idle, "name", "hint")["text"], IDLE_HINT);
    EXPECT_EQ(idle["controls"].size(), 3u) << "icon, title, hint";
    EXPECT_EQ(idle["compact"], false);
    EXPECT_TRUE(idle["full_width"].is_number());
    const json& foo = r[3]["dump"];
    EXPECT_EQ(control(foo, "name", "tname")["text"], "foo");
    EXPECT_EQ(control(foo, "name", "hint")["text"], "");
    EXPECT_EQ(foo["controls"].size(), 3u) << "no options";
}

TEST(OptbarProbe, MoveVectorAndTheOffsetValue) {
    // The focus leaving the offset field (here for the command line, as a
    // click on the drawing takes it) sends the typed value once; Enter sends
    // it again; leaving once more without an edit sends nothing.
    const auto r = vm::test::ui_records("window", "none",
                                        "optbar tool move\n"
                                        "ui set optbar/dX 1,5\n"
                                        "ui set optbar/dY abc\n"
                                        "ui click \"optbar/Przesuń o wektor\"\n"
                                        "ui set optbar/dY -2\n"
                                        "ui click \"optbar/Przesuń o wektor\"\n"
                                        "optbar tool offset\n"
                                        "ui type \"optbar/Odległość [mm]\" 12\n"
                                        "ui focus cmd\n"
                                        "ui key optbar/@mod_val Enter\n"
                                        "ui focus cmd\n"
                                        "optbar sync {\"mod_val\": \"7,5\"}\n"
                                        "dump optbar\n");
    ASSERT_EQ(r.size(), 14u);
    EXPECT_EQ(r[4]["signals"], json::array()) << "letters in dY";
    EXPECT_EQ(r[6]["signals"], json::parse(R"([["optbar", "vector_requested", 1.5, -2.0]])"));
    EXPECT_EQ(r[8]["signals"], json::array());
    EXPECT_EQ(r[9]["signals"], json::parse(R"([["optbar", "command_text", "12"]])"));
    EXPECT_EQ(r[10]["signals"], json::parse(R"([["optbar", "command_text", "12"]])"));
    EXPECT_EQ(r[11]["signals"], json::array());
    EXPECT_EQ(control(r[13]["dump"], "key", "mod_val")["text"], "7,5");
}

TEST(OptbarProbe, RectangleInTheFullAndTheCompactLook) {
    const auto r = vm::test::ui_records(
        "window", "none",
        PROVIDERS + "\n" + window_for(1900) +
            "optbar tool draw:rect {\"rect_mode\": \"center\", \"rect_square\": false, \"rect_r\": 2.5, "
            "\"rect_ch\": 0, \"rect_angle\": 0}\n"
            "dump optbar\n"
            "png " +
            shot("optbar_rect_full.png") + "\n" + window_for(1000) +
            "dump optbar\n"
            "png " +
            shot("optbar_rect_compact.png") +
            "\n"
            "ui choose optbar/#rect_choice \"Kwadrat · od środka\"\n"
            "ui set optbar/Sz. -20\n"
            "ui set optbar/Wys. 10,5\n"
            "ui click optbar/Wstaw\n"
            "optbar tool draw:star {\"star_n\": 5, \"star_ratio\": 0.4}\n"
            "dump optbar\n"
            "ui set optbar/@star_ratio 40\n"
            "ui key optbar/@star_ratio Enter\n");
    ASSERT_EQ(r.size(), 17u);
    const json& full = r[4]["dump"];
    EXPECT_EQ(full["compact"], false);
    EXPECT_EQ(full["size"], json::parse("[1900, 36]"));
    EXPECT_EQ(texts(full),
              (std::vector<std::string>{"Warstwa:", "Kolor:", "Linia:", "Narożniki", "Od środka", "3 punkty", "Kwadrat",
                                        "R", "Faza", "Kąt", "Szer.", "Wys.", "Wstaw"}));
    EXPECT_EQ(control(full, "text", "Od środka")["checked"], true);
    EXPECT_EQ(control(full, "key", "rect_r")["text"], "2,5");
    const json& compact = r[7]["dump"];
    EXPECT_EQ(compact["compact"], true);
    EXPECT_EQ(compact["size"], json::parse("[1000, 69]")) << "two rows";
    EXPECT_EQ(texts(compact), (std::vector<std::string>{"Warst.", "R", "Faza", "Kąt", "Sz.", "Wys.", "Wstaw"}));
    EXPECT_EQ(control(compact, "name", "rect_choice")["current"], "Od środka");
    EXPECT_EQ(r[9]["signals"], json::parse(R"([["optbar", "command_text", "S"], ["optbar", "command_text", "KW"]])"));
    EXPECT_EQ(r[12]["signals"], json::parse(R"([["optbar", "command_text", "@-20;10.5"]])"));
    EXPECT_EQ(control(r[14]["dump"], "key", "star_ratio")["text"], "40");
    EXPECT_EQ(r[16]["signals"], json::parse(R"([["optbar", "command_text", "S40"]])"));
    EXPECT_TRUE(fs::exists(shot("optbar_rect_full.png")));
    EXPECT_TRUE(fs::exists(shot("optbar_rect_compact.png")));
}

TEST(OptbarProbe, ArrayFieldsFocusFirstAndTheCompactLook) {
    const auto r = vm::test::ui_records(
        "window", "none",
        "optbar tool array {\"arr_mode\": \"rect\", \"arr_cols\": 3, \"arr_rows\": 2, \"arr_dx\": 50, \"arr_dy\": 40, "
        "\"arr_angle\": 0, \"arr_gap\": false, \"arr_fit\": false, \"arr_ready\": true, "
        "\"arr_sum\": \"6 szt. · co 50 w X · co 40 w Y\"}\n"
        "dump optbar\n"
        "png " +
            shot("optbar_array.png") +
            "\n"
            "ui set optbar/Kolumny 4x2\n"
            "ui key optbar/@arr_cols Enter\n"
            "ui key optbar/@arr_cols Esc\n"
            "optbar focus_first 5\n"
            "dump optbar\n" +
            window_for(700) +
            "dump optbar\n"
            "optbar tool draw:rect\n"
            "optbar focus_first 5\n",
        // The bar as wide as the window's default width.
        "--size " + std::to_string(1400 + dock_w()) + "x860");
    ASSERT_EQ(r.size(), 13u);
    const json& d = r[2]["dump"];
    const json go = control(d, "text", "Wykonaj ✓  (6 szt.)");
    EXPECT_EQ(go["enabled"], true);
    EXPECT_EQ(control(d, "key", "arr_dx")["text"], "50");
    EXPECT_EQ(control(d, "text", "Osiowo")["checked"], true);
    EXPECT_EQ(r[4]["signals"], json::parse(R"([["optbar", "param_changed", "arr_cols", "4"],
                                                ["optbar", "param_changed", "arr_cols", "4x"],
                                                ["optbar", "param_changed", "arr_cols", "4x2"]])"));
    EXPECT_EQ(r[5]["signals"], json::parse(R"([["optbar", "execute_requested"]])"));
    EXPECT_EQ(r[6]["signals"], json::parse(R"([["optbar", "cancel_requested"]])"));
    EXPECT_EQ(r[7]["focus_first"], true);
    EXPECT_EQ(r[7]["signals"], json::parse(R"([["optbar", "param_changed", "arr_cols", "5"]])"));
    EXPECT_EQ(r[7]["focus"]["place"], "optbar");
    const json cols = control(r[8]["dump"], "key", "arr_cols");
    EXPECT_EQ(cols["text"], "5");
    EXPECT_EQ(cols["focus"], true);
    const json& narrow = r[10]["dump"];
    EXPECT_EQ(narrow["compact"], true);
    EXPECT_EQ(narrow["size"], json::parse("[700, 69]"));
    const auto t = texts(narrow);
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 5),
              (std::vector<std::string>{"Prost.", "Bieg.", "Otwory", "Kol.", "Rz."}));
    EXPECT_EQ(r[12]["focus_first"], false) << "no array field in a drawing set";
    EXPECT_TRUE(fs::exists(shot("optbar_array.png")));
}

TEST(OptbarProbe, FullLookAtItsFullWidthCompactOnePixelLess) {
    // The full width of the rectangle with its lists, measured by a first
    // run; then the window exactly that wide and one pixel narrower.
    const std::string set = PROVIDERS + "\noptbar tool draw:rect\n";
    const auto first = vm::test::ui_records("window", "none", set + window_for(2400) + "dump optbar\n");
    ASSERT_EQ(first.size(), 5u);
    const int full = first[4]["dump"]["full_width"];
    const auto r = vm::test::ui_records(
        "window", "none", set + window_for(full) + "dump optbar\n" + window_for(full - 1) + "dump optbar\n");
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[4]["dump"]["size"], json::array({full, 36}));
    EXPECT_EQ(r[4]["dump"]["compact"], false);
    EXPECT_EQ(r[6]["dump"]["compact"], true);
}

TEST(OptbarProbe, BadStepsAreUsageErrors) {
    for (const char* line :
         {"optbar\n", "optbar paint\n", "optbar tool\n", "optbar sync {\"a\": [1]}\n", "optbar tool move dir=up\n",
          "optbar providers {\"layers\": \"0\"}\n", "optbar providers [1]\n", "optbar tool move {\"a\": \n"}) {
        const auto run = vm::test::ui_probe("window", "none", line);
        EXPECT_EQ(run.code, 1) << line;
        EXPECT_NE(run.err.find("script line 1: "), std::string::npos) << line << run.err;
        EXPECT_NE(run.err.find("optbar"), std::string::npos) << line << run.err;
    }
}
