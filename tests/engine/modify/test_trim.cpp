// Trim between the nearest cuts, of every kind it takes, and the fence
// helpers; results are exact pieces and the document is never changed.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/spatial_index.h"
#include "core/modify/entity_segs.h"
#include "core/modify/seg.h"
#include "engine/commands/edit_cmd.h"
#include "engine/modify/trim.h"
#include "engine/undo_stack.h"
#include "support/docdump.h"

using namespace vm;
using namespace vm::modify;

namespace {
constexpr double PI = std::numbers::pi;

struct Drawing {
    Document doc;
    int add(EntityPtr e) { return doc.add(e); }
    int line(Pt a, Pt b) { return add(make<Line>(a, b)); }
};

const Line& as_line(const EntityPtr& e) { return static_cast<const Line&>(*e); }

std::string trim_error(const Document& doc, int id, Pt p) {
    try {
        trim(doc, id, p);
    } catch (const EditError& e) {
        return e.what();
    }
    return "";
}

void expect_pt(Pt a, Pt b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}
}  // namespace

TEST(Trim, LineBetweenTwoCrossingsLeavesTwoPieces) {
    Drawing d;
    const int id = d.line({0, 0}, {100, 0});
    d.doc.entities.get(id)->layer = "K";
    d.line({30, -10}, {30, 10});
    d.line({60, -10}, {60, 10});
    const auto before = test::doc_dump(d.doc);
    Edit ed = trim(d.doc, id, {45, 0.5});
    EXPECT_EQ(test::doc_dump(d.doc), before);
    EXPECT_EQ(ed.msg, "Ucięto fragment");
    EXPECT_EQ(ed.removes, std::vector<int>{id});
    ASSERT_EQ(ed.adds.size(), 2u);
    expect_pt(as_line(ed.adds[0]).p1, {0, 0});
    expect_pt(as_line(ed.adds[0]).p2, {30, 0});
    expect_pt(as_line(ed.adds[1]).p1, {60, 0});
    expect_pt(as_line(ed.adds[1]).p2, {100, 0});
    EXPECT_EQ(ed.adds[1]->layer, "K");

    // Between the start and the first crossing: one piece from there on.
    ed = trim(d.doc, id, {10, 0});
    ASSERT_EQ(ed.adds.size(), 1u);
    expect_pt(as_line(ed.adds[0]).p1, {30, 0});
    expect_pt(as_line(ed.adds[0]).p2, {100, 0});
    // A pick exactly on a cut removes the piece after it.
    ed = trim(d.doc, id, {30, 0});
    ASSERT_EQ(ed.adds.size(), 2u);
    expect_pt(as_line(ed.adds[0]).p2, {30, 0});
    expect_pt(as_line(ed.adds[1]).p1, {60, 0});
}

TEST(Trim, WhatNeverCuts) {
    Drawing d;
    const int id = d.line({0, 0}, {100, 0});
    d.doc.ensure_layer("UKRYTA").visible = false;
    auto hidden = make<Line>(Pt{50, -10}, Pt{50, 10});
    hidden->layer = "UKRYTA";
    d.add(hidden);
    auto text = make<Text>();
    text->pos = {40, -1};
    text->text = "ABC";
    text->height = 5;
    d.add(text);
    d.add(make<PointEnt>(Pt{20, 0}));
    auto dim = make<Dimension>(DimKind::Aligned);
    dim->p1 = {60, -10};
    dim->p2 = {60, 10};
    dim->loc = {62, 0};
    d.add(dim);
    // A fillet arc whose ends only touch the line and an upright at x = 110.
    const int fillet = d.add(make<Arc>(Pt{100, 10}, 10, 270, 0));
    d.line({110, 10}, {110, 40});
    Edit ed = trim(d.doc, id, {45, 0});
    EXPECT_TRUE(ed.adds.empty());
    EXPECT_EQ(ed.removes, std::vector<int>{id});
    EXPECT_EQ(ed.msg, std::string(WHOLE_MSG));
    ed = trim(d.doc, fillet, {107, 3});
    EXPECT_TRUE(ed.adds.empty());
    EXPECT_EQ(ed.msg, std::string(WHOLE_MSG));
}

