// Copy, cut, paste and the insert command end to end through `vmprobe
// canvas`: placement, rotation, undo steps, dimensions kept on the geometry
// copied with them, and the refusals.
#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/canvas_drive.h"

using nlohmann::json;

namespace {

// Record 0 comes before the script and record n answers its nth line, so adding or removing a
// script line shifts every later index a test reads.
std::vector<json> drive(const std::string& drawing, const std::string& script) {
    // No "--no-fit" is passed here, so the checks rest on drawing coordinates and not on pixels.
    return vm::test::canvas_drive("test_canvas_clip_probe", drawing, script);
}

// Two lines of a box's corner, (10,20)-(60,20) and (60,20)-(60,50): ids 1, 2;
// a linear dimension bound to the ends of line 1: id 3.
constexpr const char* CORNER =
    R"({"format":"Vellomar-clip","version":1,"base":[0,0],"ents":[)"
    R"({"cls":"Line","id":1,"st":{"p1":{"__t":[10.0,20.0]},"p2":{"__t":[60.0,20.0]}}},)"
    R"({"cls":"Line","id":2,"st":{"p1":{"__t":[60.0,20.0]},"p2":{"__t":[60.0,50.0]}}},)"
    R"({"cls":"Dimension","id":3,"st":{"layer":"WYMIARY","kind":"linear","p1":{"__t":[10.0,20.0]},)"
    R"("p2":{"__t":[60.0,20.0]},"loc":{"__t":[35.0,0.0]},"assoc":{"p1":[1,"p1"],"p2":[1,"p2"]}}}]})";

// The entities of a record's document with the given id.
const json* entity(const json& rec, int id) {
    // Needs a record made by `doc`, because a const json may not be indexed with a missing key.
    // The pointer returned points into that record, so the vector from drive() must outlive it.
    for (const json& e : rec["doc"]["entities"])
        if (e["id"] == id) return &e;
    // A missing id gives null, so callers assert the pointer before they dereference it.
    return nullptr;
}

}  // namespace

// One paste taken from copy to placement: turns by key and by typed angle, two refused inputs that
// leave the tool running, then a typed point that ends it.
TEST(CanvasClip, CopyPasteAtATypedPointTurnAndRefusals) {
    // The "<0" near the end takes the turn back to zero. Without it the lines would land rotated
    // and the end points checked below would not hold.
    const auto r = drive(CORNER,
                         "select 1 2\nclip copy\nclip paste\nmove 300,300\nkey R\nkey R\nkey R\ncmd <-90\ncmd <abc\n"
                         "cmd L\ncmd <0\ncmd 200;100\ndoc\n");
    EXPECT_EQ(r[2]["prompt"],
              "Skopiowano do schowka: 2 obj.  ·  Ctrl+V — wklej (też w innym rysunku), Ctrl+Shift+V — "
              "w tym samym miejscu");
    EXPECT_EQ(r[2]["selection"], json::array({1, 2}));  // the selection stays
    EXPECT_EQ(r[3]["tool"], "insert");
    EXPECT_EQ(r[3]["selection"], json::array());
    // rfind with position 0 returns 0 only when the text starts with the prefix, so the rest of
    // the prompt is free to change.
    EXPECT_EQ(r[3]["prompt"].get<std::string>().rfind("WKLEJ (2 obj.): kliknij, gdzie wstawić", 0), 0u);
    EXPECT_EQ(r[7]["prompt"].get<std::string>().rfind("WKLEJ (2 obj.)  (obrót 270°): ", 0), 0u);
    // Three R keys give 270°, and the typed -90 also reads as 270°. A typed angle therefore
    // replaces the turn; added to it, the result would be 180°.
    EXPECT_EQ(r[8]["prompt"].get<std::string>().rfind("WKLEJ (2 obj.)  (obrót 270°): ", 0), 0u);  // <-90
    EXPECT_EQ(r[9]["prompt"], "Podaj kąt, np. <30");
    EXPECT_EQ(r[10]["prompt"], "Podaj punkt jako x,y — albo R (obróć), <kąt, Esc.");  // no commands while inserting
    EXPECT_EQ(r[12]["prompt"], "Wklejono 2 obj. w (200; 100) — zostały zaznaczone (M — przesuń, Delete — usuń)");
    // The count is 1 after the copy, the turns and the refusals: only the placement is an undo
    // step.
    EXPECT_EQ(r[12]["undo"], (json{{"count", 1}, {"index", 1}, {"text", "Wklej (2)"}}));
    EXPECT_EQ(r[12]["tool"], nullptr);
    EXPECT_EQ(r[12]["selection"], json::array({4, 5}));
    // The cursor held the copied box's lower-left corner.
    const json* a = entity(r[13], 4);
    ASSERT_TRUE(a);
    // The copied box starts at (10, 20), so placing it at (200, 100) shifts everything by (190,
    // 80): (10, 20) becomes (200, 100) and (60, 20) becomes (250, 100).
    EXPECT_EQ((*a)["st"]["p1"]["__t"], json::array({200.0, 100.0}));
    EXPECT_EQ((*a)["st"]["p2"]["__t"], json::array({250.0, 100.0}));
}

