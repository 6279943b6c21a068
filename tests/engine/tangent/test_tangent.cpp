// Tangent lines and the belt: the picked piece, the tangent points from a
// point and between circles, which solution the clicks choose, lengthening
// arcs, the belt outline, every message and number format; the drawing is
// never changed by the constructions themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/document.h"
#include "engine/tangent/tangent.h"
#include "support/docdump.h"
#include "support/edit_error.h"

using namespace vm;
using namespace vm::tangent;

namespace {

constexpr double PI = std::numbers::pi;
const double S3 = 10 * std::sqrt(3.0) / 2;  // 8.660...

using vm::test::error_of;

void expect_pt(Pt got, Pt want, double tol = 1e-9) {
    EXPECT_NEAR(got.x, want.x, tol) << got.x << "," << got.y;
    EXPECT_NEAR(got.y, want.y, tol) << got.x << "," << got.y;
}

const Line& line(const Edit& ed) {
    EXPECT_EQ(ed.adds.size(), 1u);
    EXPECT_EQ(ed.adds.at(0)->kind(), Kind::Line);
    return static_cast<const Line&>(*ed.adds.at(0));
}

void expect_line(const Edit& ed, Pt a, Pt b, double tol = 1e-9) {
    expect_pt(line(ed).p1, a, tol);
    expect_pt(line(ed).p2, b, tol);
}

Curve at(const Document& doc, int id, Pt p) {
    const std::optional<Curve> cv = curve_at(doc.entities.get(id), p);
    EXPECT_TRUE(cv) << id;
    return cv.value_or(Curve{});
}

const Arc& changed_arc(const Edit& ed, int id) {
    for (const auto& [k, st] : ed.changes)
        if (k == id) return static_cast<const Arc&>(*st);
    ADD_FAILURE() << "no change of " << id;
    static const Arc none;
    return none;
}

}  // namespace

TEST(Tangent, PickedPiece) {
    Document doc;
    const int l = doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    const int c = doc.add(make<Circle>(Pt{0, 0}, 10.0));
    const int a = doc.add(make<Arc>(Pt{0, 0}, 10.0, 90.0, 180.0));
    const int pl = doc.add(make<Polyline>(
        std::vector<Vertex>{{0, -10, 0}, {60, -10, 1}, {60, 10, 0}, {0, 10, 1}, {0, -10, 0}, {0, -10, 0}}, false));
    const int el = doc.add(make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5));

    Curve cv = at(doc, l, {4, 3});
    EXPECT_EQ(cv.kind, CurveKind::Line);
    EXPECT_EQ(cv.eid, l);
    EXPECT_EQ(cv.a, (Pt{0, 0}));
    EXPECT_EQ(cv.b, (Pt{10, 0}));
    EXPECT_FALSE(cv.whole);

    cv = at(doc, c, {3, 3});
    EXPECT_EQ(cv.kind, CurveKind::Circle);
    EXPECT_EQ(cv.r, 10);
    EXPECT_FALSE(cv.a0);
    EXPECT_FALSE(cv.a1);
    EXPECT_TRUE(cv.whole);

    cv = at(doc, a, {-5, 5});
    EXPECT_EQ(cv.a0, 90.0);
    EXPECT_EQ(cv.a1, 180.0);
    EXPECT_TRUE(cv.whole);
    EXPECT_TRUE(cv.on({-1, 1}));
    EXPECT_FALSE(cv.on({1, -1}));

    // Polyline pieces: the right half circle (turned counter-clockwise), the
    // top side; the last point twice gives no piece.
    cv = at(doc, pl, {71, 0});
    EXPECT_EQ(cv.kind, CurveKind::Circle);
    expect_pt(cv.c, {60, 0});
    EXPECT_NEAR(*cv.a0, 270, 1e-9);
    EXPECT_NEAR(*cv.a1, 90, 1e-9);
    EXPECT_FALSE(cv.whole);
    cv = at(doc, pl, {30, 12});
    EXPECT_EQ(cv.kind, CurveKind::Line);
    EXPECT_EQ(cv.a, (Pt{60, 10}));
    EXPECT_EQ(cv.b, (Pt{0, 10}));
    // The left half circle: at (-9, 0) nearer than the sides.
    cv = at(doc, pl, {-9, 0});
    expect_pt(cv.c, {0, 0});

    EXPECT_FALSE(curve_at(doc.entities.get(el), {10, 0}));
    EXPECT_FALSE(curve_at(nullptr, {0, 0}));
}

