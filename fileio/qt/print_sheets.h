// Printing: planned sheets on a Qt printer in one job, each sheet on its own
// paper (as planned by plan_print, fileio/sheet_layout_print.h) at true
// scale, placed so that its frame clears the printer's margins, painted by
// the common page painting. A reduced sheet shows the reduced scale and the
// sheet-to-paper format in its title block; dimension values stay those of
// the drawing.
#pragma once

#include <vector>

#include <QPageLayout>
#include <QPageSize>

#include "core/model/sheets.h"
#include "core/services/errors.h"
#include "fileio/sheet_layout_print.h"
#include "render/renderer.h"

class QPrinter;

namespace vm {
class Document;
}

namespace vm::sheets {

// An error of printing; what() is the Polish message for the user.
class PrintError : public UserError {
public:
    using UserError::UserError;
};

// Qt's standard page size of an A format (within PAPER_TOL, either
// orientation), which every printer driver knows; any other size a custom
// one of short x long millimetres, matched exactly.
QPageSize page_size_for(double w, double h);

// The page layout of a printed sheet: its paper, landscape when the paper is
// wider than high, no margins, millimetres.
QPageLayout print_layout(const PrintSheet& ps);

// The printer's unprintable margins in millimetres (left, top, right,
// bottom) from its current page layout; zeros when they cannot be read.
Margins printer_margins(const QPrinter& printer);

// Prints the sheets in one job and returns them with their placement notes.
// The printer is switched to full-page mode; a printer without a document
// name gets the common field "nazwa" or "Vellomar". Raises a PrintError for
// an empty list or when the printer cannot begin (unavailable or
// cancelled). Failures while painting propagate after the painter state is
// restored and the painter ended. `renderer` null: one new renderer.
std::vector<PrintSheet> print_sheets(Document& doc, QPrinter& printer, const SheetSettings& st,
                                     std::vector<PrintSheet> sheets, Renderer* renderer = nullptr);

}  // namespace vm::sheets
