// The dimension tool without a window: picks, typed input, the commit and
// its confirmation, the leader flow, the chain kinds, and what it shows
// (cursor rule, preview), each on a small drawing with a plain undo stack.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/model/document.h"
#include "core/model/finite_entity.h"
#include "engine/commands/entity_cmds.h"
#include "engine/dim/dim_tool.h"
#include "engine/undo_stack.h"
#include "support/dim_prompts.h"

using namespace vm;
using namespace vm::dimtool;

namespace {

using namespace vm::test::dim_prompts;

// The tool on a drawing, driven as the canvas drives it: a move sets the
// cursor (with a snap hit or not), a click hands over the tool cursor point.
struct Bench {
    // The tool is built on doc, stack and mem, and is declared after them, so it is destroyed
    // before them. Keep that order when adding members.
    Document doc;
    UndoStack stack;
    Memory mem;
    std::set<int> sel;
    std::unique_ptr<DimTool> tool;
    tool::Answer last;
    Pt cursor, raw;
    std::optional<snap::SnapHit> hit;

    // With the automatic scale on, starting a tool changes dimscale; fixing it keeps spacings such
    // as the baseline rows at the numbers the tests expect.
    Bench() { doc.dimscale_auto = false; }

    // The returned id is what later association checks compare against, so the tests keep it
    // rather than a pointer to the entity.
    int add(EntityPtr e) {
        const int id = doc.add(e);
        doc.notify();
        return id;
    }
    // Built anew for each call, so the tool sees the cursor, hit and selection as they stand at
    // that moment. At 0.1 mm per pixel the 0.6 mm reach is 6 pixels.
    tool::Context cx() const {
        tool::Context c{doc, sel};
        c.mm_per_px = 0.1;  // picks within 0.6 mm
        c.cursor = cursor;
        c.raw = raw;
        c.hit = hit;
        return c;
    }
    // Replaces the tool, dropping its points and any waiting confirmation, while mem lives on.
    // Options such as the leader mark therefore carry over from one start to the next.
    void start(ToolKind k) {
        tool = std::make_unique<DimTool>(doc, stack.pusher(), mem, k);
        last = tool->start(cx());
    }
    // With a hit the cursor jumps to the hit's point while raw stays under the mouse: a move to
    // (0.2, 0) with a hit at (0, 0) gives raw 0.2 and cursor 0. The hit is read from the member
    // because h has been moved from by then.
    void move(Pt p, std::optional<snap::SnapHit> h = std::nullopt) {
        raw = p;
        hit = std::move(h);
        cursor = hit ? hit->p : p;
    }
    // The reference returned is to last, so the next click or typed text overwrites it. The hit
    // stays set until the next move, and text typed in between is handled with it still in the
    // context.
    const tool::Answer& click(Pt p, std::optional<snap::SnapHit> h = std::nullopt) {
        move(p, std::move(h));
        return last = tool->click(cx(), cursor, {});
    }
    const tool::Answer& type(std::string_view t) { return last = tool->text(cx(), t); }
    // The placeholder turns a missing prompt into a readable mismatch instead of an exception.
    std::string prompt() const { return last.prompt.value_or("<none>"); }
    // The cast is unchecked: the id has to belong to an existing entity that is a dimension.
    const Dimension& dim(int id) const { return static_cast<const Dimension&>(*doc.entities.get(id)); }
    // Walks the whole drawing and keeps the last dimension met, which relies on new entities
    // coming last in the iteration. The drawing must hold at least one dimension, since the result
    // is dereferenced.
    const Dimension& newest() const {
        const Entity* found = nullptr;
        for (const auto& e : doc.entities)
            if (e->kind() == Kind::Dimension) found = e.get();
        return static_cast<const Dimension&>(*found);
    }
    std::size_t dims() const {
        std::size_t n = 0;
        for (const auto& e : doc.entities) n += e->kind() == Kind::Dimension;
        return n;
    }
};

// The ref names the point on the entity that the dimension gets pinned to, such as "p1" for a
// line's first end.
snap::SnapHit end_hit(Pt p, int id, std::string ref) { return snap::SnapHit{"end", p, id, std::move(ref)}; }

void expect_pt(Pt got, Pt want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
}

std::string assoc_of(const Dimension& d) {
    std::string s;
    for (const auto& [k, b] : d.assoc) s += k + "=" + std::to_string(b.id) + ":" + b.ref + " ";
    return s;
}

}  // namespace

TEST(DimTool, EdgeClickGivesBothEndsAndTheTypedOffsetPlacesTheLinePinnedToIt) {
    Bench b;
    const int line = b.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    b.start(ToolKind::Linear);
    EXPECT_EQ(b.prompt(), LINEAR0);
    b.click({30, 0});  // no snap hit, no point yet, not typed
    EXPECT_EQ(b.prompt(), LINEAR2);
    // One click on the edge fills both points, which is why the prompt above skips the
    // second-point stage and goes straight to the location.
    ASSERT_EQ(b.tool->points().size(), 2u);
    EXPECT_TRUE(b.tool->wants_location());
    // The typed offset carries no sign; the side comes from the cursor. Below a line at y = 0, an
    // offset of 15 gives y = -15.
    b.move({50, -30});  // below
    b.type("15");
    EXPECT_EQ(b.prompt(),
              "Wymiar liniowy: 100   —   klik / Enter = akceptuj, wpisz wartość i Enter = geometria dopasuje się "
              "(=20 — tylko tekst)");
    ASSERT_EQ(b.stack.count(), 1u);
    EXPECT_EQ(b.stack.undo_text(), "Wymiar (1)");
    const Dimension& d = b.newest();
    // The dimension is already in the drawing and on the undo stack while it waits for
    // confirmation; confirm_id names it and the answer selects it.
    EXPECT_EQ(b.tool->confirm_id(), d.id);
    EXPECT_EQ(b.last.select, std::vector<int>{d.id});
    EXPECT_EQ(d.layer, "WYMIARY");
    EXPECT_EQ(d.angle, 0.0);
    EXPECT_NEAR(d.loc.y, -15, 1e-9);
    EXPECT_EQ(assoc_of(d), "p1=" + std::to_string(line) + ":p1 p2=" + std::to_string(line) + ":p2 ");
    EXPECT_EQ(b.mem.force_angle, std::nullopt);  // the frozen direction went with the commit
    // The dimension follows its line.
    b.stack.push(std::make_unique<MoveEntitiesCmd>(b.doc, std::vector<int>{line}, 5, 7));
    // The command moved the line alone, by (5, 7). The dimension's ends came along through their
    // associations: (0, 0) to (5, 7) and (100, 0) to (105, 7).
    expect_pt(d.p1, {5, 7});
    expect_pt(d.p2, {105, 7});
}

