// Label placement: occupancy tests on GEOS geometries and the callout passes.
#include "core/analysis/autoplace.h"

#include <algorithm>
#include <limits>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/geosx_tree.h"

namespace vm::autoplace {

namespace {

// Decides where the dimensions and leaders of one part may stand without covering its outline or
// each other. The constructor builds three search trees that stay fixed, while the lists `texts`
// and `lines` grow with each accepted dimension. A candidate must be attached to the style before
// it is judged, because the tests read its drawn primitives, and added before the next one is
// judged, or the next may land on it. Callouts are tried beside their features first, then
// together in a leader column, then one by one with looser rules.
GEOSContextHandle_t h() { return geosx::ctx(); }

// Ownership moves from the unique handle to a shared one with the same deleter, so snapshots of
// the lists copy pointers and not geometries.
GeomS share(geosx::Geom g) { return GeomS(g.release(), geosx::GeomDeleter{}); }

// Touching counts as meeting. GEOS answers 1 for true, 0 for false and 2 on an exception, so a
// failed test reads as not meeting.
bool meets(const GEOSGeometry* a, const GEOSGeometry* b) { return GEOSIntersects_r(h(), a, b) == 1; }

bool meets_any(const GEOSGeometry* g, const std::vector<GeomS>& list) {
    return std::any_of(list.begin(), list.end(), [g](const GeomS& o) { return meets(g, o.get()); });
}

int count_meeting(const GEOSGeometry* g, const std::vector<GeomS>& list) {
    return static_cast<int>(std::count_if(list.begin(), list.end(), [g](const GeomS& o) { return meets(g, o.get()); }));
}

// Degrees from -180 to 180, dependent on direction: the same segment reversed differs by 180,
// which along_edge folds away.
double seg_angle(Pt a, Pt b) { return std::atan2(b.y - a.y, b.x - a.x) * 180.0 / std::numbers::pi; }

DimPtr make_leader(const Placer& pl, Pt tip, Pt knee, const std::string& text, const std::optional<Binding>& bind) {
    auto d = std::make_shared<Dimension>(DimKind::Leader);
    d->p1 = tip;
    d->loc = knee;
    d->text = text;
    // With the tip bound, fits recognises the target as the leader's own feature and lets the line
    // touch it in strict mode.
    if (bind) d->assoc.set("p1", *bind);
    d->attach(pl.style(), pl.k());
    return d;
}

}  // namespace

// An STR-tree over owned geometries; each item carries its owner.
struct Placer::Index {
    std::vector<geosx::Geom> items;
    // Runs parallel to items only in feat_; part_ and edges_ leave it empty, so it must not be
    // indexed there.
    std::vector<const Entity*> owners;
    // Refers to the geometries in items without owning them. Declared last, it is destroyed first,
    // and items must not change once build has run.
    geosx::Tree tree;

