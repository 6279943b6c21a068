// A font for tests: font services whose answers are given as functions, so
// a test states exactly the widths and outlines it expects. An absent
// function gives the services' "nothing" answer (no width, no outline).
// Install it only through ScopedFontServices:
//
//     auto font = std::make_shared<test::FakeFonts>();
//     font->width = [](std::string_view line) { return 0.5 * line.size(); };
//     const ScopedFontServices use(font);
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string_view>

#include "core/model/font_services.h"

namespace vm::test {

class FakeFonts : public FontServices {
public:
    // (line) -> advance width in cap heights.
    std::function<std::optional<double>(std::string_view line)> width;
    // (line, letter spacing in percent) -> the line's letters.
    std::function<GlyphOutline(std::string_view line, double spacing)> outline;
    // What ready() answers; may be switched while the services are installed.
    std::atomic<bool> is_ready{true};

    bool ready() const override { return is_ready; }
    std::optional<double> text_width(std::string_view line, std::string_view, bool, bool) const override {
        return width ? width(line) : std::nullopt;
    }
    GlyphOutline glyph_outline(std::string_view line, std::string_view, bool, bool, double spacing) const override {
        return outline ? outline(line, spacing) : GlyphOutline{};
    }
};

}  // namespace vm::test