TEST(DimTool, PolylineSegmentsPinToTheirVertices) {
    Bench b;
    // The third number of a vertex is the bulge of the segment that starts there. For 0.5 over the
    // 40 long top segment the arc rises 0.5 * 40 / 2 = 10, from y = 30 to y = 40.
    const int pl = b.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40, 30, 0.5}, {0, 30, 0}}, true));
    // One click with the ends and vertex references it should give, in the order the polyline
    // runs.
    struct Row {
        Pt click;
        Pt a, b;
        const char *ra, *rb;
    };
    const Row rows[] = {
        {{20, 0}, {0, 0}, {40, 0}, "v0", "v1"},
        {{40, 15}, {40, 0}, {40, 30}, "v1", "v2"},
        {{0, 15}, {0, 30}, {0, 0}, "v3", "v0"},  // the closing segment
    };
    for (const Row& r : rows) {
        // A fresh start for each row empties the points, so a row does not build on the one
        // before.
        b.start(ToolKind::Aligned);
        b.click(r.click);
        ASSERT_EQ(b.tool->points().size(), 2u) << r.ra;
        expect_pt(b.tool->points()[0], r.a);
        expect_pt(b.tool->points()[1], r.b);
        EXPECT_EQ(b.tool->refs()[0], (Assoc{pl, r.ra}));
        EXPECT_EQ(b.tool->refs()[1], (Assoc{pl, r.rb}));
    }
    // The arc segment (its middle at (20, 40)) is no edge: the click is a
    // plain first point.
    b.start(ToolKind::Linear);
    b.click({20, 40});
    ASSERT_EQ(b.tool->points().size(), 1u);
    EXPECT_EQ(b.tool->refs()[0], std::nullopt);
}

// A line of no length (as files bring them) is no edge: the click is a
// plain point, and an angular dimension does not take it as a line.
TEST(DimTool, ALineOfNoLengthIsNoEdge) {
    Bench b;
    b.add(make<Line>(Pt{10, 10}, Pt{10, 10}));
    b.start(ToolKind::Aligned);
    // The click is 0.1 mm from the line's point, well within the 0.6 mm reach, so distance is not
    // what keeps the line from being picked.
    b.click({10.1, 10});
    ASSERT_EQ(b.tool->points().size(), 1u);
    EXPECT_EQ(b.prompt(), std::string("WYMIAR WYRÓWNANY: wskaż 2. punkt") + ESC);
    b.start(ToolKind::Angular);
    b.click({10.1, 10});
    EXPECT_EQ(b.prompt(), "Nie trafiono w prostą krawędź — kliknij linię.");
    EXPECT_EQ(b.tool->stage(), 0);
}

// Typed values past the largest number place nothing: the tool refuses
// them with its messages and the drawing keeps only finite dimensions.
TEST(DimTool, TypedValuesPastTheLargestNumberAreRefused) {
    Bench b;
    b.start(ToolKind::Linear);
    // A plain point sets up the overflow: the relative entry that follows adds up to 2e308, past
    // the largest double of about 1.8e308.
    b.type("1e308,0");
    b.type("@1e308;0");  // overflows
    EXPECT_EQ(b.prompt(), "Podaj punkt jako x,y (lub @dx,dy względem poprzedniego).");
    ASSERT_EQ(b.tool->points().size(), 1u);
    // Each coordinate is finite here; it is the span from -1e308 to 1e308 that overflows. So
    // checking the typed point alone would not be enough.
    b.type("-1e308,5");  // the distance would be past the largest number
    EXPECT_EQ(b.prompt(), "Podaj punkt jako x,y (lub @dx,dy względem poprzedniego).");
    ASSERT_EQ(b.tool->points().size(), 1u);
    b.start(ToolKind::Linear);
    b.type("0,1e308");
    b.type("100,1e308");
    // The cursor is above the points, so the offset is added to y = 1e308: typing 1e308 would put
    // the dimension line at 2e308.
    b.move({50, 1.5e308});  // above the points
    b.type("1e308");        // an offset beyond the drawing's range
    EXPECT_EQ(b.prompt(), std::string(BEYOND_RANGE));
    EXPECT_EQ(b.dims(), 0u);
    // The refused offset left both points in place, so a smaller one can be typed straight away.
    b.type("5");
    ASSERT_EQ(b.dims(), 1u);
    // Neighbouring doubles near 1e308 are about 2e292 apart, so adding 5 changes nothing and the
    // tolerance has to be of that order.
    EXPECT_NEAR(b.newest().loc.y, 1e308, 1e293);
    b.type("");  // accepted
    b.start(ToolKind::Leader);
    b.type("1e308;1e308");
    b.type("@1e308;0");
    // The shelf would land at x = 2e308. The leader refuses it with its own message and keeps
    // asking for the shelf, the tip being unchanged.
    EXPECT_EQ(b.prompt(), "Podaj punkt jako x;y (lub @dx;dy od grotu) · S / K / B — zakończenie.  " + LEADER1);
    // A chain's next point so far away that the dimension measures past it.
    b.start(ToolKind::Continue);
    b.type("0,0");
    b.type("-1e308,0");  // the chain goes on from here
    b.move({0, -10});
    b.type("10");
    // The first dimension spans 1e308 and is valid. The chain then continues from x = -1e308, so a
    // next point at 1e308 would measure 2e308.
    ASSERT_TRUE(b.tool->chain());
    const std::size_t dims = b.dims();
    b.type("1e308;0");
    EXPECT_EQ(b.prompt(),
              "Podaj punkt jako x;y (@dx;dy — od poprzedniego punktu) albo wskaż myszą.  N — nowy start  ·  W — od "
              "innego wymiaru");
    EXPECT_EQ(b.dims(), dims);
}

