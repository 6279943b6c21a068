// The modify commands in the canvas end to end through `vmprobe canvas`
// (without fitting: 1 px a millimetre, the origin at the bottom-left corner,
// world (x, y) at pixel (x, 600 - y)):
// the fence trim and its one undo step, the press within 6 px that is a
// click, typed options and their prompts, the starts on a selection, the
// undo steps of every tool, the hover and snap by stage, and pictures of
// the trim and divide previews in build/test_output/ for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>

#include <nlohmann/json.hpp>

#include "support/canvas_drive.h"
#include "support/paths.h"
#include "support/pixels.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

std::string pt(double x, double y) { return "{\"__t\":[" + std::to_string(x) + "," + std::to_string(y) + "]}"; }

std::string line(int id, double x1, double y1, double x2, double y2) {
    return R"({"cls":"Line","id":)" + std::to_string(id) + R"(,"st":{"p1":)" + pt(x1, y1) + R"(,"p2":)" + pt(x2, y2) +
           "}}";
}

std::string circle(int id, double x, double y, double r) {
    return R"({"cls":"Circle","id":)" + std::to_string(id) + R"(,"st":{"center":)" + pt(x, y) + R"(,"radius":)" +
           std::to_string(r) + "}}";
}

std::string rect(int id, double x0, double y0, double x1, double y1) {
    return R"({"cls":"Polyline","id":)" + std::to_string(id) + R"(,"st":{"vertices":[[)" + std::to_string(x0) + "," +
           std::to_string(y0) + ",0],[" + std::to_string(x1) + "," + std::to_string(y0) + ",0],[" + std::to_string(x1) +
           "," + std::to_string(y1) + ",0],[" + std::to_string(x0) + "," + std::to_string(y1) +
           R"(,0]],"closed":true}})";
}

std::string drawing(const std::vector<std::string>& ents) {
    std::string s = R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)";
    for (std::size_t i = 0; i < ents.size(); ++i) s += (i ? "," : "") + ents[i];
    return s + "]}";
}

std::vector<json> drive(const std::string& d, const std::string& script) {
    return vm::test::canvas_drive("test_canvas_modify_probe", d, script, "--no-fit");
}

// Three upright lines 20 mm apart that nothing crosses: ids 1, 2, 3.
const std::string THREE =
    drawing({line(1, 100, 100, 100, 140), line(2, 120, 100, 120, 140), line(3, 140, 100, 140, 140)});

std::size_t count_cls(const json& rec, const std::string& cls, const std::string& layer = "") {
    std::size_t n = 0;
    for (const json& e : rec["doc"]["entities"])
        if (e["cls"] == cls && (layer.empty() || e["st"]["layer"] == layer)) ++n;
    return n;
}

json layer_of(const json& rec, const std::string& name) {
    for (const json& l : rec["doc"]["layers"])
        if (l["name"] == name) return l;
    return nullptr;
}

json undo(int count, int index, const std::string& text) {
    return json{{"count", count}, {"index", index}, {"text", text}};
}

fs::path output(const std::string& name) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "test_output";
    fs::create_directories(dir);
    return dir / name;
}

// Pixels of a row near a colour.
int count_near(const QImage& img, int y, int x0, int x1, const QColor& c, int tol = vm::test::PIXEL_TOLERANCE) {
    return static_cast<int>(vm::test::count_near(img, QRect(x0, y, x1 - x0 + 1, 1), c, tol));
}

}  // namespace

// A fence over three lines removes all three in one undo step; a fence
// crossing nothing pushes nothing; one undo brings the three back.
TEST(CanvasModify, FenceTrimIsOneUndoStep) {
    const auto r = drive(THREE,
                         "cmd UT\n"
                         "drag 90,160 150,160\n"
                         "drag 90,120 150,120\n"
                         "doc\n"
                         "run undo\n"
                         "doc\n");
    EXPECT_EQ(r[1]["tool"], "trim");
    EXPECT_EQ(r[1]["mod"]["stage"], "pick");
    EXPECT_EQ(r[2]["prompt"], "UTNIJ PŁOTEM: linia nie przecina żadnego obiektu  ·  dalej albo Esc");
    EXPECT_FALSE(r[2].contains("undo"));
    EXPECT_EQ(r[3]["prompt"], "UTNIJ PŁOTEM: ucięto fragmentów: 3  ·  dalej albo Esc");
    EXPECT_EQ(r[3]["prompts"], json::array({"UTNIJ PŁOTEM: ucięto fragmentów: 3  ·  dalej albo Esc"}));
    EXPECT_EQ(r[3]["undo"], undo(1, 1, "Utnij płotem"));
    EXPECT_EQ(r[4]["doc"]["entities"].size(), 0u);
    EXPECT_EQ(r[5]["undo"], undo(1, 0, ""));
    EXPECT_EQ(r[6]["doc"]["entities"].size(), 3u);
}

