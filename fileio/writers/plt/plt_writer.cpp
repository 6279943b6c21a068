#include "fileio/writers/plt/plt_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/finite_entity.h"
#include "core/model/linetypes.h"
#include "core/services/backup.h"
#include "core/services/errors.h"
#include "core/services/path_utf8.h"
#include "fileio/writers/empty_drawing.h"

namespace vm::plt {

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kDegToRad = std::numbers::pi / 180.0;

struct U {
    long long x = 0;
    long long y = 0;
    friend bool operator==(const U&, const U&) = default;
};

// Plotter units past which no plotter reaches; an entity that would need
// more is refused (`plottable`).
constexpr double kUnitLimit = 1e15;

// Millimetres to plotter units, halves to even. Values past the limit are
// held there rather than overflowing (refused entities never get here).
long long to_units(double mm) {
    const double v = mm * UNITS_PER_MM;
    if (std::isnan(v)) return 0;
    constexpr double kLimit = kUnitLimit;
    if (v >= kLimit) return static_cast<long long>(kLimit);
    if (v <= -kLimit) return -static_cast<long long>(kLimit);
    double r = std::round(v);  // halves away from zero
    if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
    return static_cast<long long>(r);
}

U units(Pt p) { return {to_units(p.x), to_units(p.y)}; }

std::string xy(U u) { return num::int_text(u.x) + "," + num::int_text(u.y); }

// A sweep with four decimals, a whole number when they are all zero, and
// never "-0".
std::string sweep_text(double deg) {
    std::string s = num::fixed(deg, 4);
    if (s.ends_with(".0000")) s.resize(s.size() - 5);
    if (s == "-0") s = "0";
    return s;
}

// The commands in order, with the pen's position and state as the plotter
// keeps them.
class Writer {
public:
    std::vector<std::string> cmds;

    void raw(std::string c) { cmds.push_back(std::move(c)); }
    void select_pen(int pen) {
        raw("SP" + num::int_text(pen) + ";");
        at_.reset();
        down_ = false;
    }
    void pen_up_to(Pt p) {
        const U u = units(p);
        if (!down_ && at_ && *at_ == u) return;
        raw("PU" + xy(u) + ";");
        at_ = u;
        down_ = false;
    }
    void line_to(Pt p) {
        const U u = units(p);
        if (at_ && *at_ == u) return;
        raw("PD" + xy(u) + ";");
        at_ = u;
        down_ = true;
    }
    void arc(Pt c, double sweep_deg, Pt end) {
        if (std::fabs(sweep_deg) < 1e-9) return;
        if (!down_) raw("PD;");
        raw("AA" + xy(units(c)) + "," + sweep_text(sweep_deg) + ";");
        at_ = units(end);
        down_ = true;
    }
    void points(const Path& pts, bool closed) {
        if (pts.size() < 2) return;
        pen_up_to(pts.front());
        for (std::size_t i = 1; i < pts.size(); ++i) line_to(pts[i]);
        if (closed) line_to(pts.front());
    }

private:
    std::optional<U> at_;
    bool down_ = false;
};

enum class Choice { Write, Skip, Pass, Refuse };

// Whether an entity's every point becomes plotter units without being held
// at the limit: a value that is not a number, or one past the units, would
// otherwise be written as some other place and reported as written.
bool plottable(const Entity& e) {
    if (!finite_entity(e)) return false;
    const Box b = e.bbox();
    const double limit = kUnitLimit / UNITS_PER_MM;
    return std::fabs(b.xmin) < limit && std::fabs(b.xmax) < limit && std::fabs(b.ymin) < limit &&
           std::fabs(b.ymax) < limit;
}

Choice choose(const Document& doc, const Entity& e) {
    if (!doc.is_visible(e)) return Choice::Pass;
    if (linetypes::is_axis(e)) return Choice::Skip;
    switch (e.kind()) {
        case Kind::Line:
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Polyline:
        case Kind::Ellipse: return plottable(e) ? Choice::Write : Choice::Refuse;
        // Letters whose contours cannot be made (no fonts) would write
        // nothing; they are left out and counted rather than reported as
        // written.
        case Kind::LaserText:
            if (static_cast<const LaserText&>(e).contours().empty()) return Choice::Skip;
            return plottable(e) ? Choice::Write : Choice::Refuse;
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::Hatch:
        case Kind::Dimension: return Choice::Skip;
    }
    return Choice::Skip;
}

// Writes one entity; answers whether it was written.
bool write_entity(Writer& w, const Entity& e) {
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            w.pen_up_to(l.p1);
            w.line_to(l.p2);
            return true;
        }
        case Kind::Circle: {
            const auto& c = static_cast<const Circle&>(e);
            const Pt s{c.center.x + c.radius, c.center.y};
            w.pen_up_to(s);
            w.arc(c.center, 360.0, s);
            return true;
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            const double sweep = geom::arc_sweep(a.start, a.end);
            w.pen_up_to(a.point_at_angle(a.start));
            w.arc(a.center, sweep, a.point_at_angle(a.start + sweep));
            return true;
        }
        case Kind::Polyline: {
            const auto& p = static_cast<const Polyline&>(e);
            if (p.vertices.size() < 2) return false;
            w.pen_up_to(Pt{p.vertices.front().x, p.vertices.front().y});
            for (const Segment& s : p.segments()) {
                // A bulge on a segment of no length has no arc: it is a
                // point, as a straight segment of no length is.
                if (std::fabs(s.bulge) < geom::BULGE_STRAIGHT || geom::dist(s.p1, s.p2) < geom::EPS) {
                    w.line_to(s.p2);
                } else {
                    const geom::BulgeArc a = geom::bulge_arc(s.p1, s.p2, s.bulge);
                    w.arc(Pt{a.cx, a.cy}, a.sweep * kRadToDeg, s.p2);
                }
            }
            return true;
        }
        case Kind::LaserText:
            for (const Path& ring : static_cast<const LaserText&>(e).contours()) w.points(ring, true);
            return true;
        case Kind::Ellipse:
            for (const Path& path : *e.paths()) w.points(path, false);
            return true;
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::Hatch:
        case Kind::Dimension: return false;
    }
    return false;
}

