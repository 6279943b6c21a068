// Text and laser-text entities.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/model/entities.h"
#include "core/model/font_services.h"
#include "core/model/lasertext.h"

namespace vm {

namespace {

// Inside the axis-parallel box: 0; otherwise the distance to the nearest path.
double box_or_path_distance(const Entity& e, double x, double y) {
    const Box b = e.bbox();
    if (x >= b.xmin && x <= b.xmax && y >= b.ymin && y <= b.ymax && !e.paths()->empty()) return 0.0;
    return e.Entity::distance(x, y);
}
}  // namespace

// --- Text -------------------------------------------------------------------

double Text::line_width(std::string_view line) const {
    if (const FontServices* fonts = font_services()) {
        if (auto w = fonts->text_width(line, font, bold, italic)) return *w * height;
    }
    return static_cast<double>(utf8::length(line)) * height * CHAR_W;
}

Pt Text::local_xy(double x, double y) const {
    const double r = rotation * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    return {pos.x + x * c - y * s, pos.y + x * s + y * c};
}

Paths Text::text_box() const {
    const auto lines = utf8::lines(text);
    double w = 0.0;
    for (std::string_view l : lines) w = std::max(w, line_width(l));
    const double h = height;
    const double H = h + static_cast<double>(lines.size() - 1) * h * LINE_SPACING;
    double x0 = 0.0, y0 = 0.0;
    switch (halign) {
        case HAlign::Left: break;
        case HAlign::Center: x0 = -w / 2.0; break;
        case HAlign::Right: x0 = -w; break;
    }
    switch (valign) {
        case VAlign::Baseline:
        case VAlign::Bottom: break;
        case VAlign::Middle: y0 = -H / 2.0; break;
        case VAlign::Top: y0 = -H; break;
    }
    return {{local_xy(x0, y0), local_xy(x0 + w, y0), local_xy(x0 + w, y0 + H), local_xy(x0, y0 + H),
             local_xy(x0, y0)}};
}

double Text::distance(double x, double y) const { return box_or_path_distance(*this, x, y); }

std::vector<SnapRef> Text::snap_refs() const { return {{SnapKind::Ins, pos, "ins"}}; }

void Text::_translate(double dx, double dy) { pos = {pos.x + dx, pos.y + dy}; }

std::vector<Grip> Text::grips() const { return {{"pos", pos}}; }

void Text::_move_grip(std::string_view, Pt p) { pos = p; }

std::vector<PropRow> Text::describe() const {
    return {{"Treść", std::string(utf8::prefix(text, 40))},
            {"Wysokość", prop_number(height)},
            {"Obrót", prop_number(rotation) + "°"}};
}

// --- LaserText --------------------------------------------------------------

LaserText::LaserText() {
    height = 20.0;
    font = "Arial";
    bold = true;
}

LaserText::Request LaserText::request() const {
    Request r;
    r.text = text;
    r.height = height;
    r.font = font;
    r.bold = bold;
    r.italic = italic;
    r.halign = halign;
    r.valign = valign;
    r.mode = mode;
    r.bridge = bridge;
    r.bridges = bridges;
    r.bridge_dir = bridge_dir;
    r.spacing = spacing;
    r.bar = bar;
    return r;
}

std::shared_ptr<const LaserText::Contours> LaserText::build_contours() const {
    return lasertext::build(request());
}

Paths LaserText::contours() const {
    Paths out;
    auto built = build_contours();
    if (!built) return out;
    out.reserve(built->rings.size());
    for (const Path& ring : built->rings) {
        Path p;
        p.reserve(ring.size());
        for (const Pt& q : ring) p.push_back(local_xy(q.x, q.y));
        out.push_back(std::move(p));
    }
    return out;
}

int LaserText::islands_left() const {
    if (mode != LaserMode::Stencil) return 0;
    auto built = build_contours();
    return built ? built->islands_left : 0;
}

std::vector<std::string> LaserText::missing_glyphs() const {
    auto built = build_contours();
    return built ? built->missing : std::vector<std::string>{};
}

double LaserText::bridge_width() const {
    if (bridge > 0.0) return bridge;
    return lasertext::auto_bridge(height);
}

Paths LaserText::_build_paths() const {
    Paths c = contours();
    if (c.empty()) return text_box();
    return c;
}

std::vector<std::shared_ptr<Polyline>> LaserText::explode() const {
    std::vector<std::shared_ptr<Polyline>> out;
    for (Path c : contours()) {
        if (c.size() >= 2 && geom::dist(c.front(), c.back()) <= 1e-9) c.pop_back();
        if (c.size() < 3) continue;
        auto pl = make<Polyline>();
        pl->layer = layer;
        pl->color = color;
        pl->linetype = linetype;
        pl->closed = true;
        pl->vertices.reserve(c.size());
        for (const Pt& p : c) pl->vertices.push_back({p.x, p.y, 0.0});
        out.push_back(std::move(pl));
    }
    return out;
}

std::vector<PropRow> LaserText::describe() const {
    std::vector<PropRow> rows = {{"Treść", std::string(utf8::prefix(text, 40))},
                                 {"Wysokość", prop_number(height)},
                                 {"Rodzaj", std::string(label_of(mode))},
                                 {"Konturów", num::int_text(static_cast<long long>(contours().size()))}};
    if (mode == LaserMode::Stencil) rows.push_back({"Mostek", prop_number(bridge_width()) + (bridge <= 0.0 ? " (auto)" : "")});
    return rows;
}

}  // namespace vm
