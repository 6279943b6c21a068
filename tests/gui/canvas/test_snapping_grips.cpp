// The canvas's per-move snap pipeline, tracking acquisition on the manual
// clock, and grip editing with dimension re-attachment.
#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUndoStack>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "engine/tool.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/grips.h"
#include "gui/canvas/snapping.h"
#include "support/canvas_tab.h"

using namespace vm;
using vm::canvas::Canvas;

namespace {

struct Tab : test::CanvasTab {
    std::vector<std::string> prompts;
    Tab() {
        c->scale = 1.0;
        c->ox = 0;
        c->oy = 0;
        QObject::connect(c.get(), &Canvas::prompt, [this](const QString& s) { prompts.push_back(s.toStdString()); });
    }
    void click(Pt w, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        mouse(QEvent::MouseButtonPress, px(w), b, m);
        mouse(QEvent::MouseButtonRelease, px(w), b, m);
    }
    void key(int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(c.get(), &e);
    }
    const std::optional<snap::SnapHit>& hit() { return canvas::snap_state(*c).hit; }
    const std::vector<Pt>& tracked() { return canvas::snap_state(*c).tracker.points(); }
};

std::shared_ptr<Dimension> linear(Pt a, Pt b) {
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = a;
    d->p2 = b;
    d->loc = {(a.x + b.x) / 2, a.y - 40};
    return d;
}

}  // namespace

TEST(CanvasGrip, DimensionGripReattachesToALineEndInOneStepUchwyt) {
    Tab t;
    const int base = t.add(make<Line>(Pt{100, 100}, Pt{300, 100}));
    const int other = t.add(make<Line>(Pt{400, 300}, Pt{600, 300}));
    auto dim = linear({100, 100}, {300, 100});
    dim->assoc.set("p1", Binding(base, "p1"));
    dim->assoc.set("p2", Binding(base, "p2"));
    const int d = t.add(dim);
    t.c->set_selection({d});

    t.click({100 + 3, 100 - 2});  // within 5 px of the p1 grip
    EXPECT_EQ(t.c->cmd.tool, "grip");
    EXPECT_EQ(t.prompts.back(), "UCHWYT: wskaż nowe położenie  [Esc — anuluj]");
    EXPECT_EQ(t.c->selected, std::set<int>{d});  // the press did not start a selection
    t.move({400 + 4, 300 + 3});  // the end of the other line within 12 px
    ASSERT_TRUE(t.hit());
    EXPECT_EQ(t.hit()->kind, "end");
    EXPECT_EQ(t.hit()->id, other);
    ASSERT_TRUE(canvas::grip_preview(*t.c));
    EXPECT_EQ(t.undo.count(), 0);  // nothing changed before the commit
    t.click({400 + 4, 300 + 3});
    EXPECT_FALSE(t.c->cmd.tool);
    EXPECT_EQ(t.prompts.back(), "Zmieniono.");
    ASSERT_EQ(t.undo.count(), 1);
    EXPECT_EQ(t.undo.text(0).toStdString(), "Uchwyt");
    const auto* now = static_cast<const Dimension*>(t.doc.entities.get(d));
    EXPECT_EQ(now->p1, (Pt{400, 300}));
    ASSERT_TRUE(now->assoc.find("p1"));
    EXPECT_EQ(now->assoc.find("p1")->id, other);
    EXPECT_EQ(now->assoc.find("p1")->ref, "p1");
    EXPECT_EQ(now->assoc.find("p2")->id, base);

    // Dragged to empty space: the attachment of p1 goes, in one more step.
    t.click({400 + 2, 300 + 2});
    ASSERT_EQ(t.c->cmd.tool, "grip");
    t.move({700, 500});
    EXPECT_FALSE(t.hit() && t.hit()->id);
    t.click({700, 500});
    ASSERT_EQ(t.undo.count(), 2);
    now = static_cast<const Dimension*>(t.doc.entities.get(d));
    EXPECT_FALSE(now->assoc.find("p1"));
    EXPECT_EQ(now->p1, (Pt{700, 500}));
    t.undo.undo();
    now = static_cast<const Dimension*>(t.doc.entities.get(d));
    EXPECT_EQ(now->p1, (Pt{400, 300}));
    EXPECT_EQ(now->assoc.find("p1")->id, other);
}

TEST(CanvasGrip, EscAndRightButtonEndWithoutChange) {
    for (const bool right : {false, true}) {
        Tab t;
        const int l = t.add(make<Line>(Pt{100, 100}, Pt{300, 100}));
        t.c->set_selection({l});
        t.click({300, 100});
        ASSERT_EQ(t.c->cmd.tool, "grip");
        t.move({350, 200});
        if (right) t.click({350, 200}, Qt::RightButton);
        else t.key(Qt::Key_Escape);
        EXPECT_FALSE(t.c->cmd.tool);
        EXPECT_EQ(t.prompts.back(), "Zakończono.");
        EXPECT_EQ(t.undo.count(), 0);
        EXPECT_EQ(static_cast<const Line*>(t.doc.entities.get(l))->p2, (Pt{300, 100}));
        EXPECT_FALSE(canvas::grip_point(*t.c));
    }
}

