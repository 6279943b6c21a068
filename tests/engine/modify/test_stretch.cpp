// Stretch: what moves for every kind, the window's tolerance, the count and
// the message; the drawing is never changed by the operation itself.
#include <gtest/gtest.h>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/hatch.h"
#include "engine/commands/edit_cmd.h"
#include "engine/modify/stretch.h"
#include "engine/undo_stack.h"
#include "support/docdump.h"

using namespace vm;
using namespace vm::modify;

namespace {

// The cast is unchecked, so the caller must already know the entity's kind. The reference stays
// good only while something still owns the entity.
template <class T>
const T& as(const EntityPtr& e) {
    return static_cast<const T&>(*e);
}

// Runs a stretch that is expected to be refused and hands back the text of its EditError. An
// accepted stretch gives an empty string, so comparing with a real message also fails when nothing
// was thrown. Any other exception passes through and fails the test.
std::string error_of(const Document& doc, const std::vector<int>& ids, Pt c1, Pt c2, double dx, double dy) {
    try {
        stretch(doc, ids, c1, c2, dx, dy);
    } catch (const EditError& e) {
        return e.what();
    }
    return "";
}

// Order of the values: left, bottom, right, top.
const Box WIN{90, -10, 110, 60};  // over the right side of a 100 x 50 part

}  // namespace

TEST(Stretch, WindowOverTheRightSideWidensTheRectangle) {
    Document doc;
    const int r =
        doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0.5}, {100, 50, 0}, {0, 50, 0}}, true));
    const int hole = doc.add(make<Circle>(Pt{95, 25}, 3.0));
    const int far = doc.add(make<Circle>(Pt{10, 25}, 3.0));
    const auto before = test::doc_dump(doc);
    // The corners in any order.
    const Edit ed = stretch(doc, {r, hole, far, 77}, {110, 60}, {90, -10}, 10, 0);
    EXPECT_EQ(test::doc_dump(doc), before);
    // Four ids go in but two are counted: the far circle has its centre at x = 10, outside the
    // window, and 77 is no entity of this document.
    EXPECT_EQ(ed.msg, "Rozciągnięto 2 obj. o (10,00; 0,00)");
    EXPECT_TRUE(ed.keep_refs);
    ASSERT_EQ(ed.changes.size(), 2u);
    EXPECT_EQ(ed.changes[0].first, r);
    // Only the two vertices at x = 100 move, and the 0.5 bulge stays with its vertex.
    EXPECT_EQ(as<Polyline>(ed.changes[0].second).vertices,
              (std::vector<Vertex>{{0, 0, 0}, {110, 0, 0.5}, {110, 50, 0}, {0, 50, 0}}));
    EXPECT_EQ(ed.changes[1].first, hole);
    EXPECT_EQ(as<Circle>(ed.changes[1].second).center, (Pt{105, 25}));
    EXPECT_EQ(as<Circle>(ed.changes[1].second).radius, 3.0);
}

TEST(Stretch, WhatMovesForEveryKind) {
    struct Case {
        const char* name;
        EntityPtr e;
        bool moves;
    };
    // Only p2 lies inside WIN, since p1 is at x = 50 and loc at x = 75. The loop below edits
    // clones, so this object is still unmoved when it is cloned again further down.
    auto dim = make<Dimension>();
    dim->p1 = {50, 0};
    dim->p2 = {100, 0};
    dim->loc = {75, -20};
    auto text = make<Text>();
    text->pos = {95, 5};
    auto text_out = make<Text>();
    text_out->pos = {50, 5};
    // An arc counts by its centre or by both ends together. Centre 85 with radius 10 has its ends
    // at x = 92.07, both inside, so it moves; centre 80 with radius 15 has one end at (95, 0) but
    // the other at (80, 15), so it stays. A circle goes by its centre alone, even when its outline
    // reaches into the window. The point at y = 60 sits exactly on the top edge, which belongs to
    // the window.
    const std::vector<Case> cases = {
        {"line end inside", make<Line>(Pt{0, 0}, Pt{100, 0}), true},
        {"line outside", make<Line>(Pt{0, 0}, Pt{80, 0}), false},
        {"circle centre inside", make<Circle>(Pt{95, 0}, 30.0), true},
        {"circle reaching in", make<Circle>(Pt{80, 0}, 30.0), false},
        {"arc ends inside, centre outside", make<Arc>(Pt{85, 0}, 10.0, -45.0, 45.0), true},
        {"arc centre inside", make<Arc>(Pt{100, 0}, 50.0, 90.0, 180.0), true},
        {"arc one end inside", make<Arc>(Pt{80, 0}, 15.0, 0.0, 90.0), false},
        {"ellipse centre inside", make<Ellipse>(Pt{100, 20}, Pt{40, 0}, 0.5), true},
        {"ellipse centre outside", make<Ellipse>(Pt{60, 20}, Pt{40, 0}, 0.5), false},
        {"text", text, true},
        {"text outside", text_out, false},
        {"point", make<PointEnt>(Pt{100, 60}), true},
        {"point outside", make<PointEnt>(Pt{0, 0}), false},
        {"dimension", dim, true},
        {"hatch", make<Hatch>(), false},
    };
    for (const Case& c : cases) {
        EntityPtr e = c.e->clone();
        const auto before = e->state_json();
        // Asked for before the edit on purpose: a box remembered from this call and not renewed by
        // the stretch would show up in the last check of the loop.
        const Box b = e->bbox();
        EXPECT_EQ(stretch_entity(*e, WIN, 10, 5), c.moves) << c.name;
        if (!c.moves) {
            EXPECT_EQ(e->state_json(), before) << c.name;
            continue;
        }
        EXPECT_NE(e->state_json(), before) << c.name;
        EXPECT_NE(e->bbox(), b) << c.name << ": the outline follows";
    }
    // Only the points inside move.
    EntityPtr l = make<Line>(Pt{0, 0}, Pt{100, 0});
    stretch_entity(*l, WIN, 10, 5);
    EXPECT_EQ(as<Line>(l).p1, (Pt{0, 0}));
    EXPECT_EQ(as<Line>(l).p2, (Pt{110, 5}));
    EntityPtr arc = make<Arc>(Pt{85, 0}, 10.0, -45.0, 45.0);
    stretch_entity(*arc, WIN, 10, 5);
    // With both ends inside, the arc shifts as a whole by (10, 5), its centre included although
    // that lay outside the window, and keeps its radius.
    EXPECT_EQ(as<Arc>(arc).center, (Pt{95, 5}));
    EXPECT_EQ(as<Arc>(arc).radius, 10.0);
    EntityPtr d = dim->clone();
    stretch_entity(*d, WIN, 10, 5);
    EXPECT_EQ(as<Dimension>(d).p1, (Pt{50, 0}));
    EXPECT_EQ(as<Dimension>(d).p2, (Pt{110, 5}));
    EXPECT_EQ(as<Dimension>(d).loc, (Pt{75, -20}));
}

