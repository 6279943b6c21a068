// build_contours: direct contours, the end grid, clusters of joined
// entities and the regions of each cluster.
#include "core/analysis/contours.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>

#include "core/analysis/chains.h"
#include "core/geom/geom.h"

namespace vm::analysis {

namespace {

GEOSContextHandle_t h() { return geosx::ctx(); }

enum class Route : std::uint8_t { Ignored, Closed, Open };

struct JoinPt {
    Pt p;
    int ent;    // position in the selection
    bool open;  // an end of an open entity (a vertex of a closed one otherwise)
};

// Cell keys of the end grid. Most drawings span fewer than 2^32 cells each
// way (43 km): their keys are the two offsets from the lowest cell packed
// into one word, so the grid's arrays stay half as large.
struct PackedCells {
    std::int64_t x0 = 0, y0 = 0;
    using Key = std::uint64_t;
    static constexpr std::int64_t SPAN = std::int64_t{1} << 32;
    std::optional<Key> key(std::int64_t ix, std::int64_t iy) const {
        const std::int64_t rx = ix - x0, ry = iy - y0;
        if (rx < 0 || ry < 0 || rx >= SPAN || ry >= SPAN) return std::nullopt;
        return static_cast<Key>(rx) << 32 | static_cast<Key>(ry);
    }
    std::int64_t ix(Key k) const { return static_cast<std::int64_t>(k >> 32) + x0; }
    std::int64_t iy(Key k) const { return static_cast<std::int64_t>(k & 0xFFFFFFFFu) + y0; }
    static std::uint64_t mix(Key k) { return k; }
};
struct WideCells {
    struct Key {
        std::int64_t ix = 0;
        std::int64_t iy = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    std::optional<Key> key(std::int64_t ix, std::int64_t iy) const { return Key{ix, iy}; }
    std::int64_t ix(const Key& k) const { return k.ix; }
    std::int64_t iy(const Key& k) const { return k.iy; }
    static std::uint64_t mix(const Key& k) {
        return static_cast<std::uint64_t>(k.ix) * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(k.iy);
    }
};

// The large working arrays of the end search, kept per thread between
// builds: a drawing of a million lines needs some 100 MB of them, and
// fresh memory costs a page fault per page on every build. They hold
// memory in proportion to the largest drawing analysed on the thread.
struct Scratch {
    std::vector<JoinPt> pts;
    std::vector<int> next, last, slots, up, cluster_of, in, members;
    std::vector<std::uint32_t> direct_at;
    std::vector<std::uint64_t> packed_keys, occupied;
    std::vector<WideCells::Key> wide_keys;
    std::vector<bool> first;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

template <class K>
std::vector<K>& keys_of(Scratch& s);
template <>
std::vector<std::uint64_t>& keys_of(Scratch& s) {
    return s.packed_keys;
}
template <>
std::vector<WideCells::Key>& keys_of(Scratch& s) {
    return s.wide_keys;
}

// Join points by grid cell: an open-addressing table of cells keyed by the
// cell's first point (the cell itself is read from that point), each cell
// a list of its points in order. A bitmap of hashes says whether a cell may
// exist, so that asking for an empty neighbour cell rarely touches the
// table.
template <class Cells>
class EndGrid {
public:
    using Key = typename Cells::Key;

    EndGrid(const std::vector<JoinPt>& pts, Cells cells, Scratch& work)
        : cells_(cells),
          next_(work.next),
          key_(keys_of<Key>(work)),
          slots_(work.slots),
          occupied_(work.occupied),
          first_(work.first) {
        next_.assign(pts.size(), -1);
        key_.resize(pts.size());
        std::size_t cap = 16;
        while (cap < 2 * pts.size()) cap *= 2;
        slots_.assign(cap, -1);
        mask_ = cap - 1;
        std::size_t bits = 64;
        while (bits < 16 * pts.size()) bits *= 2;
        occupied_.assign(bits / 64, 0);
        bit_mask_ = bits - 1;
        std::vector<int>& last = work.last;  // by a cell's first point: its last point
        last.assign(pts.size(), -1);
        std::size_t at = 0;  // the slot of the point before: the next one often shares its cell
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const int ii = static_cast<int>(i);
            key_[i] = *cells_.key(chains::cell(pts[i].p.x), chains::cell(pts[i].p.y));
            if (i == 0 || !(key_[i] == key_[i - 1])) {
                const std::size_t h = hash(key_[i]);
                at = index_of(key_[i], h);
                if (slots_[at] < 0) mark(h);
            }
            int& s = slots_[at];
            if (s < 0) {
                s = ii;
                last[i] = ii;
            } else {
                next_[last[s]] = ii;
                last[s] = ii;
            }
        }
        first_.assign(pts.size(), false);
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (last[i] >= 0) first_[i] = true;
    }

