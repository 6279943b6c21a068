// Laser-text contours: line layout, union and simplification, ordering of
// the rings, and the shared memo of build results.
#include "core/lasertext.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/font_services.h"
#include "core/geom.h"
#include "core/lru_cache.h"
#include "core/num.h"
#include "core/utf8.h"

namespace vm::lasertext {

using geosx::ctx;
using geosx::Geom;


namespace {

// Memo key: the request compared field by field, numbers by their bits (so
// a NaN from a damaged file still finds its own entry).
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct RequestHash {
    // Must agree with RequestEq: requests that compare equal there have to hash equal here, so the
    // doubles go in by their bits in both. That makes 0.0 and -0.0 two different keys.
    std::size_t operator()(const Request& r) const {
        std::size_t h = std::hash<std::string>{}(r.text);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<std::string>{}(r.font));
        // The small fields are packed into one number with small multipliers. Two different
        // combinations may give the same sum; that costs an extra comparison and never a wrong
        // result, because RequestEq decides.
        mix(static_cast<std::size_t>(r.mode) * 5u + static_cast<std::size_t>(r.bridge_dir));
        for (double v : {r.height, r.bridge, r.spacing, r.bar}) mix(std::hash<std::uint64_t>{}(bits(v)));
        mix(static_cast<std::size_t>(r.bridges) * 31u + static_cast<std::size_t>(r.halign) * 7u +
            static_cast<std::size_t>(r.valign) * 3u + (r.bold ? 2u : 0u) + (r.italic ? 1u : 0u));
        return h;
    }
};

struct RequestEq {
    // A new Request field that changes the contours has to be compared here, or two different
    // requests would share one memo entry.
    bool operator()(const Request& a, const Request& b) const {
        return a.text == b.text && a.font == b.font && a.mode == b.mode && a.bridge_dir == b.bridge_dir &&
               bits(a.height) == bits(b.height) && bits(a.bridge) == bits(b.bridge) &&
               bits(a.spacing) == bits(b.spacing) && bits(a.bar) == bits(b.bar) && a.bridges == b.bridges &&
               a.halign == b.halign && a.valign == b.valign && a.bold == b.bold && a.italic == b.italic;
    }
};

using Memo = LruCache<Request, std::shared_ptr<const Contours>, RequestHash, RequestEq>;

Memo& memo() {
    // A local static is built on the first call, so the memo does not depend on the order in which
    // globals are initialised.
    static Memo m(MEMO_SIZE);
    return m;
}

const std::shared_ptr<const Contours>& nothing() {
    // One shared empty result stands for every case without contours, so callers of build() get a
    // pointer to an empty Contours and not a null one.
    static const std::shared_ptr<const Contours> empty = std::make_shared<const Contours>();
    return empty;
}

using utf8::is_space;

// True when the line holds nothing but white space (malformed bytes count as
// visible characters).
bool is_blank(std::string_view s) {
    // Decodes by hand so that a malformed sequence can stop the scan at once. Example: the bytes
    // C2 A0 give n = 2 and c = 0x02, then (0x02 << 6) | 0x20 = 0xA0, a no-break space, so the scan
    // goes on. An empty line never enters the loop and is blank.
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
            // Reached by a continuation byte without a lead byte (0x80-0xBF) and by 0xF8-0xFF,
            // which start no sequence.
            return false;
        }
        // A sequence cut off by the end of the line is malformed, hence visible; the test also
        // keeps the loop below from reading past the end.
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

// Polygons of one provider answer scaled by h and moved by (dx, dy), each
// repaired when invalid.
std::vector<Geom> placed(const GEOSGeometry* shape, double h, double dx, double dy) {
    std::vector<Geom> out;
    auto move = [&](const Path& ring) {
        Path p;
        p.reserve(ring.size());
        for (const Pt& q : ring) p.push_back({q.x * h + dx, q.y * h + dy});
        return p;
    };
    for (const geosx::PolygonRings& pr : geosx::polygons(shape)) {
        // A closed ring repeats its first point at the end, so even a triangle has four. A shorter
        // shell drops the whole polygon, a shorter hole only itself.
        if (pr.shell.size() < 4) continue;
        Paths holes;
        for (const Path& hole : pr.holes)
            if (hole.size() >= 4) holes.push_back(move(hole));
        // Repair can split one polygon into several or leave none, so the result need not have as
        // many polygons as the shape had.
        Geom g = geosx::repaired(geosx::polygon(move(pr.shell), holes));
        for (Geom& part : geosx::polygon_parts(g.get())) out.push_back(std::move(part));
    }
    return out;
}

// A ring oriented as asked, each coordinate rounded to 5 decimals.
Path finished(Path ring, bool ccw) {
    // A positive signed area means counter-clockwise; the ring is reversed only when that differs
    // from what was asked.
    if ((geom::signed_area(ring) > 0.0) != ccw) std::reverse(ring.begin(), ring.end());
    for (Pt& q : ring) {
        q.x = num::round_binary(q.x, 5) + 0.0;  // + 0.0 turns -0 into 0
        q.y = num::round_binary(q.y, 5) + 0.0;
    }
    return ring;
}

// Rings of the polygons ordered by top edge (highest first, compared at 3
// decimals), then by left edge.
Paths ordered_rings(const std::vector<Geom>& polys) {
    // g is borrowed from polys, which must outlive the entries.
    struct Entry {
        double top;
        double left;
        const GEOSGeometry* g;
    };
    std::vector<Entry> entries;
    entries.reserve(polys.size());
    for (const Geom& p : polys) {
        const Box b = geosx::bounds(p.get());
        entries.push_back({num::round_binary(b.ymax, 3), b.xmin, p.get()});
    }
    // Tops were rounded beforehand and not compared with a tolerance, which would not give a
    // consistent order. Tops of 10.0001 and 10.0004 both become 10, so the left edge decides; full
    // ties keep their input order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.top != b.top) return a.top > b.top;
        return a.left < b.left;
    });
    Paths out;
    for (const Entry& e : entries) {
        for (geosx::PolygonRings& pr : geosx::polygons(e.g)) {
            // Each shell comes out counter-clockwise, directly followed by its own holes
            // clockwise.
            out.push_back(finished(std::move(pr.shell), true));
            for (Path& hole : pr.holes) out.push_back(finished(std::move(hole), false));
        }
    }
    return out;
}

