// SVG drawings opened as a drawing: the parsed elements (svg_parse.h) become
// entities in millimetres with the y axis turned upwards. Straight pieces and
// circular arcs stay exact (through the path builder: lines, arcs, circles,
// polylines with bulges), ellipse elements become ellipses, Bézier curves and
// elliptic arcs become straight pieces within BEZIER_TOL_MM. A shape's stroke
// colour (else its fill colour) chooses its layer "KOLOR RRGGBB"; texts go to
// layer "TEKST"; images are counted as skipped.
//
//   auto [doc, rep] = vm::svg::import_svg_tree(root, "logo.svg");
//   rep.summary();  // "SVG: wczytano 3 obiektów (okrąg×1, polilinia×1, tekst×1)"
//
// The XML itself is read in fileio/qt/svg/svg_reader.h (by the fast reader
// of svg_xml.h, or the toolkit's for the files it declines), which installs
// `import_svg` into the import dispatch; everything after the XML tree is
// here, toolkit-free, with no state between calls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "fileio/readers/simple_report.h"
#include "fileio/readers/svg/svg_parse.h"

namespace vm::svg {

inline constexpr double PX_MM = 0.26458333333333334;  // 25.4 / 96: mm per user unit at 96 ppi
inline constexpr double BEZIER_TOL_MM = 0.01;
inline constexpr std::string_view FORMAT = "SVG";
inline constexpr std::string_view TEXT_LAYER = "TEKST";
inline constexpr std::string_view SKIP_IMAGE = "obraz w SVG";
inline constexpr std::string_view NO_GEOMETRY = "brak widocznej geometrii w pliku SVG";
inline constexpr std::string_view PATH_CUT_NOTE = "ścieżki dłuższe niż 1 000 000 odcinków obcięte";
// A curve larger than BEZIER_TOL_MM / CURVE_REL_TOL (10 m) flattens within
// this fraction of its size instead: a curve scaled up to an absurd size
// would otherwise take 2^18 pieces and a few of them could keep the reader
// busy for minutes.
inline constexpr double CURVE_REL_TOL = 1e-6;

struct Imported {
    std::unique_ptr<Document> doc;
    readers::SimpleReport report;
};

// Millimetres per user unit: PX_MM, or for a root width written in mm, cm,
// in, pt or pc the reciprocal of the parser's user units per millimetre.
double mm_per_unit(const SvgScene& scene);
// Distance of p from the chord a–b (from a when they meet).
double dist_to_chord(Pt p, Pt a, Pt b);
// The points after the segment's start, in user units: intervals halved
// while deeper than 2 is not reached or a midpoint or quarter point lies
// farther than `tol` from the chord, down to depth 18.
std::vector<Pt> flatten_bezier(const Segment& s, double tol);

Imported import_svg_tree(const SvgNode& root, const std::string& path);

}  // namespace vm::svg
