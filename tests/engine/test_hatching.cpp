// Hatch regions: the smallest face around a point with its holes, centre
// lines and crossings, the even-odd region of selected contours, the
// automatic scale and the messages, and every refusal.
#include <gtest/gtest.h>

#include <functional>

#include "core/model/document.h"
#include "engine/hatching/hatching.h"
#include "support/edit_error.h"

using namespace vm;
using namespace vm::hatching;

namespace {

using vm::test::error_of;

// Exactly one added entity is expected, and it must be a Hatch, because the cast is not checked.
// The entity is reached through e.adds, so a test that reads several values keeps the Edit in a
// local of its own; a temporary Edit lasts only to the end of its statement.
const Hatch& hatch_of(const Edit& e) {
    EXPECT_EQ(e.adds.size(), 1u);
    return static_cast<const Hatch&>(*e.adds.front());
}

// The last argument closes the polyline, so the first corner is not repeated as a fifth vertex.
int rect(Document& doc, double x0, double y0, double x1, double y1) {
    return doc.add(make<Polyline>(std::vector<Vertex>{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true));
}

const std::string NOT_CLOSED =
    "Ten punkt nie leży w zamkniętym obszarze — obrys ma przerwę albo punkt jest poza konturem. Sprawdź kontur "
    "(SPR) i połącz końce (J), albo zaznacz kontury i wtedy KR.";

}  // namespace

TEST(HatchRegion, PointInARectangleHoldingACircle) {
    Document doc;
    rect(doc, 0, 0, 100, 50);
    doc.add(make<Circle>(Pt{50, 25}, 10.0));
    // The axis runs from y = -10 to y = 60 through x = 50, across the rectangle and the circle, so
    // it would halve both if it counted as a boundary.
    auto axis = make<Line>(Pt{50, -10}, Pt{50, 60});
    axis->linetype = "CENTER";  // a centre line never splits the area
    doc.add(axis);
    const Edit e = hatch_at_point(doc, {10, 10});
    const Hatch& h = hatch_of(e);
    // One loop is the rectangle, the other the circle, which lies wholly inside the face and so
    // becomes its hole.
    EXPECT_EQ(h.loops.size(), 2u);
    EXPECT_EQ(h.pattern, "ANSI31");
    EXPECT_EQ(e.msg.rfind("Zakreskowano (ANSI31, skala ", 0), 0u) << e.msg;
    // The area is 100 × 50 less the hole: 5000 - 314.16 = 4685.84. The check stops at the decimal
    // point and leaves the decimals open.
    EXPECT_NE(e.msg.find(": pole 4685."), std::string::npos) << e.msg;
    EXPECT_TRUE(e.msg.ends_with(", otwory / wyspy: 1")) << e.msg;
    // Inside the circle: only the circle, solid typed in lower case.
    const Edit s = hatch_at_point(doc, {52, 25}, "solid");
    EXPECT_EQ(hatch_of(s).loops.size(), 1u);
    EXPECT_EQ(hatch_of(s).pattern, "SOLID");
    EXPECT_EQ(hatch_of(s).scale, 1.0);
    EXPECT_EQ(s.msg.rfind("Wypełniono: pole 314.", 0), 0u) << s.msg;
    EXPECT_EQ(s.msg.find("otwory"), std::string::npos);
    // A given scale and angle are kept.
    const Edit ge = hatch_at_point(doc, {10, 10}, "ansi37", 2.5, 30);
    const Hatch& g = hatch_of(ge);
    EXPECT_EQ(g.pattern, "ANSI37");
    EXPECT_EQ(g.scale, 2.5);
    EXPECT_EQ(g.angle, 30.0);
    // The document still holds the rectangle, the circle and the axis after three calls:
    // hatch_at_point only returns an Edit and adds nothing itself.
    EXPECT_EQ(doc.entities.size(), 3u);
}

TEST(HatchRegion, CrossingLinesBoundAnAreaAndGapsOrEdgesDoNot) {
    Document doc;
    // Four lines that cross instead of meeting at their ends.
    doc.add(make<Line>(Pt{-5, 0}, Pt{45, 0}));
    doc.add(make<Line>(Pt{40, -5}, Pt{40, 35}));
    doc.add(make<Line>(Pt{45, 30}, Pt{-5, 30}));
    const int left = doc.add(make<Line>(Pt{0, 35}, Pt{0, -5}));
    // The crossings lie at x = 0 and 40 and at y = 0 and 30, so the face is 40 × 30 = 1200. The 5
    // mm ends beyond the crossings bound nothing.
    EXPECT_NEAR(hatch_of(hatch_at_point(doc, {20, 15})).area(), 1200, 1e-6);
    EXPECT_EQ(error_of([&] { hatch_at_point(doc, {20, 0}); }), NOT_CLOSED);  // on a boundary line
    EXPECT_EQ(error_of([&] { hatch_at_point(doc, {100, 100}); }), NOT_CLOSED);
    doc.remove(left);
    // The new left line stops at y = 1 while the bottom line lies at y = 0, so the corner stays
    // open by 1 mm and the face leaks out.
    doc.add(make<Line>(Pt{0, 35}, Pt{0, 1}));  // a gap
    EXPECT_EQ(error_of([&] { hatch_at_point(doc, {20, 15}); }), NOT_CLOSED);
    Document empty;
    empty.add(make<Text>());
    // A text gives no outline at all, which has a message of its own, apart from the one for lines
    // that do not close.
    EXPECT_EQ(error_of([&] { hatch_at_point(empty, {0, 0}); }),
              "Na rysunku nie ma linii, które mogłyby otoczyć obszar.");
}

TEST(HatchRegion, TooManyOutlinePointsAsksForContours) {
    Document doc;
    std::vector<Vertex> zig;
    // This makes 200002 vertices in a zigzag that moves on by 0.1 each step, so the number of
    // points alone is what triggers the refusal.
    for (int i = 0; i <= 200001; ++i) zig.push_back({i * 0.1, (i % 2) * 0.1, 0});
    doc.add(make<Polyline>(zig, false));
    EXPECT_EQ(error_of([&] { hatch_at_point(doc, {1, 1}); }),
              "Rysunek jest za duży do szukania obszaru — zaznacz zamknięte kontury i wtedy KR.");
}

TEST(HatchRegion, SelectedContoursFillEvenOdd) {
    Document doc;
    const int a = doc.add(make<Circle>(Pt{0, 0}, 30.0));
    const int b = doc.add(make<Circle>(Pt{0, 0}, 20.0));
    const int c = doc.add(make<Circle>(Pt{0, 0}, 10.0));
    const int open = doc.add(make<Line>(Pt{100, 0}, Pt{200, 0}));
    const Edit ring_edit = hatch_from_ids(doc, {a, b});
    const Hatch& ring = hatch_of(ring_edit);
    EXPECT_EQ(ring.loops.size(), 2u);
    const Edit three_edit = hatch_from_ids(doc, {a, b, c, open});
    const Hatch& three = hatch_of(three_edit);
    // Even-odd counting fills a point that lies in an odd number of contours: one between radii 30
    // and 20, three within 10, but two between 20 and 10. The open line is passed over here, yet
    // refused when it is the whole selection.
    EXPECT_EQ(three.loops.size(), 3u);  // a ring and the inner disc
    const double pi = 3.14159265358979;
    EXPECT_NEAR(three.area(), pi * (900 - 400 + 100), 5.0);
    EXPECT_EQ(error_of([&] { hatch_from_ids(doc, {open}); }),
              "Wśród zaznaczonych obiektów nie ma zamkniętego konturu. Zaznacz zamknięte kontury (np. prostokąt, "
              "okrąg) albo uruchom KR bez zaznaczenia i wskaż punkt w środku obszaru.");
    // Two identical contours cancel out.
    const int twin = doc.add(make<Circle>(Pt{0, 0}, 30.0));
    // A point inside both circles lies in two contours, an even count, so nothing is left to fill
    // although both contours are closed.
    EXPECT_EQ(error_of([&] { hatch_from_ids(doc, {a, twin}); }),
              "Zaznaczone kontury nie tworzą obszaru do wypełnienia.");
}
