// The drawing commands in the canvas end to end through `vmprobe canvas`:
// the keys of an open value field row by row, the typed routes, the undo
// steps of the results, the layer for new objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/canvas_drive.h"

using nlohmann::json;

namespace {

std::vector<json> drive(const std::string& drawing, const std::string& script) {
    return vm::test::canvas_drive("test_canvas_draw_probe", drawing, script);
}

// The line tool with its first point at (0, 0) and the cursor at (60, 80):
// 100 from the point at 53.13° (off every polar ray by more than 8 px).
const std::string LINE_AT_ORIGIN = "cmd L\nclick 0,0\nmove 60,80\n";
constexpr const char* LINE_PROMPT =
    "LINIA: następny punkt, @dx,dy, @L<kąt albo długość  ·  U — cofnij  ·  Enter — koniec";
constexpr const char* LEN_PROMPT =
    "LINIA: wpisz długość  ·  Tab — następne pole  ·  Enter — gotowe  ·  Esc — wróć do myszy";
constexpr const char* ANG_PROMPT =
    "LINIA: wpisz kąt  ·  Tab — następne pole  ·  Enter — gotowe  ·  Esc — wróć do myszy";

// The end of the first line of a record's document, or none.
std::vector<double> line_end(const json& rec) {
    for (const json& e : rec["doc"]["entities"])
        if (e["cls"] == "Line") return e["st"]["p2"]["__t"].get<std::vector<double>>();
    return {};
}

json forward(const std::string& text) { return json::array({json::array({"forward_text", text})}); }

}  // namespace

TEST(CanvasDraw, TypedLengthOnTheDrawingAddsASegmentTowardsTheCursor) {
    const auto r = drive("", LINE_AT_ORIGIN + "key 5\nkey Enter\ndoc\n");
    EXPECT_EQ(r[4]["prompt"], LEN_PROMPT);
    EXPECT_EQ(r[4]["dyn"], (json{{"key", "len"}, {"text", "5"}, {"fresh", false}, {"locks", json::object()}}));
    EXPECT_EQ(r[5]["prompt"], LINE_PROMPT);
    EXPECT_EQ(r[5]["undo"], (json{{"count", 1}, {"index", 1}, {"text", "Linia (1)"}}));
    EXPECT_EQ(r[5]["dyn"]["key"], nullptr);  // the result closed the field; the tool still shows fields
    const auto end = line_end(r[6]);
    ASSERT_EQ(end.size(), 2u);
    EXPECT_NEAR(end[0], 3, 1e-9);
    EXPECT_NEAR(end[1], 4, 1e-9);
}

TEST(CanvasDraw, LengthTabAngleEnterGivesTheSegmentAtThatAngle) {
    const auto r = drive("", LINE_AT_ORIGIN + "key 5\nkey Tab\nkey 3\nkey 0\nkey Enter\ndoc\n");
    EXPECT_EQ(r[5]["prompt"], ANG_PROMPT);
    // After Tab the angle field shows the current angle, selected; 30 replaces it.
    EXPECT_EQ(r[5]["dyn"], (json{{"key", "ang"}, {"text", "53,13"}, {"fresh", true}, {"locks", {{"len", 5.0}}}}));
    EXPECT_EQ(r[6]["dyn"]["text"], "3");
    EXPECT_EQ(r[7]["dyn"]["text"], "30");
    const auto end = line_end(r[9]);
    ASSERT_EQ(end.size(), 2u);
    EXPECT_NEAR(end[0], 5 * std::cos(std::numbers::pi / 6), 1e-9);
    EXPECT_NEAR(end[1], 2.5, 1e-9);
}

TEST(CanvasDraw, ZeroIsRefusedAndTheFieldStaysOpen) {
    const auto r = drive("", LINE_AT_ORIGIN + "key 0\nkey Enter\n");
    EXPECT_EQ(r[5]["prompt"], "Wymiar nie może być zerowy.");
    EXPECT_EQ(r[5]["dyn"]["key"], "len");
    EXPECT_EQ(r[5]["dyn"]["text"], "0");
    EXPECT_FALSE(r[5].contains("undo"));
}

