#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/model/id_index.h"

namespace vm {
namespace {

// Every id the model holds is found at its position, and a sample of others
// is not.
void expect_same(const IdIndex& ix, const std::unordered_map<int, std::size_t>& model, const std::vector<int>& absent) {
    ASSERT_EQ(ix.size(), model.size());
    for (const auto& [id, pos] : model) {
        const std::uint32_t* at = ix.find(id);
        ASSERT_NE(at, nullptr) << id;
        EXPECT_EQ(*at, pos) << id;
    }
    for (const int id : absent)
        if (!model.count(id)) {
            EXPECT_FALSE(ix.contains(id)) << id;
        }
}

// Random inserts, moves and removals against std::unordered_map, on id sets
// that stress the probing: consecutive ids (a drawing), ids that all share
// their low bits, the extremes of int, and a small range removed and filed
// again many times (long runs of shifted entries).
TEST(IdIndex, AgreesWithAMapThroughRandomEdits) {
    struct Case {
        const char* name;
        int (*id)(std::mt19937&);
    };
    const Case cases[] = {
        {"consecutive", [](std::mt19937& r) { return int(r() % 5000) + 1; }},
        {"same low bits", [](std::mt19937& r) { return int(r() % 3000) << 16; }},
        {"extremes", [](std::mt19937& r) {
             const int k = int(r() % 200);
             return r() % 2 ? INT_MIN + k : INT_MAX - k;
         }},
        {"any", [](std::mt19937& r) { return int(r()); }},
        {"small range", [](std::mt19937& r) { return int(r() % 40) - 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        IdIndex ix;
        std::unordered_map<int, std::size_t> model;
        std::vector<int> seen;
        for (int step = 0; step < 60000; ++step) {
            const int id = c.id(rng);
            seen.push_back(id);
            const std::size_t pos = rng() % 1000000;
            switch (rng() % 4) {
            case 0:
            case 1:
                if (!model.count(id)) {
                    ix.insert(id, pos);
                    model[id] = pos;
                }
                break;
            case 2:
                if (model.count(id)) {
                    ix.assign(id, pos);
                    model[id] = pos;
                }
                break;
            default: EXPECT_EQ(ix.erase(id), model.erase(id) == 1) << id; break;
            }
            if (step % 5000 == 0) expect_same(ix, model, seen);
        }
        expect_same(ix, model, seen);
        // Everything removed: nothing is found, and the index fills again.
        for (const auto& [id, pos] : std::unordered_map<int, std::size_t>(model)) EXPECT_TRUE(ix.erase(id));
        model.clear();
        expect_same(ix, model, seen);
        ix.insert(seen.front(), 3);
        EXPECT_EQ(*ix.find(seen.front()), 3u);
    }
}

TEST(IdIndex, ReserveAndClearKeepWhatIsFiled) {
    IdIndex ix;
    EXPECT_EQ(ix.find(0), nullptr);
    EXPECT_FALSE(ix.erase(0));
    ix.reserve(100000);
    for (int id = 0; id < 100000; ++id) ix.insert(id, std::size_t(id) * 2);
    ix.reserve(10);  // never shrinks
    for (int id = 0; id < 100000; id += 997) EXPECT_EQ(*ix.find(id), std::uint32_t(id) * 2);
    EXPECT_EQ(ix.size(), 100000u);
    ix.clear();
    EXPECT_TRUE(ix.empty());
    EXPECT_EQ(ix.find(5), nullptr);
    ix.insert(5, 1);
    EXPECT_EQ(*ix.find(5), 1u);
}

}  // namespace
}  // namespace vm
