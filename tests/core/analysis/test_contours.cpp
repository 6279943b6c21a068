// build_contours: which entities close which regions, with which kinds and
// ids, in which order; the repairs for outlines meeting in points and for
// coordinates from damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "core/geom/geom.h"
#include "core/model/dimension.h"
#include "core/model/hatch.h"
#include "support/analysis_fixtures.h"
#include "support/fake_fonts.h"

namespace vm {
namespace {

using analysis::ContourKind;
using test::rect_lines;

analysis::ContourSet contours_of(const Document& doc) { return analysis::build_contours(doc); }

struct GapCase {
    double gap;
    bool closes;
};

class CornerGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(CornerGap, RectangleOfLinesClosesOnlyWithinTheJoinTolerance) {
    Document doc;
    const std::vector<int> ids = rect_lines(doc, 0, 0, 100, 50, GetParam().gap);
    const auto [contours, loose] = contours_of(doc);
    if (GetParam().closes) {
        ASSERT_EQ(contours.size(), 1u);
        EXPECT_EQ(contours[0]->ents, ids);
        EXPECT_EQ(contours[0]->kind, ContourKind::Body);
        EXPECT_NEAR(contours[0]->area(), 5000.0, 2.0);
        EXPECT_TRUE(loose.empty());
    } else {
        EXPECT_TRUE(contours.empty());
        EXPECT_EQ(loose, ids);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, CornerGap,
                         ::testing::Values(GapCase{0.0, true}, GapCase{0.008, true}, GapCase{0.0099, true},
                                           GapCase{0.012, false}, GapCase{0.5, false}));

TEST(Contours, LineEndingNearAVertexOfAClosedPolylineJoinsIt) {
    Document doc;
    const int pl = test::rect_polyline(doc, 0, 0, 50, 30);
    const int ln = test::line(doc, {50.005, 30}, {80, 60});
    const auto [contours, loose] = contours_of(doc);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0]->ents, (std::vector<int>{pl, ln}));
    EXPECT_NEAR(contours[0]->area(), 1500.0, 1e-6);
    EXPECT_TRUE(loose.empty());

    // An end on the middle of a segment joins nothing.
    Document mid;
    test::rect_polyline(mid, 0, 0, 50, 30);
    const int ln2 = test::line(mid, {25, 30}, {25, 60});
    const auto [c2, l2] = contours_of(mid);
    ASSERT_EQ(c2.size(), 1u);
    EXPECT_EQ(c2[0]->ents, (std::vector<int>{1}));
    EXPECT_EQ(l2, (std::vector<int>{ln2}));
}

TEST(Contours, DanglingLineBelongsToItsChainAndALoneLineIsLoose) {
    Document doc;
    std::vector<int> ids = rect_lines(doc, 0, 0, 10, 10);
    ids.push_back(test::line(doc, {10, 10}, {20, 25}));
    const int alone = test::line(doc, {100, 100}, {110, 100});
    const auto [contours, loose] = contours_of(doc);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0]->ents, ids);
    EXPECT_NEAR(contours[0]->area(), 100.0, 1e-9);
    EXPECT_EQ(loose, (std::vector<int>{alone}));
}

TEST(Contours, NestedRectanglesMakeAFrameOnlyWhenJoined) {
    Document joined;
    const auto outer = rect_lines(joined, 0, 0, 100, 100);
    const auto inner = rect_lines(joined, 10, 10, 90, 90);
    const int bridge = test::line(joined, {0, 0}, {10, 10});
    auto [frame, l1] = contours_of(joined);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0]->ents, test::joined(test::joined(outer, inner), {bridge}));
    EXPECT_EQ(test::interiors(*frame[0]), 1u);  // the opening is a void of the material
    EXPECT_NEAR(frame[0]->area(), 10000.0 - 6400.0, 1e-9);
    EXPECT_TRUE(l1.empty());

    Document apart;
    rect_lines(apart, 0, 0, 100, 100);
    rect_lines(apart, 10, 10, 90, 90);
    auto [two, l2] = contours_of(apart);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0]->area(), 10000.0, 1e-9);
    EXPECT_NEAR(two[1]->area(), 6400.0, 1e-9);
    EXPECT_EQ(test::interiors(*two[0]), 0u);
}