TEST(DimTool, TypedPointsNeverPickAnEdgeAndCarryNoAssociation) {
    Bench b;
    b.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    b.start(ToolKind::Linear);
    b.move({30, 0});  // the cursor lies on the line
    // A click at this spot would pick the line and give both of its ends. The typed text gives a
    // single point with no reference, although the cursor is on the line.
    b.type("30,0");
    EXPECT_EQ(b.prompt(), LINEAR1);
    ASSERT_EQ(b.tool->points().size(), 1u);
    EXPECT_EQ(b.tool->refs()[0], std::nullopt);
    b.type("@20;5");  // relative to the previous point
    ASSERT_EQ(b.tool->points().size(), 2u);
    // Counted from the point before: 30 + 20 = 50 and 0 + 5 = 5.
    expect_pt(b.tool->points()[1], {50, 5});
    b.start(ToolKind::Linear);
    b.type("@4;5");  // no previous point: absolute
    expect_pt(b.tool->points()[0], {4, 5});
    b.type("x");
    EXPECT_EQ(b.prompt(), "Podaj punkt jako x,y (lub @dx,dy względem poprzedniego).");
}

TEST(DimTool, ASnapHitPinsThePointAndSkipsTheEdgePick) {
    Bench b;
    const int line = b.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    b.start(ToolKind::Linear);
    // The mouse is on the line, so without the hit this click would take the edge and give two
    // points. The hit wins and gives one pinned point.
    b.click({0.2, 0}, end_hit({0, 0}, line, "p1"));
    ASSERT_EQ(b.tool->points().size(), 1u);
    EXPECT_EQ(b.tool->refs()[0], (Assoc{line, "p1"}));
    // A hit without a reference (an intersection, polar) pins nothing.
    b.click({60, 40}, snap::SnapHit{"polar", {60, 40}, {}, {}});
    EXPECT_EQ(b.tool->refs()[1], std::nullopt);
    // The same point twice is refused; the tool stays at its stage.
    b.start(ToolKind::Linear);
    b.click({5, 5});
    b.click({5, 5});
    EXPECT_EQ(b.prompt(), "Punkty pokrywają się — wskaż inny 2. punkt.");
    EXPECT_EQ(b.tool->stage(), 1);
}

// The points span a box from (0, 0) to (100, 50). A cursor above it gives a horizontal dimension,
// one beside it a vertical dimension, until a typed direction overrides the cursor.
TEST(DimTool, LinearDirectionByTheCursorAndTypedLettersForThisDimensionOnly) {
    Bench b;
    b.start(ToolKind::Linear);
    b.type("0,0");
    b.type("100,50");
    struct Row {
        Pt at;
        double angle, measured;
    };
    // The last position lies 30 outside the box both ways, 130 - 100 and 80 - 50; the tie goes to
    // horizontal.
    for (const Row& r : {Row{{50, 80}, 0, 100}, Row{{130, 25}, 90, 50}, Row{{130, 80}, 0, 100}}) {
        // build returns the dimension for a given location and leaves the tool at its stage, so
        // several locations can be tried on the same two points.
        const auto d = b.tool->build(r.at);
        EXPECT_EQ(d->angle, r.angle) << r.at.x << "," << r.at.y;
        EXPECT_NEAR(d->measurement(), r.measured, 1e-9);
    }
    b.type("poz");
    EXPECT_EQ(b.prompt(), "Wymiar poziomy — wskaż położenie lub wpisz odsunięcie.");
    // The same cursor position gave 90 degrees before the direction was typed.
    EXPECT_EQ(b.tool->build({130, 25})->angle, 0.0);
    b.type("PI");
    EXPECT_EQ(b.prompt(), "Wymiar pionowy — wskaż położenie lub wpisz odsunięcie.");
    b.click({130, 25});
    EXPECT_EQ(b.newest().angle, 90.0);
    // The next dimension takes the options bar's direction again.
    b.type("");  // accept
    // Accepting left the same tool at its first stage, so the next points go in without a new
    // start.
    b.type("0,0");
    b.type("100,50");
    EXPECT_EQ(b.tool->build({50, 80})->angle, 0.0);
    EXPECT_EQ(b.mem.force_angle, std::nullopt);
    // With points (0,0), (100,10) and the cursor above, 15 puts the line at y = 25.
    b.type("");
    b.start(ToolKind::Linear);
    b.type("0,0");
    b.type("100,10");
    // The offset counts from the outermost point on the cursor's side, here y = 10 of the second
    // point and not y = 0 of the first.
    b.move({50, 60});
    b.type("15");
    EXPECT_NEAR(b.newest().loc.y, 25, 1e-9);
    b.type("");
    b.type("0,0");
    b.type("100,10");
    // At the location stage text is read as a direction or an offset; anything else brings the
    // hint and the tool goes on waiting.
    b.type("abc");
    EXPECT_EQ(b.prompt(), "Podaj odsunięcie linii wymiarowej w mm (np. 15).");
}

