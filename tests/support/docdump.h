// A complete, comparable picture of a document for tests: every entity
// (class, id, state), the layers, the dimension style and scale and the
// underlays. Two dumps are equal exactly when the drawings are.
#pragma once

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/document.h"

namespace vm::test {

// One entity as a row of the dump.
inline nlohmann::ordered_json entity_row(const Entity& e) {
    return {{"cls", std::string(e.class_name())}, {"id", e.id}, {"st", e.state_json()}};
}

inline nlohmann::ordered_json layers_dump(const Document& doc) {
    nlohmann::ordered_json layers = nlohmann::ordered_json::array();
    for (const Layer& l : doc.layers)
        layers.push_back({{"name", l.name}, {"color", l.color}, {"visible", l.visible}, {"linetype", l.linetype}});
    return layers;
}

inline nlohmann::ordered_json underlays_dump(const Document& doc) {
    nlohmann::ordered_json under = nlohmann::ordered_json::array();
    for (const Underlay& u : doc.underlays) under.push_back(u.state());
    return under;
}

// `by_id` lists the entities by id instead of in drawing order (the two
// agree; a picture kept by id, as a listener keeps one, compares with it).
inline nlohmann::ordered_json doc_dump(const Document& doc, bool by_id = false) {
    using Json = nlohmann::ordered_json;
    std::vector<const Entity*> ents;
    for (const auto& e : doc.entities) ents.push_back(e.get());
    if (by_id) std::sort(ents.begin(), ents.end(), [](const Entity* a, const Entity* b) { return a->id < b->id; });
    Json j;
    Json rows = Json::array();
    for (const Entity* e : ents) rows.push_back(entity_row(*e));
    j["entities"] = std::move(rows);
    j["layers"] = layers_dump(doc);
    j["dimscale"] = doc.dimscale;
    j["dimscale_auto"] = doc.dimscale_auto;
    j["dim_style"] = doc.dim_style->to_dict();
    j["underlays"] = underlays_dump(doc);
    return j;
}

}  // namespace vm::test
