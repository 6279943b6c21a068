// Inside the renderer: paper drawing (RenderStyle::paper_tol), the full
// drawing of PDF sheets and the printer. Lines, arcs, circles, ellipses and
// polylines go out as paper outlines (render/paper_path.h): curves where the
// geometry is curved, simplified straight runs, whole-number coordinates on
// a fine grid. Entities that follow one another with the same pen are
// gathered into one path, so a PDF gets one stroke operator per run of
// entities instead of one per entity; their order is kept, and so is the
// order against texts, dimensions, points and hatches, before which the
// gathered path is drawn.
#pragma once

#include <QBrush>
#include <QPen>
#include <QTransform>

#include "core/model/linetypes.h"
#include "render/paper_path.h"
#include "render/renderer.h"

class QPainter;

namespace vm::render_detail {

class PaperDrawing {
public:
    PaperDrawing(QPainter& painter, const QTransform& xf, double tol);
    // Draws what is gathered and gives the painter back its transform.
    ~PaperDrawing();
    PaperDrawing(const PaperDrawing&) = delete;
    PaperDrawing& operator=(const PaperDrawing&) = delete;

    // Adds one entity of ordinary geometry with its pen: the colour, the
    // pen style (CustomDashLine with `linetype`'s pattern, or an override's
    // style when `forced`) and the width in painter units.
    void add(const Entity& e, const QColor& color, Qt::PenStyle style, const linetypes::Linetype* linetype, bool forced,
             double width, double dash_px);
    // Draws what is gathered and gives the painter back its transform and
    // brush, before anything else is drawn.
    void pause();

private:
    void flush();

    struct Key {
        QRgb rgba = 0;
        Qt::PenStyle style = Qt::SolidLine;
        double width = 0.0;
        const linetypes::Linetype* linetype = nullptr;
        bool forced = false;
        friend bool operator==(const Key&, const Key&) = default;
    };

    QPainter& painter_;
    paper::PaperPath path_;
    QTransform base_;
    QBrush brush_;
    bool active_ = false;
    bool have_key_ = false;
    Key key_;
};

}  // namespace vm::render_detail
