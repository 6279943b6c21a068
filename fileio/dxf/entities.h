// Typed data of the DXF entity types the program reads.
//
// Each struct holds what a reader or writer needs in convenient form; every
// group code of the entity stays reachable through the record's tags as well
// (Record::tags), so nothing of the file is lost. All of it is plain data in
// the document's arena: string views and spans stay valid as long as the
// document lives. Angles are in degrees as DXF stores them, except where a
// name says param (ellipse and spline parameters, radians).
#pragma once

#include <cstdint>
#include <numbers>
#include <span>
#include <string_view>

#include "fileio/dxf/tags.h"

namespace vm::dxf {

enum class EntityType : std::uint8_t {
    Unknown,  // a type without typed data: its name is Record::type
    Line,
    Point,
    Circle,
    Arc,
    Ellipse,
    LwPolyline,
    Polyline,
    Vertex,
    SeqEnd,
    Spline,
    Hatch,
    MPolygon,
    Solid,
    Trace,
    Face3d,
    Text,
    Attrib,
    AttDef,
    MText,
    Insert,
    Dimension,
    ArcDimension,
    Leader,
    MultiLeader,
    Tolerance,
    Image,
    Ray,
    XLine,
    Viewport,
    Wipeout,
    Mesh,
    Region,
    Body,
    Solid3d,
    Surface,
    Light,
    Sun,
    Ole2Frame,
};

// The type of a DXF type name ("LINE" -> Line); Unknown for any other.
EntityType entity_type(std::string_view dxf_name);
// The DXF name of a type ("LINE"); empty for Unknown.
std::string_view entity_type_name(EntityType t);

struct LineData {
    static bool accepts(EntityType t) { return t == EntityType::Line; }
    Vec3 start, end;
    double thickness = 0.0;
    Vec3 extrusion = Z_AXIS;
};

struct PointData {
    static bool accepts(EntityType t) { return t == EntityType::Point; }
    Vec3 location;
    double thickness = 0.0;
    double angle = 0.0;  // of the X axis of the point's display (50)
    Vec3 extrusion = Z_AXIS;
};

// CIRCLE and ARC (an arc adds its angles, counter-clockwise in its OCS).
struct CircleData {
    static bool accepts(EntityType t) { return t == EntityType::Circle || t == EntityType::Arc; }
    Vec3 center;  // OCS
    double radius = 0.0;
    double start_angle = 0.0;
    double end_angle = 360.0;
    double thickness = 0.0;
    Vec3 extrusion = Z_AXIS;
};

struct EllipseData {
    static bool accepts(EntityType t) { return t == EntityType::Ellipse; }
    Vec3 center;      // WCS
    Vec3 major_axis;  // WCS, relative to the centre
    double ratio = 1.0;
    double start_param = 0.0;
    double end_param = 2 * std::numbers::pi;
    Vec3 extrusion = Z_AXIS;
};

struct LwVertex {
    double x = 0.0;
    double y = 0.0;
    double start_width = 0.0;
    double end_width = 0.0;
    double bulge = 0.0;
};

struct LwPolylineData {
    static bool accepts(EntityType t) { return t == EntityType::LwPolyline; }
    std::span<const LwVertex> vertices;  // OCS
    int flags = 0;                       // 1 closed, 128 plinegen
    double const_width = 0.0;
    double elevation = 0.0;
    double thickness = 0.0;
    Vec3 extrusion = Z_AXIS;
    bool closed() const { return (flags & 1) != 0; }
};

struct PolyVertex {
    Vec3 location;
    double start_width = 0.0;
    double end_width = 0.0;
    double bulge = 0.0;
    double tangent = 0.0;  // curve-fit tangent direction (50)
    int flags = 0;         // 1 extra, 2 tangent, 8 spline, 16 control, 32 3D, 64 mesh, 128 face
    int index[4] = {0, 0, 0, 0};  // polyface face vertex indices (71..74), 1-based, negative = invisible edge
};

enum class PolylineKind : std::uint8_t { Polyline2d, Polyline3d, Polyface, Mesh };

struct PolylineData {
    static bool accepts(EntityType t) { return t == EntityType::Polyline; }
    int flags = 0;  // 1 closed / m-closed, 2 curve-fit, 4 spline-fit, 8 3D, 16 mesh, 32 n-closed, 64 polyface, 128 plinegen
    PolylineKind kind = PolylineKind::Polyline2d;
    Vec3 elevation;  // (0, 0, elevation) of a 2D polyline (10)
    double default_start_width = 0.0;
    double default_end_width = 0.0;
    int m_count = 0, n_count = 0;      // 71, 72: mesh size or polyface vertex and face counts
    int m_density = 0, n_density = 0;  // 73, 74
    int smooth_type = 0;               // 75
    double thickness = 0.0;
    Vec3 extrusion = Z_AXIS;
    std::span<const PolyVertex> vertices;  // from the VERTEX records, in order (faces of a polyface included)
    bool closed() const { return (flags & 1) != 0; }
};

struct SplineData {
    static bool accepts(EntityType t) { return t == EntityType::Spline; }
    int flags = 0;  // 1 closed, 2 periodic, 4 rational, 8 planar, 16 linear
    int degree = 3;
    Vec3 normal;    // 210, of a planar spline
    std::span<const double> knots;
    std::span<const double> weights;  // empty when all are 1
    std::span<const Vec3> control_points;
    std::span<const Vec3> fit_points;
    bool has_start_tangent = false, has_end_tangent = false;
    Vec3 start_tangent, end_tangent;
    double knot_tolerance = 1e-10, control_tolerance = 1e-10, fit_tolerance = 1e-10;
};

// Boundary paths of HATCH and MPOLYGON.
enum class EdgeKind : std::uint8_t { Line = 1, Arc = 2, Ellipse = 3, Spline = 4 };

struct HatchEdge {
    EdgeKind kind = EdgeKind::Line;
    // Line: start, end. Arc: center, radius, angles in degrees. Ellipse:
    // center, major axis end relative to the centre (in `end`), ratio, angles
    // in degrees. All in the hatch's OCS, z = 0.
    Vec2 start, end;
    Vec2 center;
    double radius = 0.0;  // arc radius; ellipse minor-to-major ratio
    double start_angle = 0.0, end_angle = 360.0;
    bool ccw = true;
    // Spline edge.
    int degree = 3;
    bool rational = false, periodic = false;
    std::span<const double> knots;
    std::span<const Vec2> control_points;
    std::span<const double> weights;
    std::span<const Vec2> fit_points;
    bool has_tangents = false;
    Vec2 start_tangent, end_tangent;
};

struct HatchVertex {
    double x = 0.0;
    double y = 0.0;
    double bulge = 0.0;
};

struct HatchPath {
    int flags = 0;  // 1 external, 2 polyline, 4 derived, 8 textbox, 16 outermost
    bool is_polyline() const { return (flags & 2) != 0; }
    bool closed = true;  // polyline paths
    bool has_bulge = false;
    std::span<const HatchVertex> vertices;  // polyline path
    std::span<const HatchEdge> edges;       // edge path
    std::span<const std::uint64_t> sources; // handles of the boundary objects
};

struct PatternLine {
    double angle = 0.0;  // degrees, already rotated by the hatch's angle
    Vec2 base, offset;   // already scaled and rotated
    std::span<const double> dashes;
};

// HATCH and MPOLYGON.
struct HatchData {
    static bool accepts(EntityType t) { return t == EntityType::Hatch || t == EntityType::MPolygon; }
    std::string_view pattern_name;
    bool solid = false;
    bool associative = false;
    int style = 0;         // 75: 0 normal (odd parity), 1 outermost, 2 ignore
    int pattern_type = 1;  // 76: 0 user, 1 predefined, 2 custom
    double pattern_angle = 0.0;
    double pattern_scale = 1.0;
    bool pattern_double = false;
    double elevation = 0.0;  // z of 10
    Vec3 extrusion = Z_AXIS;
    std::span<const HatchPath> paths;
    std::span<const PatternLine> pattern;
    std::span<const Vec2> seeds;
    bool gradient = false;  // 450 set
    std::string_view gradient_name;
    int fill_color = 0;  // MPOLYGON 63 (0 = none)
    int mpolygon_version = 0;
};

// SOLID, TRACE and 3DFACE: up to four corners in file order (10..13).
struct SolidData {
    static bool accepts(EntityType t) {
        return t == EntityType::Solid || t == EntityType::Trace || t == EntityType::Face3d;
    }
    Vec3 corners[4];
    int present = 0;        // bit i: corner i was in the file
    int invisible_edges = 0;  // 3DFACE 70
    double thickness = 0.0;
    Vec3 extrusion = Z_AXIS;
};

// TEXT, ATTRIB and ATTDEF.
struct TextData {
    static bool accepts(EntityType t) {
        return t == EntityType::Text || t == EntityType::Attrib || t == EntityType::AttDef;
    }
    std::string_view text;       // decoded, control codes (%%d, ...) as written
    std::string_view style;      // "Standard" when missing
    Vec3 insert;                 // 10, OCS
    Vec3 align;                  // 11, OCS
    bool has_align = false;
    double height = 0.0;         // 40 (0 when missing)
    bool has_height = false;
    double rotation = 0.0;       // 50
    double width = 1.0;          // 41
    double oblique = 0.0;        // 51
    int generation = 0;          // 71: 2 backward, 4 upside down
    int halign = 0;              // 72
    int valign = 0;              // 73 (TEXT) or 74 (ATTRIB, ATTDEF)
    double thickness = 0.0;
    Vec3 extrusion = Z_AXIS;
    // ATTRIB / ATTDEF
    std::string_view tag;        // 2
    std::string_view prompt;     // 3 (ATTDEF)
    int attr_flags = 0;          // 70: 1 invisible, 2 constant, 4 verify, 8 preset
    int field_length = 0;        // 73
    bool invisible() const { return (attr_flags & 1) != 0; }
};

struct MTextData {
    static bool accepts(EntityType t) { return t == EntityType::MText; }
    std::string_view text;       // 3-chunks and 1 joined, decoded, formatting codes as written
    std::string_view style;      // "Standard" when missing
    Vec3 insert;                 // WCS
    Vec3 direction;              // 11, WCS x-axis direction
    bool has_direction = false;
    double rotation = 0.0;       // 50, degrees (used when there is no direction)
    double height = 0.0;         // 40
    bool has_height = false;
    double width = 0.0;          // 41, reference rectangle width
    double defined_height = 0.0; // 46
    int attachment = 1;          // 71
    int flow = 1;                // 72 drawing direction
    int line_spacing_style = 1;  // 73
    double line_spacing = 1.0;   // 44
    int bg_flags = 0;            // 90
    double bg_scale = 1.5;       // 45
    int bg_color = 0;            // 63
    Vec3 extrusion = Z_AXIS;
    int column_type = 0;         // 75
};

// INSERT (MINSERT is an INSERT with columns and rows).
struct InsertData {
    static bool accepts(EntityType t) { return t == EntityType::Insert; }
    std::string_view name;       // block name
    Vec3 insert;                 // OCS
    Vec3 scale{1.0, 1.0, 1.0};
    double rotation = 0.0;
    int columns = 1, rows = 1;
    double column_spacing = 0.0, row_spacing = 0.0;
    bool attribs_follow = false;  // 66
    Vec3 extrusion = Z_AXIS;
};

// DIMENSION and ARC_DIMENSION.
struct DimensionData {
    static bool accepts(EntityType t) { return t == EntityType::Dimension || t == EntityType::ArcDimension; }
    std::string_view block;  // 2, the block with the drawn dimension
    std::string_view style;  // 3, "Standard" when missing
    std::string_view text;   // 1, "" = measured value; "<>" stands for it
    int flags = 0;           // 70 as written: type in bits 0-3, 32 block is this one's only, 64 ordinate X, 128 user text position
    int type() const { return flags & 15; }
    // Definition points by group code: 10 dimension line / arc, 11 text
    // middle, 12 clone insertion, 13..16 type-dependent definition points.
    Vec3 defpoint;    // 10
    Vec3 text_mid;    // 11
    Vec3 insert;      // 12
    Vec3 defpoint2;   // 13
    Vec3 defpoint3;   // 14
    Vec3 defpoint4;   // 15
    Vec3 defpoint5;   // 16
    int present = 0;  // bit (code - 10) for each point given
    bool has(int code) const { return code >= 10 && code <= 17 && (present & (1 << (code - 10))) != 0; }
    double angle = 0.0;               // 50, rotated dimension
    double oblique = 0.0;             // 52
    double text_rotation = 0.0;       // 53
    double horizontal_direction = 0.0;// 51
    double leader_length = 0.0;       // 40
    double line_spacing = 1.0;        // 41
    double measurement = 0.0;         // 42, actual measurement
    bool has_measurement = false;
    int attachment = 5;               // 71
    int line_spacing_style = 1;       // 72
    Vec3 extrusion = Z_AXIS;
    // ARC_DIMENSION
    Vec3 leader1, leader2;            // 16, 17 of the arc subclass
    double arc_start = 0.0, arc_end = 0.0;  // 40, 41
    bool partial = false;             // 70
    bool has_leader = false;          // 71
};

struct LeaderData {
    static bool accepts(EntityType t) { return t == EntityType::Leader; }
    std::string_view style;  // 3
    std::span<const Vec3> vertices;
    bool arrowhead = true;   // 71
    int path_type = 0;       // 72: 0 straight, 1 spline
    int creation = 3;        // 73: 0 text, 1 tolerance, 2 block, 3 none
    int hookline_direction = 0;  // 74
    bool hookline = false;   // 75
    double text_height = 0.0, text_width = 0.0;  // 40, 41
    int color = 256;         // 77, colour when the dimension colour is by block
    std::uint64_t annotation = 0;  // 340
    Vec3 extrusion = Z_AXIS;
    Vec3 horizontal_direction{1.0, 0.0, 0.0};  // 211
    Vec3 block_offset;       // 212
    Vec3 annotation_offset;  // 213
};

struct MLeaderLine {
    std::span<const Vec3> vertices;
    int index = 0;  // 91
    int color = 0;  // 92 raw colour value
};

struct MLeaderLeader {
    bool has_last_point = false, has_dogleg = false;  // 290, 291
    Vec3 last_point;      // 10: where the leader meets the landing
    Vec3 dogleg_vector;   // 11
    double dogleg_length = 0.0;  // 40
    int index = 0;        // 90
    int attachment_direction = 0;  // 271
    std::span<const MLeaderLine> lines;
};

struct MultiLeaderData {
    static bool accepts(EntityType t) { return t == EntityType::MultiLeader; }
    // Outside the context block.
    std::uint64_t style = 0;        // 340 MLEADERSTYLE
    int override_flags = 0;         // 90
    int leader_type = 1;            // 170: 0 none, 1 straight, 2 spline
    int line_color = 0;             // 91 raw colour value
    std::uint64_t line_type = 0;    // 341
    int line_weight = -2;           // 171
    bool landing = true;            // 290
    bool dogleg = true;             // 291
    double dogleg_length = 0.0;     // 41
    std::uint64_t arrowhead = 0;    // 342 (0 = closed filled)
    double arrow_size = 0.0;        // 42
    int content_type = 2;           // 172: 0 none, 1 block, 2 mtext, 3 tolerance
    std::uint64_t text_style = 0;   // 343
    int text_left_attachment = 1, text_right_attachment = 1;  // 173, 95
    int text_color = 0;             // 92 raw colour value
    bool text_frame = false;        // 292
    std::uint64_t block = 0;        // 344
    int block_color = 0;            // 93 raw colour value
    Vec3 block_scale{1.0, 1.0, 1.0};  // 10
    double block_rotation = 0.0;    // 43, radians
    double scale = 1.0;             // 45
    // Context block (300 CONTEXT_DATA{ ... 301 }).
    double context_scale = 1.0;     // 40
    Vec3 base_point;                // 10
    double text_height = 0.0;       // 41
    double context_arrow_size = 0.0;  // 140
    double landing_gap = 0.0;       // 145
    bool has_text = false;          // 290
    std::string_view text;          // 304
    Vec3 text_normal = Z_AXIS;      // 11
    std::uint64_t context_text_style = 0;  // 340
    Vec3 text_location;             // 12
    Vec3 text_direction{1.0, 0.0, 0.0};  // 13
    double text_rotation = 0.0;     // 42, radians
    double text_width = 0.0;        // 43
    double line_spacing = 1.0;      // 45
    int text_attachment = 1;        // 171
    bool has_block = false;         // 296
    std::uint64_t context_block = 0;  // 341
    Vec3 block_normal = Z_AXIS;     // 14
    Vec3 block_position;            // 15
    Vec3 context_block_scale{1.0, 1.0, 1.0};  // 16
    double context_block_rotation = 0.0;  // 46, radians
    Vec3 plane_origin;              // 110
    Vec3 plane_x{1.0, 0.0, 0.0};    // 111
    Vec3 plane_y{0.0, 1.0, 0.0};    // 112
    std::span<const MLeaderLeader> leaders;
};

struct ToleranceData {
    static bool accepts(EntityType t) { return t == EntityType::Tolerance; }
    std::string_view style;  // 3
    std::string_view text;   // 1, with its control codes
    Vec3 insert;             // 10
    Vec3 direction{1.0, 0.0, 0.0};  // 11
    Vec3 extrusion = Z_AXIS;
};

struct ImageData {
    static bool accepts(EntityType t) { return t == EntityType::Image || t == EntityType::Wipeout; }
    Vec3 insert;                   // 10
    Vec3 u, v;                     // 11, 12: one pixel along the width and the height
    Vec2 size;                     // 13: pixels
    std::uint64_t image_def = 0;   // 340
    std::uint64_t reactor = 0;     // 360
    int flags = 1;                 // 70: 1 show, 2 show unaligned, 4 clip, 8 transparent
    bool clipping = false;         // 280
    int brightness = 50, contrast = 50, fade = 0;  // 281..283
    int clip_type = 1;             // 71: 1 rectangle, 2 polygon
    std::span<const Vec2> clip;    // 14
};

// RAY and XLINE.
struct RayData {
    static bool accepts(EntityType t) { return t == EntityType::Ray || t == EntityType::XLine; }
    Vec3 start;
    Vec3 direction;
};

}  // namespace vm::dxf
