// Automatic dimensioning: stations, rows, runs of equal pitch and callouts.
#include "core/analysis/autodim.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include "core/analysis/autoplace.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"

namespace vm::autodim {

namespace {

using autoplace::Callout;
using autoplace::GeomS;
using autoplace::Placer;
using Ents = std::vector<EntityPtr>;

// Tolerance for treating a point or a box edge as lying on a station line; ref_at uses it in both
// of its passes.
constexpr double EPS = 1e-4;

// A dimension point: coordinates and an optional binding to an entity object.
struct DPt {
    Pt p;
    // Empty when no entity offered a point here; the dimension end is then set by coordinates
    // alone and gets no association.
    std::optional<Binding> bind;
};

// The id is -1 because the binding holds the entity itself. finalize_assoc swaps that for a
// numeric id once the entity has one.
DPt bound(const EntityPtr& e, std::string ref, Pt p) { return {p, Binding(-1, std::move(ref), e)}; }

bool ref_kind(SnapKind k) { return k == SnapKind::End || k == SnapKind::Qua || k == SnapKind::Cen || k == SnapKind::Mid; }

double on_axis(Pt p, int axis) { return axis == 0 ? p.x : p.y; }

// Returns an all-zero box for an empty list, which looks like a real box at the origin, so callers
// rule out empty lists first.
Box box_of(const Ents& es) {
    Box b{};
    bool first = true;
    for (const EntityPtr& e : es) {
        const Box eb = e->bbox();
        if (first) b = eb;
        else b = {std::min(b.xmin, eb.xmin), std::min(b.ymin, eb.ymin), std::max(b.xmax, eb.xmax),
                  std::max(b.ymax, eb.ymax)};
        first = false;
    }
    return b;
}

// A bindable point of es on the line where the axis coordinate equals v.
DPt ref_at(const Ents& es, int axis, double v, bool prefer_low = true) {
    // First pass: among the snap points within EPS of the line, take the one lowest on the other
    // axis, or highest when prefer_low is false. The score is negated for the second case so that
    // one comparison serves both, and a tie keeps the earlier entity.
    std::optional<DPt> best;
    double best_score = 0.0;
    for (const EntityPtr& e : es) {
        const Box b = e->bbox();
        const double lo = axis == 0 ? b.xmin : b.ymin, hi = axis == 0 ? b.xmax : b.ymax;
        // Entities whose box does not reach the line cannot hold a point on it, so their snap
        // points are not listed at all.
        if (v < lo - EPS || v > hi + EPS) continue;
        for (const SnapRef& r : e->snap_refs()) {
            if (r.ref.empty() || !ref_kind(r.kind) || std::abs(on_axis(r.p, axis) - v) > EPS) continue;
            const double other = on_axis(r.p, 1 - axis);
            const double score = prefer_low ? other : -other;
            if (!best || score < best_score) {
                best = bound(e, r.ref, r.p);
                best_score = score;
            }
        }
    }
    if (best) return *best;
    // Second pass, for shapes that touch the line without a snap point there: bind to a corner of
    // the entity's box. For axis 0 with v at xmin and prefer_low the reference is "bb:l,b"; for
    // axis 1 with v at ymax it is "bb:l,t".
    for (const EntityPtr& e : es) {
        const Box b = e->bbox();
        const double lo = axis == 0 ? b.xmin : b.ymin, hi = axis == 0 ? b.xmax : b.ymax;
        // When both box edges match, as for an entity with no extent along the axis, the low edge
        // wins.
        const bool at_lo = std::abs(lo - v) <= EPS;
        if (!at_lo && std::abs(hi - v) > EPS) continue;
        std::string ref = "bb:";
        if (axis == 0) {
            ref += at_lo ? 'l' : 'r';
            ref += ',';
            ref += prefer_low ? 'b' : 't';
        } else {
            ref += prefer_low ? 'l' : 'r';
            ref += ',';
            ref += at_lo ? 'b' : 't';
        }
        const std::optional<Pt> p = e->ref_point(ref);
        return bound(e, ref, p ? *p : Pt{});
    }
    // Nothing can be bound, so the point is on the line but its other coordinate is merely 0.
    // Callers that need a meaningful position must test bind, as the slot stations do.
    return {axis == 0 ? Pt{v, 0.0} : Pt{0.0, v}, std::nullopt};
}

// One coordinate along an axis that deserves a dimension. The key says what stands there: "e" for
// a plain edge, "c…" for a circle of a given radius, "s…" for a slot of a given box size. Equal
// keys are what lets find_runs recognise a row of like features.
struct Station {
    double v = 0.0;
    DPt pt;
    std::string key;
};

// Three parallel lists: index i means the same station in each. The values ascend and neighbours
// are more than MERGE apart; Run stores indexes into these lists, so they must not be reordered
// after merging.
struct Merged {
    std::vector<double> v;
    std::vector<DPt> pts;
    std::vector<std::set<std::string>> keys;
};

// Sorts the stations and joins those that nearly coincide. The sort is stable, so of several
// stations at one coordinate the one collected first supplies the point, unless only a later one
// is bound.
Merged merge_stations(std::vector<Station> st, double lo, double hi) {
    std::stable_sort(st.begin(), st.end(), [](const Station& a, const Station& b) { return a.v < b.v; });
    Merged m;
    for (Station& s : st) {
        // Stations at the ends of the part are dropped, since the overall dimension already covers
        // them and they would give dimensions of about zero length.
        if (s.v <= lo + MERGE || s.v >= hi - MERGE) continue;
        if (!m.v.empty() && s.v - m.v.back() <= MERGE) {
            // A bound point replaces an unbound one, coordinate included, so that the value and
            // the point it belongs to stay in step.
            if (!m.pts.back().bind && s.pt.bind) {
                m.v.back() = s.v;
                m.pts.back() = s.pt;
            }
            // The keys add up: a hole in line with a rib edge carries both "c…" and "e". axis_rows
            // relies on this to keep such a station out of the set-aside ones.
            m.keys.back().insert(s.key);
            continue;
        }
        m.v.push_back(s.v);
        m.pts.push_back(s.pt);
        m.keys.push_back({s.key});
    }
    return m;
}

// Both indexes are inclusive positions in Merged. Stations of other kinds may lie between them, so
// last - first is not the number of pitches.
struct Run {
    std::size_t first = 0;
    std::size_t last = 0;
    double pitch = 0.0;
    std::string key;
};

// Finds rows of like features at equal pitch. Each kind is scanned by itself, then overlapping
// candidates are settled in favour of the one with more pitches, and the survivors are returned in
// order of position.
std::vector<Run> find_runs(const Merged& m) {
    std::set<std::string> kinds;  // sorted: the order of examination is fixed
    for (const auto& ks : m.keys)
        for (const std::string& k : ks)
            if (k != "e") kinds.insert(k);
    std::vector<std::pair<std::size_t, Run>> found;
    for (const std::string& kind : kinds) {
        std::vector<std::size_t> idx;
        for (std::size_t i = 0; i < m.keys.size(); ++i)
            if (m.keys[i].count(kind)) idx.push_back(i);
        std::size_t i = 0;
        while (idx.size() >= 3 && i + 2 < idx.size()) {
            // The first gap sets the pitch, and each later gap is compared with it rather than
            // with its neighbour, so small differences cannot creep along the row. Stations at 10,
            // 30, 50 and 70 give d = 20 and carry j to the fourth member.
            const double d = m.v[idx[i + 1]] - m.v[idx[i]];
            std::size_t j = i + 1;
            while (j + 1 < idx.size() && std::abs((m.v[idx[j + 1]] - m.v[idx[j]]) - d) <= PITCH_TOL) ++j;
            // j - i + 1 counts members, not gaps. The test on d keeps the pitch above zero, which
            // axis_rows needs because it divides by it.
            if (j - i + 1 >= static_cast<std::size_t>(MIN_RUN) && d > MERGE) {
                found.push_back({j - i, Run{idx[i], idx[j], d, kind}});
                // Scanning resumes at the last member, so the next candidate may share that
                // station; the clash test below then keeps just one of the two.
                i = j;
            } else {
                ++i;
            }
        }
    }
    // Longest first, because the loop below accepts greedily. The stable sort leaves equal lengths
    // in order of kind and position, which keeps the result repeatable.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Run> acc;
    for (const auto& item : found) {
        const Run& r = item.second;
        // Ranges are closed, so sharing a single station is already a clash, even between runs of
        // different kinds.
        const bool clash = std::any_of(acc.begin(), acc.end(),
                                       [&](const Run& o) { return r.first <= o.last && o.first <= r.last; });
        if (!clash) acc.push_back(r);
    }
    std::sort(acc.begin(), acc.end(), [](const Run& a, const Run& b) {
        return std::tie(a.first, a.last, a.pitch, a.key) < std::tie(b.first, b.last, b.pitch, b.key);
    });
    return acc;
}

// What the row builders share for one part. The Placer is borrowed from auto_dimension and
// collects the placed dimensions, so a Ctx must not outlive that call.
struct Ctx {
    std::shared_ptr<dimstyle::DimStyle> st;
    double k = 1.0;
    Box bb;
    Placer* pl = nullptr;

