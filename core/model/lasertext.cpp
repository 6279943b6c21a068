// Laser-text contours: line layout, the letters placed (each built once, see
// lasertext_letters.h), the letters that meet united and simplified where
// they stand, bridges, ordering of the rings, and the shared memo of build
// results.
#include "core/model/lasertext.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/model/font_services.h"
#include "core/model/lasertext_letters.h"
#include "core/services/lru_cache.h"

namespace vm::lasertext {

using geosx::ctx;
using geosx::Geom;


namespace {

// Memo key: the request compared field by field, numbers by their bits (so
// a NaN from a damaged file still finds its own entry).
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Works on the same bit patterns as RequestEq, so requests that compare equal also hash equal. A
// field that changes the contours must be added to RequestEq, or one request would get another's
// result; leaving it out here only costs extra collisions.
struct RequestHash {
    std::size_t operator()(const Request& r) const {
        std::size_t h = std::hash<std::string>{}(r.text);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(r.font));
        mix(static_cast<std::size_t>(r.mode) * 5u + static_cast<std::size_t>(r.bridge_dir));
        for (double v : {r.height, r.bridge, r.spacing, r.bar}) mix(std::hash<std::uint64_t>{}(bits(v)));
        mix(static_cast<std::size_t>(r.bridges) * 31u + static_cast<std::size_t>(r.halign) * 7u +
            static_cast<std::size_t>(r.valign) * 3u + (r.bold ? 2u : 0u) + (r.italic ? 1u : 0u));
        return h;
    }
};

// With a plain == on the numbers, a request holding a NaN would never match its own entry and
// would be computed on every call. The price is that 0.0 and -0.0 count as different requests.
struct RequestEq {
    bool operator()(const Request& a, const Request& b) const {
        return a.text == b.text && a.font == b.font && a.mode == b.mode && a.bridge_dir == b.bridge_dir &&
               bits(a.height) == bits(b.height) && bits(a.bridge) == bits(b.bridge) &&
               bits(a.spacing) == bits(b.spacing) && bits(a.bar) == bits(b.bar) && a.bridges == b.bridges &&
               a.halign == b.halign && a.valign == b.valign && a.bold == b.bold && a.italic == b.italic;
    }
};

using Memo = LruCache<Request, std::shared_ptr<const Contours>, RequestHash, RequestEq>;

Memo& memo() {
    static Memo m(MEMO_SIZE);
    return m;
}

// One shared empty result for each path that yields no contours, so callers of build() never have
// to test for null.
const std::shared_ptr<const Contours>& nothing() {
    static const std::shared_ptr<const Contours> empty = std::make_shared<const Contours>();
    return empty;
}

using utf8::is_space;

// True when the line holds nothing but white space (malformed bytes count as
// visible characters).
bool is_blank(std::string_view s) {
    // Decodes UTF-8 by hand: the lead byte gives the length n and the top bits, and each following
    // byte adds six bits. The bytes E2 80 83 give 0x02, then 0x80, then 0x2003, which is_space
    // then judges.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c = b;
        std::size_t n = 1;
        if (b >= 0xC0 && b < 0xE0) {
            n = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b < 0xF0) {
            n = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b < 0xF8) {
            n = 4;
            c = b & 0x07;
        } else if (b >= 0x80) {
            return false;
        }
        // A sequence cut off by the end of the line counts as visible; without this test the loop
        // below would read past the view.
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80) return false;
            c = (c << 6) | (cb & 0x3F);
        }
        if (!is_space(c)) return false;
        i += n;
    }
    return true;
}

// A ring oriented as asked, each coordinate rounded to 5 decimals.
Path finished(Path ring, bool ccw) {
    // A positive signed area means counter-clockwise. Reversing a closed ring keeps it closed,
    // since its first and last points are equal.
    if ((geom::signed_area(ring) > 0.0) != ccw) std::reverse(ring.begin(), ring.end());
    for (Pt& q : ring) {
        q.x = num::round_binary(q.x, 5) + 0.0;  // + 0.0 turns -0 into 0
        q.y = num::round_binary(q.y, 5) + 0.0;
    }
    return ring;
}

