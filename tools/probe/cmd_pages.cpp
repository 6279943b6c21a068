// vmprobe pages FILE [--nr NR]: the PDF sheets of an assembly with its
// details (engine/layout/layout.h) as the print dialog takes them, with the
// positions recognised on the drawing outside the layout and NR as the
// title block's drawing number.
#include <set>

#include "core/model/document.h"
#include "engine/layout/layout.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/page_json.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

int run_pages(Args& a) {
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
    for (const sheets::PdfPage& pg : layout::build_pages(*doc, groups.empty() ? nullptr : &groups, fields))
        list.push_back(page_json(pg));
    Json j;
    j["count"] = list.size();
    j["pages"] = std::move(list);
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{"pages", "FILE [--nr NR] [--no-fonts]   (FILE: DXF or clipboard JSON)", run_pages, {"nr"}});

}  // namespace
}  // namespace vm::probe
