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
// Contract:
// - A SettingsScope keeps the drawing's settings (`DrawingSettings`: the
//   length of the layer table, the dimension scale and its automatic flag,
//   the dimension style, the recognised parts, the underlays) as they are
//   when it is made.
// - `carry` wraps the first command handed to it (later ones pass as they
//   are) in one that applies and reverts it and then the settings: its undo
//   gives back the settings the scope kept, its redo the settings as they
//   were when the scope was closed (`close`, or the scope's end). Changes
//   made after the push and before `close` (the paste's scale) belong to
//   the step; once the step was undone, `close` changes nothing.
// - A setting changed outside the history meanwhile (a scale picked in the
//   status bar, a new recognition) stays as the user left it: an undo sets
//   a setting back only where it is still what the step left, a redo only
//   where it is still what the undo gave back.
// - The layers made within the scope go out on undo unless an entity names
//   them or new objects are drawn on them, and come back in their places on
//   redo (cmd_detail::MadeLayers).
// - Nothing carried, nothing changes: the settings stay as the flow left
//   them (a paste cancelled before its placement keeps the clip's layers).
//
// Example (a paste in the same place):
//   SettingsScope scope(doc);
//   clip::ensure_layers(doc, u);
//   qt_undo::push(stack, scope.carry(std::make_unique<AddEntitiesCmd>(doc, ents, "Wklej")));
//   clip::apply_scale(doc, u, was_empty);
//   scope.close();  // Ctrl+Z now takes the objects, the layers and the scale back
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "core/model/underlay.h"
#include "engine/command.h"
#include "engine/commands/detail.h"

namespace vm {

// What a step may change of a drawing besides its entities and layers.
struct DrawingSettings {
    double dimscale = 1.0;
    bool dimscale_auto = true;
    dimstyle::DimStyle style;
    std::vector<std::shared_ptr<analysis::PartGroup>> parts;
    std::vector<Underlay> underlays;

    static DrawingSettings of(const Document& doc);
};

// A command with the settings changes of the flow that pushed it.
class WithSettingsCmd : public Command {
public:
    WithSettingsCmd(Document& doc, std::shared_ptr<const DrawingSettings> before, std::size_t layers_from,
                    std::unique_ptr<Command> inner);
    void apply() override;
    void revert() override;
    std::size_t held_bytes() const override;
    // Takes the settings and layers as they are now as the step's own, unless
    // the step has been undone since its first apply.
    void settle();

    // Lets a scope reach the step for as long as the step lives (the history
    // may drop it while the scope is still open).
    struct Link {
        WithSettingsCmd* step;
    };
    std::weak_ptr<Link> link() const { return link_; }

private:
    Document& doc_;
    std::shared_ptr<const DrawingSettings> before_;
    DrawingSettings after_;
    std::unique_ptr<Command> inner_;
    cmd_detail::MadeLayers layers_;
    std::shared_ptr<Link> link_;
    bool first_ = true;
    bool undone_ = false;
};

class SettingsScope {
public:
    explicit SettingsScope(Document& doc);
    ~SettingsScope() { close(); }
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;

    // The first command given, wrapped so that it carries the scope's
    // changes; later ones as they are; null stays null.
    std::unique_ptr<Command> carry(std::unique_ptr<Command> cmd);
    // A push whose first command carries the scope's changes.
    PushCommand pusher(PushCommand push);
    // The settings as they are now become the carrying step's "after".
    void close();

private:
    Document& doc_;
    std::shared_ptr<const DrawingSettings> before_;
    std::size_t layers_from_;
    std::weak_ptr<WithSettingsCmd::Link> link_;  // the carrying step, while it lives
    bool carried_ = false;
};

}  // namespace vm
