// Plain value types shared by the whole drawing model.
#pragma once

#include <optional>
#include <vector>

namespace vm {

// A point in world millimetres, y up.
struct Pt {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Pt&, const Pt&) = default;
};

inline Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
inline Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
inline Pt operator*(Pt a, double k) { return {a.x * k, a.y * k}; }

// Points joined by straight chords; a closed path repeats its first point.
using Path = std::vector<Pt>;
using Paths = std::vector<Path>;

// Axis-aligned box (xmin, ymin, xmax, ymax).
struct Box {
    double xmin = 0.0;
    double ymin = 0.0;
    double xmax = 0.0;
    double ymax = 0.0;
    friend bool operator==(const Box&, const Box&) = default;
};

// A polyline vertex: bulge = tan(sweep / 4) of the segment that starts here,
// positive counter-clockwise.
struct Vertex {
    double x = 0.0;
    double y = 0.0;
    double bulge = 0.0;
    friend bool operator==(const Vertex&, const Vertex&) = default;
};

}  // namespace vm
