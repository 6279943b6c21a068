// Centre marks and centre lines: the crosses and what counts as marked
// already, the centre of each kind of object, the mid-line and the bisector
// with their ends, descriptions and every refusal; the drawing is never
// changed by the operations themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/document.h"
#include "engine/cadtools/centermark.h"
#include "support/docdump.h"
#include "support/edit_error.h"

using namespace vm;
using namespace vm::cadtools;

namespace {

constexpr double PI = std::numbers::pi;
const std::string NOTE = "  (warstwa OSIE, linia osiowa — nie trafia do cięcia)";

using vm::test::error_of;

const Line& line(const EntityPtr& e) {
    EXPECT_EQ(e->kind(), Kind::Line);
    return static_cast<const Line&>(*e);
}

void expect_pt(Pt got, Pt want, double tol = 1e-9) {
    EXPECT_NEAR(got.x, want.x, tol) << got.x << "," << got.y;
    EXPECT_NEAR(got.y, want.y, tol) << got.x << "," << got.y;
}

void expect_axis(const EntityPtr& e, Pt a, Pt b, double tol = 1e-9) {
    const Line& l = line(e);
    expect_pt(l.p1, a, tol);
    expect_pt(l.p2, b, tol);
    EXPECT_EQ(l.layer, "OSIE");
    EXPECT_EQ(l.linetype, "CENTER");
    EXPECT_FALSE(l.color);
}

EntityPtr slot() {
    // 60 x 20 around (30, 0): half circles around (0, 0) and (60, 0).
    return make<Polyline>(std::vector<Vertex>{{0, -10, 0}, {60, -10, 1}, {60, 10, 0}, {0, 10, 1}}, true);
}

}  // namespace

TEST(CenterMark, LinesOfACross) {
    const std::vector<EntityPtr> ls = centermark_lines({30, 25}, 8, 3);
    ASSERT_EQ(ls.size(), 2u);
    // Exactly horizontal and vertical: cos 90° leaves no trace.
    EXPECT_EQ(line(ls[0]).p1, (Pt{19, 25}));
    EXPECT_EQ(line(ls[0]).p2, (Pt{41, 25}));
    EXPECT_EQ(line(ls[1]).p1, (Pt{30, 14}));
    EXPECT_EQ(line(ls[1]).p2, (Pt{30, 36}));
    expect_axis(ls[1], {30, 14}, {30, 36});
    // Turned by 30 degrees, on a layer the caller names.
    const std::vector<EntityPtr> t = centermark_lines({0, 0}, 7, 3, 30, "PODGLAD");
    const double c = 10 * std::cos(PI / 6), s = 10 * std::sin(PI / 6);
    expect_pt(line(t[0]).p1, {-c, -s});
    expect_pt(line(t[0]).p2, {c, s});
    expect_pt(line(t[1]).p1, {s, -c});
    expect_pt(line(t[1]).p2, {-s, c});
    EXPECT_EQ(t[0]->layer, "PODGLAD");
}

TEST(CenterMark, CircleArcAndMessage) {
    Document doc;
    const int c = doc.add(make<Circle>(Pt{30, 25}, 8.0));
    const int a = doc.add(make<Arc>(Pt{100, 0}, 5.0, 0.0, 90.0));
    const int l = doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    const auto before = test::doc_dump(doc);
    const Edit ed = centermark(doc, {l, c, 999, a}, 3);
    EXPECT_EQ(test::doc_dump(doc), before);
    EXPECT_EQ(ed.msg, "Osie otworów: 2" + NOTE);
    EXPECT_TRUE(ed.changes.empty());
    EXPECT_TRUE(ed.removes.empty());
    ASSERT_EQ(ed.adds.size(), 4u);
    expect_axis(ed.adds[0], {19, 25}, {41, 25});
    expect_axis(ed.adds[1], {30, 14}, {30, 36});
    expect_axis(ed.adds[2], {92, 0}, {108, 0});
    expect_axis(ed.adds[3], {100, -8}, {100, 8});
    // An extension of 0 reaches the circle itself.
    expect_axis(centermark(doc, {c}, 0).adds[0], {22, 25}, {38, 25});
}

