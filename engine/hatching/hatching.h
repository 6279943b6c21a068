// Hatch regions: the area the hatch command fills, found either around a
// point (the smallest face of the noded graph of every visible outline, with
// the holes and islands inside it left empty) or from selected closed
// contours (even-odd: a contour inside a contour is a hole), and the Hatch
// built for it.
//
// Contract:
// - Toolkit-free; reads the drawing, never changes it. The entry points
//   answer an Edit adding one Hatch with the result message, or raise
//   EditError with the sentence for the prompt line.
// - GEOS nodes, polygonises and decides areas; the hatch loops are the
//   region's rings.
// - Centre lines (own axis linetype), texts (laser texts too), dimensions,
//   points and other hatches never bound an area.
// - From selected contours every member of a contour counts with its holes
//   (a frame keeps its opening; a laser text is all its letters).
//
// Example: a rectangle (0,0)-(100,50) holding a circle of radius 10, point
// (10, 10): a hatch of 2 loops, "Zakreskowano (ANSI31, skala 2): pole
// 4685.84 mm², otwory / wyspy: 1".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/geosx.h"
#include "core/model/document.h"
#include "core/model/edit.h"
#include "core/model/hatch.h"
#include "core/modify/entity_segs.h"

namespace vm::hatching {

inline constexpr std::size_t MAX_SEGMENTS = 200000;  // outline points of the search from a point
inline constexpr std::string_view HATCH_LAYER = "KRESKOWANIE";

// The visible entities (of ids when given) that can bound an area, in drawing order.
std::vector<const Entity*> boundary_entities(const Document& doc, const std::vector<int>* ids = nullptr);

geosx::Geom region_at_point(const Document& doc, double x, double y);
geosx::Geom region_from_ids(const Document& doc, const std::vector<int>& ids);

// scale: none or 0 for the automatic scale (1 for SOLID); attrs go to the hatch.
EntityPtr make_hatch(const GEOSGeometry* region, std::string_view pattern = "ANSI31",
                     std::optional<double> scale = std::nullopt, double angle = 0.0,
                     const std::optional<modify::Attrs>& attrs = std::nullopt);

Edit hatch_at_point(const Document& doc, Pt p, std::string_view pattern = "ANSI31",
                    std::optional<double> scale = std::nullopt, double angle = 0.0,
                    const std::optional<modify::Attrs>& attrs = std::nullopt);
Edit hatch_from_ids(const Document& doc, const std::vector<int>& ids, std::string_view pattern = "ANSI31",
                    std::optional<double> scale = std::nullopt, double angle = 0.0,
                    const std::optional<modify::Attrs>& attrs = std::nullopt);

// The result message of a new hatch.
std::string result_msg(const Hatch& h);

}  // namespace vm::hatching
