// The end work of the contour build: grid cells, stitching, the one-ring
// shortcut, and that the shortcut never changes a result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>

#include "support/analysis_fixtures.h"
#include "core/analysis/chains.h"

namespace vm {
namespace {

namespace chains = analysis::chains;

TEST(Chains, CellsRoundAndClamp) {
    EXPECT_EQ(chains::cell(0.0), 0);
    EXPECT_EQ(chains::cell(0.0149), 1);
    EXPECT_EQ(chains::cell(-0.0149), -1);
    EXPECT_EQ(chains::cell(1234.5678), 123457);
    EXPECT_EQ(chains::cell(1e300), static_cast<std::int64_t>(chains::CELL_LIMIT));
    EXPECT_EQ(chains::cell(-1e300), -static_cast<std::int64_t>(chains::CELL_LIMIT));
    EXPECT_EQ(chains::cell(INFINITY), static_cast<std::int64_t>(chains::CELL_LIMIT));
    EXPECT_EQ(chains::cell(NAN), 0);
}

TEST(Chains, StitcherTakesTheFirstRepresentativeInScanOrder) {
    for (const bool many : {false, true}) {  // the short list and the map of cells agree
        chains::Stitcher st;
        if (many)
            for (int i = 0; i < 100; ++i) st.snap({1000.0 + i, 0});
        const Pt west{-0.0099, 0}, east{0.0099, 0};  // cells -1 and 1, 0.0198 apart
        EXPECT_EQ(st.snap(west), west);
        EXPECT_EQ(st.snap(east), east);
        EXPECT_EQ(st.snap({0, 0}), west);  // both within reach: the x offset -1 is scanned first
        // Two points of one cell more than the tolerance apart: the later
        // one takes the cell over.
        const Pt first{5.0049, 5.0049}, second{4.9951, 4.9951};
        EXPECT_EQ(st.snap(first), first);
        EXPECT_EQ(st.snap(second), second);
        EXPECT_EQ(st.snap({5.0105, 5.0105}), (Pt{5.0105, 5.0105})) << many;  // first is gone
    }
}

TEST(Chains, StitchingMovesOnlyEnds) {
    chains::Stitcher st;
    const Pt a{0, 0};
    EXPECT_EQ(st.snap(a), a);
    EXPECT_EQ(st.snap({0.006, 0.006}), a);                     // 0.0085 away: snapped
    EXPECT_EQ(st.snap({0.009, 0.009}), (Pt{0.009, 0.009}));    // 0.0127 away: its own
    EXPECT_EQ(st.snap({0.0089, 0.0089}), (Pt{0.009, 0.009}));  // the first found in scan order

    chains::FlatPaths paths;
    const Path p1{{0, 0}, {5, 5}, {10, 0}};
    const Path p2{{10.004, 0.003}, {20, 0}};
    const Path tiny{{20.001, 0}, {20.002, 0}};  // both ends become one point: dropped
    paths.add(p1);
    paths.add(p2);
    paths.add(tiny);
    chains::Stitcher st2;
    const std::vector<std::size_t> kept = chains::stitch(paths, st2);
    EXPECT_EQ(kept, (std::vector<std::size_t>{0, 1}));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[1][0], (Pt{10, 0}));
    EXPECT_EQ(paths[0][1], (Pt{5, 5}));  // interior points stay
}

chains::FlatPaths flat(const Paths& ps) {
    chains::FlatPaths f;
    for (const Path& p : ps) f.add(p);
    return f;
}

TEST(Chains, SingleRingOnlyForOnePlainCycle) {
    Path ring;
    // A square from four pieces, one reversed: one ring.
    EXPECT_TRUE(chains::single_ring(
        flat({{{0, 0}, {10, 0}}, {{10, 10}, {10, 0}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}}), ring));
    EXPECT_EQ(ring.size(), 5u);
    EXPECT_EQ(ring.front(), ring.back());
    // A closed path alone.
    EXPECT_TRUE(chains::single_ring(flat({{{0, 0}, {4, 0}, {4, 4}, {0, 0}}}), ring));
    const std::vector<Paths> refused = {
        {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}},                                          // open chain
        {{{0, 0}, {10, 0}}, {{10, 0}, {0, 10}}, {{0, 10}, {0, 0}}, {{10, 0}, {20, 0}}},    // dangling piece
        {{{0, 0}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 0}, {0, 10}}, {{0, 10}, {0, 0}}},  // crossing itself
        {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {{10, 0}, {14, 0}, {14, 4}, {10, 0}}},          // two rings
        {{{0, 0}, {10, 0}}, {{10, 0}, {5, 0}}, {{5, 0}, {0, 0}}},                          // folded flat
        {{{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}, {0, 0}}},                            // touching itself
    };
    for (const Paths& ps : refused) EXPECT_FALSE(chains::single_ring(flat(ps), ring)) << ps.size();
}

