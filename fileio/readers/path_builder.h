// Turns a continuous tool path (a move, then straight segments and circular
// arcs, as a plotter pen, a cutting head or a PDF path draws it) into one
// drawing entity with exact arcs: a circle, an arc, a line or a polyline with
// bulges. Every reader of a format other than DXF draws through it.
//
//   PathBuilder b(doc, rep, "PIÓRO 1");
//   b.move_to(10, 0);
//   b.arc_to(0, 10, 0, 0, std::numbers::pi / 2);  // counter-clockwise
//   b.flush();                                   // an Arc 0°..90°, counted "łuk"
//
// What a flush makes from the pending vertices V1..Vk:
//   - a closed run of arcs about one centre and radius that turns once: a
//     Circle ("okrąg"); so are two arcs turning the same way that close on
//     their start about centres and radii within the file's rounding
//     (`coord_step`: a hole that CAM writes as two half circles with
//     rounded centre offsets);
//   - two vertices joined by an arc: an Arc ("łuk"), stored counter-clockwise
//     whatever the direction drawn;
//   - two vertices joined straight: a Line ("linia");
//   - anything else: a Polyline ("polilinia") with bulges, closed when Vk
//     lies within CLOSE_TOL of V1 (Vk is then dropped for the closing
//     segment).
// Fewer than two vertices make nothing. A point, centre or radius beyond the
// drawing's range (readers::MAX_DRAWING_MM, or not a number: a file's
// overflowing value) ends the pending path and is dropped, counted under
// POINT_OUT_OF_RANGE, so no entity ever holds one. Every vertex is taken
// from the report's budget (budget.h) before it is added: once the budget
// is spent the pending path is flushed and nothing more is added.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/types.h"
#include "core/model/colors.h"
#include "core/model/document.h"
#include "fileio/entity_pool.h"
#include "fileio/readers/simple_report.h"

namespace vm::readers {

// tan(sweep / 4): the bulge of an arc segment of a signed sweep in radians.
double bulge_from_sweep(double sweep);

class PathBuilder {
public:
    // A straight segment to a point this close on both axes adds nothing (mm).
    static constexpr double TOL = 1e-6;
    // A path ending this close to its start is closed (mm).
    static constexpr double CLOSE_TOL = 0.001;

    // The arc of one segment: centre, radius (from the segment's start
    // vertex) and signed sweep in radians, positive counter-clockwise.
    struct ArcSeg {
        double cx = 0.0;
        double cy = 0.0;
        double r = 0.0;
        double sweep = 0.0;
    };

    PathBuilder(Document& doc, SimpleReport& rep, std::string layer = "0", colors::Color color = {});

    Document& doc;
    SimpleReport& rep;
    std::string layer;
    colors::Color color;
    // The pending path: vertices with the bulge of the segment that starts
    // at each (the last one 0); empty when no path is open. Readers look at
    // its end to tell whether a movement continues the path.
    std::vector<Vertex> pts;
    // The arc segments of the pending path in order, each with the index of
    // its start vertex (straight segments have none: a long flattened path
    // costs its vertices alone).
    std::vector<std::pair<std::size_t, ArcSeg>> arcs;
    // Where the entities are made: a reader of large files hands in the
    // pool of its drawing; none means the ordinary heap.
    EntityPool* pool = nullptr;
    // Off: the entities made are not counted in the report (a reader's
    // hidden travel moves); they still take from the budget.
    bool counted = true;
    // The rounding step (mm) of the file's coordinates when the reader
    // knows it; 0: exact centres only.
    double coord_step = 0.0;

    void move_to(double x, double y);
    void line_to(double x, double y);
    // An arc from the last vertex to (x, y) about (cx, cy). A sweep of a full
    // turn or more is a whole circle back to the last vertex, drawn as two
    // halves; (x, y) is then not used.
    void arc_to(double x, double y, double cx, double cy, double sweep);
    void close();
    void flush();
    // Adds an entity through the readers' door (readers::admit): on its
    // layer (made with colour 7 when missing), counted under `kind`, unless
    // it lies beyond the drawing's range or past the budget. `vertices`: what
    // it brings besides the builder's own vertices. Whether it was added.
    bool add(const EntityPtr& e, std::string_view kind, std::uint64_t vertices = 1);

private:
    void ensure_start(double x, double y);
    // The circle of a closed path of two arcs about centres and radii within
    // coord_step of each other, turning the same way once.
    std::optional<ArcSeg> two_halves() const;
    // Takes one vertex from the budget; when it is spent, flushes and
    // answers false.
    bool vertex();
    // A point beyond the range: the pending path ends, the point is counted.
    void refuse();
};

}  // namespace vm::readers
