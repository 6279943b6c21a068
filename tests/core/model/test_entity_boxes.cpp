// Entity boxes worked out without flattening: they must equal, to the bit,
// the box of the paths the entity draws (culling, picking, fit, extents
// and sheet positions all read them), on random entities of every curved
// kind and size, including angles far past a turn, centres at zero and
// polylines with bulges of every sign.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/geom/path_boxes.h"
#include "core/model/entities.h"

namespace {

using namespace vm;

// Bitwise equality: -0 and 0 differ, as they would in a written number.
bool same_bits(const Box& a, const Box& b) {
    return std::bit_cast<std::uint64_t>(a.xmin) == std::bit_cast<std::uint64_t>(b.xmin) &&
           std::bit_cast<std::uint64_t>(a.ymin) == std::bit_cast<std::uint64_t>(b.ymin) &&
           std::bit_cast<std::uint64_t>(a.xmax) == std::bit_cast<std::uint64_t>(b.xmax) &&
           std::bit_cast<std::uint64_t>(a.ymax) == std::bit_cast<std::uint64_t>(b.ymax);
}

std::string box_text(const Box& b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g %.17g", b.xmin, b.ymin, b.xmax, b.ymax);
    return buf;
}

class Random {
public:
    explicit Random(std::uint32_t seed) : g_(seed) {}
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g_); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(g_); }
    // A coordinate: zero, small, ordinary, far away, or on a round value.
    double coord() {
        switch (pick(6)) {
            case 0: return 0.0;
            case 1: return uniform(-1e-3, 1e-3);
            case 2: return uniform(-500, 500);
            case 3: return uniform(-1e7, 1e7);
            case 4: return std::round(uniform(-100, 100));
            default: return -std::round(uniform(0, 3)) * 0.5;  // -0 among them
        }
    }
    double radius() {
        switch (pick(4)) {
            case 0: return uniform(1e-6, 1e-2);
            case 1: return uniform(0.1, 100);
            case 2: return uniform(1e3, 1e6);
            default: return std::round(uniform(1, 50));
        }
    }
    // Degrees: whole quadrants, any value, past many turns, past the
    // bound beyond which only the path is measured.
    double degrees() {
        switch (pick(5)) {
            case 0: return 90.0 * pick(9) - 360.0;
            case 1: return uniform(-360, 720);
            case 2: return uniform(-1e5, 1e5);
            case 3: return uniform(-1e8, 1e8);
            default: return std::round(uniform(-400, 400));
        }
    }
    double bulge() {
        switch (pick(6)) {
            case 0: return 0.0;
            case 1: return uniform(-1e-10, 1e-10);
            case 2: return uniform(-1, 1);
            case 3: return uniform(-20, 20);
            case 4: return pick(2) ? 1.0 : -1.0;
            default: return uniform(-0.05, 0.05);
        }
    }

private:
    std::mt19937 g_;
};

EntityPtr random_entity(Random& r) {
    const Pt c{r.coord(), r.coord()};
    switch (r.pick(5)) {
        case 0: return make<Line>(c, Pt{r.coord(), r.coord()});
        case 1: return make<Circle>(c, r.radius());
        case 2: return make<Arc>(c, r.radius(), r.degrees(), r.degrees());
        case 3: {
            const double a = r.radius();
            const double t = r.uniform(0, 2 * std::numbers::pi);
            const Pt major = r.pick(4) == 0 ? Pt{a, 0} : Pt{a * std::cos(t), a * std::sin(t)};
            const double ratio = r.pick(5) == 0 ? 1.0 : r.uniform(0.01, 1.0);
            if (r.pick(3) == 0) return make<Ellipse>(c, major, ratio);
            return make<Ellipse>(c, major, ratio, r.degrees() / 57.0, r.degrees() / 57.0);
        }
        default: {
            std::vector<Vertex> v;
            const int n = r.pick(6) + (r.pick(8) == 0 ? 0 : 1);
            Pt p = c;
            for (int i = 0; i < n; ++i) {
                v.push_back({p.x, p.y, r.bulge()});
                const double step = r.radius();
                p = {p.x + r.uniform(-step, step), p.y + r.uniform(-step, step)};
            }
            return make<Polyline>(std::move(v), r.pick(2) == 0);
        }
    }
}

