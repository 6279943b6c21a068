// vmprobe color <function> ... and vmprobe linetype <function> ...
#include <map>

#include "core/geom/num.h"
#include "core/model/colors.h"
#include "core/model/linetypes.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

colors::Color color_arg(Args& a, std::size_t i) {
    const std::string& s = a.at(i);
    if (s == "null") return std::nullopt;
    auto v = num::parse_int(s);
    if (!v) throw UsageError("a colour is an integer or null: " + s);
    return *v;
}

Json color_json(const colors::Color& c) { return c ? Json(*c) : Json(nullptr); }

std::optional<std::string> name_arg(Args& a, std::size_t i) {
    const std::string& s = a.at(i);
    if (s == "null") return std::nullopt;
    return s;
}

using ColorsFn = std::function<Json(Args&)>;
using ColorsTable = std::map<std::string, std::pair<std::string, ColorsFn>>;

const ColorsTable& color_functions() {
    static const ColorsTable fns = {
        {"is_true", {"C", [](Args& a) { return Json(colors::is_true(color_arg(a, 1))); }}},
        {"from_rgb",
         {"r g b",
          [](Args& a) { return Json(colors::from_rgb(int(a.integer(1)), int(a.integer(2)), int(a.integer(3)))); }}},
        {"from_int", {"RRGGBB", [](Args& a) { return Json(colors::from_int(a.integer(1))); }}},
        {"true_int", {"C", [](Args& a) { return Json(colors::true_int(a.integer(1))); }}},
        {"rgb",
         {"C",
          [](Args& a) {
              auto v = colors::rgb(color_arg(a, 1));
              return v ? Json::array({v->r, v->g, v->b}) : Json(nullptr);
          }}},
        {"aci_rgb",
         {"INDEX",
          [](Args& a) {
              auto v = colors::aci_rgb(int(a.integer(1)));
              return Json::array({v.r, v.g, v.b});
          }}},
        {"hex_of", {"C", [](Args& a) { return Json(colors::hex_of(color_arg(a, 1))); }}},
        {"nearest_aci", {"C", [](Args& a) { return color_json(colors::nearest_aci(color_arg(a, 1))); }}},
        {"label", {"C", [](Args& a) { return Json(colors::label(color_arg(a, 1))); }}},
        {"code", {"C", [](Args& a) { return Json(colors::code(color_arg(a, 1))); }}},
        {"is_valid", {"C", [](Args& a) { return Json(colors::is_valid(color_arg(a, 1))); }}},
        {"dxf_attribs",
         {"C VERSION",
          [](Args& a) {
              auto d = colors::dxf_attribs(color_arg(a, 1), a.at(2));
              Json j = Json::object();
              if (d.color) j["color"] = *d.color;
              if (d.true_color) j["true_color"] = *d.true_color;
              return j;
          }}},
        {"from_dxf",
         {"ACI|null TRUE|null [DEFAULT]",
          [](Args& a) {
              auto aci = color_arg(a, 1);
              auto tc = color_arg(a, 2);
              int def = a.size() > 3 ? int(a.integer(3)) : 256;
              auto r = colors::from_dxf(aci ? std::optional<int>(int(*aci)) : std::nullopt, tc, def);
              return Json::array({color_json(r.true_color), r.aci});
          }}},
    };
    return fns;
}

const ColorsTable& linetype_functions() {
    static const ColorsTable fns = {
        {"canonical",
         {"NAME|null",
          [](Args& a) {
              auto k = linetypes::canonical(name_arg(a, 1));
              return k ? Json(std::string(*k)) : Json(nullptr);
          }}},
        {"is_axis", {"NAME|null", [](Args& a) { return Json(linetypes::is_axis_name(name_arg(a, 1))); }}},
        {"pattern", {"NAME|null", [](Args& a) { return Json(linetypes::pattern(name_arg(a, 1))); }}},
        {"label", {"NAME|null", [](Args& a) { return Json(linetypes::label(name_arg(a, 1))); }}},
        {"dxf_pattern",
         {"KEY",
          [](Args& a) {
              if (!linetypes::find(a.at(1))) throw UsageError("not a linetype key: " + a.at(1));
              return Json(linetypes::dxf_pattern(a.at(1)));
          }}},
        {"list",
         {"",
          [](Args&) {
              Json arr = Json::array();
              for (std::string_view k : linetypes::ORDER) {
                  const auto* lt = linetypes::find(k);
                  arr.push_back(Json{{"key", std::string(lt->key)},
                                     {"label", std::string(lt->label)},
                                     {"description", std::string(lt->description)},
                                     {"pattern", lt->pattern}});
              }
              return arr;
          }}},
    };
    return fns;
}

std::string usage_of(const ColorsTable& t) {
    std::string u = "<function> ...\n";
    for (const auto& [name, f] : t) u += "      " + name + " " + f.first + "\n";
    u.pop_back();
    return u;
}

int dispatch(const ColorsTable& t, Args& a, const char* what) {
    auto it = t.find(a.at(0));
    if (it == t.end()) throw UsageError(std::string("unknown ") + what + " function: " + a.at(0));
    print_json(Json{{"result", it->second.second(a)}});
    return 0;
}

VM_PROBE_COMMAND(Command{"color", usage_of(color_functions()),
                         [](Args& a) { return dispatch(color_functions(), a, "color"); }});
VM_PROBE_COMMAND(Command{"linetype", usage_of(linetype_functions()),
                         [](Args& a) { return dispatch(linetype_functions(), a, "linetype"); }});

}  // namespace
}  // namespace vm::probe