TEST(Tangent, DistanceToAnArcOffItsSpanIsToTheNearerEnd) {
    Document doc;
    // A quarter from (10, 0) to (0, 10), then a side to (-20, 10).
    const int p =
        doc.add(make<Polyline>(std::vector<Vertex>{{10, 0, std::tan(PI / 8)}, {0, 10, 0}, {-20, 10, 0}}, false));
    // Within the span the gap to the circle counts.
    EXPECT_EQ(at(doc, p, {7.5, 7}).kind, CurveKind::Circle);
    // (-10, 0.5) lies 0.01 from the quarter's circle but off its span: 13.8
    // from its nearer end (0, 10), while the side is 9.5 away.
    EXPECT_EQ(at(doc, p, {-10, 0.5}).kind, CurveKind::Line);
    // Below the start (10, 0): 1 from that end, 14.9 from the side.
    EXPECT_EQ(at(doc, p, {10, -1}).kind, CurveKind::Circle);
}

TEST(Tangent, PointTangents) {
    const std::array<Pt, 2> t = point_tangents({20, 0}, {0, 0}, 10);
    // +60 degrees first, then -60; exact where the numbers are.
    EXPECT_EQ(t[0].x, 5.0);
    EXPECT_NEAR(t[0].y, S3, 1e-12);
    EXPECT_EQ(t[1].x, 5.0);
    EXPECT_NEAR(t[1].y, -S3, 1e-12);
    const std::array<Pt, 2> u = point_tangents({3, 14}, {3, 4}, 5);  // from above: +30° side first
    expect_pt(u[0], {3 - 5 * std::cos(PI / 6), 4 + 2.5});
    expect_pt(u[1], {3 + 5 * std::cos(PI / 6), 4 + 2.5});
    EXPECT_EQ(error_of([] { point_tangents({10, 0}, {0, 0}, 10); }), std::string(ON_CIRCLE_MSG));
    EXPECT_EQ(error_of([] { point_tangents({10.00000005, 0}, {0, 0}, 10); }), std::string(ON_CIRCLE_MSG));
    EXPECT_EQ(error_of([] {
                  point_tangents({5, 0}, {0, 0}, 10);
              }),
              "Ten punkt leży wewnątrz okręgu — z wnętrza nie da się poprowadzić linii stycznej. Wskaż punkt na "
              "zewnątrz okręgu.");
    EXPECT_EQ(error_of([] {
                  point_tangents({10, 0}, {0, 0}, 10);
              }),
              "Ten punkt leży na samym okręgu — linia styczna musi zaczynać się poza okręgiem. Wskaż punkt na "
              "zewnątrz okręgu.");
}

TEST(Tangent, PointToCircle) {
    Document doc;
    const int c = doc.add(make<Circle>(Pt{0, 0}, 10.0));
    const auto before = test::doc_dump(doc);
    Edit ed = tan_point_circle(doc, {20, 0}, at(doc, c, {5, 9}), {5, 9});
    EXPECT_EQ(test::doc_dump(doc), before);
    EXPECT_EQ(ed.msg, "Narysowano linię styczną, długość 17,321 mm");
    expect_line(ed, {20, 0}, {5, S3});
    EXPECT_TRUE(ed.changes.empty());
    // Layer 0 alone unless attributes are handed in.
    EXPECT_EQ(line(ed).layer, "0");
    EXPECT_FALSE(line(ed).color);
    EXPECT_FALSE(line(ed).linetype);
    // Near the lower point; reversed; with attributes.
    modify::Attrs attrs{"RYSUNEK", 3, "DASHED"};
    ed = tan_point_circle(doc, {20, 0}, at(doc, c, {5, -9}), {5, -9}, false, attrs, true);
    expect_line(ed, {5, -S3}, {20, 0});
    EXPECT_EQ(line(ed).layer, "RYSUNEK");
    EXPECT_EQ(line(ed).color, 3);
    EXPECT_EQ(line(ed).linetype, "DASHED");
    // A whole number of millimetres.
    ed = tan_point_circle(doc, {0, 26}, at(doc, c, {9, 5}), {9, 5});
    EXPECT_EQ(ed.msg, "Narysowano linię styczną, długość 24 mm");
    // Refusals.
    EXPECT_EQ(error_of([&] {
                  tan_point_circle(doc, {10, 0}, at(doc, c, {5, 9}), {5, 9});
              }),
              std::string(ON_CIRCLE_MSG));
    EXPECT_EQ(error_of([&] { tan_point_circle(doc, {5, 0}, at(doc, c, {5, 9}), {5, 9}); }), std::string(INSIDE_MSG));
    EXPECT_EQ(error_of([&] { tan_point_circle(doc, {5, 0}, std::nullopt, {5, 9}); }), "Kliknij okrąg albo łuk.");
    Curve straight;
    EXPECT_EQ(error_of([&] { tan_point_circle(doc, {50, 0}, straight, {5, 9}); }), "Kliknij okrąg albo łuk.");
}

