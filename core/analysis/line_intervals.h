// Intervals along one carrier line, for the removal of overlapping
// collinear lines (core/analysis/overkill.cpp): which lines overlap another
// or a fixed cover, what their union leaves uncovered, and which line takes
// which uncovered piece. Each is a sort and a sweep; the answers are those
// of comparing every line with every other.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace vm::analysis::intervals {

struct Interval {
    double a = 0.0;
    double b = 0.0;
};

// Length of the common part; at most 0 when the two do not meet.
inline double overlap(const Interval& x, const Interval& y) {
    return (x.b < y.b ? x.b : y.b) - (x.a > y.a ? x.a : y.a);
}

// Intervals that touch or overlap, merged, ascending.
std::vector<Interval> merged(std::vector<Interval> v);

// Positions (ascending) of the lines that overlap another line, or an
// interval of the cover (merged), by more than tol.
std::vector<std::size_t> overlapped(const std::vector<Interval>& lines, const std::vector<Interval>& cover, double tol);

// The merged spans less the cover (merged): the pieces longer than tol,
// ascending.
std::vector<Interval> uncovered(const std::vector<Interval>& spans, const std::vector<Interval>& cover, double tol);

// Each piece in turn, ascending, goes to the line not yet given one that
// overlaps it most (the first of equals); pieces left when every line has
// one go to `extra`.
void assign(const std::vector<Interval>& lines, const std::vector<Interval>& pieces,
            std::vector<std::optional<Interval>>& given, std::vector<Interval>& extra);

}  // namespace vm::analysis::intervals
