// Duplicate and overlap removal (core/analysis/overkill.h).
#include "core/analysis/overkill.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/analysis/line_intervals.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/modify/entity_segs.h"

namespace vm::analysis {

namespace {

using Json = nlohmann::ordered_json;
constexpr double PI = std::numbers::pi;

// v on the TOL grid, halves to even (the default rounding mode); adding
// zero makes -0 the same key as 0.
double q(double v) { return std::nearbyint(v / TOL) + 0.0; }
double qb(double bulge) { return std::nearbyint(bulge * 1e6) + 0.0; }

void put(std::string& key, double v) {
    // The comma keeps neighbouring numbers apart: without it 1, 23 and 12, 3 would give the same
    // key.
    key += ',';
    key += num::shortest(v);
}
void put_q(std::string& key, Pt p) {
    put(key, q(p.x));
    put(key, q(p.y));
}

double sweep_deg(double a0, double a1) { return geom::arc_sweep(a0, a1); }

bool zero_length(const Entity& e) {
    // Sizes are measured along the drawn shape, so an arc of large radius with a tiny sweep counts
    // as empty too. A circle goes by its diameter, hence TOL / 2. Comparisons with NaN are false,
    // so a damaged line is not taken for an empty one, and kinds without a case are kept.
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            return geom::dist(l.p1, l.p2) <= TOL;
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            return a.radius <= TOL || sweep_deg(a.start, a.end) * PI / 180.0 * a.radius <= TOL;
        }
        case Kind::Circle:
            return static_cast<const Circle&>(e).radius <= TOL / 2;
        case Kind::Polyline: {
            const auto& p = static_cast<const Polyline&>(e);
            return p.vertices.size() < 2 || p.length() <= TOL;
        }
        default:
            return false;
    }
}

// ---- duplicate keys -------------------------------------------------------

using QVertex = std::array<double, 3>;
using QSeq = std::vector<QVertex>;

// Every rotation of seq starting at a vertex at the smallest position.
void rotations(const QSeq& seq, std::optional<QSeq>& best) {
    if (seq.empty()) return;
    // The smallest rotation can only start at the smallest position, so just those vertices are
    // tried. Several may qualify when a polyline passes through the same point twice, and then the
    // whole sequences decide.
    std::pair<double, double> low{seq[0][0], seq[0][1]};
    for (const QVertex& v : seq) low = std::min(low, std::pair<double, double>{v[0], v[1]});
    for (std::size_t s = 0; s < seq.size(); ++s) {
        if (seq[s][0] != low.first || seq[s][1] != low.second) continue;
        QSeq r;
        r.reserve(seq.size());
        for (std::size_t k = 0; k < seq.size(); ++k) r.push_back(seq[(s + k) % seq.size()]);
        if (!best || r < *best) best = std::move(r);
    }
}

QSeq canonical(const Polyline& p) {
    // Gives the same sequence whichever end a polyline was drawn from. The open arc from (0, 0)
    // with bulge 1 to (10, 0) has the forward run (0, 0, 1), (10, 0, 0) and the reverse run (10,
    // 0, -1), (0, 0, 0). Drawn from the other end the two runs swap, and the smaller is (0, 0, 1),
    // (10, 0, 0) both times. Numbers are shown before scaling to the grid.
    const std::size_t n = p.vertices.size();
    QSeq fwd, rev;
    fwd.reserve(n);
    rev.reserve(n);
    for (const Vertex& v : p.vertices) fwd.push_back({q(v.x), q(v.y), qb(v.bulge)});
    if (n == 0) return fwd;
    // The reverse run: vertex i carries the negated bulge of the vertex
    // before it, which drew the same segment the other way.
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t i = n - 1 - j;
        const Vertex& v = p.vertices[i];
        double b = 0.0;
        if (i > 0) b = -p.vertices[i - 1].bulge;
        else if (p.closed) b = -p.vertices[n - 1].bulge;
        rev.push_back({q(v.x), q(v.y), qb(b)});
    }
    if (!p.closed) {
        // The last vertex of an open polyline starts no segment, so its bulge draws nothing and
        // must not tell two equal shapes apart.
        fwd.back()[2] = 0.0;
        rev.back()[2] = 0.0;
        return std::min(fwd, rev);
    }
    // A closed polyline has no natural first vertex, so its start is chosen by content: a square
    // begun at another corner or run the other way yields the same sequence.
    std::optional<QSeq> best;
    rotations(fwd, best);
    rotations(rev, best);
    return *best;
}

