#include "gui/canvas/grips.h"

#include <cmath>

#include <QPainter>

#include "core/geom/geom.h"
#include "core/model/dimension.h"
#include "core/services/app_config.h"
#include "engine/commands/state_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/snapping.h"

namespace vm::canvas {

namespace {

struct GripState {
    std::optional<GripHit> grip;
    EntityPtr before;          // the entity's state when the edit started
    std::set<int> own_entity;  // what the snap leaves out: the grip's entity
};

const GripState* state_if(const Canvas& c) { return &const_cast<Canvas&>(c).part<GripState>(); }

void start(Canvas& c, GripHit g) {
    GripState& s = c.part<GripState>();
    s.before = c.doc.entities.get(g.id)->state();
    s.own_entity = {g.id};
    c.cmd.base_pt = g.p;
    s.grip = std::move(g);
    c.cmd.tool = "grip";
    c.say("UCHWYT: wskaż nowe położenie  [Esc — anuluj]");
}

bool press(Canvas& c, const PointerEvent& e) {
    if (e.button != Qt::LeftButton) return false;
    if (c.cmd.tool == "grip") {
        grip_commit(c);
        return true;
    }
    if (!c.idle() || e.mods.testFlag(Qt::ShiftModifier) || e.mods.testFlag(Qt::ControlModifier)) return false;
    auto g = grip_at(c, e.pos);
    if (!g) return false;
    start(c, std::move(*g));
    c.update();
    return true;
}

void paint(Canvas& c, QPainter& p) {
    const auto at = grip_point(c);
    if (!at) return;
    if (const EntityPtr ghost = grip_preview(c)) {
        DrawOverrides o;
        o.color = QColor(QString::fromUtf8(app_config::GHOST_COLOR.data(), app_config::GHOST_COLOR.size()));
        o.width_px = 1.5;
        const Entity* one[] = {ghost.get()};
        c.renderer.draw(p, &c.doc, std::span<const Entity* const>(one), c.xf(), c.render_style(), o);
    }
    c.draw_rubber(p, *at, tool_cursor_point(c), QString());
}

}  // namespace

std::vector<GripHit> shown_grips(const Canvas& c) {
    std::vector<GripHit> out;
    if (c.selected.size() > GRIP_MAX_SELECTION) return out;
    const double reach = GRIP_HIT_PX / c.scale;
    Box view = c.viewport_world();
    view = {view.xmin - reach, view.ymin - reach, view.xmax + reach, view.ymax + reach};
    const auto in_view = [&view](Pt p) {
        return p.x >= view.xmin && p.x <= view.xmax && p.y >= view.ymin && p.y <= view.ymax;
    };
    for (const int id : c.selected) {
        const Entity* e = c.doc.entities.get(id);
        // A polyline's grips are its vertices, within its box, and may be
        // thousands; the other kinds have a few each (an arc's centre
        // lies beyond its box), asked whatever their box.
        if (!e || (e->kind() == Kind::Polyline && !geom::bbox_intersects(e->bbox(), view))) continue;
        for (const Grip& g : e->grips()) {
            if (!in_view(g.p)) continue;
            if (out.size() == GRIP_MAX_SHOWN) return {};
            out.push_back(GripHit{id, g.key, g.p});
        }
    }
    return out;
}

std::optional<GripHit> grip_at(const Canvas& c, QPointF s) {
    for (GripHit& g : shown_grips(c)) {
        const QPointF q = c.to_screen(g.p);
        if (std::abs(q.x() - s.x()) <= GRIP_HIT_PX && std::abs(q.y() - s.y()) <= GRIP_HIT_PX) return std::move(g);
    }
    return std::nullopt;
}

std::optional<Pt> grip_point(const Canvas& c) {
    const GripState* s = state_if(c);
    if (!s->grip) return std::nullopt;
    return s->grip->p;
}

EntityPtr grip_preview(Canvas& c) {
    const GripState& s = c.part<GripState>();
    if (!s.grip) return nullptr;
    const Entity* e = c.doc.entities.get(s.grip->id);
    if (!e) return nullptr;
    EntityPtr ghost = e->clone();
    ghost->move_grip(s.grip->key, tool_cursor_point(c));
    if (ghost->kind() == Kind::Dimension) static_cast<Dimension&>(*ghost).attach(c.doc.dim_style, c.doc.dimscale);
    return ghost;
}

void grip_commit(Canvas& c) {
    GripState& s = c.part<GripState>();
    if (s.grip) {
        if (const Entity* e = c.doc.entities.get(s.grip->id)) {
            const Pt p = tool_cursor_point(c);
            EntityPtr after = e->state();
            after->move_grip(s.grip->key, p);
            if (after->kind() == Kind::Dimension && (s.grip->key == "p1" || s.grip->key == "p2")) {
                auto& dim = static_cast<Dimension&>(*after);
                const auto& hit = snap_state(c).hit;
                if (hit && hit->id && hit->ref && *hit->id != s.grip->id)
                    dim.assoc.set(s.grip->key, Binding(*hit->id, *hit->ref));
                else
                    dim.assoc.erase(s.grip->key);
            }
            qt_undo::push(c.undo, std::make_unique<ChangeStateCmd>(c.doc, s.grip->id, s.before, after, "Uchwyt"));
        }
    }
    s.grip.reset();
    s.before.reset();
    c.cmd.tool.reset();
    c.cmd.base_pt.reset();
    c.say("Zmieniono.");
    c.update();
}

void install_grips(Registry& r) {
    r.on_press(POINTER_GRIP, press);
    r.on_reset([](Canvas& c) {
        GripState& s = c.part<GripState>();
        s.grip.reset();
        s.before.reset();
    });
    r.on_paint(PAINT_GRIP, paint);
    // The grip snaps (polar from the grip's point, the base) and leaves its
    // own entity out.
    r.on_cursor("grip", [](Canvas& c) {
        tool::CursorRule rule;
        rule.snap = true;
        rule.exclude = &c.part<GripState>().own_entity;
        return rule;
    });
}

}  // namespace vm::canvas
