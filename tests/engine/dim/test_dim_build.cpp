// The dimension tool's constructions as tables: the direction by the
// cursor, the angular legs, the typed offset, the chain record and the
// baseline rows.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/model/document.h"
#include "engine/dim/build.h"

using namespace vm;
using namespace vm::dimtool;

namespace {

void expect_pt(Pt got, Pt want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

std::shared_ptr<Dimension> dim(DimKind kind, Pt p1, Pt p2, Pt loc, double angle = 0.0) {
    auto d = make<Dimension>(kind);
    d->p1 = p1;
    d->p2 = p2;
    d->loc = loc;
    d->angle = angle;
    return d;
}

Edge edge(Pt a, Pt b, Pt click) { return Edge{a, b, click, std::nullopt, std::nullopt}; }

}  // namespace

TEST(DimBuild, DirectionFollowsTheCursorAroundTheTwoPoints) {
    struct Row {
        Pt p1, p2, cursor;
        std::optional<double> force;
        double angle;
    };
    const Row rows[] = {
        {{0, 0}, {100, 50}, {50, 80}, {}, 0.0},     // above the box: horizontal
        {{0, 0}, {100, 50}, {50, -5}, {}, 0.0},     // below it
        {{0, 0}, {100, 50}, {130, 25}, {}, 90.0},   // right of it: vertical
        {{0, 0}, {100, 50}, {-1, 25}, {}, 90.0},    // left of it
        {{0, 0}, {100, 50}, {130, 80}, {}, 0.0},    // outside in both: |dx| >= |dy|
        {{0, 0}, {100, 50}, {50, 25}, {}, 0.0},     // inside: |dx| >= |dy|
        {{0, 0}, {10, 100}, {5, 50}, {}, 90.0},     // inside a tall box: |dx| < |dy|
        {{0, 0}, {10, 100}, {50, 150}, {}, 90.0},   // outside in both, tall
        {{0, 0}, {100, 100}, {120, 120}, {}, 0.0},  // a tie is horizontal
        {{0, 0}, {100, 50}, {100, 25}, {}, 0.0},    // on the box's edge counts as inside
        {{0, 0}, {100, 50}, {50, 80}, 90.0, 90.0},  // a forced direction wins
        {{0, 0}, {100, 50}, {130, 25}, 0.0, 0.0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(auto_angle(r.p1, r.p2, r.cursor, r.force), r.angle) << "cursor " << r.cursor.x << "," << r.cursor.y;
}

TEST(DimBuild, AngularLegsRunTowardsTheClickedSidesOfTheVertex) {
    // Two lines crossing at the origin, and two that stop short of it.
    const Pt h1{-50, 0}, h2{50, 0}, v1{0, -50}, v2{0, 50};
    struct Row {
        Edge e1, e2;
        Pt vertex;
        bool first_a, second_a;
    };
    const Row rows[] = {
        {edge(h1, h2, {30, 0}), edge(v1, v2, {0, 20}), {0, 0}, false, false},  // right and up
        {edge(h1, h2, {-30, 0}), edge(v1, v2, {0, 20}), {0, 0}, true, false},  // left and up
        {edge(h1, h2, {-30, 0}), edge(v1, v2, {0, -20}), {0, 0}, true, true},  // left and down
        {edge(h1, h2, {30, 0}), edge(v1, v2, {0, -20}), {0, 0}, false, true},  // right and down
        {edge(h2, h1, {30, 0}), edge(v2, v1, {0, 20}), {0, 0}, true, true},    // the same edges drawn the other way
        {edge({10, 0}, {60, 0}, {30, 0}),
         edge({0, 10}, {0, 80}, {0, 40}),
         {0, 0},
         false,
         false},  // short of the vertex: the far ends
        {edge({60, 0}, {10, 0}, {30, 0}), edge({0, 80}, {0, 10}, {0, 40}), {0, 0}, true, true},
        {edge({0, 0}, {100, 0}, {50, 0}), edge({0, 0}, {100, 100}, {50, 50}), {0, 0}, false, false},  // sharing an end
    };
    for (const Row& r : rows) {
        const auto legs = angular_legs(r.e1, r.e2);
        ASSERT_TRUE(legs);
        expect_pt(legs->vertex, r.vertex, "vertex");
        EXPECT_EQ(legs->first_a, r.first_a) << r.e1.click.x << "," << r.e1.click.y;
        EXPECT_EQ(legs->second_a, r.second_a) << r.e2.click.x << "," << r.e2.click.y;
    }
    EXPECT_FALSE(angular_legs(edge({0, 0}, {10, 0}, {5, 0}), edge({0, 5}, {10, 5}, {5, 5})));  // parallel
}

TEST(DimBuild, TypedOffsetLiesBeyondTheOutermostPointOnTheCursorSide) {
    struct Row {
        Pt p1, p2, u, cursor;
        double offset;
        Pt loc;
        double side;
        bool base_p1;
    };
    const Pt x{1, 0}, y{0, 1};
    const double s = std::sqrt(0.5);
    const Row rows[] = {
        {{0, 0}, {100, 0}, x, {50, -30}, 15, {0, -15}, -1, true},          // below: a tie, the base is p1
        {{0, 0}, {100, 0}, x, {50, 30}, 15, {0, 15}, 1, true},             // above
        {{0, 0}, {100, 10}, x, {50, 40}, 15, {100, 25}, 1, false},         // above: 15 beyond the higher point
        {{0, 0}, {100, 10}, x, {50, -40}, 15, {0, -15}, -1, true},         // below: beyond the lower one
        {{0, 0}, {100, 10}, x, {50, -40}, -15, {0, -15}, -1, true},        // the sign of the offset does not count
        {{0, 0}, {30, 80}, y, {-10, 40}, 5, {-5, 0}, 1, true},             // vertical, cursor left: n = (-1, 0)
        {{0, 0}, {30, 80}, y, {50, 40}, 5, {35, 80}, -1, false},           // vertical, cursor right: beyond p2
        {{0, 0}, {10, 10}, {s, s}, {0, 10}, 2, {-s * 2, s * 2}, 1, true},  // aligned: the points lie on the line
    };
    for (const Row& r : rows) {
        const OffsetPlace o = typed_offset(r.p1, r.p2, r.u, r.cursor, r.offset);
        expect_pt(o.loc, r.loc, "cursor " + std::to_string(r.cursor.x) + "," + std::to_string(r.cursor.y));
        EXPECT_EQ(o.side, r.side);
        EXPECT_EQ(o.base_is_p1, r.base_p1);
    }
}

TEST(DimBuild, ChainRecordFromLinearAndAlignedDimensions) {
    struct Row {
        std::shared_ptr<Dimension> d;
        ToolKind kind;
        std::optional<Pt> pick;
        Pt frm;
        double angle;
        double side;
        const char* ref;
    };
    auto bound = dim(DimKind::Linear, {0, 0}, {50, 0}, {25, -10});
    bound->assoc.set("p1", Binding{7, "p1"});
    bound->assoc.set("p2", Binding{7, "p2"});
    const Row rows[] = {
        {bound, ToolKind::Continue, {}, {50, 0}, 0, -1, "p2"},           // continue starts at p2
        {bound, ToolKind::Baseline, {}, {0, 0}, 0, -1, "p1"},            // baseline at p1
        {bound, ToolKind::Baseline, Pt{45, -10}, {50, 0}, 0, -1, "p2"},  // a pick near p2 starts there
        {bound, ToolKind::Continue, Pt{25, -10}, {0, 0}, 0, -1, "p1"},   // a pick half way: p1
        {dim(DimKind::Linear, {0, 0}, {0, 40}, {-12, 20}, 90), ToolKind::Continue, {}, {0, 40}, 90, 1, nullptr},
        {dim(DimKind::Linear, {0, 0}, {0, 40}, {-12, 20}, -90), ToolKind::Continue, {}, {0, 40}, 270, -1, nullptr},
        {dim(DimKind::Aligned, {0, 0}, {std::sqrt(3.0) * 10, 10}, {-5, 20}),
         ToolKind::Continue,
         {},
         {std::sqrt(3.0) * 10, 10},
         30,
         1,
         nullptr},
        {dim(DimKind::Aligned, {50, 0}, {0, 0}, {25, 8}), ToolKind::Baseline, {}, {50, 0}, 180, -1, nullptr},
    };
    for (const Row& r : rows) {
        const Chain ch = chain_start(*r.d, r.pick, r.kind);
        expect_pt(ch.frm, r.frm, "frm");
        EXPECT_NEAR(ch.angle, r.angle, 1e-9);
        EXPECT_EQ(ch.side, r.side) << r.angle;
        const double a = r.angle * std::acos(-1.0) / 180.0;
        expect_pt(ch.n, {-std::sin(a), std::cos(a)}, "n");
        expect_pt(ch.loc, r.d->loc, "loc");
        EXPECT_EQ(ch.rows, 1);
        EXPECT_EQ(ch.ref.has_value(), r.ref != nullptr);
        if (r.ref) {
            EXPECT_EQ(*ch.ref, (Assoc{7, r.ref}));
        }
    }
}

TEST(DimBuild, BaselineRowsStepBySevenPaperMillimetresTimesTheScale) {
    Document doc;
    struct Row {
        double dimscale;
        std::optional<double> kfix;
        double first, second;  // y of the first two rows
    };
    const Row rows[] = {
        {1.0, {}, -17, -24}, {2.0, {}, -24, -38}, {2.0, 5.0, -45, -80},  // a fixed scale wins over the drawing's
    };
    for (const Row& r : rows) {
        doc.set_dimscale(r.dimscale, false);
        auto start = dim(DimKind::Linear, {0, 0}, {50, 0}, {25, -10});
        start->kfix = r.kfix;
        Chain ch = chain_start(*start, std::nullopt, ToolKind::Baseline);
        auto d1 = chain_build(ch, {80, 0}, ToolKind::Baseline, doc);
        ++ch.rows;
        auto d2 = chain_build(ch, {120, 0}, ToolKind::Baseline, doc);
        ASSERT_TRUE(d1 && d2);
        EXPECT_NEAR(d1->loc.y, r.first, 1e-9) << r.dimscale;
        EXPECT_NEAR(d2->loc.y, r.second, 1e-9) << r.dimscale;
        expect_pt(d1->p1, {0, 0}, "base");
        expect_pt(d2->p2, {120, 0}, "p2");
        EXPECT_EQ(d2->kfix, r.kfix);
        EXPECT_EQ(d2->k, r.kfix ? *r.kfix : r.dimscale);
        EXPECT_EQ(d2->layer, doc.dim_layer);
        // Continue stays on the start dimension's line.
        Chain cont = chain_start(*start, std::nullopt, ToolKind::Continue);
        auto c = chain_build(cont, {80, 0}, ToolKind::Continue, doc);
        EXPECT_NEAR(c->loc.y, -10, 1e-9);
        expect_pt(c->p1, {50, 0}, "continue p1");
    }
}

TEST(DimBuild, ChainRefusesAPointThatMeasuresZero) {
    Document doc;
    auto start = dim(DimKind::Linear, {0, 0}, {50, 0}, {25, -10});
    const Chain ch = chain_start(*start, std::nullopt, ToolKind::Continue);
    EXPECT_FALSE(chain_build(ch, {50, -40}, ToolKind::Continue, doc));  // straight below frm
    EXPECT_FALSE(chain_build(ch, {50 + 1e-10, 30}, ToolKind::Continue, doc));
    EXPECT_TRUE(chain_build(ch, {50 + 1e-6, 30}, ToolKind::Continue, doc));
    // A chain at 30° measures along that direction.
    auto al = dim(DimKind::Aligned, {0, 0}, {std::sqrt(3.0) * 10, 10}, {-5, 20});
    const Chain ca = chain_start(*al, std::nullopt, ToolKind::Continue);
    auto d = chain_build(ca, {std::sqrt(3.0) * 20, 20}, ToolKind::Continue, doc);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->kind, DimKind::Linear);
    EXPECT_NEAR(d->angle, 30, 1e-9);
    EXPECT_NEAR(d->measurement(), 20, 1e-9);
}
