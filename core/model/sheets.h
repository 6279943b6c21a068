// The sheet planner: on which technical sheet (paper format A4..A0,
// orientation, ISO scale) a drawing of given bounds is put, plus the records
// that describe a sheet job.
//
// Plain arithmetic, no toolkit and no document: the document's automatic
// dimension scale, the detail layout, page planning and the print/PDF dialog
// all call it.
//
// Two coordinate systems meet here: drawing millimetres (y up) and sheet
// millimetres from the sheet's top-left corner (y down). A sheet scale s is
// paper millimetres per drawing millimetre (1:5 is 0.2); the dimension scale
// used on that sheet is k = 1 / s.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/types.h"
#include "core/model/keys.h"

namespace vm::sheets {

// A paper format with its portrait size in millimetres.
struct Paper {
    std::string_view name;
    double width = 0.0;
    double height = 0.0;
};

// Formats smallest first; their place in this list is the format order used
// everywhere (a later format is a larger sheet).
inline constexpr std::array<Paper, 5> PAPER{{
    {"A4", 210.0, 297.0},
    {"A3", 297.0, 420.0},
    {"A2", 420.0, 594.0},
    {"A1", 594.0, 841.0},
    {"A0", 841.0, 1189.0},
}};

// The twelve sheet scales, largest first: 10:1 down to 1:500.
inline constexpr std::array<double, 12> ISO_SCALES{10.0, 5.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002};

inline constexpr double M_LEFT = 20.0;      // frame margin on the filing edge (ISO 5457)
inline constexpr double M_OTHER = 10.0;     // frame margin at the top, right and bottom
inline constexpr double TB_W = 180.0;       // title block, bottom right corner of the frame
inline constexpr double TB_H = 36.0;
inline constexpr double TB_GAP = 4.0;       // free band between drawing area and title block
inline constexpr double DIM_MARGIN = 18.0;  // room for dimensions on every side of the drawing
inline constexpr double BOM_ROW = 6.0;      // one parts-list row (the header counts as one)

// The format named `name`, or nullptr when it is not one of PAPER.
const Paper* find_paper(std::string_view name);
// Place of the format in PAPER (0 = A4), or -1 when it is not one of them.
int paper_index(std::string_view name);

// How a sheet is laid: the planner's choice, or portrait or landscape.
enum class Orientation { Auto, Portrait, Landscape };
inline constexpr std::array<KeyRow<Orientation>, 3> ORIENTATIONS{{
    {Orientation::Auto, "AUTO"},
    {Orientation::Portrait, "P"},
    {Orientation::Landscape, "L"},
}};
constexpr const auto& key_table(Orientation) { return ORIENTATIONS; }

// The orientation of a stored code: "AUTO", "P", and landscape for "L" and
// for any other code, since a sheet is laid portrait only when asked to.
Orientation orientation_from_code(std::string_view code);

// A sheet's format as chosen: automatic (the planner takes the smallest
// paper the drawing fits on) or a paper by name. The names are an open list
// kept as given: a name that is none of PAPER (a stale or mistyped setting)
// plans as automatic, so that such a setting still gives a sheet.
struct SheetFormat {
    std::optional<std::string> paper;  // none = automatic
    friend bool operator==(const SheetFormat&, const SheetFormat&) = default;
};

// The stored key of the automatic format.
inline constexpr std::string_view AUTO_FORMAT = "AUTO";
// "AUTO" or the paper's name.
std::string format_key(const SheetFormat& f);
// "AUTO" is the automatic format; any other text names a paper.
SheetFormat format_from_key(std::string_view key);

// x, y, width, height in sheet millimetres.
struct Rect {
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The settings common to all sheets of a job. Each caller builds its own.
struct SheetSettings {
    SheetFormat fmt;                   // automatic unless a paper is named
    Orientation orientation = Orientation::Auto;
    std::optional<double> scale;       // fixed sheet scale; absent or 0 = automatic
    double min_auto_scale = 0.05;      // smallest automatic scale before a larger format is taken
    double line_mm = 0.5;              // pen width of the drawing's lines on paper
    double dim_line_mm = 0.25;         // pen width of dimensions on paper
    bool monochrome = true;
    std::string font_family = "Arial";
    std::map<std::string, std::string> fields;  // title-block values by key
    friend bool operator==(const SheetSettings&, const SheetSettings&) = default;
};

// The chosen sheet.
struct SheetPlan {
    std::string fmt;      // PAPER name
    double width = 0.0;   // as laid: a landscape sheet has its long side as width
    double height = 0.0;
    double scale = 1.0;   // sheet scale
    Rect area;            // drawing area in sheet coordinates
    friend bool operator==(const SheetPlan&, const SheetPlan&) = default;
};

// How the plan's sheet is laid: landscape when wider than high.
inline Orientation plan_orientation(const SheetPlan& p) {
    return p.width > p.height ? Orientation::Landscape : Orientation::Portrait;
}

// One parts-list row.
struct BomRow {
    int pos = 0;
    std::string name;
    int qty = 0;
    friend bool operator==(const BomRow&, const BomRow&) = default;
};

// A position balloon pointing at a place of the drawing (drawing mm).
struct Balloon {
    int pos = 0;
    Pt at;
    friend bool operator==(const Balloon&, const Balloon&) = default;
};

// One output sheet. A page with nothing set is the whole visible drawing on
// an automatic sheet.
struct PdfPage {
    std::optional<std::set<std::int64_t>> ids;  // entities of this sheet; absent = every visible one
    std::optional<double> scale;                // own scale; absent or 0 = the common setting
    std::map<std::string, std::string> fields;  // title-block values; they win over the common ones
    std::vector<BomRow> bom;                    // painted in this order from the title block upwards
    std::vector<Balloon> balloons;
    std::optional<SheetFormat> fmt;             // own format; absent = the common setting
    std::optional<Orientation> orientation;     // own orientation; absent = the common setting
    std::string title;                          // caption for callers
    std::string key;                            // "ALL", "ASM" or a detail layer's name
    bool enabled = true;                        // a disabled sheet is neither written nor printed
    friend bool operator==(const PdfPage&, const PdfPage&) = default;
};

// Chooses format, orientation and scale for drawing bounds (drawing mm).
// `reserve` millimetres are taken from the bottom of the drawing area for a
// parts list ((rows + 1) * BOM_ROW when a sheet has rows).
//
// With an automatic scale: the smallest format (portrait before landscape)
// on which the drawing shows at `min_auto_scale` or larger, at the largest
// ISO scale that fits there; when none reaches it, the candidate with the
// largest scale. With a fixed scale: the first candidate that holds the
// drawing at that scale, else the last one.
SheetPlan plan_sheet(const Box& bounds, const SheetSettings& st, double reserve = 0.0);

// Text of a sheet scale: "2:1", "2.5:1", "1:1", "1:5", "1:500".
std::string scale_label(double s);

// A copy of `st` with the page's own scale, format and orientation where the
// page sets them (a scale of 0 counts as not set). The page's fields are not
// merged here; painting overlays them.
SheetSettings page_settings(const SheetSettings& st, const PdfPage& pg);

// The steps of plan_sheet, also used by page planning and the detail layout.
//
// Drawing area of a sheet w x h (as laid) with a reserve: the frame's
// interior less the title-block band, the gap and the reserve at the bottom.
Rect drawing_area(double w, double h, double reserve = 0.0);
// Largest scale at which bw x bh fits the area with DIM_MARGIN on every side.
double fit_scale(double bw, double bh, const Rect& area);
// Largest ISO scale not above the fit scale; the smallest one below that.
double best_iso(double fit);

}  // namespace vm::sheets
