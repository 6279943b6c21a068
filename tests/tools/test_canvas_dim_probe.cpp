// The dimension commands in the canvas end to end through `vmprobe canvas`:
// clicks with their snaps and picks, typed points, offsets and letters, the
// confirmation, the leader's text asked and answered, chain and baseline
// dimensions, hover and polar tracking, with the undo steps of each; and
// pictures of the previews in build/test_output/ for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <nlohmann/json.hpp>

#include "core/services/app_config.h"
#include "support/canvas_drive.h"
#include "support/dim_prompts.h"
#include "support/paths.h"
#include "support/pixels.h"

using nlohmann::json;

namespace {

std::vector<json> drive(const std::string& drawing, const std::string& script) {
    return vm::test::canvas_drive("test_canvas_dim_probe", drawing, script);
}

// A drawing of a fixed dimension scale 1.
std::string drawing(const std::string& rows) {
    // Two points far out give every drawing the same fitted view.
    return R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"dimscale":1.0,"dimscale_auto":false,"ents":[)" +
           rows +
           R"({"cls":"PointEnt","st":{"pos":{"__t":[-80.0,-80.0]}}},)"
           R"({"cls":"PointEnt","st":{"pos":{"__t":[180.0,160.0]}}}]})";
}

// A line (0,0)-(100,0), id 1.
const std::string LINE = drawing(R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]}}},)");
const std::string EMPTY = drawing("");

using namespace vm::test::dim_prompts;

// The dimensions of a record's document, by id.
std::vector<json> dims(const json& rec) {
    std::vector<json> out;
    for (const json& e : rec["doc"]["entities"])
        if (e["cls"] == "Dimension") out.push_back(e);
    return out;
}

std::vector<double> pt(const json& dim, const char* key) { return dim["st"][key]["__t"].get<std::vector<double>>(); }

void expect_pt(const std::vector<double>& p, double x, double y) {
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0], x, 1e-9);
    EXPECT_NEAR(p[1], y, 1e-9);
}

json undo(int count, const std::string& text) { return json{{"count", count}, {"index", count}, {"text", text}}; }

}  // namespace

TEST(CanvasDim, EdgeClickTypedOffsetAndTheDimensionFollowsItsLine) {
    const auto r = drive(LINE,
                         "run dim:linear\n"
                         "move 30,0\n"
                         "click 30,0\n"
                         "move 50,-30\n"
                         "cmd 15\n"
                         "doc\n"
                         "key Esc\n"
                         "select 1\n"
                         "click 50,0\n"
                         "move 50,20\n"
                         "click 50,20\n"
                         "doc\n");
    EXPECT_EQ(r[1]["prompt"], LINEAR0);
    EXPECT_EQ(r[2]["hover"], 1);  // the line a click would take
    EXPECT_EQ(r[3]["prompt"], LINEAR2);
    EXPECT_EQ(r[3]["dim"]["stage"], 2);
    EXPECT_FALSE(r[3].contains("undo"));
    EXPECT_EQ(r[5]["prompt"], "Wymiar liniowy: 100" + CONFIRM_TAIL);
    EXPECT_EQ(r[5]["undo"], undo(1, "Wymiar (1)"));
    const int id = r[5]["dim"]["confirm"];
    EXPECT_EQ(r[5]["selection"], json::array({id}));
    const auto d = dims(r[6]);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["st"]["layer"], "WYMIARY");
    EXPECT_EQ(pt(d[0], "loc")[1], -15.0);
    EXPECT_EQ(d[0]["st"]["assoc"], json::parse(R"({"p1":[1,"p1"],"p2":[1,"p2"]})"));
    // Esc while it waits keeps it and ends the tool.
    EXPECT_EQ(r[7]["prompt"], "Zakończono.");
    EXPECT_EQ(r[7]["tool"], nullptr);
    EXPECT_EQ(r[7]["selection"], json::array());
    EXPECT_EQ(r[7]["undo"], undo(1, "Wymiar (1)"));
    // The line moved by its middle grip takes the dimension along.
    EXPECT_EQ(r[11]["undo"], undo(2, "Uchwyt"));
    const auto moved = dims(r[12]);
    expect_pt(pt(moved[0], "p1"), 0, 20);
    expect_pt(pt(moved[0], "p2"), 100, 20);
}

