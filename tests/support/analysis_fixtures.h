// Drawings for the part-analysis tests: outlines of lines, arcs and
// polylines added to a document, and a look at the contours built from it.
#pragma once

#include <algorithm>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/analysis/classify.h"
#include "core/analysis/contours.h"
#include "core/analysis/parts.h"
#include "core/model/document.h"

namespace vm::test {

// Adds e and answers its id.
inline int put(Document& doc, EntityPtr e) { return doc.add(e); }

inline int line(Document& doc, Pt a, Pt b) { return doc.add(make<Line>(a, b)); }

// A rectangle of four lines, counter-clockwise from (x0, y0); each line
// stops `gap` short of the next corner.
inline std::vector<int> rect_lines(Document& doc, double x0, double y0, double x1, double y1, double gap = 0.0) {
    return {line(doc, {x0, y0}, {x1 - gap, y0}), line(doc, {x1, y0}, {x1, y1 - gap}),
            line(doc, {x1, y1}, {x0 + gap, y1}), line(doc, {x0, y1}, {x0, y0 + gap})};
}

inline int rect_polyline(Document& doc, double x0, double y0, double x1, double y1) {
    return doc.add(make<Polyline>(std::vector<Vertex>{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true));
}

inline int circle(Document& doc, Pt c, double r) { return doc.add(make<Circle>(c, r)); }

// An obround of two lines and two arcs, w wide along x, h high (h < w).
inline std::vector<int> obround(Document& doc, Pt c, double w, double h) {
    const double r = h / 2, dx = w / 2 - r;
    return {line(doc, {c.x - dx, c.y - r}, {c.x + dx, c.y - r}), doc.add(make<Arc>(Pt{c.x + dx, c.y}, r, -90.0, 90.0)),
            line(doc, {c.x + dx, c.y + r}, {c.x - dx, c.y + r}), doc.add(make<Arc>(Pt{c.x - dx, c.y}, r, 90.0, 270.0))};
}

inline std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

inline std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return sorted(a);
}

// Number of interior rings of a contour's polygon (all members).
inline std::size_t interiors(const analysis::Contour& c) {
    std::size_t n = 0;
    for (const auto& p : geosx::polygons(c.poly.get())) n += p.holes.size();
    return n;
}

// A part group as recognition leaves it: `qty` parts without geometry,
// for lists that only count and name them.
inline analysis::PartGroupPtr part_group(int number, std::string name, int qty) {
    auto g = std::make_shared<analysis::PartGroup>();
    g->number = number;
    g->name = std::move(name);
    for (int i = 0; i < qty; ++i) g->parts.push_back(std::make_shared<analysis::Part>());
    return g;
}

}  // namespace vm::test