TEST(Chains, OpenChainOnlyForOnePlainChain) {
    // Pieces in any order and direction joining into one chain that keeps
    // clear of itself: nothing to polygonise.
    const std::vector<Paths> taken = {
        {{{0, 0}, {10, 0}}},
        {{{10, 0}, {10, 10}}, {{0, 0}, {10, 0}}, {{0, 10}, {10, 10}}},
        {{{0, 0}, {5, 3}, {10, 0}}, {{10, 0}, {10, 10}, {0, 10}}, {{0, 10.5}, {0, 10}}},  // a nearly closed square
    };
    for (const Paths& ps : taken) EXPECT_TRUE(chains::open_chain(flat(ps))) << ps.size();
    const std::vector<Paths> refused = {
        {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 0}}},                     // closed ring
        {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 0}, {20, 0}}},                     // three ends at a point
        {{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}},                                          // two chains
        {{{0, 0}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 0}, {0, 10}}},                    // crossing itself
        {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {5, 0}}},                     // an end on a piece
        {{{0, 0}, {10, 0}, {5, 0}}},                                                      // folding back
        {{{0, 0}, {0, 0}}},                                                               // no length
        {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {{0, 0}, {-5, 0}}},                            // a loop with a tail
    };
    for (const Paths& ps : refused) EXPECT_FALSE(chains::open_chain(flat(ps))) << ps.size();
}

TEST(Chains, PlainRingOnlyForAPathClearOfItselfWithArea) {
    Path ring;
    EXPECT_TRUE(chains::plain_ring(Path{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, ring));  // closed for GEOS
    EXPECT_EQ(ring, (Path{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}));
    EXPECT_TRUE(chains::plain_ring(Path{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}, ring));  // either turn, kept as drawn
    EXPECT_EQ(ring, (Path{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}));
    const std::vector<Path> refused = {
        {{0, 0}, {4, 4}, {4, 0}, {0, 4}, {0, 0}},                  // bow-tie
        {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 0}},                  // a repeated point
        {{0, 0}, {1e-5, 0}, {1e-5, 1e-5}, {0, 1e-5}, {0, 0}},      // 1e-10 mm²: below MIN_AREA
        {{0, 0}, {4, 0}, {0, 0}},                                  // too short
        {{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}, {0, 0}},      // touching itself
        {{1e6, 1e6}, {1e6 + 2e-5, 1e6}, {1e6 + 2e-5, 1e6 + 2e-5}, {1e6, 1e6 + 2e-5}},  // area within rounding
    };
    for (const Path& p : refused) EXPECT_FALSE(chains::plain_ring(p, ring)) << p.size();
}

// Polygons equal up to the last bits of their coordinates.
bool same_region(const GEOSGeometry* a, const GEOSGeometry* b) {
    const geosx::Geom d = geosx::checked(GEOSSymDifference_r(geosx::ctx(), a, b));
    return geosx::area(d.get()) < 1e-9 && GEOSEqualsExact_r(geosx::ctx(), a, b, 1e-9) == 1;
}