// A state value with floats rounded to 4 decimals and maps as key-sorted pairs.
Json normalised(const Json& j) {
    if (j.is_object()) {
        // ordered_json keeps keys in insertion order, so two equal states written in different
        // orders would dump differently without this sort.
        std::vector<std::pair<std::string, Json>> items;
        for (auto it = j.begin(); it != j.end(); ++it) items.emplace_back(it.key(), normalised(it.value()));
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Json out = Json::array();
        for (auto& [k, v] : items) out.push_back(Json::array({k, std::move(v)}));
        return out;
    }
    if (j.is_array()) {
        Json out = Json::array();
        for (const Json& v : j) out.push_back(normalised(v));
        return out;
    }
    if (j.is_number_float()) return num::round_binary(j.get<double>(), 4);
    return j;
}

// ---- union-find, the root of a set its smallest index -----------------------

struct Sets {
    std::vector<std::size_t> up;
    explicit Sets(std::size_t n) : up(n) { std::iota(up.begin(), up.end(), std::size_t{0}); }
    std::size_t find(std::size_t i) {
        while (up[i] != i) {
            up[i] = up[up[i]];
            i = up[i];
        }
        return i;
    }
    void unite(std::size_t a, std::size_t b) {
        a = find(a);
        b = find(b);
        if (a == b) return;
        // The smaller index becomes the root. Together with the ascending fill in `groups` this
        // puts the smallest member first in each set, which `collinear` relies on to find its base
        // line.
        if (b < a) std::swap(a, b);
        up[b] = a;
    }
    // Members of each set of more than one, sets by their smallest index.
    std::vector<std::vector<std::size_t>> groups() {
        std::vector<std::vector<std::size_t>> by_root(up.size());
        for (std::size_t i = 0; i < up.size(); ++i) by_root[find(i)].push_back(i);
        std::vector<std::vector<std::size_t>> out;
        for (auto& g : by_root)
            if (g.size() > 1) out.push_back(std::move(g));
        return out;
    }
};

// Cell number of a coordinate; NaN (a damaged file) counts as 0, far values are
// clamped, so neither the cast nor the neighbour arithmetic overflows.
std::int64_t grid_cell(double v) {
    return std::isnan(v) ? 0 : static_cast<std::int64_t>(std::clamp(std::floor(v), -1e15, 1e15));
}

template <std::size_t N>
struct KeyHash {
    std::size_t operator()(const std::array<std::int64_t, N>& k) const noexcept {
        std::size_t h = 1469598103934665603ULL;
        for (std::int64_t v : k) h = (h ^ std::hash<std::int64_t>()(v)) * 1099511628211ULL;
        return h;
    }
};

// ---- the passes -------------------------------------------------------------

class Run {
public:
    explicit Run(OverkillResult& r) : r_(r) {}

    void remove(int id, std::string_view stat) {
        if (removed_.insert(id).second) r_.removes.push_back(id);
        ++r_.stats[std::string(stat)];
    }
    bool removed(int id) const { return removed_.count(id) != 0; }

    void collinear(const std::vector<const Entity*>& survivors);
    void same_circle(const std::vector<const Entity*>& survivors);

private:
    OverkillResult& r_;
    std::unordered_set<int> removed_;
};

using intervals::Interval;
using intervals::merged;
using intervals::overlap;

// Distance of p from the infinite line through a and b.
double carrier_dist(Pt p, Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    if (len < geom::EPS) return geom::dist(p, a);
    return std::abs(dx * (p.y - a.y) - dy * (p.x - a.x)) / len;
}

