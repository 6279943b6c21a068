// Closed regions from raw cutting geometry: the first stage of part
// recognition, also read by the contour check, the measurement of a
// selection, the numeric resize and the hatch command.
//
// Why: drawings arrive as a soup of closed outlines, loose lines and arcs
// whose ends only nearly meet, duplicated segments, frames of two nested
// rectangles and laser text. `build_contours` turns the cut geometry into
// contours (a GEOS polygon with the ids of the entities that form it) plus
// the ids that close no region.
//
// Contract:
// - Of a document only its `entities` (walked in drawing order) and its
//   `is_visible(entity)` are read: any object offering these two will do (a
//   selection with an always-true test). Nothing is changed, and bad
//   geometry raises nothing: it is repaired, dropped or comes back loose.
// - Cut geometry (`is_geo`): laser text, lines, arcs, circles, ellipses and
//   polylines whose own linetype is not an axis one; plain text, dimensions,
//   points and hatches never are. Entities with a non-finite coordinate take
//   no part at all, and the end grid clamps huge coordinates, so a broken
//   file cannot overflow a cell number.
// - Ends within JOIN_TOL join (ends to ends, ends to vertices of closed
//   polylines, never to the middle of a segment); each cluster of joined
//   entities is stitched and polygonised; a face whose whole outline is
//   shared with other faces is a void (the opening of a frame). Each
//   separate polygon of a cluster's material is a contour of its own,
//   holding the entities that lie on it (a piece lying on none goes with
//   the nearest polygon, the first of equally near ones; polygons largest
//   first), so two outlines meeting in one point both count. A closed
//   entity whose outline crosses itself likewise keeps every lobe.
// - Order: direct contours (closed entities, laser text) in drawing order,
//   minus those a cluster absorbed, then the clusters' contours in the
//   order of their first open member. Classification breaks ties of equal
//   area by this order.
// - Speed: a cluster that stitches into one simple ring is made into its
//   polygon directly, and one that stitches into one simple open chain
//   closes nothing without asking; only the others go through GEOS noding
//   and polygonising. Both ways give the same contour (cluster polygons are
//   normalised, so even their vertex order agrees). A closed entity whose
//   path keeps clear of itself becomes its polygon without GEOS's validity
//   test. The end search keeps its large working arrays per thread for the
//   next build.
//
// Example:
//   auto [contours, loose] = analysis::build_contours(doc);
//   analysis::classify(contours);            // core/analysis/classify.h
//   for (const auto& c : contours) use(c->ents, c->area(), c->role);
#pragma once

#include <array>
#include <concepts>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/geom/geosx.h"
#include "core/model/entities.h"
#include "core/model/keys.h"

namespace vm::analysis {

inline constexpr double JOIN_TOL = 0.01;   // ends meet; end-grid cell; void-face buffer
inline constexpr double TOUCH_TOL = 0.05;  // contact and containment of classification
inline constexpr double SIG_ROUND = 0.05;  // rounding step of part signatures
// Smallest area of a region, mm².
inline constexpr double MIN_AREA = 1e-9;

// The shape of a contour.
enum class ContourKind { Body, Circle, Slot, Text, TextStencil };
inline constexpr std::array<KeyRow<ContourKind>, 5> CONTOUR_KINDS{{
    {ContourKind::Body, "body"},
    {ContourKind::Circle, "circle"},
    {ContourKind::Slot, "slot"},
    {ContourKind::Text, "text"},
    {ContourKind::TextStencil, "text_stencil"},
}};
constexpr const auto& key_table(ContourKind) { return CONTOUR_KINDS; }

// What classification made of a contour; None before it ran.
enum class Role { None, Part, Sub, Hole };
inline constexpr std::array<KeyRow<Role>, 4> ROLES{{
    {Role::None, ""},
    {Role::Part, "part"},
    {Role::Sub, "sub"},
    {Role::Hole, "hole"},
}};
constexpr const auto& key_table(Role) { return ROLES; }

enum class HoleKind { None, Circle, Slot, Wall, Cut, Text };
inline constexpr std::array<KeyRow<HoleKind>, 6> HOLE_KINDS{{
    {HoleKind::None, ""},
    {HoleKind::Circle, "circle"},
    {HoleKind::Slot, "slot"},
    {HoleKind::Wall, "wall"},
    {HoleKind::Cut, "cut"},
    {HoleKind::Text, "text"},
}};
constexpr const auto& key_table(HoleKind) { return HOLE_KINDS; }

// One closed region; compared by identity. parent, role, hole_kind and
// owner are filled by classify and point into the same list.
struct Contour {
    std::vector<int> ents;  // ascending for a joined chain
    geosx::Geom poly;       // polygon; laser text may be a multi-polygon
    // Built with BuildOptions::rings_only: the closed ring of a contour that
    // is one plain ring, made without GEOS (poly is then null).
    Path ring;
    ContourKind kind = ContourKind::Body;
    const Contour* parent = nullptr;
    Role role = Role::None;
    HoleKind hole_kind = HoleKind::None;
    const Contour* owner = nullptr;

