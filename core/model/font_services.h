// Font services: what the toolkit-free model needs to know about letters.
//
// The model measures texts (box, dimension labels, leader shelves) and cuts
// laser texts from the letters' outlines, but fonts live in a GUI toolkit
// that core may not link. So core declares the three answers it needs in
// one interface, and the font layer (render/fonts.h) implements it with the
// system's fonts. Without services, texts are estimated (characters ×
// height × Text::CHAR_W) and laser texts have no contours (their box stands
// in).
//
// Contract:
// - One services object per process, installed explicitly at start-up by
//   the program's entry point (fonts::install() in render/fonts.h), before
//   any worker thread exists; afterwards it is only read. Nothing installs
//   as a side effect of making another object.
// - Installing (or removing, with null) forgets every memoised laser-text
//   contour and letter, so no result of the previous services is served
//   later (font_services_generation() tells results of earlier services).
// - The answers may be asked from any thread; an implementation locks what
//   it shares.
// - Tests swap services only through ScopedFontServices, which puts back
//   the previous ones even when the test body throws:
//
//     const ScopedFontServices none(nullptr);          // no fonts
//     EXPECT_TRUE(laser_text.contours().empty());
//
//     const ScopedFontServices fake(std::make_shared<MyFont>());
//     EXPECT_DOUBLE_EQ(text.line_width("AB"), ...);  // MyFont's answer
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/geosx.h"

namespace vm {

// The letters of one line: `shape` is a polygon or multi-polygon (in a
// collection only the polygons count) in cap-height units, baseline on y = 0,
// the line starting at x = 0, y up, letter holes as interior rings; null or
// empty for a line without visible letters. `advance` is the advance width
// of the whole line in the same units. `missing` names the characters that
// no font of the request can draw, each once in line order (UTF-8): they
// have no shape (a font's empty box for them would be cut as a rectangle).
struct GlyphOutline {
    geosx::Geom shape;
    double advance = 0.0;
    std::vector<std::string> missing{};  // initialised here: {shape, advance} stays a whole initialiser
};

// One letter of a line as the font places it. `shape` is the letter alone
// in cap-height units about its own origin (baseline on y = 0, y up, holes
// as interior rings; empty for a blank), immutable and shared; `at` is that
// origin in the line. `glyph` names the shape within one request (family,
// bold, italic): equal names give equal shapes, so a letter can be reused
// in every text and at every place; an empty name promises nothing.
struct PlacedGlyph {
    std::string glyph;
    std::shared_ptr<const std::vector<geosx::PolygonRings>> shape;
    Pt at;
};

// The letters of one line in drawing order and the line's advance; the
// letters' shapes placed at their origins cover what glyph_outline() of the
// same line covers. Characters no font can draw are not among the letters
// (their room in the line stays) and are named in `missing` as above.
struct GlyphLayout {
    std::vector<PlacedGlyph> glyphs;
    double advance = 0.0;
    std::vector<std::string> missing{};
};

class FontServices {
public:
    virtual ~FontServices() = default;

    // Whether the services can answer now (a toolkit may come up after they
    // are installed). Laser texts are built only when ready.
    virtual bool ready() const = 0;

    // The line's horizontal advance in cap-height units (the height of a
    // capital H is 1.0); no value when no font engine is ready.
    virtual std::optional<double> text_width(std::string_view line, std::string_view family, bool bold,
                                             bool italic) const = 0;

    // The letters of a line; `spacing` is the letter spacing in percent added
    // to the normal spacing. Runs on the calling thread and returns a
    // geometry of that thread's GEOS context.
    virtual GlyphOutline glyph_outline(std::string_view line, std::string_view family, bool bold, bool italic,
                                       double spacing) const = 0;

    // The same line letter by letter, so that a laser text builds each
    // letter once and only places it; no value where the services cannot
    // split a line (the laser text then takes glyph_outline() whole).
    virtual std::optional<GlyphLayout> glyph_layout(std::string_view /*line*/, std::string_view /*family*/,
                                                    bool /*bold*/, bool /*italic*/, double /*spacing*/) const {
        return std::nullopt;
    }
};

// The installed services, or null when there are none. The pointer stays
// valid until the next install.
const FontServices* font_services();

// Grows by one on every install: what was made from earlier services keys
// on an older number and is never served again, even when it was still
// being made while the services changed.
std::uint64_t font_services_generation();

// Installs `services` (null: none), forgets the memoised laser-text contours
// and letters, and returns the services installed before.
std::shared_ptr<const FontServices> install_font_services(std::shared_ptr<const FontServices> services);

// Installs services for its own lifetime and puts back the previous ones on
// destruction (null means "no fonts").
class ScopedFontServices {
public:
    explicit ScopedFontServices(std::shared_ptr<const FontServices> services)
        : previous_(install_font_services(std::move(services))) {}
    ~ScopedFontServices() { install_font_services(std::move(previous_)); }
    ScopedFontServices(const ScopedFontServices&) = delete;
    ScopedFontServices& operator=(const ScopedFontServices&) = delete;

private:
    std::shared_ptr<const FontServices> previous_;
};

}  // namespace vm