TEST(CanvasDim, DirectionByTheCursorAndTheTypedOffsetBeyondTheHigherPoint) {
    const auto r = drive(EMPTY,
                         "run dim:linear\n"
                         "cmd 0,0\n"
                         "cmd 100,50\n"
                         "click 50,80\n"  // 4: horizontal, 100
                         "cmd\n"
                         "cmd 0,0\n"
                         "cmd 100,50\n"
                         "click 130,25\n"  // 8: vertical, 50
                         "cmd\n"
                         "cmd 0,0\n"
                         "cmd 100,50\n"
                         "click 130,80\n"  // 12: horizontal
                         "cmd\n"
                         "cmd 0,0\n"
                         "cmd 100,10\n"
                         "move 50,60\n"
                         "cmd 15\n"  // 17: y = 25
                         "cmd\n"
                         "cmd 0,0\n"
                         "cmd 100,10\n"
                         "move 50,60\n"
                         "cmd =10*2\n"  // 22: the expression becomes the offset 20
                         "doc\n");
    EXPECT_EQ(r[2]["prompt"], LINEAR1);
    EXPECT_EQ(r[4]["prompt"], "Wymiar liniowy: 100" + CONFIRM_TAIL);
    EXPECT_EQ(r[5]["prompt"], "Zatwierdzono 100. Następny — " + LINEAR0);
    EXPECT_EQ(r[5]["selection"], json::array());
    EXPECT_EQ(r[8]["prompt"], "Wymiar liniowy: 50" + CONFIRM_TAIL);
    EXPECT_EQ(r[12]["prompt"], "Wymiar liniowy: 100" + CONFIRM_TAIL);
    EXPECT_EQ(r[22]["signals"], json::parse(R"([["calc_done","=10*2",20.0],["selection_changed"]])"));
    EXPECT_EQ(r[22]["undo"], undo(5, "Wymiar (1)"));
    const auto d = dims(r[23]);
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0]["st"]["angle"], 0.0);
    EXPECT_EQ(d[1]["st"]["angle"], 90.0);
    EXPECT_EQ(d[2]["st"]["angle"], 0.0);
    EXPECT_EQ(pt(d[3], "loc")[1], 25.0);
    EXPECT_EQ(pt(d[4], "loc")[1], 30.0);
    EXPECT_EQ(d[3]["st"]["assoc"], json::object());  // typed points pin nothing
}

TEST(CanvasDim, ConfirmationDrivesReplacesTheTextOrAccepts) {
    const std::string place = "click 30,0\nmove 50,-30\ncmd 10\n";
    const auto r = drive(LINE, "run dim:linear\n" + place +  // 1-4
                                   "cmd 120\n" +             // 5
                                   place +                   // 6-8
                                   "cmd =120\n"              // 9
                                   "cmd =120\n"              // 10: nothing waits: the calculator's 120, no point
                                   "click 30,0\n"
                                   "move 50,-30\n"
                                   "cmd 10\n"
                                   "click 60,20\n"  // 14: accepts and takes a first point
                                   "doc\n");
    EXPECT_TRUE(r[5]["prompt"].get<std::string>().starts_with("Geometria dopasowana: ")) << r[5]["prompt"];
    EXPECT_TRUE(r[5]["prompt"].get<std::string>().ends_with(".  Następny — " + LINEAR0));
    EXPECT_EQ(r[5]["undo"], undo(2, "Wymiar sterujący"));
    EXPECT_EQ(r[5]["dim"]["confirm"], nullptr);
    EXPECT_EQ(r[5]["selection"], json::array());
    EXPECT_EQ(r[9]["prompt"], "Tekst wymiaru: 120 (geometria bez zmian).  Następny — " + LINEAR0);
    EXPECT_EQ(r[9]["signals"], json::parse(R"([["selection_changed"]])"));  // no calculator
    EXPECT_EQ(r[9]["undo"], undo(4, "Tekst wymiaru"));
    EXPECT_EQ(r[10]["prompt"], "Podaj punkt jako x,y (lub @dx,dy względem poprzedniego).");
    EXPECT_EQ(r[14]["prompts"], json::array({"Zatwierdzono 120. Następny — " + LINEAR0, LINEAR1}));
    EXPECT_EQ(r[14]["dim"]["stage"], 1);
    const auto d = dims(r[15]);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(pt(d[0], "p2"), (std::vector<double>{120, 0}));  // the line was driven to 120
    EXPECT_EQ(d[1]["st"]["text"], "120");
}

