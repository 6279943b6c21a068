// The transform commands in the canvas end to end through `vmprobe canvas`:
// typed forms, clicks, the undo steps they make (or do not), the keep flags,
// stretch with the window the selection was made with, the distance and
// angle fields at the cursor with their keys and Tab, the options bar's
// vector, what snaps, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/canvas_drive.h"
#include "support/move_prompts.h"

using nlohmann::json;
using namespace vm::test::move_prompts;

namespace {

// A script of numbered lines: record i + 1 answers line i.
struct Script {
    std::vector<std::string> lines;
    std::size_t add(const std::string& l) {
        lines.push_back(l);
        return lines.size();
    }
    std::string text() const {
        std::string s;
        for (const std::string& l : lines) s += l + "\n";
        return s;
    }
};

std::vector<json> drive(const std::string& drawing, const Script& s) {
    auto r = vm::test::canvas_drive("test_canvas_transform_probe", drawing, s.text());
    EXPECT_EQ(r.size(), s.lines.size() + 1);
    return r;
}

// Lines (0,0)-(100,0) and (0,50)-(100,50), a circle at (50,25) r 10: ids 1-3.
constexpr const char* THREE = R"({"format":"Vellomar-clip","version":1,"base":[0,0],"ents":[)"
                              R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]}}},)"
                              R"({"cls":"Line","id":2,"st":{"p1":{"__t":[0.0,50.0]},"p2":{"__t":[100.0,50.0]}}},)"
                              R"({"cls":"Circle","id":3,"st":{"center":{"__t":[50.0,25.0]},"radius":10.0}}]})";

// The plate of 100 x 50 as four lines with a hole of Ø10 at (90, 25): ids 1-5.
constexpr const char* PLATE = R"({"format":"Vellomar-clip","version":1,"base":[0,0],"ents":[)"
                              R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]}}},)"
                              R"({"cls":"Line","id":2,"st":{"p1":{"__t":[100.0,0.0]},"p2":{"__t":[100.0,50.0]}}},)"
                              R"({"cls":"Line","id":3,"st":{"p1":{"__t":[100.0,50.0]},"p2":{"__t":[0.0,50.0]}}},)"
                              R"({"cls":"Line","id":4,"st":{"p1":{"__t":[0.0,50.0]},"p2":{"__t":[0.0,0.0]}}},)"
                              R"({"cls":"Circle","id":5,"st":{"center":{"__t":[90.0,25.0]},"radius":5.0}}]})";

const json& entity(const json& rec, int id) {
    for (const json& e : rec["doc"]["entities"])
        if (e["id"] == id) return e;
    static const json none;
    ADD_FAILURE() << "no entity " << id;
    return none;
}

std::vector<double> pt(const json& e, const char* key) { return e["st"][key]["__t"].get<std::vector<double>>(); }

json undo(int count, const char* text) { return json{{"count", count}, {"index", count}, {"text", text}}; }

}  // namespace

TEST(CanvasTransform, MoveTypedSecondPointsAndTheirUndoSteps) {
    Script s;
    const auto none = s.add("cmd M");
    s.add("select 1 2 3");
    const auto start = s.add("cmd M");
    const auto base = s.add("cmd 0,0");
    s.add("move 60,80");
    const auto xy = s.add("cmd 10,5");
    const auto again = s.add("cmd");  // an empty Enter repeats the command
    s.add("cmd 0,0");
    s.add("move 60,80");
    const auto dist = s.add("cmd 10.5");
    s.add("cmd");
    s.add("cmd 0,0");
    const auto semi = s.add("cmd 10,5;2");
    s.add("run move");
    s.add("cmd 3,3");
    const auto zero = s.add("cmd @0,0");
    const auto doc = s.add("doc");
    const auto r = drive(THREE, s);
    EXPECT_EQ(r[none]["prompt"], "Najpierw zaznacz obiekty (klik lub okno), potem polecenie.");
    EXPECT_EQ(r[none]["tool"], nullptr);
    EXPECT_EQ(r[start]["prompt"], MOVE_0);
    EXPECT_EQ(r[start]["tool"], "move");
    EXPECT_EQ(r[base]["prompt"], MOVE_1);
    EXPECT_EQ(r[xy]["prompt"], "Przesunięto 3 obj. o (10,00; 5,00)");
    EXPECT_EQ(r[xy]["undo"], undo(1, "Przesuń (3)"));
    EXPECT_EQ(r[xy]["tool"], nullptr);
    EXPECT_EQ(r[xy]["selection"], json::array({1, 2, 3}));
    EXPECT_EQ(r[again]["prompt"], MOVE_0);
    EXPECT_EQ(r[dist]["prompt"], "Przesunięto 3 obj. o (6,30; 8,40)");
    EXPECT_EQ(r[semi]["prompt"], "Przesunięto 3 obj. o (10,50; 2,00)");
    // The second point on the base still makes a step.
    EXPECT_EQ(r[zero]["prompt"], "Przesunięto 3 obj. o (0,00; 0,00)");
    EXPECT_EQ(r[zero]["undo"], undo(4, "Przesuń (3)"));
    const auto p1 = pt(entity(r[doc], 1), "p1");
    EXPECT_NEAR(p1[0], 10 + 6.3 + 10.5, 1e-9);
    EXPECT_NEAR(p1[1], 5 + 8.4 + 2, 1e-9);
}