TEST(Tangent, PointToArcLengthensTheShorterWay) {
    Document doc;
    const int a = doc.add(make<Arc>(Pt{0, 0}, 10.0, 90.0, 180.0));
    const Curve cv = at(doc, a, {-5, 8});
    // Both tangent points (±60°) lie off the arc.
    EXPECT_EQ(error_of([&] {
                  tan_point_circle(doc, {20, 0}, cv, {5, 9});
              }),
              "Linia dotknęłaby łuku w miejscu, gdzie łuku już nie ma. Kliknij łuk po drugiej stronie albo włącz "
              "„Przedłuż łuk” (klawisz W) — łuk sam się wydłuży.");
    const auto before = test::doc_dump(doc);
    // The upper point: growing the start by 30° beats the end by 240°.
    Edit ed = tan_point_circle(doc, {20, 0}, cv, {5, 9}, true);
    EXPECT_EQ(test::doc_dump(doc), before);
    EXPECT_EQ(ed.msg, "Narysowano linię styczną, długość 17,321 mm  ·  łuk wydłużono do linii");
    ASSERT_EQ(ed.changes.size(), 1u);
    EXPECT_NEAR(changed_arc(ed, a).start, 60, 1e-9);
    EXPECT_EQ(changed_arc(ed, a).end, 180);
    EXPECT_EQ(changed_arc(ed, a).radius, 10);
    // The lower point (300°): the end grows by 120°, less than the start's 150°.
    ed = tan_point_circle(doc, {20, 0}, cv, {5, -9}, true);
    EXPECT_EQ(changed_arc(ed, a).start, 90);
    EXPECT_NEAR(changed_arc(ed, a).end, 300, 1e-9);
    // A point already on the arc lengthens nothing.
    ed = tan_point_circle(doc, {-20, 0}, cv, {-5, 9}, true);
    EXPECT_TRUE(ed.changes.empty());
    EXPECT_EQ(ed.msg, "Narysowano linię styczną, długość 17,321 mm");
}

TEST(Tangent, ArcOfAPolylineNeverGrows) {
    Document doc;
    // A quarter from (0, 10) to (-10, 0), counter-clockwise: 90° to 180°.
    const int p = doc.add(make<Polyline>(std::vector<Vertex>{{0, 10, std::tan(PI / 8)}, {-10, 0, 0}}, false));
    const Curve cv = at(doc, p, {-7, 7});
    EXPECT_FALSE(cv.whole);
    EXPECT_EQ(error_of([&] {
                  tan_point_circle(doc, {20, 0}, cv, {5, 9}, true);
              }),
              "Linia dotknęłaby łuku w miejscu, gdzie łuku już nie ma, a łuku będącego częścią polilinii nie da się "
              "wydłużyć. Kliknij łuk po drugiej stronie.");
    EXPECT_EQ(error_of([&] { tan_point_circle(doc, {20, 0}, cv, {5, 9}); }), std::string(OFF_ARC_MSG));
}

