#include "core/model/sheets.h"

#include <algorithm>
#include <cmath>

#include "core/geom/num.h"

namespace vm::sheets {

namespace {

// Below this a drawing side counts as this long, so a point or a straight
// line still gets a finite fit scale.
constexpr double MIN_SIDE = 1e-6;

struct Candidate {
    int fmt_index = 0;
    double width = 0.0;
    double height = 0.0;
    Rect area;
    double fit = 0.0;
    double scale = 0.0;
};

// A fixed scale is a positive finite number; anything else (absent, 0, a
// negative or non-finite value) leaves the scale automatic, since k = 1 / s
// must stay a usable dimension scale.
std::optional<double> fixed_scale(const SheetSettings& st) {
    if (!st.scale) return std::nullopt;
    const double s = *st.scale;
    if (!std::isfinite(s) || s <= 0.0) return std::nullopt;
    return s;
}

// Nearest whole number, exact halves to the even one.
double round_half_even(double v) {
    const double r = std::round(v);  // halves away from zero
    if (std::fabs(v - std::trunc(v)) == 0.5 && std::fmod(r, 2.0) != 0.0) return r - std::copysign(1.0, v);
    return r;
}

}  // namespace

const Paper* find_paper(std::string_view name) {
    for (const Paper& p : PAPER)
        if (p.name == name) return &p;
    return nullptr;
}

int paper_index(std::string_view name) {
    for (std::size_t i = 0; i < PAPER.size(); ++i)
        if (PAPER[i].name == name) return static_cast<int>(i);
    return -1;
}

Orientation orientation_from_code(std::string_view code) {
    return from_key<Orientation>(code).value_or(Orientation::Landscape);
}

std::string format_key(const SheetFormat& f) { return f.paper ? *f.paper : std::string(AUTO_FORMAT); }

SheetFormat format_from_key(std::string_view key) {
    if (key == AUTO_FORMAT) return {};
    return {std::string(key)};
}

Rect drawing_area(double w, double h, double reserve) {
    return Rect{M_LEFT, M_OTHER, w - M_LEFT - M_OTHER, h - 2.0 * M_OTHER - TB_H - TB_GAP - reserve};
}

double fit_scale(double bw, double bh, const Rect& area) {
    bw = std::max(bw, MIN_SIDE);
    bh = std::max(bh, MIN_SIDE);
    return std::min((area.w - 2.0 * DIM_MARGIN) / bw, (area.h - 2.0 * DIM_MARGIN) / bh);
}

double best_iso(double fit) {
    for (double s : ISO_SCALES)
        if (s <= fit + 1e-12) return s;
    return ISO_SCALES.back();
}

SheetPlan plan_sheet(const Box& bounds, const SheetSettings& st, double reserve) {
    const double bw = bounds.xmax - bounds.xmin;
    const double bh = bounds.ymax - bounds.ymin;
    // A negative reserve would push the drawing area over the title block.
    if (!(reserve > 0.0)) reserve = 0.0;
    const std::optional<double> fixed = fixed_scale(st);

    // A format name outside PAPER plans as "AUTO": a stale or mistyped
    // setting should still give a sheet the drawing fits on.
    std::vector<int> formats;
    if (const int only = st.fmt.paper ? paper_index(*st.fmt.paper) : -1; only >= 0) {
        formats.push_back(only);
    } else {
        for (std::size_t i = 0; i < PAPER.size(); ++i) formats.push_back(static_cast<int>(i));
    }
    std::vector<bool> portrait;  // per orientation in candidate order
    switch (st.orientation) {
        case Orientation::Auto: portrait = {true, false}; break;
        case Orientation::Portrait: portrait = {true}; break;
        case Orientation::Landscape: portrait = {false}; break;
    }

    std::vector<Candidate> cands;
    cands.reserve(formats.size() * portrait.size());
    for (int fi : formats) {
        const Paper& p = PAPER[static_cast<std::size_t>(fi)];
        for (bool port : portrait) {
            Candidate c;
            c.fmt_index = fi;
            c.width = port ? p.width : p.height;
            c.height = port ? p.height : p.width;
            c.area = drawing_area(c.width, c.height, reserve);
            c.fit = fit_scale(bw, bh, c.area);
            c.scale = fixed ? *fixed : best_iso(c.fit);
            cands.push_back(c);
        }
    }

    const Candidate* win = nullptr;
    if (fixed) {
        for (const Candidate& c : cands) {
            if (c.fit >= *fixed) {
                win = &c;
                break;
            }
        }
        if (!win) win = &cands.back();
    } else {
        for (const Candidate& c : cands) {
            if (c.scale < st.min_auto_scale - 1e-12) continue;
            if (!win || c.fmt_index < win->fmt_index || (c.fmt_index == win->fmt_index && c.scale > win->scale))
                win = &c;
        }
        if (!win) {
            for (const Candidate& c : cands)
                if (!win || c.scale > win->scale) win = &c;
        }
    }

    SheetPlan plan;
    plan.fmt = std::string(PAPER[static_cast<std::size_t>(win->fmt_index)].name);
    plan.width = win->width;
    plan.height = win->height;
    plan.scale = win->scale;
    plan.area = win->area;
    return plan;
}

std::string scale_label(double s) {
    if (s >= 1.0) return num::general(s, 6) + ":1";
    return "1:" + num::general(round_half_even(1.0 / s), 6);
}

SheetSettings page_settings(const SheetSettings& st, const PdfPage& pg) {
    SheetSettings out = st;
    if (pg.scale && *pg.scale != 0.0) out.scale = pg.scale;
    if (pg.fmt) out.fmt = *pg.fmt;
    if (pg.orientation) out.orientation = *pg.orientation;
    return out;
}

}  // namespace vm::sheets
