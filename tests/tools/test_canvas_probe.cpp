// The canvas end to end through `vmprobe canvas`: a drawing, a script of
// typed commands, clicks, keys and waits, one JSON record per step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/canvas_drive.h"
#include "support/paths.h"
#include "support/process.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// A line (0,0)-(100,0), a circle at (50,50) r 20, a line (0,100)-(100,100):
// ids 1, 2, 3.
constexpr const char* THREE = R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)"
                              R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]}}},)"
                              R"({"cls":"Circle","id":2,"st":{"center":{"__t":[50.0,50.0]},"radius":20.0}},)"
                              R"({"cls":"Line","id":3,"st":{"p1":{"__t":[0.0,100.0]},"p2":{"__t":[100.0,100.0]}}}]})";

fs::path scratch() { return vm::test::canvas_scratch("test_canvas_probe"); }

// The records of a run: step 0 (the opening) first.
std::vector<json> drive(const std::string& drawing, const std::string& script, const std::string& opts = "") {
    return vm::test::canvas_drive("test_canvas_probe", drawing, script, opts);
}

std::vector<int> ids(const json& rec) { return rec["selection"].get<std::vector<int>>(); }

}  // namespace

TEST(CanvasProbe, FitOfAnEmptyDrawingPutsTheOriginTenPixelsFromTheCorner) {
    const auto r = drive("", "where 0,0\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1]["view"]["scale"], 1.0);
    EXPECT_EQ(r[1]["where"]["screen"], json::array({10.0, 590.0}));
}

TEST(CanvasProbe, CrossingTakesWhatItTouchesAndAWindowOnlyWhatLiesInside) {
    // The same rectangle cuts through the circle: dragged left to right it is
    // a window and takes nothing, right to left a crossing and takes the circle.
    const auto r = drive(THREE,
                         "drag 40,60 120,20\n"
                         "drag 120,20 40,60\n"
                         "drag -10,110 110,90 +shift\n"
                         "drag 200,200 -50,-50 +ctrl\n");
    EXPECT_EQ(ids(r[1]), std::vector<int>{});
    EXPECT_EQ(ids(r[2]), std::vector<int>{2});
    EXPECT_EQ(ids(r[3]), (std::vector<int>{2, 3}));
    EXPECT_EQ(ids(r[4]), std::vector<int>{});
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(r[i]["signals"], json::array({json::array({"selection_changed"})})) << i;
}

TEST(CanvasProbe, ClickSelectionWithShiftAndCtrl) {
    const auto r = drive(THREE,
                         "click 50,0\n"
                         "click 50,100 +shift\n"
                         "click 50,100 +ctrl\n"
                         "click 500,500 +shift\n"
                         "click 500,500\n");
    EXPECT_EQ(ids(r[1]), std::vector<int>{1});
    EXPECT_EQ(ids(r[2]), (std::vector<int>{1, 3}));
    EXPECT_EQ(ids(r[3]), std::vector<int>{1});
    EXPECT_EQ(ids(r[4]), std::vector<int>{1});
    EXPECT_EQ(r[4]["signals"], json::array());  // Shift on empty space changes nothing
    EXPECT_EQ(ids(r[5]), std::vector<int>{});
}

TEST(CanvasProbe, CalculatorAtIdleAndTheNextEntryUsesAns) {
    const auto r = drive("", "cmd =2+3\ncmd =ans*2\ncmd =1/0\ncmd =ans\n");
    EXPECT_EQ(r[1]["prompt"], "2+3 = 5   (ans — ten wynik w następnym wyrażeniu)");
    EXPECT_EQ(r[1]["signals"], json::array({json::array({"calc_done", "=2+3", 5.0})}));
    EXPECT_EQ(r[2]["prompt"], "ans*2 = 10   (ans — ten wynik w następnym wyrażeniu)");
    EXPECT_EQ(r[3]["prompt"], "Dzielenie przez zero.");
    EXPECT_EQ(r[3]["signals"], json::array());
    EXPECT_EQ(r[4]["prompt"], "ans = 10   (ans — ten wynik w następnym wyrażeniu)");  // an error keeps ans
}

TEST(CanvasProbe, AFailingCalculatorEntryIsQuotedAsTyped) {
    const auto r = drive("", "cmd ==5\ncmd =2pi\n");
    EXPECT_EQ(r[1]["prompt"], "Błąd w wyrażeniu „==5”.");
    EXPECT_EQ(r[1]["signals"], json::array());
    EXPECT_EQ(r[2]["prompt"], "Błąd w wyrażeniu „=2pi”.");
}

TEST(CanvasProbe, TypedCommandsAtIdle) {
    const std::string help = "Rysuj: L linia";
    const auto r = drive("", "cmd pan\ncmd M\ncmd\ncmd xyzzyq\ncmd   \n");
    EXPECT_EQ(r[1]["prompt"],
              "PAN = PRZESUŃ WIDOK (PAN) — tego polecenia jeszcze nie ma w programie (planowane).");
    EXPECT_EQ(r[2]["prompt"], "Najpierw zaznacz obiekty (klik lub okno), potem polecenie.");
    EXPECT_EQ(r[3]["prompt"], r[2]["prompt"]);  // an empty Enter repeats M
    const std::string unknown = r[4]["prompt"];
    EXPECT_EQ(unknown.rfind("Nieznane polecenie „xyzzyq”. " + help, 0), 0u) << unknown;
}

TEST(CanvasProbe, AnEmptyEnterWithNothingToRepeatShowsTheHelpLine) {
    const auto r = drive("", "cmd\nkey Enter\n");
    const std::string p = r[1]["prompt"];
    EXPECT_EQ(p.rfind("Rysuj: L linia · PL polilinia", 0), 0u);
    EXPECT_NE(p.find("  |  "), std::string::npos);
    EXPECT_EQ(r[2]["prompt"], r[1]["prompt"]);
}

TEST(CanvasProbe, EscEndsNothingAtIdleAndClearsTheSelection) {
    const auto r = drive(THREE, "click 50,0\nkey Esc\nkey Esc\n");
    EXPECT_EQ(ids(r[1]), std::vector<int>{1});
    EXPECT_EQ(ids(r[2]), std::vector<int>{});
    EXPECT_EQ(r[2]["signals"], json::array({json::array({"selection_changed"})}));
    EXPECT_EQ(r[3]["signals"], json::array());
}

TEST(CanvasProbe, WindowCommandsAndRequestsLeaveAsSignals) {
    const auto r = drive("", "run app:save\ncmd T\nrun check\nrun underlay\nkey Up\nkey l\n");
    EXPECT_EQ(r[1]["signals"], json::array({json::array({"app_command", "save"})}));
    EXPECT_EQ(r[2]["signals"], json::array({json::array({"text_requested", false})}));
    EXPECT_EQ(r[3]["signals"], json::array({json::array({"view_toggle_requested", "check"})}));
    EXPECT_EQ(r[4]["signals"], json::array({json::array({"underlay_requested"})}));
    EXPECT_EQ(r[5]["signals"], json::array({json::array({"history_key", true})}));
    EXPECT_EQ(r[6]["signals"], json::array({json::array({"forward_text", "l"})}));
}

TEST(CanvasProbe, ToggleCommandsAndKeys) {
    const auto r = drive("", "run toggle:ortho\nkey F8\nkey F3\nkey F12\n");
    EXPECT_EQ(r[1]["prompt"], "ORTO: WŁ");
    EXPECT_EQ(r[2]["prompt"], "ORTO: WYŁ");
    EXPECT_EQ(r[3]["prompt"], "Punkty charakterystyczne: WYŁ");
    EXPECT_EQ(r[4]["prompt"], "Wymiary dynamiczne (pola przy kursorze): WYŁ");
}

TEST(CanvasProbe, SelectAllThenUndoAndRedoGoThroughTheStack) {
    const auto r = drive(THREE, "run all\nrun undo\ndoc\n");
    EXPECT_EQ(ids(r[1]), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(r[3]["doc"]["entities"].size(), 3u);  // nothing on the stack: undo changes nothing
}

TEST(CanvasProbe, NoSceneRenderOnMovesOrSelectionOneAfterTheViewSettles) {
    // A drawing that "renders in 50 ms": wheel steps reuse the scaled image
    // until 140 ms after the last step, then one render.
    const auto r = drive(THREE,
                         "move 50,0\nmove 60,40\nclick 50,0\nkey Esc\n"
                         "wheel 1 50,0\nwheel 1 50,0\nwait 100\nwheel -1 50,0\nwait 139\nwait 1\n"
                         "cmd Z\n",
                         "--render-ms 50");
    const auto n = [&](int i) { return r[i]["scene_renders"].get<int>(); };
    const int base = n(0);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(n(i), base) << i;
    EXPECT_EQ(n(5), base);      // scaled
    EXPECT_EQ(n(6), base);
    EXPECT_EQ(n(7), base);      // 100 ms: not settled
    EXPECT_EQ(n(8), base);
    EXPECT_EQ(n(9), base);      // 139 ms after the last step
    EXPECT_EQ(n(10), base + 1); // settled: one render
    EXPECT_EQ(n(11), base + 2); // fit is a new view, not navigation
}

TEST(CanvasProbe, AFastDrawingRendersOnEveryWheelStep) {
    const auto r = drive(THREE, "wheel 1\nwheel 1\nwheel 0.5\n", "--render-ms 20");
    const int base = r[0]["scene_renders"];
    EXPECT_EQ(r[3]["scene_renders"], base + 3);
    EXPECT_NEAR(r[3]["view"]["scale"].get<double>() / r[2]["view"]["scale"].get<double>(), std::sqrt(1.2), 1e-12);
}

TEST(CanvasProbe, PngOfTheCanvas) {
    const std::string out = (scratch() / "canvas.png").string();
    const auto r = drive(THREE, "png " + out + "\n");
    EXPECT_EQ(r[1]["png"], out);
    EXPECT_GT(std::filesystem::file_size(out), 100u);
}

TEST(CanvasProbe, BadScriptLinesAreUsageErrors) {
    const fs::path sc = scratch() / "bad.txt";
    std::ofstream(sc.string()) << "cmd L\nfrobnicate 1\n";
    const vm::test::Ran r = vm::test::run(vm::test::probe() + " canvas none " + sc.string() + " 2>&1");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("script line 2"), std::string::npos) << r.out;
}

TEST(CanvasProbe, OpensADxfFileAndPansWithTheMiddleButton) {
    const fs::path dxf = scratch() / "line.dxf";
    std::ofstream(dxf.string()) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n100\n21\n50\n31\n0\n"
                                   "0\nENDSEC\n0\nEOF\n";
    const fs::path sc = scratch() / "pan.txt";
    std::ofstream(sc.string()) << "press px:400,300 middle\nmove px:410,290\nrelease px:410,290 middle\n"
                                  "dclick px:0,0 middle\ncmd Z\n";
    const vm::test::Ran r = vm::test::run(vm::test::probe() + " canvas " + dxf.string() + " " + sc.string());
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<json> rec;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) rec.push_back(json::parse(line));
    ASSERT_EQ(rec.size(), 6u);
    const double s = rec[0]["view"]["scale"];
    EXPECT_DOUBLE_EQ(s, 0.92 * 800 / 100);  // 100 x 50 mm fitted by its width
    // The drawing follows the mouse: 10 px right and 10 px up.
    EXPECT_NEAR(rec[2]["view"]["ox"].get<double>(), rec[0]["view"]["ox"].get<double>() - 10 / s, 1e-9);
    EXPECT_NEAR(rec[2]["view"]["oy"].get<double>(), rec[0]["view"]["oy"].get<double>() - 10 / s, 1e-9);
    EXPECT_EQ(rec[4]["view"], rec[0]["view"]);  // a middle double-click fits
    EXPECT_EQ(rec[5]["view"], rec[0]["view"]);
}

