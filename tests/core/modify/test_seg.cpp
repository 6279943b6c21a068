// The segment kernel: parameters, intersections with their tolerances, chain
// tools and conversions back to entities, and the refusal of a direction for
// a straight piece of zero length.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/edit.h"
#include "core/modify/entity_segs.h"
#include "core/modify/seg.h"

using namespace vm;
using namespace vm::modify;

namespace {
constexpr double SEG_PI = std::numbers::pi;

void expect_pt_near(Pt a, Pt b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}
}  // namespace

TEST(Seg, ParamsAndClampingOfArcs) {
    const Seg l = Seg::line({0, 0}, {10, 0});
    EXPECT_DOUBLE_EQ(l.param({4, 3}), 0.4);
    EXPECT_DOUBLE_EQ(l.param({-5, 1}, false), -0.5);
    EXPECT_DOUBLE_EQ(l.param({-5, 1}), 0.0);
    EXPECT_DOUBLE_EQ(Seg::line({1, 1}, {1, 1}).param({7, 7}), 0.0);

    const Seg q = Seg::arc({0, 0}, 10, 0, SEG_PI / 2);  // 90° counter-clockwise
    EXPECT_NEAR(q.param({0, 10}), 1.0, 1e-12);
    // Beyond the end but nearer the start by angle: the start.
    EXPECT_DOUBLE_EQ(q.param({10 * std::cos(-0.2), 10 * std::sin(-0.2)}), 0.0);
    // Unclamped, just before the start: near 2π/|sw| = 4.
    EXPECT_NEAR(q.param({10 * std::cos(-0.2), 10 * std::sin(-0.2)}, false), (2 * SEG_PI - 0.2) / (SEG_PI / 2), 1e-12);
    // Equally far from both ends by angle: the end.
    const double mid = SEG_PI / 2 + (2 * SEG_PI - SEG_PI / 2) / 2;
    EXPECT_DOUBLE_EQ(q.param({10 * std::cos(mid), 10 * std::sin(mid)}), 1.0);
    // A clockwise arc counts its angle backwards.
    const Seg cw = Seg::arc({0, 0}, 10, SEG_PI / 2, -SEG_PI / 2);
    EXPECT_NEAR(cw.param({10 * std::cos(SEG_PI / 4), 10 * std::sin(SEG_PI / 4)}), 0.5, 1e-12);
    EXPECT_NEAR(cw.dist({20, 0}), 10.0, 1e-12);
}

TEST(Seg, Intersections) {
    struct Case {
        const char* name;
        Seg a, b;
        bool ext1, ext2;
        std::vector<Pt> want;
    };
    const Seg unit_circle = Seg::arc({0, 0}, 10, 0, 2 * SEG_PI);
    const std::vector<Case> cases = {
        {"crossing lines", Seg::line({0, 0}, {10, 0}), Seg::line({5, -1}, {5, 1}), false, false, {{5, 0}}},
        {"overlapping collinear", Seg::line({0, 0}, {10, 0}), Seg::line({5, 0}, {15, 0}), false, false, {}},
        {"at an end", Seg::line({0, 0}, {10, 0}), Seg::line({10, -1}, {10, 1}), false, false, {{10, 0}}},
        {"short by less than 1e-6",
         Seg::line({0, 0}, {10, 0}),
         Seg::line({10 + 5e-7, -1}, {10 + 5e-7, 1}),
         false,
         false,
         {{10 + 5e-7, 0}}},
        {"short by more", Seg::line({0, 0}, {10, 0}), Seg::line({10.001, -1}, {10.001, 1}), false, false, {}},
        {"extended", Seg::line({0, 0}, {10, 0}), Seg::line({20, -1}, {20, 1}), true, false, {{20, 0}}},
        {"line through circle", Seg::line({-20, 0}, {20, 0}), unit_circle, false, false, {{-10, 0}, {10, 0}}},
        {"circle through line (swapped)", unit_circle, Seg::line({-20, 0}, {20, 0}), false, false, {{-10, 0}, {10, 0}}},
        {"tangent just outside",
         Seg::line({-20, 10 + 5e-7}, {20, 10 + 5e-7}),
         unit_circle,
         false,
         false,
         {{0, 10 + 5e-7}}},
        {"misses", Seg::line({-20, 10.01}, {20, 10.01}), unit_circle, false, false, {}},
        {"zero-length piece meets no arc", Seg::line({10, 0}, {10, 0}), unit_circle, false, false, {}},
        {"two circles",
         unit_circle,
         Seg::arc({10, 0}, 10, 0, 2 * SEG_PI),
         false,
         false,
         {{5, -std::sqrt(75.0)}, {5, std::sqrt(75.0)}}},
        {"touching circles", unit_circle, Seg::arc({20, 0}, 10, 0, 2 * SEG_PI), false, false, {{10, 0}}},
        {"concentric", unit_circle, Seg::arc({0, 0}, 10, 0, SEG_PI), false, false, {}},
        {"half circle, line above its centre",
         Seg::arc({0, 0}, 10, 0, SEG_PI),
         Seg::line({-20, 5}, {20, 5}),
         false,
         false,
         {{-std::sqrt(75.0), 5}, {std::sqrt(75.0), 5}}},
        {"half circle, line below", Seg::arc({0, 0}, 10, 0, SEG_PI), Seg::line({-20, -5}, {20, -5}), false, false, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Pt> got = intersect(c.a, c.b, c.ext1, c.ext2);
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) expect_pt_near(got[i], c.want[i], 1e-7);
    }
}

