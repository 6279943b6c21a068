#include "engine/inquiry/meas_tool.h"

#include <cmath>
#include <numbers>

#include "core/analysis/area_data.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "engine/value_text.h"

namespace vm::inquiry {

namespace {

constexpr double SAME_PT = 1e-9;  // an area point this near the last one is no new corner
constexpr int FILL_ALPHA = 40;

std::string ascii_upper(std::string_view t) {
    std::string s(t);
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

tool::Answer said(std::string text, bool done = false) {
    tool::Answer a;
    a.prompt = std::move(text);
    a.done = done;
    return a;
}

}  // namespace

std::string dist_report(Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double ang =
        dx == 0.0 && dy == 0.0 ? 0.0 : num::fmod_floor(std::atan2(dy, dx) * 180.0 / std::numbers::pi, 360.0);
    return "Odległość = " + dimstyle::fmt_value(std::hypot(dx, dy), 3) + " mm  ·  ΔX = " + dimstyle::fmt_value(dx, 3) +
           "  ·  ΔY = " + dimstyle::fmt_value(dy, 3) + "  ·  kąt " + dimstyle::fmt_value(ang, 2) + "°";
}

std::string point_report(Pt p) {
    return "Punkt: X = " + dimstyle::fmt_value(p.x, 3) + "  ·  Y = " + dimstyle::fmt_value(p.y, 3);
}

std::string MeasTool::prompt() const {
    std::string s;
    switch (mode_) {
        case MeasMode::Dist:
            s = pts_.empty() ? "ODLEGŁOŚĆ: wskaż pierwszy punkt (albo wpisz x,y)"
                             : "ODLEGŁOŚĆ: wskaż drugi punkt (albo x,y · @dx,dy)";
            break;
        case MeasMode::Id: s = "WSPÓŁRZĘDNE: wskaż punkt"; break;
        case MeasMode::Area:
            if (pts_.empty()) {
                s = "POLE: wskaż pierwszy punkt obrysu (albo zaznacz kontury i POLE)";
                break;
            }
            s = "POLE: następny punkt (" + num::int_text(static_cast<long long>(pts_.size())) +
                " pkt) · Enter — policz · U — cofnij punkt";
            if (pts_.size() >= 3) {
                const auto [a, p] = analysis::polygon_area(pts_);
                s += "  ·  teraz: pole " + dimstyle::fmt_value(a, 2) + " mm², obwód " + dimstyle::fmt_value(p, 2) +
                     " mm";
            }
            break;
    }
    return s + std::string(MEAS_END);
}

tool::Answer MeasTool::ask() const { return said(prompt()); }

tool::Answer MeasTool::start(const tool::Context&) { return ask(); }

tool::Answer MeasTool::picked(Pt p) {
    switch (mode_) {
        case MeasMode::Id: return said(point_report(p), true);
        case MeasMode::Dist:
            if (!pts_.empty()) return said(dist_report(pts_.front(), p), true);
            pts_.push_back(p);
            return ask();
        case MeasMode::Area:
            if (pts_.empty() || geom::dist(pts_.back(), p) > SAME_PT) pts_.push_back(p);
            return ask();
    }
    return ask();
}

tool::Answer MeasTool::click(const tool::Context&, Pt p, tool::Mods) { return picked(p); }

tool::Answer MeasTool::text(const tool::Context&, std::string_view t) {
    if (t.empty()) {
        if (mode_ == MeasMode::Area && pts_.size() >= 3) {
            const auto [a, p] = analysis::polygon_area(pts_);
            return said("Pole = " + dimstyle::fmt_value(a, 2) + " mm²  ·  obwód = " + dimstyle::fmt_value(p, 2) +
                            " mm  (" + num::int_text(static_cast<long long>(pts_.size())) + " punktów)",
                        true);
        }
        return said("Zakończono.", true);
    }
    if (mode_ == MeasMode::Area) {
        const std::string up = ascii_upper(t);
        if (up == "U" || up == "C" || up == "COFNIJ") {
            if (!pts_.empty()) pts_.pop_back();
            return ask();
        }
    }
    const bool rel = t.front() == '@';
    if (rel) t.remove_prefix(1);
    std::optional<Pt> p = value_text::parse_xy(t);
    if (!p) return said(std::string(BAD_POINT_MSG));
    if (rel && !pts_.empty()) p = Pt{pts_.back().x + p->x, pts_.back().y + p->y};
    if (!std::isfinite(p->x) || !std::isfinite(p->y)) return said(std::string(BAD_POINT_MSG));
    return picked(*p);
}

tool::Preview MeasTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    if (pts_.empty()) return pv;
    if (mode_ == MeasMode::Dist) {
        pv.rubbers.push_back({pts_.front(), cx.cursor, "L=" + num::fixed(geom::dist(pts_.front(), cx.cursor), 3)});
    } else if (mode_ == MeasMode::Area) {
        tool::Polygon poly;
        poly.pts = pts_;
        poly.pts.push_back(cx.cursor);
        poly.pen = tool::Pen::Dash;
        poly.fill_alpha = FILL_ALPHA;
        if (poly.pts.size() >= 3) {
            const auto [a, p] = analysis::polygon_area(poly.pts);
            pv.notes.push_back({cx.cursor, "Pole " + num::fixed(a, 2) + " mm²   obwód " + num::fixed(p, 2)});
        }
        pv.polygons.push_back(std::move(poly));
    }
    return pv;
}

tool::CursorRule MeasTool::cursor_rule(const tool::Context&) const {
    tool::CursorRule r;
    r.snap = true;
    return r;
}

}  // namespace vm::inquiry
