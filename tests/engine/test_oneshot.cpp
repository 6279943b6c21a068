// The edits that run at once on the selection, without a window: explode
// with the dimensions bound to what it breaks, the join's prompt and its
// one question for the gap, remove duplicates on the selection or the whole
// drawing, merge contours, and where a binding goes among new objects.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "engine/oneshot/oneshot.h"
#include "engine/undo_stack.h"
#include "support/tool_run.h"

using namespace vm;

namespace {

int add(Document& d, EntityPtr e) { return d.add(e); }

EntityPtr rect(double x0, double y0, double x1, double y1) {
    return make<Polyline>(std::vector<Vertex>{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true);
}

// A linear dimension from (0, 0) to (100, 0) bound to two vertices of
// entity `id`.
EntityPtr bound_dim(int id) {
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {0, 0};
    d->p2 = {100, 0};
    d->loc = {50, -15};
    d->assoc.set("p1", Binding{id, "v0"});
    d->assoc.set("p2", Binding{id, "v1"});
    return d;
}

const Dimension& dim_of(const Document& d, int id) { return static_cast<const Dimension&>(*d.entities.get(id)); }

}  // namespace

// The edge case of the command: a polyline with a dimension bound to two
// of its vertices becomes four lines, the dimension bound to the lines'
// ends; one undo restores the polyline and the former bindings.
TEST(OneShot, ExplodeKeepsTheDimensionOnTheNewEndsAndOneUndoRestoresIt) {
    Document doc;
    UndoStack stack;
    const int pl = add(doc, rect(0, 0, 100, 50));
    const int dim = add(doc, bound_dim(pl));
    const AssocMap before = dim_of(doc, dim).assoc;

    const oneshot::Outcome o = oneshot::explode_selected(doc, {pl}, stack.pusher());
    EXPECT_EQ(o.prompt, "Rozbito: polilinia ×1 → Linia ×4");
    EXPECT_EQ(o.count, 4);
    ASSERT_TRUE(o.select);
    ASSERT_EQ(o.select->size(), 4u);
    EXPECT_EQ(stack.count(), 1u);
    EXPECT_EQ(stack.undo_text(), "Rozbij");
    EXPECT_FALSE(doc.entities.get(pl));

    // Each link goes to a line's end at the same point (an end before a middle).
    const Dimension& d = dim_of(doc, dim);
    for (const char* key : {"p1", "p2"}) {
        const Binding* b = d.assoc.find(key);
        ASSERT_TRUE(b) << key;
        EXPECT_TRUE(std::count(o.select->begin(), o.select->end(), b->id)) << key;
        const Entity* line = doc.entities.get(b->id);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->kind(), Kind::Line);
        EXPECT_TRUE(b->ref == "p1" || b->ref == "p2") << b->ref;
        EXPECT_EQ(*line->ref_point(b->ref), std::string(key) == "p1" ? Pt(0, 0) : Pt(100, 0));
    }

    stack.undo();
    ASSERT_TRUE(doc.entities.get(pl));
    EXPECT_EQ(doc.entities.size(), 2u);
    EXPECT_EQ(dim_of(doc, dim).assoc, before);
    stack.redo();
    EXPECT_EQ(doc.entities.size(), 5u);
    EXPECT_EQ(dim_of(doc, dim).assoc, d.assoc);
}

// Nothing to explode: the explanation, nothing pushed; the kinds of a mixed
// selection by falling count.
TEST(OneShot, ExplodeRefusalAndCountsByFallingCount) {
    Document doc;
    UndoStack stack;
    const int l = add(doc, make<Line>(Pt{0, 0}, Pt{10, 0}));
    oneshot::Outcome o = oneshot::explode_selected(doc, {l}, stack.pusher());
    EXPECT_EQ(o.prompt.rfind("ROZBIJ: zaznacz polilinię", 0), 0u) << o.prompt;
    EXPECT_EQ(o.count, 0);
    EXPECT_FALSE(o.select);
    EXPECT_EQ(stack.count(), 0u);

    // Two open polylines of two sides and one rectangle: 4 + 2 + 2 lines.
    auto open = [](double y) {
        return make<Polyline>(std::vector<Vertex>{{0, y, 0}, {10, y, 0}, {10, y + 5, 0}}, false);
    };
    const int a = add(doc, open(100));
    const int b = add(doc, rect(0, 0, 10, 10));
    const int c = add(doc, open(200));
    o = oneshot::explode_selected(doc, {a, b, c, 999}, stack.pusher());
    EXPECT_EQ(o.prompt, "Rozbito: polilinia ×3 → Linia ×8");
    EXPECT_EQ(o.count, 8);
    EXPECT_EQ(stack.count(), 1u);
}