TEST(Seg, LineMeetsArcAtItsStartFromEitherSide) {
    for (double eps : {-1e-13, 0.0, 1e-13}) {
        const Seg arc = Seg::arc({0, 0}, 10, eps, SEG_PI / 2);
        const std::vector<Pt> p = intersect(Seg::line({5, 0}, {15, 0}), arc);
        ASSERT_EQ(p.size(), 1u) << eps;
        expect_pt_near(p[0], {10, 0}, 1e-9);
    }
}

TEST(Seg, ChainTools) {
    const std::vector<Seg> three = {Seg::line({0, 0}, {10, 0}), Seg::line({10, 0}, {10, 10}),
                                    Seg::line({10, 10}, {0, 10})};
    const std::vector<Seg> ex = extract(three, 0.5, 2.5);
    ASSERT_EQ(ex.size(), 3u);
    expect_pt_near(ex[0].start(), {5, 0});
    expect_pt_near(ex[1].start(), {10, 0});
    expect_pt_near(ex[1].end(), {10, 10});
    expect_pt_near(ex[2].end(), {5, 10});
    EXPECT_DOUBLE_EQ(nearest_T(three, {10.5, 4}), 1.4);
    EXPECT_DOUBLE_EQ(nearest_T(three, {10, 0}), 0.0 + 1.0);  // tie: the first primitive wins (t = 1)
    EXPECT_TRUE(extract(three, 1.0, 1.0 + 1e-10).empty());
}

