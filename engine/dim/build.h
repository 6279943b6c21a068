// The constructions of the dimension tool, free of its stages: the
// direction of a linear dimension by the cursor, the legs of an angular
// dimension, the location of a typed offset, the chain record of chain and
// baseline dimensions and the next dimension of a chain. Every dimension is
// made on the drawing's dimension layer and attached to its style and
// scale, so it can be shown or added as it is.
//
//   auto_angle((0,0), (100,50), cursor (50,80), none)  -> 0 (above the box: horizontal)
//   auto_angle((0,0), (100,50), cursor (130,25), none) -> 90 (beside the box: vertical)
//   typed_offset((0,0), (100,10), u (1,0), cursor above, 15) -> location y = 25
//   baseline from a dimension on y = -10 with k = 1: rows at y = -17, -24, ...
#pragma once

#include <memory>
#include <optional>

#include "core/geom/types.h"
#include "core/model/dimension.h"
#include "engine/dim/records.h"
#include "engine/pick.h"

namespace vm {
class Document;
}

namespace vm::dimtool {

// An association pair (entity id, reference name).
using Assoc = pick::Ref;

// A picked straight edge (`dim_lines`): its ends, the click, the ends' references.
struct Edge {
    Pt a, b, click;
    std::optional<Assoc> ra, rb;
};

// A picked circle (`dim_circle`).
struct CirclePick {
    Pt center;
    double radius = 0.0;
    std::optional<Assoc> ref;
};

// `_dim_auto_angle`: a forced direction wins; otherwise by the box of the
// two points: a cursor outside it in y only gives 0 (horizontal), in x only
// 90 (vertical), else 0 when |x2 − x1| ≥ |y2 − y1|, 90 otherwise.
double auto_angle(Pt p1, Pt p2, Pt cursor, std::optional<double> force);

// The legs of an angular dimension: the vertex where the edges' lines meet
// (none when they are parallel) and each edge's leg end, the end on the
// clicked side of the vertex (the farther end, a on a tie, flipped when it
// lies on the other side of the vertex than the click).
struct Legs {
    Pt vertex;
    bool first_a = true;   // edge 1's leg end is its end a (else b)
    bool second_a = true;  // edge 2's leg end is its end a
};
std::optional<Legs> angular_legs(const Edge& e1, const Edge& e2);

// A typed offset (step 7a): u the unit direction of the dimension, n = u
// turned by +90°; the side is +1 when the cursor lies on n's side of p1
// (≥ 0), else −1; the base is the one of p1 and p2 farther along side·n (p1
// on a tie); the location is base + side·|offset|·n.
struct OffsetPlace {
    Pt loc;
    double side = 1.0;
    bool base_is_p1 = true;
};
OffsetPlace typed_offset(Pt p1, Pt p2, Pt u, Pt cursor, double offset);

// A new dimension of a kind on the drawing's dimension layer, attached to
// its style and scale (the other fields are the caller's).
std::shared_ptr<Dimension> new_dimension(const Document& doc, DimKind kind);

// A linear or aligned dimension: what a chain can start from.
bool linear_or_aligned(const Entity& e);

// The chain record of chain and baseline dimensions.
struct Chain {
    Pt frm;                      // start point of the next dimension
    std::optional<Assoc> ref;    // association of frm
    double angle = 0.0;          // direction in degrees, [0, 360)
    Pt loc;                      // location point of the start dimension
    Pt n;                        // unit normal (−sin angle, cos angle)
    double side = 1.0;           // the start dimension's line on n's side of its p1: +1, else −1
    int rows = 1;                // rows of a baseline
    std::optional<double> kfix;  // the start dimension's own fixed scale
};

// `_chain_start`: the record from a linear or aligned dimension; with a pick
// point the nearer of p1 and p2 starts (ties to p1), without one p1 for
// baseline and p2 for continue.
Chain chain_start(const Dimension& d, std::optional<Pt> pick, ToolKind kind);
// `_chain_build`: the next linear dimension to a point, or none when the
// point's offset from frm along the direction is below 1e-9 (it would
// measure 0). A baseline row lies side · ROW_STEP · k · rows beyond the start
// dimension's line, k the chain's kfix, else the drawing's scale.
std::shared_ptr<Dimension> chain_build(const Chain& ch, Pt point, ToolKind kind, const Document& doc);

}  // namespace vm::dimtool
