// The insert command's own state, shared by the clipboard's paste (which
// starts it) and the command itself (insert.cpp).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/edit/clip.h"
#include "engine/commands/settings_scope.h"
#include "engine/preview.h"

namespace vm::canvas {

class Canvas;

struct InsertState {
    std::vector<EntityPtr> ents;         // `ins_ents`, local: the insertion point is the origin
    std::string name;                    // `ins_name`
    double rot = 0.0;                    // `ins_rot`, degrees in [0, 360)
    bool keep = false;                   // `ins_keep`
    bool once = false;                   // `ins_once`
    std::vector<int> ids;                // `ins_ids`, source ids parallel to ents
    std::optional<clip::Unpacked> clip;  // `ins_clip`: a paste's dimension scale (its entities dropped)
    tool::Preview ghost;                 // the entities as one ghost, made once per start
    bool has_text = false;               // some entity is a text (turned copies show their real orientation)
    // What the flow that started the insertion changed of the drawing's
    // settings (a paste's layers, a text's dimension scale): carried by the
    // first placement's step, left as it is when nothing is placed.
    std::shared_ptr<SettingsScope> scope;
};

InsertState& insert_state(Canvas& c);

}  // namespace vm::canvas