// The commands packed into lines of at most LINE_CHARS, each ended by CR LF.
std::string chunks(const std::vector<std::string>& cmds) {
    std::string out;
    std::string line;
    for (const std::string& c : cmds) {
        if (!line.empty() && line.size() + c.size() > LINE_CHARS) {
            out += line + "\r\n";
            line.clear();
        }
        line += c;
    }
    out += line + "\r\n";
    return out;
}

// The one place the file reaches the disk: the program's safe save.
void save_file(const std::string& path, const std::string& bytes, const std::optional<backup::ExpectedTarget>& expect) {
    // The program's one safe save: the old file stays whole on any failure
    // and its SaveError already names the file in Polish.
    backup::SaveOptions o;
    o.expect = expect;
    backup::safe_write(path_utf8::fs_path(path), bytes, o);
}

}  // namespace

std::optional<int> pen_of_layer(std::string_view name) {
    // "PIÓRO" letter by letter in either case, then one blank and digits.
    static constexpr std::string_view kUpper[] = {"P", "I", "Ó", "R", "O"};
    static constexpr std::string_view kLower[] = {"p", "i", "ó", "r", "o"};
    std::size_t i = 0;
    for (std::size_t k = 0; k < 5; ++k) {
        if (name.substr(i).starts_with(kUpper[k])) i += kUpper[k].size();
        else if (name.substr(i).starts_with(kLower[k])) i += kLower[k].size();
        else return std::nullopt;
    }
    if (i >= name.size() || name[i] != ' ') return std::nullopt;
    const std::string_view digits = name.substr(i + 1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto v = num::parse_int(digits);
    if (!v || *v <= 0 || *v > 1'000'000'000) return std::nullopt;
    return static_cast<int>(*v);
}

PenMap pen_map(const Document& /*doc*/, const std::vector<std::string>& layers) {
    PenMap out;
    std::set<int> taken;
    std::vector<std::optional<int>> pens(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i)
        if ((pens[i] = pen_of_layer(layers[i]))) taken.insert(*pens[i]);
    int next = 1;
    for (auto& p : pens) {
        if (p) continue;
        while (taken.count(next)) ++next;
        p = next;
        taken.insert(next);
    }
    for (std::size_t i = 0; i < layers.size(); ++i) out.emplace_back(layers[i], *pens[i]);
    return out;
}

Written to_hpgl(const Document& doc) {
    Written w;
    Result& r = w.result;
    std::vector<const Entity*> chosen;
    std::optional<Box> box;
    std::size_t index = 0;
    for (const EntityMap::ConstRef e : doc.entities) {
        ++index;  // counted over every entity, as the drawing numbers them
        switch (choose(doc, *e)) {
            case Choice::Pass: break;
            case Choice::Skip: ++r.skipped; break;
            case Choice::Refuse:
                ++r.skipped;
                r.warnings.push_back("nie zapisano obiektu " + std::string(e->type()) + " nr " +
                                     num::int_text(static_cast<long long>(index)) +
                                     ": współrzędne poza zakresem pliku PLT");
                break;
            case Choice::Write:
                chosen.push_back(e.get());
                box = geom::bbox_union(box, e->bbox());
                break;
        }
    }
    if (box) r.size_mm = {box->xmax - box->xmin, box->ymax - box->ymin};

    // The layers written: in the layer table's order, then the others by name.
    std::set<std::string> used;
    for (const Entity* e : chosen) used.insert(e->layer);
    std::vector<std::string> layers;
    for (const Layer& l : doc.layers)
        if (used.erase(l.name)) layers.push_back(l.name);
    layers.insert(layers.end(), used.begin(), used.end());
    r.pens = pen_map(doc, layers);

    std::vector<std::pair<std::string, int>> by_pen = r.pens;
    std::stable_sort(by_pen.begin(), by_pen.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::map<std::string, std::vector<const Entity*>> on_layer;
    for (const Entity* e : chosen) on_layer[e->layer].push_back(e);

    Writer out;
    out.raw("IN;");
    for (const auto& [layer, pen] : by_pen) {
        out.select_pen(pen);
        for (const Entity* e : on_layer[layer])
            if (write_entity(out, *e)) ++r.objects;
    }
    out.raw("PU;");
    out.raw("SP0;");
    out.raw("IN;");
    w.bytes = chunks(out.cmds);
    return w;
}

Result export_hpgl(const Document& doc, const std::string& path, const std::optional<backup::ExpectedTarget>& expect) {
    Written w = to_hpgl(doc);
    // No plotter file without a stroke in it, as no picture without a line.
    if (w.result.objects == 0)
        throw UserError(std::string(w.result.skipped == 0 ? writers::EMPTY_MESSAGE : writers::NOTHING_TO_CUT_MESSAGE));
    save_file(path, w.bytes, expect);
    return std::move(w.result);
}

}  // namespace vm::plt
