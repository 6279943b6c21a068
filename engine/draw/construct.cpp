/*
 * Computes circles, arcs and closed outlines from picked points and sizes. The arc functions build
 * on each other: arc_ser finds a middle point on the wanted arc and passes it to arc_3p, which
 * takes its circle from circle_3p and then orders the ends. Outlines are vertex lists whose last
 * segment closes back to the first vertex. Functions with an optional result check their input,
 * while the polygon, star and rectangle functions leave valid counts and distinct points to the
 * caller.
 */
#include "engine/draw/construct.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"

namespace vm::draw {

namespace {
constexpr double PI = std::numbers::pi;
double rad(double d) { return d * PI / 180.0; }
double deg(double r) { return r * 180.0 / PI; }
double len(Pt v) { return std::hypot(v.x, v.y); }
using geom::bulge_mid;
using geom::dist;
using geom::finite;
}  // namespace

double ArcFit::sweep() const { return geom::arc_sweep(start, end); }
Pt ArcFit::at(double d) const { return {c.x + r * std::cos(rad(d)), c.y + r * std::sin(rad(d))}; }

std::optional<CircleFit> circle_3p(Pt a, Pt b, Pt c) {
    const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double scale =
        std::max(1.0, std::abs(a.x) + std::abs(b.x) + std::abs(c.x) + std::abs(a.y) + std::abs(b.y) + std::abs(c.y));
    // The value d is four times the signed area of the triangle, so it grows with the square of
    // the coordinates and is compared with scale squared. For (0,0), (2,0), (0,2) d is 8 and the
    // centre comes out at (1,1). The negated comparison also refuses NaN.
    if (!(std::abs(d) >= 1e-12 * scale * scale)) return std::nullopt;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const Pt o{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
               (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
    if (!finite(o)) return std::nullopt;
    return CircleFit{o, dist(o, a)};
}

double _ang(Pt c, Pt p) { return num::fmod_floor(deg(std::atan2(p.y - c.y, p.x - c.x)), 360.0); }

// Positive when b lies to the left of the line from o to a, negative to the right, and zero on it.
double _cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

std::optional<ArcFit> arc_3p(Pt a, Pt m, Pt b) {
    const auto c = circle_3p(a, m, b);
    if (!c) return std::nullopt;
    // An ArcFit runs counter-clockwise. If a, m, b turn clockwise, the ends are swapped so that
    // the arc still passes through m; start is then the angle of b.
    if (_cross(a, m, b) > 0) return ArcFit{c->c, c->r, _ang(c->c, a), _ang(c->c, b)};
    return ArcFit{c->c, c->r, _ang(c->c, b), _ang(c->c, a)};
}

std::optional<ArcFit> arc_ser(Pt s, Pt e, double R, Pt side) {
    const double c = dist(s, e);
    // A chord longer than the diameter has no arc. The small slack admits a semicircle despite
    // rounding, and the min in the next step keeps asin within its domain.
    if (!(c >= 1e-9) || !(std::abs(R) >= c / 2 - 1e-9)) return std::nullopt;
    double th = 2.0 * std::asin(std::min(1.0, c / (2.0 * std::abs(R))));
    // A negative radius selects the longer of the two arcs: 90 degrees becomes 270.
    if (R < 0) th = 2.0 * PI - th;
    double bulge = std::tan(th / 4.0);
    // A positive bulge puts the arc to the right of the chord from s to e, so a side point on the
    // left flips the sign. A side point exactly on the chord leaves the arc on the right.
    if (_cross(s, e, side) > 0) bulge = -bulge;
    return arc_3p(s, bulge_mid(s, e, bulge), e);
}

std::optional<CircleFit> circle_2pd(Pt a, Pt b, double D, Pt near) {
    const double c = dist(a, b), R = std::abs(D) / 2.0;
    if (!(c >= 1e-9) || !(R >= c / 2 - 1e-9)) return std::nullopt;
    const Pt M{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // Both centres lie on the perpendicular bisector at distance h from the middle. For points 6
    // apart and D = 10, h is sqrt(25 - 9) = 4.
    const double h = std::sqrt(std::max(0.0, R * R - c * c / 4));
    const Pt n{-(b.y - a.y) / c, (b.x - a.x) / c};
    const Pt c1 = M + n * h, c2 = M - n * h;
    const double s1 = std::abs(dist(c1, near) - R), s2 = std::abs(dist(c2, near) - R);
    // Takes the circle whose line, not its centre, passes closer to near; on a tie the centre to
    // the left of a to b wins.
    return CircleFit{s2 < s1 - 1e-12 ? c2 : c1, R};
}

double tangent_bulge(Pt p, Pt q, Pt d) {
    const Pt ch = q - p;
    if (len(ch) < 1e-12) return 0.0;
    // The angle from the tangent d to the chord is half the arc's sweep, hence the tangent of half
    // of it below. With d = (1,0) and a chord (1,1) it is 45 degrees, a quarter circle with bulge
    // 0.414.
    const double al = std::atan2(d.x * ch.y - d.y * ch.x, d.x * ch.x + d.y * ch.y);
    // A chord pointing straight back against the tangent would need an infinite bulge, so a
    // straight segment is returned.
    if (std::abs(std::abs(al) - PI) < 1e-9) return 0.0;
    return std::tan(al / 2.0);
}

Pt end_tangent(Pt p, Pt q, double bulge) {
    const Pt ch = q - p;
    const double l = len(ch);
    if (l < 1e-12) return {1.0, 0.0};
    // The sweep is four times atan(bulge) and the end tangent is the chord turned by half of that;
    // for a semicircle with bulge 1 that is 90 degrees.
    return _rot(ch * (1.0 / l), deg(2.0 * std::atan(bulge)));
}

std::vector<Vertex> polygon_vertices(Pt c, double r, int n, double phase, bool inscribed) {
    // When not inscribed, r is the distance to the sides: a square with r = 10 gets corners at
    // 14.14, turned by half a step so that phase points at the middle of a side. Use n of at least
    // 3.
    const double R = inscribed ? r : r / std::cos(PI / n);
    const double off = inscribed ? 0.0 : PI / n;
    std::vector<Vertex> out;
    for (int i = 0; i < n; ++i) {
        const double f = phase + off + 2.0 * PI * i / n;
        out.push_back({c.x + R * std::cos(f), c.y + R * std::sin(f), 0.0});
    }
    return out;
}

// The polygon lies to the left of p1 to p2. The points must differ, because the edge length is a
// divisor.
std::vector<Vertex> polygon_from_edge(Pt p1, Pt p2, int n) {
    const double s = dist(p1, p2);
    const Pt u = (p2 - p1) * (1.0 / s);
    const double h = (s / 2) / std::tan(PI / n);
    const Pt c = Pt{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2} + Pt{-u.y, u.x} * h;
    const double R = s / (2.0 * std::sin(PI / n));
    auto v = polygon_vertices(c, R, n, std::atan2(p1.y - c.y, p1.x - c.x), true);
    // Puts the picked points back exactly, without the rounding of the sine and cosine.
    v[0] = {p1.x, p1.y, 0.0};
    v[1] = {p2.x, p2.y, 0.0};
    return v;
}

std::vector<Vertex> star_vertices(Pt c, double R, double r, int n, double phase) {
    std::vector<Vertex> out;
    for (int i = 0; i < 2 * n; ++i) {
        const double f = phase + PI * i / n;
        const double k = i % 2 == 0 ? R : r;
        out.push_back({c.x + k * std::cos(f), c.y + k * std::sin(f), 0.0});
    }
    return out;
}

std::vector<Pt> rect_corners(Pt o, double angle_deg, double w, double h) {
    const Pt u{std::cos(rad(angle_deg)), std::sin(rad(angle_deg))};
    const Pt v{-u.y, u.x};
    return {o, o + u * w, o + u * w + v * h, o + v * h};
}

double _signed_area(const std::vector<Pt>& pts) {
    double s = 0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Pt a = pts[i], b = pts[(i + 1) % pts.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return s / 2.0;
}

std::pair<std::vector<Vertex>, double> rounded_outline(const std::vector<Pt>& corners, double r, double ch) {
    // A positive area means counter-clockwise corners, whose roundings take a positive bulge.
    const double turn = _signed_area(corners) >= 0 ? 1.0 : -1.0;
    std::vector<Vertex> out;
    if (r <= 1e-9 && ch <= 1e-9) {
        for (Pt p : corners) out.push_back({p.x, p.y, 0.0});
        return {out, 0.0};
    }
    double eff = std::numeric_limits<double>::infinity();
    std::vector<Vertex> emitted;
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Pt P = corners[i], A = corners[(i + n - 1) % n], B = corners[(i + 1) % n];
        const double la = dist(P, A), lb = dist(P, B);
        // Neighbouring corners must not coincide, or this divides by zero.
        const Pt ua = (A - P) * (1.0 / la), ub = (B - P) * (1.0 / lb);
        const double phi = std::acos(std::clamp(ua.x * ub.x + ua.y * ub.y, -1.0, 1.0));
        double t = 0.0, bulge = 0.0;
        if (r > 1e-9) {
            // The cut stops at half of the shorter side. For 100 x 50 and r = 30 it is 25, and eff
            // reports the radius actually reached, also 25. A radius above zero takes precedence
            // over ch.
            t = std::min({r / std::tan(phi / 2), la / 2, lb / 2});
            eff = std::min(eff, t * std::tan(phi / 2));
            bulge = turn * std::tan((PI - phi) / 4);
        } else {
            t = std::min({ch, la / 2, lb / 2});
            eff = std::min(eff, t);
        }
        const Pt e1 = P + ua * t, e2 = P + ub * t;
        emitted.push_back({e1.x, e1.y, bulge});
        emitted.push_back({e2.x, e2.y, 0.0});
    }
    for (const Vertex& v : emitted) {
        // Where two cuts meet in the middle of a side, the later point replaces the earlier one,
        // because it carries the bulge of the segment that starts there.
        if (!out.empty() && std::hypot(v.x - out.back().x, v.y - out.back().y) < 1e-9) out.back() = v;
        else out.push_back(v);
    }
    if (out.size() > 1 && std::hypot(out.back().x - out.front().x, out.back().y - out.front().y) < 1e-9) {
        if (std::abs(out.front().bulge) < 1e-12) out.front().bulge = out.back().bulge;
        out.pop_back();
    }
    return {out, eff};
}

std::optional<std::vector<Vertex>> slot_vertices(Pt a, Pt b, double w) {
    const double L = dist(a, b), h = w / 2;
    if (!(L >= 1e-9) || !(h >= 1e-9)) return std::nullopt;
    const Pt u = (b - a) * (1.0 / L), n{-u.y, u.x};
    const Pt p0 = a - n * h, p1 = b - n * h, p2 = b + n * h, p3 = a + n * h;
    return std::vector<Vertex>{{p0.x, p0.y, 0.0}, {p1.x, p1.y, 1.0}, {p2.x, p2.y, 0.0}, {p3.x, p3.y, 1.0}};
}

std::optional<std::vector<Vertex>> arc_slot_vertices(Pt c, double R, double a0, double sweep, double w) {
    const double h = w / 2;
    if (!(R - h > 1e-9) || !(h >= 1e-9) || !(std::abs(sweep) >= 1e-9) || !(std::abs(sweep) < 360)) return std::nullopt;
    // A negative sweep becomes a positive one from the other end: start 90 with sweep -60 turns
    // into start 30 with sweep 60.
    if (sweep < 0) {
        a0 += sweep;
        sweep = -sweep;
    }
    const double s = rad(sweep);
    // Beyond a half turn the two round ends approach each other. With R = 20 and a sweep of 340
    // degrees their centres are about 6.9 apart, so a width of 8 is refused.
    if (s > PI && 2 * R * std::sin((2 * PI - s) / 2) < w + 1e-9) return std::nullopt;
    const double b0 = rad(a0), b1 = b0 + s, q = std::tan(s / 4);
    auto at = [&](double ang, double rr) { return Pt{c.x + rr * std::cos(ang), c.y + rr * std::sin(ang)}; };
    const Pt o0 = at(b0, R + h), o1 = at(b1, R + h), i1 = at(b1, R - h), i0 = at(b0, R - h);
    // The inner side is travelled backwards, so its bulge is negative; the two ends are
    // semicircles with bulge 1.
    return std::vector<Vertex>{{o0.x, o0.y, q}, {o1.x, o1.y, 1.0}, {i1.x, i1.y, -q}, {i0.x, i0.y, 1.0}};
}

Pt _rot(Pt v, double d) {
    const double c = std::cos(rad(d)), s = std::sin(rad(d));
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace vm::draw