TEST(DimTool, ConfirmationAcceptsDrivesOrReplacesTheText) {
    Bench b;
    const int line = b.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    b.start(ToolKind::Linear);
    b.click({30, 0});
    b.move({50, -20});
    b.type("10");
    // The id has to be read while the dimension waits, because the next typed answer clears
    // confirm_id.
    const int first = *b.tool->confirm_id();
    // A value drives the bound geometry.
    b.type("120");
    EXPECT_TRUE(b.prompt().starts_with("Geometria dopasowana: ")) << b.prompt();
    EXPECT_TRUE(b.prompt().ends_with(".  Następny — " + LINEAR0)) << b.prompt();
    EXPECT_NEAR(b.dim(first).measurement(), 120, 1e-9);
    // Driving keeps the line's first end at x = 0 and moves the second from 100 to 120.
    EXPECT_NEAR(static_cast<const Line&>(*b.doc.entities.get(line)).p2.x - 0, 120, 1e-9);
    EXPECT_EQ(b.tool->confirm_id(), std::nullopt);
    // An empty list in the answer clears the selection; it is not the same as an answer without
    // one.
    EXPECT_EQ(b.last.select, std::vector<int>{});
    EXPECT_EQ(b.stack.undo_text(), "Wymiar sterujący");
    // "=120" only changes the text.
    b.click({30, 0});
    b.move({50, -20});
    b.type("10");
    const int second = *b.tool->confirm_id();
    b.type("=120");
    EXPECT_EQ(b.prompt(), "Tekst wymiaru: 120 (geometria bez zmian).  Następny — " + LINEAR0);
    EXPECT_EQ(b.dim(second).display_text(), "120");
    // The line is still 120 long from the drive before, so the text happens to agree with the
    // measurement here.
    EXPECT_NEAR(b.dim(second).measurement(), 120, 1e-9);
    // Without driving a value is only the text.
    b.mem.drive = false;
    // The drive option is read when the value is typed, so changing mem between dimensions takes
    // effect on the running tool.
    b.click({30, 0});
    b.move({50, -20});
    b.type("10");
    b.type("7,5");
    EXPECT_EQ(b.prompt(), "Tekst wymiaru: 7,5 (geometria bez zmian).  Następny — " + LINEAR0);
    // Enter accepts with its prompt; a click accepts and starts the next one.
    b.click({30, 0});
    b.move({50, -20});
    b.type("10");
    b.type("");
    EXPECT_EQ(b.prompt(), "Zatwierdzono 120. Następny — " + LINEAR0);
    b.type("0,0");
    b.type("50,0");
    b.click({20, 10});
    // This click does two jobs: it accepts the waiting dimension and becomes the first point of
    // the next. The answer's prompt is already the one for the second point, so the acceptance
    // message is handed over through take_said.
    b.click({3, 3});
    EXPECT_EQ(b.tool->take_said(), std::vector<std::string>{"Zatwierdzono 50. Następny — " + LINEAR0});
    EXPECT_EQ(b.prompt(), LINEAR1);
    EXPECT_EQ(b.last.select, std::vector<int>{});
    // Esc while a dimension waits keeps it and ends the tool.
    b.click({60, 0});
    // The point (3, 3) was already taken by the accepting click, so (60, 0) served as the second
    // point and this click places the dimension.
    b.click({40, 30});
    // Counted after the commit: finishing must neither undo the waiting dimension nor add another
    // step.
    const std::size_t steps = b.stack.count();
    ASSERT_TRUE(b.tool->confirm_id());
    b.last = b.tool->finish(b.cx(), false);
    EXPECT_TRUE(b.last.done);
    EXPECT_EQ(b.prompt(), "Zakończono.");
    EXPECT_EQ(b.last.select, std::vector<int>{});
    EXPECT_EQ(b.stack.count(), steps);
}

TEST(DimTool, AFailedDriveEndsItsMessageWithOneFullStop) {
    Bench b;
    b.start(ToolKind::Linear);
    b.type("0,0");
    b.type("100,0");
    b.move({50, -20});
    b.type("10");
    b.type("120");  // the dimension is bound to nothing
    // The reason for the failure is joined to the prompt for the next dimension with a full stop,
    // which must not double one the reason already ends in.
    EXPECT_FALSE(b.prompt().find("..") != std::string::npos) << b.prompt();
    EXPECT_TRUE(b.prompt().ends_with(".  Następny — " + LINEAR0)) << b.prompt();
    // When the geometry cannot be driven, the typed value is still kept as the dimension's text.
    EXPECT_EQ(b.newest().display_text(), "120");
}

