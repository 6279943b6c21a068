// Font services over Qt: fonts at the reference size, cap heights, line
// widths and letter outlines, with their caches, and the services object
// that hands them to the model.
#include "render/fonts.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>
#include <QRectF>
#include <QTextLayout>

#include "core/model/lasertext.h"
#include "core/services/lru_cache.h"
#include "render/line_shaper.h"

namespace vm::fonts {

const std::vector<std::string_view> STENCIL_HINTS = {
    "Stencil",        "Allerta Stencil",   "Stardos Stencil",
    "Gunplay",        "Capture it",        "Octin Stencil",
    "Saira Stencil One", "Big Shoulders Stencil Text", "Emblema One",
};

const std::vector<std::string_view> SYMBOL_CANDIDATES = {
    "Segoe UI Symbol",
    "DejaVu Sans",
    "Noto Sans Symbols2",
    "Arial Unicode MS",
};

namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string_view family_or_default(std::string_view family) { return family.empty() ? DEFAULT_FAMILY : family; }

// Cache keys: the parts joined so that no two argument sets give the same
// text (the line's length leads, the fixed-size flags and spacing end it).
std::string key_of(std::string_view line, std::string_view family, bool bold, bool italic, double spacing = 0.0) {
    std::string k;
    const std::uint64_t n = line.size();
    const auto s = std::bit_cast<std::uint64_t>(spacing);
    k.reserve(line.size() + family.size() + 17);
    k.append(reinterpret_cast<const char*>(&n), sizeof n);
    k.append(line);
    k.append(family_or_default(family));
    k.push_back(static_cast<char>((bold ? 1 : 0) | (italic ? 2 : 0)));
    k.append(reinterpret_cast<const char*>(&s), sizeof s);
    return k;
}

// An outline as plain rings: geometries belong to one thread's GEOS
// context, the cache to all threads.
struct StoredOutline {
    std::vector<geosx::PolygonRings> polys;
    double advance = 0.0;
    std::vector<std::string> missing;
};

LruCache<std::string, double>& cap_cache() {
    static LruCache<std::string, double> c(CAP_CACHE_SIZE);
    return c;
}

LruCache<std::string, double>& width_cache() {
    static LruCache<std::string, double> c(WIDTH_CACHE_SIZE);
    return c;
}

// The shaping ready for each font (the shaper keeps one per font; this
// spares making the font and its key for every line).
LruCache<std::string, std::shared_ptr<const line_shaper::ShapedFont>>& shaper_cache() {
    static LruCache<std::string, std::shared_ptr<const line_shaper::ShapedFont>> c(CAP_CACHE_SIZE);
    return c;
}

LruCache<std::string, std::shared_ptr<const StoredOutline>>& outline_cache() {
    static LruCache<std::string, std::shared_ptr<const StoredOutline>> c(OUTLINE_CACHE_SIZE);
    return c;
}

// The family the platform actually uses for a name: an installed family is
// itself, another name goes through the system's substitution (Arial becomes
// Liberation Sans where only that is installed). Resolved before the symbol
// fallback joins the family list, since Qt takes the first installed name
// of a list over any substitute of an earlier one.
LruCache<std::string, std::string>& family_cache() {
    static LruCache<std::string, std::string> c(CAP_CACHE_SIZE);
    return c;
}

QString resolved_family(std::string_view family) {
    const QString name = qstr(family);
    if (!gui_ready()) return name;
    return qstr(family_cache().get_or(std::string(family), [&] {
        const QString actual = QFontInfo(QFont(name)).family();
        return (actual.isEmpty() ? name : actual).toStdString();
    }));
}

struct SymbolMemory {
    std::mutex mutex;
    std::string family;
};

SymbolMemory& symbol_memory() {
    static SymbolMemory m;
    return m;
}

// The polygons of a text path's simplified form, simplified in groups of
// subpaths whose horizontal extents overlap (or touch). Subpaths of different
// groups lie apart and cannot interact, so the result covers the same area as
// simplifying the whole path at once; but the toolkit's simplification grows
// much faster than the path, and a long line (thousands of letters from a
// foreign file) simplified in one piece takes minutes and gigabytes.
QList<QPolygonF> simplified_polygons(const QPainterPath& path) {
    // The subpaths with their curves, in path order.
    std::vector<QPainterPath> subs;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo() || subs.empty()) {
            subs.emplace_back();
            subs.back().setFillRule(path.fillRule());
            subs.back().moveTo(e.x, e.y);
        } else if (e.isLineTo()) {
            subs.back().lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            subs.back().cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
        }
    }
    if (subs.size() <= 1) return path.simplified().toSubpathPolygons();
    struct Span {
        double left, right;
        std::size_t index;
    };
    std::vector<Span> spans;
    spans.reserve(subs.size());
    for (std::size_t i = 0; i < subs.size(); ++i) {
        const QRectF r = subs[i].controlPointRect();  // holds the curves too
        spans.push_back({r.left(), r.right(), i});
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    // Gathered as polygons: appending paths would copy the whole growing path
    // each time.
    QList<QPolygonF> out;
    std::vector<std::size_t> group;
    double right = -std::numeric_limits<double>::infinity();
    auto flush = [&] {
        if (group.empty()) return;
        std::sort(group.begin(), group.end());  // path order within the group
        QPainterPath g;
        g.setFillRule(path.fillRule());
        for (std::size_t i : group) g.addPath(subs[i]);
        out.append(g.simplified().toSubpathPolygons());
        group.clear();
    };
    for (const Span& s : spans) {
        if (!group.empty() && !(s.left <= right)) flush();
        if (group.empty()) right = s.right;
        else right = std::max(right, s.right);
        group.push_back(s.index);
    }
    flush();
    return out;
}

