// Grip editing: dragging a grip point of a selected entity to a new place.
// A left press at idle (neither Shift nor Ctrl) on a grip starts it, the
// next left press commits it as one undo step "Uchwyt", Esc or the right
// button end it through cancel() with the entity never changed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QPointF>

#include "core/model/entities.h"

namespace vm::canvas {

class Canvas;

inline constexpr std::size_t GRIP_MAX_SELECTION = 300;  // more selected: no grips
inline constexpr double GRIP_HIT_PX = 5.0;               // half the grip's square
// More grips than this in view stand too close to be told apart or taken
// one by one (the vertices of a long polyline seen whole): none is shown or
// taken until a closer view holds fewer.
inline constexpr std::size_t GRIP_MAX_SHOWN = 5000;

struct GripHit {
    int id;
    std::string key;
    Pt p;
};

// The grips the canvas shows and takes: those of the selected entities
// whose square reaches the view, when no more than GRIP_MAX_SELECTION
// entities are selected and no more than GRIP_MAX_SHOWN grips do; none
// otherwise. Asks only the entities whose box reaches the view.
std::vector<GripHit> shown_grips(const Canvas& c);

// `_grip_at`: the first shown grip within 5 px of s in both x and y.
std::optional<GripHit> grip_at(const Canvas& c, QPointF s);
// During a grip edit: the grip's point.
std::optional<Pt> grip_point(const Canvas& c);
// `_grip_preview`: a ghost of the entity with the grip at the cursor point.
EntityPtr grip_preview(Canvas& c);
// `_grip_commit`.
void grip_commit(Canvas& c);

}  // namespace vm::canvas
