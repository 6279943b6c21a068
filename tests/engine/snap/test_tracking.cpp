#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "engine/snap/polar.h"
#include "engine/snap/tracking.h"

using namespace vm;
using namespace vm::snap;

namespace {

constexpr double S = 2.0;  // pixels per millimetre
constexpr double DEG = std::numbers::pi / 180;

Pt px(double x, double y) { return {x / S, y / S}; }  // pixels -> world at this scale

EdgeSource source(const Document& doc) {
    return [&doc](Pt, double) {
        std::vector<const Entity*> out;
        for (const auto& e : doc.entities) out.push_back(e.get());
        return out;
    };
}

SnapHit hit(std::string kind, Pt p) { return SnapHit{std::move(kind), p, 1, "p1"}; }

}  // namespace

TEST(Polar, DistanceAndOffsetLimits) {
    Document doc;
    const Pt base{10, 10};
    struct Row {
        const char* what;
        Pt cur_px;  // relative to the base, pixels
        std::optional<Pt> proj_px;
    };
    const double r45 = std::sqrt(0.5);
    const Row rows[] = {
        {"11 px from the base", {11 * r45, 11 * r45}, std::nullopt},
        {"13 px on 45 degrees", {13 * r45, 13 * r45}, Pt{13 * r45, 13 * r45}},
        {"9 px off the ray", {40, 9}, std::nullopt},
        {"7 px off the ray", {40, 7}, Pt{40, 0}},
        {"behind the base never rounds backwards", {-40, 3}, Pt{-40, 0}},
    };
    for (const Row& r : rows) {
        const auto res = polar_track(base, base + px(r.cur_px.x, r.cur_px.y), S, 45.0, source(doc));
        ASSERT_EQ(res.has_value(), r.proj_px.has_value()) << r.what;
        if (!res) continue;
        EXPECT_EQ(res->hit.kind, "polar") << r.what;
        const Pt want = base + px(r.proj_px->x, r.proj_px->y);
        EXPECT_NEAR(res->hit.p.x, want.x, 1e-9) << r.what;
        EXPECT_NEAR(res->hit.p.y, want.y, 1e-9) << r.what;
        EXPECT_FALSE(res->hit.id);
    }
}

TEST(Polar, DirectionRoundsHalfToEven) {
    struct Row {
        double dir, angle;
    };
    for (const Row r : {Row{22.5, 0}, Row{67.5, 90}, Row{112.5, 90}, Row{157.5, 180}, Row{-22.5, 0},
                        Row{-67.5, -90}, Row{-157.5, -180}, Row{30, 45}, Row{22.6, 45}})
        EXPECT_DOUBLE_EQ(polar_round(r.dir, 45.0), r.angle) << r.dir;
    // The info's angle is taken modulo 360.
    Document doc;
    const auto res = polar_track({0, 0}, {0.2, -100}, S, 45.0, source(doc));
    ASSERT_TRUE(res);
    EXPECT_DOUBLE_EQ(res->info.angle, 270);
}

TEST(Polar, EdgeCrossingMakesPolint) {
    Document doc;
    doc.add(make<Line>(Pt{50, -20}, Pt{53, 20}));  // crosses the ray y = 0 at x = 51.5
    const auto res = polar_track({0, 0}, {55, 1}, S, 45.0, source(doc));  // projection (55, 0): 3.5 mm = 7 px away
    ASSERT_TRUE(res);
    EXPECT_EQ(res->hit.kind, "polint");
    EXPECT_NEAR(res->hit.p.x, 51.5, 1e-12);
    EXPECT_NEAR(res->hit.p.y, 0.0, 1e-12);
    // 12 px = 6 mm: an edge 7 mm from the projection is not taken.
    const auto far = polar_track({0, 0}, {58.5, 1}, S, 45.0, source(doc));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->hit.kind, "polar");
    // An excluded entity gives no crossing; an edge behind the base neither.
    const std::set<int> ex{1};
    EXPECT_EQ(polar_track({0, 0}, {55, 1}, S, 45.0, source(doc), &ex)->hit.kind, "polar");
    Document behind;
    behind.add(make<Line>(Pt{-1, -20}, Pt{-1, 20}));
    EXPECT_EQ(polar_track({0, 0}, {7, 0.5}, S, 45.0, source(behind))->hit.kind, "polar");
}

TEST(Polar, ThroughSnappedPoint) {
    EXPECT_FALSE(polar_through({0, 0}, {0, 0}, 45));
    ASSERT_TRUE(polar_through({0, 0}, {5, 5}, 45));
    EXPECT_DOUBLE_EQ(polar_through({0, 0}, {5, 5}, 45)->angle, 45);
    EXPECT_DOUBLE_EQ(polar_through({0, 0}, {0, -5}, 45)->angle, 270);
    EXPECT_FALSE(polar_through({0, 0}, {5, 5.001}, 45));
}

TEST(Tracker, RestAcquiresReleasesAndKeepsSix) {
    Tracker t;
    using Op = Tracker::TimerOp;
    const SnapHit a = hit("end", {1, 1});
    EXPECT_EQ(t.offer(a, true), Op::Restart);
    EXPECT_EQ(t.offer(a, true), Op::Keep);  // resting does not restart
    EXPECT_TRUE(t.acquire(a));
    EXPECT_EQ(t.points(), (std::vector<Pt>{{1, 1}}));
    // Away and back, resting again releases it.
    EXPECT_EQ(t.offer(std::nullopt, true), Op::Stop);
    EXPECT_FALSE(t.acquire(std::nullopt));
    EXPECT_EQ(t.offer(a, true), Op::Restart);
    EXPECT_TRUE(t.acquire(a));
    EXPECT_TRUE(t.points().empty());
    // A seventh point drops the first.
    for (int i = 0; i < 7; ++i) {
        const SnapHit h = hit("mid", {double(i), 0});
        t.offer(h, true);
        t.acquire(h);
    }
    ASSERT_EQ(t.points().size(), 6u);
    EXPECT_EQ(t.points().front(), (Pt{1, 0}));
    EXPECT_EQ(t.points().back(), (Pt{6, 0}));
}

