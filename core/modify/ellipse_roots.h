// The sampling root finder of core/modify/ellipse.h (a template: the implicit
// function is inlined into the 1441 samples).
#pragma once

#include <algorithm>
#include <cmath>

#include "core/num.h"

namespace vm::modify {

// Samples g at n + 1 evenly spaced parameters and refines each interval whose end values differ in
// sign. The result is sorted and free of near duplicates.
template <class G>
std::vector<double> roots_on_ellipse(const Ellipse& e, G&& g, int n) {
    std::vector<double> vals(static_cast<std::size_t>(n) + 1);
    const auto t_of = [n](int i) { return TWO_PI * i / n; };
    for (int i = 0; i <= n; ++i) vals[static_cast<std::size_t>(i)] = g(e.point_at(t_of(i)));
    std::vector<double> roots;
    for (int i = 0; i < n; ++i) {
        const double g0 = vals[static_cast<std::size_t>(i)], g1 = vals[static_cast<std::size_t>(i) + 1];
        if (g0 == 0.0) {
            roots.push_back(t_of(i));
            continue;
        }
        // A zero at the right sample passes this test, so the bisection runs towards it and the
        // next interval records it again; the merging below reduces the two to one.
        if (g0 * g1 > 0.0) continue;
        double lo = t_of(i), hi = t_of(i + 1), glo = g0;
        for (int k = 0; k < 60; ++k) {
            const double mid = 0.5 * (lo + hi);
            const double gm = g(e.point_at(mid));
            // The low end keeps the sign it started with, so the sign change stays between lo and
            // hi.
            if ((gm < 0.0) == (glo < 0.0)) {
                lo = mid;
                glo = gm;
            } else {
                hi = mid;
            }
        }
        roots.push_back(num::fmod_floor(0.5 * (lo + hi), TWO_PI));
    }
    std::sort(roots.begin(), roots.end());
    std::vector<double> out;
    for (double r : roots)
        if (out.empty() || r - out.back() > 1e-9) out.push_back(r);
    // Values just above 0 and just below 2π are the same point, which the neighbour comparison
    // above cannot see.
    if (out.size() > 1 && std::fabs(out.front() + TWO_PI - out.back()) <= 1e-9) out.pop_back();
    return out;
}

}  // namespace vm::modify
