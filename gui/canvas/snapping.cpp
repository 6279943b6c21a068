// Steps 5 to 9 of the per-move pipeline: object snap, the acquisition
// candidate, polar tracking and object-snap tracking; the snap marker, the
// polar ray and the tracking lines in the paint pass.
#include "gui/canvas/snapping.h"

#include <cmath>

#include <QPainter>

#include "core/geom/geom.h"
#include "core/services/app_config.h"
#include "engine/snap/find_snap.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

namespace {

snap::EdgeSource edges_of(const Canvas& c) {
    // The lambda keeps a reference to the canvas, so the edge source must not outlive it; both
    // trackers below get one made for the single call.
    return [&c](Pt p, double reach) { return c.near(p, reach); };
}

// Runs when the acquisition timer fires, so it offers the hit of the latest move, not the one that
// started the timer. A repaint is asked for only when the tracker reports that it took something.
void acquire(Canvas& c) {
    SnapState& s = snap_state(c);
    if (s.tracker.acquire(s.hit)) c.update();
}

// The order matters: the tracker is offered a real object snap, before polar tracking may fill the
// empty hit with a point of its own, and object-snap tracking comes last because it reads the
// polar result.
void move(Canvas& c, const PointerEvent&) {
    SnapState& s = snap_state(c);
    s.rule = cursor_rule(c);
    const bool wanted = s.rule.snap;
    const Pt cur = c.ptr.mouse_world;
    // 6. Object snap, then the tool's own points where strictly nearer.
    s.hit.reset();
    if (wanted && c.aids.osnap) {
        snap::SnapQuery q;
        q.cursor = cur;
        // The tolerance is in pixels and the search in world units: 10 px at a scale of 2 px per
        // unit would reach 5 units, so the reach on screen is the same at any zoom.
        q.tol = app_config::SNAP_TOL_PX / c.scale;
        q.exclude = s.rule.exclude;
        q.base = s.rule.snap_base;
        s.hit = snap::find_snap(c.doc, q, &c.index);
        for (const Pt own : s.rule.own_snaps) {
            const double d = geom::dist(own, cur);
            // The tolerance is inclusive but the comparison strict, so at equal distance the
            // document's hit, or an earlier own point, stays.
            if (d <= q.tol && (!s.hit || d < geom::dist(s.hit->p, cur))) s.hit = snap::SnapHit{"end", own, {}, {}};
        }
    }
    // 7. Tracking candidate.
    switch (s.tracker.offer(s.hit, wanted && c.aids.otrack)) {
    case snap::Tracker::TimerOp::Restart:
        if (!s.timer) s.timer = c.clock().single_shot(snap::TRACK_ACQUIRE_MS, [&c] { acquire(c); });
        s.timer->start();
        break;
    case snap::Tracker::TimerOp::Stop:
        if (s.timer) s.timer->stop();
        break;
    case snap::Tracker::TimerOp::Keep:
        break;
    }
    // 8. Polar tracking.
    s.polar_info.reset();
    s.track_lines.clear();
    // With snapping off, polar tracking may still run through polar_without_snap, but then no
    // entity is left out.
    const std::set<int>* exclude = wanted ? s.rule.exclude : nullptr;
    const bool polar_wanted = wanted || s.rule.polar_without_snap;
    if (const auto base = polar_wanted ? c.cmd.base_pt : std::nullopt; base && c.aids.polar && !c.aids.ortho) {
        if (!s.hit) {
            if (auto r = snap::polar_track(*base, cur, c.scale, c.aids.polar_step, edges_of(c), exclude)) {
                s.hit = r->hit;
                s.polar_info = r->info;
            }
        } else {
            // An object snap keeps its point; polar tracking only adds the info that the ray is
            // painted from.
            s.polar_info = snap::polar_through(*base, s.hit->p, c.aids.polar_step);
        }
    }
    // 9. Object-snap tracking.
    if (wanted && c.aids.otrack && !s.tracker.points().empty() && (!s.hit || s.hit->kind == "polar")) {
        // Only an empty or a polar hit gets here, so tracking never displaces an object snap.
        if (auto r = snap::track_resolve(s.tracker.points(), cur, c.scale, s.polar_info, edges_of(c), exclude)) {
            s.hit = r->hit;
            s.track_lines = r->lines;
        }
    }
}

void paint_tracking(Canvas& c, QPainter& p) {
    const SnapState* s = snap_state_if(c);
    if (!s) return;
    p.save();
    QPen pen(QColor(0, 200, 120), 1, Qt::DashLine);
    p.setPen(pen);
    // Width plus height is more than the screen diagonal: 800 by 600 px at scale 2 gives 700
    // units, against a diagonal of 500.
    const double span = (c.width() + c.height()) / c.scale;
    for (const snap::TrackLine& l : s->track_lines)
        p.drawLine(c.to_screen(l.o - l.u * span), c.to_screen(l.o + l.u * span));
    if (s->polar_info)
        p.drawLine(c.to_screen(s->polar_info->base), c.to_screen(s->polar_info->base + s->polar_info->u * span));
    p.setPen(QPen(QColor(0, 200, 120), 1));
    for (const Pt t : s->tracker.points()) {
        const QPointF q = c.to_screen(t);
        p.drawLine(q + QPointF(-4, -4), q + QPointF(4, 4));
        p.drawLine(q + QPointF(-4, 4), q + QPointF(4, -4));
    }
    p.restore();
}

void paint_snap(Canvas& c, QPainter& p) {
    const SnapState* s = snap_state_if(c);
    if (!s || !s->hit) return;
    c.draw_snap_marker(p, s->hit->kind, s->hit->p, QString::fromUtf8(snap::snap_name(s->hit->kind).data()));
}

}  // namespace

