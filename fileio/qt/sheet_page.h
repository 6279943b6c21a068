// Page painting: one planned sheet (a PageJob, fileio/sheet_layout.h) drawn
// on a painter in sheet painter units: the drawing at the sheet's scale
// through the shared renderer, the position balloons, the frame, the title
// block, the parts list and the notes.
//
// One routine serves the PDF file, the preview and thumbnails of the
// print/PDF dialog and the printer; only the painter's scaling differs.
// GUI thread only: while a page is painted the document's dimensions carry
// the sheet's scale, and nothing else may paint or measure them until it has
// been restored.
#pragma once

#include <QImage>

#include "core/model/sheets.h"
#include "fileio/sheet_layout.h"
#include "render/renderer.h"

class QPainter;

namespace vm {
class Document;
}

namespace vm::sheets {

// How far the sheet's lines may stray from the exact geometry on paper:
// arcs, circles and ellipses are written as Bézier curves and polylines
// simplified within it (the renderer's paper drawing).
inline constexpr double PAPER_TOL_MM = 0.01;

// The render style of a sheet: white paper, pens of the settings' widths on
// paper, texts below 0.8 mm cap height left out, linetype patterns in sheet
// millimetres, paper drawing within PAPER_TOL_MM.
RenderStyle print_style(const SheetSettings& st);

// The drawing-to-painter transform of a planned sheet (sheet painter units).
QTransform page_transform(const PageJob& job);

// Paints the sheet on `p` in sheet painter units. Dimensions are drawn with
// the sheet's dimension scale (1 / plan scale, over their own fixed scale)
// and get the document's scale back afterwards, also when drawing fails; the
// renderer's cache is then emptied so that a renderer shared with the screen
// keeps nothing built at the sheet's scale. `renderer` null: a new one.
// The document is taken non-const for that passing change of its dimensions.
// The drawing is not clipped: an overflowing drawing runs over the frame.
void paint_page(QPainter& p, Document& doc, const PageJob& job, const SheetSettings& st,
                Renderer* renderer = nullptr);

// The sheet as an image `width_px` wide (8 at least), white, height after
// the sheet's proportions.
QImage render_page_image(Document& doc, const PageJob& job, const SheetSettings& st, double width_px,
                         Renderer* renderer = nullptr);

}  // namespace vm::sheets