TEST(Contours, OpenPolylineClosesWithinTheJoinTolerance) {
    for (const auto& [miss, closes] : std::vector<std::pair<double, bool>>{{0.009, true}, {0.011, false}}) {
        Document doc;
        const int id = doc.add(
            make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}, {0, miss, 0}}, false));
        const auto [contours, loose] = contours_of(doc);
        if (closes) {
            ASSERT_EQ(contours.size(), 1u) << miss;
            EXPECT_EQ(contours[0]->ents, (std::vector<int>{id}));
            EXPECT_NEAR(contours[0]->area(), 800.0, 0.01);
            EXPECT_TRUE(loose.empty());
        } else {
            EXPECT_TRUE(contours.empty()) << miss;
            EXPECT_EQ(loose, (std::vector<int>{id}));
        }
    }
}

TEST(Contours, TwoVertexBulgePolylineIsACircleThroughTheChainRoute) {
    Document doc;
    const int id = doc.add(make<Polyline>(std::vector<Vertex>{{-5, 0, 1.0}, {5, 0, 1.0}}, true));
    const auto [contours, loose] = contours_of(doc);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0]->ents, (std::vector<int>{id}));
    EXPECT_EQ(contours[0]->kind, ContourKind::Circle);
    EXPECT_NEAR(contours[0]->area(), 25 * std::numbers::pi, 0.2);
    EXPECT_TRUE(loose.empty());
}

TEST(Contours, ShapeKinds) {
    Document doc;
    test::circle(doc, {0, 0}, 0.2);   // a circle is round whatever its size
    test::circle(doc, {50, 0}, 800);  // (this one holds the others: kinds only here)
    std::vector<Vertex> ring;
    for (int k = 0; k < 90; ++k) {
        const double a = 2 * std::numbers::pi * k / 90;
        ring.push_back({200 + 30 * std::cos(a), 30 * std::sin(a), 0});
    }
    doc.add(make<Polyline>(ring, true));
    test::obround(doc, {0, 200}, 30, 10);
    test::rect_polyline(doc, 300, 300, 340, 340);
    test::rect_polyline(doc, 300, 400, 340, 410);
    const auto [contours, loose] = contours_of(doc);
    ASSERT_EQ(contours.size(), 6u);
    std::vector<ContourKind> kinds;
    for (const auto& c : contours) kinds.push_back(c->kind);
    EXPECT_EQ(kinds, (std::vector<ContourKind>{ContourKind::Circle, ContourKind::Circle, ContourKind::Circle,
                                               ContourKind::Body, ContourKind::Body, ContourKind::Slot}));
    EXPECT_EQ(contours[5]->ents, (std::vector<int>{4, 5, 6, 7}));
}

TEST(Contours, ShapeKindRectangleAgreesWithGeos) {
    // The rectangle is found without GEOS; on shapes of every kind its sides
    // must be those of GEOS's minimum rotated rectangle.
    std::vector<Path> shapes;
    for (int n : {3, 5, 8, 16, 33, 90}) {
        Path p;
        for (int k = 0; k < n; ++k) {
            const double a = 0.3 + 2 * std::numbers::pi * k / n;
            p.push_back({10 + 7 * std::cos(a) * (1 + 0.1 * (k % 3)), -4 + 3 * std::sin(a)});
        }
        shapes.push_back(p);
    }
    shapes.push_back({{0, 0}, {30, 0}, {30, 10}, {0, 10}});
    shapes.push_back({{0, 0}, {10, 2}, {9, 12}, {-3, 8}, {-1, 3}});
    for (const Path& s : shapes) {
        const auto mine = analysis::min_width_rect_sides(s);
        if (!mine) continue;  // in doubt it asks GEOS itself
        Path closed = s;
        closed.push_back(s.front());
        const geosx::Geom poly = geosx::polygon(closed);
        const geosx::Geom rect = geosx::checked(GEOSMinimumRotatedRectangle_r(geosx::ctx(), poly.get()));
        const Path r = geosx::coords(GEOSGetExteriorRing_r(geosx::ctx(), rect.get()));
        double a = geom::dist(r[0], r[1]), b = geom::dist(r[1], r[2]);
        if (a > b) std::swap(a, b);
        EXPECT_NEAR(std::min(mine->first, mine->second), a, 1e-9 * b) << s.size();
        EXPECT_NEAR(std::max(mine->first, mine->second), b, 1e-9 * b) << s.size();
    }
}