void Run::collinear(const std::vector<const Entity*>& survivors) {
    struct Item {
        Pt a, b;
        const Line* line;  // null for a polyline segment
    };
    std::vector<Item> items;
    for (const Entity* e : survivors)
        if (e->kind() == Kind::Line) {
            const auto& l = static_cast<const Line&>(*e);
            items.push_back({l.p1, l.p2, &l});
        }
    // Polyline segments are not edited in this pass: they only act as fixed cover, so with no line
    // there is nothing to do.
    if (items.empty()) return;
    for (const Entity* e : survivors)
        if (e->kind() == Kind::Polyline)
            for (const Segment& s : static_cast<const Polyline&>(*e).segments())
                if (std::abs(s.bulge) < geom::BULGE_STRAIGHT && geom::dist(s.p1, s.p2) > TOL)
                    items.push_back({s.p1, s.p2, nullptr});
    if (items.size() < 2) return;

    // Candidates by cell of direction and offset, lines and polyline
    // segments apart: two segments are never joined to each other.
    using Key = std::array<std::int64_t, 2>;
    struct Cell {
        std::vector<std::size_t> lines, segs;
    };
    std::unordered_map<Key, Cell, KeyHash<2>> grid;
    std::vector<Key> keys(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        // The direction is folded to half a turn because a line drawn either way has the same
        // carrier. Angles just below PI move to just below 0, beside the nearly equal ones just
        // above it; otherwise two horizontal lines at y = 5 with tiny opposite tilts would get
        // offsets near -5 and 5 and miss each other in the grid.
        double th = num::fmod_floor(std::atan2(it.b.y - it.a.y, it.b.x - it.a.x), PI);
        if (th > PI - ANG_CELL) th -= PI;
        const double off = -std::sin(th) * it.a.x + std::cos(th) * it.a.y;
        keys[i] = {grid_cell(th / ANG_CELL), grid_cell(off / TOL)};
        Cell& c = grid[keys[i]];
        (it.line ? c.lines : c.segs).push_back(i);
    }
    auto on_carrier = [&](const Item& x, const Item& y) {
        // Both ends must lie near the line of the other piece. The walk below asks this in both
        // directions, because a short piece can sit within TOL of a long line while its own
        // direction points well away from that line's far end.
        return carrier_dist(x.a, y.a, y.b) <= TOL && carrier_dist(x.b, y.a, y.b) <= TOL;
    };
    // The sets are the connected parts of "a line and another piece in a
    // neighbouring cell, each on the other's carrier". A walk that takes
    // every piece out of its cell once it is reached tests each piece of a
    // shared carrier once, not once per other piece: thousands of dashes
    // of one line share one cell.
    Sets sets(items.size());
    std::vector<char> reached(items.size(), 0);
    std::vector<std::size_t> todo;
    for (std::size_t s = 0; s < items.size(); ++s) {
        // Walks start at lines only, so segments sharing a carrier with no line among them stay in
        // sets of one and are dropped by `groups`.
        if (!items[s].line || reached[s]) continue;
        reached[s] = 1;
        todo.assign(1, s);
        while (!todo.empty()) {
            const std::size_t i = todo.back();
            todo.pop_back();
            auto take = [&](std::vector<std::size_t>& cands) {
                std::size_t kept = 0;
                for (std::size_t j : cands) {
                    if (reached[j]) continue;
                    if (on_carrier(items[i], items[j]) && on_carrier(items[j], items[i])) {
                        reached[j] = 1;
                        sets.unite(i, j);
                        todo.push_back(j);
                        continue;
                    }
                    cands[kept++] = j;
                }
                cands.resize(kept);
            };
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    const auto found = grid.find({keys[i][0] + dx, keys[i][1] + dy});
                    if (found == grid.end()) continue;
                    take(found->second.lines);
                    // Segments are offered to lines only; a segment that has been reached passes
                    // the walk on to lines in its neighbourhood, so it can link two lines through
                    // it.
                    if (items[i].line) take(found->second.segs);
                }
        }
    }

    for (const std::vector<std::size_t>& set : sets.groups()) {
        // Lines come first in the items, in ascending id: the first member is
        // the set's lowest-id line when it holds one.
        if (!items[set.front()].line) continue;
        // Positions are measured along the base line from its first point. Its length is above
        // TOL, because zero-length lines were taken out before the survivors were made, so the
        // division below holds.
        const Line& base = *items[set.front()].line;
        const Pt o = base.p1;
        const double len = geom::dist(base.p1, base.p2);
        const Pt u{(base.p2.x - o.x) / len, (base.p2.y - o.y) / len};
        auto proj = [&](Pt p) { return (p.x - o.x) * u.x + (p.y - o.y) * u.y; };
        std::vector<std::pair<const Line*, Interval>> lines;
        std::vector<Interval> fixed;
        for (std::size_t i : set) {
            const double s = proj(items[i].a), t = proj(items[i].b);
            const Interval iv{std::min(s, t), std::max(s, t)};
            if (items[i].line) lines.emplace_back(items[i].line, iv);
            else fixed.push_back(iv);
        }
        const std::vector<Interval> cover = merged(fixed);  // disjoint, ascending in both ends
        std::vector<Interval> ivs;
        for (const auto& l : lines) ivs.push_back(l.second);
        const std::vector<std::size_t> hit = intervals::overlapped(ivs, cover, TOL);
        if (hit.empty()) continue;

        // The hit lines' union less the fixed cover.
        std::vector<Interval> spans, hit_ivs;
        for (std::size_t k : hit) spans.push_back(lines[k].second), hit_ivs.push_back(lines[k].second);
        // Example: lines over 0 to 10 and 5 to 15 with a polyline segment over 12 to 20 have the
        // union 0 to 15, of which 0 to 12 is left to hand out.
        const std::vector<Interval> pieces = intervals::uncovered(merged(spans), cover, TOL);
        std::vector<std::optional<Interval>> given;
        std::vector<Interval> extra;
        intervals::assign(hit_ivs, pieces, given, extra);
        int changed = 0;
        for (std::size_t h = 0; h < hit.size(); ++h) {
            const Line& l = *lines[hit[h]].first;
            if (!given[h]) {
                remove(l.id, "linie nakładające się");
                continue;
            }
            Pt p1{o.x + given[h]->a * u.x, o.y + given[h]->a * u.y};
            Pt p2{o.x + given[h]->b * u.x, o.y + given[h]->b * u.y};
            // Pieces run along the base line, but the entity keeps its own drawing direction: a
            // line from 8 to 2 given the piece 2 to 8 has its new start nearest its old end, so
            // the ends are swapped.
            if (geom::dist(p1, l.p2) < geom::dist(p1, l.p1)) std::swap(p1, p2);
            if (geom::dist(p1, l.p1) <= 1e-9 && geom::dist(p2, l.p2) <= 1e-9) continue;
            EntityPtr st = l.state();
            auto& nl = static_cast<Line&>(*st);
            nl.p1 = p1;
            nl.p2 = p2;
            r_.changes.emplace_back(l.id, std::move(st));
            ++changed;
        }
        const Line& first_hit = *lines[hit.front()].first;
        // Pieces left once the hit lines have been served become new lines. A line over 0 to 20
        // with a segment over 8 to 12 leaves 0 to 8 and 12 to 20, one more than there are lines;
        // the extra one takes the attributes of the first hit line.
        for (const Interval& piece : extra) {
            auto nl = make<Line>(Pt{o.x + piece.a * u.x, o.y + piece.a * u.y}, Pt{o.x + piece.b * u.x, o.y + piece.b * u.y});
            modify::apply_attrs(*nl, modify::attrs(first_hit));
            r_.adds.push_back(nl);
        }
        if (changed) r_.stats["linie nakładające się"] += changed;
    }
}

