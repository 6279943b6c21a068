// Arrays and holes on a circle: the steps from the option fields, the grid
// and the polar copies with their remap lists, the ring of holes, and every
// refusal with its exact text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/model/document.h"
#include "engine/modify/array.h"
#include "support/edit_error.h"

using namespace vm;
using namespace vm::modify;

namespace {

using vm::test::error_of;

// The cast is unchecked, so pass only an entity known to be a Line. The reference belongs to the
// entity, so the result that holds it must outlive its use.
const Line& line_of(const EntityPtr& e) { return static_cast<const Line&>(*e); }

}  // namespace

// The arguments are the object's size, the counts and value per axis, then two switches. With fit
// the value is the whole length, shared among n - 1 steps: 400 over 5 columns gives 400 / 4 = 100.
// With gap it is measured between facing edges: (400 - 20) / 4 = 95 with fit, and 30 + 20 = 50
// without, the minus sign put back afterwards.
TEST(ArraySteps, RectStepsFromTheFieldValues) {
    struct Case {
        int nx, ny;
        double vx, vy;
        bool gap, fit;
        double dx, dy;
    } cases[] = {
        {5, 1, 400, 0, false, true, 100, 0},   // centre to centre over the whole length
        {5, 1, 400, 0, true, true, 95, 0},     // outer edge to outer edge
        {3, 2, -30, 15, true, false, -50, 25}, // clearance, sign kept
        {3, 2, 12, 7, false, false, 12, 7},    // plain steps
        {1, 1, 12, 7, false, false, 0, 0},     // a single column or row has no step
        {4, 3, -300, 40, false, true, -100, 20},
    };
    for (const Case& c : cases) {
        const auto [dx, dy] = rect_steps({20, 10}, c.nx, c.ny, c.vx, c.vy, c.gap, c.fit);
        EXPECT_DOUBLE_EQ(dx, c.dx) << c.nx << " " << c.vx;
        EXPECT_DOUBLE_EQ(dy, c.dy) << c.ny << " " << c.vy;
    }
    // Only an axis with more than one element is tested: here 3 columns in a length of 10 against
    // a width of 20, while the single row with its value 0 passes.
    EXPECT_EQ(error_of([] { rect_steps({20, 10}, 3, 1, 10, 0, true, true); }),
              "Długość 10 jest mniejsza niż sam obiekt (20 mm) — wpisz większą albo przełącz na „Osiowo”.");
    // This time the rows fail, so the message quotes the height 10 and not the width 20.5.
    EXPECT_EQ(error_of([] { rect_steps({20.5, 10}, 1, 3, 0, 2.25, true, true); }),
              "Długość 2,25 jest mniejsza niż sam obiekt (10 mm) — wpisz większą albo przełącz na „Osiowo”.");
}

// A full circle is divided by n, because an n-th step would land on the source: 360 / 6 = 60. A
// smaller total is divided by n - 1 so that the last copy ends on it: 180 / 3 = 60. With between
// set the value is the step itself. The returned total is the step times n - 1, hence 300 for the
// first row.
TEST(ArraySteps, PolarStepAndItsRefusals) {
    struct Case {
        int n;
        double v;
        bool between, cw;
        double step, total;
    } cases[] = {
        {6, 360, false, false, 60, 300},
        {4, 180, false, false, 60, 180},
        {4, 30, true, true, -30, -90},
        {3, -90, false, false, 45, 90},  // the sign of the value is not the direction
    };
    for (const Case& c : cases) {
        const auto [s, t] = polar_step(c.n, c.v, c.between, c.cw);
        EXPECT_DOUBLE_EQ(s, c.step);
        EXPECT_DOUBLE_EQ(t, c.total);
    }
    EXPECT_EQ(error_of([] { polar_step(1, 360); }),
              "Liczba musi być co najmniej 2 — liczy się razem z zaznaczonym elementem.");
    // A value this close to zero counts as zero; an exact comparison would let the copies through
    // on top of each other.
    EXPECT_EQ(error_of([] { polar_step(3, 1e-12); }),
              "Kąt 0 — kopie leżałyby jedna na drugiej. Wpisz kąt, np. 360 (pełne koło).");
}

