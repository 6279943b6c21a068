// The SVG parser's small parts: path data (every command, the arc's centre
// form, reading up to the first error), transforms, colours, lengths and
// style declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "fileio/readers/svg/svg_import.h"
#include "fileio/readers/svg/svg_parse.h"

namespace {

using namespace vm::svg;
constexpr double kPi = std::numbers::pi;

std::string kinds(const std::vector<Segment>& p) {
    std::string s;
    for (const Segment& g : p) s += "MLZAQC"[g.kind];
    return s;
}

TEST(SvgPathData, CommandsAndEndPoints) {
    struct Case {
        const char* d;
        const char* kinds;
        double end_x, end_y;
    };
    for (const Case c : {
             Case{"M10,20L30,40", "ML", 30, 40},
             Case{"m10 20 10 0 0 10z", "MLLZ", 10, 20},
             Case{"M0 0H10V5h-2v-1", "MLLLL", 8, 4},
             Case{"M0 0C1 1 2 2 3 3S5 5 6 6", "MCC", 6, 6},
             Case{"M0 0Q1 1 2 0T4 0t2 0", "MQQQ", 6, 0},
             Case{"M0 0A5 5 0 0110 0a5 5 0 1 1 -10 0", "MAA", 0, 0},
             Case{"M1e1-2.5.5.5", "ML", 0.5, 0.5},       // exponents, signs and points separate numbers
             Case{"M0 0 L10 10 L20", "ML", 10, 10},      // read up to the first error
             Case{"L10 10", "", 0, 0},                   // must start with a move
             Case{"M0 0 A0 5 0 0 1 10 0", "ML", 10, 0},  // a zero radius draws straight
             Case{"M0 0 A5 5 0 0 1 0 0", "M", 0, 0},     // an arc to its own start draws nothing
             Case{"M 0 0 X 5 5", "M", 0, 0},
             Case{"", "", 0, 0},
         }) {
        const auto p = parse_path_data(c.d);
        EXPECT_EQ(kinds(p), c.kinds) << c.d;
        if (!p.empty()) {
            EXPECT_NEAR(p.back().end.x, c.end_x, 1e-12) << c.d;
            EXPECT_NEAR(p.back().end.y, c.end_y, 1e-12) << c.d;
        }
    }
}

TEST(SvgPathData, SmoothCurvesReflectTheLastControl) {
    const auto p = parse_path_data("M0 0 C0 10 10 10 10 0 S20 -10 20 0 Q25 5 30 0 T40 0");
    ASSERT_EQ(kinds(p), "MCCQQ");
    EXPECT_EQ(p[2].c1, (vm::Pt{10, -10}));
    EXPECT_EQ(p[4].c1, (vm::Pt{35, -5}));
}

TEST(SvgPathData, ArcEndpointsBecomeCentreForm) {
    struct Case {
        const char* d;
        double cx, cy, rx, ry, sweep;
    };
    for (const Case c : {
             Case{"M0 0 A5 5 0 0 1 10 0", 5, 0, 5, 5, kPi},
             Case{"M0 0 A5 5 0 0 0 10 0", 5, 0, 5, 5, -kPi},
             Case{"M0 0 A10 10 0 0 1 10 10", 0, 10, 10, 10, kPi / 2},
             Case{"M0 0 A10 10 0 1 1 10 10", 10, 0, 10, 10, 3 * kPi / 2},
             Case{"M0 0 A10 10 0 1 0 10 10", 0, 10, 10, 10, -3 * kPi / 2},
             Case{"M0 0 A1 1 0 0 1 10 0", 5, 0, 5, 5, kPi},  // radii too small grow to fit
             Case{"M0 0 A20 10 90 0 1 0 40", 0, 20, 20, 10, kPi},
         }) {
        const auto p = parse_path_data(c.d);
        ASSERT_EQ(kinds(p), "MA") << c.d;
        const Segment& a = p[1];
        EXPECT_NEAR(a.centre().x, c.cx, 1e-9) << c.d;
        EXPECT_NEAR(a.centre().y, c.cy, 1e-9) << c.d;
        EXPECT_NEAR(a.rx(), c.rx, 1e-9) << c.d;
        EXPECT_NEAR(a.ry(), c.ry, 1e-9) << c.d;
        EXPECT_NEAR(a.final_sweep(), c.sweep, 1e-9) << c.d;
        // The centre form runs from the start to the end.
        EXPECT_NEAR(a.point_at(0).x, a.start.x, 1e-9) << c.d;
        EXPECT_NEAR(a.point_at(0).y, a.start.y, 1e-9) << c.d;
        EXPECT_NEAR(a.point_at(1).x, a.end.x, 1e-9) << c.d;
        EXPECT_NEAR(a.point_at(1).y, a.end.y, 1e-9) << c.d;
    }
}

TEST(SvgPathData, TransformedArcs) {
    auto p = parse_path_data("M0 0 A5 5 0 0 1 10 0");
    transform_path(p, scale(1, -1));  // a mirror turns the sweep
    EXPECT_NEAR(p[1].final_sweep(), -kPi, 1e-12);
    auto q = parse_path_data("M0 0 A5 5 0 0 1 10 0");
    transform_path(q, scale(2, 1));  // a non-uniform scale makes it elliptic
    EXPECT_NEAR(q[1].rx(), 10, 1e-12);
    EXPECT_NEAR(q[1].ry(), 5, 1e-12);
    auto r = parse_path_data("M0 0 A5 5 0 0 1 10 0");
    transform_path(r, *parse_transform("skewX(30)"));  // a skewed circle is no circle
    EXPECT_GT(std::fabs(r[1].rx() - r[1].ry()), 1);
}

TEST(SvgTransform, Lists) {
    struct Case {
        const char* t;
        double x, y;  // the point (1, 2) mapped
    };
    for (const Case c : {
             Case{"translate(10)", 11, 2},
             Case{"translate(10, 20) scale(2)", 12, 24},
             Case{"scale(2) translate(10, 20)", 22, 44},
             Case{"scale(2,3)", 2, 6},
             Case{"rotate(90)", -2, 1},
             Case{"rotate(90 1 1)", 0, 1},
             Case{"matrix(1 0 0 1 5 6)", 6, 8},
             Case{"skewX(45)", 3, 2},
             Case{"skewY(45)", 1, 3},
             Case{" translate(1,1),translate(1,1) ", 3, 4},
         }) {
        const auto m = parse_transform(c.t);
        ASSERT_TRUE(m) << c.t;
        const vm::Pt p = m->apply({1, 2});
        EXPECT_NEAR(p.x, c.x, 1e-12) << c.t;
        EXPECT_NEAR(p.y, c.y, 1e-12) << c.t;
    }
    for (const char* bad : {"translate(", "rotate(1 2)", "shear(1)", "scale()", "matrix(1 2 3)", "scale(2) x"})
        EXPECT_FALSE(parse_transform(bad)) << bad;
}

TEST(SvgColor, Forms) {
    struct Case {
        const char* s;
        const char* hex;  // "" for none
        double alpha;
    };
    for (const Case c : {Case{"#f00", "FF0000", 1}, Case{"#00Ff7f", "00FF7F", 1}, Case{"red", "FF0000", 1},
                         Case{" Navy ", "000080", 1}, Case{"rgb(0, 128, 255)", "0080FF", 1},
                         Case{"rgb(100%, 0%, 50%)", "FF0080", 1}, Case{"rgba(1,2,3,0.25)", "010203", 0.25},
                         Case{"rgb(300,-5,0)", "FF0000", 1}, Case{"transparent", "000000", 0},
                         Case{"none", "", 1}}) {
        const auto col = parse_color(c.s);
        ASSERT_TRUE(col) << c.s;
        EXPECT_EQ(col->none ? "" : col->hex(), c.hex) << c.s;
        EXPECT_EQ(col->alpha, c.alpha) << c.s;
    }
    Color cur;
    cur.none = false;
    cur.rgb = {1, 2, 3};
    EXPECT_EQ(parse_color("currentColor", cur)->hex(), "010203");
    for (const char* bad : {"#12", "#ggg", "rgb(1,2)", "url(#g)", "nosuchcolour", ""})
        EXPECT_FALSE(parse_color(bad)) << bad;
}

TEST(SvgLength, Units) {
    EXPECT_DOUBLE_EQ(*parse_length("10"), 10);
    EXPECT_DOUBLE_EQ(*parse_length(" 10px "), 10);
    EXPECT_DOUBLE_EQ(*parse_length("1in"), 96);
    EXPECT_DOUBLE_EQ(*parse_length("25.4mm"), 96);
    EXPECT_DOUBLE_EQ(*parse_length("2.54cm"), 96);
    EXPECT_DOUBLE_EQ(*parse_length("72pt"), 96);
    EXPECT_DOUBLE_EQ(*parse_length("6pc"), 96);
    EXPECT_DOUBLE_EQ(*parse_length("2em", 10), 20);
    EXPECT_FALSE(parse_length("50%"));
    EXPECT_FALSE(parse_length("mm"));
    EXPECT_FALSE(parse_length("1e999"));
}

TEST(SvgStyle, Declarations) {
    const auto d = parse_declarations(" Fill : red ; stroke:url(#a) !important;;bad; font-family:'A B', serif");
    EXPECT_EQ(d, (std::vector<std::pair<std::string, std::string>>{
                     {"fill", "red"}, {"stroke", "url(#a)"}, {"font-family", "'A B', serif"}}));
}

TEST(SvgImport, MillimetresPerUnit) {
    SvgScene s;
    EXPECT_EQ(mm_per_unit(s), PX_MM);
    for (const char* w : {"210mm", " 21CM ", "8in", "100pt", "3pc"}) {
        s.width_text = w;
        EXPECT_DOUBLE_EQ(mm_per_unit(s), 25.4 / 96) << w;
        EXPECT_EQ(mm_per_unit(s), 1.0 / *parse_length("1mm")) << w;
    }
    s.width_text = "800";
    EXPECT_EQ(mm_per_unit(s), PX_MM);
}

TEST(SvgImport, FlatteningKeepsWithinTolerance) {
    auto p = parse_path_data("M0 0 C0 100 100 100 100 0");
    const Segment& c = p[1];
    for (const double tol : {1.0, 0.1, 0.01}) {
        const auto pts = flatten_bezier(c, tol);
        ASSERT_GE(pts.size(), 4u);
        EXPECT_EQ(pts.back(), c.end);
        vm::Pt prev = c.start;
        for (const vm::Pt q : pts) {
            // The curve between two output points stays near their chord.
            EXPECT_LE(dist_to_chord({(prev.x + q.x) / 2, (prev.y + q.y) / 2}, prev, q), 1e-12);
            prev = q;
        }
    }
    EXPECT_LT(flatten_bezier(c, 1.0).size(), flatten_bezier(c, 0.01).size());
    EXPECT_EQ(dist_to_chord({3, 4}, {0, 0}, {0, 0}), 5);
    EXPECT_EQ(dist_to_chord({5, 3}, {0, 0}, {10, 0}), 3);
}

// The halving written plainly: every point worked out where it is needed,
// each distance from the chord on its own. The reader's flattening (which
// hands points down and shares the chord's terms) must give exactly its
// points, so that drawings read the same.
void plain_halve(const Segment& s, double t0, double t1, vm::Pt p0, vm::Pt p1, int depth, double tol,
                 std::vector<vm::Pt>& out) {
    auto d2 = [](vm::Pt p, vm::Pt a, vm::Pt b) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double l2 = dx * dx + dy * dy;
        if (l2 == 0) return (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y);
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
        const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
        return ex * ex + ey * ey;
    };
    const double tm = (t0 + t1) / 2;
    const vm::Pt pm = s.point_at(tm);
    bool split = depth < 2;
    if (depth >= 2 && depth < 18) {
        const vm::Pt q0 = s.point_at((t0 + tm) / 2), q1 = s.point_at((tm + t1) / 2);
        const double a = d2(pm, p0, p1), b = d2(q0, p0, p1), c = d2(q1, p0, p1), t2 = tol * tol;
        const double m = std::max({a, b, c});
        if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(t2) && t2 > 1e-280 &&
            (m > t2 * (1 + 1e-9) || m < t2 * (1 - 1e-9)))
            split = m > t2 * (1 + 1e-9);
        else
            split = std::max({dist_to_chord(pm, p0, p1), dist_to_chord(q0, p0, p1), dist_to_chord(q1, p0, p1)}) > tol;
    }
    if (split) {
        plain_halve(s, t0, tm, p0, pm, depth + 1, tol, out);
        plain_halve(s, tm, t1, pm, p1, depth + 1, tol, out);
    } else {
        out.push_back(p1);
    }
}

