// The array command in the canvas end to end through `vmprobe canvas`
// (without fitting: 1 px a millimetre, world (x, y) at pixel (x, 600 - y)):
// the selection stage with the window and the right button, typed counts
// and spacings, the options bar's fields, switches and commit with the
// state it reads, keys handed to the bar, the polar centre on a circle,
// hole rings as one undo step each, the refusals, and pictures of a 4 × 3
// and a 6-element preview in build/test_output/ for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include "support/canvas_drive.h"
#include "support/clip_json.h"
#include "support/paths.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Clipboard-JSON entities with the ids the drawing keeps.
json with_id(json e, int id) {
    e["id"] = id;
    return e;
}

json circle(int id, double x, double y, double r) { return with_id(vm::test::clip::circle(x, y, r), id); }

json rect(int id, double x0, double y0, double x1, double y1) {
    return with_id(vm::test::clip::poly({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true), id);
}

std::string drawing(const std::vector<json>& ents) {
    return json({{"format", "Vellomar-clip"}, {"version", 1}, {"base", {0.0, 0.0}}, {"ents", ents}}).dump();
}

std::vector<json> drive(const std::string& d, const std::string& script) {
    return vm::test::canvas_drive("test_canvas_array_probe", d, script, "--no-fit");
}

// Every step here is the newest one on the stack.
json undo(int count, const std::string& text) { return json{{"count", count}, {"index", count}, {"text", text}}; }

fs::path output(const std::string& name) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "test_output";
    fs::create_directories(dir);
    return dir / name;
}

// Three 20 × 10 boxes in a row: ids 1, 2, 3.
const std::string BOXES =
    drawing({rect(1, 100, 100, 120, 110), rect(2, 130, 100, 150, 110), rect(3, 160, 100, 180, 110)});

const std::string RECT_PROMPT =
    "SZYK prostokątny (6 szt. · co 50 w X · co 40 w Y (osiowo)): wpisz w polach u góry kolumny, rzędy i rozstaw "
    "(osiowo — od środka do środka); minus = w lewo / w dół  ·  Enter — wykonaj  ·  albo wskaż rozstaw dwoma "
    "punktami";

// The ghost colour (#E85C1C) over the dark background, antialiased.
bool orange(const QColor& c) { return c.red() > 90 && c.red() > c.blue() + 50 && c.red() > c.green() + 30; }

bool has_signal(const json& rec, const json& sig) {
    for (const json& s : rec["signals"])
        if (s == sig) return true;
    return false;
}

}  // namespace

// Started with nothing selected: the selection stage; Enter repeats the
// message; a window selects 3 and Enter moves on; 4x2 then 50 makes the
// array at once as one undo step.
TEST(CanvasArray, SelectionStageThenTypedCountAndSpacing) {
    const auto r = drive(BOXES,
                         "cmd SZ\n"
                         "cmd\n"
                         "drag 90,90 190,120\n"
                         "cmd\n"
                         "toggle arr_gap off\n"
                         "cmd 4x2\n"
                         "cmd 50\n"
                         "doc\n");
    EXPECT_EQ(r[1]["tool"], "array");
    EXPECT_EQ(r[1]["mod"]["stage"], "select");
    EXPECT_EQ(r[1]["prompt"],
              "SZYK prostokątnego: zaznacz obiekty do skopiowania — kliknij (Shift — kolejne) albo zaznacz oknem  ·  "
              "Otwory na okręgu — bez zaznaczania  [Esc — koniec]");
    EXPECT_EQ(r[1]["optbar"]["key"], "array");
    EXPECT_EQ(r[1]["optbar"]["map"]["arr_mode"], "rect");
    EXPECT_EQ(r[1]["optbar"]["map"]["arr_ready"], false);
    EXPECT_EQ(r[1]["optbar"]["map"]["keep"], false);
    EXPECT_EQ(r[1]["optbar"]["map"]["sides"], 6);
    EXPECT_TRUE(r[1]["optbar"]["dir"].is_null());
    EXPECT_EQ(r[2]["prompt"],
              "Nic nie jest zaznaczone. Kliknij obiekt (Shift — kolejne) albo zaznacz oknem, potem Enter  ·  Otwory "
              "na okręgu — bez zaznaczania  ·  Esc — koniec");
    EXPECT_EQ(r[3]["selection"], json::array({1, 2, 3}));
    EXPECT_NE(r[3]["prompt"].get<std::string>().find(" (zaznaczone: 3) · Enter albo PPM — dalej"), std::string::npos);
    EXPECT_EQ(r[4]["mod"]["stage"], "count");
    EXPECT_EQ(r[4]["prompt"], RECT_PROMPT + "  [Esc — koniec]");
    EXPECT_EQ(r[4]["optbar"]["map"]["arr_ready"], true);
    EXPECT_FALSE(r[5].contains("prompts"));  // the state it holds: nothing
    EXPECT_EQ(r[6]["mod"]["stage"], "rect_base");
    EXPECT_EQ(r[7]["undo"], undo(1, "Szyk"));
    EXPECT_EQ(r[7]["prompts"].back(), "Szyk 4 × 2: dodano 7 kopii  ·  dalej albo Esc");
    EXPECT_TRUE(r[7]["tool"].is_null());
    EXPECT_FALSE(r[7].contains("optbar"));
    EXPECT_EQ(r[7]["selection"], json::array());
    EXPECT_EQ(r[8]["doc"]["entities"].size(), 24u);
}

