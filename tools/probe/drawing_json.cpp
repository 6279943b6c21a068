// The probe's one JSON form of a drawing, both ways: `vmprobe import --json`
// and `vmprobe clip` print it, and every command that reads a drawing from
// JSON takes it as well as clipboard JSON, so the output of one command can
// be piped into the next (`vmprobe import X.dxf --json | vmprobe render - X.png`).
//
// The form: summary, dxf_version, source_units, dimscale, layers, entities
// (clipboard rows in drawing order), then dim_layer, dimscale_auto,
// dim_style (the stored fields of the dimension style), underlays (their
// nine fields each) and flags (what the reader took from the file). A
// drawing is read back through the clipboard's reader and the canvas's
// paste at the source position, so its entities are checked as pasted ones
// are; the rest is checked here and refused with a Polish message.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/edit/clip.h"
#include "core/geom/num.h"
#include "core/model/colors.h"
#include "core/model/document.h"
#include "core/model/linetypes.h"
#include "core/model/state_json.h"
#include "core/model/underlay.h"
#include "core/services/backup.h"
#include "core/services/errors.h"
#include "core/services/json_in.h"
#include "core/services/path_utf8.h"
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
    for (const auto& e : doc.entities) ents.push_back(sj::row(*e));
    j["entities"] = std::move(ents);
    // Keys added later come last, so readers of the older keys see them unmoved.
    j["dim_layer"] = doc.dim_layer;
    j["dimscale_auto"] = doc.dimscale_auto;
    j["dim_style"] = doc.dim_style ? doc.dim_style->to_dict() : Json(nullptr);
    Json underlays = Json::array();
    for (const Underlay& u : doc.underlays) underlays.push_back(u.state());
    j["underlays"] = std::move(underlays);
    j["flags"] = Json{{"style_from_file", doc.style_from_file},
                      {"dims_in_file", doc.dims_in_file},
                      {"dimscale_from_file", doc.dimscale_from_file}};
    return j;
}

