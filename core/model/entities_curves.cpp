// Ellipse and polyline entities.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/path_boxes.h"
#include "core/model/entities.h"
#include "core/model/entity_boxes.h"

namespace vm {

namespace {

double degrees(double rad) { return rad * (180.0 / std::numbers::pi); }

// The index of a name made of a prefix letter and digits only ("v12").
std::optional<std::size_t> indexed_name(std::string_view name, char prefix) {
    if (name.size() < 2 || name[0] != prefix) return std::nullopt;
    std::size_t v = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') return std::nullopt;
        if (v > (SIZE_MAX - 9) / 10) return std::nullopt;
        v = v * 10 + static_cast<std::size_t>(c - '0');
    }
    return v;
}
}  // namespace

// --- Ellipse ----------------------------------------------------------------

double Ellipse::a() const { return std::hypot(major.x, major.y); }

double Ellipse::b() const { return a() * ratio; }

double Ellipse::angle() const { return num::fmod_floor(degrees(std::atan2(major.y, major.x)), 360.0); }

double Ellipse::sweep() const {
    const double s = num::fmod_floor(end - start, 2 * std::numbers::pi);
    return s < 1e-12 ? 2 * std::numbers::pi : s;
}

bool Ellipse::is_full() const { return std::fabs(sweep() - 2 * std::numbers::pi) < 1e-9; }

Pt Ellipse::minor() const { return {-major.y * ratio, major.x * ratio}; }

Pt Ellipse::point_at(double t) const {
    const Pt mi = minor();
    const double c = std::cos(t), s = std::sin(t);
    return {center.x + c * major.x + s * mi.x, center.y + c * major.y + s * mi.y};
}

bool Ellipse::in_range(double t) const {
    if (is_full()) return true;
    return num::fmod_floor(t - start, 2 * std::numbers::pi) <= sweep() + 1e-12;
}

void Ellipse::normalize() {
    if (ratio <= 1.0) return;
    const bool full = is_full();
    major = minor();
    ratio = 1.0 / ratio;
    if (!full) {
        start = num::fmod_floor(start - std::numbers::pi / 2.0, 2 * std::numbers::pi);
        end = num::fmod_floor(end - std::numbers::pi / 2.0, 2 * std::numbers::pi);
    }
}

namespace {
// Points of an ellipse's flattened path, a chord per 1/128 turn.
int ellipse_steps(double sw) {
    const double turn = 2 * std::numbers::pi;
    return sw <= turn ? std::max(12, static_cast<int>(std::ceil(128.0 * sw / turn))) : 128;
}
}  // namespace

double Ellipse::path_end() const {
    if (is_full()) return start;
    const double sw = sweep();
    const int n = ellipse_steps(sw);
    return start + sw * n / n;
}

Paths Ellipse::_build_paths() const {
    const double sw = sweep();
    const int n = ellipse_steps(sw);
    Path p;
    p.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) p.push_back(point_at(start + sw * i / n));
    if (is_full()) p.back() = p.front();
    return {std::move(p)};
}

std::optional<Box> path_boxes::ellipse(const Ellipse& e) {
    const Pt center = e.center, major = e.major;
    const double start = e.start;
    const Pt mi = e.minor();
    const double sw = e.sweep();
    const int n = ellipse_steps(sw);
    const bool full = e.is_full();
    const double hx = std::hypot(major.x, mi.x), hy = std::hypot(major.y, mi.y);
    // x = center.x + hx cos(t - tx), y alike: a coordinate that hardly
    // varies against its own size is left to the path, whose rounding
    // could then outweigh the curve.
    for (const auto& [h, c] : {std::pair{hx, center.x}, std::pair{hy, center.y}})
        if (!(h > 1e-9 * (std::fabs(c) + h))) return std::nullopt;
    const double tx = std::atan2(mi.x, major.x), ty = std::atan2(mi.y, major.y);
    const double peaks[] = {tx, tx + std::numbers::pi, ty, ty + std::numbers::pi};
    const std::optional<path_boxes::ExtremeIndices> idx =
        path_boxes::extreme_indices(start, sw, n, peaks, 2 * std::numbers::pi);
    if (!idx || !std::isfinite(center.x) || !std::isfinite(center.y)) return std::nullopt;
    // As _build_paths makes them: a full ellipse closes on its first point.
    auto point = [&](int i) { return e.point_at(start + sw * (full && i == n ? 0 : i) / n); };
    return path_boxes::measure_at(*idx, n, point);
}

