// Paper outlines: arcs, circles and ellipses as cubic Bézier curves and
// polylines simplified, checked against the exact geometry on paper. The
// written path (grid coordinates, as a PDF gets them) is sampled both ways:
// every point of the curves lies within the tolerance of the exact curve,
// and every point of the exact curve within the tolerance of the curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "render/paper_path.h"
#include "render/renderer.h"
#include "support/pixels.h"

using namespace vm;

namespace {

constexpr double PI = std::numbers::pi;
constexpr double PX_MM = 1200.0 / 25.4;  // sheet painter units per millimetre of paper
constexpr double TOL_MM = 0.01;
constexpr double TOL = TOL_MM * PX_MM;

// A sheet's transform at a scale (paper per drawing): y up in the drawing,
// down on the sheet, the origin somewhere on an A0 sheet.
QTransform sheet(double scale) {
    const double k = scale * PX_MM;
    return QTransform(k, 0.0, 0.0, -k, 400.0 * PX_MM, 600.0 * PX_MM);
}

// One piece of the written path in painter units: a line (two points) or a
// cubic (four).
struct Piece {
    std::vector<QPointF> p;
    QPointF at(double t) const {
        if (p.size() == 2) return p[0] + (p[1] - p[0]) * t;
        const double u = 1.0 - t;
        return p[0] * (u * u * u) + p[1] * (3 * u * u * t) + p[2] * (3 * u * t * t) + p[3] * (t * t * t);
    }
};

struct Written {
    std::vector<std::vector<Piece>> subpaths;
    int cubics = 0;
    int lines = 0;
};

Written pieces(const paper::PaperPath& pp) {
    Written w;
    const QPainterPath& path = pp.path();
    const double s = pp.step();
    QPointF cur;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        const QPointF p(e.x * s, e.y * s);
        EXPECT_EQ(e.x, std::nearbyint(e.x));  // whole grid numbers
        EXPECT_EQ(e.y, std::nearbyint(e.y));
        if (e.isMoveTo()) {
            w.subpaths.emplace_back();
        } else if (e.isLineTo()) {
            w.subpaths.back().push_back({{cur, p}});
            ++w.lines;
        } else {
            const QPainterPath::Element& c2 = path.elementAt(i + 1);
            const QPainterPath::Element& e3 = path.elementAt(i + 2);
            const QPointF p3(e3.x * s, e3.y * s);
            w.subpaths.back().push_back({{cur, p, QPointF(c2.x * s, c2.y * s), p3}});
            ++w.cubics;
            i += 2;
            cur = p3;
            continue;
        }
        cur = p;
    }
    return w;
}

double dist(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Nearest distance from p to a curve c(t), t in [t0, t1], found from a coarse
// walk and refined by ternary search around the best sample.
double dist_to_curve(QPointF p, const std::function<QPointF(double)>& c, double t0, double t1, int samples) {
    int best = 0;
    double bd = 1e300;
    for (int i = 0; i <= samples; ++i) {
        const double d = dist(p, c(t0 + (t1 - t0) * i / samples));
        if (d < bd) {
            bd = d;
            best = i;
        }
    }
    double lo = t0 + (t1 - t0) * std::max(0, best - 1) / samples;
    double hi = t0 + (t1 - t0) * std::min(samples, best + 1) / samples;
    for (int k = 0; k < 100; ++k) {
        const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
        if (dist(p, c(m1)) < dist(p, c(m2)))
            hi = m2;
        else
            lo = m1;
    }
    return std::min(bd, dist(p, c((lo + hi) / 2.0)));
}

// Largest distance, both ways, between the written subpath and an exact
// curve e(t), t in [t0, t1] (painter units).
double both_ways(const std::vector<Piece>& out, const std::function<QPointF(double)>& e, double t0, double t1) {
    double worst = 0.0;
    const int n = static_cast<int>(out.size());
    // Written -> exact: each piece against the stretch of the curve it stands
    // for (equal parameter steps) and its neighbours.
    for (int i = 0; i < n; ++i) {
        const double a = t0 + (t1 - t0) * std::max(0, i - 1) / n;
        const double b = t0 + (t1 - t0) * std::min(n, i + 2) / n;
        for (int k = 0; k <= 32; ++k) worst = std::max(worst, dist_to_curve(out[i].at(k / 32.0), e, a, b, 64));
    }
    // Exact -> written.
    for (int k = 0; k <= 40 * n; ++k) {
        const double t = t0 + (t1 - t0) * k / (40.0 * n);
        const int i = std::min(n - 1, static_cast<int>(k / 40));
        double d = 1e300;
        for (int j = std::max(0, i - 1); j <= std::min(n - 1, i + 1); ++j)
            d = std::min(d, dist_to_curve(
                                e(t), [&](double s) { return out[j].at(s); }, 0.0, 1.0, 64));
        worst = std::max(worst, d);
    }
    return worst;
}

}  // namespace

