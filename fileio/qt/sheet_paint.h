// The furniture of every output sheet, painted with Qt: the ISO 5457 frame
// with centring marks, the title block, the parts list standing on it, the
// notes above and the numbered position balloons. All black.
//
// Everything is painted in sheet painter units (PX_MM per sheet millimetre,
// origin at the sheet's top-left corner, y down). The PDF writer works at
// that resolution; previews, thumbnails and printers scale the painter
// beforehand, so nothing here depends on the device. Where things go is
// decided in fileio/sheet_layout.h.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QPointF>

#include "core/model/sheets.h"
#include "fileio/sheet_layout.h"

class QPainter;

namespace vm::sheets {

// Saves the painter's state and restores it when it goes, also when painting
// throws: each drawing step, and each printed sheet, leaves the caller's pen,
// brush, font and transform as they were.
class PainterStateGuard {
public:
    explicit PainterStateGuard(QPainter& p);
    ~PainterStateGuard();
    PainterStateGuard(const PainterStateGuard&) = delete;
    PainterStateGuard& operator=(const PainterStateGuard&) = delete;

private:
    QPainter& p_;
};

// Sheet millimetres to painter units.
inline double mm(double v) { return v * PX_MM; }

// The furniture font: `family` (with the symbol fallback) at the pixel size
// of a cap height of `h_mm` (font_px).
QFont sheet_font(std::string_view family, double h_mm, bool bold = false);

// Frame (0.7 mm) and the four centring marks (0.5 mm) of the plan's sheet.
void draw_frame(QPainter& p, const SheetPlan& plan, const SheetSettings& st);

// The title block with its nine cells, then the parts list of `bom` on its
// top edge, then the notes ("uwagi") above the list. `fields` absent means
// the settings' own fields.
void draw_title_block(QPainter& p, const SheetPlan& plan, const SheetSettings& st,
                      const std::vector<BomRow>& bom = {},
                      const std::map<std::string, std::string>* fields = nullptr);

// The parts list standing on the line y = y0 (sheet mm) from x = x0: the
// bold header directly on the line, the rows upwards in list order. Returns
// its height in mm; 0 and nothing drawn without rows.
double draw_bom(QPainter& p, double x0, double y0, const std::vector<BomRow>& rows, const SheetSettings& st);

// A position balloon around the painter point `c` (already mapped from
// drawing coordinates): a white circle of 7 mm with the number centred.
void draw_balloon(QPainter& p, QPointF c, int num, const SheetSettings& st);

}  // namespace vm::sheets
