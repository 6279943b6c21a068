#include "render/visible_runs.h"

#include <algorithm>
#include <cmath>

namespace vm::render_detail {

bool clip_segment(QPointF a, QPointF b, const Box& box, double& t_in, double& t_out) {
    // Liang and Barsky: the segment's parameter range narrowed by each of
    // the box's four sides in turn.
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double lo = 0.0, hi = 1.0;
    const auto side = [&](double p, double q) {
        // p * t <= q must hold inside.
        if (p == 0.0) return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            if (t > hi) return false;
            lo = std::max(lo, t);
        } else {
            if (t < lo) return false;
            hi = std::min(hi, t);
        }
        return true;
    };
    if (!(side(-dx, a.x() - box.xmin) && side(dx, box.xmax - a.x()) && side(-dy, a.y() - box.ymin) &&
          side(dy, box.ymax - a.y())))
        return false;
    // Not a number anywhere leaves the comparisons false: no part.
    if (!(lo <= hi)) return false;
    t_in = lo;
    t_out = hi;
    return true;
}

void visible_runs(const QPointF* p, int n, const Box& box, std::vector<Run>& runs) {
    runs.clear();
    bool open = false;
    for (int i = 0; i + 1 < n; ++i) {
        double t0 = 0.0, t1 = 1.0;
        if (!clip_segment(p[i], p[i + 1], box, t0, t1)) {
            open = false;
            continue;
        }
        if (open) {
            runs.back().last = i;
            runs.back().t1 = t1;
        } else {
            runs.push_back(Run{i, i, t0, t1});
            open = true;
        }
    }
}

}  // namespace vm::render_detail
