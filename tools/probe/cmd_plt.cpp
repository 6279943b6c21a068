// HP-GL plotter files through the probe: read by `import` and `convert`
// (.plt, .hpgl, .hpg, .hgl) and written by `convert IN OUT.plt`, which
// prints the writer's answer: out, objects, pens (layer -> pen), skipped,
// size_mm [width, height].
#include "core/document.h"
#include "fileio/readers/hpgl/hpgl_reader.h"
#include "fileio/writers/plt/plt_writer.h"
#include "tools/probe/convert.h"

namespace vm::probe {
namespace {

std::unique_ptr<Document> read_hpgl(const std::string& path) { return hpgl::import_hpgl(path).doc; }

VM_PROBE_READER(".plt", read_hpgl);
VM_PROBE_READER(".hpgl", read_hpgl);
VM_PROBE_READER(".hpg", read_hpgl);
VM_PROBE_READER(".hgl", read_hpgl);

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
    return j;
});

}  // namespace
}  // namespace vm::probe