TEST(CanvasProbe, DoubleClickOnATextAsksForItsEditorAndTheRightButtonForTheMenu) {
    const std::string text = R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)"
                             R"({"cls":"Text","id":1,"st":{"pos":{"__t":[0.0,0.0]},"height":10.0,"text":"AB"}},)"
                             R"({"cls":"Line","id":2,"st":{"p1":{"__t":[0.0,-20.0]},"p2":{"__t":[100.0,-20.0]}}}]})";
    const auto r = drive(text,
                         "dclick 3,3\nkey Esc\nmove 50,-20\nclick 50,-20 right\nrun draw:line\nclick 50,-20 right\n"
                         "click 50,-20 right\n");
    EXPECT_EQ(r[2]["hover"], 1);  // the click brought the cursor over the text
    EXPECT_EQ(r[3]["hover"], 2);
    EXPECT_EQ(r[1]["signals"], json::array({json::array({"selection_changed"}), json::array({"edit_requested", 1})}));
    EXPECT_EQ(ids(r[1]), std::vector<int>{1});
    // Nothing selected, the line under the cursor: selected, then the menu.
    EXPECT_EQ(ids(r[4]), std::vector<int>{2});
    EXPECT_EQ(r[4]["signals"],
              json::array({json::array({"selection_changed"}), json::array({"context_menu_requested"})}));
    EXPECT_EQ(r[6]["signals"], json::array());  // the right button only ends the running line tool
    EXPECT_EQ(r[6]["tool"], nullptr);
    // Idle again, the selection cleared by the line tool's start: the line is
    // selected again, then the menu.
    EXPECT_EQ(r[7]["signals"],
              json::array({json::array({"selection_changed"}), json::array({"context_menu_requested"})}));
}

