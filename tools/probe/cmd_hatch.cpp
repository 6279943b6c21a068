// vmprobe hatch <function> ...: hatch patterns and pattern lines.
#include <map>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/hatch.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

Pt pt_from(const Json& j) {
    if (!j.is_array() || j.size() < 2) throw UsageError("a point must be [x, y]");
    return {j.at(0).get<double>(), j.at(1).get<double>()};
}

Json pt_json(Pt p) { return Json::array({p.x, p.y}); }

// [[[x, y], ...], ...]
Paths loops_from(const Json& j) {
    if (!j.is_array()) throw UsageError("loops must be a list of point lists");
    Paths out;
    for (const Json& loop : j) {
        if (!loop.is_array()) throw UsageError("a loop must be a list of points");
        Path p;
        for (const Json& q : loop) p.push_back(pt_from(q));
        out.push_back(std::move(p));
    }
    return out;
}

// [[angle, [bx, by], [ox, oy], [dash, ...]], ...]
hatch::Pattern pattern_from(const Json& j) {
    if (!j.is_array()) throw UsageError("a pattern must be a list of line families");
    hatch::Pattern out;
    for (const Json& f : j) {
        if (!f.is_array() || f.size() != 4 || !f[3].is_array())
            throw UsageError("a line family must be [angle, [bx, by], [ox, oy], [dashes]]");
        hatch::LineFamily lf;
        lf.angle = f[0].get<double>();
        lf.base = pt_from(f[1]);
        lf.offset = pt_from(f[2]);
        for (const Json& d : f[3]) lf.dashes.push_back(d.get<double>());
        out.push_back(std::move(lf));
    }
    return out;
}

Json pattern_json(const hatch::Pattern& p) {
    Json a = Json::array();
    for (const hatch::LineFamily& f : p) a.push_back(Json::array({f.angle, pt_json(f.base), pt_json(f.offset), f.dashes}));
    return a;
}


std::optional<hatch::Pattern> base_option(Args& a) {
    auto s = a.option("base");
    if (!s) return std::nullopt;
    return pattern_from(json_arg(*s));
}

const char* outcome_name(hatch::LinesOutcome o) {
    switch (o) {
        case hatch::LinesOutcome::done: return "done";
        case hatch::LinesOutcome::too_dense: return "too_dense";
        case hatch::LinesOutcome::failed: return "failed";
        case hatch::LinesOutcome::no_region: return "no_region";
    }
    return "?";
}

using HatchFn = std::function<Json(Args&)>;

const std::map<std::string, std::pair<std::string, HatchFn>>& hatch_functions() {
    static const std::map<std::string, std::pair<std::string, HatchFn>> fns = {
        {"list",
         {"",
          [](Args&) {
              Json names = Json::array();
              for (const auto& [name, p] : hatch::library()) names.push_back(name);
              Json offered = Json::array();
              for (const auto& c : hatch::PATTERNS) offered.push_back({{"name", c.name}, {"label", c.label}});
              return Json{{"count", names.size()}, {"offered", offered}, {"names", names}};
          }}},
        {"pattern",
         {"NAME [--scale S] [--angle A] [--base PATTERN]",
          [](Args& a) {
              const std::string& name = a.at(1);
              auto base = base_option(a);
              auto p = hatch::scaled_pattern(name, a.number_option("scale", 1.0), a.number_option("angle", 0.0), base);
              return Json{{"name", hatch::upper_name(name)},
                          {"label", hatch::pattern_label(name)},
                          {"solid", !p.has_value()},
                          {"spacing", hatch::pattern_spacing(name, base)},
                          {"families", p ? pattern_json(*p) : Json::array()}};
          }}},
        {"auto_scale",
         {"NAME BOX|null [--base PATTERN]",
          [](Args& a) {
              std::optional<Box> box;
              if (a.at(2) != "null") {
                  Json b = json_arg(a.at(2));
                  if (!b.is_array() || b.size() != 4) throw UsageError("a box must be [xmin, ymin, xmax, ymax]");
                  box = Box{b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()};
              }
              return Json{{"scale", hatch::auto_scale(a.at(1), box, base_option(a))}};
          }}},
        {"inside",
         {"LOOPS x y",
          [](Args& a) {
              return Json{{"inside", hatch::point_in_loops(loops_from(json_arg(a.at(1))), a.number(2), a.number(3))}};
          }}},
        {"area",
         {"LOOPS",
          [](Args& a) {
              return Json{{"area", hatch::region_area(hatch::rings_of(loops_from(json_arg(a.at(1)))))}};
          }}},
        {"lines",
         {"LOOPS [--pattern P] [--scale S] [--angle A] [--base PATTERN] [--first N]",
          [](Args& a) {
              const Paths loops = loops_from(json_arg(a.at(1)));
              const std::string pattern = a.option("pattern").value_or("ANSI31");
              long long first = 5;
              if (auto f = a.option("first")) {
                  auto v = num::parse_int(*f);
                  if (!v || *v < 0) throw UsageError("--first needs a count");
                  first = *v;
              }
              hatch::HatchLines r = hatch::hatch_lines(loops, pattern, a.number_option("scale", 1.0),
                                                       a.number_option("angle", 0.0), base_option(a));
              Json segs = Json::array();
              for (std::size_t i = 0; i < r.segments.size() && static_cast<long long>(i) < first; ++i)
                  segs.push_back(Json::array({pt_json(r.segments[i].a), pt_json(r.segments[i].b)}));
              std::size_t dots = 0;
              double length = 0.0;
              for (const hatch::Segment& s : r.segments) {
                  if (s.a == s.b) ++dots;
                  length += geom::dist(s.a, s.b);
              }
              return Json{{"outcome", outcome_name(r.outcome)},
                          {"count", r.segments.size()},
                          {"dots", dots},
                          {"length", length},
                          {"segments", segs}};
          }}},
    };
    return fns;
}

std::string hatch_usage() {
    std::string u = "<function> ...\n";
    for (const auto& [name, f] : hatch_functions()) u += "      " + name + " " + f.first + "\n";
    u += "      (LOOPS [[[x, y], ...], ...], PATTERN [[angle, [bx, by], [ox, oy], [dashes]], ...],\n"
         "       BOX [xmin, ymin, xmax, ymax]: inline JSON, a file, or - for stdin)";
    return u;
}

VM_PROBE_COMMAND(Command{"hatch",
                         hatch_usage(),
                         [](Args& a) {
                             const auto& fns = hatch_functions();
                             auto it = fns.find(a.at(0));
                             if (it == fns.end()) throw UsageError("unknown hatch function: " + a.at(0));
                             print_json(it->second.second(a));
                             return 0;
                         },
                         {"scale", "angle", "base", "pattern", "first"}});

}  // namespace
}  // namespace vm::probe
