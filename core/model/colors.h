// Colour values of entities, layers and dimension-style parts.
//
// One optional integer: absent = by layer; 1..255 = an AutoCAD Color Index
// number; TRUE_BASE + 0xRRGGBB = a true RGB colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vm::colors {

using Color = std::optional<std::int64_t>;

inline constexpr std::int64_t TRUE_BASE = 16777216;  // bit 24
inline constexpr std::string_view TRUE_MIN_DXF = "AC1018";  // first version with true colours

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Polish names of the first nine index colours (index 0 unused).
extern const std::array<std::string_view, 10> ACI_NAMES;

// The standard palette entry of an index 1..255.
Rgb aci_rgb(int index);

bool is_true(const Color& c);
std::int64_t from_rgb(int r, int g, int b);
std::int64_t from_int(std::int64_t rrggbb);
std::int64_t true_int(std::int64_t true_color);
std::optional<Rgb> rgb(const Color& c);
std::string hex_of(const Color& c);
Color nearest_aci(const Color& c);
std::string label(const Color& c);
std::string code(const Color& c);
bool is_valid(const Color& c);

// DXF colour attributes: group 62 (index) and, from TRUE_MIN_DXF on, 420.
struct DxfColor {
    std::optional<int> color;        // group code 62
    std::optional<int> true_color;   // group code 420, 0xRRGGBB
};
DxfColor dxf_attribs(const Color& c, std::string_view dxf_version);

// Reading back: (true colour or null, ACI). `aci` is group 62 (absent -> the
// default), `true_color` group 420 when present and convertible.
struct FromDxf {
    Color true_color;
    int aci = 7;
};
FromDxf from_dxf(std::optional<int> aci, std::optional<std::int64_t> true_color, int default_aci = 256);

}  // namespace vm::colors