void Run::same_circle(const std::vector<const Entity*>& survivors) {
    struct Item {
        Pt c;
        double r;
        const Entity* e;
    };
    std::vector<Item> items;
    bool any_arc = false;
    for (const Entity* e : survivors)
        if (e->kind() == Kind::Circle && !removed(e->id)) {
            const auto& c = static_cast<const Circle&>(*e);
            items.push_back({c.center, c.radius, e});
        }
    for (const Entity* e : survivors)
        if (e->kind() == Kind::Arc && !removed(e->id)) {
            const auto& a = static_cast<const Arc&>(*e);
            items.push_back({a.center, a.radius, e});
            any_arc = true;
        }
    if (!any_arc || items.size() < 2) return;

    using Key = std::array<std::int64_t, 3>;
    auto key = [](const Item& it) -> Key {
        auto k = [](double v) {
            // NaN goes to cell 0 and far values are clamped before the cast, which would be
            // undefined for them; the limit also leaves room for the neighbour search to add 1.
            const double c = q(v);
            return std::isnan(c) ? std::int64_t{0} : static_cast<std::int64_t>(std::clamp(c, -1e15, 1e15));
        };
        return {k(it.c.x), k(it.c.y), k(it.r)};
    };
    std::unordered_map<Key, std::vector<std::size_t>, KeyHash<3>> grid;
    for (std::size_t i = 0; i < items.size(); ++i) grid[key(items[i])].push_back(i);
    Sets sets(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Key k = key(items[i]);
        // The grid only narrows the candidates: values within TOL may round to neighbouring cells,
        // hence 27 lookups, and the real distances decide below.
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dr = -1; dr <= 1; ++dr) {
                    const auto found = grid.find({k[0] + dx, k[1] + dy, k[2] + dr});
                    if (found == grid.end()) continue;
                    for (std::size_t j : found->second)
                        if (j != i && geom::dist(items[i].c, items[j].c) <= TOL &&
                            std::abs(items[i].r - items[j].r) <= TOL)
                            sets.unite(i, j);
                }
    }

    for (std::vector<std::size_t>& set : sets.groups()) {
        // The lowest-id circle of the set, if there is one, comes to the front, so the test below
        // needs to look at one member only; otherwise the arcs stand in ascending id, which
        // decides who survives.
        std::sort(set.begin(), set.end(), [&](std::size_t a, std::size_t b) {
            const bool ca = items[a].e->kind() == Kind::Circle, cb = items[b].e->kind() == Kind::Circle;
            if (ca != cb) return ca;
            return items[a].e->id < items[b].e->id;
        });
        if (items[set.front()].e->kind() == Kind::Circle) {
            const int first = items[set.front()].e->id;
            bool any = false;
            for (std::size_t k = 1; k < set.size(); ++k) {
                const Entity& e = *items[set[k]].e;
                remove(e.id, e.kind() == Kind::Circle ? "duplikaty" : "łuki na okręgu");
                any = true;
            }
            if (any) r_.keep.insert(first);
            continue;
        }
        // Arcs only, ascending id.
        std::vector<const Arc*> arcs;
        for (std::size_t i : set) arcs.push_back(static_cast<const Arc*>(items[i].e));
        // Angles need a tolerance that means the same distance on the arc: TOL of arc length, in
        // degrees. At a radius of 100 TOL that is about 0.57°.
        const double eps = TOL / std::max(arcs.front()->radius, 1e-9) * 180.0 / PI;
        std::vector<Interval> iv;
        for (const Arc* a : arcs) {
            // The start is folded into one turn and the end follows by the sweep, so an arc from
            // 350° to 20° becomes 350 to 380 instead of running backwards.
            const double s = num::fmod_floor(a->start, 360.0);
            iv.push_back({s, s + sweep_deg(a->start, a->end)});
        }
        auto circular = [](const Interval& x, const Interval& y) {
            // Intervals past 360 can meet others only after a full turn: 350 to 380 and 10 to 30
            // share nothing as numbers, yet 10 to 30 shifted to 370 to 390 overlaps by 10.
            double best = -INFINITY;
            for (double k : {-360.0, 0.0, 360.0}) best = std::max(best, overlap(x, {y.a + k, y.b + k}));
            return best;
        };
        // Only arcs overlapping another by more than eps take part, so two arcs that merely touch
        // end to end stay as they are.
        std::vector<std::size_t> hit;
        for (std::size_t k = 0; k < arcs.size(); ++k)
            for (std::size_t m = 0; m < arcs.size(); ++m)
                if (m != k && circular(iv[k], iv[m]) > eps) {
                    hit.push_back(k);
                    break;
                }
        if (hit.empty()) continue;
        std::vector<Interval> hv;
        for (std::size_t k : hit) hv.push_back(iv[k]);
        std::sort(hv.begin(), hv.end(), [](const Interval& x, const Interval& y) { return x.a < y.a; });
        std::vector<Interval> un;
        for (const Interval& i : hv) {
            if (!un.empty() && i.a <= un.back().b + eps) un.back().b = std::max(un.back().b, i.b);
            else un.push_back(i);
        }
        // The sorted run does not see the join at 0°. Spans 10 to 30 and 350 to 380 meet there,
        // since 380 - 360 = 20 reaches past 10; the last grows to 390 and the first is dropped.
        // The loop repeats because the grown span may reach the next one.
        while (un.size() > 1 && un.back().b - 360.0 >= un.front().a - eps) {
            un.back().b = std::max(un.back().b, un.front().b + 360.0);
            un.erase(un.begin());
        }
        const int n_hit = static_cast<int>(hit.size());
        // A union of a whole turn cannot stay an arc, as both ends would fold to practically the
        // same angle, so one circle with the attributes of the lowest-id hit replaces all hit
        // arcs.
        if (un.size() == 1 && un.front().b - un.front().a >= 360.0 - eps) {
            const Arc& first = *arcs[hit.front()];
            auto c = make<Circle>(first.center, first.radius);
            modify::apply_attrs(*c, modify::attrs(first));
            r_.adds.push_back(c);
            for (std::size_t k : hit) removed_.insert(arcs[k]->id), r_.removes.push_back(arcs[k]->id);
            r_.stats["łuki nakładające się"] += n_hit;
            continue;
        }
        for (std::size_t h = 0; h < hit.size(); ++h) {
            const Arc& a = *arcs[hit[h]];
            // Spans are dealt to the hit arcs in ascending id, one each, and the arcs left over
            // are removed. There are never more spans than hits, since every span came from at
            // least one: three arcs fusing into one span leave the first to carry it and two
            // removed.
            if (h >= un.size()) {
                if (removed_.insert(a.id).second) r_.removes.push_back(a.id);
                continue;
            }
            const Interval& u = un[h];
            // A start a hair below the span's folds to nearly 360 rather than to 0, so both ends
            // of the range count as equal.
            const double ds = num::fmod_floor(a.start - u.a, 360.0);
            const bool same_start = ds < 1e-9 || 360.0 - ds < 1e-9;
            if (same_start && std::abs(sweep_deg(a.start, a.end) - (u.b - u.a)) <= 1e-9) continue;
            EntityPtr st = a.state();
            auto& na = static_cast<Arc&>(*st);
            na.start = num::fmod_floor(u.a, 360.0);
            na.end = num::fmod_floor(u.b, 360.0);
            r_.changes.emplace_back(a.id, std::move(st));
        }
        r_.stats["łuki nakładające się"] += n_hit;
    }
}

}  // namespace