// A turn of 90° applies to the steps only: the column step (10, 0) becomes (0, 10) and the row
// step (0, 5) becomes (-5, 0). The sources fill the first cell of the grid, so 3 × 2 makes 5
// copies of two entities, 10 adds in all.
TEST(ArrayRect, GridTurnsTheCopiesDoNotAndEachCopyHasItsMap) {
    Document doc;
    const int a = doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    const int b = doc.add(make<Circle>(Pt{5, 5}, 2.0));
    const ArrayResult r = array_rect(doc, {a, b}, 3, 2, 10, 5, 90);
    EXPECT_EQ(r.edit.msg, "Szyk 3 × 2: dodano 5 kopii");
    ASSERT_EQ(r.edit.adds.size(), 10u);
    ASSERT_EQ(r.remaps.size(), 5u);
    // Loop order: row 0 columns 1, 2, then row 1 columns 0, 1, 2.
    const Pt want[] = {{0, 10}, {0, 20}, {-5, 0}, {-5, 10}, {-5, 20}};
    // The adds lie copy by copy, in the order of the given ids, so copy k has its line at 2k and
    // its circle at 2k + 1.
    for (std::size_t k = 0; k < 5; ++k) {
        const Line& l = line_of(r.edit.adds[2 * k]);
        EXPECT_NEAR(l.p1.x, want[k].x, 1e-12) << k;
        EXPECT_NEAR(l.p1.y, want[k].y, 1e-12) << k;
        EXPECT_NEAR(l.p2.x - l.p1.x, 10, 1e-12) << "copies keep their direction";
        // Each map leads from a source id to the very entity in adds, so whatever refers to a
        // source can be pointed at its copy.
        EXPECT_EQ(r.remaps[k].at(a), r.edit.adds[2 * k]);
        EXPECT_EQ(r.remaps[k].at(b), r.edit.adds[2 * k + 1]);
    }
    EXPECT_TRUE(r.edit.changes.empty());
    EXPECT_EQ(doc.entities.size(), 2u);  // the drawing is untouched
}

TEST(ArrayRect, Refusals) {
    Document doc;
    const int a = doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    const std::string two = "Szyk musi mieć co najmniej 2 elementy (np. 3 kolumny × 1 rząd).";
    EXPECT_EQ(error_of([&] { array_rect(doc, {a}, 1, 1, 10, 10); }), two);
    EXPECT_EQ(error_of([&] { array_rect(doc, {a}, 0, 5, 10, 10); }), two);
    // The product of -2 and -3 is 6, so testing the product alone would accept it; each count must
    // be tested too.
    EXPECT_EQ(error_of([&] { array_rect(doc, {a}, -2, -3, 10, 10); }), two);
    EXPECT_EQ(error_of([&] { array_rect(doc, {a}, 100, 51, 10, 10); }),
              "Za dużo elementów (5100) — najwięcej 5000. Zmniejsz liczbę kolumn albo rzędów.");
    // Two large counts whose product overflows 32 bits are still too many.
    EXPECT_EQ(error_of([&] { array_rect(doc, {a}, 65536, 65536, 10, 10); }),
              "Za dużo elementów (4294967296) — najwięcej 5000. Zmniejsz liczbę kolumn albo rzędów.");
    // The limit counts the source as well: 5000 elements are allowed and 4999 of them are new.
    EXPECT_EQ(array_rect(doc, {a}, 5000, 1, 1, 0).edit.adds.size(), 4999u);
    const std::string zero = "Rozstaw 0 — kopie leżałyby jedna na drugiej. Wpisz rozstaw większy od zera.";
    EXPECT_EQ(error_of([&] { array_rect(doc, {a}, 3, 1, 0, 10); }), zero);
    EXPECT_EQ(error_of([&] { array_rect(doc, {a}, 1, 3, 10, 0); }), zero);
    EXPECT_EQ(error_of([&] { array_rect(doc, {a}, 3, 1, 10, 0); }), "");  // one row needs no dy
}

TEST(ArrayPolar, CopiesTurnOrTravelAndThePitchDiameterMovesTheSource) {
    Document doc;
    const int a = doc.add(make<Line>(Pt{40, -5}, Pt{60, 5}));  // box centre (50, 0)
    ArrayResult r = array_polar(doc, {a}, {0, 0}, 4);
    EXPECT_EQ(r.edit.msg, "Szyk biegunowy: 4 elementów co 90°");
    ASSERT_EQ(r.edit.adds.size(), 3u);
    // A quarter turn takes (x, y) to (-y, x), so the start (40, -5) lands on (5, 40).
    EXPECT_NEAR(line_of(r.edit.adds[0]).p1.x, 5, 1e-9);  // turned by 90°
    EXPECT_NEAR(line_of(r.edit.adds[0]).p1.y, 40, 1e-9);
    r = array_polar(doc, {a}, {0, 0}, 4, 360, false);
    // Without turning, a copy is only shifted by the path of its box centre, from (50, 0) to (0,
    // 50). That adds (-50, 50) to the start (40, -5).
    EXPECT_NEAR(line_of(r.edit.adds[0]).p1.x, -10, 1e-9);  // box centre to (0, 50), not turned
    EXPECT_NEAR(line_of(r.edit.adds[0]).p1.y, 45, 1e-9);
    // Clockwise by a negative total; a given step wins.
    r = array_polar(doc, {a}, {0, 0}, 3, -180);
    // The step is -180 / 2 = -90, but the message shows its size without the sign; the direction
    // shows only in the geometry.
    EXPECT_EQ(r.edit.msg, "Szyk biegunowy: 3 elementów co 90°");
    EXPECT_NEAR(line_of(r.edit.adds[0]).p1.y, -40, 1e-9);
    r = array_polar(doc, {a}, {0, 0}, 3, 360, true, 22.5);
    EXPECT_EQ(r.edit.msg, "Szyk biegunowy: 3 elementów co 22,5°");
    // A pitch diameter of 200: the source moves out by 50 and is a change.
    r = array_polar(doc, {a}, {0, 0}, 2, 360, true, std::nullopt, 100.0);
    // The last argument is a radius, though the message speaks of a diameter: 100 is reported as Ø
    // 200.
    EXPECT_EQ(r.edit.msg, "Szyk biegunowy: 2 elementów co 180°, Ø rozstawu 200");
    ASSERT_EQ(r.edit.changes.size(), 1u);
    EXPECT_NEAR(line_of(r.edit.changes[0].second).p1.x, 90, 1e-9);
    // The copy is made from the source after its move: 90 turned by 180° gives -90. Copying from
    // the old place would give -40.
    EXPECT_NEAR(line_of(r.edit.adds[0]).p1.x, -90, 1e-9);
    // The same pitch diameter: nothing moves, no pitch in the message.
    r = array_polar(doc, {a}, {0, 0}, 2, 360, true, std::nullopt, 50.0 + 1e-10);
    EXPECT_TRUE(r.edit.changes.empty());
    EXPECT_EQ(r.edit.msg, "Szyk biegunowy: 2 elementów co 180°");
}

