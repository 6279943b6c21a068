// The selection bar's computations: info with the reference points and the
// hole selection, move, rotate, hole diameter, the stretch path (holes move,
// fillets stay rigid, edges lengthen, lens arcs re-fitted), the affine and
// the uniform scale, and hatches that follow their boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/edit/resize.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/finite_entity.h"
#include "core/model/hatch.h"

using namespace vm;
using namespace vm::resize;

namespace {

const double B90 = std::tan(std::numbers::pi / 8);  // bulge of a quarter circle

// A 100 × 50 plate with R5 corners from (0, 0).
EntityPtr plate() {
    return make<Polyline>(std::vector<Vertex>{{5, 0, 0},
                                              {95, 0, B90},
                                              {100, 5, 0},
                                              {100, 45, B90},
                                              {95, 50, 0},
                                              {5, 50, B90},
                                              {0, 45, 0},
                                              {0, 5, B90}},
                          true);
}

template <class T>
const T& state(const Edit& e, int id) {
    for (const auto& [k, v] : e.changes)
        if (k == id) return static_cast<const T&>(*v);
    ADD_FAILURE() << "no change of " << id;
    static T none;
    return none;
}

struct ResizeSel {
    Document doc;
    Ents ents;
    explicit ResizeSel(std::vector<EntityPtr> list) {
        for (EntityPtr& e : list) ents.push_back(doc.entities.get(doc.add(std::move(e))));
    }
};

double seg_len(const Vertex& a, const Vertex& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

TEST(ResizeInfo, ReferencePointsAndHoleSelections) {
    auto dim = make<Dimension>();
    static_cast<Dimension&>(*dim).p1 = {-100, -100};
    static_cast<Dimension&>(*dim).p2 = {300, 300};
    ResizeSel holes({make<Circle>(Pt{0, 0}, 5.0), make<Circle>(Pt{40, 0}, 5.0), make<Circle>(Pt{40, 20}, 5.0), dim});
    const auto in = info(holes.ents, "LD");
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->holes);
    EXPECT_EQ(in->diam, 10.0);
    EXPECT_EQ(in->n_holes, 3);
    EXPECT_DOUBLE_EQ(in->x, 20);  // the centre whatever the code
    EXPECT_DOUBLE_EQ(in->y, 10);
    EXPECT_DOUBLE_EQ(in->w, 50);  // the dimension gives no box
    ResizeSel two({make<Circle>(Pt{0, 0}, 5.0), make<Circle>(Pt{40, 0}, 6.0)});
    const auto t = info(two.ents, "PG");
    EXPECT_FALSE(t->holes);
    EXPECT_FALSE(t->diam);
    EXPECT_EQ(t->n_holes, 2);
    EXPECT_DOUBLE_EQ(t->x, 46);
    EXPECT_DOUBLE_EQ(t->y, 6);
    const auto unknown = info(two.ents, "XX");  // the centre
    EXPECT_DOUBLE_EQ(unknown->x, 20.5);
    EXPECT_FALSE(info({}, "SS"));
    EXPECT_EQ(REF_POINTS[0].name, "lewy dolny");
    EXPECT_EQ(REF_POINTS[8].code, "PG");
}

TEST(ResizeSimple, MoveRotateAndHoleDiameterMessages) {
    ResizeSel s({make<Line>(Pt{0, 0}, Pt{10, 0}), make<Circle>(Pt{5, 5}, 2.0)});
    const Edit m = move(s.ents, 10, 0);
    EXPECT_EQ(m.msg, "Przesunięto o (10; 0)");
    EXPECT_TRUE(m.keep_refs);
    EXPECT_EQ(state<Line>(m, 1).p1, (Pt{10, 0}));
    EXPECT_EQ(move(s.ents, -0.00001, 2.5).msg, "Przesunięto o (0; 2,5)");
    const Edit r = rotate(s.ents, {0, 0}, 90);
    EXPECT_EQ(r.msg, "Obrócono o 90°");
    EXPECT_NEAR(state<Line>(r, 1).p2.y, 10, 1e-12);
    const Edit d = set_hole_diameter(s.ents, 8);
    EXPECT_EQ(d.msg, "Średnica otworu → Ø8");
    ASSERT_EQ(d.changes.size(), 1u);  // only the circle
    EXPECT_EQ(state<Circle>(d, 2).radius, 4.0);
    ResizeSel three({make<Circle>(Pt{0, 0}, 1.0), make<Circle>(Pt{5, 0}, 1.0), make<Circle>(Pt{9, 0}, 1.0)});
    EXPECT_EQ(set_hole_diameter(three.ents, 2.5).msg, "Średnica 3 otworów → Ø2,5");
    for (double k : {0.0, -1.0})
        try {
            resize::resize(s.ents, {0, 0}, k, 1);
            ADD_FAILURE();
        } catch (const EditError& e) {
            EXPECT_STREQ(e.what(), "Skala musi być dodatnia.");
        }
}

TEST(ResizeStretch, PlateWithFilletsAndAHoleKeepsRadiiAndHole) {
    ResizeSel s({plate(), make<Circle>(Pt{50, 25}, 5.0)});
    const Edit e = resize::resize(s.ents, {0, 0}, 2, 1);
    EXPECT_EQ(e.msg, "Wydłużono X ×2, Y ×1 — otwory bez zmian, przesunięte");
    EXPECT_TRUE(e.keep_refs);
    const auto& p = state<Polyline>(e, 1);
    ASSERT_EQ(p.vertices.size(), 8u);
    EXPECT_NEAR(seg_len(p.vertices[0], p.vertices[1]), 190, 1e-9);  // bottom edge 90 -> 190
    EXPECT_NEAR(seg_len(p.vertices[4], p.vertices[5]), 190, 1e-9);
    for (std::size_t i = 1; i < 8; i += 2) {
        EXPECT_DOUBLE_EQ(p.vertices[i].bulge, B90);
        EXPECT_NEAR(seg_len(p.vertices[i], p.vertices[(i + 1) % 8]), 5 * std::sqrt(2.0), 1e-9);  // R5 kept
    }
    EXPECT_NEAR(p.vertices[2].x, 200, 1e-9);  // right fillets moved by 100
    EXPECT_NEAR(p.vertices[7].x, 0, 1e-9);    // left ones stay
    const auto& c = state<Circle>(e, 2);
    EXPECT_EQ(c.radius, 5.0);
    EXPECT_NEAR(c.center.x, 100, 1e-9);
}

TEST(ResizeStretch, SlotEndsStayRoundAndALensIsRefitted) {
    // Slot: two semicircles joined by lines.
    auto slot = make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 1}, {40, 20, 0}, {0, 20, 1}}, true);
    ResizeSel s({std::move(slot)});
    const Edit e = resize::resize(s.ents, {-10, 0}, 2, 1);
    const auto& p = state<Polyline>(e, 1);
    EXPECT_NEAR(seg_len(p.vertices[1], p.vertices[2]), 20, 1e-9);  // radius 10 kept
    EXPECT_NEAR(p.vertices[1].x, 100, 1e-9);                      // moved with its extreme point 50 -> 110
    EXPECT_NEAR(p.vertices[0].x, 0, 1e-9);                        // left end: its extreme point -10 is the centre
    EXPECT_EQ(e.msg, "Wydłużono X ×2, Y ×1");
    // A lens (two arcs end to end) inside a plate is no hole: re-fitted.
    ResizeSel l({plate(), make<Arc>(Pt{50, 15}, 14.142135623730951, 45.0, 135.0),
                 make<Arc>(Pt{50, 35}, 14.142135623730951, 225.0, 315.0)});
    const Edit le = resize::resize(l.ents, {0, 0}, 2, 1);
    const auto& a = state<Arc>(le, 2);
    EXPECT_NEAR(a.center.x + a.radius * std::cos(a.start * std::numbers::pi / 180), 120,
                1e-6);  // start (60,25) -> (120,25)
    EXPECT_NEAR(a.center.x + a.radius * std::cos(a.end * std::numbers::pi / 180), 80, 1e-6);  // end (40,25) -> (80,25)
    EXPECT_NEAR(std::fmod(a.end - a.start + 360, 360), 90, 1e-9);                  // old sweep
}

