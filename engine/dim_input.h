// What the user types or picks for a dimension, turned into at most one undo
// step: a typed number drives the geometry (or only becomes the text), a
// leader takes its text, and tolerance kinds and values are set on one or
// more dimensions at once. Every refusal is a returned Polish message and
// leaves the document unchanged; nothing is thrown.
//
// Toolkit-free: the step is handed to `push`; engine/commands/state_cmds.h
// makes it an undo command, and pushing performs it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"

namespace vm {
class Dimension;
}

namespace vm::dim_input {

// One undo step over entity states: a multi-state step, or the state change
// of the single entity in `before`/`after`.
struct StateStep {
    bool multi = false;
    std::string text;  // the step's name in the undo history
    StateMap before;
    StateMap after;
};

// Performs the step (pushes it onto the tab's undo stack).
using PushFn = std::function<void(StateStep)>;

// The text override a typed text gives (a leading "=" dropped): "<>" for
// nothing, a number formatted with at least three decimals and the kind's
// sign ("Ø", "R", "°"), any other text as typed.
std::string override_text(const Dimension& dim, std::string_view typed);

// The text typed for a dimension or leader: drives the geometry when it is a
// value and driving is on, else becomes the text. Returns the message.
std::string apply_dim_input(Document& doc, const PushFn& push, Dimension& dim, std::string_view text,
                            bool drive_on = true);

// Sets a tolerance kind with its values on the dimensions among `dims`
// (leaders and other entities are passed over); an absent value keeps each
// dimension's own. Returns the message.
std::string set_tolerance(Document& doc, const PushFn& push, const std::vector<EntityPtr>& dims, TolKind tol,
                          std::optional<double> up = std::nullopt, std::optional<double> low = std::nullopt);

}  // namespace vm::dim_input
