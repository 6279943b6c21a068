/*
 * Strokes patterned polylines in short pieces without a visible break in the dashes. patterned()
 * finds the runs inside the box and measures the length travelled before each; run() cuts a run
 * into pieces and shifts the pen's dash offset by the length before each piece. The member vectors
 * are scratch reused between calls, so one object serves one stroke at a time.
 */
#include "render/stroke_pieces.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPen>
#include <QTransform>

namespace vm::render_detail {

double device_length(QPointF a, QPointF b, const QTransform& to_device) {
    // Differences of points cancel the translation, so only the linear part of the transform is
    // needed.
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double ux = to_device.m11() * dx + to_device.m21() * dy, uy = to_device.m12() * dx + to_device.m22() * dy;
    return std::sqrt(ux * ux + uy * uy);
}

std::size_t StrokePieces::run(QPainter& painter, const QPen& pen, const QPointF* q, int m, double before,
                              const QTransform& to_device, double w, double period) {
    std::size_t stroked = 0;
    const auto stroke = [&](const QPointF* from, int count, double at) {
        // Dash offsets count in pen widths: 300 units travelled at width 2 make 150, and a period
        // of 12 reduces that to 6.
        double offset = at / w;
        if (period > 0.0 && std::isfinite(offset)) offset = std::fmod(offset, period);
        QPen moved = pen;
        moved.setDashOffset(pen.dashOffset() + (std::isfinite(offset) ? offset : 0.0));
        painter.setPen(moved);
        painter.drawPolyline(from, count);
        stroked += static_cast<std::size_t>(count);
    };
    if (m - 1 <= PIECE_CHORDS) {
        stroke(q, m, before);
        return stroked;
    }
    piece_pts_.assign(1, q[0]);
    double piece_at = before;  // where the piece begins
    double piece_len = 0.0;
    for (int j = 0; j + 1 < m; ++j) {
        const double len = device_length(q[j], q[j + 1], to_device);
        // The cut falls on the chord after the limit is reached: with 270 gathered and a chord of
        // 10, the next piece begins 275 further on and already holds 5.
        if (static_cast<int>(piece_pts_.size()) > PIECE_CHORDS || piece_len >= PIECE_PX) {
            const QPointF middle = q[j] + 0.5 * (q[j + 1] - q[j]);
            piece_pts_.push_back(middle);
            stroke(piece_pts_.data(), static_cast<int>(piece_pts_.size()), piece_at);
            piece_at += piece_len + 0.5 * len;
            piece_pts_.assign(1, middle);
            piece_len = 0.5 * len;
        } else {
            piece_len += len;
        }
        piece_pts_.push_back(q[j + 1]);
    }
    stroke(piece_pts_.data(), static_cast<int>(piece_pts_.size()), piece_at);
    return stroked;
}

std::size_t StrokePieces::patterned(QPainter& painter, const QPen& pen, const QPointF* p, int n, const Box* box,
                                    const QTransform& to_device, double w) {
    double period = 0.0;
    for (const qreal d : pen.dashPattern()) period += std::max(d, 0.0);
    if (!box) {
        const std::size_t stroked = run(painter, pen, p, n, 0.0, to_device, w, period);
        painter.setPen(pen);
        return stroked;
    }
    visible_runs(p, n, *box, runs_);
    if (runs_.empty()) return 0;
    const auto at = [&](int k, double t) {
        // The ends return the vertex itself, free of rounding.
        if (t <= 0.0) return p[k];
        if (t >= 1.0) return p[k + 1];
        return p[k] + t * (p[k + 1] - p[k]);
    };
    std::size_t stroked = 0;
    double travelled = 0.0;  // from p[0] to p[k]
    int k = 0;
    for (const Run& r : runs_) {
        // k only moves forward, so the runs must come in order along the polyline; each chord
        // before a run is then measured once here.
        while (k < r.first) {
            travelled += device_length(p[k], p[k + 1], to_device);
            ++k;
        }
        run_pts_.clear();
        run_pts_.push_back(at(r.first, r.t0));
        for (int j = r.first + 1; j <= r.last; ++j) run_pts_.push_back(p[j]);
        run_pts_.push_back(at(r.last, r.t1));
        const double before = travelled + r.t0 * device_length(p[r.first], p[r.first + 1], to_device);
        stroked += run(painter, pen, run_pts_.data(), static_cast<int>(run_pts_.size()), before, to_device, w, period);
    }
    // run() leaves a pen with a shifted offset behind.
    painter.setPen(pen);
    return stroked;
}

}  // namespace vm::render_detail