TEST(ResizeScale, AffineTurnsCirclesAndArcsIntoEllipses) {
    auto circ = make<Circle>(Pt{10, 0}, 5.0);
    circ->layer = "A";
    ResizeSel s({std::move(circ), make<Arc>(Pt{0, 0}, 10.0, 0.0, 90.0)});
    const Edit e = resize::resize(s.ents, {0, 0}, 2, 1, resize::ResizeMode::Scale);
    EXPECT_EQ(e.msg, "Przeskalowano X ×2, Y ×1 — okręgi/łuki → elipsy: 2");
    EXPECT_EQ(e.removes, (std::vector<int>{1, 2}));
    ASSERT_EQ(e.adds.size(), 2u);
    const auto& el = static_cast<const Ellipse&>(*e.adds[0]);
    EXPECT_EQ(el.layer, "A");
    EXPECT_NEAR(el.major.x, 10, 1e-12);
    EXPECT_NEAR(el.major.y, 0, 1e-12);
    EXPECT_NEAR(el.ratio, 0.5, 1e-12);
    EXPECT_NEAR(el.center.x, 20, 1e-12);
    const auto q = detail::ellipse_affine({0, 0}, {10, 0}, 1, 0, std::numbers::pi / 2, false, 1, 2);
    EXPECT_NEAR(q.major.x, 0, 1e-12);
    EXPECT_NEAR(std::abs(q.major.y), 20, 1e-12);
    EXPECT_NEAR(q.ratio, 0.5, 1e-12);
    EXPECT_NEAR(q.start, 3 * std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(std::fmod(q.end, 2 * std::numbers::pi), 0, 1e-12);
    // A half-circle segment of chord 20 becomes 36 chords within 0.01 mm.
    const auto t = detail::tess_polyline({{0, 0, 1}, {20, 0, 0}}, false);
    EXPECT_EQ(t.size(), 37u);
    for (const Vertex& v : t) {
        EXPECT_EQ(v.bulge, 0.0);
        EXPECT_NEAR(std::hypot(v.x - 10, v.y), 10, 1e-9);
    }
}

TEST(ResizeScale, UniformIsASimilarity) {
    auto txt = make<Text>();
    static_cast<Text&>(*txt).height = 2;
    ResizeSel s({make<Circle>(Pt{10, 0}, 4.0), std::move(txt)});
    const Edit e = resize::resize(s.ents, {0, 0}, 1.5, 1.5, resize::ResizeMode::Scale);
    EXPECT_EQ(e.msg, "Przeskalowano ×1,5");
    EXPECT_TRUE(e.adds.empty());
    EXPECT_EQ(state<Circle>(e, 1).radius, 6.0);
    EXPECT_EQ(state<Text>(e, 2).height, 3.0);
}

TEST(ResizeHatch, HatchLoopsFollowTheBoundaryAndThePatternScales) {
    auto h = make<Hatch>(Paths{{{0, 0}, {100, 0}, {100, 50}, {0, 50}}}, "ANSI31", 2.0);
    ResizeSel s(
        {make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}}, true), std::move(h)});
    for (const auto& row : resize::RESIZE_MODES) {
        const Edit e = resize::resize(s.ents, {0, 0}, 2, 0.5, row.value);
        const auto& hh = state<Hatch>(e, 2);
        EXPECT_NEAR(hh.loops[0][2].x, 200, 1e-9) << row.key;
        EXPECT_NEAR(hh.loops[0][2].y, 25, 1e-9) << row.key;
        EXPECT_NEAR(hh.scale, 2.0, 1e-12) << row.key;  // × √(2 · 0.5)
    }
    const Edit e = resize::resize(s.ents, {0, 0}, 2, 2, resize::ResizeMode::Stretch);
    EXPECT_NEAR(state<Hatch>(e, 2).scale, 4.0, 1e-12);
}