TEST(Trim, Refusals) {
    Drawing d;
    auto text = make<Text>();
    text->text = "A";
    const int t = d.add(text);
    const int p = d.add(make<PointEnt>(Pt{1, 1}));
    const int z = d.add(make<Polyline>(std::vector<Vertex>{{1, 1, 0}, {1, 1, 0}}, false));
    EXPECT_EQ(trim_error(d.doc, 999, {0, 0}), "Wskaż linię, łuk, okrąg albo polilinię.");
    EXPECT_EQ(trim_error(d.doc, t, {0, 0}), "Wskaż linię, łuk, okrąg albo polilinię.");
    EXPECT_EQ(trim_error(d.doc, p, {1, 1}), "Pusty obiekt.");
    EXPECT_EQ(trim_error(d.doc, z, {1, 1}), "Pusty obiekt.");
}

TEST(Trim, CircleNeedsTwoCuts) {
    Drawing d;
    const int c = d.add(make<Circle>(Pt{0, 0}, 10));
    d.line({5, -20}, {5, 0});  // crosses once, at the lower right
    const std::string msg = trim_error(d.doc, c, {-10, 0});
    EXPECT_EQ(msg,
              "Nie da się uciąć: okrąg albo zamknięty kształt musi być przecięty przez inne linie w co najmniej 2 "
              "miejscach (tutaj: 1). Dorysuj linię, która go przecina, albo usuń cały obiekt (zaznacz i Delete).");
    d.line({5, 0}, {5, 20});  // now the upper crossing too
    const Edit ed = trim(d.doc, c, {10, 0});
    ASSERT_EQ(ed.adds.size(), 1u);
    ASSERT_EQ(ed.adds[0]->kind(), Kind::Arc);
    const auto& a = static_cast<const vm::Arc&>(*ed.adds[0]);
    // From the upper crossing round the left to the lower one; the cuts of a
    // closed object are rounded to 9 decimals of the chain parameter (here a
    // whole turn), so the angles are exact to 1.8e-7°.
    EXPECT_NEAR(a.start, 60.0, 2e-7);
    EXPECT_NEAR(a.end, 300.0, 2e-7);
    EXPECT_FALSE(geom::angle_in_arc(0.0, a.start, a.end));
}

TEST(Trim, ClosedRectangleCrossedByOneLineOpens) {
    Drawing d;
    const int r = d.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}}, true));
    d.line({30, -5}, {30, 25});
    const Edit ed = trim(d.doc, r, {40, 10});  // the right-hand part disappears
    ASSERT_EQ(ed.adds.size(), 1u);
    ASSERT_EQ(ed.adds[0]->kind(), Kind::Polyline);
    const auto& pl = static_cast<const Polyline&>(*ed.adds[0]);
    EXPECT_FALSE(pl.closed);
    const std::vector<Vertex> want = {{30, 20, 0}, {0, 20, 0}, {0, 0, 0}, {30, 0, 0}};
    ASSERT_EQ(pl.vertices.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(pl.vertices[i].x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(pl.vertices[i].y, want[i].y, 1e-9) << i;
    }
}

