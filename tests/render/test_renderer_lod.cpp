// The fast drawing's level of detail: chords within the tolerance, as many
// as a curve's size in pixels needs, and pictures whose ink lies where the
// full drawing's ink lies (tiny entities drawn as dots, tiny arcs, tiny
// texts, whole drawings seen from far away and views zoomed in).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <sched.h>

#include "core/geom/geom.h"
#include "core/model/document.h"
#include "render/arc_chords.h"
#include "render/renderer.h"

using namespace vm;

namespace {

const QColor BG(0x1E, 0x1E, 0x1E);

Path kept_path(const std::vector<QPointF>& pts) {
    Path p;
    for (const QPointF& q : pts) p.push_back({q.x(), q.y()});
    return p;
}

// A small deterministic generator.
struct Lcg {
    std::uint64_t s = 0x2545F4914F6CDD1Dull;
    double next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
    double in(double a, double b) { return a + (b - a) * next(); }
    // Log-uniform between a and b: as many tiny sizes as large ones.
    double size(double a, double b) { return a * std::pow(b / a, next()); }
};

// 20 x 12 cells of 10 mm, each holding one entity of a size from 0.02 mm to
// 8 mm: circles, arcs, lines, polylines with arc segments, ellipses, texts
// around the smallest height drawn, laser texts; the texts whose cap height
// is too small for the device are drawn by neither drawing.
std::vector<EntityPtr> fill(Document& doc, bool laser_texts) {
    Lcg g;
    std::vector<EntityPtr> out;
    for (int n = 0; n < 240; ++n) {
        const double x0 = (n % 20) * 10.0, y0 = (n / 20) * 10.0;
        const Pt c{x0 + 5.0, y0 + 5.0};
        const double s = g.size(0.02, 8.0);
        EntityPtr e;
        switch (n % 7) {
            case 0: e = make<Circle>(c, s / 2.0); break;
            case 1: {
                const double a0 = g.in(0, 360);
                e = make<Arc>(c, s / 2.0, a0, a0 + g.in(20, 340));
                break;
            }
            case 2: {
                const double a = g.in(0, 2 * std::numbers::pi);
                e = make<Line>(c, Pt{c.x + s * std::cos(a), c.y + s * std::sin(a)});
                break;
            }
            case 3: {
                std::vector<Vertex> v;
                for (int i = 0; i < 5; ++i)
                    v.push_back({c.x + g.in(-s, s) / 2, c.y + g.in(-s, s) / 2, i % 2 ? g.in(-0.8, 0.8) : 0.0});
                e = make<Polyline>(std::move(v), n % 2 == 0);
                break;
            }
            case 4: {
                auto el = make<Ellipse>();
                el->center = c;
                el->major = {s / 2.0, s / 5.0};
                el->ratio = 0.4;
                el->invalidate();
                e = el;
                break;
            }
            case 5: {
                auto t = make<Text>();
                t->text = "Ab";
                t->pos = c;
                t->height = s;
                e = t;
                break;
            }
            default: {
                if (laser_texts) {
                    auto t = make<LaserText>();
                    t->text = "O8";
                    t->pos = c;
                    t->height = s;
                    e = t;
                } else {
                    e = make<Circle>(c, s);
                }
                break;
            }
        }
        doc.add(e);
        out.push_back(e);
    }
    return out;
}

struct Shot {
    QImage full;
    QImage fast;
};

// The document drawn by `r` into an image of w x h, antialiased.
QImage picture(Renderer& r, const Document& doc, const QTransform& xf, bool fast, double pen_px, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(BG);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    RenderStyle st;
    st.fast = fast;
    st.pen_px = pen_px;
    r.render_document(p, doc, xf, st);
    p.end();
    return img;
}

Shot shots(const Document& doc, const QTransform& xf, double pen_px) {
    Shot s;
    for (bool fast : {false, true}) {
        Renderer r;
        (fast ? s.fast : s.full) = picture(r, doc, xf, fast, pen_px, 400, 300);
    }
    return s;
}

// How far a pixel is from the background: the largest channel difference.
int strength(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return std::max({std::abs(qRed(c) - BG.red()), std::abs(qGreen(c) - BG.green()), std::abs(qBlue(c) - BG.blue())});
}

// Pixels of `a` that are clearly inked (more than a quarter of the way to
// the pen's colour) with no ink at all in `b` within `reach` pixels, but
// those within `reach` of one of the `specks`.
int strays(const QImage& a, const QImage& b, int reach, const std::vector<QPointF>& specks = {}) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (strength(a, x, y) < 56) continue;
            if (std::any_of(specks.begin(), specks.end(), [&](const QPointF& q) {
                    return std::abs(q.x() - x) <= reach + 1 && std::abs(q.y() - y) <= reach + 1;
                }))
                continue;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < b.width() && v < b.height() && strength(b, u, v) > 0;
                }
            n += found ? 0 : 1;
        }
    return n;
}

