// Boxes of entities' paths worked out without making the paths: the
// kinds whose paths are arithmetic on the entity alone, over the point and
// arc boxes of core/geom/path_boxes.h.
#pragma once

#include <optional>

#include "core/geom/types.h"

namespace vm {
class Entity;
class Ellipse;
enum class Kind;
}  // namespace vm

namespace vm::path_boxes {

// The box of an ellipse's flattened path (core/model/entities_curves.cpp, beside
// the path's own chord count).
std::optional<Box> ellipse(const Ellipse& e);

// The box of an entity's paths for lines, circles, arcs, ellipses and
// polylines; nullopt for other kinds and odd input (measure the paths).
std::optional<Box> of(const Entity& e);

// Whether `of` works out this kind's boxes: the kinds whose paths are
// arithmetic on the entity alone.
bool covers(Kind kind);

}  // namespace vm::path_boxes