// A font whose every letter is a 10 x 10 square with a 4 x 4 counter.
std::shared_ptr<test::FakeFonts> square_font() {
    auto f = std::make_shared<test::FakeFonts>();
    f->width = [](std::string_view line) { return 1.0 * static_cast<double>(line.size()); };
    f->outline = [](std::string_view line, double) {
        std::vector<geosx::Geom> parts;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const double x = 1.2 * static_cast<double>(i);
            parts.push_back(geosx::polygon({{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}},
                                           {{{x + 0.3, 0.3}, {x + 0.7, 0.3}, {x + 0.7, 0.7}, {x + 0.3, 0.7}}}));
        }
        return GlyphOutline{geosx::collection(GEOS_MULTIPOLYGON, std::move(parts)), 1.2 * line.size()};
    };
    return f;
}

std::shared_ptr<LaserText> laser(std::string text, LaserMode mode) {
    auto t = make<LaserText>();
    t->text = std::move(text);
    t->height = 10;
    t->mode = mode;
    return t;
}

TEST(Contours, LaserTextIsAContourWhileFontsAnswer) {
    {
        const ScopedFontServices fonts(square_font());
        Document doc;
        const int st = doc.add(laser("OO", LaserMode::Stencil));
        const int out = doc.add(laser("OO", LaserMode::Outline));
        doc.entities.get(out)->translate(0, 50);
        const auto [contours, loose] = contours_of(doc);
        ASSERT_EQ(contours.size(), 2u);
        EXPECT_EQ(contours[0]->ents, (std::vector<int>{st}));
        EXPECT_EQ(contours[0]->kind, ContourKind::TextStencil);
        EXPECT_EQ(contours[1]->ents, (std::vector<int>{out}));
        EXPECT_EQ(contours[1]->kind, ContourKind::Text);
        EXPECT_EQ(geosx::polygons(contours[1]->poly.get()).size(), 2u);  // one member per letter
        EXPECT_TRUE(loose.empty());
    }
    const ScopedFontServices none(nullptr);
    Document doc;
    doc.add(laser("OO", LaserMode::Stencil));
    const auto [contours, loose] = contours_of(doc);
    EXPECT_TRUE(contours.empty());
    EXPECT_TRUE(loose.empty());  // neither a contour nor loose
}

TEST(Contours, OnlyVisibleCutGeometryTakesPart) {
    Document doc;
    doc.ensure_layer("OS").linetype = "CENTER";
    doc.ensure_layer("UKRYTA").visible = false;
    const auto square = rect_lines(doc, 0, 0, 10, 10);
    doc.entities.get(square[0])->layer = "OS";  // by-layer linetype: still cut geometry
    auto axis = make<Line>(Pt{0, 0}, Pt{10, 10});
    axis->linetype = "CENTER";
    doc.add(axis);
    auto phantom = make<Circle>(Pt{5, 5}, 2);
    phantom->linetype = "PHANTOM";
    doc.add(phantom);
    auto hidden = make<Circle>(Pt{5, 5}, 3);
    hidden->layer = "UKRYTA";
    doc.add(hidden);
    auto text = make<Text>();
    text->text = "A";
    doc.add(text);
    doc.add(make<PointEnt>(Pt{1, 1}));
    auto hatch = make<Hatch>();
    hatch->loops = {{{0, 0}, {10, 0}, {10, 10}}};
    doc.add(hatch);
    auto dim = make<Dimension>();
    dim->p1 = {0, 0};
    doc.add(dim);
    const auto [contours, loose] = contours_of(doc);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0]->ents, square);
    EXPECT_TRUE(loose.empty());
    EXPECT_FALSE(analysis::is_geo(*text));
    EXPECT_TRUE(analysis::is_geo(*doc.entities.get(square[0])));
}

// Just the two things build_contours may read.
struct MinimalDoc {
    std::vector<EntityPtr> entities;
    bool is_visible(const Entity&) const { return true; }
};