// W at the selection stage switches "Wypełnij" and selects nothing; clicks
// select, the right button moves on; keys go to the bar; the fields take
// what they may; the button commits.
TEST(CanvasArray, FieldsSwitchesKeysAndCommit) {
    const std::string png = output("array_rect_4x3_preview.png").string();
    const auto r = drive(BOXES,
                         "cmd SZ\n"                // 1
                         "cmd W\n"                 // 2
                         "click 110,100\n"         // 3
                         "click 140,100 +shift\n"  // 4
                         "click 300,300 right\n"   // 5
                         "key 5\n"                 // 6
                         "param arr_cols 4x3\n"    // 7
                         "param arr_cols 4x\n"     // 8
                         "param arr_cols 0x3\n"    // 9
                         "param arr_dx 170+50\n"   // 10
                         "param arr_dx =40*2\n"    // 11
                         "param arr_dx 2,5\n"      // 12
                         "param arr_dx abc\n"      // 13
                         "toggle arr_fit off\n"    // 14
                         "param arr_dx 50\n"       // 15
                         "move 400,400\n"          // 16
                         "png " +
                             png +
                             "\n"         // 17
                             "execute\n"  // 18
                             "doc\n");    // 19
    EXPECT_EQ(r[2]["optbar"]["map"]["arr_fit"], true);
    EXPECT_EQ(r[2]["selection"], json::array());
    EXPECT_EQ(r[2]["mod"]["stage"], "select");
    EXPECT_EQ(r[3]["selection"], json::array({1}));
    EXPECT_EQ(r[4]["selection"], json::array({1, 2}));
    EXPECT_NE(r[4]["prompt"].get<std::string>().find("(zaznaczone: 2)"), std::string::npos);
    EXPECT_EQ(r[5]["tool"], "array");
    EXPECT_EQ(r[5]["mod"]["stage"], "count");
    EXPECT_TRUE(has_signal(r[6], json::array({"optbar_key", "5"})));
    EXPECT_FALSE(has_signal(r[6], json::array({"forward_text", "5"})));
    EXPECT_EQ(r[7]["taken"], true);
    EXPECT_EQ(r[7]["optbar"]["map"]["arr_cols"], 4);
    EXPECT_EQ(r[7]["optbar"]["map"]["arr_rows"], 3);
    ASSERT_TRUE(r[7].contains("prompts"));  // the array prompt, without the Esc suffix
    EXPECT_EQ(r[7]["prompts"].back().get<std::string>().find("[Esc"), std::string::npos);
    EXPECT_EQ(r[8]["taken"], false);
    EXPECT_EQ(r[9]["taken"], false);
    EXPECT_EQ(r[9]["optbar"]["map"]["arr_cols"], 4);
    EXPECT_EQ(r[10]["optbar"]["map"]["arr_dx"], 220.0);
    EXPECT_EQ(r[11]["optbar"]["map"]["arr_dx"], 80.0);
    EXPECT_EQ(r[12]["optbar"]["map"]["arr_dx"], 2.5);
    EXPECT_FALSE(r[12].contains("prompts"));  // an edit sends no prompt
    EXPECT_EQ(r[13]["taken"], false);
    EXPECT_EQ(r[14]["optbar"]["map"]["arr_fit"], false);
    EXPECT_TRUE(r[14].contains("prompts"));
    EXPECT_EQ(r[18]["undo"], undo(1, "Szyk"));
    EXPECT_EQ(r[18]["prompts"].back(), "Szyk 4 × 3: dodano 11 kopii  ·  dalej albo Esc");
    EXPECT_EQ(r[19]["doc"]["entities"].size(), 25u);  // two boxes, 11 copies each
    // The preview: orange copies where the array will be, none on the empty right.
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    auto lit = [&](int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = img.pixelColor(x + dx, y + dy);
                if (orange(c)) return true;
            }
        return false;
    };
    EXPECT_TRUE(lit(260, 500));  // column 4, row 1: x 250-270 at y 100
    EXPECT_TRUE(lit(210, 420));  // column 3, row 3: y 180-190
    EXPECT_FALSE(lit(700, 300));
}

