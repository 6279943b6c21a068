// The hatch entity: region queries, cached pattern lines and the too-dense
// flag, property rows, grips, state and its JSON form, the probe's view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/model/hatch.h"
#include "support/process.h"

using namespace vm;
using nlohmann::json;

namespace {

Path square_path(double x0, double y0, double side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// A plate 0..100 with a hole 20..80 and an island 40..60 inside the hole.
Paths plate_with_island() { return {square_path(0, 0, 100), square_path(20, 20, 60), square_path(40, 40, 20)}; }

std::string hatch_row(const Entity& e, const std::string& label) {
    for (const auto& r : e.describe())
        if (r.label == label) return r.value;
    return "<missing>";
}

bool in_box(Pt p, double x0, double y0, double x1, double y1) {
    return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1;
}

}  // namespace

TEST(HatchEntity, DefaultsStateAndEmptyRegion) {
    Hatch h;
    EXPECT_EQ(h.type(), "Kreskowanie");
    EXPECT_EQ(h.kind(), Kind::Hatch);
    EXPECT_EQ(h.class_name(), "Hatch");
    EXPECT_EQ(h.state_json().dump(),
              R"({"layer":"0","color":null,"linetype":null,"loops":[],"pattern":"ANSI31","scale":1.0,)"
              R"("angle":0.0,"base":null})");
    EXPECT_TRUE(h.paths()->empty());
    EXPECT_EQ(h.bbox(), (Box{0, 0, 0, 0}));
    EXPECT_EQ(h.area(), 0.0);
    EXPECT_TRUE(h.hatch_lines().empty());
    EXPECT_FALSE(h.is_too_dense());
    EXPECT_TRUE(h.grips().empty());
    EXPECT_TRUE(std::isinf(h.distance(0, 0)));
    EXPECT_TRUE(h.snap_refs().empty());
    EXPECT_FALSE(h.ref_circle("circle"));

    EntityPtr made = make_entity("Hatch");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind(), Kind::Hatch);
}

TEST(HatchEntity, RingsBoxAreaAndDistance) {
    // A two-point loop forms no ring: left out of box, area and lines.
    Paths loops = plate_with_island();
    loops.push_back({{500, 500}, {600, 600}});
    Hatch h(loops);
    ASSERT_EQ(h.rings().size(), 3u);
    EXPECT_EQ(h.rings()[0].size(), 5u);
    EXPECT_EQ(h.rings()[0].back(), h.rings()[0].front());
    EXPECT_EQ(h.bbox(), (Box{0, 0, 100, 100}));
    EXPECT_NEAR(h.area(), 100 * 100 - 60 * 60 + 20 * 20, 1e-9);
    EXPECT_TRUE(h.paths()->empty());  // not cutting geometry, whatever its loops

    EXPECT_EQ(h.distance(10, 10), 0.0);   // in the plate
    EXPECT_EQ(h.distance(50, 50), 0.0);   // in the island
    EXPECT_NEAR(h.distance(30, 50), 10.0, 1e-12);  // in the hole: 10 to the hole's edge and the island's
    EXPECT_NEAR(h.distance(25, 50), 5.0, 1e-12);
    EXPECT_NEAR(h.distance(-3, 50), 3.0, 1e-12);  // outside

    auto p = h.ref_point("bb:r,t");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (Pt{100, 100}));
    EXPECT_EQ(*h.ref_point("bb:c,c"), (Pt{50, 50}));
}

TEST(HatchEntity, LinesAreTheRegionsLinesAndLeaveTheHoleEmpty) {
    const Paths loops = plate_with_island();
    Hatch h(loops, "ANSI31", 1.0, 0.0);
    const auto& lines = h.hatch_lines();
    const hatch::HatchLines direct = hatch::hatch_lines(loops, "ANSI31", 1.0, 0.0);
    EXPECT_EQ(lines, direct.segments);
    EXPECT_FALSE(h.is_too_dense());

    std::size_t in_island = 0;
    for (const hatch::Segment& s : lines) {
        for (double f : {0.1, 0.5, 0.9}) {
            const Pt m = s.a + (s.b - s.a) * f;
            // Nothing in the hole around the island, nothing outside the plate.
            EXPECT_FALSE(in_box(m, 20, 20, 80, 80) && !in_box(m, 40 - 1e-9, 40 - 1e-9, 60 + 1e-9, 60 + 1e-9))
                << m.x << " " << m.y;
            EXPECT_TRUE(in_box(m, -1e-9, -1e-9, 100 + 1e-9, 100 + 1e-9));
        }
        if (in_box(s.a + (s.b - s.a) * 0.5, 40, 40, 60, 60)) ++in_island;
    }
    // The island is filled: lines 3.175 apart at 45° across a 20 mm square.
    EXPECT_GE(in_island, 8u);

    // A 100 mm square in ANSI31 at scale 1 gives 45 lines.
    EXPECT_EQ(Hatch({square_path(0, 0, 100)}).hatch_lines().size(), 45u);
}