using Shape = std::shared_ptr<const std::vector<geosx::PolygonRings>>;

LruCache<std::string, std::shared_ptr<const GlyphLayout>>& layout_cache() {
    static LruCache<std::string, std::shared_ptr<const GlyphLayout>> c(LAYOUT_CACHE_SIZE);
    return c;
}

LruCache<std::string, Shape>& glyph_cache() {
    static LruCache<std::string, Shape> c(GLYPH_CACHE_SIZE);
    return c;
}

// The region of a path's rings in cap heights (pixels divided by cap, y
// turned up); empty when no ring gives an area or GEOS cannot handle them.
std::vector<geosx::PolygonRings> region_of(const QPainterPath& path, double cap) {
    Paths rings;
    for (const QPolygonF& poly : simplified_polygons(path)) {
        Path ring;
        ring.reserve(static_cast<std::size_t>(poly.size()) + 1);
        for (const QPointF& q : poly) ring.push_back({q.x() / cap, -q.y() / cap});
        if (ring.size() < 3) continue;
        if (!(ring.front() == ring.back())) ring.push_back(ring.front());
        rings.push_back(std::move(ring));
    }
    try {
        if (geosx::Geom region = lasertext::region_from_rings(rings)) return geosx::polygons(region.get());
    } catch (const geosx::GeosError&) {
        // letters GEOS cannot handle: no outline, the text box stands in
    }
    return {};
}

