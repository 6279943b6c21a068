// vmprobe dimstyle <function> ...: the dimension style's stored form and the
// formatting of dimension values and tolerances.
#include <algorithm>
#include <cstdio>
#include <map>

#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "core/services/errors.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

using dimstyle::DimStyle;

void print_line(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
}

// A JSON text given inline, "-" for stdin or "@FILE".
std::string json_text_arg(const std::string& s) {
    if (s == "-") return read_input("-");
    if (!s.empty() && s.front() == '@') return read_input(s.substr(1));
    return s;
}

DimStyle style_arg(const std::string& s) {
    auto st = DimStyle::from_json_text(json_text_arg(s));
    if (!st) throw UserError("Styl wymiarowania musi być obiektem JSON.");
    return *st;
}

int decimals_option(const Args& a, int fallback) {
    const auto s = a.option("decimals");
    if (!s) return fallback;
    const auto v = num::parse_int(*s);
    if (!v) throw UsageError("--decimals needs an integer: " + *s);
    return static_cast<int>(std::clamp<long long>(*v, -1000, 1000));
}

template <class E, std::size_t N>
Json key_table_json(const std::array<KeyRow<E>, N>& t) {
    Json arr = Json::array();
    for (const auto& c : t) arr.push_back(Json::array({std::string(c.key), std::string(c.label)}));
    return arr;
}

using DimstyleFn = std::function<int(Args&)>;
using DimstyleTable = std::map<std::string, std::pair<std::string, DimstyleFn>>;

int result(const Json& j) {
    print_json(Json{{"result", j}});
    return 0;
}

const DimstyleTable& dimstyle_functions() {
    static const DimstyleTable fns = {
        {"default",
         {"",
          [](Args&) {
              print_line(DimStyle{}.to_json_text());
              return 0;
          }}},
        {"check",
         {"JSON|-|@FILE",
          [](Args& a) {
              print_line(style_arg(a.at(1)).to_json_text());
              return 0;
          }}},
        {"fmt_value",
         {"V [--decimals N] [--point] [--keep-zeros] [--style JSON]",
          [](Args& a) {
              const double v = a.number(1);
              if (auto s = a.option("style")) return result(style_arg(*s).fmt(v));
              return result(dimstyle::fmt_value(v, decimals_option(a, 2), !a.flag("point"), a.flag("keep-zeros")));
          }}},
        {"fmt_signed",
         {"V --decimals N [--point]",
          [](Args& a) {
              if (!a.option("decimals")) throw UsageError("fmt_signed needs --decimals");
              return result(dimstyle::fmt_signed(a.number(1), decimals_option(a, 2), !a.flag("point")));
          }}},
        {"needed_decimals", {"V", [](Args& a) { return result(dimstyle::needed_decimals(a.number(1))); }}},
        {"parse_tol",
         {"TEXT",
          [](Args& a) {
              const auto v = dimstyle::parse_tol(a.at(1));
              return result(v ? Json(*v) : Json(nullptr));
          }}},
        {"readable",
         {"THETA",
          [](Args& a) {
              const auto r = dimstyle::readable(a.number(1));
              return result(Json{{"angle", r.angle}, {"turned", r.turned}});
          }}},
        {"tables",
         {"",
          [](Args&) {
              Json arrows = Json::array();
              for (const auto& c : dimstyle::ARROW_KINDS)
                  arrows.push_back(Json::array(
                      {std::string(c.key), std::string(c.label), std::string(dimstyle::dxf_arrow(c.value))}));
              Json pos = Json::array();
              for (const auto& c : dimstyle::TEXT_POS)
                  pos.push_back(Json::array({std::string(c.key), std::string(c.label), dimstyle::dxf_tad(c.value)}));
              Json with = Json::array();
              for (TolKind k : dimstyle::TOL_WITH_VALUES) with.push_back(std::string(to_key(k)));
              return result(Json{{"DIM_KINDS", key_table_json(dimstyle::DIM_KINDS)},
                                 {"LEADER_MARKS", key_table_json(dimstyle::LEADER_MARKS)},
                                 {"ARROW_KINDS", arrows},
                                 {"TEXT_POS", pos},
                                 {"TOL_KINDS", key_table_json(dimstyle::TOL_KINDS)},
                                 {"TOL_WITH_VALUES", with},
                                 {"MAX_DECIMALS", dimstyle::MAX_DECIMALS},
                                 {"TOL_H_MIN", dimstyle::TOL_H_MIN},
                                 {"TOL_H_MAX", dimstyle::TOL_H_MAX}});
          }}},
    };
    return fns;
}

std::string dimstyle_usage() {
    std::string u = "<function> ...\n";
    for (const auto& [name, f] : dimstyle_functions())
        u += "      " + name + (f.first.empty() ? "" : " " + f.first) + "\n";
    u.pop_back();
    return u;
}

VM_PROBE_COMMAND(Command{"dimstyle",
                         dimstyle_usage(),
                         [](Args& a) {
                             auto it = dimstyle_functions().find(a.at(0));
                             if (it == dimstyle_functions().end())
                                 throw UsageError("unknown dimstyle function: " + a.at(0));
                             return it->second.second(a);
                         },
                         {"decimals", "style"}});

}  // namespace
}  // namespace vm::probe
