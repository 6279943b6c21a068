#include "fileio/readers/path_builder.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "core/entities.h"
#include "core/num.h"

namespace vm::readers {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// Arcs within this of one another (centre on each axis, radius, total sweep
// against a full turn) make one circle.
constexpr double kSameCircle = 1e-4;

bool finite_all(std::initializer_list<double> vs) {
    for (double v : vs)
        if (!std::isfinite(v)) return false;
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

void PathBuilder::ensure_start(double x, double y) {
    if (pts.empty()) pts.push_back(Vertex{x, y, 0.0});
}

void PathBuilder::move_to(double x, double y) {
    flush();
    if (!finite_all({x, y})) return;
    pts.push_back(Vertex{x, y, 0.0});
}

void PathBuilder::line_to(double x, double y) {
    if (!finite_all({x, y})) return flush();
    if (pts.empty()) return ensure_start(x, y);
    const Vertex& last = pts.back();
    if (std::fabs(x - last.x) < TOL && std::fabs(y - last.y) < TOL) return;
    pts.push_back(Vertex{x, y, 0.0});
    arcs.emplace_back(std::nullopt);
}

void PathBuilder::arc_to(double x, double y, double cx, double cy, double sweep) {
    if (!finite_all({x, y, cx, cy, sweep})) return flush();
    if (pts.empty() || std::fabs(sweep) < 1e-12) return line_to(x, y);
    const Vertex start = pts.back();
    const double r = std::hypot(start.x - cx, start.y - cy);
    if (!std::isfinite(r)) return flush();
    if (std::fabs(sweep) >= kTwoPi - 1e-9) {
        const double a0 = std::atan2(start.y - cy, start.x - cx);
        const double half = sweep / 2.0;
        const double am = a0 + half;
        const double b = bulge_from_sweep(half);
        pts.back().bulge = b;
        pts.push_back(Vertex{cx + r * std::cos(am), cy + r * std::sin(am), b});
        arcs.emplace_back(ArcSeg{cx, cy, r, half});
        pts.push_back(Vertex{start.x, start.y, 0.0});
        arcs.emplace_back(ArcSeg{cx, cy, r, half});
        return;
    }
    pts.back().bulge = bulge_from_sweep(sweep);
    pts.push_back(Vertex{x, y, 0.0});
    arcs.emplace_back(ArcSeg{cx, cy, r, sweep});
}

void PathBuilder::close() {
    if (pts.size() >= 2) line_to(pts.front().x, pts.front().y);
}

void PathBuilder::add(const EntityPtr& e, std::string_view kind) {
    if (!doc.layers.contains(layer)) doc.ensure_layer(layer, 7);
    doc.add(e);
    rep.imported.add(kind);
}

void PathBuilder::flush() {
    // The pending vectors keep their memory for the next path (a reader
    // flushes once per path, and growing fresh vectors vertex by vertex was
    // most of a large file's allocations); only a polyline takes a copy of
    // its exact size.
    struct Emptied {
        PathBuilder& b;
        ~Emptied() {
            b.pts.clear();
            b.arcs.clear();
        }
    } emptied{*this};
    const std::vector<Vertex>& v = pts;
    const std::vector<std::optional<ArcSeg>>& segs = arcs;
    if (v.size() < 2) return;
    const Vertex& v1 = v.front();
    const Vertex& vk = v.back();
    const bool closed = std::hypot(vk.x - v1.x, vk.y - v1.y) < CLOSE_TOL;

    auto place = [&](const EntityPtr& e, std::string_view kind) {
        e->layer = layer;
        e->color = color;
        add(e, kind);
    };

    if (closed && !segs.empty() && segs.front()) {
        const ArcSeg& a0 = *segs.front();
        bool circle = true;
        double total = 0.0;
        for (const auto& s : segs) {
            if (!s || std::fabs(s->cx - a0.cx) >= kSameCircle || std::fabs(s->cy - a0.cy) >= kSameCircle ||
                std::fabs(s->r - a0.r) >= kSameCircle) {
                circle = false;
                break;
            }
            total += s->sweep;
        }
        if (circle && std::fabs(std::fabs(total) - kTwoPi) < kSameCircle)
            return place(made<Circle>(pool, Pt{a0.cx, a0.cy}, a0.r), "okrąg");
    }
    if (v.size() == 2 && !closed && segs.front()) {
        const ArcSeg& a = *segs.front();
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
    return place(made<Polyline>(pool, std::vector<Vertex>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n)), closed),
                 "polilinia");
}

}  // namespace vm::readers