TEST(Contours, MinimalDocumentAndIdsAgreeWithTheDocument) {
    Document doc;
    rect_lines(doc, 0, 0, 10, 10, 0.005);
    test::circle(doc, {5, 5}, 2);
    test::obround(doc, {40, 0}, 20, 6);
    test::line(doc, {100, 0}, {101, 0});
    MinimalDoc min;
    for (const EntityPtr& e : doc.entities) min.entities.push_back(e);
    const auto a = analysis::build_contours(doc);
    const auto b = analysis::build_contours(min);
    ASSERT_EQ(a.contours.size(), b.contours.size());
    for (std::size_t i = 0; i < a.contours.size(); ++i) {
        EXPECT_EQ(a.contours[i]->ents, b.contours[i]->ents);
        EXPECT_EQ(a.contours[i]->kind, b.contours[i]->kind);
        EXPECT_EQ(a.contours[i]->area(), b.contours[i]->area());
    }
    EXPECT_EQ(a.loose, b.loose);

    // Ids limit the work: the square's lines without one make no region.
    const auto part = analysis::build_contours(doc, std::set<int>{1, 2, 3, 5, 13});
    ASSERT_EQ(part.contours.size(), 1u);
    EXPECT_EQ(part.contours[0]->ents, (std::vector<int>{5}));
    EXPECT_EQ(part.loose, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(analysis::build_contours(doc, std::set<int>{}).contours.empty());
}

TEST(Contours, OrderIsDirectContoursThenClustersByFirstOpenMember) {
    Document doc;
    const auto late = rect_lines(doc, 100, 0, 110, 10);  // cluster of the first open entity
    const int c1 = test::circle(doc, {0, 0}, 1);
    const int pl = test::rect_polyline(doc, 50, 0, 60, 10);
    const int joiner = test::line(doc, {60, 10}, {70, 20});  // absorbs the polyline
    const int c2 = test::circle(doc, {0, 50}, 1);
    const auto [contours, loose] = contours_of(doc);
    ASSERT_EQ(contours.size(), 4u);
    EXPECT_EQ(contours[0]->ents, (std::vector<int>{c1}));
    EXPECT_EQ(contours[1]->ents, (std::vector<int>{c2}));
    EXPECT_EQ(contours[2]->ents, late);
    EXPECT_EQ(contours[3]->ents, (std::vector<int>{pl, joiner}));
    EXPECT_TRUE(loose.empty());
    EXPECT_TRUE(analysis::build_contours(Document{}).contours.empty());
}

// Outlines meeting only in points keep a contour each, with their own ids.
TEST(Contours, OutlinesMeetingInPointsEachKeepTheirContour) {
    {  // two rectangles sharing one corner
        Document doc;
        const auto a = rect_lines(doc, 0, 0, 10, 10);
        const auto b = rect_lines(doc, 10, 10, 30, 20);
        const auto [contours, loose] = contours_of(doc);
        ASSERT_EQ(contours.size(), 2u);
        EXPECT_EQ(contours[0]->ents, b);  // the larger first
        EXPECT_NEAR(contours[0]->area(), 200.0, 1e-9);
        EXPECT_EQ(contours[1]->ents, a);
        EXPECT_NEAR(contours[1]->area(), 100.0, 1e-9);
        EXPECT_TRUE(loose.empty());
    }
    {  // two outlines joined at vertices by one line: the line goes with the nearer, first of equals
        Document doc;
        const auto a = rect_lines(doc, 0, 0, 10, 10);
        const auto b = rect_lines(doc, 30, 0, 40, 10);
        const int bridge = test::line(doc, {10, 0}, {30, 0});
        const auto [contours, loose] = contours_of(doc);
        ASSERT_EQ(contours.size(), 2u);
        EXPECT_EQ(contours[0]->ents, test::joined(a, {bridge}));
        EXPECT_EQ(contours[1]->ents, b);
        EXPECT_TRUE(loose.empty());
    }
    {  // a self-crossing outline: both lobes, each holding the polyline
        Document doc;
        const int bow =
            doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, false));
        const int side = test::line(doc, {0, 10}, {0, 0});
        const auto [contours, loose] = contours_of(doc);
        ASSERT_EQ(contours.size(), 2u);
        EXPECT_NEAR(contours[0]->area() + contours[1]->area(), 50.0, 1e-9);
        std::set<std::vector<int>> ents{contours[0]->ents, contours[1]->ents};
        EXPECT_EQ(ents, (std::set<std::vector<int>>{{bow, side}, {bow}}));
    }
    {  // the same outline as one closed polyline keeps both lobes too
        Document doc;
        const int bow =
            doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, true));
        const auto [contours, loose] = contours_of(doc);
        ASSERT_EQ(contours.size(), 2u);
        EXPECT_EQ(contours[0]->ents, (std::vector<int>{bow}));
        EXPECT_EQ(contours[1]->ents, (std::vector<int>{bow}));
        EXPECT_NEAR(contours[0]->area() + contours[1]->area(), 50.0, 1e-9);
    }
}

