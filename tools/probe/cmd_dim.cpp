// vmprobe dim ROW [--style JSON] [--k K] [--force] [--ents ROWS]: a dimension
// given as a clipboard row, its value and label texts and its drawing
// primitives in world mm.
#include <map>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/services/errors.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

Json paths_json(const Paths& ps) {
    Json a = Json::array();
    for (const Path& p : ps) a.push_back(path_json(p));
    return a;
}

Json dim_color_json(const colors::Color& c) { return c ? Json(*c) : Json(nullptr); }

Json primitives_json(const DimPrimitives& pr) {
    Json texts = Json::array();
    for (const auto& t : pr.texts)
        texts.push_back(Json{{"text", t->text},
                             {"pos", pt_json(t->pos)},
                             {"height", t->height},
                             {"rotation", t->rotation},
                             {"halign", to_key(t->halign)},
                             {"valign", to_key(t->valign)}});
    Json ext = Json::array();
    for (std::size_t i : pr.ext_lines) ext.push_back(i);
    return Json{{"lines", paths_json(pr.lines)},
                {"ext", ext},
                {"shapes", paths_json(pr.shapes)},
                {"texts", texts},
                {"frames", paths_json(pr.frames)}};
}

int run_dim(Args& a) {
    const EntityPtr e = entity_from_row(json_arg(a.at(0)));
    auto d = std::dynamic_pointer_cast<Dimension>(e);
    if (!d) throw UserError("Wiersz nie opisuje wymiaru.");

    if (auto s = a.option("style")) {
        const Json j = json_arg(*s);
        if (!j.is_object()) throw UserError("Styl wymiarowania musi być obiektem JSON.");
        d->attach(std::make_shared<dimstyle::DimStyle>(dimstyle::DimStyle::from_dict(j)), d->k, true);
    }
    if (auto ks = a.option("k")) {
        const auto k = num::parse_finite(*ks);
        if (!k) throw UsageError("--k needs a number: " + *ks);
        d->attach(nullptr, *k, a.flag("force"));
    }

    Json j;
    if (auto rows = a.option("ents")) {
        const Json arr = json_arg(*rows);
        if (!arr.is_array()) throw UserError("Lista obiektów musi być tablicą JSON.");
        std::map<int, EntityPtr> ents;
        for (const Json& row : arr) {
            if (!row.is_object() || !row.contains("id") || !row["id"].is_number_integer())
                throw UserError("Każdy obiekt listy musi mieć pole „id”.");
            ents[row["id"].get<int>()] = entity_from_row(row);
        }
        j["moved"] = d->update_assoc(lookup_in(ents));
    }

    j["type"] = std::string(d->type());
    j["measurement"] = d->measurement();
    j["value_text"] = d->value_text();
    j["display_text"] = d->display_text();
    j["label_text"] = d->label_text();
    j["tol_text"] = d->tol_text();
    const LabelParts parts = d->label_parts();
    j["label_parts"] = Json{{"main", parts.main},
                            {"stack", parts.stack ? Json::array({parts.stack->upper, parts.stack->lower}) : Json(nullptr)},
                            {"frame", parts.frame}};
    j["state"] = d->state_json();
    j["primitives"] = primitives_json(d->primitives());
    const PartColors pc = d->part_colors();
    j["part_colors"] = Json::array({dim_color_json(pc.dim), dim_color_json(pc.ext), dim_color_json(pc.text)});
    const Box b = d->bbox();
    j["bbox"] = Json::array({b.xmin, b.ymin, b.xmax, b.ymax});
    Json grips = Json::array();
    for (const Grip& g : d->grips()) grips.push_back(Json{{"key", g.key}, {"p", pt_json(g.p)}});
    j["grips"] = grips;
    Json rows = Json::array();
    for (const PropRow& r : d->describe()) rows.push_back(Json::array({r.label, r.value}));
    j["describe"] = rows;
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{
    "dim",
    "ROW [--style JSON] [--k K [--force]] [--ents ROWS]   (ROW: {\"cls\":\"Dimension\",\"st\":{..}}; "
    "ROWS: [{\"cls\":..,\"id\":N,\"st\":{..}}, ..] for the bindings; inline, file or -)",
    run_dim,
    {"style", "k", "ents"}});

}  // namespace
}  // namespace vm::probe