TEST(Trim, PolylinesCutThemselvesButNotAtTheirVertices) {
    Drawing d;
    // An open polyline crossing itself: (0,0) -> (20,0) -> (20,10) -> (10,-10).
    const int p = d.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, -10, 0}}, false));
    const Edit ed = trim(d.doc, p, {2, 0});  // on the first segment, before its crossing at (15, 0)
    ASSERT_EQ(ed.adds.size(), 1u);
    ASSERT_EQ(ed.adds[0]->kind(), Kind::Polyline);
    const auto& pl = static_cast<const Polyline&>(*ed.adds[0]);
    ASSERT_EQ(pl.vertices.size(), 4u);
    EXPECT_NEAR(pl.vertices[0].x, 15.0, 1e-9);
    EXPECT_NEAR(pl.vertices[0].y, 0.0, 1e-9);

    // Two segments, the second crossed; picked on its end part: the first
    // segment and the second up to the crossing; a single leftover piece is a
    // Line or an Arc.
    Drawing e;
    const int q = e.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 1}, {20, 0, 0}}, false));
    e.line({15, -10}, {15, 0});  // meets the half circle's bottom at (15, -5)
    const Edit ed2 = trim(e.doc, q, {19, -3});
    ASSERT_EQ(ed2.adds.size(), 1u);
    ASSERT_EQ(ed2.adds[0]->kind(), Kind::Polyline);
    const auto& pq = static_cast<const Polyline&>(*ed2.adds[0]);
    ASSERT_EQ(pq.vertices.size(), 3u);
    EXPECT_NEAR(pq.vertices[1].bulge, std::tan(PI / 2 / 4), 1e-12);
    EXPECT_NEAR(pq.vertices[2].x, 15.0, 1e-9);
    EXPECT_NEAR(pq.vertices[2].y, -5.0, 1e-9);
    const Edit ed3 = trim(e.doc, q, {2, 0});
    ASSERT_EQ(ed3.adds.size(), 1u);
    EXPECT_EQ(ed3.adds[0]->kind(), Kind::Arc);
}

TEST(Trim, EllipsesAreCutExactly) {
    Drawing d;
    const int el = d.add(make<Ellipse>(Pt{0, 0}, Pt{20, 0}, 0.5));
    d.line({10, 0}, {10, 20});  // crosses the upper half only
    const std::string one = trim_error(d.doc, el, {-20, 0});
    EXPECT_NE(one.find("elipsa musi być przecięta"), std::string::npos);
    EXPECT_NE(one.find("(tutaj: 1)"), std::string::npos);
    d.line({-10, 0}, {-10, 20});
    Edit ed = trim(d.doc, el, {0, 10});  // the top between the lines disappears
    ASSERT_EQ(ed.adds.size(), 1u);
    ASSERT_EQ(ed.adds[0]->kind(), Kind::Ellipse);
    const auto& arc = static_cast<const Ellipse&>(*ed.adds[0]);
    EXPECT_NEAR(arc.start, 2 * PI / 3, 1e-9);  // cos t = -1/2
    EXPECT_NEAR(arc.end, PI / 3, 1e-9);
    EXPECT_NEAR(arc.ratio, 0.5, 0);

    // The elliptical arc left is trimmed again between its cuts.
    Drawing e;
    const int half = e.add(make<Ellipse>(Pt{0, 0}, Pt{20, 0}, 0.5, 0.0, PI));
    e.line({0, -20}, {0, 20});
    ed = trim(e.doc, half, {10, 9});
    ASSERT_EQ(ed.adds.size(), 1u);
    const auto& left = static_cast<const Ellipse&>(*ed.adds[0]);
    EXPECT_NEAR(left.start, PI / 2, 1e-9);
    EXPECT_NEAR(left.end, PI, 1e-9);
    // A circle cuts an ellipse by sampling.
    e.add(make<Circle>(Pt{-20, 0}, 3));
    ed = trim(e.doc, half, {20 * std::cos(2.2), 10 * std::sin(2.2)});  // between the line and the circle
    ASSERT_EQ(ed.adds.size(), 2u);
}

TEST(Trim, EllipseCutsOtherObjects) {
    Drawing d;
    const int id = d.line({-30, 0}, {30, 0});
    d.add(make<Ellipse>(Pt{0, 0}, Pt{20, 0}, 0.5));
    const Edit ed = trim(d.doc, id, {0, 0});
    ASSERT_EQ(ed.adds.size(), 2u);
    expect_pt(as_line(ed.adds[0]).p2, {-20, 0});
    expect_pt(as_line(ed.adds[1]).p1, {20, 0});
}