std::vector<SnapRef> Ellipse::snap_refs() const {
    std::vector<SnapRef> out = {{SnapKind::Cen, center, "c"}};
    static constexpr const char* names[] = {"q0", "q1", "q2", "q3"};
    for (int i = 0; i < 4; ++i) {
        const double t = i * std::numbers::pi / 2.0;
        if (in_range(t)) out.push_back({SnapKind::Qua, point_at(t), names[i]});
    }
    if (!is_full()) {
        out.push_back({SnapKind::End, point_at(start), "s"});
        out.push_back({SnapKind::End, point_at(end), "e"});
        out.push_back({SnapKind::Mid, point_at(start + sweep() / 2.0), "mid"});
    }
    return out;
}

void Ellipse::_translate(double dx, double dy) { center = {center.x + dx, center.y + dy}; }

std::vector<Grip> Ellipse::grips() const {
    return {{"c", center}, {"a", point_at(0.0)}, {"b", point_at(std::numbers::pi / 2.0)}};
}

void Ellipse::_move_grip(std::string_view key, Pt p) {
    if (key == "c") {
        center = p;
        return;
    }
    const Pt v{p.x - center.x, p.y - center.y};
    const double len = std::hypot(v.x, v.y);
    if (key == "a") {
        if (len < 1e-9) return;
        const double old_b = b();
        major = v;
        ratio = old_b / len;
        normalize();
    } else if (key == "b") {
        if (len < 1e-9) return;
        const double la = a();
        if (la <= 0.0) return;
        // Distance of p from the line of the major axis.
        const double d = std::fabs(major.x * v.y - major.y * v.x) / la;
        ratio = std::max(1e-6, d) / la;
        normalize();
    }
}

std::vector<PropRow> Ellipse::describe() const {
    std::vector<PropRow> rows = {{"Oś wielka", prop_number(2.0 * a())}, {"Oś mała", prop_number(2.0 * b())}, {"Kąt osi", prop_number(angle()) + "°"}};
    if (!is_full()) rows.push_back({"Łuk elipsy", prop_number(degrees(sweep())) + "°"});
    return rows;
}

// --- Polyline ---------------------------------------------------------------

std::size_t Polyline::segment_count() const {
    const std::size_t n = vertices.size();
    if (n < 2) return 0;
    return closed ? n : n - 1;
}

Segment Polyline::segment(std::size_t i) const {
    const Vertex& a = vertices[i];
    const Vertex& b = vertices[(i + 1) % vertices.size()];
    return {{a.x, a.y}, {b.x, b.y}, a.bulge};
}

std::vector<Segment> Polyline::segments() const {
    std::vector<Segment> out;
    const std::size_t n = segment_count();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(segment(i));
    return out;
}

double Polyline::length() const {
    double s = 0.0;
    for (std::size_t i = 0, n = segment_count(); i < n; ++i) {
        const Segment g = segment(i);
        s += geom::bulge_length(g.p1, g.p2, g.bulge);
    }
    return s;
}

