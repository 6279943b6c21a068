// A laser cutting program in the LCC format (.lcc) opened as a drawing:
// only the cutting path (beam on from M04/M14 to M05/M15) reaches the
// drawing, on "CIĘCIE"; travel moves are left out and counted.
//
//   auto [doc, rep] = vm::lcc::import_lcc("detal.lcc");
//   rep.summary();  // "Program cięcia lasera: wczytano 2 obiektów (...); pominięto: przejazd bez cięcia×3"
//
// Only the program proper is read: from the first block numbered N1000 or
// higher up to G98. Tokens are case-sensitive and written without
// separators (N1010G1X10Y5M04); coordinates and arc centres are absolute
// millimetres. An arc missing a centre coordinate gets it so that the
// centre lies equally far from both ends, an arc with none reuses the last
// arc's centre (or takes the chord's midpoint). A line with a number token
// that is no decimal number is left out whole and counted; a warning names
// the first such token and its line. A program of nothing else fails with
// that text.
//
// Toolkit-free, no state between calls.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/types.h"
#include "core/model/document.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/simple_report.h"

namespace vm::lcc {

inline constexpr std::string_view FORMAT = "Program cięcia lasera";
inline constexpr std::string_view CUT_LAYER = "CIĘCIE";  // colour 7
inline constexpr long long PROGRAM_START = 1000;         // first block number of the program
inline constexpr std::string_view TRAVEL = "przejazd bez cięcia";
inline constexpr std::string_view NO_MOVES =
    "brak programu cięcia (blok N1000 … G98) — to nie jest program cięcia lasera albo plik jest pusty";
inline constexpr std::string_view NOTHING_CUT = "program nie zawiera ruchów z włączonym laserem (M04/M14)";
inline constexpr std::string_view BAD_LINE = "wiersz z nieprawidłową liczbą";

struct Move {
    bool arc = false;
    double x0 = 0.0, y0 = 0.0;
    double x1 = 0.0, y1 = 0.0;
    double cx = 0.0, cy = 0.0;
    double sweep = 0.0;  // radians, positive counter-clockwise; ±2π a full circle
    bool cut = false;
};

// Lines of the program left out for a number token that is no decimal
// number ("X1.2.3", "I."), and the first such token with its line (from 1).
struct BadNumbers {
    long long lines = 0;
    std::string first_token;
    long long first_line = 0;
};
// "nieprawidłowa liczba „X1.2.3” w wierszu 3"
std::string bad_number_text(const BadNumbers& bad);

// The moves of a program text (Latin-1). Pure; a line with a number token
// that is no decimal number is left out and counted in `bad` when given.
std::vector<Move> parse_lcc_text(std::string_view text, BadNumbers* bad = nullptr);

// The missing coordinate of an arc's centre from (x, y) to (nx, ny), so that
// it lies equally far from both ends; the chord's midpoint when the chord
// gives no answer.
double cx_from_cy(double x, double y, double nx, double ny, double cy);
double cy_from_cx(double x, double y, double nx, double ny, double cx);
Pt bisector_center(double x, double y, double nx, double ny);

struct Imported {
    std::unique_ptr<Document> doc;
    readers::SimpleReport report;
};

// A program file as a drawing; readers::ReaderError when it cannot be read
// or holds no move (NO_MOVES, or the first bad number's text when lines
// were left out for one).
Imported import_lcc(const std::string& path);
Imported import_lcc_bytes(std::string_view bytes, const std::string& path);

}  // namespace vm::lcc