TEST(Trim, FenceAndSingleObjectAtAPoint) {
    Drawing d;
    const int a = d.line({10, -5}, {10, 5});
    d.line({30, -5}, {30, 5});
    d.line({20, -5}, {20, 5});
    const std::vector<Pt> p = fence_points(d.doc, {0, 0}, {40, 0});
    ASSERT_EQ(p.size(), 3u);
    expect_pt(p[0], {10, 0});
    expect_pt(p[1], {20, 0});
    expect_pt(p[2], {30, 0});
    EXPECT_TRUE(fence_points(d.doc, {1, 1}, {1, 1}).empty());
    EXPECT_EQ(entity_at(d.doc, {10, 3}), a);
    EXPECT_FALSE(entity_at(d.doc, {15, 3}));
    d.line({0, 3}, {40, 3});
    EXPECT_FALSE(entity_at(d.doc, {10, 3}));  // two objects cross there
}

TEST(Trim, SpatialIndexGivesTheSameResultAndUndoRestores) {
    Drawing d;
    const int id = d.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {50, 0, 0.4}, {100, 0, 0}}, false));
    for (int i = 0; i < 12; ++i) d.line({8.0 * i + 3, -30}, {8.0 * i + 5, 30});
    d.add(make<Circle>(Pt{70, 0}, 6));
    SpatialIndex index(d.doc);
    const Edit walk = trim(d.doc, id, {71, -1});
    const Edit indexed = trim(d.doc, id, {71, -1}, &index);
    ASSERT_EQ(walk.adds.size(), indexed.adds.size());
    for (std::size_t i = 0; i < walk.adds.size(); ++i)
        EXPECT_EQ(walk.adds[i]->state_json(), indexed.adds[i]->state_json());

    const auto before = test::doc_dump(d.doc, true);
    UndoStack stack;
    stack.push(std::make_unique<EditCmd>(d.doc, walk, "Utnij"));
    EXPECT_EQ(d.doc.entities.get(id), nullptr);
    stack.undo();
    EXPECT_EQ(test::doc_dump(d.doc, true), before);
}

// The sweep over boxes that picks the pairs to intersect finds exactly the
// cuts of testing every pair (the plain reading of the rule).
TEST(Trim, CutParamsEqualTestingEveryPair) {
    std::mt19937 rng(38);
    std::uniform_real_distribution<double> xy(0.0, 100.0), u(0.0, 1.0);
    for (int round = 0; round < 6; ++round) {
        Drawing d;
        std::vector<Vertex> v;
        for (int i = 0; i < 150; ++i) v.push_back({xy(rng), xy(rng), u(rng) < 0.3 ? 2 * u(rng) - 1 : 0.0});
        const int id = d.add(make<Polyline>(std::move(v), round % 2 == 0));
        for (int i = 0; i < 20; ++i) d.line({xy(rng), xy(rng)}, {xy(rng), xy(rng)});
        for (int i = 0; i < 10; ++i) d.add(make<Circle>(Pt{xy(rng), xy(rng)}, 1 + 20 * u(rng)));
        const Entity& e = *d.doc.entities.get(id);
        const std::vector<Seg> segs = segs_of(e);
        const std::size_t n = segs.size();
        std::vector<double> want;
        for (std::size_t i = 0; i < n; ++i) {
            for (const Entity* o : geometry(d.doc, {id}))
                for (const Seg& c : segs_of(*o))
                    for (const Pt& p : intersect(segs[i], c)) want.push_back(i + segs[i].param(p));
            for (std::size_t j = 0; j < n; ++j) {
                const std::size_t dd = i > j ? i - j : j - i;
                if (dd == 0 || dd == 1 || (round % 2 == 0 && dd == n - 1)) continue;
                for (const Pt& p : intersect(segs[i], segs[j])) want.push_back(i + segs[i].param(p));
            }
        }
        std::sort(want.begin(), want.end());
        std::vector<double> kept;
        for (double x : want)
            if (kept.empty() || x - kept.back() > 1e-7) kept.push_back(x);
        EXPECT_EQ(cut_params(d.doc, e, segs), kept) << round;
        EXPECT_GT(kept.size(), 100u);
    }
}
