#include "gui/panels/library/render_thumb.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/model/document.h"
#include "render/renderer.h"

namespace vm::panels {

QTransform thumb_transform(const Box& box, int w, int h) {
    const double m = THUMB_MARGIN;
    const double bw = std::max(box.xmax - box.xmin, 1e-6);
    const double bh = std::max(box.ymax - box.ymin, 1e-6);
    const double s = std::min((w - 2 * m) / bw, (h - 2 * m) / bh);
    const double tx = m + (w - 2 * m - bw * s) / 2 - box.xmin * s;
    const double ty = h - m - (h - 2 * m - bh * s) / 2 + box.ymin * s;
    return QTransform(s, 0, 0, -s, tx, ty);
}

QImage render_thumb(const library::Part& entities, int w, int h, Renderer* renderer, bool mark_origin, Pt mark) {
    QImage img(2 * w, 2 * h, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2.0);
    img.fill(QColor(0xFF, 0xFF, 0xFF));
    std::optional<Box> box = library::bbox_of(entities);
    if (!box) return img;
    if (mark_origin) {
        box->xmin = std::min(box->xmin, mark.x);
        box->ymin = std::min(box->ymin, mark.y);
        box->xmax = std::max(box->xmax, mark.x);
        box->ymax = std::max(box->ymax, mark.y);
    }
    const QTransform xf = thumb_transform(*box, w, h);

    std::unique_ptr<Renderer> own;
    if (!renderer) {
        own = std::make_unique<Renderer>();
        renderer = own.get();
    }
    // The part has no layers of its own: an empty drawing answers "by
    // layer" the same way for every picture.
    const Document empty;
    RenderStyle style;
    style.bg = QColor(0xFF, 0xFF, 0xFF);
    style.pen_px = 1.0;
    style.dim_pen_px = 0.8;
    style.dark_bg = false;
    DrawOverrides ov;
    ov.color = QColor::fromRgba(THUMB_INK);
    ov.width_px = 1.3;

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    renderer->draw(p, &empty, entities, xf, style, ov);
    if (mark_origin) {
        const QPointF o = xf.map(QPointF(mark.x, mark.y));
        const double ox = std::round(o.x());
        const double oy = std::round(o.y());
        p.setPen(QPen(QColor::fromRgba(THUMB_CROSS_COLOR), 1.6));
        p.drawLine(QPointF(ox - THUMB_CROSS, oy), QPointF(ox + THUMB_CROSS, oy));
        p.drawLine(QPointF(ox, oy - THUMB_CROSS), QPointF(ox, oy + THUMB_CROSS));
    }
    p.end();
    return img;
}

}  // namespace vm::panels
