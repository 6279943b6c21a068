#include "core/geom/path_boxes.h"

#include <initializer_list>

#include "core/geom/num.h"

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

std::optional<ExtremeIndices> extreme_indices(double t0, double sw, int n, std::span<const double> peaks,
                                              double period) {
    ExtremeIndices out;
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
            const double at = (peak + k * period - t0) / sw * n;  // the peak's index, as a real number
            const int from = static_cast<int>(std::floor(at - 1e-6));
            const int to = static_cast<int>(std::ceil(at + 1e-6));
            for (int i = from; i <= to; ++i) add(i);
        }
    }
    if (full) return std::nullopt;
    std::sort(out.i.begin(), out.i.begin() + out.count);
    out.count = static_cast<int>(std::unique(out.i.begin(), out.i.begin() + out.count) - out.i.begin());
    return out;
}

namespace {

// A coordinate of a circle's point, c + r * cos t (or sin t), is extreme
// where t passes `peak` + k * half a turn; off it, the coordinate falls
// the farther t is from there. Of the chord points next to each such t the
// sweep passes, the nearer one holds the extreme, unless the two lie so
// nearly as far from it that rounding could decide: then both are given.
// `step_rad` is one chord's sweep in radians. Calls f(i) for each index
// (0 … n, possibly twice).
template <class F>
void near_peaks(double t0, double sw, int n, double peak, double half, double step_rad, F&& f) {
    const double lo = std::min(t0, t0 + sw), hi = std::max(t0, t0 + sw);
    double k = std::ceil((lo - peak) / half);
    // A sweep of a whole turn or less passes a half-turn peak at most three times.
    for (int rep = 0; rep < 5 && peak + k * half <= hi; ++rep, k += 1.0) {
        const double at = (peak + k * half - t0) / sw * n;  // the peak's index, as a real number
        const double nearest = std::round(at);
        const double off = std::fabs(at - nearest);  // 0 … 0.5 chord
        // The two neighbours' coordinates differ by about
        // r * step^2 * (1 - 2 off) / 2; far above the rounding of the sine
        // and of the angle, and with `at` (good to about 1e-7 chord) clearly
        // nearer one of them, the nearer one alone is enough.
        if (off < 0.5 - 1e-6 && step_rad * step_rad * (1.0 - 2.0 * off) > 1e-8) {
            const int i = static_cast<int>(nearest);
            if (i >= 0 && i <= n) f(i);
            continue;
        }
        const int from = std::max(0, static_cast<int>(std::floor(at - 1e-6)));
        const int to = std::min(n, static_cast<int>(std::ceil(at + 1e-6)));
        for (int i = from; i <= to; ++i) f(i);
    }
}

// The box of the chord points of a circle, parameter t0 + sw * i / n
// (i = 0 … n): the ends (both coordinates, given) and, per axis, the
// points next to that coordinate's extremes (x(i), y(i): one coordinate,
// by the generator's own expression). `half` is half a turn in the
// parameter's unit; `rad` converts it to radians.
template <class X, class Y>
std::optional<Box> circle_chords_box(double t0, double sw, int n, double half, double rad, Pt first, Pt last,
                                     X&& x, Y&& y) {
    if (!finite_all({t0, sw}) || !(std::fabs(t0) + std::fabs(sw) <= MAX_PARAM) || n <= 0 || sw == 0.0)
        return std::nullopt;
    const double step_rad = std::fabs(sw) / n * rad;
    // Each coordinate is taken in the path's order, as bbox_of_paths takes
    // it: of equal values (+0 and -0) the first one met stays.
    auto axis = [&](double peak, auto&& coord, double& lo, double& hi) {
        std::array<int, 16> at{};
        std::size_t count = 0;
        near_peaks(t0, sw, n, peak, half, step_rad, [&](int i) {
            if (i > 0 && i < n && count < at.size()) at[count++] = i;
        });
        std::sort(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(count));
        for (std::size_t k = 0; k < count; ++k) {
            const double v = coord(at[k]);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    PointsBox box;
    box(first);
    Box& b = box.b;
    axis(0.0, x, b.xmin, b.xmax);
    axis(half / 2.0, y, b.ymin, b.ymax);
    box(last);
    return b;
}

}  // namespace

std::optional<Box> arc(double cx, double cy, double r, double a0, double a1) {
    double sweep = num::fmod_floor(a1 - a0, 360.0);
    if (!(sweep > geom::EPS)) sweep = 360.0;
    if (!finite_all({cx, cy, r})) return std::nullopt;
    const int n = geom::arc_steps(sweep);
    constexpr double deg_to_rad = std::numbers::pi / 180.0;
    auto angle = [&](int i) { return (a0 + sweep * i / n) * deg_to_rad; };
    return circle_chords_box(
        a0, sweep, n, 180.0, deg_to_rad, arc_point(cx, cy, r, a0, sweep, n, 0), arc_point(cx, cy, r, a0, sweep, n, n),
        [&](int i) { return cx + r * std::cos(angle(i)); }, [&](int i) { return cy + r * std::sin(angle(i)); });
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
    auto angle = [&](int i) { return a.start + a.sweep * i / n; };
    // The ends are p1 and p2 themselves, as bulge_points_each gives them.
    return circle_chords_box(
        a.start, a.sweep, n, std::numbers::pi, 1.0, p1, p2,
        [&](int i) { return i == 0 ? p1.x : i == n ? p2.x : a.cx + a.r * std::cos(angle(i)); },
        [&](int i) { return i == 0 ? p1.y : i == n ? p2.y : a.cy + a.r * std::sin(angle(i)); });
}

}  // namespace vm::path_boxes