TEST(CanvasGrip, ShiftClickAndCrowdedSelectionsStartNoGrip) {
    Tab t;
    const int l = t.add(make<Line>(Pt{100, 100}, Pt{300, 100}));
    const int m = t.add(make<Line>(Pt{100, 100}, Pt{100, 300}));
    t.c->set_selection({l});
    t.click({100, 100}, Qt::LeftButton, Qt::ShiftModifier);  // adds what is under the cursor instead
    EXPECT_FALSE(t.c->cmd.tool);
    EXPECT_TRUE(t.c->selected.count(l));
    // 300 selected still have grips; with 301 no grip reacts and the press selects.
    auto select_all = [&t] {
        std::vector<int> all;
        for (const auto& e : t.doc.entities) all.push_back(e->id);
        t.c->set_selection(all);
    };
    for (int i = 0; i < 298; ++i) t.add(make<PointEnt>(Pt{500 + i * 0.1, 500}));
    select_all();
    ASSERT_EQ(t.c->selected.size(), 300u);
    EXPECT_TRUE(canvas::grip_at(*t.c, t.px({300, 100})));
    t.add(make<PointEnt>(Pt{10, 10}));
    select_all();
    ASSERT_EQ(t.c->selected.size(), 301u);
    EXPECT_FALSE(canvas::grip_at(*t.c, t.px({300, 100})));
    t.click({300, 100});
    EXPECT_FALSE(t.c->cmd.tool);
    EXPECT_EQ(t.c->selected, std::set<int>{l});
    (void)m;
}

// The grips shown are those in view, as long as they are few enough to be
// told apart: a polyline of 12 000 vertices seen whole shows and takes none
// (a click on a vertex keeps the selection and starts nothing); zoomed in
// on a part of it, the grips of that part show and a vertex's grip starts a
// grip edit. An arc's centre, beyond its box, keeps its grip in view.
TEST(CanvasGrip, TheGripsInViewShowWhileFewEnoughToBeToldApart) {
    Tab t;
    std::vector<Vertex> v;
    for (int i = 0; i < 12000; ++i) v.push_back({i * 0.05, (i % 2) ? 0.2 : 0.0, 0.0});
    const int pl = t.add(make<Polyline>(std::move(v), false));
    const int arc = t.add(make<Arc>(Pt{1000, 500}, 100.0, 80.0, 100.0));
    t.c->set_selection({pl, arc});
    const auto in_view = [&t](Pt p) {
        const Box b = t.c->viewport_world();
        return p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax;
    };
    struct Case {
        const char* name;
        double scale, ox, oy;
        std::size_t shown;  // of the polyline
    };
    // 800 x 600 pixels: 600 mm at scale 1 hold every vertex; at scale 40
    // the 20 mm from x 100 hold 401 of them, and those within half a grip
    // of the edges (0.125 mm) 4 more.
    for (const Case c : {Case{"whole", 1.0, -10, -300, 0}, Case{"zoomed in", 40.0, 100.0, -7.5, 405}}) {
        SCOPED_TRACE(c.name);
        t.c->scale = c.scale;
        t.c->ox = c.ox;
        t.c->oy = c.oy;
        const std::vector<canvas::GripHit> shown = canvas::shown_grips(*t.c);
        std::size_t of_polyline = 0;
        for (const canvas::GripHit& g : shown) {
            if (g.id != pl) continue;
            ++of_polyline;
            const QPointF s = t.px(g.p);
            EXPECT_TRUE(s.x() >= -canvas::GRIP_HIT_PX && s.x() <= 800 + canvas::GRIP_HIT_PX) << s.x();
        }
        EXPECT_EQ(of_polyline, c.shown);
        const Pt vertex{110.0, 0.0};  // vertex 2200
        ASSERT_TRUE(in_view(vertex));
        EXPECT_EQ(canvas::grip_at(*t.c, t.px(vertex)).has_value(), c.shown > 0);
    }
    // The whole view again: a click on a vertex starts nothing.
    t.c->scale = 1.0;
    t.c->ox = -10;
    t.c->oy = -300;
    t.click({110.0, 0.0});
    EXPECT_FALSE(t.c->cmd.tool);
    // Zoomed in: the same click takes the vertex's grip.
    t.c->set_selection({pl, arc});
    t.c->scale = 40.0;
    t.c->ox = 100.0;
    t.c->oy = -7.5;
    t.click({110.0, 0.0});
    EXPECT_EQ(t.c->cmd.tool, std::optional<std::string>("grip"));
    t.key(Qt::Key_Escape);
    // The arc's centre in view, the arc itself far beyond it.
    t.c->scale = 4.0;
    t.c->ox = 950;
    t.c->oy = 400;
    ASSERT_FALSE(in_view({1000, 600}));
    const std::vector<canvas::GripHit> shown = canvas::shown_grips(*t.c);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, arc);
    EXPECT_EQ(shown[0].key, "c");
}

