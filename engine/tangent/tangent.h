// Straight lines tangent to circles and arcs, and the closed belt outline
// around two circles: from a point to a circle, from a circle to a line
// (perpendicular or parallel to it), between two circles (outer and crossed
// tangents), and the belt that replaces two circles by their convex hull.
//
// Why curves of the snap engine: a click means the same piece of an object
// to the tangent tool as to the tangent and perpendicular snaps, so the
// pieces come from snap::curves, the one breakdown of an entity into exact
// straight and circular pieces.
//
// Contract:
// - Reads the drawing, never changes it; each construction answers an Edit
//   (the new line in adds; lengthened arcs as new states in changes; for the
//   belt the two source ids in removes) or raises EditError with a complete
//   Polish message. Toolkit-free, cheap: the tool previews on every move.
// - A tangent point must lie on an arc. With `extend`, an Arc entity (never
//   an arc side of a polyline) is lengthened to it the shorter way, and the
//   message gains EXTENDED_NOTE.
// - New lines carry the attributes handed in (default: layer "0" alone); the
//   belt takes those of the first picked entity.
// - Numbers in messages: num::shown with three decimals ("17,321", "50").
//
// Examples:
//   point_tangents((20,0), (0,0), 10) -> (5, 8.660), (5, -8.660)
//   tan_point_circle from (20,0) to the circle r 10 at the origin, picked
//     near (5,9): the line (20,0)-(5, 8.660),
//     "Narysowano linię styczną, długość 17,321 mm"
//   belt_vertices((0,0), 10, (50,0), 10) -> (0,-10,0), (50,-10,1), (50,10,0), (0,10,1)
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/document.h"
#include "core/model/edit.h"
#include "core/modify/entity_segs.h"

namespace vm::tangent {

inline constexpr std::string_view INSIDE_MSG =
    "Ten punkt leży wewnątrz okręgu — z wnętrza nie da się poprowadzić linii stycznej. Wskaż punkt na zewnątrz "
    "okręgu.";
inline constexpr std::string_view ON_CIRCLE_MSG =
    "Ten punkt leży na samym okręgu — linia styczna musi zaczynać się poza okręgiem. Wskaż punkt na zewnątrz "
    "okręgu.";
inline constexpr std::string_view CIRCLE_PICK_MSG = "Kliknij okrąg albo łuk.";
inline constexpr std::string_view CONCENTRIC_MSG =
    "Okręgi mają wspólny środek (są współśrodkowe) — żadna linia nie dotyka obu naraz.";
inline constexpr std::string_view NESTED_MSG = "Jeden okrąg leży w drugim — żadna linia nie dotyka obu naraz.";
inline constexpr std::string_view TOUCH_INSIDE_MSG =
    "Okręgi stykają się od środka — żadna osobna linia nie dotyka obu naraz.";
inline constexpr std::string_view SAME_CIRCLE_MSG = "To ten sam okrąg — kliknij drugi, inny okrąg albo łuk.";
inline constexpr std::string_view BELT_KIND_MSG =
    "„Przytnij (pas)” działa tylko na dwóch osobnych okręgach albo łukach, nie na zaokrągleniach polilinii. "
    "Wyłącz „Przytnij” (klawisz T) i spróbuj jeszcze raz.";
inline constexpr std::string_view BELT_NESTED_MSG = "Nie da się zrobić pasa: jeden okrąg leży w drugim.";
inline constexpr std::string_view ZERO_LINE_MSG = "Wskazana linia ma zerową długość.";
inline constexpr std::string_view PERP_ZERO_MSG = "Okrąg dotyka tej linii — linia prostopadła miałaby długość zero.";
inline constexpr std::string_view PAR_ZERO_MSG = "Linia równoległa miałaby długość zero.";
inline constexpr std::string_view OFF_ARC_MSG =
    "Linia dotknęłaby łuku w miejscu, gdzie łuku już nie ma. Kliknij łuk po drugiej stronie albo włącz „Przedłuż "
    "łuk” (klawisz W) — łuk sam się wydłuży.";
// With extend on, a point off the arc is left only on an arc side of a
// polyline, which never grows.
inline constexpr std::string_view OFF_ARC_EXTEND_MSG =
    "Linia dotknęłaby łuku w miejscu, gdzie łuku już nie ma, a łuku będącego częścią polilinii nie da się "
    "wydłużyć. Kliknij łuk po drugiej stronie.";
inline constexpr std::string_view EXTENDED_NOTE = "  ·  łuk wydłużono do linii";
inline constexpr std::string_view PERP_BEYOND_NOTE = " (kończy się na przedłużeniu wskazanej linii)";

enum class CurveKind { Circle, Line };

// The picked piece of an object.
struct Curve {
    CurveKind kind = CurveKind::Line;
    int eid = -1;
    Pt c;  // circle or arc: centre and radius
    double r = 0.0;
    std::optional<double> a0, a1;  // an arc's angles in degrees, counter-clockwise; none: full circle
    Pt a, b;                       // straight piece a -> b
    bool whole = false;            // the entity is a Circle or an Arc (an arc that may grow)

    // Whether p's direction from the centre lies on the arc (geom::angle_in_arc);
    // always on a full circle.
    bool on(Pt p) const;
    // Centres within 1e-7, radii differing by less than 1e-7.
    bool same_circle(const Curve& o) const;
};

// The piece of e nearest p (the first on a tie), or none: no entity, or one
// without straight or circular pieces (an ellipse, a text, ...).
std::optional<Curve> curve_at(const Entity* e, Pt p);

// The two points where lines from P touch the circle: at φ + α, then φ − α
// (φ the direction from c to P, cos α = r / |P − c|). P inside or on the
// circle is refused.
std::array<Pt, 2> point_tangents(Pt P, Pt c, double r);

struct CommonTangent {
    Pt t1;       // touch point on the first circle
    Pt t2;       // on the second
    bool outer;  // outer ("zewn"), else crossed ("wewn")
};
// The common tangents: outer +, outer −, then, for circles apart, crossed +,
// crossed −. Concentric, nested and inside-touching circles are refused.
std::vector<CommonTangent> circle_tangents(Pt c1, double r1, Pt c2, double r2);

// The four vertices of the closed belt, counter-clockwise: the outer tangent
// on the right of c1 -> c2, the arc around the far side of circle 2, the
// other tangent, the arc around the far side of circle 1.
std::array<Vertex, 4> belt_vertices(Pt c1, double r1, Pt c2, double r2);

// The line from P to the tangent point nearer pick (reverse: from that point
// to P).
Edit tan_point_circle(const Document& doc, Pt P, const std::optional<Curve>& cv, Pt pick, bool extend = false,
                      const modify::Attrs& attrs = {}, bool reverse = false);

// From the circle cv to the line ln: perpendicular to it (ending on the line
// or its extension) or, with parallel, along it to abeam its end nearer pick2.
Edit tan_circle_line(const Document& doc, const Curve& cv, Pt pick1, const Curve& ln, Pt pick2, bool parallel = false,
                     bool extend = false, const modify::Attrs& attrs = {});

// The common tangent whose touch points lie nearest the two picks, or with
// trim the belt replacing both circles.
Edit tan_circle_circle(const Document& doc, const Curve& cv1, Pt pick1, const Curve& cv2, Pt pick2, bool extend = false,
                       bool trim = false, const modify::Attrs& attrs = {});

// The common tangents whose touch points both lie on the arcs as they are.
std::vector<CommonTangent> tangent_solutions(const Curve& cv1, const Curve& cv2);

}  // namespace vm::tangent
