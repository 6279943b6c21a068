// The nested-parts drawing of the contour check's benchmarks, also
// measured by the inquiry's: parts on a grid of 60 mm cells, 100 parts a
// row, each of 17 entities: a rounded outline of 4 lines and 4 arcs
// (radius 5 mm), four hole circles, an obround slot as a closed polyline
// with bulges, a rectangular window of 4 lines with one corner opened
// 0.5 mm; every `period`-th part has three more for the duplicate removal:
// a copy of a hole circle, a line overlapping an outline side and an arc
// overlapping an outline corner.
#pragma once

#include <memory>
#include <vector>

#include "bench_drawing.h"
#include "core/model/document.h"
#include "core/model/entities.h"

namespace vm::bench {

constexpr int PART_COLS = 100;

inline void add_part(Document& doc, bench::Lcg& g, Pt o, bool faults) {
    const double w = 50, h = 40, r = 5;
    auto at = [&](double x, double y) { return Pt{o.x + x, o.y + y}; };
    doc.add(make<Line>(at(r, 0), at(w - r, 0)));
    doc.add(make<Arc>(at(w - r, r), r, 270.0, 360.0));
    doc.add(make<Line>(at(w, r), at(w, h - r)));
    doc.add(make<Arc>(at(w - r, h - r), r, 0.0, 90.0));
    doc.add(make<Line>(at(w - r, h), at(r, h)));
    doc.add(make<Arc>(at(r, h - r), r, 90.0, 180.0));
    doc.add(make<Line>(at(0, h - r), at(0, r)));
    doc.add(make<Arc>(at(r, r), r, 180.0, 270.0));
    for (const Pt c : {at(8, 8), at(42, 8), at(42, 32), at(8, 32)}) doc.add(make<Circle>(c, g.in(1.5, 2.5)));
    const Pt s0 = at(15, 30), s1 = at(35, 30);
    doc.add(make<Polyline>(
        std::vector<Vertex>{{s0.x, s0.y - 2, 0}, {s1.x, s1.y - 2, 1}, {s1.x, s1.y + 2, 0}, {s0.x, s0.y + 2, 1}}, true));
    doc.add(make<Line>(at(15, 10), at(34.5, 10)));
    doc.add(make<Line>(at(35, 10), at(35, 22)));
    doc.add(make<Line>(at(35, 22), at(15, 22)));
    doc.add(make<Line>(at(15, 22), at(15, 10)));
    if (!faults) return;
    doc.add(make<Circle>(at(8, 8), 2.0));  // a second hole where one may already be
    doc.add(make<Line>(at(20, 0), at(30, 0)));
    doc.add(make<Arc>(at(r, r), r, 200.0, 260.0));
}

// Parts row by row until the drawing holds `entities` entities; every
// `period`-th part carries the three faults.
inline std::unique_ptr<Document> parts_drawing(int period, std::size_t entities) {
    auto doc = std::make_unique<Document>();
    doc->entities.reserve(entities + 20);
    bench::Lcg g;
    for (int n = 0; doc->entities.size() < entities; ++n)
        add_part(*doc, g, Pt{(n % PART_COLS) * 60.0, (n / PART_COLS) * 60.0}, n % period == 0);
    while (doc->entities.size() > entities) doc->remove(doc->entities.ids().back());
    // The program has drawn the drawing before it is checked: flattened
    // paths are in their caches.
    for (const auto& e : doc->entities) e->paths();
    return doc;
}

// The detail layout's 50 positions: plates of 50 different widths in a
// row, each with four corner holes and a row of holes at a pitch of 30 mm.
inline void fifty_positions(Document& doc) {
    double x = 0.0;
    for (int p = 0; p < 50; ++p) {
        const double w = 100.0 + 10.0 * p, h = 60.0;
        rect(doc, x, 0, x + w, h);
        for (Pt c : {Pt{x + 10, 10}, Pt{x + w - 10, 10}, Pt{x + 10, h - 10}, Pt{x + w - 10, h - 10}})
            doc.add(make<Circle>(c, 3.0));
        for (double hx = x + 25; hx < x + w - 20; hx += 30) doc.add(make<Circle>(Pt{hx, h / 2}, 2.0));
        x += w + 20.0;
    }
}

}  // namespace vm::bench
