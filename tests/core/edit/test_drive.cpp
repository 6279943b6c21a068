/*
 * Checks how a new value given to a dimension changes the geometry it measures. drive::drive works
 * out the states of the affected entities before and after the change and returns them, leaving
 * the document as it was; apply_states then plays either list through the document, which stands
 * for doing or undoing the step. A refusal gives a message and two empty lists, and whole-document
 * dumps show that nothing else moved. The helpers build dimensions and a closed rectangle, while
 * parse_value and components, which read the typed text and group joined geometry, are tested on
 * their own first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/edit/drive.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "support/docdump.h"

using namespace vm;

namespace {

// Builds a linear dimension without bindings. An angle of 0 measures along x and 90 along y; the
// dimension line is placed 10 below the lower point and does not affect the measured value.
std::shared_ptr<Dimension> drive_dim(Pt a, Pt b, double angle = 0.0) {
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = a;
    d->p2 = b;
    d->angle = angle;
    d->loc = {(a.x + b.x) / 2, std::min(a.y, b.y) - 10};
    return d;
}

// The same with its two points bound.
std::shared_ptr<Dimension> drive_dim(Pt a, Pt b, Binding p1, Binding p2) {
    // The angle keeps its default, so a dimension made this way measures the horizontal distance
    // even when its points differ in y.
    auto d = drive_dim(a, b);
    d->assoc.set("p1", std::move(p1));
    d->assoc.set("p2", std::move(p2));
    return d;
}

// The states as the undo step applies them: through the document (set,
// re-attached, recorded), then notified.
void apply_states(Document& doc, const StateMap& states) {
    // The document is notified once, after the last state is set. Dimensions that follow the
    // geometry then see the finished shape and not one with half of its lines moved.
    for (const auto& [id, st] : states) doc.set_state(id, *st);
    doc.notify();
}

// The cast is unchecked, so the id must belong to a Line that is still in the document.
const Line& drive_line(const Document& doc, int id) { return static_cast<const Line&>(*doc.entities.get(id)); }

// A rectangle of four lines 100 x 50 from the origin: bottom, right, top, left.
struct Rect {
    Document doc;
    int bottom, right, top, left;
    // The lines run head to tail, each starting where the previous one ends. The pairs in closed()
    // depend on this direction: a line added the other way round would count as a gap.
    Rect() {
        bottom = doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
        right = doc.add(make<Line>(Pt{100, 0}, Pt{100, 50}));
        top = doc.add(make<Line>(Pt{100, 50}, Pt{0, 50}));
        left = doc.add(make<Line>(Pt{0, 50}, Pt{0, 0}));
    }
    bool closed() const {
        const Pt pts[][2] = {{drive_line(doc, bottom).p2, drive_line(doc, right).p1},
                             {drive_line(doc, right).p2, drive_line(doc, top).p1},
                             {drive_line(doc, top).p2, drive_line(doc, left).p1},
                             {drive_line(doc, left).p2, drive_line(doc, bottom).p1}};
        for (const auto& pq : pts)
            if (pq[0] != pq[1]) return false;
        return true;
    }
};

}  // namespace

TEST(Drive, ParseValue) {
    // An empty optional means that the text is refused.
    struct Case {
        DimKind kind;
        const char* text;
        std::optional<double> want;
    };
    // A diameter sign is accepted for linear and radius dimensions too, but the letter D needs a
    // diameter and R a radius. Blanks are removed even between digits, so "1 0" is 10, a comma
    // works as the decimal point, and repeated degree signs are dropped. Just one leading sign is
    // taken off, which leaves "ØØ3" unreadable. Zero, negative and non-finite values are refused,
    // as is a text starting with "=".
    const Case cases[] = {
        {DimKind::Linear, "50", 50.0},     {DimKind::Linear, "Ø20", 20.0},   {DimKind::Radius, "ø20", 20.0},
        {DimKind::Linear, "Ᵽ7", 7.0},      {DimKind::Linear, "⌀8", 8.0},     {DimKind::Diameter, "D20", 20.0},
        {DimKind::Diameter, "d20", 20.0},  {DimKind::Linear, "D20", {}},     {DimKind::Radius, "R5", 5.0},
        {DimKind::Radius, "r5", 5.0},      {DimKind::Diameter, "R5", {}},    {DimKind::Linear, "12,5", 12.5},
        {DimKind::Angular, "30°", 30.0},   {DimKind::Angular, "30°°", 30.0}, {DimKind::Linear, "1 0", 10.0},
        {DimKind::Linear, "  7.5\t", 7.5}, {DimKind::Linear, "=20", {}},     {DimKind::Linear, " =20", {}},
        {DimKind::Linear, "0", {}},        {DimKind::Linear, "-5", {}},      {DimKind::Linear, "abc", {}},
        {DimKind::Linear, "", {}},         {DimKind::Linear, "inf", {}},     {DimKind::Linear, "nan", {}},
        {DimKind::Linear, "1e2", 100.0},   {DimKind::Linear, "+3", 3.0},     {DimKind::Linear, "ØØ3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(to_key(c.kind)) + " '" + c.text + "'");
        EXPECT_EQ(drive::parse_value(c.kind, c.text), c.want);
    }
}

TEST(Drive, ComponentsJoinWithinTolerance) {
    Document doc;
    const int a = doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    // The gap to the first line is 0.0009 and the next one is 0.0011, so the two lines lie on
    // either side of the joining tolerance.
    const int b = doc.add(make<Line>(Pt{10.0009, 0}, Pt{20, 0}));   // joins a
    const int c = doc.add(make<Line>(Pt{20.0011, 0}, Pt{30, 0}));   // too far from b
    const int arc = doc.add(make<Arc>(Pt{30, 10}, 10.0, 270.0, 0.0));  // starts at (30, 0): joins c
    const int circle = doc.add(make<Circle>(Pt{50, 50}, 5.0));
    const int closed = doc.add(make<Polyline>(std::vector<Vertex>{{0, 0}, {10, 0}, {10, 10}}, true));
    doc.add(make<Text>());
    const auto comp = drive::components(doc);
    // The six are the three lines, the arc, the circle and the closed polyline. An entity that
    // takes no part has no entry at all, so looking up its id with at() would throw.
    EXPECT_EQ(comp.size(), 6u);  // the text takes no part
    EXPECT_EQ(comp.at(a), comp.at(b));
    EXPECT_NE(comp.at(b), comp.at(c));
    EXPECT_EQ(comp.at(c), comp.at(arc));
    EXPECT_NE(comp.at(circle), comp.at(a));
    // A closed polyline is a contour of its own even where its vertices touch lines.
    EXPECT_NE(comp.at(closed), comp.at(a));
}

TEST(Drive, ComponentsOfAChainOfManyLines) {
    Document doc;
    std::vector<int> ids;
    // Each line touches just its neighbours, so the first and the last share a component only if
    // joining is carried along the whole chain.
    for (int i = 0; i < 2000; ++i) ids.push_back(doc.add(make<Line>(Pt{double(i), 0}, Pt{double(i + 1), 0})));
    const auto comp = drive::components(doc);
    for (int id : ids) EXPECT_EQ(comp.at(id), comp.at(ids.front()));
}

TEST(Drive, RectangleOfLinesStretchesAndStaysClosed) {
    Rect r;
    // Both ends of the bottom line are bound. The left point is the fixed side, and what lies
    // beyond the middle at x = 50 moves with the right one.
    auto d = drive_dim({0, 0}, {100, 0}, {r.bottom, "p1"}, {r.bottom, "p2"});
    const int did = r.doc.add(d);
    // A second dimension on the right-hand line follows when the step is applied.
    auto h = drive_dim({100, 0}, {100, 50}, 90.0);
    h->assoc.set("p1", Binding{r.right, "p1"});
    h->assoc.set("p2", Binding{r.right, "p2"});
    r.doc.add(h);
    // Following dimensions are brought up to date before the dump is taken, so later differences
    // come from the drive and not from a pending update.
    r.doc.notify();
    const auto dump = test::doc_dump(r.doc);

    const drive::DriveResult res = drive::drive(r.doc, *d, 120.0);
    ASSERT_TRUE(res.ok) << res.msg;
    EXPECT_EQ(res.msg, "");
    EXPECT_EQ(test::doc_dump(r.doc), dump);  // the document is unchanged on return
    ASSERT_FALSE(res.before.empty());
    EXPECT_EQ(res.before.front().first, did);  // the dimension comes first
    // The lists describe the same entities before and after, so applying either one leads from one
    // complete state to the other.
    EXPECT_EQ(res.before.size(), res.after.size());

    apply_states(r.doc, res.after);
    // The value grows from 100 to 120, so points at x = 100 move by 20. The right line has both
    // ends there and shifts whole, the bottom and top lines stretch at one end, and the left line
    // stays.
    EXPECT_EQ(drive_line(r.doc, r.right).p1, (Pt{120, 0}));
    EXPECT_EQ(drive_line(r.doc, r.right).p2, (Pt{120, 50}));
    EXPECT_EQ(drive_line(r.doc, r.bottom).p2, (Pt{120, 0}));
    EXPECT_EQ(drive_line(r.doc, r.top).p1, (Pt{120, 50}));
    EXPECT_EQ(drive_line(r.doc, r.left).p1, (Pt{0, 50}));
    EXPECT_TRUE(r.closed());
    // The document holds the same object as d, so the new measurement can be read from it
    // directly.
    EXPECT_DOUBLE_EQ(d->measurement(), 120.0);
    // The second dimension was not driven. Its points are bound to the right line, and the
    // notification in apply_states moves them along.
    EXPECT_EQ(h->p1, (Pt{120, 0}));

    // The earlier states go through the same path as the new ones, and the full dump must match
    // again, including both dimensions.
    apply_states(r.doc, res.before);
    EXPECT_EQ(test::doc_dump(r.doc), dump);
}

TEST(Drive, ClosedPolylineMovesItsRightVertices) {
    Document doc;
    auto pl = make<Polyline>(std::vector<Vertex>{{0, 0}, {100, 0}, {100, 50}, {0, 50}}, true);
    const int id = doc.add(pl);
    auto d = drive_dim({0, 0}, {100, 0}, {id, "v0"}, {id, "v1"});
    doc.add(d);
    // Driving to a smaller value moves the far side inwards: the two vertices at x = 100 shift by
    // -20, while those at x = 0 stay. Both sides belong to one entity, so a single state carries
    // the change.
    const drive::DriveResult res = drive::drive(doc, *d, 80.0);
    ASSERT_TRUE(res.ok) << res.msg;
    apply_states(doc, res.after);
    EXPECT_EQ(pl->vertices, (std::vector<Vertex>{{0, 0}, {80, 0}, {80, 50}, {0, 50}}));
    EXPECT_DOUBLE_EQ(d->measurement(), 80.0);
}

TEST(Drive, PlateAndHoleMovesTheHoleInEitherOrder) {
    for (bool hole_first : {false, true}) {
        SCOPED_TRACE(hole_first ? "hole first" : "plate first");
        Rect r;
        const int hole = r.doc.add(make<Circle>(Pt{30, 25}, 5.0));
        // The two orders swap which point is p1. What moves is decided by the geometry, since the
        // hole lies inside the plate, and not by the order of the dimension's points.
        auto d = hole_first ? drive_dim({30, 25}, {0, 0}) : drive_dim({0, 0}, {30, 25});
        d->assoc.set(hole_first ? "p1" : "p2", Binding{hole, "c"});
        d->assoc.set(hole_first ? "p2" : "p1", Binding{r.left, "p2"});
        r.doc.add(d);
        const auto dump = test::doc_dump(r.doc);
        const drive::DriveResult res = drive::drive(r.doc, *d, 40.0);
        ASSERT_TRUE(res.ok) << res.msg;
        EXPECT_EQ(test::doc_dump(r.doc), dump);
        apply_states(r.doc, res.after);
        // The horizontal distance goes from 30 to 40, so the centre moves by 10 in x and keeps its
        // y of 25.
        EXPECT_EQ(static_cast<const Circle&>(*r.doc.entities.get(hole)).center, (Pt{40, 25}));
        EXPECT_EQ(drive_line(r.doc, r.right).p1, (Pt{100, 0}));  // the plate stays
        EXPECT_EQ(drive_line(r.doc, r.left).p2, (Pt{0, 0}));
        EXPECT_DOUBLE_EQ(d->measurement(), 40.0);
    }
}

TEST(Drive, SecondPlateMovesWithWhatLiesInsideIt) {
    Document doc;
    const int a = doc.add(make<Polyline>(std::vector<Vertex>{{0, 0}, {50, 0}, {50, 50}, {0, 50}}, true));
    const int b = doc.add(make<Polyline>(std::vector<Vertex>{{100, 0}, {150, 0}, {150, 50}, {100, 50}}, true));
    const int hole = doc.add(make<Circle>(Pt{125, 25}, 5.0));
    const int mark = doc.add(make<PointEnt>(Pt{110, 10}));
    const int other = doc.add(make<Circle>(Pt{25, 25}, 5.0));  // inside the first plate: stays
    // The dimension spans the gap between the plates, from the lower right corner of the first to
    // the lower left corner of the second.
    auto d = drive_dim({50, 0}, {100, 0}, {a, "v1"}, {b, "v0"});
    doc.add(d);
    // The gap grows from 50 to 70, so the second plate moves by 20 as a whole. The circle and the
    // point inside it have no joint with its outline and come along because they are enclosed by
    // it.
    const drive::DriveResult res = drive::drive(doc, *d, 70.0);
    ASSERT_TRUE(res.ok) << res.msg;
    apply_states(doc, res.after);
    EXPECT_EQ(static_cast<const Polyline&>(*doc.entities.get(b)).vertices.front(), (Vertex{120, 0, 0}));
    EXPECT_EQ(static_cast<const Circle&>(*doc.entities.get(hole)).center, (Pt{145, 25}));
    EXPECT_EQ(static_cast<const PointEnt&>(*doc.entities.get(mark)).pos, (Pt{130, 10}));
    EXPECT_EQ(static_cast<const Circle&>(*doc.entities.get(other)).center, (Pt{25, 25}));
    EXPECT_EQ(static_cast<const Polyline&>(*doc.entities.get(a)).vertices[1], (Vertex{50, 0, 0}));
}

TEST(Drive, DiameterAndRadius) {
    Document doc;
    auto c = make<Circle>(Pt{10, 20}, 10.0);
    const int cid = doc.add(c);
    auto d = make<Dimension>(DimKind::Diameter);
    d->p1 = c->center;
    d->radius = 10.0;
    d->loc = {30, 20};
    d->assoc.set("circle", Binding{cid, "circle"});
    doc.add(d);
    drive::DriveResult res = drive::drive(doc, *d, 30.0);
    ASSERT_TRUE(res.ok) << res.msg;
    apply_states(doc, res.after);
    // The value is a diameter, so 30 gives a radius of 15, and the centre is left in place.
    EXPECT_DOUBLE_EQ(c->radius, 15.0);
    EXPECT_EQ(c->center, (Pt{10, 20}));
    EXPECT_DOUBLE_EQ(d->measurement(), 30.0);

    // A polyline arc: the chord ends stay and the bulge changes.
    Document doc2;
    auto pl = make<Polyline>(std::vector<Vertex>{{0, 0, 0.5}, {40, 0, 0}}, false);
    const int pid = doc2.add(pl);
    const RefCircle rc = *pl->ref_circle("a0");
    auto r = make<Dimension>(DimKind::Radius);
    r->p1 = rc.center;
    r->radius = rc.r;
    r->assoc.set("circle", Binding{pid, "a0"});
    doc2.add(r);
    res = drive::drive(doc2, *r, 25.0);
    ASSERT_TRUE(res.ok) << res.msg;
    apply_states(doc2, res.after);
    EXPECT_NEAR(pl->ref_circle("a0")->r, 25.0, 1e-9);
    EXPECT_EQ(pl->vertices[1], (Vertex{40, 0, 0}));
    EXPECT_GT(pl->vertices[0].bulge, 0.0);
}

TEST(Drive, UnboundDimensionBecomesBoundAndUndoUnbindsIt) {
    Rect r;
    auto d = drive_dim({0, 0}, {100, 0});
    r.doc.add(d);
    // Neither point is bound, so the drive has to find the geometry from their positions, here the
    // corners at (0, 0) and (100, 0).
    const drive::DriveResult res = drive::drive(r.doc, *d, 110.0);
    ASSERT_TRUE(res.ok) << res.msg;
    EXPECT_TRUE(d->assoc.empty());  // unchanged on return
    apply_states(r.doc, res.after);
    // The bindings it found are part of the dimension's new state and arrive with the geometry.
    // The state before has none, so applying it removes them again.
    EXPECT_FALSE(d->assoc.empty());
    EXPECT_EQ(drive_line(r.doc, r.right).p1, (Pt{110, 0}));
    EXPECT_TRUE(r.closed());
    apply_states(r.doc, res.before);
    EXPECT_TRUE(d->assoc.empty());
    EXPECT_EQ(drive_line(r.doc, r.right).p1, (Pt{100, 0}));
}

TEST(Drive, TextOverrideShowsTheValueAgain) {
    for (const char* text : {"abc", "2× <>", ""}) {
        SCOPED_TRACE(text);
        Rect r;
        auto d = drive_dim({0, 0}, {100, 0});
        d->text = text;
        d->assoc.set("p1", Binding{r.bottom, "p1"});
        d->assoc.set("p2", Binding{r.bottom, "p2"});
        r.doc.add(d);
        const drive::DriveResult res = drive::drive(r.doc, *d, 90.0);
        ASSERT_TRUE(res.ok) << res.msg;
        apply_states(r.doc, res.after);
        // A text without the "<>" placeholder would go on hiding the new value, so "abc" is
        // replaced by "<>". A text that contains the placeholder, or an empty one, is kept as it
        // is.
        EXPECT_EQ(d->text, std::string(text) == "abc" ? "<>" : text);
    }
}

TEST(Drive, CurrentValueChangesNothing) {
    Rect r;
    auto d = drive_dim({0, 0}, {100, 0}, {r.bottom, "p1"}, {r.bottom, "p2"});
    r.doc.add(d);
    // A difference of 1e-7 counts as no change. The result is a success with a message, and its
    // lists are empty, so there is nothing to record as a step.
    const drive::DriveResult res = drive::drive(r.doc, *d, 100.0000001);
    EXPECT_TRUE(res.ok);
    EXPECT_EQ(res.msg, "Wymiar już ma tę wartość.");
    EXPECT_TRUE(res.before.empty());
    EXPECT_TRUE(res.after.empty());
}

// Every refusal leaves the whole document exactly as it was.
TEST(Drive, RefusalsChangeNothing) {
    // make_dim adds the dimension, and any further geometry, to the document it is given and
    // returns it for driving. That document is the one inside the Rect, so the bindings can use
    // the rectangle's ids.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Dimension>(Document&, Rect&)> make_dim;
        double value;
        std::string_view msg;
    };
    auto bound_bottom = [](Document& doc, Rect& r) {
        auto d = drive_dim({0, 0}, {100, 0}, {r.bottom, "p1"}, {r.bottom, "p2"});
        doc.add(d);
        return d;
    };
    // The order of the checks shows in the messages: NaN is turned away with the values that are
    // not positive, while infinity passes that test and is refused because no geometry can meet it
    // exactly.
    const Case cases[] = {
        {"not positive", bound_bottom, -3.0, drive::MSG_NOT_POSITIVE},
        {"nan", bound_bottom, std::nan(""), drive::MSG_NOT_POSITIVE},
        {"infinite", bound_bottom, INFINITY, drive::MSG_NOT_EXACT},
        {"radial without binding",
         [](Document& doc, Rect&) {
             auto d = make<Dimension>(DimKind::Radius);
             d->radius = 5;
             doc.add(d);
             return d;
         },
         7.0, drive::MSG_NO_CIRCLE_BINDING},
        {"circle gone",
         [](Document& doc, Rect&) {
             auto d = make<Dimension>(DimKind::Diameter);
             d->radius = 5;
             // A binding exists but its entity does not, which has a message different from that
             // of a dimension with no binding.
             d->assoc.set("circle", Binding{999, "circle"});
             doc.add(d);
             return d;
         },
         7.0, drive::MSG_CIRCLE_GONE},
        {"polyline arc chord 40 refuses r 15",
         [](Document& doc, Rect&) {
             // A chord of 40 needs a radius of at least 20, half its length, so no arc through the
             // two fixed ends can have 15.
             auto pl = make<Polyline>(std::vector<Vertex>{{200, 0, 0.5}, {240, 0, 0}}, false);
             const int id = doc.add(pl);
             auto d = make<Dimension>(DimKind::Radius);
             const RefCircle rc = *pl->ref_circle("a0");
             d->p1 = rc.center;
             d->radius = rc.r;
             d->assoc.set("circle", Binding{id, "a0"});
             doc.add(d);
             return d;
         },
         15.0, drive::MSG_RADIUS_REFUSED},
        {"radius on a line",
         [](Document& doc, Rect& r) {
             auto d = make<Dimension>(DimKind::Radius);
             d->radius = 3;
             // The bound entity exists, but a straight line has no radius to change.
             d->assoc.set("circle", Binding{r.bottom, "circle"});
             doc.add(d);
             return d;
         },
         7.0, drive::MSG_RADIUS_REFUSED},
        {"points on no geometry",
         [](Document& doc, Rect&) {
             // The points lie well away from the rectangle, so the search by position finds
             // nothing to bind to.
             auto d = drive_dim({300, 300}, {350, 300});
             doc.add(d);
             return d;
         },
         70.0, drive::MSG_UNBOUND},
        {"bound to a deleted entity only",
         [](Document& doc, Rect&) {
             // The points sit on two corners of the rectangle, yet the drive refuses. A dimension
             // whose bindings have lost their entities is not bound afresh by position, unlike one
             // that had no bindings.
             auto d = drive_dim({0, 0}, {100, 0}, {999, "p1"}, {998, "p2"});
             doc.add(d);
             return d;
         },
         70.0, drive::MSG_UNBOUND},
        {"bound to texts only",
         [](Document& doc, Rect&) {
             auto t1 = make<Text>();
             t1->pos = {300, 0};
             auto t2 = make<Text>();
             t2->pos = {340, 0};
             const int a = doc.add(t1), b = doc.add(t2);
             // The bindings are valid, but texts take no part in the components, so there is no
             // contour to move.
             auto d = drive_dim({300, 0}, {340, 0}, {a, "ins"}, {b, "ins"});
             doc.add(d);
             return d;
         },
         70.0, drive::MSG_UNBOUND},
        {"zero extent",
         [](Document& doc, Rect& r) {
             auto d = drive_dim({100, 0}, {100, 50});  // horizontal dimension of a vertical line
             // Both ends have x = 100, so the measured extent is 0 and gives no side on which the
             // other point should move.
             d->assoc.set("p1", Binding{r.right, "p1"});
             d->assoc.set("p2", Binding{r.right, "p2"});
             doc.add(d);
             return d;
         },
         10.0, drive::MSG_ZERO},
        {"angular",
         [](Document& doc, Rect&) {
             // The angle is well formed, so the refusal comes from the kind of dimension. A
             // leader, which measures nothing, shares the message.
             auto d = make<Dimension>(DimKind::Angular);
             d->p1 = {10, 0};
             d->p2 = {0, 10};
             d->loc = {5, 5};
             doc.add(d);
             return d;
         },
         30.0, drive::MSG_ANGULAR},
        {"leader",
         [](Document& doc, Rect&) {
             auto d = make<Dimension>(DimKind::Leader);
             doc.add(d);
             return d;
         },
         30.0, drive::MSG_ANGULAR},
        {"not exact (an arc whose centre lies on the middle stays)",
         [](Document& doc, Rect&) {
             // The arc runs from (310, 0) to (290, 0) around (300, 0), exactly the middle of the
             // dimension. It therefore stays, the distance remains 20 instead of 25, and the
             // result is rejected.
             const int a = doc.add(make<Arc>(Pt{300, 0}, 10.0, 0.0, 180.0));
             auto d = drive_dim({290, 0}, {310, 0}, {a, "e"}, {a, "s"});
             doc.add(d);
             return d;
         },
         25.0, drive::MSG_NOT_EXACT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh rectangle, so geometry added for one cannot be found by the
        // search of another.
        Rect r;
        auto d = c.make_dim(r.doc, r);
        r.doc.notify();
        const auto dump = test::doc_dump(r.doc);
        const drive::DriveResult res = drive::drive(r.doc, *d, c.value);
        EXPECT_FALSE(res.ok);
        EXPECT_EQ(res.msg, c.msg);
        EXPECT_TRUE(res.before.empty());
        EXPECT_TRUE(res.after.empty());
        // The dump covers the rectangle and the dimension too, so a trial change that was not
        // taken back completely would show here.
        EXPECT_EQ(test::doc_dump(r.doc), dump);
    }
}

// A quarter disc: an arc centred on the fixed side with its start on the
// moving side. Stretching the bottom line would leave the arc behind and
// open the cutting contour; the drive refuses instead.
TEST(Drive, ArcAcrossTheMiddleIsNotTornOpen) {
    Document doc;
    const int bottom = doc.add(make<Line>(Pt{0, 0}, Pt{50, 0}));
    // The arc runs from (50, 0) to (0, 50) around the origin. The middle is x = 25, so its centre
    // lies on the fixed side while its start meets the end of the bottom line, which would move to
    // (60, 0).
    doc.add(make<Arc>(Pt{0, 0}, 50.0, 0.0, 90.0));
    doc.add(make<Line>(Pt{0, 50}, Pt{0, 0}));
    auto d = drive_dim({0, 0}, {50, 0}, {bottom, "p1"}, {bottom, "p2"});
    doc.add(d);
    doc.notify();
    const auto dump = test::doc_dump(doc);
    const drive::DriveResult res = drive::drive(doc, *d, 60.0);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.msg, "Zmiana rozerwałaby kontur w miejscu łuku — zmieniono tylko tekst.");
    EXPECT_EQ(test::doc_dump(doc), dump);
}

// An arc whose centre and both ends lie beyond the middle moves whole with
// its neighbours: the contour stays closed.
TEST(Drive, ArcMovingWholeKeepsTheContourClosed) {
    Document doc;
    const int bottom = doc.add(make<Line>(Pt{0, 0}, Pt{60, 0}));
    const int arc = doc.add(make<Arc>(Pt{60, 20}, 20.0, 270.0, 90.0));
    const int top = doc.add(make<Line>(Pt{60, 40}, Pt{0, 40}));
    const int left = doc.add(make<Line>(Pt{0, 40}, Pt{0, 0}));
    // "q0" is the arc's point at angle 0, here (80, 20), so the dimension measures the full width
    // of the shape.
    auto d = drive_dim({0, 0}, {80, 20}, {left, "p2"}, {arc, "q0"});
    doc.add(d);
    // The width goes from 80 to 100. The middle is x = 40, and the arc's centre and both ends have
    // x = 60, so the arc shifts by 20 without a change of radius, and the line ends joined to it
    // follow.
    const drive::DriveResult res = drive::drive(doc, *d, 100.0);
    ASSERT_TRUE(res.ok) << res.msg;
    apply_states(doc, res.after);
    EXPECT_EQ(drive_line(doc, bottom).p2, (Pt{80, 0}));
    EXPECT_EQ(drive_line(doc, top).p1, (Pt{80, 40}));
    EXPECT_EQ(static_cast<const Arc&>(*doc.entities.get(arc)).center, (Pt{80, 20}));
    EXPECT_DOUBLE_EQ(d->measurement(), 100.0);
}

// Re-radiusing an arc joined to its neighbours would pull its ends away.
TEST(Drive, RadiusOfAJoinedArcIsRefused) {
    Document doc;
    doc.add(make<Line>(Pt{0, 0}, Pt{60, 0}));
    const int arc = doc.add(make<Arc>(Pt{60, 20}, 20.0, 270.0, 90.0));
    doc.add(make<Line>(Pt{60, 40}, Pt{0, 40}));
    auto d = make<Dimension>(DimKind::Radius);
    d->p1 = {60, 20};
    d->radius = 20;
    d->assoc.set("circle", Binding{arc, "circle"});
    doc.add(d);
    doc.notify();
    const auto dump = test::doc_dump(doc);
    // With the centre and angles kept, a radius of 25 would put the arc's ends at (60, -5) and
    // (60, 45), away from the lines ending at (60, 0) and (60, 40).
    drive::DriveResult res = drive::drive(doc, *d, 25.0);
    EXPECT_FALSE(res.ok);
    EXPECT_EQ(res.msg, drive::MSG_TORN);
    EXPECT_EQ(test::doc_dump(doc), dump);

    // A lone arc takes the radius.
    Document lone;
    auto a = make<Arc>(Pt{0, 0}, 20.0, 0.0, 90.0);
    const int aid = lone.add(a);
    auto r = make<Dimension>(DimKind::Radius);
    r->radius = 20;
    r->assoc.set("circle", Binding{aid, "circle"});
    lone.add(r);
    // Nothing is joined to this arc, so its ends may move. The radius changes alone, and the start
    // and end angles are kept.
    res = drive::drive(lone, *r, 25.0);
    ASSERT_TRUE(res.ok) << res.msg;
    apply_states(lone, res.after);
    EXPECT_DOUBLE_EQ(a->radius, 25.0);
    EXPECT_EQ(a->start, 0.0);
    EXPECT_EQ(a->end, 90.0);
}

TEST(Drive, AlignedDimensionAlongADiagonal) {
    Document doc;
    const int l = doc.add(make<Line>(Pt{0, 0}, Pt{30, 40}));
    auto d = make<Dimension>(DimKind::Aligned);
    d->p1 = {0, 0};
    d->p2 = {30, 40};
    d->assoc.set("p1", Binding{l, "p1"});
    d->assoc.set("p2", Binding{l, "p2"});
    doc.add(d);
    // The line is 50 long in the direction (0.6, 0.8). Driving it to 100 moves the far end by
    // another 50 along that direction, so by (30, 40), to (60, 80).
    const drive::DriveResult res = drive::drive(doc, *d, 100.0);
    ASSERT_TRUE(res.ok) << res.msg;
    apply_states(doc, res.after);
    // A small tolerance is allowed because 0.6 and 0.8 have no exact binary form, unlike the
    // whole-number shifts of the horizontal cases.
    EXPECT_NEAR(drive_line(doc, l).p2.x, 60.0, 1e-12);
    EXPECT_NEAR(drive_line(doc, l).p2.y, 80.0, 1e-12);
    EXPECT_NEAR(d->measurement(), 100.0, 1e-9);
}
