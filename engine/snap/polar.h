// Polar tracking: the cursor locks onto a ray from the base point at a
// multiple of the polar step, and onto the point where that ray crosses an
// edge. Distances in pixels are turned into millimetres by the view scale s.
//
// polar_track(base, cur, s, step, edges, exclude):
// 1. d = cur − base; no value when |d|·s < 12 (the cursor at the base).
// 2. The cursor's direction in degrees (−180 … 180) rounded to a multiple of
//    step, halves to even (22.5 -> 0, 67.5 -> 90 with step 45); u its unit.
// 3. t = d·u; no value when t ≤ 0 or the cursor lies more than 8 px off the
//    ray (|d × u|·s > 8).
// 4. proj = base + u·t; info (base, u, angle modulo 360).
// 5. The ray's crossing with an edge near proj within 12 px, ahead of the
//    base (edges.h) gives a "polint" hit there; else a "polar" hit at proj.
// Hits of both kinds carry no entity and no reference.
//
// polar_through(base, p, step): the ray info when p lies on a polar
// direction from the base within 1e-6 degrees and is not the base (an object
// snap on the ray keeps its hit but shows the ray).
#pragma once

#include <optional>
#include <set>

#include "core/services/app_config.h"
#include "engine/snap/edges.h"
#include "engine/snap/hit.h"

namespace vm::snap {

inline constexpr double SNAP_TOL_PX = app_config::SNAP_TOL_PX;
inline constexpr double POLAR_MIN_PX = 12.0;  // no polar ray this close to the base
inline constexpr double POLAR_OFF_PX = 8.0;   // how far off the ray the cursor may be

struct PolarInfo {
    Pt base;
    Pt u;          // unit direction
    double angle;  // degrees, [0, 360)
    friend bool operator==(const PolarInfo&, const PolarInfo&) = default;
};

struct PolarResult {
    SnapHit hit;
    PolarInfo info;
};

std::optional<PolarResult> polar_track(Pt base, Pt cur, double scale, double step, const EdgeSource& edges,
                                       const std::set<int>* exclude = nullptr);

// A direction in degrees rounded to a multiple of step, halves to even.
double polar_round(double dir_deg, double step);

std::optional<PolarInfo> polar_through(Pt base, Pt p, double step);

}  // namespace vm::snap
