#include "core/edit/join.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/modify/entity_segs.h"

namespace vm::join {

namespace {

constexpr double MIN_SEG = 1e-9;     // shorter segments are no geometry
constexpr double SAME_DIST = 1e-12;  // ends this much nearer still count as equally near
constexpr double CELL_LIMIT = 1e15;  // cells of far-out (broken) coordinates share the border cells

bool straight(const Segment& s) { return std::fabs(s.bulge) < geom::BULGE_STRAIGHT; }

bool finite(const Piece& p) {
    return std::all_of(p.begin(), p.end(), [](const Segment& s) {
        return geom::finite(s.p1) && geom::finite(s.p2) && std::isfinite(s.bulge);
    });
}

std::int64_t cell_of(double v, double size) {
    const double c = std::floor(v / size);
    if (std::isnan(c)) return 0;
    return static_cast<std::int64_t>(std::clamp(c, -CELL_LIMIT, CELL_LIMIT));
}

// Both ends of every piece (start = 2i, end = 2i + 1) in cells of size tol.
// Ends at one point make one group (ends in entry order), and each cell
// keeps its groups: a drawing of loose lines has about one end a cell, a
// star of lines from one point or a heap of copies thousands of ends at
// one point, which are then measured once and not one by one. The cells
// live in one flat open-addressed table; the searches are bound by finding
// cells.
class EndGrid {
public:
    EndGrid(const std::vector<Piece>& pieces, double tol) : tol_(tol) {
        const std::size_t n = pieces.size() * 2;
        pts_.reserve(n);
        next_.assign(n, NONE);
        std::size_t cap = 16;
        while (cap < 2 * n) cap *= 2;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
        for (const Piece& p : pieces) {
            pts_.push_back(p.front().p1);
            pts_.push_back(p.back().p2);
        }
        for (std::uint32_t e = 0; e < n; ++e) {
            Slot& s = slot(cell_of(pts_[e].x, tol_), cell_of(pts_[e].y, tol_));
            std::uint32_t g = s.head;
            while (g != NONE && !(groups_[g].p == pts_[e])) g = groups_[g].next;
            if (g == NONE) {
                g = static_cast<std::uint32_t>(groups_.size());
                groups_.push_back({pts_[e], e, e, 0, NONE});
                if (s.head == NONE)
                    s.head = g;
                else
                    groups_[s.tail].next = g;
                s.tail = g;
            } else {
                next_[groups_[g].last] = e;
                groups_[g].last = e;
            }
            ++groups_[g].count;
        }
    }

    Pt point(std::uint32_t e) const { return pts_[e]; }

    // Whether q lies within tol of p, as geom::dist measures it; the box
    // test first spares the root for most ends of a crowded cell (the
    // distance is never below either side).
    bool near(Pt q, Pt p) const {
        return std::fabs(q.x - p.x) <= tol_ && std::fabs(q.y - p.y) <= tol_ && geom::dist(q, p) <= tol_;
    }

    // How many ends of pieces other than `self` lie within tol of p.
    int count_near(Pt p, std::uint32_t self) {
        int n = 0;
        for_cells(p, [&](Slot& s) {
            for (std::uint32_t g = s.head; g != NONE; g = groups_[g].next) {
                const Group& gr = groups_[g];
                if (!near(gr.p, p)) continue;
                n += static_cast<int>(gr.count) - (pts_[2 * self] == gr.p) - (pts_[2 * self + 1] == gr.p);
            }
        });
        return n;
    }

