// vmprobe geom <function> ...: the geometry helpers.
#include <cmath>
#include <map>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

Path path_from(const Json& j) {
    Path out;
    for (const Json& p : j) {
        if (!p.is_array() || p.size() < 2) throw UsageError("a point must be [x, y]");
        out.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
    }
    return out;
}

std::optional<Box> box_from(const Json& j) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_array() || j.size() != 4) throw UsageError("a box must be [xmin, ymin, xmax, ymax] or null");
    return Box{j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<double>()};
}

Json box_json(const std::optional<Box>& b) {
    if (!b) return nullptr;
    return Json::array({b->xmin, b->ymin, b->xmax, b->ymax});
}

Pt pt_at(Args& a, std::size_t i) { return {a.number(i), a.number(i + 1)}; }

using GeomFn = std::function<Json(Args&)>;

const std::map<std::string, std::pair<std::string, GeomFn>>& geom_functions() {
    static const std::map<std::string, std::pair<std::string, GeomFn>> fns = {
        {"dist",
         {"x1 y1 x2 y2",
          [](Args& a) {
              return Json{{"dist", geom::dist(pt_at(a, 1), pt_at(a, 3))}};
          }}},
        {"arc_points",
         {"cx cy r a0 a1",
          [](Args& a) {
              Path p = geom::arc_points(a.number(1), a.number(2), a.number(3), a.number(4), a.number(5));
              return Json{{"count", p.size()}, {"points", path_json(p)}};
          }}},
        {"arc_sweep",
         {"a0 a1",
          [](Args& a) {
              return Json{{"sweep", geom::arc_sweep(a.number(1), a.number(2))}};
          }}},
        {"angle_in_arc",
         {"a a0 a1",
          [](Args& a) {
              return Json{{"inside", geom::angle_in_arc(a.number(1), a.number(2), a.number(3))}};
          }}},
        {"bulge_arc",
         {"x1 y1 x2 y2 bulge",
          [](Args& a) {
              auto r = geom::bulge_arc(pt_at(a, 1), pt_at(a, 3), a.number(5));
              return Json{{"cx", r.cx}, {"cy", r.cy}, {"r", r.r}, {"start", r.start}, {"sweep", r.sweep}};
          }}},
        {"bulge_points",
         {"x1 y1 x2 y2 bulge",
          [](Args& a) {
              Path p = geom::bulge_points(pt_at(a, 1), pt_at(a, 3), a.number(5));
              return Json{{"count", p.size()}, {"points", path_json(p)}};
          }}},
        {"bulge_mid",
         {"x1 y1 x2 y2 bulge",
          [](Args& a) {
              return Json{{"mid", pt_json(geom::bulge_mid(pt_at(a, 1), pt_at(a, 3), a.number(5)))}};
          }}},
        {"bulge_length",
         {"x1 y1 x2 y2 bulge",
          [](Args& a) {
              return Json{{"length", geom::bulge_length(pt_at(a, 1), pt_at(a, 3), a.number(5))}};
          }}},
        {"point_seg_dist",
         {"px py ax ay bx by",
          [](Args& a) {
              return Json{{"dist", geom::point_seg_dist(pt_at(a, 1), pt_at(a, 3), pt_at(a, 5))}};
          }}},
        {"path_dist",
         {"PATH px py",
          [](Args& a) {
              Path p = path_from(json_arg(a.at(1)));
              if (p.empty()) throw UsageError("empty path");
              return Json{{"dist", geom::path_dist(p, pt_at(a, 2))}};
          }}},
        {"path_length",
         {"PATH",
          [](Args& a) {
              return Json{{"length", geom::path_length(path_from(json_arg(a.at(1))))}};
          }}},
        {"shoelace_area",
         {"PATH",
          [](Args& a) {
              return Json{{"area", geom::shoelace_area(path_from(json_arg(a.at(1))))}};
          }}},
        {"bbox_of_paths",
         {"PATHS",
          [](Args& a) {
              Paths ps;
              for (const Json& j : json_arg(a.at(1))) ps.push_back(path_from(j));
              return Json{{"box", box_json(geom::bbox_of_paths(ps))}};
          }}},
        {"bbox_union",
         {"BOX|null BOX|null",
          [](Args& a) {
              return Json{
                  {"box", box_json(geom::bbox_union(box_from(json_arg(a.at(1))), box_from(json_arg(a.at(2)))))}};
          }}},
        {"bbox_intersects",
         {"BOX BOX",
          [](Args& a) {
              auto b1 = box_from(json_arg(a.at(1))), b2 = box_from(json_arg(a.at(2)));
              if (!b1 || !b2) throw UsageError("boxes must not be null");
              return Json{{"result", geom::bbox_intersects(*b1, *b2)}};
          }}},
        {"bbox_inside",
         {"INNER OUTER",
          [](Args& a) {
              auto b1 = box_from(json_arg(a.at(1))), b2 = box_from(json_arg(a.at(2)));
              if (!b1 || !b2) throw UsageError("boxes must not be null");
              return Json{{"result", geom::bbox_inside(*b1, *b2)}};
          }}},
        {"arc_bulge3",
         {"ax ay mx my bx by",
          [](Args& a) {
              auto r = geom::arc_bulge3(pt_at(a, 1), pt_at(a, 3), pt_at(a, 5));
              return Json{{"bulge", r.bulge},
                          {"center", r.center ? pt_json(*r.center) : Json(nullptr)},
                          {"r", r.r ? Json(*r.r) : Json(nullptr)}};
          }}},
        {"fit_arcs",
         {"POINTS [--closed] [--tol T]",
          [](Args& a) {
              Path p = path_from(json_arg(a.at(1)));
              if (p.size() < 2) throw UsageError("fit_arcs needs at least two points");
              double tol = geom::FIT_TOL;
              if (auto t = a.option("tol")) {
                  auto v = num::parse_finite(*t);
                  if (!v) throw UsageError("--tol needs a number");
                  tol = *v;
              }
              auto vs = geom::fit_arcs(p, a.flag("closed"), tol);
              Json arr = Json::array();
              double max_sweep = 0.0;
              for (const Vertex& v : vs) {
                  arr.push_back(Json::array({v.x, v.y, v.bulge}));
                  max_sweep = std::max(max_sweep, std::fabs(4.0 * std::atan(v.bulge)) * 180.0 / std::numbers::pi);
              }
              return Json{{"count", vs.size()}, {"max_sweep_deg", max_sweep}, {"vertices", arr}};
          }}},
    };
    return fns;
}

std::string geom_usage() {
    std::string u = "<function> ...\n";
    for (const auto& [name, f] : geom_functions()) u += "      " + name + " " + f.first + "\n";
    u += "      (PATH/POINTS/PATHS/BOX: inline JSON, a file, or - for stdin)";
    return u;
}

VM_PROBE_COMMAND(Command{"geom",
                         geom_usage(),
                         [](Args& a) {
                             const auto& fns = geom_functions();
                             auto it = fns.find(a.at(0));
                             if (it == fns.end()) throw UsageError("unknown geom function: " + a.at(0));
                             print_json(it->second.second(a));
                             return 0;
                         },
                         {"tol"}});

}  // namespace
}  // namespace vm::probe
