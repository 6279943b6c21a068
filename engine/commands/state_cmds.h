// Undo commands that set entity states (engine/command.h): one entity, many
// at once, or a rotation, scaling or mirror applied in place; and the
// dimension input (engine/dim_input.h) as one such step.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"
#include "core/model/transform.h"
#include "engine/command.h"
#include "engine/commands/detail.h"
#include "engine/dim_input.h"

namespace vm {

class Dimension;

// Sets the state of one entity; a dimension is re-attached to the drawing's
// style and scale (a snapshot's own scale does not count). Bound dimensions
// that follow the change are set back exactly on undo (as by every command
// here that changes states).
class ChangeStateCmd : public Command {
public:
    ChangeStateCmd(Document& doc, int id, EntityPtr before, EntityPtr after, std::string_view text = "Edycja");
    void apply() override;
    void revert() override;
    std::size_t held_bytes() const override {
        return (before_ ? before_->footprint() : 0) + (after_ ? after_->footprint() : 0);
    }

private:
    Document& doc_;
    int id_;
    EntityPtr before_;
    EntityPtr after_;
    cmd_detail::Followers followers_;
    bool first_ = true;
};

// Sets the states of several entities in one step, in the maps' order.
class MultiStateCmd : public Command {
public:
    MultiStateCmd(Document& doc, StateMap before, StateMap after, std::string_view text = "Edycja");
    void apply() override;
    void revert() override;
    std::size_t held_bytes() const override { return cmd_detail::bytes_of(before_) + cmd_detail::bytes_of(after_); }

private:
    Document& doc_;
    StateMap before_;
    StateMap after_;
    cmd_detail::Followers followers_;
    bool first_ = true;
};

// Rotates, scales or mirrors entities in place. The first apply runs the
// transform and records the states after; later ones set those states. Text
// counts the ids given: "Przekształć (3)".
class TransformCmd : public Command {
public:
    TransformCmd(Document& doc, const std::vector<int>& ids, const transform::Xf& xf,
                 std::string_view text = "Przekształć");
    void apply() override;
    void revert() override;
    std::size_t held_bytes() const override {
        return cmd_detail::bytes_of(before_) + (after_ ? cmd_detail::bytes_of(*after_) : 0);
    }

private:
    Document& doc_;
    std::vector<int> ids_;  // present when made
    transform::Xf xf_;
    StateMap before_;
    std::optional<StateMap> after_;
    cmd_detail::Followers followers_;
};

// The command of one dimension-input step: a ChangeStateCmd for a single
// entity, else a MultiStateCmd.
std::unique_ptr<Command> state_step_command(Document& doc, dim_input::StateStep step);

// The text typed for a dimension or leader, as one command handed to `push`
// (see dim_input::apply_dim_input); returns the message for the user.
std::string apply_dim_input(Document& doc, const PushCommand& push, Dimension& dim, std::string_view text,
                            bool drive_on = true);

// A tolerance kind with its values on the dimensions among `dims`, as one
// command handed to `push` (see dim_input::set_tolerance); returns the message.
std::string set_tolerance(Document& doc, const PushCommand& push, const std::vector<EntityPtr>& dims,
                          TolKind tol, std::optional<double> up = std::nullopt,
                          std::optional<double> low = std::nullopt);

}  // namespace vm
