// Joining loose pieces into polylines: seeds, growth, gap closing without
// micro-segments, closing rules, attributes and every form of the summary.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "core/edit/join.h"
#include "core/model/dimension.h"

#include <nlohmann/json.hpp>

using namespace vm;

namespace {

// Entities with ids 1, 2, ... in the order given, as a selection hands them over.
struct Sel {
    std::vector<EntityPtr> owned;
    std::vector<const Entity*> ents;
    template <class T>
    T& add(std::shared_ptr<T> e) {
        e->id = static_cast<int>(owned.size()) + 1;
        owned.push_back(e);
        ents.push_back(e.get());
        return *e;
    }
    Line& line(Pt a, Pt b) { return add(make<Line>(a, b)); }
};

const Polyline& joined_poly(const join::JoinResult& r, std::size_t i = 0) {
    return static_cast<const Polyline&>(*r.adds.at(i));
}

std::vector<Pt> points(const Polyline& p) {
    std::vector<Pt> out;
    for (const Vertex& v : p.vertices) out.push_back({v.x, v.y});
    return out;
}

}  // namespace

TEST(Join, RectangleWithSmallCornerGapsClosesWithoutNewSegments) {
    Sel s;
    s.line({0, 0}, {100, 0});
    s.line({100, 0.05}, {100, 50});
    s.line({99.95, 50}, {0, 50});
    s.line({0, 49.95}, {0, 0.05});
    const join::JoinResult r = join::join(s.ents, 0.1);
    ASSERT_EQ(r.adds.size(), 1u);
    const Polyline& p = joined_poly(r);
    EXPECT_TRUE(p.closed);
    // Each start pulled to the previous end; the last end pulled to the first start.
    EXPECT_EQ(points(p), (std::vector<Pt>{{0, 0}, {100, 0}, {100, 50}, {0, 50}}));
    for (const Vertex& v : p.vertices) EXPECT_EQ(v.bulge, 0.0);
    EXPECT_EQ(r.removes, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(r.n_closed, 1);
    EXPECT_EQ(r.n_open, 0);
    EXPECT_EQ(r.n_input, 4);
    EXPECT_EQ(r.n_alone, 0);
    ASSERT_EQ(r.gaps.size(), 4u);
    for (double g : r.gaps) EXPECT_NEAR(g, 0.05, 1e-12);
    EXPECT_EQ(r.summary(0.1), "POŁĄCZ: 4 obj. → 1 polilinia (zamkniętych: 1) · domknięte przerwy: 4 (0,05–0,05 mm)");
}

TEST(Join, GapsAboveTheToleranceJoinNothing) {
    Sel s;
    s.line({0, 0}, {100, 0});
    s.line({100, 0.2}, {100, 50});
    s.line({99.8, 50}, {0, 50});
    s.line({0, 49.8}, {0, 0.2});
    const join::JoinResult r = join::join(s.ents, 0.1);
    EXPECT_TRUE(r.adds.empty());
    EXPECT_TRUE(r.removes.empty());
    EXPECT_EQ(r.n_input, 4);
    EXPECT_EQ(r.n_alone, 4);
    EXPECT_EQ(r.summary(0.1), "POŁĄCZ: nic do połączenia — 4 obj. nie styka się końcami (przerwa > 0,1 mm).");
    EXPECT_TRUE(r.to_edit(0.1).empty());
}

TEST(Join, TwoStraightSegmentsNeverClose) {
    Sel s;
    s.line({0, 0}, {10, 20});
    s.line({10, 20}, {0.05, 0});
    const join::JoinResult r = join::join(s.ents, 0.1);
    ASSERT_EQ(r.adds.size(), 1u);
    EXPECT_FALSE(joined_poly(r).closed);
    EXPECT_EQ(points(joined_poly(r)), (std::vector<Pt>{{0, 0}, {10, 20}, {0.05, 0}}));
    EXPECT_TRUE(r.gaps.empty());
    EXPECT_EQ(r.summary(0.1), "POŁĄCZ: 2 obj. → 1 polilinia (otwartych: 1)");
}

TEST(Join, HalfCirclesAcrossGapsKeepExactBulgesWithStraightBridges) {
    Sel s;
    s.add(make<Arc>(Pt{0, 0}, 10.0, 0.0, 180.0));      // (10,0) -> (-10,0)
    s.add(make<Arc>(Pt{0, -0.05}, 10.0, 180.0, 0.0));  // (-10,-0.05) -> (10,-0.05)
    const join::JoinResult r = join::join(s.ents, 0.1);
    ASSERT_EQ(r.adds.size(), 1u);
    const Polyline& p = joined_poly(r);
    EXPECT_TRUE(p.closed);
    ASSERT_EQ(p.vertices.size(), 4u);
    EXPECT_NEAR(p.vertices[0].bulge, 1.0, 1e-12);
    EXPECT_EQ(p.vertices[1].bulge, 0.0);  // the bridge at the first joint
    EXPECT_NEAR(p.vertices[2].bulge, 1.0, 1e-12);
    EXPECT_EQ(p.vertices[3].bulge, 0.0);  // the closing segment is the second bridge
    EXPECT_NEAR(p.vertices[0].x, 10, 1e-12);
    EXPECT_NEAR(p.vertices[1].x, -10, 1e-12);
    EXPECT_NEAR(p.vertices[2].y, -0.05, 1e-12);
    EXPECT_NEAR(p.vertices[3].x, 10, 1e-12);
    EXPECT_NEAR(p.vertices[3].y, -0.05, 1e-12);
    EXPECT_EQ(r.summary(0.1), "POŁĄCZ: 2 obj. → 1 polilinia (zamkniętych: 1) · domknięte przerwy: 2 (0,05–0,05 mm)");

    // Met by its end, the second arc is reversed: bulge -1.
    Sel t;
    t.add(make<Arc>(Pt{0, 0}, 10.0, 0.0, 180.0));       // (10,0) -> (-10,0) over the top
    t.add(make<Arc>(Pt{-20.05, 0}, 10.0, 180.0, 0.0));  // (-30.05,0) -> (-10.05,0) below
    const join::JoinResult q = join::join(t.ents, 0.1);
    ASSERT_EQ(q.adds.size(), 1u);
    EXPECT_FALSE(joined_poly(q).closed);
    ASSERT_EQ(joined_poly(q).vertices.size(), 4u);
    EXPECT_NEAR(joined_poly(q).vertices[0].bulge, 1.0, 1e-12);
    EXPECT_EQ(joined_poly(q).vertices[1].bulge, 0.0);
    EXPECT_NEAR(joined_poly(q).vertices[2].bulge, -1.0, 1e-12);
    EXPECT_NEAR(joined_poly(q).vertices[3].x, -30.05, 1e-12);
}

// What meets across a gap above SNAP: a straight segment moves, arcs never
// do; two arcs get a bridge. Below SNAP even an arc's start moves.
TEST(Join, GapClosingByKindOfTheMeetingSegments) {
    struct Case {
        const char* name;
        bool first_arc;
        bool second_arc;
        double gap;
        std::size_t vertices;  // of the open polyline
        Pt joint;              // the vertex where the second piece starts
    };
    // First piece ends at (10, 0); the second starts at (10 + gap, 0).
    const Case cases[] = {
        {"line-line", false, false, 0.05, 3, {10, 0}},
        {"line-arc", false, true, 0.05, 3, {10.05, 0}},  // the line's end moves to the arc
        {"arc-line", true, false, 0.05, 3, {10, 0}},     // the line's start moves to the arc
        {"arc-arc", true, true, 0.05, 4, {10.05, 0}},    // a bridge from (10,0)
        {"arc-arc snapped", true, true, 0.005, 3, {10, 0}},
    };
    for (const Case& c : cases) {
        Sel s;
        if (c.first_arc)
            s.add(make<Arc>(Pt{5, 0}, 5.0, 180.0, 0.0));  // (0,0) -> (10,0) below
        else
            s.line({0, 0}, {10, 0});
        const double x = 10 + c.gap;
        if (c.second_arc)
            s.add(make<Arc>(Pt{x + 5, 0}, 5.0, 180.0, 0.0));
        else
            s.line({x, 0}, {x + 10, 0});
        const join::JoinResult r = join::join(s.ents, 0.1);
        ASSERT_EQ(r.adds.size(), 1u) << c.name;
        const Polyline& p = joined_poly(r);
        ASSERT_EQ(p.vertices.size(), c.vertices) << c.name;
        const Vertex& j = p.vertices[c.vertices == 4 ? 2 : 1];
        EXPECT_NEAR(j.x, c.joint.x, 1e-12) << c.name;
        EXPECT_NEAR(j.y, c.joint.y, 1e-12) << c.name;
        if (c.second_arc) {
            EXPECT_NEAR(std::fabs(j.bulge), 1.0, 1e-12) << c.name;
        }
        EXPECT_EQ(r.gaps.size(), c.gap > join::SNAP ? 1u : 0u) << c.name;
    }
}

TEST(Join, ThreeLinesMeetingAtOnePointJoinTheFirstTwo) {
    Sel s;
    s.line({0, 0}, {-10, 5});
    s.line({0, 0}, {10, 5});
    s.line({0, 0}, {0, -10});
    const join::JoinResult r = join::join(s.ents, 0.1);
    ASSERT_EQ(r.adds.size(), 1u);
    EXPECT_EQ(r.removes, (std::vector<int>{1, 2}));
    // The seed keeps its direction: the second line comes first, reversed.
    EXPECT_EQ(points(joined_poly(r)), (std::vector<Pt>{{10, 5}, {0, 0}, {-10, 5}}));
    EXPECT_EQ(r.n_alone, 1);
    EXPECT_EQ(r.summary(0.1), "POŁĄCZ: 2 obj. → 1 polilinia (otwartych: 1) · bez pary: 1");
}

TEST(Join, ChainGrowsFromAFreeEndAndTakesTheSeedsAttributes) {
    Sel s;
    Line& a = s.line({10, 0}, {20, 0});
    Line& b = s.line({0, 0}, {10, 0});
    Line& c = s.line({30, 0}, {20, 0});
    a.layer = "A";
    b.layer = "B";
    b.color = 3;
    b.linetype = "DASHED";
    c.layer = "C";
    const join::JoinResult r = join::join(s.ents, 0.1);
    ASSERT_EQ(r.adds.size(), 1u);
    EXPECT_EQ(points(joined_poly(r)), (std::vector<Pt>{{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    EXPECT_EQ(r.removes, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(joined_poly(r).layer, "B");
    EXPECT_EQ(joined_poly(r).color, colors::Color(3));
    EXPECT_EQ(joined_poly(r).linetype, std::optional<std::string>("DASHED"));
    EXPECT_EQ(joined_poly(r).id, -1);
}

// Among ends equally near the first found wins: the nine cells column by
// column from the left, each column from the bottom up; a nearer end wins
// over an earlier one.
TEST(Join, NearestEndAndTheScanOrderOfEquallyNearEnds) {
    struct Case {
        const char* name;
        Pt first;    // start of the piece given second
        Pt second;   // start of the piece given third
        int joined;  // id joined to the seed
    };
    const Case cases[] = {
        {"left column first", {0.05, 0}, {-0.05, 0}, 3},
        {"bottom first", {0, 0.05}, {0, -0.05}, 3},
        {"same cell: entry order", {0.02, 0.03}, {0.03, 0.02}, 2},
        {"nearer wins", {-0.06, 0}, {0.02, 0}, 3},
    };
    for (const Case& c : cases) {
        Sel s;
        s.line({-10, 0}, {0, 0});  // the seed: earliest of equal degree
        s.line(c.first, {c.first.x, 20});
        s.line(c.second, {c.second.x, -20});
        // The two candidates see each other too: every piece has degree 2.
        const join::JoinResult r = join::join(s.ents, 0.2);
        ASSERT_EQ(r.adds.size(), 1u) << c.name;
        EXPECT_EQ(r.removes, (std::vector<int>{1, c.joined})) << c.name;
        EXPECT_EQ(r.n_alone, 1) << c.name;
    }
}

// Many ends at one point are one group of the grid: copies of one line
// (fewer ends met, seeded first) chain back and forth into a closed
// polyline, a star of lines from one point pairs them in input order (all
// ends there are equally near), and lines of zero length are no pieces.
TEST(Join, ManyEndsAtOnePointPairInInputOrder) {
    Sel s;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        s.line({5, 5}, {5 + 1000 * std::cos(a), 5 + 1000 * std::sin(a)});
    }
    for (int i = 0; i < 4; ++i) s.line({-100, 0}, {-90, 0});
    for (int i = 0; i < 3; ++i) s.line({-100, 0}, {-100, 0});
    const join::JoinResult r = join::join(s.ents, 0.1);
    ASSERT_EQ(r.adds.size(), static_cast<std::size_t>(n / 2 + 1));
    std::vector<int> removes{n + 1, n + 2, n + 3, n + 4};
    for (int id = 1; id <= n; ++id) removes.push_back(id);
    EXPECT_EQ(r.removes, removes);
    EXPECT_TRUE(joined_poly(r, 0).closed);
    EXPECT_EQ(points(joined_poly(r, 0)), (std::vector<Pt>{{-100, 0}, {-90, 0}, {-100, 0}, {-90, 0}}));
    for (int k = 0; k < n / 2; ++k) {
        const std::vector<Pt> p = points(joined_poly(r, k + 1));
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[1], (Pt{5, 5}));
        EXPECT_EQ(p[2], static_cast<const Line&>(*s.ents[2 * k]).p2) << k;  // the seed keeps its direction
        EXPECT_EQ(p[0], static_cast<const Line&>(*s.ents[2 * k + 1]).p2) << k;
    }
    EXPECT_EQ(r.n_open, n / 2);
    EXPECT_EQ(r.n_closed, 1);
}

TEST(Join, SkippedKindsAreCountedAfterTheFullStop) {
    Sel s;
    s.add(make<Circle>(Pt{0, 0}, 5.0));
    s.add(make<Circle>(Pt{20, 0}, 5.0));
    s.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, true));
    const join::JoinResult r = join::join(s.ents, 0.1);
    EXPECT_EQ(r.n_input, 0);
    EXPECT_EQ(r.skipped.at("okrąg"), 2);
    EXPECT_EQ(r.skipped.at("polilinia zamknięta"), 1);
    EXPECT_EQ(r.summary(0.1), "POŁĄCZ: nic do połączenia. · już zamknięte: 3");

    // Partial ellipses count with the closed kinds; joined results name them too.
    s.add(make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5, 0.0, 1.0));
    s.line({50, 0}, {60, 0});
    s.line({60, 0}, {60, 10});
    const join::JoinResult q = join::join(s.ents, 0.1);
    EXPECT_EQ(q.skipped.at("elipsa"), 1);
    EXPECT_EQ(q.summary(0.1), "POŁĄCZ: 2 obj. → 1 polilinia (otwartych: 1) · już zamknięte: 4");
}

TEST(Join, ToleranceZeroIsRaisedToSnapButShownAsGiven) {
    Sel s;
    s.line({0, 0}, {10, 0});
    s.line({10.005, 0}, {20, 0});
    s.line({50, 0}, {60, 0});
    s.line({70, 0}, {80, 0});
    const join::JoinResult r = join::join(s.ents, 0.0);
    ASSERT_EQ(r.adds.size(), 1u);
    EXPECT_EQ(points(joined_poly(r)), (std::vector<Pt>{{0, 0}, {10, 0}, {20, 0}}));
    EXPECT_TRUE(r.gaps.empty());  // within SNAP: no gap to report
    EXPECT_EQ(r.summary(0.0), "POŁĄCZ: 2 obj. → 1 polilinia (otwartych: 1) · bez pary: 2");

    Sel t;
    t.line({0, 0}, {10, 0});
    t.line({10.02, 0}, {20, 0});
    EXPECT_EQ(join::join(t.ents, 0.0).summary(0.0),
              "POŁĄCZ: nic do połączenia — 2 obj. nie styka się końcami (przerwa > 0 mm).");
    EXPECT_EQ(join::join(t.ents, -5.0).adds.size(), 0u);
    EXPECT_EQ(join::join(t.ents, 0.0201).adds.size(), 1u);
}

TEST(Join, AnOpenPolylineWhoseEndsMeetClosesAlone) {
    Sel s;
    s.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 0.5}, {10, 10, 0}, {0, 0.05, 0}}, false));
    const join::JoinResult r = join::join(s.ents, 0.1);
    ASSERT_EQ(r.adds.size(), 1u);
    EXPECT_TRUE(joined_poly(r).closed);
    // The closing segment is straight: its end moved to the start, no extra vertex.
    EXPECT_EQ(points(joined_poly(r)), (std::vector<Pt>{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(joined_poly(r).vertices[1].bulge, 0.5);
    EXPECT_EQ(r.removes, (std::vector<int>{1}));
    EXPECT_EQ(r.summary(0.1), "POŁĄCZ: 1 obj. → 1 polilinia (zamkniętych: 1) · domknięte przerwy: 1 (0,05 mm)");

    // A closing gap between an arc end and a straight first segment moves the first start.
    Sel t;
    t.add(make<Polyline>(std::vector<Vertex>{{0, 0.05, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 1}, {0, 0, 0}}, false));
    const join::JoinResult q = join::join(t.ents, 0.1);
    ASSERT_EQ(q.adds.size(), 1u);
    EXPECT_TRUE(joined_poly(q).closed);
    ASSERT_EQ(joined_poly(q).vertices.size(), 4u);
    EXPECT_EQ(joined_poly(q).vertices[0].x, 0.0);
    EXPECT_EQ(joined_poly(q).vertices[0].y, 0.0);
    EXPECT_EQ(joined_poly(q).vertices[3].bulge, 1.0);

    // A single line or arc meeting nothing stays as it is.
    Sel u;
    u.line({0, 0}, {10, 0});
    u.add(make<Arc>(Pt{50, 50}, 5.0, 30.0, 30.0));  // a whole circle as an arc: one segment
    const join::JoinResult w = join::join(u.ents, 0.1);
    EXPECT_TRUE(w.adds.empty());
    EXPECT_EQ(w.n_alone, 2);
}

TEST(Join, PiecesAndWhatIsNotOne) {
    auto pl = make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {0, 0, 0.3}, {10, 0, -0.5}, {10, 10, 0}}, false);
    const std::optional<join::Piece> p = join::segments_of(*pl);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 2u);  // the zero-length first segment is left out
    EXPECT_EQ((*p)[0].bulge, 0.3);
    EXPECT_EQ((*p)[1].p2, (Pt{10, 10}));

    const join::Piece r = join::reverse(*p);
    EXPECT_EQ(r[0].p1, (Pt{10, 10}));
    EXPECT_EQ(r[0].p2, (Pt{10, 0}));
    EXPECT_EQ(r[0].bulge, 0.5);
    EXPECT_EQ(r[1].bulge, -0.3);

    Arc quarter({0, 0}, 10.0, 0.0, 90.0);
    EXPECT_NEAR(join::arc_bulge(quarter), std::tan(std::numbers::pi / 8), 1e-15);
    Arc whole({0, 0}, 10.0, 45.0, 45.0);
    EXPECT_GT(join::arc_bulge(whole), 1e15);  // sweep 360: tan(90°)

    Text text;
    Dimension dim(DimKind::Linear);
    PointEnt point({1, 1});
    Line zero({1, 1}, {1, 1});
    Arc dot({0, 0}, 1e-10, 0.0, 90.0);
    Polyline one({{0, 0, 0}}, false);
    Polyline dots({{0, 0, 0}, {0, 0, 0}}, false);
    Line broken({0, 0}, {std::numeric_limits<double>::quiet_NaN(), 1});
    for (const Entity* e :
         std::initializer_list<const Entity*>{&text, &dim, &point, &zero, &dot, &one, &dots, &broken}) {
        EXPECT_FALSE(join::segments_of(*e)) << e->type();
        EXPECT_FALSE(join::skip_kind(*e)) << e->type();
    }
    Polyline closed_one({{0, 0, 0}}, true);
    EXPECT_EQ(join::skip_kind(closed_one), std::optional<std::string_view>("polilinia zamknięta"));
    EXPECT_EQ(join::skip_kind(Ellipse()), std::optional<std::string_view>("elipsa"));

    // Ignored entities are neither pieces nor skipped in the report.
    Sel s;
    s.add(make<Text>());
    s.add(make<Line>(Pt{3, 3}, Pt{3, 3}));
    s.add(make<PointEnt>(Pt{0, 0}));
    EXPECT_EQ(join::join(s.ents).summary(0.1), "POŁĄCZ: nic do połączenia.");
}

