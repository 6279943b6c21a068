// Line advances shaped with HarfBuzz from the font's own tables, equal to
// Qt's; see line_shaper.h.
#include "render/line_shaper.h"

#include <hb-ot.h>
#include <hb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QString>

namespace vm::line_shaper {

namespace {

// Longer lines are left to Qt, which splits very long items.
constexpr qsizetype MAX_UNITS = 1000;

// The tables shaping reads (the outlines too: a letter made of a base and a
// mark is placed by the marks' boxes where the font has no positioning).
constexpr std::array<const char*, 22> TABLES = {
    "head", "hhea", "hmtx", "maxp", "cmap", "OS/2", "post", "GSUB", "GDEF", "GPOS", "kern",
    "morx", "mort", "kerx", "ankr", "trak", "fvar", "avar", "HVAR", "glyf", "loca", "CFF ",
};

// Lines both ways measure the same on these before a font is trusted:
// kerning pairs, ligatures, Polish letters, digits and the punctuation of
// dimensions and notes.
constexpr std::array<const char16_t*, 4> PROBES = {
    u"AVATAR Ta Te To Tr Ty Va We Wo Yo LT PA P. F, fi fl ffi ff",
    u"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144 \u0104\u0106\u0118\u0141\u0143\u00D3\u015A\u0179\u017B",
    u"0123456789 (1,5) [x] {y} 10\u00B0 \u00B10,1 \u00D820 R5 M8x1,25 a\u2013b \u201Ecytat\u201D\u2026",
    u"Blacha 2 mm; otw. 4x \u00D86,5 / 12,7 kg @ #42 * = + ? ! 'x' \"y\"",
};

std::int64_t ft_divfix(std::int64_t a, std::int64_t b) { return ((a << 16) + b / 2) / b; }

std::int64_t ft_muldiv(std::int64_t a, std::int64_t b, std::int64_t c) {
    std::int64_t sign = 1;
    if (a < 0) a = -a, sign = -sign;
    if (b < 0) b = -b, sign = -sign;
    return sign * ((a * b + c / 2) / c);
}

}  // namespace

struct ShapedFont {
    hb_blob_t* tables = nullptr;  // the font file made of the tables shaping reads
    hb_font_t* design = nullptr;  // scale = units per em: advances in font units
    hb_font_t* shaped = nullptr;  // the font at its size, advances as Qt's engine gives them
    hb_font_funcs_t* funcs = nullptr;
    int px = 0;
    std::int64_t x_scale = 0;  // 16.16: 26.6 pixels per font unit, as FreeType works it out
    bool kerning = true;
    bool trusted = false;
    ShapedFont() = default;
    ShapedFont(const ShapedFont&) = delete;
    ShapedFont& operator=(const ShapedFont&) = delete;
    ~ShapedFont() {
        if (shaped) hb_font_destroy(shaped);
        if (design) hb_font_destroy(design);
        if (funcs) hb_font_funcs_destroy(funcs);
        if (tables) hb_blob_destroy(tables);
    }
};

namespace {

// FreeType's linear advance (16.16) at the engine's size, truncated to 26.6
// as Qt's engine reads it.
hb_position_t qt_advance(hb_font_t*, void* data, hb_codepoint_t glyph, void*) {
    const auto* f = static_cast<const ShapedFont*>(data);
    const std::int64_t units = hb_font_get_glyph_h_advance(f->design, glyph);
    return static_cast<hb_position_t>(ft_muldiv(units, f->x_scale, 64) >> 10);
}

struct Buffer {
    hb_buffer_t* b = hb_buffer_create();
    ~Buffer() { hb_buffer_destroy(b); }
};

bool latin_unit(char16_t u) {
    if (u >= 0x20 && u <= 0x7E) return true;
    if (u >= 0xA0 && u <= 0x24F) return u != 0xAD;
    return (u >= 0x1E00 && u <= 0x1EFF) || (u >= 0x2010 && u <= 0x2027) || (u >= 0x2030 && u <= 0x205E) ||
           u == 0x20AC;
}

// The advance in 26.6 pixels, or nothing where a letter is missing.
std::optional<std::int64_t> shape(const ShapedFont& f, QStringView line) {
    thread_local Buffer buf;
    hb_buffer_t* b = buf.b;
    hb_buffer_clear_contents(b);
    hb_buffer_add_utf16(b, reinterpret_cast<const std::uint16_t*>(line.utf16()), static_cast<int>(line.size()), 0,
                        static_cast<int>(line.size()));
    // As Qt's item: left to right, Latin where a letter is, else common;
    // the language guessed (the locale's), as Qt leaves it.
    hb_script_t script = HB_SCRIPT_COMMON;
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    for (QChar c : line)
        if (hb_unicode_script(uf, c.unicode()) == HB_SCRIPT_LATIN) {
            script = HB_SCRIPT_LATIN;
            break;
        }
    hb_buffer_set_direction(b, HB_DIRECTION_LTR);
    hb_buffer_set_script(b, script);
    hb_buffer_guess_segment_properties(b);
    const hb_feature_t kern{HB_TAG('k', 'e', 'r', 'n'), f.kerning ? 1u : 0u, 0, static_cast<unsigned>(-1)};
    hb_shape(f.shaped, b, &kern, 1);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, nullptr);
    std::int64_t sum = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (info[i].codepoint == 0) return std::nullopt;
        sum += pos[i].x_advance;
    }
    return sum;
}

