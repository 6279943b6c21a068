// Line advances shaped with HarfBuzz straight from a font's tables.
//
// Why: a text's box is its measured width, and a drawing of 12 500 texts
// measures each when it is first boxed (the first view, the fit, the sheet
// planning). Qt's text engine loads every glyph through FreeType again at
// each measure (it caches glyphs, but not those loaded for their advance
// alone): about 14 us a line at the reference size. Shaped here from the
// font's own tables it takes about 3 us, with the same answer.
//
// Contract:
// - `advance_px(font, line)` is QFontMetricsF(font).horizontalAdvance(line)
//   to the bit, or nothing where this cannot promise that; the caller then
//   asks Qt. Qt's advances are emulated: the font's linear advance at the
//   font's pixel size in 16.16 truncated to 26.6 (as the FreeType engine
//   gives them), positioning (kerning) scaled at 26.6, the sum in 26.6.
// - A font is trusted only after probe lines (kerning pairs, Polish
//   letters, digits, punctuation) measure the same both ways; a font that
//   does not (hinted advances, synthetic bold, another engine) is left to
//   Qt for good.
// - Lines are shaped here only when every character is plain Latin text
//   (Basic Latin to Latin Extended-B, Latin Extended Additional, general
//   punctuation, the euro sign) with no control character and no soft
//   hyphen: Qt splits other scripts and directions into items shaped apart.
//   A character the font lacks (Qt takes it from the fallback family), or
//   a line of more than 1 000 UTF-16 units (Qt splits long items), leaves
//   the line to Qt too.
// - Fonts are kept per font (its key, hinting and kerning) for the process
//   (the model measures at one size, so a few per family); callable
//   from any thread once a GUI application exists (the font's tables are
//   copied when it is first asked for; each thread shapes with a buffer
//   and HarfBuzz fonts of its own, made from those tables).
//
// Example:
//   QFont f = fonts::make_font("Arial");
//   auto shaper = line_shaper::shaped_font(f);  // keep it: the lookup costs a font key
//   double px = line_shaper::advance_px(*shaper, u"Blacha 2 mm")
//                   .value_or(QFontMetricsF(f).horizontalAdvance(u"Blacha 2 mm"));
#pragma once

#include <memory>
#include <optional>

#include <QFont>
#include <QStringView>

namespace vm::line_shaper {

// A font made ready for shaping (its tables copied, its probe measured);
// one per font for the process, whatever the number of calls.
struct ShapedFont;
std::shared_ptr<const ShapedFont> shaped_font(const QFont& font);

std::optional<double> advance_px(const ShapedFont& font, QStringView line);
std::optional<double> advance_px(const QFont& font, QStringView line);

// Whether every character of the line is one this shaper takes (the plain
// Latin text above); for tests.
bool plain_latin(QStringView line);

}  // namespace vm::line_shaper
