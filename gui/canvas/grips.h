// Grip editing: dragging a grip point of a selected entity to a new place.
// A left press at idle (neither Shift nor Ctrl) on a grip starts it, the
// next left press commits it as one undo step "Uchwyt", Esc or the right
// button end it through cancel() with the entity never changed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <QPointF>

#include "core/model/entities.h"

namespace vm::canvas {

class Canvas;

inline constexpr std::size_t GRIP_MAX_SELECTION = 300;  // more selected: no grips
inline constexpr double GRIP_HIT_PX = 5.0;               // half the grip's square

struct GripHit {
    int id;
    std::string key;
    Pt p;
};

// `_grip_at`: the first grip of a selected entity within 5 px of s in both
// x and y, none when more than 300 entities are selected.
std::optional<GripHit> grip_at(const Canvas& c, QPointF s);
// During a grip edit: the grip's point.
std::optional<Pt> grip_point(const Canvas& c);
// `_grip_preview`: a ghost of the entity with the grip at the cursor point.
EntityPtr grip_preview(Canvas& c);
// `_grip_commit`.
void grip_commit(Canvas& c);

}  // namespace vm::canvas