// A drag of 6 px (Manhattan) is a trim click at the press; 7 px is a fence.
TEST(CanvasModify, ADragOfSixPixelsIsATrimClick) {
    const auto r = drive(THREE,
                         "cmd UT\n"
                         "press px:100,480\n"
                         "move px:103,477\n"
                         "release px:103,477\n"
                         "press px:105,480\n"
                         "move px:109,477\n"
                         "release px:109,477\n"
                         "doc\n");
    EXPECT_EQ(r[4]["undo"], undo(1, 1, "Utnij"));
    EXPECT_EQ(r[4]["prompt"],
              "Usunięto cały obiekt — nie przecina się z innymi liniami (standard CAD; Ctrl+Z cofa)  ·  "
              "dalej albo Esc");
    EXPECT_EQ(r[7]["prompt"], "UTNIJ PŁOTEM: linia nie przecina żadnego obiektu  ·  dalej albo Esc");
    EXPECT_EQ(r[7]["undo"], undo(1, 1, "Utnij"));
    EXPECT_EQ(r[8]["doc"]["entities"].size(), 2u);
}

// Starting trim with objects selected drops the selection; typed text is
// refused; a click on empty space changes nothing; the repeat is UT.
TEST(CanvasModify, TrimStartsWithoutTheSelectionAndEndsOnEnter) {
    const auto r = drive(THREE,
                         "select 1 2\n"
                         "run trim\n"
                         "cmd 5\n"
                         "click 300,300\n"
                         "cmd\n"
                         "cmd\n");
    EXPECT_EQ(r[2]["selection"], json::array());
    EXPECT_EQ(r[3]["prompt"], "Klikaj obiekty myszą.  Esc — koniec.");
    EXPECT_EQ(r[4]["prompt"], "Nie trafiono w obiekt — kliknij dokładnie na linię.");
    EXPECT_EQ(r[5]["prompt"], "Zakończono.");
    EXPECT_EQ(r[5]["tool"], nullptr);
    EXPECT_EQ(r[6]["tool"], "trim");  // an empty Enter repeats the primary alias
}

TEST(CanvasModify, OffsetDistancesAndTheDeferredPrompt) {
    const auto r = drive(THREE,
                         "cmd OD\n"
                         "cmd 0\n"
                         "cmd R2,5\n"
                         "move 100,120\n"
                         "click 100,120\n"
                         "move 130,120\n"
                         "click 130,120\n"
                         "doc\n");
    EXPECT_EQ(r[2]["prompt"], "Podaj liczbę w mm, np. 5.");
    EXPECT_EQ(r[3]["prompt"], "ODSUŃ o 2,5 mm: kliknij obiekt  ·  liczba — inna odległość  [Esc — koniec]");
    EXPECT_EQ(r[3]["mod"]["state"]["mod_val"], "2,5");
    EXPECT_EQ(r[4]["hover"], 1);
    EXPECT_EQ(r[5]["mod"]["stage"], "side");
    EXPECT_FALSE(r[6].contains("hover"));  // no hover while the side is asked
    EXPECT_EQ(r[7]["prompts"],
              json::array({"Odsunięto o 2,5  ·  dalej albo Esc",
                           "ODSUŃ o 2,5 mm: kliknij obiekt  ·  liczba — inna odległość  [Esc — koniec]"}));
    EXPECT_EQ(r[7]["undo"], undo(1, 1, "Odsuń"));
    EXPECT_EQ(r[7]["mod"]["stage"], "pick");
    EXPECT_EQ(r[8]["doc"]["entities"].size(), 4u);
}

