// The contour check: which ends are open, how they pair into gaps, the
// rings of the fill preview and the summary line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "core/analysis/check.h"
#include "core/model/dimension.h"
#include "support/analysis_fixtures.h"

namespace vm {
namespace {

using analysis::CheckResult;
using test::line;

TEST(Check, NothingToCheckWithoutCutGeometry) {
    Document doc;
    doc.add(make<Text>());
    doc.add(make<PointEnt>(Pt{1, 1}));
    const CheckResult r = analysis::check(doc);
    EXPECT_EQ(r.n_checked, 0);
    EXPECT_EQ(r.summary(), "Sprawdź kontury: brak geometrii do sprawdzenia.");
}

TEST(Check, ClosedRectangleIsOkWithOneRing) {
    Document doc;
    test::rect_polyline(doc, 0, 0, 100, 50);
    const CheckResult r = analysis::check(doc);
    EXPECT_TRUE(r.open_ends.empty());
    EXPECT_EQ(r.rings.size(), 1u);
    EXPECT_EQ(r.rings[0].front().x, r.rings[0].back().x);
    EXPECT_EQ(r.summary(), "Sprawdź kontury: OK — wszystkie kontury zamknięte (1), brak otwartych końców.");
}

TEST(Check, CornerOpenedHalfAMillimetre) {
    Document doc;
    const std::vector<int> ids{line(doc, {0, 0}, {99.5, 0}), line(doc, {100, 0}, {100, 50}),
                               line(doc, {100, 50}, {0, 50}), line(doc, {0, 50}, {0, 0})};
    const CheckResult r = analysis::check(doc);
    ASSERT_EQ(r.open_ends.size(), 2u);
    EXPECT_EQ(r.open_ends[0].eid, ids[0]);  // (99.5, 0), the first line's second end
    EXPECT_EQ(r.open_ends[1].eid, ids[1]);  // (100, 0)
    EXPECT_DOUBLE_EQ(*r.open_ends[0].gap, 0.5);
    EXPECT_EQ(r.open_ends[0].other->x, 100.0);
    EXPECT_EQ(r.open_ends[1].other->x, 99.5);
    EXPECT_EQ(r.gaps(), std::vector<double>{0.5});
    EXPECT_EQ(r.open_ids(), (std::vector<int>{ids[0], ids[1]}));
    EXPECT_EQ(r.summary(),
              "Sprawdź kontury: otwarte końce: 2 w 2 obiektach · przerwy: 1 (0,5 mm) · zamkniętych konturów: 0. "
              "Czerwone kółka = otwarte końce (obiekty zaznaczone).");
}

struct LoneLine {
    double length;
    double near;
    std::string summary;
};

class LoneLineCheck : public ::testing::TestWithParam<LoneLine> {};

TEST_P(LoneLineCheck, EndsPairWithinTheSearchDistanceAndTheSummaryNamesIt) {
    Document doc;
    line(doc, {0, 0}, {GetParam().length, 0});
    analysis::CheckOptions opt;
    opt.near = GetParam().near;
    EXPECT_EQ(analysis::check(doc, opt).summary(), GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Check, LoneLineCheck,
    ::testing::Values(
        LoneLine{3, 5,
                 "Sprawdź kontury: otwarte końce: 2 w 1 obiektach · przerwy: 1 (3 mm) · zamkniętych konturów: 0. "
                 "Czerwone kółka = otwarte końce (obiekty zaznaczone)."},
        LoneLine{10, 5,
                 "Sprawdź kontury: otwarte końce: 2 w 1 obiektach · bez pary w 5 mm: 2 · zamkniętych konturów: 0. "
                 "Czerwone kółka = otwarte końce (obiekty zaznaczone)."},
        // the distance actually searched is the one named
        LoneLine{10, 2.5,
                 "Sprawdź kontury: otwarte końce: 2 w 1 obiektach · bez pary w 2,5 mm: 2 · zamkniętych konturów: 0. "
                 "Czerwone kółka = otwarte końce (obiekty zaznaczone)."},
        LoneLine{10, 12,
                 "Sprawdź kontury: otwarte końce: 2 w 1 obiektach · przerwy: 1 (10 mm) · zamkniętych konturów: 0. "
                 "Czerwone kółka = otwarte końce (obiekty zaznaczone)."}));

// An end on a piece of a long polyline, far along it and between bulged
// pieces, is joined there; an end a little off it stays open. The pieces of
// a long polyline are asked by runs, and every run of it counts.
TEST(Check, AnEndOnAPieceFarAlongALongPolylineIsJoined) {
    std::vector<Vertex> v;
    for (int i = 0; i <= 200; ++i) v.push_back({i * 5.0, (i % 2) * 5.0, i % 7 == 3 ? 0.3 : 0.0});
    const Pt on{140 * 5.0 + 2.5, 2.5};  // the middle of the straight piece 140 -> 141
    struct Case {
        Pt end;
        bool open;
    };
    for (const Case& c : {Case{on, false}, Case{{on.x, on.y + 0.5}, true}}) {
        Document doc;
        doc.add(make<Polyline>(v, false));
        line(doc, {on.x, -100}, c.end);
        const CheckResult r = analysis::check(doc);
        const bool open = std::any_of(r.open_ends.begin(), r.open_ends.end(), [&](const analysis::OpenEnd& e) {
            return std::abs(e.pt.x - c.end.x) < 1e-9 && std::abs(e.pt.y - c.end.y) < 1e-9;
        });
        EXPECT_EQ(open, c.open) << c.end.y;
        EXPECT_EQ(r.open_ends.size(), c.open ? 4u : 3u);  // the polyline's two ends and the line's far one
    }
}

TEST(Check, GapsRangeFromSmallestToLargestOncePerPair) {
    Document doc;
    line(doc, {0, 0}, {0, 100});
    line(doc, {0, 101.25}, {0, 200});   // gap 1.25 at y = 100
    line(doc, {50, 0}, {50, 100});
    line(doc, {50, 100.5}, {50, 200});  // gap 0.5
    const CheckResult r = analysis::check(doc, analysis::CheckOptions{analysis::JOIN_TOL, 5.0, false});
    EXPECT_EQ(r.gaps(), (std::vector<double>{0.5, 1.25}));
    EXPECT_EQ(r.n_contours, 0);
    EXPECT_TRUE(r.rings.empty());
    EXPECT_NE(r.summary().find("przerwy: 2 (0,5–1,25 mm)"), std::string::npos);
    EXPECT_NE(r.summary().find("bez pary w 5 mm: 4"), std::string::npos);
}

TEST(Check, TJunctionIsConnectedAndANearMissIsNot) {
    for (const auto& [stop, open] : std::vector<std::pair<double, bool>>{{0.0, false}, {0.02, true}}) {
        Document doc;
        test::rect_polyline(doc, 0, 0, 100, 50);
        const int stem = line(doc, {50, 25}, {50, 50 - stop});
        const CheckResult r = analysis::check(doc);
        std::vector<int> expect{stem};
        EXPECT_EQ(r.open_ids(), expect) << stop;
        EXPECT_EQ(r.open_ends.size(), open ? 2u : 1u) << stop;
    }
}

// An end exactly on a large arc, between two vertices of its 3° chords,
// lies up to r (1 − cos 1.5°) away from the chords: 0.34 mm at r = 1000.
TEST(Check, EndsOnLargeArcsAndCirclesAreTestedAgainstTheExactCurve) {
    const double r = 1000.0, a = 1.0 * std::numbers::pi / 180.0;  // 1°, between the 0° and 3° vertices
    const Pt on{r * std::cos(a), r * std::sin(a)};
    for (bool circle : {false, true}) {
        Document doc;
        if (circle) test::circle(doc, {0, 0}, r);
        else doc.add(make<Arc>(Pt{0, 0}, r, -30.0, 30.0));
        const int stem = line(doc, {0, 0}, on);
        const CheckResult r1 = analysis::check(doc);
        ASSERT_EQ(r1.open_ends.size(), circle ? 1u : 3u);
        EXPECT_EQ(r1.open_ends[circle ? 0 : 2].pt.x, 0.0);  // only the centre end of the stem is open
        EXPECT_EQ(r1.open_ends[circle ? 0 : 2].eid, stem);
    }
}

TEST(Check, ZeroLineClosedShapesAndHiddenLayersHaveNoOpenEnds) {
    Document doc;
    line(doc, {500, 500}, {500, 500});
    test::circle(doc, {0, 0}, 5);
    doc.add(make<Ellipse>(Pt{20, 0}, Pt{10, 0}, 0.5));
    doc.ensure_layer("UKRYTA").visible = false;
    auto hidden = make<Line>(Pt{100, 100}, Pt{200, 100});
    hidden->layer = "UKRYTA";
    doc.add(hidden);
    const CheckResult r = analysis::check(doc);
    EXPECT_EQ(r.n_checked, 3);
    EXPECT_TRUE(r.open_ends.empty());
    EXPECT_EQ(r.n_contours, 2);
}

TEST(Check, ContourDrawnTwiceGivesOneRing) {
    Document doc;
    test::rect_polyline(doc, 0, 0, 10, 10);
    test::rect_polyline(doc, 0, 0, 10, 10);
    test::circle(doc, {50, 50}, 3);
    EXPECT_EQ(analysis::check(doc).rings.size(), 2u);
}

TEST(Check, IdsLimitTheExaminedEntities) {
    Document doc;
    const int a = line(doc, {0, 0}, {10, 0});
    line(doc, {10, 0}, {20, 0});
    const CheckResult r = analysis::check(doc, std::set<int>{a});
    EXPECT_EQ(r.n_checked, 1);
    EXPECT_EQ(r.open_ends.size(), 2u);  // its partner is not examined
}

TEST(Check, BrokenCoordinatesAreCountedButGiveNoEnds) {
    Document doc;
    line(doc, {0, 0}, {NAN, 1});
    line(doc, {1e300, 0}, {-1e300, 0});
    const CheckResult r = analysis::check(doc);
    EXPECT_EQ(r.n_checked, 2);
    EXPECT_EQ(r.open_ends.size(), 2u);
}

}  // namespace
}  // namespace vm