TEST(Tangent, CommonTangents) {
    std::vector<CommonTangent> t = circle_tangents({0, 0}, 10, {50, 0}, 10);
    ASSERT_EQ(t.size(), 4u);
    // Outer + (above), outer −, crossed +, crossed −.
    expect_pt(t[0].t1, {0, 10});
    expect_pt(t[0].t2, {50, 10});
    expect_pt(t[1].t1, {0, -10});
    expect_pt(t[1].t2, {50, -10});
    EXPECT_TRUE(t[0].outer && t[1].outer);
    EXPECT_FALSE(t[2].outer || t[3].outer);
    for (int i : {2, 3}) {
        expect_pt((t[i].t1 + t[i].t2) * 0.5, {25, 0});
        EXPECT_NEAR(geom::dist(t[i].t1, {0, 0}), 10, 1e-9);
        EXPECT_NEAR(geom::dist(t[i].t2, {50, 0}), 10, 1e-9);
    }
    EXPECT_GT(t[2].t1.y, 0);
    EXPECT_LT(t[3].t1.y, 0);
    // Touching from outside: only the two outer ones.
    t = circle_tangents({0, 0}, 10, {20, 0}, 10);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].outer && t[1].outer);
    // Overlapping: two outer ones; different radii: the outer lines meet behind the small circle.
    t = circle_tangents({0, 0}, 20, {25, 0}, 10);
    ASSERT_EQ(t.size(), 2u);
    for (const CommonTangent& k : t) {
        const Pt d = k.t2 - k.t1;
        EXPECT_NEAR((k.t1.x * d.x + k.t1.y * d.y), 0, 1e-9);  // perpendicular to the radius
    }
    EXPECT_EQ(error_of([] {
                  circle_tangents({0, 0}, 10, {5, 0}, 5);
              }),
              "Okręgi stykają się od środka — żadna osobna linia nie dotyka obu naraz.");
    EXPECT_EQ(error_of([] {
                  circle_tangents({0, 0}, 10, {1, 0}, 2);
              }),
              "Jeden okrąg leży w drugim — żadna linia nie dotyka obu naraz.");
    EXPECT_EQ(error_of([] {
                  circle_tangents({0, 0}, 10, {0, 0}, 2);
              }),
              "Okręgi mają wspólny środek (są współśrodkowe) — żadna linia nie dotyka obu naraz.");
}

TEST(Tangent, CircleToCircle) {
    Document doc;
    const int c1 = doc.add(make<Circle>(Pt{0, 0}, 10.0));
    const int c2 = doc.add(make<Circle>(Pt{50, 0}, 10.0));
    const auto before = test::doc_dump(doc);
    // The tangent whose touch points lie nearest the two clicks.
    Edit ed = tan_circle_circle(doc, at(doc, c1, {1, 9}), {1, 9}, at(doc, c2, {49, 9}), {49, 9});
    EXPECT_EQ(test::doc_dump(doc), before);
    EXPECT_EQ(ed.msg, "Narysowano linię styczną zewnętrzną, długość 50 mm");
    expect_line(ed, {0, 10}, {50, 10});
    ed = tan_circle_circle(doc, at(doc, c1, {1, -9}), {1, -9}, at(doc, c2, {49, -9}), {49, -9});
    expect_line(ed, {0, -10}, {50, -10});
    ed = tan_circle_circle(doc, at(doc, c1, {4, 9}), {4, 9}, at(doc, c2, {46, -9}), {46, -9});
    EXPECT_EQ(ed.msg, "Narysowano linię styczną krzyżową (wewnętrzną), długość 45,826 mm");
    expect_line(ed, {4, std::sqrt(84.0)}, {46, -std::sqrt(84.0)});
    EXPECT_EQ(error_of([&] {
                  tan_circle_circle(doc, at(doc, c1, {1, 9}), {1, 9}, at(doc, c1, {1, -9}), {1, -9});
              }),
              "To ten sam okrąg — kliknij drugi, inny okrąg albo łuk.");
}

