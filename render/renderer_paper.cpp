#include "render/renderer_paper.h"

#include <vector>

#include <QPainter>

#include "render/renderer_impl.h"

namespace vm::render_detail {

namespace {

// Elements of one gathered path before it is drawn: large enough that the
// stroke operators and the painter's per-path work vanish, small enough to
// keep the path's memory to a few hundred kilobytes.
constexpr int MAX_ELEMENTS = 16384;

}  // namespace

PaperDrawing::PaperDrawing(QPainter& painter, const QTransform& xf, double tol) : painter_(painter), path_(xf, tol) {}

PaperDrawing::~PaperDrawing() { pause(); }

void PaperDrawing::flush() {
    if (!path_.path().isEmpty()) painter_.drawPath(path_.path());
    path_.clear();
}

void PaperDrawing::pause() {
    if (!active_) return;
    flush();
    painter_.setWorldTransform(base_);
    painter_.setBrush(brush_);
    active_ = false;
    // Whatever is drawn meanwhile sets its own pen.
    have_key_ = false;
}

void PaperDrawing::add(const Entity& e, const QColor& color, Qt::PenStyle style, const linetypes::Linetype* linetype,
                       bool forced, double width, double dash_px) {
    const Key key{color.rgba(), style, width, style == Qt::CustomDashLine && !forced ? linetype : nullptr, forced};
    if (!have_key_ || !(key == key_)) {
        flush();
        // The path is in grid units: widths and patterns follow.
        const double g = 1.0 / path_.step();
        const QPen pen =
            forced ? QPen(color, width * g, style, Qt::RoundCap, Qt::RoundJoin)
                   : pattern_pen(color, width * g, linetype ? linetype->pattern : std::vector<double>(), dash_px * g);
        painter_.setPen(pen);
        key_ = key;
        have_key_ = true;
    }
    if (!active_) {
        base_ = painter_.worldTransform();
        brush_ = painter_.brush();
        painter_.setWorldTransform(QTransform::fromScale(path_.step(), path_.step()) * base_);
        painter_.setBrush(Qt::NoBrush);
        active_ = true;
    }
    path_.add(e);
    if (path_.elements() >= MAX_ELEMENTS) flush();
}

}  // namespace vm::render_detail