TEST(CanvasClip, APlacementBeyondTheDrawingsRangeIsRefusedAndPushesNothing) {
    // A line to the edge of the range (1 000 km): placed a millimetre
    // further it would leave it, as it would at 1e308.
    const std::string longline = R"({"format":"Vellomar-clip","version":1,"base":[0,0],"ents":[)"
                                 R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[1e9,0.0]}}}]})";
    // At x = 1 the far end would be 1e9 + 1, past the limit. At x = -1e9 the line runs from -1e9
    // to 0, which just fits, so the limit itself is allowed.
    const auto r = drive(longline, "select 1\nclip copy\nclip paste\ncmd 1;0\ncmd 1e308;0\ncmd -1e9;0\n");
    EXPECT_EQ(r[4]["prompt"], "Tu obiekty wyszłyby poza zakres rysunku — wskaż inny punkt.");
    EXPECT_FALSE(r[4].contains("undo"));
    EXPECT_EQ(r[4]["tool"], "insert");  // still placing
    // A point beyond the drawing's range is refused before the paste sees it.
    EXPECT_EQ(r[5]["prompt"], "Wartość poza zakresem rysunku (dalej niż 1000 km od początku układu).");
    EXPECT_FALSE(r[5].contains("undo"));
    EXPECT_EQ(r[5]["tool"], "insert");
    // The same paste succeeds after two refusals, without copying again.
    EXPECT_EQ(r[6]["undo"]["text"], "Wklej (1)");
}

TEST(CanvasClip, CutIsOneStepAndUndoBringsTheObjectsBack) {
    const auto r = drive(CORNER, "select 1 2\nclip cut\nrun undo\ndoc\nclip paste\nkey Esc\nclip copy\n");
    EXPECT_EQ(r[2]["prompt"],
              "Wycięto do schowka: 2 obj.  ·  Ctrl+V — wklej (też w innym rysunku)  ·  Ctrl+Z — cofnij");
    EXPECT_EQ(r[2]["undo"], (json{{"count", 1}, {"index", 1}, {"text", "Wytnij (2)"}}));
    EXPECT_EQ(r[2]["selection"], json::array());
    // Both cut lines are back beside the dimension.
    EXPECT_EQ(r[4]["doc"]["entities"].size(), 3u);
    EXPECT_EQ(r[5]["tool"], "insert");  // the clipboard kept them
    EXPECT_EQ(r[6]["prompt"], "Zakończono.");
    EXPECT_EQ(r[6]["tool"], nullptr);
    // Undo brought the objects back but did not select them again, so this copy finds nothing.
    EXPECT_EQ(r[7]["prompt"], "Nic do skopiowania — zaznacz obiekty (klik albo okno), potem Ctrl+C.");
}

TEST(CanvasClip, ADimensionStaysOnTheLineCopiedWithItAndLosesALineLeftBehind) {
    const auto r = drive(CORNER,
                         "select 1 3\nclip copy\nclip paste\ncmd 500;0\n"
                         "select 3\nclip copy\nclip paste\ncmd 800;0\ndoc\n");
    // Pasted ids: the line 4, its dimension 5; the lone dimension 6.
    const json* with = entity(r[9], 5);
    const json* alone = entity(r[9], 6);
    ASSERT_TRUE(with && alone);
    EXPECT_EQ((*with)["st"]["assoc"], (json{{"p1", {4, "p1"}}, {"p2", {4, "p2"}}}));
    EXPECT_EQ((*with)["st"]["layer"], "WYMIARY");
    // No key and an empty one both count as unbound. The contains() test must come first, since
    // the const lookup after it needs the key to exist.
    EXPECT_TRUE(!(*alone)["st"].contains("assoc") || (*alone)["st"]["assoc"].empty()) << (*alone)["st"].dump();
}