TEST(CanvasModify, ChamferNumbersAndTheWholeRectangleFillet) {
    const auto r = drive(drawing({rect(1, 100, 100, 200, 150)}),
                         "cmd FA\n"
                         "cmd 5;3\n"
                         "cmd 5,5\n"
                         "key Esc\n"
                         "cmd ZA\n"
                         "cmd P\n"
                         "click 150,100\n"
                         "doc\n");
    EXPECT_EQ(r[2]["prompt"],
              "FAZUJ 5×3: kliknij pierwszą linię / krawędź  ·  liczba — faza (a;b — różne)  ·  P — cała "
              "polilinia  [Esc — koniec]");
    EXPECT_EQ(r[2]["mod"]["state"]["mod_val"], "5;3");
    EXPECT_EQ(r[3]["mod"]["state"]["mod_val"], "5,5");
    EXPECT_EQ(r[6]["mod"]["state"]["whole"], true);
    EXPECT_EQ(r[7]["undo"], undo(1, 1, "Zaokrąglij"));
    EXPECT_EQ(r[8]["doc"]["entities"][0]["st"]["vertices"].size(), 8u);
}

// Divide started on one selected line asks for the count; Enter divides
// into 4; 2.5 and 1 are refused; 1e12 is refused as the operation refuses
// it; the value stage highlights nothing under the cursor.
TEST(CanvasModify, DivideOnASelectedLine) {
    const auto r = drive(drawing({line(1, 0, 100, 300, 100)}),
                         "select 1\n"
                         "cmd DIV\n"
                         "move 150,100\n"
                         "cmd 2.5\n"
                         "cmd 1\n"
                         "cmd 1e12\n"
                         "cmd\n"
                         "doc\n");
    EXPECT_EQ(r[2]["prompt"], "PODZIEL (punkty): liczba części (Enter = 4)  ·  T — punkty / tnij  [Esc — koniec]");
    EXPECT_EQ(r[2]["selection"], json::array({1}));
    EXPECT_EQ(r[2]["mod"]["stage"], "value");
    EXPECT_FALSE(r[3].contains("hover"));
    EXPECT_EQ(r[4]["prompt"], "Liczba części — całkowita, co najmniej 2.");
    EXPECT_EQ(r[5]["prompt"], "Liczba części — całkowita, co najmniej 2.");
    EXPECT_EQ(r[6]["prompt"], "Liczba części: 2–10000.  ·  podaj inną wartość albo Esc");
    EXPECT_EQ(r[7]["undo"], undo(1, 1, "Podziel"));
    EXPECT_EQ(r[7]["selection"], json::array());
    EXPECT_EQ(r[7]["mod"]["stage"], "pick");
    EXPECT_EQ(r[8]["doc"]["entities"].size(), 4u);
}

TEST(CanvasModify, TangentCircleRadiusAndBreakSwitch) {
    const auto r = drive(THREE,
                         "cmd OST\n"
                         "cmd D20\n"
                         "cmd R0\n"
                         "cmd BR\n"
                         "cmd P\n"
                         "cmd L\n"
                         "key Esc\n"
                         "cmd\n");
    EXPECT_EQ(r[2]["prompt"],
              "OKRĄG STYCZNY R10: kliknij pierwszy obiekt (linia, łuk, okrąg) blisko miejsca styku  ·  "
              "liczba — promień, D20 — średnica  [Esc — koniec]");
    EXPECT_EQ(r[3]["prompt"], "Podaj liczbę, np. 10 (D20 — średnica).");
    EXPECT_EQ(r[3]["mod"]["state"]["mod_val"], "10");
    EXPECT_EQ(r[4]["tool"], "break");  // an alias typed into the tangent circle starts that command
    EXPECT_EQ(r[5]["prompt"],
              "PRZERWIJ (w punkcie (dzieli na dwa)): kliknij obiekt w miejscu przerwy  ·  P — dwa punkty  "
              "[Esc — koniec]");
    EXPECT_EQ(r[5]["mod"]["state"]["brk_point"], true);
    EXPECT_EQ(r[6]["tool"], "draw:line");
    EXPECT_EQ(r[8]["tool"], "draw:line");  // the repeat is the alias as typed
}