std::string dup_key(const Entity& e) {
    // Keys describe the shape and leave out layer and colour, so equal shapes on different layers
    // are duplicates. The leading letters keep the kinds with a case of their own apart.
    std::string key;
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            std::pair<double, double> a{q(l.p1.x), q(l.p1.y)}, b{q(l.p2.x), q(l.p2.y)};
            if (b < a) std::swap(a, b);
            key = "L";
            put(key, a.first), put(key, a.second), put(key, b.first), put(key, b.second);
            return key;
        }
        case Kind::Circle: {
            const auto& c = static_cast<const Circle&>(e);
            key = "C";
            put_q(key, c.center);
            put(key, q(c.radius));
            return key;
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            key = "A";
            put_q(key, a.center);
            put(key, q(a.radius));
            // The end points are kept in order, because the swapped pair would describe the rest
            // of the circle.
            put_q(key, a.point_at_angle(a.start));
            put_q(key, a.point_at_angle(a.end));
            return key;
        }
        case Kind::Ellipse: {
            const auto& el = static_cast<const Ellipse&>(e);
            if (el.is_full()) {
                key = "EF";
                put_q(key, el.center);
                put(key, q(el.a()));
                put(key, q(el.b()));
                // A full ellipse turned by 180° covers itself, so 190° and 10° share a key.
                put(key, num::round_binary(num::fmod_floor(el.angle(), 180.0), 3));
            } else {
                key = "E";
                put_q(key, el.center);
                put_q(key, el.point_at(el.start));
                put_q(key, el.point_at(el.end));
                put(key, q(el.a()));
                put(key, q(el.b()));
            }
            return key;
        }
        case Kind::Polyline: {
            const auto& p = static_cast<const Polyline&>(e);
            key = p.closed ? "PL,1" : "PL,0";
            for (const QVertex& v : canonical(p)) put(key, v[0]), put(key, v[1]), put(key, v[2]);
            return key;
        }
        case Kind::PointEnt:
            key = "P";
            put_q(key, static_cast<const PointEnt&>(e).pos);
            return key;
        default: {
            Json st = e.state_json();
            for (const char* k : {"layer", "color", "linetype", "assoc"}) st.erase(k);
            return std::string(e.class_name()) + normalised(st).dump();
        }
    }
}