// Lays out the lines, unites and simplifies their letters, cuts stencil bridges if asked, then
// orders the rings. build() has already made sure that the height is finite and above zero.
std::shared_ptr<const Contours> compute(const Request& r, const FontServices& fonts) {
    const double h = r.height;
    const double spacing = std::isfinite(r.spacing) ? r.spacing : 0.0;
    const auto lines = utf8::lines(r.text);
    const auto n = static_cast<double>(lines.size());
    const double L = h * LINE_SPACING;
    // Height of the block from the last baseline to the top of the first line: three lines give h
    // + 2L. Even an empty text has one line, so n is at least 1.
    const double H = h + (n - 1.0) * L;
    // Baseline of the last line; the other lines are stacked upwards from it. Middle puts half of
    // H below zero, Top puts all of it there.
    double y_last = 0.0;
    switch (r.valign) {
        case VAlign::Baseline:
        case VAlign::Bottom: break;
        case VAlign::Middle: y_last = -H / 2.0; break;
        case VAlign::Top: y_last = -H; break;
    }
    const bool outline_mode = r.mode == LaserMode::Outline;

    std::vector<Geom> parts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A skipped line still counts in n and i, so a blank line keeps its gap between the
        // others.
        if (is_blank(lines[i])) continue;
        GlyphOutline o = fonts.glyph_outline(lines[i], r.font, r.bold, r.italic, spacing);
        if (!o.shape || GEOSisEmpty_r(ctx(), o.shape.get()) != 0) continue;
        const double advance = std::isfinite(o.advance) ? o.advance : 0.0;
        double dx = 0.0;
        switch (r.halign) {
            case HAlign::Left: break;
            case HAlign::Center: dx = -advance * h / 2.0; break;
            case HAlign::Right: dx = -advance * h; break;
        }
        // With three lines, i = 0 lies 2L above y_last and i = 2 on it.
        const double base = y_last + (n - 1.0 - static_cast<double>(i)) * L;
        std::vector<Geom> line = placed(o.shape.get(), h, dx, base);
        if (line.empty()) continue;
        for (const Geom& g : line) {
            const Box b = geosx::bounds(g.get());
            // One line out of range gives up the whole text. The negated <= also rejects a NaN
            // maximum, which a plain > would let through.
            if (!(std::max({-b.xmin, b.xmax, -b.ymin, b.ymax}) <= MAX_COORD)) return nothing();
        }
        if (outline_mode && r.bar > 0.0 && std::isfinite(r.bar)) {
            // The bar spans the letters' own extent, not the advance.
            double x0 = INFINITY, x1 = -INFINITY;
            for (const Geom& g : line) {
                const Box b = geosx::bounds(g.get());
                x0 = std::min(x0, b.xmin);
                x1 = std::max(x1, b.xmax);
            }
            // The bar reaches 0.15 h above the baseline to overlap the feet of the letters, so the
            // union below can join them. With h = 10 and bar = 2 it runs from 2 below the baseline
            // to 1.5 above it.
            line.push_back(geosx::polygon({{x0, base - r.bar}, {x1, base - r.bar}, {x1, base + 0.15 * h},
                                           {x0, base + 0.15 * h}}));
        }
        for (Geom& g : line) parts.push_back(std::move(g));
    }
    if (parts.empty()) return nothing();

    Geom merged = geosx::union_all(std::move(parts));
    // The tolerance grows with the letters but has a floor: h = 10 gives 0.015, while heights
    // under 2 stay at 0.003.
    const double tol = std::max(0.003, 0.0015 * h);
    Geom simple = geosx::repaired(geosx::checked(GEOSTopologyPreserveSimplify_r(ctx(), merged.get(), tol)));
    std::vector<Geom> polys = geosx::polygon_parts(simple.get());

    auto out = std::make_shared<Contours>();
    if (r.mode == LaserMode::Stencil) {
        // A bridge width that is zero, negative or not finite means automatic.
        const double w = r.bridge > 0.0 && std::isfinite(r.bridge) ? r.bridge : auto_bridge(h);
        std::vector<Geom> cut;
        // The pieces are gathered apart because polys is still being read; islands_left adds up
        // over all polygons.
        for (const Geom& p : polys) {
            Bridged b = cut_bridges(p.get(), w, r.bridges, r.bridge_dir);
            out->islands_left += b.islands_left;
            for (Geom& g : b.pieces) cut.push_back(std::move(g));
        }
        polys = std::move(cut);
    }
    out->rings = ordered_rings(polys);
    return out;
}

}  // namespace

bool available() {
    const FontServices* s = font_services();
    return s && s->ready();
}

// 8 % of the height, held between 1 and 5: h = 10 gives 1 (not 0.8), h = 40 gives 3.2, and from
// 62.5 up it stays 5.
double auto_bridge(double h) { return std::min(5.0, std::max(1.0, 0.08 * h)); }

std::shared_ptr<const Contours> build(const Request& request) {
    // Availability is asked on every call: the font services may become
    // ready later, and a result made without it must not stick in the memo.
    if (!available() || !(request.height > 0.0) || !std::isfinite(request.height)) return nothing();
    const FontServices& fonts = *font_services();
    // GEOS errors are caught inside the callback, so a failed text yields an ordinary empty result
    // for the memo instead of an exception passing through it.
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

// The key holds the font's name, not its outlines, so an entry cannot notice that the outlines
// changed. Results already handed out live on through their shared pointers.
void clear_memo() { memo().clear(); }

}  // namespace vm::lasertext