// While it lives, the process runs on the first of its processors only.
class OneProcessor {
public:
    OneProcessor() {
        if (sched_getaffinity(0, sizeof all_, &all_) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &all_)) {
                CPU_SET(c, &one);
                break;
            }
        bound_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() {
        if (bound_) sched_setaffinity(0, sizeof all_, &all_);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
    bool bound() const { return bound_; }
    int had() const { return CPU_COUNT(&all_); }  // processors before

private:
    cpu_set_t all_{};
    bool bound_ = false;
};

// Whether a rectangle of the image (clipped) holds a clearly inked pixel.
bool inked(const QImage& img, const QRectF& r) {
    const int x0 = std::max(0, static_cast<int>(std::floor(r.left()))),
              y0 = std::max(0, static_cast<int>(std::floor(r.top())));
    const int x1 = std::min(img.width() - 1, static_cast<int>(std::ceil(r.right())));
    const int y1 = std::min(img.height() - 1, static_cast<int>(std::ceil(r.bottom())));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (strength(img, x, y) >= 56) return true;
    return false;
}

}  // namespace

TEST(RendererLod, ChordsStayWithinTheToleranceAndAreAsFewAsTheSizeNeeds) {
    // Circles of a radius in tolerances (t = 0.35 pixels: a radius of 2
    // pixels is about 5.7 t) get about the chords a circle of that size
    // needs, 2 pi / (2 acos(1 - t / r)), and at most two more than the
    // path's points allow.
    for (double r_in_t : {1.5, 5.7, 57.0, 570.0}) {
        for (double t : {0.01, 0.35, 7.0}) {
            const double r = r_in_t * t;
            const Path circle = geom::arc_points(100.0 * t, -30.0 * t, r, 15.0, 375.0);
            std::vector<QPointF> out;
            chord_path(circle, t, out);
            const double need = 2 * std::numbers::pi / (2 * std::acos(1 - 1 / r_in_t));
            // Chords end at the path's own points (3 degrees apart).
            const double steps = static_cast<double>(circle.size() - 1);
            const double most = std::ceil(steps / std::max(1.0, std::floor(steps / need))) + 2;
            EXPECT_LE(static_cast<double>(out.size() - 1), most) << r_in_t << " " << t;
            EXPECT_GE(static_cast<double>(out.size() - 1), std::floor(need)) << r_in_t << " " << t;
            EXPECT_EQ(out.front(), QPointF(circle.front().x, circle.front().y));
            EXPECT_EQ(out.back(), QPointF(circle.back().x, circle.back().y));
            const Path kept = kept_path(out);
            for (const Pt& q : circle) EXPECT_LT(geom::path_dist(kept, q), 1.5 * t) << r_in_t << " " << t;
            // The kept points are points of the path.
            for (const Pt& q : kept) EXPECT_LT(geom::path_dist(circle, q), 1e-12 * (1 + r));
            // Never more than the grid keeps.
            std::vector<QPointF> grid;
            simplify_path(circle, t, grid);
            EXPECT_LE(out.size(), grid.size());
        }
    }

    // A dense straight run is one chord; corners farther than t from the
    // chords stay; two points stay as they are.
    Path straight;
    for (int i = 0; i <= 1000; ++i) straight.push_back({i * 0.01, 5.0 + i * 0.003});
    std::vector<QPointF> out;
    chord_path(straight, 0.1, out);
    EXPECT_EQ(out.size(), 2u);
    const Path zigzag{{0, 0}, {1, 0.5}, {2, 0}, {3, 0.5}, {4, 0}};
    out.clear();
    chord_path(zigzag, 0.2, out);
    EXPECT_EQ(out.size(), 5u);
    out.clear();
    chord_path(zigzag, 0.6, out);
    EXPECT_EQ(out.size(), 2u);
    out.clear();
    chord_path(Path{{1, 1}, {1, 1}}, 0.5, out);
    EXPECT_EQ(out.size(), 2u);

    // The chords depend on the path alone, not on the paths thinned before
    // (the index-culled picture must equal the walked one).
    Path wavy;
    for (int i = 0; i <= 200; ++i) wavy.push_back({i * 0.05, std::sin(i * 0.05) * (i % 40 < 20 ? 1.0 : 0.1)});
    std::vector<QPointF> first, again;
    chord_path(wavy, 0.02, first);
    chord_path(geom::arc_points(0.0, 0.0, 30.0, 0.0, 360.0), 0.02, out);
    chord_path(wavy, 0.02, again);
    EXPECT_EQ(first, again);
}

