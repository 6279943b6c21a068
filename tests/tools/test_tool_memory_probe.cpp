// Memory running out while a tool makes its step, in the real main window
// (`vmprobe window`). Moving or copying everything of a huge drawing under
// an address-space limit threw std::bad_alloc out of the transform tool into
// the crash handling ("W programie wystąpił błąd …"). Now the step ends the
// tool with the drawing untouched, the selection kept and the history's
// out-of-memory message in the prompt line, whichever input made the step
// (a click, a typed entry, the options bar's vector), and the next command
// works. The shortage is the driver's `starve`: on the window's thread every
// allocation of 64 KiB or more fails, which the copies of 20 000 objects
// need and nothing else of a click does; and once for real, 1.65 million
// circles moved under an address-space limit of 2 GiB.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/address_limit.h"
#include "support/paths.h"
#include "support/ui_probe.h"
#include "support/window_under_limit.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

const std::string RECOVERED = "Wystąpił błąd — polecenie przerwane, rysunek bez zmian. Zapisz rysunek (Ctrl+S).";
const std::string OUT_OF_MEMORY =
    "Za mało pamięci na ten krok — rysunek jest nietknięty. Zamknij inne rysunki albo zapisz i uruchom program "
    "ponownie.";
constexpr int OBJECTS = 20000;

// A clipboard drawing of OBJECTS circles on a grid.
std::string circles() {
    const fs::path p = fs::path(vm::test::binary_dir()) / "test_ui_probe" / "tool_memory_circles.json";
    fs::create_directories(p.parent_path());
    std::string ents;
    for (int i = 0; i < OBJECTS; ++i)
        ents += (i ? "," : "") + std::string(R"({"cls":"Circle","st":{"center":{"__t":[)") +
                std::to_string(i % 200 * 10) + ".0," + std::to_string(i / 200 * 10) + R"(.0]},"radius":3.0}})";
    std::ofstream(p) << R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)" << ents << "]}";
    return p.string();
}

std::size_t selected(const json& rec) {
    const json& sel = rec["selection"];
    return sel.is_object() ? sel["count"].get<std::size_t>() : sel.size();
}

TEST(ToolMemoryProbe, AToolsStepThatFindsNoMemoryEndsTheToolAndLeavesTheDrawing) {
    struct Case {
        const char* command;
        const char* step;  // the tool's second point
    };
    const Case cases[] = {
        {"M", "click 10.5,5.5"},
        {"CO", "click 10.5,5.5"},
        {"M", "cmd 10,5"},
        {"M", "vector 10 5"},
    };
    std::string script = "action a_all\n";
    for (const Case& c : cases)
        script += std::string("cmd ") + c.command + "\nclick 0.5,0.5\nsettle\nstarve 65536 " + c.step + "\n";
    script += "cmd M\nclick 0.5,0.5\nclick 10.5,5.5\n";
    const vm::test::UiRun r = vm::test::ui_probe("window", circles(), script);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.records.size(), 2 + 4 * std::size(cases) + 3) << r.err;
    for (const json& rec : r.records) {
        EXPECT_FALSE(rec.contains("errors")) << rec.dump().substr(0, 600);
        EXPECT_FALSE(rec.contains("dialogs")) << rec.dump().substr(0, 600);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const json& rec = r.records[2 + 4 * i + 3];
        SCOPED_TRACE(rec["line"].get<std::string>());
        EXPECT_EQ(rec["starved"], true);
        // Said on the next turn, as a refused step is: while the step still
        // played, or once it had; a paint that found no memory either says
        // so too, before or after.
        bool said = rec["prompt"] == OUT_OF_MEMORY;
        for (const json& line : rec["said"]) said = said || line == OUT_OF_MEMORY;
        EXPECT_TRUE(said) << rec["said"].dump() << " " << rec["prompt"];
        EXPECT_TRUE(rec["tool"].is_null());
        EXPECT_EQ(selected(rec), static_cast<std::size_t>(OBJECTS));
        EXPECT_EQ(rec["undo"]["count"], 0) << "nothing was pushed";
    }
    // The next move is made whole.
    const json& moved = r.records.back();
    EXPECT_EQ(moved["prompt"].get<std::string>().rfind("Przesunięto 20000 obj. o ", 0), 0u) << moved["prompt"];
    EXPECT_EQ(moved["undo"]["count"], 1);
    EXPECT_EQ(moved["undo"]["text"], "Przesuń (20000)");
}

// Everything of 1.65 million circles moved under 2 GiB: where the memory
// runs out depends on the machine (the snapping's index of the drawing at
// the first click, the tool's copies at the second, the history's push),
// but never in the crash handling, and the drawing is moved whole or not
// at all.
TEST(ToolMemoryProbe, MovingAMillionAndAHalfCirclesUnderTwoGiBNeverEndsInTheCrashHandling) {
    if (vm::test::SANITIZED) GTEST_SKIP() << vm::test::SANITIZED_SKIP;
    const fs::path plt = vm::test::huge_circles_plt();
    ASSERT_TRUE(fs::exists(plt));
    const vm::test::LimitedRun r =
        vm::test::window_under_limit(2LL << 20, plt, "action a_all\ncmd M\nclick 0.25,0\nclick 10.25,5\n");
    ASSERT_EQ(r.code, 0) << r.out.substr(0, 3000);
    const std::vector<json>& recs = r.records;
    ASSERT_EQ(recs.size(), 5u) << r.out.substr(0, 3000);
    for (const json& rec : recs) {
        EXPECT_FALSE(rec.contains("errors")) << rec.dump().substr(0, 600);
        EXPECT_FALSE(rec.contains("dialogs")) << rec.dump().substr(0, 600);
        EXPECT_NE(rec["prompt"], RECOVERED);
    }
    const json& last = recs.back();
    EXPECT_TRUE(last["tool"].is_null()) << "the move made, or ended for want of memory";
    EXPECT_EQ(selected(last), static_cast<std::size_t>(vm::test::HUGE_CIRCLES));
    if (last["undo"]["count"] == 0) return;  // nothing moved
    EXPECT_EQ(last["undo"]["count"], 1);
    EXPECT_EQ(last["undo"]["text"], "Przesuń (" + std::to_string(vm::test::HUGE_CIRCLES) + ")");
}

}  // namespace