    void build() {
        // Without items there is no tree, and query then reports no hits.
        if (items.empty()) return;
        tree.reset(GEOSSTRtree_create_r(h(), 10));
        if (!tree) throw geosx::GeosError("GEOS: " + geosx::last_error());
        // The stored pointer is no address but the item's index, which leads back to both items
        // and owners.
        for (std::size_t i = 0; i < items.size(); ++i)
            GEOSSTRtree_insert_r(h(), tree.get(), items[i].get(), reinterpret_cast<void*>(i));
    }
    // Indexes of the items that intersect g, ascending.
    std::vector<std::size_t> query(const GEOSGeometry* g) const {
        std::vector<std::size_t> cand;
        if (!tree) return cand;
        // The tree compares bounding boxes only, so its candidates still need the exact test
        // below; a diagonal line's box covers much empty space.
        geosx::query(tree, g, cand);
        std::vector<std::size_t> out;
        for (std::size_t i : cand)
            if (meets(items[i].get(), g)) out.push_back(i);
        return out;
    }
};

// Builds the fixed occupancy. The initialisers depend on the order in which the members are
// declared: pad_ reads st_, which must already hold the given style or the default one. Placed and
// tested labels both grow by pad_, half the text gap, so together they keep a full text gap apart.
Placer::Placer(const std::vector<const Entity*>& part_ents, std::shared_ptr<dimstyle::DimStyle> style, double k,
               const std::vector<const Entity*>& feature_ents)
    : st_(style ? std::move(style) : std::make_shared<dimstyle::DimStyle>()),
      k_(k),
      pad_(st_->text_gap * k * 0.5),
      part_(std::make_unique<Index>()),
      edges_(std::make_unique<Index>()),
      feat_(std::make_unique<Index>()) {
    for (const Entity* e : part_ents) {
        for (const Path& p : *e->paths()) {
            if (p.size() < 2) continue;
            // Whole paths are enough to tell whether a label touches the part; the single segments
            // below are kept as well because along_edge needs each one's direction. Segments up to
            // 1e-9 long have none and are left out.
            part_->items.push_back(geosx::linestring(p));
            for (std::size_t i = 0; i + 1 < p.size(); ++i)
                if (geom::dist(p[i], p[i + 1]) > 1e-9) edges_->items.push_back(geosx::linestring({p[i], p[i + 1]}));
        }
    }
    for (const Entity* e : feature_ents) {
        for (const Path& p : *e->paths()) {
            if (p.size() < 2) continue;
            feat_->items.push_back(geosx::linestring(p));
            feat_->owners.push_back(e);
        }
    }
    part_->build();
    edges_->build();
    feat_->build();
}

Placer::~Placer() = default;

std::vector<GeomS> Placer::label_polys(const Dimension& d, double margin) {
    std::vector<GeomS> out;
    for (const auto& t : d.primitives().texts) {
        const PathsPtr& ps = t->paths();
        // Texts without a drawn box of at least three points take no part in collision tests.
        if (!ps || ps->empty() || (*ps)[0].size() < 3) continue;
        const Path& p = (*ps)[0];
        // At most four corners are taken, so a repeated closing point of a rectangle is left out.
        Path corners(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(4, p.size())));
        const geosx::Geom poly = geosx::polygon(corners);
        geosx::Geom grown = geosx::checked(GEOSBufferWithStyle_r(h(), poly.get(), margin, 8, GEOSBUF_CAP_FLAT,
                                                                 GEOSBUF_JOIN_MITRE, 5.0));
        out.push_back(share(std::move(grown)));
    }
    return out;
}

std::vector<GeomS> Placer::line_geoms(const Dimension& d) {
    std::vector<GeomS> out;
    const DimPrimitives& pr = d.primitives();
    for (const Path& l : pr.lines) {
        if (l.size() < 2) continue;
        double len = 0.0;
        for (std::size_t i = 0; i + 1 < l.size(); ++i) len += geom::dist(l[i], l[i + 1]);
        if (len > 1e-9) out.push_back(share(geosx::linestring(l)));
    }
    for (const Path& s : pr.shapes)
        if (s.size() >= 3) out.push_back(share(geosx::polygon(s)));
    return out;
}

std::vector<Pt> Placer::tips(const Dimension& d) {
    std::vector<Pt> out;
    // Only triangles count as arrowheads here, with their first point as the tip; filled shapes
    // with another number of points give no tip.
    for (const Path& s : d.primitives().shapes)
        if (!s.empty() && s.size() == 3) out.push_back(s[0]);
    return out;
}

bool Placer::hits_part(const GEOSGeometry* g) const { return !part_->query(g).empty(); }