// Each drawing's clearly inked pixels have ink of the other within two
// pixels, and every entity the full drawing shows shows in the fast one
// (within two pixels of its box): on a drawing of entities from 0.02 mm to
// 8 mm seen whole from far away (everything a dot), whole, and zoomed in,
// with thin and wide pens.
TEST(RendererLod, FastInkLiesWhereTheFullInkIs) {
    Document doc;
    const std::vector<EntityPtr> ents = fill(doc, true);
    struct View {
        double scale;
        double ox;  // world x at the image's left edge
        double oy;  // world y at the image's bottom edge
    };
    const std::vector<View> views{
        {0.15, -20.0, -80.0},                      // the whole drawing in 30 x 18 pixels
        {0.6, -20.0, -40.0},  {1.9, -5.0, -20.0},  // whole
        {7.0, 40.0, 30.0},    {40.0, 92.0, 51.0},  // zoomed in
    };
    for (const View& v : views)
        for (double pen : {1.0, 3.0}) {
            const QTransform xf(v.scale, 0, 0, -v.scale, -v.ox * v.scale, 300.0 + v.oy * v.scale);
            const Shot s = shots(doc, xf, pen);
            const std::string what = std::to_string(v.scale) + " pen " + std::to_string(pen);
            // Strokes shorter than about a 64th of a pixel leave no ink in
            // the full drawing (the toolkit's stroker rounds their ends
            // together); the fast drawing shows them as a dot.
            std::vector<QPointF> specks;
            for (const EntityPtr& e : ents) {
                const Box b = e->bbox();
                if (std::max(b.xmax - b.xmin, b.ymax - b.ymin) * v.scale < 1.0 / 32)
                    specks.push_back(xf.map(QPointF((b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2)));
            }
            EXPECT_EQ(strays(s.fast, s.full, 2, specks), 0) << what;
            EXPECT_EQ(strays(s.full, s.fast, 2), 0) << what;
            int shown = 0;
            for (const EntityPtr& e : ents) {
                if (e->kind() == Kind::Text) continue;  // drawn alike by both
                const Box b = e->bbox();
                const QRectF r =
                    xf.mapRect(QRectF(b.xmin, b.ymin, b.xmax - b.xmin, b.ymax - b.ymin)).adjusted(-2, -2, 2, 2);
                if (!inked(s.full, r)) continue;
                ++shown;
                EXPECT_TRUE(inked(s.fast, r)) << what << " entity " << e->id << " " << e->class_name();
            }
            EXPECT_GT(shown, 0) << what;
        }
}

// A view far out where every entity is below a dot, on a dashed layer too:
// each is still drawn (a dot), and the dots are where the entities are.
TEST(RendererLod, EntitiesBelowADotAreDotsAtTheirPlace) {
    Document doc;
    doc.ensure_layer("UKRYTE", 3).linetype = "HIDDEN";
    std::vector<EntityPtr> ents;
    for (int i = 0; i < 12; ++i) {
        const Pt c{10.0 + i * 30.0, 20.0 + (i % 3) * 40.0};
        EntityPtr e =
            i % 3 == 0 ? EntityPtr(make<Circle>(c, 1.2))
            : i % 3 == 1
                ? EntityPtr(make<Arc>(c, 1.4, 10.0, 250.0))
                : EntityPtr(make<Polyline>(
                      std::vector<Vertex>{{c.x, c.y, 0.5}, {c.x + 1.5, c.y, 0}, {c.x + 1.5, c.y + 1.5, 0}}, true));
        if (i % 2) e->layer = "UKRYTE";
        doc.add(e);
        ents.push_back(e);
    }
    // 0.5 px per mm: every entity fits within 1.5 pixels.
    const QTransform xf(0.5, 0, 0, -0.5, 100.25, 150.25);
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(BG);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    RenderStyle st;
    st.fast = true;
    Renderer r;
    r.render_document(p, doc, xf, st);
    p.end();
    for (const EntityPtr& e : ents) {
        const Box b = e->bbox();
        const QPointF m = xf.map(QPointF((b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2));
        EXPECT_TRUE(inked(img, QRectF(m.x() - 1, m.y() - 1, 2, 2))) << e->id;
    }
    int ink = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) ink += strength(img, x, y) > 0 ? 1 : 0;
    EXPECT_LE(ink, 12 * 9);  // a dot touches at most 3 x 3 pixels
}

// The fast drawing strokes the polylines and dots of one solid pen in one
// call: the picture is the one of drawing them one by one, to the pixel
// when antialiased (as the canvas draws), and dashed entities between them
// keep their place.
TEST(RendererLod, OnePenInOneCallDrawsWhatOneByOneDraws) {
    Document doc;
    doc.ensure_layer("UKRYTE", 3).linetype = "HIDDEN";
    const std::vector<EntityPtr> ents = fill(doc, true);
    for (std::size_t i = 0; i < ents.size(); ++i) {
        if (i % 11 == 0) ents[i]->layer = "UKRYTE";
        if (i % 13 == 0) ents[i]->color = 1;
        ents[i]->invalidate();
    }
    for (bool antialias : {false, true})
        for (double scale : {0.6, 1.9, 7.0}) {
            const QTransform xf(scale, 0, 0, -scale, 10.0, 290.0);
            RenderStyle st;
            st.fast = true;
            auto picture = [&](bool one_by_one) {
                QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
                img.fill(BG);
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing, antialias);
                Renderer r;
                if (one_by_one)
                    for (const EntityPtr& e : ents) r.draw(p, &doc, std::span<const EntityPtr>(&e, 1), xf, st);
                else
                    r.draw(p, &doc, ents, xf, st);
                return img;
            };
            const QImage a = picture(true), b = picture(false);
            if (antialias) {
                EXPECT_TRUE(a == b) << scale;
                continue;
            }
            // Without antialiasing the stroker may start a line on the
            // neighbouring pixel: a few pixels move by one.
            int moved = 0;
            for (int y = 1; y < 299; ++y)
                for (int x = 1; x < 399; ++x) {
                    if (a.pixel(x, y) == b.pixel(x, y)) continue;
                    ++moved;
                    bool near_a = false, near_b = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            near_a = near_a || a.pixel(x + dx, y + dy) == b.pixel(x, y);
                            near_b = near_b || b.pixel(x + dx, y + dy) == a.pixel(x, y);
                        }
                    EXPECT_TRUE(near_a && near_b) << scale << " at " << x << ", " << y;
                }
            EXPECT_LE(moved, 6) << scale;
        }
}