    // The nearest end within tol of p whose piece is not used, the first
    // found among equally near ones (cells in order, each cell's ends in
    // entry order). Of the ends at one point only the first free one can be
    // found, so each group offers that one; ends of used pieces met on the
    // way are dropped, so every end is passed over at most once.
    std::optional<std::uint32_t> nearest_free(Pt p, const std::vector<char>& used) {
        std::optional<std::uint32_t> best;
        double best_d = 0.0;
        for_cells(p, [&](Slot& s) {
            cands_.clear();
            std::uint32_t prev = NONE;
            for (std::uint32_t g = s.head; g != NONE; g = groups_[g].next) {
                Group& gr = groups_[g];
                while (gr.first != NONE && used[gr.first / 2]) gr.first = next_[gr.first];
                if (gr.first == NONE) {
                    if (prev == NONE)
                        s.head = gr.next;
                    else
                        groups_[prev].next = gr.next;
                    continue;
                }
                prev = g;
                if (near(gr.p, p)) cands_.push_back({gr.first, geom::dist(gr.p, p)});
            }
            if (cands_.size() > 1)
                std::sort(cands_.begin(), cands_.end(), [](const Cand& a, const Cand& b) { return a.e < b.e; });
            for (const Cand& c : cands_)
                if (!best || c.d < best_d - SAME_DIST) {
                    best = c.e;
                    best_d = c.d;
                }
        });
        return best;
    }

private:
    static constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();
    struct Slot {
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::uint32_t head = NONE;  // the first group; NONE once every end of the cell is dropped
        std::uint32_t tail = NONE;  // NONE: a free slot
    };
    struct Group {
        Pt p;
        std::uint32_t first;  // the first end not yet dropped, NONE when none is left
        std::uint32_t last;   // the last end, while the grid is built
        std::uint32_t count;  // ends at p
        std::uint32_t next;   // the next group of the cell
    };
    struct Cand {
        std::uint32_t e;
        double d;
    };

    static std::size_t hash(std::int64_t x, std::int64_t y) {
        std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }

    // The slot of a cell, taken when the cell has none yet.
    Slot& slot(std::int64_t x, std::int64_t y) {
        for (std::size_t i = hash(x, y) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.tail == NONE) {
                s.x = x;
                s.y = y;
                return s;
            }
            if (s.x == x && s.y == y) return s;
        }
    }
    Slot* find(std::int64_t x, std::int64_t y) {
        for (std::size_t i = hash(x, y) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.tail == NONE) return nullptr;
            if (s.x == x && s.y == y) return &s;
        }
    }

    // Calls fn for the cells around p's cell that can hold an end within tol
    // of p (of the nine, those the box of p ± tol meets), column by column
    // from the left, each column bottom to top.
    template <class Fn>
    void for_cells(Pt p, Fn&& fn) {
        const std::int64_t cx = cell_of(p.x, tol_), cy = cell_of(p.y, tol_);
        // A little more than tol, so that rounding never leaves out a cell.
        const double r = tol_ * (1.0 + 1e-9);
        const std::int64_t x0 = std::max(cx - 1, cell_of(p.x - r, tol_)), x1 = std::min(cx + 1, cell_of(p.x + r, tol_));
        const std::int64_t y0 = std::max(cy - 1, cell_of(p.y - r, tol_)), y1 = std::min(cy + 1, cell_of(p.y + r, tol_));
        for (std::int64_t x = x0; x <= x1; ++x)
            for (std::int64_t y = y0; y <= y1; ++y)
                if (Slot* s = find(x, y)) fn(*s);
    }

    double tol_;
    std::vector<Pt> pts_;
    std::vector<std::uint32_t> next_;  // the next end of the same group
    std::vector<Group> groups_;
    std::vector<Cand> cands_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

void reverse_in_place(Piece& segs) {
    std::reverse(segs.begin(), segs.end());
    for (Segment& s : segs) {
        std::swap(s.p1, s.p2);
        s.bulge = -s.bulge;
    }
}

struct Chain {
    Piece segs;
    std::vector<std::uint32_t> members;
    std::vector<double> gaps;
};

// Grows the chain at its end until no free end lies within tol.
void grow(Chain& ch, const std::vector<Piece>& pieces, EndGrid& grid, std::vector<char>& used) {
    while (true) {
        const Pt q = ch.segs.back().p2;
        const std::optional<std::uint32_t> hit = grid.nearest_free(q, used);
        if (!hit) return;
        const std::uint32_t k = *hit / 2;
        used[k] = 1;
        ch.members.push_back(k);
        Piece next = pieces[k];
        if (*hit % 2 == 1) reverse_in_place(next);
        const double d = geom::dist(grid.point(*hit), q);
        if (d > SNAP) ch.gaps.push_back(d);
        if (d <= SNAP || straight(next.front()))
            next.front().p1 = q;
        else if (straight(ch.segs.back()))
            ch.segs.back().p2 = next.front().p1;
        else
            ch.segs.push_back({q, next.front().p1, 0.0});
        ch.segs.insert(ch.segs.end(), next.begin(), next.end());
    }
}

}  // namespace

