// DrawTool: the dynamic fields of a stage (keys, labels, placement), how
// locked values constrain the cursor point, and the commit on Enter.
#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "engine/draw/construct.h"
#include "engine/draw/draw_tool.h"

namespace vm::draw {

namespace {
using geom::dist;
double rad(double d) { return d * std::numbers::pi / 180.0; }
// Zero counts as positive, so a locked size still gets a direction when the cursor lies exactly on
// an axis.
double sgn(double v) { return v >= 0 ? 1.0 : -1.0; }
}  // namespace

// Describes the stages where the point is set by a distance from the base point. The third value
// converts the shown number into that distance: a circle's Ø of 40 times 0.5 gives 20. The last
// one says whether an angle can be locked as well.
std::optional<DrawTool::PolarSpec> DrawTool::_polar_spec() const {
    const std::size_t s = stage();
    if ((is(DrawKind::Line) || is(DrawKind::Polyline)) && s >= 1) return PolarSpec{"len", "Długość", 1, true};
    // Lines and polylines have these fields at every stage from the first point on; the kinds
    // below have them only for their second point.
    if (s != 1) return std::nullopt;
    if (is(DrawKind::Rect) && opts.rect_mode == RectMode::ThreeP) return PolarSpec{"len", "Długość", 1, true};
    if (is(DrawKind::Polygon))
        return opts.poly_edge ? PolarSpec{"len", "Bok", 1, true} : PolarSpec{"r", "Promień", 1, false};
    if (is(DrawKind::Slot)) return PolarSpec{"len", "Rozstaw", opts.slot_center ? 0.5 : 1.0, true};
    if (is(DrawKind::Circle)) return PolarSpec{"dia", "Ø", 0.5, false};
    if (is(DrawKind::Star)) return PolarSpec{"r", "Promień", 1, false};
    if (is(DrawKind::Circle2p)) return PolarSpec{"dia", "Ø", 1, true};
    if (is(DrawKind::ArcCentre)) return PolarSpec{"r", "Promień", 1, true};
    if (is(DrawKind::SlotArc)) return PolarSpec{"r", "Promień osi", 1, true};
    if (is(DrawKind::ArcSer)) return PolarSpec{"len", "Cięciwa", 1, true};
    if (is(DrawKind::Circle2pd)) return PolarSpec{"len", "Odległość", 1, true};
    if (is(DrawKind::Ellipse)) return PolarSpec{"axis", "Oś 1", 0.5, true};
    return std::nullopt;
}

bool DrawTool::_polar_stage() const { return _polar_spec().has_value() && base().has_value(); }

bool DrawTool::_rect_dyn() const { return is(DrawKind::Rect) && opts.rect_mode != RectMode::ThreeP && stage() == 1; }

// These names are also the keys of locks, so a key changed here must change in constrain,
// dyn_fields and dyn_commit too. The rectangle and polar checks come first in constrain and
// dyn_fields as well.
std::vector<std::string> DrawTool::dyn_keys() const {
    if (_rect_dyn()) return opts.rect_square ? std::vector<std::string>{"w"} : std::vector<std::string>{"w", "h"};
    if (const auto ps = _polar_spec()) {
        if (ps->angle) return {ps->key, "ang"};
        return {ps->key};
    }
    const std::size_t s = stage();
    if (is(DrawKind::Rect) && opts.rect_mode == RectMode::ThreeP && s == 2) return {"h"};
    if (is(DrawKind::Slot) && s == 2) return {"w"};
    if (is(DrawKind::SlotArc) && s == 2) return {"sweep"};
    if (is(DrawKind::SlotArc) && s == 3) return {"w"};
    if (is(DrawKind::ArcSer) && s == 2) return {"r"};
    if (is(DrawKind::Circle2pd) && s == 2) return {"dia"};
    if (is(DrawKind::ArcCentre) && s == 2) return {"sweep"};
    if (is(DrawKind::Ellipse) && s == 2) return {"axis2"};
    return {};
}

bool DrawTool::has_dyn() const { return !dyn_keys().empty(); }

// Moves the cursor to the nearest meaning of the locked values, keeping from the mouse whatever is
// not locked, such as the side or the direction. With no locks or no points yet the cursor comes
// back unchanged.
Pt DrawTool::constrain(Pt cur) const {
    if (locks.empty() || pts.empty()) return cur;
    const std::size_t s = stage();
    auto locked = [&](const char* k) -> std::optional<double> {
        auto it = locks.find(k);
        if (it == locks.end()) return std::nullopt;
        return it->second;
    };
    if (_rect_dyn()) {
        // Works in the rectangle's own axes, so that width and height act separately even when it
        // is rotated; the result is turned back at the end.
        Pt d = _rot(cur - pts[0], -opts.rect_angle);
        // From the centre a size reaches half to each side: a locked width of 40 moves the corner
        // by 20.
        const double half = opts.rect_mode == RectMode::Center ? 0.5 : 1.0;
        if (const auto w = locked("w")) {
            const double sx = sgn(d.x), sy = sgn(d.y);
            d.x = *w * half * sx;
            // A square has no height field, so the width sets both directions, each with the
            // cursor's own sign.
            if (opts.rect_square) d.y = *w * half * sy;
        }
        if (const auto h = locked("h")) d.y = *h * half * sgn(d.y);
        return pts[0] + _rot(d, opts.rect_angle);
    }
    if (const auto ps = _polar_spec(); ps && base()) {
        const Pt b = *base();
        const auto ang = locked("ang");
        const auto main = locked(ps->key.c_str());
        // A locked angle fixes the direction; otherwise it follows the cursor. With only the angle
        // locked, the cursor is projected onto that line: angle 0 from (0,0) takes (30,10) to
        // (30,0), and a cursor behind the base gives a negative distance.
        const Pt u = ang ? Pt{std::cos(rad(*ang)), std::sin(rad(*ang))} : _dir(cur, b);
        double d = 0.0;
        if (main) d = *main * ps->factor;
        else if (ang) d = (cur.x - b.x) * u.x + (cur.y - b.y) * u.y;
        else d = dist(b, cur);
        return b + u * d;
    }
    if (is(DrawKind::Rect) && opts.rect_mode == RectMode::ThreeP && s == 2)
        if (const auto h = locked("h")) return _side_point(cur, pts[0], pts[1], *h);
    if (is(DrawKind::Slot) && s == 2)
        if (const auto w = locked("w")) {
            const auto [a, b] = _slot_ab();
            // The width is shared by the two sides of the axis, so the point lies half of it away.
            return _side_point(cur, a, b, *w / 2);
        }
    if ((is(DrawKind::ArcCentre) || is(DrawKind::SlotArc)) && s == 2)
        if (const auto sw = locked("sweep")) {
            // The sweep is added to the angle of the second point: a start at 30 degrees with a
            // sweep of 90 puts the point at 120, on the same radius.
            const double R = dist(pts[0], pts[1]), a = _ang(pts[0], pts[1]) + *sw;
            return {pts[0].x + R * std::cos(rad(a)), pts[0].y + R * std::sin(rad(a))};
        }
    if (is(DrawKind::SlotArc) && s == 3)
        if (const auto w = locked("w")) {
            const double R = dist(pts[0], pts[1]);
            // The cursor chooses the outer or the inner edge. With an axis radius of 50 and a
            // width of 20 the point lies at 60 or 40 from the centre.
            const double sign = dist(cur, pts[0]) >= R ? 1.0 : -1.0;
            return pts[0] + _dir(cur, pts[0]) * (R + sign * *w / 2);
        }
    if (is(DrawKind::Ellipse) && s == 2)
        if (const auto a2 = locked("axis2")) {
            Pt ax = pts[1] - pts[0];
            double L = std::hypot(ax.x, ax.y);
            // For an axis of zero length this avoids the division by zero; n is then zero too and
            // the result is the centre.
            if (!(L > 0)) L = 1.0;
            const Pt n{-ax.y / L, ax.x / L};
            const double sg = ((cur.x - pts[0].x) * n.x + (cur.y - pts[0].y) * n.y) >= 0 ? 1.0 : -1.0;
            // The field holds the whole second axis, so half of it is measured from the centre, on
            // the cursor's side of the first axis.
            return pts[0] + n * (*a2 / 2 * sg);
        }
    return cur;
}

std::vector<DynField> DrawTool::dyn_fields(Pt cur) const {
    std::vector<DynField> out;
    if (!has_dyn()) return out;
    // Measures at the constrained point, so the free fields show what results from the locked ones
    // and not the raw cursor position.
    const Pt q = constrain(cur);
    auto field = [&](const std::string& key, const std::string& label, double measured, const char* unit = "mm") {
        DynField f;
        f.key = key;
        f.label = label;
        const auto it = locks.find(key);
        f.locked = it != locks.end();
        // A locked field shows the typed value itself, not one measured back from the point, which
        // could differ by rounding. A measured value that is not finite is shown as 0.
        f.value = f.locked ? it->second : (std::isfinite(measured) ? measured : 0.0);
        f.unit = unit;
        return f;
    };
    const std::size_t s = stage();
    if (_rect_dyn()) {
        const auto c = _rect_corners_at(q);
        const auto [w, h] = _rect_wh(q);
        const Pt u{std::cos(rad(opts.rect_angle)), std::sin(rad(opts.rect_angle))}, v{-u.y, u.x};
        DynField fw = field("w", opts.rect_square ? "Bok" : "Szer.", std::abs(w));
        fw.a = c[3];
        fw.b = c[2];
        // The side follows the sign of the height, so the field changes sides when the rectangle
        // is drawn the other way.
        fw.side = v * sgn(h);
        out.push_back(fw);
        if (!opts.rect_square) {
            DynField fh = field("h", "Wys.", std::abs(h));
            fh.a = c[1];
            fh.b = c[2];
            fh.side = u * sgn(w);
            out.push_back(fh);
        }
        return out;
    }
    if (const auto ps = _polar_spec(); ps && base()) {
        const Pt b = *base();
        const double d = dist(b, q);
        const Pt u = _dir(q, b);
        // Dividing by the factor undoes the conversion in constrain: a distance of 20 with factor
        // 0.5 is shown as 40.
        DynField m = field(ps->key, ps->label, d / ps->factor);
        const bool whole = is(DrawKind::Circle) || is(DrawKind::Ellipse) || (is(DrawKind::Slot) && opts.slot_center);
        // Where the base is the middle of the measured length, the line starts at the mirror image
        // of q. For b = (10,0) and q = (30,0) it starts at (-10,0).
        m.a = whole ? b * 2.0 - q : b;
        m.b = q;
        m.side = {-u.y, u.x};
        out.push_back(m);
        if (ps->angle) {
            // With the point on the base there is no direction to measure, so the angle is shown
            // as 0.
            DynField a = field("ang", "Kąt", d <= 1e-12 ? 0.0 : _ang(b, q), "°");
            a.at = b;
            out.push_back(a);
        }
        return out;
    }
    auto beside = [&](DynField f) {
        f.at = q;
        out.push_back(std::move(f));
        return out;
    };
    if (is(DrawKind::Rect) && s == 2) return beside(field("h", "Wys.", std::abs(_h3p(q))));
    if (is(DrawKind::Slot) && s == 2) return beside(field("w", "Szer.", _slot_w(q)));
    if (is(DrawKind::SlotArc) && s == 2) return beside(field("sweep", "Kąt", _slotarc_sweep(q), "°"));
    if (is(DrawKind::SlotArc) && s == 3) return beside(field("w", "Szer.", _slotarc_w(q)));
    if (is(DrawKind::ArcSer) && s == 2) {
        // The cursor serves as the third point of the arc; when it is in line with the ends there
        // is no arc and the field shows 0.
        const auto a = arc_3p(pts[0], q, pts[1]);
        return beside(field("r", "Promień", a ? a->r : 0.0));
    }
    if (is(DrawKind::Circle2pd) && s == 2) {
        const auto c = circle_3p(pts[0], pts[1], q);
        return beside(field("dia", "Ø", c ? 2 * c->r : 0.0));
    }
    if (is(DrawKind::ArcCentre) && s == 2)
        return beside(field("sweep", "Kąt łuku", num::fmod_floor(_ang(pts[0], q) - _ang(pts[0], pts[1]), 360.0), "°"));
    if (is(DrawKind::Ellipse) && s == 2) return beside(field("axis2", "Oś 2", 2 * _minor(q)));
    return out;
}

DrawResult DrawTool::dyn_commit(Pt cur) {
    const std::size_t s = stage();
    // The typed sweep is passed on as a number, because a point on the circle cannot tell -90 from
    // 270.
    if ((is(DrawKind::ArcCentre) || is(DrawKind::SlotArc)) && s == 2 && locks.count("sweep")) {
        const double v = locks["sweep"];
        // The value is copied out first, and the lock is removed before _number runs, so that it
        // does not hold during that call.
        locks.erase("sweep");
        return _number(v, cur);
    }
    // constrain has no rule for a radius here, so a click at the cursor would ignore the lock; the
    // number is handed over directly. The same holds for the diameter below.
    if (is(DrawKind::ArcSer) && s == 2 && locks.count("r")) {
        const double v = locks["r"];
        locks.clear();
        return _number(v, cur);
    }
    if (is(DrawKind::Circle2pd) && s == 2 && locks.count("dia")) {
        const double v = locks["dia"];
        locks.clear();
        return _number(v, cur);
    }
    // In the other stages Enter acts as a click at the point that the locks allow.
    return click(constrain(cur));
}

}  // namespace vm::draw
