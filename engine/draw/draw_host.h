// The host side of a running DrawTool without a widget: it applies every
// DrawResult to the tab's document and undo stack (one undo step per result
// that adds entities, named by the kind's noun and the count, with the
// current colour and linetype) and says what the prompt line shows. The
// canvas forwards events to the tool and calls `apply`; the probe and the
// tests do the same.
//
// Why the host remembers the tool's steps: a result with `undo_last` (U in
// the point, washer and line tools) must take back the tool's own previous
// addition and nothing else. The host keeps the undo stack's serial of every
// step it pushed for the running tool and lets the tool ask whether the last
// of them is still the newest step; after an unrelated step or an undo in
// between the tool refuses with "Nie ma czego cofnąć." and keeps its state,
// and the host undoes nothing, so the user's other work is safe.
//
// The host works on any undo stack through its UndoPort: the tests' and
// the probe's plain stack, the canvas's QUndoStack.
//
// Example: start({Point}), click (1,2) -> "Punkt (1)" pushed; an unrelated
//   step pushed; U -> nothing undone, prompt "Nie ma czego cofnąć.".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/colors.h"
#include "engine/command.h"
#include "engine/draw/draw_tool.h"

namespace vm {
class Document;
}

namespace vm::draw {

// The layer for new objects: the document's current layer, where a missing
// or empty name counts as "0"; a name the document has no layer of gives
// "0", and layer "0" is made (colour 7) when it is missing. The document's
// current layer itself is not changed.
std::string current_layer(Document& doc);
// The same name without making layer "0" (the read-only question).
std::string current_layer_name(const Document& doc);
// The document's layer `name` becomes its current layer and the running
// tool's (when there is one); a name it has no layer of changes nothing.
// Answers whether it changed.
bool set_draw_layer(Document& doc, const std::string& name, DrawTool* running);

class DrawHost {
public:
    DrawHost(Document& doc, UndoPort undo) : doc_(doc), undo_(std::move(undo)) {}

    colors::Color cur_color = 7;
    std::optional<std::string> cur_linetype;

    // Starts a tool; a rectangle sets the options' square flag from `s`.
    // Answers the first prompt.
    std::string start(DrawStart s, DrawOptions& opts, std::string layer = "0");
    DrawTool* tool() { return tool_.get(); }
    // Applies one result; answers the prompt line (empty when quiet and done).
    std::string apply(DrawResult res, bool quiet = false);
    // The entities the last applied result added (as added to the document).
    const std::vector<EntityPtr>& added() const { return added_; }

private:
    Document& doc_;
    UndoPort undo_;
    std::unique_ptr<DrawTool> tool_;
    std::vector<std::uint64_t> own_steps_;
    std::vector<EntityPtr> added_;
};

}  // namespace vm::draw
