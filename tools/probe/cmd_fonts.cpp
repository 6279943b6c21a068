// vmprobe fonts LINE [--font F] [--bold] [--italic] [--spacing P] [--no-gui]:
// what the font services answer for one line of text.
#include <string>

#include "core/geom/geosx.h"
#include "core/geom/num.h"
#include "render/fonts.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

int run_fonts(Args& a) {
    fonts::install();
    if (!a.flag("no-gui")) ensure_gui_app();
    const std::string line = a.at(0);
    const std::string family = a.option("font").value_or("");
    const bool bold = a.flag("bold"), italic = a.flag("italic");
    double spacing = 0.0;
    if (auto s = a.option("spacing")) {
        auto v = num::parse_finite(*s);
        if (!v) throw UsageError("--spacing needs a number");
        spacing = *v;
    }
    Json j;
    j["gui"] = fonts::gui_ready();
    j["symbol_family"] = fonts::symbol_family();
    j["cap_height_px"] = fonts::cap_height_px(family, bold, italic);
    j["cap_ratio"] = fonts::cap_ratio(family, bold, italic);
    const auto w = fonts::text_width(line, family, bold, italic);
    j["width"] = w ? Json(*w) : Json(nullptr);
    const auto o = fonts::glyph_outline(line, family, bold, italic, spacing);
    if (o.shape) {
        Json holes = Json::array();
        for (const auto& pr : geosx::polygons(o.shape.get())) holes.push_back(pr.holes.size());
        j["outline"] = Json{{"polygons", holes.size()}, {"holes", holes}, {"area", geosx::area(o.shape.get())}};
    } else {
        j["outline"] = nullptr;
    }
    j["advance"] = o.advance;
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{
    "fonts", "LINE [--font F] [--bold] [--italic] [--spacing P] [--no-gui]", run_fonts, {"font", "spacing"}});

}  // namespace
}  // namespace vm::probe
