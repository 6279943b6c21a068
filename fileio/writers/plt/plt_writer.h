// The drawing's cutting geometry as an HP-GL file for cutting plotters.
//
//   auto r = vm::plt::export_hpgl(doc, "detal.plt");
//   // r.objects, r.pens (layer -> pen), r.skipped, r.size_mm
//
// Circles and arcs stay exact arcs (AA), every layer draws with its own pen,
// and a layer named like the HPGL reader's pen layers ("PIÓRO 3", any letter
// case) keeps its number, so a PLT file read and written again keeps its
// pens. Only cutting geometry goes in: lines, circles, arcs, polylines,
// ellipses and laser texts of visible layers; dimensions, texts, points,
// hatches and axis lines are counted as skipped, and so is a laser text
// whose letter contours cannot be made.
//
// The file: plotter units of 0.025 mm (halves to even), absolute
// coordinates, commands packed into lines of at most 78 characters (never
// split), every line ended by CR LF, plain ASCII:
//
//   IN;SP1;PU800,400;PD;AA400,400,360;SP3;PU0,0;PD800,0;PU;SP0;IN;
//
// Toolkit-free; the whole file goes to the safe save in one call.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/document.h"
#include "core/services/backup.h"

namespace vm::plt {

inline constexpr int UNITS_PER_MM = 40;
// Longest line of the file, CR LF not counted.
inline constexpr std::size_t LINE_CHARS = 78;
inline constexpr std::string_view PEN_LAYER = "PIÓRO";  // a blank and the pen number follow

using PenMap = std::vector<std::pair<std::string, int>>;  // layer -> pen, in the layers' order

struct Result {
    int objects = 0;                      // entities written
    PenMap pens;                          // every layer written
    int skipped = 0;                      // visible entities left out
    std::pair<double, double> size_mm{};  // width, height of what was chosen; (0, 0) for nothing
    // Entities left out because their numbers cannot be plotter units (not
    // numbers, or past any plotter's reach), each named: "nie zapisano
    // obiektu Okrąg nr 2: współrzędne poza zakresem pliku PLT". They count in
    // `skipped` too.
    std::vector<std::string> warnings;
};

// The pen number of a pen layer ("PIÓRO n" in any letter case, n above 0).
std::optional<int> pen_of_layer(std::string_view name);

// Pens for the layers in their order: pen layers keep their number, then
// every other layer takes the smallest number no layer has yet. The
// document is not consulted.
PenMap pen_map(const Document& doc, const std::vector<std::string>& layers);

// The whole file and what it holds.
struct Written {
    std::string bytes;
    Result result;
};
Written to_hpgl(const Document& doc);

// Writes the file at `path` through the safe save; a file that cannot be
// written is a UserError naming it. With `expect`, path must still be that
// file right before it is replaced (backup::SaveOptions::expect).
Result export_hpgl(const Document& doc, const std::string& path,
                   const std::optional<backup::ExpectedTarget>& expect = std::nullopt);

}  // namespace vm::plt