// Tells whether a line runs along an outline edge so closely that the two would be hard to tell
// apart. Crossing an edge steeply is allowed. Arrowheads are polygons and pass at once.
bool Placer::along_edge(const GEOSGeometry* g) const {
    if (GEOSGeomTypeId_r(h(), g) != GEOS_LINESTRING || !edges_->tree) return false;
    const double band = st_->text_h * k_ * 0.4;
    const Path pts = geosx::coords(g);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const Pt a = pts[i], b = pts[i + 1];
        if (geom::dist(a, b) < 1e-9) continue;
        const geosx::Geom seg = geosx::linestring({a, b});
        const geosx::Geom zone =
            geosx::checked(GEOSBufferWithStyle_r(h(), seg.get(), band, 8, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0));
        for (std::size_t ei : edges_->query(zone.get())) {
            const Path e = geosx::coords(edges_->items[ei].get());
            double diff = std::fmod(std::abs(seg_angle(a, b) - seg_angle(e[0], e[1])), 180.0);
            // Folds the difference into 0 to 90 degrees, so direction does not matter: 179 against
            // 1 gives 178 and then 2, which counts as nearly parallel.
            if (diff > 90.0) diff = 180.0 - diff;
            if (diff >= 12.0) continue;
            const geosx::Geom ezone = geosx::checked(GEOSBufferWithStyle_r(h(), edges_->items[ei].get(), band, 8,
                                                                          GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0));
            const geosx::Geom inside = geosx::checked(GEOSIntersection_r(h(), seg.get(), ezone.get()));
            double len = 0.0;
            GEOSLength_r(h(), inside.get(), &len);
            // Measures how much of the segment lies within the band around the edge. With a text
            // height of 3.5 and k = 1 the band is 1.4, so more than 2.8 of shared run is refused
            // while a short touch at a corner passes.
            if (len > 2.0 * band) return true;
        }
    }
    return false;
}

// Labels must clear the part, placed labels, placed lines and `extra_lines`; the candidate's own
// lines must clear placed labels and not run along an edge. Strict mode also forbids crossing
// placed lines away from the candidate's arrow tips and crossing features it is not bound to.
bool Placer::fits(const Dimension& d, const std::vector<GeomS>& extra_lines, bool strict) const {
    for (const GeomS& t : label_polys(d, pad_)) {
        if (hits_part(t.get()) || meets_any(t.get(), texts) || meets_any(t.get(), lines) ||
            meets_any(t.get(), extra_lines))
            return false;
    }
    const std::vector<Pt> own_tips = strict ? tips(d) : std::vector<Pt>{};
    // Neighbouring dimensions of a chain meet at their arrow tips, so strict mode accepts a
    // crossing within one and a half arrow lengths of an own tip.
    const double near = 1.5 * st_->arrow * k_;
    std::vector<const Entity*> own;
    // Only bindings that hold an entity object count as own; one that carries just an id does not
    // exempt its feature.
    for (const auto& [key, b] : d.assoc)
        if (b.target) own.push_back(b.target.get());
    for (const GeomS& g : line_geoms(d)) {
        if (meets_any(g.get(), texts)) return false;
        if (strict) {
            for (const GeomS& o : lines) {
                if (!meets(g.get(), o.get())) continue;
                const geosx::Geom x = geosx::checked(GEOSIntersection_r(h(), g.get(), o.get()));
                bool at_tip = false;
                for (Pt tp : own_tips) {
                    const geosx::Geom p = geosx::point(tp);
                    double dist = 0.0;
                    GEOSDistance_r(h(), x.get(), p.get(), &dist);
                    if (dist <= near) {
                        at_tip = true;
                        break;
                    }
                }
                if (!at_tip) return false;
            }
        }
        if (along_edge(g.get())) return false;
        if (strict) {
            for (std::size_t fi : feat_->query(g.get()))
                if (std::find(own.begin(), own.end(), feat_->owners[fi]) == own.end()) return false;
        }
    }
    return true;
}

// Counts collisions instead of stopping at the first, so that bad candidates can be compared. A
// label on the part adds one however many outline paths it crosses, whereas each placed label or
// line it meets adds one.
Score Placer::conflicts(const Dimension& d, const std::vector<GeomS>& extra_lines) const {
    Score s;
    for (const GeomS& t : label_polys(d, pad_)) {
        s.hard += (hits_part(t.get()) ? 1 : 0) + count_meeting(t.get(), texts);
        s.soft += count_meeting(t.get(), lines) + count_meeting(t.get(), extra_lines);
    }
    for (const GeomS& g : line_geoms(d)) s.hard += count_meeting(g.get(), texts);
    return s;
}