TEST(CanvasTransform, RotateScaleMirrorAndTheKeepFlags) {
    Script s;
    s.add("select 1 2 3");
    s.add("cmd OB");
    s.add("cmd 0,0");
    const auto rot = s.add("cmd -45");
    s.add("cmd SK");
    s.add("cmd 0,0");
    const auto div0 = s.add("cmd 2/0");
    const auto neg = s.add("cmd -2");
    const auto sc = s.add("cmd 200/170");
    const auto lu = s.add("cmd LU");
    s.add("cmd 0,0");
    const auto mir = s.add("cmd 90");
    const auto lu2 = s.add("cmd LU");
    const auto u = s.add("cmd U");
    s.add("cmd 0,0");
    const auto mir2 = s.add("cmd @0,10");
    s.add("run mirror");
    const auto uu = s.add("cmd U");
    const auto esc = s.add("key Esc");
    const auto r = drive(THREE, s);
    EXPECT_EQ(r[rot]["prompt"], "Obrócono o -45°");
    EXPECT_EQ(r[rot]["undo"], undo(1, "Obróć (3)"));
    const char* refusal = "Współczynnik musi być dodatni, np. 2, 0,5 albo 200/170.";
    EXPECT_EQ(r[div0]["prompt"], refusal);
    EXPECT_EQ(r[neg]["prompt"], refusal);
    EXPECT_EQ(r[neg]["tool"], "scale");
    EXPECT_EQ(r[neg]["undo"], undo(1, "Obróć (3)"));
    EXPECT_EQ(r[sc]["prompt"], "Przeskalowano ×1,1765");
    EXPECT_EQ(r[sc]["undo"], undo(2, "Skala (3)"));
    EXPECT_EQ(r[lu]["prompt"], "LUSTRO: pierwszy punkt osi odbicia  ·  U — usuń oryginał: nie  [Esc — anuluj]");
    // Mirror keeps the sources: the copies are added and selected.
    EXPECT_EQ(r[mir]["prompt"], "Odbito lustrzanie.");
    EXPECT_EQ(r[mir]["undo"], undo(3, "Lustro (3)"));
    EXPECT_EQ(r[mir]["selection"], json::array({4, 5, 6}));
    EXPECT_EQ(r[lu2]["prompt"], "LUSTRO: pierwszy punkt osi odbicia  ·  U — usuń oryginał: nie  [Esc — anuluj]");
    EXPECT_EQ(r[u]["prompt"], "LUSTRO: pierwszy punkt osi odbicia  ·  U — usuń oryginał: TAK  [Esc — anuluj]");
    EXPECT_EQ(r[u]["undo"], undo(3, "Lustro (3)"));
    // In place now: the same selection, no new objects.
    EXPECT_EQ(r[mir2]["undo"], undo(4, "Lustro (3)"));
    EXPECT_EQ(r[mir2]["selection"], json::array({4, 5, 6}));
    EXPECT_EQ(r[uu]["prompt"], "LUSTRO: pierwszy punkt osi odbicia  ·  U — usuń oryginał: nie  [Esc — anuluj]");
    EXPECT_EQ(r[esc]["prompt"], "Zakończono.");
    EXPECT_EQ(r[esc]["tool"], nullptr);
}

