// The 320 000-entity mix of the DXF benchmarks built in memory: 128 000
// lines, 96 000 arcs and 96 000 closed or open polylines of 6 vertices, two
// of them curved, on four layers over 10 x 10 m; the same drawing on every
// machine. The export and sheet benchmarks each curve other vertices.
#pragma once

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "core/model/document.h"

namespace vm::bench {

// `first_curved`: the first of every three vertices (0, 1 or 2) that starts
// an arc segment of `bulge`.
inline std::unique_ptr<Document> mixed_drawing(int first_curved, double bulge) {
    auto d = std::make_unique<Document>();
    const char* layers[] = {"KONTUR", "OTWORY", "OSIE", "POMOCNICZA"};
    for (int i = 0; i < 4; ++i) d->layers.put(Layer{layers[i], i + 1, true, "Continuous"});
    std::mt19937_64 rnd(320000);
    std::uniform_real_distribution<double> pos(-5000, 5000), off(-200, 200), rad(1, 300), ang(0, 360);
    for (int i = 0; i < 320000; ++i) {
        const double x = pos(rnd), y = pos(rnd);
        const int kind = i % 10;
        EntityPtr e;
        if (kind < 4) {
            e = make<Line>(Pt{x, y}, Pt{x + off(rnd), y + off(rnd)});
        } else if (kind < 7) {
            e = make<Arc>(Pt{x, y}, rad(rnd), ang(rnd), ang(rnd));
        } else {
            std::vector<Vertex> v;
            for (int k = 0; k < 6; ++k) v.push_back({x + off(rnd), y + off(rnd), k % 3 == first_curved ? bulge : 0.0});
            e = make<Polyline>(std::move(v), i % 2 == 0);
        }
        e->layer = layers[i % 4];
        d->add(e);
    }
    return d;
}

}  // namespace vm::bench
