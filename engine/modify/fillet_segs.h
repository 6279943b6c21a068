// The tangent-arc solver: the centre, the two tangent points and the bulge of
// an arc of radius R that touches two primitives, each taken as its whole
// line or whole circle. Fillet uses it between picked objects and between
// polyline edges; the tangent circle asks it for the same centre.
//
// Contract:
// - Pure; any thread. R must be positive, else EditError FILLET_RADIUS_MSG;
//   a straight piece without length has no direction and is refused with
//   FILLET_KIND_MSG; no arc of that radius: FILLET_NONE_MSG.
// - Candidate centres are the crossings of the curves at distance R from
//   each primitive (a line's parallels, left first; a circle's r + R and,
//   when r - R > 1e-7, r - R); of those whose tangent points lie at R (within
//   1e-6 * max(1, R)) and apart, the one whose tangent points are nearest the
//   two picks wins (the first on a tie).
// - The arc runs from t1 to t2 around c the short way: never more than a
//   half circle; bulge = tan(sweep / 4), positive counter-clockwise.
//
// Example: lines (0,0)-(20,0) and (0,0)-(0,20), picks (10,0) and (0,10),
// R = 5: c (5,5), t1 (5,0), t2 (0,5), bulge -tan(pi/8) (clockwise from t1).
#pragma once

#include <string_view>

#include "core/modify/seg.h"

namespace vm::modify {

inline constexpr std::string_view FILLET_RADIUS_MSG = "Promień musi być dodatni.";
inline constexpr std::string_view FILLET_NONE_MSG = "Nie da się wpisać łuku o tym promieniu między te obiekty.";
inline constexpr std::string_view FILLET_KIND_MSG =
    "Zaokrąglać można linie, łuki i okręgi (albo krawędzie jednej polilinii).";

struct FilletArc {
    Pt c;              // centre
    Pt t1;             // tangent point on the first primitive
    Pt t2;             // tangent point on the second
    double bulge = 0;  // of the arc from t1 to t2
};

FilletArc fillet_segs(const Seg& s1, Pt p1, const Seg& s2, Pt p2, double R);

// The foot of c on the primitive's whole line or circle (an arc's start when
// c is its centre).
Pt foot(const Seg& s, Pt c);

}  // namespace vm::modify