void Placer::add(const Dimension& d) {
    for (GeomS& t : label_polys(d, pad_)) texts.push_back(std::move(t));
    for (GeomS& g : line_geoms(d)) lines.push_back(std::move(g));
}

// Compares the given dimensions only with each other, not with what is already placed. Half the
// usual padding lets labels stand closer here than fits would allow.
bool Placer::text_overlaps(const std::vector<const Dimension*>& dims) const {
    std::vector<GeomS> all;
    for (const Dimension* d : dims)
        for (GeomS& t : label_polys(*d, pad_ * 0.5)) all.push_back(std::move(t));
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (meets(all[i].get(), all[j].get())) return true;
    return false;
}

// With centre (0, 0), r = 5, distance 8 and angles 0 and 90 the points are (13, 0) and (0, 13).
std::vector<Pt> ring(Pt center, double r, const std::vector<double>& dists, const std::vector<double>& angles) {
    std::vector<Pt> out;
    for (double dd : dists)
        for (double a : angles) {
            const double t = a * std::numbers::pi / 180.0;
            out.push_back({center.x + std::cos(t) * (r + dd), center.y + std::sin(t) * (r + dd)});
        }
    return out;
}

namespace {

// Alternates around the start, so the nearest free place is found first: j = 0, 1, 2, 3, 4 gives
// 0, +1, -1, +2, -2 steps.
double shift_of(int j, double step) {
    const int n = (j + 1) / 2;
    return (j % 2 == 1 ? 1.0 : -1.0) * n * step;
}

// All callouts on leaders in one column, or none (the placer as before).
std::optional<std::vector<DimPtr>> leader_block(Placer& pl, const Box& bb, const std::vector<const Callout*>& specs) {
    const std::size_t n = specs.size();
    if (n == 0) return std::vector<DimPtr>{};
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // Knees are handed out from the top down, so sorting tips from high to low keeps the leaders
    // from crossing. The stable sort leaves equal heights in callout order and the result
    // repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return specs[a]->tip.y > specs[b]->tip.y; });
    double ym = 0.0;
    for (const Callout* c : specs) ym += c->tip.y;
    ym /= static_cast<double>(n);
    const double k = pl.k();
    const double step = pl.style()->text_h * k * 2.2;
    for (int side : {1, -1}) {
        for (int c = 0; c < 6; ++c) {
            const double dist = (10.0 + 15.0 * c) * k;
            const double x = side > 0 ? bb.xmax + dist : bb.xmin - dist;
            for (int j = 0; j < 40; ++j) {
                // Centres the column on the mean height of the tips. Three callouts at shift 0 get
                // knees one step above, at and one step below that mean, all raised by the text
                // gap.
                const double top = ym + shift_of(j, step) + static_cast<double>(n - 1) * step / 2.0 +
                                   pl.style()->text_gap * k;
                // A trial adds its leaders one by one, so that each is tested against those before
                // it. When a later one fails, the earlier ones must be taken out again through
                // these copies.
                const auto saved_t = pl.texts;
                const auto saved_l = pl.lines;
                std::vector<DimPtr> res(n);
                bool ok = true;
                for (std::size_t r = 0; r < n && ok; ++r) {
                    const Callout& cl = *specs[order[r]];
                    DimPtr d = make_leader(pl, cl.tip, {x, top - static_cast<double>(r) * step}, cl.text, cl.bind);
                    if (!pl.fits(*d, {}, true)) {
                        ok = false;
                        break;
                    }
                    pl.add(*d);
                    res[order[r]] = d;
                }
                // The leaders are already in the placer at this point, so the caller must not add
                // them again.
                if (ok) return res;
                pl.texts = saved_t;
                pl.lines = saved_l;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

DimPtr leader_column(Placer& pl, const Box& part_bb, Pt point, const std::string& text,
                     const std::optional<Binding>& assoc, int side, bool strict) {
    const double k = pl.k();
    const double step = pl.style()->text_h * k * 2.2;
    for (int c = 0; c < 4; ++c) {
        const double dist = (10.0 + 12.0 * c) * k;
        const double x = side > 0 ? part_bb.xmax + dist : part_bb.xmin - dist;
        // Starts one step above the feature, but not below the box nor more than three steps above
        // it.
        const double start = std::min(std::max(point.y + step, part_bb.ymin), part_bb.ymax + 3.0 * step);
        for (int j = 0; j < 60; ++j) {
            DimPtr d = make_leader(pl, point, {x, start + shift_of(j, step)}, text, assoc);
            if (pl.fits(*d, {}, strict)) return d;
        }
    }
    return nullptr;
}

std::vector<DimPtr> place_features(Placer& pl, std::vector<Callout>& feats, const Box& part_bb) {
    if (feats.empty()) return {};
    for (Callout& c : feats)
        for (DimPtr& d : c.cands) d->attach(pl.style(), pl.k());
    // Kept so that the attempt to put all callouts on leaders can begin without the labels of pass
    // A.
    const auto start_t = pl.texts;
    const auto start_l = pl.lines;
    const std::size_t n = feats.size();
    std::vector<DimPtr> res(n);
    std::vector<std::size_t> left;
    // Pass A: the first candidate that fits strictly.
    for (std::size_t i = 0; i < n; ++i) {
        for (const DimPtr& d : feats[i].cands)
            if (pl.fits(*d, {}, true)) {
                pl.add(*d);
                res[i] = d;
                break;
            }
        if (!res[i]) left.push_back(i);
    }
    if (left.empty()) return res;
    const auto after_t = pl.texts;
    const auto after_l = pl.lines;
    auto specs_of = [&](const std::vector<std::size_t>& idx) {
        std::vector<const Callout*> s;
        for (std::size_t i : idx) s.push_back(&feats[i]);
        return s;
    };
    bool tried_left = false;
    // When at most half the callouts are left, the good places of pass A are kept and only the
    // rest move to leaders: 2 of 5 qualifies, 3 of 5 first tries a column for all.
    if (2 * left.size() <= n) {
        tried_left = true;
        if (auto block = leader_block(pl, part_bb, specs_of(left))) {
            for (std::size_t r = 0; r < left.size(); ++r) res[left[r]] = (*block)[r];
            return res;
        }
    }
    pl.texts = start_t;
    pl.lines = start_l;
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = i;
    if (auto block = leader_block(pl, part_bb, specs_of(all))) return *block;
    // Brings the placer back in step with `res`, which still holds the picks of pass A.
    pl.texts = after_t;
    pl.lines = after_l;
    if (!tried_left && left.size() < n) {
        if (auto block = leader_block(pl, part_bb, specs_of(left))) {
            for (std::size_t r = 0; r < left.size(); ++r) res[left[r]] = (*block)[r];
            left.clear();
        }
    }
    // Last resort, one callout at a time: a candidate under the looser rules, then a single leader
    // on the right, then the first candidate despite its collisions. Each pick is added so that
    // the next one avoids it.
    for (std::size_t i : left) {
        DimPtr pick;
        for (const DimPtr& d : feats[i].cands)
            if (pl.fits(*d, {}, false)) {
                pick = d;
                break;
            }
        if (!pick) pick = leader_column(pl, part_bb, feats[i].tip, feats[i].text, feats[i].bind, 1, false);
        if (!pick && !feats[i].cands.empty()) pick = feats[i].cands.front();
        if (!pick) continue;
        pl.add(*pick);
        res[i] = pick;
    }
    // Callouts without a result are dropped, so from there on positions in the result no longer
    // match those in `feats`.
    std::vector<DimPtr> out;
    for (DimPtr& d : res)
        if (d) out.push_back(std::move(d));
    return out;
}

}  // namespace vm::autoplace