// Break in two-point mode snaps its second point only.
TEST(CanvasModify, BreakSnapsOnlyItsSecondPoint) {
    const auto r = drive(drawing({line(1, 0, 100, 300, 100), line(2, 150, 0, 150, 90)}),
                         "cmd BR\n"
                         "move 150.5,91\n"
                         "click 50,100\n"
                         "move 150.5,91\n"
                         "click 150.5,91\n"
                         "doc\n");
    EXPECT_FALSE(r[2].contains("snap"));
    EXPECT_EQ(r[3]["mod"]["stage"], "second");
    EXPECT_EQ(r[4]["snap"]["kind"], "end");
    EXPECT_FALSE(r[4].contains("hover"));
    EXPECT_EQ(r[5]["undo"], undo(1, 1, "Przerwij"));
    EXPECT_EQ(r[5]["mod"]["stage"], "pick");
    // Line 1 lost its stretch between the click and the snapped end point.
    std::vector<json> pieces;
    for (const json& e : r[6]["doc"]["entities"])
        if (e["id"].get<int>() > 2) pieces.push_back(json::array({e["st"]["p1"]["__t"], e["st"]["p2"]["__t"]}));
    EXPECT_EQ(pieces, (std::vector<json>{json::array({json::array({0.0, 100.0}), json::array({50.0, 100.0})}),
                                         json::array({json::array({150.0, 100.0}), json::array({300.0, 100.0})})}));
}

// Four holes selected before the command: four crosses in one step on the
// axis layer, and the command is over.
TEST(CanvasModify, CentermarkOnFourSelectedHoles) {
    const auto r =
        drive(drawing({circle(1, 50, 50, 5), circle(2, 100, 50, 5), circle(3, 50, 100, 5), circle(4, 100, 100, 5)}),
              "select 1 2 3 4\n"
              "cmd OO\n"
              "doc\n");
    EXPECT_EQ(r[2]["tool"], nullptr);
    EXPECT_EQ(r[2]["undo"], undo(1, 1, "Oś otworu"));
    ASSERT_EQ(r[2]["prompts"].size(), 2u);
    EXPECT_EQ(r[2]["prompts"][1], r[2]["prompts"][0].get<std::string>() + "  ·  dalej albo Esc");
    EXPECT_EQ(count_cls(r[3], "Line", "OSIE"), 8u);
    EXPECT_EQ(layer_of(r[3], "OSIE")["color"], 7);
}

TEST(CanvasModify, HatchLayerPatternScaleAndAngle) {
    const auto r = drive(drawing({rect(1, 0, 0, 100, 50)}),
                         "cmd KR\n"
                         "click 10,10\n"
                         "cmd S-1\n"
                         "cmd K-30\n"
                         "cmd ANSI33\n"
                         "cmd S0\n"
                         "click 10,10\n"
                         "doc\n");
    EXPECT_EQ(r[2]["undo"], undo(1, 1, "Kreskowanie"));
    EXPECT_EQ(r[3]["prompt"], "Skala musi być większa od zera, np. S2 albo S0,5 (SA — automatyczna).");
    EXPECT_EQ(r[4]["mod"]["state"]["hatch_angle"], 330.0);
    EXPECT_EQ(r[4]["mod"]["state"]["hatch_scale"], nullptr);
    EXPECT_TRUE(r[5]["prompt"].get<std::string>().starts_with("KRESKOWANIE (ANSI33, skala auto, kąt 330°): "));
    EXPECT_EQ(r[6]["mod"]["state"]["hatch_pat"], "SOLID");
    EXPECT_EQ(r[7]["undo"], undo(2, 2, "Wypełnienie"));
    EXPECT_EQ(count_cls(r[8], "Hatch", "KRESKOWANIE"), 2u);
    EXPECT_EQ(layer_of(r[8], "KRESKOWANIE")["color"], 8);
}

