/*
 * Drives the drawing tool directly, without a document: clicks, typed text and locked sizes go in,
 * and a result comes back with new entities, a message and flags for undo and completion. The tool
 * gathers points until a figure is complete, then clears them so that the next figure can begin,
 * while options live in an object the test shares with it. Much of the testing concerns how the
 * same text changes meaning with the stage reached. Where nothing is drawn, the tests compare the
 * exact message or check that the preview is empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/draw/draw_tool.h"

using namespace vm;
using namespace vm::draw;

namespace {
// The returned reference points into the result, so the result must outlive it. EXPECT_GT only
// records a failure; it is at() and the reference cast that stop the test, by throwing, on a
// missing entity or one of another type.
const Polyline& poly(const DrawResult& r, std::size_t i = 0) {
    EXPECT_GT(r.add.size(), i);
    return dynamic_cast<const Polyline&>(*r.add.at(i));
}
// A size mismatch ends this helper but not the test that called it.
void expect_vertices(const std::vector<Vertex>& got, const std::vector<Vertex>& want, double tol = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << i;
        EXPECT_NEAR(got[i].bulge, want[i].bulge, tol) << i;
    }
}
}  // namespace

TEST(DrawKinds, KeysTitlesNounsAndCommandIds) {
    // Goes through the whole table, so a new kind is checked for its key, title and noun without
    // touching this test.
    for (const KindRow& r : KINDS) {
        EXPECT_EQ(from_key<DrawKind>(r.key), r.value) << r.key;
        EXPECT_EQ(kind_title(r.value), r.label);
        EXPECT_EQ(kind_noun(r.value), r.noun);
        EXPECT_EQ(draw_start(r.key)->kind, r.value);
        EXPECT_FALSE(draw_start(r.key)->square);
    }
    EXPECT_EQ(kind_title(DrawKind::Circle2pd), "OKRĄG 2P + Ø");
    EXPECT_EQ(kind_noun(DrawKind::SlotArc), "Fasolka łukowa");
    // The square is no kind of its own but a rectangle with a flag set, which is why the table's
    // own keys must all report the flag as off.
    EXPECT_EQ(draw_start("square")->kind, DrawKind::Rect);
    EXPECT_TRUE(draw_start("square")->square);
    // Keys are case-sensitive.
    EXPECT_FALSE(draw_start("Line"));
    EXPECT_FALSE(draw_start(""));
    // The options bar's state carries the mode as its text key.
    DrawOptions o;
    o.rect_mode = RectMode::ThreeP;
    DrawTool t(DrawKind::Rect, o);
    EXPECT_EQ(std::get<std::string>(t.state().at("rect_mode")), "3p");
    EXPECT_EQ(from_key<RectMode>("center"), RectMode::Center);
    EXPECT_EQ(label_of(RectMode::Corner), "narożniki");
}

TEST(DrawToolPrompt, TableOfPrompts) {
    DrawOptions o;
    struct Case {
        DrawKind kind;
        // Receives both the options and the tool, because some prompts depend on settings and
        // others on points already clicked.
        std::function<void(DrawOptions&, DrawTool&)> set;
        const char* want;
    } cases[] = {
        {DrawKind::Rect,
         [](DrawOptions& o, DrawTool&) {
             o.rect_mode = RectMode::Center;
             o.rect_ch = 2;
         },
         "PROSTOKĄT (od środka, faza 2): środek  ·  R5 — naroża R · F2 — faza · K30 — obrót · KW — kwadrat · N — "
         "narożniki · 3P — trzy punkty  [Esc — koniec]"},
        {DrawKind::Rect,
         [](DrawOptions& o, DrawTool&) {
             o.rect_r = 5;
             o.rect_angle = 30;
         },
         "PROSTOKĄT (narożniki, R5, obrót 30°): pierwszy narożnik  ·  R5 — naroża R · F2 — faza · K30 — obrót · KW — "
         "kwadrat · S — od środka · 3P — trzy punkty  [Esc — koniec]"},
        {DrawKind::Rect,
         [](DrawOptions& o, DrawTool&) {
             o.rect_mode = RectMode::ThreeP;
             // The angle is set on purpose: in three-point mode the first side gives the
             // direction, so the prompt must show neither the rotation nor its K option.
             o.rect_angle = 30;
             o.rect_square = true;
         },
         "KWADRAT (3 punkty): początek pierwszego boku  ·  R5 — naroża R · F2 — faza · KW — kwadrat · N / S — inny "
         "tryb  [Esc — koniec]"},
        {DrawKind::Line, [](DrawOptions&, DrawTool&) {}, "LINIA: pierwszy punkt (x,y)  [Esc — koniec]"},
        {DrawKind::Line,
         [](DrawOptions&, DrawTool& t) {
             // Three points mean two segments, the least that can be closed, so the prompt now
             // offers Z.
             t.click({0, 0});
             t.click({1, 0});
             t.click({1, 1});
         },
         "LINIA: następny punkt, @dx,dy, @L<kąt albo długość  ·  U — cofnij  ·  Z — zamknij  ·  Enter — koniec"},
        {DrawKind::Polyline,
         [](DrawOptions&, DrawTool& t) {
             t.click({0, 0});
             t.arc_mode = true;
         },
         "POLILINIA (ŁUK styczny): następny punkt  ·  L — linia  ·  U — cofnij  ·  Enter — zakończ"},
        {DrawKind::Polygon, [](DrawOptions& o, DrawTool&) { o.inscribed = false; },
         "WIELOBOK (6 boków, opisany): środek  ·  liczba boków: B8  ·  W — wpisany, O — opisany, K — z krawędzi  [Esc "
         "— koniec]"},
        {DrawKind::Star, [](DrawOptions&, DrawTool&) {},
         "GWIAZDA (5 ramion, wewn. 50 %): środek  ·  B6 — ramiona · S40 — wewn. % zewn.  [Esc — koniec]"},
        {DrawKind::Donut, [](DrawOptions& o, DrawTool&) { o.donut_in = 0; },
         "PIERŚCIEŃ Ø30 (bez otworu): wskaż środek (wiele razy)  ·  Z40 — Ø zewn. · W13 — Ø wewn. · 40/13 — obie  ·  U "
         "— cofnij  [Esc — koniec]"},
        {DrawKind::Donut, [](DrawOptions&, DrawTool&) {},
         "PIERŚCIEŃ Ø30 / Ø13: wskaż środek (wiele razy)  ·  Z40 — Ø zewn. · W13 — Ø wewn. · 40/13 — obie  ·  U — "
         "cofnij  [Esc — koniec]"},
        {DrawKind::Circle3p,
         [](DrawOptions&, DrawTool& t) {
             t.click({0, 0});
         },
         "OKRĄG 3P: punkt 2 z 3  [Esc — koniec]"},
        {DrawKind::Slot,
         [](DrawOptions&, DrawTool& t) {
             t.click({0, 0});
             t.click({5, 0});
         },
         "FASOLKA: szerokość — punkt albo liczba (ostatnio 10)  [Esc — koniec]"},
        {DrawKind::Point,
         [](DrawOptions&, DrawTool& t) {
             // Placing a point completes the figure, so the tool is back at its first prompt, now
             // with a last point for @ to refer to.
             t.click({1, 2});
         },
         "PUNKT: wskaż miejsce albo wpisz x,y (można wiele razy)  ·  @dx,dy — od ostatniego punktu  ·  U — cofnij  "
         "[Esc — koniec]"},
    };
    for (auto& c : cases) {
        DrawOptions opts;
        // The tool is built before the row changes the options, so the prompt comes out right only
        // if the tool reads the caller's object and not a copy taken at construction.
        DrawTool t(c.kind, opts);
        c.set(opts, t);
        EXPECT_EQ(t.prompt(), c.want) << to_key(c.kind);
    }
}

TEST(DrawTool, SlotTypedAsLengthByWidth) {
    DrawOptions o;
    DrawTool t(DrawKind::Slot, o);
    t.click({0, 0});
    // The length is the overall one: 30 less the width of 10 leaves an axis of 20, laid towards
    // the cursor at (50,0). The rounded ends add 5 on either side.
    auto r = t.text("30x10", {50, 0});
    ASSERT_EQ(r.add.size(), 1u);
    expect_vertices(poly(r).vertices, {{0, -5, 0}, {20, -5, 1}, {20, 5, 0}, {0, 5, 1}});
    EXPECT_TRUE(poly(r).closed);
    EXPECT_EQ(r.msg, "Fasolka, szer. 10.  " + t.prompt());
    // The typed width is written back to the options and becomes the default for the next slot.
    EXPECT_EQ(o.slot_w, 10);
    EXPECT_TRUE(t.pts.empty());
    t.click({0, 0});
    // Equal length and width would leave an axis of zero, a circle and not a slot.
    EXPECT_EQ(t.text("10x10", {50, 0}).msg, "Długość całkowita musi być większa od szerokości (np. 30x10).");
}

TEST(DrawTool, CircleRadiusStageNumbersAndPoints) {
    DrawOptions o;
    DrawTool t(DrawKind::Circle, o);
    t.click({0, 0});
    auto r = t.text("D20", {5, 5});
    ASSERT_EQ(r.add.size(), 1u);
    EXPECT_NEAR(dynamic_cast<const Circle&>(*r.add[0]).radius, 10, 1e-12);
    for (const char* d : {"FI20", "Ø20", "fi20", "d 20"}) {
        // Finishing a circle clears its centre, so a new one is needed for the next spelling.
        t.click({0, 0});
        r = t.text(d, {5, 5});
        ASSERT_EQ(r.add.size(), 1u) << d;
        EXPECT_NEAR(dynamic_cast<const Circle&>(*r.add[0]).radius, 10, 1e-12) << d;
    }
    t.click({0, 0});
    // A refused value keeps the centre, which is why the next input needs no new click.
    EXPECT_EQ(t.text("D0", {5, 5}).msg, "Podaj średnicę, np. D20.");
    // With a comma the text is read as a point before it is tried as a radius, so the circle
    // passes through (12,5) and its radius is 13. Written with a decimal point, the same digits
    // are a radius of 12.5.
    r = t.text("12,5", {5, 5});  // the point (12, 5)
    ASSERT_EQ(r.add.size(), 1u);
    EXPECT_NEAR(dynamic_cast<const Circle&>(*r.add[0]).radius, std::hypot(12.0, 5.0), 1e-12);
    t.click({0, 0});
    r = t.text("12.5", {0, 9});
    EXPECT_NEAR(dynamic_cast<const Circle&>(*r.add[0]).radius, 12.5, 1e-12);
    t.click({0, 0});
    EXPECT_EQ(t.text("-3", {0, 9}).msg, "Promień musi być dodatni.");
    EXPECT_EQ(t.text("inf", {0, 9}).msg, "Nie rozumiem „inf”.  " + t.prompt());
    EXPECT_TRUE(t.is_option("D20"));
    EXPECT_FALSE(t.is_option("DX"));
}

TEST(DrawTool, LineCloseAndUndo) {
    DrawOptions o;
    DrawTool t(DrawKind::Line, o);
    t.click({0, 0});
    // A lone first point has drawn nothing, so stepping back discards it without asking for an
    // undo.
    EXPECT_EQ(t.back().msg, "Nie ma czego cofnąć.");
    EXPECT_TRUE(t.pts.empty());
    t.click({0, 0});
    auto r = t.click({10, 0});
    ASSERT_EQ(r.add.size(), 1u);
    // One segment is not enough to close.
    EXPECT_EQ(t.text("Z", {0, 0}).msg, "Zamknąć można po narysowaniu co najmniej 2 odcinków.");
    r = t.back();
    // The tool does not touch the drawing itself; the flag asks its caller to remove the newest
    // segment.
    EXPECT_TRUE(r.undo_last);
    EXPECT_EQ(r.msg, "Cofnięto odcinek.");
    t.click({10, 0});
    t.click({10, 10});
    t.click({0, 10});
    // The full word works like Z. Only the closing segment, from (0,10) to the first point, is
    // new; the others were returned as they were clicked.
    r = t.text("zamknij", {0, 0});
    EXPECT_TRUE(r.done);
    ASSERT_EQ(r.add.size(), 1u);
    const auto& l = dynamic_cast<const Line&>(*r.add[0]);
    EXPECT_EQ(l.p2, (Pt{0, 0}));
    EXPECT_EQ(t.click({0, 10}).msg, "");  // a first point again
}

TEST(DrawTool, LineTypedLengthAndRelative) {
    DrawOptions o;
    DrawTool t(DrawKind::Line, o);
    t.text("5,5", {0, 0});
    // A bare number is a length towards the cursor: from (5,5) towards (5,100), 10 units end at
    // (5,15).
    auto r = t.text("10", {5, 100});
    ASSERT_EQ(r.add.size(), 1u);
    EXPECT_NEAR(dynamic_cast<const Line&>(*r.add[0]).p2.y, 15, 1e-12);
    // Relative input counts from the end of the last segment, so x goes from 5 to 8.
    r = t.text("@3,0", {0, 0});
    EXPECT_NEAR(dynamic_cast<const Line&>(*r.add[0]).p2.x, 8, 1e-12);
    EXPECT_EQ(t.text("@3,0", {0, 0}).add.size(), 1u);
    EXPECT_EQ(t.text("0", {0, 0}).msg, "Długość musi być dodatnia.");
    DrawTool u(DrawKind::Line, o);
    EXPECT_EQ(u.text("@3,0", {0, 0}).msg, "Najpierw wskaż pierwszy punkt — @ liczy się względem niego.");
    EXPECT_EQ(u.text("7", {0, 0}).msg, "Najpierw wskaż punkt (albo wpisz x,y).");
}

TEST(DrawTool, PolylineCloseRules) {
    DrawOptions o;
    DrawTool t(DrawKind::Polyline, o);
    t.click({0, 0});
    t.click({0, 10});
    EXPECT_EQ(t.text("Z", {0, 0}).msg, "Do zamknięcia potrzebne są co najmniej 3 punkty.");
    // Drops (0,10) and keeps the start, so the next side can be drawn as an arc.
    t.back();
    auto r = t.text("A", {0, 0});
    EXPECT_EQ(r.msg, "Tryb: łuk styczny.  " + t.prompt());
    t.click({0, 10});  // a tangent half circle from +X
    EXPECT_NEAR(t.bulges.at(0), 1, 1e-12);
    // Two points are enough this time, because curved sides enclose an area where two straight
    // ones would not.
    r = t.text("Z", {0, 0});
    EXPECT_TRUE(r.done);
    ASSERT_EQ(r.add.size(), 1u);
    EXPECT_TRUE(poly(r).closed);
    EXPECT_NEAR(poly(r).vertices[1].bulge, 1, 1e-12);  // tangent half circle back to the start
    DrawTool p(DrawKind::Polyline, o);
    p.click({0, 0});
    p.click({10, 0});
    p.click({10, 10});
    // Clicking the first point again closes the outline. Unlike Z, this leaves the tool running
    // with no points, ready for another polyline.
    r = p.click({0, 0});
    ASSERT_EQ(r.add.size(), 1u);
    EXPECT_TRUE(poly(r).closed);
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(p.pts.empty());
    p.click({0, 0});
    p.click({5, 0});
    p.click({5, 5});
    // Finishing keeps the outline open and ends the tool.
    r = p.finish();
    EXPECT_TRUE(r.done);
    EXPECT_FALSE(poly(r).closed);
    EXPECT_EQ(poly(r).vertices.size(), 3u);
}

TEST(DrawTool, RectangleNumbersModesAndReduction) {
    DrawOptions o;
    DrawTool t(DrawKind::Rect, o);
    t.click({0, 0});
    // At this stage a plain 3 is still taken as the three-point mode key and refused, not read as
    // a width.
    EXPECT_EQ(t.text("3", {1, 1}).msg, "Tryb prostokąta zmienisz przed pierwszym punktem (Esc i od nowa).");
    // The first number only locks the width; the rectangle appears with the second. The cursor at
    // (1,-1) gives the directions, so the positive 110 runs downwards.
    auto r = t.text("170", {1, -1});
    EXPECT_EQ(r.msg, "PROSTOKĄT: szer. 170 — wpisz wysokość albo wskaż narożnik  (kierunek = kursor)  [Esc — koniec]");
    r = t.text("110", {1, -1});
    ASSERT_EQ(r.add.size(), 1u);
    expect_vertices(poly(r).vertices, {{0, 0, 0}, {170, 0, 0}, {170, -110, 0}, {0, -110, 0}});
    t.click({0, 0});
    // The relative form carries its own signs, so the cursor is not needed for the direction.
    r = t.text("@170,110", {0, 0});
    expect_vertices(poly(r).vertices, {{0, 0, 0}, {170, 0, 0}, {170, 110, 0}, {0, 110, 0}});
    t.click({0, 0});
    // Writing 3.0 is how a width of 3 gets past the mode key.
    r = t.text("3.0", {1, 1});
    EXPECT_EQ(t.locks.at("w"), 3);
    r = t.text("3,0", {1, 1});  // the point (3, 0): too flat
    EXPECT_EQ(r.msg, "Zerowy wymiar — wskaż inny punkt.");
    // A radius larger than half the shorter side is reduced.
    DrawTool q(DrawKind::Rect, o);
    // Half of the shorter side, 50, is 25, so the 30 is cut. The arcs then meet in the middle of
    // the short sides, which leaves 6 vertices and not 8.
    q.text("R30", {0, 0});
    q.click({0, 0});
    r = q.click({100, 50});
    EXPECT_EQ(poly(r).vertices.size(), 6u);
    EXPECT_EQ(r.msg, "Promień naroży zmniejszony do 25 (połowa krótszego boku).  " + q.prompt());
    EXPECT_EQ(q.text("R-1", {0, 0}).msg, "Promień / faza nie może być ujemna (0 = ostre naroża).");
    // Angles are brought into the range of one turn: -30 becomes 330.
    q.text("K-30", {0, 0});
    EXPECT_EQ(o.rect_angle, 330);
    // Options are accepted in lower case too.
    r = q.text("kw", {0, 0});
    EXPECT_EQ(r.msg, "Kwadrat: wł.  " + q.prompt());
}

TEST(DrawTool, SquareInCursorQuadrant) {
    DrawOptions o;
    o.rect_square = true;
    DrawTool t(DrawKind::Rect, o);
    t.click({0, 0});
    // The side is the larger offset, max(3, 7) = 7, and the signs come from the cursor, so the far
    // corner is (7,-7).
    auto r = t.click({3, -7});
    expect_vertices(poly(r).vertices, {{0, 0, 0}, {7, 0, 0}, {7, -7, 0}, {0, -7, 0}});
    // The finished square cleared its points, and before a first point there is no size to type.
    EXPECT_EQ(t.dyn_keys(), std::vector<std::string>{});
    t.click({0, 0});
    // One size fixes a square, so there is a single field where a rectangle needs two.
    ASSERT_EQ(t.dyn_fields({1, 1}).size(), 1u);
    EXPECT_EQ(t.dyn_fields({1, 1})[0].label, "Bok");
}

TEST(DrawTool, PolygonAndStarOptions) {
    DrawOptions o;
    DrawTool t(DrawKind::Polygon, o);
    // Before the centre is set, a bare number within 3–128 is the number of sides. Outside that
    // range it is taken as a distance, hence the request for a point at 200; with the B prefix the
    // range itself is reported.
    t.text("8", {0, 0});
    EXPECT_EQ(o.sides, 8);
    EXPECT_EQ(t.text("200", {0, 0}).msg, "Najpierw wskaż punkt (albo wpisz x,y).");
    EXPECT_EQ(t.text("B2", {0, 0}).msg, "Liczba boków: 3–128.");
    DrawTool s(DrawKind::Star, o);
    // The comma is decimal here and the fraction is cut off: 6.7 gives 6 arms.
    s.text("B6,7", {0, 0});
    EXPECT_EQ(o.star_n, 6);
    EXPECT_EQ(s.text("S4", {0, 0}).msg, "Promień wewnętrzny: 5–95 % zewnętrznego.");
    s.click({0, 0});
    auto r = s.click({10, 0});
    // An arm contributes a tip and an inner corner, so 6 arms make 12 vertices.
    EXPECT_EQ(poly(r).vertices.size(), 12u);
}

TEST(DrawTool, DonutOptionsAndUndo) {
    DrawOptions o;
    DrawTool t(DrawKind::Donut, o);
    EXPECT_EQ(t.text("40/40", {0, 0}).msg, "Podaj Ø zewn./Ø wewn., np. 40/13 (wewnętrzna mniejsza; 0 = bez otworu).");
    // An inner diameter of 0 means no hole, so a click adds one circle instead of two.
    t.text("40/0", {0, 0});
    auto r = t.click({1, 2});
    EXPECT_EQ(r.add.size(), 1u);
    EXPECT_EQ(r.msg, "Pierścień w 1; 2.  " + t.prompt());
    r = t.back();
    EXPECT_TRUE(r.undo_last);
    EXPECT_EQ(r.msg, "Cofnięto pierścień.  " + t.prompt());
    // One ring was placed and taken back, so the tool has nothing of its own left to undo.
    EXPECT_EQ(t.back().msg, "Nie ma czego cofnąć.");
    // A bare number could mean either diameter, so a letter is required.
    EXPECT_EQ(t.text("5", {0, 0}).msg, "Wskaż środek (klik albo x,y).  Z40 / W13 — średnice.");
}

TEST(DrawTool, ArcByRadiusAndByCentre) {
    DrawOptions o;
    DrawTool t(DrawKind::ArcSer, o);
    t.click({0, 0});
    t.click({10, 0});
    // The ends are 10 apart, so no radius below 5 can join them.
    EXPECT_EQ(t.text("4", {5, 3}).msg, "Promień za mały — co najmniej 5.");
    // The minus selects the larger arc. Its centre lies √(36 - 25) ≈ 3.32 from the chord, on the
    // same side as the bulk of the arc.
    auto r = t.text("-6", {5, 3});
    ASSERT_EQ(r.add.size(), 1u);
    const auto& a = dynamic_cast<const Arc&>(*r.add[0]);
    EXPECT_NEAR(a.radius, 6, 1e-9);
    EXPECT_GT(a.center.y, 0);  // the larger arc on the cursor's side
    DrawTool c(DrawKind::ArcCentre, o);
    c.click({0, 0});
    c.click({10, 0});
    // Arcs are kept counter-clockwise, so a sweep of -90° from 0° is stored as running from 270°
    // to 0°.
    r = c.text("-90", {0, 0});
    ASSERT_EQ(r.add.size(), 1u);
    const auto& q = dynamic_cast<const Arc&>(*r.add[0]);
    EXPECT_NEAR(q.start, 270, 1e-9);
    EXPECT_NEAR(q.end, 0, 1e-9);
    c.click({0, 0});
    c.click({10, 0});
    // The cursor lies in the direction of the start point, so the sweep is zero and there is
    // nothing to show.
    EXPECT_TRUE(c.preview({20, 0}).empty());
}

TEST(DrawTool, EllipseIsNormalised) {
    DrawOptions o;
    DrawTool t(DrawKind::Ellipse, o);
    t.click({0, 0});
    t.click({10, 0});
    // The third point lies 20 from the first axis, whose half length is 10. The second axis is
    // thus the longer one, and the two are swapped to keep the ratio at most 1: 10 / 20 = 0.5.
    auto r = t.click({3, 20});
    const auto& e = dynamic_cast<const Ellipse&>(*r.add[0]);
    EXPECT_NEAR(e.a(), 20, 1e-9);
    EXPECT_NEAR(e.ratio, 0.5, 1e-12);
}

TEST(DrawToolDyn, LocksConstrainAndCommit) {
    DrawOptions o;
    DrawTool t(DrawKind::Line, o);
    t.click({0, 0});
    // A locked length leaves the direction to the cursor: (3,4) scaled from 5 to 50 gives (30,40).
    t.lock("len", 50);
    Pt q = t.constrain({3, 4});
    EXPECT_NEAR(q.x, 30, 1e-12);
    EXPECT_NEAR(q.y, 40, 1e-12);
    // With length and angle both locked, the cursor no longer matters.
    t.lock("ang", 90);
    q = t.constrain({3, 4});
    EXPECT_NEAR(q.x, 0, 1e-12);
    EXPECT_NEAR(q.y, 50, 1e-12);
    // With only the angle locked, the cursor is projected onto the line at 90°, so its x is lost
    // and its y of -4 is kept.
    t.locks.erase("len");
    q = t.constrain({3, -4});  // projection, behind the base
    EXPECT_NEAR(q.y, -4, 1e-12);
    t.locks.clear();
    DrawTool c(DrawKind::Circle, o);
    c.click({0, 0});
    c.lock("dia", 20);
    auto f = c.dyn_fields({5, 0});
    ASSERT_EQ(f.size(), 1u);
    // The diameter field is drawn across the whole circle, so it begins opposite the cursor, at
    // -10.
    EXPECT_EQ(*f[0].a, (Pt{-10, 0}));
    // The commit uses the locked diameter of 20; the cursor's own distance of 5 would give a
    // smaller circle.
    auto r = c.dyn_commit({5, 0});
    EXPECT_NEAR(dynamic_cast<const Circle&>(*r.add[0]).radius, 10, 1e-12);
    DrawTool a(DrawKind::ArcCentre, o);
    a.click({0, 0});
    a.click({10, 0});
    a.lock("sweep", -90);
    r = a.dyn_commit({0, 0});
    ASSERT_EQ(r.add.size(), 1u);
    EXPECT_NEAR(dynamic_cast<const Arc&>(*r.add[0]).start, 270, 1e-9);
    DrawTool s(DrawKind::ArcSer, o);
    s.click({0, 0});
    s.click({10, 0});
    // A radius below half the chord can still be locked. The preview stays empty, and the reason
    // is given on commit.
    s.lock("r", 3);
    EXPECT_TRUE(s.preview({5, 2}).empty());
    EXPECT_EQ(s.dyn_commit({5, 2}).msg, "Promień za mały — co najmniej 5.");
    DrawOptions oc;
    oc.slot_center = true;
    DrawTool sl(DrawKind::Slot, oc);
    sl.click({0, 0});
    // The first point is the slot's middle here, so a length of 30 puts the end 15 away.
    sl.lock("len", 30);
    q = sl.constrain({1, 0});
    EXPECT_NEAR(q.x, 15, 1e-12);
    DrawOptions orc;
    orc.rect_mode = RectMode::Center;
    DrawTool rc(DrawKind::Rect, orc);
    rc.click({0, 0});
    // Measured from the centre, a width of 40 is 20 to the side. The cursor's negative x picks the
    // left one, and the unlocked height still follows the cursor.
    rc.lock("w", 40);
    q = rc.constrain({-3, 2});
    EXPECT_NEAR(q.x, -20, 1e-12);
    EXPECT_NEAR(q.y, 2, 1e-12);
    DrawTool el(DrawKind::Ellipse, o);
    el.click({0, 0});
    // The field takes the full axis, while the clicked point marks its half.
    el.lock("axis", 40);
    EXPECT_NEAR(el.constrain({1, 0}).x, 20, 1e-12);
}

TEST(DrawToolLabel, Examples) {
    DrawOptions o;
    DrawTool t(DrawKind::Circle, o);
    t.click({0, 0});
    EXPECT_EQ(t.label({3, 4}), "R=5  Ø=10");
    DrawTool l(DrawKind::Line, o);
    l.click({0, 0});
    EXPECT_EQ(l.label({0, 2}), "L=2  ∠90°");
    DrawTool r(DrawKind::Rect, o);
    r.click({0, 0});
    // Sizes are shown without sign, whichever way the cursor went.
    EXPECT_EQ(r.label({-3, 2.5}), "3 × 2,5");
}

TEST(DrawTool, CurvedSlotTypedSweepAndWidth) {
    DrawOptions o;
    o.slot_w = 500;  // the stage-2 preview caps it at 98 % of the axis diameter
    DrawTool t(DrawKind::SlotArc, o);
    t.click({0, 0});
    EXPECT_EQ(t.text("0", {1, 1}).msg, "Promień musi być dodatni.");
    // Typing the radius also fixes the start direction from the cursor, here the point (50,0).
    t.text("50", {1, 0});
    EXPECT_EQ(t.preview({0, 50}).size(), 2u);  // the slot and its axis arc
    EXPECT_EQ(t.text("400", {0, 0}).msg, "Kąt fasolki: od -360 do 360°, różny od 0.");
    // A clockwise sweep is turned into a counter-clockwise one by moving the start, so the tool
    // holds 270° with +90° instead of 0° with -90°.
    t.text("-90", {0, 0});
    EXPECT_NEAR(t.pts[1].y, -50, 1e-9);  // the start moved back to 270°
    EXPECT_EQ(t._sweep, 90);
    const auto r = t.text("10", {0, 0});
    ASSERT_EQ(r.add.size(), 1u);
    EXPECT_EQ(r.msg, "Fasolka łukowa, szer. 10.  " + t.prompt());
    EXPECT_NEAR(o.slot_w, 10, 1e-9);
    const auto& v = dynamic_cast<const Polyline&>(*r.add[0]).vertices;
    // The outer edge has radius 50 + 10/2 = 55 and runs from 270° to 0°, that is from (0,-55) to
    // (55,0).
    EXPECT_NEAR(v[0].y, -55, 1e-9);
    EXPECT_NEAR(v[1].x, 55, 1e-9);
}

TEST(DrawTool, NoBaseAtTheWidthHeightAndRadiusStages) {
    DrawOptions o;
    for (const DrawKind k : {DrawKind::Slot, DrawKind::ArcSer}) {
        DrawTool t(k, o);
        t.click({0, 0});
        EXPECT_TRUE(t.base());
        t.click({10, 0});
        // The next value is a width or a radius, not a point measured from the last one, so no
        // base is offered. Typed @ coordinates must still work, which the following line checks.
        EXPECT_FALSE(t.base()) << to_key(k);
        EXPECT_EQ(t.text("@0,5", {0, 0}).add.size(), 1u) << to_key(k);  // relative to the last picked point
    }
}