// A drawing of many kinds of outlines in random places and orders, ends
// missing each other by up to `miss` (within or beyond the tolerance).
std::unique_ptr<Document> mixed_drawing(unsigned seed, double miss) {
    auto doc = std::make_unique<Document>();
    std::uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    auto rnd = [&] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) / 9007199254740992.0;
    };
    auto jit = [&](Pt p) { return Pt{p.x + (rnd() - 0.5) * miss, p.y + (rnd() - 0.5) * miss}; };
    for (int k = 0; k < 60; ++k) {
        const Pt o{100.0 * (k % 8) + rnd() * 5, 100.0 * (k / 8) + rnd() * 5};
        switch (static_cast<int>(rnd() * 9)) {
            case 0: {  // polygon of lines, pieces in shuffled order and directions
                const int n = 3 + static_cast<int>(rnd() * 30);
                std::vector<std::pair<Pt, Pt>> segs;
                for (int i = 0; i < n; ++i) {
                    const double a0 = 2 * std::numbers::pi * i / n, a1 = 2 * std::numbers::pi * (i + 1) / n;
                    segs.push_back({jit({o.x + 30 * std::cos(a0), o.y + 20 * std::sin(a0)}),
                                    jit({o.x + 30 * std::cos(a1), o.y + 20 * std::sin(a1)})});
                }
                for (int i = 0; i < n; ++i) std::swap(segs[i], segs[static_cast<std::size_t>(rnd() * n)]);
                for (auto [a, b] : segs) test::line(*doc, rnd() < 0.5 ? a : b, rnd() < 0.5 ? b : a);
                break;
            }
            case 1:  // frame, joined or not
                test::rect_lines(*doc, o.x, o.y, o.x + 60, o.y + 60, miss * rnd());
                test::rect_lines(*doc, o.x + 10, o.y + 10, o.x + 50, o.y + 50, miss * rnd());
                if (rnd() < 0.5) test::line(*doc, jit({o.x, o.y}), jit({o.x + 10, o.y + 10}));
                break;
            case 2:  // obround of lines and arcs
                test::obround(*doc, o, 40, 10 + 10 * rnd());
                break;
            case 3:  // closed polyline with a line hanging from a vertex
                test::rect_polyline(*doc, o.x, o.y, o.x + 30, o.y + 20);
                test::line(*doc, jit({o.x + 30, o.y + 20}), {o.x + 50, o.y + 40});
                break;
            case 4:  // rectangles sharing a corner, or a T-junction
                test::rect_lines(*doc, o.x, o.y, o.x + 20, o.y + 20);
                if (rnd() < 0.5)
                    test::rect_lines(*doc, o.x + 20, o.y + 20, o.x + 40, o.y + 30);
                else
                    test::line(*doc, {o.x + 10, o.y}, {o.x + 10, o.y + 20});
                break;
            case 5:  // duplicated piece
                test::rect_lines(*doc, o.x, o.y, o.x + 20, o.y + 20);
                test::line(*doc, {o.x, o.y}, {o.x + 20, o.y});
                break;
            case 6:  // self-crossing chain
                doc->add(make<Polyline>(
                    std::vector<Vertex>{{o.x, o.y, 0}, {o.x + 10, o.y + 10, 0}, {o.x + 10, o.y, 0}, {o.x, o.y + 10, 0}},
                    false));
                test::line(*doc, jit({o.x, o.y + 10}), jit({o.x, o.y}));
                break;
            case 7:  // arcs and an open polyline with bulges closing a ring
                doc->add(make<Arc>(o, 15.0, 0.0, 180.0));
                doc->add(make<Polyline>(
                    std::vector<Vertex>{{o.x - 15, o.y, 0.4}, {o.x, o.y - 5, 0.4}, {o.x + 15, o.y, 0}}, false));
                break;
            default:  // loose bits and pieces
                test::line(*doc, o, {o.x + 5, o.y + 1});
                doc->add(make<Arc>(o, 3.0, 10.0, 100.0));
                break;
        }
    }
    return doc;
}

