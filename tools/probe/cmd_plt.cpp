// PLT files written by `vmprobe convert IN OUT.plt`, which prints the
// writer's answer: out, objects, pens (layer -> pen), skipped, size_mm
// [width, height], and `warnings` naming the entities left out. (Plotter files are read like every drawing file,
// through the import dispatch.)
#include "core/model/document.h"
#include "fileio/writers/plt/plt_writer.h"
#include "tools/probe/convert.h"

namespace vm::probe {
namespace {

VM_PROBE_WRITER(".plt", [](Document& doc, const std::string& path, Args&) {
    const plt::Result r = plt::export_hpgl(doc, path);
    Json pens = Json::object();
    for (const auto& [layer, pen] : r.pens) pens[layer] = pen;
    Json j = Json::object();
    j["out"] = path;
    j["objects"] = r.objects;
    j["pens"] = std::move(pens);
    j["skipped"] = r.skipped;
    j["size_mm"] = Json::array({r.size_mm.first, r.size_mm.second});
    if (!r.warnings.empty()) j["warnings"] = r.warnings;
    return j;
});

}  // namespace
}  // namespace vm::probe