std::optional<Piece> segments_of(const Entity& e) {
    Piece out;
    switch (e.kind()) {
        case Kind::Line: {
            const auto& l = static_cast<const Line&>(e);
            if (!(l.length() >= MIN_SEG)) return std::nullopt;
            out.push_back({l.p1, l.p2, 0.0});
            break;
        }
        case Kind::Arc: {
            const auto& a = static_cast<const Arc&>(e);
            if (!(a.radius >= MIN_SEG)) return std::nullopt;
            out.push_back({a.point_at_angle(a.start), a.point_at_angle(a.end), arc_bulge(a)});
            break;
        }
        case Kind::Polyline: {
            const auto& pl = static_cast<const Polyline&>(e);
            if (pl.closed || pl.vertices.size() < 2) return std::nullopt;
            for (const Segment& s : pl.segments())
                if (geom::dist(s.p1, s.p2) >= MIN_SEG) out.push_back(s);
            if (out.empty()) return std::nullopt;
            break;
        }
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Circle:
        case Kind::Ellipse:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: return std::nullopt;
    }
    // Broken coordinates from a file cannot be joined to anything.
    if (!finite(out)) return std::nullopt;
    return out;
}

std::optional<std::string_view> skip_kind(const Entity& e) {
    switch (e.kind()) {
        case Kind::Circle: return "okrąg";
        case Kind::Ellipse: return "elipsa";
        case Kind::Polyline:
            if (static_cast<const Polyline&>(e).closed) return "polilinia zamknięta";
            return std::nullopt;
        case Kind::Entity:
        case Kind::Line:
        case Kind::PointEnt:
        case Kind::Arc:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension: return std::nullopt;
    }
    return std::nullopt;
}

Piece reverse(const Piece& segs) {
    Piece out = segs;
    reverse_in_place(out);
    return out;
}

double arc_bulge(const Arc& a) { return std::tan(geom::arc_sweep(a.start, a.end) * std::numbers::pi / 180.0 / 4.0); }