// A refused value stays in its field selected, as the fields of the bars
// and the properties page keep theirs: the next value typed replaces it
// instead of joining it ("05", "3000000000" followed by 5, "=3e95").
TEST(CanvasDraw, ARefusedValueStandsSelectedAndTheNextValueReplacesIt) {
    struct Case {
        const char* name;
        std::string keys;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"zero", "key 0\n", "Wymiar nie może być zerowy."},
        {"no number", "key -\nkey -\n", "„--” to nie liczba."},
        {"beyond the drawing's range", "key =\nkey 3\nkey e\nkey 9\n",
         "Wartość poza zakresem rysunku (dalej niż 1000 km od początku układu)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refused = LINE_AT_ORIGIN + c.keys + "key Enter\n";
        const std::size_t at = static_cast<std::size_t>(std::count(refused.begin(), refused.end(), '\n'));
        const auto r = drive("", refused + "key 5\nkey Enter\ndoc\n");
        ASSERT_EQ(r.size(), at + 4);
        EXPECT_EQ(r[at]["prompt"], c.refusal);
        EXPECT_EQ(r[at]["dyn"]["key"], "len");
        EXPECT_EQ(r[at + 1]["dyn"]["text"], "5");
        const auto end = line_end(r[at + 3]);
        EXPECT_EQ(end.size(), 2u);
        if (end.size() != 2) continue;
        EXPECT_NEAR(end[0], 3, 1e-9);
        EXPECT_NEAR(end[1], 4, 1e-9);
    }
    // Backspace after a refusal empties the field; a letter goes alone.
    const auto r = drive("", LINE_AT_ORIGIN + "key 0\nkey Enter\nkey Backspace\nkey 0\nkey Enter\nkey x\n");
    EXPECT_EQ(r[6]["dyn"]["text"], "");
    EXPECT_EQ(r[9]["signals"], forward("x"));
}

// A key the field does not take (Home here, Shift pressed alone for the
// next character on a real keyboard) leaves a refused value selected: the
// next digit still replaces it.
TEST(CanvasDraw, AKeyTheFieldDoesNotTakeLeavesARefusedValueSelected) {
    std::string keys = LINE_AT_ORIGIN;
    for (const char ch : std::string("3000000000")) keys += std::string("key ") + ch + "\n";
    const std::size_t at = static_cast<std::size_t>(std::count(keys.begin(), keys.end(), '\n'));
    const auto r = drive("", keys + "key Enter\nkey Home\nkey 5\nkey Enter\ndoc\n");
    ASSERT_EQ(r.size(), at + 6);
    EXPECT_EQ(r[at + 1]["prompt"], "Wartość poza zakresem rysunku (dalej niż 1000 km od początku układu).");
    EXPECT_EQ(r[at + 2]["dyn"]["text"], "3000000000");
    EXPECT_EQ(r[at + 3]["dyn"]["text"], "5");
    const auto end = line_end(r[at + 5]);
    ASSERT_EQ(end.size(), 2u);
    EXPECT_NEAR(end[0], 3, 1e-9);
    EXPECT_NEAR(end[1], 4, 1e-9);
}