// A polar array: the centre clicked on a circle's quadrant is its centre;
// a key at the centre stage goes its usual way; 6 then 360.
TEST(CanvasArray, PolarCentreOnCircleThenCountAndAngle) {
    const std::string png = output("array_polar_6_preview.png").string();
    const auto r = drive(drawing({circle(1, 400, 300, 30), rect(2, 480, 290, 500, 310)}),
                         "click 490,290\n"
                         "cmd SZ\n"
                         "cmd B\n"
                         "key 5\n"
                         "click 430,300\n"
                         "move 600,100\n"
                         "png " +
                             png +
                             "\n"
                             "cmd 6\n"
                             "cmd 360\n"
                             "doc\n");
    EXPECT_EQ(r[1]["selection"], json::array({2}));
    EXPECT_EQ(r[2]["mod"]["stage"], "count");
    EXPECT_EQ(r[3]["mod"]["stage"], "pcenter");
    EXPECT_EQ(r[3]["optbar"]["map"]["arr_mode"], "polar");
    EXPECT_TRUE(r[3]["optbar"]["map"]["polar_pcd"].is_null());
    EXPECT_TRUE(has_signal(r[4], json::array({"forward_text", "5"})));
    EXPECT_EQ(r[5]["mod"]["stage"], "pn");
    EXPECT_EQ(r[5]["optbar"]["map"]["polar_pcd"], 180.0);  // centre (400, 300), box centre (490, 300)
    EXPECT_EQ(r[5]["optbar"]["map"]["arr_ready"], true);
    EXPECT_EQ(r[8]["mod"]["stage"], "pang");
    EXPECT_EQ(r[9]["undo"], undo(1, "Szyk"));
    EXPECT_EQ(r[9]["prompts"].back(), "Szyk biegunowy: 6 elementów co 60°  ·  dalej albo Esc");
    EXPECT_EQ(r[10]["doc"]["entities"].size(), 7u);
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    // The copy at 180° lies at x 300-320 around y 300 (pixel row 300).
    bool found = false;
    for (int x = 298; x <= 322 && !found; ++x) {
        const QColor c = img.pixelColor(x, 290);
        found = orange(c);
    }
    EXPECT_TRUE(found);
}

// Holes: each click one ring as its own step; a click on an existing
// hole's edge centres the ring on it; an empty Enter ends.
TEST(CanvasArray, HoleRingsAreOneStepEach) {
    const auto r = drive(drawing({circle(1, 300, 300, 5)}),
                         "cmd SZ\n"
                         "cmd O\n"
                         "key 1\n"
                         "param holes_pcd 0\n"
                         "param holes_d 0\n"
                         "param holes_pcd 60\n"
                         "click 500,300\n"
                         "click 305,300\n"
                         "doc\n"
                         "cmd\n");
    EXPECT_EQ(r[2]["mod"]["stage"], "holes");
    EXPECT_EQ(r[2]["optbar"]["map"]["arr_mode"], "holes");
    EXPECT_TRUE(has_signal(r[3], json::array({"optbar_key", "1"})));
    EXPECT_EQ(r[4]["taken"], true);
    EXPECT_EQ(r[5]["taken"], false);
    EXPECT_EQ(r[7]["undo"], undo(1, "Otwory na okręgu"));
    EXPECT_EQ(r[7]["prompts"].back(), "Otwory na okręgu: 6 × Ø10 na Ø60  ·  dalej albo Esc");
    EXPECT_EQ(r[7]["tool"], "array");
    EXPECT_EQ(r[8]["undo"], undo(2, "Otwory na okręgu"));
    const json& ents = r[9]["doc"]["entities"];
    ASSERT_EQ(ents.size(), 13u);
    double sx = 0, sy = 0;
    for (std::size_t i = 7; i < 13; ++i) {
        sx += ents[i]["st"]["center"]["__t"][0].get<double>();
        sy += ents[i]["st"]["center"]["__t"][1].get<double>();
    }
    EXPECT_NEAR(sx / 6, 300.0, 1e-6);
    EXPECT_NEAR(sy / 6, 300.0, 1e-6);
    EXPECT_TRUE(r[10]["tool"].is_null());
}