TEST(CanvasDim, RefusalsAndStagesThatTakeOnlyTheMouse) {
    const std::string shapes =
        drawing(R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]}}},)"
                R"({"cls":"Line","id":2,"st":{"p1":{"__t":[0.0,20.0]},"p2":{"__t":[100.0,20.0]}}},)"
                R"({"cls":"Line","id":3,"st":{"p1":{"__t":[50.0,-50.0]},"p2":{"__t":[50.0,60.0]}}},)"
                R"({"cls":"Circle","id":4,"st":{"center":{"__t":[120.0,100.0]},"radius":20.0}},)");
    const auto r = drive(shapes,
                         "run dim:diameter\n"
                         "click 20,60\n"    // 2: nothing there
                         "cmd 5\n"          // 3
                         "click 140,100\n"  // 4
                         "click 150,140\n"  // 5: placed
                         "run dim:angular\n"
                         "click 20,60\n"  // 7
                         "click 30,0\n"
                         "click 30,20\n"  // 9: parallel
                         "click 50,-30\n"
                         "cmd 1;1\n"       // 11
                         "click 30,-20\n"  // 12: placed between the legs
                         "doc\n"
                         "run dim:linear\n"
                         "cmd 10,10\n"
                         "cmd 10,10\n"  // 16: the same point
                         "cmd a;b\n");  // 17
    EXPECT_EQ(r[2]["prompt"], "Nie trafiono w okrąg ani łuk — kliknij dokładnie na linię.");
    EXPECT_EQ(r[3]["prompt"], std::string("Tu wskaż myszą.  ŚREDNICA: kliknij okrąg lub łuk") + ESC);
    EXPECT_EQ(r[4]["prompt"], std::string("ŚREDNICA: wskaż położenie tekstu") + ESC);
    EXPECT_EQ(r[5]["prompt"], "Średnica: Ø40" + CONFIRM_TAIL);
    EXPECT_EQ(r[6]["prompt"], std::string("WYMIAR KĄTOWY: kliknij 1. linię") + ESC);
    EXPECT_EQ(r[6]["undo"], undo(1, "Wymiar (1)"));  // the diameter was accepted quietly
    EXPECT_EQ(r[7]["prompt"], "Nie trafiono w prostą krawędź — kliknij linię.");
    EXPECT_EQ(r[9]["prompt"], "Linie są równoległe — wybierz inną 2. linię.");
    EXPECT_EQ(r[9]["dim"]["stage"], 1);
    EXPECT_EQ(r[11]["prompt"], std::string("Tu wskaż myszą.  WYMIAR KĄTOWY: wskaż położenie łuku") + ESC);
    EXPECT_EQ(r[12]["prompt"], "Wymiar kątowy: 90°" + CONFIRM_TAIL);
    EXPECT_EQ(r[12]["undo"], undo(2, "Wymiar (1)"));
    const auto d = dims(r[13]);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0]["st"]["assoc"], json::parse(R"({"circle":[4,"circle"]})"));
    EXPECT_EQ(d[1]["st"]["assoc"], json::parse(R"({"p1":[1,"p1"],"p1b":[1,"p2"],"p2":[3,"p1"],"p2b":[3,"p2"]})"));
    EXPECT_EQ(pt(d[1], "p3"), (std::vector<double>{50, 0}));
    EXPECT_EQ(r[16]["prompt"], "Punkty pokrywają się — wskaż inny 2. punkt.");
    EXPECT_EQ(r[17]["prompt"], "Podaj punkt jako x,y (lub @dx,dy względem poprzedniego).");
    EXPECT_EQ(r[17]["undo"], undo(2, "Wymiar (1)"));
}