    // f(a, b) once for every pair of points in the same or neighbouring
    // cells. Cells are visited in the order of their first point, so that
    // the points of neighbouring entities are read while still cached.
    template <class F>
    void each_near_pair(F&& f) const {
        static constexpr int OFF[4][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}};
        for (std::size_t i = 0; i < key_.size(); ++i) {
            if (!first_[i]) continue;
            const int head = static_cast<int>(i);
            for (int a = head; a >= 0; a = next_[a])
                for (int b = next_[a]; b >= 0; b = next_[b]) f(a, b);
            const std::int64_t cx = cells_.ix(key_[i]), cy = cells_.iy(key_[i]);
            for (const auto& o : OFF) {
                const std::optional<Key> nk = cells_.key(cx + o[0], cy + o[1]);
                if (!nk) continue;
                const std::size_t h = hash(*nk);
                if (!marked(h)) continue;
                const int n = slots_[index_of(*nk, h)];
                if (n < 0) continue;
                for (int a = head; a >= 0; a = next_[a])
                    for (int b = n; b >= 0; b = next_[b]) f(a, b);
            }
        }
    }

private:
    static std::size_t hash(const Key& k) {
        std::uint64_t x = Cells::mix(k) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        x ^= x >> 31;
        return static_cast<std::size_t>(x);
    }
    // The bit of a cell's hash in the occupancy map (other bits than the
    // table's slot).
    std::size_t bit(std::size_t h) const { return (h >> 32 ^ h * 0x9E3779B97F4A7C15ull >> 21) & bit_mask_; }
    void mark(std::size_t h) { occupied_[bit(h) >> 6] |= std::uint64_t{1} << (bit(h) & 63); }
    bool marked(std::size_t h) const { return occupied_[bit(h) >> 6] >> (bit(h) & 63) & 1; }

    // The slot of a cell, or the empty slot where it would go.
    std::size_t index_of(const Key& k, std::size_t h) const {
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_)
            if (slots_[i] < 0 || key_[slots_[i]] == k) return i;
    }

    Cells cells_;
    std::vector<int>& next_;
    std::vector<Key>& key_;
    std::vector<int>& slots_;
    std::vector<std::uint64_t>& occupied_;
    std::size_t bit_mask_ = 0;
    std::vector<bool>& first_;
    std::size_t mask_ = 0;
};

// f(a, b) for every pair of join points in the same or neighbouring cells.
template <class F>
void each_near_pair(const std::vector<JoinPt>& pts, F&& f) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Pt p = pts[i].p;
        if (i == 0 || p.x < x0) x0 = p.x;
        if (i == 0 || p.y < y0) y0 = p.y;
        if (i == 0 || p.x > x1) x1 = p.x;
        if (i == 0 || p.y > y1) y1 = p.y;
    }
    const std::int64_t cx0 = chains::cell(x0), cy0 = chains::cell(y0);
    if (chains::cell(x1) - cx0 < PackedCells::SPAN && chains::cell(y1) - cy0 < PackedCells::SPAN)
        EndGrid<PackedCells>(pts, PackedCells{cx0, cy0}, scratch()).each_near_pair(f);
    else
        EndGrid<WideCells>(pts, WideCells{}, scratch()).each_near_pair(f);
}

struct UnionFind {
    std::vector<int>& up;
    UnionFind(std::size_t n, std::vector<int>& storage) : up(storage) {
        up.resize(n);
        std::iota(up.begin(), up.end(), 0);
    }
    int find(int x) {
        while (up[x] != x) {
            up[x] = up[up[x]];
            x = up[x];
        }
        return x;
    }
    void unite(int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b) up[a] = b;
    }
};

std::unique_ptr<Contour> make_contour(std::vector<int> ents, geosx::Geom poly, ContourKind kind) {
    auto c = std::make_unique<Contour>();
    c->ents = std::move(ents);
    c->poly = std::move(poly);
    c->kind = kind;
    return c;
}

// A contour of the rings-only build: its one ring, no polygon.
std::unique_ptr<Contour> ring_contour(std::vector<int> ents, Path ring) {
    auto c = std::make_unique<Contour>();
    c->ents = std::move(ents);
    c->ring = std::move(ring);
    return c;
}