using letters::Polys;

// An empty ring gives an inverted infinite box, which changes nothing when it is merged into
// another box by min and max.
Box ring_box(const Path& ring) {
    Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Pt& q : ring)
        b = {std::min(b.xmin, q.x), std::min(b.ymin, q.y), std::max(b.xmax, q.x), std::max(b.ymax, q.y)};
    return b;
}

// Rings of the polygons ordered by top edge (highest first, compared at 3
// decimals), then by left edge.
Paths ordered_rings(Polys polys) {
    struct Entry {
        double top;
        double left;
        std::size_t i;
    };
    std::vector<Entry> entries;
    entries.reserve(polys.size());
    for (std::size_t i = 0; i < polys.size(); ++i) {
        const Box b = ring_box(polys[i].shell);
        // Rounding the key, instead of comparing tops with a tolerance, keeps the sort order
        // transitive. Tops of 10.0004 and 10.0001 both become 10, so the left edge decides between
        // them.
        entries.push_back({num::round_binary(b.ymax, 3), b.xmin, i});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.top != b.top) return a.top > b.top;
        return a.left < b.left;
    });
    Paths out;
    for (const Entry& e : entries) {
        geosx::PolygonRings& pr = polys[e.i];
        out.push_back(finished(std::move(pr.shell), true));
        for (Path& hole : pr.holes) out.push_back(finished(std::move(hole), false));
    }
    return out;
}

Path moved(const Path& ring, Pt by) {
    Path p;
    p.reserve(ring.size());
    for (const Pt& q : ring) p.push_back({q.x + by.x, q.y + by.y});
    return p;
}

// Copies the rings, because the source polygons may belong to a cached letter that other texts and
// threads share.
void append_moved(Polys& out, const Polys& polys, Pt by) {
    for (const geosx::PolygonRings& pr : polys) {
        geosx::PolygonRings m;
        m.shell = moved(pr.shell, by);
        m.holes.reserve(pr.holes.size());
        for (const Path& h : pr.holes) m.holes.push_back(moved(h, by));
        out.push_back(std::move(m));
    }
}

Box moved(const Box& b, Pt by) { return {b.xmin + by.x, b.ymin + by.y, b.xmax + by.x, b.ymax + by.y}; }

// The largest of the negated minima and the maxima is the largest absolute coordinate of the box.
// An infinite edge fails the comparison and so counts as too far.
bool too_far(const Box& b) { return !(std::max({-b.xmin, b.xmax, -b.ymin, b.ymax}) <= MAX_COORD); }

// One letter where it stands in the text.
struct Item {
    // Kept beside the built letter because a group of meeting letters starts again from the
    // unsimplified shape, and because the bridged-letter cache builds its key from the glyph.
    PlacedGlyph glyph;
    std::shared_ptr<const letters::Letter> letter;
    Pt at;    // the letter's origin in the text (mm)
    Box box;  // its simplified outline there
    std::size_t line;
};

// The lines' letters, each line's bar (outline mode) as a box, or null when
// some letter lies beyond MAX_COORD.
struct Layout {
    std::vector<Item> items;
    std::vector<std::optional<Box>> bars;  // per line
    std::vector<std::string> missing;      // characters without a shape, each once
};

void note_missing(Layout& lay, const std::vector<std::string>& chars) {
    for (const std::string& c : chars)
        if (std::find(lay.missing.begin(), lay.missing.end(), c) == lay.missing.end()) lay.missing.push_back(c);
}

