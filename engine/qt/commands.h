// The undo commands: every change of a drawing that the user can undo is one
// of these, pushed onto the undo stack of the drawing's tab. Pushing performs
// the first redo. Every redo and undo ends with the document's notify, so
// bound dimensions follow their geometry and the listeners repaint.
//
// Commands hold the document by reference and entities by object: an entity
// taken out of the drawing stays alive inside the command, and the very same
// object, with the same id, is put back by undo or redo, so links of
// dimensions to it stay valid across any number of steps. Ids that are no
// longer in the drawing are skipped silently; no command reports to the user.
// State snapshots handed to a command are kept by it and must not be changed
// afterwards. GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QUndoCommand>
#include <QUndoStack>
#include <nlohmann/json_fwd.hpp>

#include "core/dimension.h"
#include "core/document.h"
#include "core/edit.h"
#include "core/transform.h"

namespace vm {

// Source id -> the entity object that is its copy.
using Remap = std::map<int, EntityPtr>;

// The states of all underlays of the document, in order; callers take them
// before and after changing underlays and hand both to UnderlaysCmd.
std::vector<nlohmann::ordered_json> underlay_states(const Document& doc);

// Adds entities; the first redo gives them new ids, later redos put the same
// objects back. A given remap (also an empty one) rewrites the links of the
// added dimensions to the copies and drops links it cannot remap, so pasted
// dimensions never point at unrelated entities of the target drawing; no
// remap leaves links untouched (a new dimension keeps its geometry).
class AddEntitiesCmd : public QUndoCommand {
public:
    AddEntitiesCmd(Document& doc, std::vector<EntityPtr> ents, std::string_view text = "Dodaj",
                   std::optional<Remap> remap = std::nullopt);
    void redo() override;
    void undo() override;
    const std::vector<EntityPtr>& entities() const { return ents_; }

private:
    Document& doc_;
    std::vector<EntityPtr> ents_;
    std::optional<Remap> remap_;
    bool first_ = true;
};

// Deletes the entities of the ids present when the command is made.
class DeleteEntitiesCmd : public QUndoCommand {
public:
    DeleteEntitiesCmd(Document& doc, const std::vector<int>& ids);
    void redo() override;
    void undo() override;

private:
    Document& doc_;
    std::vector<EntityPtr> ents_;
};

class MoveEntitiesCmd : public QUndoCommand {
public:
    MoveEntitiesCmd(Document& doc, const std::vector<int>& ids, double dx, double dy);
    void redo() override;
    void undo() override;

private:
    void move(double dx, double dy);
    Document& doc_;
    std::vector<int> ids_;
    double dx_;
    double dy_;
};

class ChangeStateCmd : public QUndoCommand {
public:
    ChangeStateCmd(Document& doc, int id, EntityPtr before, EntityPtr after, std::string_view text = "Edycja");
    void redo() override;
    void undo() override;

private:
    Document& doc_;
    int id_;
    EntityPtr before_;
    EntityPtr after_;
};

// Rotates, scales or mirrors entities in place. The first redo applies the
// transform and records the states after; later redos set those states.
class TransformCmd : public QUndoCommand {
public:
    TransformCmd(Document& doc, const std::vector<int>& ids, const transform::Xf& xf,
                 std::string_view text = "Przekształć");
    void redo() override;
    void undo() override;

private:
    Document& doc_;
    std::vector<int> ids_;  // present when made
    transform::Xf xf_;
    StateMap before_;
    std::optional<StateMap> after_;
};

// Sets the states of several entities in one step, in the maps' order.
class MultiStateCmd : public QUndoCommand {
public:
    MultiStateCmd(Document& doc, StateMap before, StateMap after, std::string_view text = "Edycja");
    void redo() override;
    void undo() override;

private:
    Document& doc_;
    StateMap before_;
    StateMap after_;
};

// Applies an editing operation's result: changes, removals and additions,
// then moves the links of dimensions bound to changed or removed geometry to
// where that geometry went (or drops them).
class EditCmd : public QUndoCommand {
public:
    using Remaps = std::vector<Remap>;
    EditCmd(Document& doc, Edit edit, std::string_view text = "Edycja", std::optional<Remaps> remap = std::nullopt);
    void redo() override;
    void undo() override;

private:
    // Where a link pointed before the change.
    struct LinkPos {
        enum class Tag { None, Point, Circle } tag = Tag::None;
        Pt p;
        RefCircle c;
    };
    struct DimRecord {
        EntityPtr dim;
        EntityPtr before;
        EntityPtr after;
        std::vector<std::pair<std::string, LinkPos>> links;
        bool relinked = false;
    };