    double area() const { return geosx::area(poly.get()); }
};
using ContourList = std::vector<std::unique_ptr<Contour>>;

struct ContourSet {
    ContourList contours;
    std::vector<int> loose;  // ids of cut geometry that closes no region
};

// How clusters are turned into regions. Chaining first is the program's
// way; polygonising every cluster (and taking every closed path through
// GEOS's validity test) is the reference it must agree with (tests and the
// benchmark compare them).
struct BuildOptions {
    bool chain_first = true;
    // Only the rings are wanted (the contour check's fill preview): a
    // contour that is one plain ring comes as `ring` without a polygon, and
    // no shape kind is worked out (every kind is Body). The rings, their
    // order and the contours are those of a full build.
    bool rings_only = false;
};

// Cut geometry: laser text and curves whose own linetype is no axis line.
bool is_geo(const Entity& e);
// The closed flattened path of a circle, a full ellipse or a closed polyline
// (flag set, or first and last of 3+ vertices within JOIN_TOL); else null.
// Points into the entity's path cache.
const Path* closed_path(const Entity& e);
// End points of an open entity (line, arc, polyline, elliptic arc); else none.
std::vector<Pt> ends(const Entity& e);
// Every vertex of a polyline; the ends of anything else.
std::vector<Pt> vertices(const Entity& e);
// Whether every coordinate the analysis would read is a finite number.
bool finite_geometry(const Entity& e);

// The polygons of a closed path: repaired with a zero buffer when invalid,
// each part kept when above MIN_AREA, largest first (the first of equal
// ones). Empty when nothing usable is left.
std::vector<geosx::Geom> clean_polygons(geosx::Geom g);
// The polygons a closed path encloses: its polygon when valid; else the
// union of the faces of its noded outline, so that a self-crossing outline
// keeps every lobe (a zero buffer keeps only the lobes turning one way);
// cleaned as above.
std::vector<geosx::Geom> closed_path_polygons(const Path& path);
// The letters of a laser text as one region (even-odd over its rings), or
// null while no rings can be built.
geosx::Geom text_region(const LaserText& t);
// The shape of a region; `single` is the entity when the contour has only one.
// Its rectangle is GEOS's minimum rotated rectangle (the one across the
// narrowest width of the convex hull), found here without GEOS unless two
// equally narrow directions give different rectangles.
ContourKind shape_kind(const GEOSGeometry* poly, const Entity* single);
// The sides (width, length) of the narrowest-width rectangle around points,
// or nothing when degenerate, too large to ask here, or in doubt.
std::optional<std::pair<double, double>> min_width_rect_sides(const Path& pts);

// The contours of entities already chosen (cut geometry, visible), in
// drawing order.
ContourSet contours_of(std::vector<const Entity*> selected, BuildOptions options = {});

// What build_contours needs of a drawing.
template <class D>
concept ContourSource = requires(const D& d, const Entity& e) {
    d.entities.begin();
    d.entities.end();
    d.entities.size();
    { d.is_visible(e) } -> std::convertible_to<bool>;
};

namespace detail {
template <ContourSource D, class Keep>
std::vector<const Entity*> select(const D& doc, Keep&& keep) {
    std::vector<const Entity*> out;
    out.reserve(doc.entities.size());
    for (const auto& e : doc.entities) {
        const Entity& ent = *e;
        if (keep(ent.id) && is_geo(ent) && doc.is_visible(ent)) out.push_back(&ent);
    }
    return out;
}
}  // namespace detail

// The contours of a drawing's visible cut geometry.
template <ContourSource D>
ContourSet build_contours(const D& doc, BuildOptions options = {}) {
    return contours_of(detail::select(doc, [](int) { return true; }), options);
}

// The same, limited to the given ids.
template <ContourSource D, class Ids>
requires requires(const Ids& ids, int id) { ids.count(id); }
ContourSet build_contours(const D& doc, const Ids& ids, BuildOptions options = {}) {
    return contours_of(detail::select(doc, [&](int id) { return ids.count(id) != 0; }), options);
}

}  // namespace vm::analysis