// The preference among references at one point: an end, a centre, a
// middle, a quadrant, then anything; the first found among equals; a
// circle by centre and radius.
TEST(OneShot, FindRefPrefersEndsThenCentresAndMatchesCircles) {
    Document doc;
    auto arc = make<Arc>(Pt{0, 0}, 10.0, 0.0, 90.0);  // ends (10, 0) and (0, 10), centre (0, 0)
    auto line = make<Line>(Pt{0, 0}, Pt{20, 0});      // an end at the arc's centre
    auto circle = make<Circle>(Pt{50, 50}, 5.0);
    doc.add(arc);
    doc.add(line);
    doc.add(circle);
    const std::vector<EntityPtr> ents{arc, line, circle};
    const auto at_centre = oneshot::find_point_ref(ents, {0, 0});
    ASSERT_TRUE(at_centre);
    EXPECT_EQ(at_centre->id, line->id);
    EXPECT_EQ(at_centre->ref, "p1");
    const auto mid = oneshot::find_point_ref(ents, {10, 0});
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->id, arc->id);  // the line's middle is there too, the arc's end wins
    EXPECT_FALSE(oneshot::find_point_ref(ents, {3, 3}));
    const auto c = oneshot::find_circle_ref(ents, RefCircle{{50, 50}, 5.0});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, circle->id);
    EXPECT_EQ(c->ref, "circle");
    EXPECT_FALSE(oneshot::find_circle_ref(ents, RefCircle{{50, 50}, 5.1}));
}

TEST(OneShot, JoinPromptNamesTheGaps) {
    struct Case {
        std::size_t n;
        double tol;
        std::vector<double> gaps;
        std::string want;
    };
    const std::string head = "POŁĄCZ (3 obj.): domykaj przerwy do ";
    const std::string mid = " mm — Enter / klik = połącz · liczba = inna przerwa";
    const Case cases[] = {
        {3, 0.1, {}, head + "0,1" + mid + "  [Esc — anuluj]"},
        {3, 0.1, {0.3}, head + "0,1" + mid + "  ·  przerwy w zaznaczeniu: 1 (0,3 mm)  [Esc — anuluj]"},
        {3, 0.5, {0.0125, 2.0}, head + "0,5" + mid + "  ·  przerwy w zaznaczeniu: 2 (0,013–2 mm)  [Esc — anuluj]"},
    };
    for (const Case& c : cases) EXPECT_EQ(oneshot::join_prompt(c.n, c.tol, c.gaps), c.want);
}

// The done-when case: three objects with a 0,3 mm gap; "-1" is refused and
// the tool waits; "0,5" joins with 0.5 mm and the next join offers 0,5.
TEST(OneShot, JoinAsksForTheGapAndRemembersIt) {
    test::ToolRun t;
    t.doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    t.doc.add(make<Line>(Pt{10.3, 0}, Pt{20, 0}));
    t.doc.add(make<Line>(Pt{20, 0}, Pt{20, 10}));
    t.selection = {1, 2, 3};
    double tol = 0.1;
    t.start(std::make_unique<oneshot::JoinTool>(tol));
    EXPECT_EQ(t.last(),
              "POŁĄCZ (3 obj.): domykaj przerwy do 0,1 mm — Enter / klik = połącz · liczba = inna przerwa  "
              "·  przerwy w zaznaczeniu: 1 (0,3 mm)  [Esc — anuluj]");
    for (const char* bad : {"-1", "abc", "1,2,3"}) {
        t.text(bad);
        EXPECT_EQ(t.last(), "POŁĄCZ: podaj przerwę w mm (np. 0,5) albo Enter.") << bad;
        EXPECT_FALSE(t.done);
    }
    EXPECT_EQ(tol, 0.1);
    t.text("0,5");
    EXPECT_TRUE(t.done);
    EXPECT_EQ(tol, 0.5);
    EXPECT_EQ(t.stack.count(), 1u);
    EXPECT_EQ(t.stack.undo_text(), "Połącz");
    // The one new polyline is selected, with its real id.
    ASSERT_EQ(t.selection.size(), 1u);
    const Entity* pl = t.doc.entities.get(*t.selection.begin());
    ASSERT_TRUE(pl);
    EXPECT_EQ(pl->kind(), Kind::Polyline);
    EXPECT_EQ(t.doc.entities.size(), 1u);

    // The next join offers the remembered gap; with nothing to join nothing
    // is pushed and the summary is still shown.
    t.done = false;
    t.start(std::make_unique<oneshot::JoinTool>(tol));
    EXPECT_NE(t.last().find("domykaj przerwy do 0,5 mm"), std::string::npos) << t.last();
    const std::size_t shown = t.shown.size();
    t.click({0, 0});
    EXPECT_TRUE(t.done);
    EXPECT_EQ(t.shown.size(), shown + 1);
    EXPECT_EQ(t.stack.count(), 1u);
}

