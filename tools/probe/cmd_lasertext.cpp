// vmprobe lasertext TEXT [options]: the contours of a laser text built with
// the system's fonts: rings (or their count, areas and bounds) and the
// islands left without a bridge.
#include <optional>
#include <string>
#include <type_traits>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/entities.h"
#include "core/model/lasertext.h"
#include "render/fonts.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

// "\n" in the argument stands for a line feed, "\\" for a backslash.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
            out.push_back(s[i + 1] == 'n' ? '\n' : '\\');
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}


int int_option(const Args& a, std::string_view name, int fallback) {
    auto v = a.option(name);
    if (!v) return fallback;
    auto i = num::parse_int(*v);
    if (!i || *i < -1000000 || *i > 1000000) throw UsageError("--" + std::string(name) + " needs an integer");
    return static_cast<int>(*i);
}

// A kind given by its stored key (a text, or a number for the alignments).
template <class E>
E kind_option(const Args& a, std::string_view name, E fallback) {
    std::optional<E> v;
    if constexpr (std::is_same_v<key_type_t<E>, int>) {
        v = from_key<E>(int_option(a, name, to_key(fallback)));
    } else {
        const auto text = a.option(name);
        if (!text) return fallback;
        v = from_key<E>(*text);
    }
    if (!v) throw UsageError("--" + std::string(name) + " needs one of the listed values");
    return *v;
}

int run_lasertext(Args& a) {
    fonts::install();
    if (!a.flag("no-gui")) ensure_gui_app();

    LaserText t;  // the entity's defaults
    t.text = unescape(a.at(0));
    t.height = a.number_option("height", t.height, true);
    if (auto f = a.option("font")) t.font = *f;
    t.bold = int_option(a, "bold", t.bold ? 1 : 0) != 0;
    t.italic = a.flag("italic");
    t.mode = kind_option(a, "mode", t.mode);
    t.bridge = a.number_option("bridge", t.bridge, true);
    t.bridges = int_option(a, "bridges", t.bridges);
    t.bridge_dir = kind_option(a, "dir", t.bridge_dir);
    t.spacing = a.number_option("spacing", t.spacing, true);
    t.bar = a.number_option("bar", t.bar, true);
    t.halign = kind_option(a, "halign", t.halign);
    t.valign = kind_option(a, "valign", t.valign);

    const auto built = lasertext::build(t.request());
    const Paths& rings = built->rings;
    Json j;
    j["available"] = lasertext::available();
    j["count"] = rings.size();
    int pieces = 0, holes = 0;
    double net = 0.0;
    Json areas = Json::array();
    for (const Path& r : rings) {
        const double s = geom::signed_area(r);
        (s > 0 ? pieces : holes) += 1;
        net += s;
        areas.push_back(s);
    }
    j["pieces"] = pieces;
    j["holes"] = holes;
    j["islands_left"] = built->islands_left;
    j["area"] = net;
    if (rings.empty()) {
        j["bbox"] = nullptr;
    } else {
        const Box b = geom::bbox_of_paths(rings);
        j["bbox"] = Json::array({b.xmin, b.ymin, b.xmax, b.ymax});
    }
    j["bridge_width"] = t.bridge_width();
    if (a.flag("rings")) {
        Json out = Json::array();
        for (const Path& r : rings) {
            Json pts = Json::array();
            for (const Pt& p : r) pts.push_back(Json::array({p.x, p.y}));
            out.push_back(pts);
        }
        j["rings"] = out;
    } else {
        j["ring_areas"] = areas;
    }
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{
    "lasertext",
    "TEXT [--height H] [--font F] [--bold 0|1] [--italic] [--mode stencil|outline] [--bridge W] [--bridges K] "
    "[--dir auto|v|h] [--spacing P] [--bar B] [--halign N] [--valign N] [--rings] [--no-gui]   "
    "(\\n in TEXT: line feed; ring areas are signed: outer rings > 0, holes < 0)",
    run_lasertext,
    {"height", "font", "bold", "mode", "bridge", "bridges", "dir", "spacing", "bar", "halign", "valign"}});

}  // namespace
}  // namespace vm::probe
