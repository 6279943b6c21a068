// The result record of an editing operation, applied by the edit undo command.
// An empty record means no change; it reports no failure itself: a request
// that cannot be carried out raises EditError instead.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/model/entities.h"
#include "core/services/errors.h"

namespace vm {

// Entity states by id in a chosen order (the order in which they are applied).
using StateMap = std::vector<std::pair<int, EntityPtr>>;

struct Edit {
    // Entity id -> complete new state, in insertion order.
    StateMap changes;
    std::vector<int> removes;
    std::vector<EntityPtr> adds;  // new entities without ids
    std::string msg;              // shown by the caller
    bool keep_refs = false;       // dimension links to a changed polyline keep their names

    bool empty() const { return changes.empty() && removes.empty() && adds.empty(); }
    // Sets the new state of an id, replacing an earlier one in place.
    void set_change(int id, EntityPtr state) {
        for (auto& [k, v] : changes)
            if (k == id) {
                v = std::move(state);
                return;
            }
        changes.emplace_back(id, std::move(state));
    }
};

// An editing request that cannot be carried out; what() is the complete
// Polish sentence for the prompt line, and the drawing is untouched.
class EditError : public UserError {
public:
    using UserError::UserError;
};

}  // namespace vm