// A view change over thousands of entities builds their chords on every
// processor: the pictures (the first view and a zoom of the same renderer)
// are the ones a renderer building them one by one on one processor makes.
TEST(RendererLod, ChordsBuiltOnManyProcessorsDrawWhatOneBuilds) {
    Document doc;
    Lcg g;
    for (int n = 0; n < 6000; ++n) {
        const Pt c{(n % 100) * 4.0 + 2.0, (n / 100) * 4.0 + 2.0};
        const double s = g.size(0.05, 3.0);
        switch (n % 4) {
            case 0: doc.add(make<Circle>(c, s / 2.0)); break;
            case 1: {
                const double a0 = g.in(0, 360);
                doc.add(make<Arc>(c, s / 2.0, a0, a0 + g.in(20, 340)));
                break;
            }
            case 2: {
                std::vector<Vertex> v;
                for (int i = 0; i < 5; ++i) v.push_back({c.x + g.in(-s, s) / 2, c.y + g.in(-s, s) / 2, g.in(-0.8, 0.8)});
                doc.add(make<Polyline>(std::move(v), true));
                break;
            }
            default: {
                auto el = make<Ellipse>();
                el->center = c;
                el->major = {s / 2.0, s / 5.0};
                el->ratio = 0.4;
                el->invalidate();
                doc.add(el);
            }
        }
    }
    auto pictures = [&] {
        std::vector<QImage> out;
        Renderer r;
        RenderStyle st;
        st.fast = true;
        for (double scale : {1.7, 2.3, 9.0}) {
            QImage img(700, 420, QImage::Format_ARGB32_Premultiplied);
            img.fill(BG);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            r.render_document(p, doc, QTransform(scale, 0, 0, -scale, 5.0, 415.0), st);
            p.end();
            out.push_back(img);
        }
        return out;
    };
    const std::vector<QImage> many = pictures();
    std::vector<QImage> single;
    {
        OneProcessor one;
        ASSERT_TRUE(one.bound());
        if (one.had() < 2) GTEST_SKIP() << "one processor: nothing to split";
        single = pictures();
    }
    for (std::size_t i = 0; i < many.size(); ++i) EXPECT_TRUE(many[i] == single[i]) << "picture " << i;
}