ContourKind kind_of(const GEOSGeometry* poly, const Entity* single, BuildOptions options) {
    return options.rings_only ? ContourKind::Body : shape_kind(poly, single);
}

geosx::Geom line_of(std::span<const Pt> p) { return geosx::linestring(Path(p.begin(), p.end())); }

// Several lines as one geometry.
template <class P>
geosx::Geom lines_of(const P& paths) {
    std::vector<geosx::Geom> parts;
    parts.reserve(paths.size());
    for (const Path& p : paths) parts.push_back(line_of(p));
    return geosx::collection(GEOS_MULTILINESTRING, std::move(parts));
}

void normalize(geosx::Geom& g) { GEOSNormalize_r(h(), g.get()); }

double length(const GEOSGeometry* g) {
    double l = 0.0;
    GEOSLength_r(h(), g, &l);
    return l;
}

// Faces of the noded linework with area above MIN_AREA.
std::vector<geosx::Geom> faces_of(const Paths& paths) {
    const geosx::Geom lines = lines_of(paths);
    const geosx::Geom noded = geosx::checked(GEOSUnaryUnion_r(h(), lines.get()));
    const GEOSGeometry* in[] = {noded.get()};
    const geosx::Geom polys = geosx::checked(GEOSPolygonize_r(h(), in, 1));
    std::vector<geosx::Geom> faces;
    for (geosx::Geom& f : geosx::polygon_parts(polys.get()))
        if (geosx::area(f.get()) > MIN_AREA) faces.push_back(std::move(f));
    return faces;
}

// A face is a void when its whole outline is shared with other faces (the
// opening of a frame drawn as two nested rectangles joined to each other).
std::vector<bool> solid_faces(const std::vector<geosx::Geom>& faces) {
    std::vector<bool> solid(faces.size(), true);
    if (faces.size() < 2) return solid;
    std::vector<geosx::Geom> bounds;
    for (const geosx::Geom& f : faces) bounds.push_back(geosx::checked(GEOSBoundary_r(h(), f.get())));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        std::vector<geosx::Geom> others;
        for (std::size_t j = 0; j < faces.size(); ++j)
            if (j != i) others.push_back(geosx::clone(bounds[j].get()));
        const geosx::Geom all = geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(others));
        const geosx::Geom merged = geosx::checked(GEOSUnaryUnion_r(h(), all.get()));
        const geosx::Geom near = geosx::checked(GEOSBuffer_r(h(), merged.get(), JOIN_TOL, 8));
        const geosx::Geom ext = line_of(geosx::coords(GEOSGetExteriorRing_r(h(), faces[i].get())));
        const geosx::Geom free = geosx::checked(GEOSDifference_r(h(), ext.get(), near.get()));
        solid[i] = length(free.get()) > 0.001 * length(ext.get());
    }
    return solid;
}

}  // namespace