TEST(DimTool, DiameterAndRadiusPickCirclesArcsAndPolylineArcs) {
    Bench b;
    const int circle = b.add(make<Circle>(Pt{0, 0}, 10.0));
    // A bulge of 1 makes the middle segment a half circle over the 20 between (120, 0) and (140,
    // 0): centre (130, 0), radius 10, lowest point (130, -10).
    const int pl = b.add(make<Polyline>(std::vector<Vertex>{{100, 0, 0}, {120, 0, 1}, {140, 0, 0}}, false));
    b.start(ToolKind::Diameter);
    b.click({50, 50});
    EXPECT_EQ(b.prompt(), "Nie trafiono w okrąg ani łuk — kliknij dokładnie na linię.");
    // The miss before left the tool at its first stage, so this click can still pick the circle.
    b.click({10, 0});
    EXPECT_EQ(b.prompt(), std::string("ŚREDNICA: wskaż położenie tekstu") + ESC);
    b.click({20, 20});
    const Dimension& d = b.newest();
    EXPECT_EQ(d.kind, DimKind::Diameter);
    EXPECT_EQ(assoc_of(d), "circle=" + std::to_string(circle) + ":circle ");
    EXPECT_TRUE(b.prompt().starts_with("Średnica: Ø20")) << b.prompt();
    b.type("Ø30");  // drives the circle
    // The typed number is a diameter and the sign before it is accepted: 30 halves to a radius of
    // 15.
    EXPECT_NEAR(static_cast<const Circle&>(*b.doc.entities.get(circle)).radius, 15, 1e-9);
    b.start(ToolKind::Radius);
    b.click({130, -10});  // the arc segment's lowest point
    ASSERT_TRUE(b.tool->circle());
    // The reference carries the index of the segment's first vertex, so "a1" is the arc from
    // vertex 1 to vertex 2.
    EXPECT_EQ(b.tool->circle()->ref, (Assoc{pl, "a1"}));
    EXPECT_NEAR(b.tool->circle()->radius, 10, 1e-9);
    b.type("5,5");
    // The location of a radius is taken from the mouse; a typed coordinate repeats the prompt with
    // a notice in front.
    EXPECT_EQ(b.prompt(), std::string("Tu wskaż myszą.  PROMIEŃ: wskaż położenie tekstu") + ESC);
}

TEST(DimTool, AngularLegsAndTheFourKeys) {
    Bench b;
    const int h = b.add(make<Line>(Pt{-50, 0}, Pt{50, 0}));
    const int v = b.add(make<Line>(Pt{0, -50}, Pt{0, 50}));
    b.add(make<Line>(Pt{-50, 10}, Pt{50, 10}));
    b.start(ToolKind::Angular);
    b.click({30, 30});
    EXPECT_EQ(b.prompt(), "Nie trafiono w prostą krawędź — kliknij linię.");
    b.click({30, 0});
    b.click({30, 10});  // parallel to the first
    EXPECT_EQ(b.prompt(), "Linie są równoległe — wybierz inną 2. linię.");
    // The refused parallel line costs nothing: the first leg is kept and another second line can
    // be picked.
    EXPECT_EQ(b.tool->stage(), 1);
    b.click({0, 20});
    EXPECT_EQ(b.prompt(), std::string("WYMIAR KĄTOWY: wskaż położenie łuku") + ESC);
    const auto inside = b.tool->build({10, 10});
    // The vertex is where the two lines cross, and each leg runs from there to an end of its own
    // line.
    expect_pt(inside->p3, {0, 0});
    expect_pt(inside->p1, {50, 0});
    expect_pt(inside->p2, {0, 50});
    EXPECT_NEAR(inside->measurement(), 90, 1e-9);
    // The location chooses which side of the legs is measured: between them 90 degrees, on the far
    // side 360 - 90 = 270.
    EXPECT_NEAR(b.tool->build({-10, -10})->measurement(), 270, 1e-9);
    b.click({10, 10});
    // Each leg is pinned by both ends of its line: p1 and p2 are the ends the legs run to, p1b and
    // p2b the opposite ends.
    EXPECT_EQ(assoc_of(b.newest()), "p1=" + std::to_string(h) + ":p2 p1b=" + std::to_string(h) +
                                        ":p1 p2=" + std::to_string(v) + ":p2 p2b=" + std::to_string(v) + ":p1 ");
    b.type("45");  // an angle never drives: the text only
    EXPECT_EQ(b.prompt(), "Tekst wymiaru: 45° (geometria bez zmian).  Następny — WYMIAR KĄTOWY: kliknij 1. linię" +
                              std::string(ESC));
}

