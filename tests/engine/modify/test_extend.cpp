// Extend to the nearest boundary: lines, arcs and open polylines, the end
// chosen along the chain, boundaries already touched skipped, and the
// refusals (with the polyline that has no piece of non-zero length).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "engine/modify/extend.h"

using namespace vm;
using namespace vm::modify;

namespace {
constexpr double PI = std::numbers::pi;

std::string extend_error(const Document& doc, int id, Pt p) {
    try {
        extend(doc, id, p);
    } catch (const EditError& e) {
        return e.what();
    }
    return "";
}

template <class T>
const T& changed(const Edit& ed) {
    EXPECT_EQ(ed.changes.size(), 1u);
    return static_cast<const T&>(*ed.changes.at(0).second);
}
}  // namespace

TEST(Extend, LineToTheNextBoundaryBeyondOneItTouches) {
    Document doc;
    const int id = doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    doc.add(make<Line>(Pt{22.5, -5}, Pt{22.5, 5}));
    Edit ed = extend(doc, id, {9, 0});
    EXPECT_EQ(ed.msg, "Wydłużono o 12,50");
    EXPECT_EQ(ed.changes.at(0).first, id);
    EXPECT_DOUBLE_EQ(changed<Line>(ed).p2.x, 22.5);
    EXPECT_DOUBLE_EQ(changed<Line>(ed).p1.x, 0.0);
    EXPECT_DOUBLE_EQ(static_cast<const Line&>(*doc.entities.get(id)).p2.x, 10.0);  // the drawing is untouched

    // Touching one boundary already: the next one beyond.
    doc.add(make<Line>(Pt{10, -5}, Pt{10, 5}));
    doc.add(make<Line>(Pt{-4, -5}, Pt{-4, 5}));
    ed = extend(doc, id, {9, 0});
    EXPECT_DOUBLE_EQ(changed<Line>(ed).p2.x, 22.5);
    // Picked exactly at the middle: the start.
    ed = extend(doc, id, {5, 3});
    EXPECT_DOUBLE_EQ(changed<Line>(ed).p1.x, -4.0);
    EXPECT_DOUBLE_EQ(changed<Line>(ed).p2.x, 10.0);
    EXPECT_EQ(ed.msg, "Wydłużono o 4,00");
}

TEST(Extend, ArcGoesOnAroundItsCircle) {
    Document doc;
    const int id = doc.add(make<Arc>(Pt{0, 0}, 10, 0, 90));
    // A line that meets the circle only just behind the arc's start, at -5°.
    doc.add(make<Line>(Pt{10 * std::cos(-5 * PI / 180), -20}, Pt{10 * std::cos(-5 * PI / 180), -0.1}));
    const Edit ed = extend(doc, id, {0.5, 9.9});  // near the end
    const auto& a = changed<vm::Arc>(ed);
    EXPECT_NEAR(a.start, 0.0, 1e-9);
    EXPECT_NEAR(a.end, 355.0, 1e-7);
    // The message gives the chord from the old end to the new one.
    const double chord = std::hypot(10 * std::cos(-5 * PI / 180), 10 + 10 * std::sin(5 * PI / 180));
    std::string want = num::fixed(chord, 2);
    want[want.find('.')] = ',';
    EXPECT_EQ(ed.msg, "Wydłużono o " + want);
    EXPECT_EQ(want, "14,75");
}