// Every row of the keys of an open field, in the order they are asked. All
// cases run in one canvas, each from a new line tool and ended by three
// Esc (the field, the tool, the selection) and its own restoring keys.
TEST(CanvasDraw, KeysOfAnOpenField) {
    struct Case {
        const char* name;
        std::string keys;          // after LINE_AT_ORIGIN
        std::string prompt;        // of the last step ("" = not checked)
        json key;                  // dyn.key of the last step (null: closed; "-": no dyn record)
        std::string text;          // dyn.text when open
        json signals;              // of the last step
        int lines;                 // segments added by the case
        std::string restore = {};  // keys that switch back what the case switched
    };
    const std::vector<Case> cases = {
        {"dynamic input switched off closes the field", "key 5\nkey F12\n",
         "Wymiary dynamiczne (pola przy kursorze): WYŁ", "-", "", json::array(), 0, "key F12\n"},
        {"Enter commits", "key 5\nkey Enter\n", LINE_PROMPT, nullptr, "", json::array(), 1},
        {"Space commits", "key 5\nkey Space\n", LINE_PROMPT, nullptr, "", json::array(), 1},
        {"Esc leaves the field and drops the locks", "key 5\nkey Tab\nkey Esc\n", LINE_PROMPT, nullptr, "",
         json::array(), 0},
        {"a second Esc ends the command", "key 5\nkey Esc\nkey Esc\n", "Zakończono.", "-", "", json::array(), 0},
        {"Backspace empties a fresh text", "key Tab\nkey Backspace\n", LEN_PROMPT, "len", "", json::array(), 0},
        {"Backspace removes the last character", "key 1\nkey 2\nkey Backspace\n", LEN_PROMPT, "len", "1", json::array(),
         0},
        {"Backspace over the only typed character closes the field", "key 1\nkey Backspace\n", LINE_PROMPT, nullptr, "",
         json::array(), 0},
        {"; hands the text over to the command line", "key 1\nkey ;\n", "", nullptr, "", forward("1;"), 0},
        {"@ hands the text over", "key 2\nkey @\n", "", nullptr, "", forward("2@"), 0},
        {"< hands the text over", "key 7\nkey <\n", "", nullptr, "", forward("7<"), 0},
        {"= starts an expression in a fresh field", "key Tab\nkey =\n", "", "len", "=", json::array(), 0},
        {"an expression takes any character", "key =\nkey p\nkey i\nkey ;\n", "", "len", "=pi;", json::array(), 0},
        {"a digit replaces a fresh text", "key Tab\nkey 7\n", "", "len", "7", json::array(), 0},
        {"a decimal comma and a minus are typed", "key -\nkey 1\nkey ,\nkey 5\n", "", "len", "-1,5", json::array(), 0},
        {"a letter after typed text goes on in the command line", "key 3\nkey x\n", "", nullptr, "", forward("3x"), 0},
        {"a letter in a field opened by Tab goes alone", "key Tab\nkey x\n", "", nullptr, "", forward("x"), 0},
        {"another key takes its usual way", "key 5\nkey F3\n", "Punkty charakterystyczne: WYŁ", "len", "5",
         json::array(), 0, "key F3\n"},
    };
    std::string script;
    std::vector<std::size_t> last, docs;  // the record of each case's last key and of its document
    std::size_t n = 0;
    auto count = [](const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); };
    for (const Case& c : cases) {
        script += LINE_AT_ORIGIN + c.keys;
        n += count(LINE_AT_ORIGIN + c.keys);
        last.push_back(n);
        const std::string after = "doc\nkey Esc\nkey Esc\nkey Esc\n" + c.restore;
        script += after;
        docs.push_back(n + 1);
        n += count(after);
    }
    const auto r = drive("", script);
    ASSERT_EQ(r.size(), n + 1);
    std::size_t lines_before = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const json& rec = r[last[i]];
        if (!c.prompt.empty()) {
            EXPECT_EQ(rec["prompt"], c.prompt);
        }
        if (c.key == "-") {
            EXPECT_FALSE(rec.contains("dyn"));
        } else {
            ASSERT_TRUE(rec.contains("dyn"));
            EXPECT_EQ(rec["dyn"]["key"], c.key);
            if (!c.key.is_null()) {
                EXPECT_EQ(rec["dyn"]["text"], c.text);
            }
        }
        EXPECT_EQ(rec["signals"], c.signals);
        const std::size_t lines = r[docs[i]]["doc"]["entities"].size();
        EXPECT_EQ(lines - lines_before, static_cast<std::size_t>(c.lines));
        lines_before = lines;
    }
}

