// The canvas widget: view, document link, picking and selection, dispatch
// through the registry, the engine tool host and the scene cache.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoStack>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/model/hatch.h"
#include "engine/commands/entity_cmds.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/help_line.h"
#include "gui/canvas/registry.h"
#include "support/canvas_tab.h"
#include "support/pixels.h"

using namespace vm;
using vm::canvas::Canvas;

namespace {

struct Tab : test::CanvasTab {
    using CanvasTab::CanvasTab;
    // One frame painted now.
    void frame() {
        QCoreApplication::processEvents();  // the window is exposed once its show is processed
        c->repaint();
    }
};

// Counts the emissions of a signal.
struct Count {
    int n = 0;
    template <class Signal>
    Count(Canvas* c, Signal sig) {
        QObject::connect(c, sig, [this] { ++n; });
    }
    int count() const { return n; }
};

EntityPtr line(double x0, double y0, double x1, double y1) { return std::make_shared<Line>(Pt{x0, y0}, Pt{x1, y1}); }

}  // namespace

TEST(CanvasView, ScreenAndWorldAreInverseAndZoomKeepsThePointUnderTheCursor) {
    Tab t;
    t.c->scale = 2.5;
    t.c->ox = -3;
    t.c->oy = 7;
    const QPointF s(123, 456);
    const Pt w = t.c->to_world(s);
    EXPECT_NEAR(t.c->to_screen(w).x(), 123, 1e-9);
    EXPECT_NEAR(t.c->to_screen(w).y(), 456, 1e-9);
    EXPECT_EQ(t.c->xf().map(QPointF(w.x, w.y)), t.c->to_screen(w));
    t.c->zoom_at(s, 1.2);
    EXPECT_DOUBLE_EQ(t.c->scale, 3.0);
    EXPECT_NEAR(t.c->to_world(s).x, w.x, 1e-9);
    EXPECT_NEAR(t.c->to_world(s).y, w.y, 1e-9);
    for (int i = 0; i < 200; ++i) t.c->zoom_at(s, 1.2);
    EXPECT_EQ(t.c->scale, 1e6);
    EXPECT_NEAR(t.c->to_world(s).x, w.x, 1e-6);
    for (int i = 0; i < 400; ++i) t.c->zoom_at(s, 1 / 1.2);
    EXPECT_EQ(t.c->scale, 1e-6);
}

TEST(CanvasView, FitWaitsUntilTheWidgetIsShownAndLaidOut) {
    Tab t(false);
    t.add(line(0, 0, 0, 100));  // a vertical line: its width counts as 0.001 mm
    t.c->fit();
    EXPECT_TRUE(t.c->pending_fit);
    EXPECT_EQ(t.c->scale, 1.0);
    t.c->show();
    EXPECT_EQ(t.c->scale, 1.0);  // not before the next turn of the event loop
    t.clock->advance(0);
    EXPECT_FALSE(t.c->pending_fit);
    EXPECT_DOUBLE_EQ(t.c->scale, 0.92 * 600 / 100);
    // The line's centre is in the widget's centre.
    EXPECT_NEAR(t.c->to_screen({0, 50}).x(), 400, 1e-9);
    EXPECT_NEAR(t.c->to_screen({0, 50}).y(), 300, 1e-9);
}

TEST(CanvasView, TheFirstFitFollowsTheWindowUntilTheUserMovesTheView) {
    // A window manager that maximises the window resizes it after the first
    // layout: the drawing stays fitted to the canvas it ends with.
    Tab t(false);
    t.add(line(0, 0, 100, 50));
    t.c->fit();
    t.c->show();
    t.clock->advance(0);
    EXPECT_DOUBLE_EQ(t.c->scale, 0.92 * std::min(800.0 / 100, 600.0 / 50));
    t.c->resize(1400, 890);
    QCoreApplication::processEvents();
    ASSERT_EQ(t.c->size(), QSize(1400, 890));
    EXPECT_DOUBLE_EQ(t.c->scale, 0.92 * std::min(1400.0 / 100, 890.0 / 50));
    EXPECT_NEAR(t.c->to_screen({50, 25}).x(), 700, 1e-9);
    EXPECT_NEAR(t.c->to_screen({50, 25}).y(), 445, 1e-9);
    // Once the user zooms, a resize keeps the user's view.
    t.c->zoom_at(QPointF(100, 100), 1.2);
    const double zoomed = t.c->scale;
    const Pt corner = t.c->to_world(QPointF(0, 890));
    t.c->resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.c->scale, zoomed);
    EXPECT_NEAR(t.c->to_world(QPointF(0, 700)).x, corner.x, 1e-9);
    EXPECT_NEAR(t.c->to_world(QPointF(0, 700)).y, corner.y, 1e-9);
}