TEST(CenterMark, NothingTwiceAndNothingMarkedAlready) {
    Document doc;
    const int c = doc.add(make<Circle>(Pt{30, 25}, 8.0));
    Edit ed = centermark(doc, {c}, 3);
    for (const EntityPtr& e : ed.adds) doc.add(e);
    EXPECT_EQ(error_of([&] { centermark(doc, {c}, 3); }), "Brak okręgów / łuków bez osi — wskaż otwór.");

    // A line in the axis linetype through a centre, on any layer and in any
    // case, marks it; hidden or not.
    Document d2;
    const int k = d2.add(make<Circle>(Pt{0, 0}, 5.0));
    const int k2 = d2.add(make<Circle>(Pt{50, 0}, 5.0));
    EntityPtr axis = make<Line>(Pt{-20, 0}, Pt{20, 0});
    axis->layer = "UKRYTA";
    axis->linetype = "center";
    d2.add(axis);
    d2.ensure_layer("UKRYTA").visible = false;
    // Linetype by layer does not count, even on a layer drawn in CENTER.
    EntityPtr by_layer = make<Line>(Pt{40, 0}, Pt{60, 0});
    by_layer->layer = "OSIE";
    d2.ensure_layer("OSIE").linetype = "CENTER";
    d2.add(by_layer);
    ed = centermark(d2, {k, k2}, 3);
    EXPECT_EQ(ed.msg, "Osie otworów: 1" + NOTE);
    expect_axis(ed.adds[0], {42, 0}, {58, 0});
    EXPECT_EQ(error_of([&] { centermark(d2, {k}, 3); }), std::string(CENTERMARK_NONE_MSG));
    EXPECT_EQ(error_of([&] { centermark(d2, {}, 3); }), std::string(CENTERMARK_NONE_MSG));
}

TEST(CenterMark, ConcentricCirclesGetOneCrossOfTheFirst) {
    Document doc;
    const int small = doc.add(make<Circle>(Pt{10, 10}, 4.0));
    const int big = doc.add(make<Circle>(Pt{10.0000000001, 10}, 9.0));
    const Edit ed = centermark(doc, {small, big}, 3);
    EXPECT_EQ(ed.msg, "Osie otworów: 1" + NOTE);
    ASSERT_EQ(ed.adds.size(), 2u);
    expect_axis(ed.adds[0], {3, 10}, {17, 10});
}

TEST(CenterMark, Polylines) {
    Document doc;
    const int rect = doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}}, true));
    const int s = doc.add(slot());
    const int open = doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40, 20, 0}}, false));
    // The rectangle: its box centre, half the larger side plus the extension.
    Edit ed = centermark(doc, {rect}, 3);
    expect_axis(ed.adds[0], {-3, 10}, {43, 10});
    expect_axis(ed.adds[1], {20, -13}, {20, 33});
    // The slot picked near its right end: that end's arc.
    ed = centermark(doc, {s}, 3, Pt{69, 1});
    expect_axis(ed.adds[0], {47, 0}, {73, 0});
    // Near the left end, or anywhere nearer that arc's circle.
    ed = centermark(doc, {s}, 3, Pt{-9, 0});
    expect_axis(ed.adds[0], {-13, 0}, {13, 0});
    // Selected without a pick: the centre of its box (the arcs reach x = -10
    // and 70), half its length plus the extension.
    ed = centermark(doc, {s}, 3);
    expect_axis(ed.adds[0], {-13, 0}, {73, 0});
    expect_axis(ed.adds[1], {30, -43}, {30, 43});
    // An open polyline without arcs has no centre, with a pick or without.
    EXPECT_EQ(error_of([&] { centermark(doc, {open}, 3, Pt{1, 1}); }), std::string(CENTERMARK_NONE_MSG));
    EXPECT_FALSE(circle_of(doc.entities.get(open), std::nullopt));
    // An open one with an arc is marked only where picked.
    const int hook = doc.add(make<Polyline>(std::vector<Vertex>{{0, 50, 1}, {10, 50, 0}, {20, 50, 0}}, false));
    EXPECT_FALSE(circle_of(doc.entities.get(hook), std::nullopt));
    const auto c = circle_of(doc.entities.get(hook), Pt{5, 45});
    ASSERT_TRUE(c);
    expect_pt(c->center, {5, 50});
    EXPECT_NEAR(c->r, 5, 1e-12);
    EXPECT_FALSE(circle_of(nullptr, Pt{0, 0}));
}