// Chords made once by one renderer (long polylines one to a processor) are
// drawn by another that takes them, which makes none of its own at that
// level, and the picture is the one a renderer makes alone on one
// processor; at a level the first did not make the taker makes its own.
TEST(RendererLod, ChordsMadeOnceAreDrawnByARendererThatTakesThem) {
    Document doc;
    Lcg g;
    for (int k = 0; k < 6; ++k) {
        std::vector<Vertex> v;
        for (int i = 0; i < 20000; ++i) v.push_back({i * 0.02, 10.0 + k * 12.0 + g.in(-1.5, 1.5), 0.0});
        doc.add(make<Polyline>(std::move(v), false));
    }
    for (int n = 0; n < 40; ++n) {
        doc.add(make<Circle>(Pt{10.0 + n * 9.0, 95.0}, g.in(0.2, 4)));
        doc.add(make<Arc>(Pt{10.0 + n * 9.0, 105.0}, g.in(0.2, 4), g.in(0, 360), g.in(0, 360)));
        doc.add(make<Line>(Pt{10.0 + n * 9.0, 110.0}, Pt{14.0 + n * 9.0, 118.0}));
    }
    doc.notify();
    std::vector<const Entity*> all;
    for (const auto& e : doc.entities) all.push_back(e.get());
    RenderStyle st;
    st.fast = true;
    const auto view = [](double scale) { return QTransform(scale, 0, 0, -scale, 5.0, 415.0); };
    const auto picture = [&](Renderer& r, double scale) {
        QImage img(700, 420, QImage::Format_ARGB32_Premultiplied);
        img.fill(BG);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        r.draw(p, &doc, all, view(scale), st);
        p.end();
        return img;
    };
    Renderer maker;
    maker.make_chords(all, view(1.7));
    EXPECT_EQ(maker.cache_sizes().lod, doc.entities.size());
    Renderer taker;
    taker.take_chords_from(&maker);
    const QImage taken = picture(taker, 1.7);
    EXPECT_EQ(taker.cache_sizes().lod, 0u);
    const QImage other_level = picture(taker, 2.9);
    EXPECT_GT(taker.cache_sizes().lod, 0u);

    QImage alone_taken, alone_other;
    {
        OneProcessor one;
        ASSERT_TRUE(one.bound());
        Renderer alone;
        alone_taken = picture(alone, 1.7);
        alone_other = picture(alone, 2.9);
    }
    EXPECT_TRUE(taken == alone_taken);
    EXPECT_TRUE(other_level == alone_other);
}

// Arcs and circles are chorded from their geometry without making their
// points: the chords are chord_path's of their points (arc_points), to the
// bit. A table of the shapes that matter (tiny and huge against the
// tolerance, every kind of sweep, angles past a turn and below zero, a
// negative radius, full circles by equal angles and as a circle is drawn),
// then many drawn at random between them.
TEST(RendererLod, ArcChordsAreTheChordsOfTheArcsPoints) {
    struct Case {
        double cx, cy, r, a0, a1, t;
    };
    std::vector<Case> cases = {
        {0, 0, 1, 0, 360, 0.45},        {0, 0, 1, 0, 360, 0.001},         {5, -3, 100, 0, 90, 0.35},
        {5, -3, 100, 90, 0, 0.35},      {1e4, -1e4, 2.5, -720, -30, 0.1}, {0, 0, 3, 45, 45, 0.2},
        {0, 0, 3, 10, 10.5, 0.01},      {-7, 2, -4, 30, 200, 0.3},        {0, 0, 5000, 0, 359.9, 0.02},
        {0.1, 0.2, 0.9, 270, 630, 0.4}, {3, 4, 50, 359, 1, 1e-4},         {3, 4, 7, 0, 180, 3.0},
    };
    Lcg g;
    for (int n = 0; n < 3000; ++n) {
        const double t = g.size(0.001, 5.0);
        const double r = t * g.size(2.2, 20000.0) * (n % 17 == 0 ? -1.0 : 1.0);
        double a0 = g.in(-720, 720), a1 = a0 + g.in(0.5, 360);
        if (n % 9 == 0) a1 = a0;
        if (n % 11 == 0) a0 = 0, a1 = 360;
        cases.push_back({g.in(-1e4, 1e4), g.in(-1e4, 1e4), r, a0, a1, t});
    }
    for (const Case& k : cases) {
        std::vector<QPointF> from_points, from_arc;
        chord_path(geom::arc_points(k.cx, k.cy, k.r, k.a0, k.a1), k.t, from_points);
        chord_arc(k.cx, k.cy, k.r, k.a0, k.a1, k.t, from_arc);
        EXPECT_EQ(from_arc, from_points) << "arc (" << k.cx << ", " << k.cy << ") r " << k.r << " " << k.a0 << " -> "
                                         << k.a1 << " t " << k.t;
    }
}

