// The fast drawing strokes only the chords that can reach its pixels: the
// runs of a polyline that meet the image (or the painter's clip), cut to
// it, with a dashed pen's pattern running on as in a draw of the whole
// polyline; the picture stays the one of the whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include "core/model/document.h"
#include "render/renderer.h"
#include "render/visible_runs.h"

using namespace vm;
using render_detail::clip_segment;
using render_detail::visible_runs;

namespace {

const Box BOX{0, 0, 10, 10};

}  // namespace

TEST(VisibleRuns, SegmentsAreCutWhereTheyCrossTheBox) {
    struct Case {
        QPointF a, b;
        bool meets;
        double t_in, t_out;
    };
    const Case cases[] = {
        {{2, 2}, {8, 8}, true, 0.0, 1.0},             // within
        {{-10, 5}, {20, 5}, true, 1 / 3.0, 2 / 3.0},  // through, both ends out
        {{20, 5}, {-10, 5}, true, 1 / 3.0, 2 / 3.0},  // the same, backwards
        {{5, 5}, {5, 30}, true, 0.0, 0.2},            // leaves through the top
        {{-5, -5}, {0, 0}, true, 1.0, 1.0},           // touches a corner
        {{-5, 0}, {5, -10}, false, 0, 0},             // passes the corner outside
        {{-5, 11}, {15, 11}, false, 0, 0},            // parallel, above
        {{12, 3}, {12, 3}, false, 0, 0},              // a point outside
        {{3, 3}, {3, 3}, true, 0.0, 1.0},             // a point inside
        {{0, -3}, {0, 13}, true, 0.1875, 0.8125},     // along the left edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.a.x() << ", " << c.a.y() << ") - (" << c.b.x() << ", " << c.b.y()
                                        << ")");
        double t0 = -1, t1 = -1;
        ASSERT_EQ(clip_segment(c.a, c.b, BOX, t0, t1), c.meets);
        if (!c.meets) continue;
        EXPECT_NEAR(t0, c.t_in, 1e-12);
        EXPECT_NEAR(t1, c.t_out, 1e-12);
    }
    double t0 = 0, t1 = 0;
    EXPECT_FALSE(clip_segment({NAN, 5}, {5, 5}, BOX, t0, t1) && t0 > t1);
}

// A zigzag in and out of the box: one run per stay inside, a run going on
// over segments that leave and come back at once, none for a polyline
// wholly outside or of one point.
TEST(VisibleRuns, ARunIsEverySegmentOneAfterAnotherThatMeetsTheBox) {
    const std::vector<QPointF> p = {{-20, 5}, {-12, 5}, {-5, 5}, {5, 5}, {5, 15}, {6, 25}, {7, 8}, {30, 8}, {40, 8}};
    std::vector<render_detail::Run> runs;
    visible_runs(p.data(), static_cast<int>(p.size()), BOX, runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 2);
    EXPECT_EQ(runs[0].last, 3);
    EXPECT_NEAR(runs[0].t0, 0.5, 1e-12);
    EXPECT_NEAR(runs[0].t1, 0.5, 1e-12);
    EXPECT_EQ(runs[1].first, 5);
    EXPECT_EQ(runs[1].last, 6);
    EXPECT_GT(runs[1].t0, 0.8);
    EXPECT_NEAR(runs[1].t1, 3 / 23.0, 1e-12);

    const std::vector<QPointF> out = {{20, 20}, {30, 30}, {40, 20}};
    visible_runs(out.data(), 3, BOX, runs);
    EXPECT_TRUE(runs.empty());
    visible_runs(p.data(), 1, BOX, runs);
    EXPECT_TRUE(runs.empty());
}

