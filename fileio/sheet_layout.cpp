#include "fileio/sheet_layout.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <unordered_set>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/path_boxes.h"
#include "core/model/document.h"

namespace vm::sheets {

namespace {

std::string two_digits(int v) {
    std::string s = num::int_text(v);
    return s.size() < 2 ? "0" + s : s;
}

}  // namespace

int font_px(double h_mm) {
    // nearbyint rounds exact halves to the even neighbour in the default
    // rounding mode.
    const double px = std::nearbyint(h_mm / FURNITURE_CAP_RATIO * PX_MM);
    return std::max(1, static_cast<int>(px));
}

Rect frame_rect(double w, double h) { return Rect{M_LEFT, M_OTHER, w - M_LEFT - M_OTHER, h - 2.0 * M_OTHER}; }

std::array<Stroke, 4> centring_marks(double w, double h) {
    return {{
        {{w / 2.0, 0.0}, {w / 2.0, M_OTHER}},
        {{w / 2.0, h - M_OTHER}, {w / 2.0, h}},
        {{0.0, h / 2.0}, {M_LEFT, h / 2.0}},
        {{w - M_OTHER, h / 2.0}, {w, h / 2.0}},
    }};
}

Pt title_block_origin(double w, double h) { return {w - M_OTHER - TB_W, h - M_OTHER - TB_H}; }

const std::array<TitleCell, 9> TITLE_CELLS{{
    {0, 0.0, 110.0, "Firma", "firma", 3.5, false},
    {0, 110.0, 35.0, "Data", "data", 2.5, false},
    {0, 145.0, 35.0, "Rysował", "autor", 2.5, false},
    {1, 0.0, 110.0, "Nazwa", "nazwa", 5.0, true},
    {1, 110.0, 35.0, "Skala", "_skala", 3.5, false},
    {1, 145.0, 35.0, "Format", "_format", 3.5, false},
    {2, 0.0, 110.0, "Materiał", "material", 3.5, false},
    {2, 110.0, 35.0, "Nr rysunku", "nr", 3.5, false},
    {2, 145.0, 35.0, "Ilość", "ilosc", 3.5, false},
}};

Rect cell_rect(const TitleCell& c, Pt origin) {
    return Rect{origin.x + c.x, origin.y + c.row * TB_ROW_H, c.w, TB_ROW_H};
}

std::string today_text() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
#ifdef _WIN32
    localtime_s(&t, &now);
#else
    localtime_r(&now, &t);
#endif
    return two_digits(t.tm_mday) + "." + two_digits(t.tm_mon + 1) + "." + num::int_text(t.tm_year + 1900);
}

std::string cell_value(const TitleCell& c, const std::map<std::string, std::string>& fields, const SheetPlan& plan,
                       std::string_view today) {
    const auto it = fields.find(std::string(c.key));
    if (c.key == "_skala") return it != fields.end() && !it->second.empty() ? it->second : scale_label(plan.scale);
    if (c.key == "_format") return it != fields.end() && !it->second.empty() ? it->second : plan.fmt;
    if (it != fields.end()) return it->second;
    // A present but empty date stays empty: the user cleared it on purpose.
    if (c.key == "data") return std::string(today);
    return {};
}

std::map<std::string, std::string> merged_fields(const std::map<std::string, std::string>& common,
                                                 const std::map<std::string, std::string>& page) {
    std::map<std::string, std::string> out = common;
    for (const auto& [k, v] : page) out[k] = v;
    return out;
}

const std::array<BomColumn, 3> BOM_COLUMNS{{
    {"Poz.", 0.0, 15.0, ColumnAlign::Center},
    {"Nazwa", 15.0, 135.0, ColumnAlign::Left},
    {"Ilość", 150.0, 30.0, ColumnAlign::Center},
}};

double bom_height(std::size_t rows) { return rows == 0 ? 0.0 : static_cast<double>(rows + 1) * BOM_ROW; }

std::vector<std::string> notes_lines(const std::map<std::string, std::string>& fields) {
    const auto it = fields.find("uwagi");
    if (it == fields.end()) return {};
    const std::string& s = it->second;
    // ASCII white space, as the notes field is typed text; a line may end in
    // CR LF when pasted from another program.
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; };
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    if (b == e) return {};
    std::vector<std::string> lines;
    std::size_t start = b;
    while (true) {
        const std::size_t nl = s.find('\n', start);
        const std::size_t end = nl == std::string::npos || nl >= e ? e : nl;
        std::string line = s.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == e) break;
        start = end + 1;
    }
    return lines;
}

// ---------------------------------------------------------------------------

