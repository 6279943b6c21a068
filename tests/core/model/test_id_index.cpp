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
void expect_same_index(const IdIndex& ix, const std::unordered_map<int, std::size_t>& model,
                       const std::vector<int>& absent) {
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
            if (step % 5000 == 0) expect_same_index(ix, model, seen);
        }
        expect_same_index(ix, model, seen);
        // Everything removed: nothing is found, and the index fills again.
        for (const auto& [id, pos] : std::unordered_map<int, std::size_t>(model)) EXPECT_TRUE(ix.erase(id));
        model.clear();
        expect_same_index(ix, model, seen);
        ix.insert(seen.front(), 3);
        EXPECT_EQ(*ix.find(seen.front()), 3u);
    }
}

// Whole patterns of ids a drawing meets, filed in a row: each is found at
// its position, ids around them are not, and no lookup walks far from the
// id's home (a pattern that piled ids onto one run of slots would walk
// thousands).
TEST(IdIndex, PatternsOfIdsKeepProbesShort) {
    struct Case {
        const char* name;
        std::vector<int> ids;
    };
    const auto make = [](int n, auto id) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(id(i));
        return v;
    };
    const int n = 200000;
    std::vector<Case> cases = {
        {"consecutive", make(n, [](int i) { return i + 1; })},
        {"descending", make(n, [](int i) { return 5000000 - i; })},
        {"every other", make(n, [](int i) { return 2 * i; })},
        {"every eighth", make(n, [](int i) { return 8 * i + 3; })},
        {"a page apart", make(n, [](int i) { return i * 4096; })},
        {"two runs interleaved", make(n, [](int i) { return i % 2 ? i / 2 : (1 << 20) + i / 2; })},
        // Runs of 8 whose starts share their low 16 bits (all ids stay
        // within int, and so do their neighbours below).
        {"runs of 8 a table apart", make(n, [](int i) { return (i / 8) * 65536 + i % 8; })},
        {"a few small, then huge", make(n, [](int i) { return i < 1000 ? i : INT_MAX - n + i; })},
        {"negative", make(n, [](int i) { return -i; })},
    };
    std::mt19937 rng(11);
    cases.push_back({"random", make(n, [&](int) { return static_cast<int>(rng() >> 2); })});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdIndex ix;
        std::unordered_map<int, std::size_t> model;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            if (model.emplace(c.ids[i], i).second) ix.insert(c.ids[i], i);
        std::vector<int> absent;
        for (std::size_t i = 0; i < c.ids.size(); i += 97) {
            absent.push_back(c.ids[i] + 1);
            absent.push_back(c.ids[i] - 1);
        }
        expect_same_index(ix, model, absent);
        EXPECT_LT(ix.longest_probe(), 128u);
        // Half of them erased and filed again at other positions (undo and
        // redo): still found, probes still short.
        for (std::size_t i = 0; i < c.ids.size(); i += 2) {
            ix.erase(c.ids[i]);
            model.erase(c.ids[i]);
        }
        expect_same_index(ix, model, absent);
        for (std::size_t i = 0; i < c.ids.size(); i += 2)
            if (model.emplace(c.ids[i], i + 7).second) ix.insert(c.ids[i], i + 7);
        expect_same_index(ix, model, absent);
        EXPECT_LT(ix.longest_probe(), 128u);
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