// A closed polyline that runs over itself is material where a cut along it
// sets material apart: a keyhole keeps its opening, whichever way round the
// opening is drawn; an outline drawn twice over itself stays one plate.
TEST(Contours, SelfTouchingClosedPolylinesByTheCut) {
    struct Case {
        const char* what;
        std::vector<Vertex> pts;
        double area;
        int interiors;
    };
    const std::vector<Case> cases{
        {"keyhole, opening against the outline",
         {{0, 30, 0}, {0, 0, 0}, {100, 0, 0}, {100, 60, 0}, {0, 60, 0}, {0, 30, 0},
          {30, 30, 0}, {30, 45, 0}, {70, 45, 0}, {70, 15, 0}, {30, 15, 0}, {30, 30, 0}},
         4800.0, 1},
        {"keyhole, opening the same way round",
         {{0, 30, 0}, {0, 0, 0}, {100, 0, 0}, {100, 60, 0}, {0, 60, 0}, {0, 30, 0},
          {30, 30, 0}, {30, 15, 0}, {70, 15, 0}, {70, 45, 0}, {30, 45, 0}, {30, 30, 0}},
         4800.0, 1},
        {"outline drawn twice",
         {{0, 0, 0}, {100, 0, 0}, {100, 60, 0}, {0, 60, 0}, {0, 0, 0}, {100, 0, 0}, {100, 60, 0}, {0, 60, 0}},
         6000.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        const int id = doc.add(make<Polyline>(c.pts, true));
        const auto [contours, loose] = contours_of(doc);
        ASSERT_EQ(contours.size(), 1u);
        EXPECT_EQ(contours[0]->ents, (std::vector<int>{id}));
        EXPECT_NEAR(contours[0]->area(), c.area, 1e-9);
        const auto polys = geosx::polygons(contours[0]->poly.get());
        ASSERT_EQ(polys.size(), 1u);
        EXPECT_EQ(static_cast<int>(polys[0].holes.size()), c.interiors);
        EXPECT_TRUE(loose.empty());
    }
}

TEST(Contours, NonFiniteEntitiesTakeNoPartAndHugeOnesBreakNothing) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    Document doc;
    const auto square = rect_lines(doc, 0, 0, 10, 10);
    test::line(doc, {0, 0}, {nan, 5});    // at a corner of the square
    test::line(doc, {10, 10}, {inf, 5});  // at another
    test::circle(doc, {nan, 0}, 3);
    doc.add(make<Arc>(Pt{0, 0}, inf, 0.0, 90.0));
    doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, nan}, {5, 5, 0}, {5, 0, 0}}, true));
    const int huge = test::line(doc, {1e300, 1e300}, {-1e300, 1e300});
    const int huge2 = test::line(doc, {1e300, 1e300}, {1e300, -1e300});
    const int far = test::line(doc, {-1e300, 1e300}, {1e300, -1e300});
    auto [contours, loose] = contours_of(doc);
    analysis::classify(contours);
    ASSERT_GE(contours.size(), 1u);
    EXPECT_EQ(contours[0]->ents, square);
    EXPECT_NEAR(contours[0]->area(), 100.0, 1e-9);
    for (std::size_t i = 1; i < contours.size(); ++i)  // whatever the giant lines make, only they make it
        for (int id : contours[i]->ents) EXPECT_TRUE(id == huge || id == huge2 || id == far);
    for (int id : loose) EXPECT_TRUE(id == huge || id == huge2 || id == far);
}

}  // namespace
}  // namespace vm
