// A raster image laid under the drawing for tracing; not an entity.
#pragma once

#include <array>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/geom/types.h"

namespace vm {

struct Underlay {
    std::string path;
    double x = 0.0;  // world position of the lower-left corner, the rotation pivot
    double y = 0.0;
    double width = 100.0;  // world mm along the image's own x axis
    int px_w = 1;
    int px_h = 1;
    double rotation = 0.0;  // degrees, counter-clockwise about (x, y)
    double opacity = 0.5;
    bool visible = true;

    friend bool operator==(const Underlay&, const Underlay&) = default;

    double height() const;
    double mm_per_px() const;
    // Lower-left, lower-right, upper-right, upper-left.
    std::array<Pt, 4> corners() const;
    Box bbox() const;
    bool contains(double px, double py) const;
    void scale_about(double px, double py, double k);

    // The nine fields by name, and back (missing fields but path take their
    // defaults; a missing path or a value of the wrong type gives no value).
    nlohmann::ordered_json state() const;
    static std::optional<Underlay> from_state(const nlohmann::ordered_json& d);
};

// Width in mm of an image from its pixel width and stored resolution (96 dpi
// when the resolution is missing or outside 10..10000).
double dpi_width_mm(int px_w, std::optional<double> dpi);

// Resolution in dpi from dots per metre, snapped to a whole number within 0.05.
std::optional<double> dpi_from_dpm(std::optional<double> dpm);

}  // namespace vm
