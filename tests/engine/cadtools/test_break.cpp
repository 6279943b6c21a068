// Break at one or two points: closed and open objects, the order of the
// picks, every refusal; the drawing is never changed by the operation itself.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/document.h"
#include "core/modify/entity_segs.h"
#include "engine/cadtools/break.h"
#include "engine/cadtools/chain.h"
#include "support/docdump.h"

using namespace vm;
using namespace vm::cadtools;

namespace {
constexpr double PI = std::numbers::pi;

template <class T>
const T& as(const EntityPtr& e) {
    return static_cast<const T&>(*e);
}

std::string error_of(const Document& doc, int id, Pt p1, std::optional<Pt> p2) {
    try {
        break_entity(doc, id, p1, p2);
    } catch (const EditError& e) {
        return e.what();
    }
    return "";
}

// Angles in degrees, equal modulo 360.
void expect_angle(double got, double want) { EXPECT_NEAR(std::remainder(got - want, 360.0), 0.0, 1e-9) << got; }

void expect_line(const EntityPtr& e, Pt a, Pt b) {
    ASSERT_EQ(e->kind(), Kind::Line);
    EXPECT_NEAR(as<Line>(e).p1.x, a.x, 1e-9);
    EXPECT_NEAR(as<Line>(e).p1.y, a.y, 1e-9);
    EXPECT_NEAR(as<Line>(e).p2.x, b.x, 1e-9);
    EXPECT_NEAR(as<Line>(e).p2.y, b.y, 1e-9);
}
}  // namespace

TEST(Break, CircleBetweenTwoPointsInItsOwnDirection) {
    Document doc;
    EntityPtr c = make<Circle>(Pt{0, 0}, 10.0);
    c->layer = "K";
    c->linetype = "DASHED";
    const int id = doc.add(c);
    const auto before = test::doc_dump(doc);
    Edit ed = break_entity(doc, id, {10, 0}, Pt{0, 10});
    EXPECT_EQ(test::doc_dump(doc), before);
    EXPECT_EQ(ed.msg, "Przerwano — usunięty fragment między punktami");
    EXPECT_EQ(ed.removes, std::vector<int>{id});
    ASSERT_EQ(ed.adds.size(), 1u);
    const auto& a = as<Arc>(ed.adds[0]);
    expect_angle(a.start, 90);
    expect_angle(a.end, 0);
    EXPECT_EQ(a.radius, 10.0);
    EXPECT_EQ(a.layer, "K");
    EXPECT_EQ(a.linetype, "DASHED");
    // Swapped: the three quarters from 90 degrees on to 0 go.
    ed = break_entity(doc, id, {0, 10}, Pt{10, 0});
    expect_angle(as<Arc>(ed.adds[0]).start, 0);
    expect_angle(as<Arc>(ed.adds[0]).end, 90);
    // Across the chain's start: kept from 270 round to 45.
    ed = break_entity(doc, id, {10 * std::cos(PI / 4), 10 * std::sin(PI / 4)}, Pt{0, -10});
    expect_angle(as<Arc>(ed.adds[0]).start, 270);
    expect_angle(as<Arc>(ed.adds[0]).end, 45);
}

TEST(Break, OpenLineInEitherOrder) {
    Document doc;
    const int id = doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    for (auto [p, q] : {std::pair{Pt{30, 1}, Pt{60, -1}}, std::pair{Pt{60, -1}, Pt{30, 1}}}) {
        const Edit ed = break_entity(doc, id, p, q);
        EXPECT_EQ(ed.msg, "Przerwano — zostają 2 części");
        ASSERT_EQ(ed.adds.size(), 2u);
        expect_line(ed.adds[0], {0, 0}, {30, 0});
        expect_line(ed.adds[1], {60, 0}, {100, 0});
    }
    Edit ed = break_entity(doc, id, {0, 0}, Pt{50, 0});
    EXPECT_EQ(ed.msg, "Przerwano — zostaje 1 część");
    ASSERT_EQ(ed.adds.size(), 1u);
    expect_line(ed.adds[0], {50, 0}, {100, 0});
    EXPECT_EQ(error_of(doc, id, {0, 0}, Pt{100, 0}), "Usunięto by cały obiekt — użyj USUŃ (E).");
    EXPECT_EQ(error_of(doc, id, {-5, 0}, Pt{120, 3}), "Usunięto by cały obiekt — użyj USUŃ (E).");
    // Two picks closer than 1e-7 in chain parameter: a break at the first.
    ed = break_entity(doc, id, {40, 0}, Pt{40 + 5e-6, 0});
    EXPECT_EQ(ed.msg, "Przerwano w punkcie — 2 części");
    expect_line(ed.adds[0], {0, 0}, {40, 0});
    expect_line(ed.adds[1], {40, 0}, {100, 0});
    // One point.
    ed = break_entity(doc, id, {25, 3});
    EXPECT_EQ(ed.msg, "Przerwano w punkcie — 2 części");
    expect_line(ed.adds[0], {0, 0}, {25, 0});
    expect_line(ed.adds[1], {25, 0}, {100, 0});
    EXPECT_EQ(error_of(doc, id, {0, 0}, std::nullopt), "To jest koniec obiektu — wskaż punkt w środku.");
    EXPECT_EQ(error_of(doc, id, {100 + 1, 0}, std::nullopt), "To jest koniec obiektu — wskaż punkt w środku.");
    EXPECT_EQ(error_of(doc, id, {100 + 1, 0}, Pt{100 + 2, 0}), "To jest koniec obiektu — wskaż punkt w środku.");
    const int tiny = doc.add(make<Line>(Pt{0, 0}, Pt{0.5, 0}));
    EXPECT_EQ(error_of(doc, tiny, {7.5e-8, 0}, std::nullopt), "Punkt za blisko końca.");
}