TEST(DimTool, LeaderTipShelfTextAndMarks) {
    Bench b;
    const int line = b.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    b.start(ToolKind::Leader);
    b.type("k");
    // Setting the mark does not use up a stage; the prompt asks for the tip again after the
    // notice.
    EXPECT_EQ(b.prompt(), "Zakończenie odnośnika: kropka.  " + LEADER0);
    EXPECT_EQ(b.mem.leader_mark, LeaderMark::Dot);
    b.type("strzałka");
    EXPECT_EQ(b.mem.leader_mark, LeaderMark::Arrow);
    b.type("???");
    EXPECT_EQ(b.prompt(), "Podaj punkt jako x;y (lub @dx;dy od grotu) · S / K / B — zakończenie.  " + LEADER0);
    b.type("@5;5");  // no tip yet: absolute
    expect_pt(b.tool->points()[0], {5, 5});
    EXPECT_EQ(b.tool->base_point(), (Pt{5, 5}));
    EXPECT_EQ(b.prompt(), LEADER1);
    b.click({5, 5});
    EXPECT_EQ(b.prompt(), "Półka w tym samym miejscu co grot — wskaż inne położenie.");
    // A shelf on the tip is refused before any text is asked for, so no request may be raised.
    EXPECT_FALSE(b.tool->take_leader_request());
    b.type("@10;0");  // relative to the tip
    EXPECT_TRUE(b.tool->take_leader_request());
    ASSERT_TRUE(b.tool->leader_pending());
    // Counted from the tip at (5, 5): 5 + 10 = 15 and 5 + 0 = 5.
    expect_pt(b.tool->leader_pending()->shelf, {15, 5});
    // Cancelled: the tip stays, the next shelf asks again.
    auto r = b.tool->leader_finish(std::nullopt, std::nullopt);
    // No text means the text entry was cancelled. Nothing is made, and the tool returns to the
    // shelf stage with the tip kept.
    EXPECT_EQ(r.answer.prompt, "Bez tekstu — odnośnik nie powstał. Wskaż półkę jeszcze raz albo Esc.");
    EXPECT_EQ(r.made, std::nullopt);
    EXPECT_EQ(b.tool->stage(), 1);
    b.click({40, 40});
    EXPECT_TRUE(b.tool->take_leader_request());
    r = b.tool->leader_finish("\r\n  \r\n", "dot");  // blank: nothing, but the mark is taken
    EXPECT_EQ(r.made, std::nullopt);
    EXPECT_EQ(b.mem.leader_mark, LeaderMark::Dot);
    b.click({40, 40});
    // Line breaks are unified and the outer empty ones dropped before the text is stored. The
    // prompt quotes no more than 30 characters of the first line, counted as letters and not
    // bytes.
    r = b.tool->leader_finish("\r\nZaślepka spawana łukowo, ze szlifem\r\nDruga\r", "none");
    ASSERT_TRUE(r.made);
    EXPECT_EQ(*r.answer.prompt, "Odnośnik „Zaślepka spawana łukowo, ze sz”.  Następny — " + LEADER0);
    const Dimension& d = b.dim(*r.made);
    EXPECT_EQ(d.text, "Zaślepka spawana łukowo, ze szlifem\nDruga");
    EXPECT_EQ(d.mark, LeaderMark::None);
    // The text is remembered so that the next leader's preview can show it.
    EXPECT_EQ(b.mem.leader_text, d.text);
    EXPECT_EQ(b.stack.undo_text(), "Odnośnik (1)");
    EXPECT_EQ(b.tool->confirm_id(), std::nullopt);  // a leader never waits
    EXPECT_EQ(b.tool->base_point(), std::nullopt);
    // With no shelf waiting for a text the call reports that it was not taken.
    EXPECT_FALSE(b.tool->leader_finish("x", "arrow").answer.taken);  // nothing pending
    // A tip on a snap point is pinned.
    b.click({0.1, 0}, end_hit({0, 0}, line, "p1"));
    b.click({-20, 20});
    r = b.tool->leader_finish("A", std::nullopt);
    EXPECT_EQ(*r.answer.prompt, "Odnośnik „A” przypięty do obiektu.  Następny — " + LEADER0);
    EXPECT_EQ(assoc_of(b.dim(*r.made)), "p1=" + std::to_string(line) + ":p1 ");
}

TEST(DimTool, LeaderPreviewShowsItsTextOrAPlaceholder) {
    Bench b;
    b.start(ToolKind::Leader);
    b.click({0, 0});
    b.move({30, 10});
    // The leader is the last ghost of the preview and its first entity is a dimension; the cast
    // relies on both.
    auto ghost = [&] {
        const tool::Preview pv = b.tool->preview(b.cx());
        return static_cast<const Dimension&>(*pv.ghosts.back().ents.front()).text;
    };
    EXPECT_EQ(ghost(), "Tekst");
    // The memory is changed from outside while the tool runs, and the next preview must already
    // show the new text.
    b.mem.leader_text = "Poz. 3";
    EXPECT_EQ(ghost(), "Poz. 3");
}

TEST(DimTool, ChainStartsFromASelectedDimensionOrFromTheFirstOnePlaced) {
    Bench b;
    auto start = make<Dimension>(DimKind::Linear);
    start->p1 = {0, 0};
    start->p2 = {50, 0};
    start->loc = {25, -10};
    const int sid = b.add(start);
    // A selected linear dimension serves as the chain's start, so the tool opens at the next-point
    // stage, and the answer then clears the selection.
    b.sel = {sid};
    b.start(ToolKind::Continue);
    EXPECT_EQ(b.prompt(), CONT3);
    EXPECT_EQ(b.last.select, std::vector<int>{});
    const int line = b.add(make<Line>(Pt{80, 0}, Pt{80, 40}));
    b.click({80.1, 0}, end_hit({80, 0}, line, "p1"));
    // The chain goes on from the start dimension's second point: 80 - 50 = 30.
    EXPECT_EQ(b.prompt(), "30 — dodano.  " + CONT3);
    EXPECT_EQ(b.stack.undo_text(), "Wymiar łańcuchowy (1)");
    // The start dimension was pinned to nothing, so the shared point at (50, 0) has no reference
    // to pass on.
    EXPECT_EQ(assoc_of(b.newest()), "p2=" + std::to_string(line) + ":p1 ");
    EXPECT_NEAR(b.newest().loc.y, -10, 1e-9);
    EXPECT_EQ(b.tool->chain()->ref, (Assoc{line, "p1"}));
    b.click({120, 30});
    // Each link begins where the one before ended and inherits that point's reference, which is
    // how p1 comes to be pinned to the line.
    expect_pt(b.newest().p1, {80, 0});
    EXPECT_EQ(assoc_of(b.newest()), "p1=" + std::to_string(line) + ":p1 ");
    b.click({120, -30});  // straight below the last point
    EXPECT_EQ(b.prompt(), "Ten punkt daje wymiar 0 — wskaż punkt dalej w kierunku wymiaru.  [Esc — koniec]");
    // The two links placed so far stay; the refused point adds no undo step.
    EXPECT_EQ(b.stack.count(), 2u);
    b.type("@10;99");  // from the last point
    // Counted from (120, 30), giving (120 + 10, 30 + 99). The refused point at (120, -30) did not
    // become the chain's last point.
    expect_pt(b.newest().p2, {130, 129});
    b.type("?");
    EXPECT_EQ(b.prompt(),
              "Podaj punkt jako x;y (@dx;dy — od poprzedniego punktu) albo wskaż myszą.  N — nowy start  ·  W — od "
              "innego wymiaru");
    // N: back to two points and a location, as a linear dimension.
    b.type("n");
    EXPECT_EQ(b.prompt(), std::string("WYMIAR ŁAŃCUCHOWY: wskaż punkt startowy lub kliknij krawędź  ·  W — od "
                                      "istniejącego wymiaru") +
                              ESC);
    // Until a first dimension exists the chain tool works as the linear one, with two points and a
    // location.
    EXPECT_EQ(b.tool->effective_kind(), ToolKind::Linear);
    b.type("0,100");
    b.type("0,140");
    b.move({-10, 120});
    b.type("5");  // a vertical first dimension, 5 left of the points
    EXPECT_EQ(b.stack.undo_text(), "Wymiar łańcuchowy (1)");
    // Unlike in the plain linear tool, the first dimension does not wait for confirmation; the
    // chain continues at once from its second point with its direction.
    EXPECT_EQ(b.tool->confirm_id(), std::nullopt);
    ASSERT_TRUE(b.tool->chain());
    EXPECT_EQ(b.tool->chain()->angle, 90.0);
    expect_pt(b.tool->chain()->frm, {0, 140});
    EXPECT_TRUE(b.prompt().ends_with(" — dodano.  " + CONT3)) << b.prompt();
}