// A stack of long edges sharing their x range (a fine zigzag up the sheet)
// is passed by a sweep along x pair after pair: the test then sweeps along
// y, and still finds a crossing or a touch anywhere in the stack, in either
// turn and at 45 degrees (where neither axis parts the edges).
TEST(Chains, PlainRingOfAZigzagStackFindsEveryFault) {
    auto zigzag = [](int teeth) {
        Path p;
        for (int k = 0; k < teeth; ++k) {
            p.push_back({0.0, k * 0.05});
            p.push_back({200.0, k * 0.05 + 0.025});
        }
        p.push_back({0.0, teeth * 0.05});
        p.push_back({-5.0, teeth * 0.05});
        p.push_back({-5.0, 0.0});
        return p;
    };
    auto turned = [](Path p, double deg) {
        const double c = std::cos(deg * std::numbers::pi / 180), s = std::sin(deg * std::numbers::pi / 180);
        for (Pt& q : p) q = {q.x * c - q.y * s, q.x * s + q.y * c};
        return p;
    };
    Path ring;
    for (const double deg : {0.0, 90.0, 45.0}) {
        const Path clean = turned(zigzag(600), deg);
        EXPECT_TRUE(chains::plain_ring(clean, ring)) << deg;
        Path reversed(clean.rbegin(), clean.rend());
        EXPECT_TRUE(chains::plain_ring(reversed, ring)) << deg;
        // A far tip pushed up past the next edge crosses it.
        Path crossing = zigzag(600);
        crossing[2 * 417 + 1].y += 0.06;
        EXPECT_FALSE(chains::plain_ring(turned(crossing, deg), ring)) << deg;
        // A far tip pushed up to 5e-8 below the next far tip touches its
        // edge; 1e-6 below, it keeps clear.
        Path touching = zigzag(600);
        touching[2 * 300 + 1].y += 0.05 - 5e-8;
        EXPECT_FALSE(chains::plain_ring(turned(touching, deg), ring)) << deg;
        Path clear = zigzag(600);
        clear[2 * 300 + 1].y += 0.05 - 1e-6;
        EXPECT_TRUE(chains::plain_ring(turned(clear, deg), ring)) << deg;
    }
}

TEST(Chains, RingShortcutChangesNoResult) {
    int compared = 0;
    for (unsigned seed = 1; seed <= 12; ++seed)
        for (const double miss : {0.0, 0.006, 0.03}) {
            const auto doc = mixed_drawing(seed, miss);
            analysis::BuildOptions slow;
            slow.chain_first = false;
            auto fast = analysis::build_contours(*doc);
            auto ref = analysis::build_contours(*doc, slow);
            analysis::classify(fast.contours);
            analysis::classify(ref.contours);
            ASSERT_EQ(fast.contours.size(), ref.contours.size()) << seed << " " << miss;
            EXPECT_EQ(fast.loose, ref.loose);
            for (std::size_t i = 0; i < fast.contours.size(); ++i) {
                const auto& a = *fast.contours[i];
                const auto& b = *ref.contours[i];
                EXPECT_EQ(a.ents, b.ents);
                EXPECT_EQ(a.kind, b.kind);
                EXPECT_EQ(a.role, b.role);
                EXPECT_EQ(a.hole_kind, b.hole_kind);
                EXPECT_TRUE(same_region(a.poly.get(), b.poly.get())) << seed << " " << miss << " #" << i;
                ++compared;
            }
        }
    EXPECT_GT(compared, 500);  // the drawings do make contours
}

// Every ring of a contour list: a plain ring as it stands, else the rings
// of its polygon, shell before holes.
std::vector<Paths> chain_rings(const analysis::ContourList& list) {
    std::vector<Paths> out;
    for (const auto& c : list) {
        Paths rings;
        if (!c->poly) rings.push_back(c->ring);
        for (geosx::PolygonRings& p : geosx::polygons(c->poly.get())) {
            rings.push_back(std::move(p.shell));
            for (Path& h : p.holes) rings.push_back(std::move(h));
        }
        out.push_back(std::move(rings));
    }
    return out;
}