TEST(CenterLine, ParallelEdges) {
    const CenterLine g = centerline_geometry({0, 0}, {100, 0}, {0, 20}, {100, 20}, 3);
    expect_pt(g.start, {-3, 10});
    expect_pt(g.end, {103, 10});
    EXPECT_EQ(g.description, "linie równoległe, odstęp 20 mm");
    // Edges that do not overlap: the axis covers both; opposite directions
    // and a gap with decimals.
    const CenterLine h = centerline_geometry({0, 0}, {100, 0}, {150, 12.3456}, {50, 12.3456}, 3);
    expect_pt(h.start, {-3, 6.1728});
    expect_pt(h.end, {153, 6.1728});
    EXPECT_EQ(h.description, "linie równoległe, odstęp 12,346 mm");
    EXPECT_EQ(error_of([] {
                  centerline_geometry({0, 0}, {10, 0}, {20, 0}, {30, 0});
              }),
              "Linie leżą na jednej prostej — oś między nimi nie istnieje. Wskaż drugą linię.");
}

TEST(CenterLine, ParallelWithinFiveHundredthsOfADegree) {
    const auto at = [](double deg) {
        const double r = deg * PI / 180;
        return centerline_geometry({0, 0}, {100, 0}, {0, 20}, {100 * std::cos(r), 20 + 100 * std::sin(r)}, 3);
    };
    EXPECT_EQ(at(0.04).description.rfind("linie równoległe, odstęp ", 0), 0u) << at(0.04).description;
    EXPECT_EQ(at(0.06).description, "dwusieczna kąta 0,06°");
}

TEST(CenterLine, BisectorOfAnAngle) {
    const double k = 3 / std::sqrt(2.0);
    CenterLine g = centerline_geometry({0, 0}, {100, 0}, {0, 0}, {0, 100}, 3, Pt{50, 0}, Pt{0, 50});
    expect_pt(g.start, {-k, -k});
    expect_pt(g.end, {50 + k, 50 + k});
    EXPECT_EQ(g.description, "dwusieczna kąta 90°");
    // Edges that stop short of the vertex: the axis starts ext before the
    // nearest projected end.
    g = centerline_geometry({10, 0}, {100, 0}, {0, 10}, {0, 100}, 3, Pt{50, 0}, Pt{0, 50});
    expect_pt(g.start, {5 - k, 5 - k});
    EXPECT_NEAR(g.start.x, 2.8787, 1e-4);
    EXPECT_NEAR(g.end.x, 52.1213, 1e-4);
    // Without picks each edge's far end tells the arm; the same bisector
    // for edges given the other way round.
    const CenterLine r = centerline_geometry({100, 0}, {10, 0}, {0, 100}, {0, 10}, 3);
    expect_pt(r.start, g.start);
    expect_pt(r.end, g.end);
    // Picks on the other side of the vertex turn the arms: the edges lie
    // behind it.
    EXPECT_EQ(error_of([] {
                  centerline_geometry({10, 0}, {100, 0}, {0, 10}, {0, 100}, 3, Pt{-5, 0}, Pt{0, -5});
              }),
              "Odcinki leżą po drugiej stronie wierzchołka — wskaż linie bliżej ich środka.");
    // A pick abeam the vertex says nothing: the far end decides.
    const CenterLine v = centerline_geometry({10, 0}, {100, 0}, {0, 10}, {0, 100}, 3, Pt{0, 7}, Pt{0, 50});
    expect_pt(v.end, g.end);
    // An angle with decimals, two at most.
    const double a = 30.25 * PI / 180;
    EXPECT_EQ(centerline_geometry({0, 0}, {100, 0}, {0, 0}, {100 * std::cos(a), 100 * std::sin(a)}, 3).description,
              "dwusieczna kąta 30,25°");
    const double b = 45.456 * PI / 180;
    EXPECT_EQ(centerline_geometry({0, 0}, {100, 0}, {0, 0}, {100 * std::cos(b), 100 * std::sin(b)}, 3).description,
              "dwusieczna kąta 45,46°");
}