TEST(Tangent, CircleToCircleOnArcs) {
    Document doc;
    // Upper halves: only the upper outer tangent touches both as they are.
    const int a1 = doc.add(make<Arc>(Pt{0, 0}, 10.0, 0.0, 180.0));
    const int a2 = doc.add(make<Arc>(Pt{50, 0}, 10.0, 0.0, 180.0));
    const Curve k1 = at(doc, a1, {0, 10}), k2 = at(doc, a2, {50, 10});
    const std::vector<CommonTangent> on = tangent_solutions(k1, k2);
    ASSERT_EQ(on.size(), 1u);
    expect_pt(on[0].t1, {0, 10});
    // Clicked low, the only usable tangent is still the upper one.
    Edit ed = tan_circle_circle(doc, k1, {0, -10}, k2, {50, -10});
    expect_line(ed, {0, 10}, {50, 10});
    EXPECT_TRUE(ed.changes.empty());
    // With lengthening the lower one is drawn and both arcs grow to it, the
    // note given once.
    ed = tan_circle_circle(doc, k1, {0, -10}, k2, {50, -10}, true);
    expect_line(ed, {0, -10}, {50, -10});
    EXPECT_EQ(ed.msg, "Narysowano linię styczną zewnętrzną, długość 50 mm  ·  łuk wydłużono do linii");
    ASSERT_EQ(ed.changes.size(), 2u);
    // 270°: the end grows by 90°, the start by 90° as well: a tie lengthens the end.
    EXPECT_NEAR(changed_arc(ed, a1).end, 270, 1e-9);
    EXPECT_EQ(changed_arc(ed, a1).start, 0);
    EXPECT_NEAR(changed_arc(ed, a2).end, 270, 1e-9);
    const int a3 = doc.add(make<Arc>(Pt{50, 0}, 10.0, 180.0, 360.0));
    const Curve k3 = at(doc, a3, {50, -10});
    // Upper half to lower half: only the crossed tangent from above to below.
    const std::vector<CommonTangent> crossed = tangent_solutions(k1, k3);
    ASSERT_EQ(crossed.size(), 1u);
    EXPECT_FALSE(crossed[0].outer);
    EXPECT_GT(crossed[0].t1.y, 0);
    // A short arc on the far side: no tangent touches both.
    const int a4 = doc.add(make<Arc>(Pt{0, 0}, 10.0, 100.0, 170.0));
    const Curve k4 = at(doc, a4, {-5, 8});
    EXPECT_EQ(error_of([&] { tan_circle_circle(doc, k4, {-5, 8}, k3, {50, -10}); }), std::string(OFF_ARC_MSG));
    EXPECT_TRUE(tangent_solutions(k4, k3).empty());
    EXPECT_EQ(error_of([&] { tangent_solutions(k1, at(doc, a1, {0, 10})); }), std::string(CONCENTRIC_MSG));
}

TEST(Tangent, CircleToLinePerpendicular) {
    Document doc;
    const int ln = doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    const int c = doc.add(make<Circle>(Pt{50, 30}, 10.0));
    const auto before = test::doc_dump(doc);
    // The radius along the line: the tangent falls straight onto it.
    Edit ed = tan_circle_line(doc, at(doc, c, {41, 30}), {41, 30}, at(doc, ln, {20, 0}), {20, 0});
    EXPECT_EQ(test::doc_dump(doc), before);
    EXPECT_EQ(ed.msg, "Narysowano linię styczną prostopadłą do wskazanej linii, długość 30 mm");
    expect_line(ed, {40, 30}, {40, 0});
    // Beyond the segment's ends: on its extension, with the note.
    const int c2 = doc.add(make<Circle>(Pt{150, 20.5}, 10.0));
    ed = tan_circle_line(doc, at(doc, c2, {161, 20}), {161, 20}, at(doc, ln, {90, 0}), {90, 0});
    EXPECT_EQ(ed.msg,
              "Narysowano linię styczną prostopadłą do wskazanej linii, długość 20,5 mm (kończy się na przedłużeniu "
              "wskazanej linii)");
    expect_line(ed, {160, 20.5}, {160, 0});
    // The circle's centre on the line's extension: no length.
    const int c3 = doc.add(make<Circle>(Pt{150, 0}, 10.0));
    EXPECT_EQ(error_of([&] {
                  tan_circle_line(doc, at(doc, c3, {160, 1}), {160, 1}, at(doc, ln, {90, 0}), {90, 0});
              }),
              "Okrąg dotyka tej linii — linia prostopadła miałaby długość zero.");
    // A picked line of zero length.
    Curve zero;
    zero.a = zero.b = {3, 3};
    EXPECT_EQ(error_of([&] {
                  tan_circle_line(doc, at(doc, c, {41, 30}), {41, 30}, zero, {3, 3});
              }),
              "Wskazana linia ma zerową długość.");
}

