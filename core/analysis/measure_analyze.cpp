// The selection summary (`analyze`) and its warnings.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>

#include "core/analysis/chains.h"
#include "core/analysis/check.h"
#include "core/analysis/classify.h"
#include "core/analysis/measure.h"
#include "core/analysis/overkill.h"
#include "core/geom/geom.h"
#include "core/geom/geosx.h"
#include "core/geom/num.h"

namespace vm::analysis {

namespace {

// The chains the loose entities form: ends within JOIN_TOL join, found
// through a grid of JOIN_TOL cells; an entity without ends is a chain alone.
int count_chains(const std::vector<const Entity*>& loose) {
    // Union-find over indices into `loose`: `up[i]` leads towards the root of i's chain, and
    // `root` shortens the path as it walks.
    std::vector<std::size_t> up(loose.size());
    std::iota(up.begin(), up.end(), std::size_t{0});
    auto root = [&](std::size_t i) {
        while (up[i] != i) i = up[i] = up[up[i]];
        return i;
    };
    struct End {
        Pt p;
        std::size_t owner;
    };
    struct KeyHash {
        std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& k) const noexcept {
            return static_cast<std::size_t>(static_cast<std::uint64_t>(k.first) * 0x9E3779B97F4A7C15ull ^
                                            static_cast<std::uint64_t>(k.second));
        }
    };
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::vector<End>, KeyHash> grid;
    for (std::size_t i = 0; i < loose.size(); ++i) {
        for (Pt p : ends(*loose[i])) {
            // A NaN or infinite coordinate has no usable cell. Skipping that end leaves the entity
            // counted, joined through its other end or as a chain alone.
            if (!geom::finite(p)) continue;
            const std::int64_t cx = chains::cell(p.x), cy = chains::cell(p.y);
            // Two ends within JOIN_TOL can fall on either side of a cell border, so the eight
            // neighbours are searched too; the distance test then decides, since these cells may
            // also hold ends farther away.
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    const auto it = grid.find({cx + dx, cy + dy});
                    if (it == grid.end()) continue;
                    for (const End& o : it->second)
                        if (o.owner != i && geom::dist(o.p, p) <= JOIN_TOL) up[root(o.owner)] = root(i);
                }
            // Stored after the search, so each pair of ends is compared once, when the later one
            // arrives. The entity's own first end is already here by its second, hence the owner
            // test above.
            grid[{cx, cy}].push_back({p, i});
        }
    }
    int n = 0;
    for (std::size_t i = 0; i < loose.size(); ++i)
        if (root(i) == i) ++n;
    return n;
}

// The diameter a hole label sorts by: the number after "Ø" (no-break spaces
// removed, the comma read as a point), 0 when it does not read.
double label_diameter(const std::string& label) {
    std::string t;
    for (std::size_t i = std::string("Ø").size(); i < label.size(); ++i) {
        // The no-break space takes two bytes in UTF-8, so both are compared and the extra step
        // skips the second: a label of 1 234,5 after the sign is read as 1234.5.
        if (label.compare(i, 2, "\u00A0") == 0) {
            ++i;
            continue;
        }
        t += label[i] == ',' ? '.' : label[i];
    }
    return num::parse_double(t).value_or(0.0);
}

bool is_round_label(const std::string& label) { return label.rfind("Ø", 0) == 0; }

// Polygons of a geometry, taken over as parts for a union.
void add_parts(std::vector<geosx::Geom>& out, const GEOSGeometry* g) {
    for (geosx::Geom& p : geosx::polygon_parts(g)) out.push_back(std::move(p));
}

// Whether no two boxes overlap with an area (touching is apart): regions
// in such boxes share no area, so the centroid of their union is their
// area-weighted mean and no overlay is needed.
bool apart(std::vector<Box> boxes) {
    // Sorted by left edge, the inner loop can stop at the first box starting at or beyond the
    // right edge of box i, as later ones start no further left. The strict comparisons make boxes
    // over x 0 to 10 and 10 to 20 count as apart.
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.xmin < b.xmin; });
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size() && boxes[j].xmin < boxes[i].xmax; ++j)
            if (boxes[j].ymin < boxes[i].ymax && boxes[i].ymin < boxes[j].ymax) return false;
    return true;
}

// Area and first moments (area × centroid) of some material.
struct Moment {
    // Moments add and subtract where centroids do not. A 10 × 10 square centred at (5, 5) has a =
    // 100 and mx = 500; taking out a 2 × 2 hole at (8, 5) leaves 96 and 468, so the centroid lies
    // at x = 4.875.
    double a = 0.0;
    double mx = 0.0;
    double my = 0.0;
};

Moment moment_of(const GEOSGeometry* g) {
    const double a = geosx::area(g);
    if (!(a > 0.0)) return {};
    const Pt c = geosx::centroid(g);
    return {a, a * c.x, a * c.y};
}

