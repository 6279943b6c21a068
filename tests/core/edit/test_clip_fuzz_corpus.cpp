// The clipboard fuzz corpus (fuzz/corpus/clip: seeds and every input a fuzz
// session found worth keeping) run through the fuzz target's own entry, and
// the faults those sessions found.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/edit/clip.h"
#include "core/geom/num.h"
#include "core/model/entities.h"
#include "fuzz/clip_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

using namespace vm;

namespace {

TEST(ClipFuzzCorpus, EveryInputPastesOrFailsCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/clip";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GT(vm::test::run_corpus(dir, clip::fuzz::run_paste), 50);
}

std::string line_clip(double x1, double x2, double base_x) {
    auto d = [](double v) { return vm::num::shortest(v); };
    return R"({"format":"Vellomar-clip","version":1,"base":[)" + d(base_x) +
           R"(,0.0],"ents":[{"cls":"Line","id":1,"st":{"p1":{"__t":[)" + d(x1) + R"(,0.0]},"p2":{"__t":[)" + d(x2) +
           R"(,5.0]}}}]})";
}

// A base point on the far side of the range of doubles from the entities
// gave a paste at the cursor infinite coordinates (which could then neither
// be saved nor copied again). Entities and base points beyond the drawing's
// range are now refused as a file read refuses them, whatever the move
// would make of them; within the range every move stays finite.
TEST(ClipFuzzFindings, BaseThatMovesEntitiesPastTheDoublesIsRefused) {
    struct Case {
        double x1, x2, base;
        bool ok;
    };
    // Beyond the range: even where the move would bring the line back to
    // the origin (the fourth), without a move (the fifth), and a base alone
    // (the sixth). Within it: far out, and near.
    const Case cases[] = {
        {0.0, -1e308, 1e308, false},  {1e308, 0.0, -1e308, false}, {-1.7e308, 0.0, 1.7e308, false},
        {1e308, 1e308, 1e308, false}, {-1e308, 0.0, 0.0, false},   {0.0, 10.0, 2e9, false},
        {-5e8, 10.0, 5e8, true},      {0.0, 10.0, 5.0, true},
    };
    for (const Case& c : cases) {
        const std::string text = line_clip(c.x1, c.x2, c.base);
        SCOPED_TRACE(text);
        if (!c.ok) {
            try {
                clip::unpack(text);
                ADD_FAILURE() << "accepted";
            } catch (const clip::ClipError& e) {
                EXPECT_STREQ(e.what(),
                             "Obiekty w schowku leżą poza zakresem rysunku (dalej niż 1000 km od początku układu) — "
                             "nie można ich wkleić.");
            }
            continue;
        }
        const clip::Unpacked u = clip::unpack(text);
        ASSERT_EQ(u.ents.size(), 1u);
        const auto pasted = clip::to_local(u);  // owns the entity `local` refers to
        ASSERT_EQ(pasted.size(), 1u);
        const auto& local = static_cast<const Line&>(*pasted.front());
        EXPECT_TRUE(std::isfinite(local.p1.x) && std::isfinite(local.p2.x));
        EXPECT_EQ(local.p1.x, c.x1 - c.base);
        // The unpacked entity keeps its source coordinates.
        EXPECT_EQ(static_cast<const Line&>(*u.ents.front()).p1.x, c.x1);
    }
}

}  // namespace