TEST(EntityBoxes, WithoutPathsEqualThePathsBoxToTheBit) {
    Random r(20261215);
    for (int k = 0; k < 10000; ++k) {
        const EntityPtr e = random_entity(r);
        const Box fast = e->bbox();  // asked first: no paths made yet
        const EntityPtr twin = e->clone();
        const Box measured = geom::bbox_of_paths(*twin->paths());
        ASSERT_TRUE(same_bits(fast, measured)) << k << " " << e->class_name() << " " << e->state_json().dump()
                                               << "\n  got  " << box_text(fast) << "\n  path " << box_text(measured);
        // Once its paths exist, a changed entity measures them: the same box.
        e->invalidate();
        e->paths();
        ASSERT_TRUE(same_bits(e->bbox(), measured)) << k;
    }
}

TEST(EntityBoxes, ArcsAndBulgesAreBoxedWithoutTheirPoints) {
    // Ordinary input takes the shortcut (no fallback to the path) and
    // gives the path's box to the bit.
    Random r(7);
    for (int k = 0; k < 5000; ++k) {
        const double cx = r.coord(), cy = r.coord(), rad = r.radius();
        const double a0 = r.uniform(-1e5, 1e5), a1 = r.uniform(-1e5, 1e5);
        const std::optional<Box> arc = path_boxes::arc(cx, cy, rad, a0, a1);
        ASSERT_TRUE(arc.has_value()) << k;
        EXPECT_TRUE(same_bits(*arc, geom::bbox_of_paths({geom::arc_points(cx, cy, rad, a0, a1)}))) << k;
        const Pt p1{cx, cy}, p2{cx + r.uniform(-rad, rad), cy + r.uniform(-rad, rad)};
        const double b = r.bulge();
        const std::optional<Box> seg = path_boxes::bulge(p1, p2, b);
        ASSERT_TRUE(seg.has_value()) << k;
        EXPECT_TRUE(same_bits(*seg, geom::bbox_of_paths({geom::bulge_points(p1, p2, b)}))) << k;
    }
    // Non-finite input and angles past a million are left to the path.
    EXPECT_FALSE(path_boxes::arc(0, 0, 1, 3e6, 10).has_value());
    EXPECT_FALSE(path_boxes::arc(std::nan(""), 0, 1, 0, 10).has_value());
}

TEST(EntityBoxes, CurvesAtTheirExtremesEqualThePathsBox) {
    // The cases next to the boundaries of the shortcut: arcs ending just
    // before, on and after a quadrant, sweeps of exactly a chord count,
    // a full circle given as 0..0 and -360..0, tiny and huge radii.
    const double ends[] = {-1e-9, 0.0,   1e-9,        89.999999999, 90.0, 90.000000001,
                           180.0, 270.0, 359.9999999, 360.0,        48.0, 51.0};
    for (double a0 : ends)
        for (double a1 : ends)
            for (double rad : {1e-9, 1.0, 37.5, 1e9}) {
                const Arc a({-0.0, 3.0}, rad, a0, a1);
                EXPECT_TRUE(same_bits(a.bbox(), geom::bbox_of_paths(*a.clone()->paths())))
                    << a0 << " " << a1 << " " << rad;
            }
    // An extreme halfway between two chord points, and a hair off halfway:
    // the nearer point alone may be taken only where it is clearly nearer.
    for (double off : {0.0, 1e-13, -1e-13, 1e-10, -1e-10, 1e-8, -1e-8, 1e-6, -1e-6, 1e-4, -1e-4})
        for (double sweep : {0.0, 200.0, 30.0})
            for (double rad : {1.0, 1e9})
                for (Pt c : {Pt{0.0, 0.0}, Pt{1e7, -3e6}}) {
                    // 120 chords of 3 degrees for the circle, 67 for 200 degrees, 10 for 30.
                    const double half = sweep == 0.0 ? 1.5 : sweep / geom::arc_steps(sweep) / 2.0;
                    const double a0 = -half + off;
                    const Arc a(c, rad, a0, a0 + sweep);
                    EXPECT_TRUE(same_bits(a.bbox(), geom::bbox_of_paths(*a.clone()->paths())))
                        << off << " " << sweep << " " << rad;
                }
    for (double t0 : {0.0, -std::numbers::pi, 1e-13, 2 * std::numbers::pi - 1e-13})
        for (double turn : {0.1, 1.0, 3.0, 2 * std::numbers::pi, 7.0}) {
            const Ellipse el({1e6, -2.5}, {0.0, 40.0}, 0.25, t0, t0 + turn);
            EXPECT_TRUE(same_bits(el.bbox(), geom::bbox_of_paths(*el.clone()->paths()))) << t0 << " " << turn;
        }
}

}  // namespace