TEST(CanvasTransform, StretchTakesTheCrossingWindowOrPicksItsOwn) {
    Script s;
    s.add("drag 120,60 80,-10");
    const auto start = s.add("cmd S");
    s.add("cmd 0,0");
    const auto done = s.add("cmd 20,0");
    const auto doc = s.add("doc");
    s.add("drag 10,-10 130,60");  // left to right: a window, no crossing
    const auto fresh = s.add("run stretch");
    s.add("move 100.5,0.5");
    const auto c1 = s.add("click 200,200");
    const auto c2 = s.add("click 200,300");
    const auto empty = s.add("click 300,300");
    const auto r = drive(PLATE, s);
    EXPECT_EQ(r[start]["prompt"],
              "ROZCIĄGNIJ: punkt bazowy lub x,y  ·  w oknie: 4 obj., pojedzie punktów: 5 (pomarańczowe kwadraty)  "
              "[Esc — anuluj]");
    EXPECT_EQ(r[start]["tool"], "stretch");
    EXPECT_EQ(r[done]["prompt"], "Rozciągnięto 4 obj. o (20,00; 0,00)");
    EXPECT_EQ(r[done]["undo"], undo(1, "Rozciągnij"));
    EXPECT_EQ(pt(entity(r[doc], 1), "p2"), (std::vector<double>{120, 0}));
    EXPECT_EQ(pt(entity(r[doc], 4), "p1"), (std::vector<double>{0, 50}));
    EXPECT_EQ(pt(entity(r[doc], 5), "center"), (std::vector<double>{110, 25}));
    // After a left-to-right window: the first corner, the selection emptied.
    EXPECT_EQ(r[fresh]["prompt"],
              "ROZCIĄGNIJ: pierwszy narożnik okna — okno obejmuje koniec detalu, który ma się wydłużyć (otwory w oknie "
              "jadą razem z nim)  [Esc — anuluj]");
    EXPECT_EQ(r[fresh]["selection"], json::array());
    EXPECT_FALSE(r[fresh + 1].contains("snap"));  // the window's corners never snap
    EXPECT_EQ(r[c1]["prompt"], "ROZCIĄGNIJ: drugi narożnik okna  [Esc — anuluj]");
    EXPECT_EQ(r[c2]["prompt"], "Okno ma zerowy wymiar — wskaż drugi narożnik.");
    EXPECT_EQ(r[empty]["prompt"], "W oknie nic nie ma. ROZCIĄGNIJ: wskaż pierwszy narożnik okna  [Esc — anuluj]");
    EXPECT_EQ(r[empty]["undo"], undo(1, "Rozciągnij"));
}

TEST(CanvasTransform, FiftyTypedOnTheDrawingMovesExactlyFiftyTowardsTheCursor) {
    Script s;
    s.add("select 1");
    s.add("cmd M");
    s.add("cmd 0,0");
    s.add("move 60,80");
    const auto five = s.add("key 5");
    s.add("key 0");
    const auto enter = s.add("key Enter");
    const auto doc = s.add("doc");
    const auto r = drive(THREE, s);
    EXPECT_EQ(r[five]["prompt"], DIST_PROMPT);
    EXPECT_EQ(r[five]["xd"], (json{{"key", "dist"}, {"text", "5"}, {"fresh", false}, {"locks", json::object()}}));
    EXPECT_EQ(r[five]["signals"], json::array());
    EXPECT_EQ(r[enter]["prompt"], "Przesunięto 1 obj. o (30,00; 40,00)");
    EXPECT_EQ(r[enter]["undo"], undo(1, "Przesuń (1)"));
    EXPECT_FALSE(r[enter].contains("xd"));
    const auto p2 = pt(entity(r[doc], 1), "p2");
    EXPECT_NEAR(p2[0], 130, 1e-9);
    EXPECT_NEAR(p2[1], 40, 1e-9);
}