// The edge is widened by a margin that still takes 1e-7 but no longer 2e-7, on both axes.
TEST(Stretch, TheWindowEdgeHasATolerance) {
    EXPECT_TRUE(in_rect({110 + 1e-7, 0}, WIN));
    EXPECT_TRUE(in_rect({90 - 1e-7, 60 + 1e-7}, WIN));
    EXPECT_TRUE(in_rect({90, -10}, WIN));
    EXPECT_FALSE(in_rect({110 + 2e-7, 0}, WIN));
    EXPECT_FALSE(in_rect({100, -10 - 2e-7}, WIN));
}

// The calls can share one document because stretch only returns an Edit: each starts again from
// the line (0, 0) to (100, 0).
TEST(Stretch, RefusalsAndTheMessage) {
    Document doc;
    const int l = doc.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    const int h = doc.add(make<Hatch>());
    EXPECT_EQ(error_of(doc, {l}, {90, -10}, {110, 10}, 0, 0), "Przesunięcie zerowe.");
    // A displacement this small counts as zero, not only an exact 0.
    EXPECT_EQ(error_of(doc, {l}, {90, -10}, {110, 10}, 1e-10, 0), "Przesunięcie zerowe.");
    // The window crosses the middle of the line, but neither end point is in it, so there is
    // nothing to move.
    EXPECT_EQ(error_of(doc, {l}, {20, -10}, {30, 10}, 5, 0),
              "W oknie nie ma punktów do przesunięcia — okno musi obejmować koniec detalu.");
    // Even a window around everything finds no points here: the hatch offers none and 42 is not in
    // the document.
    EXPECT_EQ(error_of(doc, {h, 42}, {-1000, -1000}, {1000, 1000}, 5, 0),
              "W oknie nie ma punktów do przesunięcia — okno musi obejmować koniec detalu.");
    // Two decimals, rounded; a tiny negative never shows as -0.
    EXPECT_EQ(stretch(doc, {l}, {90, -10}, {110, 10}, -2.5, 1.005).msg, "Rozciągnięto 1 obj. o (-2,50; 1,00)");
    EXPECT_EQ(stretch(doc, {l}, {90, -10}, {110, 10}, -0.001, 3).msg, "Rozciągnięto 1 obj. o (0,00; 3,00)");
    // A window over the whole line moves it as a whole.
    const Edit ed = stretch(doc, {l, h}, {-1, -1}, {101, 1}, 0, -7);
    // The hatch was passed too but does not move, so it is not counted.
    EXPECT_EQ(ed.msg, "Rozciągnięto 1 obj. o (0,00; -7,00)");
    EXPECT_EQ(as<Line>(ed.changes[0].second).p1, (Pt{0, -7}));
    EXPECT_EQ(as<Line>(ed.changes[0].second).p2, (Pt{100, -7}));
}

TEST(Stretch, ABoundDimensionFollowsItsVertexAndUndoes) {
    Document doc;
    const int r = doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}}, true));
    auto d = make<Dimension>();
    d->p1 = {0, 0};
    d->p2 = {100, 0};
    d->loc = {50, -20};
    // "v0" and "v1" name polyline vertices by index, here (0, 0) and (100, 0), the same places as
    // p1 and p2.
    d->assoc.set("p1", Binding{r, "v0"});
    d->assoc.set("p2", Binding{r, "v1"});
    doc.add(d);
    const auto before = test::doc_dump(doc);
    // The dimension lies outside the window: it moves only with its binding.
    UndoStack stack;
    // Only the polyline's id is passed, so the Edit does not ask for the dimension to move;
    // pushing the command applies it, and p2 follows vertex 1 to x = 110.
    stack.push(std::make_unique<EditCmd>(doc, stretch(doc, {r}, {90, -10}, {110, 60}, 10, 0), "Rozciągnij"));
    EXPECT_EQ(d->p2, (Pt{110, 0}));
    EXPECT_EQ(d->p1, (Pt{0, 0}));
    // The binding must outlive the edit, or the next change of the polyline would leave the
    // dimension behind.
    ASSERT_TRUE(d->assoc.find("p2"));
    EXPECT_EQ(d->assoc.find("p2")->ref, "v1");
    stack.undo();
    // Undo has to bring back the dimension along with the polyline, hence the comparison of the
    // whole document.
    EXPECT_EQ(test::doc_dump(doc), before);
    stack.redo();
    EXPECT_EQ(d->p2, (Pt{110, 0}));
}