TEST(PaperPath, CubicArcErrorIsTheLargestRadialDistance) {
    for (double deg : {1.0, 30.0, 90.0, 135.0, 180.0}) {
        const double th = deg * PI / 180.0;
        const double k = 4.0 / 3.0 * std::tan(th / 4.0);
        const Piece c{{QPointF(1, 0), QPointF(1, k),
                       QPointF(std::cos(th) + k * std::sin(th), std::sin(th) - k * std::cos(th)),
                       QPointF(std::cos(th), std::sin(th))}};
        double worst = 0.0;
        for (int i = 0; i <= 20000; ++i)
            worst = std::max(worst, std::abs(std::hypot(c.at(i / 20000.0).x(), c.at(i / 20000.0).y()) - 1.0));
        EXPECT_LE(worst, paper::cubic_arc_error(th) * (1 + 1e-9) + 1e-14) << deg;
        EXPECT_GE(worst, paper::cubic_arc_error(th) * 0.98) << deg;
    }
}

TEST(PaperPath, ArcsCirclesAndEllipsesStayWithinTheToleranceOnPaper) {
    struct Shape {
        std::string name;
        EntityPtr e;
        std::function<Pt(double)> at;  // the exact curve, t in [t0, t1]
        double t0, t1;
    };
    std::vector<Shape> shapes;
    const auto circle = [&](double r) {
        auto c = std::make_shared<Circle>(Pt{3.0, -2.0}, r);
        shapes.push_back({"circle r" + std::to_string(r), c,
                          [=](double t) {
                              return Pt{3.0 + r * std::cos(t), -2.0 + r * std::sin(t)};
                          },
                          0.0, 2 * PI});
    };
    const auto arc = [&](double r, double a0, double a1) {
        auto a = std::make_shared<Arc>(Pt{-7.0, 5.0}, r, a0, a1);
        double sweep = std::fmod(a1 - a0 + 720.0, 360.0);
        if (sweep == 0.0) sweep = 360.0;
        shapes.push_back({"arc r" + std::to_string(r) + " " + std::to_string(a0) + ".." + std::to_string(a1), a,
                          [=](double t) {
                              return Pt{-7.0 + r * std::cos(t), 5.0 + r * std::sin(t)};
                          },
                          a0 * PI / 180.0, (a0 + sweep) * PI / 180.0});
    };
    const auto bulge = [&](double r, double b) {
        // One curved polyline segment (a negative bulge turns clockwise: a
        // reversed arc) between two points at distance r.
        auto pl = std::make_shared<Polyline>(std::vector<Vertex>{{0.0, 0.0, b}, {r, 0.0, 0.0}}, false);
        const double th = 4.0 * std::atan(b);
        const double rho = r / (2.0 * std::sin(th / 2.0));
        const double h = rho * std::cos(th / 2.0);
        const Pt c{r / 2.0, h};
        const double a0 = std::atan2(-c.y, -c.x);
        shapes.push_back({"bulge r" + std::to_string(r) + " b" + std::to_string(b), pl,
                          [=](double t) {
                              return Pt{c.x + std::abs(rho) * std::cos(t), c.y + std::abs(rho) * std::sin(t)};
                          },
                          a0, a0 + th});
    };
    const auto ellipse = [&](double a, double ratio, double turn_deg, double s0, double s1) {
        const Pt mj{a * std::cos(turn_deg * PI / 180.0), a * std::sin(turn_deg * PI / 180.0)};
        auto el = std::make_shared<Ellipse>(Pt{1.0, 2.0}, mj, ratio, s0, s1);
        const double sw = el->sweep();
        shapes.push_back({"ellipse a" + std::to_string(a) + " q" + std::to_string(ratio) + " " + std::to_string(s0), el,
                          [el](double t) { return el->point_at(t); }, s0, s0 + sw});
    };
    for (double r : {0.002, 0.3, 5.0, 47.0, 1000.0, 1e5}) {
        circle(r);
        arc(r, 10.0, 100.0);
        arc(r, 350.0, 20.0);  // across 0°
        arc(r, 30.0, 29.99);  // nearly whole
        bulge(r, 0.4);
        bulge(r, -1.0);  // a reversed half circle
        ellipse(r, 0.3, 25.0, 0.0, 2 * PI);
        ellipse(r, 0.8, 120.0, 5.5, 1.0);  // an arc across its start
    }

    for (double scale : {0.001, 0.05, 1.0, 10.0}) {
        const QTransform xf = sheet(scale);
        for (const Shape& s : shapes) {
            SCOPED_TRACE("1:" + std::to_string(1.0 / scale) + " " + s.name);
            paper::PaperPath pp(xf, TOL);
            pp.add(*s.e);
            const Written w = pieces(pp);
            ASSERT_EQ(w.subpaths.size(), 1u);
            const auto exact = [&](double t) { return xf.map(QPointF(s.at(t).x, s.at(t).y)); };
            const double span = std::abs(scale) * PX_MM * (s.e->bbox().xmax - s.e->bbox().xmin);
            if (w.cubics == 0) {
                // Smaller than the grid: a dot where the curve is.
                ASSERT_LE(w.lines, 1);
                EXPECT_LT(span, 4 * pp.step()) << span;
                for (const Piece& p : w.subpaths[0])
                    for (const QPointF& q : p.p) EXPECT_LE(dist_to_curve(q, exact, s.t0, s.t1, 256), TOL);
                continue;
            }
            EXPECT_EQ(w.lines, 0);  // curves only, no chords
            EXPECT_LE(both_ways(w.subpaths[0], exact, s.t0, s.t1), TOL);
            // The ends are the exact ends (within the grid).
            EXPECT_LE(dist(w.subpaths[0].front().p.front(), exact(s.t0)), pp.step());
            EXPECT_LE(dist(w.subpaths[0].back().p.back(), exact(s.t1)), pp.step());
        }
    }
}