TEST(Extend, PolylineEndsKeepTheirArcs) {
    Document doc;
    // A straight segment, then a quarter circle ending at (20, 10).
    const int id = doc.add(make<Polyline>(
        std::vector<Vertex>{{0, 0, 0}, {10, 0, std::tan(PI / 8)}, {20, 10, 0.3}}, false));
    doc.add(make<Line>(Pt{-5, 20}, Pt{40, 20}));  // y = 20 meets the circle around (10, 10) at (10, 20)
    doc.add(make<Line>(Pt{-7, -5}, Pt{-7, 5}));
    Edit ed = extend(doc, id, {19, 9});
    const auto& pl = changed<Polyline>(ed);
    ASSERT_EQ(pl.vertices.size(), 3u);
    EXPECT_EQ(pl.vertices[0], (Vertex{0, 0, 0}));
    EXPECT_DOUBLE_EQ(pl.vertices[1].x, 10.0);
    EXPECT_NEAR(pl.vertices[1].bulge, std::tan(PI / 4), 1e-12);  // now a half circle
    EXPECT_NEAR(pl.vertices[2].x, 10.0, 1e-9);
    EXPECT_NEAR(pl.vertices[2].y, 20.0, 1e-9);
    EXPECT_DOUBLE_EQ(pl.vertices[2].bulge, 0.3);  // its own value stays

    ed = extend(doc, id, {1, 0});
    const auto& ps = changed<Polyline>(ed);
    EXPECT_EQ(ps.vertices[0], (Vertex{-7, 0, 0}));
    EXPECT_EQ(ps.vertices[2], (Vertex{20, 10, 0.3}));
}

TEST(Extend, RepeatedEndVerticesMoveWithTheEnd) {
    Document doc;
    const int id = doc.add(make<Polyline>(
        std::vector<Vertex>{{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}}, false));
    doc.add(make<Line>(Pt{30, -5}, Pt{30, 5}));
    doc.add(make<Line>(Pt{-3, -5}, Pt{-3, 5}));
    Edit ed = extend(doc, id, {9, 0});
    const std::vector<Vertex> end = {{0, 0, 0}, {0, 0, 0}, {30, 0, 0}, {30, 0, 0}, {30, 0, 0}};
    EXPECT_EQ(changed<Polyline>(ed).vertices, end);
    EXPECT_EQ(ed.msg, "Wydłużono o 20,00");
    ed = extend(doc, id, {1, 0});
    const std::vector<Vertex> start = {{-3, 0, 0}, {-3, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}};
    EXPECT_EQ(changed<Polyline>(ed).vertices, start);
}

TEST(Extend, Refusals) {
    Document doc;
    const int circle = doc.add(make<Circle>(Pt{0, 0}, 5));
    const int closed = doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, true));
    const int single = doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}}, false));
    const int zeros = doc.add(make<Polyline>(std::vector<Vertex>{{7, 7, 0}, {7, 7, 0.5}, {7, 7, 0}}, false));
    const int lonely = doc.add(make<Line>(Pt{100, 100}, Pt{110, 100}));
    const int dot = doc.add(make<Line>(Pt{-50, -50}, Pt{-50, -50}));
    const std::string kind = "Wydłużyć można tylko linię, łuk albo otwartą polilinię — nie okrąg ani zamknięty kształt.";
    EXPECT_EQ(extend_error(doc, circle, {5, 0}), kind);
    EXPECT_EQ(extend_error(doc, closed, {5, 0}), kind);
    EXPECT_EQ(extend_error(doc, single, {0, 0}), kind);
    EXPECT_EQ(extend_error(doc, 999, {0, 0}), kind);
    EXPECT_EQ(extend_error(doc, zeros, {7, 7}), "Nie ma czego wydłużyć: polilinia ma tylko odcinki o zerowej długości.");
    EXPECT_EQ(extend_error(doc, lonely, {109, 100}),
              "Nie ma do czego wydłużyć: przedłużona linia nie trafia w żaden inny obiekt.");
    // A line whose ends coincide has no direction to grow in: nothing is hit.
    EXPECT_EQ(extend_error(doc, dot, {-50, -50}),
              "Nie ma do czego wydłużyć: przedłużona linia nie trafia w żaden inny obiekt.");
}

TEST(Extend, EllipseBounds) {
    Document doc;
    const int id = doc.add(make<Line>(Pt{-40, 0}, Pt{-30, 0}));
    doc.add(make<Ellipse>(Pt{0, 0}, Pt{20, 0}, 0.5, PI / 2, 3 * PI / 2));  // the left half
    const Edit ed = extend(doc, id, {-31, 0});
    EXPECT_NEAR(changed<Line>(ed).p2.x, -20.0, 1e-9);
    EXPECT_EQ(ed.msg, "Wydłużono o 10,00");
}