TEST(CenterLine, OperationAndMessage) {
    Document doc;
    const int l1 = doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    const int l2 = doc.add(make<Line>(Pt{0, 20}, Pt{100, 20}));
    const auto before = test::doc_dump(doc);
    Edit ed = centerline(doc, l1, {50, 0}, l2, {50, 20}, 3);
    EXPECT_EQ(test::doc_dump(doc), before);
    EXPECT_EQ(ed.msg, "Oś między liniami: linie równoległe, odstęp 20 mm, długość 106,00 mm" + NOTE);
    ASSERT_EQ(ed.adds.size(), 1u);
    expect_axis(ed.adds[0], {-3, 10}, {103, 10});
    // The second edge shifted.
    const int l3 = doc.add(make<Line>(Pt{50, 20}, Pt{150, 20}));
    ed = centerline(doc, l1, {50, 0}, l3, {100, 20}, 3);
    expect_axis(ed.adds[0], {-3, 10}, {153, 10});
    // Perpendicular edges: the length with two decimals.
    const int l4 = doc.add(make<Line>(Pt{0, 0}, Pt{0, 100}));
    ed = centerline(doc, l1, {50, 0}, l4, {0, 50}, 3);
    EXPECT_EQ(ed.msg, "Oś między liniami: dwusieczna kąta 90°, długość 76,71 mm" + NOTE);
}

TEST(CenterLine, EdgesOfPolylinesAndRefusals) {
    Document doc;
    const int rect =
        doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0}, {100, 20, 0}, {0, 20, 0}}, true));
    const int circle = doc.add(make<Circle>(Pt{0, 0}, 5.0));
    const int round = doc.add(make<Polyline>(std::vector<Vertex>{{0, 50, 1}, {10, 50, 1}}, true));
    const int text = doc.add(make<Text>());
    const int line = doc.add(make<Line>(Pt{0, -10}, Pt{100, -10}));
    // Two sides of one bar.
    Edit ed = centerline(doc, rect, {50, 1}, rect, {50, 19}, 3);
    expect_axis(ed.adds[0], {-3, 10}, {103, 10});
    // The nearest side, in the object's direction.
    EXPECT_EQ(line_seg_at(doc.entities.get(rect), {101, 10}), (std::pair<Pt, Pt>{{100, 0}, {100, 20}}));
    EXPECT_EQ(line_seg_at(doc.entities.get(rect), {50, 25}), (std::pair<Pt, Pt>{{100, 20}, {0, 20}}));
    // One side twice, even picked at two places.
    EXPECT_EQ(error_of([&] {
                  centerline(doc, rect, {10, 1}, rect, {90, -1}, 3);
              }),
              "Wskazano dwa razy ten sam odcinek — kliknij drugą linię.");
    // The same side of a line and a line lying on it are no axis either.
    EXPECT_EQ(error_of([&] {
                  centerline(doc, line, {10, -10}, line, {90, -10}, 3);
              }),
              "Wskazano dwa razy ten sam odcinek — kliknij drugą linię.");
    const std::string kind = "Wskaż dwie linie (albo proste boki polilinii) — np. dwa boki pręta.";
    EXPECT_EQ(error_of([&] { centerline(doc, circle, {5, 0}, line, {0, -10}, 3); }), kind);
    EXPECT_EQ(error_of([&] { centerline(doc, line, {0, -10}, text, {0, 0}, 3); }), kind);
    EXPECT_EQ(error_of([&] { centerline(doc, 999, {0, 0}, line, {0, -10}, 3); }), kind);
    EXPECT_EQ(error_of([&] {
                  centerline(doc, round, {5, 55}, line, {0, -10}, 3);
              }),
              "Ten obiekt nie ma prostych odcinków — wskaż linię.");
}