std::vector<ConstEntityPtr> page_entities(const Document& doc, const PdfPage& pg) {
    std::vector<ConstEntityPtr> out;
    if (pg.ids) {
        const std::unordered_set<std::int64_t> ids(pg.ids->begin(), pg.ids->end());
        doc.for_each_visible([&](EntityMap::ConstRef e) {
            if (ids.count(e->id)) out.push_back(e);
        });
    } else {
        doc.for_each_visible([&](EntityMap::ConstRef e) { out.push_back(e); });
    }
    return out;
}

namespace {

// Widens a box by points.
// An entity's box without making and keeping its flattened paths for
// lines, circles, arcs, ellipses and polylines: sheets draw them from their
// geometry, and a large drawing's flattened arcs would take hundreds of
// megabytes of fresh memory and a sine and cosine per chord just to be
// measured. Curves are boxed from their ends and the extremes their sweep
// passes: the box of the flattened paths widened by at most a chord's
// sagitta (3 degrees of arc: 0.034 % of the radius), the same box where
// the extremes are ends or lines.
Box drawn_box(const Entity& e) {
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            path_boxes::PointsBox box;
            box(l.p1);
            box(l.p2);
            return box.b;
        }
        case Kind::Circle: {
            const auto& c = static_cast<const Circle&>(e);
            return geom::arc_box(c.center.x, c.center.y, c.radius, 0.0, 360.0);
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            return geom::arc_box(a.center.x, a.center.y, a.radius, a.start, a.end);
        }
        case Kind::Polyline: {
            const auto& pl = static_cast<const Polyline&>(e);
            if (pl.vertices.empty()) break;
            path_boxes::PointsBox box;
            box(Pt{pl.vertices.front().x, pl.vertices.front().y});
            for (std::size_t i = 0, n = pl.segment_count(); i < n; ++i) {
                const Segment g = pl.segment(i);
                if (geom::bulge_is_straight(g.p1, g.p2, g.bulge)) {
                    box(g.p2);
                    continue;
                }
                const Box s = geom::bulge_box(g.p1, g.p2, geom::bulge_arc(g.p1, g.p2, g.bulge));
                box({s.xmin, s.ymin});
                box({s.xmax, s.ymax});
            }
            return box.b;
        }
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            return geom::ellipse_box(el.center, el.major, el.minor(), el.start, el.sweep(), el.path_end());
        }
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Dimension:
        case Kind::Hatch: break;
    }
    return e.bbox();
}

}  // namespace

std::optional<Box> entities_bounds(std::span<const ConstEntityPtr> ents) {
    std::optional<Box> b;
    for (const ConstEntityPtr& e : ents) b = geom::bbox_union(b, drawn_box(*e));
    return b;
}

double bom_reserve(const PdfPage& pg) { return pg.bom.empty() ? 0.0 : bom_height(pg.bom.size()); }

bool overflows(const Box& bounds, const SheetPlan& plan) {
    const double w = (bounds.xmax - bounds.xmin) * plan.scale;
    const double h = (bounds.ymax - bounds.ymin) * plan.scale;
    return w > plan.area.w + 1e-6 || h > plan.area.h + 1e-6;
}

std::optional<PageJob> plan_page(const Document& doc, const SheetSettings& st, const PdfPage& pg) {
    std::vector<ConstEntityPtr> ents = page_entities(doc, pg);
    const std::optional<Box> bounds = entities_bounds(ents);
    if (!bounds) return std::nullopt;
    PageJob job;
    job.page = pg;
    job.ents = std::move(ents);
    job.bounds = *bounds;
    job.plan = plan_sheet(*bounds, page_settings(st, pg), bom_reserve(pg));
    job.overflow = overflows(*bounds, job.plan);
    return job;
}

std::vector<PageJob> plan_pages(const Document& doc, const SheetSettings& st, const std::vector<PdfPage>& pages) {
    std::vector<PageJob> jobs;
    if (pages.empty()) {
        if (auto job = plan_page(doc, st, PdfPage{})) jobs.push_back(std::move(*job));
        return jobs;
    }
    for (const PdfPage& pg : pages)
        if (auto job = plan_page(doc, st, pg)) jobs.push_back(std::move(*job));
    return jobs;
}

SheetMapping sheet_mapping(const Box& bounds, const SheetPlan& plan) {
    const double m = plan.scale;
    const double cxa = plan.area.x + plan.area.w / 2.0;
    const double cya = plan.area.y + plan.area.h / 2.0;
    const double cxb = (bounds.xmin + bounds.xmax) / 2.0;
    const double cyb = (bounds.ymin + bounds.ymax) / 2.0;
    return SheetMapping{m, cxa - m * cxb, cya + m * cyb};
}

}  // namespace vm::sheets
