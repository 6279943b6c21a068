// Label placement: the occupancy tests of a candidate and the passes that
// place the callouts of a part's features.
#include <gtest/gtest.h>

#include "core/analysis/autoplace.h"
#include "support/analysis_fixtures.h"

namespace vm::test {
namespace {

using autoplace::Callout;
using autoplace::DimPtr;
using autoplace::Placer;

std::shared_ptr<dimstyle::DimStyle> style() { return std::make_shared<dimstyle::DimStyle>(); }

DimPtr leader(Pt tip, Pt knee, const std::string& text = "Ø5") {
    auto d = std::make_shared<Dimension>(DimKind::Leader);
    d->p1 = tip;
    d->loc = knee;
    d->text = text;
    d->attach(style(), 1.0);
    return d;
}

DimPtr diameter(const std::shared_ptr<Circle>& c, Pt loc) {
    auto d = std::make_shared<Dimension>(DimKind::Diameter);
    d->p1 = c->center;
    d->radius = c->radius;
    d->loc = loc;
    d->assoc.set("circle", Binding(-1, "circle", c));
    d->attach(style(), 1.0);
    return d;
}

std::vector<const Entity*> raw(const std::vector<EntityPtr>& es) {
    std::vector<const Entity*> out;
    for (const auto& e : es) out.push_back(e.get());
    return out;
}

std::vector<EntityPtr> square_entities(double x0, double y0, double x1, double y1) {
    return {make<Line>(Pt{x0, y0}, Pt{x1, y0}), make<Line>(Pt{x1, y0}, Pt{x1, y1}), make<Line>(Pt{x1, y1}, Pt{x0, y1}),
            make<Line>(Pt{x0, y1}, Pt{x0, y0})};
}

TEST(AutoPlace, SampleSpreadsEvenlyWithBothEnds) {
    EXPECT_EQ(autoplace::sample(std::vector<int>{1, 2, 3}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(autoplace::sample(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
              (std::vector<int>{0, 1, 3, 4, 5, 6, 8, 9}));
    EXPECT_EQ(autoplace::sample(std::vector<int>{0, 1, 2, 3, 4}, 2), (std::vector<int>{0, 4}));
}

TEST(AutoPlace, RingGoesDistanceByDistanceThenAngle) {
    const auto pts = autoplace::ring({10, 0}, 2, {1, 3}, {0, 90});
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_NEAR(pts[0].x, 13, 1e-12);
    EXPECT_NEAR(pts[1].y, 3, 1e-12);
    EXPECT_NEAR(pts[2].x, 15, 1e-12);
}

TEST(AutoPlace, LabelOnThePartIsRefusedAndCountsHard) {
    const auto part = square_entities(0, 0, 100, 100);
    Placer pl(raw(part), style(), 1.0);
    const DimPtr across = leader({50, 50}, {90, 99});  // its label stands on the top edge
    EXPECT_FALSE(pl.fits(*across, {}, false));
    EXPECT_FALSE(pl.fits(*across, {}, true));
    EXPECT_GE(pl.conflicts(*across).hard, 1);
    const DimPtr inside = leader({50, 50}, {30, 60});
    EXPECT_TRUE(pl.fits(*inside, {}, true));
    EXPECT_EQ(pl.conflicts(*inside), (autoplace::Score{0, 0}));
    pl.add(*inside);
    EXPECT_FALSE(pl.fits(*inside, {}, false));  // now its place is taken
    EXPECT_GE(pl.conflicts(*inside).hard, 1);
}

TEST(AutoPlace, CrossingAPlacedLineCountsOnlyStrictlyAndNotAtTheOwnTip) {
    Placer pl({}, style(), 1.0);
    pl.add(*leader({50, 0}, {50, 60}));
    const DimPtr far = leader({20, 25}, {80, 25});  // crosses 30 from its tip
    EXPECT_TRUE(pl.fits(*far, {}, false));
    EXPECT_FALSE(pl.fits(*far, {}, true));
    const DimPtr near = leader({47, 25}, {80, 25});  // crosses 3 from its tip
    EXPECT_TRUE(pl.fits(*near, {}, true));
}

TEST(AutoPlace, LineThroughAnotherFeatureIsRefusedStrictly) {
    auto c1 = make<Circle>(Pt{0, 0}, 5.0);
    auto c2 = make<Circle>(Pt{20, 0}, 5.0);
    Placer pl({}, style(), 1.0, raw({c1, c2}));
    EXPECT_FALSE(pl.fits(*diameter(c1, {35, 0}), {}, true));
    EXPECT_TRUE(pl.fits(*diameter(c1, {35, 0}), {}, false));
    EXPECT_TRUE(pl.fits(*diameter(c1, {-35, 0}), {}, true));
    EXPECT_TRUE(pl.fits(*diameter(c2, {35, 0}), {}, true));
}

TEST(AutoPlace, LineAlongAnEdgeIsRefusedUnlessTurned) {
    const auto part = std::vector<EntityPtr>{make<Line>(Pt{0, 0}, Pt{100, 0})};
    Placer pl(raw(part), style(), 1.0);
    const double off = 0.3 * 3.5;
    EXPECT_FALSE(pl.fits(*leader({20, off}, {40, off}), {}, false));
    const double t = 15.0 * std::numbers::pi / 180.0;
    const Pt m{30, off}, h{10 * std::cos(t), 10 * std::sin(t)};
    EXPECT_TRUE(pl.fits(*leader(m - h, m + h), {}, false));
}

Callout callout(std::vector<DimPtr> cands, Pt tip) {
    Callout c;
    c.cands = std::move(cands);
    c.tip = tip;
    c.text = "Ø4";
    return c;
}

TEST(AutoPlace, CalloutsThatFitNeedNoLeaders) {
    const auto part = square_entities(0, 0, 100, 100);
    Placer pl(raw(part), style(), 1.0);
    std::vector<Callout> feats{callout({leader({20, 20}, {10, 30})}, {20, 20}),
                               callout({leader({50, 50}, {40, 60})}, {50, 50}),
                               callout({leader({80, 20}, {60, 30})}, {80, 20})};
    const auto placed = autoplace::place_features(pl, feats, {0, 0, 100, 100});
    ASSERT_EQ(placed.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(placed[i], feats[i].cands[0]);
    EXPECT_FALSE(pl.texts.empty());
}

TEST(AutoPlace, MostlyFailingCalloutsBecomeOneLeaderBlockHighestTipOnTop) {
    const auto part = square_entities(0, 0, 100, 100);
    Placer pl(raw(part), style(), 1.0);
    std::vector<Callout> feats;
    const Pt tips[4] = {{20, 20}, {30, 80}, {50, 50}, {70, 30}};
    for (int i = 0; i < 4; ++i) {
        // Only the first callout has a free candidate; the others' labels sit on the top edge.
        const DimPtr c = i == 0 ? leader(tips[i], {10, 30}) : leader(tips[i], {tips[i].x, 99});
        feats.push_back(callout({c}, tips[i]));
    }
    const auto placed = autoplace::place_features(pl, feats, {0, 0, 100, 100});
    ASSERT_EQ(placed.size(), 4u);
    for (const DimPtr& d : placed) {
        EXPECT_TRUE(d->is_leader());
        EXPECT_DOUBLE_EQ(d->loc.x, 110.0);
    }
    EXPECT_GT(placed[1]->loc.y, placed[2]->loc.y);
    EXPECT_GT(placed[2]->loc.y, placed[3]->loc.y);
    EXPECT_GT(placed[3]->loc.y, placed[0]->loc.y);
}

TEST(AutoPlace, TwoFailingOfFourGetALeaderBlockTheOthersStay) {
    const auto part = square_entities(0, 0, 100, 100);
    Placer pl(raw(part), style(), 1.0);
    std::vector<Callout> feats{callout({leader({20, 20}, {10, 30})}, {20, 20}),
                               callout({leader({30, 80}, {30, 99})}, {30, 80}),
                               callout({leader({50, 50}, {40, 60})}, {50, 50}),
                               callout({leader({70, 30}, {70, 99})}, {70, 30})};
    const auto placed = autoplace::place_features(pl, feats, {0, 0, 100, 100});
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0], feats[0].cands[0]);
    EXPECT_EQ(placed[2], feats[2].cands[0]);
    EXPECT_NE(placed[1], feats[1].cands[0]);
    EXPECT_DOUBLE_EQ(placed[1]->loc.x, 110.0);
    EXPECT_GT(placed[1]->loc.y, placed[3]->loc.y);
}

TEST(AutoPlace, WhenNothingFitsTheFirstCandidateIsTaken) {
    // A dense grid of part lines under every place a label could take.
    std::vector<EntityPtr> grid;
    for (double v = -400; v <= 500; v += 2) grid.push_back(make<Line>(Pt{-400, v}, Pt{500, v}));
    Placer pl(raw(grid), style(), 1.0);
    const DimPtr first = leader({50, 50}, {60, 60});
    std::vector<Callout> feats{callout({first, leader({50, 50}, {40, 60})}, {50, 50})};
    const auto placed = autoplace::place_features(pl, feats, {0, 0, 100, 100});
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], first);
    std::vector<Callout> none{callout({}, {0, 0})};
    EXPECT_TRUE(autoplace::place_features(pl, none, {0, 0, 100, 100}).size() <= 1u);
}

}  // namespace
}  // namespace vm::test