TEST(HatchEntity, LinesAreCachedUntilAChange) {
    Hatch h({square_path(0, 0, 100)});
    const auto* first = &h.hatch_lines();
    EXPECT_EQ(&h.hatch_lines(), first);
    const auto gen = Entity::GEN.load();
    h.translate(1000, 0);
    EXPECT_GT(Entity::GEN.load(), gen);
    // The pattern stays anchored to the drawing's origin; the lines follow the region.
    const auto& after = h.hatch_lines();
    ASSERT_FALSE(after.empty());
    for (const hatch::Segment& s : after) {
        EXPECT_GE(std::min(s.a.x, s.b.x), 1000.0 - 1e-9);
        EXPECT_LE(std::max(s.a.x, s.b.x), 1100.0 + 1e-9);
    }
    EXPECT_EQ(h.bbox(), (Box{1000, 0, 1100, 100}));

    // A field changed directly shows after invalidate().
    h.pattern = "SOLID";
    h.invalidate();
    EXPECT_TRUE(h.hatch_lines().empty());
    EXPECT_TRUE(h.is_solid());

    // transform_points maps every point and invalidates.
    Hatch t({square_path(0, 0, 10)});
    const Box b0 = t.bbox();
    EXPECT_EQ(b0, (Box{0, 0, 10, 10}));
    t.transform_points([](Pt p) { return Pt{p.x * 2, p.y + 5}; });
    EXPECT_EQ(t.bbox(), (Box{0, 5, 20, 15}));
    EXPECT_EQ(t.loops[0][2], (Pt{20, 15}));
}

TEST(HatchEntity, TooDenseFlag) {
    Hatch h({square_path(0, 0, 100)});
    EXPECT_FALSE(h.is_too_dense());  // generates first: ANSI31 fits

    // Lines 3.175e-5 apart across a 141 mm diagonal: over 20000 lines.
    h.scale = 1e-5;
    h.invalidate();
    EXPECT_TRUE(h.hatch_lines().empty());
    EXPECT_TRUE(h.is_too_dense());

    // A plain fill or a hatch without rings reaches no verdict: the flag stays.
    h.pattern = "solid";
    h.invalidate();
    EXPECT_TRUE(h.hatch_lines().empty());
    EXPECT_TRUE(h.is_too_dense());
    h.pattern = "ANSI31";
    h.loops = {{{0, 0}, {1, 1}}};
    h.invalidate();
    EXPECT_TRUE(h.is_too_dense());

    // A pattern that fits again clears it.
    h.loops = {square_path(0, 0, 100)};
    h.scale = 1.0;
    h.invalidate();
    EXPECT_FALSE(h.is_too_dense());
    EXPECT_EQ(h.hatch_lines().size(), 45u);

    // A foreign pattern of 1e-6 mm dashes on a 10 m region stops at the
    // segment cap with the too-dense verdict (and returns at once).
    Hatch evil({square_path(0, 0, 10000)}, "EVIL", 1.0, 0.0, hatch::Pattern{{0.0, {0, 0}, {0, 10}, {1e-6, -1e-6}}});
    EXPECT_TRUE(evil.hatch_lines().empty());
    EXPECT_TRUE(evil.is_too_dense());

    // The flag is not a cache: a clone keeps it until its own generation.
    EntityPtr c = evil.clone();
    EXPECT_TRUE(static_cast<const Hatch&>(*c).is_too_dense());
}

