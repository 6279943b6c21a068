// The generated drawing of the renderer and spatial index benchmarks: 100 000
// entities on a 400 x 250 grid of 10 mm cells (4000 x 2500 mm), each cell
// holding in turn a line, an arc, a circle and a polyline with some arc
// segments; the same drawing on every machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/model/document.h"

namespace vm::bench {

inline constexpr int COLS = 400;
inline constexpr int ROWS = 250;
inline constexpr double CELL = 10.0;

// The four lines of an axis-aligned rectangle, added to the drawing.
inline void rect(Document& doc, double x0, double y0, double x1, double y1) {
    doc.add(make<Line>(Pt{x0, y0}, Pt{x1, y0}));
    doc.add(make<Line>(Pt{x1, y0}, Pt{x1, y1}));
    doc.add(make<Line>(Pt{x1, y1}, Pt{x0, y1}));
    doc.add(make<Line>(Pt{x0, y1}, Pt{x0, y0}));
}

// A small deterministic generator.
struct Lcg {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    double next() {  // [0, 1)
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
    double in(double a, double b) { return a + (b - a) * next(); }
};

// Entities in runs of 50 per layer; one layer in five is HIDDEN. With
// `spread` they go instead to 300 further layers in turn, one entity each (a
// drawing whose entities alternate between many layers). With `text_every`
// above 0 every text_every-th cell holds a text of one or two lines (cap
// height 2.5 to 10 mm, some centred, some turned) instead: a mixed drawing
// with labels, as drawings from users have.
inline std::unique_ptr<Document> grid_drawing(bool spread, int text_every = 0) {
    auto doc = std::make_unique<Document>();
    const char* layers[] = {"KONTUR", "OTWORY", "GIECIE", "UKRYTE", "OPIS"};
    for (int i = 0; i < 5; ++i) doc->ensure_layer(layers[i], i + 1);
    doc->layers.find("UKRYTE")->linetype = "HIDDEN";
    constexpr int SPREAD = 300;
    std::vector<std::string> many;
    if (spread)
        for (int i = 0; i < SPREAD; ++i) {
            many.push_back("WARSTWA " + std::string(1, static_cast<char>('A' + i % 26)) + num::int_text(i));
            doc->ensure_layer(many.back(), i % 255 + 1);
        }
    Lcg g;
    for (int n = 0; n < COLS * ROWS; ++n) {
        const double x0 = (n % COLS) * CELL;
        const double y0 = (n / COLS) * CELL;
        const Pt c{x0 + CELL / 2, y0 + CELL / 2};
        EntityPtr e;
        if (text_every > 0 && n % text_every == text_every - 1) {
            auto t = make<Text>();
            t->pos = Pt{x0 + g.in(0, 2), y0 + g.in(0, 4)};
            t->height = g.in(2.5, 10);
            t->text = (n % 3 == 0 ? "Otwór Ø" : "Poz. ") + num::int_text(n % 997);
            if (n % 5 == 0) t->text += "\ngr. 2 mm";
            if (n % 4 == 1) t->halign = HAlign::Center;
            if (n % 7 == 0) t->rotation = 90;
            e = t;
        } else {
            switch (n % 4) {
                case 0:
                    e = make<Line>(Pt{x0 + g.in(0, 4), y0 + g.in(0, 10)}, Pt{x0 + g.in(6, 25), y0 + g.in(0, 10)});
                    break;
                case 1: {
                    const double a0 = g.in(0, 360);
                    e = make<Arc>(c, g.in(2, 5), a0, a0 + g.in(30, 300));
                    break;
                }
                case 2: e = make<Circle>(c, g.in(1, 4.5)); break;
                default: {
                    std::vector<Vertex> v;
                    const int k = 4 + static_cast<int>(g.in(0, 5));
                    for (int i = 0; i < k; ++i)
                        v.push_back({x0 + g.in(0, CELL), y0 + g.in(0, CELL), g.next() < 0.3 ? g.in(-0.6, 0.6) : 0.0});
                    e = make<Polyline>(std::move(v), g.next() < 0.5);
                    break;
                }
            }
        }
        e->layer = spread ? many[static_cast<std::size_t>(n % SPREAD)] : std::string(layers[(n / 50) % 5]);
        doc->add(e);
    }
    return doc;
}

// One drawing of each kind per process, made on first use.
inline Document& the_grid_drawing(bool spread) {
    if (spread) {
        static const std::unique_ptr<Document> doc = grid_drawing(true);
        return *doc;
    }
    static const std::unique_ptr<Document> doc = grid_drawing(false);
    return *doc;
}

// The world box of `frac` of the drawing's width and height around its middle.
inline Box middle_box(double frac) {
    const double w = COLS * CELL * frac, h = ROWS * CELL * frac;
    const double cx = COLS * CELL / 2, cy = ROWS * CELL / 2;
    return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

}  // namespace vm::bench