TEST(CanvasClip, PasteInPlaceAndCopyWithABasePoint) {
    const auto r = drive(CORNER,
                         "clip orig\nselect 1 2\nclip copy\nclip orig\nclip base\ncmd x\ncmd 60;20\nclip paste\n"
                         "cmd 0;0\ndoc\n");
    EXPECT_EQ(r[1]["prompt"], "W schowku nie ma obiektów rysunku — zaznacz obiekty i Ctrl+C (albo Ctrl+X).");
    EXPECT_EQ(r[4]["prompt"], "Wklejono 2 obj. w to samo miejsce — zostały zaznaczone (M — przesuń)");
    EXPECT_EQ(r[4]["undo"]["text"], "Wklej w to samo miejsce (2)");
    EXPECT_EQ(r[4]["selection"], json::array({4, 5}));
    EXPECT_EQ(r[5]["tool"], "copybase");
    EXPECT_EQ(r[5]["prompt"].get<std::string>().rfind("KOPIUJ Z PUNKTEM BAZOWYM: ", 0), 0u);
    // Text that is not a point is refused but the tool keeps waiting, so the next typed point
    // still works.
    EXPECT_EQ(r[6]["prompt"], "Wskaż punkt bazowy myszą albo wpisz x;y (np. 0;0) i Enter  ·  Esc — anuluj");
    EXPECT_EQ(r[7]["prompt"], "Skopiowano do schowka: 2 obj., punkt bazowy (60; 20)  ·  Ctrl+V — wklej");
    EXPECT_EQ(r[7]["tool"], nullptr);
    // The base point is what the cursor holds: the corner (60, 20) lands on (0, 0).
    const json* a = entity(r[10], 6);
    ASSERT_TRUE(a);
    // Held by its lower-left corner instead, this end would land on (50, 0).
    EXPECT_EQ((*a)["st"]["p2"]["__t"], json::array({0.0, 0.0}));
}

TEST(CanvasClip, APartPlacedThreeTimesIsThreeStepsOnTheCurrentLayer) {
    const std::string part = vm::test::canvas_scratch("test_canvas_clip_probe").string() + "/part.json";
    {
        // The inner block closes the stream, so the part is fully written before the probe reads
        // it.
        std::ofstream f(part);
        f << CORNER;
    }
    // The lone point is neither a line nor a dimension, so it stays out of the counts below.
    const std::string drawing =
        R"({"format":"Vellomar-clip","version":1,"base":[0,0],"layers":{"0":{"color":7,"linetype":"CONTINUOUS"},)"
        R"("CEL":{"color":2,"linetype":"CONTINUOUS"}},"ents":[{"cls":"PointEnt","st":{"pos":{"__t":[-50,-50]},"layer":"CEL"}}]})";
    const auto r = drive(drawing, "layer CEL\ninsert " + part +
                                      " Kątownik\nclick 100,0\ncmd 200;0\nkey R\ncmd 300;0\n"
                                      "key Esc\ndoc\n");
    EXPECT_EQ(r[2]["prompt"],
              "WSTAW Kątownik: wskaż punkt wstawienia (lub x,y)  ·  R — obróć o 90°  ·  liczba z „<” "
              "(np. <30) — kąt  ·  Esc — koniec");
    EXPECT_EQ(r[3]["prompt"], "Wstawiono Kątownik w (100; 0). Wskaż kolejne miejsce albo Esc.");
    EXPECT_EQ(r[3]["undo"], (json{{"count", 1}, {"index", 1}, {"text", "Wstaw Kątownik (3)"}}));
    // The R key between placements adds no step. Unlike a paste, the tool stays active until Esc.
    EXPECT_EQ(r[6]["undo"], (json{{"count", 3}, {"index", 3}, {"text", "Wstaw Kątownik (3)"}}));
    EXPECT_EQ(r[6]["tool"], "insert");
    EXPECT_EQ(r[7]["tool"], nullptr);
    int lines = 0, dims = 0;
    for (const json& e : r[8]["doc"]["entities"]) {
        if (e["cls"] == "Line") {
            ++lines;
            // The part's lines name no layer and take the current one, while its dimension keeps
            // the layer it names.
            EXPECT_EQ(e["st"]["layer"], "CEL");
        } else if (e["cls"] == "Dimension") {
            ++dims;
            EXPECT_EQ(e["st"]["layer"], "WYMIARY");
            EXPECT_TRUE(e["st"].contains("assoc"));  // attached to its own copy's line
        }
    }
    // Three placements of two lines and one dimension each.
    EXPECT_EQ(lines, 6);
    EXPECT_EQ(dims, 3);
}