TEST(HatchEntity, DashedPatternStartsAtTheLineOrigin) {
    // One family of horizontal lines 10 apart through the origin, dashes of
    // 3 with gaps of 2 (the fixed origin shift cancelled by the base point):
    // the line y = 0 has dashes on 5k .. 5k + 3, so a region from x = -4 cuts
    // the dash -5 .. -2 and keeps the whole ones from 0 .. 3 on.
    const Pt b{-hatch::ORIGIN_SHIFT.x, -hatch::ORIGIN_SHIFT.y};
    Hatch h({{{-4, -1}, {20, -1}, {20, 1}, {-4, 1}}}, "OWN", 1.0, 0.0, hatch::Pattern{{0.0, b, {0, 10}, {3, -2}}});
    const auto& lines = h.hatch_lines();
    ASSERT_EQ(lines.size(), 5u);  // -4..-2, 0..3, 5..8, 10..13, 15..18
    const double want[5][2] = {{-4, -2}, {0, 3}, {5, 8}, {10, 13}, {15, 18}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(std::min(lines[i].a.x, lines[i].b.x), want[i][0], 1e-9) << i;
        EXPECT_NEAR(std::max(lines[i].a.x, lines[i].b.x), want[i][1], 1e-9) << i;
        EXPECT_NEAR(lines[i].a.y, 0.0, 1e-12);
    }
}

TEST(HatchEntity, DescribeRowsAndLabel) {
    Hatch h(plate_with_island(), "ANSI31", 2.5, 45.0);
    const std::vector<PropRow> want = {{"Wzór", "Ukośne 45° (przekrój)"},
                                       {"Skala", "2.5"},
                                       {"Kąt", "45°"},
                                       {"Pole", "6800"},
                                       {"Pętle", "3"}};
    EXPECT_EQ(h.describe(), want);
    EXPECT_EQ(h.label(), "kreskowanie ANSI31");

    Hatch solid({square_path(0, 0, 10)}, "solid");
    const std::vector<PropRow> want_solid = {{"Wzór", "Pełne wypełnienie"}, {"Pole", "100"}, {"Pętle", "1"}};
    EXPECT_EQ(solid.describe(), want_solid);
    EXPECT_EQ(solid.label(), "wypełnienie");

    // A name the offered list lacks is shown as stored; numbers in the short form.
    Hatch honey({square_path(0, 0, 3)}, "honey", 1.0 / 3.0, -12.345);
    EXPECT_EQ(hatch_row(honey, "Wzór"), "honey");
    EXPECT_EQ(hatch_row(honey, "Skala"), "0.33");
    EXPECT_EQ(hatch_row(honey, "Kąt"), "-12.35°");
    EXPECT_EQ(honey.label(), "kreskowanie honey");
}

TEST(HatchEntity, GripMovesTheRegion) {
    Hatch h({square_path(10, 20, 10)});
    const auto g = h.grips();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].key, "c");
    EXPECT_EQ(g[0].p, (Pt{15, 25}));
    h.move_grip("c", {0, 0});
    EXPECT_EQ(h.bbox(), (Box{-5, -5, 5, 5}));
    h.move_grip("x", {100, 100});  // unknown key: nothing
    EXPECT_EQ(h.bbox(), (Box{-5, -5, 5, 5}));

    // Loops too short to form a ring give no box and so no grip.
    Hatch thin({{{1, 1}, {2, 2}}});
    EXPECT_TRUE(thin.grips().empty());
}

TEST(HatchEntity, CloneAndSetStateCopyEverything) {
    Hatch h(plate_with_island(), "ANSI37", 2.0, 30.0, hatch::Pattern{{45.0, {1, 2}, {3, 4}, {5, -1, 0, -1}}});
    h.layer = "KRESKI";
    h.color = 3;
    h.id = 12;
    EntityPtr c = h.clone();
    auto& hc = static_cast<Hatch&>(*c);
    EXPECT_EQ(hc.id, -1);
    EXPECT_EQ(hc.state_json(), h.state_json());
    hc.loops[0][0] = {-50, -50};
    hc.base->front().dashes[0] = 99;
    EXPECT_EQ(h.loops[0][0], (Pt{0, 0}));
    EXPECT_EQ(h.base->front().dashes[0], 5.0);

    Hatch target;
    target.set_state(*h.state());
    EXPECT_EQ(target.state_json(), h.state_json());
    EXPECT_EQ(target.hatch_lines(), h.hatch_lines());
    // A state of another kind is ignored.
    Line l;
    target.set_state(l);
    EXPECT_EQ(target.state_json(), h.state_json());
}