// Circles and arcs, drawn from their geometry, give the pictures of the
// same points drawn as polylines (the way every curve was drawn before):
// fast and full drawings at several scales, thin and wide pens, on a
// dashed layer too, and again after the curves moved (their chords made
// anew at their new place).
TEST(RendererLod, CirclesAndArcsDrawnFromTheirGeometryAsFromTheirPoints) {
    Document curves;
    curves.ensure_layer("UKRYTE", 3).linetype = "HIDDEN";
    Lcg g;
    for (int n = 0; n < 600; ++n) {
        const Pt c{(n % 30) * 10.0 + 5.0, (n / 30) * 10.0 + 5.0};
        const double r = g.size(0.05, 6.0);
        const double a0 = g.in(-400, 400);
        const double a1 = n % 3 == 0 ? a0 : a0 + g.in(10, 350);
        EntityPtr e = n % 2 ? EntityPtr(make<Circle>(c, r)) : EntityPtr(make<Arc>(c, r, a0, a1));
        if (n % 5 == 0) e->layer = "UKRYTE";
        curves.add(e);
    }
    // The same curves as polylines through their points, where they are now.
    auto as_points = [&](Document& points) {
        points.ensure_layer("UKRYTE", 3).linetype = "HIDDEN";
        for (const EntityPtr& e : curves.entities) {
            Path path;
            if (e->kind() == Kind::Circle) {
                const auto& k = static_cast<const Circle&>(*e);
                path = geom::arc_points(k.center.x, k.center.y, k.radius, 0.0, 360.0);
            } else {
                const auto& k = static_cast<const Arc&>(*e);
                path = geom::arc_points(k.center.x, k.center.y, k.radius, k.start, k.end);
            }
            std::vector<Vertex> v;
            for (const Pt& q : path) v.push_back({q.x, q.y, 0.0});
            EntityPtr p = make<Polyline>(std::move(v), false);
            p->layer = e->layer;
            points.add(p);
        }
    };
    Document points;
    as_points(points);
    Renderer kept;  // one renderer over every view, its chords kept between them
    auto compare = [&](const std::string& when) {
        for (bool fast : {true, false})
            for (double scale : {0.4, 1.3, 4.0, 25.0})
                for (double pen : {1.0, 2.5}) {
                    const QTransform xf(scale, 0, 0, -scale, 10.0, 410.0);
                    Renderer fresh;
                    const QImage a = picture(kept, curves, xf, fast, pen, 600, 420);
                    const QImage b = picture(fresh, points, xf, fast, pen, 600, 420);
                    const std::string what =
                        when + (fast ? " fast " : " full ") + std::to_string(scale) + " pen " + std::to_string(pen);
                    // A curve's box is its own, not its points' (wider by at
                    // most a chord's sagitta), so where it is just a dot wide
                    // the dot may sit a fraction of a pixel aside: ink within
                    // a pixel.
                    EXPECT_EQ(strays(a, b, 1), 0) << what;
                    EXPECT_EQ(strays(b, a, 1), 0) << what;
                    int differ = 0;
                    for (int y = 0; y < a.height(); ++y)
                        for (int x = 0; x < a.width(); ++x)
                            if (std::abs(strength(a, x, y) - strength(b, x, y)) > 24) ++differ;
                    EXPECT_LE(differ, fast ? 60 : 0) << what;
                }
    };
    compare("first");
    for (const EntityPtr& e : curves.entities) e->translate(3.25, -1.5);
    Document moved;
    as_points(moved);
    points.replace_contents(moved);
    compare("moved");
}
