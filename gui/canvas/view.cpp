// The view: pixels per millimetre (`scale`) and the world point of the
// widget's bottom-left corner (`ox`, `oy`); zoom about a pixel and fit.
#include <algorithm>

#include <QPointer>

#include "gui/canvas/canvas.h"

namespace vm::canvas {

namespace {
constexpr double MIN_SCALE = 1e-6;
constexpr double MAX_SCALE = 1e6;
constexpr double FIT_FILL = 0.92;      // share of the widget the drawing fills
constexpr double EMPTY_MARGIN_PX = 10.0;  // the origin's distance from the corner of an empty drawing
}  // namespace

QTransform Canvas::xf() const { return QTransform(scale, 0, 0, -scale, -ox * scale, height() + oy * scale); }

Pt Canvas::to_world(QPointF s) const { return {s.x() / scale + ox, (height() - s.y()) / scale + oy}; }

QPointF Canvas::to_screen(Pt w) const { return {(w.x - ox) * scale, height() - (w.y - oy) * scale}; }

Box Canvas::viewport_world() const {
    const Pt a = to_world(QPointF(0, height()));
    const Pt b = to_world(QPointF(width(), 0));
    return {a.x, a.y, b.x, b.y};
}

void Canvas::zoom_at(QPointF s, double factor) {
    const Pt before = to_world(s);
    scale = std::clamp(scale * factor, MIN_SCALE, MAX_SCALE);
    // The world point under the pixel stays there.
    ox = before.x - s.x() / scale;
    oy = before.y - (height() - s.y()) / scale;
    update();
}

void Canvas::pan_by(QPointF d) {
    ox -= d.x() / scale;
    oy += d.y() / scale;
    update();
}

void Canvas::fit() {
    if (!isVisible()) {
        pending_fit = true;
        return;
    }
    pending_fit = false;
    std::optional<Box> b = doc.bounds();
    if (const auto u = doc.underlay_bounds()) {
        b = b ? Box{std::min(b->xmin, u->xmin), std::min(b->ymin, u->ymin), std::max(b->xmax, u->xmax),
                    std::max(b->ymax, u->ymax)}
              : *u;
    }
    if (!b) {
        scale = 1.0;
        ox = oy = -EMPTY_MARGIN_PX;
        update();
        return;
    }
    const double bw = std::max(b->xmax - b->xmin, 0.001);
    const double bh = std::max(b->ymax - b->ymin, 0.001);
    const double w = std::max(width(), 10);
    const double h = std::max(height(), 10);
    scale = FIT_FILL * std::min(w / bw, h / bh);
    const double cx = (b->xmin + b->xmax) / 2, cy = (b->ymin + b->ymax) / 2;
    ox = cx - w / 2 / scale;
    oy = cy - h / 2 / scale;
    update();
}

void Canvas::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!isVisible()) return;
    if (pending_fit) {
        fit_first();
    } else if (first_fit && *first_fit == View{scale, ox, oy}) {
        // The window is still taking its size (a window manager maximising
        // it): the drawing stays fitted to the canvas it ends with.
        fit_first();
    }
}

void Canvas::fit_first() {
    fit();
    first_fit = View{scale, ox, oy};
}

void Canvas::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (pending_fit) {
        // After the first layout, so the fit sees the widget's real size.
        QPointer<Canvas> self(this);
        clock().defer([self] {
            if (self && self->pending_fit) self->fit_first();
        });
    }
}

}  // namespace vm::canvas
