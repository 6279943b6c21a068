// The tangent circle: the centre the picks choose, arcs taken as whole
// circles, two sides of one polyline, the attributes and every refusal.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/document.h"
#include "engine/cadtools/chain.h"
#include "engine/cadtools/circle_ttr.h"
#include "support/docdump.h"
#include "support/edit_error.h"

using namespace vm;
using namespace vm::cadtools;

namespace {

using vm::test::error_of;

// The cast relies on the kind checked just before it. at(0) throws on an empty list, so a missing
// result ends the test instead of reading past the end. The reference points into ed.adds, so read
// it only until ed is assigned again.
const Circle& circle(const Edit& ed) {
    EXPECT_EQ(ed.adds.size(), 1u);
    EXPECT_EQ(ed.adds.at(0)->kind(), Kind::Circle);
    return static_cast<const Circle&>(*ed.adds.at(0));
}

}  // namespace

// With R 15 the centre lies 15 from the line and 10 + 15 = 25 from (50, 30). At y = 15 this leaves
// dx = sqrt(25² - 15²) = 20, so x is 30 or 70. Touching from inside would need a distance of 5,
// but that height is already 15 away from the circle's centre, so there are no other candidates.
TEST(CircleTtr, LineAndCircle) {
    Document doc;
    EntityPtr ln = make<Line>(Pt{0, 0}, Pt{100, 0});
    ln->layer = "KONTUR";
    ln->color = 1;
    ln->linetype = "DASHED";
    const int l = doc.add(ln);
    const int c = doc.add(make<Circle>(Pt{50, 30}, 10.0));
    const auto before = test::doc_dump(doc);
    // For the centre at x = 30 the contacts are (30, 0) and (42, 24), for x = 70 they are (70, 0)
    // and (58, 24). Both picks are nearer the first pair.
    Edit ed = circle_ttr(doc, l, {40, 0}, c, {45, 21}, 15);
    EXPECT_EQ(test::doc_dump(doc), before);
    EXPECT_EQ(ed.msg, "Okrąg styczny R15 (Ø30), środek 30; 15");
    EXPECT_TRUE(ed.changes.empty());
    EXPECT_TRUE(ed.removes.empty());
    const Circle& k = circle(ed);
    EXPECT_NEAR(k.center.x, 30, 1e-9);
    EXPECT_NEAR(k.center.y, 15, 1e-9);
    EXPECT_EQ(k.radius, 15);
    // The first object's layer; colour and linetype by layer.
    EXPECT_EQ(k.layer, "KONTUR");
    // The line was given colour 1 and DASHED, so empty values here prove that only its layer is
    // carried over.
    EXPECT_FALSE(k.color);
    EXPECT_FALSE(k.linetype);
    // The other candidate centre, chosen by picks near it; the circle first.
    ed = circle_ttr(doc, c, {55, 21}, l, {60, 0}, 15);
    EXPECT_EQ(ed.msg, "Okrąg styczny R15 (Ø30), środek 70; 15");
    // The circle was passed first this time, so its layer counts and not KONTUR: the order of the
    // arguments decides, not the kind of object.
    EXPECT_EQ(circle(ed).layer, "0");
    // A radius with decimals.
    ed = circle_ttr(doc, l, {40, -1}, c, {45, 19}, 12.5);
    // The centre is 12.5 above the line, 17.5 below the circle's centre and 22.5 away from it: dx
    // = sqrt(22.5² - 17.5²) = 14.142 and x = 50 - 14.142. The decimal sign is a comma, so a
    // semicolon parts the coordinates.
    EXPECT_EQ(ed.msg, "Okrąg styczny R12,5 (Ø25), środek 35,858; 12,5");
}

TEST(CircleTtr, ArcCountsAsItsWholeCircle) {
    Document doc;
    const int l = doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    // Only the upper half of the circle around (50, 30) is there.
    const int a = doc.add(make<Arc>(Pt{50, 30}, 10.0, 0.0, 180.0));
    // The contact with the circle is (42, 24), on the lower half that the arc does not cover. The
    // result is still accepted, and equals the one for the full circle.
    const Edit ed = circle_ttr(doc, l, {40, 0}, a, {45, 35}, 15);
    EXPECT_EQ(ed.msg, "Okrąg styczny R15 (Ø30), środek 30; 15");
}