// An end-point snap first, then a circle: the line to the tangent point on
// the clicked side. Then two circles with T: one closed outline.
TEST(CanvasModify, TangentLines) {
    const auto r = drive(drawing({circle(1, 100, 100, 20), line(2, 200, 100, 250, 100), circle(3, 100, 300, 20),
                                  circle(4, 200, 300, 20)}),
                         "cmd STY\n"
                         "move 200.5,100.5\n"
                         "click 200.5,100.5\n"
                         "move 103.47,119.7\n"
                         "click 103.47,119.7\n"
                         "cmd T\n"
                         "click 100,320\n"
                         "click 200,320\n"
                         "click 400,400\n"
                         "click 450,450\n"
                         "doc\n");
    EXPECT_EQ(r[2]["snap"]["kind"], "end");
    EXPECT_EQ(r[3]["mod"]["stage"], "from_pt");
    EXPECT_EQ(r[5]["undo"], undo(1, 1, "Styczna"));
    EXPECT_EQ(r[5]["mod"]["stage"], "pick");
    EXPECT_EQ(r[6]["mod"]["state"]["tan_trim"], true);
    EXPECT_EQ(r[7]["mod"]["stage"], "from_circ");
    EXPECT_EQ(r[8]["undo"], undo(2, 2, "Styczna — pas"));
    EXPECT_EQ(r[10]["prompt"],
              "Kliknij na linię okręgu albo łuku — po tej stronie, po której ma go dotknąć linia.  ·  "
              "Kliknij jeszcze raz · Enter — zacznij od nowa · Esc — koniec");
    const json& ents = r[11]["doc"]["entities"];
    bool tangent = false;
    for (const json& e : ents)
        if (e["cls"] == "Line" && e["id"] != 2 && e["st"]["p1"]["__t"] == json::array({200.0, 100.0})) {
            tangent = true;
            EXPECT_NEAR(e["st"]["p2"]["__t"][0].get<double>(), 104.0, 1e-9);
            EXPECT_GT(e["st"]["p2"]["__t"][1].get<double>(), 119.0);
        }
    EXPECT_TRUE(tangent);
    EXPECT_EQ(count_cls(r[11], "Circle"), 1u);  // the two belt circles became one outline
    EXPECT_EQ(count_cls(r[11], "Polyline"), 1u);
}

TEST(CanvasModify, TheRightButtonEndsAModifyCommand) {
    const auto r = drive(THREE, "cmd ZA\nclick 100,120\nclick 300,300 right\n");
    EXPECT_EQ(r[2]["mod"]["stage"], "second");
    EXPECT_EQ(r[3]["tool"], nullptr);
    EXPECT_EQ(r[3]["prompt"], "Zakończono.");
    EXPECT_FALSE(r[3].contains("mod"));
}