TEST(CanvasDim, DirectionButtonsAndTypedLetters) {
    const auto r = drive(EMPTY,
                         "dimdir 90\n"
                         "run dim:linear\n"
                         "cmd 0,0\n"
                         "cmd 100,50\n"
                         "click 50,80\n"  // 5: vertical, as the bar says
                         "cmd\n"
                         "dimdir none\n"
                         "cmd 0,0\n"
                         "cmd 100,50\n"
                         "cmd H\n"         // 10
                         "click 130,25\n"  // 11: horizontal for this one only
                         "cmd\n"
                         "cmd 0,0\n"
                         "cmd 100,50\n"
                         "click 130,25\n");  // 15: automatic again
    EXPECT_EQ(r[1]["prompt"], "Kierunek wymiaru: zawsze pionowy");
    EXPECT_EQ(r[2]["dim"]["force_angle"], 90.0);
    EXPECT_EQ(r[5]["prompt"], "Wymiar liniowy: 50" + CONFIRM_TAIL);
    EXPECT_EQ(r[7]["prompt"], "Kierunek wymiaru: automatyczny");
    EXPECT_EQ(r[7]["dim"]["force_angle"], nullptr);
    EXPECT_EQ(r[10]["prompt"], "Wymiar poziomy — wskaż położenie lub wpisz odsunięcie.");
    EXPECT_EQ(r[10]["dim"]["force_angle"], 0.0);
    EXPECT_EQ(r[11]["prompt"], "Wymiar liniowy: 100" + CONFIRM_TAIL);
    EXPECT_EQ(r[11]["dim"]["force_angle"], nullptr);
    EXPECT_EQ(r[15]["prompt"], "Wymiar liniowy: 50" + CONFIRM_TAIL);
}

TEST(CanvasDim, LeaderTextIsAskedAndAnsweredAsTheDialogWill) {
    const auto r = drive(LINE,
                         "run dim:leader\n"
                         "cmd @5;5\n"                           // 2: no tip yet: absolute
                         "click 5,5\n"                          // 3: the shelf on the tip
                         "move 40,40.5\n"                       // 4: polar from the tip
                         "click 40,40.5\n"                      // 5: asks for the text
                         "leader-cancel\n"                      // 6
                         "click 60,40\n"                        // 7: asks again
                         "leader dot Pierwsza linia\\nDruga\n"  // 8
                         "move 30,0\n"
                         "click 30,0\n"           // 10: a tip on the line, away from its snaps
                         "cmd B\n"                // 11
                         "click 20,30\n"          // 12
                         "leader - \"Poz. 3\"\n"  // 13
                         "click 70,0\n"
                         "click 70,30\n"            // 15
                         "key Esc\n"                // 16: ends the pending leader
                         "leader arrow Za późno\n"  // 17: nothing pending any more
                         "doc\n");
    EXPECT_EQ(r[1]["prompt"], LEADER0);
    EXPECT_EQ(r[2]["prompt"], LEADER1);
    EXPECT_EQ(r[3]["prompt"], "Półka w tym samym miejscu co grot — wskaż inne położenie.");
    EXPECT_EQ(r[4]["snap"]["kind"], "polar");
    EXPECT_EQ(r[5]["signals"], json::parse(R"([["leader_text_requested",{"text":"","mark":"arrow"}]])"));
    EXPECT_EQ(r[5]["dim"]["pending"], true);
    EXPECT_EQ(r[6]["prompt"], "Bez tekstu — odnośnik nie powstał. Wskaż półkę jeszcze raz albo Esc.");
    EXPECT_EQ(r[6]["dim"]["stage"], 1);
    EXPECT_FALSE(r[6].contains("undo"));
    EXPECT_EQ(r[7]["signals"], json::parse(R"([["leader_text_requested",{"text":"","mark":"arrow"}]])"));
    EXPECT_EQ(r[8]["prompt"], "Odnośnik „Pierwsza linia”.  Następny — " + LEADER0);
    EXPECT_EQ(r[8]["undo"], undo(1, "Odnośnik (1)"));
    EXPECT_EQ(r[8]["dim"]["mark"], "dot");
    EXPECT_EQ(r[8]["dim"]["confirm"], nullptr);
    EXPECT_EQ(r[11]["prompt"], "Zakończenie odnośnika: bez zakończenia.  " + LEADER1);
    EXPECT_EQ(r[12]["signals"],
              json::parse(R"([["leader_text_requested",{"text":"Pierwsza linia\nDruga","mark":"none"}]])"));
    EXPECT_EQ(r[13]["prompt"], "Odnośnik „Poz. 3”.  Następny — " + LEADER0);
    EXPECT_EQ(r[16]["prompt"], "Zakończono.");
    EXPECT_EQ(r[16]["tool"], nullptr);
    EXPECT_EQ(r[17]["prompt"], "Zakończono.");
    EXPECT_EQ(r[17]["undo"], undo(2, "Odnośnik (1)"));
    const auto d = dims(r[18]);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(pt(d[0], "p1"), (std::vector<double>{5, 5}));
    EXPECT_EQ(d[0]["st"]["text"], "Pierwsza linia\nDruga");
    EXPECT_EQ(d[0]["st"]["mark"], "dot");
    EXPECT_EQ(d[0]["st"]["assoc"], json::object());
    EXPECT_EQ(d[1]["st"]["mark"], "none");
    EXPECT_EQ(d[1]["st"]["text"], "Poz. 3");
}

