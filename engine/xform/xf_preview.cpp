// What the transform commands show while they wait: the selection moved,
// stretched, turned or mirrored to the cursor, the rubber line with its
// label, the distance and angle boxes; and, for the host to paint, the
// stretch window with its moving points and the mirror axis.
#include <cmath>
#include <numbers>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/dimstyle.h"
#include "engine/draw/draw_view.h"
#include "engine/modify/stretch.h"
#include "engine/xform/xf_tool.h"

namespace vm::xform {

namespace {

constexpr double DEG = 180.0 / std::numbers::pi;
constexpr double DIST_BOX_PX = 30.0;   // the distance box off the middle of the rubber line
constexpr double AXIS_REACH_PX = 1e6;  // the mirror axis each way from the base

bool finite(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::vector<ConstEntityPtr> selected(const tool::Context& cx) {
    std::vector<ConstEntityPtr> out;
    out.reserve(cx.selection.size());
    for (const int id : cx.selection)
        if (ConstEntityPtr e = cx.doc.entities.get_ptr(id)) out.push_back(std::move(e));
    return out;
}

Box normalised(Pt a, Pt b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}; }

}  // namespace

std::vector<Pt> stretch_points(const Document& doc, const std::set<int>& ids, const Box& rect) {
    std::vector<Pt> out;
    std::size_t looked = 0;
    auto add = [&](Pt p) {
        if (modify::in_rect(p, rect)) out.push_back(p);
    };
    for (const int id : ids) {
        if (looked++ >= STRETCH_POINTS_MAX) break;
        const Entity* e = doc.entities.get(id);
        if (!e) continue;
        switch (e->kind()) {
            case Kind::Line: {
                const auto& l = static_cast<const Line&>(*e);
                add(l.p1);
                add(l.p2);
                break;
            }
            case Kind::Polyline:
                for (const Vertex& v : static_cast<const Polyline&>(*e).vertices) add({v.x, v.y});
                break;
            case Kind::Circle: add(static_cast<const Circle&>(*e).center); break;
            case Kind::Arc: add(static_cast<const Arc&>(*e).center); break;
            case Kind::Text:
            case Kind::LaserText: add(static_cast<const Text&>(*e).pos); break;
            case Kind::Entity:
            case Kind::PointEnt:
            case Kind::Ellipse:
            case Kind::Hatch:
            case Kind::Dimension: break;
        }
    }
    return out;
}

Pt XfTool::second(const tool::Context& cx) const { return xd_on(cx) ? xd_point(xd_, base_, cx.cursor) : cx.cursor; }

std::vector<EntityPtr> XfTool::stretch_ghosts(const tool::Context& cx, Pt d) const {
    std::vector<EntityPtr> out;
    if (!rect_) return out;
    for (const int id : cx.selection) {
        if (out.size() >= STRETCH_GHOSTS_MAX) break;
        const Entity* e = cx.doc.entities.get(id);
        if (!e) continue;
        EntityPtr k = e->clone();
        k->id = id;
        modify::stretch_entity(*k, *rect_, d.x, d.y);
        if (k->kind() == Kind::Dimension) static_cast<Dimension&>(*k).attach(cx.doc.dim_style, cx.doc.dimscale);
        out.push_back(std::move(k));
    }
    return out;
}

tool::Preview XfTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    if (stage_ != 1 || !base_) return pv;
    const Pt b = *base_;
    switch (kind_) {
        case XfKind::Move:
        case XfKind::Copy:
        case XfKind::Stretch: {
            const Pt q = second(cx);
            const Pt d{q.x - b.x, q.y - b.y};
            if (!finite(q)) return pv;  // a typed value beyond the number range shows nothing
            tool::Ghosts g;
            if (kind_ == XfKind::Stretch) {
                if (std::hypot(d.x, d.y) > 1e-9)
                    for (EntityPtr& e : stretch_ghosts(cx, d)) g.ents.push_back(std::move(e));
            } else {
                g.ents = selected(cx);
                g.offset = d;
            }
            if (!g.ents.empty()) pv.ghosts.push_back(std::move(g));
            std::string label = "Δ " + two(d.x) + "; " + two(d.y);
            if (!cx.dyn) label += "   L=" + two(std::hypot(d.x, d.y));
            pv.rubbers.push_back({b, q, label});
            if (xd_on(cx)) {
                const auto fields = xd_fields(xd_, b, cx.cursor);
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    tool::ValueBox box =
                        draw::value_box(fields[i], static_cast<int>(i) == xd_.idx, xd_.text, xd_.selected());
                    if (fields[i].key == DIST) box.off_px = DIST_BOX_PX;
                    pv.boxes.push_back(std::move(box));
                }
            }
            break;
        }
        case XfKind::Rotate:
        case XfKind::Mirror: {
            const auto xf = current(cx.cursor);
            if (!xf) return pv;
            tool::Ghosts g;
            g.ents = selected(cx);
            // The transform as a turn (after a mirror in the x axis) and a move.
            g.flip = xf->mirror;
            g.rot_deg = std::atan2(xf->c, xf->a) * DEG;
            g.offset = {xf->tx, xf->ty};
            if (!g.ents.empty()) pv.ghosts.push_back(std::move(g));
            if (kind_ == XfKind::Rotate) {
                const double ang = num::fmod_floor(std::atan2(cx.cursor.y - b.y, cx.cursor.x - b.x) * DEG, 360.0);
                pv.rubbers.push_back({b, cx.cursor, "∠ " + dimstyle::fmt_value(ang) + "°"});
            } else {
                // The axis through the base along the cursor, across any view.
                const double n = std::hypot(cx.cursor.x - b.x, cx.cursor.y - b.y);
                const double reach = AXIS_REACH_PX * cx.mm_per_px / n;
                const Pt u{(cx.cursor.x - b.x) * reach, (cx.cursor.y - b.y) * reach};
                pv.lines.push_back(
                    {{b.x - u.x, b.y - u.y}, {b.x + u.x, b.y + u.y}, tool::Role::Snap, 1.0, tool::Pen::DashDot});
            }
            break;
        }
        case XfKind::Scale: break;  // no live preview: the factor is typed
    }
    return pv;
}

XfMarks XfTool::marks(const tool::Context& cx) const {
    XfMarks m;
    if (kind_ == XfKind::Stretch) {
        if (stage_ == -1 && c1_) {
            m.window = normalised(*c1_, cx.raw);
        } else if (stage_ >= 0 && rect_) {
            m.window = rect_;
            m.moving = stretch_points(cx.doc, cx.selection, *rect_);
        }
    }
    return m;
}

}  // namespace vm::xform