namespace {

[[noreturn]] void bad_field(const std::string& key) { throw UserError("Błędny rysunek JSON: pole „" + key + "”."); }

// The value of key when present and not null.
const Json* field(const Json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

bool bool_field(const Json& j, const char* key, bool fallback) {
    const Json* v = field(j, key);
    if (!v) return fallback;
    if (!v->is_boolean()) bad_field(key);
    return v->get<bool>();
}

std::string text_field(const Json& j, const char* key, const std::string& fallback) {
    const Json* v = field(j, key);
    if (!v) return fallback;
    if (!v->is_string()) bad_field(key);
    return v->get<std::string>();
}

std::int64_t whole_field(const Json& j, const char* key, std::int64_t fallback) {
    const Json* v = field(j, key);
    if (!v) return fallback;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // Whole numbers within the range an int64 holds exactly enough for colours and units.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return static_cast<std::int64_t>(d);
    }
    bad_field(key);
}

Layer layer_of(const Json& row) {
    if (!row.is_object()) bad_field("layers");
    Layer l{text_field(row, "name", "")};
    if (l.name.empty()) bad_field("layers");
    l.color = whole_field(row, "color", l.color);
    if (!colors::is_valid(l.color)) bad_field("layers");
    const auto lt = linetypes::canonical(text_field(row, "linetype", l.linetype));
    if (!lt) bad_field("layers");
    l.linetype = std::string(*lt);
    l.visible = bool_field(row, "visible", true);
    return l;
}

// The form of `vmprobe import --json`: an object with "entities" and no
// clipboard "format".
bool is_drawing_form(const Json& j) { return j.is_object() && j.contains("entities") && !j.contains("format"); }

std::unique_ptr<Document> document_from_drawing(const Json& j) {
    auto doc = std::make_unique<Document>();
    if (const Json* layers = field(j, "layers")) {
        if (!layers->is_array()) bad_field("layers");
        std::vector<Layer> read;
        for (const Json& row : *layers) read.push_back(layer_of(row));
        if (!read.empty()) {
            doc->layers.clear();
            for (Layer& l : read) doc->layers.put(std::move(l));
        }
    }
    doc->dim_layer = text_field(j, "dim_layer", doc->dim_layer);
    if (const Json* style = field(j, "dim_style")) {
        if (!style->is_object()) bad_field("dim_style");
        *doc->dim_style = dimstyle::DimStyle::from_dict(*style);
    }
    if (const Json* v = field(j, "dxf_version")) {
        if (!v->is_string()) bad_field("dxf_version");
        doc->dxf_version = v->get<std::string>();
    }
    const std::int64_t units = whole_field(j, "source_units", 0);
    if (units < 0 || units > 1000) bad_field("source_units");
    doc->source_units = static_cast<int>(units);
    if (const Json* flags = field(j, "flags")) {
        if (!flags->is_object()) bad_field("flags");
        doc->style_from_file = bool_field(*flags, "style_from_file", false);
        doc->dims_in_file = bool_field(*flags, "dims_in_file", false);
        doc->dimscale_from_file = bool_field(*flags, "dimscale_from_file", false);
    }
    double dimscale = doc->dimscale;
    if (const Json* v = field(j, "dimscale")) {
        if (!v->is_number() || !std::isfinite(v->get<double>()) || !(v->get<double>() > 0.0)) bad_field("dimscale");
        dimscale = v->get<double>();
    }
    const bool dimscale_auto = bool_field(j, "dimscale_auto", true);

    const Json& ents = j["entities"];
    if (!ents.is_array()) bad_field("entities");
    if (!ents.empty()) {
        // The entities as the clipboard carries them, pasted where they were.
        Json text;
        text["format"] = std::string(clip::FORMAT);
        text["version"] = clip::VERSION;
        text["dim_layer"] = doc->dim_layer;
        text["dimscale"] = dimscale;
        text["dimscale_auto"] = dimscale_auto;
        text["ents"] = ents;
        paste(*doc, clip::unpack(text.dump()), true);
    } else {
        doc->dimscale_auto = dimscale_auto;
        doc->set_dimscale(dimscale, false);
    }
    if (const Json* underlays = field(j, "underlays")) {
        if (!underlays->is_array()) bad_field("underlays");
        for (const Json& u : *underlays) {
            const std::optional<Underlay> one = Underlay::from_state(u);
            if (!one) bad_field("underlays");
            doc->underlays.push_back(*one);
        }
    }
    doc->notify();
    return doc;
}

// Bounded like every JSON from outside; a text that is not JSON (or nests
// without end) is no drawing form and goes to the clipboard reader, which
// names the fault in Polish.
Json parsed(const std::string& text) {
    std::optional<Json> j = json_in::parse(text);
    return j ? std::move(*j) : Json(Json::value_t::discarded);
}

// `vmprobe convert IN OUT.json`: the drawing in this form, on one line.
Json write_json(Document& doc, const std::string& out, Args&) {
    const std::string count = num::int_text(static_cast<long long>(doc.entities.size()));
    const std::string text = document_json(doc, "Zapisano " + count + " obiektów").dump() + "\n";
    backup::safe_write(path_utf8::fs_path(out), text);
    Json j;
    j["out"] = out;
    j["entities"] = doc.entities.size();
    return j;
}

VM_PROBE_WRITER(".json", write_json);

}  // namespace

std::unique_ptr<Document> document_from_json_text(const std::string& text) {
    const Json j = parsed(text);
    if (is_drawing_form(j)) return document_from_drawing(j);
    return document_from_clip(text, true);
}

std::string clip_text_of(const std::string& text) {
    const Json j = parsed(text);
    if (!is_drawing_form(j)) return text;
    const std::unique_ptr<Document> doc = document_from_drawing(j);
    std::vector<int> ids;
    for (const auto& e : doc->entities) ids.push_back(e->id);
    return clip::pack(*doc, ids);
}

}  // namespace vm::probe
