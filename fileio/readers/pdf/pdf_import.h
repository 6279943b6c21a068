// PDF and Illustrator files (.pdf, .ai) opened as a drawing. A PDF holds no
// CAD objects, only paths painted on pages, so every page's content stream
// is interpreted (page placement, `cm`, the q/Q stack, nested forms with
// their own matrix) and each painted path becomes entities:
//   - stroked paths of straight segments only are pooled per page, layer and
//     line width and handed to arc rebuilding (pdf_rebuild.h), because
//     virtual printers write every arc as dozens of short strokes;
//   - a Bézier curve that is a circular arc becomes an exact arc, a closed
//     path of such arcs a circle, a closed Bézier ellipse an ellipse
//     (pdf_curves.h); other curves become polylines within 0.01 mm;
//   - texts, images and shadings are counted as skipped.
// Points become millimetres (a drawing printed at 1:1 has its true size);
// pages lie side by side from the left, 20 mm apart, each turned as its
// /Rotate says. The stroke colour (the fill colour of fill-only paints)
// chooses the layer: "0" for black, else "KOLOR RRGGBB"; white fill-only
// paints are background and skipped.
//
//   auto [doc, rep] = vm::pdf::import_pdf("rysunek.pdf");
//   rep.summary();  // "PDF: wczytano 3 obiektów (okrąg×2, linia×1); UWAGA: …"
//
// The file is opened through pdf_file.h. A file that cannot be read is a
// PdfError with its Polish message. A form already being drawn is not drawn
// again inside itself, and one file runs at most MAX_OPERATIONS operations
// and flattens at most MAX_CURVE_POINTS points, so a small file cannot make
// the program (or the file browser's thumbnail workers) hang. Toolkit-free,
// no state between calls.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/document.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/simple_report.h"

namespace vm::pdf {

inline constexpr double PT_MM = 25.4 / 72.0;  // millimetres per PDF point
inline constexpr double PAGE_GAP_MM = 20.0;   // between pages laid side by side
inline constexpr int MAX_FORM_DEPTH = 12;     // deepest nesting of forms read
// Budgets of one file: operations interpreted (forms' operations counted
// each time they run) and points made by flattening curves.
inline constexpr std::size_t MAX_OPERATIONS = 3'000'000;
inline constexpr std::size_t MAX_CURVE_POINTS = 250'000;

inline constexpr std::string_view FORMAT = "PDF";

inline constexpr std::string_view OLD_AI =
    "Ten plik .ai jest zapisany w starym formacie Illustratora (bez zgodności z PDF).\n"
    "W Illustratorze: Zapisz jako → Illustrator, zaznacz „Utwórz plik zgodny z PDF”, albo zapisz jako PDF lub SVG.";
inline constexpr std::string_view NOT_PDF = "To nie jest plik PDF (brak nagłówka %PDF).";
inline constexpr std::string_view PASSWORD = "PDF jest zabezpieczony hasłem — poproś o wersję bez hasła.";
inline constexpr std::string_view UNREADABLE_PREFIX = "Nie da się odczytać tego PDF (";  // the library's text, ")."
inline constexpr std::string_view NO_PAGES = "PDF nie ma żadnej strony.";
inline constexpr std::string_view ONLY_IMAGE =
    "W tym PDF nie ma linii — jest tylko obraz (skan albo zdjęcie).\n"
    "Otwórz go jako podkład: zapisz stronę jako PNG/JPG i otwórz obraz w Vellomar, potem PK (kalibracja) i obrysuj.";
inline constexpr std::string_view NO_VECTORS = "W tym PDF nie ma rysunku wektorowego (linii ani łuków) do wczytania.";

inline constexpr std::string_view SCALE_NOTE =
    "PDF nie zapisuje skali — rysunek 1:1 ma prawdziwe wymiary; rysunek w innej skali: Ctrl+A, SK, punkt bazowy, "
    "potem prawdziwa/zmierzona długość (np. 500/125)";
inline constexpr std::string_view TEXT_NOTE = "teksty z PDF pominięte (wymiary i opisy trzeba dopisać)";
inline constexpr std::string_view SELF_FORM_NOTE =
    "obiekt PDF rysujący sam siebie pominięty przy powtórnym wywołaniu (zapętlony plik)";
inline constexpr std::string_view REBUILT_NOTE =
    "PDF bez tablicy odsyłaczy i zakończenia (plik urwany?) — odczytany z samych obiektów";
inline constexpr std::string_view BUDGET_NOTE =
    "PDF zbyt złożony — wczytano tylko początek rysunku (limit operacji)";

// The report of the PDF reader: fmt "PDF" and three counters of its own.
struct PdfReport : readers::SimpleReport {
    PdfReport() { fmt = std::string(FORMAT); }
    int curves = 0;   // Bézier curves flattened to polylines
    int filled = 0;   // fill operators met
    int rebuilt = 0;  // arcs and circles rebuilt from segments
};

// An error of this reader; its text is the complete message for the user.
struct PdfError : readers::ReaderError {
    using readers::ReaderError::ReaderError;
};

struct Imported {
    std::unique_ptr<Document> doc;
    PdfReport report;
};

Imported import_pdf(const std::string& path);
// The bytes of a file already read; `path` becomes the drawing's path and
// decides the message for a file without "%PDF" (".ai" or not).
Imported import_pdf_bytes(std::string_view bytes, const std::string& path);

// The bytes of a file cut off after its objects (no cross-reference table,
// no trailer) with a trailer naming its last catalog ("N G obj << /Type
// /Catalog ..."), from which the library rebuilds the rest; none when no
// catalog is found.
std::optional<std::string> with_trailer(std::string_view bytes);

// a, b, c, d, e, f as in PDF: (x, y) → (a·x + c·y + e, b·x + d·y + f).
using Matrix = std::array<double, 6>;
// m1 first, then m2.
Matrix mul(const Matrix& m1, const Matrix& m2);

// The matrix from a page's content to drawing millimetres with the page put
// at `x_off`, and the page's width in millimetres.
std::pair<Matrix, double> page_matrix(const std::array<double, 4>& media, double user_unit, long long rotate,
                                      double x_off);

// "0" for black, else "KOLOR RRGGBB" (components 0..1, each × 255 rounded
// half to even and clamped).
std::string layer_for(const std::array<double, 3>& rgb);

}  // namespace vm::pdf