TEST(PaperPath, CircleOfAFewMillimetresIsFourCurvesAndClosed) {
    paper::PaperPath pp(sheet(1.0), TOL);
    pp.add(Circle({10.0, 10.0}, 10.0));
    const Written w = pieces(pp);
    EXPECT_EQ(w.cubics, 4);
    EXPECT_EQ(w.lines, 0);
    // The last point is the first to the bit: the writer closes the ring.
    const QPainterPath& path = pp.path();
    const auto first = path.elementAt(0);
    const auto last = path.elementAt(path.elementCount() - 1);
    EXPECT_EQ(first.x, last.x);
    EXPECT_EQ(first.y, last.y);
    // A large one needs more.
    paper::PaperPath big(sheet(1.0), TOL);
    big.add(Circle({0.0, 0.0}, 5000.0));
    EXPECT_GT(pieces(big).cubics, 4);
}

TEST(PaperPath, SegmentCountsFollowTheRadius) {
    EXPECT_EQ(paper::arc_segments(1.0, 2 * PI, 0.02), 2);  // small: one per half turn
    EXPECT_EQ(paper::arc_segments(1.0, 2 * PI, 0.01), 3);
    EXPECT_EQ(paper::arc_segments(100.0, PI / 2.0, 0.1), 1);
    EXPECT_EQ(paper::arc_segments(100.0, -PI / 2.0, 0.1), 1);  // either sense
    for (double r : {1.0, 1e3, 1e6, 1e9}) {
        const int n = paper::arc_segments(r, 2 * PI, 0.3);
        EXPECT_LE(r * paper::cubic_arc_error(2 * PI / n), 0.3) << r;
        if (n > 2) {
            EXPECT_GT(r * paper::cubic_arc_error(2 * PI / (n - 1)), 0.3) << r;  // no more than needed
        }
    }
    EXPECT_EQ(paper::arc_segments(1e300, 2 * PI, 0.3), 1 << 16);  // beyond any paper: bounded
    EXPECT_EQ(paper::arc_segments(std::nan(""), PI, 0.3), 1);
    // The grid leaves at least half the tolerance to the curves.
    EXPECT_EQ(paper::grid_step(TOL), 0.25);
    EXPECT_LE(paper::grid_step(TOL) * std::numbers::sqrt2 / 2.0, TOL / 2.0);
    EXPECT_NEAR(paper::map_norm(3.0, 0.0, 0.0, -2.0), 3.0, 1e-12);
    EXPECT_NEAR(paper::map_norm(1.0, 1.0, -1.0, 1.0), std::sqrt(2.0), 1e-12);
}

