// Collision-free placement of dimension labels for the automatic
// dimensioning of one part: what is occupied (the part's lines, every label,
// dimension line and arrowhead placed so far), whether a candidate dimension
// may stand, and the placing of the feature callouts (Ø of holes, R of
// outline arcs, slot sizes), on leaders in a column beside the part when
// nothing beside a feature is free.
//
// Why: a workshop drawing whose labels overlap or cross the outline is not
// readable; every collision test of the automatic dimensioning asks this one
// record, so the rows and the callouts avoid each other.
//
// Contract:
// - Everything is in world millimetres on the dimensions' own drawing
//   (Dimension::primitives after attach to the style at k). Style sizes are
//   paper millimetres times k.
// - The part's lines sit in GEOS STR-trees that never change; the placed
//   labels and lines, a few dozen, are plain lists (`texts`, `lines`) that
//   only `add`, the leader block (which takes back its own trials) and
//   `place_features` (which restores copies it remembered) change.
// - Searches are bounded: 2 sides x 6 columns x 40 shifts for a leader
//   block, 4 columns x 60 shifts for a single leader.
// - A callout always ends with one result, if need be its first candidate
//   regardless of collisions; only a callout without candidates gets none.
//
// Example:
//   Placer pl(part_ents, style, 10.0, feature_ents);
//   if (pl.fits(*d, {}, true)) pl.add(*d);
//   auto placed = place_features(pl, callouts, part_box);   // one per callout
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/geosx.h"
#include "core/model/dimension.h"

namespace vm::autoplace {

// A geometry shared between occupancy snapshots.
using GeomS = std::shared_ptr<const GEOSGeometry>;
using DimPtr = std::shared_ptr<Dimension>;

// Collision counts of a candidate: labels crossing the part or other labels
// (hard), labels crossing placed lines (soft). Compared hard first.
struct Score {
    int hard = 0;
    int soft = 0;
    friend auto operator<=>(const Score&, const Score&) = default;
};

// One group of equal features to be labelled: its candidates in trial order
// and the leader to fall back on.
struct Callout {
    std::vector<DimPtr> cands;
    Pt tip;
    std::string text;
    std::optional<Binding> bind;  // binding of the leader's tip
};

class Placer {
public:
    Placer(const std::vector<const Entity*>& part_ents, std::shared_ptr<dimstyle::DimStyle> style, double k,
           const std::vector<const Entity*>& feature_ents = {});
    ~Placer();
    Placer(const Placer&) = delete;
    Placer& operator=(const Placer&) = delete;

    bool fits(const Dimension& d, const std::vector<GeomS>& extra_lines = {}, bool strict = false) const;
    Score conflicts(const Dimension& d, const std::vector<GeomS>& extra_lines = {}) const;
    void add(const Dimension& d);
    bool text_overlaps(const std::vector<const Dimension*>& dims) const;

    // The label boxes of d grown by `margin` (mitred corners).
    static std::vector<GeomS> label_polys(const Dimension& d, double margin);
    // The lines (longer than 1e-9) and then the filled arrowheads of d.
    static std::vector<GeomS> line_geoms(const Dimension& d);
    // The tips of d's filled arrowheads.
    static std::vector<Pt> tips(const Dimension& d);

    const std::shared_ptr<dimstyle::DimStyle>& style() const { return st_; }
    double k() const { return k_; }
    double pad() const { return pad_; }

    std::vector<GeomS> texts;  // label polygons placed so far
    std::vector<GeomS> lines;  // line and arrowhead geometries placed so far

private:
    struct Index;
    bool hits_part(const GEOSGeometry* g) const;
    bool along_edge(const GEOSGeometry* g) const;

    std::shared_ptr<dimstyle::DimStyle> st_;
    double k_;
    double pad_;
    std::unique_ptr<Index> part_;
    std::unique_ptr<Index> edges_;
    std::unique_ptr<Index> feat_;
};

// At most n items spread evenly, first and last included, in list order.
template <class T>
std::vector<T> sample(const std::vector<T>& items, std::size_t n = 8) {
    if (items.size() <= n) return items;
    std::vector<T> out;
    long long last = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const long long j = std::llround(static_cast<double>(i) * static_cast<double>(items.size() - 1) /
                                         static_cast<double>(n - 1));
        if (j == last) continue;
        last = j;
        out.push_back(items[static_cast<std::size_t>(j)]);
    }
    return out;
}

// For each distance (outer) and angle in degrees (inner): centre + (cos, sin) x (r + distance).
std::vector<Pt> ring(Pt center, double r, const std::vector<double>& dists, const std::vector<double>& angles);

// A leader beside the part whose knee stands in a column right (side > 0) or
// left of part_bb and which fits; null when none does. Not added.
DimPtr leader_column(Placer& pl, const Box& part_bb, Pt point, const std::string& text,
                     const std::optional<Binding>& assoc = std::nullopt, int side = 1, bool strict = true);

// One placed dimension or leader per callout, in callout order (a callout
// without candidates gets none).
std::vector<DimPtr> place_features(Placer& pl, std::vector<Callout>& feats, const Box& part_bb);

}  // namespace vm::autoplace
