#include "render/paper_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/model/entities.h"

namespace vm::paper {

namespace {

constexpr double HALF_TURN = std::numbers::pi;
constexpr int MAX_SEGMENTS = 1 << 16;
constexpr std::size_t WINDOW = 512;

double seg_dist2(QPointF p, QPointF a, QPointF b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    double t = 0.0;
    if (len2 > 0.0) t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
    const double ex = p.x() - (a.x() + t * dx), ey = p.y() - (a.y() + t * dy);
    return ex * ex + ey * ey;
}

// Douglas–Peucker over pts[from..to], both ends kept by the caller; appends
// the inner points kept, in order.
void simplify_window(const std::vector<QPointF>& pts, std::size_t from, std::size_t to, double tol2,
                     std::vector<std::size_t>& keep, std::vector<std::pair<std::size_t, std::size_t>>& stack) {
    const std::size_t first_kept = keep.size();
    stack.clear();
    stack.emplace_back(from, to);
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        double worst = -1.0;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = seg_dist2(pts[i], pts[a], pts[b]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        if (worst > tol2) {
            keep.push_back(at);
            stack.emplace_back(a, at);
            stack.emplace_back(at, b);
        }
    }
    std::sort(keep.begin() + static_cast<std::ptrdiff_t>(first_kept), keep.end());
}

}  // namespace

double cubic_arc_error(double sweep) {
    const double x = std::abs(sweep) / 4.0;
    const double s = std::sin(x), c = std::cos(x);
    const double s3 = s * s * s;
    return 2.0 * s3 * s3 / (27.0 * c * c);
}

int arc_segments(double radius, double sweep, double tol) {
    const double a = std::abs(sweep);
    if (!std::isfinite(a) || a == 0.0) return 1;
    int n = std::max(1, static_cast<int>(std::ceil(a / HALF_TURN - 1e-12)));
    if (!(radius > 0.0) || !(tol > 0.0) || !std::isfinite(radius)) return n;
    if (radius * cubic_arc_error(a / n) <= tol) return n;
    // The small-angle form of the error gives the count within a few; the
    // exact error then decides.
    const double step = 4.0 * std::pow(27.0 * tol / (2.0 * radius), 1.0 / 6.0);
    const double guess = std::ceil(a / step);
    n = guess >= MAX_SEGMENTS ? MAX_SEGMENTS : std::max(n, static_cast<int>(guess));
    while (n < MAX_SEGMENTS && radius * cubic_arc_error(a / n) > tol) ++n;
    return n;
}

double grid_step(double tol) {
    // Half a diagonal of a cell, step / √2, within tol / 2.
    return std::exp2(std::floor(std::log2(tol / std::numbers::sqrt2)));
}

double map_norm(double m11, double m12, double m21, double m22) {
    const double s = m11 * m11 + m12 * m12 + m21 * m21 + m22 * m22;
    const double det = m11 * m22 - m12 * m21;
    return std::sqrt((s + std::sqrt(std::max(0.0, s * s - 4.0 * det * det))) / 2.0);
}

void simplify_run(const std::vector<QPointF>& pts, double tol, std::vector<std::size_t>& keep) {
    if (pts.empty()) return;
    keep.push_back(0);
    if (pts.size() == 1) return;
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    const double tol2 = tol * tol;
    const std::size_t last = pts.size() - 1;
    for (std::size_t from = 0; from < last;) {
        const std::size_t to = std::min(last, from + WINDOW);
        simplify_window(pts, from, to, tol2, keep, stack);
        keep.push_back(to);
        from = to;
    }
}

// --- the outline builder ---------------------------------------------------------

PaperPath::PaperPath(const QTransform& xf, double tol) : xf_(xf) {
    scale_ = map_norm(xf.m11(), xf.m12(), xf.m21(), xf.m22());
    step_ = grid_step(tol);
    inv_step_ = 1.0 / step_;
    curve_tol_ = tol - step_ * std::numbers::sqrt2 / 2.0;
}

QPointF PaperPath::painter(Pt p) const {
    return {xf_.m11() * p.x + xf_.m21() * p.y + xf_.dx(), xf_.m12() * p.x + xf_.m22() * p.y + xf_.dy()};
}

QPointF PaperPath::grid(double x, double y) const {
    const QPointF m = painter({x, y});
    return {std::nearbyint(m.x() * inv_step_), std::nearbyint(m.y() * inv_step_)};
}

void PaperPath::start(QPointF p) {
    path_.moveTo(p);
    first_ = p;
    moved_ = true;
    drawn_ = path_.elementCount();
}

void PaperPath::line_to(QPointF p) { path_.lineTo(p); }

void PaperPath::finish() {
    if (!moved_) return;
    // A subpath that came down to one grid point (a zero-length line, a
    // polyline of one vertex, an arc smaller than the grid) is drawn as a dot
    // of the pen's round cap, as the screen draws it.
    if (path_.elementCount() == drawn_) path_.lineTo(first_.x(), first_.y() + 1.0);
    moved_ = false;
}

void PaperPath::arc(Pt c, double r, double a0, double sweep, Pt end) {
    const int n = arc_segments(std::abs(r) * scale_, sweep, curve_tol_);
    const double d = sweep / n;
    const double k = 4.0 / 3.0 * std::tan(d / 4.0) * r;
    double ca = std::cos(a0), sa = std::sin(a0);
    Pt p0{c.x + r * ca, c.y + r * sa};
    for (int i = 1; i <= n; ++i) {
        const double b = a0 + d * i;
        const double cb = std::cos(b), sb = std::sin(b);
        const Pt p3 = i == n ? end : Pt{c.x + r * cb, c.y + r * sb};
        path_.cubicTo(grid(p0.x - k * sa, p0.y + k * ca), grid(p3.x + k * sb, p3.y - k * cb), grid(p3));
        p0 = p3;
        ca = cb;
        sa = sb;
    }
}

void PaperPath::ellipse(const Ellipse& el) {
    const Pt mj = el.major;
    const Pt mi = el.minor();
    const bool full = el.is_full();
    const double sweep = full ? 2 * std::numbers::pi : el.sweep();
    const double stretch = scale_ * map_norm(mj.x, mi.x, mj.y, mi.y);
    const int n = arc_segments(stretch, sweep, curve_tol_);
    const double d = sweep / n;
    const double k = 4.0 / 3.0 * std::tan(d / 4.0);
    // A point of the unit circle's plane on the ellipse's plane.
    auto on = [&](double u, double v) {
        return Pt{el.center.x + u * mj.x + v * mi.x, el.center.y + u * mj.y + v * mi.y};
    };
    double ca = std::cos(el.start), sa = std::sin(el.start);
    const QPointF first = grid(on(ca, sa));
    start(first);
    for (int i = 1; i <= n; ++i) {
        const double b = el.start + d * i;
        const double cb = std::cos(b), sb = std::sin(b);
        const QPointF p3 = full && i == n ? first : grid(on(cb, sb));
        path_.cubicTo(grid(on(ca - k * sa, sa + k * ca)), grid(on(cb + k * sb, sb - k * cb)), p3);
        ca = cb;
        sa = sb;
    }
    finish();
}

void PaperPath::straight_run(const std::vector<Pt>& run) {
    if (run.size() < 2) return;
    if (run.size() == 2) {
        line_to(grid(run[1]));
        return;
    }
    mapped_.resize(run.size());
    for (std::size_t i = 0; i < run.size(); ++i) mapped_[i] = painter(run[i]);
    keep_.clear();
    simplify_run(mapped_, curve_tol_, keep_);
    for (std::size_t i = 1; i < keep_.size(); ++i) {
        const QPointF& m = mapped_[keep_[i]];
        line_to({std::nearbyint(m.x() * inv_step_), std::nearbyint(m.y() * inv_step_)});
    }
}

void PaperPath::polyline(const Polyline& pl) {
    const std::size_t n = pl.segment_count();
    const Vertex& v0 = pl.vertices.front();
    start(grid(v0.x, v0.y));
    run_.clear();
    run_.push_back({v0.x, v0.y});
    for (std::size_t i = 0; i < n; ++i) {
        const Segment g = pl.segment(i);
        if (geom::bulge_is_straight(g.p1, g.p2, g.bulge)) {
            run_.push_back(g.p2);
            continue;
        }
        straight_run(run_);
        const geom::BulgeArc a = geom::bulge_arc(g.p1, g.p2, g.bulge);
        arc({a.cx, a.cy}, a.r, a.start, a.sweep, g.p2);
        run_.clear();
        run_.push_back(g.p2);
    }
    straight_run(run_);
    finish();
}

void PaperPath::paths(const Entity& e) {
    for (const Path& p : *e.paths()) {
        run_.clear();
        for (const Pt& q : p)
            if (geom::finite(q)) run_.push_back(q);
        if (run_.empty()) continue;
        start(grid(run_.front()));
        straight_run(run_);
        finish();
    }
}

void PaperPath::add(const Entity& e) {
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            if (!geom::finite(l.p1) || !geom::finite(l.p2)) return;
            start(grid(l.p1));
            line_to(grid(l.p2));
            finish();
            return;
        }
        case Kind::Circle: {
            const auto& c = static_cast<const Circle&>(e);
            if (!geom::finite(c.center) || !std::isfinite(c.radius)) return;
            const double r = std::abs(c.radius);
            const Pt p0{c.center.x + r, c.center.y};
            start(grid(p0));
            arc(c.center, r, 0.0, 2 * std::numbers::pi, p0);
            finish();
            return;
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            const double sweep = geom::arc_sweep(a.start, a.end);
            if (!geom::finite(a.center) || !std::isfinite(a.radius) || !std::isfinite(a.start) || !std::isfinite(sweep))
                return paths(e);
            // The same end points as the arc's flattened path.
            const double a0 = a.start * std::numbers::pi / 180.0;
            const double a1 = (a.start + sweep) * std::numbers::pi / 180.0;
            const double r = a.radius;
            start(grid(a.center.x + r * std::cos(a0), a.center.y + r * std::sin(a0)));
            arc(a.center, r, a0, sweep * std::numbers::pi / 180.0,
                {a.center.x + r * std::cos(a1), a.center.y + r * std::sin(a1)});
            finish();
            return;
        }
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            if (!geom::finite(el.center) || !geom::finite(el.major) || !std::isfinite(el.ratio) ||
                !std::isfinite(el.start) || !std::isfinite(el.sweep()))
                return paths(e);
            return ellipse(el);
        }
        case Kind::Polyline: {
            const auto& pl = static_cast<const Polyline&>(e);
            for (const Vertex& v : pl.vertices)
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge)) return paths(e);
            if (pl.vertices.empty()) return;
            return polyline(pl);
        }
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Dimension:
        case Kind::Hatch: return paths(e);
    }
}

}  // namespace vm::paper
