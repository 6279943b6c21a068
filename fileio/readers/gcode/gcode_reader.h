// The NC program of a plasma cutter, laser or mill (.nc, .gcode, .tap, .cnc,
// .ngc, .iso) opened as a drawing: the cutting path on "CIĘCIE" (arcs stay
// arcs, full circles become circles, contours polylines with bulges), rapid
// and beam-off moves on the hidden layer "PRZEJAZDY".
//
//   auto [doc, rep] = vm::gcode::import_gcode("detal.nc");
//   rep.summary();  // "Program G-code: wczytano 3 obiektów (okrąg×1, ...)"
//
// The dialect is the common ISO form: modal G0–G3, G90/G91, G90.1/G91.1
// (I/J absolute or incremental), G20/G21 (a unit change converts the words
// after it, also in its own block), G17/G18/G19 (arcs outside XY are read as
// straight lines), beam codes M3/M4/M7 on and M5/M8 off, M2/M30 end, R-word
// arcs, comments in parentheses and after ";", block delete "/". A program
// without any beam code cuts with every G1, G2 and G3 move.
//
// Toolkit-free, no state between calls.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/types.h"
#include "core/model/document.h"
#include "fileio/dxf/bigmem.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/simple_report.h"

namespace vm::gcode {

inline constexpr std::string_view FORMAT = "Program G-code";
inline constexpr std::string_view CUT_LAYER = "CIĘCIE";        // colour 7
inline constexpr std::string_view RAPID_LAYER = "PRZEJAZDY";   // colour 8, hidden
inline constexpr double INCH = 25.4;
inline constexpr int LASER_ON[] = {3, 4, 7};
inline constexpr int LASER_OFF[] = {5, 8};
inline constexpr std::string_view TRAVEL = "przejazd (warstwa PRZEJAZDY, ukryta)";
inline constexpr std::string_view NO_MOVES =
    "brak ruchów G0/G1/G2/G3 z X/Y — to nie jest program G-code albo plik jest pusty";
inline constexpr std::string_view BINARY =
    "plik nie jest tekstem (dane binarne, np. obraz albo archiwum) — to nie jest program G-code";
inline constexpr std::string_view INCH_WARNING = "program w calach (G20) — przeliczono na mm";
inline constexpr std::string_view NO_BEAM_CODES =
    "brak kodów M3/M4/M7 — każdy ruch roboczy G1/G2/G3 potraktowano jako cięcie";
// Followed by the number of arcs and OFF_PLANE_END.
inline constexpr std::string_view OFF_PLANE = "łuki poza płaszczyzną XY (G18/G19): ";
inline constexpr std::string_view OFF_PLANE_END = " — wczytane jako odcinki";
inline constexpr std::string_view NOTHING_CUT = "program nie zawiera ruchów z włączonym laserem (M3/M4/M7)";

struct Move {
    bool arc = false;
    double x0 = 0.0, y0 = 0.0;  // start, mm
    double x1 = 0.0, y1 = 0.0;  // end, mm
    double cx = 0.0, cy = 0.0;  // centre (arcs)
    double sweep = 0.0;         // radians, positive counter-clockwise; ±2π a full circle
    bool cut = false;
    bool rapid = false;         // a G0 move (never an arc)
};

struct Parsed {
    // In huge pages: a program of millions of moves would otherwise spend
    // much of its reading in page faults.
    std::vector<Move, dxf::BigAllocator<Move>> moves;
    bool inches = false;      // G20 was met
    bool beam_codes = false;  // any beam code, on or off
    int off_plane_arcs = 0;   // arcs met outside the XY plane
    // The rounding step (mm) of the coordinates: a unit of the last digit of
    // the finest X, Y, I, J or R word, at most 0.01; 0 without such words.
    double step = 0.0;
};

// The moves of a program text (Latin-1). Pure.
Parsed parse_gcode_text(std::string_view text);

// The centre of an arc given by its radius word r from (x0, y0) to (x1, y1),
// clockwise or not; a negative r takes the longer arc, one too small for the
// chord a half circle. None for a chord shorter than 1e-9.
std::optional<Pt> r_center(double x0, double y0, double x1, double y1, double r, bool cw);

struct Imported {
    std::unique_ptr<Document> doc;
    readers::SimpleReport report;
};

// A program file as a drawing; readers::ReaderError when it cannot be read
// or holds no move (NO_MOVES).
Imported import_gcode(const std::string& path);
Imported import_gcode_bytes(std::string_view bytes, const std::string& path);

}  // namespace vm::gcode