// A value the distance field refuses stays there, selected, as the drawing
// tools' fields keep theirs: the next value typed replaces it instead of
// joining it ("3000000000" then 5 is 5, not 30000000005), also after a key
// the field does not take (Home); Enter refuses it again. Move, copy and
// stretch, each from the base (0, 0) with the cursor at (60, 80).
TEST(CanvasTransform, ARefusedDistanceStandsSelectedAndTheNextValueReplacesIt) {
    struct Case {
        const char* name;
        std::vector<std::string> start;
        std::string typed;
        std::string refusal;
        std::string done;
        int id;  // the line that lands 5 mm towards the cursor
        const char* end;
        std::vector<double> at;
    };
    const std::string beyond = "Wartość poza zakresem rysunku (dalej niż 1000 km od początku układu).";
    const std::vector<Case> cases = {
        {"move beyond the drawing's range",
         {"select 1", "cmd M"},
         "3000000000",
         beyond,
         "Przesunięto 1 obj. o (3,00; 4,00)",
         1,
         "p1",
         {3, 4}},
        {"copy of a zero distance",
         {"select 1", "cmd CO"},
         "0",
         "Odległość nie może być zerowa.",
         "Skopiowano 1 obj. o (3,00; 4,00)",
         4,
         "p1",
         {3, 4}},
        {"stretch with a calculator error",
         {"run stretch", "cmd 120,60", "cmd 80,-10"},
         "=1/0",
         "Dzielenie przez zero.",
         "Rozciągnięto 2 obj. o (3,00; 4,00)",
         1,
         "p2",
         {103, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script s;
        for (const std::string& l : c.start) s.add(l);
        s.add("cmd 0,0");
        s.add("move 60,80");
        for (const char ch : c.typed) s.add(std::string("key ") + ch);
        const auto refused = s.add("key Enter");
        const auto again = s.add("key Enter");
        const auto home = s.add("key Home");
        const auto five = s.add("key 5");
        const auto enter = s.add("key Enter");
        const auto doc = s.add("doc");
        const auto r = drive(THREE, s);
        ASSERT_EQ(r.size(), s.lines.size() + 1);
        for (const auto at : {refused, again, home}) {
            EXPECT_EQ(r[at]["prompt"], c.refusal) << at;
            EXPECT_EQ(r[at]["xd"]["key"], "dist") << at;
            EXPECT_EQ(r[at]["xd"]["text"], c.typed) << at;
        }
        EXPECT_EQ(r[five]["xd"]["text"], "5");
        EXPECT_EQ(r[enter]["prompt"], c.done);
        EXPECT_EQ(r[enter]["undo"]["count"], 1);
        EXPECT_FALSE(r[enter].contains("xd"));
        const auto p = pt(entity(r[doc], c.id), c.end);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NEAR(p[0], c.at[0], 1e-9);
        EXPECT_NEAR(p[1], c.at[1], 1e-9);
    }
}

// Every case runs from a new move of line 1 from (0, 0), the cursor at
// (60, 80), and ends with Esc until the command is over.
TEST(CanvasTransform, KeysAndTabOfTheFields) {
    struct Case {
        const char* name;
        std::string keys;
        std::string prompt;  // of the last key ("" = not checked)
        json xd;             // of the last key (null: no record)
        json signals = json::array();
        int undo = 0;  // steps made by the case
    };
    const json no_locks = json::object();
    const std::vector<Case> cases = {
        {"a vector in the distance field", "key 5\nkey 0\nkey ;\nkey -\nkey 2\nkey 0\nkey Enter\n",
         "Przesunięto 1 obj. o (50,00; -20,00)", nullptr, json::array(), 1},
        {"zero is refused and nothing moves",
         "key 0\nkey Enter\n",
         "Odległość nie może być zerowa.",
         {{"key", "dist"}, {"text", "0"}, {"fresh", false}, {"locks", no_locks}}},
        {"Tab opens the distance field on its live value",
         "key Tab\n",
         DIST_PROMPT,
         {{"key", "dist"}, {"text", "100"}, {"fresh", true}, {"locks", no_locks}}},
        {"Shift+Tab opens the angle field",
         "key Backtab\n",
         ANG_PROMPT,
         {{"key", "ang"}, {"text", "53,13"}, {"fresh", true}, {"locks", no_locks}}},
        {"Tab stores the field and steps on",
         "key 7\nkey Tab\n",
         ANG_PROMPT,
         {{"key", "ang"}, {"text", "53,13"}, {"fresh", true}, {"locks", {{"dist", 7.0}}}}},
        {"an angle locked at 90 and a click go straight up", "key Backtab\nkey 9\nkey 0\nkey Tab\nclick 60,80\n",
         "Przesunięto 1 obj. o (0,00; 100,00)", nullptr, json::array(), 1},
        {"Esc in a field goes back to the mouse",
         "key 7\nkey Tab\nkey Esc\n",
         MOVE_1,
         {{"key", nullptr}, {"text", ""}, {"fresh", false}, {"locks", no_locks}}},
        {"a letter closes the field, keeps the locks and goes to the command line",
         "key 7\nkey Tab\nkey 4\nkey x\n",
         "",
         {{"key", nullptr}, {"text", ""}, {"fresh", false}, {"locks", {{"dist", 7.0}}}},
         json::array({json::array({"forward_text", "x"})})},
        {"Enter with a lock and no field commits", "key 7\nkey Tab\nkey x\nkey Enter\n",
         "Przesunięto 1 obj. o (4,20; 5,60)", nullptr, json::array(), 1},
        {"an expression in the field", "key =\nkey 2\nkey *\nkey 2\nkey 5\nkey Enter\n",
         "Przesunięto 1 obj. o (30,00; 40,00)", nullptr, json::array({json::array({"calc_done", "=2*25", 50.0})}), 1},
        {"an empty Enter does nothing",
         "key Enter\ncmd\n",
         MOVE_1,
         {{"key", nullptr}, {"text", ""}, {"fresh", false}, {"locks", no_locks}}},
        {"with dynamic input off there are no fields", "key F12\nkey 5\n", "", nullptr,
         json::array({json::array({"forward_text", "5"})})},
    };
    Script s;
    std::vector<std::size_t> last;
    for (const Case& c : cases) {
        s.add("select 1");
        s.add("cmd M");
        s.add("cmd 0,0");
        s.add("move 60,80");
        std::size_t n = 0;
        for (std::size_t at = 0; at < c.keys.size();) {
            const auto nl = c.keys.find('\n', at);
            n = s.add(c.keys.substr(at, nl - at));
            at = nl + 1;
        }
        last.push_back(n);
        s.add("key Esc");
        s.add("key Esc");
        s.add("cmd U");  // back to the start (idle: the undo command)
        if (std::string(c.name).starts_with("with dynamic")) s.add("key F12");
    }
    const auto r = drive(THREE, s);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const json& rec = r[last[i]];
        if (!c.prompt.empty()) {
            EXPECT_EQ(rec["prompt"], c.prompt);
        }
        if (c.xd.is_null()) {
            EXPECT_FALSE(rec.contains("xd")) << rec.dump();
        } else {
            EXPECT_EQ(rec["xd"], c.xd);
        }
        EXPECT_EQ(rec["signals"], c.signals);
        EXPECT_EQ(rec.contains("undo") ? rec["undo"]["index"].get<int>() : 0, c.undo);
    }
}

TEST(CanvasTransform, TheOptionBarsVectorAndTheEmptyEnter) {
    Script s;
    s.add("select 1");
    const auto idle = s.add("vector 5 5");
    s.add("cmd M");
    const auto vec = s.add("vector 10 0");
    s.add("cmd CO");
    s.add("cmd 50,50");
    const auto copy = s.add("vector 0 5");
    s.add("run stretch");
    const auto window = s.add("vector 1 1");
    std::vector<std::size_t> enters;
    for (const char* start : {"cmd M", "cmd CO", "cmd OB", "cmd SK", "cmd LU", "cmd S"}) {
        s.add("select 1");
        s.add(start);
        enters.push_back(s.add("cmd"));
        enters.push_back(s.add("key Enter"));
        s.add("key Esc");
    }
    const auto doc = s.add("doc");
    const auto r = drive(THREE, s);
    EXPECT_FALSE(r[idle].contains("undo"));
    EXPECT_EQ(r[vec]["prompt"], "Przesunięto 1 obj. o (10,00; 0,00)");
    EXPECT_EQ(r[vec]["undo"], undo(1, "Przesuń (1)"));
    EXPECT_EQ(r[copy]["prompt"], "Skopiowano 1 obj. o (0,00; 5,00)");
    EXPECT_EQ(r[copy]["undo"], undo(2, "Kopiuj (1)"));
    EXPECT_EQ(r[window]["tool"], "stretch");
    EXPECT_EQ(r[window]["undo"], undo(2, "Kopiuj (1)"));
    for (const std::size_t e : enters) {
        SCOPED_TRACE(r[e]["tool"].dump());
        EXPECT_NE(r[e]["tool"], nullptr);
        EXPECT_EQ(r[e]["prompt"], r[e - 1]["prompt"]);
        EXPECT_EQ(r[e]["undo"], undo(2, "Kopiuj (1)"));
    }
    EXPECT_EQ(pt(entity(r[doc], 1), "p1"), (std::vector<double>{10, 0}));
    EXPECT_EQ(pt(entity(r[doc], 4), "p1"), (std::vector<double>{10, 5}));
}

TEST(CanvasTransform, OnlyACommandThatStartedIsRepeatedByAnEmptyEnter) {
    Script s;
    const auto refused = s.add("run rotate");
    const auto nothing = s.add("cmd");
    s.add("select 1");
    s.add("run mirror");
    s.add("key Esc");
    const auto again = s.add("cmd");
    const auto r = drive(THREE, s);
    EXPECT_EQ(r[refused]["prompt"], "Najpierw zaznacz obiekty (klik lub okno), potem polecenie.");
    // The refused rotate is not the command to repeat: the help line.
    EXPECT_EQ(r[nothing]["tool"], nullptr);
    EXPECT_NE(r[nothing]["prompt"], r[refused]["prompt"]);
    EXPECT_EQ(r[again]["tool"], "mirror");
}

TEST(CanvasTransform, MoveLeavesTheMovedObjectsOutOfTheSnapCopyDoesNot) {
    Script s;
    s.add("select 1");
    s.add("cmd M");
    const auto base_snap = s.add("move 100.3,0.3");  // at stage 0 the selection snaps
    s.add("cmd 0,-20");
    const auto moving = s.add("move 100.3,0.3");
    s.add("key Esc");
    s.add("cmd CO");
    s.add("cmd 0,-20");
    const auto copying = s.add("move 100.3,0.3");
    const auto right = s.add("click 5,5 right");
    const auto r = drive(THREE, s);
    EXPECT_EQ(r[base_snap]["snap"]["kind"], "end");
    EXPECT_EQ(r[base_snap]["snap"]["id"], 1);
    EXPECT_TRUE(!r[moving].contains("snap") || r[moving]["snap"]["id"] != 1) << r[moving].dump();
    EXPECT_EQ(r[copying]["snap"]["kind"], "end");
    EXPECT_EQ(r[copying]["snap"]["id"], 1);
    EXPECT_EQ(r[right]["prompt"], "Zakończono.");
    EXPECT_EQ(r[right]["tool"], nullptr);
}

TEST(CanvasTransform, AResultBeyondTheNumberRangeIsRefusedAndPushesNothing) {
    // A line to the edge of the drawing's range (no file nor paste brings
    // one further); scaled by 1e300, or moved by twice 1.7e308, its numbers
    // would overflow.
    const std::string far = R"({"format":"Vellomar-clip","version":1,"base":[0,0],"ents":[)"
                            R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[1e9,0.0]}}}]})";
    Script s;
    s.add("select 1");
    s.add("cmd SK");
    s.add("cmd 0,0");
    const auto big = s.add("cmd 1e300");
    s.add("key Esc");
    s.add("cmd M");
    s.add("cmd -1.7e308,0");
    const auto huge = s.add("cmd 1.7e308,0");
    const auto r = drive(far, s);
    const char* refused = "Obiekty wyszłyby poza zakres współrzędnych — nic nie zmieniono.";
    EXPECT_EQ(r[big]["prompt"], refused);
    EXPECT_EQ(r[big]["tool"], "scale");
    EXPECT_FALSE(r[big].contains("undo"));
    // A vector beyond the drawing's range is refused before the command.
    EXPECT_EQ(r[huge]["prompt"], "Wartość poza zakresem rysunku (dalej niż 1000 km od początku układu).");
    EXPECT_EQ(r[huge]["tool"], "move");
    EXPECT_FALSE(r[huge].contains("undo"));
}