OverkillResult overkill(const std::vector<const Entity*>& ents) {
    OverkillResult r;
    r.n_checked = static_cast<int>(ents.size());
    Run run(r);
    std::vector<const Entity*> rest;
    for (const Entity* e : ents) {
        if (zero_length(*e)) run.remove(e->id, "zerowej długości");
        else rest.push_back(e);
    }
    // Sorted by id so that of equal entities the lowest id survives, whatever order the caller
    // passed in; the sets and pieces of both later passes build on that order too.
    std::stable_sort(rest.begin(), rest.end(), [](const Entity* a, const Entity* b) { return a->id < b->id; });
    std::unordered_map<std::string, int> first;
    std::vector<const Entity*> survivors;
    for (const Entity* e : rest) {
        const auto [it, fresh] = first.emplace(dup_key(*e), e->id);
        if (fresh) {
            survivors.push_back(e);
            continue;
        }
        run.remove(e->id, "duplikaty");
        r.keep.insert(it->second);
    }
    run.collinear(survivors);
    run.same_circle(survivors);
    // `keep` is reduced to survivors that no pass removed or changed, so it shares no id with the
    // other two lists.
    for (int id : r.removes) r.keep.erase(id);
    for (const auto& [id, st] : r.changes) r.keep.erase(id);
    return r;
}

