// Breaking a compound entity into simpler ones (the command "Rozbij"): a
// laser text into closed polylines of its letter outlines, a polyline
// (also a rectangle, polygon or slot drawn as one) into lines and exact
// arcs, a dimension or leader into lines, arrowheads and texts in the
// colours of their parts, a hatch into its pattern lines or, for a plain
// fill, its boundary polylines. DXF blocks are not here: the reader
// explodes them when a file is opened.
//
// Why: a cutting program takes lines and arcs; a dimension or a text drawn
// as geometry is to be cut or engraved, and a polyline's sides are edited
// one by one.
//
// Contract:
// - Nothing here changes the document. Parts are new entities (id -1) with
//   the source's layer, colour and linetype, unless a part colour of a
//   dimension's style says otherwise; parts shorter than MIN_LEN are not
//   made.
// - `explode_entity`: no value for what cannot be exploded (lines, arcs,
//   circles, ellipses, points, plain texts, polylines of fewer than 2
//   vertices, a hatch that gives nothing); a laser text without outlines
//   (no font services) gives an empty list.
// - A polyline's arcs come out counter-clockwise whatever the bulge's sign;
//   the closing segment of a closed polyline is exploded too.
// - A dimension's parts come from its drawing (`primitives`): lines first,
//   then filled arrowheads as closed polylines, then texts. A leader's parts
//   all take the leader's own colour.
// - `explode_selection` is what the command does with a selection: every
//   entity that gives parts is removed, all parts are added, in one edit
//   with the message of the prompt line.
//
// Example:
//   explode_polyline(closed rectangle (0,0) (40,0) (40,20) (0,20)) -> 4 lines,
//   the last from (0,20) to (0,0); a segment of bulge -1 from (0,10) to
//   (0,-10) -> Arc centre (0,0), radius 10, start 270, end 90.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/dimension.h"
#include "core/model/edit.h"
#include "core/model/entities.h"
#include "core/model/hatch.h"

namespace vm::explode {

inline constexpr double MIN_LEN = 1e-9;

// What the command says when nothing in the selection gives parts.
inline constexpr std::string_view NOTHING_MSG =
    "ROZBIJ: zaznacz polilinię (też prostokąt, wielobok), wymiar albo tekst laserowy. Linie, łuki i okręgi "
    "są już najprostsze; bloki DXF rozbijane są przy otwieraniu.";

std::optional<std::vector<EntityPtr>> explode_entity(const Entity& e);
std::vector<EntityPtr> explode_polyline(const Polyline& pl);
std::vector<EntityPtr> explode_dimension(const Dimension& d);
std::vector<EntityPtr> explode_hatch(const Hatch& h);

// The Polish kind name of messages: "tekst laserowy", "polilinia",
// "odnośnik", "wymiar", "kreskowanie", else the type in lower case ("linia").
std::string kind_of(const Entity& e);
// Whether the entity is of a kind that explodes, without building parts.
bool can_explode(const Entity& e);

struct ExplodeResult {
    std::vector<int> sources;                        // ids that gave parts, in the order given
    std::vector<EntityPtr> parts;                    // all parts, source by source
    std::vector<std::pair<std::string, int>> kinds;  // kind_of of the sources -> count, first seen first

    bool empty() const { return sources.empty(); }
    // "Rozbito: polilinia ×1 → Linia ×4", or NOTHING_MSG when empty: each
    // list by falling count, ties in order of first appearance.
    std::string summary() const;
    // The removals of the sources and copies of the parts; msg is summary().
    Edit to_edit() const;
};

// The command's explode of the given entities (the canvas passes the
// selected ones in ascending id order).
ExplodeResult explode_selection(const std::vector<const Entity*>& ents);

}  // namespace vm::explode
