// The pure constructions behind the drawing tools: circles and arcs from
// three points, from start-end-radius and from two points and a diameter,
// tangent-arc bulges, regular polygons, stars, rectangles with rounded or
// chamfered corners, straight and curved slots. No state, no document; a
// construction that cannot be made answers no value and the tool turns that
// into a message.
//
// Conventions: angles in degrees counter-clockwise from +X; an Arc runs
// counter-clockwise from `start` to `end`; a vertex's bulge belongs to the
// segment that starts at it (tan of a quarter of its included angle,
// positive counter-clockwise).
//
// Examples: circle_3p((0,0),(2,0),(0,2)) == ((1,1), sqrt 2);
//   slot_vertices((0,0),(20,0),10) == (0,-5,0),(20,-5,1),(20,5,0),(0,5,1);
//   rounded_outline(100 x 50 ccw, r 30) -> 6 vertices, effective 25.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "core/geom/types.h"
#include "core/model/entities.h"

namespace vm::draw {

struct CircleFit {
    Pt c;
    double r = 0.0;
};

// An arc as plain numbers (entities are not copied around): counter-clockwise
// from `start` to `end`, degrees.
struct ArcFit {
    Pt c;
    double r = 0.0;
    double start = 0.0;
    double end = 0.0;
    double sweep() const;  // (0, 360]
    Pt at(double deg) const;
};

std::optional<CircleFit> circle_3p(Pt a, Pt b, Pt c);
double _ang(Pt c, Pt p);
double _cross(Pt o, Pt a, Pt b);
std::optional<ArcFit> arc_3p(Pt a, Pt m, Pt b);
std::optional<ArcFit> arc_ser(Pt s, Pt e, double R, Pt side);
std::optional<CircleFit> circle_2pd(Pt a, Pt b, double D, Pt near);
double tangent_bulge(Pt p, Pt q, Pt d);
Pt end_tangent(Pt p, Pt q, double bulge);
std::vector<Vertex> polygon_vertices(Pt c, double r, int n, double phase, bool inscribed);  // phase in radians
std::vector<Vertex> polygon_from_edge(Pt p1, Pt p2, int n);
std::vector<Vertex> star_vertices(Pt c, double R, double r, int n, double phase);  // phase in radians
std::vector<Pt> rect_corners(Pt o, double angle_deg, double w, double h);
double _signed_area(const std::vector<Pt>& pts);
std::pair<std::vector<Vertex>, double> rounded_outline(const std::vector<Pt>& corners, double r = 0.0,
                                                       double ch = 0.0);
std::optional<std::vector<Vertex>> slot_vertices(Pt a, Pt b, double w);
std::optional<std::vector<Vertex>> arc_slot_vertices(Pt c, double R, double a0, double sweep, double w);
Pt _rot(Pt v, double deg);

}  // namespace vm::draw