TEST(CanvasView, AFitOnAShownCanvasIsNotRedoneOnResize) {
    Tab t;
    t.add(line(0, 0, 100, 50));
    t.c->fit();
    const double fitted = t.c->scale;
    t.c->resize(1400, 890);
    QCoreApplication::processEvents();
    ASSERT_EQ(t.c->size(), QSize(1400, 890));
    EXPECT_EQ(t.c->scale, fitted);
}

TEST(CanvasView, ADrawingOpenedBeforeTheFirstLayoutIsRenderedOnce) {
    // As a drawing opened into a new tab: the fit waits for the layout, and
    // the paints before it do not render the drawing at the old view.
    Tab t(false);
    t.add(line(0, 0, 100, 50));
    t.c->fit();
    t.c->show();
    t.frame();
    t.frame();
    EXPECT_EQ(t.c->scene_renders(), 0u);
    t.clock->advance(0);
    t.frame();
    t.frame();
    EXPECT_FALSE(t.c->pending_fit);
    EXPECT_EQ(t.c->scene_renders(), 1u);
    EXPECT_DOUBLE_EQ(t.c->scale, 0.92 * std::min(800.0 / 100, 600.0 / 50));
}

TEST(CanvasPick, HatchYieldsToALineWithinSixTenthsOfTheTolerance) {
    for (const auto& [share, want_line] : {std::pair{0.5, true}, std::pair{0.7, false}}) {
        Tab t;
        const int h = t.add(std::make_shared<Hatch>(Paths{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}}));
        const double tol = t.c->pick_tol();
        const int l = t.add(line(10, 50 + share * tol, 90, 50 + share * tol));
        EXPECT_EQ(t.c->pick(t.c->to_screen({50, 50})), want_line ? l : h) << share;
    }
}

TEST(CanvasPick, EqualDistancesGoToTheLaterEntity) {
    Tab t;
    t.add(line(0, 0, 100, 0));
    const int later = t.add(line(0, 0, 100, 0));
    EXPECT_EQ(t.c->pick(t.c->to_screen({50, 0})), later);
    EXPECT_EQ(t.c->pick(t.c->to_screen({50, 30})), std::nullopt);
    // A filter leaves entities out.
    EXPECT_EQ(t.c->pick(t.c->to_screen({50, 0}), [](const Entity& e) { return e.kind() == Kind::Circle; }), std::nullopt);
}

TEST(CanvasPick, SegmentsAndArcsOfPolylinesCarryVertexAndArcReferences) {
    Tab t;
    // A closed square whose second side is an arc (bulge 1: a half circle).
    auto pl = std::make_shared<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 1}, {10, 10, 0}, {0, 10, 0}}, true);
    const int id = t.add(pl);
    t.c->scale = 20;
    const auto seg = t.c->pick_segment({0, 5});  // the closing side, vertex 3 to vertex 0
    ASSERT_TRUE(seg);
    EXPECT_EQ(seg->ra.ref, "v3");
    EXPECT_EQ(seg->rb.ref, "v0");
    EXPECT_EQ(seg->ra.id, id);
    const auto arc = t.c->pick_circle({15, 5});
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->ref.ref, "a1");
    EXPECT_NEAR(arc->center.x, 10, 1e-9);
    EXPECT_NEAR(arc->center.y, 5, 1e-9);
    EXPECT_NEAR(arc->radius, 5, 1e-9);
    EXPECT_FALSE(t.c->pick_segment({15, 5}));  // arc segments are no straight segments
}

TEST(CanvasSelect, CrossingInsideALargeHatchTakesIt) {
    Tab t;
    const int h = t.add(std::make_shared<Hatch>(Paths{{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}}));
    EXPECT_EQ(t.c->crossing_ids({400, 400, 450, 450}), std::set<int>{h});
    EXPECT_EQ(t.c->crossing_ids({400, 400, 450, 450}, true), std::set<int>{});
    EXPECT_EQ(t.c->crossing_ids({1100, 400, 1150, 450}), std::set<int>{});
}

