// vmprobe entity ROW [--at X,Y] [--ref NAME]: one entity given as a clipboard
// row ({"cls": ..., "st": {...}}) and what the model makes of it; a hatch
// also gets its label, area and pattern-line count.
#include <cmath>

#include "core/geom/num.h"
#include "core/model/entities.h"
#include "core/model/hatch.h"
#include "core/model/state_json.h"
#include "core/services/errors.h"
#include "tools/probe/probe.h"

namespace vm::probe {

EntityPtr entity_from_row(const Json& row) {
    if (!row.is_object() || !row.contains("cls") || !row["cls"].is_string())
        throw UserError("Wiersz obiektu musi mieć pole „cls”.");
    try {
        EntityPtr e = sj::entity_from_row(row);
        if (!e) throw UserError("Nieznany rodzaj obiektu: " + row["cls"].get<std::string>());
        return e;
    } catch (const StateFormatError& err) {
        throw UserError("Błędna wartość pola " + err.key + ".");
    }
}

namespace {

Json describe_entity(const Entity& e) {
    Json j;
    j["cls"] = std::string(e.class_name());
    j["type"] = std::string(e.type());
    j["state"] = e.state_json();
    const Paths& ps = *e.paths();
    Json sizes = Json::array();
    for (const Path& p : ps) sizes.push_back(p.size());
    j["paths"] = Json{{"count", ps.size()},
                      {"sizes", sizes},
                      {"first", (!ps.empty() && !ps[0].empty()) ? pt_json(ps[0][0]) : Json(nullptr)}};
    const Box b = e.bbox();
    j["bbox"] = Json::array({b.xmin, b.ymin, b.xmax, b.ymax});
    Json refs = Json::array();
    for (const SnapRef& r : e.snap_refs())
        refs.push_back(Json{{"kind", std::string(snap_kind_name(r.kind))}, {"p", pt_json(r.p)}, {"ref", r.ref}});
    j["refs"] = refs;
    Json grips = Json::array();
    for (const Grip& g : e.grips()) grips.push_back(Json{{"key", g.key}, {"p", pt_json(g.p)}});
    j["grips"] = grips;
    Json rows = Json::array();
    for (const PropRow& r : e.describe()) rows.push_back(Json::array({r.label, r.value}));
    j["describe"] = rows;
    if (e.kind() == Kind::Hatch) {
        const auto& h = static_cast<const Hatch&>(e);
        const auto& lines = h.hatch_lines();
        std::size_t dots = 0;
        for (const hatch::Segment& s : lines) dots += s.a == s.b ? 1 : 0;
        j["hatch"] = Json{{"label", h.label()},
                          {"solid", h.is_solid()},
                          {"rings", h.rings().size()},
                          {"area", h.area()},
                          {"lines", lines.size()},
                          {"dots", dots},
                          {"too_dense", h.is_too_dense()}};
    }
    return j;
}

int run_entity(Args& a) {
    EntityPtr e = entity_from_row(json_arg(a.at(0)));
    Json j = describe_entity(*e);
    if (auto at = a.option("at")) {
        const auto comma = at->find(',');
        auto x = num::parse_finite(at->substr(0, comma));
        auto y = comma == std::string::npos ? std::nullopt : num::parse_finite(at->substr(comma + 1));
        if (!x || !y) throw UsageError("--at needs X,Y");
        const double d = e->distance(*x, *y);
        j["distance"] = std::isinf(d) ? Json("inf") : Json(d);
    }
    if (auto ref = a.option("ref")) {
        auto p = e->ref_point(*ref);
        j["ref_point"] = p ? pt_json(*p) : Json(nullptr);
        auto c = e->ref_circle(*ref);
        j["ref_circle"] = c ? Json{{"center", pt_json(c->center)}, {"r", c->r}} : Json(nullptr);
    }
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{"entity",
                         "ROW [--at X,Y] [--ref NAME]   (ROW: {\"cls\":..,\"st\":{..}} inline, file or -)",
                         run_entity,
                         {"at", "ref"}});

}  // namespace
}  // namespace vm::probe
