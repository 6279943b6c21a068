// The drawing tools end to end through `vmprobe drawtool`: clicks, typed
// text, keys and locked fields fed to a tool, one JSON record per step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/process.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Each test hands a short script to drive(), which saves it under the test's own name, runs the
// probe on it and parses every output line as one JSON record. Record 0 describes the state before
// the first command, so r[n] is the state after the nth script line, and the indices in the tests
// depend on that. A test that called drive() twice would overwrite its first script file.
std::vector<json> drive(const std::string& kind, const std::string& script) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "test_drawtool_probe";
    fs::create_directories(dir);
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string sc = (dir / (name + ".txt")).string();
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the probe opens it.
    std::ofstream(sc) << script;
    // stderr is merged in so that a failing run shows its message in the assertion. It also means
    // that any line that is not JSON makes json::parse throw.
    const vm::test::Ran r = vm::test::run(vm::test::probe() + " drawtool " + kind + " " + sc + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<json> out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) out.push_back(json::parse(line));
    return out;
}

}  // namespace

// The typed length 30 is the overall length: with width 10 the end arcs have radius 5, so the
// straight sides run 30 - 10 = 20, from x = 0 to x = 20. The clicked point becomes the centre of
// the first end arc, and a bulge of 1 marks a half circle.
TEST(DrawtoolProbe, SlotTypedAsLengthByWidth) {
    const auto r = drive("slot", "click 0,0\ncursor 50,0\ncmd 30x10\n");
    ASSERT_EQ(r.size(), 4u);
    ASSERT_EQ(r[3]["added"].size(), 1u);
    EXPECT_EQ(r[3]["added"][0]["st"]["vertices"],
              json::parse("[[0.0,-5.0,0.0],[20.0,-5.0,1.0],[20.0,5.0,0.0],[0.0,5.0,1.0]]"));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r[3]["prompt"].get<std::string>().rfind("Fasolka, szer. 10.  FASOLKA: ", 0), 0u);
    EXPECT_EQ(r[3]["undo"], "Fasolka (1)");
}

// The second circle starts with a bare click, which shows that the tool stays active after adding
// the first one. D20 is a diameter and gives radius 10.
TEST(DrawtoolProbe, DiameterAndPointAtTheRadiusStage) {
    const auto r = drive("circle", "click 0,0\ncursor 5,5\ncmd D20\nclick 0,0\ncmd 12,5\nkey Esc\n");
    EXPECT_EQ(r[3]["added"][0]["st"]["radius"], 10.0);
    EXPECT_EQ(r[5]["added"][0]["st"]["radius"], 13.0);  // (12, 5) is a point on the circle
    EXPECT_EQ(r[6]["prompt"], "Zakończono.");
    EXPECT_TRUE(r[6]["tool"].is_null());
}

TEST(DrawtoolProbe, RectangleCentreModeWithChamferPrompt) {
    const auto r = drive("rect", "cmd S\ncmd F2\n");
    EXPECT_EQ(r[2]["prompt"],
              "PROSTOKĄT (od środka, faza 2): środek  ·  R5 — naroża R · F2 — faza · K30 — obrót · KW — kwadrat · "
              "N — narożniki · 3P — trzy punkty  [Esc — koniec]");
}

// The first Z arrives with one segment drawn and is refused without ending the tool. After the
// click at (10, 10) the second Z adds a segment back to the first click and the tool ends.
TEST(DrawtoolProbe, LineCloseNeedsTwoSegments) {
    const auto r = drive("line", "click 0,0\nclick 10,0\ncmd Z\nclick 10,10\ncmd Z\n");
    EXPECT_EQ(r[3]["prompt"], "Zamknąć można po narysowaniu co najmniej 2 odcinków.");
    EXPECT_EQ(r[5]["added"][0]["st"]["p2"], json::parse(R"({"__t":[0.0,0.0]})"));
    EXPECT_TRUE(r[5]["tool"].is_null());
    EXPECT_EQ(r[5]["prompt"], "Dodano: Linia");
}

// While the unrelated entity is the newest, the tool's own undo refuses and the count stays at 3.
// The plain undo takes that entity away (2 left), and then the tool can remove its own point (1
// left).
TEST(DrawtoolProbe, UndoLeavesOtherWorkAlone) {
    const auto r = drive("point", "click 1,1\nclick 2,2\nother\ncmd U\nundo\ncmd C\n");
    EXPECT_EQ(r[4]["prompt"], "Nie ma czego cofnąć.");
    EXPECT_EQ(r[4]["entities"], 3);
    EXPECT_EQ(r[6]["entities"], 1);  // the tool's own newest point went, the unrelated one was undone by hand
    EXPECT_EQ(r[6]["prompt"].get<std::string>().rfind("Cofnięto punkt.", 0), 0u);
}

// The cursor at (3, 4) gives the direction (0.6, 0.8), and the locked length 50 scales it to (30,
// 40). The label still reports the distance to the cursor, 5.
TEST(DrawtoolProbe, LockedFieldsAndShow) {
    const auto r = drive("line", "click 0,0\ncursor 3,4\nlock len 50\nshow\nkey Enter\n");
    ASSERT_EQ(r[4]["fields"].size(), 2u);
    EXPECT_EQ(r[4]["fields"][0]["label"], "Długość");
    EXPECT_EQ(r[4]["fields"][0]["locked"], true);
    EXPECT_EQ(r[4]["label"], "L=5  ∠53,13°");
    const auto p2 = r[5]["added"][0]["st"]["p2"]["__t"];
    EXPECT_NEAR(p2[0].get<double>(), 30, 1e-9);
    EXPECT_NEAR(p2[1].get<double>(), 40, 1e-9);
}

TEST(DrawtoolProbe, BadScriptIsAUsageError) {
    // This bypasses drive(), which expects exit code 0. Empty stdin keeps the probe from waiting
    // for input.
    const vm::test::Ran r = vm::test::run(vm::test::probe() + " drawtool nosuch - </dev/null 2>&1");
    EXPECT_EQ(r.code, 1);
}