// Makes the HarfBuzz fonts of `f` from its tables at `px` pixels.
void open_fonts(ShapedFont& f, int px) {
    hb_face_t* face = hb_face_create(f.tables, 0);
    const int upem = static_cast<int>(hb_face_get_upem(face));
    f.px = px;
    f.design = hb_font_create(face);
    hb_font_set_scale(f.design, upem, upem);
    f.shaped = hb_font_create_sub_font(f.design);
    hb_face_destroy(face);
    hb_font_set_scale(f.shaped, px * 64, px * 64);
    f.x_scale = ft_divfix(std::int64_t{px} * 64, upem);
    f.funcs = hb_font_funcs_create();
    hb_font_funcs_set_glyph_h_advance_func(f.funcs, qt_advance, nullptr, nullptr);
    hb_font_funcs_make_immutable(f.funcs);
    hb_font_set_funcs(f.shaped, f.funcs, &f, nullptr);
    hb_font_make_immutable(f.shaped);
}

// The calling thread's own copy of a font: a face keeps its shape plans
// in one list whose reference counts many threads measuring at once would
// otherwise fight over. Fonts made by `make` live as long as the process,
// so their addresses name them.
const ShapedFont& own(const ShapedFont& f) {
    thread_local std::vector<std::pair<const ShapedFont*, std::unique_ptr<ShapedFont>>> copies;
    for (const auto& [of, copy] : copies)
        if (of == &f) return *copy;
    auto copy = std::make_unique<ShapedFont>();
    copy->tables = hb_blob_reference(f.tables);
    copy->kerning = f.kerning;
    copy->trusted = f.trusted;
    open_fonts(*copy, f.px);
    copies.emplace_back(&f, std::move(copy));
    return *copies.back().second;
}

std::unique_ptr<ShapedFont> make(const QFont& font) {
    auto f = std::make_unique<ShapedFont>();
    f->kerning = font.kerning();
    const int px = font.pixelSize();
    const QRawFont raw = QRawFont::fromFont(font);
    if (px <= 0 || !raw.isValid()) return f;
    hb_face_t* builder = hb_face_builder_create();
    for (const char* tag : TABLES) {
        const QByteArray data = raw.fontTable(tag);
        if (data.isEmpty()) continue;
        hb_blob_t* blob = hb_blob_create(data.constData(), static_cast<unsigned>(data.size()),
                                         HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
        hb_face_builder_add_table(builder, hb_tag_from_string(tag, 4), blob);
        hb_blob_destroy(blob);
    }
    f->tables = hb_face_reference_blob(builder);
    hb_face_destroy(builder);
    open_fonts(*f, px);

    const QFontMetricsF metrics(font);
    int compared = 0;
    for (const char16_t* probe : PROBES) {
        const QStringView line(probe);
        const auto ours = shape(*f, line);
        if (!ours) continue;
        if (static_cast<double>(*ours) / 64.0 != metrics.horizontalAdvance(line.toString())) return f;
        ++compared;
    }
    f->trusted = compared > 0;
    return f;
}

struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const ShapedFont>> fonts;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

std::shared_ptr<const ShapedFont> shaped_font(const QFont& font) {
    // The font's own key leaves out its hinting and kerning, which change a measure.
    const QString key = font.key() + u'|' + QString::number(font.hintingPreference()) + u'|' +
                        QString::number(font.kerning());
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.fonts.find(key);
    if (it != r.fonts.end()) return *it;
    std::shared_ptr<const ShapedFont> made = make(font);
    r.fonts.insert(key, made);
    return made;
}

bool plain_latin(QStringView line) {
    for (QChar c : line)
        if (!latin_unit(c.unicode())) return false;
    return true;
}

std::optional<double> advance_px(const ShapedFont& font, QStringView line) {
    if (!font.trusted || line.size() > MAX_UNITS || !plain_latin(line)) return std::nullopt;
    const auto sum = shape(own(font), line);
    if (!sum) return std::nullopt;
    return static_cast<double>(*sum) / 64.0;
}

std::optional<double> advance_px(const QFont& font, QStringView line) {
    if (line.size() > MAX_UNITS || !plain_latin(line)) return std::nullopt;
    return advance_px(*shaped_font(font), line);
}

}  // namespace vm::line_shaper