// The rings-only build (the check's) and the shortcuts of closed entities
// and open chains give, to the last bit, the rings, members and loose ids of
// the full build through GEOS alone; closed entities of every kind (valid,
// crossing themselves, folded, tiny) join the mixed drawings.
TEST(Chains, RingsOnlyBuildGivesTheReferenceRings) {
    int compared = 0, plain = 0;
    for (unsigned seed = 1; seed <= 12; ++seed)
        for (const double miss : {0.0, 0.006, 0.03}) {
            const auto doc = mixed_drawing(seed, miss);
            const double y = 1000.0 + seed;
            doc->add(make<Circle>(Pt{10, y}, 3.0));
            doc->add(make<Circle>(Pt{30, y}, 1e-6));
            doc->add(make<Ellipse>(Pt{50, y}, Pt{8, 3}, 0.4));
            doc->add(make<Polyline>(std::vector<Vertex>{{70, y, 0}, {80, y + 10, 0}, {80, y, 0}, {70, y + 10, 0}}, true));
            doc->add(make<Polyline>(std::vector<Vertex>{{90, y, 0}, {100, y, 0}, {95, y, 0}}, true));
            doc->add(make<Polyline>(std::vector<Vertex>{{110, y, 1}, {120, y, 0.5}, {120, y + 8, 0}, {110, y + 8, 0}}, true));
            doc->add(make<Polyline>(std::vector<Vertex>{{130, y, 0}, {140, y, 0}, {140, y, 0}, {140, y + 5, 0}}, true));
            doc->add(make<Polyline>(std::vector<Vertex>{{150, y, 0}, {150 + 1e-6, y, 0}, {150, y + 1e-6, 0}}, true));
            analysis::BuildOptions slow;
            slow.chain_first = false;
            analysis::BuildOptions light;
            light.rings_only = true;
            const auto ref = analysis::build_contours(*doc, slow);
            const auto fast = analysis::build_contours(*doc);
            const auto rings = analysis::build_contours(*doc, light);
            for (const auto* set : {&fast, &rings}) {
                ASSERT_EQ(set->contours.size(), ref.contours.size()) << seed << " " << miss;
                EXPECT_EQ(set->loose, ref.loose) << seed << " " << miss;
                for (std::size_t i = 0; i < ref.contours.size(); ++i)
                    EXPECT_EQ(set->contours[i]->ents, ref.contours[i]->ents) << seed << " " << miss << " #" << i;
            }
            // The check's rings are those of the full build, to the last bit.
            const std::vector<Paths> want = chain_rings(fast.contours);
            const std::vector<Paths> got = chain_rings(rings.contours);
            const std::vector<Paths> reference = chain_rings(ref.contours);
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(got[i], want[i]) << seed << " " << miss << " #" << i;
                plain += rings.contours[i]->poly ? 0 : 1;
                ++compared;
                // A closed entity's polygon taken without GEOS's validity
                // test is the one GEOS keeps, to the last bit.
                const auto& ents = ref.contours[i]->ents;
                if (ents.size() == 1 && analysis::closed_path(*doc->entities.get(ents[0]))) {
                    EXPECT_EQ(want[i], reference[i]) << seed << " " << miss << " #" << i;
                }
            }
        }
    EXPECT_GT(compared, 500);
    EXPECT_GT(plain, compared / 4);  // many went without GEOS
}

// Working arrays are kept per thread: builds on several threads at once
// (each with its own drawing) give what one thread alone gives.
TEST(Chains, BuildsOnSeveralThreadsAtOnceAgree) {
    std::vector<std::unique_ptr<Document>> docs;
    std::vector<std::vector<std::vector<int>>> alone;
    for (unsigned k = 0; k < 4; ++k) {
        docs.push_back(mixed_drawing(100 + k, 0.004));
        std::vector<std::vector<int>> ents;
        for (const auto& c : analysis::build_contours(*docs.back()).contours) ents.push_back(c->ents);
        alone.push_back(std::move(ents));
    }
    std::vector<std::vector<std::vector<int>>> together(4);
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 3; ++round) {
                together[k].clear();
                for (const auto& c : analysis::build_contours(*docs[k]).contours) together[k].push_back(c->ents);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(together, alone);
}

}  // namespace
}  // namespace vm