TEST(CanvasTracking, Resting350MsAcquiresAPointAndItsLineGuidesTheCursor) {
    Tab t;
    t.add(make<Line>(Pt{100, 100}, Pt{300, 100}));
    const int moved = t.add(make<Line>(Pt{500, 400}, Pt{600, 450}));
    t.c->set_selection({moved});
    t.click({600, 450});  // grip edit of the second line's end: snapping and tracking run
    ASSERT_EQ(t.c->cmd.tool, "grip");
    t.move({300 + 2, 100 + 2});
    ASSERT_TRUE(t.hit());
    EXPECT_EQ(t.hit()->kind, "end");
    t.clock->advance(349);
    EXPECT_TRUE(t.tracked().empty());
    t.move({300 + 1, 100 + 2});  // resting on the same point does not restart the timer
    t.clock->advance(1);
    ASSERT_EQ(t.tracked().size(), 1u);
    EXPECT_EQ(t.tracked()[0], (Pt{300, 100}));
    // Far along the vertical line through it, 5 px beside it: a tracking hit on the line.
    t.move({300 + 5, 250});
    ASSERT_TRUE(t.hit());
    EXPECT_EQ(t.hit()->kind, "track");
    EXPECT_EQ(t.hit()->p, (Pt{300, 250}));
    EXPECT_EQ(canvas::snap_state(*t.c).track_lines.size(), 1u);
    EXPECT_EQ(canvas::tool_cursor_point(*t.c), (Pt{300, 250}));
    // Away and back, resting again releases it.
    t.move({300 + 2, 100 + 2});
    t.clock->advance(350);
    EXPECT_TRUE(t.tracked().empty());
    // Acquired again, F11 empties it at once.
    t.move({300 + 5, 250});
    t.move({300 + 2, 100 + 2});
    t.clock->advance(350);
    ASSERT_EQ(t.tracked().size(), 1u);
    t.key(Qt::Key_F11);
    EXPECT_TRUE(t.tracked().empty());
    EXPECT_FALSE(t.c->aids.otrack);
    EXPECT_EQ(t.prompts.back(), "Śledzenie punktów: WYŁ");
    // The main window switching it back on starts with no tracked points either.
    t.key(Qt::Key_F11);
    t.move({300 + 5, 250});
    t.move({300 + 2, 100 + 2});
    t.clock->advance(350);
    ASSERT_EQ(t.tracked().size(), 1u);
    canvas::set_otrack(*t.c, true);
    EXPECT_TRUE(t.tracked().empty());
}

TEST(CanvasTracking, PolarRayFromTheGripPointAndObjectSnapWins) {
    Tab t;
    const int l = t.add(make<Line>(Pt{100, 100}, Pt{300, 100}));
    t.c->set_selection({l});
    t.click({300, 100});
    ASSERT_EQ(t.c->cmd.tool, "grip");
    t.move({400, 103});  // 3 px off the 0-degree ray
    ASSERT_TRUE(t.hit());
    EXPECT_EQ(t.hit()->kind, "polar");
    EXPECT_EQ(t.hit()->p, (Pt{400, 100}));
    ASSERT_TRUE(canvas::snap_state(*t.c).polar_info);
    // With ortho on there is no polar ray; the point is ortho-constrained.
    t.key(Qt::Key_F8);
    t.move({400, 103});
    EXPECT_FALSE(t.hit());
    EXPECT_FALSE(canvas::snap_state(*t.c).polar_info);
    EXPECT_EQ(canvas::tool_cursor_point(*t.c), (Pt{400, 100}));
    t.key(Qt::Key_F8);
    // A real object snap on the ray beats the polar hit, and the ray is shown through it.
    t.add(make<PointEnt>(Pt{450, 100}));
    t.move({452, 103});
    ASSERT_TRUE(t.hit());
    EXPECT_EQ(t.hit()->kind, "node");
    ASSERT_TRUE(canvas::snap_state(*t.c).polar_info);  // shown through the snapped point
    // The grip's own entity is left out of the snap.
    t.move({100 + 2, 100 + 2});
    EXPECT_TRUE(!t.hit() || t.hit()->kind != "end");
}

TEST(CanvasSnap, IdleDoesNotSnap) {
    Tab t;
    t.add(make<Line>(Pt{100, 100}, Pt{300, 100}));
    t.move({100 + 2, 100 + 2});
    EXPECT_FALSE(t.hit());
    EXPECT_EQ(canvas::tool_cursor_point(*t.c), (Pt{102, 102}));
}

