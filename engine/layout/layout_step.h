// The detail layout as one step of the undo history: an earlier layout is
// replaced by the details of the given positions, and one undo brings the
// earlier layout back. The main window's "Rozłóż detale z wymiarami" and
// `vmprobe edit layout` both lay out through here, so both leave the same
// step in the history.
//
// Contract:
// - One command named LAYOUT_STEP goes to `push`: the entities on detail
//   and label layers (`existing_layout_ids`) deleted, then the new details
//   added (an AddEntitiesCmd of the same name). Nothing is pushed when there
//   is nothing to delete and nothing to add.
// - Within the step's first apply the new dimensions are bound to the ids
//   of the copies (`finalize_assoc`), which exist only once the command has
//   added them, and follow that geometry at once: a redo brings back
//   exactly what the first apply made.
// - The detail layers and the label layer are made by the layout directly,
//   outside the history (layout.h).
//
// Example:
//   LayoutDone d = lay_out(doc, doc.part_groups, qt_undo::pusher(stack));
//   layout_message(d.positions, d.dims)  // "Rozłożono 1 pozycji, wymiarów: 14. …"
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command.h"
#include "engine/layout/layout.h"

namespace vm::layout {

inline constexpr std::string_view LAYOUT_STEP = "Rozłóż detale";

struct LayoutDone {
    int positions = 0;  // the positions given
    int dims = 0;       // new dimensions
    bool pushed = false;
};

LayoutDone lay_out(Document& doc, const analysis::PartGroups& groups, const PushCommand& push);

// The step that adds dimensions made for entities of the drawing (a part
// dimensioned in place), bound to them within its first apply as the
// layout's are; named as an AddEntitiesCmd of `text` ("Wymiaruj detal (4)").
std::unique_ptr<Command> add_bound_dimensions(Document& doc, const std::vector<autodim::DimPtr>& dims,
                                              std::string_view text);

// "Rozłożono 3 pozycji, wymiarów: 14. Każda pozycja ma swoją warstwę D01…; PDF → „Złożenie + detale”."
std::string layout_message(int positions, int dims);

}  // namespace vm::layout
