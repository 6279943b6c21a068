// Letters of laser texts built once and reused: see lasertext_letters.h.
#include "core/model/lasertext_letters.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/services/lru_cache.h"

namespace vm::lasertext::letters {

using geosx::ctx;
using geosx::Geom;

namespace {

// Relaxed ordering is enough because the flag guards no other data; the caches do their own
// locking.
std::atomic<bool> caching{true};

LruCache<std::string, std::shared_ptr<const Letter>>& letter_cache() {
    static LruCache<std::string, std::shared_ptr<const Letter>> c(CACHE_SIZE);
    return c;
}

// Kept apart from the plain letters, so a change of bridge width, count or direction repeats only
// the cutting, not the union and simplification.
LruCache<std::string, std::shared_ptr<const Bridged>>& bridged_cache() {
    static LruCache<std::string, std::shared_ptr<const Bridged>> c(CACHE_SIZE);
    return c;
}

// Copies the value's bytes as they lie in memory, so it suits only plain types without padding,
// and the keys have meaning only within the running process.
template <class T>
void append_raw(std::string& k, T v) {
    k.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Everything a letter's shape follows, each part of variable length led by
// its length so that no two argument sets give the same key.
std::string letter_key(const PlacedGlyph& g, const Request& r) {
    // Without the lengths, glyph "ab" with font "c" and glyph "a" with font "bc" would run
    // together into the same bytes.
    std::string k;
    k.reserve(g.glyph.size() + r.font.size() + 40);
    append_raw(k, static_cast<std::uint64_t>(g.glyph.size()));
    k.append(g.glyph);
    append_raw(k, static_cast<std::uint64_t>(r.font.size()));
    k.append(r.font);
    k.push_back(static_cast<char>((r.bold ? 1 : 0) | (r.italic ? 2 : 0)));
    append_raw(k, std::bit_cast<std::uint64_t>(r.height));
    // A new generation makes all older keys unreachable; those entries then age out of the cache.
    append_raw(k, font_services_generation());
    return k;
}

// Unnamed glyphs of one font and height would all share a key, and the second would receive the
// first one's outline.
bool cached(const PlacedGlyph& g) { return !g.glyph.empty() && caching.load(std::memory_order_relaxed); }

Box box_of(const std::vector<Geom>& parts) {
    Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Geom& g : parts) {
        const Box p = geosx::bounds(g.get());
        b = {std::min(b.xmin, p.xmin), std::min(b.ymin, p.ymin), std::max(b.xmax, p.xmax), std::max(b.ymax, p.ymax)};
    }
    return b;
}

// A shape without usable rings gives a letter with no polygons, which lay_out skips. The size test
// has to precede the union, and lay_out repeats it for the place where the letter stands.
std::shared_ptr<const Letter> make_letter(const Polys& shape, double h) {
    auto out = std::make_shared<Letter>();
    std::vector<Geom> parts = placed(shape, h, 0.0, 0.0);
    if (parts.empty()) return out;
    out->raw_box = box_of(parts);
    const Box& b = out->raw_box;
    if (!(std::max({-b.xmin, b.xmax, -b.ymin, b.ymax}) <= MAX_COORD)) {
        out->too_big = true;  // the geometry kernel would never finish
        return out;
    }
    Geom merged = geosx::union_all(std::move(parts));
    Geom simple = geosx::repaired(geosx::checked(GEOSTopologyPreserveSimplify_r(ctx(), merged.get(), tolerance(h))));
    for (const Geom& p : geosx::polygon_parts(simple.get()))
        for (geosx::PolygonRings& pr : geosx::polygons(p.get())) out->polys.push_back(std::move(pr));
    return out;
}

// Cuts each polygon of the letter by itself and adds up the islands left over.
std::shared_ptr<const Bridged> make_bridged(const Letter& l, double w, const Request& r) {
    auto out = std::make_shared<Bridged>();
    for (const geosx::PolygonRings& pr : l.polys) {
        const Geom poly = geosx::polygon(pr.shell, pr.holes);
        lasertext::Bridged b = cut_bridges(poly.get(), w, r.bridges, r.bridge_dir);
        out->islands_left += b.islands_left;
        for (const Geom& g : b.pieces)
            for (geosx::PolygonRings& piece : geosx::polygons(g.get())) out->pieces.push_back(std::move(piece));
    }
    return out;
}

}  // namespace

// The two terms meet at h = 2; below that the tolerance stays at 0.003, and at h = 10 it is 0.015.
double tolerance(double h) { return std::max(0.003, 0.0015 * h); }

std::vector<Geom> placed(const Polys& shape, double h, double dx, double dy) {
    std::vector<Geom> out;
    auto move = [&](const Path& ring) {
        Path p;
        p.reserve(ring.size());
        for (const Pt& q : ring) p.push_back({q.x * h + dx, q.y * h + dy});
        return p;
    };
    for (const geosx::PolygonRings& pr : shape) {
        // A closed ring needs four points, the first one repeated, to enclose an area. A shorter
        // hole is left out and its place stays solid.
        if (pr.shell.size() < 4) continue;
        Paths holes;
        for (const Path& hole : pr.holes)
            if (hole.size() >= 4) holes.push_back(move(hole));
        Geom g = geosx::repaired(geosx::polygon(move(pr.shell), holes));
        // Repairing a self-crossing outline can split it, so the result may hold more polygons
        // than the shape.
        for (Geom& part : geosx::polygon_parts(g.get())) out.push_back(std::move(part));
    }
    return out;
}

// A null shape is treated as an empty one. The callback refers to locals of this call, so it must
// run before get_or returns.
std::shared_ptr<const Letter> letter(const PlacedGlyph& g, const Request& r) {
    static const Polys none;
    const Polys& shape = g.shape ? *g.shape : none;
    if (!cached(g)) return make_letter(shape, r.height);
    return letter_cache().get_or(letter_key(g, r), [&] { return make_letter(shape, r.height); });
}

std::shared_ptr<const Bridged> bridged(const PlacedGlyph& g, const Request& r, const Letter& l, double w) {
    if (!cached(g)) return make_bridged(l, w, r);
    std::string k = letter_key(g, r);
    append_raw(k, std::bit_cast<std::uint64_t>(w));
    // Clamped to the range cut_bridges uses, so requests for 0 and 1 bridges share one entry; the
    // two clamps must stay alike.
    append_raw(k, static_cast<std::int32_t>(std::clamp(r.bridges, 1, 2)));
    append_raw(k, static_cast<std::int32_t>(r.bridge_dir));
    return bridged_cache().get_or(k, [&] { return make_bridged(l, w, r); });
}

// Turning reuse off leaves the stored entries in place, and they serve again once it is turned
// back on.
void set_caching(bool on) { caching.store(on, std::memory_order_relaxed); }

void clear() {
    letter_cache().clear();
    bridged_cache().clear();
}

}  // namespace vm::lasertext::letters