TEST(CanvasSelect, ModesAndTheRememberedCrossingWindow) {
    Tab t;
    const int a = t.add(line(0, 0, 100, 0));
    const int b = t.add(std::make_shared<Circle>(Pt{50, 50}, 20));
    t.c->scale = 1;
    t.c->ox = t.c->oy = -100;
    Count spy(t.c.get(), &Canvas::selection_changed);
    const QPointF p0 = t.c->to_screen({120, -10}), p1 = t.c->to_screen({40, 60});
    t.c->select_rect(p0, p1, true, "new");  // right to left: crossing
    EXPECT_EQ(t.c->selected, (std::set<int>{a, b}));
    ASSERT_TRUE(t.c->ptr.last_cross);
    EXPECT_EQ(t.c->ptr.last_cross->selection, (std::set<int>{a, b}));
    t.c->select_rect(p0, p1, true, "sub");
    EXPECT_EQ(t.c->selected, std::set<int>{});
    EXPECT_FALSE(t.c->ptr.last_cross);
    t.c->select_rect(p1, p0, false);  // left to right: a window, "sub" by default without add
    EXPECT_FALSE(t.c->ptr.last_cross);
    EXPECT_EQ(spy.count(), 3);
}

TEST(CanvasDocLink, DeletingSelectedEntitiesPrunesTheSelectionAndSaysSoOnce) {
    Tab t;
    const int a = t.add(line(0, 0, 1, 0));
    const int b = t.add(line(0, 1, 1, 1));
    const int c = t.add(line(0, 2, 1, 2));
    t.c->set_selection({a, b, 99});
    EXPECT_EQ(t.c->selected, (std::set<int>{a, b}));  // 99 is not in the drawing
    Count spy(t.c.get(), &Canvas::selection_changed);
    t.undo.push(new QUndoCommand);  // an unrelated step changes nothing here
    t.doc.remove(c);
    t.doc.notify();
    EXPECT_EQ(spy.count(), 0);
    t.c->ptr.hover_id = a;
    t.doc.remove(a);
    t.doc.remove(b);
    t.doc.notify();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(t.c->selected.empty());
    EXPECT_FALSE(t.c->ptr.hover_id);
}

TEST(CanvasScene, ThrowAwayEntitiesDoNotRenderTheDrawingAgain) {
    Tab t;
    t.add(line(0, 0, 100, 0));
    t.frame();
    const auto n = t.c->scene_renders();
    ASSERT_GE(n, 1u);
    // A preview entity that is never part of the drawing changes the
    // process-wide invalidation counter, not the drawing.
    auto ghost = line(0, 0, 5, 5);
    for (int i = 0; i < 5; ++i) {
        ghost->translate(1, 0);
        t.c->ptr.hover_id = 1;
        t.frame();
    }
    t.c->set_selection({1});
    t.frame();
    EXPECT_EQ(t.c->scene_renders(), n);
    // The drawing's own change renders once.
    t.doc.translate(1, 1, 0);
    t.doc.notify();
    t.frame();
    t.frame();
    EXPECT_EQ(t.c->scene_renders(), n + 1);
    // So does a layer written without a notification, the look and the size.
    t.doc.layers.find("0")->color = 1;
    t.frame();
    EXPECT_EQ(t.c->scene_renders(), n + 2);
    t.c->look.line_px = 2;
    t.frame();
    EXPECT_EQ(t.c->scene_renders(), n + 3);
    t.c->resize(700, 500);
    t.frame();
    EXPECT_EQ(t.c->scene_renders(), n + 4);
}

TEST(CanvasScene, TheRenderStyleFollowsTheLook) {
    Tab t;
    t.c->look.dark_bg = false;
    t.c->look.line_px = 1.0;
    t.c->look.file_colors = false;
    const RenderStyle st = t.c->render_style();
    EXPECT_EQ(st.bg, QColor("#FFFFFF"));
    EXPECT_EQ(st.dim_pen_px, 1.0);
    EXPECT_TRUE(st.monochrome);
    EXPECT_EQ(st.mono_color, QColor(0, 0, 0));
    EXPECT_TRUE(st.fast);
    t.c->look.fill_color = 1;  // red keeps the automatic alpha
    EXPECT_EQ(t.c->fill_qcolor().alpha(), 70);
    t.c->look.dark_bg = true;
    EXPECT_EQ(t.c->fill_qcolor().alpha(), 95);
    t.c->look.fill_color.reset();
    EXPECT_EQ(t.c->fill_qcolor(), QColor(40, 170, 110, 95));
}