// Characters that take no room of their own or only steer their
// neighbours: never named as missing, whatever the fonts hold.
bool steering(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The characters of `text` that no font of `font` (its families and the
// symbol fallback) can draw, each once in text order: the fonts would put
// their empty box there, and a box cut from sheet metal is no letter.
std::vector<char32_t> missing_of(const QFont& font, const QString& text) {
    std::vector<char32_t> out;
    const QFontMetricsF fm(font);
    for (const char32_t c : text.toUcs4()) {
        if (steering(c) || std::find(out.begin(), out.end(), c) != out.end()) continue;
        if (!fm.inFontUcs4(c)) out.push_back(c);
    }
    return out;
}

std::vector<std::string> utf8_of(const std::vector<char32_t>& chars) {
    std::vector<std::string> out;
    out.reserve(chars.size());
    for (const char32_t c : chars) out.push_back(QString::fromUcs4(&c, 1).toStdString());
    return out;
}

std::shared_ptr<const StoredOutline> make_outline(std::string_view line, std::string_view family, bool bold,
                                                  bool italic, double spacing) {
    const QFont font = make_font(family, bold, italic, spacing);
    QString text = qstr(line);
    const std::vector<char32_t> missing = missing_of(font, text);
    if (!missing.empty()) {
        // Left out of the line: the path would hold the fonts' empty boxes.
        QList<char32_t> kept;
        for (const char32_t c : text.toUcs4())
            if (std::find(missing.begin(), missing.end(), c) == missing.end()) kept.push_back(c);
        text = QString::fromUcs4(kept.data(), kept.size());
    }
    QPainterPath path;
    path.addText(0.0, 0.0, font, text);
    // Merges overlapping contours (accents, joined script letters) and
    // leaves no crossing edges; ring directions are lost, the nesting
    // below decides what is solid.
    const double cap = cap_height_px(family, bold, italic);
    auto out = std::make_shared<StoredOutline>();
    out->polys = region_of(path, cap);
    out->advance = QFontMetricsF(font).horizontalAdvance(text) / cap;
    out->missing = utf8_of(missing);
    return out;
}

// The letters of a line laid out as QPainterPath::addText lays them out
// (design metrics, kerning, letter spacing, the symbol fallback), each
// shape made once per request and glyph of its font.
std::shared_ptr<const GlyphLayout> make_layout(std::string_view line, std::string_view family, bool bold, bool italic,
                                               double spacing) {
    const QFont font = make_font(family, bold, italic, spacing);
    const QString text = qstr(line);
    const double cap = cap_height_px(family, bold, italic);
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    QTextOption opt = layout.textOption();
    opt.setUseDesignMetrics(true);
    layout.setTextOption(opt);
    layout.beginLayout();
    const QTextLine row = layout.createLine();
    layout.endLayout();
    const double baseline = row.isValid() ? row.ascent() : 0.0;

    struct Found {
        QRawFont font;
        quint32 index;
        QPointF at;
    };
    std::vector<Found> found;
    bool absent = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            // Glyph 0 is a font's "missing" box: no letter to cut.
            if (indexes[i] == 0) {
                absent = true;
                continue;
            }
            found.push_back({run.rawFont(), indexes[i], positions[i]});
        }
    }
    // Runs come font by font; the line's own order is left to right.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.at.x() < b.at.x(); });

    // The request's part of a glyph's name: a letter's shape follows its
    // font (which the request decides) and its cap unit (the request's).
    const std::string request = key_of({}, family, bold, italic);
    auto out = std::make_shared<GlyphLayout>();
    out->glyphs.reserve(found.size());
    for (const Found& f : found) {
        PlacedGlyph g;
        g.glyph = f.font.familyName().toStdString();
        g.glyph.push_back('\x1f');
        g.glyph += f.font.styleName().toStdString();
        g.glyph.push_back('\x1f');
        const std::uint32_t look[2] = {
            static_cast<std::uint32_t>(f.font.weight()) * 4u + static_cast<std::uint32_t>(f.font.style()), f.index};
        g.glyph.append(reinterpret_cast<const char*>(look), sizeof look);
        g.shape = glyph_cache().get_or(request + g.glyph, [&]() -> Shape {
            return std::make_shared<const std::vector<geosx::PolygonRings>>(
                region_of(f.font.pathForGlyph(f.index), cap));
        });
        g.at = {f.at.x() / cap, -(f.at.y() - baseline) / cap};
        out->glyphs.push_back(std::move(g));
    }
    out->advance = QFontMetricsF(font).horizontalAdvance(text) / cap;
    if (absent) out->missing = utf8_of(missing_of(font, text));
    return out;
}

// Control characters (tabs) are placed by the line's own layout rules,
// which only the whole line's outline follows.
bool has_controls(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

}  // namespace

bool gui_ready() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

std::string symbol_family() {
    if (!gui_ready()) return {};
    SymbolMemory& m = symbol_memory();
    {
        std::lock_guard lock(m.mutex);
        if (!m.family.empty()) return m.family;
    }
    const QStringList installed = QFontDatabase::families();
    for (std::string_view candidate : SYMBOL_CANDIDATES) {
        if (!installed.contains(qstr(candidate))) continue;
        std::lock_guard lock(m.mutex);
        m.family = std::string(candidate);
        return m.family;
    }
    return {};
}

QFont make_font(std::string_view family, bool bold, bool italic, double spacing) {
    QFont font;
    const QString main = resolved_family(family_or_default(family));
    QStringList families{main};
    const std::string symbol = symbol_family();
    if (!symbol.empty() && qstr(symbol) != main) families << qstr(symbol);
    font.setFamilies(families);
    font.setPixelSize(REFERENCE_PX);
    font.setBold(bold);
    font.setItalic(italic);
    font.setKerning(true);
    if (spacing != 0.0) font.setLetterSpacing(QFont::PercentageSpacing, 100.0 + spacing);
    return font;
}

double cap_height_px(std::string_view family, bool bold, bool italic) {
    if (!gui_ready()) return FALLBACK_CAP_RATIO * REFERENCE_PX;
    return cap_cache().get_or(key_of({}, family, bold, italic), [&] {
        const QFont font = make_font(family, bold, italic);
        QPainterPath path;
        path.addText(0.0, 0.0, font, QStringLiteral("H"));
        double cap = -path.boundingRect().top();
        if (!(cap > 1e-6)) cap = QFontMetricsF(font).capHeight();
        if (!(cap > 0.0)) cap = FALLBACK_CAP_RATIO * REFERENCE_PX;
        return cap;
    });
}