namespace {

// A running command that takes points (its clicks are kept), with the
// cursor rule of a move (snaps; its selection left out at stage 1) or of a
// command picking one object (no snap; edges highlighted).
struct NamedTool : tool::Tool {
    std::string id;
    std::optional<Pt> base;
    std::vector<Pt>* clicks = nullptr;
    int* stage = nullptr;
    std::string name() const override { return id; }
    tool::CursorRule cursor_rule(const tool::Context& cx) const override {
        tool::CursorRule r;
        if (id == "trim") {
            r.hover = tool::edges_only();
            return r;
        }
        r.snap = true;
        if (stage && *stage == 1) r.exclude = &cx.selection;
        return r;
    }
    tool::Answer start(const tool::Context&) override { return {}; }
    tool::Answer click(const tool::Context&, Pt p, tool::Mods) override {
        if (clicks) clicks->push_back(p);
        tool::Answer a;
        a.taken = true;
        return a;
    }
    std::optional<Pt> base_point() const override { return base; }
};

}  // namespace

TEST(CanvasSnap, ACommandTakingPointsGetsTheSnappedPoint) {
    Tab t;
    const int l = t.add(make<Line>(Pt{100, 100}, Pt{300, 100}));
    std::vector<Pt> clicks;
    auto tool = std::make_unique<NamedTool>();
    int stage = 0;
    tool->id = "move";
    tool->clicks = &clicks;
    tool->stage = &stage;
    t.c->start_tool(std::move(tool));
    t.move({300 + 3, 100 + 4});
    ASSERT_TRUE(t.hit());
    EXPECT_EQ(t.hit()->id, l);
    t.click({300 + 3, 100 + 4});
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], (Pt{300, 100}));
    // At stage 1 of move the selection is left out of the snap.
    t.c->set_selection({l});
    stage = 1;
    t.move({300 + 3, 100 + 4});
    EXPECT_FALSE(t.hit());
    stage = 0;
    // F3 switches the object snap off: the raw cursor.
    t.key(Qt::Key_F3);
    t.move({300 + 3, 100 + 4});
    EXPECT_FALSE(t.hit());
}

TEST(CanvasHover, PickCommandsHighlightOnlyEdges) {
    Tab t;
    const int p = t.add(make<PointEnt>(Pt{200, 200}));
    const int l = t.add(make<Line>(Pt{100, 300}, Pt{300, 300}));
    auto tool = std::make_unique<NamedTool>();
    tool->id = "trim";
    t.c->start_tool(std::move(tool));
    t.move({200, 200});
    EXPECT_FALSE(t.c->ptr.hover_id);  // a point is no edge
    t.move({200, 301});
    EXPECT_EQ(t.c->ptr.hover_id, l);
    t.key(Qt::Key_Escape);
    t.move({200, 200});
    EXPECT_EQ(t.c->ptr.hover_id, p);  // idle: any entity
}

namespace {

// A tool whose own point competes with the object snap; its first prompt
// is deferred to the next turn of the event loop.
struct OwnPointTool : tool::Tool {
    std::string name() const override { return "test:own"; }
    tool::Answer start(const tool::Context&) override {
        tool::Answer a;
        a.prompt = "Później";
        a.defer_prompt = true;
        return a;
    }
    tool::CursorRule cursor_rule(const tool::Context&) const override {
        tool::CursorRule r;
        r.snap = true;
        r.own_snaps = {Pt{0, 0}};
        return r;
    }
};

}  // namespace

TEST(CanvasSnap, AToolsOwnPointWinsOnlyWhenStrictlyNearerAndADeferredPromptWaitsForTheLoop) {
    Tab t;
    const int l = t.add(make<Line>(Pt{10, 0}, Pt{50, 0}));
    t.c->say("Przedtem");
    t.c->start_tool(std::make_unique<OwnPointTool>());
    EXPECT_EQ(t.c->last_prompt(), "Przedtem");
    t.clock->advance(0);
    EXPECT_EQ(t.c->last_prompt(), "Później");
    struct Case {
        double x;
        bool own;
    } cases[] = {{4, true}, {5, false}, {7, false}, {-3, true}};
    for (const Case& k : cases) {
        t.move({k.x, 0});
        ASSERT_TRUE(t.hit()) << k.x;
        EXPECT_EQ(t.hit()->kind, "end") << k.x;
        if (k.own) {
            EXPECT_EQ(t.hit()->p, (Pt{0, 0})) << k.x;
            EXPECT_FALSE(t.hit()->id) << k.x;
        } else {
            EXPECT_EQ(t.hit()->id, l) << k.x;  // equal distance: the object's end stays
        }
    }
}
