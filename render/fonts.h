// Font services: text measuring and letter outlines through Qt's fonts, for
// the renderer and for the toolkit-free model (which reaches them through
// the FontServices interface of core/model/font_services.h, once install() has
// put QtFontServices there).
//
// Every font is made at one large reference size (REFERENCE_PX pixels) so
// that widths and outlines are exact enough for cutting contours; widths and
// outlines are given in cap heights (the height of a capital H is 1.0), with
// the baseline at y = 0, the line's start at x = 0 and y pointing up.
//
// Everything works only once a Qt GUI application exists; before that the
// functions answer their fallbacks (no width, no outline, cap ratio 0.716)
// without touching Qt, and later calls work without reinstalling.
//
// Threads: callable from the GUI thread and from worker threads; the caches
// (least recently used entries dropped first) and the remembered symbol
// family are locked, so a value may be computed twice but never half-stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QStringList>

#include "core/model/font_services.h"

namespace vm::fonts {

inline constexpr std::string_view DEFAULT_FAMILY = "Arial";  // when a text names none
inline constexpr int REFERENCE_PX = 1000;                     // pixel size of every font made here
inline constexpr double FALLBACK_CAP_RATIO = 0.716;           // cap height / size without a GUI

// Known stencil families, in the order they are offered.
extern const std::vector<std::string_view> STENCIL_HINTS;
// Fallback families for symbols the chosen font lacks, by preference.
extern const std::vector<std::string_view> SYMBOL_CANDIDATES;

// Cache sizes.
inline constexpr std::size_t CAP_CACHE_SIZE = 64;
inline constexpr std::size_t WIDTH_CACHE_SIZE = 512;
inline constexpr std::size_t OUTLINE_CACHE_SIZE = 512;
inline constexpr std::size_t LAYOUT_CACHE_SIZE = 512;  // glyph layouts of lines
inline constexpr std::size_t GLYPH_CACHE_SIZE = 1024;  // single letters' shapes

// Whether a Qt GUI application exists now.
bool gui_ready();

// The first of SYMBOL_CANDIDATES that the font database lists, remembered
// once found; empty when none is installed (looked for again next time) or
// before the GUI application exists.
std::string symbol_family();

// A font of `family` (DEFAULT_FAMILY when empty) with the symbol family as
// fallback, REFERENCE_PX pixels, kerning on; a non-zero `spacing` adds that
// percentage to the normal letter spacing.
QFont make_font(std::string_view family, bool bold = false, bool italic = false, double spacing = 0.0);

// Cap height in pixels at the reference size (cached); 716 before the GUI
// application exists.
double cap_height_px(std::string_view family, bool bold = false, bool italic = false);

// Cap height / pixel size: FALLBACK_CAP_RATIO before the GUI application
// exists. The renderer sizes its fonts by it.
double cap_ratio(std::string_view family, bool bold = false, bool italic = false);

// The line's horizontal advance in cap heights (shaped from the font's
// tables, or Qt's measure, cached); none before the GUI application exists.
// Callable from any thread.
std::optional<double> text_width(std::string_view line, std::string_view family, bool bold = false,
                                 bool italic = false);

// The letters of a line as a GEOS polygon or multi-polygon in cap heights
// (letter holes as interior rings) and the line's advance in cap heights,
// letter spacing included (cached). The shape is null for a line without
// visible letters; (null, 0) before the GUI application exists. The shape
// belongs to the calling thread's GEOS context.
GlyphOutline glyph_outline(std::string_view line, std::string_view family, bool bold, bool italic,
                           double spacing);

// The line letter by letter (cached, as are the letters' shapes): every
// letter's shape from its own font (the symbol fallback included) in cap
// heights of the requested font, placed where the line's outline has it.
// No value before the GUI application exists and for lines with control
// characters (tabs), whose letters only the whole line places.
std::optional<GlyphLayout> glyph_layout(std::string_view line, std::string_view family, bool bold, bool italic,
                                        double spacing);

// The names of STENCIL_HINTS present in `names`, in the hints' order, then
// every other name containing "stencil" in any case, sorted by character
// codes.
QStringList stencil_families(const QStringList& names);

// The model's font services over the functions above: ready() is
// gui_ready(), text_width(), glyph_outline() and glyph_layout() as above. Stateless: every
// instance shares the caches.
class QtFontServices final : public FontServices {
public:
    bool ready() const override;
    std::optional<double> text_width(std::string_view line, std::string_view family, bool bold,
                                     bool italic) const override;
    GlyphOutline glyph_outline(std::string_view line, std::string_view family, bool bold, bool italic,
                               double spacing) const override;
    std::optional<GlyphLayout> glyph_layout(std::string_view line, std::string_view family, bool bold, bool italic,
                                            double spacing) const override;
};

// Installs the process's QtFontServices as the model's font services (see
// install_font_services). Called by each entry point at start-up (the
// program, the probe's font-dependent commands, the Qt test main, the
// renderer benchmark), before any worker thread exists; it may come before
// the GUI application, whose arrival the services notice by themselves.
// Nothing else installs: making a Renderer or exporting a sheet does not.
void install();

}  // namespace vm::fonts