namespace {

// A tool that adds a line between two clicks; typed "x" is its option.
class TwoClickLine : public tool::Tool {
public:
    std::string name() const override { return "test:line"; }
    tool::Answer start(const tool::Context&) override {
        tool::Answer a;
        a.prompt = "Pierwszy punkt";
        return a;
    }
    tool::Answer click(const tool::Context&, Pt p, tool::Mods) override {
        tool::Answer a;
        if (!first_) {
            first_ = p;
            a.prompt = "Drugi punkt";
            return a;
        }
        a.edit = [a0 = *first_, p](Document& d) {
            return std::make_unique<AddEntitiesCmd>(d, std::vector<EntityPtr>{line(a0.x, a0.y, p.x, p.y)}, "Linia");
        };
        a.prompt = "Gotowe";
        a.done = true;
        return a;
    }
    tool::Answer text(const tool::Context&, std::string_view t) override {
        *typed_ = std::string(t);
        if (t != "x") return tool::Answer::ignored();
        tool::Answer a;
        a.prompt = "opcja";
        return a;
    }
    tool::Answer finish(const tool::Context& cx, bool silent) override {
        ++*finished_;
        return tool::Tool::finish(cx, silent);
    }
    std::optional<Pt> base_point() const override { return first_; }
    std::optional<Pt> first_;
    std::shared_ptr<int> finished_ = std::make_shared<int>(0);
    std::shared_ptr<std::string> typed_ = std::make_shared<std::string>();
};

}  // namespace

TEST(CanvasToolHost, ForwardsEventsPushesTheEditAndEnds) {
    Tab t;
    t.c->start_tool(std::make_unique<TwoClickLine>());
    EXPECT_EQ(t.c->cmd.tool, "test:line");
    EXPECT_EQ(t.c->last_prompt(), "Pierwszy punkt");
    t.c->command("x");
    EXPECT_EQ(t.c->last_prompt(), "opcja");
    QMouseEvent press(QEvent::MouseButtonPress, t.c->to_screen({0, 0}), t.c->mapToGlobal(t.c->to_screen({0, 0})),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t.c.get(), &press);
    ASSERT_TRUE(t.c->cmd.base_pt);
    const QPointF s = t.c->to_screen({30, 40});
    QMouseEvent second(QEvent::MouseButtonPress, s, t.c->mapToGlobal(s), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t.c.get(), &second);
    EXPECT_EQ(t.c->last_prompt(), "Gotowe");
    EXPECT_TRUE(t.c->idle());
    EXPECT_EQ(t.undo.count(), 1);
    EXPECT_EQ(t.undo.text(0), "Linia (1)");
    EXPECT_EQ(t.doc.entities.size(), 1u);
}

TEST(CanvasToolHost, EscEndsTheToolAndASecondEscClearsTheSelection) {
    Tab t;
    const int a = t.add(line(0, 0, 1, 0));
    t.c->set_selection({a});
    auto tl = std::make_unique<TwoClickLine>();
    auto finished = tl->finished_;
    t.c->start_tool(std::move(tl));
    t.c->cancel();
    EXPECT_EQ(*finished, 1);
    EXPECT_EQ(t.c->last_prompt(), "Zakończono.");
    EXPECT_TRUE(t.c->idle());
    EXPECT_EQ(t.c->selected, std::set<int>{a});
    t.c->cancel();
    EXPECT_TRUE(t.c->selected.empty());
}

TEST(CanvasDispatch, AnotherCommandEndsTheRunningOneSilently) {
    Tab t;
    auto tl = std::make_unique<TwoClickLine>();
    auto finished = tl->finished_;
    t.c->start_tool(std::move(tl));
    t.c->say("-");
    t.c->run("no_family_yet");  // an id without a starter only ends the running command
    EXPECT_EQ(*finished, 1);
    EXPECT_TRUE(t.c->idle());
    // The ended command's prompt goes with it: the idle help line stands in.
    EXPECT_EQ(t.c->last_prompt(), std::string(canvas::HELP));
    EXPECT_EQ(t.c->cmd.last_cmd, "");
}