TEST(CircleTtr, TwoSidesOfOnePolyline) {
    Document doc;
    const int rect =
        doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}}, true));
    // The same id is passed twice, so only the picks tell the bottom side from the left one.
    const Edit ed = circle_ttr(doc, rect, {10, 0}, rect, {0, 10}, 5);
    EXPECT_EQ(ed.msg, "Okrąg styczny R5 (Ø10), środek 5; 5");
}

TEST(CircleTtr, Refusals) {
    Document doc;
    const int l1 = doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    const int l2 = doc.add(make<Line>(Pt{0, 20}, Pt{100, 20}));
    const int el = doc.add(make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5));
    const int tx = doc.add(make<Text>());
    const int empty = doc.add(make<Polyline>(std::vector<Vertex>{}, false));
    const int dot = doc.add(make<Line>(Pt{5, 5}, Pt{5, 5}));
    const int c = doc.add(make<Circle>(Pt{50, 50}, 10.0));
    // Parallel lines never: the loci of R = half their distance coincide.
    EXPECT_EQ(error_of([&] {
                  circle_ttr(doc, l1, {10, 0}, l2, {10, 20}, 10);
              }),
              "Nie da się wpisać okręgu R10 stycznego do tych obiektów — zmień promień.");
    EXPECT_EQ(error_of([&] {
                  circle_ttr(doc, l1, {10, 0}, c, {50, 40}, 0);
              }),
              "Nie da się wpisać okręgu R0 stycznego do tych obiektów — zmień promień.");
    EXPECT_EQ(error_of([&] {
                  circle_ttr(doc, l1, {10, 0}, c, {50, 40}, -2.5);
              }),
              "Nie da się wpisać okręgu R-2,5 stycznego do tych obiektów — zmień promień.");
    // A line without length has no direction.
    EXPECT_EQ(error_of([&] {
                  circle_ttr(doc, dot, {5, 5}, c, {50, 40}, 3);
              }),
              "Nie da się wpisać okręgu R3 stycznego do tych obiektów — zmień promień.");
    EXPECT_EQ(error_of([&] {
                  circle_ttr(doc, el, {10, 0}, l1, {10, 0}, 5);
              }),
              "Okrąg styczny do elipsy — jeszcze nie ma. Wskaż linię, łuk albo okrąg.");
    // An ellipse is refused in either position, first above and second here.
    EXPECT_EQ(error_of([&] { circle_ttr(doc, l1, {10, 0}, el, {10, 0}, 5); }), std::string(TTR_ELLIPSE_MSG));
    EXPECT_EQ(error_of([&] {
                  circle_ttr(doc, tx, {0, 0}, l1, {10, 0}, 5);
              }),
              "Wskaż linię, łuk, okrąg, elipsę albo polilinię.");
    EXPECT_EQ(error_of([&] { circle_ttr(doc, l1, {10, 0}, 999, {0, 0}, 5); }), std::string(PICK_MSG));
    EXPECT_EQ(error_of([&] { circle_ttr(doc, empty, {0, 0}, l1, {10, 0}, 5); }), "Pusty obiekt.");
}

TEST(CircleTtr, PickedPiece) {
    Document doc;
    const int slot =
        doc.add(make<Polyline>(std::vector<Vertex>{{0, -10, 0}, {60, -10, 1}, {60, 10, 0}, {0, 10, 1}}, true));
    // The right half circle, widened to its whole circle.
    const modify::Seg s = seg_at(doc.entities.get(slot), {71, 1});
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means a half circle: from (60,
    // -10) to (60, 10) around (60, 0).
    ASSERT_TRUE(s.is_arc());
    EXPECT_NEAR(s.c.x, 60, 1e-9);
    EXPECT_NEAR(s.c.y, 0, 1e-9);
    EXPECT_NEAR(s.r, 10, 1e-9);
    // Only the size of the sweep is checked, its sign is left open.
    EXPECT_NEAR(std::fabs(s.sw), 2 * std::numbers::pi, 1e-12);
    // A straight side stays as it is.
    const modify::Seg t = seg_at(doc.entities.get(slot), {30, 11});
    ASSERT_FALSE(t.is_arc());
    // The ends keep the polyline's own direction, here from right to left along the top.
    EXPECT_EQ(t.a, (Pt{60, 10}));
    EXPECT_EQ(t.b, (Pt{0, 10}));
}
