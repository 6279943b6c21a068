// What a click on the drawing takes when a command wants one kind of object:
// the nearest straight edge (a `Line`, or a straight segment of a
// `Polyline`), the nearest circle or arc (a `Circle`, an `Arc`, or an arc
// segment of a `Polyline`), each with the references a dimension can be
// pinned to. The candidates come from the canvas's spatial index, or a walk
// over the drawing without a window, so the rules are the same with and
// without one (the nearest entity of any kind is tool::pick_entity).
//
// References: "p1"/"p2" for the ends of a line; "v" + i and "v" + (i + 1)
// mod n for straight segment i of a polyline of n vertices; "circle" for a
// circle or an arc; "a" + i for arc segment i of a polyline.
//
// Example: a closed square polyline (0,0) (10,0) (10,10) (0,10), a click at
//   (0, 5) with tolerance 1 -> segment (0,10)-(0,0), references "v3", "v0".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/geom/types.h"

namespace vm {
class Document;
class Entity;
class SpatialIndex;
}  // namespace vm

namespace vm::pick {

// A reference of an entity (a dimension's binding).
struct Ref {
    int id = -1;
    std::string ref;
    friend bool operator==(const Ref&, const Ref&) = default;
};

struct SegmentPick {
    Pt a, b;
    Ref ra, rb;
};

struct CirclePick {
    Pt center;
    double radius = 0.0;
    Ref ref;
};

// The nearest straight edge among the candidates within tol of p (ties to
// the later one), or none; a line or segment of no length is no edge.
std::optional<SegmentPick> segment(const std::vector<const Entity*>& near, Pt p, double tol);
// The nearest circle, arc or polyline arc segment within tol of p.
std::optional<CirclePick> circle(const std::vector<const Entity*>& near, Pt p, double tol);

// The visible edge candidates (no texts, dimensions, points or hatches;
// tool::edges_only) whose box meets the square of `reach` around p, in
// drawing order: through the index when one is given, else a walk over the
// drawing.
std::vector<const Entity*> near_edges(const Document& doc, const SpatialIndex* index, Pt p, double reach);

}  // namespace vm::pick