std::string OverkillResult::summary() const {
    const auto n = [](std::size_t v) { return num::int_text(static_cast<long long>(v)); };
    if (empty()) return "USUŃ DUPLIKATY: sprawdzono " + n(n_checked) + " obj. — brak duplikatów i nakładających się obiektów.";
    std::string s = "USUŃ DUPLIKATY: usunięto " + n(removes.size()) + " obj.";
    if (!changes.empty()) s += ", poprawiono " + n(changes.size());
    if (!adds.empty()) s += ", nowe " + n(adds.size());
    std::string counts;
    // The statistics are listed in the fixed order of OVERKILL_STATS and zero counts are dropped;
    // two duplicates among five entities end as "usunięto 2 obj. (duplikaty: 2) · sprawdzono 5
    // obj."
    for (std::string_view k : OVERKILL_STATS) {
        const auto it = stats.find(k);
        if (it == stats.end() || it->second == 0) continue;
        if (!counts.empty()) counts += " · ";
        counts += std::string(k) + ": " + num::int_text(it->second);
    }
    return s + " (" + counts + ") · sprawdzono " + n(n_checked) + " obj.";
}

Edit OverkillResult::to_edit(const std::vector<const Entity*>& ents) const {
    Edit ed;
    for (const auto& [id, st] : changes) ed.changes.emplace_back(id, st->clone());
    std::unordered_map<int, const Entity*> by_id;
    for (const Entity* e : ents) by_id.emplace(e->id, e);
    std::unordered_set<int> changed;
    for (const auto& c : changes) changed.insert(c.first);
    // Kept entities become changes that carry their own current state. Ids not found in `ents` are
    // skipped, as are ids already changed, which would otherwise get a second entry with the old
    // state after the new one.
    for (int id : keep) {
        const auto it = by_id.find(id);
        if (it == by_id.end() || changed.count(id)) continue;
        ed.changes.emplace_back(id, it->second->state());
    }
    ed.removes = removes;
    for (const EntityPtr& a : adds) ed.adds.push_back(a->clone());
    ed.msg = summary();
    return ed;
}

}  // namespace vm::analysis
