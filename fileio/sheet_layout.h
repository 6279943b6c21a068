// Sheet output without the toolkit: where the furniture of a sheet goes (the
// ISO 5457 frame with its centring marks, the title block and its cells, the
// parts list, the notes), which entities a sheet shows and on which sheet
// they are planned (`PageJob`), and how a drawing point lands on the sheet.
//
// Sheet coordinates are millimetres from the sheet's top-left corner, y down;
// drawing coordinates are millimetres, y up. The painting itself (fileio/qt/)
// maps sheet millimetres to its painter units by PX_MM; everything here stays
// in millimetres.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/types.h"
#include "core/model/entities.h"
#include "core/model/sheets.h"

namespace vm {
class Document;
}

namespace vm::sheets {

// Sheet painter units: 1/1200 inch. The PDF writer works at exactly this
// resolution; previews, thumbnails and printers scale the painter instead.
inline constexpr int DPI = 1200;
inline constexpr double PX_MM = DPI / 25.4;

// Font sizes are cap heights; one fixed cap ratio turns them into a pixel
// size, whatever the family, so the furniture looks the same on every system.
inline constexpr double FURNITURE_CAP_RATIO = 0.716;
// Pixel size of a font of cap height `h_mm`: nearest whole number (ties to
// even), at least 1 (2.5 mm gives 165).
int font_px(double h_mm);

// Pens of the furniture, sheet millimetres.
inline constexpr double PEN_THIN = 0.25;
inline constexpr double PEN_TITLE_BLOCK = 0.7;
inline constexpr double PEN_BOM = 0.5;
inline constexpr double PEN_FRAME = 0.7;
inline constexpr double PEN_MARKS = 0.5;
inline constexpr double PEN_BALLOON = 0.35;

// Text sizes (cap heights, mm) and offsets of the furniture.
inline constexpr double CAPTION_H = 1.8;      // captions of the title-block cells
inline constexpr Pt CAPTION_AT{1.2, 2.8};     // caption baseline from the cell's corner
inline constexpr Pt VALUE_AT{1.5, 3.5};       // value box from the cell's corner
inline constexpr double VALUE_INSET_W = 3.0;  // value box: cell width less this
inline constexpr double VALUE_INSET_H = 4.0;  // value box: cell height less this
inline constexpr double BOM_TEXT_H = 2.5;
inline constexpr double BOM_PAD = 1.5;        // parts-list text inset left and right
inline constexpr double NOTES_H = 2.5;
inline constexpr double NOTES_GAP = 2.0;      // last notes baseline above the parts list
inline constexpr double NOTES_STEP = 4.5;     // baseline distance of notes lines
inline constexpr double BALLOON_R = 3.5;
inline constexpr double BALLOON_TEXT_H = 3.0;

// The frame: from (M_LEFT, M_OTHER) to (w - M_OTHER, h - M_OTHER).
Rect frame_rect(double w, double h);

// A straight stroke in sheet millimetres.
struct Stroke {
    Pt a;
    Pt b;
    friend bool operator==(const Stroke&, const Stroke&) = default;
};
// The four centring marks, each from the sheet's edge to the frame at the
// middle of a side: top, bottom, left, right.
std::array<Stroke, 4> centring_marks(double w, double h);

// The title block's top-left corner: 180 x 36 mm in the frame's bottom right.
Pt title_block_origin(double w, double h);

inline constexpr double TB_ROW_H = 12.0;

// One cell of the title block.
struct TitleCell {
    int row = 0;               // 0..2 from the top
    double x = 0.0;            // from the block's left edge
    double w = 0.0;
    std::string_view caption;
    std::string_view key;      // in the fields map
    double value_h = 3.5;      // cap height of the value, mm
    bool bold = false;
};
extern const std::array<TitleCell, 9> TITLE_CELLS;

// A cell's rectangle in sheet millimetres for a block at `origin`.
Rect cell_rect(const TitleCell& c, Pt origin);

// Today's local date as the date cell shows it ("05.03.2025").
std::string today_text();

// The value a cell shows: the field of its key; for a missing "data" key
// `today`; for "_skala" and "_format" the plan's scale label and format
// whenever the field is missing or empty.
std::string cell_value(const TitleCell& c, const std::map<std::string, std::string>& fields, const SheetPlan& plan,
                       std::string_view today);

// The common fields overlaid with the page's own (page values win).
std::map<std::string, std::string> merged_fields(const std::map<std::string, std::string>& common,
                                                 const std::map<std::string, std::string>& page);

// The parts list: three columns across the title block's width.
enum class ColumnAlign { Left, Center };
struct BomColumn {
    std::string_view caption;
    double x = 0.0;
    double w = 0.0;
    ColumnAlign align = ColumnAlign::Center;
};
extern const std::array<BomColumn, 3> BOM_COLUMNS;

// Height of a parts list with `rows` rows: the header counts as one; 0
// without rows. It equals the reserve page planning keeps free.
double bom_height(std::size_t rows);

// The notes lines of the "uwagi" field: white space around the whole text
// removed, then cut at line feeds (empty lines inside keep their place);
// none when nothing is left.
std::vector<std::string> notes_lines(const std::map<std::string, std::string>& fields);

// ---------------------------------------------------------------------------
// Page plans.

// A planned sheet ready to paint. It holds the entities themselves and is
// planned anew whenever the drawing or the page settings change.
struct PageJob {
    PdfPage page;                  // the description it was planned from
    std::vector<ConstEntityPtr> ents;   // what to draw, in document order
    Box bounds;                    // their common box, drawing mm
    SheetPlan plan;
    bool overflow = false;         // larger than the drawing area at the plan's scale
};

// The document's visible entities in document order; with the page's ids
// only those (ids on hidden layers are therefore not drawn).
std::vector<ConstEntityPtr> page_entities(const Document& doc, const PdfPage& pg);
// Union of the entities' boxes; none without entities. Lines, circles,
// arcs and polylines are measured without making their flattened paths
// (the same boxes, to the last bit).
std::optional<Box> entities_bounds(std::span<const ConstEntityPtr> ents);

// Reserve at the bottom of the drawing area for the page's parts list.
double bom_reserve(const PdfPage& pg);

// Whether bounds at the plan's scale exceed the drawing area (the whole area;
// the band kept for dimensions is not subtracted).
bool overflows(const Box& bounds, const SheetPlan& plan);

// The sheet of one page; none when the page has nothing to draw.
std::optional<PageJob> plan_page(const Document& doc, const SheetSettings& st, const PdfPage& pg);
// The pages in order, empty ones left out; no pages means one default page
// (the whole visible drawing).
std::vector<PageJob> plan_pages(const Document& doc, const SheetSettings& st, const std::vector<PdfPage>& pages = {});

// Drawing millimetres to sheet millimetres for a planned sheet: the centre of
// the bounds goes to the centre of the drawing area at the plan's scale, y
// flipped. x' = m * x + dx, y' = -m * y + dy.
struct SheetMapping {
    double m = 1.0;
    double dx = 0.0;
    double dy = 0.0;
    Pt map(Pt p) const { return {m * p.x + dx, -m * p.y + dy}; }
};
SheetMapping sheet_mapping(const Box& bounds, const SheetPlan& plan);

}  // namespace vm::sheets