TEST(Join, PolishCountForms) {
    struct Case {
        long long n;
        std::string_view word;
    };
    const Case cases[] = {{1, "polilinia"},  {2, "polilinie"},   {3, "polilinie"},  {4, "polilinie"},
                          {22, "polilinie"}, {5, "polilinii"},   {12, "polilinii"}, {13, "polilinii"},
                          {14, "polilinii"}, {25, "polilinii"},  {0, "polilinii"},  {11, "polilinii"},
                          {21, "polilinii"}, {112, "polilinii"}, {102, "polilinie"}};
    for (const Case& c : cases) EXPECT_EQ(join::plural(c.n, "polilinia", "polilinie", "polilinii"), c.word) << c.n;

    // Several polylines, closed and open, in one report.
    Sel s;
    for (int i = 0; i < 5; ++i) {
        const double x = 100.0 * i;
        s.line({x, 0}, {x + 10, 0});
        s.line({x + 10, 0}, {x + 10, 10});
        if (i < 3) s.line({x + 10, 10}, {x, 0});
    }
    const join::JoinResult r = join::join(s.ents, 0.1);
    EXPECT_EQ(r.summary(0.1), "POŁĄCZ: 13 obj. → 5 polilinii (zamkniętych: 3, otwartych: 2)");
}