TEST(CanvasDim, ALeaderTipOnASnapPointIsPinned) {
    const auto r = drive(LINE,
                         "run dim:leader\n"
                         "move 100.3,0.2\n"
                         "click 100.3,0.2\n"
                         "click 120,30\n"
                         "leader arrow Otwór\n");
    EXPECT_EQ(r[2]["snap"]["kind"], "end");
    EXPECT_EQ(r[5]["prompt"], "Odnośnik „Otwór” przypięty do obiektu.  Następny — " + LEADER0);
}

TEST(CanvasDim, ContinueAndBaselineFromASelectedDimension) {
    const std::string start =
        drawing(R"({"cls":"Dimension","id":1,"st":{"layer":"WYMIARY","kind":"linear","p1":{"__t":[0.0,0.0]},)"
                R"("p2":{"__t":[50.0,0.0]},"loc":{"__t":[25.0,-10.0]}}},)"
                R"({"cls":"Line","id":2,"st":{"p1":{"__t":[80.0,0.0]},"p2":{"__t":[80.0,50.0]}}},)");
    const auto r = drive(start,
                         "select 1\n"
                         "run dim:continue\n"  // 2
                         "move 80.2,0.3\n"
                         "click 80.2,0.3\n"  // 4: the line's end
                         "cmd 110,0\n"       // 5
                         "cmd 110,-40\n"     // 6: straight below the last point
                         "key Esc\n"
                         "select 1\n"
                         "run dim:baseline\n"  // 9
                         "cmd 80,0\n"
                         "cmd 120,0\n"
                         "cmd @30;0\n"  // 12
                         "cmd 0,-30\n"  // 13: straight below the base point
                         "cmd\n"        // 14: Enter ends it
                         "doc\n");
    EXPECT_EQ(r[2]["prompt"], CONT3);
    EXPECT_EQ(r[2]["selection"], json::array());
    EXPECT_EQ(r[2]["dim"]["chain"], json::parse(R"({"frm":[50.0,0.0],"angle":0.0,"rows":1,"kfix":null})"));
    EXPECT_EQ(r[3]["snap"]["kind"], "end");
    EXPECT_EQ(r[4]["prompt"], "30 — dodano.  " + CONT3);
    EXPECT_EQ(r[4]["undo"], undo(1, "Wymiar łańcuchowy (1)"));
    EXPECT_EQ(r[4]["selection"], json::array());
    EXPECT_EQ(r[5]["dim"]["chain"]["frm"], json::array({110.0, 0.0}));
    EXPECT_EQ(r[6]["prompt"], "Ten punkt daje wymiar 0 — wskaż punkt dalej w kierunku wymiaru.  [Esc — koniec]");
    EXPECT_EQ(r[6]["undo"], undo(2, "Wymiar łańcuchowy (1)"));
    EXPECT_EQ(r[9]["prompt"], BASE3);
    EXPECT_EQ(r[12]["undo"], undo(5, "Wymiar od bazy (1)"));
    EXPECT_EQ(r[12]["dim"]["chain"]["rows"], 4);
    EXPECT_EQ(r[13]["prompt"], "Ten punkt daje wymiar 0 — wskaż punkt dalej w kierunku wymiaru.  [Esc — koniec]");
    EXPECT_EQ(r[13]["undo"], undo(5, "Wymiar od bazy (1)"));
    EXPECT_EQ(r[14]["prompt"], "Zakończono.");
    EXPECT_EQ(r[14]["tool"], nullptr);
    const auto d = dims(r[15]);
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(pt(d[1], "p1"), (std::vector<double>{50, 0}));
    EXPECT_EQ(pt(d[1], "p2"), (std::vector<double>{80, 0}));
    EXPECT_EQ(pt(d[1], "loc")[1], -10.0);
    EXPECT_EQ(d[1]["st"]["assoc"], json::parse(R"({"p2":[2,"p1"]})"));
    EXPECT_EQ(d[2]["st"]["assoc"], json::parse(R"({"p1":[2,"p1"]})"));  // the next starts where it ended, pinned
    EXPECT_EQ(pt(d[2], "p1"), (std::vector<double>{80, 0}));
    const std::vector<double> rows{-17, -24, -31};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pt(d[3 + i], "p1"), (std::vector<double>{0, 0}));
        EXPECT_DOUBLE_EQ(pt(d[3 + i], "loc")[1], rows[i]);
    }
    EXPECT_EQ(pt(d[5], "p2"), (std::vector<double>{30, 0}));
}

