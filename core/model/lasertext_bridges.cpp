// Stencil bridges: strips of letter material removed next to every hole so
// that the sheet inside the hole (the letter's island) stays joined to the
// sheet around the letter.
#include <algorithm>
#include <cmath>

#include "core/model/lasertext.h"

namespace vm::lasertext {

using geosx::ctx;
using geosx::Geom;

namespace {

enum class Dir { V, H };

// The area is the material that would be removed; cut_bridges compares it to choose a direction in
// automatic mode.
struct Found {
    std::vector<Geom> pieces;
    double area = 0.0;
};

Geom rect(double x0, double y0, double x1, double y1) {
    return geosx::polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// The letter material that a strip through the hole crosses right next to
// the hole: removing it opens the hole to the material beyond.
Found pieces_for(const GEOSGeometry* letter, const Box& lb, const GEOSGeometry* hole,
                 const GEOSGeometry* hole_ring, Dir dir, double w, int k) {
    // The centroid of a crescent-shaped hole can lie outside it, and a strip through that point
    // might miss the hole. The fallback is a point inside the hole.
    Pt c = geosx::centroid(hole);
    if (GEOSContains_r(ctx(), hole, geosx::point(c).get()) != 1) c = geosx::interior_point(hole);
    // The strip overshoots the letter's box on both ends, so its short edges never coincide with
    // the outline.
    const double m = 1.0 + w;
    Geom strip = dir == Dir::V ? rect(c.x - w / 2.0, lb.ymin - m, c.x + w / 2.0, lb.ymax + m)
                               : rect(lb.xmin - m, c.y - w / 2.0, lb.xmax + m, c.y + w / 2.0);
    Geom cut = geosx::checked(GEOSIntersection_r(ctx(), strip.get(), letter));
    // The intersection rounds coordinates, so a piece touching the hole may lie a tiny distance
    // away. At w = 2 the limit is 0.0002.
    const double near = std::max(1e-7, w * 1e-4);
    Found f;
    for (Geom& piece : geosx::polygon_parts(cut.get())) {
        if (geosx::area(piece.get()) <= 1e-12) continue;
        double d = 0.0;
        // Drops material further along the strip. Through the upper hole of a B, a vertical strip
        // crosses three strokes, but only the top and middle ones border that hole. With k = 2
        // every bordering piece stays.
        if (GEOSDistance_r(ctx(), piece.get(), hole_ring, &d) != 1 || !(d < near)) continue;
        f.pieces.push_back(std::move(piece));
    }
    if (k == 1 && f.pieces.size() > 1) {
        // One strip: the piece above the island (vertical) or left of it
        // (horizontal); the first such piece on a tie.
        std::size_t best = 0;
        Pt best_c = geosx::centroid(f.pieces[0].get());
        for (std::size_t i = 1; i < f.pieces.size(); ++i) {
            const Pt pc = geosx::centroid(f.pieces[i].get());
            if (dir == Dir::V ? pc.y > best_c.y : pc.x < best_c.x) {
                best = i;
                best_c = pc;
            }
        }
        Geom keep = std::move(f.pieces[best]);
        f.pieces.clear();
        f.pieces.push_back(std::move(keep));
    }
    for (const Geom& p : f.pieces) f.area += geosx::area(p.get());
    return f;
}

}  // namespace

// Each pass cuts all polygons that still have holes and hands the resulting parts to the next
// pass, stopping early once no hole is left. Holes that survive the third pass are counted in
// islands_left.
Bridged cut_bridges(const GEOSGeometry* letter, double w, int bridges, BridgeDir dir) {
    const int k = std::clamp(bridges, 1, 2);
    const bool automatic = dir == BridgeDir::Auto;
    const Dir fixed = dir == BridgeDir::Horizontal ? Dir::H : Dir::V;

    std::vector<Geom> current;
    // Works on a copy, so the caller keeps its geometry unchanged.
    current.push_back(geosx::clone(letter));
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<Geom> next;
        for (Geom& poly : current) {
            const int holes = GEOSGetNumInteriorRings_r(ctx(), poly.get());
            if (holes <= 0) {
                next.push_back(std::move(poly));
                continue;
            }
            const Box lb = geosx::bounds(poly.get());
            std::vector<Geom> collected;
            for (int i = 0; i < holes; ++i) {
                // The ring is borrowed from poly, so poly must not be moved or replaced until all
                // its holes have been searched.
                const GEOSGeometry* ring = GEOSGetInteriorRingN_r(ctx(), poly.get(), i);
                Geom hole = geosx::polygon(geosx::coords(ring));
                if (geosx::area(hole.get()) < 1e-12) continue;
                auto find = [&](Dir d) { return pieces_for(poly.get(), lb, hole.get(), ring, d, w, k); };
                Found f;
                if (automatic) {
                    // Automatic mode prefers vertical strips in the first pass and horizontal ones
                    // later. The other direction wins if the preferred one finds nothing, or if it
                    // removes less than 70 % of the area: against 10, an area of 6 wins and 8 does
                    // not.
                    const Dir first = pass == 0 ? Dir::V : Dir::H;
                    const Dir second = first == Dir::V ? Dir::H : Dir::V;
                    f = find(first);
                    if (f.pieces.empty()) {
                        f = find(second);
                    } else {
                        Found g = find(second);
                        if (!g.pieces.empty() && g.area < 0.7 * f.area) f = std::move(g);
                    }
                } else {
                    // A fixed direction holds for the first pass only; holes it could not open are
                    // tried crosswise in the later passes.
                    f = find(pass == 0 ? fixed : (fixed == Dir::V ? Dir::H : Dir::V));
                }
                for (Geom& p : f.pieces) collected.push_back(std::move(p));
            }
            if (collected.empty()) {
                next.push_back(std::move(poly));
                continue;
            }
            // Pieces of all holes are measured on the uncut polygon and removed together.
            // Neighbouring holes can claim the same stroke, so the overlaps are united first.
            Geom joined = geosx::union_all(std::move(collected));
            // Grown a hair so that no sliver of material survives along the cut.
            Geom grown = geosx::checked(GEOSBuffer_r(ctx(), joined.get(), 1e-9, 8));
            Geom rest = geosx::repaired(geosx::checked(GEOSDifference_r(ctx(), poly.get(), grown.get())));
            // The cut may split the polygon into several parts; specks of negligible area are
            // dropped here.
            for (Geom& part : geosx::polygon_parts(rest.get()))
                if (geosx::area(part.get()) > 1e-10) next.push_back(std::move(part));
        }
        current = std::move(next);
        const bool any_hole = std::any_of(current.begin(), current.end(), [](const Geom& g) {
            return GEOSGetNumInteriorRings_r(ctx(), g.get()) > 0;
        });
        if (!any_hole) break;
    }
    Bridged out;
    // GEOS reports an error as -1, which must not lower the count.
    for (const Geom& g : current) out.islands_left += std::max(0, GEOSGetNumInteriorRings_r(ctx(), g.get()));
    out.pieces = std::move(current);
    return out;
}

}  // namespace vm::lasertext