TEST(Tangent, CircleToLineParallel) {
    Document doc;
    const int ln = doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    const int c = doc.add(make<Circle>(Pt{50, 30}, 10.0));
    // Clicked on the lower side and near the line's end (100, 0).
    Edit ed = tan_circle_line(doc, at(doc, c, {50, 19}), {50, 19}, at(doc, ln, {95, 0}), {95, 0}, true);
    EXPECT_EQ(ed.msg, "Narysowano linię styczną równoległą, długość 50 mm, odstęp od linii 20 mm");
    expect_line(ed, {50, 20}, {100, 20});
    // The upper side, near the start: abeam (0, 0).
    ed = tan_circle_line(doc, at(doc, c, {50, 41}), {50, 41}, at(doc, ln, {5, 0}), {5, 0}, true);
    EXPECT_EQ(ed.msg, "Narysowano linię styczną równoległą, długość 50 mm, odstęp od linii 40 mm");
    expect_line(ed, {50, 40}, {0, 40});
    // The nearer end lies abeam the tangent point: the other end is used.
    const int half = doc.add(make<Line>(Pt{0, 0}, Pt{50, 0}));
    ed = tan_circle_line(doc, at(doc, c, {50, 19}), {50, 19}, at(doc, half, {49, 0}), {49, 0}, true);
    expect_line(ed, {50, 20}, {0, 20});
    // Both ends abeam it: no length.
    Curve tiny;
    tiny.a = {50, 0};
    tiny.b = {50.00000009, 0};
    EXPECT_EQ(error_of([&] {
                  tan_circle_line(doc, at(doc, c, {50, 19}), {50, 19}, tiny, {50, 0}, true);
              }),
              "Linia równoległa miałaby długość zero.");
}

TEST(Tangent, CircleToLineFromAnArc) {
    Document doc;
    const int ln = doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    // Only the upper half: the lower parallel tangent point is off it.
    const int a = doc.add(make<Arc>(Pt{50, 30}, 10.0, 0.0, 180.0));
    Edit ed = tan_circle_line(doc, at(doc, a, {50, 39}), {50, 19}, at(doc, ln, {95, 0}), {95, 0}, true);
    expect_line(ed, {50, 40}, {100, 40});
    ed = tan_circle_line(doc, at(doc, a, {50, 39}), {50, 19}, at(doc, ln, {95, 0}), {95, 0}, true, true);
    expect_line(ed, {50, 20}, {100, 20});
    EXPECT_EQ(ed.msg,
              "Narysowano linię styczną równoległą, długość 50 mm, odstęp od linii 20 mm  ·  łuk wydłużono do "
              "linii");
    // 270°: the end grows by 90°, the start by 90°: the end.
    EXPECT_NEAR(changed_arc(ed, a).end, 270, 1e-9);
}

TEST(Tangent, Belt) {
    std::array<Vertex, 4> v = belt_vertices({0, 0}, 10, {50, 0}, 10);
    EXPECT_EQ(v[0], (Vertex{0, -10, 0}));
    EXPECT_EQ(v[1], (Vertex{50, -10, 1}));
    EXPECT_EQ(v[2], (Vertex{50, 10, 0}));
    EXPECT_EQ(v[3], (Vertex{0, 10, 1}));
    // Unequal circles: more than a half turn around the larger one.
    v = belt_vertices({0, 0}, 20, {50, 0}, 10);
    EXPECT_LT(v[1].bulge, 1.0);
    EXPECT_GT(v[3].bulge, 1.0);
    const double beta = std::acos(10.0 / 50);
    EXPECT_NEAR(v[1].bulge, std::tan(2 * beta / 4), 1e-12);
    EXPECT_NEAR(v[3].bulge, std::tan((2 * PI - 2 * beta) / 4), 1e-12);
    expect_pt({v[0].x, v[0].y}, {20 * std::cos(-beta), 20 * std::sin(-beta)});
    expect_pt({v[1].x, v[1].y}, {50 + 10 * std::cos(-beta), 10 * std::sin(-beta)});
    // Overlapping circles: still their hull.
    EXPECT_NO_THROW(belt_vertices({0, 0}, 10, {15, 0}, 10));
    for (const auto& [r2, c2] : {std::pair{5.0, Pt{5, 0}}, std::pair{2.0, Pt{1, 0}}, std::pair{2.0, Pt{0, 0}}})
        EXPECT_EQ(error_of([&] {
                      belt_vertices({0, 0}, 10, c2, r2);
                  }),
                  "Nie da się zrobić pasa: jeden okrąg leży w drugim.");
}