Paths Polyline::_build_paths() const {
    if (vertices.empty()) return {};
    if (vertices.size() == 1) return {{{vertices[0].x, vertices[0].y}}};
    // The points of geom::bulge_points of each segment, the first of each
    // but the first left out (it is the end of the one before), made into
    // one array sized once: a view's first render flattens every polyline.
    const std::size_t n = segment_count();
    std::size_t size = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const Segment g = segment(i);
        size += geom::bulge_is_straight(g.p1, g.p2, g.bulge)
                    ? 1
                    : static_cast<std::size_t>(geom::bulge_steps(4.0 * std::atan(g.bulge)));  // bulge_arc's sweep
    }
    Path p;
    p.reserve(size);
    for (std::size_t i = 0; i < n; ++i) {
        const Segment g = segment(i);
        if (i == 0) p.push_back(g.p1);
        if (geom::bulge_is_straight(g.p1, g.p2, g.bulge)) {
            p.push_back(g.p2);
            continue;
        }
        bool first = true;
        geom::bulge_points_each(g.p1, g.p2, geom::bulge_arc(g.p1, g.p2, g.bulge), [&](Pt q) {
            if (!first) p.push_back(q);
            first = false;
        });
    }
    return {std::move(p)};
}

std::vector<SnapRef> Polyline::snap_refs() const {
    std::vector<SnapRef> out;
    for (std::size_t i = 0; i < vertices.size(); ++i)
        out.push_back({SnapKind::End, {vertices[i].x, vertices[i].y}, "v" + num::int_text(static_cast<long long>(i))});
    for (std::size_t i = 0, n = segment_count(); i < n; ++i) {
        const Segment g = segment(i);
        if (geom::dist(g.p1, g.p2) < 1e-9) continue;
        const std::string idx = num::int_text(static_cast<long long>(i));
        out.push_back({SnapKind::Mid, geom::bulge_mid(g.p1, g.p2, g.bulge), "m" + idx});
        if (std::fabs(g.bulge) > 1e-12) {
            const geom::BulgeArc a = geom::bulge_arc(g.p1, g.p2, g.bulge);
            out.push_back({SnapKind::Cen, {a.cx, a.cy}, "c" + idx});
        }
    }
    return out;
}

std::optional<Pt> Polyline::ref_point(std::string_view name) const {
    if (auto i = indexed_name(name, 'v')) {
        if (*i < vertices.size()) return Pt{vertices[*i].x, vertices[*i].y};
        return std::nullopt;
    }
    return Entity::ref_point(name);
}

std::optional<RefCircle> Polyline::ref_circle(std::string_view name) const {
    auto i = indexed_name(name, 'a');
    if (!i || *i >= segment_count()) return std::nullopt;
    const Segment g = segment(*i);
    if (std::fabs(g.bulge) <= 1e-12 || geom::dist(g.p1, g.p2) < 1e-9) return std::nullopt;
    const geom::BulgeArc a = geom::bulge_arc(g.p1, g.p2, g.bulge);
    return RefCircle{{a.cx, a.cy}, a.r};
}

void Polyline::_translate(double dx, double dy) {
    for (Vertex& v : vertices) {
        v.x += dx;
        v.y += dy;
    }
}

std::vector<Grip> Polyline::grips() const {
    std::vector<Grip> out;
    for (std::size_t i = 0; i < vertices.size(); ++i)
        out.push_back({"v" + num::int_text(static_cast<long long>(i)), {vertices[i].x, vertices[i].y}});
    return out;
}

void Polyline::_move_grip(std::string_view key, Pt p) {
    auto i = indexed_name(key, 'v');
    if (!i || *i >= vertices.size()) return;
    vertices[*i].x = p.x;
    vertices[*i].y = p.y;
}

std::vector<PropRow> Polyline::describe() const {
    std::vector<PropRow> rows = {{"Wierzchołki", num::int_text(static_cast<long long>(vertices.size()))},
                                 {"Zamknięta", closed ? "tak" : "nie"},
                                 {"Długość", prop_number(length())}};
    if (closed) {
        const PathsPtr& ps = paths();
        if (!ps->empty()) rows.push_back({"Pole", prop_number(geom::shoelace_area(ps->front())) + " mm²"});
    }
    return rows;
}

}  // namespace vm