double cap_ratio(std::string_view family, bool bold, bool italic) {
    if (!gui_ready()) return FALLBACK_CAP_RATIO;
    return cap_height_px(family, bold, italic) / REFERENCE_PX;
}

std::optional<double> text_width(std::string_view line, std::string_view family, bool bold, bool italic) {
    if (!gui_ready()) return std::nullopt;
    // The font of the last line measured on this thread: a drawing's lines
    // mostly share one, and threads measuring at once would otherwise wait
    // on each other's locks for every line. Shaper and cap height never
    // change for a font while the program runs.
    struct LastFont {
        std::string family;
        bool bold = false;
        bool italic = false;
        std::shared_ptr<const line_shaper::ShapedFont> shaper;
        double cap = 0.0;
    };
    thread_local LastFont last;
    if (!last.shaper || last.family != family || last.bold != bold || last.italic != italic) {
        last.shaper = shaper_cache().get_or(key_of({}, family, bold, italic),
                                            [&] { return line_shaper::shaped_font(make_font(family, bold, italic)); });
        last.cap = cap_height_px(family, bold, italic);
        last.family = std::string(family);
        last.bold = bold;
        last.italic = italic;
    }
    const QString text = qstr(line);
    // A line the shaper measures costs about what a lookup in a shared
    // cache does, so it is not kept; Qt's measure, ten times dearer, is.
    if (const auto px = line_shaper::advance_px(*last.shaper, text)) return *px / last.cap;
    const double cap = last.cap;
    return width_cache().get_or(key_of(line, family, bold, italic), [&] {
        return QFontMetricsF(make_font(family, bold, italic)).horizontalAdvance(text) / cap;
    });
}

GlyphOutline glyph_outline(std::string_view line, std::string_view family, bool bold, bool italic,
                           double spacing) {
    GlyphOutline out;
    if (!gui_ready()) return out;
    const auto stored = outline_cache().get_or(key_of(line, family, bold, italic, spacing),
                                               [&] { return make_outline(line, family, bold, italic, spacing); });
    out.advance = stored->advance;
    out.missing = stored->missing;
    if (stored->polys.empty()) return out;
    std::vector<geosx::Geom> parts;
    parts.reserve(stored->polys.size());
    for (const geosx::PolygonRings& pr : stored->polys) parts.push_back(geosx::polygon(pr.shell, pr.holes));
    out.shape = parts.size() == 1 ? std::move(parts.front())
                                  : geosx::collection(GEOS_MULTIPOLYGON, std::move(parts));
    return out;
}

std::optional<GlyphLayout> glyph_layout(std::string_view line, std::string_view family, bool bold, bool italic,
                                        double spacing) {
    if (!gui_ready() || has_controls(line)) return std::nullopt;
    const auto stored = layout_cache().get_or(key_of(line, family, bold, italic, spacing),
                                              [&] { return make_layout(line, family, bold, italic, spacing); });
    return *stored;
}

QStringList stencil_families(const QStringList& names) {
    QStringList out;
    QStringList hints;
    for (std::string_view h : STENCIL_HINTS) hints << qstr(h);
    for (const QString& h : hints)
        if (names.contains(h)) out << h;
    QStringList others;
    for (const QString& n : names)
        if (!hints.contains(n) && n.contains(QStringLiteral("stencil"), Qt::CaseInsensitive)) others << n;
    // By character codes (code points, not UTF-16 units).
    std::sort(others.begin(), others.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    out << others;
    return out;
}

bool QtFontServices::ready() const { return gui_ready(); }

std::optional<double> QtFontServices::text_width(std::string_view line, std::string_view family, bool bold,
                                                 bool italic) const {
    return fonts::text_width(line, family, bold, italic);
}

GlyphOutline QtFontServices::glyph_outline(std::string_view line, std::string_view family, bool bold, bool italic,
                                           double spacing) const {
    return fonts::glyph_outline(line, family, bold, italic, spacing);
}

std::optional<GlyphLayout> QtFontServices::glyph_layout(std::string_view line, std::string_view family, bool bold,
                                                        bool italic, double spacing) const {
    return fonts::glyph_layout(line, family, bold, italic, spacing);
}

void install() {
    static const auto services = std::make_shared<const QtFontServices>();
    install_font_services(services);
}

}  // namespace vm::fonts
