#include "core/analysis/line_intervals.h"

#include <algorithm>
#include <numeric>

namespace vm::analysis::intervals {

std::vector<Interval> merged(std::vector<Interval> v) {
    std::sort(v.begin(), v.end(), [](const Interval& x, const Interval& y) { return x.a < y.a; });
    std::vector<Interval> out;
    for (const Interval& i : v) {
        if (!out.empty() && i.a <= out.back().b)
            out.back().b = std::max(out.back().b, i.b);
        else
            out.push_back(i);
    }
    return out;
}

namespace {

// The first interval of a merged cover that ends after x.
std::size_t first_after(const std::vector<Interval>& cover, double x) {
    return static_cast<std::size_t>(
        std::partition_point(cover.begin(), cover.end(), [&](const Interval& c) { return c.b <= x; }) - cover.begin());
}

}  // namespace

std::vector<std::size_t> overlapped(const std::vector<Interval>& lines, const std::vector<Interval>& cover,
                                    double tol) {
    const std::size_t n = lines.size();
    std::vector<char> hit(n, 0);
    // Against the cover: only the intervals that meet the line can overlap it.
    for (std::size_t k = 0; k < n; ++k) {
        const Interval& l = lines[k];
        for (std::size_t c = first_after(cover, l.a); c < cover.size() && cover[c].a < l.b && !hit[k]; ++c)
            hit[k] = overlap(l, cover[c]) > tol;
    }
    // Against the other lines, ascending by start. For a line m starting no
    // later than k the overlap is min(b_k, b_m) - a_k, largest for the
    // largest b_m; for one starting later it is min(b_k, b_m) - a_m, and of
    // the lines longer than tol the first to start after a_k does best.
    // Rounding keeps both orders, so the answers are the pairwise ones.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return lines[x].a < lines[y].a; });
    std::vector<double> long_starts;
    for (std::size_t k : order)
        if (lines[k].b - lines[k].a > tol) long_starts.push_back(lines[k].a);
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::size_t top1 = NONE, top2 = NONE;  // the two largest ends so far
    auto add = [&](std::size_t m) {
        if (top1 == NONE || lines[m].b > lines[top1].b) {
            top2 = top1;
            top1 = m;
        } else if (top2 == NONE || lines[m].b > lines[top2].b) {
            top2 = m;
        }
    };
    for (std::size_t p = 0; p < n;) {
        std::size_t q = p;
        while (q < n && lines[order[q]].a == lines[order[p]].a) add(order[q++]);
        for (std::size_t r = p; r < q; ++r) {
            const std::size_t k = order[r];
            if (hit[k]) continue;
            const Interval& l = lines[k];
            const std::size_t other = top1 != k ? top1 : top2;
            if (other != NONE && overlap(l, lines[other]) > tol) {
                hit[k] = 1;
                continue;
            }
            const auto next = std::upper_bound(long_starts.begin(), long_starts.end(), l.a);
            if (next != long_starts.end() && l.b - *next > tol) hit[k] = 1;
        }
        p = q;
    }
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < n; ++k)
        if (hit[k]) out.push_back(k);
    return out;
}

std::vector<Interval> uncovered(const std::vector<Interval>& spans, const std::vector<Interval>& cover, double tol) {
    std::vector<Interval> pieces;
    for (Interval rest : spans) {
        for (std::size_t c = first_after(cover, rest.a); c < cover.size() && cover[c].a < rest.b; ++c) {
            if (cover[c].b <= rest.a) continue;
            if (cover[c].a > rest.a && cover[c].a - rest.a > tol) pieces.push_back({rest.a, cover[c].a});
            rest.a = std::max(rest.a, cover[c].b);
        }
        if (rest.b - rest.a > tol) pieces.push_back(rest);
    }
    return pieces;
}

void assign(const std::vector<Interval>& lines, const std::vector<Interval>& pieces,
            std::vector<std::optional<Interval>>& given, std::vector<Interval>& extra) {
    const std::size_t n = lines.size();
    given.assign(n, std::nullopt);
    std::vector<std::size_t> by_start(n);
    std::iota(by_start.begin(), by_start.end(), std::size_t{0});
    std::stable_sort(by_start.begin(), by_start.end(),
                     [&](std::size_t x, std::size_t y) { return lines[x].a < lines[y].a; });
    // The lines that meet the current piece (and may meet later ones): they
    // overlap it by more than 0, every other line by at most 0. The pieces
    // ascend, so a line ending before one never meets the next.
    std::vector<std::size_t> active;
    std::size_t next = 0, left = n;
    for (const Interval& piece : pieces) {
        while (next < n && lines[by_start[next]].a < piece.b) active.push_back(by_start[next++]);
        std::size_t kept = 0;
        for (std::size_t h : active)
            if (!given[h] && lines[h].b > piece.a) active[kept++] = h;
        active.resize(kept);
        std::optional<std::size_t> best;
        double best_ov = 0.0;
        for (std::size_t h : active) {
            const double ov = overlap(lines[h], piece);
            if (!best || ov > best_ov || (ov == best_ov && h < *best)) best = h, best_ov = ov;
        }
        if (!best || !(best_ov > 0.0)) {
            // No free line meets the piece: the nearest free one, as a scan
            // of all would choose.
            best.reset();
            if (left > 0)
                for (std::size_t h = 0; h < n; ++h) {
                    if (given[h]) continue;
                    const double ov = overlap(lines[h], piece);
                    if (!best || ov > best_ov) best = h, best_ov = ov;
                }
        }
        if (best) {
            given[*best] = piece;
            --left;
        } else {
            extra.push_back(piece);
        }
    }
}

}  // namespace vm::analysis::intervals