namespace {

// Whether a point lies inside a closed path by the even-odd rule: how often
// a ray to the right crosses the path.
bool odd_inside(const Path& path, Pt p) {
    bool in = false;
    for (std::size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
        const Pt a = path[i], b = path[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

// The faces a cut along the path sets apart as material: those inside it by
// the even-odd rule. A keyhole (an outline running in along a slit, round an
// opening and back out) keeps its opening as a hole, a figure eight both
// loops. A path that only ever runs round its faces an even number of times
// (an outline drawn twice over itself) keeps them all.
std::vector<geosx::Geom> cut_faces(const Path& path, std::vector<geosx::Geom> faces) {
    std::vector<geosx::Geom> kept;
    for (geosx::Geom& f : faces) {
        const geosx::Geom at = geosx::checked(GEOSPointOnSurface_r(h(), f.get()));
        double x = 0.0, y = 0.0;
        GEOSGeomGetX_r(h(), at.get(), &x);
        GEOSGeomGetY_r(h(), at.get(), &y);
        if (odd_inside(path, {x, y})) kept.push_back(geosx::clone(f.get()));
    }
    return kept.empty() ? std::move(faces) : std::move(kept);
}

}  // namespace

std::vector<geosx::Geom> closed_path_polygons(const Path& path) {
    geosx::Geom g = geosx::polygon(path);
    if (GEOSisValid_r(h(), g.get()) != 1) {
        try {
            std::vector<geosx::Geom> faces = cut_faces(path, faces_of({path}));
            if (!faces.empty()) g = geosx::union_all(std::move(faces));
        } catch (const geosx::GeosError&) {
            // Not even noding helps: the zero-buffer repair below decides.
        }
    }
    return clean_polygons(std::move(g));
}

namespace {

// The contours of one closed entity's path (several when its repair falls
// apart into separate pieces).
ContourList direct_contours(const Entity& e, BuildOptions options) {
    ContourList out;
    if (e.kind() == Kind::LaserText) {
        const auto& t = static_cast<const LaserText&>(e);
        geosx::Geom region = text_region(t);
        if (!region) return out;
        out.push_back(make_contour({e.id}, std::move(region),
                                   t.mode == LaserMode::Stencil ? ContourKind::TextStencil : ContourKind::Text));
        return out;
    }
    const Path* path = closed_path(e);
    if (!path || path->size() < 4) return out;
    // A path that keeps clear of itself is its polygon as it stands, which
    // is what the validity test and the clean-up below would keep.
    thread_local Path ring;
    if (options.chain_first && chains::plain_ring(*path, ring)) {
        if (options.rings_only) {
            out.push_back(ring_contour({e.id}, ring));
            return out;
        }
        geosx::Geom poly = geosx::polygon(ring);
        const ContourKind kind = shape_kind(poly.get(), &e);
        out.push_back(make_contour({e.id}, std::move(poly), kind));
        return out;
    }
    for (geosx::Geom& part : closed_path_polygons(*path)) {
        const ContourKind kind = kind_of(part.get(), &e, options);
        out.push_back(make_contour({e.id}, std::move(part), kind));
    }
    return out;
}

// The cluster being worked on: its members (positions in the selection,
// open ones first) and their stitched paths with the member each came from.
// One is reused for every cluster of a build.
struct Cluster {
    std::span<const int> members;
    chains::FlatPaths paths;
    std::vector<int> path_member;  // index into members
    chains::Stitcher stitcher;
    Path ring;
};

std::vector<int> sorted_ids(std::span<const int> members, const std::vector<const Entity*>& sel) {
    std::vector<int> ids;
    ids.reserve(members.size());
    for (int m : members) ids.push_back(sel[m]->id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Which members lie on which polygon: a member lies on a polygon when a
// real stretch of it runs along the polygon's outline; a member lying on
// none (a dangling piece, a bridge between two outlines) goes with the
// polygon nearest to it.
std::vector<std::vector<int>> members_on(const Cluster& cl, const std::vector<geosx::Geom>& polys,
                                         const std::vector<const Entity*>& sel) {
    std::vector<geosx::Geom> near;
    for (const geosx::Geom& p : polys) {
        const geosx::Geom b = geosx::checked(GEOSBoundary_r(h(), p.get()));
        near.push_back(geosx::checked(GEOSBuffer_r(h(), b.get(), JOIN_TOL, 8)));
    }
    std::vector<std::vector<int>> ids(polys.size());
    for (std::size_t m = 0; m < cl.members.size(); ++m) {
        Paths own;
        for (std::size_t k = 0; k < cl.paths.size(); ++k)
            if (cl.path_member[k] == static_cast<int>(m)) own.emplace_back(cl.paths[k].begin(), cl.paths[k].end());
        const int id = sel[cl.members[m]]->id;
        if (own.empty()) {  // nothing left after stitching: a speck
            ids[0].push_back(id);
            continue;
        }
        const geosx::Geom line = lines_of(own);
        const double len = length(line.get());
        bool placed = false;
        for (std::size_t p = 0; p < polys.size(); ++p) {
            const geosx::Geom on = geosx::checked(GEOSIntersection_r(h(), line.get(), near[p].get()));
            const double held = length(on.get());
            if (held >= 0.9 * len || held > 10 * JOIN_TOL) {
                ids[p].push_back(id);
                placed = true;
            }
        }
        if (placed) continue;
        std::size_t best = 0;
        double best_d = 0.0;
        for (std::size_t p = 0; p < polys.size(); ++p) {
            double d = 0.0;
            GEOSDistance_r(h(), line.get(), polys[p].get(), &d);
            if (p == 0 || d < best_d) {
                best = p;
                best_d = d;
            }
        }
        ids[best].push_back(id);
    }
    for (auto& v : ids) std::sort(v.begin(), v.end());
    return ids;
}

struct ClusterOut {
    ContourList contours;
    std::vector<int> loose;
    bool restore_closed = false;  // no region: closed members keep their own contours
};

// The material of a cluster whose paths form several faces or a shape the
// ring shortcut does not take.
ClusterOut polygonised(const Cluster& cl, const std::vector<const Entity*>& sel, BuildOptions options) {
    ClusterOut out;
    std::vector<geosx::Geom> faces = faces_of(cl.paths.to_paths());
    if (faces.empty()) {
        out.restore_closed = true;
        return out;
    }
    const std::vector<bool> solid = solid_faces(faces);
    const bool any_solid = std::find(solid.begin(), solid.end(), true) != solid.end();
    std::vector<geosx::Geom> kept;
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (solid[i] || !any_solid) kept.push_back(std::move(faces[i]));
    std::vector<geosx::Geom> parts = clean_polygons(geosx::union_all(std::move(kept)));
    if (parts.empty()) {
        for (int m : cl.members) out.loose.push_back(sel[m]->id);
        return out;
    }
    const Entity* single = cl.members.size() == 1 ? sel[cl.members[0]] : nullptr;
    if (parts.size() == 1) {
        normalize(parts[0]);
        const ContourKind kind = kind_of(parts[0].get(), single, options);
        out.contours.push_back(make_contour(sorted_ids(cl.members, sel), std::move(parts[0]), kind));
        return out;
    }
    // Outlines that meet only in points: each keeps its own contour.
    std::vector<std::vector<int>> ids = members_on(cl, parts, sel);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        normalize(parts[p]);
        const ContourKind kind = kind_of(parts[p].get(), single, options);
        out.contours.push_back(make_contour(std::move(ids[p]), std::move(parts[p]), kind));
    }
    return out;
}

ClusterOut cluster_region(Cluster& cl, const std::vector<const Entity*>& sel, BuildOptions options) {
    if (options.chain_first && chains::single_ring(cl.paths, cl.ring)) {
        if (options.rings_only && chains::ring_has_area(cl.ring)) {
            ClusterOut out;
            out.contours.push_back(ring_contour(sorted_ids(cl.members, sel), cl.ring));
            return out;
        }
        geosx::Geom poly = geosx::polygon(cl.ring);
        if (geosx::area(poly.get()) > MIN_AREA) {  // the ring comes normalised
            const Entity* single = cl.members.size() == 1 ? sel[cl.members[0]] : nullptr;
            const ContourKind kind = kind_of(poly.get(), single, options);
            ClusterOut out;
            out.contours.push_back(make_contour(sorted_ids(cl.members, sel), std::move(poly), kind));
            return out;
        }
    }
    if (options.chain_first && chains::open_chain(cl.paths)) {
        // No face, as polygonising would find.
        ClusterOut out;
        out.restore_closed = true;
        return out;
    }
    try {
        return polygonised(cl, sel, options);
    } catch (const geosx::GeosError&) {
        // GEOS gave up on this linework (degenerate pieces it cannot node):
        // the cluster closes nothing, as if it had no face.
        ClusterOut out;
        out.restore_closed = true;
        return out;
    }
}

void add_paths(const Entity& e, int member, Cluster& cl) {
    if (e.kind() == Kind::Line) {  // its path is its two points; no cache needed
        const auto& l = static_cast<const Line&>(e);
        const Pt two[] = {l.p1, l.p2};
        cl.paths.add(two);
        cl.path_member.push_back(member);
        return;
    }
    const PathsPtr& paths = e.paths();
    if (!paths) return;
    for (const Path& p : *paths)
        if (p.size() >= 2) {
            cl.paths.add(p);
            cl.path_member.push_back(member);
        }
}

}  // namespace

ContourSet contours_of(std::vector<const Entity*> sel, BuildOptions options) {
    // A coordinate that is not a number breaks every distance: such
    // entities (from damaged files) take no part.
    std::erase_if(sel, [](const Entity* e) { return !finite_geometry(*e); });
    const std::size_t n = sel.size();

    // Direct contours (entity i's are direct[direct_at[i]] up to
    // direct_at[i + 1]) and the route of every entity.
    std::vector<Route> route(n, Route::Ignored);
    ContourList direct;
    std::vector<std::uint32_t>& direct_at = scratch().direct_at;
    direct_at.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const Entity& e = *sel[i];
        if (e.kind() != Kind::Line)
            for (auto& c : direct_contours(e, options)) direct.push_back(std::move(c));
        direct_at[i + 1] = static_cast<std::uint32_t>(direct.size());
        if (direct_at[i + 1] > direct_at[i])
            route[i] = Route::Closed;
        else if (e.kind() == Kind::Line || !ends(e).empty())
            route[i] = Route::Open;
    }

    // Join points: ends of open entities, vertices of closed ones (laser
    // text joins nothing).
    std::vector<JoinPt>& pts = scratch().pts;
    pts.clear();
    pts.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const Entity& e = *sel[i];
        const int ii = static_cast<int>(i);
        if (route[i] == Route::Open) {
            if (e.kind() == Kind::Line) {
                const auto& l = static_cast<const Line&>(e);
                pts.push_back({l.p1, ii, true});
                pts.push_back({l.p2, ii, true});
            } else {
                for (const Pt& p : ends(e)) pts.push_back({p, ii, true});
            }
        } else if (route[i] == Route::Closed && e.kind() != Kind::LaserText) {
            for (const Pt& p : vertices(e)) pts.push_back({p, ii, false});
        }
    }

    // Ends meet ends and the vertices of closed entities, never each other's
    // middles; two vertices of closed entities do not join.
    UnionFind uf(n, scratch().up);
    {
        each_near_pair(pts, [&](int a, int b) {
            const JoinPt& pa = pts[a];
            const JoinPt& pb = pts[b];
            if (pa.ent == pb.ent || !(pa.open || pb.open)) return;
            const double dx = pa.p.x - pb.p.x, dy = pa.p.y - pb.p.y;
            if (dx * dx + dy * dy <= JOIN_TOL * JOIN_TOL) uf.unite(pa.ent, pb.ent);
        });
    }

    // Clusters in the order of their first open member; closed members
    // follow. Cluster c's members are members[at[c]] up to members[at[c + 1]].
    std::vector<int>& cluster_of = scratch().cluster_of;
    cluster_of.assign(n, -1);
    int count = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (route[i] == Route::Open) {
            const int r = uf.find(static_cast<int>(i));
            if (cluster_of[r] < 0) cluster_of[r] = count++;
        }
    std::vector<int>& in = scratch().in;  // the cluster of each member
    in.assign(n, -1);
    std::vector<std::size_t> at(static_cast<std::size_t>(count) + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (route[i] == Route::Ignored || sel[i]->kind() == Kind::LaserText) continue;
        const int c = cluster_of[uf.find(static_cast<int>(i))];
        if (c < 0) continue;
        in[i] = c;
        ++at[static_cast<std::size_t>(c) + 1];
    }
    for (std::size_t c = 0; c < static_cast<std::size_t>(count); ++c) at[c + 1] += at[c];
    std::vector<int>& members = scratch().members;
    members.resize(at.back());
    {
        std::vector<std::size_t> fill(at.begin(), at.end() - 1);
        for (Route pass : {Route::Open, Route::Closed})
            for (std::size_t i = 0; i < n; ++i)
                if (in[i] >= 0 && route[i] == pass) members[fill[in[i]]++] = static_cast<int>(i);
    }

    ContourSet out;
    for (std::size_t i = 0; i < n; ++i)
        if (in[i] < 0)
            for (std::size_t k = direct_at[i]; k < direct_at[i + 1]; ++k) out.contours.push_back(std::move(direct[k]));
    Cluster cl;
    for (std::size_t c = 0; c < static_cast<std::size_t>(count); ++c) {
        cl.members = std::span<const int>(members.data() + at[c], at[c + 1] - at[c]);
        cl.paths.clear();
        cl.path_member.clear();
        cl.stitcher.clear();
        for (std::size_t m = 0; m < cl.members.size(); ++m) add_paths(*sel[cl.members[m]], static_cast<int>(m), cl);
        const std::vector<std::size_t> kept = chains::stitch(cl.paths, cl.stitcher);
        if (kept.size() != cl.path_member.size()) {
            std::vector<int> kept_member;
            for (std::size_t k : kept) kept_member.push_back(cl.path_member[k]);
            cl.path_member = std::move(kept_member);
        }
        ClusterOut r = cluster_region(cl, sel, options);
        for (auto& contour : r.contours) out.contours.push_back(std::move(contour));
        if (r.restore_closed)
            for (int m : cl.members) {
                if (route[m] == Route::Open)
                    out.loose.push_back(sel[m]->id);
                else
                    for (std::size_t k = direct_at[m]; k < direct_at[m + 1]; ++k)
                        out.contours.push_back(std::move(direct[k]));
            }
        for (int id : r.loose) out.loose.push_back(id);
    }
    return out;
}

}  // namespace vm::analysis
