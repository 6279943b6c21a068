// Helpers shared by the command families' sources; not for callers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/edit.h"

namespace vm::cmd_detail {

// "Usuń (2)": a step's name with the count of what it handles.
inline std::string counted(std::string_view text, std::size_t n) {
    return std::string(text) + " (" + num::int_text(static_cast<long long>(n)) + ")";
}

// The ids in their first order, each once: an id given twice must not be
// moved or transformed twice.
inline std::vector<int> unique_ids(const std::vector<int>& ids) {
    std::vector<int> out;
    std::unordered_set<int> seen;
    for (int id : ids)
        if (seen.insert(id).second) out.push_back(id);
    return out;
}

// Adds entities to the drawing as new ones (Document::add, which flags the
// layer table when an entity's layer had to be made).
inline void add_new_entities(Document& doc, const std::vector<EntityPtr>& ents) {
    for (const EntityPtr& e : ents) doc.add(e);
}

// Sets the states through the document, which re-attaches dimensions and
// records each id; ids not in the drawing are skipped.
inline void set_states(Document& doc, const StateMap& states) {
    for (const auto& [id, st] : states)
        if (st) doc.set_state(id, *st);
}

}  // namespace vm::cmd_detail
