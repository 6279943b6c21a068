// The object snap: the characteristic point of the drawing nearest to the
// cursor, in world coordinates, knowing nothing of the screen (the caller
// turns its pixel tolerance into millimetres).
//
// Search (find_snap):
// 1. Near entities: the visible entities, in document order, not in
//    `exclude`, whose box meets the square cursor ± tol (edges inclusive).
// 2. Candidates, scored as in score.h, in this order: for each near entity
//    its snap references of a wanted kind (entity and reference); right
//    after them, with a base, per or tan wanted, and the entity neither a
//    text nor a dimension and itself within tol of the cursor: of its
//    perpendicular and tangent points from the base (curves.h) that are not
//    the base, first for tan then for per the one nearest the cursor within
//    6·tol, scored with the entity's own distance and a penalty of one class
//    (entity, no reference); then the intersections (intersections.h).
// 3. The best candidate, or none when nothing lies within tol.
//
// Example: two lines crossing at (0, 0), cursor (0.1, 0), tol 1 ->
//   {int, (0, 0), no entity, no reference}.
#pragma once

#include <optional>
#include <set>

#include "engine/snap/hit.h"

namespace vm {
class Document;
class Entity;
class SpatialIndex;
}  // namespace vm

namespace vm::snap {

struct SnapQuery {
    Pt cursor;
    double tol = 1.0;
    KindSet kinds = KindSet::all();
    const std::set<int>* exclude = nullptr;
    std::optional<Pt> base;
};

// `index`, when given, must follow `doc`; without it the drawing is walked.
std::optional<SnapHit> find_snap(const Document& doc, const SnapQuery& q, const SpatialIndex* index = nullptr);

// The near entities of step 1.
std::vector<const Entity*> near_entities(const Document& doc, const SnapQuery& q, const SpatialIndex* index);

}  // namespace vm::snap
