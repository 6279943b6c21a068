// PDF writing: planned sheets as a vector PDF, one page per sheet, each page
// with its own paper size and orientation, painted by paint_page at 1/1200
// inch.
//
// The PDF is made in memory and written through the program's safe-save
// routine (core/services/backup.h), which puts it in the target's place only when it
// is complete on the disk: a failure (target locked by a viewer, folder not
// writable, full disk, an error while painting, a kill) leaves an existing
// file as it was and is raised as a PdfWriteError naming the path; a
// read-only target is refused with the routine's own message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QPageLayout>

#include "core/model/sheets.h"
#include "core/services/errors.h"
#include "render/renderer.h"

namespace vm {
class Document;
}

namespace vm::sheets {

// An error of PDF writing; what() is the Polish message for the user.
class PdfWriteError : public UserError {
public:
    using UserError::UserError;
};

inline constexpr std::string_view PDF_CREATOR = "Vellomar — Halvern";
inline constexpr std::string_view NO_SHEETS_MESSAGE =
    "Brak arkuszy do zapisania (pusty rysunek albo wszystkie arkusze odznaczone).";

// The message of a PDF that could not be written to `path`.
std::string pdf_write_message(const std::string& path);

// A page of exactly the plan's size in millimetres (a landscape sheet gives a
// page wider than high), portrait layout, no margins.
QPageLayout pdf_page_layout(const SheetPlan& plan);

// Writes the enabled pages that have something to draw (no pages: the whole
// visible drawing) and returns their plans in page order. Raises a
// PdfWriteError with NO_SHEETS_MESSAGE, before anything is written, when no
// such page is left, and with pdf_write_message when the file cannot be
// written. The PDF title is the common field "nazwa", else the file's name.
// `renderer` null: one new renderer serves all pages.
std::vector<SheetPlan> export_pdf_pages(Document& doc, const std::string& path, const SheetSettings& st,
                                        const std::vector<PdfPage>& pages = {}, Renderer* renderer = nullptr);

// A one-page PDF of the whole visible drawing; its plan.
SheetPlan export_pdf(Document& doc, const std::string& path, const SheetSettings& st,
                     Renderer* renderer = nullptr);

}  // namespace vm::sheets