TEST(CanvasDispatch, RecoverAfterErrorDropsTheToolWithoutFinishingIt) {
    Tab t;
    auto tl = std::make_unique<TwoClickLine>();
    auto finished = tl->finished_;
    t.c->start_tool(std::move(tl));
    t.c->cmd.dim_confirm = 5;
    t.c->ptr.drag_rect = std::pair{QPointF(1, 1), QPointF(9, 9)};
    t.c->recover_after_error();
    EXPECT_EQ(*finished, 0);
    EXPECT_TRUE(t.c->idle());
    EXPECT_FALSE(t.c->cmd.engine_tool);
    EXPECT_FALSE(t.c->cmd.dim_confirm);
    EXPECT_FALSE(t.c->ptr.drag_rect);
    EXPECT_EQ(t.undo.count(), 0);
}

TEST(CanvasDispatch, CalculatedValuesReachARunningToolAsText) {
    Tab t;
    auto tl = std::make_unique<TwoClickLine>();
    auto typed = tl->typed_;
    t.c->start_tool(std::move(tl));
    Count calc(t.c.get(), &Canvas::calc_done);
    t.c->command("=10/4;3");  // the tool ignores "2.5;3": the entry does nothing more
    EXPECT_EQ(*typed, "2.5;3");
    EXPECT_EQ(calc.count(), 2);
    EXPECT_EQ(t.c->cmd.calc_ans, 3.0);
    EXPECT_EQ(t.c->last_prompt(), "Pierwszy punkt");
}

TEST(CanvasDispatch, ValueFieldsReadNumbersAndExpressions) {
    Tab t;
    Count calc(t.c.get(), &Canvas::calc_done);
    EXPECT_EQ(t.c->calc_value(" 12,5 "), 12.5);
    EXPECT_EQ(t.c->calc_value("abc"), std::nullopt);
    EXPECT_EQ(calc.count(), 0);
    EXPECT_EQ(t.c->calc_value("=2*3"), 6.0);
    EXPECT_EQ(calc.count(), 1);
    EXPECT_EQ(t.c->calc_value("=ans+1"), 7.0);
    EXPECT_EQ(t.c->calc_value("@=1"), std::nullopt);  // a relative point is no number
    EXPECT_FALSE(t.c->last_prompt().empty());
    EXPECT_EQ(t.c->cmd.calc_ans, 7.0);
}

TEST(CanvasRegistry, ExactIdsBeatPrefixesAndChainsKeepRankOrder) {
    canvas::Registry r;
    std::string got;
    r.on_run_prefix("draw:", [&](Canvas&, std::string_view id) { got = "prefix " + std::string(id); });
    r.on_run("draw:square", [&](Canvas&, std::string_view) { got = "exact"; });
    ASSERT_TRUE(r.starter("draw:line"));
    ASSERT_TRUE(r.starter("draw:square"));
    EXPECT_FALSE(r.starter("dim:linear"));
    r.on_input(20, [](Canvas&, const std::string&) { return true; });
    r.on_input(10, [](Canvas&, const std::string&) { return false; });
    r.on_input(20, [](Canvas&, const std::string&) { return false; });
    ASSERT_EQ(r.inputs().size(), 3u);
    EXPECT_EQ(r.inputs()[0].first, 10);
    // Equal ranks keep their order: the one that answers true comes first.
    Tab t;
    EXPECT_TRUE(r.inputs()[1].second(*t.c, ""));
    // The program's registry: the rows of a frame in their order.
    const auto& paints = canvas::registry().paints();
    for (std::size_t i = 1; i < paints.size(); ++i) EXPECT_LE(paints[i - 1].first, paints[i].first);
}

namespace {

// The colour of a pixel of one painted frame.
QColor pixel(Canvas& c, QPointF at) {
    QCoreApplication::processEvents();
    const QImage img = c.grab().toImage();
    return img.pixelColor(at.toPoint());
}

}  // namespace