// Glyph shapes, positions and advances come in cap heights and are multiplied by h here. Items are
// appended line by line in glyph order, and groups_of relies on these indices to define a group's
// first letter.
std::optional<Layout> lay_out(const Request& r, const FontServices& fonts) {
    const double h = r.height;
    const double spacing = std::isfinite(r.spacing) ? r.spacing : 0.0;
    const auto lines = utf8::lines(r.text);
    const auto n = static_cast<double>(lines.size());
    const double L = h * LINE_SPACING;
    // H runs from the last baseline to the cap tops of the first line. With h = 10, L = 15 and
    // three lines it is 40. Top alignment puts the last baseline at -40 and the first at -10, so
    // the first line's capitals reach up to 0; Middle puts the last baseline at -20.
    const double H = h + (n - 1.0) * L;
    double y_last = 0.0;
    switch (r.valign) {
        case VAlign::Baseline:
        case VAlign::Bottom: break;
        case VAlign::Middle: y_last = -H / 2.0; break;
        case VAlign::Top: y_last = -H; break;
    }
    const bool with_bar = r.mode == LaserMode::Outline && r.bar > 0.0 && std::isfinite(r.bar);

    Layout out;
    out.bars.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A skipped line still counts in n and i, so the lines around it keep their distance, and
        // its bar stays unset.
        if (is_blank(lines[i])) continue;
        std::optional<GlyphLayout> glyphs = fonts.glyph_layout(lines[i], r.font, r.bold, r.italic, spacing);
        if (!glyphs) {
            // Services that cannot split lines: the whole line is one letter.
            GlyphOutline o = fonts.glyph_outline(lines[i], r.font, r.bold, r.italic, spacing);
            note_missing(out, o.missing);
            if (!o.shape || GEOSisEmpty_r(ctx(), o.shape.get()) != 0) continue;
            glyphs.emplace();
            glyphs->advance = o.advance;
            glyphs->glyphs.push_back({{}, std::make_shared<const Polys>(geosx::polygons(o.shape.get())), {0.0, 0.0}});
        } else {
            note_missing(out, glyphs->missing);
        }
        // An advance that is not finite counts as 0, so centred and right-aligned lines then start
        // at the insertion point instead of spreading NaN into the coordinates.
        const double advance = std::isfinite(glyphs->advance) ? glyphs->advance : 0.0;
        double dx = 0.0;
        switch (r.halign) {
            case HAlign::Left: break;
            case HAlign::Center: dx = -advance * h / 2.0; break;
            case HAlign::Right: dx = -advance * h; break;
        }
        const double base = y_last + (n - 1.0 - static_cast<double>(i)) * L;
        double x0 = INFINITY, x1 = -INFINITY;
        for (PlacedGlyph& g : glyphs->glyphs) {
            if (!g.shape || g.shape->empty()) continue;
            auto l = letters::letter(g, r);
            // Must come before the test for empty polygons: a letter that is too big also has
            // none, and would otherwise be dropped silently while the rest of the text was still
            // built.
            if (l->too_big) return std::nullopt;
            if (l->polys.empty()) continue;
            const Pt at{dx + g.at.x * h, base + g.at.y * h};
            // The unsimplified box serves the coordinate limit and the bar's extent; the box of
            // the simplified outline, computed below, serves the grouping.
            const Box raw = moved(l->raw_box, at);
            if (too_far(raw)) return std::nullopt;
            // The bar spans the letters' own extent, not the advance.
            x0 = std::min(x0, raw.xmin);
            x1 = std::max(x1, raw.xmax);
            Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
            for (const geosx::PolygonRings& pr : l->polys) {
                const Box p = ring_box(pr.shell);
                b = {std::min(b.xmin, p.xmin), std::min(b.ymin, p.ymin), std::max(b.xmax, p.xmax),
                     std::max(b.ymax, p.ymax)};
            }
            out.items.push_back({std::move(g), std::move(l), at, moved(b, at), i});
        }
        // The bar reaches above the baseline so that it overlaps the feet of letters standing
        // there and the union joins them. With h = 10 and a bar of 3 it runs from 3 below the
        // baseline to 1.5 above. x0 stays above x1 when the line yielded no letter, and then there
        // is no bar.
        if (with_bar && x0 <= x1) out.bars[i] = Box{x0, base - r.bar, x1, base + 0.15 * h};
    }
    return out;
}