TEST(CanvasDraw, FieldEdgeCases) {
    struct Case {
        const char* name;
        std::string keys;
        double x, y;  // the segment's end
    };
    const std::vector<Case> cases = {
        {"Tab and Enter without typing commit the cursor", "key Tab\nkey Enter\n", 60, 80},
        {"a field holding only - commits the cursor", "key -\nkey Enter\n", 60, 80},
        {"12,5 in a field is twelve and a half", "key 1\nkey 2\nkey ,\nkey 5\nkey Enter\n", 7.5, 10},
        {"a negative length puts the point behind", "key -\nkey 5\nkey Enter\n", -3, -4},
        {"with only the angle locked the cursor is projected", "key Tab\nkey Tab\nkey 0\nkey Enter\n", 60, 0},
        {"a click stores the typed field first", "key 5\nclick 60,80\n", 3, 4},
    };
    std::string script;
    for (const Case& c : cases) script += LINE_AT_ORIGIN + c.keys + "key Esc\n";
    const auto r = drive("", script + "doc\n");
    const json& ents = r.back()["doc"]["entities"];
    ASSERT_EQ(ents.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto end = ents[i]["st"]["p2"]["__t"].get<std::vector<double>>();
        EXPECT_NEAR(end[0], cases[i].x, 1e-9);
        EXPECT_NEAR(end[1], cases[i].y, 1e-9);
    }
}

TEST(CanvasDraw, AnExpressionInAFieldLocksTheCalculatorsValue) {
    const auto r = drive("", LINE_AT_ORIGIN + "key =\nkey 2\nkey *\nkey p\nkey i\nkey Enter\ndoc\n");
    EXPECT_EQ(r[9]["signals"], json::array({json::array({"calc_done", "=2*pi", 2 * std::numbers::pi})}));
    const auto end = line_end(r[10]);
    ASSERT_EQ(end.size(), 2u);
    EXPECT_NEAR(std::hypot(end[0], end[1]), 2 * std::numbers::pi, 1e-9);
    // Not a number at all: the text's own refusal.
    const auto bad = drive("", LINE_AT_ORIGIN + "key Tab\nkey =\nkey )\nkey Enter\n");
    EXPECT_EQ(bad.back()["dyn"]["key"], "len");
    EXPECT_NE(bad.back()["prompt"].get<std::string>().find("„=)”"), std::string::npos) << bad.back()["prompt"];
}

TEST(CanvasDraw, TabWithoutFieldsIsTakenAndTypingGoesToTheCommandLine) {
    const auto r = drive("", "cmd L\nkey Tab\nkey 5\n");
    EXPECT_EQ(r[2]["prompt"], "LINIA: pierwszy punkt (x,y)  [Esc — koniec]");
    EXPECT_EQ(r[2]["signals"], json::array());
    EXPECT_FALSE(r[2].contains("dyn"));  // no fields before the first point
    EXPECT_EQ(r[3]["signals"], forward("5"));
}

TEST(CanvasDraw, PolylineEndedByEscIsOneStep) {
    const auto r = drive("", "cmd PL\nclick 0,0\nclick 50,0\nclick 50,30\nkey Esc\n");
    EXPECT_EQ(r[5]["prompt"], "Dodano: Polilinia");
    EXPECT_EQ(r[5]["undo"], (json{{"count", 1}, {"index", 1}, {"text", "Polilinia (1)"}}));
    EXPECT_EQ(r[5]["tool"], nullptr);
    // Another command (a menu id) finishes it quietly.
    const auto q = drive("", "cmd PL\nclick 0,0\nclick 50,0\nrun draw:circle\n");
    EXPECT_EQ(q[4]["undo"]["text"], "Polilinia (1)");
    EXPECT_EQ(q[4]["tool"], "draw:circle");
    EXPECT_EQ(q[4]["prompts"], json::array({"OKRĄG: środek  [Esc — koniec]"}));
}

