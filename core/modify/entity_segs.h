// Entities as chains of kernel primitives (core/modify/seg.h) and back, and
// the geometry of a drawing that cuts or bounds an edit.
//
// Contract:
// - segs_of gives exact primitives for lines, circles, arcs and polylines
//   (zero-length polyline segments left out, so chain indices may differ from
//   vertex indices) and the chords of an ellipse's outline (its first display
//   path); points, texts, dimensions and hatches give none.
// - poly_from turns a chain back into one entity: a Line or an Arc for a
//   single open primitive, a Polyline otherwise; it carries the given layer,
//   colour and linetype.
// - Nothing here changes the document or its entities.
//
// Example:
//   segs_of(Polyline{{0,0,0},{10,0,1},{20,0,0}}, open) -> line (0,0)-(10,0), half circle to (20,0)
//   poly_from({Seg::arc(c, 5, 0, -pi/2)}, false, attrs) -> Arc start 270, end 0
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model/colors.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/modify/seg.h"

namespace vm {
class SpatialIndex;
}

namespace vm::modify {

// A polyline segment p1 -> p2 with bulge b: straight when |b| < 1e-12 or the
// chord is shorter than EPS, else the exact arc.
Seg seg_from_bulge(Pt p1, Pt p2, double b);

std::vector<Seg> segs_of(const Entity& e);

// Whether the entity can cut or bound an edit by its kind: not a dimension,
// a text (laser text included) or a hatch. Point entities can, yet have no
// primitives.
bool is_cut_kind(const Entity& e);
// The visible entities that can cut or bound (is_cut_kind), less the
// excluded ids, in drawing order. Valid while the drawing is unchanged.
std::vector<const Entity*> geometry(const Document& doc, const std::vector<int>& exclude = {});

// The geometry (as `geometry`) whose box meets q, other than the id `except`.
// With an index that is current the answer comes from the index, in no
// particular order; otherwise from a walk, in drawing order.
std::vector<const Entity*> geometry_in(const Document& doc, const Box& q, int except,
                                       const SpatialIndex* index = nullptr);

// The layer, colour and linetype that every entity made from another carries.
struct Attrs {
    std::string layer = "0";
    colors::Color color;
    std::optional<std::string> linetype;
};
Attrs attrs(const Entity& e);
void apply_attrs(Entity& e, const Attrs& a);

// One entity for a chain (see the contract above); the chain must not be empty.
EntityPtr poly_from(const std::vector<Seg>& segs, bool closed, const Attrs& a);

}  // namespace vm::modify