TEST(CanvasDim, ChainStartPickedOrFromTheFirstDimension) {
    const std::string start =
        drawing(R"({"cls":"Dimension","id":1,"st":{"layer":"WYMIARY","kind":"aligned","p1":{"__t":[0.0,0.0]},)"
                R"("p2":{"__t":[50.0,0.0]},"loc":{"__t":[25.0,-10.0]}}},)"
                R"({"cls":"Line","id":2,"st":{"p1":{"__t":[0.0,60.0]},"p2":{"__t":[100.0,60.0]}}},)");
    const auto r = drive(start,
                         "run dim:baseline\n"
                         "cmd W\n"         // 2
                         "move 50,60\n"    // 3: a line is no start
                         "click 50,60\n"   // 4
                         "cmd 12\n"        // 5
                         "move 46,-10\n"   // 6
                         "click 46,-10\n"  // 7: near the second extension line
                         "cmd N\n"         // 8
                         "move 30,60\n"
                         "click 30,60\n"  // 10: the line's two ends at once
                         "move 50,80\n"
                         "cmd 10\n"        // 12: the first dimension starts the chain
                         "cmd 150;60\n");  // 13
    EXPECT_EQ(
        r[1]["prompt"],
        std::string("WYMIAR OD BAZY: wskaż punkt bazowy lub kliknij krawędź  ·  W — od istniejącego wymiaru") + ESC);
    EXPECT_EQ(r[2]["prompt"], std::string("WYMIAR OD BAZY: LPM na wymiar liniowy — linia pomocnicza bliżej kursora "
                                          "będzie bazą  ·  N — baza od punktu") +
                                  ESC);
    EXPECT_EQ(r[2]["dim"]["chain"], "pick");
    EXPECT_FALSE(r[3].contains("hover"));  // only linear and aligned dimensions light up
    EXPECT_EQ(r[4]["prompt"],
              "To nie jest wymiar liniowy — LPM na wymiar (linię wymiarową albo tekst)  ·  N — start od punktu  "
              "[Esc — koniec]");
    EXPECT_EQ(r[5]["prompt"], "LPM na wymiar liniowy, od którego zacząć  ·  N — start od punktu  [Esc — koniec]");
    EXPECT_EQ(r[6]["hover"], 1);
    EXPECT_EQ(r[7]["prompt"], BASE3);
    EXPECT_EQ(r[7]["dim"]["chain"]["frm"], json::array({50.0, 0.0}));
    EXPECT_EQ(r[8]["dim"]["chain"], nullptr);
    EXPECT_EQ(r[8]["dim"]["stage"], 0);
    EXPECT_EQ(r[10]["dim"]["stage"], 2);
    EXPECT_EQ(r[12]["prompt"], "100 — dodano.  " + BASE3);
    EXPECT_EQ(r[12]["undo"], undo(1, "Wymiar od bazy (1)"));
    EXPECT_EQ(r[12]["dim"]["confirm"], nullptr);
    EXPECT_EQ(r[12]["dim"]["chain"]["frm"], json::array({0.0, 60.0}));
    EXPECT_EQ(r[13]["prompt"], "150 — dodano.  " + BASE3);
}