TEST(CanvasDraw, EachWasherIsOneStepAndUTakesBackOnlyTheLast) {
    // (The refusal after another step in between is the drawing host's, tested without a window.)
    const auto r = drive("", "run draw:donut\nclick 0,0\nclick 100,0\ncmd U\nclick 200,0\ndoc\n");
    EXPECT_EQ(r[2]["undo"], (json{{"count", 1}, {"index", 1}, {"text", "Pierścień (2)"}}));
    EXPECT_EQ(r[3]["undo"], (json{{"count", 2}, {"index", 2}, {"text", "Pierścień (2)"}}));
    EXPECT_EQ(r[4]["undo"], (json{{"count", 2}, {"index", 1}, {"text", "Pierścień (2)"}}));
    EXPECT_EQ(r[4]["tool"], "draw:donut");
    EXPECT_EQ(r[4]["prompt"].get<std::string>().rfind("Cofnięto pierścień.  PIERŚCIEŃ", 0), 0u);
    EXPECT_EQ(r[5]["undo"], (json{{"count", 2}, {"index", 2}, {"text", "Pierścień (2)"}}));
    EXPECT_EQ(r[6]["doc"]["entities"].size(), 4u);  // the first and the third washer
}

TEST(CanvasDraw, SquareThenRectangleAndTheFirstPointRoutes) {
    const auto r = drive("", "run draw:square\nrun draw:rect\ncmd L\ncmd C\ncmd PL\ncmd L\ncmd O\ncmd\ncmd\n");
    EXPECT_EQ(r[1]["prompt"].get<std::string>().rfind("KWADRAT (narożniki)", 0), 0u);
    EXPECT_EQ(r[2]["prompt"].get<std::string>().rfind("PROSTOKĄT (narożniki)", 0), 0u);
    EXPECT_EQ(r[2]["tool"], "draw:rect");
    EXPECT_EQ(r[3]["tool"], "draw:line");               // L is no option of the rectangle: the line tool starts
    EXPECT_EQ(r[4]["prompt"], "Nie ma czego cofnąć.");  // C is every drawing tool's undo
    EXPECT_EQ(r[4]["tool"], "draw:line");
    // L while the polyline waits for its first point is its line option.
    EXPECT_EQ(r[6]["tool"], "draw:polyline");
    EXPECT_EQ(r[6]["prompt"], "Tryb: linia.  POLILINIA: pierwszy punkt  [Esc — koniec]");
    EXPECT_EQ(r[7]["tool"], "draw:circle");
    // An empty Enter ends it; the next repeats the last command, the circle.
    EXPECT_EQ(r[8]["tool"], nullptr);
    EXPECT_EQ(r[8]["prompt"], "Zakończono.");
    EXPECT_EQ(r[9]["tool"], "draw:circle");
}

TEST(CanvasDraw, AnEmptyEnterRepeatsTheSquareAsASquare) {
    // The square command remembers its own alias: repeated, it is a square again.
    const auto r = drive("", "run draw:square\nkey Esc\ncmd\nkey Esc\nrun draw:rect\nkey Esc\ncmd\n");
    EXPECT_EQ(r[3]["tool"], "draw:rect");
    EXPECT_EQ(r[3]["prompt"].get<std::string>().rfind("KWADRAT (narożniki)", 0), 0u);
    EXPECT_EQ(r[7]["prompt"].get<std::string>().rfind("PROSTOKĄT (narożniki)", 0), 0u);
}

TEST(CanvasDraw, NewObjectsGoToTheLayerForNewObjects) {
    const std::string drawing =
        R"({"format":"Vellomar-clip","version":1,"base":[0,0],"layers":{"0":{"color":7,"linetype":"CONTINUOUS"},)"
        R"("KONTUR":{"color":3,"linetype":"CONTINUOUS"}},"ents":[{"cls":"PointEnt","st":{"pos":{"__t":[500,500]},"layer":"KONTUR"}}]})";
    const auto r = drive(drawing, "cmd L\nclick 0,0\nlayer KONTUR\nclick 10,0\nlayer BRAK\nclick 20,0\ndoc\n");
    std::vector<std::string> layers;
    for (const json& e : r.back()["doc"]["entities"])
        if (e["cls"] == "Line") layers.push_back(e["st"]["layer"]);
    // The running tool follows the change; an unknown name changes nothing.
    EXPECT_EQ(layers, (std::vector<std::string>{"KONTUR", "KONTUR"}));
}
