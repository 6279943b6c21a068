#include "engine/dim/build.h"

#include <cmath>
#include <numbers>

#include "core/analysis/autodim.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/document.h"
#include "engine/tool_geom.h"

namespace vm::dimtool {

namespace {

double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }

Pt unit_at(double deg) {
    const double r = deg * std::numbers::pi / 180.0;
    return {std::cos(r), std::sin(r)};
}

// The leg end of one edge: the farther end from the vertex (a on a tie),
// flipped when it lies on the other side of the vertex than the click.
bool leg_is_a(const Edge& e, Pt v) {
    bool a = geom::dist(e.a, v) >= geom::dist(e.b, v);
    const Pt far = a ? e.a : e.b;
    if (dot(far - v, e.click - v) < 0) a = !a;
    return a;
}

}  // namespace

double auto_angle(Pt p1, Pt p2, Pt c, std::optional<double> force) {
    if (force) return *force;
    const double x0 = std::min(p1.x, p2.x), x1 = std::max(p1.x, p2.x);
    const double y0 = std::min(p1.y, p2.y), y1 = std::max(p1.y, p2.y);
    const bool out_x = c.x < x0 || c.x > x1;
    const bool out_y = c.y < y0 || c.y > y1;
    if (out_y && !out_x) return 0.0;
    if (out_x && !out_y) return 90.0;
    return std::abs(p2.x - p1.x) >= std::abs(p2.y - p1.y) ? 0.0 : 90.0;
}

std::optional<Legs> angular_legs(const Edge& e1, const Edge& e2) {
    const auto v = tool_geom::line_intersection(e1.a, e1.b, e2.a, e2.b);
    if (!v) return std::nullopt;
    return Legs{*v, leg_is_a(e1, *v), leg_is_a(e2, *v)};
}

OffsetPlace typed_offset(Pt p1, Pt p2, Pt u, Pt cursor, double offset) {
    const Pt n{-u.y, u.x};
    const double side = dot(cursor - p1, n) >= 0 ? 1.0 : -1.0;
    const Pt sn = n * side;
    const bool base_p1 = dot(p2 - p1, sn) <= 0;
    return {(base_p1 ? p1 : p2) + sn * std::abs(offset), side, base_p1};
}

std::shared_ptr<Dimension> new_dimension(const Document& doc, DimKind kind) {
    auto d = std::make_shared<Dimension>(kind);
    d->layer = doc.dim_layer;
    return d;
}

bool linear_or_aligned(const Entity& e) {
    if (e.kind() != Kind::Dimension) return false;
    const DimKind k = static_cast<const Dimension&>(e).kind;
    return k == DimKind::Linear || k == DimKind::Aligned;
}

Chain chain_start(const Dimension& d, std::optional<Pt> pick, ToolKind kind) {
    Chain ch;
    const double dir =
        d.kind == DimKind::Aligned ? std::atan2(d.p2.y - d.p1.y, d.p2.x - d.p1.x) * 180.0 / std::numbers::pi : d.angle;
    ch.angle = num::fmod_floor(dir, 360.0);
    bool p1 = kind == ToolKind::Baseline;
    if (pick) p1 = geom::dist(*pick, d.p1) <= geom::dist(*pick, d.p2);
    ch.frm = p1 ? d.p1 : d.p2;
    if (const Binding* b = d.assoc.find(p1 ? "p1" : "p2")) ch.ref = Assoc{b->id, b->ref};
    const Pt u = unit_at(ch.angle);
    ch.n = {-u.y, u.x};
    ch.side = dot(d.loc - d.p1, ch.n) >= 0 ? 1.0 : -1.0;
    ch.loc = d.loc;
    ch.rows = 1;
    ch.kfix = d.kfix;
    return ch;
}

std::shared_ptr<Dimension> chain_build(const Chain& ch, Pt point, ToolKind kind, const Document& doc) {
    if (std::abs(dot(point - ch.frm, unit_at(ch.angle))) < 1e-9) return nullptr;
    Pt loc = ch.loc;
    if (kind == ToolKind::Baseline) {
        const double k = ch.kfix ? *ch.kfix : doc.dimscale;
        loc = loc + ch.n * (ch.side * autodim::ROW_STEP * k * ch.rows);
    }
    auto d = new_dimension(doc, DimKind::Linear);
    d->p1 = ch.frm;
    d->p2 = point;
    d->angle = ch.angle;
    d->loc = loc;
    d->kfix = ch.kfix;
    if (ch.ref) d->assoc.set("p1", Binding{ch.ref->id, ch.ref->ref});
    doc.attach_dimension(*d);
    return d;
}

}  // namespace vm::dimtool
