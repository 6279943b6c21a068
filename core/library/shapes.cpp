#include "core/library/shapes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace vm::library {

const double B90 = std::tan(std::numbers::pi / 8);

namespace {

constexpr double EPS = 1e-9;

double rad(double deg) { return deg * std::numbers::pi / 180.0; }

}  // namespace

EntityPtr rrect(double x0, double y0, double x1, double y1, double r) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    r = std::clamp(r, 0.0, std::min((x1 - x0) / 2, (y1 - y0) / 2));
    if (r < EPS)
        return std::make_shared<Polyline>(std::vector<Vertex>{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}},
                                          true);
    const std::vector<Vertex> raw{
        {x0 + r, y0, 0}, {x1 - r, y0, B90}, {x1, y0 + r, 0}, {x1, y1 - r, B90},
        {x1 - r, y1, 0}, {x0 + r, y1, B90}, {x0, y1 - r, 0}, {x0, y0 + r, B90},
    };
    std::vector<Vertex> kept;
    for (const Vertex& v : raw) {
        if (!kept.empty() && std::abs(v.x - kept.back().x) <= EPS && std::abs(v.y - kept.back().y) <= EPS) {
            kept.back().bulge = v.bulge;
            continue;
        }
        kept.push_back(v);
    }
    return std::make_shared<Polyline>(std::move(kept), true);
}

EntityPtr slot(double cx, double cy, double L, double W, double ang) {
    const double r = W / 2;
    const double a = std::max(0.0, L / 2 - r);
    if (a < EPS) return std::make_shared<Circle>(Pt{cx, cy}, r);
    const double c = std::cos(rad(ang)), s = std::sin(rad(ang));
    std::vector<Vertex> v;
    for (const Vertex& p : {Vertex{-a, -r, 0}, Vertex{a, -r, 1}, Vertex{a, r, 0}, Vertex{-a, r, 1}})
        v.push_back({cx + p.x * c - p.y * s, cy + p.x * s + p.y * c, p.bulge});
    return std::make_shared<Polyline>(std::move(v), true);
}

EntityPtr ngon(double cx, double cy, double R, int n, double phase) {
    std::vector<Vertex> v;
    for (int i = 0; i < n; ++i) {
        const double t = rad(phase + 360.0 * i / n);
        v.push_back({cx + R * std::cos(t), cy + R * std::sin(t), 0});
    }
    return std::make_shared<Polyline>(std::move(v), true);
}

EntityPtr poly(const std::vector<Pt>& points, bool closed) {
    std::vector<Vertex> v;
    for (const Pt& p : points) v.push_back({p.x, p.y, 0});
    return std::make_shared<Polyline>(std::move(v), closed);
}

EntityPtr hole(double x, double y, double d) { return std::make_shared<Circle>(Pt{x, y}, d / 2); }

}  // namespace vm::library
