// vmprobe pages FILE [--nr NR]: the PDF sheets of an assembly with its
// details (engine/layout/layout.h) as the print dialog takes them, with the
// positions recognised on the drawing outside the layout and NR as the
// title block's drawing number.
#include <set>

#include "core/document.h"
#include "engine/layout/layout.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

int run(Args& a) {
    if (!a.flag("no-fonts")) {
        fonts::install();
        ensure_gui_app();
    }
    const std::unique_ptr<Document> doc = read_document(a.at(0));
    std::set<int> ids;
    for (const auto& e : doc->entities)
        if (!layout::is_layout_layer(e->layer)) ids.insert(e->id);
    const analysis::PartGroups groups = analysis::detect_parts(*doc, ids);
    std::map<std::string, std::string> fields;
    if (auto nr = a.option("nr")) fields["nr"] = *nr;
    Json list = Json::array();
    for (const sheets::PdfPage& pg : layout::build_pages(*doc, groups.empty() ? nullptr : &groups, fields)) {
        Json j;
        j["title"] = pg.title;
        j["key"] = pg.key;
        j["ids"] = pg.ids ? Json(std::vector<std::int64_t>(pg.ids->begin(), pg.ids->end())) : Json(nullptr);
        j["scale"] = pg.scale ? Json(*pg.scale) : Json(nullptr);
        j["fields"] = Json(pg.fields);
        Json bom = Json::array();
        for (const sheets::BomRow& r : pg.bom) bom.push_back({r.pos, r.name, r.qty});
        j["bom"] = std::move(bom);
        Json balloons = Json::array();
        for (const sheets::Balloon& b : pg.balloons) balloons.push_back({b.pos, pt_json(b.at)});
        j["balloons"] = std::move(balloons);
        list.push_back(std::move(j));
    }
    Json j;
    j["count"] = list.size();
    j["pages"] = std::move(list);
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{"pages", "FILE [--nr NR] [--no-fonts]   (FILE: DXF or clipboard JSON)", run, {"nr"}});

}  // namespace
}  // namespace vm::probe