// Letters that come close enough for their simplified outlines to meet are
// one group, and so are the letters of a line with a bar; the rest stand
// alone. Groups by their first letter.
std::vector<std::vector<std::size_t>> groups_of(const Layout& lay, double gap) {
    const auto& items = lay.items;
    std::vector<std::size_t> parent(items.size());
    for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
    // Union-find lookup that shortens the chain as it walks. For 3 -> 2 -> 1 -> 0, root(3) links 3
    // to 1 and then goes on to 0.
    auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    auto unite = [&](std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        // The smaller index stays the root, so a group's root is its first letter.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    };
    // items.size() stands for "no letter seen yet". All letters of a barred line are joined
    // whatever their distance, so the bar falls into exactly one group.
    std::vector<std::size_t> first_of_line(lay.bars.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t line = items[i].line;
        if (!lay.bars[line]) continue;
        if (first_of_line[line] == items.size())
            first_of_line[line] = i;
        else
            unite(first_of_line[line], i);
    }

    std::vector<std::size_t> by_left(items.size());
    for (std::size_t i = 0; i < by_left.size(); ++i) by_left[i] = i;
    std::sort(by_left.begin(), by_left.end(), [&](std::size_t a, std::size_t b) {
        return items[a].box.xmin < items[b].box.xmin || (items[a].box.xmin == items[b].box.xmin && a < b);
    });
    // Built on demand, since most of the cost is GEOS geometry and only pairs whose boxes come
    // close need it. Each letter is one multipolygon, so detached parts such as a dot take part in
    // the distance test.
    std::vector<Geom> shapes(items.size());
    auto shape = [&](std::size_t i) -> const GEOSGeometry* {
        if (!shapes[i]) {
            std::vector<Geom> parts;
            Polys moved_polys;
            append_moved(moved_polys, items[i].letter->polys, items[i].at);
            for (const geosx::PolygonRings& pr : moved_polys) parts.push_back(geosx::polygon(pr.shell, pr.holes));
            shapes[i] = geosx::collection(GEOS_MULTIPOLYGON, std::move(parts));
        }
        return shapes[i].get();
    };
    for (std::size_t a = 0; a < by_left.size(); ++a) {
        const Item& p = items[by_left[a]];
        for (std::size_t b = a + 1; b < by_left.size(); ++b) {
            const Item& q = items[by_left[b]];
            // The list is sorted by left edge, so once one letter starts too far to the right all
            // later ones do too. The vertical test below can only skip a single pair.
            if (q.box.xmin > p.box.xmax + gap) break;
            if (q.box.ymin > p.box.ymax + gap || p.box.ymin > q.box.ymax + gap) continue;
            // Letters already joined through others need no distance test, which is the costly
            // step.
            if (root(by_left[a]) == root(by_left[b])) continue;
            if (GEOSDistanceWithin_r(ctx(), shape(by_left[a]), shape(by_left[b]), gap) == 1)
                unite(by_left[a], by_left[b]);
        }
    }
    std::vector<std::vector<std::size_t>> out;
    std::vector<std::size_t> slot(items.size(), items.size());
    // Scanning upwards creates the groups in the order of their first letters and fills each in
    // ascending order, so group.front() is the group's root.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t g = root(i);
        if (slot[g] == items.size()) {
            slot[g] = out.size();
            out.emplace_back();
        }
        out[slot[g]].push_back(i);
    }
    return out;
}

