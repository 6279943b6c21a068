// The changes a flow makes to a drawing's own settings around the step it
// pushes, carried by that step so that its undo gives them back.
//
// Why: a paste makes the clip's layers before its objects are placed and
// may pick a new automatic dimension scale after them (every dimension is
// re-attached to it); a detail layout recognises the parts again, picks the
// scale and makes the layers of its details before it pushes its step.
// None of these is a step of its own, so an undo of the step used to leave
// them behind: a far paste undone kept its 1:500 and drew the plate's
// dimensions 250 times too large, and an undone layout left its empty detail
// layers to be saved.
//
// A flow that waits for the user (a paste or a new text waiting for their
// place, the dimension tool for its first dimension) must not take what
// happens meanwhile into its step: a scale picked in the status bar, or a
// dimension-style step pushed while the paste waited, stays as the user
// left it when the paste is undone. So the scope records the flow's own
// changes only, setting by setting: from the value just before the flow's
// own first change of it to the value after its last.
//
// Contract:
// - The settings (`DrawingSettings`) are the dimension scale with its
//   automatic flag (one setting: a scale picked by hand is never left
//   marked automatic), the dimension style, the recognised parts and the
//   underlays; besides them the layers made.
// - A scope records while it is open: from its making to `pause`, and again
//   from `resume` (or `carry`) to `close`. What changes while it is paused
//   is not the flow's; an own change of a setting that someone else changed
//   meanwhile starts that setting's record anew from the value it found.
// - `carry` wraps the first command handed to it (later ones pass as they
//   are) in one that applies and reverts it and then the recorded settings:
//   its undo sets each recorded setting back to its value before, its redo
//   to its value after. Changes recorded after the push and before `close`
//   (the paste's scale) belong to the step; once the step was undone,
//   nothing more is recorded.
// - A setting changed outside the history after the step (a scale picked in
//   the status bar, a new recognition) stays as the user left it: an undo
//   sets a setting back only where it is still what the step left, a redo
//   only where it is still what the undo gave back (cmd_detail::StepSetting).
// - The layers made while the scope records go out on undo unless an entity
//   names them or new objects are drawn on them, and come back in their
//   places on redo (cmd_detail::MadeLayers).
// - Nothing carried, nothing changes: the settings stay as the flow left
//   them (a paste cancelled before its placement keeps the clip's layers).
//
// Example (a paste placed by the user):
//   auto scope = std::make_shared<SettingsScope>(doc);
//   clip::ensure_layers(doc, u);
//   scope->pause();  // the user now picks a place, or a scale
//   ...
//   qt_undo::push(stack, scope->carry(std::make_unique<AddEntitiesCmd>(doc, ents, "Wklej")));
//   clip::apply_scale(doc, u, was_empty);
//   scope->close();  // Ctrl+Z now takes the objects, the layers and the scale back
#pragma once

#include <cstddef>
#include <memory>

#include "core/model/document.h"
#include "engine/command.h"
#include "engine/commands/drawing_settings.h"

namespace vm {

// The flow's own changes, shared by its scope and the step that carries
// them.
class SettingsRecord;

// A command with the settings changes of the flow that pushed it.
class WithSettingsCmd : public Command {
public:
    WithSettingsCmd(Document& doc, std::shared_ptr<SettingsRecord> record, std::unique_ptr<Command> inner);
    void apply() override;
    void revert() override;
    // The inner command's, and the recognised parts the step keeps that the
    // drawing does not hold now (their outlines are large).
    std::size_t held_bytes() const override;

private:
    Document& doc_;
    std::shared_ptr<SettingsRecord> record_;
    std::unique_ptr<Command> inner_;
    bool first_ = true;
};

class SettingsScope {
public:
    explicit SettingsScope(Document& doc);
    // Closes the scope (a destructor may not throw: see `close`).
    ~SettingsScope();
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

    // The flow now waits for the user: what changes until `resume` is not
    // its own. A stretch that finds no memory to be taken in is dropped
    // whole, never left open to take in what others change meanwhile.
    void pause();
    void resume();
    // The first command given, wrapped so that it carries the scope's
    // changes (the scope records again from here); later ones as they are;
    // null stays null.
    std::unique_ptr<Command> carry(std::unique_ptr<Command> cmd);
    // A push whose first command carries the scope's changes.
    PushCommand pusher(PushCommand push);
    // Ends the recording: what the scope recorded is the step's for good.
    // Without memory to take in the last stretch (as for `pause`), the step
    // keeps what was recorded before it, and nothing more is recorded.
    void close();

private:
    Document& doc_;
    std::shared_ptr<SettingsRecord> record_;
    bool carried_ = false;
};

}  // namespace vm
