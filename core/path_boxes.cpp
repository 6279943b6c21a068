/*
 * Finds an entity's box from a few points of its drawn chords instead of walking the whole path.
 * of() picks the shape by kind; arc() and bulge() turn a curve into a start, a sweep and a chord
 * count, extreme_indices() chooses the chord points that can touch the box, and measure_at()
 * receives that choice. No answer (nullopt) means this short way does not apply, and one refused
 * segment refuses its whole polyline. arc() works in degrees and bulge() in radians, so each
 * passes a period in its own unit.
 */
#include "core/path_boxes.h"

#include <initializer_list>

#include "core/entities.h"
#include "core/num.h"

namespace vm::path_boxes {

namespace {

// Parameters past this (degrees or radians) are left to the path: their
// rounding could blur which chord point lies next to an extreme.
constexpr double MAX_PARAM = 1e6;
// Up to this many chords every point is measured.
constexpr int FEW_CHORDS = 16;

bool finite_all(std::initializer_list<double> v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace

// Between two neighbouring peaks a coordinate only rises or only falls, so its extreme chord
// points are the ends or the points beside a peak. With t0 = 30, sw = 90, n = 18 and a peak at 0
// repeating every 90, the peak at 90 falls on index 12, and the indices wanted are 0, 11, 12, 13
// and 18.
std::optional<ExtremeIndices> extreme_indices(double t0, double sw, int n, std::span<const double> peaks,
                                              double period) {
    ExtremeIndices out;
    // The negated comparisons turn away NaN as well. A period of at least a quarter of the sweep
    // bounds the repeats below, and a zero sweep would end up as a divisor.
    if (!finite_all({t0, sw}) || !(std::fabs(t0) + std::fabs(sw) <= MAX_PARAM) || n <= 0 || sw == 0.0 ||
        peaks.size() > 4 || !(period >= std::fabs(sw) / 4.0))
        return std::nullopt;
    if (n <= FEW_CHORDS) {
        out.all = true;
        return out;
    }
    bool full = false;
    auto add = [&](int i) {
        if (i < 0 || i > n) return;
        if (out.count == static_cast<int>(out.i.size()))
            full = true;
        else
            out.i[out.count++] = i;
    };
    add(0);
    add(n);
    const double lo = std::min(t0, t0 + sw), hi = std::max(t0, t0 + sw);
    for (const double peak : peaks) {
        // At most five repeats of a peak lie in a sweep of four periods.
        double k = std::ceil((lo - peak) / period);
        for (int rep = 0; rep < 5 && peak + k * period <= hi; ++rep, k += 1.0) {
            // sw keeps its sign, so a clockwise sweep also counts from 0 to n: t0 = 90, sw = -90,
            // n = 18 puts the peak at 0 on index 18.
            const double at = (peak + k * period - t0) / sw * n;  // the peak's index, as a real number
            const int from = static_cast<int>(std::floor(at - 1e-6));
            const int to = static_cast<int>(std::ceil(at + 1e-6));
            for (int i = from; i <= to; ++i) add(i);
        }
    }
    // A list cut short could miss an extreme and give too small a box, so it gives no answer. Room
    // is counted before duplicates are dropped.
    if (full) return std::nullopt;
    std::sort(out.i.begin(), out.i.begin() + out.count);
    out.count = static_cast<int>(std::unique(out.i.begin(), out.i.begin() + out.count) - out.i.begin());
    return out;
}

std::optional<Box> arc(double cx, double cy, double r, double a0, double a1) {
    double sweep = num::fmod_floor(a1 - a0, 360.0);
    // Equal angles, and a circle's 0 to 360, leave the remainder 0 and mean a full turn; 350 to 10
    // gives 20.
    if (!(sweep > geom::EPS)) sweep = 360.0;
    if (!finite_all({cx, cy, r})) return std::nullopt;
    const int n = geom::arc_steps(sweep);
    static constexpr double quadrant[] = {0.0};
    const std::optional<ExtremeIndices> idx = extreme_indices(a0, sweep, n, quadrant, 90.0);
    if (!idx) return std::nullopt;
    return measure_at(*idx, n, [&](int i) { return arc_point(cx, cy, r, a0, sweep, n, i); });
}

std::optional<Box> bulge(Pt p1, Pt p2, double bulge) {
    if (!finite_all({p1.x, p1.y, p2.x, p2.y, bulge})) return std::nullopt;
    if (geom::bulge_is_straight(p1, p2, bulge)) {
        PointsBox box;
        box(p1);
        box(p2);
        return box.b;
    }
    const geom::BulgeArc a = geom::bulge_arc(p1, p2, bulge);
    if (!finite_all({a.cx, a.cy, a.r})) return std::nullopt;
    const int n = geom::bulge_steps(a.sweep);
    static constexpr double quadrant[] = {0.0};
    const std::optional<ExtremeIndices> idx = extreme_indices(a.start, a.sweep, n, quadrant, std::numbers::pi / 2.0);
    if (!idx) return std::nullopt;
    // The ends are p1 and p2 themselves, as bulge_points_each gives them.
    auto point = [&](int i) { return i == 0 ? p1 : i == n ? p2 : bulge_point(a, n, i); };
    return measure_at(*idx, n, point);
}

std::optional<Box> of(const Entity& e) {
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            PointsBox box;
            box(l.p1);
            box(l.p2);
            return box.b;
        }
        case Kind::Circle: {
            const auto& c = static_cast<const Circle&>(e);
            return arc(c.center.x, c.center.y, c.radius, 0.0, 360.0);
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            return arc(a.center.x, a.center.y, a.radius, a.start, a.end);
        }
        case Kind::Ellipse: return ellipse(static_cast<const Ellipse&>(e));
        case Kind::Polyline: {
            // The path: the first vertex, then each segment's points after
            // its first (the end of the segment before, to the bit).
            const auto& pl = static_cast<const Polyline&>(e);
            if (pl.vertices.empty()) return Box{};
            PointsBox box;
            box({pl.vertices[0].x, pl.vertices[0].y});
            for (std::size_t i = 0, n = pl.segment_count(); i < n; ++i) {
                const Segment g = pl.segment(i);
                const std::optional<Box> s = bulge(g.p1, g.p2, g.bulge);
                if (!s) return std::nullopt;
                // Two opposite corners widen the box as far as the whole segment would.
                box({s->xmin, s->ymin});
                box({s->xmax, s->ymax});
            }
            return box.b;
        }
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: break;
    }
    return std::nullopt;
}

}  // namespace vm::path_boxes
