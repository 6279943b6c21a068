// vmprobe clip FILE|-: clipboard JSON (or a drawing in the form of
// `vmprobe import --json`, copied whole) pasted into an empty document as the
// canvas pastes (layers, links, dimension scale), and printed in the form of
// `vmprobe import --json`.
#include "core/geom/num.h"
#include "core/model/document.h"
#include "tools/probe/convert.h"
#include "tools/probe/probe.h"

namespace vm::probe {

namespace {

int run_clip(Args& a) {
    const std::unique_ptr<Document> doc = document_from_clip(clip_text_of(read_input(a.at(0))), a.flag("at-source"));
    print_json(document_json(*doc, "Wklejono " + num::int_text(static_cast<long long>(doc->entities.size())) +
                                       " obiektów"));
    return 0;
}

VM_PROBE_COMMAND(Command{"clip",
                         "FILE|- [--at-source]   (clipboard JSON, or a drawing as import --json prints it, pasted "
                         "into an empty drawing)",
                         run_clip});

}  // namespace
}  // namespace vm::probe