TEST(ArrayPolar, Refusals) {
    Document doc;
    const int a = doc.add(make<Line>(Pt{-5, 0}, Pt{5, 0}));  // box centre on the centre
    EXPECT_EQ(error_of([&] { array_polar(doc, {a}, {0, 0}, 1); }),
              "Liczba musi być co najmniej 2 — liczy się razem z zaznaczonym elementem.");
    EXPECT_EQ(error_of([&] { array_polar(doc, {a}, {0, 0}, 5001); }), "Za dużo elementów (5001) — najwięcej 5000.");
    // A step of 0 is refused even though the total of 360 would do, because a given step replaces
    // the total.
    EXPECT_EQ(error_of([&] { array_polar(doc, {a}, {0, 0}, 3, 360, true, 0.0); }),
              "Kąt 0 — kopie leżałyby jedna na drugiej.");
    EXPECT_EQ(error_of([&] { array_polar(doc, {a}, {0, 0}, 3, 360, true, std::nullopt, 0.0); }),
              "Ø rozstawu musi być większa od zera.");
    EXPECT_EQ(error_of([&] { array_polar(doc, {a}, {0, 0}, 3, 360, true, std::nullopt, 20.0); }),
              "Zaznaczony obiekt leży w środku szyku — nie wiadomo, w którą stronę go odsunąć. Wskaż inny środek "
              "albo przesuń obiekt.");
    // Without a pitch diameter the copies are made on the centre.
    EXPECT_EQ(array_polar(doc, {a}, {0, 0}, 3).edit.adds.size(), 2u);
}

TEST(HolesOnCircle, RingAndRefusals) {
    Attrs at;
    at.layer = "OTWORY";
    // Neighbouring centres are 100 · sin(180° / 6) = 50 apart, exactly one hole diameter, and
    // touching is allowed. The start angle of 90 puts the first hole straight above the centre, at
    // 20 + 50 = 70.
    const auto holes = holes_on_circle({10, 20}, 100, 6, 50, 90, at);  // neighbours just touch
    ASSERT_EQ(holes.size(), 6u);
    const auto& c0 = static_cast<const Circle&>(*holes[0]);
    EXPECT_NEAR(c0.center.x, 10, 1e-9);
    EXPECT_NEAR(c0.center.y, 70, 1e-9);
    EXPECT_DOUBLE_EQ(c0.radius, 25);
    EXPECT_EQ(c0.layer, "OTWORY");
    // A pitch diameter of 0 is accepted for a single hole, which then sits on the centre.
    const auto one = holes_on_circle({3, 4}, 0, 1, 8);
    EXPECT_EQ(static_cast<const Circle&>(*one[0]).center, (Pt{3, 4}));
    struct Case {
        double pcd;
        int n;
        double d;
        const char* msg;
    } cases[] = {
        {100, 0, 10, "Liczba otworów musi być co najmniej 1."},
        {100, 5001, 10, "Za dużo otworów (5001) — najwięcej 5000."},
        {100, 4, 0, "Ø otworu musi być większa od zera."},
        {-1, 4, 10, "Ø rozstawu nie może być ujemna."},
        {0, 4, 10, "Ø rozstawu 0 — wszystkie otwory w jednym miejscu. Wpisz Ø rozstawu, np. 100."},
        {100, 6, 50.01,
         "Otwory Ø50,01 nachodzą na siebie na Ø100 przy 6 szt. — zmniejsz liczbę lub Ø otworu albo zwiększ Ø "
         "rozstawu."},
    };
    // The order of the tests matters: 5001 holes of Ø10 would overlap as well, and so would 4
    // holes on Ø0, yet each gets the message about its own cause.
    for (const Case& c : cases) EXPECT_EQ(error_of([&] { holes_on_circle({0, 0}, c.pcd, c.n, c.d); }), c.msg);
}
