#include "fileio/readers/path_builder.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "core/geom/num.h"
#include "core/model/entities.h"

namespace vm::readers {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// Arcs within this of one another (centre on each axis, radius, total sweep
// against a full turn) make one circle.
constexpr double kSameCircle = 1e-4;

// Within the drawing's range (and finite).
bool near_all(std::initializer_list<double> vs) {
    for (double v : vs)
        if (!in_range(v)) return false;
    return true;
}

// An entity from the pool when there is one.
template <class T, class... A>
EntityPtr made(EntityPool* pool, A&&... a) {
    if (pool) return pool->make<T>(std::forward<A>(a)...);
    return make<T>(std::forward<A>(a)...);
}

}  // namespace

double bulge_from_sweep(double sweep) { return std::tan(sweep / 4.0); }

PathBuilder::PathBuilder(Document& d, SimpleReport& r, std::string l, colors::Color c)
    : doc(d), rep(r), layer(std::move(l)), color(c) {}

bool PathBuilder::vertex() {
    if (rep.budget.take_vertices(1)) return true;
    flush();
    return false;
}

void PathBuilder::refuse() {
    flush();
    rep.skipped.add(POINT_OUT_OF_RANGE);
}

void PathBuilder::ensure_start(double x, double y) {
    if (pts.empty() && vertex()) pts.push_back(Vertex{x, y, 0.0});
}

void PathBuilder::move_to(double x, double y) {
    flush();
    if (!near_all({x, y})) return refuse();
    if (vertex()) pts.push_back(Vertex{x, y, 0.0});
}

void PathBuilder::line_to(double x, double y) {
    if (!near_all({x, y})) return refuse();
    if (pts.empty()) return ensure_start(x, y);
    const Vertex& last = pts.back();
    if (std::fabs(x - last.x) < TOL && std::fabs(y - last.y) < TOL) return;
    if (!vertex()) return;
    pts.push_back(Vertex{x, y, 0.0});
}

void PathBuilder::arc_to(double x, double y, double cx, double cy, double sweep) {
    if (!near_all({x, y, cx, cy}) || !std::isfinite(sweep)) return refuse();
    if (pts.empty() || std::fabs(sweep) < 1e-12) return line_to(x, y);
    const Vertex start = pts.back();
    const double r = std::hypot(start.x - cx, start.y - cy);
    if (!in_range(r)) return refuse();
    if (!vertex()) return;
    if (std::fabs(sweep) >= kTwoPi - 1e-9) {
        if (!vertex()) return;
        const double a0 = std::atan2(start.y - cy, start.x - cx);
        const double half = sweep / 2.0;
        const double am = a0 + half;
        const double b = bulge_from_sweep(half);
        pts.back().bulge = b;
        arcs.emplace_back(pts.size() - 1, ArcSeg{cx, cy, r, half});
        pts.push_back(Vertex{cx + r * std::cos(am), cy + r * std::sin(am), b});
        arcs.emplace_back(pts.size() - 1, ArcSeg{cx, cy, r, half});
        pts.push_back(Vertex{start.x, start.y, 0.0});
        return;
    }
    pts.back().bulge = bulge_from_sweep(sweep);
    arcs.emplace_back(pts.size() - 1, ArcSeg{cx, cy, r, sweep});
    pts.push_back(Vertex{x, y, 0.0});
}

void PathBuilder::close() {
    if (pts.size() >= 2) line_to(pts.front().x, pts.front().y);
}

bool PathBuilder::add(const EntityPtr& e, std::string_view kind, std::uint64_t vertices) {
    return admit(doc, rep, e, counted ? kind : std::string_view(), vertices);
}