TEST(CanvasPaint, GripsUpToThreeHundredSelectedEntities) {
    for (const auto& [count, want] : {std::pair{300, true}, std::pair{301, false}}) {
        Tab t;
        std::vector<int> ids;
        for (int i = 0; i < count; ++i) ids.push_back(t.add(line(0, i * 10.0, 50, i * 10.0)));
        t.c->scale = 2;
        t.c->ox = t.c->oy = -20;
        t.c->set_selection(ids);
        // Inside the grip square of the first line's start, off the line.
        const QPointF g = t.c->to_screen({0, 0}) + QPointF(2, -2);
        EXPECT_EQ(bool(test::near_color(pixel(*t.c, g), QColor("#4A90D9"))), want) << count;
    }
}

TEST(CanvasPaint, TheOriginIconGoesWhenTheOriginIsMoreThanAnArmOutside) {
    const QColor x_arm("#E5533D");
    for (const auto& [outside, want] : {std::pair{-10.0, true}, std::pair{20.0, true}, std::pair{23.0, false}}) {
        Tab t;
        t.c->scale = 1;
        t.c->ox = outside;  // the origin lies `outside` pixels left of the widget
        t.c->oy = -300;
        bool seen = false;
        QCoreApplication::processEvents();
        const QImage img = t.c->grab().toImage();
        for (int x = 0; x < 30; ++x)
            for (int y = 290; y < 310; ++y) seen = seen || test::near_color(img.pixelColor(x, y), x_arm);
        EXPECT_EQ(seen, want) << outside;
    }
}

TEST(CanvasPaint, SharedPaintersDrawInTheirColours) {
    Tab t;
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    t.c->draw_snap_marker(p, "end", t.c->to_world({50, 50}));
    tool::ValueBox f;
    f.label = "Długość";
    f.value = "12,5";
    f.locked = true;
    f.active = true;
    f.text = "12";
    f.fresh = true;
    t.c->draw_dyn_box(p, {140, 140}, f);
    p.end();
    EXPECT_TRUE(test::near_color(img.pixelColor(44, 50), QColor("#FFB000")));    // the square's left side, r = 6
    EXPECT_TRUE(test::near_color(img.pixelColor(140, 121), QColor("#000000")));  // above the 34 px box
    // The fresh active value sits on a selection-coloured strip.
    bool strip = false;
    for (int x = 100; x < 180; ++x) strip = strip || test::near_color(img.pixelColor(x, 145), QColor("#4A90D9"));
    EXPECT_TRUE(strip);
}

TEST(CanvasSelect, StretchWindowsTakeDimensionsByTheirPoints) {
    Tab t;
    auto d = std::make_shared<Dimension>();
    d->p1 = {0, 0};
    d->p2 = {100, 0};
    d->loc = {50, 20};
    const int id = t.add(d);
    const Box b = t.doc.entities.get(id)->bbox();
    // A window over the dimension line's middle, away from its three points.
    const Box mid{40, b.ymin - 1, 45, b.ymax + 1};
    EXPECT_EQ(t.c->crossing_ids(mid), std::set<int>{id});
    EXPECT_EQ(t.c->crossing_ids(mid, true), std::set<int>{});
    EXPECT_EQ(t.c->crossing_ids({-5, -5, 5, 5}, true), std::set<int>{id});
}

TEST(CanvasPointer, HoverAtIdleOnlyAndNotWhileDragging) {
    Tab t;
    const int a = t.add(line(0, 0, 100, 0));
    auto move = [&](Pt w, Qt::MouseButtons held = Qt::NoButton) {
        const QPointF s = t.c->to_screen(w);
        QMouseEvent e(QEvent::MouseMove, s, t.c->mapToGlobal(s), Qt::NoButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(t.c.get(), &e);
    };
    move({50, 0});
    EXPECT_EQ(t.c->ptr.hover_id, a);
    EXPECT_DOUBLE_EQ(t.c->ptr.mouse_world.x, 50);
    t.c->start_tool(std::make_unique<TwoClickLine>());
    move({50, 0});
    EXPECT_FALSE(t.c->ptr.hover_id);
    t.c->cancel(true);
    move({50, 0});
    EXPECT_EQ(t.c->ptr.hover_id, a);
    t.c->ptr.press_pos = t.c->to_screen({0, 50});  // a press that becomes a window
    move({50, 0}, Qt::LeftButton);
    EXPECT_TRUE(t.c->ptr.drag_rect);
    EXPECT_FALSE(t.c->ptr.hover_id);
}