TEST(Tangent, BeltReplacesTwoCircles) {
    Document doc;
    EntityPtr first = make<Circle>(Pt{0, 0}, 10.0);
    first->layer = "KONTUR";
    first->color = 2;
    first->linetype = "DASHED";
    const int c1 = doc.add(first);
    const int c2 = doc.add(make<Arc>(Pt{50, 0}, 10.0, 45.0, 135.0));  // an arc counts whole
    const auto before = test::doc_dump(doc);
    Edit ed = tan_circle_circle(doc, at(doc, c1, {0, 10}), {0, 10}, at(doc, c2, {50, 10}), {50, 10}, true, true,
                                modify::Attrs{"INNA", 5, std::nullopt});
    EXPECT_EQ(test::doc_dump(doc), before);
    EXPECT_EQ(ed.msg,
              "Gotowe: jeden zamknięty kształt (pas) — 2 linie po 50 mm i łuki R10 / R10, odległość środków 50 mm");
    EXPECT_EQ(ed.removes, (std::vector<int>{c1, c2}));
    EXPECT_TRUE(ed.changes.empty());  // extend is ignored
    ASSERT_EQ(ed.adds.size(), 1u);
    ASSERT_EQ(ed.adds[0]->kind(), Kind::Polyline);
    const auto& pl = static_cast<const Polyline&>(*ed.adds[0]);
    EXPECT_TRUE(pl.closed);
    EXPECT_EQ(pl.vertices, (std::vector<Vertex>{{0, -10, 0}, {50, -10, 1}, {50, 10, 0}, {0, 10, 1}}));
    // The first circle's attributes, not the ones handed in.
    EXPECT_EQ(pl.layer, "KONTUR");
    EXPECT_EQ(pl.color, 2);
    EXPECT_EQ(pl.linetype, "DASHED");
    // Numbers with decimals.
    const int c3 = doc.add(make<Circle>(Pt{0, 30}, 2.5));
    ed = tan_circle_circle(doc, at(doc, c3, {0, 32}), {0, 32}, at(doc, c1, {0, 9}), {0, 9}, false, true);
    // The tangent: the root of 30² - 7,5².
    EXPECT_EQ(
        ed.msg,
        "Gotowe: jeden zamknięty kształt (pas) — 2 linie po 29,047 mm i łuki R2,5 / R10, odległość środków 30 mm");
}

TEST(Tangent, BeltRefusals) {
    Document doc;
    const int c1 = doc.add(make<Circle>(Pt{0, 0}, 10.0));
    const int inner = doc.add(make<Circle>(Pt{1, 0}, 2.0));
    const int slot =
        doc.add(make<Polyline>(std::vector<Vertex>{{40, -10, 0}, {60, -10, 1}, {60, 10, 0}, {40, 10, 1}}, true));
    const std::string kind =
        "„Przytnij (pas)” działa tylko na dwóch osobnych okręgach albo łukach, nie na zaokrągleniach polilinii. "
        "Wyłącz „Przytnij” (klawisz T) i spróbuj jeszcze raz.";
    EXPECT_EQ(error_of([&] {
                  tan_circle_circle(doc, at(doc, c1, {0, 10}), {0, 10}, at(doc, slot, {70, 0}), {70, 0}, false, true);
              }),
              kind);
    // Both ends of one slot: one entity.
    EXPECT_EQ(error_of([&] {
                  tan_circle_circle(doc, at(doc, slot, {30, 0}), {30, 0}, at(doc, slot, {70, 0}), {70, 0}, false, true);
              }),
              kind);
    EXPECT_EQ(error_of([&] {
                  tan_circle_circle(doc, at(doc, c1, {0, 10}), {0, 10}, at(doc, inner, {3, 0}), {3, 0}, false, true);
              }),
              "Nie da się zrobić pasa: jeden okrąg leży w drugim.");
    // The same circle is refused before the belt is looked at.
    EXPECT_EQ(error_of([&] {
                  tan_circle_circle(doc, at(doc, c1, {0, 10}), {0, 10}, at(doc, c1, {0, -10}), {0, -10}, false, true);
              }),
              std::string(SAME_CIRCLE_MSG));
    // Without the belt, nested circles have no tangent.
    EXPECT_EQ(error_of([&] {
                  tan_circle_circle(doc, at(doc, c1, {0, 10}), {0, 10}, at(doc, inner, {3, 0}), {3, 0});
              }),
              std::string(NESTED_MSG));
}