std::optional<PathBuilder::ArcSeg> PathBuilder::two_halves() const {
    if (coord_step <= 0.0 || arcs.size() != 2) return std::nullopt;
    const ArcSeg& a = arcs[0].second;
    const ArcSeg& b = arcs[1].second;
    // Each centre is off by up to half a step on each axis, each radius
    // (measured from a rounded vertex to a rounded centre) by up to a step.
    const double tol = coord_step * (1 + 1e-9);
    const double r = (a.r + b.r) / 2;
    if ((a.sweep > 0) != (b.sweep > 0) || std::fabs(a.cx - b.cx) > tol || std::fabs(a.cy - b.cy) > tol ||
        std::fabs(a.r - b.r) > 2 * tol || !(r > 0))
        return std::nullopt;
    // Centres apart by d turn the two chords' angles by about 2d / r.
    if (std::fabs(std::fabs(a.sweep + b.sweep) - kTwoPi) > kSameCircle + 4 * tol / r) return std::nullopt;
    return ArcSeg{(a.cx + b.cx) / 2, (a.cy + b.cy) / 2, r, a.sweep + b.sweep};
}

void PathBuilder::flush() {
    // The pending vectors keep their memory for the next path (a reader
    // flushes once per path, and growing fresh vectors vertex by vertex was
    // most of a large file's allocations); a polyline takes a copy of its
    // exact size, or the pending vertices themselves when they are many.
    struct Emptied {
        PathBuilder& b;
        ~Emptied() {
            b.pts.clear();
            b.arcs.clear();
        }
    } emptied{*this};
    const std::vector<Vertex>& v = pts;
    if (v.size() < 2) return;
    const Vertex& v1 = v.front();
    const Vertex& vk = v.back();
    const bool closed = std::hypot(vk.x - v1.x, vk.y - v1.y) < CLOSE_TOL;

    // The vertices were checked and taken from the budget as they came.
    auto place = [&](const EntityPtr& e, std::string_view kind) {
        e->layer = layer;
        e->color = color;
        admit_built(doc, rep, e, counted ? kind : std::string_view(), 0);
    };

    // Every segment an arc (the list holds them in order, one per segment).
    if (closed && !arcs.empty() && arcs.size() == v.size() - 1) {
        const ArcSeg& a0 = arcs.front().second;
        bool circle = true;
        double total = 0.0;
        for (const auto& [at, s] : arcs) {
            if (std::fabs(s.cx - a0.cx) >= kSameCircle || std::fabs(s.cy - a0.cy) >= kSameCircle ||
                std::fabs(s.r - a0.r) >= kSameCircle) {
                circle = false;
                break;
            }
            total += s.sweep;
        }
        if (circle && std::fabs(std::fabs(total) - kTwoPi) < kSameCircle)
            return place(made<Circle>(pool, Pt{a0.cx, a0.cy}, a0.r), "okrąg");
        if (const std::optional<ArcSeg> c = two_halves(); c)
            return place(made<Circle>(pool, Pt{c->cx, c->cy}, c->r), "okrąg");
    }
    if (v.size() == 2 && !closed && arcs.size() == 1) {
        const ArcSeg& a = arcs.front().second;
        const double d0 = std::atan2(v1.y - a.cy, v1.x - a.cx) * kRadToDeg;
        const double d1 = std::atan2(vk.y - a.cy, vk.x - a.cx) * kRadToDeg;
        const double s = a.sweep > 0 ? d0 : d1;
        const double e = a.sweep > 0 ? d1 : d0;
        return place(made<Arc>(pool, Pt{a.cx, a.cy}, a.r, num::fmod_floor(s, 360.0), num::fmod_floor(e, 360.0)), "łuk");
    }
    if (v.size() == 2 && !closed && std::fabs(v1.bulge) < 1e-12)
        return place(made<Line>(pool, Pt{v1.x, v1.y}, Pt{vk.x, vk.y}), "linia");
    const std::size_t n = v.size() - (closed ? 1 : 0);
    if (n < 2) return;
    // A long path is handed over whole rather than held twice.
    constexpr std::size_t kHandOver = 1u << 16;
    std::vector<Vertex> verts;
    if (n >= kHandOver) {
        pts.resize(n);
        verts = std::move(pts);
    } else {
        verts.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return place(made<Polyline>(pool, std::move(verts), closed), "polilinia");
}

}  // namespace vm::readers
