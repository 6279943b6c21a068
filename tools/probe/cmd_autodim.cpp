// vmprobe autodim FILE [--part N] [--k K]: the automatic dimensions of the
// first part of position N (default 1) at k world mm per paper mm (default
// 1): kind, label as shown, points, tside, bindings and the label boxes, and
// the part's own lines, so that a check can count overlapping labels and
// labels crossing the part.
#include "core/analysis/autodim.h"
#include "core/analysis/autoplace.h"
#include "core/model/document.h"
#include "core/model/keys.h"
#include "core/services/errors.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

int run_autodim(Args& a) {
    if (!a.flag("no-fonts")) {
        fonts::install();
        ensure_gui_app();
    }
    const std::unique_ptr<Document> doc = read_document(a.at(0));
    const double k = a.number_option("k", 1.0);
    if (!(k > 0.0)) throw UserError("Skala wymiarowania musi być dodatnia");
    const double nr = a.number_option("part", 1.0);
    const analysis::PartGroups groups = analysis::detect_parts(*doc);
    analysis::PartPtr part;
    for (const analysis::PartGroupPtr& g : groups)
        if (g->number == static_cast<int>(nr) && !g->parts.empty()) part = g->parts[0];
    if (!part) throw UserError("Brak pozycji o tym numerze");
    Document& d = *doc;
    const auto dims = autodim::auto_dimension([&d](int id) { return d.entities.get_ptr(id); }, *part, k, {0.0, 0.0},
                                              doc->dim_style);
    Json list = Json::array();
    for (const autodim::DimPtr& dim : dims) {
        Json assoc = Json::object();
        for (const auto& [key, b] : dim->assoc) assoc[key] = Json::array({b.target ? b.target->id : b.id, b.ref});
        Json labels = Json::array();
        for (const auto& t : dim->primitives().texts) {
            const PathsPtr& ps = t->paths();
            if (!ps || ps->empty() || (*ps)[0].size() < 3) continue;
            Path box((*ps)[0].begin(), (*ps)[0].begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(4, (*ps)[0].size())));
            labels.push_back(path_json(box));
        }
        Json j;
        j["kind"] = to_key(dim->kind);
        j["text"] = dim->text;
        j["display"] = dim->is_leader() ? dim->text : dim->display_text();
        j["p1"] = pt_json(dim->p1);
        j["p2"] = pt_json(dim->p2);
        j["loc"] = pt_json(dim->loc);
        j["angle"] = dim->angle;
        j["tside"] = dim->tside;
        j["assoc"] = std::move(assoc);
        j["labels"] = std::move(labels);
        list.push_back(std::move(j));
    }
    Json lines = Json::array();
    for (int id : part->all_ids())
        if (const Entity* e = doc->entities.get(id))
            for (const Path& p : *e->paths()) lines.push_back(path_json(p));
    Json j;
    j["count"] = dims.size();
    j["dims"] = std::move(list);
    j["part_lines"] = std::move(lines);
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{
    "autodim", "FILE [--part N] [--k K] [--no-fonts]   (FILE: DXF or clipboard JSON)", run_autodim, {"part", "k"}});

}  // namespace
}  // namespace vm::probe