TEST(HatchEntity, StateJsonRoundTripWithOwnPattern) {
    Hatch h({{{0, 0}, {10, 0}, {10, 5}}}, "OWN", 0.5, 15.0, hatch::Pattern{{45.0, {0, 0}, {-2.5, 2.5}, {3, -1.5, 0, -1.5}}});
    const json st = json::parse(h.state_json().dump());
    EXPECT_EQ(h.state_json().dump(),
              R"({"layer":"0","color":null,"linetype":null,"loops":[[[0.0,0.0],[10.0,0.0],[10.0,5.0]]],)"
              R"("pattern":"OWN","scale":0.5,"angle":15.0,)"
              R"("base":[[45.0,{"__t":[0.0,0.0]},{"__t":[-2.5,2.5]},[3.0,-1.5,0.0,-1.5]]]})");
    Hatch back;
    back.set_state_json(h.state_json());
    EXPECT_EQ(back.state_json(), h.state_json());
    ASSERT_TRUE(back.base);
    EXPECT_EQ(*back.base, *h.base);

    // Loop points may come as tuples or with a further coordinate, which is dropped.
    Hatch other;
    other.set_state_json(json::parse(R"({"loops":[[{"__t":[0,0]},[4,0,7],[4,4]]],"base":[]})"));
    EXPECT_EQ(other.loops, (Paths{{{0, 0}, {4, 0}, {4, 4}}}));
    ASSERT_TRUE(other.base);
    EXPECT_TRUE(other.base->empty());  // given but empty: the name's pattern is used
    EXPECT_EQ(other.hatch_lines(), Hatch({{{0, 0}, {4, 0}, {4, 4}}}).hatch_lines());
    other.set_state_json(json::parse(R"({"base":null})"));
    EXPECT_FALSE(other.base);
}

TEST(HatchEntity, BadStateValuesAreRefusedAndChangeNothing) {
    Hatch h({square_path(0, 0, 10)}, "ANSI32", 2.0, 10.0);
    const auto before = h.state_json();
    const char* bad[] = {
        R"({"loops":{}})",
        R"({"loops":[[[0,0],[1,1],[1]]]})",
        R"({"loops":[[[0,0],[1,"a"],[1,2]]]})",
        R"({"loops":[[[0,0],[1,1],[2,2,"z"]]]})",
        R"({"loops":[[{"__t":[0,0],"x":1}]]})",
        R"({"loops":[[0,1]]})",
        R"({"pattern":null})",
        R"({"scale":"2"})",
        R"({"angle":true})",
        R"({"base":{}})",
        R"({"base":[[45,[0,0],[1,1]]]})",
        R"({"base":[[45,[0,0],[1,1],[1,"x"]]]})",
        R"({"base":[[45,[0],[1,1],[]]]})",
        R"({"base":[["45",[0,0],[1,1],[]]]})",
        R"({"base":[[45,[0,0],[1,1],{}]]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(h.set_state_json(json::parse(text)), StateFormatError);
        EXPECT_EQ(h.state_json(), before);
    }
    // Unknown keys are ignored, missing ones keep their values.
    h.set_state_json(json::parse(R"({"scale":3,"nonsense":1})"));
    EXPECT_EQ(h.scale, 3.0);
    EXPECT_EQ(h.pattern, "ANSI32");
}

TEST(HatchEntity, ProbeShowsAHatchRow) {
    const std::string row =
        R"('{"cls":"Hatch","st":{"loops":[[[0,0],[100,0],[100,100],[0,100]],[[20,20],[80,20],[80,80],[20,80]]]}}')";
    auto r = test::run(test::probe() + " entity " + row + " --at 50,50");
    ASSERT_EQ(r.code, 0) << r.out;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["type"], "Kreskowanie");
    EXPECT_EQ(j["paths"]["count"], 0);
    EXPECT_EQ(j["bbox"], json({0.0, 0.0, 100.0, 100.0}));
    EXPECT_EQ(j["grips"][0]["key"], "c");
    EXPECT_EQ(j["describe"][3], json({"Pole", "6400"}));
    EXPECT_EQ(j["hatch"]["label"], "kreskowanie ANSI31");
    EXPECT_EQ(j["hatch"]["rings"], 2);
    EXPECT_GT(j["hatch"]["lines"].get<int>(), 45);
    EXPECT_FALSE(j["hatch"]["too_dense"].get<bool>());
    EXPECT_NEAR(j["distance"].get<double>(), 30.0, 1e-12);  // in the hole

    r = test::run(test::probe() + R"( entity '{"cls":"Hatch","st":{"scale":"x"}}' 2>/dev/null)");
    EXPECT_EQ(r.code, 2);
}