TEST(CanvasDim, HoverTakesWhatAClickWouldTake) {
    const std::string shapes =
        drawing(R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]}}},)"
                R"({"cls":"Circle","id":2,"st":{"center":{"__t":[120.0,100.0]},"radius":20.0}},)");
    const auto r = drive(shapes,
                         "run dim:radius\n"
                         "move 140,100\n"  // 2: the circle
                         "move 30,0\n"     // 3: a line is no circle
                         "run dim:linear\n"
                         "move 30,0\n"     // 5
                         "move 0.3,0.2\n"  // 6: the snap wins over the highlight
                         "run dim:leader\n"
                         "move 30,0\n");  // 8: a leader highlights nothing
    EXPECT_EQ(r[2]["hover"], 2);
    EXPECT_FALSE(r[3].contains("hover"));
    EXPECT_EQ(r[5]["hover"], 1);
    EXPECT_EQ(r[6]["snap"]["kind"], "end");
    EXPECT_FALSE(r[6].contains("hover"));
    EXPECT_FALSE(r[8].contains("hover"));
}

TEST(CanvasDim, PreviewsAreDrawnInTheGhostColour) {
    const std::filesystem::path out = std::filesystem::path(vm::test::binary_dir()) / "test_output";
    std::filesystem::create_directories(out);
    const std::string shapes =
        drawing(R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]}}},)"
                R"({"cls":"Line","id":2,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[70.0,70.0]}}},)"
                R"({"cls":"Circle","id":3,"st":{"center":{"__t":[130.0,110.0]},"radius":15.0}},)");
    const std::string linear = (out / "dim_preview_linear.png").string();
    const std::string angular = (out / "dim_preview_angular.png").string();
    const std::string leader = (out / "dim_preview_leader.png").string();
    const std::string idle = (out / "dim_preview_none.png").string();
    const auto r = drive(shapes,
                         "run dim:linear\n"
                         "move 60,0\n"
                         "click 60,0\n"
                         "move 50,-40\n"
                         "png " +
                             linear +
                             "\n"
                             "run dim:angular\n"
                             "click 80,0\n"
                             "click 40,40\n"
                             "move 60,25\n"
                             "png " +
                             angular +
                             "\n"
                             "run dim:leader\n"
                             "move 140.7,110\n"
                             "click 140.7,110\n"
                             "move 160,140\n"
                             "png " +
                             leader +
                             "\n"
                             "key Esc\n"
                             "png " +
                             idle + "\n");
    EXPECT_EQ(r[5]["png"], linear);
    // The ghost's pixels by their hue, antialiased ones included (the
    // drawing is white, the snap colour a yellower orange, the axis red).
    const int ghost_hue = QColor(QString::fromUtf8(vm::app_config::GHOST_COLOR.data(), 7)).hsvHue();
    auto ghost_pixels = [&](const std::string& file) {
        const QImage img = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(img.isNull()) << file;
        int n = 0;
        for (int y = 0; y < img.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const QColor c(row[x]);
                n += c.hsvSaturation() > 120 && c.value() > 60 && std::abs(c.hsvHue() - ghost_hue) <= 6;
            }
        }
        return n;
    };
    EXPECT_GT(ghost_pixels(linear), 200);   // the dimension line, its extension lines and text
    EXPECT_GT(ghost_pixels(angular), 400);  // the two picked edges at 2.5 px and the arc
    EXPECT_GT(ghost_pixels(leader), 50);    // the leader and "Tekst" on its shelf
    EXPECT_LT(ghost_pixels(idle), 10);      // nothing once the tool has ended
}