TEST(Join, NumbersOfTheReport) {
    EXPECT_EQ(join::fmt_mm(0.05), "0,05");
    EXPECT_EQ(join::fmt_mm(0.1), "0,1");
    EXPECT_EQ(join::fmt_mm(2.0), "2");
    EXPECT_EQ(join::fmt_mm(0.0504), "0,05");
    EXPECT_EQ(join::fmt_mm(0.0996), "0,1");

    Sel s;
    s.line({0, 0}, {10, 0});
    s.line({10.03, 0}, {20, 0});
    s.line({20.07, 0}, {30, 0});
    EXPECT_EQ(join::join(s.ents, 0.5).summary(0.5),
              "POŁĄCZ: 3 obj. → 1 polilinia (otwartych: 1) · domknięte przerwy: 2 (0,03–0,07 mm)");
}

TEST(Join, EditRemovesTheSourcesAndAddsCopies) {
    Sel s;
    s.line({0, 0}, {10, 0});
    s.line({10, 0}, {10, 10});
    const join::JoinResult r = join::join(s.ents, 0.1);
    const Edit ed = r.to_edit(0.1);
    EXPECT_EQ(ed.removes, (std::vector<int>{1, 2}));
    ASSERT_EQ(ed.adds.size(), 1u);
    EXPECT_NE(ed.adds[0].get(), r.adds[0].get());
    EXPECT_EQ(ed.adds[0]->state_json(), r.adds[0]->state_json());
    EXPECT_EQ(ed.msg, r.summary(0.1));
}