std::string fmt_mm(double v) {
    std::string s = num::fixed_trim(v, 3);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::string_view plural(long long n, std::string_view one, std::string_view few, std::string_view many) {
    if (n == 1) return one;
    const long long last = n % 10, last2 = n % 100;
    if (last >= 2 && last <= 4 && !(last2 >= 12 && last2 <= 14)) return few;
    return many;
}

JoinResult join(const std::vector<const Entity*>& ents, double tol) {
    tol = std::isnan(tol) ? SNAP : std::max(tol, SNAP);
    JoinResult r;
    std::vector<Piece> pieces;
    std::vector<const Entity*> owner;
    for (const Entity* e : ents) {
        if (std::optional<Piece> p = segments_of(*e)) {
            pieces.push_back(std::move(*p));
            owner.push_back(e);
        } else if (std::optional<std::string_view> k = skip_kind(*e)) {
            auto it = r.skipped.find(*k);
            if (it == r.skipped.end())
                r.skipped.emplace(std::string(*k), 1);
            else
                ++it->second;
        }
    }
    r.n_input = static_cast<int>(pieces.size());
    if (pieces.empty()) return r;

    EndGrid grid(pieces, tol);
    const auto n = static_cast<std::uint32_t>(pieces.size());
    std::vector<int> degree(n);
    for (std::uint32_t i = 0; i < n; ++i)
        degree[i] = grid.count_near(pieces[i].front().p1, i) + grid.count_near(pieces[i].back().p2, i);
    std::vector<std::uint32_t> seeds(n);
    for (std::uint32_t i = 0; i < n; ++i) seeds[i] = i;
    std::stable_sort(seeds.begin(), seeds.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return degree[a] < degree[b]; });

    std::vector<char> used(n, 0);
    for (std::uint32_t s : seeds) {
        if (used[s]) continue;
        used[s] = 1;
        Chain ch{pieces[s], {s}, {}};
        grow(ch, pieces, grid, used);
        reverse_in_place(ch.segs);
        grow(ch, pieces, grid, used);
        reverse_in_place(ch.segs);

        const Pt start = ch.segs.front().p1, end = ch.segs.back().p2;
        const double c = geom::dist(start, end);
        const bool two_straight = ch.segs.size() == 2 && straight(ch.segs[0]) && straight(ch.segs[1]);
        const bool closed = c <= tol && ch.segs.size() >= 2 && !two_straight;
        if (ch.members.size() == 1 && !closed) {
            ++r.n_alone;
            continue;
        }
        std::vector<Vertex> verts;
        verts.reserve(ch.segs.size() + 1);
        if (closed) {
            if (c > SNAP) ch.gaps.push_back(c);
            if (c <= SNAP || straight(ch.segs.back()))
                ch.segs.back().p2 = start;
            else if (straight(ch.segs.front()))
                ch.segs.front().p1 = end;
            for (const Segment& g : ch.segs) verts.push_back({g.p1.x, g.p1.y, g.bulge});
            const Pt last = ch.segs.back().p2, first = ch.segs.front().p1;
            // Two arcs across a gap: the closing segment is the straight bridge.
            if (geom::dist(last, first) > 1e-12) verts.push_back({last.x, last.y, 0.0});
            ++r.n_closed;
        } else {
            for (const Segment& g : ch.segs) verts.push_back({g.p1.x, g.p1.y, g.bulge});
            verts.push_back({end.x, end.y, 0.0});
            ++r.n_open;
        }
        auto pl = make<Polyline>(std::move(verts), closed);
        modify::apply_attrs(*pl, modify::attrs(*owner[s]));
        r.adds.push_back(std::move(pl));
        for (std::uint32_t m : ch.members) r.removes.push_back(owner[m]->id);
        r.gaps.insert(r.gaps.end(), ch.gaps.begin(), ch.gaps.end());
    }
    return r;
}

std::string JoinResult::summary(double tol) const {
    auto n = [](long long v) { return num::int_text(v); };
    std::string s;
    if (adds.empty()) {
        s = "POŁĄCZ: nic do połączenia";
        if (n_input > 0) s += " — " + n(n_input) + " obj. nie styka się końcami (przerwa > " + fmt_mm(tol) + " mm)";
        s += ".";
    } else {
        const auto a = static_cast<long long>(adds.size());
        s = "POŁĄCZ: " + n(static_cast<long long>(removes.size())) + " obj. → " + n(a) + " " +
            std::string(plural(a, "polilinia", "polilinie", "polilinii")) + " (";
        std::string kinds;
        if (n_closed) kinds = "zamkniętych: " + n(n_closed);
        if (n_open) kinds += (kinds.empty() ? "" : ", ") + ("otwartych: " + n(n_open));
        s += kinds + ")";
        if (!gaps.empty()) {
            const auto [lo, hi] = std::minmax_element(gaps.begin(), gaps.end());
            s += " · domknięte przerwy: " + n(static_cast<long long>(gaps.size())) + " (" + fmt_mm(*lo);
            if (gaps.size() > 1) s += "–" + fmt_mm(*hi);
            s += " mm)";
        }
        if (n_alone > 0) s += " · bez pary: " + n(n_alone);
    }
    int total = 0;
    for (const auto& [kind, count] : skipped) total += count;
    if (total > 0) s += " · już zamknięte: " + n(total);
    return s;
}

Edit JoinResult::to_edit(double tol) const {
    Edit ed;
    ed.removes = removes;
    for (const EntityPtr& e : adds) ed.adds.push_back(e->clone());
    ed.msg = summary(tol);
    return ed;
}

}  // namespace vm::join