TEST(SvgImport, FlatteningGivesThePlainHalvingsPointsExactly) {
    std::uint32_t seed = 3;
    auto rnd = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (seed >> 8) / double(1u << 24);
    };
    auto n = [](double v) { return vm::num::shortest(v); };
    std::string d;
    for (int i = 0; i < 40; ++i) {
        d += "M" + n(rnd(-50, 50)) + " " + n(rnd(-50, 50));
        d += " C" + n(rnd(-80, 80)) + " " + n(rnd(-80, 80)) + " " + n(rnd(-80, 80)) + " " + n(rnd(-80, 80)) + " " +
             n(rnd(-80, 80)) + " " + n(rnd(-80, 80));
        d += " Q" + n(rnd(-80, 80)) + " " + n(rnd(-80, 80)) + " " + n(rnd(-80, 80)) + " " + n(rnd(-80, 80));
        d += " A" + n(rnd(1, 40)) + " " + n(rnd(1, 40)) + " " + n(rnd(0, 360)) + (i % 2 ? " 1 0 " : " 0 1 ") +
             n(rnd(-50, 50)) + " " + n(rnd(-50, 50));
    }
    auto path = parse_path_data(d);
    transform_path(path, Affine{0.8, 0.3, -0.2, 1.1, 5, 7});
    int curves = 0;
    for (const Segment& g : path) {
        if (g.kind != Segment::Cubic && g.kind != Segment::Quad && g.kind != Segment::Arc) continue;
        ++curves;
        for (const double tol : {0.5, 0.01, 1e-4}) {
            std::vector<vm::Pt> want;
            plain_halve(g, 0.0, 1.0, g.point_at(0.0), g.point_at(1.0), 0, tol, want);
            want.back() = g.end;
            const std::vector<vm::Pt> got = flatten_bezier(g, tol);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].x, want[i].x) << i;  // the same bits, not merely close
                ASSERT_EQ(got[i].y, want[i].y) << i;
            }
        }
    }
    EXPECT_EQ(curves, 120);
}

}  // namespace