// The remaining edge cases of the click tools in one canvas: fillet 0 and a
// failed second pick, measure from the nearer end, break at the first point
// on Enter, the overhang 0 shared by both axis tools, a centre line started
// on a circle, a tangent started on a line (the foot of the click), and,
// with ortho on, a next start point that the previous one does not hold.
TEST(CanvasModify, EdgeCasesOfTheClickTools) {
    const auto r = drive(drawing({line(1, 50, 500, 150, 500), line(2, 50, 480, 50, 580), line(3, 50, 520, 150, 520),
                                  line(4, 200, 500, 400, 500), circle(5, 500, 500, 20), line(6, 200, 300, 400, 300),
                                  circle(7, 300, 150, 20)}),
                         "cmd ZA\n"         // 1
                         "cmd 0\n"          // 2
                         "click 100,500\n"  // 3
                         "click 100,520\n"  // 4
                         "click 100,500\n"  // 5
                         "key Esc\n"        // 6
                         "cmd ME\n"         // 7
                         "cmd 60\n"         // 8
                         "click 390,500\n"  // 9
                         "key Esc\n"        // 10
                         "cmd BR\n"         // 11
                         "click 250,500\n"  // 12
                         "cmd\n"            // 13
                         "key Esc\n"        // 14
                         "cmd OO\n"         // 15
                         "cmd 0\n"          // 16
                         "cmd OSL\n"        // 17
                         "click 520,500\n"  // 18
                         "key Esc\n"        // 19
                         "key F8\n"         // 20
                         "cmd STY\n"        // 21
                         "click 250,302\n"  // 22
                         "click 280,150\n"  // 23
                         "click 600,420\n"  // 24
                         "click 320,150\n"  // 25
                         "doc\n");          // 26
    EXPECT_EQ(r[2]["prompt"],
              "ZAOKRĄGLIJ R=0: kliknij pierwszą linię / krawędź  ·  liczba — promień  ·  P — cała polilinia  "
              "[Esc — koniec]");
    EXPECT_EQ(r[4]["prompt"], "Linie są równoległe.  ·  Kliknij jeszcze raz albo Esc — koniec");
    EXPECT_EQ(r[4]["mod"]["stage"], "pick");
    EXPECT_EQ(r[5]["mod"]["stage"], "second");
    EXPECT_EQ(r[8]["prompt"],
              "ODMIERZ co 60 mm: kliknij obiekt przy końcu, od którego liczyć  ·  liczba — inny odstęp  "
              "[Esc — koniec]");
    EXPECT_EQ(r[9]["undo"], undo(1, 1, "Odmierz"));
    EXPECT_EQ(r[12]["mod"]["stage"], "second");
    EXPECT_EQ(r[13]["undo"], undo(2, 2, "Przerwij"));
    EXPECT_EQ(r[13]["tool"], "break");
    EXPECT_EQ(r[16]["mod"]["state"]["mod_val"], "0");
    EXPECT_EQ(r[17]["prompt"],
              "OŚ MIĘDZY LINIAMI: kliknij pierwszą linię (wysięg 0 mm)  ·  liczba — inny wysięg  [Esc — koniec]");
    EXPECT_EQ(r[18]["prompt"],
              "Wskaż dwie linie (albo proste boki polilinii) — np. dwa boki pręta.  ·  Kliknij jeszcze raz "
              "albo Esc — koniec");
    EXPECT_EQ(r[18]["mod"]["stage"], "pick");
    EXPECT_EQ(r[20]["prompt"], "ORTO: WŁ");
    EXPECT_EQ(r[22]["mod"]["stage"], "from_pt");
    EXPECT_EQ(r[23]["undo"], undo(3, 3, "Styczna"));
    EXPECT_EQ(r[25]["undo"], undo(4, 4, "Styczna"));
    std::vector<double> xs;    // measure's points
    std::vector<json> starts;  // the start points of the new lines
    for (const json& e : r[26]["doc"]["entities"]) {
        if (e["cls"] == "PointEnt") xs.push_back(e["st"]["pos"]["__t"][0]);
        if (e["cls"] == "Line" && e["id"].get<int>() > 7) starts.push_back(e["st"]["p1"]["__t"]);
    }
    EXPECT_EQ(xs, (std::vector<double>{340, 280, 220}));
    // The two pieces of line 4 broken at x 250; the tangents from the foot on
    // line 6 and from the unconstrained second start point.
    EXPECT_EQ(starts, (std::vector<json>{json::array({200.0, 500.0}), json::array({250.0, 500.0}),
                                         json::array({250.0, 300.0}), json::array({600.0, 420.0})}));
}

// The trim hover: the piece that would vanish red and dashed under the
// kept pieces in the hover colour.
TEST(CanvasModify, TrimHoverPreviewPicture) {
    const std::string png = output("trim_hover_preview.png").string();
    const auto r =
        drive(drawing({line(1, 50, 300, 750, 300), line(2, 300, 200, 300, 400), line(3, 500, 200, 500, 400)}),
              "cmd UT\nmove 400,300\npng " + png + "\n");
    EXPECT_EQ(r[2]["hover"], 1);
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    // World y 300 is pixel row 300, x is x.
    EXPECT_GT(count_near(img, 300, 310, 490, QColor("#FF3B30")), 50);  // between the crossings: dashed red
    EXPECT_GT(count_near(img, 300, 60, 290, QColor("#E85C1C")), 200);  // the kept pieces
    EXPECT_GT(count_near(img, 300, 510, 740, QColor("#E85C1C")), 200);
    EXPECT_EQ(count_near(img, 300, 60, 290, QColor("#FF3B30")), 0);
}

// The points of the next divide under the cursor, as rings of 3 px.
TEST(CanvasModify, DividePreviewPicture) {
    const std::string png = output("divide_preview.png").string();
    const auto r = drive(drawing({line(1, 50, 300, 750, 300)}), "cmd DIV\ncmd 6\nmove 400,300\npng " + png + "\n");
    EXPECT_EQ(r[3]["hover"], 1);
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    int rings = 0;
    for (int k = 1; k < 6; ++k) {
        const int x = static_cast<int>(std::lround(50 + 700.0 * k / 6));
        rings += count_near(img, 297, x - 1, x + 1, QColor("#FFB000"), 60) > 0;  // the top of the ring
    }
    EXPECT_EQ(rings, 5);
    EXPECT_EQ(count_near(img, 297, 60, 150, QColor("#FFB000"), 60), 0);
}