// A part's material: its polygon minus the union of its direct holes (which
// classification keeps clear inside the outline).
Moment material_of(const Contour& part, const std::vector<const Contour*>& holes) {
    Moment m = moment_of(part.poly.get());
    if (holes.empty()) return m;
    std::vector<Box> boxes;
    for (const Contour* h : holes)
        if (h->poly) boxes.push_back(geosx::bounds(h->poly.get()));
    // Plain subtraction needs holes that share no area, since a shared region would be taken off
    // twice. Overlapping boxes do not prove overlapping holes, but they send the part to the
    // costlier union, which counts shared area once.
    if (apart(boxes)) {
        for (const Contour* h : holes) {
            if (!h->poly) continue;
            const Moment hm = moment_of(h->poly.get());
            m.a -= hm.a;
            m.mx -= hm.mx;
            m.my -= hm.my;
        }
        return m;
    }
    std::vector<geosx::Geom> parts;
    for (const Contour* h : holes)
        if (h->poly) add_parts(parts, h->poly.get());
    const geosx::Geom cut = geosx::union_all(std::move(parts));
    return moment_of(geosx::checked(GEOSDifference_r(geosx::ctx(), part.poly.get(), cut.get())).get());
}

std::optional<Pt> material_centroid(const std::vector<const Contour*>& parts,
                                    const std::unordered_map<const Contour*, std::vector<const Contour*>>& direct) {
    // A GeosError costs only the centre of gravity: it ends here and the caller still delivers its
    // other figures.
    try {
        std::vector<const Contour*> solid;
        std::vector<Box> boxes;
        for (const Contour* p : parts)
            if (p->poly && GEOSisEmpty_r(geosx::ctx(), p->poly.get()) == 0) {
                solid.push_back(p);
                boxes.push_back(geosx::bounds(p->poly.get()));
            }
        auto holes_of = [&](const Contour* p) {
            const auto it = direct.find(p);
            return it == direct.end() ? std::vector<const Contour*>{} : it->second;
        };
        Moment total;
        // Parts in separate boxes can be summed one by one. Otherwise material where one part
        // covers another would weigh twice, so the pieces are merged into one geometry first.
        if (apart(boxes)) {
            for (const Contour* p : solid) {
                const Moment m = material_of(*p, holes_of(p));
                total.a += m.a;
                total.mx += m.mx;
                total.my += m.my;
            }
        } else {
            // Parts lying on parts: the union of their materials.
            std::vector<geosx::Geom> pieces;
            // Holes are cut from their own part before the union, so a hole of one part that
            // another part covers ends up as material.
            for (const Contour* p : solid) {
                std::vector<geosx::Geom> cut;
                for (const Contour* h : holes_of(p))
                    if (h->poly) add_parts(cut, h->poly.get());
                geosx::Geom m = cut.empty() ? geosx::clone(p->poly.get())
                                            : geosx::checked(GEOSDifference_r(geosx::ctx(), p->poly.get(),
                                                                              geosx::union_all(std::move(cut)).get()));
                add_parts(pieces, m.get());
            }
            if (pieces.empty()) return std::nullopt;
            total = moment_of(geosx::union_all(std::move(pieces)).get());
        }
        if (!(total.a > MIN_AREA)) return std::nullopt;
        const Pt c{total.mx / total.a, total.my / total.a};
        if (!geom::finite(c)) return std::nullopt;
        return c;
    } catch (const geosx::GeosError&) {
        return std::nullopt;
    }
}

}  // namespace