TEST(Seg, EntitiesToChainsAndBack) {
    Polyline closed({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    const std::vector<Seg> s = segs_of(closed);
    ASSERT_EQ(s.size(), 4u);  // the repeated vertex is skipped, the closing segment kept
    expect_pt_near(s[3].start(), {0, 10});
    expect_pt_near(s[3].end(), {0, 0});

    Arc arc({0, 0}, 5, 350, 10);
    const std::vector<Seg> a = segs_of(arc);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NEAR(a[0].sw, 20 * SEG_PI / 180, 1e-12);
    EXPECT_NEAR(segs_of(Arc({0, 0}, 5, 30, 30))[0].sw, 2 * SEG_PI, 1e-12);
    EXPECT_EQ(segs_of(Line({1, 1}, {1, 1})).size(), 1u);
    EXPECT_TRUE(segs_of(PointEnt({1, 1})).empty());
    EXPECT_EQ(segs_of(Ellipse({0, 0}, {10, 0}, 0.5)).size(), 128u);

    Attrs at{"K", 3, std::string("DASHED")};
    EntityPtr e = poly_from({Seg::arc({0, 0}, 5, 0, -SEG_PI / 2)}, false, at);
    ASSERT_EQ(e->kind(), Kind::Arc);
    const auto& ar = static_cast<const vm::Arc&>(*e);
    EXPECT_NEAR(ar.start, 270.0, 1e-9);
    EXPECT_NEAR(ar.end, 0.0, 1e-9);
    EXPECT_EQ(ar.layer, "K");
    EXPECT_EQ(ar.color, 3);
    EXPECT_EQ(ar.linetype, "DASHED");
    EXPECT_EQ(poly_from({Seg::line({0, 0}, {1, 0})}, false, at)->kind(), Kind::Line);
    EntityPtr p = poly_from({Seg::line({0, 0}, {1, 0}), Seg::arc({1, 1}, 1, -SEG_PI / 2, SEG_PI)}, false, at);
    ASSERT_EQ(p->kind(), Kind::Polyline);
    const auto& pl = static_cast<const Polyline&>(*p);
    ASSERT_EQ(pl.vertices.size(), 3u);
    EXPECT_NEAR(pl.vertices[1].bulge, 1.0, 1e-12);
    EXPECT_NEAR(pl.vertices[2].y, 2.0, 1e-12);
    EXPECT_EQ(poly_from({Seg::line({0, 0}, {1, 0})}, true, at)->kind(), Kind::Polyline);
}

TEST(Seg, OffsetTangentAndZeroLengthPieces) {
    const Seg l = Seg::line({0, 0}, {10, 0});
    expect_pt_near(offset_seg(l, 2).start(), {0, 2});
    EXPECT_DOUBLE_EQ(offset_seg(Seg::arc({0, 0}, 5, 0, SEG_PI), 2).r, 3.0);
    EXPECT_DOUBLE_EQ(offset_seg(Seg::arc({0, 0}, 5, 0, -SEG_PI), 2).r, 7.0);
    try {
        offset_seg(Seg::arc({0, 0}, 5, 0, SEG_PI), 5);
        FAIL();
    } catch (const EditError& e) {
        EXPECT_STREQ(e.what(), "Odsunięcie większe niż promień łuku — łuk zanika.");
    }
    expect_pt_near(tangent(Seg::arc({0, 0}, 5, 0, -SEG_PI / 2), false), {0, -1});
    expect_pt_near(tangent(Seg::arc({0, 0}, 5, 0, SEG_PI / 2), true), {-1, 0});
    // A piece of zero length has no direction: refused, never NaN.
    const Seg zero = Seg::line({3, 4}, {3, 4});
    EXPECT_THROW(offset_seg(zero, 1), EditError);
    try {
        tangent(zero, true);
        FAIL();
    } catch (const EditError& e) {
        EXPECT_STREQ(e.what(), "Zerowy segment.");
    }
}

TEST(Seg, ContourMeasuresAndBoxes) {
    const std::vector<Seg> sq = {Seg::line({0, 0}, {10, 0}), Seg::line({10, 0}, {10, 10}),
                                 Seg::line({10, 10}, {0, 10}), Seg::line({0, 10}, {0, 0})};
    EXPECT_DOUBLE_EQ(signed_area(sq), 100.0);
    std::vector<Seg> rev;
    for (auto it = sq.rbegin(); it != sq.rend(); ++it) rev.push_back(it->reversed());
    EXPECT_DOUBLE_EQ(signed_area(rev), -100.0);
    EXPECT_TRUE(point_in(sq, {5, 5}));
    EXPECT_FALSE(point_in(sq, {15, 5}));
    const std::vector<Seg> disc = {Seg::arc({0, 0}, 10, 0, 2 * SEG_PI)};
    EXPECT_NEAR(signed_area(disc), SEG_PI * 100, 1.0);

    EXPECT_EQ(seg_bbox(Seg::arc({0, 0}, 10, -SEG_PI / 4, SEG_PI / 2)).xmax, 10.0);
    const Box b = seg_bbox(Seg::arc({0, 0}, 10, SEG_PI / 4, SEG_PI));
    EXPECT_NEAR(b.ymax, 10.0, 1e-12);
    EXPECT_NEAR(b.xmin, -10.0, 1e-12);
    EXPECT_NEAR(b.ymin, 10 * std::sin(5 * SEG_PI / 4), 1e-12);

    const std::vector<Box> boxes = {{5, 0, 6, 1}, {0, 0, 5, 1}, {0, 5, 10, 6}, {5.5, 0.5, 7, 2}};
    const auto p = pairs(boxes);
    const std::vector<std::pair<std::size_t, std::size_t>> want = {{0, 1}, {0, 3}};
    EXPECT_EQ(p, want);
}
