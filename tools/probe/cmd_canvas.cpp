// vmprobe canvas IN SCRIPT: a drawing opened in a real canvas widget
// (offscreen) and driven by a script of typed commands, clicks, keys, wheel
// steps and waits on a manual clock; one JSON line per step
// (docs/ARCHITECTURE.md, "The canvas driver").
#include "core/model/document.h"
#include "render/fonts.h"
#include "tools/probe/canvas/driver.h"
#include "tools/probe/canvas/script.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {

namespace {

int run_canvas(Args& a) {
    if (a.size() != 2) throw UsageError("needs IN and SCRIPT");
    const auto [w, h] = size_option(a, {800, 600});
    const auto steps = canvas_script::parse(read_input(a.at(1)));
    fonts::install();
    ensure_widgets_app();
    std::unique_ptr<Document> doc = a.at(0) == "none" ? std::make_unique<Document>() : read_document(a.at(0));
    std::optional<double> render_ms;
    if (a.option("render-ms")) render_ms = a.number_option("render-ms", 0.0);
    CanvasDriver d(std::move(doc), w, h, !a.flag("no-fit"), render_ms);
    print_json(d.record(0, nullptr));
    int n = 0;
    for (const auto& st : steps) print_json(d.play(st, ++n));
    return 0;
}

VM_PROBE_COMMAND(Command{"canvas",
                         "IN|none SCRIPT|- [--size WxH] [--no-fit] [--render-ms MS]   (a canvas driven by a script; "
                         "one JSON line per step)",
                         run_canvas,
                         {"size", "render-ms"}});

}  // namespace
}  // namespace vm::probe