Analysis analyze_of(const std::vector<Selected>& sel) {
    Analysis r;
    r.n = static_cast<int>(sel.size());
    std::vector<const Selected*> geo;
    std::optional<Box> box;
    for (const Selected& s : sel) {
        // The box covers the whole selection, texts and hidden layers included, while the length
        // sums the cut entities, also hidden ones. Both are gathered before the early returns
        // below, so a skipped selection still has them.
        box = geom::bbox_union(box, s.e->bbox());
        if (!is_cut_geo(*s.e)) continue;
        geo.push_back(&s);
        r.length += ent_length(*s.e).value_or(0.0);
    }
    r.n_geo = static_cast<int>(geo.size());
    if (box) {
        r.bbox = box;
        r.center = Pt{(box->xmin + box->xmax) / 2.0, (box->ymin + box->ymax) / 2.0};
    }
    if (geo.empty()) return r;
    if (r.n_geo > MAX_ANALYZE) {
        r.skipped = "zbyt wiele obiektów (" + num::int_text(r.n_geo) + " > " + num::int_text(MAX_ANALYZE) + ")";
        return r;
    }
    std::vector<const Entity*> shown;
    ById byid;
    int hidden = 0;
    for (const Selected* s : geo) {
        byid.emplace(s->e->id, s->e);
        if (s->visible)
            shown.push_back(s->e);
        else
            ++hidden;
    }
    if (hidden > 0) r.hidden = hidden;

    // Only visible entities form contours. Classification has to come before the loop below, which
    // reads role, owner and parent of each contour.
    ContourSet set = contours_of(shown);
    classify(set.contours);
    r.contoured = true;
    r.contours = static_cast<int>(set.contours.size());
    // Keyed by address, so `set` must stay alive and its contours in place until the function
    // ends; `parts` and `direct` hold the same pointers.
    std::unordered_map<const Contour*, std::pair<double, double>> exact;
    for (const auto& c : set.contours) exact.emplace(c.get(), contour_exact(*c, byid));

    std::vector<const Contour*> parts;
    std::unordered_map<const Contour*, std::vector<const Contour*>> direct;
    std::vector<HoleGroup> groups;
    for (const auto& c : set.contours) {
        const auto [area, perim] = exact.at(c.get());
        if (c->role == Role::Part) {
            ++r.parts;
            parts.push_back(c.get());
            r.outer_len += perim;
        } else if (c->role == Role::Hole) {
            ++r.holes;
            r.inner_len += perim;
            // A hole inside another hole is left out of `direct`, because its area is already gone
            // with the outer one: with 20 mm² nested in 100 mm², the part loses 100. It still
            // counts in `holes`, the inner length and the groups.
            if (c->owner && !(c->parent && c->parent->role == Role::Hole)) direct[c->owner].push_back(c.get());
            const std::string label = hole_label(*c, area, byid);
            const auto it =
                std::find_if(groups.begin(), groups.end(), [&](const HoleGroup& g) { return g.label == label; });
            if (it == groups.end())
                groups.push_back({label, 1});
            else
                ++it->count;
        }
        // A laser text is one entity standing for several outlines, so it adds a pierce per
        // contour of its own, 5 for five outlines, and at least 1 when it has none.
        if (c->ents.size() == 1 && byid.count(c->ents[0]) && byid.at(c->ents[0])->kind() == Kind::LaserText)
            r.pierces += std::max<int>(
                1, static_cast<int>(static_cast<const LaserText*>(byid.at(c->ents[0]))->contours().size()));
        else
            r.pierces += 1;
    }
    double net = 0.0;
    for (const Contour* p : parts) {
        net += exact.at(p).first;
        if (const auto it = direct.find(p); it != direct.end())
            for (const Contour* h : it->second) net -= exact.at(h).first;
    }
    r.net_area = std::max(net, 0.0);

    std::stable_sort(groups.begin(), groups.end(), [](const HoleGroup& a, const HoleGroup& b) {
        // Round holes come first, largest diameter first, then the rest by label: Ø20, Ø8,
        // fasolka, wycięcie. Diameters are compared as numbers, since falling text order would put
        // Ø8 ahead of Ø20.
        const bool ra = is_round_label(a.label), rb = is_round_label(b.label);
        if (ra != rb) return ra;
        if (ra) return label_diameter(a.label) > label_diameter(b.label);
        return a.label < b.label;
    });
    r.hole_groups = std::move(groups);

    std::vector<const Entity*> loose;
    for (int id : set.loose)
        if (const auto it = byid.find(id); it != byid.end()) loose.push_back(it->second);
    r.open_ents = static_cast<int>(loose.size());
    r.open_chains = count_chains(loose);
    // An open chain counts as one pierce however many entities it joins: two closed contours and
    // three lines end to end give 3.
    r.pierces += r.open_chains;
    r.centroid = material_centroid(parts, direct);
    return r;
}

std::vector<std::string> warnings_of(const std::vector<Selected>& sel) {
    std::vector<const Entity*> all, shown;
    for (const Selected& s : sel) {
        if (!is_cut_geo(*s.e) || s.e->kind() == Kind::LaserText) continue;
        all.push_back(s.e);
        if (s.visible) shown.push_back(s.e);
    }
    std::vector<std::string> out;
    if (all.empty() || static_cast<int>(all.size()) > MAX_WARN) return out;
    CheckOptions opt;
    opt.rings = false;
    const CheckResult chk = check_of(shown, opt);
    if (!chk.open_ends.empty()) {
        std::string line = "otwarte końce: " + num::int_text(static_cast<long long>(chk.open_ends.size()));
        const std::vector<double> gaps = chk.gaps();
        if (!gaps.empty()) {
            line += " · przerwy: " + num::int_text(static_cast<long long>(gaps.size())) + " (" + fmt(gaps.front(), 3);
            if (gaps.size() > 1) line += "–" + fmt(gaps.back(), 3);
            line += " mm)";
        }
        out.push_back(line + " (polecenie SPR)");
    }
    const OverkillResult ok = overkill(all);
    auto stat = [&](std::string_view key) {
        const auto it = ok.stats.find(key);
        return it == ok.stats.end() ? 0 : it->second;
    };
    // The sums go by position in OVERKILL_STATS: the first two entries are reported as duplicates,
    // the next three as overlaps, so reordering that array changes these lines without a compile
    // error.
    const int d = stat(OVERKILL_STATS[0]) + stat(OVERKILL_STATS[1]);
    const int o = stat(OVERKILL_STATS[2]) + stat(OVERKILL_STATS[3]) + stat(OVERKILL_STATS[4]);
    if (d > 0) out.push_back("duplikaty: " + num::int_text(d) + " (polecenie DUP)");
    if (o > 0) out.push_back("nakładające się: " + num::int_text(o) + " (polecenie DUP)");
    return out;
}

}  // namespace vm::analysis
