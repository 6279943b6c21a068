// The undo history within its memory bound, in the real main window
// (`vmprobe window`) under an address-space limit of 2 GiB: everything of
// the 100 000-object benchmark drawing moved sixty times. Each move keeps
// some 42 MB to give the drawing back; before the bound the history grew by
// that much a step and the window died of memory running out after 30 to
// 40 moves. Now the oldest steps go, the window says so in the prompt line,
// every move is done, and the newest ones still undo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/address_limit.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

constexpr int MOVES = 60;

}  // namespace

TEST(UndoMemoryProbe, SixtyMovesOfEverythingStayWithinTheBoundUnderTwoGiB) {
    if (vm::test::SANITIZED) GTEST_SKIP() << vm::test::SANITIZED_SKIP;
    vm::test::TempFolder tmp;
    const auto gen = vm::test::run("/usr/bin/python3 " + vm::test::source_dir() + "/scripts/dxf/make_bench_input.py " +
                                   tmp.path().string() + " --entities 100000");
    ASSERT_EQ(gen.code, 0) << gen.out;
    const fs::path dxf = tmp.path() / "bench_r2000.dxf";
    const fs::path script = tmp.path() / "moves.txt";
    {
        std::ofstream s(script);
        s << "action a_all\n";
        for (int i = 0; i < MOVES; ++i)
            s << "cmd M\nclick " << 10 * i << ".25,0\nclick " << 10 * i + 10 << ".25," << (i % 2 ? -5 : 5) << "\n";
        s << "action a_undo\naction a_undo\n";
    }
    // At most eight processors, as the drawing test under its limit: each
    // one adds a thread with its stack and its share of the allocator's.
    const vm::test::FewerProcessors fewer(8);
    const vm::test::Ran r = vm::test::run(vm::test::under_address_limit(
        2LL << 20, vm::test::probe() + " window '" + dxf.string() + "' '" + script.string() + "' 2>&1"));
    ASSERT_EQ(r.code, 0) << r.out.substr(0, 3000);
    const std::vector<json> recs = vm::test::step_records(r.out);
    ASSERT_EQ(recs.size(), static_cast<std::size_t>(2 + 3 * MOVES + 2)) << r.out.substr(0, 3000);
    bool noted = false;
    for (const json& rec : recs) {
        const std::string prompt = rec["prompt"];
        EXPECT_EQ(prompt.find("Za mało pamięci"), std::string::npos) << rec.dump().substr(0, 500);
        noted = noted || prompt.find("Cofanie: usunięto najstarsze kroki") != std::string::npos;
    }
    EXPECT_TRUE(noted) << "the oldest steps went with a note in the prompt line";
    // Every move done: the last one moved everything, and the history holds
    // far fewer steps than were made, the newest of them undone.
    const json& last_move = recs[recs.size() - 3];
    EXPECT_EQ(last_move["undo"]["text"], "Przesuń (100000)");
    EXPECT_LT(last_move["undo"]["count"].get<int>(), MOVES / 2);
    EXPECT_EQ(recs.back()["undo"]["index"].get<int>(), last_move["undo"]["index"].get<int>() - 2);
}