TEST(ResizeStretch, HugeAndBrokenCoordinatesNeverCrash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Arc ends far beyond what a 64-bit grid key holds, and one that is NaN.
    ResizeSel s({make<Arc>(Pt{1e300, -1e300}, 5.0, 0.0, 90.0), make<Arc>(Pt{1e300, -1e300}, 5.0, 90.0, 180.0),
                 make<Arc>(Pt{nan, 0}, 5.0, 0.0, 90.0),
                 make<Polyline>(std::vector<Vertex>{{1e25, 0, 0.5}, {1e25 + 10, 0, 0}}, false)});
    const Edit e = resize::resize(s.ents, {0, 0}, 2, 1);
    EXPECT_EQ(e.changes.size(), 4u);
}

TEST(ResizeFinite, AMovePastTheLargestNumberIsToldApart) {
    // A 100 × 50 rectangle sized to 1e308 wide, then placed at 1,7e308: its
    // far edge lies past the largest number.
    ResizeSel s({make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}}, true)});
    const Edit sized = resize::resize(s.ents, {0, 0}, 1e306, 1e306, ResizeMode::Stretch);
    EXPECT_TRUE(finite_edit(sized));
    const auto& big = state<Polyline>(sized, s.ents[0]->id);
    const Edit moved = resize::move({&big}, 1.7e308, 0);
    EXPECT_FALSE(finite_edit(moved));
    // An added entity counts as well as a changed state.
    Edit added;
    added.adds.push_back(make<Circle>(Pt{std::numeric_limits<double>::infinity(), 0}, 1.0));
    EXPECT_FALSE(finite_edit(added));
    EXPECT_TRUE(finite_edit(resize::move(s.ents, 10, 0)));
}
