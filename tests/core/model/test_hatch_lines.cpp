// The hatch-line generator: clipping to the even-odd region, dash phases,
// dots, the density limits and hostile definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/hatch.h"
#include "support/process.h"

using namespace vm;
using namespace vm::hatch;
using nlohmann::json;

namespace {

Path square_loop(double x0, double y0, double side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

Path circle_path(double cx, double cy, double r) {
    Path p = geom::arc_points(cx, cy, r, 0, 360);
    p.pop_back();
    return p;
}

double total_length(const HatchLines& h) {
    double s = 0;
    for (const hatch::Segment& seg : h.segments) s += geom::dist(seg.a, seg.b);
    return s;
}

// Every point strictly inside a segment lies in the region: none in a hole,
// none outside the outer loop.
void expect_inside(const Paths& loops, const HatchLines& h) {
    for (const hatch::Segment& s : h.segments) {
        for (double f : {0.5, 0.1, 0.9}) {
            const Pt m = s.a + (s.b - s.a) * f;
            ASSERT_TRUE(point_in_loops(loops, m.x, m.y)) << m.x << " " << m.y;
        }
    }
}

// A comb: a strip 0 <= y <= base, `teeth` teeth 2.5 mm wide every 5 mm
// (x from 2.5 + 5 i to 5 + 5 i) rising to y = height.
Path comb_loop(int teeth, double height, double base) {
    const double w = 5.0 * teeth;
    Path comb = {{0, 0}, {w, 0}};
    for (int i = 0; i < teeth; ++i) {
        const double x = w - 5.0 * i;
        comb.push_back({x, height});
        comb.push_back({x - 2.5, height});
        comb.push_back({x - 2.5, base});
        comb.push_back({x - 5.0, base});
    }
    return comb;
}

// A pattern whose lines run exactly through whole coordinates (the fixed
// origin shift cancelled by the base point).
Pattern exact(double angle, Pt offset, std::vector<double> dashes = {}) {
    return {{angle, {-ORIGIN_SHIFT.x, -ORIGIN_SHIFT.y}, offset, std::move(dashes)}};
}

}  // namespace

TEST(HatchLines, SquareInAnsi31) {
    // 100 mm square, lines 3.175 mm apart at 45°: the diagonal of 141.4 mm
    // holds 44.5 line distances; the line through the corner (0, 0) lies
    // within the shift of it, so lines -22 ... 22 cross: 45 segments.
    const Paths loops = {square_loop(0, 0, 100)};
    HatchLines h = hatch_lines(loops, "ANSI31", 1.0, 0.0);
    EXPECT_EQ(h.outcome, LinesOutcome::done);
    EXPECT_EQ(h.segments.size(), 45u);
    EXPECT_NEAR(total_length(h), 10000.0 / 3.175, 2.0);
    for (const hatch::Segment& s : h.segments) {
        // Ends on the outline, direction 45°.
        EXPECT_NEAR(geom::path_dist(rings_of(loops)[0], s.a), 0.0, 1e-9);
        EXPECT_NEAR(geom::path_dist(rings_of(loops)[0], s.b), 0.0, 1e-9);
        EXPECT_NEAR(std::fabs(s.b.x - s.a.x), std::fabs(s.b.y - s.a.y), 1e-9);
    }
    expect_inside(loops, h);
    // The same at 45° more (vertical lines through the square): 100 / 3.175 -> 32.
    EXPECT_EQ(hatch_lines(loops, "ANSI31", 1.0, 45.0).segments.size(), 32u);
}

TEST(HatchLines, HoleLeftEmptyIslandFilled) {
    const Paths loops = {square_loop(0, 0, 100), square_loop(20, 20, 60), square_loop(40, 40, 20)};
    HatchLines h = hatch_lines(loops, "ANSI37", 1.0, 0.0);
    ASSERT_EQ(h.outcome, LinesOutcome::done);
    expect_inside(loops, h);
    bool island_hatched = false;
    for (const hatch::Segment& s : h.segments) {
        const Pt m = (s.a + s.b) * 0.5;
        if (m.x > 40 && m.x < 60 && m.y > 40 && m.y < 60) island_hatched = true;
    }
    EXPECT_TRUE(island_hatched);
    // Line length equals the region's area over the line distance, per family.
    EXPECT_NEAR(total_length(h), 2 * (10000.0 - 3600.0 + 400.0) / 3.175, 10.0);
}

TEST(HatchLines, PlateWithRoundHolesAndDashes) {
    Paths loops = {circle_path(0, 0, 100)};
    for (int i = 0; i < 6; ++i) {
        const double a = i * 60.0 * std::numbers::pi / 180.0;
        loops.push_back(circle_path(60 * std::cos(a), 60 * std::sin(a), 17.5));
    }
    loops.push_back({{-10, -10}, {10, -10}, {0, 15}});  // a triangular hole in the middle
    for (const char* name : {"ANSI31", "ANSI33", "HONEY", "AR-CONC", "NET"}) {
        HatchLines h = hatch_lines(loops, name, 0.7, 20.0);
        ASSERT_EQ(h.outcome, LinesOutcome::done) << name;
        EXPECT_GT(h.segments.size(), 10u) << name;
        expect_inside(loops, h);
    }
}

TEST(HatchLines, LinesThroughVerticesCountOnce) {
    // Horizontal lines at y = 10 k run exactly through the diamond's vertices.
    const Paths diamond = {{{20, 0}, {40, 20}, {20, 40}, {0, 20}}};
    HatchLines h = generate_lines(rings_of(diamond), exact(0, {0, 10}));
    ASSERT_EQ(h.outcome, LinesOutcome::done);
    ASSERT_EQ(h.segments.size(), 3u);  // y = 10, 20, 30; the tips give nothing
    EXPECT_NEAR(total_length(h), 20 + 40 + 20, 1e-9);
    // Along the square's edges: the bottom edge's line is inside by the
    // half-open rule, the top edge's is not.
    h = generate_lines(rings_of({square_loop(0, 0, 40)}), exact(0, {0, 10}));
    ASSERT_EQ(h.segments.size(), 4u);
    EXPECT_NEAR(total_length(h), 160, 1e-9);
}

TEST(HatchLines, FirstDashStartsAtTheLineOrigin) {
    const Paths loops = {square_loop(-20, -20, 40)};
    const Pattern p = {{0.0, {0, 0}, {2.5, 10}, {5, -5}}};
    HatchLines h = hatch_lines(loops, "FOREIGN", 1.0, 0.0, p);
    ASSERT_EQ(h.outcome, LinesOutcome::done);
    // Line k runs through origin + k * offset; its dashes start there and
    // every 10 mm from there.
    for (int k = -1; k <= 1; ++k) {
        const Pt origin = ORIGIN_SHIFT + Pt{2.5, 10} * k;
        bool found = false;
        for (const hatch::Segment& s : h.segments) {
            if (std::fabs(s.a.y - origin.y) > 1e-9) continue;
            if (geom::dist(s.a, origin) < 1e-9) {
                found = true;
                EXPECT_NEAR(s.b.x - s.a.x, 5.0, 1e-9);
            }
            // Every dash start is the line start or lies on the 10 mm grid.
            const double r = num::fmod_floor(s.a.x - origin.x, 10.0);
            const double phase = std::min(r, 10.0 - r);
            if (s.a.x > -20 + 1e-9) {
                EXPECT_NEAR(phase, 0.0, 1e-9) << s.a.x;
            }
        }
        EXPECT_TRUE(found) << k;
    }
}

TEST(HatchLines, DotsAreZeroLengthSegments) {
    const Paths loops = {square_loop(0, 0, 50)};
    HatchLines h = hatch_lines(loops, "DOTS", 1.0, 0.0);
    ASSERT_EQ(h.outcome, LinesOutcome::done);
    ASSERT_GT(h.segments.size(), 900u);  // one dot per 1.5875² mm²
    EXPECT_LT(h.segments.size(), 1100u);
    for (const hatch::Segment& s : h.segments) {
        EXPECT_EQ(s.a, s.b);
        EXPECT_TRUE(point_in_loops(loops, s.a.x, s.a.y));
    }
    // A dot exactly on a piece's end is kept.
    h = generate_lines(rings_of({square_loop(0, 0, 10)}), exact(0, {0, 5}, {0, -5}));
    EXPECT_EQ(h.segments.size(), 2u * 3u);  // lines y = 0 and 5, dots at x = 0, 5, 10
}

TEST(HatchLines, NoRegionAndSolid) {
    EXPECT_EQ(hatch_lines({}, "ANSI31", 1, 0).outcome, LinesOutcome::no_region);
    EXPECT_EQ(hatch_lines({{{0, 0}, {1, 1}}}, "ANSI31", 1, 0).outcome, LinesOutcome::no_region);
    HatchLines h = hatch_lines({square_loop(0, 0, 10)}, "solid", 1, 0);
    EXPECT_EQ(h.outcome, LinesOutcome::no_region);
    EXPECT_TRUE(h.segments.empty());
    // A name missing from the set draws as ANSI31.
    EXPECT_EQ(hatch_lines({square_loop(0, 0, 10)}, "NO_SUCH", 1, 0).segments,
              hatch_lines({square_loop(0, 0, 10)}, "ANSI31", 1, 0).segments);
}

TEST(HatchLines, TooDenseByLineDistance) {
    const Paths loops = {square_loop(0, 0, 100)};  // diagonal 141.4 mm
    // ANSI31 at scale s has lines 3.175 s apart: more than 20000 across the
    // diagonal below s = 0.002227.
    HatchLines h = hatch_lines(loops, "ANSI31", 0.002, 0.0);
    EXPECT_EQ(h.outcome, LinesOutcome::too_dense);
    EXPECT_TRUE(h.segments.empty());
    h = hatch_lines(loops, "ANSI31", 0.003, 0.0);
    EXPECT_EQ(h.outcome, LinesOutcome::done);
    EXPECT_GT(h.segments.size(), 14000u);
    // Scaled so far down that the offsets round to zero: distance 0.
    EXPECT_EQ(hatch_lines(loops, "ANSI31", 1e-12, 0.0).outcome, LinesOutcome::too_dense);
}

TEST(HatchLines, TooDenseStopsAtTheSegmentCap) {
    const Paths rings = rings_of({square_loop(0, 0, 100)});
    const Pattern ansi31 = *scaled_pattern("ANSI31", 1, 0);
    EXPECT_EQ(generate_lines(rings, ansi31, 45).outcome, LinesOutcome::done);
    HatchLines h = generate_lines(rings, ansi31, 44);  // one past the cap
    EXPECT_EQ(h.outcome, LinesOutcome::too_dense);
    EXPECT_TRUE(h.segments.empty());
    // NET at scale 0.02 on 100 mm: 2 x 1575 lines, within the line limit,
    // but 3150 segments pass a cap of 3000.
    EXPECT_EQ(generate_lines(rings, *scaled_pattern("NET", 0.02, 0), 3000).outcome, LinesOutcome::too_dense);
    EXPECT_EQ(generate_lines(rings, *scaled_pattern("NET", 0.02, 0)).outcome, LinesOutcome::done);
}

// A foreign definition with microscopic dashes over a 10 m region would be
// billions of dashes: the generator must give up at the cap, not render them.
TEST(HatchLines, MicroscopicDashesEndTooDense) {
    const Paths loops = {square_loop(0, 0, 10000)};
    const Pattern hostile = {{0.0, {0, 0}, {0, 10}, {1e-6, -1e-6}}};
    HatchLines h = hatch_lines(loops, "EVIL", 1.0, 0.0, hostile);
    EXPECT_EQ(h.outcome, LinesOutcome::too_dense);
    EXPECT_TRUE(h.segments.empty());
    // The same with the dashes spread over many short pieces (a comb of 2.5 mm
    // teeth), where no single piece holds enough cycles to be refused up
    // front: the count inside the dash rendering stops it.
    const Path comb = comb_loop(2000, 100, 5);
    const Pattern fine = {{0.0, {0, 0}, {0, 10}, {1e-4, -1e-4}}};  // 12 500 dashes per tooth
    h = generate_lines(rings_of({comb}), *scaled_pattern("EVIL", 1.0, 0.0, fine));
    EXPECT_EQ(h.outcome, LinesOutcome::too_dense);
    // The same teeth with 1 mm dashes every 2.5 mm: one per tooth on each of
    // the 9 lines through the teeth, 4000 on the line through the base strip.
    h = generate_lines(rings_of({comb}), *scaled_pattern("EVIL", 1.0, 0.0, Pattern{{0.0, {0, 0}, {0, 10}, {1, -1.5}}}));
    EXPECT_EQ(h.outcome, LinesOutcome::done);
    EXPECT_EQ(h.segments.size(), 9u * 2000u + 4000u);
    // Gaps only: nothing to draw, and no time spent walking them.
    h = hatch_lines(loops, "EVIL", 1.0, 0.0, Pattern{{0.0, {0, 0}, {0, 10}, {-1e-6}}});
    EXPECT_EQ(h.outcome, LinesOutcome::done);
    EXPECT_TRUE(h.segments.empty());
}

// A foreign dash list of a million dots packed into the first 0.1 mm of a
// 1 km cycle, then one 5 mm dash at 50 mm: the region (x from 10 to 110)
// sees only that dash on each of its 10 000 lines. Walking the million dots
// once per line would be ten billion steps; the dots before each piece must
// be skipped, and the dots at a piece's start must still be drawn.
TEST(HatchLines, LongDashListBeforeThePieceIsSkipped) {
    std::vector<double> dashes;
    const int dots = 1000000;
    dashes.reserve(2 * dots + 4);
    for (int i = 0; i < dots; ++i) {
        dashes.push_back(0.0);
        dashes.push_back(-1e-7);
    }
    dashes.push_back(-(50.0 - dots * 1e-7));
    dashes.push_back(5.0);
    dashes.push_back(-1000.0);
    const Pattern p = {{0.0, {-ORIGIN_SHIFT.x, -ORIGIN_SHIFT.y}, {0, 0.01}, dashes}};
    const Paths rings = rings_of({{{10, 0}, {110, 0}, {110, 100}, {10, 100}}});
    HatchLines h = generate_lines(rings, p);
    ASSERT_EQ(h.outcome, LinesOutcome::done);
    ASSERT_EQ(h.segments.size(), 10000u);
    for (const hatch::Segment& s : h.segments) {
        ASSERT_NEAR(s.a.x, 50.0, 1e-6);
        ASSERT_NEAR(s.b.x, 55.0, 1e-6);
    }
    // Pieces that start inside the run of dots draw the dots from there on.
    const Paths thin = rings_of({{{0.05, 0}, {0.0501, 0}, {0.0501, 0.045}, {0.05, 0.045}}});
    h = generate_lines(thin, p);
    ASSERT_EQ(h.outcome, LinesOutcome::done);
    // Lines y = 0 (on the bottom edge, inside by the half-open rule) to
    // 0.004, each with the dots at 0.05, 0.0500001 ... 0.0501 (1001 dots,
    // give or take the two ends).
    ASSERT_EQ(h.segments.size() % 5, 0u);
    EXPECT_GE(h.segments.size(), 5u * 999u);
    EXPECT_LE(h.segments.size(), 5u * 1001u);
    for (const hatch::Segment& s : h.segments) {
        EXPECT_EQ(s.a, s.b);
        EXPECT_GE(s.a.x, 0.05 - 1e-12);
        EXPECT_LE(s.a.x, 0.0501 + 1e-12);
    }
}

TEST(HatchLines, IntricateRegionWithSparseDashesEndsTooDense) {
    // 400 teeth crossed by every line, dashes so sparse that almost no piece
    // gets one: the pieces themselves are bounded (16 per allowed segment).
    const Path comb = comb_loop(400, 1000, 1);
    const Pattern sparse = {{0.0, {0, 0}, {0, 1}, {0.001, -1e6}}};
    EXPECT_EQ(generate_lines(rings_of({comb}), sparse, 100).outcome, LinesOutcome::too_dense);
    EXPECT_EQ(generate_lines(rings_of({comb}), sparse).outcome, LinesOutcome::done);
}

TEST(HatchLines, LaterFamilyTooDenseDropsEverything) {
    const Pattern p = {{0.0, {0, 0}, {0, 5}, {}}, {90.0, {0, 0}, {-1e-10, 0}, {}}};
    HatchLines h = generate_lines(rings_of({square_loop(0, 0, 100)}), p);
    EXPECT_EQ(h.outcome, LinesOutcome::too_dense);
    EXPECT_TRUE(h.segments.empty());
}

TEST(HatchLines, DegenerateFamilies) {
    const Paths rings = rings_of({square_loop(0, 0, 100)});
    // An offset along the line's own direction puts all lines on one: left out.
    HatchLines h = generate_lines(rings, Pattern{{0.0, {0, 0}, {5, 0}, {}}, {90.0, {0, 0}, {-10, 0}, {}}});
    EXPECT_EQ(h.outcome, LinesOutcome::done);
    EXPECT_EQ(h.segments.size(), 10u);
    // A zero offset is a line distance of 0.
    EXPECT_EQ(generate_lines(rings, Pattern{{0.0, {0, 0}, {0, 0}, {}}}).outcome, LinesOutcome::too_dense);
    // Non-finite numbers from a broken file: a generator failure.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(generate_lines(rings, Pattern{{nan, {0, 0}, {0, 5}, {}}}).outcome, LinesOutcome::failed);
    EXPECT_EQ(generate_lines(rings, Pattern{{0, {inf, 0}, {0, 5}, {}}}).outcome, LinesOutcome::failed);
    EXPECT_EQ(generate_lines(rings, Pattern{{0, {0, 0}, {0, 5}, {1, nan}}}).outcome, LinesOutcome::failed);
    EXPECT_EQ(generate_lines(rings_of({{{0, 0}, {nan, 0}, {1, 1}}}), *scaled_pattern("ANSI31", 1, 0)).outcome,
              LinesOutcome::failed);
    EXPECT_EQ(hatch_lines({square_loop(0, 0, 10)}, "ANSI31", nan, 0).outcome, LinesOutcome::failed);
    // A base point far away changes nothing but the phase.
    const Pattern far = {{0.0, {3e12, 5e12}, {0, 5}, {}}};
    h = generate_lines(rings, far);
    EXPECT_EQ(h.outcome, LinesOutcome::done);
    EXPECT_EQ(h.segments.size(), 20u);
    // At the limits of the number range the lines cannot be placed precisely:
    // either still right, or a failure, never garbage or a crash.
    for (double y : {1e300, -1.7e308}) {
        h = generate_lines(rings, Pattern{{0.0, {0, y}, {0, 5}, {}}});
        EXPECT_TRUE(h.outcome == LinesOutcome::failed || h.segments.size() == 20u) << y;
    }
    EXPECT_EQ(generate_lines(rings_of({{{0, 0}, {1e308, 0}, {1e308, 1e308}}}), exact(0, {0, 5})).outcome,
              LinesOutcome::too_dense);
}

// The library's own hatch-line generator, given the same shifted origins, cuts
// the same number of dashes of the same total length.
TEST(HatchLines, AgreesWithTheLibraryGenerator) {
    const std::string script = vm::test::binary_dir() + "/hatch_ref_lines.py";
    std::ofstream(script) << R"(
import json, sys
from ezdxf.render import hatching
from ezdxf.math import Vec2
from ezdxf.tools.pattern import ISO_PATTERN, scale_pattern
loops = json.loads(sys.argv[1])
polys = [[Vec2(p) for p in loop] for loop in loops]
out = []
for name, scale, angle in json.loads(sys.argv[2]):
    count, length = 0, 0.0
    for a, base, offset, dashes in scale_pattern(ISO_PATTERN[name], scale, angle):
        bl = hatching.HatchBaseLine(Vec2(base) + Vec2(1.234e-05, 2.345e-05), Vec2.from_deg_angle(a), Vec2(offset), dashes)
        for line in hatching.hatch_polygons(bl, polys):
            for s, e in bl.pattern_renderer(line.distance).render(line.start, line.end):
                count += 1
                length += (e - s).magnitude
    out.append([count, length])
print(json.dumps(out))
)";
    const Paths loops = {square_loop(0, 0, 100), square_loop(30, 30, 30), square_loop(40, 40, 10)};
    const json cases = json::array({json::array({"ANSI31", 1.0, 0.0}), json::array({"DOTS", 1.0, 0.0}),
                                    json::array({"AR-CONC", 0.3, 0.0}), json::array({"ANSI33", 0.5, 30.0}),
                                    json::array({"ACAD_ISO06W100", 0.4, 10.0}), json::array({"BRICK", 1.0, 0.0})});
    json jl = json::array();
    for (const Path& l : loops) {
        json a = json::array();
        for (const Pt& p : l) a.push_back({p.x, p.y});
        jl.push_back(a);
    }
    auto r = vm::test::run("/usr/bin/python3 " + script + " '" + jl.dump() + "' '" + cases.dump() + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    const json ref = json::parse(r.out);
    ASSERT_EQ(ref.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        HatchLines h = hatch_lines(loops, cases[i][0].get<std::string>(), cases[i][1], cases[i][2]);
        ASSERT_EQ(h.outcome, LinesOutcome::done);
        EXPECT_EQ(h.segments.size(), ref[i][0].get<std::size_t>()) << cases[i];
        EXPECT_NEAR(total_length(h), ref[i][1].get<double>(), 1e-6 * (1 + ref[i][1].get<double>())) << cases[i];
    }
}