TEST(Tracker, OnlyTrackKindsAndMatchingHit) {
    Tracker t;
    using Op = Tracker::TimerOp;
    EXPECT_EQ(t.offer(hit("per", {1, 1}), true), Op::Stop);
    EXPECT_EQ(t.offer(hit("tan", {1, 1}), true), Op::Stop);
    EXPECT_EQ(t.offer(hit("end", {1, 1}), false), Op::Stop);  // tracking off or no snapping
    EXPECT_FALSE(t.candidate());
    EXPECT_EQ(t.offer(hit("int", {1, 1}), true), Op::Restart);
    EXPECT_FALSE(t.acquire(hit("int", {1, 1.001})));  // the hit moved away meanwhile
    EXPECT_FALSE(t.acquire(std::nullopt));
    EXPECT_TRUE(t.points().empty());
    EXPECT_EQ(t.offer(hit("end", {1, 1 + 1e-10}), true), Op::Keep);  // within 1e-9: the same point
}

TEST(TrackResolve, LineTable) {
    Document doc;
    const std::vector<Pt> pts{{0, 0}};
    struct Row {
        const char* what;
        Pt cur_px;
        std::optional<Pt> hit_px;
        std::optional<TrackLine> line;
    };
    const Row rows[] = {
        {"7 px below the horizontal line, far along", {50, -7}, Pt{50, 0}, TrackLine{{0, 0}, {1, 0}}},
        {"within 8 px", {50, 8}, Pt{50, 0}, TrackLine{{0, 0}, {1, 0}}},
        {"9 px off", {50, 9}, std::nullopt, std::nullopt},
        {"within 6 px of the point along the line", {6, 3}, std::nullopt, std::nullopt},
        {"the vertical line", {-2, -40}, Pt{0, -40}, TrackLine{{0, 0}, {0, 1}}},
    };
    for (const Row& r : rows) {
        const auto res = track_resolve(pts, px(r.cur_px.x, r.cur_px.y), S, std::nullopt, source(doc));
        ASSERT_EQ(res.has_value(), r.hit_px.has_value()) << r.what;
        if (!res) continue;
        EXPECT_EQ(res->hit.kind, "track");
        EXPECT_EQ(res->hit.p, px(r.hit_px->x, r.hit_px->y)) << r.what;
        ASSERT_EQ(res->lines.size(), 1u);
        EXPECT_EQ(res->lines[0], *r.line) << r.what;
    }
}

TEST(TrackResolve, CrossingOfTwoPointsLines) {
    Document doc;
    const std::vector<Pt> pts{px(0, 100), px(100, 0)};  // horizontal through the first, vertical through the second
    // The crossing is (100, 100) px; the cursor 5 px from both lines (7.07 px from the crossing).
    auto res = track_resolve(pts, px(105, 105), S, std::nullopt, source(doc));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->hit.p, px(100, 100));
    EXPECT_EQ(res->lines.size(), 2u);
    // With the polar ray as the other line: only the tracking line is listed.
    const PolarInfo ray{{0, 0}, {std::sqrt(0.5), std::sqrt(0.5)}, 45};
    res = track_resolve({px(0, 100)}, px(103, 101), S, ray, source(doc));
    ASSERT_TRUE(res);
    EXPECT_NEAR(res->hit.p.x, px(100, 100).x, 1e-12);
    EXPECT_NEAR(res->hit.p.y, px(100, 100).y, 1e-12);
    ASSERT_EQ(res->lines.size(), 1u);
    EXPECT_EQ(res->lines[0].u, (Pt{1, 0}));
}

TEST(TrackResolve, CrossingTooFarFollowsTheNearestLine) {
    Document doc;
    // Crossing at (100, 100) px; the cursor 2 px from the horizontal and 8 px from the
    // vertical line: 8.2 px from the crossing, within 12 px -> the crossing.
    auto res = track_resolve({px(0, 100), px(100, 0)}, px(108, 102), S, std::nullopt, source(doc));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->hit.p, px(100, 100));
    // Two parallel horizontal lines: no crossing, the nearer one is followed.
    res = track_resolve({px(0, 100), px(0, 104)}, px(50, 103), S, std::nullopt, source(doc));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->hit.p, px(50, 104));
}

TEST(TrackResolve, LineMeetsEdge) {
    Document doc;
    doc.add(make<Line>(Pt{30, -10}, Pt{30, 10}));
    const auto res = track_resolve({{0, 0}}, {33, 1}, S, std::nullopt, source(doc));  // 3 mm = 6 px from the edge
    ASSERT_TRUE(res);
    EXPECT_EQ(res->hit.p, (Pt{30, 0}));
    // Behind the tracked point the line still meets edges (it runs both ways).
    Document left;
    left.add(make<Line>(Pt{-30, -10}, Pt{-30, 10}));
    EXPECT_EQ(track_resolve({{0, 0}}, {-33, 1}, S, std::nullopt, source(left))->hit.p, (Pt{-30, 0}));
}
