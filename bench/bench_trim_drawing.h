// The trim benchmarks' drawing: 20 000 entities on a 160 x 125 grid of
// 10 mm cells, each cell in turn a line reaching into the next cells, an
// arc, a circle and a polyline with some arc segments, so that most objects
// are cut by their neighbours; one cell in 40 holds an ellipse instead (cut
// by sampling). Shared by the trim operation's benchmark and the canvas's
// trim hover.
#pragma once

#include <memory>
#include <vector>

#include "bench_drawing.h"
#include "core/model/document.h"

namespace vm::bench {

inline constexpr int TCOLS = 160;
inline constexpr int TROWS = 125;
inline constexpr double TCELL = 10.0;

inline std::unique_ptr<Document> trim_drawing() {
    auto doc = std::make_unique<Document>();
    Lcg g;
    for (int n = 0; n < TCOLS * TROWS; ++n) {
        const double x0 = (n % TCOLS) * TCELL, y0 = (n / TCOLS) * TCELL;
        const Pt c{x0 + TCELL / 2, y0 + TCELL / 2};
        EntityPtr e;
        if (n % 40 == 7) {
            e = make<Ellipse>(c, Pt{g.in(4, 8), g.in(-2, 2)}, g.in(0.3, 0.9));
        } else {
            switch (n % 4) {
                case 0:
                    e = make<Line>(Pt{x0 + g.in(0, 4), y0 + g.in(-5, 15)}, Pt{x0 + g.in(12, 30), y0 + g.in(-5, 15)});
                    break;
                case 1: {
                    const double a0 = g.in(0, 360);
                    e = make<Arc>(c, g.in(3, 9), a0, a0 + g.in(30, 300));
                    break;
                }
                case 2: e = make<Circle>(c, g.in(2, 8)); break;
                default: {
                    std::vector<Vertex> v;
                    const int k = 4 + static_cast<int>(g.in(0, 5));
                    for (int i = 0; i < k; ++i)
                        v.push_back({x0 + g.in(-5, 15), y0 + g.in(-5, 15), g.next() < 0.3 ? g.in(-0.6, 0.6) : 0.0});
                    e = make<Polyline>(std::move(v), g.next() < 0.5);
                    break;
                }
            }
        }
        doc->add(e);
    }
    return doc;
}

inline Document& the_trim_drawing() {
    static const std::unique_ptr<Document> doc = trim_drawing();
    return *doc;
}

// Cursor positions on the objects, visited in a spread order: a point of
// each entity's outline (the middle of a chord near the middle of its path),
// nudged 0.1 mm off it as a hand would be.
inline const std::vector<Pt>& trim_move_points() {
    static const std::vector<Pt> pts = [] {
        const Document& doc = the_trim_drawing();
        std::vector<Pt> on;
        for (const EntityMap::ConstRef e : doc.entities) {
            const Path& p = e->paths()->front();
            const std::size_t k = p.size() / 2;
            on.push_back({(p[k - 1].x + p[k].x) / 2 + 0.1, (p[k - 1].y + p[k].y) / 2});
        }
        std::vector<Pt> spread(on.size());
        for (std::size_t i = 0; i < on.size(); ++i) spread[i] = on[i * 7919 % on.size()];
        return spread;
    }();
    return pts;
}

}  // namespace vm::bench
