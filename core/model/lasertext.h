// Laser-text contours: the letter outlines of a laser text turned into
// closed cutting contours, either cut into the sheet with stencil bridges
// that keep the letters' islands attached ("stencil"), or as separate letter
// parts whose holes stay holes, optionally joined by a bar under each line
// ("outline").
//
// The module uses no GUI toolkit. The letter outlines come from the
// installed font services (core/model/font_services.h); without them, or before
// they are ready, a laser text has no contours and is drawn as its text box.
//
// Speed: each letter is built once per font, style and height (scaled,
// simplified and, for stencils, bridged about its own origin) and kept in
// the letter caches of lasertext_letters.h; a new text only places its
// letters, and unites and simplifies where they stand only the letters
// that come near each other (and the lines with a bar). Font services that
// cannot lay a line out letter by letter give whole lines, each built as
// one letter.
//
// Threads: build() may run on any thread; its memo and the letter caches
// are shared and locked, and their results are immutable.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "core/geom/geosx.h"
#include "core/geom/types.h"
#include "core/model/entities.h"

namespace vm::lasertext {

// Baseline distance as a multiple of the cap height (as for plain text).
inline constexpr double LINE_SPACING = Text::LINE_SPACING;

// The modes and the bridge directions with their keys and Polish labels are
// the entity's tables, LASER_MODES and BRIDGE_DIRS (core/model/entities.h).

// Number of build results kept (least recently used dropped).
inline constexpr std::size_t MEMO_SIZE = 256;

// The largest coordinate a placed letter may have (mm). The geometry
// kernel squares coordinates in its predicates; far beyond any sheet, a
// text from a damaged file would overflow them and never finish, so such a
// text gets no contours (its box stands in).
inline constexpr double MAX_COORD = 1e100;

using Request = LaserText::Request;
using Contours = LaserText::Contours;

// Font services installed and ready.
bool available();

// The automatic bridge width for cap height h: 8 % of h, within 1 ... 5 mm.
double auto_bridge(double h);

// The contours of a laser text: rings closed (first point repeated) in the
// text's own frame (origin at the insertion point, no rotation, mm), rounded
// to 5 decimals; each polygon's outer ring (counter-clockwise) followed by
// its holes (clockwise); polygons by top edge, highest first, then by left
// edge. Never null; empty when nothing can be built. Memoised.
std::shared_ptr<const Contours> build(const Request& request);

// Drops every memoised result and every cached letter.
void clear_memo();

// The letter polygons of a stencil: `letter` with bridges cut through the
// material next to each hole (width w, `bridges` strips per hole, clamped to
// 1 ... 2, in direction `dir`), in up to three passes.
struct Bridged {
    std::vector<geosx::Geom> pieces;
    int islands_left = 0;  // holes that no bridge reached
};
Bridged cut_bridges(const GEOSGeometry* letter, double w, int bridges, BridgeDir dir);

// The area enclosed by glyph rings by their nesting: a ring inside an even
// number of others is solid, inside an odd number a hole (so O has one hole,
// B two, and a shape inside a hole is solid again). Rings are closed point
// lists; rings of fewer than 4 points are skipped. Null when no ring gives
// an area.
geosx::Geom region_from_rings(const Paths& rings);

}  // namespace vm::lasertext