    std::string fv(double v) const { return dimstyle::fmt_value(v, st->decimals, st->comma, false); }

    // Builds one dimension in a numbered row outside the part: below the box for axis 0, left of
    // it for axis 1. Row 2 lies (ROW0 + 2 · ROW_STEP) · k from the edge. Style and scale are
    // attached at once because the overlap and conflict tests measure the dimension before
    // auto_dimension finishes.
    DimPtr linear(const DPt& a, const DPt& b, int axis, int row, std::string text = "<>") const {
        auto d = std::make_shared<Dimension>(DimKind::Linear);
        d->p1 = a.p;
        d->p2 = b.p;
        d->text = std::move(text);
        const double off = (ROW0 + ROW_STEP * row) * k;
        if (axis == 0) {
            d->angle = 0.0;
            d->loc = {(a.p.x + b.p.x) / 2.0, bb.ymin - off};
        } else {
            d->angle = 90.0;
            d->loc = {bb.xmin - off, (a.p.y + b.p.y) / 2.0};
        }
        if (a.bind) d->assoc.set("p1", *a.bind);
        if (b.bind) d->assoc.set("p2", *b.bind);
        d->attach(st, k);
        return d;
    }
};

// Empty dims with rows 0 means there were no stations or no acceptable layout. A value above 1
// comes only from the baseline layout, and axis_rows reads it that way.
struct Block {
    std::vector<DimPtr> dims;
    int rows = 0;
};

// Tries a chain in one row first, then a baseline layout with one row per station, all measured
// from L. If neither fits it returns an empty block, which tells axis_rows to look for runs.
Block station_block(const Ctx& c, const std::vector<DPt>& s, int axis, int r0, const DPt& L, const DPt& H) {
    Block b;
    if (s.empty() || s.size() > static_cast<std::size_t>(MAX_CHAIN)) return b;
    std::vector<DimPtr> chain;
    chain.push_back(c.linear(L, s[0], axis, r0));
    // The closing piece to H is added from two stations up. Stations 20 and 50 on a length of 100
    // give 20, 30 and 50; a single station at 20 gives just 20, the rest following from the
    // overall dimension.
    if (s.size() >= 2) {
        for (std::size_t i = 0; i + 1 < s.size(); ++i) chain.push_back(c.linear(s[i], s[i + 1], axis, r0));
        chain.push_back(c.linear(s.back(), H, axis, r0));
    }
    std::vector<const Dimension*> view;
    for (const DimPtr& d : chain) view.push_back(d.get());
    // The chain is accepted only if its texts do not overlap one another.
    if (!c.pl->text_overlaps(view)) return {chain, 1};
    if (s.size() <= static_cast<std::size_t>(MAX_BASE)) {
        for (std::size_t i = 0; i < s.size(); ++i)
            b.dims.push_back(c.linear(L, s[i], axis, r0 + static_cast<int>(i)));
        b.rows = static_cast<int>(s.size());
    }
    return b;
}

// Lays out all rows of one axis and registers them with the Placer. Stations go in directly if
// station_block can take them; otherwise equal-pitch runs are pulled out and the rest is tried
// again. The overall dimension comes last, in the outermost row.
std::vector<DimPtr> axis_rows(const Ctx& c, const Merged& m, int axis, const Ents& outline) {
    const double lo = axis == 0 ? c.bb.xmin : c.bb.ymin, hi = axis == 0 ? c.bb.xmax : c.bb.ymax;
    const DPt L = ref_at(outline, axis, lo), H = ref_at(outline, axis, hi);
    Block blk = station_block(c, m.pts, axis, 0, L, H);
    std::vector<DimPtr> dims = blk.dims;
    int rows = blk.rows;
    bool baseline = blk.rows > 1;
    if (dims.empty() && !m.pts.empty()) {
        const std::vector<Run> runs = find_runs(m);
        if (!runs.empty()) {
            std::vector<DPt> rest;
            for (std::size_t i = 0; i < m.pts.size(); ++i) {
                // A station is set aside only if the run's own key is its sole key. One that is
                // also an edge, or another feature, still needs its own dimension and stays in
                // rest.
                bool aside = false;
                for (const Run& r : runs)
                    if (i >= r.first && i <= r.last && m.keys[i].size() == 1 && m.keys[i].count(r.key)) aside = true;
                if (!aside) rest.push_back(m.pts[i]);
            }
            blk = station_block(c, rest, axis, 0, L, H);
            dims = blk.dims;
            rows = blk.rows;
            baseline = blk.rows > 1;
            // Each run takes one row: a dimension from L that locates its first feature, then one
            // that spans the run.
            for (const Run& r : runs) {
                const double span = m.v[r.last] - m.v[r.first];
                // The number of pitches, not of features: four holes at 10, 30, 50 and 70 span 60,
                // and 60 / 20 gives 3×. Rounding absorbs the deviation allowed by PITCH_TOL.
                const long long n = std::llround(span / r.pitch);
                dims.push_back(c.linear(L, m.pts[r.first], axis, rows));
                dims.push_back(c.linear(m.pts[r.first], m.pts[r.last], axis, rows,
                                        num::int_text(n) + "× " + c.fv(r.pitch) + " (=<>)"));
                ++rows;
            }
        }
    }
    // rows is the count of rows used, hence the index of the next free one; with no stations the
    // overall dimension sits in row 0.
    dims.push_back(c.linear(L, H, axis, rows));
    // The order matters because the first side wins a tie. The baseline layout reverses it.
    const std::vector<int> sides = baseline ? std::vector<int>{-1, 0} : std::vector<int>{0, -1};
    for (std::size_t i = 0; i < dims.size(); ++i) {
        Dimension& d = *dims[i];
        // Lines of all sibling dimensions count as obstacles, including those not yet handed to
        // the Placer, which knows only the ones already settled.
        std::vector<GeomS> extra;
        for (std::size_t j = 0; j < dims.size(); ++j)
            if (j != i)
                for (GeomS& g : Placer::line_geoms(*dims[j])) extra.push_back(std::move(g));
        int best_side = sides[0];
        std::optional<autoplace::Score> best;
        for (int side : sides) {
            d.tside = side;
            // The side has just changed, so the dimension must be invalidated before its conflicts
            // are measured.
            d.invalidate();
            const autoplace::Score s = c.pl->conflicts(d, extra);
            if (!best || s < *best) {
                best = s;
                best_side = side;
            }
            if (s == autoplace::Score{}) break;
        }
        d.tside = best_side;
        d.invalidate();
        // Registered only after its side is final; later rows, the other axis and the callouts are
        // then placed around it.
        c.pl->add(d);
    }
    return dims;
}

// An arc member of the outline: one bulge segment of a polyline or one Arc.
struct ArcMember {
    EntityPtr e;
    // Name of the binding that gives the arc: "a3" for segment 3 of a polyline, "circle" for an
    // Arc.
    std::string cref;
    Pt center;
    // Leader directions in degrees: the middle of the arc, then its quarter and three-quarter
    // points, so each leader meets the arc itself.
    double dirs[3] = {0, 0, 0};
    Pt mid;
    std::string mref;
    double r = 0.0;
};

double deg(double rad) { return rad * 180.0 / std::numbers::pi; }

// The angle is in degrees, unlike the radians that bulge_arc returns.
Pt polar(Pt c, double a_deg, double dist) {
    const double t = a_deg * std::numbers::pi / 180.0;
    return {c.x + std::cos(t) * dist, c.y + std::sin(t) * dist};
}

double round_to(double v, int places) { return num::round_half_up(v, places); }

// A single feature gets no prefix; four give "4× ".
std::string prefix_of(std::size_t n) { return n > 1 ? num::int_text(static_cast<long long>(n)) + "× " : ""; }

// Leader lengths from short to long, scaled by k like the row distances.
std::vector<double> leader_dists(double k) {
    std::vector<double> out;
    for (double f : {1.0, 1.6, 2.4, 3.5, 5.0}) out.push_back(LEADER * k * f);
    return out;
}

}  // namespace

// Gathers stations from holes, ribs and voids, lays out the horizontal rows, then the vertical
// ones, and finally the feature callouts. One Placer runs through all these steps, so each step
// avoids what the earlier ones placed. The result is empty for a part without a body or without
// any existing outline entity.
std::vector<DimPtr> auto_dimension(const Getter& get, const analysis::Part& part, double k, Pt offset,
                                   std::shared_ptr<dimstyle::DimStyle> style) {
    if (!part.has_body()) return {};
    if (!style) style = std::make_shared<dimstyle::DimStyle>();
    // Ids for which get returns nothing are skipped, so a list can be shorter than its ids or
    // empty.
    auto ents_of = [&](const std::vector<int>& ids) {
        Ents out;
        for (int id : ids)
            if (EntityPtr e = get(id)) out.push_back(std::move(e));
        return out;
    };
    const Ents body = ents_of(part.body);
    Ents outline = body;
    std::vector<Ents> ribs;
    for (const auto& sub : part.subs) {
        ribs.push_back(ents_of(sub));
        outline.insert(outline.end(), ribs.back().begin(), ribs.back().end());
    }
    if (outline.empty()) return {};
    Ents all = outline, feature_ents;
    std::vector<Ents> holes;
    for (const analysis::Hole& hole : part.holes) {
        // One entry is pushed per hole, even an empty one, because the station loop pairs holes[i]
        // with part.holes[i].
        holes.push_back(ents_of(hole.ents));
        all.insert(all.end(), holes.back().begin(), holes.back().end());
        if (hole.kind == analysis::HoleKind::Circle || hole.kind == analysis::HoleKind::Slot)
            feature_ents.insert(feature_ents.end(), holes.back().begin(), holes.back().end());
    }
    const Ents extra = ents_of(part.extra);
    all.insert(all.end(), extra.begin(), extra.end());
    // Taken from the outline alone, ribs included; the extra entities count as obstacles but do
    // not push the rows outwards.
    const Box bb = box_of(outline);

    std::vector<Station> sx, sy;
    auto edges = [&](const Ents& es) {
        if (es.empty()) return;
        const Box b = box_of(es);
        sx.push_back({b.xmin, ref_at(es, 0, b.xmin), "e"});
        sx.push_back({b.xmax, ref_at(es, 0, b.xmax), "e"});
        sy.push_back({b.ymin, ref_at(es, 1, b.ymin), "e"});
        sy.push_back({b.ymax, ref_at(es, 1, b.ymax), "e"});
    };
    std::vector<std::shared_ptr<Circle>> circles;
    struct Slot {
        Ents es;
        Box b;
    };
    std::vector<Slot> slots;
    for (std::size_t i = 0; i < part.holes.size(); ++i) {
        const Ents& es = holes[i];
        const analysis::HoleKind kind = part.holes[i].kind;
        // Only a hole made of exactly one Circle entity is dimensioned by its centre. Other
        // circular holes fall through to the last branch and give the edges of their box.
        if (kind == analysis::HoleKind::Circle && es.size() == 1 && es[0]->kind() == Kind::Circle) {
            auto c = std::static_pointer_cast<Circle>(es[0]);
            // The radius is rounded to three decimals, so 5.0004 and 5 share the key "c5.000" and
            // can form one run.
            const std::string key = "c" + num::fixed(round_to(c->radius, 3), 3);
            const DPt p = bound(c, "c", c->center);
            sx.push_back({c->center.x, p, key});
            sy.push_back({c->center.y, p, key});
            circles.push_back(c);
        } else if (kind == analysis::HoleKind::Slot && !es.empty()) {
            const Box b = box_of(es);
            const double cx = (b.xmin + b.xmax) / 2.0, cy = (b.ymin + b.ymax) / 2.0;
            slots.push_back({es, b});
            const std::string key = "s" + num::fixed(round_to(b.xmax - b.xmin, 2), 2) + "," +
                                    num::fixed(round_to(b.ymax - b.ymin, 2), 2);
            // A slot drawn as one entity binds to its box centre. A slot made of several has no
            // common centre reference, so each axis looks for a member point on the centre line
            // and falls back to the unbound centre.
            if (es.size() == 1) {
                const DPt p = bound(es[0], "bb:c,c", {cx, cy});
                sx.push_back({cx, p, key});
                sy.push_back({cy, p, key});
            } else {
                const DPt rx = ref_at(es, 0, cx), ry = ref_at(es, 1, cy);
                sx.push_back({cx, rx.bind ? rx : DPt{{cx, cy}, std::nullopt}, key});
                sy.push_back({cy, ry.bind ? ry : DPt{{cx, cy}, std::nullopt}, key});
            }
        } else {
            edges(es);
        }
    }
    for (const Ents& rib : ribs) edges(rib);
    for (const Box& v : part.voids) {
        // The void boxes are shifted by offset before they are matched against the body's
        // entities.
        const Box s{v.xmin + offset.x, v.ymin + offset.y, v.xmax + offset.x, v.ymax + offset.y};
        sx.push_back({s.xmin, ref_at(body, 0, s.xmin), "e"});
        sx.push_back({s.xmax, ref_at(body, 0, s.xmax), "e"});
        sy.push_back({s.ymin, ref_at(body, 1, s.ymin), "e"});
        sy.push_back({s.ymax, ref_at(body, 1, s.ymax), "e"});
    }

    auto raw = [](const Ents& es) {
        std::vector<const Entity*> out;
        for (const EntityPtr& e : es) out.push_back(e.get());
        return out;
    };
    // The Placer gets plain pointers; the shared pointers in all and feature_ents keep those
    // entities alive until the function returns.
    Placer pl(raw(all), style, k, raw(feature_ents));
    Ctx c{style, k, bb, &pl};

    std::vector<DimPtr> result = axis_rows(c, merge_stations(sx, bb.xmin, bb.xmax), 0, outline);
    for (DimPtr& d : axis_rows(c, merge_stations(sy, bb.ymin, bb.ymax), 1, outline)) result.push_back(std::move(d));

    std::vector<Callout> callouts;
    const std::vector<double> lds = leader_dists(k);

    // Circular holes: groups by descending radius.
    std::map<double, std::vector<std::shared_ptr<Circle>>, std::greater<>> cgroups;
    // Grouping by the rounded radius matches the station keys, and the ordered map fixes the order
    // of the callouts.
    for (const auto& ci : circles) cgroups[round_to(ci->radius, 3)].push_back(ci);
    for (auto& [r3, members] : cgroups) {
        // Largest x + y first, so the upper right circles lead the list that is sampled.
        std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
            return a->center.x + a->center.y > b->center.x + b->center.y;
        });
        const auto reps = autoplace::sample(members);
        const std::string prefix = prefix_of(members.size());
        Callout co;
        for (double ld : lds)
            for (const auto& rep : reps)
                for (double a : {45.0, 135.0, -45.0, -135.0, 0.0, 180.0, 90.0, -90.0}) {
                    auto d = std::make_shared<Dimension>(DimKind::Diameter);
                    d->p1 = rep->center;
                    d->radius = rep->radius;
                    // The distance counts from the centre, so the radius is added to put the text
                    // ld outside the circle.
                    d->loc = polar(rep->center, a, rep->radius + ld);
                    d->text = prefix + "<>";
                    d->assoc.set("circle", Binding(-1, "circle", rep));
                    co.cands.push_back(d);
                }
        const std::optional<Pt> q0 = reps[0]->ref_point("q0");
        // Without a "q0" reference the tip is the circle's point at angle 0, its rightmost one.
        co.tip = q0 ? *q0 : Pt{reps[0]->center.x + reps[0]->radius, reps[0]->center.y};
        co.bind = Binding(-1, "q0", reps[0]);
        // Here the value is written out, while the candidates keep "<>": four circles of radius 5
        // give "4× Ø10".
        co.text = prefix + "Ø" + c.fv(2.0 * reps[0]->radius);
        callouts.push_back(std::move(co));
    }

    // Arcs of the outline: groups by ascending radius.
    std::map<double, std::vector<ArcMember>> agroups;
    for (const EntityPtr& e : outline) {
        if (e->kind() == Kind::Polyline) {
            const auto& pl_e = static_cast<const Polyline&>(*e);
            const std::vector<Segment> segs = pl_e.segments();
            for (std::size_t i = 0; i < segs.size(); ++i) {
                const Segment& s = segs[i];
                // Straight and zero-length segments have no arc to compute. They still advance i,
                // so "a" and "m" references keep the segment's own index.
                if (std::abs(s.bulge) <= 1e-9 || geom::dist(s.p1, s.p2) <= 1e-9) continue;
                const geom::BulgeArc ba = geom::bulge_arc(s.p1, s.p2, s.bulge);
                ArcMember m;
                m.e = e;
                m.cref = "a" + num::int_text(static_cast<long long>(i));
                m.center = {ba.cx, ba.cy};
                m.r = ba.r;
                const double st = deg(ba.start), sw = deg(ba.sweep);
                m.dirs[0] = st + 0.5 * sw;
                m.dirs[1] = st + 0.25 * sw;
                m.dirs[2] = st + 0.75 * sw;
                m.mref = "m" + num::int_text(static_cast<long long>(i));
                const std::optional<Pt> mp = e->ref_point(m.mref);
                m.mid = mp ? *mp : polar(m.center, m.dirs[0], m.r);
                agroups[round_to(m.r, 3)].push_back(m);
            }
        } else if (e->kind() == Kind::Arc) {
            const auto& a = static_cast<const Arc&>(*e);
            // Brings the sweep into one positive turn: from 350 to 10 gives -340, which becomes
            // 20, with the middle at 360. Equal angles give 0 and are read as a full circle.
            double sw = num::fmod_floor(a.end - a.start, 360.0);
            if (sw <= 0.0) sw = 360.0;
            ArcMember m;
            m.e = e;
            m.cref = "circle";
            m.center = a.center;
            m.r = a.radius;
            m.dirs[0] = a.start + 0.5 * sw;
            m.dirs[1] = a.start + 0.25 * sw;
            m.dirs[2] = a.start + 0.75 * sw;
            m.mref = "mid";
            const std::optional<Pt> mp = e->ref_point("mid");
            m.mid = mp ? *mp : polar(m.center, m.dirs[0], m.r);
            agroups[round_to(m.r, 3)].push_back(m);
        }
    }
    for (auto& [r3, members] : agroups) {
        std::stable_sort(members.begin(), members.end(), [](const ArcMember& a, const ArcMember& b) {
            return a.mid.x + a.mid.y > b.mid.x + b.mid.y;
        });
        const auto reps = autoplace::sample(members);
        const std::string prefix = prefix_of(members.size());
        Callout co;
        for (double ld : lds)
            for (const ArcMember& rep : reps)
                for (double a : rep.dirs) {
                    auto d = std::make_shared<Dimension>(DimKind::Radius);
                    d->p1 = rep.center;
                    // The group's rounded radius is used, so the dimension and the callout text
                    // show the same number for all members.
                    d->radius = r3;
                    d->loc = polar(rep.center, a, r3 + ld);
                    d->text = prefix + "<>";
                    d->assoc.set("circle", Binding(-1, rep.cref, rep.e));
                    co.cands.push_back(d);
                }
        co.tip = reps[0].mid;
        co.bind = Binding(-1, reps[0].mref, reps[0].e);
        co.text = prefix + "R" + c.fv(r3);
        callouts.push_back(std::move(co));
    }

    // Slots: groups of equal box size in order of first appearance.
    std::vector<std::pair<std::pair<double, double>, std::vector<Slot>>> sgroups;
    for (const Slot& s : slots) {
        // Width and height are kept apart, so an 8 × 20 slot and a 20 × 8 slot form different
        // groups and each group has one orientation.
        const std::pair<double, double> key{round_to(s.b.xmax - s.b.xmin, 2), round_to(s.b.ymax - s.b.ymin, 2)};
        auto it = std::find_if(sgroups.begin(), sgroups.end(), [&](const auto& g) { return g.first == key; });
        if (it == sgroups.end()) sgroups.push_back({key, {s}});
        else it->second.push_back(s);
    }
    const double g = FEAT_GAP * k;
    for (auto& [wh, members] : sgroups) {
        const auto [w, hgt] = wh;
        std::stable_sort(members.begin(), members.end(), [](const Slot& a, const Slot& b) {
            if (a.b.ymax != b.b.ymax) return a.b.ymax > b.b.ymax;
            return a.b.xmax > b.b.xmax;
        });
        const auto reps = autoplace::sample(members);
        const std::string prefix = prefix_of(members.size());
        // The dimension measures across the slot's shorter side and the longer one goes into the
        // text: both 8 × 20 and 20 × 8 measure 8 and read "<>×20". A square box counts as upright.
        const bool upright = hgt >= w;
        Callout co;
        const std::string text = prefix + "<>×" + c.fv(upright ? hgt : w);
        for (double m : {1.0, 2.0, 3.0, 4.0, 6.0, 8.0})
            for (const Slot& rep : reps) {
                const Box& B = rep.b;
                // prefer_low is false here, so the ends bind to the topmost points of an upright
                // slot or the rightmost points of a lying one, near the first of the two positions
                // tried.
                const DPt a = upright ? ref_at(rep.es, 0, B.xmin, false) : ref_at(rep.es, 1, B.ymin, false);
                const DPt b = upright ? ref_at(rep.es, 0, B.xmax, false) : ref_at(rep.es, 1, B.ymax, false);
                const Pt locs[2] = {
                    upright ? Pt{(B.xmin + B.xmax) / 2.0, B.ymax + g * m} : Pt{B.xmax + g * m, (B.ymin + B.ymax) / 2.0},
                    upright ? Pt{(B.xmin + B.xmax) / 2.0, B.ymin - g * m} : Pt{B.xmin - g * m, (B.ymin + B.ymax) / 2.0}};
                for (const Pt& loc : locs) {
                    auto d = std::make_shared<Dimension>(DimKind::Linear);
                    d->p1 = a.p;
                    d->p2 = b.p;
                    d->angle = upright ? 0.0 : 90.0;
                    d->loc = loc;
                    d->text = text;
                    if (a.bind) d->assoc.set("p1", *a.bind);
                    if (b.bind) d->assoc.set("p2", *b.bind);
                    co.cands.push_back(d);
                }
            }
        // The slot tip: the rightmost (then highest) characteristic point.
        const Slot& first = reps[0];
        std::optional<DPt> tip;
        for (const EntityPtr& e : first.es)
            for (const SnapRef& r : e->snap_refs()) {
                // Centre points are left out, as the tip has to touch the slot and not its middle.
                if (r.ref.empty() || !(r.kind == SnapKind::Mid || r.kind == SnapKind::End || r.kind == SnapKind::Qua))
                    continue;
                if (!tip || r.p.x > tip->p.x || (r.p.x == tip->p.x && r.p.y > tip->p.y)) tip = bound(e, r.ref, r.p);
            }
        // With no usable snap point the tip is the top middle of the box, without a binding.
        if (!tip) tip = DPt{{(first.b.xmin + first.b.xmax) / 2.0, first.b.ymax}, std::nullopt};
        co.tip = tip->p;
        co.bind = tip->bind;
        co.text = prefix + "fasolka " + c.fv(std::min(w, hgt)) + "×" + c.fv(std::max(w, hgt));
        callouts.push_back(std::move(co));
    }

    // Callouts come after both sets of rows, since the Placer must already hold those to keep
    // clear of them.
    for (DimPtr& d : autoplace::place_features(pl, callouts, bb)) result.push_back(std::move(d));
    // Feature candidates were built without a style; attaching here covers them as well as the
    // rows.
    for (DimPtr& d : result) d->attach(style, k);
    return result;
}

// Turns entity-pointer bindings into id bindings. It has to run after the measured entities have
// received their ids, because a binding whose target still has no positive id is dropped and that
// dimension point is no longer associated.
void finalize_assoc(const std::vector<DimPtr>& dims) {
    for (const DimPtr& d : dims) {
        std::vector<std::pair<std::string, Binding>> items(d->assoc.begin(), d->assoc.end());
        AssocMap out;
        for (auto& [key, b] : items) {
            // A binding without a target pointer is already in its final form, so a second call
            // changes nothing.
            if (!b.target) {
                out.set(key, b);
                continue;
            }
            if (b.target->id > 0) out.set(key, Binding(b.target->id, b.ref));
        }
        // Dimensions whose bindings did not change are left alone and need no invalidation.
        if (!(out == d->assoc)) {
            d->assoc = std::move(out);
            d->invalidate();
        }
    }
}

}  // namespace vm::autodim
