/*
 * Places a raster image in the world as a rotated rectangle and moves its fields to and from JSON.
 * Only the width is held in world units; the height follows from it and the pixel proportions, so
 * changing the width scales both sides. The corner calculation turns image axes into world axes,
 * the box is built from those corners, and the hit test undoes the same turn.
 */
#include "core/model/underlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "core/geom/path_boxes.h"
#include "core/model/entities.h"
#include "core/model/state_json.h"

namespace vm {

// Multiplying by the double width first keeps the division from being an integer one: width 100 at
// 400 by 200 px gives 50. The floor of 1 avoids dividing by zero.
double Underlay::height() const { return width * px_h / std::max(px_w, 1); }

double Underlay::mm_per_px() const { return width / std::max(px_w, 1); }

std::array<Pt, 4> Underlay::corners() const {
    const double r = rotation * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    const double h = height();
    auto at = [&](double u, double v) { return Pt{x + u * c - v * s, y + u * s + v * c}; };
    return {at(0, 0), at(width, 0), at(width, h), at(0, h)};
}

Box Underlay::bbox() const {
    const auto cs = corners();
    path_boxes::PointsBox box;
    for (const Pt& p : cs) box(p);
    return box.b;
}

bool Underlay::contains(double px, double py) const {
    const double r = -rotation * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    const double dx = px - x, dy = py - y;
    const double u = dx * c - dy * s;
    const double v = dx * s + dy * c;
    // A hair of tolerance so corners of a rotated image, which come back
    // from the rotation off by rounding, still count as inside.
    const double eps = 1e-9 * std::max(1.0, std::max(width, height()));
    return u >= -eps && u <= width + eps && v >= -eps && v <= height() + eps;
}

void Underlay::scale_about(double px, double py, double k) {
    x = px + (x - px) * k;
    y = py + (y - py) * k;
    // The height needs no step of its own, since it is derived from the width.
    width *= k;
}

nlohmann::ordered_json Underlay::state() const {
    return nlohmann::ordered_json{{"path", path},         {"x", x},         {"y", y},
                                  {"width", width},       {"px_w", px_w},   {"px_h", px_h},
                                  {"rotation", rotation}, {"opacity", opacity}, {"visible", visible}};
}

std::optional<Underlay> Underlay::from_state(const nlohmann::ordered_json& d) {
    if (!d.is_object() || !d.contains("path")) return std::nullopt;
    Underlay u;
    try {
        u.path = sj::to_string(d["path"], "path");
        sj::read_if(d, "x", u.x, sj::to_double);
        sj::read_if(d, "y", u.y, sj::to_double);
        sj::read_if(d, "width", u.width, sj::to_double);
        sj::read_if(d, "px_w", u.px_w, sj::to_int);
        sj::read_if(d, "px_h", u.px_h, sj::to_int);
        sj::read_if(d, "rotation", u.rotation, sj::to_double);
        sj::read_if(d, "opacity", u.opacity, sj::to_double);
        sj::read_if(d, "visible", u.visible, sj::to_bool);
    } catch (const StateFormatError&) {
        // One bad value discards the partly filled result as a whole.
        return std::nullopt;
    }
    return u;
}

double dpi_width_mm(int px_w, std::optional<double> dpi) {
    double d = 96.0;
    // NaN fails the range comparisons and so leaves 96 in place; 960 px then give 254 mm.
    if (dpi && *dpi != 0.0 && *dpi >= 10.0 && *dpi <= 10000.0) d = *dpi;
    return px_w * 25.4 / d;
}

std::optional<double> dpi_from_dpm(std::optional<double> dpm) {
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    if (!dpm || !(*dpm > 0.0)) return std::nullopt;
    const double d = *dpm * 0.0254;
    const double r = std::round(d);
    // Whole dots per metre rarely hit a whole dpi: 3780 gives 96.012, which becomes 96.
    if (std::fabs(d - r) <= 0.05) return r;
    return d;
}

}  // namespace vm
