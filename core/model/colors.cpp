#include "core/model/colors.h"

#include <vector>

#include "core/geom/num.h"

namespace vm::colors {

namespace {

// The standard AutoCAD Color Index palette, entries 1..255. Published data;
// taken from the colour table of the general-purpose DXF library ezdxf
// (ezdxf.colors.DXF_DEFAULT_COLORS, MIT licence).
constexpr Rgb kAci[255] = {
    {255,0,0}, {255,255,0}, {0,255,0}, {0,255,255}, {0,0,255}, {255,0,255}, {255,255,255}, {128,128,128},
    {192,192,192}, {255,0,0}, {255,127,127}, {165,0,0}, {165,82,82}, {127,0,0}, {127,63,63}, {76,0,0},
    {76,38,38}, {38,0,0}, {38,19,19}, {255,63,0}, {255,159,127}, {165,41,0}, {165,103,82}, {127,31,0},
    {127,79,63}, {76,19,0}, {76,47,38}, {38,9,0}, {38,23,19}, {255,127,0}, {255,191,127}, {165,82,0},
    {165,124,82}, {127,63,0}, {127,95,63}, {76,38,0}, {76,57,38}, {38,19,0}, {38,28,19}, {255,191,0},
    {255,223,127}, {165,124,0}, {165,145,82}, {127,95,0}, {127,111,63}, {76,57,0}, {76,66,38}, {38,28,0},
    {38,33,19}, {255,255,0}, {255,255,127}, {165,165,0}, {165,165,82}, {127,127,0}, {127,127,63}, {76,76,0},
    {76,76,38}, {38,38,0}, {38,38,19}, {191,255,0}, {223,255,127}, {124,165,0}, {145,165,82}, {95,127,0},
    {111,127,63}, {57,76,0}, {66,76,38}, {28,38,0}, {33,38,19}, {127,255,0}, {191,255,127}, {82,165,0},
    {124,165,82}, {63,127,0}, {95,127,63}, {38,76,0}, {57,76,38}, {19,38,0}, {28,38,19}, {63,255,0},
    {159,255,127}, {41,165,0}, {103,165,82}, {31,127,0}, {79,127,63}, {19,76,0}, {47,76,38}, {9,38,0},
    {23,38,19}, {0,255,0}, {127,255,127}, {0,165,0}, {82,165,82}, {0,127,0}, {63,127,63}, {0,76,0},
    {38,76,38}, {0,38,0}, {19,38,19}, {0,255,63}, {127,255,159}, {0,165,41}, {82,165,103}, {0,127,31},
    {63,127,79}, {0,76,19}, {38,76,47}, {0,38,9}, {19,88,23}, {0,255,127}, {127,255,191}, {0,165,82},
    {82,165,124}, {0,127,63}, {63,127,95}, {0,76,38}, {38,76,57}, {0,38,19}, {19,88,28}, {0,255,191},
    {127,255,223}, {0,165,124}, {82,165,145}, {0,127,95}, {63,127,111}, {0,76,57}, {38,76,66}, {0,38,28},
    {19,88,88}, {0,255,255}, {127,255,255}, {0,165,165}, {82,165,165}, {0,127,127}, {63,127,127}, {0,76,76},
    {38,76,76}, {0,38,38}, {19,88,88}, {0,191,255}, {127,223,255}, {0,124,165}, {82,145,165}, {0,95,127},
    {63,111,127}, {0,57,76}, {38,66,126}, {0,28,38}, {19,88,88}, {0,127,255}, {127,191,255}, {0,82,165},
    {82,124,165}, {0,63,127}, {63,95,127}, {0,38,76}, {38,57,126}, {0,19,38}, {19,28,88}, {0,63,255},
    {127,159,255}, {0,41,165}, {82,103,165}, {0,31,127}, {63,79,127}, {0,19,76}, {38,47,126}, {0,9,38},
    {19,23,88}, {0,0,255}, {127,127,255}, {0,0,165}, {82,82,165}, {0,0,127}, {63,63,127}, {0,0,76},
    {38,38,126}, {0,0,38}, {19,19,88}, {63,0,255}, {159,127,255}, {41,0,165}, {103,82,165}, {31,0,127},
    {79,63,127}, {19,0,76}, {47,38,126}, {9,0,38}, {23,19,88}, {127,0,255}, {191,127,255}, {82,0,165},
    {124,82,165}, {63,0,127}, {95,63,127}, {38,0,76}, {57,38,126}, {19,0,38}, {28,19,88}, {191,0,255},
    {223,127,255}, {124,0,165}, {145,82,165}, {95,0,127}, {111,63,127}, {57,0,76}, {66,38,76}, {28,0,38},
    {88,19,88}, {255,0,255}, {255,127,255}, {165,0,165}, {165,82,165}, {127,0,127}, {127,63,127}, {76,0,76},
    {76,38,76}, {38,0,38}, {88,19,88}, {255,0,191}, {255,127,223}, {165,0,124}, {165,82,145}, {127,0,95},
    {127,63,111}, {76,0,57}, {76,38,66}, {38,0,28}, {88,19,88}, {255,0,127}, {255,127,191}, {165,0,82},
    {165,82,124}, {127,0,63}, {127,63,95}, {76,0,38}, {76,38,57}, {38,0,19}, {88,19,28}, {255,0,63},
    {255,127,159}, {165,0,41}, {165,82,103}, {127,0,31}, {127,63,79}, {76,0,19}, {76,38,47}, {38,0,9},
    {88,19,23}, {0,0,0}, {101,101,101}, {102,102,102}, {153,153,153}, {204,204,204}, {255,255,255}
};

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

const std::array<std::string_view, 10> ACI_NAMES = {
    "", "Czerwony", "Żółty", "Zielony", "Cyjan", "Niebieski", "Magenta", "Biały / czarny", "Szary", "Jasnoszary"};

Rgb aci_rgb(int index) {
    if (index < 1 || index > 255) return {};
    return kAci[index - 1];
}

bool is_true(const Color& c) { return c && *c >= TRUE_BASE; }

std::int64_t from_rgb(int r, int g, int b) {
    return TRUE_BASE + (r & 255) * 65536 + (g & 255) * 256 + (b & 255);
}

std::int64_t from_int(std::int64_t rrggbb) { return TRUE_BASE + (rrggbb & 0xFFFFFF); }

std::int64_t true_int(std::int64_t true_color) { return true_color & 0xFFFFFF; }

std::optional<Rgb> rgb(const Color& c) {
    if (!c) return std::nullopt;
    if (is_true(c)) {
        const std::int64_t v = true_int(*c);
        return Rgb{static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
    }
    if (*c >= 1 && *c <= 255) return kAci[*c - 1];
    return std::nullopt;
}

std::string hex_of(const Color& c) {
    const auto v = rgb(c);
    if (!v) return {};
    std::string s = "#";
    for (int part : {v->r, v->g, v->b}) {
        s.push_back(kHex[(part >> 4) & 15]);
        s.push_back(kHex[part & 15]);
    }
    return s;
}

Color nearest_aci(const Color& c) {
    if (!is_true(c)) return c;
    // Palette without index 7, built once; a function-local static is
    // initialised exactly once even when two threads get here together.
    struct Entry {
        int index;
        Rgb rgb;
    };
    static const std::vector<Entry> palette = [] {
        std::vector<Entry> p;
        for (int i = 1; i <= 255; ++i)
            if (i != 7) p.push_back({i, kAci[i - 1]});
        return p;
    }();
    const Rgb v = *rgb(c);
    if (v == Rgb{0, 0, 0} || v == Rgb{255, 255, 255}) return 7;
    long best = -1;
    int best_index = 0;
    for (const Entry& e : palette) {
        const long dr = v.r - e.rgb.r, dg = v.g - e.rgb.g, db = v.b - e.rgb.b;
        const long d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
        if (best < 0 || d < best) {
            best = d;
            best_index = e.index;
        }
    }
    const long dark = 2L * v.r * v.r + 4L * v.g * v.g + 3L * v.b * v.b;
    if (dark < best) return 7;
    return best_index;
}

std::string label(const Color& c) {
    if (!c || *c < 0) return "DuWarstwy";
    if (is_true(c)) return "RGB " + hex_of(c);
    if (*c >= 1 && *c <= 9) return std::string(ACI_NAMES[static_cast<std::size_t>(*c)]);
    return "Kolor " + num::int_text(*c);
}

std::string code(const Color& c) {
    if (!c) return {};
    if (is_true(c)) return hex_of(c);
    return num::int_text(*c);
}

bool is_valid(const Color& c) {
    if (!c) return true;
    if (is_true(c)) return *c < 2 * TRUE_BASE;
    return *c >= 1 && *c <= 255;
}

DxfColor dxf_attribs(const Color& c, std::string_view dxf_version) {
    DxfColor out;
    if (!c) return out;
    if (is_true(c)) {
        out.color = static_cast<int>(*nearest_aci(c));
        if (dxf_version >= TRUE_MIN_DXF) out.true_color = static_cast<int>(true_int(*c));
    } else {
        out.color = static_cast<int>(*c);
    }
    return out;
}

FromDxf from_dxf(std::optional<int> aci, std::optional<std::int64_t> true_color, int default_aci) {
    FromDxf out;
    out.aci = aci.value_or(default_aci);
    if (true_color) out.true_color = from_int(*true_color);
    return out;
}

}  // namespace vm::colors