TEST(DimTool, BaselineRowsAndTypedPointsFromTheBase) {
    Bench b;
    auto start = make<Dimension>(DimKind::Linear);
    start->p1 = {0, 0};
    start->p2 = {50, 0};
    start->loc = {25, -10};
    b.sel = {b.add(start)};
    b.start(ToolKind::Baseline);
    EXPECT_EQ(b.prompt(), BASE3);
    b.click({80, 0});
    b.click({120, 0});
    // In a baseline the relative entry counts from the shared base point (0, 0), not from the last
    // point at (120, 0).
    b.type("@30;0");
    EXPECT_EQ(b.stack.undo_text(), "Wymiar od bazy (1)");
    // Each row lies 7 further from the points than the one before, starting from the first
    // dimension's line at -10.
    const std::vector<double> ys{-17, -24, -31};
    std::vector<double> got;
    // The start dimension is skipped, as its line at -10 is not one of the new rows.
    for (const auto& e : b.doc.entities)
        if (e->kind() == Kind::Dimension && e->id != start->id) {
            const auto& d = static_cast<const Dimension&>(*e);
            expect_pt(d.p1, {0, 0});
            got.push_back(d.loc.y);
        }
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], ys[i], 1e-9);
    expect_pt(b.newest().p2, {30, 0});  // 30 right of the base point
}

TEST(DimTool, PickingTheStartDimensionTakesTheNearerEnd) {
    Bench b;
    b.add(make<Line>(Pt{0, 40}, Pt{100, 40}));
    auto start = make<Dimension>(DimKind::Aligned);
    start->p1 = {0, 0};
    start->p2 = {50, 0};
    start->loc = {25, -10};
    b.add(start);
    for (ToolKind k : {ToolKind::Continue, ToolKind::Baseline}) {
        // An empty selection keeps the tool from taking a start dimension by itself, so the pick
        // has to be asked for.
        b.sel.clear();
        b.start(k);
        b.type("w");
        EXPECT_EQ(b.prompt(), std::string(chain_pick_prompt(k)) + ESC);
        EXPECT_TRUE(b.tool->chain_pick());
        b.click({50, 40});  // a line, not a dimension
        EXPECT_EQ(b.prompt(),
                  "To nie jest wymiar liniowy — LPM na wymiar (linię wymiarową albo tekst)  ·  N — start od punktu  "
                  "[Esc — koniec]");
        // A number means nothing while a dimension is to be picked: the tool repeats what it wants
        // and stays in the pick.
        b.type("15");
        EXPECT_EQ(b.prompt(), "LPM na wymiar liniowy, od którego zacząć  ·  N — start od punktu  [Esc — koniec]");
        b.click({45, -10});  // its dimension line, near the second extension line
        ASSERT_TRUE(b.tool->chain()) << to_key(k);
        // The click at x = 45 is 5 from the end at 50 and 45 from the end at 0, so the chain
        // starts from (50, 0), for the baseline as well.
        expect_pt(b.tool->chain()->frm, {50, 0});
        EXPECT_EQ(b.prompt(), std::string(prompt_row(k, 3)) + ESC);
        b.type("S");  // another dimension
        EXPECT_TRUE(b.tool->chain_pick());
        b.type("punkt");
        EXPECT_FALSE(b.tool->chain_pick());
        // Leaving the pick also drops the chain found before, and the tool is back at its first
        // point.
        EXPECT_EQ(b.tool->stage(), 0);
    }
}