// A 100 × 100 grid is taken by the fields and refused at the commit with
// everything kept; the angle switch converts; a field edit while another
// tool runs is refused.
TEST(CanvasArray, RefusalsAndTheAngleSwitch) {
    const auto r = drive(BOXES,
                         "click 110,100\n"
                         "cmd SZ\n"
                         "param arr_cols 100x100\n"
                         "execute\n"
                         "toggle polar_between on\n"
                         "toggle polar_between off\n"
                         "param polar_n 5001\n"
                         "key Esc\n"
                         "run trim\n"
                         "param arr_dx 5\n"
                         "toggle arr_gap\n");
    EXPECT_EQ(r[3]["taken"], true);
    EXPECT_EQ(r[4]["prompt"],
              "Za dużo elementów (10000) — najwięcej 5000. Zmniejsz liczbę kolumn albo rzędów.  ·  popraw wartość w "
              "polu albo Esc");
    EXPECT_FALSE(r[4].contains("undo"));
    EXPECT_EQ(r[4]["tool"], "array");
    EXPECT_EQ(r[4]["selection"], json::array({1}));
    EXPECT_EQ(r[5]["optbar"]["map"]["polar_ang"], 60.0);
    EXPECT_EQ(r[5]["optbar"]["map"]["polar_between"], true);
    EXPECT_EQ(r[6]["optbar"]["map"]["polar_ang"], 360.0);
    EXPECT_EQ(r[7]["taken"], false);
    EXPECT_EQ(r[9]["tool"], "trim");
    EXPECT_EQ(r[10]["taken"], false);
    EXPECT_EQ(r[10]["optbar"]["key"], "trim");
    // A switch works whatever tool runs; the trim prompt comes again.
    EXPECT_EQ(r[11]["optbar"]["map"].value("arr_gap", json()), json());  // not a key of the trim state
    EXPECT_TRUE(r[11].contains("prompts"));
}

// Two clicks 30 mm apart with "Prześwit" and a selection 20 wide store 10
// as the X field; the array made has a 30 mm centre spacing. The
// dimension tool's typed H shows in the bar's direction.
TEST(CanvasArray, SpacingByTwoPointsAndTheDimensionDirection) {
    const auto r = drive(BOXES,
                         "click 110,100\n"
                         "cmd SZ\n"
                         "toggle arr_gap on\n"
                         "cmd 2x1\n"
                         "click 300,300\n"
                         "click 330,300\n"
                         "execute\n"
                         "doc\n"
                         "run dim:linear\n"
                         "click 400,400\n"
                         "click 450,420\n"
                         "cmd H\n");
    EXPECT_EQ(r[3]["optbar"]["map"]["arr_gap"], true);
    EXPECT_EQ(r[5]["mod"]["stage"], "rect_vec");
    EXPECT_EQ(r[6]["mod"]["stage"], "rect_base");
    EXPECT_EQ(r[6]["optbar"]["map"]["arr_dx"], 10.0);
    EXPECT_FALSE(r[6].contains("undo"));  // a click never commits
    EXPECT_EQ(r[7]["undo"], undo(1, "Szyk"));
    const json& ents = r[8]["doc"]["entities"];
    ASSERT_EQ(ents.size(), 4u);
    EXPECT_EQ(ents[3]["st"]["vertices"][0][0], 130.0);
    EXPECT_EQ(r[9]["optbar"]["key"], "dim:linear");
    EXPECT_TRUE(r[9]["optbar"]["dir"].is_null());
    EXPECT_EQ(r[12]["optbar"]["dir"], 0.0);
}
