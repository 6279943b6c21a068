// Boundary paths of HATCH and MPOLYGON in world coordinates.
//
// A boundary path is either a polyline (vertices with bulges) or a chain of
// edges (lines, circular arcs, elliptic arcs, splines), all in the hatch's
// object coordinate system at its elevation. The conversion follows the
// chain, flattens every curve within the sagitta and gives one closed point
// list per sub-path (a new sub-path starts where an edge does not begin at
// the end of the one before it, beyond `HATCH_JOIN_TOL`).
#pragma once

#include <vector>

#include "fileio/dxf/document.h"
#include "fileio/dxf/flatten.h"

namespace vm::dxf {

inline constexpr double HATCH_JOIN_TOL = 1e-6;

// The sub-paths of one boundary path, each closed (its last point equals its
// first). Throws DxfError when an edge cannot be converted.
std::vector<std::vector<Vec3>> hatch_path_points(const HatchData& hatch, const HatchPath& path,
                                                 double sagitta = DEFAULT_SAGITTA);

// The same with the system and elevation given (edges of any hatch-like record).
std::vector<std::vector<Vec3>> hatch_path_points(const Ocs& ocs, double elevation, const HatchPath& path,
                                                 double sagitta = DEFAULT_SAGITTA);

// The points of one edge in the hatch's plane (2D, in the edge's own running
// direction, end points included).
std::vector<Vec2> hatch_edge_points(const HatchEdge& edge, double sagitta = DEFAULT_SAGITTA);

}  // namespace vm::dxf