TEST(DimTool, CursorRuleAndPreviewByStage) {
    Bench b;
    b.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    b.add(make<Circle>(Pt{0, 50}, 10.0));
    // These two are not in the drawing; they are samples to ask the hover filter which entities it
    // would highlight.
    const Line line(Pt{0, 0}, Pt{1, 0});
    const Circle circle(Pt{0, 0}, 1.0);
    auto dimension = [](DimKind k) {
        auto d = make<Dimension>(k);
        return d;
    };
    b.start(ToolKind::Linear);
    tool::CursorRule r = b.tool->cursor_rule(b.cx());
    EXPECT_TRUE(r.snap);
    EXPECT_TRUE(r.hover_without_hit);
    EXPECT_TRUE(r.hover(line));
    EXPECT_FALSE(r.hover(circle));
    EXPECT_FALSE(b.tool->base_point());
    // The point is clear of both the line and the circle, so it becomes a plain first point and
    // the rubber band starts from it.
    b.click({10, 30});
    b.move({40, 30});
    r = b.tool->cursor_rule(b.cx());
    EXPECT_TRUE(r.snap);
    EXPECT_EQ(b.tool->base_point(), (Pt{10, 30}));
    tool::Preview pv = b.tool->preview(b.cx());
    ASSERT_EQ(pv.marks.size(), 1u);
    EXPECT_TRUE(pv.marks[0].diagonal);
    EXPECT_EQ(pv.marks[0].half_px, 5.0);
    ASSERT_EQ(pv.rubbers.size(), 1u);
    expect_pt(pv.rubbers[0].b, {40, 30});
    EXPECT_TRUE(pv.ghosts.empty());
    b.click({40, 60});
    r = b.tool->cursor_rule(b.cx());
    EXPECT_FALSE(r.snap);
    // This asks whether there is a filter at all; the earlier checks called it with an entity.
    EXPECT_FALSE(r.hover);  // a location is wanted
    b.move({20, 90});
    pv = b.tool->preview(b.cx());
    EXPECT_EQ(pv.marks.size(), 2u);
    ASSERT_EQ(pv.ghosts.size(), 1u);
    EXPECT_EQ(pv.ghosts[0].width_px, 1.2);
    // The ghost is the dimension as it would be placed now, with its line through the cursor.
    expect_pt(static_cast<const Dimension&>(*pv.ghosts[0].ents[0]).loc, {20, 90});

    b.start(ToolKind::Radius);
    r = b.tool->cursor_rule(b.cx());
    EXPECT_FALSE(r.snap);
    EXPECT_TRUE(r.hover(circle));
    EXPECT_FALSE(r.hover(line));
    b.click({10, 50});
    pv = b.tool->preview(b.cx());
    ASSERT_EQ(pv.circles.size(), 1u);
    EXPECT_EQ(pv.circles[0].radius, 10.0);

    b.start(ToolKind::Angular);
    b.click({50, 0});
    pv = b.tool->preview(b.cx());
    ASSERT_EQ(pv.ghosts.size(), 1u);
    // After the first leg the ghost highlights the picked line, drawn wider than the 1.2 of a
    // dimension about to be placed.
    EXPECT_EQ(pv.ghosts[0].width_px, 2.5);

    b.start(ToolKind::Leader);
    r = b.tool->cursor_rule(b.cx());
    EXPECT_TRUE(r.snap);
    EXPECT_FALSE(r.hover);
    b.click({0, 0});
    r = b.tool->cursor_rule(b.cx());
    EXPECT_FALSE(r.snap);
    // The shelf does not snap to objects but still follows the polar directions from the tip.
    EXPECT_TRUE(r.polar_without_snap);

    b.start(ToolKind::Continue);
    b.type("W");
    r = b.tool->cursor_rule(b.cx());
    EXPECT_FALSE(r.snap);
    EXPECT_TRUE(r.hover(*dimension(DimKind::Aligned)));
    // A chain can start from a linear or aligned dimension, so a radius must not light up as a
    // candidate.
    EXPECT_FALSE(r.hover(*dimension(DimKind::Radius)));
    EXPECT_FALSE(r.hover(line));
}

TEST(DimTool, StartRefreshesTheAutomaticScaleAndEndsOnEmptyEnter) {
    Bench b;
    // Turns the automatic scale back on, which the bench switches off, so that starting the tool
    // works out dimscale from the 1000 long line.
    b.doc.dimscale_auto = true;
    b.add(make<Line>(Pt{0, 0}, Pt{1000, 0}));
    const double before = b.doc.dimscale;
    b.start(ToolKind::Linear);
    EXPECT_NE(b.doc.dimscale, before);
    // With no dimension waiting there is nothing to accept, so an empty Enter ends the tool.
    b.type("");
    EXPECT_TRUE(b.last.done);
    EXPECT_EQ(b.prompt(), "Zakończono.");
}

TEST(DimTool, LeaderTextHelpers) {
    EXPECT_EQ(normalise_leader_text("\r\n\nA\r\nB\rC\n\n"), "A\nB\nC");
    EXPECT_EQ(normalise_leader_text("\n\n"), "");
    // The first line has 31 letters and is cut to 30. Each takes two bytes in UTF-8, so cutting by
    // bytes would stop far too early.
    EXPECT_EQ(first_line("ąęśćżźółń ĄĘŚĆŻŹÓŁŃ ąęśćżźółńĄĘ\ndruga"), "ąęśćżźółń ĄĘŚĆŻŹÓŁŃ ąęśćżźółńĄ");
    EXPECT_EQ(first_line("krótki"), "krótki");
    // The outer blanks are ignored, and with a semicolon between the coordinates the comma is a
    // decimal one: 10 + 1.5 = 11.5 and 10 + 2 = 12.
    EXPECT_EQ(typed_point(" @1,5;2 ", Pt{10, 10}), (Pt{11.5, 12}));
    // A blank separates coordinates too, and with no previous point the relative entry is taken as
    // absolute.
    EXPECT_EQ(typed_point("@1 2", std::nullopt), (Pt{1, 2}));
    EXPECT_EQ(typed_point("@", Pt{1, 1}), std::nullopt);
}
