// The walks over a whole drawing that run on several processors (the
// drawing's bounds, the entities per layer) against the plain walk in the
// drawing's order, on drawings large enough to be split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/document.h"

using namespace vm;

namespace {

// Mixed entities: boxed on any thread (lines, arcs, circles, polylines with
// bulges, texts) and on this one only (points).
void fill(Document& d, unsigned seed, std::size_t n) {
    std::mt19937 rng(seed);
    auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
    const char* layers[] = {"0", "KONTUR", "OTWORY", "UKRYTA", "OSIE"};
    for (std::size_t i = 0; i < n; ++i) {
        const Pt c{u(-5000, 5000), u(-5000, 5000)};
        EntityPtr e;
        switch (pick(6)) {
            case 0: e = make<Line>(c, Pt{c.x + u(-200, 200), c.y + u(-200, 200)}); break;
            case 1: e = make<Arc>(c, u(1, 300), u(0, 360), u(0, 360)); break;
            case 2: e = make<Circle>(c, u(0.5, 100)); break;
            case 3: {
                std::vector<Vertex> v;
                for (int k = 0; k < 5; ++k) v.push_back({c.x + u(-100, 100), c.y + u(-100, 100), pick(2) ? u(-1, 1) : 0.0});
                e = make<Polyline>(std::move(v), pick(2) == 0);
                break;
            }
            case 4: {
                auto t = make<Text>();
                t->pos = c;
                t->text = "Tekst";
                t->height = 2.5;
                e = t;
                break;
            }
            default: e = make<PointEnt>(c); break;
        }
        e->layer = layers[pick(5)];
        d.add(e);
    }
    d.ensure_layer("UKRYTA").visible = false;
}

std::optional<Box> walk_bounds(const Document& d, bool visible_only) {
    std::optional<Box> b;
    for (const EntityMap::ConstRef e : d.entities)
        if (!visible_only || d.is_visible(*e)) b = geom::bbox_union(b, e->bbox());
    return b;
}

bool same_box_bits(const std::optional<Box>& a, const std::optional<Box>& b) {
    if (!a || !b) return !a && !b;
    auto eq = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return eq(a->xmin, b->xmin) && eq(a->ymin, b->ymin) && eq(a->xmax, b->xmax) && eq(a->ymax, b->ymax);
}

TEST(DocumentWalks, BoundsOfALargeDrawingAreThoseOfTheWalkInOrder) {
    for (const bool visible_only : {true, false}) {
        Document split, walked;
        fill(split, 5, 60000);
        fill(walked, 5, 60000);
        // Holes in the storage, where entities were taken out.
        for (int id = 1; id < 60000; id += 7) {
            split.remove(id);
            walked.remove(id);
        }
        EXPECT_TRUE(same_box_bits(split.bounds(visible_only), walk_bounds(walked, visible_only))) << visible_only;
        // Asked again, from the boxes now known.
        EXPECT_TRUE(same_box_bits(split.bounds(visible_only), walk_bounds(walked, visible_only))) << visible_only;
    }
}

TEST(DocumentWalks, ABoxWithANanIsUnitedInTheDrawingsOrder) {
    // min and max keep a NaN only where it comes first: the split walk must
    // not change where it comes.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::size_t at : {std::size_t{0}, std::size_t{30000}}) {
        Document split, walked;
        for (Document* d : {&split, &walked}) {
            fill(*d, 9, at);
            d->add(make<Line>(Pt{nan, 0}, Pt{1, nan}));
            fill(*d, 10, 40000);
        }
        EXPECT_TRUE(same_box_bits(split.bounds(), walk_bounds(walked, true))) << at;
    }
}

TEST(DocumentWalks, EntitiesPerLayer) {
    Document d;
    fill(d, 3, 50000);
    // Names past the short list in one stretch of the drawing.
    for (int i = 0; i < 80; ++i) {
        auto l = make<Line>(Pt{0, 0}, Pt{1, 1});
        l->layer = "W" + std::to_string(i % 40);
        d.add(l);
    }
    fill(d, 4, 20000);
    for (int id = 3; id < 70000; id += 11) d.remove(id);
    std::unordered_map<std::string, int> want;
    for (const auto& e : d.entities) ++want[e->layer];
    EXPECT_EQ(d.layer_counts(), want);

    Document small;
    small.add(make<Line>(Pt{0, 0}, Pt{1, 1}));
    EXPECT_EQ(small.layer_counts(), (std::unordered_map<std::string, int>{{"0", 1}}));
    EXPECT_TRUE(Document().layer_counts().empty());
}

}  // namespace