TEST(Break, ClosedPolylineOpensOrLosesAStretch) {
    Document doc;
    const int r = doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}}, true));
    Edit ed = break_entity(doc, r, {100, 25});
    EXPECT_EQ(ed.msg, "Przerwano w punkcie — kontur jest teraz otwarty");
    ASSERT_EQ(ed.adds.size(), 1u);
    const auto& open = as<Polyline>(ed.adds[0]);
    EXPECT_FALSE(open.closed);
    EXPECT_EQ(open.vertices,
              (std::vector<Vertex>{{100, 25, 0}, {100, 50, 0}, {0, 50, 0}, {0, 0, 0}, {100, 0, 0}, {100, 25, 0}}));
    // Two points: the stretch from the first to the second in vertex order goes.
    ed = break_entity(doc, r, {50, 0}, Pt{100, 25});
    EXPECT_EQ(as<Polyline>(ed.adds[0]).vertices,
              (std::vector<Vertex>{{100, 25, 0}, {100, 50, 0}, {0, 50, 0}, {0, 0, 0}, {50, 0, 0}}));
    ed = break_entity(doc, r, {100, 25}, Pt{50, 0});
    ASSERT_EQ(ed.adds.size(), 1u);
    EXPECT_EQ(as<Polyline>(ed.adds[0]).vertices, (std::vector<Vertex>{{50, 0, 0}, {100, 0, 0}, {100, 25, 0}}));
    // One piece left: a line.
    ed = break_entity(doc, r, {100, 40}, Pt{100, 10});
    expect_line(ed.adds[0], {100, 10}, {100, 40});
    EXPECT_EQ(error_of(doc, r, {50, 0}, Pt{50, 0}), "Dwa punkty w tym samym miejscu — wskaż różne punkty.");
    // Just before the chain's start back to it: nothing would be left.
    EXPECT_EQ(error_of(doc, r, {0, 0}, Pt{0, 1e-9}), "Usunięto by cały obiekt.");
    const int small = doc.add(make<Circle>(Pt{0, 0}, 0.1));
    const double a = 2 * PI * 1.2e-7;
    EXPECT_EQ(error_of(doc, small, {0.1 * std::cos(a), 0.1 * std::sin(a)}, Pt{0.1, 0}), "Usunięto by cały obiekt.");
}

TEST(Break, OpenPolylineWithArcsKeepsItsArcs) {
    Document doc;
    const int p = doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 1}, {20, 0, 0}, {30, 0, 0}}, false));
    const Edit ed = break_entity(doc, p, {5, 0}, Pt{25, 0});
    ASSERT_EQ(ed.adds.size(), 2u);
    expect_line(ed.adds[0], {0, 0}, {5, 0});
    expect_line(ed.adds[1], {25, 0}, {30, 0});
    const Edit mid = break_entity(doc, p, {15, -5});
    ASSERT_EQ(mid.adds.size(), 2u);
    const auto& first = as<Polyline>(mid.adds[0]);
    ASSERT_EQ(first.vertices.size(), 3u);
    EXPECT_NEAR(first.vertices[1].bulge, std::tan(PI / 8), 1e-12);  // a quarter of the half circle
    EXPECT_NEAR(first.vertices[2].x, 15, 1e-9);
    EXPECT_NEAR(first.vertices[2].y, -5, 1e-9);
    EXPECT_EQ(mid.adds[1]->kind(), Kind::Polyline);
}

TEST(Break, Refusals) {
    Document doc;
    const int c = doc.add(make<Circle>(Pt{0, 0}, 10.0));
    const int el = doc.add(make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5));
    const int part = doc.add(make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5, 0.0, 1.0));
    auto t = make<Text>();
    t->text = "A";
    const int txt = doc.add(t);
    const int pt = doc.add(make<PointEnt>(Pt{1, 1}));
    const int zeros = doc.add(make<Polyline>(std::vector<Vertex>{{1, 1, 0}, {1, 1, 0}}, false));
    const std::string ell = "Elipsy nie da się przerwać — użyj UTNIJ (UT) albo rozbij ją odsunięciem.";
    const std::string pick = "Wskaż linię, łuk, okrąg, elipsę albo polilinię.";
    EXPECT_EQ(error_of(doc, c, {10, 0}, std::nullopt),
              "Okręgu nie da się przerwać w jednym punkcie — wskaż dwa punkty.");
    EXPECT_EQ(error_of(doc, c, {10, 0}, Pt{10, 1e-9}), "Dwa punkty w tym samym miejscu — wskaż różne punkty.");
    EXPECT_EQ(error_of(doc, el, {10, 0}, Pt{0, 5}), ell);
    EXPECT_EQ(error_of(doc, part, {10, 0}, std::nullopt), ell);
    EXPECT_EQ(error_of(doc, txt, {0, 0}, std::nullopt), pick);
    EXPECT_EQ(error_of(doc, pt, {1, 1}, std::nullopt), pick);
    EXPECT_EQ(error_of(doc, 99, {1, 1}, std::nullopt), pick);
    EXPECT_EQ(error_of(doc, zeros, {1, 1}, std::nullopt), "Pusty obiekt.");
    // A closed polyline whose pieces are all too short to keep.
    const int speck =
        doc.add(make<Polyline>(std::vector<Vertex>{{1, 1, 0}, {1 + 5e-8, 1, 0}, {1 + 5e-8, 1 + 5e-8, 0}}, true));
    EXPECT_EQ(error_of(doc, speck, {1, 1}, std::nullopt), "Nie udało się przerwać.");
}