TEST(Join, BrokenNumbersJoinNothingAndNeverFail) {
    Sel s;
    const double inf = std::numeric_limits<double>::infinity();
    s.line({0, 0}, {inf, 0});
    s.line({1e300, 1e300}, {-1e300, 1e300});
    s.line({-1e300, 1e300}, {0, 0});
    const join::JoinResult r = join::join(s.ents, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(r.n_input, 2);
    EXPECT_EQ(r.adds.size(), 1u);
}

// Random outlines anywhere (negative coordinates, ends on cell borders),
// their sides shuffled, some drawn backwards, the joints opened by less than
// the tolerance: every outline comes back closed, each side used once.
TEST(Join, ShuffledOutlinesAllCloseWithEverySideUsedOnce) {
    std::uint64_t seed = 12345;
    auto rnd = [&seed](double a, double b) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return a + (b - a) * static_cast<double>(seed >> 11) * (1.0 / 9007199254740992.0);
    };
    for (const double tol : {0.1, 0.5, 0.01}) {
        Sel s;
        std::vector<std::size_t> sides;
        for (int k = 0; k < 300; ++k) {
            const Pt o{std::floor(rnd(-50, 50)) * 40.0, std::floor(rnd(-50, 50)) * 40.0 + (k % 7 == 0 ? 0.0 : tol)};
            const int n = 3 + static_cast<int>(rnd(0, 6));
            std::vector<Pt> v;
            for (int i = 0; i < n; ++i) {
                const double a = 2 * std::numbers::pi * (i + rnd(0.1, 0.9)) / n, r = rnd(5, 15);
                v.push_back({o.x + r * std::cos(a), o.y + r * std::sin(a)});
            }
            for (int i = 0; i < n; ++i) {
                const double d = rnd(0, tol * 0.45), t = rnd(0, 2 * std::numbers::pi);
                const Pt a{v[i].x + d * std::cos(t), v[i].y + d * std::sin(t)}, b = v[(i + 1) % n];
                s.owned.push_back(rnd(0, 1) < 0.5 ? make<Line>(a, b) : make<Line>(b, a));
            }
            sides.push_back(static_cast<std::size_t>(n));
        }
        for (std::size_t i = s.owned.size(); i > 1; --i)
            std::swap(s.owned[i - 1], s.owned[static_cast<std::size_t>(rnd(0, static_cast<double>(i)))]);
        for (std::size_t i = 0; i < s.owned.size(); ++i) {
            s.owned[i]->id = static_cast<int>(i) + 1;
            s.ents.push_back(s.owned[i].get());
        }
        const join::JoinResult r = join::join(s.ents, tol);
        EXPECT_EQ(r.n_closed, 300) << tol;
        EXPECT_EQ(r.n_open, 0) << tol;
        EXPECT_EQ(r.n_alone, 0) << tol;
        std::vector<int> ids = r.removes;
        std::sort(ids.begin(), ids.end());
        ASSERT_EQ(ids.size(), s.owned.size()) << tol;
        for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<int>(i) + 1) << tol;
        std::multiset<std::size_t> want(sides.begin(), sides.end()), got;
        for (const EntityPtr& e : r.adds) got.insert(static_cast<const Polyline&>(*e).vertices.size());
        EXPECT_EQ(got, want) << tol;
    }
}
