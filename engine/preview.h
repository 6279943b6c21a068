// A running command's preview as data: what the canvas paints over the
// drawing for it, in world millimetres with screen sizes in pixels and
// colours named by their role. One painter in the canvas
// (gui/canvas/preview_paint.cpp) draws every tool's preview.
//
// Why data: a preview is then tested without a window (the drawing tool's
// crosses, ghost figure, rubber line and value boxes are plain values), and
// a new tool writes no painting code of its own.
//
// Paint order of one preview: marks, ghosts, lines, circles, polygons, rubber lines, notes;
// the value boxes are painted later in the frame, over the snap marker.
//
// Example (the line tool with one point, the cursor at (30, 40)):
//   marks   {{(0, 0), 4 px, upright, Snap, 1.5 px}}
//   ghosts  {{{Line (0,0)-(30,40)}, Ghost, 1.5 px}}
//   rubbers {{(0, 0), (30, 40), ""}}          (the boxes show the numbers)
//   boxes   {{"Długość", "50", …}, {"Kąt", "53,13", degrees, beside (0, 0)}}
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/geom/types.h"
#include "core/model/entities.h"

namespace vm::tool {

// The colours of the canvas's constants (app_config): GHOST_COLOR,
// SNAP_COLOR, SELECT_COLOR, HOVER_COLOR, TRACK_COLOR, CHECK_COLOR.
enum class Role { Ghost, Snap, Select, Hover, Track, Check };

// The pen of a ghost or a line.
enum class Pen { Solid, Dash, DashDot };

// Entities drawn by the renderer in one colour. Each is drawn mirrored in
// the x axis when `flip`, turned counter-clockwise by `rot_deg` about the
// origin, then moved by `offset` (a placement or a mirror shown without
// copying the entities).
struct Ghosts {
    std::vector<ConstEntityPtr> ents;
    Role role = Role::Ghost;
    double width_px = 1.5;
    Pt offset{0.0, 0.0};
    double rot_deg = 0.0;
    Pen pen = Pen::Solid;  // every linetype replaced by this pen
    bool flip = false;
};

// A straight line between two world points.
struct Line {
    Pt a, b;
    Role role = Role::Snap;
    double width_px = 1.0;
    Pen pen = Pen::Solid;
};

// A cross at a point: upright (+) or diagonal (×), `half_px` each way.
struct Mark {
    Pt at;
    double half_px = 4.0;
    bool diagonal = false;
    Role role = Role::Snap;
    double width_px = 1.5;
};

// A circle of a world radius, or of `radius_px` pixels when that is set
// (a point marker that keeps its size at every zoom).
struct Circle {
    Pt center;
    double radius = 0.0;
    Role role = Role::Ghost;
    double width_px = 2.0;
    double radius_px = 0.0;
};

// The dashed 1 px rubber line in the snap colour; a non-empty label stands
// 14 px right of and 10 px above b.
struct Rubber {
    Pt a, b;
    std::string label;
};

// A closed polygon through world points, outlined in its pen and filled
// with the same colour at `fill_alpha` (0: not filled).
struct Polygon {
    std::vector<Pt> pts;
    Role role = Role::Snap;
    double width_px = 1.0;
    Pen pen = Pen::Solid;
    int fill_alpha = 0;
};

// A text 14 px right of and 10 px above a point, in the snap colour.
struct Note {
    Pt at;
    std::string text;
};

// One value box at the cursor (dynamic input). Placed along a measured
// segment a-b (a dotted dimension 28 px off it towards `side`, the box on
// its middle; with `off_px` the box alone, that far off the middle), else
// beside `at`: 70 px left of and 34 px above it when `before`, 70 px right
// and 34 px below otherwise.
struct ValueBox {
    std::string label;
    std::string value;     // as shown when not being typed (without the unit)
    bool degrees = false;  // unit " °", else " mm"
    bool locked = false;
    bool active = false;  // the field being typed into
    std::string text;     // what is typed there
    bool fresh = false;   // the text stands selected, the next digit replaces it
    std::optional<Pt> a, b;
    Pt side{0.0, 1.0};
    double off_px = 0.0;  // > 0: no dotted dimension, the box this far off the middle of a-b
    std::optional<Pt> at;
    bool before = false;
};

struct Preview {
    std::vector<Mark> marks;
    std::vector<Ghosts> ghosts;
    std::vector<Line> lines;
    std::vector<Circle> circles;
    std::vector<Polygon> polygons;
    std::vector<Rubber> rubbers;
    std::vector<Note> notes;
    std::vector<ValueBox> boxes;
    bool empty() const {
        return marks.empty() && ghosts.empty() && lines.empty() && circles.empty() && polygons.empty() &&
               rubbers.empty() && notes.empty() && boxes.empty();
    }
};

}  // namespace vm::tool
