// HP-GL and HP-GL/2 plotter files (.plt, .hpgl, .hpg, .hgl) opened as a
// drawing: the pen's movements become entities with exact arcs through the
// path builder (connected pen-down movements one polyline, line, arc or
// circle), CI a circle, EA/ER/RA/RR a rectangle, labels texts; each pen draws
// on its own layer "PIÓRO n", which the PLT writer maps back to pen n.
//
//   auto [doc, rep] = vm::hpgl::import_hpgl("plan.plt");
//   rep.summary();  // "HPGL: wczytano 2 obiektów (polilinia×1, okrąg×1)"
//
// Printer-language escapes are stripped first; commands that do not draw
// are passed over (KNOWN_IGNORED), unknown ones counted as skipped
// ("polecenie XY"). Labels end at ETX or at the terminator set with DT.
// Coordinates are plotter units of 0.025 mm, or user units mapped through
// SC onto IP's P1–P2; RO turns the drawing by a quarter turn.
//
// A file's budget (readers/budget.h) bounds what it may cost: a label is cut
// at 1 MiB, points beyond the drawing's range are refused, the reading stops
// with a warning once the vertices or entities are spent.
//
// Toolkit-free, no state between calls.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/simple_report.h"

namespace vm::hpgl {

inline constexpr double PU_MM = 0.025;  // one plotter unit
inline constexpr std::string_view FORMAT = "HPGL";
inline constexpr std::string_view PEN_LAYER = "PIÓRO ";  // followed by the pen number
inline constexpr std::string_view SKIP_COMMAND = "polecenie ";  // followed by the command
inline constexpr std::string_view NOT_HPGL = "to nie wygląda na plik HPGL/PLT (brak poleceń IN / PU / PD)";
inline constexpr std::string_view NO_DRAWING = "plik nie zawiera rysowanych ruchów (PD)";
// How far into the file (after the escapes) a plotter command must show.
inline constexpr std::size_t SNIFF_CHARS = 4096;
// A drawing whose lower-left corner lies farther than this from the origin
// on either axis is moved to the origin (mm).
inline constexpr double FAR_OUT_MM = 100000.0;

// Commands passed over without a count.
inline constexpr std::array<std::string_view, 48> KNOWN_IGNORED{
    "VS", "FS", "LT", "WU", "PW", "NP", "PC", "CR", "SS", "SA", "SD", "AD", "CS", "CA", "DT", "BP",
    "PS", "MC", "PP", "TR", "QL", "FT", "PT", "LA", "UL", "IW", "PG", "RP", "EC", "OI", "OS", "OE",
    "AS", "EP", "FP", "PM", "CO", "WG", "EW", "KY", "LO", "MG", "DV", "ES", "CP", "SM", "SL", "IR"};

struct Imported {
    std::unique_ptr<Document> doc;
    readers::SimpleReport report;
};

// Reads a file; a file that cannot be read or is not HP-GL is a
// readers::ReaderError with its Polish message.
Imported import_hpgl(const std::string& path);
// The same for the bytes of a file already read; `path` becomes the
// drawing's file path.
Imported import_hpgl_bytes(std::string_view bytes, const std::string& path);

// The bytes as Latin-1 text with printer-language escapes replaced by ";":
// ESC%<n>A/B, ESC E, ESC &|*|(|) ... up to a capital or "@", and any other
// ESC with the character after it.
std::string strip_escapes(std::string_view bytes);

// One step of an encoded polyline (PE): a pen selection or a pair.
struct PeStep {
    bool is_pen = false;
    double pen = 0.0;     // the value selected (a pen selection)
    double x = 0.0;       // a pair, fraction bits applied
    double y = 0.0;
    bool up = false;      // the pair moves with the pen up
    bool absolute = false;
};
// Decodes PE data (up to, not including, its ";").
std::vector<PeStep> decode_pe(std::string_view data);
// The same, step by step as decoded, until `fn` answers false (a long run
// is never held whole).
void decode_pe_each(std::string_view data, const std::function<bool(const PeStep&)>& fn);

}  // namespace vm::hpgl