    void first_redo();
    void record_links(const std::vector<int>& touched);
    void relink(const std::vector<int>& touched);
    std::optional<Binding> search(const LinkPos& pos, int pointed, const std::vector<Entity*>& cands) const;
    void apply_changes();
    void remove_removed();
    // Sets the relinked dimensions still present to their states before or after.
    void set_relinked(bool before);
    bool present(const Entity& e) const { return doc_.entities.get(e.id) == &e; }

    Document& doc_;
    Edit edit_;
    std::optional<Remaps> remap_;
    StateMap before_;                // changed entities present when made
    std::vector<EntityPtr> removed_;  // removed entities present when made
    std::vector<DimRecord> dims_;
    bool first_ = true;
};

// Replaces the document's underlays by new ones built from the states.
class UnderlaysCmd : public QUndoCommand {
public:
    UnderlaysCmd(Document& doc, std::vector<nlohmann::ordered_json> before, std::vector<nlohmann::ordered_json> after,
                 std::string_view text = "Podkład");
    ~UnderlaysCmd() override;
    void redo() override;
    void undo() override;

private:
    void apply(const std::vector<nlohmann::ordered_json>& states);
    Document& doc_;
    std::vector<nlohmann::ordered_json> before_;
    std::vector<nlohmann::ordered_json> after_;
};

// The layer must exist when the command is made; a layer that has gone
// since is skipped.
class LayerColorCmd : public QUndoCommand {
public:
    LayerColorCmd(Document& doc, const std::string& layer, std::int64_t color);
    void redo() override;
    void undo() override;

private:
    void apply(std::int64_t color);
    Document& doc_;
    std::string layer_;
    std::optional<std::int64_t> before_;
    std::int64_t after_;
};

class LayerLinetypeCmd : public QUndoCommand {
public:
    LayerLinetypeCmd(Document& doc, const std::string& layer, std::string linetype);
    void redo() override;
    void undo() override;

private:
    void apply(const std::string& linetype);
    Document& doc_;
    std::string layer_;
    std::optional<std::string> before_;
    std::string after_;
};

// Changes the dimension style in place (every dimension shares it), the
// automatic-scale flag and the dimension scale. With the flag on, the scale
// is picked from the drawing's extent on every redo.
class DimStyleCmd : public QUndoCommand {
public:
    DimStyleCmd(Document& doc, const dimstyle::Json& style, double dimscale, bool dimscale_auto);
    void redo() override;
    void undo() override;

private:
    Document& doc_;
    std::shared_ptr<const dimstyle::Json> old_style_;
    double old_scale_;
    bool old_auto_;
    std::shared_ptr<const dimstyle::Json> new_style_;
    double new_scale_;
    bool new_auto_;
};

// The text typed for a dimension or leader, as one undo step on `stack`
// (see dim_input::apply_dim_input); returns the message for the user.
std::string apply_dim_input(Document& doc, QUndoStack& stack, Dimension& dim, std::string_view text,
                            bool drive_on = true);

// A tolerance kind with its values on the dimensions among `dims`, as one
// undo step on `stack` (see dim_input::set_tolerance); returns the message.
std::string set_tolerance(Document& doc, QUndoStack& stack, const std::vector<EntityPtr>& dims, TolKind tol,
                          std::optional<double> up = std::nullopt, std::optional<double> low = std::nullopt);

}  // namespace vm