std::shared_ptr<const Contours> compute(const Request& r, const FontServices& fonts) {
    const double h = r.height;
    std::optional<Layout> lay = lay_out(r, fonts);
    if (!lay) return nothing();
    // When every character lacks a shape, the result has no rings but still reports the missing
    // characters, so it cannot be the shared empty object.
    if (lay->items.empty()) {
        if (lay->missing.empty()) return nothing();
        auto none = std::make_shared<Contours>();
        none->missing = std::move(lay->missing);
        return none;
    }
    const double tol = letters::tolerance(h);
    const bool stencil = r.mode == LaserMode::Stencil;
    // A width that is zero, negative or not finite selects the automatic one.
    const double w = r.bridge > 0.0 && std::isfinite(r.bridge) ? r.bridge : auto_bridge(h);

    auto out = std::make_shared<Contours>();
    Polys polys;
    // Simplifying moves an outline by at most tol, so two letters can approach each other by 2 *
    // tol; four times tol leaves room beyond that. At h = 10 tol is 0.015 and the gap 0.06.
    for (const std::vector<std::size_t>& group : groups_of(*lay, 4.0 * tol)) {
        const Item& first = lay->items[group.front()];
        // A lone letter without a bar takes the cached outline and is only shifted. A single
        // letter on a barred line must still go through the union below.
        if (group.size() == 1 && !lay->bars[first.line]) {
            if (stencil) {
                auto b = letters::bridged(first.glyph, r, *first.letter, w);
                out->islands_left += b->islands_left;
                append_moved(polys, b->pieces, first.at);
            } else {
                append_moved(polys, first.letter->polys, first.at);
            }
            continue;
        }
        // Letters that meet: united and simplified where they stand.
        std::vector<Geom> parts;
        // A group can span several lines, and this adds each line's bar once rather than once per
        // letter.
        std::vector<bool> barred(lay->bars.size(), false);
        for (std::size_t i : group) {
            const Item& it = lay->items[i];
            // Starts from the font's shape, not from the simplified letter, so the tolerance is
            // applied once, to the united outline.
            for (Geom& g : letters::placed(*it.glyph.shape, h, it.at.x, it.at.y)) parts.push_back(std::move(g));
            if (lay->bars[it.line] && !barred[it.line]) {
                barred[it.line] = true;
                const Box& b = *lay->bars[it.line];
                parts.push_back(
                    geosx::polygon({{b.xmin, b.ymin}, {b.xmax, b.ymin}, {b.xmax, b.ymax}, {b.xmin, b.ymax}}));
            }
        }
        Geom merged = geosx::union_all(std::move(parts));
        Geom simple = geosx::repaired(geosx::checked(GEOSTopologyPreserveSimplify_r(ctx(), merged.get(), tol)));
        // The union may leave several separate polygons, and cut_bridges is given one at a time.
        for (const Geom& p : geosx::polygon_parts(simple.get())) {
            if (stencil) {
                lasertext::Bridged b = cut_bridges(p.get(), w, r.bridges, r.bridge_dir);
                out->islands_left += b.islands_left;
                for (const Geom& g : b.pieces)
                    for (geosx::PolygonRings& pr : geosx::polygons(g.get())) polys.push_back(std::move(pr));
            } else {
                for (geosx::PolygonRings& pr : geosx::polygons(p.get())) polys.push_back(std::move(pr));
            }
        }
    }
    out->rings = ordered_rings(std::move(polys));
    out->missing = std::move(lay->missing);
    return out;
}

}  // namespace

bool available() {
    const FontServices* s = font_services();
    return s && s->ready();
}

// At h = 50 the result is 4; h = 10 gives 0.8, raised to 1, and h = 100 gives 8, lowered to 5.
double auto_bridge(double h) { return std::min(5.0, std::max(1.0, 0.08 * h)); }

std::shared_ptr<const Contours> build(const Request& request) {
    // Availability is asked on every call: the font services may become
    // ready later, and a result made without it must not stick in the memo.
    if (!available() || !(request.height > 0.0) || !std::isfinite(request.height)) return nothing();
    const FontServices& fonts = *font_services();
    // The GEOS error is caught inside the callback, so a failing request yields an ordinary empty
    // result for the memo; other exceptions pass on to the caller.
    return memo().get_or(request, [&]() -> std::shared_ptr<const Contours> {
        try {
            return compute(request, fonts);
        } catch (const geosx::GeosError&) {
            // Degenerate letters GEOS cannot handle: no contours, the text
            // box stands in, as for a font without outlines.
            return nothing();
        }
    });
}

// The memo's key holds no font services generation, unlike the letter keys, so its results do not
// lapse by themselves when the services change. Callers that still hold a result keep it alive
// through their shared pointer.
void clear_memo() {
    memo().clear();
    letters::clear();
}

}  // namespace vm::lasertext
