// Paper outlines: the geometry of lines, arcs, circles, ellipses and
// polylines as a PDF or a printer wants it, instead of the flattened paths
// the screen draws. Arcs, circles and ellipses become cubic Bézier curves,
// straight runs of polylines and other paths are simplified, all within a
// tolerance given in the painter's units (on a sheet: a distance on paper).
//
// Coordinates are written on a grid of a power-of-two fraction of the
// painter's unit, as whole numbers: a PDF writer then writes short numbers
// without decimals, which keeps the file small and quick to compress. The
// painter that draws the path scales it back by `step()`. Rounding to the
// grid takes part of the tolerance; curves and simplification get the rest,
// so every point written stays within the tolerance of the exact geometry.
//
// Pure geometry on one thread; nothing is shared.
#pragma once

#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QTransform>

#include "core/geom/types.h"

namespace vm {

class Entity;
class Ellipse;
class Polyline;

namespace paper {

// Largest distance between a circular arc of radius 1 and sweep `sweep`
// radians (either sign, at most a half turn) and its standard cubic Bézier
// curve (arms of 4/3 tan(sweep / 4) along the end tangents):
// 2 sin⁶(sweep / 4) / (27 cos²(sweep / 4)), reached inside the arc.
double cubic_arc_error(double sweep);

// How many equal cubic segments an arc of `radius` and `sweep` radians (any
// sign) needs to stay within `tol` (in the radius's units): one per half
// turn at least (small arcs on paper need no more), 1 << 16 at most (radii
// beyond any paper).
int arc_segments(double radius, double sweep, double tol);

// The grid of a tolerance: the largest power of two (painter units) whose
// rounding error, half a diagonal, stays within half the tolerance.
double grid_step(double tol);

// The largest stretch of a linear map: its largest singular value.
double map_norm(double m11, double m12, double m21, double m22);

// Simplifies a run of points within `tol` (Douglas–Peucker, in windows of
// at most 512 points so that long runs stay linear): the first and the last
// point are kept, every point left out lies within `tol` of the kept
// chain, so a corner that stands out more than `tol` stays. Appends the kept
// points' indices to `keep`.
void simplify_run(const std::vector<QPointF>& pts, double tol, std::vector<std::size_t>& keep);

// Builds the paper outline of entities in grid units through a world-to-
// painter transform.
class PaperPath {
public:
    PaperPath(const QTransform& xf, double tol);

    double step() const { return step_; }
    // Tolerance left for curves and simplification after the grid's rounding.
    double curve_tol() const { return curve_tol_; }
    const QPainterPath& path() const { return path_; }
    int elements() const { return path_.elementCount(); }
    void clear() { path_.clear(); }

    // Adds an entity's outline: lines, arcs, circles, ellipses and polylines
    // from their geometry, any other entity from its paths, simplified.
    void add(const Entity& e);

private:
    QPointF grid(double x, double y) const;
    QPointF grid(Pt p) const { return grid(p.x, p.y); }
    QPointF painter(Pt p) const;
    void start(QPointF p);
    void line_to(QPointF p);
    void finish();
    // A circular arc from angle a0 (radians) over `sweep` radians (signed);
    // the path is already at its start. `end` is the exact end point.
    void arc(Pt c, double r, double a0, double sweep, Pt end);
    void ellipse(const Ellipse& el);
    void polyline(const Polyline& pl);
    // A run of world points as simplified lines; the path is at run[0].
    void straight_run(const std::vector<Pt>& run);
    void paths(const Entity& e);

    QTransform xf_;
    double scale_ = 1.0;  // largest stretch of xf
    double step_ = 1.0;
    double inv_step_ = 1.0;
    double curve_tol_ = 0.0;
    QPainterPath path_;
    QPointF first_;  // the current subpath's first grid point
    bool moved_ = false;
    int drawn_ = 0;  // elements after the subpath's move
    // Scratch arrays kept between entities.
    std::vector<Pt> run_;
    std::vector<QPointF> mapped_;
    std::vector<std::size_t> keep_;
};

}  // namespace paper
}  // namespace vm