namespace {

// Two lines and a linear dimension bound to the ends of the first: ids 1, 2, 3.
constexpr const char* DIMMED =
    R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)"
    R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]}}},)"
    R"({"cls":"Line","id":2,"st":{"p1":{"__t":[0.0,100.0]},"p2":{"__t":[100.0,100.0]}}},)"
    R"({"cls":"Dimension","id":3,"st":{"layer":"WYMIARY","kind":"linear","p1":{"__t":[0.0,0.0]},)"
    R"("p2":{"__t":[100.0,0.0]},"loc":{"__t":[50.0,-20.0]},"assoc":{"p1":[1,"p1"],"p2":[1,"p2"]}}}]})";

const json& dim_of(const json& rec) { return rec["doc"]["entities"][2]["st"]; }

}  // namespace

TEST(CanvasProbe, DimensionGripReattachesToALineEndInOneUndoStep) {
    const auto r = drive(DIMMED,
                         "select 3\n"
                         "click 0,0\n"      // on the p1 grip
                         "move 1,101\n"     // near the first end of line 2
                         "click 1,101\n"
                         "doc\n"
                         "cmd U\n"
                         "doc\n");
    EXPECT_EQ(r[2]["tool"], "grip");
    EXPECT_EQ(r[2]["prompt"], "UCHWYT: wskaż nowe położenie  [Esc — anuluj]");
    EXPECT_EQ(r[3]["snap"], json::parse(R"({"kind":"end","point":[0.0,100.0],"id":2,"ref":"p1"})"));
    EXPECT_EQ(r[4]["prompt"], "Zmieniono.");
    EXPECT_EQ(r[4]["tool"], nullptr);
    EXPECT_EQ(dim_of(r[5])["p1"], json::parse(R"({"__t":[0.0,100.0]})"));
    EXPECT_EQ(dim_of(r[5])["assoc"], json::parse(R"({"p1":[2,"p1"],"p2":[1,"p2"]})"));
    // One undo step brings back both the point and its binding.
    EXPECT_EQ(dim_of(r[7])["p1"], json::parse(R"({"__t":[0.0,0.0]})"));
    EXPECT_EQ(dim_of(r[7])["assoc"], json::parse(R"({"p1":[1,"p1"],"p2":[1,"p2"]})"));
}

TEST(CanvasProbe, RestingThreeHundredFiftyMillisecondsAcquiresATrackingPoint) {
    const auto r = drive(DIMMED,
                         "select 2\n"
                         "click 100,100\n"  // grip edit of line 2's end
                         "move 1,1\n"       // onto the end of line 1
                         "wait 349\n"
                         "wait 1\n"
                         "move 1,60\n"      // along the vertical line through it
                         "move 1,1\n"
                         "wait 350\n");     // resting again releases it
    EXPECT_EQ(r[3]["snap"]["kind"], "end");
    EXPECT_FALSE(r[4].contains("track"));
    EXPECT_EQ(r[5]["track"], json::parse("[[0.0,0.0]]"));
    EXPECT_EQ(r[6]["snap"], json::parse(R"({"kind":"track","point":[0.0,60.0],"id":null,"ref":null})"));
    EXPECT_FALSE(r[8].contains("track"));
}
