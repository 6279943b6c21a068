// A complete, comparable picture of a document for tests: every entity
// (class, id, state), the layers, the dimension style and scale and the
// underlays. Two dumps are equal exactly when the drawings are.
#pragma once

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/document.h"

namespace vm::test {

// `by_id` lists the entities by id instead of in drawing order: undo puts
// removed entities back at the end of the order, which changes nothing else.
inline nlohmann::ordered_json doc_dump(const Document& doc, bool by_id = false) {
    using Json = nlohmann::ordered_json;
    std::vector<const Entity*> ents;
    for (const auto& e : doc.entities) ents.push_back(e.get());
    if (by_id) std::sort(ents.begin(), ents.end(), [](const Entity* a, const Entity* b) { return a->id < b->id; });
    Json j;
    Json rows = Json::array();
    for (const Entity* e : ents)
        rows.push_back(Json{{"cls", std::string(e->class_name())}, {"id", e->id}, {"st", e->state_json()}});
    j["entities"] = std::move(rows);
    Json layers = Json::array();
    for (const Layer& l : doc.layers)
        layers.push_back(Json{{"name", l.name}, {"color", l.color}, {"visible", l.visible}, {"linetype", l.linetype}});
    j["layers"] = std::move(layers);
    j["dimscale"] = doc.dimscale;
    j["dimscale_auto"] = doc.dimscale_auto;
    j["dim_style"] = doc.dim_style->to_dict();
    Json under = Json::array();
    for (const Underlay& u : doc.underlays) under.push_back(u.state());
    j["underlays"] = std::move(under);
    return j;
}

}  // namespace vm::test