// Polylines: straight runs simplified within the tolerance on paper, arcs
// kept as curves, corners that stand out kept.
TEST(PaperPath, PolylinesSimplifiedWithinTheToleranceKeepCornersAndArcs) {
    std::mt19937 rng(44);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    struct Case {
        double scale;
        bool closed;
    } cases[] = {{1.0, false}, {0.05, true}, {0.2, false}, {5.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const double tol_world = TOL_MM / c.scale;  // the tolerance in drawing millimetres
        // A saw of 400 noisy points along x, each off the line by at most a
        // third of the tolerance, with a corner standing out three tolerances
        // every 50 points, then a curved segment and a straight way back.
        std::vector<Vertex> v;
        std::vector<std::size_t> corners;
        const double len = 2000.0 * tol_world;
        for (int i = 0; i < 400; ++i) {
            double y = jitter(rng) * tol_world / 3.0;
            if (i % 50 == 25) {
                y = 3.0 * tol_world * (i % 100 == 25 ? 1.0 : -1.0);
                corners.push_back(v.size());
            }
            v.push_back({len * i / 399.0, y, 0.0});
        }
        v.back().bulge = 0.7;  // curved to the next vertex
        v.push_back({len, len * 0.3, -0.3});
        v.push_back({0.0, len * 0.3, 0.0});
        auto pl = std::make_shared<Polyline>(v, c.closed);

        const QTransform xf = sheet(c.scale);
        paper::PaperPath pp(xf, TOL);
        pp.add(*pl);
        const Written w = pieces(pp);
        ASSERT_EQ(w.subpaths.size(), 1u);
        // Simplified: far fewer lines than vertices, the two curved segments as curves.
        EXPECT_LT(w.lines, 60);
        EXPECT_GE(w.cubics, 2);
        // Every vertex of the polyline (the corners included) lies within the
        // tolerance of what is written, and so does every point of its
        // flattened outline (the arcs).
        std::vector<QPointF> dense;
        for (const Piece& p : w.subpaths[0])
            for (int k = 0; k < 200; ++k) dense.push_back(p.at(k / 200.0));
        dense.push_back(w.subpaths[0].back().p.back());
        const auto near = [&](QPointF q) {
            double d = 1e300;
            for (std::size_t i = 1; i < dense.size(); ++i) {
                const QPointF a = dense[i - 1], b = dense[i];
                const QPointF ab = b - a;
                const double l2 = QPointF::dotProduct(ab, ab);
                const double t = l2 > 0 ? std::clamp(QPointF::dotProduct(q - a, ab) / l2, 0.0, 1.0) : 0.0;
                d = std::min(d, dist(q, a + ab * t));
            }
            return d;
        };
        for (const Vertex& x : v) EXPECT_LE(near(xf.map(QPointF(x.x, x.y))), TOL);
        for (const Path& path : *pl->paths())
            for (const Pt& q : path) EXPECT_LE(near(xf.map(QPointF(q.x, q.y))), TOL * 1.01);
        // The corners are vertices of what is written (within the grid).
        for (std::size_t i : corners) {
            const QPointF want = xf.map(QPointF(v[i].x, v[i].y));
            double best = 1e300;
            for (const Piece& p : w.subpaths[0]) best = std::min(best, dist(p.p.back(), want));
            EXPECT_LE(best, pp.step()) << i;
        }
        // A closed polyline ends on its first point to the bit.
        if (c.closed) {
            EXPECT_EQ(w.subpaths[0].back().p.back(), w.subpaths[0].front().p.front());
        }
    }
}

TEST(PaperPath, LongRunsStayWithinTheTolerance) {
    // A run of 100 000 points along a gentle wave: simplified in windows, so
    // it takes linear time; every point stays within the tolerance.
    std::vector<QPointF> pts;
    for (int i = 0; i < 100000; ++i) pts.emplace_back(i * 0.05, 40.0 * std::sin(i * 0.0005));
    std::vector<std::size_t> keep;
    paper::simplify_run(pts, 0.3, keep);
    ASSERT_GE(keep.size(), 2u);
    EXPECT_EQ(keep.front(), 0u);
    EXPECT_EQ(keep.back(), pts.size() - 1);
    EXPECT_LT(keep.size(), 2000u);
    for (std::size_t k = 1; k < keep.size(); ++k) {
        ASSERT_LT(keep[k - 1], keep[k]);
        const QPointF a = pts[keep[k - 1]], b = pts[keep[k]];
        for (std::size_t i = keep[k - 1] + 1; i < keep[k]; ++i) {
            const QPointF ab = b - a;
            const double t = std::clamp(QPointF::dotProduct(pts[i] - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
            ASSERT_LE(dist(pts[i], a + ab * t), 0.3) << i;
        }
    }
}

TEST(PaperPath, DegenerateEntitiesAreDotsAndBadNumbersNothing) {
    paper::PaperPath pp(sheet(1.0), TOL);
    pp.add(Line({5.0, 5.0}, {5.0, 5.0}));
    pp.add(Polyline({{1.0, 1.0, 0.0}}, false));
    pp.add(Line({0.0, 0.0}, {std::nan(""), 1.0}));
    pp.add(Circle({0.0, 0.0}, std::numeric_limits<double>::infinity()));
    const Written w = pieces(pp);
    ASSERT_EQ(w.subpaths.size(), 2u);
    for (const auto& sub : w.subpaths) {
        ASSERT_EQ(sub.size(), 1u);
        EXPECT_LE(dist(sub[0].p[0], sub[0].p[1]), pp.step() * 1.01);  // a dot: the pen's round cap
    }
}

// The renderer's paper drawing on a raster (the sheet previews): the same
// picture as the full drawing within antialiasing, the entities' colours
// and dashes kept, a text between two runs drawn in its place, and the
// painter's transform and brush given back.
TEST(PaperDrawing, LooksLikeTheFullDrawingAndLeavesThePainterAsFound) {
    Document doc;
    auto circle = make<Circle>(Pt{20.0, 20.0}, 15.0);
    circle->color = 1;  // red
    doc.add(circle);
    auto dashed = make<Line>(Pt{0.0, 45.0}, Pt{60.0, 45.0});
    dashed->linetype = "HIDDEN";
    doc.add(dashed);
    auto text = make<Text>();
    text->text = "HHH";
    text->height = 5.0;
    text->pos = {40.0, 5.0};
    doc.add(text);
    auto poly = make<Polyline>(std::vector<Vertex>{{40, 10, 0.6}, {55, 30, 0}, {58, 12, -0.4}, {45, 8, 0}}, true);
    poly->color = 5;  // blue
    doc.add(poly);
    doc.add(make<Arc>(Pt{30.0, 30.0}, 25.0, 200.0, 330.0));

    const QTransform xf(8.0, 0.0, 0.0, -8.0, 20.0, 420.0);  // 8 px per mm
    const auto paint = [&](double paper_tol) {
        QImage img(540, 440, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        const QTransform before = p.worldTransform();
        p.setBrush(QColor(1, 2, 3));
        RenderStyle st;
        st.dark_bg = false;
        st.pen_px = 2.0;
        st.dash_px = 8.0;
        st.min_text_px = 1.0;
        st.paper_tol = paper_tol;
        Renderer r;
        r.draw(p, &doc, doc.visible_entities(), xf, st);
        EXPECT_EQ(p.worldTransform(), before);
        EXPECT_EQ(p.brush().color(), QColor(1, 2, 3));
        return img;
    };
    const QImage full = paint(0.0);
    const QImage paper = paint(0.01 * 8.0);
    int ink = 0, differ = 0, red = 0, blue = 0, gaps = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x) {
            const QColor a = full.pixelColor(x, y), b = paper.pixelColor(x, y);
            ink += test::is_ink(full, x, y, Qt::white);
            differ += a != b;
            red += b.red() > 200 && b.green() < 60;
            blue += b.blue() > 200 && b.red() < 60;
        }
    // The dashes of the line: white gaps along it.
    for (int x = 30; x < 500; ++x) gaps += !test::is_ink(paper, x, static_cast<int>(420 - 8 * 45), Qt::white);
    EXPECT_GT(ink, 3000);
    EXPECT_LT(differ, ink / 20) << differ << " of " << ink;
    EXPECT_GT(red, 500);
    EXPECT_GT(blue, 300);
    EXPECT_GT(gaps, 50);
}
