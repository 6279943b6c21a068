// The mixed drawing of the window and canvas benchmarks, built in memory as
// the program opens it from scripts/dxf/make_mixed_input.py's
// bench_mixed.dxf: 100 000 objects on the 400 x 250 grid of 10 mm cells of
// bench_drawing.h, one a cell: lines, arcs, circles and polylines (80 %),
// texts (15 %, a fifth of them two lines) and block references (5 %) of
// eight small parts of six entities each, expanded as the reader expands
// them: 125 000 entities. Both draw from bench_drawing.h's generator in the
// same order, so a benchmark on this drawing measures the drawing a user
// opens from the file.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench_drawing.h"
#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/entities.h"

namespace vm::bench {

inline constexpr int MIXED_OBJECTS = COLS * ROWS;  // 100 000 in the file
inline constexpr int MIXED_ENTITIES = 125000;      // once the references are expanded
inline constexpr int MIXED_BLOCKS = 8;
inline constexpr int MIXED_BLOCK_SIZE = 6;

namespace mixed_detail {

// One block's entities around its base point: a hole with its two axes, a
// plate with one rounded side, an arc, and a small hole; `layer` of "0" goes
// to the reference's layer.
inline std::vector<EntityPtr> block_entities(int b) {
    const double r = 2.0 + 0.2 * b;
    std::vector<EntityPtr> out;
    auto on = [&](EntityPtr e, const char* layer) {
        e->layer = layer;
        out.push_back(std::move(e));
    };
    on(make<Circle>(Pt{0, 0}, r), "OTWORY");
    on(make<Line>(Pt{-r - 1, 0}, Pt{r + 1, 0}), "OSIE");
    on(make<Line>(Pt{0, -r - 1}, Pt{0, r + 1}), "OSIE");
    on(make<Polyline>(std::vector<Vertex>{{-4, -3, 0}, {4, -3, 0.4}, {4, 3, 0}, {-4, 3, 0}}, true), "0");
    on(make<Arc>(Pt{0, 0}, r + 0.8, 20.0, 160.0), "0");
    on(make<Circle>(Pt{2.8, 2.0}, 0.5), "0");
    return out;
}

// The block's entities placed at `at`, turned by `rot` degrees and scaled.
inline void place_block(Document& doc, int b, Pt at, double scale, double rot, const std::string& layer) {
    const double a = rot * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    auto map = [&](Pt p) { return Pt{at.x + scale * (c * p.x - s * p.y), at.y + scale * (s * p.x + c * p.y)}; };
    auto angle = [&](double d) {
        const double out = num::fmod_floor(d + rot, 360.0);
        return out >= 360.0 ? 0.0 : out;
    };
    for (const EntityPtr& e : block_entities(b)) {
        EntityPtr placed;
        switch (e->kind()) {
            case Kind::Circle: {
                const auto& ci = static_cast<const Circle&>(*e);
                placed = make<Circle>(map(ci.center), ci.radius * scale);
                break;
            }
            case Kind::Line: {
                const auto& l = static_cast<const Line&>(*e);
                placed = make<Line>(map(l.p1), map(l.p2));
                break;
            }
            case Kind::Arc: {
                const auto& ar = static_cast<const Arc&>(*e);
                placed = make<Arc>(map(ar.center), ar.radius * scale, angle(ar.start), angle(ar.end));
                break;
            }
            default: {
                const auto& pl = static_cast<const Polyline&>(*e);
                std::vector<Vertex> v;
                for (const Vertex& q : pl.vertices) {
                    const Pt p = map({q.x, q.y});
                    v.push_back({p.x, p.y, q.bulge});
                }
                placed = make<Polyline>(std::move(v), pl.closed);
                break;
            }
        }
        placed->layer = e->layer == "0" ? layer : e->layer;
        doc.add(placed);
    }
}

}  // namespace mixed_detail

inline std::unique_ptr<Document> mixed_drawing() {
    auto doc = std::make_unique<Document>();
    const char* layers[] = {"KONTUR", "OTWORY", "GIECIE", "UKRYTE", "OPIS"};
    for (int i = 0; i < 5; ++i) doc->ensure_layer(layers[i], i + 1);
    doc->layers.find("UKRYTE")->linetype = "HIDDEN";
    doc->ensure_layer("OSIE", 6).linetype = "CENTER";
    Lcg g;
    int curves = 0;
    int texts = 0;
    for (int n = 0; n < MIXED_OBJECTS; ++n) {
        const double x0 = (n % COLS) * CELL;
        const double y0 = (n / COLS) * CELL;
        const Pt c{x0 + CELL / 2, y0 + CELL / 2};
        const std::string layer = layers[(n / 50) % 5];
        const int slot = n % 20;
        if (slot == 19) {
            const int b = (n / 20) % MIXED_BLOCKS;
            constexpr std::array<double, 3> scales{0.5, 0.75, 1.0};
            const double scale = scales[static_cast<std::size_t>(g.next() * 3)];
            const double x = c.x + g.in(-0.5, 0.5);
            const double y = c.y + g.in(-0.5, 0.5);
            const double rot = g.in(0, 360);
            mixed_detail::place_block(*doc, b, Pt{x, y}, scale, rot, layer);
            continue;
        }
        EntityPtr e;
        if (slot == 4 || slot == 10 || slot == 16) {
            auto t = make<Text>();
            const double x = x0 + g.in(0, 2);
            const double y = y0 + g.in(0, 4);
            t->pos = Pt{x, y};
            t->height = g.in(2.5, 6);
            t->text = (n % 3 == 0 ? "Otwór Ø" : "Poz. ") + num::int_text(n % 997);
            const int k = texts++;
            if (k % 5 == 0) {
                t->text += "\ngr. 2 mm";
                t->valign = VAlign::Bottom;  // an MTEXT attached at its bottom left
            } else {
                if (k % 7 == 3) t->rotation = 90;
                if (k % 4 == 1) t->halign = HAlign::Center;
            }
            e = t;
        } else {
            switch (curves++ % 4) {
                case 0: {
                    const double x1 = x0 + g.in(0, 4);
                    const double y1 = y0 + g.in(0, 10);
                    const double x2 = x0 + g.in(6, 25);
                    const double y2 = y0 + g.in(0, 10);
                    e = make<Line>(Pt{x1, y1}, Pt{x2, y2});
                    break;
                }
                case 1: {
                    const double a0 = g.in(0, 360);
                    const double r = g.in(2, 5);
                    const double a1 = a0 + g.in(30, 300);
                    e = make<Arc>(c, r, a0, a1);
                    break;
                }
                case 2: e = make<Circle>(c, g.in(1, 4.5)); break;
                default: {
                    const int k = 4 + static_cast<int>(g.in(0, 5));
                    std::vector<Vertex> v;
                    for (int i = 0; i < k; ++i) {
                        const double vx = x0 + g.in(0, CELL);
                        const double vy = y0 + g.in(0, CELL);
                        const double bulge = g.next() < 0.3 ? g.in(-0.6, 0.6) : 0.0;
                        v.push_back({vx, vy, bulge});
                    }
                    const bool closed = g.next() < 0.5;
                    e = make<Polyline>(std::move(v), closed);
                    break;
                }
            }
        }
        e->layer = layer;
        doc->add(e);
    }
    return doc;
}

}  // namespace vm::bench