TEST(OneShot, JoinWithoutASelectionRefusesAndEnds) {
    test::ToolRun t;
    double tol = 0.1;
    t.start(std::make_unique<oneshot::JoinTool>(tol));
    EXPECT_TRUE(t.done);
    EXPECT_EQ(t.last(), "POŁĄCZ: najpierw zaznacz obiekty (okno albo Ctrl+A), potem J.");
}

// Without a selection the whole visible drawing, the suffix, the selection
// left alone; a dimension bound to the removed copy moves to the kept one.
TEST(OneShot, OverkillOnTheWholeDrawingMovesBindingsToTheKeptCopy) {
    Document doc;
    UndoStack stack;
    const int a = add(doc, make<Line>(Pt{0, 0}, Pt{100, 0}));
    const int b = add(doc, make<Line>(Pt{0, 0}, Pt{100, 0}));
    auto dim = make<Dimension>(DimKind::Linear);
    dim->p1 = {0, 0};
    dim->p2 = {100, 0};
    dim->loc = {50, -10};
    dim->assoc.set("p1", Binding{b, "p1"});
    const int d = add(doc, dim);
    const oneshot::Outcome o = oneshot::overkill_selected(doc, {}, stack.pusher());
    EXPECT_TRUE(o.changed);
    EXPECT_FALSE(o.select);
    EXPECT_EQ(o.prompt.size() > 16 && o.prompt.ends_with(" (cały rysunek)"), true) << o.prompt;
    EXPECT_EQ(stack.count(), 1u);
    EXPECT_EQ(stack.undo_text(), "Usuń duplikaty");
    ASSERT_TRUE(doc.entities.get(a));
    EXPECT_FALSE(doc.entities.get(b));
    const Binding* kept = dim_of(doc, d).assoc.find("p1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->id, a);
    stack.undo();
    EXPECT_EQ(dim_of(doc, d).assoc.find("p1")->id, b);

    // Nothing to remove: the summary with the suffix, nothing pushed.
    stack.redo();
    const oneshot::Outcome none = oneshot::overkill_selected(doc, {}, stack.pusher());
    EXPECT_FALSE(none.changed);
    EXPECT_TRUE(none.prompt.ends_with(" (cały rysunek)"));
    EXPECT_EQ(stack.count(), 1u);
    // A selection: no suffix, the selection less the removed.
    const int c = add(doc, make<Line>(Pt{0, 0}, Pt{100, 0}));
    const oneshot::Outcome sel = oneshot::overkill_selected(doc, {a, c}, stack.pusher());
    EXPECT_FALSE(sel.prompt.ends_with(" (cały rysunek)"));
    ASSERT_TRUE(sel.select);
    EXPECT_EQ(*sel.select, std::vector<int>{a});
}

TEST(OneShot, MergeRefusesWithoutASelectionAndMergesTwoSquares) {
    Document doc;
    UndoStack stack;
    oneshot::Outcome o = oneshot::merge_selected(doc, {}, stack.pusher());
    EXPECT_EQ(o.prompt, "SCAL KONTURY: najpierw zaznacz obiekty (okno albo Ctrl+A), potem SCAL.");
    EXPECT_EQ(stack.count(), 0u);
    const int a = add(doc, rect(0, 0, 10, 10));
    const int b = add(doc, rect(5, 5, 15, 15));
    o = oneshot::merge_selected(doc, {a, b}, stack.pusher());
    EXPECT_TRUE(o.changed);
    EXPECT_EQ(stack.undo_text(), "Scal kontury");
    ASSERT_TRUE(o.select);
    ASSERT_EQ(o.select->size(), 1u);
    EXPECT_TRUE(doc.entities.get(o.select->front()));
    EXPECT_FALSE(o.prompt.empty());
}
