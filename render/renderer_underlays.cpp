/*
 * Draws each visible underlay inside its own save and restore, so pen, opacity and transform do
 * not leak into the next. The callback supplies the image; a null image, or no callback, leads to
 * the dashed outline and label instead.
 */
#include "render/renderer_underlays.h"

#include <algorithm>

#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QTransform>

#include "render/image_file.h"
#include "render/renderer.h"

namespace vm {

namespace {
const QColor MISSING_COLOR(200, 80, 60);
}

QImage read_underlay_image(const std::string& path) { return read_image_file(QString::fromStdString(path)); }

void paint_underlays(QPainter& painter, const std::vector<Underlay>& underlays, const QTransform& xf,
                     const UnderlayImageFn& image_of) {
    const double scale = transform_scale(xf);
    for (const Underlay& u : underlays) {
        if (!u.visible) continue;
        const QImage image = image_of ? image_of(u.path) : QImage();
        painter.save();
        if (image.isNull()) {
            const auto cs = u.corners();
            QPolygonF outline;
            for (const Pt& c : cs) outline.append(xf.map(QPointF(c.x, c.y)));
            // drawPolyline() does not close the figure, so the first corner is repeated.
            outline.append(outline.front());
            painter.setPen(QPen(MISSING_COLOR, 1.0, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(outline);
            painter.drawText(outline[3] + QPointF(4.0, 14.0),
                             QStringLiteral("Brak obrazu: ") + QString::fromStdString(u.path));
        } else {
            const double k = u.mm_per_px();
            // Image rows run down while the drawing's y runs up: with k = 0.5 and a height of 50,
            // row 20 lands at y = 40 before rotation.
            QTransform to_world(k, 0.0, 0.0, -k, 0.0, u.height());
            to_world *= QTransform().rotate(u.rotation);
            to_world *= QTransform::fromTranslate(u.x, u.y);
            // Qt applies the left factor first; the painter's own transform comes last because
            // setTransform() replaces it.
            painter.setTransform(to_world * xf * painter.transform());
            painter.setOpacity(std::clamp(u.opacity, 0.05, 1.0));
            painter.setRenderHint(QPainter::SmoothPixmapTransform, scale * k < 2.0);
            painter.drawImage(QPointF(0.0, 0.0), image);
        }
        painter.restore();
    }
}

}  // namespace vm
