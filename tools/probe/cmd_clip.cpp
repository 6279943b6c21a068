// vmprobe clip FILE|-: a drawing built from clipboard JSON, pasted into an
// empty document as the canvas pastes (layers, links, dimension scale), and
// printed in the form of `vmprobe import --json`.
#include "core/document.h"
#include "core/num.h"
#include "core/state_json.h"
#include "tools/probe/convert.h"
#include "tools/probe/probe.h"

namespace vm::probe {

Json document_json(const Document& doc, const std::string& summary) {
    Json j;
    j["summary"] = summary;
    j["dxf_version"] = doc.dxf_version ? Json(*doc.dxf_version) : Json(nullptr);
    j["source_units"] = doc.source_units;
    j["dimscale"] = doc.dimscale;
    Json layers = Json::array();
    for (const Layer& l : doc.layers)
        layers.push_back(Json{{"name", l.name}, {"color", l.color}, {"linetype", l.linetype}, {"visible", l.visible}});
    j["layers"] = std::move(layers);
    Json ents = Json::array();
    for (const auto& e : doc.entities)
        ents.push_back(sj::row(*e));
    j["entities"] = std::move(ents);
    return j;
}

namespace {

int run(Args& a) {
    const std::unique_ptr<Document> doc = document_from_clip(read_input(a.at(0)), a.flag("at-source"));
    print_json(document_json(*doc, "Wklejono " + num::int_text(static_cast<long long>(doc->entities.size())) +
                                       " obiektów"));
    return 0;
}

VM_PROBE_COMMAND(Command{"clip", "FILE|- [--at-source]   (clipboard JSON pasted into an empty drawing)", run});

}  // namespace
}  // namespace vm::probe
