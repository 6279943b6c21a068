// Pattern lookup, scaling and spacing, the automatic scale, and the region
// helpers (even-odd containment, loops from GEOS, area, distance). The table
// itself is generated into hatch_patterns.cpp, the line generator lives in
// hatch_lines.cpp.
#include "core/model/hatch.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"

namespace vm::hatch {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// Rotation in polar form (angle added, length kept), as the DXF pattern
// scaling does it; the 10-decimal rounding afterwards hides the last ulps.
Pt rotate_deg(Pt p, double degrees) {
    const double r = std::hypot(p.x, p.y);
    const double a = std::atan2(p.y, p.x) + degrees * DEG;
    return {r * std::cos(a), r * std::sin(a)};
}

double round10(double v) { return num::round_binary(v, 10); }

}  // namespace

std::string upper_name(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool is_solid_name(std::string_view name) { return upper_name(name) == SOLID; }

std::string pattern_label(std::string_view name) {
    const std::string up = upper_name(name);
    for (const PatternChoice& p : PATTERNS)
        if (p.name == up) return std::string(p.label);
    return std::string(name);
}

std::optional<Pattern> base_pattern(std::string_view name, const std::optional<Pattern>& base) {
    if (is_solid_name(name)) return std::nullopt;
    if (base && !base->empty()) return *base;
    const Library& lib = library();
    auto it = lib.find(upper_name(name));
    if (it != lib.end()) return it->second;
    return lib.at("ANSI31");
}

Pattern scale_pattern(const Pattern& pattern, double factor, double angle) {
    Pattern out;
    out.reserve(pattern.size());
    for (const LineFamily& f : pattern) {
        LineFamily g = f;
        if (angle != 0.0) {
            g.base = rotate_deg(g.base, angle);
            g.offset = rotate_deg(g.offset, angle);
            g.angle = num::fmod_floor(g.angle + angle, 360.0);
        }
        g.angle = round10(g.angle);
        g.base = {round10(g.base.x * factor), round10(g.base.y * factor)};
        g.offset = {round10(g.offset.x * factor), round10(g.offset.y * factor)};
        for (double& d : g.dashes) d = round10(d * factor);
        out.push_back(std::move(g));
    }
    return out;
}

std::optional<Pattern> scaled_pattern(std::string_view name, double scale, double angle,
                                      const std::optional<Pattern>& base) {
    std::optional<Pattern> p = base_pattern(name, base);
    if (!p) return std::nullopt;
    return scale_pattern(*p, scale == 0.0 ? 1.0 : scale, angle);
}

double pattern_spacing(std::string_view name, const std::optional<Pattern>& base) {
    std::optional<Pattern> p = base_pattern(name, base);
    if (!p) return 0.0;
    double best = 0.0;
    for (const LineFamily& f : *p) {
        const double a = f.angle * DEG;
        const double d = std::fabs(-f.offset.x * std::sin(a) + f.offset.y * std::cos(a));
        if (!(d > 1e-9)) continue;  // also skips NaN from a broken foreign definition
        if (best == 0.0 || d < best) best = d;
    }
    return best;
}

double auto_scale(std::string_view name, const std::optional<Box>& box, const std::optional<Pattern>& base) {
    const double s = pattern_spacing(name, base);
    if (s <= 0.0 || !box) return 1.0;
    const double shorter = std::max(std::min(box->xmax - box->xmin, box->ymax - box->ymin), 1e-6);
    const double want = shorter / 18.0 / s;
    if (!(want > 0.0) || !std::isfinite(want)) return 1.0;

    // 0.001, 0.002, 0.005, 0.01, ... 50000, then 0.25, 2.5 and 25; each value
    // made from whole numbers so that it is the double nearest its decimal.
    std::vector<double> candidates;
    for (int e = -3; e <= 4; ++e) {
        for (int m : {1, 2, 5}) {
            candidates.push_back(e < 0 ? m / std::pow(10.0, -e) : m * std::pow(10.0, e));
        }
    }
    candidates.insert(candidates.end(), {0.25, 2.5, 25.0});

    double best = candidates.front();
    double best_err = std::numeric_limits<double>::infinity();
    for (double c : candidates) {
        const double err = std::fabs(std::log(c / want));
        if (err < best_err) {  // strict: the earlier candidate wins a tie
            best = c;
            best_err = err;
        }
    }
    return best;
}

bool point_in_loops(const Paths& loops, double x, double y) {
    bool inside = false;
    for (const Path& loop : loops) {
        const std::size_t n = loop.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Pt& a = loop[i];
            const Pt& b = loop[(i + 1) % n];
            if ((a.y > y) == (b.y > y)) continue;
            const double cx = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (cx > x) inside = !inside;
        }
    }
    return inside;
}

Paths loops_from_geometry(const GEOSGeometry* geometry) {
    Paths out;
    auto add = [&out](Path ring) {
        if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
        if (ring.size() >= 3) out.push_back(std::move(ring));
    };
    for (geosx::PolygonRings& pr : geosx::polygons(geometry)) {
        add(std::move(pr.shell));
        for (Path& h : pr.holes) add(std::move(h));
    }
    return out;
}

Paths rings_of(const Paths& loops) {
    Paths out;
    for (const Path& loop : loops) {
        if (loop.size() < 3) continue;
        Path r = loop;
        r.push_back(loop.front());
        out.push_back(std::move(r));
    }
    return out;
}

double region_area(const Paths& rings) {
    if (rings.empty()) return 0.0;
    try {
        GEOSContextHandle_t h = geosx::ctx();
        geosx::Geom acc;
        for (const Path& r : rings) {
            geosx::Geom poly = geosx::polygon(r);
            // A self-crossing loop (a bow tie from a foreign file) is repaired
            // by noding, which keeps every lobe as the even-odd pattern lines
            // fill it; a zero-width buffer would keep only one of them.
            geosx::Geom fixed = GEOSisValid_r(h, poly.get()) == 1 ? std::move(poly)
                                                                   : geosx::checked(GEOSMakeValid_r(h, poly.get()));
            acc = acc ? geosx::checked(GEOSSymDifference_r(h, acc.get(), fixed.get())) : std::move(fixed);
        }
        return geosx::area(acc.get());
    } catch (const geosx::GeosError&) {
        double sum = 0.0;
        for (const Path& r : rings) sum += geom::shoelace_area(r);
        return sum;
    }
}

double region_distance(const Paths& rings, Pt p) {
    if (rings.empty()) return std::numeric_limits<double>::infinity();
    if (point_in_loops(rings, p.x, p.y)) return 0.0;
    double best = std::numeric_limits<double>::infinity();
    for (const Path& r : rings) best = std::min(best, geom::path_dist(r, p));
    return best;
}

}  // namespace vm::hatch