namespace {

// A zigzag of vertices 5 pixels apart at the view below, each a corner the
// chords keep: of 10 000 vertices 50 000 pixels long, of which the image
// shows a few hundred.
std::vector<Vertex> zigzag(int n = 10'000) {
    std::vector<Vertex> v;
    for (int i = 0; i < n; ++i) v.push_back({i * 1.0, (i % 2) ? 3.0 : 0.0 + (i % 7) * 0.4, 0.0});
    return v;
}

// Millimetres to pixels: 5 px per mm, the polyline's vertex `from` at the
// image's left edge, its middle at y = 60.
QTransform view(double from) { return QTransform(5, 0, 0, -5, -5 * from, 70); }

RenderStyle fast_style() {
    RenderStyle st;
    st.fast = true;
    st.dark_bg = true;
    return st;
}

QImage blank(double dpr) {
    QImage img(static_cast<int>(300 * dpr), static_cast<int>(120 * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    return img;
}

int channel_diff(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

}  // namespace

// Seen in part, the polyline gives the painter about the chords in view
// (and never all of them); narrowed by a clip, about those in the clip.
TEST(RendererRuns, ALongPolylineSeenInPartStrokesOnlyWhatReachesThePicture) {
    Document doc;
    doc.add(make<Polyline>(zigzag(), false));
    doc.notify();
    const std::vector<const Entity*> one = {doc.entities.get(1)};
    struct Case {
        double from;   // the vertex at the left edge
        bool dashed;   // the highlight's pen
        bool clipped;  // the painter clipped to a tenth of the width
        std::size_t most;
    };
    // 300 pixels wide are 60 vertices, 30 of a clip; the cut runs reach a
    // margin of a few pixels beyond (and a dashed one stroked in pieces
    // repeats the points where they meet).
    for (const Case c : {Case{0, false, false, 70}, Case{5000, false, false, 70}, Case{5000, true, false, 75},
                         Case{9960, true, false, 75}, Case{5000, true, true, 16}, Case{-300, false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << (c.dashed ? " dashed" : "")
                                        << (c.clipped ? " clipped" : ""));
        DrawOverrides ov;
        if (c.dashed) {
            ov.color = QColor(0x2B, 0x8C, 0xE6);
            ov.width_px = 2.0;
            ov.pen_style = Qt::DashLine;
        }
        QImage img = blank(1.0);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        if (c.clipped) p.setClipRect(QRectF(120, 0, 30, 120));
        Renderer r;
        r.draw(p, &doc, one, view(c.from), fast_style(), ov);
        EXPECT_LE(r.stroked_points(), c.most);
        if (c.most > 0) {
            EXPECT_GT(r.stroked_points(), c.most / 3);
        }
    }
}

// The cut runs paint what the toolkit paints of the whole polyline with the
// same pen where it sees all of it (an image wide enough for the whole, cut
// to the view afterwards: the toolkit's own skipping of dashes it clips
// away does not keep their phase): solid, dashed as the highlight, and
// dashed by a linetype whose pattern runs on from the polyline's start;
// antialiased or not, at pixel ratios 1 and 2, in the whole image and
// through a clip.
TEST(RendererRuns, CutRunsPaintWhatTheWholePolylinePaints) {
    constexpr int N = 2000;  // 10 000 pixels long
    Document doc;
    doc.ensure_layer("UKRYTE", 3);
    doc.layers.find("UKRYTE")->linetype = "HIDDEN";
    doc.add(make<Polyline>(zigzag(N), false));
    auto hidden = make<Polyline>(zigzag(N), false);
    hidden->layer = "UKRYTE";
    doc.add(hidden);
    doc.notify();
    enum class Pen { Solid, Highlight, Linetype };
    struct Case {
        Pen pen;
        bool aa;
        double dpr;
        bool clipped;
        double from;  // the vertex at the left edge; 5 * from * dpr whole pixels
    };
    const Case cases[] = {
        {Pen::Solid, true, 1.0, false, 1321.4},   {Pen::Highlight, true, 1.0, false, 1321.4},
        {Pen::Highlight, false, 1.0, false, 777}, {Pen::Highlight, true, 2.0, false, 1900.5},
        {Pen::Highlight, false, 1.0, true, 1500}, {Pen::Linetype, false, 1.0, false, 1123.8},
        {Pen::Linetype, true, 2.0, true, 1234.5},
    };
    const QRectF clip(100, 30, 60, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pen " << static_cast<int>(c.pen) << " aa " << c.aa << " dpr " << c.dpr
                                        << (c.clipped ? " clipped" : "") << " from " << c.from);
        const Entity* e = doc.entities.get(c.pen == Pen::Linetype ? 2 : 1);
        DrawOverrides ov;
        ov.color = QColor(0x2B, 0x8C, 0xE6);
        ov.width_px = 2.0;
        // The pens of the fast drawing: the highlight's, and an entity's own.
        QPen pen(*ov.color, 2.0, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
        if (c.pen == Pen::Highlight) {
            ov.pen_style = Qt::DashLine;
        } else {
            ov.color.reset();
            pen = make_pen(Renderer().entity_color(*e, &doc, fast_style()), 2.0, Renderer::entity_linetype(*e, &doc),
                           fast_style().dash_px);
        }
        pen.setCosmetic(true);

        QImage cut = blank(c.dpr);
        {
            QPainter p(&cut);
            p.setRenderHint(QPainter::Antialiasing, c.aa);
            if (c.clipped) p.setClipRect(clip);
            Renderer r;
            const Entity* list[] = {e};
            r.draw(p, &doc, list, view(c.from), fast_style(), ov);
            ASSERT_LT(r.stroked_points(), 100u);
        }
        // The whole polyline in an image that holds it, the view's part cut out.
        const int shift = static_cast<int>(std::lround(5 * c.from * c.dpr));
        QImage big(static_cast<int>((5 * N + 400) * c.dpr), cut.height(), QImage::Format_ARGB32_Premultiplied);
        big.setDevicePixelRatio(c.dpr);
        big.fill(Qt::transparent);
        {
            QPainter p(&big);
            p.setRenderHint(QPainter::Antialiasing, c.aa);
            std::vector<QPointF> pts;
            for (const Vertex& v : static_cast<const Polyline&>(*e).vertices) pts.emplace_back(v.x, v.y);
            p.setWorldTransform(view(0) * QTransform::fromTranslate(10, 0));
            p.setPen(pen);
            p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
        }
        const QRect shown = c.clipped ? QRectF(clip.topLeft() * c.dpr, clip.size() * c.dpr).toRect() : cut.rect();
        long long ink = 0, differ = 0, far_off = 0;
        for (int y = 0; y < cut.height(); ++y)
            for (int x = 0; x < cut.width(); ++x) {
                const QRgb whole = shown.contains(x, y) ? big.pixel(x + shift + static_cast<int>(10 * c.dpr), y) : 0;
                ink += qAlpha(whole) > 0 ? 1 : 0;
                const int d = channel_diff(cut.pixel(x, y), whole);
                differ += d > 24 ? 1 : 0;
                far_off += d > 96 ? 1 : 0;
            }
        EXPECT_GT(ink, c.clipped ? 100 : 500);
        // A long run is stroked in pieces that meet in the middle of a
        // chord: antialiasing may differ by a level where they meet.
        EXPECT_LE(differ, ink / 200) << "of " << ink;
        EXPECT_EQ(far_off, 0);
    }
}