SnapState& snap_state(Canvas& c) { return c.part<SnapState>(); }

const SnapState* snap_state_if(const Canvas& c) { return &const_cast<Canvas&>(c).part<SnapState>(); }

Pt tool_cursor_point(const Canvas& c) {
    const SnapState& s = *snap_state_if(c);
    if (s.hit) return s.hit->p;
    Pt p = c.ptr.mouse_world;
    if (c.aids.ortho && c.cmd.base_pt) {
        const Pt b = *c.cmd.base_pt;
        // With the base at (0, 0), a cursor at (30, 10) becomes (30, 0) and one at (10, 30)
        // becomes (0, 30); a tie goes to the horizontal.
        if (std::abs(p.x - b.x) >= std::abs(p.y - b.y)) p.y = b.y;
        else p.x = b.x;
    }
    return p;
}

tool::CursorRule cursor_rule(Canvas& c) {
    if (c.cmd.engine_tool) return c.cmd.engine_tool->cursor_rule(c.tool_context());
    if (!c.cmd.tool) {
        tool::CursorRule idle;
        idle.hover = tool::any_entity();
        return idle;
    }
    if (const auto* rule = registry().cursor(*c.cmd.tool)) return (*rule)(c);
    return {};
}

void clear_tracking(Canvas& c) {
    SnapState& s = snap_state(c);
    s.tracker.clear();
    // The hit and the polar info stay until the next move recomputes them.
    s.track_lines.clear();
}

void set_otrack(Canvas& c, bool on) {
    c.aids.otrack = on;
    clear_tracking(c);
    c.update();
}

void install_snapping(Registry& r) {
    r.on_move(POINTER_SNAP, move);
    r.on_reset([](Canvas& c) { clear_tracking(c); });
    // F11 also empties the tracked points; the switch itself is the global key's.
    r.on_key(POINTER_IDLE - 1, [](Canvas& c, const KeyEvent& e) {
        if (e.key == Qt::Key_F11) clear_tracking(c);
        return false;
    });
    r.on_paint(PAINT_TRACKING, paint_tracking);
    r.on_paint(PAINT_SNAP, paint_snap);
}

}  // namespace vm::canvas
