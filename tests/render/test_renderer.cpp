// The renderer: colours, pens, level of detail, and what lands on an image
// (sampled pixels of offscreen QImage renders, antialiasing off unless a test
// says otherwise, so colours are exact).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include "core/geom/geom.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/hatch.h"
#include "render/renderer.h"
#include "support/pixels.h"

using namespace vm;

namespace {

const QColor DARK(0x1E, 0x1E, 0x1E);
const QColor LIGHT(255, 255, 255);

// World (x, y) lands on pixel (ox + s x, oy - s y).
QTransform view(double s, double ox, double oy) { return QTransform(s, 0.0, 0.0, -s, ox, oy); }

QImage paint(const std::function<void(QPainter&)>& f, const QColor& bg = DARK, int w = 200, int h = 200,
             bool antialias = false) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(bg);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    f(p);
    return img;
}

RenderStyle style_for(const QColor& bg) {
    RenderStyle s;
    s.bg = bg;
    s.dark_bg = bg.lightness() < 128;
    return s;
}

QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

// Colour values (not pixels) compared exactly.
bool same(const QColor& a, const QColor& b) { return a.rgb() == b.rgb(); }

// Pixels of a rectangle (inclusive) that differ from the background.
int ink(const QImage& img, int x0, int y0, int x1, int y1, const QColor& bg) {
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(img.height() - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x)
            if (test::is_ink(img, x, y, bg)) ++n;
    return n;
}

template <class T, class... A>
std::shared_ptr<T> added(Document& doc, A&&... a) {
    auto e = make<T>(std::forward<A>(a)...);
    doc.add(e);
    return e;
}

// A linear dimension of (0, 0)-(40, 0) with its line at y = 10.
std::shared_ptr<Dimension> linear_dimension(Document& doc, const std::string& layer, colors::Color color = {}) {
    auto d = make<Dimension>(DimKind::Linear);
    d->layer = layer;
    d->color = color;
    d->p1 = {0, 0};
    d->p2 = {40, 0};
    d->loc = {20, 10};
    doc.add(d);
    return d;
}

class RendererTest : public ::testing::Test {};

}  // namespace

// --- colours and pens --------------------------------------------------------------

TEST(RendererColors, BlackOrWhiteByBackground) {
    for (colors::Color c : {colors::Color(7), colors::Color(0), colors::Color(256), colors::Color()}) {
        EXPECT_TRUE(same(aci_color(c, true), QColor(255, 255, 255)));
        EXPECT_TRUE(same(aci_color(c, false), QColor(0, 0, 0)));
    }
    // Values without a palette colour fall back to the same pair.
    EXPECT_TRUE(same(aci_color(-3, true), QColor(255, 255, 255)));
    EXPECT_TRUE(same(aci_color(300, false), QColor(0, 0, 0)));
}

TEST(RendererColors, PaletteTrueColoursAndVisibilityCorrections) {
    EXPECT_TRUE(same(aci_color(1, true), QColor(255, 0, 0)));
    EXPECT_TRUE(same(aci_color(colors::from_rgb(200, 120, 40), false), QColor(200, 120, 40)));
    // A pale colour (lightness above 200) is darkened on a light background only.
    const QColor pale(250, 250, 200);
    ASSERT_GT(pale.lightness(), 200);
    EXPECT_TRUE(same(aci_color(colors::from_rgb(250, 250, 200), false), pale.darker(170)));
    EXPECT_TRUE(same(aci_color(colors::from_rgb(250, 250, 200), true), pale));
    // A near-black colour (lightness below 40) is lightened on a dark background only.
    const QColor deep(20, 10, 30);
    ASSERT_LT(deep.lightness(), 40);
    EXPECT_TRUE(same(aci_color(colors::from_rgb(20, 10, 30), true), deep.lighter(250)));
    EXPECT_TRUE(same(aci_color(colors::from_rgb(20, 10, 30), false), deep));
}

TEST(RendererPens, DashPatternsScaleWithTheWidth) {
    struct Case {
        double width;
        std::vector<qreal> dashes;
    };
    for (const Case& c : {Case{1.0, {7.2, 3.6}}, Case{2.0, {3.6, 1.8}}}) {
        const QPen pen = make_pen(Qt::red, c.width, std::string("HIDDEN"), 2.4);
        EXPECT_EQ(pen.style(), Qt::CustomDashLine);
        EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
        EXPECT_EQ(pen.joinStyle(), Qt::RoundJoin);
        EXPECT_FALSE(pen.isCosmetic());
        const QList<qreal> got = pen.dashPattern();
        ASSERT_EQ(got.size(), static_cast<qsizetype>(c.dashes.size()));
        for (std::size_t i = 0; i < c.dashes.size(); ++i) EXPECT_NEAR(got[i], c.dashes[i], 1e-12);
    }
    // A file's name maps onto the program's linetypes.
    EXPECT_NEAR(make_pen(Qt::red, 1.0, std::string("dashed"), 2.4).dashPattern()[0], 7.2, 1e-12);
}

TEST(RendererPens, DotsNeverShorterThanSixTenthsOfAPenWidth) {
    // CENTER: 9, -1.5, 0, -1.5 at 2.4 units per mm drawn 20 units wide.
    const QList<qreal> d = make_pen(Qt::red, 20.0, std::string("CENTER"), 2.4).dashPattern();
    ASSERT_EQ(d.size(), 4);
    EXPECT_NEAR(d[0], 9 * 2.4 / 20, 1e-12);
    EXPECT_NEAR(d[1], 1.5 * 2.4 / 20, 1e-12);
    EXPECT_NEAR(d[2], 0.6, 1e-12);
    // A vanishing dash length still leaves a positive entry.
    EXPECT_NEAR(make_pen(Qt::red, 1.0, std::string("HIDDEN"), 0.0).dashPattern()[0], 0.01, 1e-12);
}

TEST(RendererPens, ContinuousAndAbsentAreSolid) {
    for (const std::optional<std::string>& lt : {std::optional<std::string>("Continuous"), std::optional<std::string>()}) {
        const QPen pen = make_pen(Qt::blue, 1.5, lt, 2.4);
        EXPECT_EQ(pen.style(), Qt::SolidLine);
        EXPECT_EQ(pen.capStyle(), Qt::RoundCap);
        EXPECT_EQ(pen.joinStyle(), Qt::RoundJoin);
        EXPECT_DOUBLE_EQ(pen.widthF(), 1.5);
        EXPECT_FALSE(pen.isCosmetic());
    }
}

// --- level of detail --------------------------------------------------------------

TEST(RendererLod, LevelsAndTolerances) {
    EXPECT_EQ(lod_level(1.0), 0);
    EXPECT_EQ(lod_level(2.0), 4);
    EXPECT_EQ(lod_level(0.5), -4);
    EXPECT_EQ(lod_level(1.3), 1);  // log2(1.3) * 4 = 1.51
    EXPECT_DOUBLE_EQ(lod_tolerance(0), 0.35);
    EXPECT_DOUBLE_EQ(lod_tolerance(4), 0.175);
    EXPECT_DOUBLE_EQ(lod_tolerance(-4), 0.7);
    EXPECT_DOUBLE_EQ(transform_scale(QTransform(0.0, 3.0, -3.0, 0.0, 5.0, 5.0)), 3.0);
    // A view turned by 30° (a rotated placement preview) keeps its scale.
    EXPECT_NEAR(transform_scale(QTransform().rotate(30) * QTransform(2.0, 0.0, 0.0, -2.0, 0.0, 0.0)), 2.0, 1e-12);
}

TEST(RendererLod, GridSimplification) {
    std::vector<QPointF> out;
    simplify_path({{0, 0}, {0.1, 0}, {0.2, 0}}, 1.0, out);  // three points stay
    EXPECT_EQ(out.size(), 3u);

    out.clear();
    // Cells at t = 1: (0,0) (0,0) (1,0) (1,0) (2,0) (2,0): the first of each
    // run survives, the first and the last are always kept.
    simplify_path({{0.1, 0}, {0.5, 0}, {1.2, 0}, {1.9, 0}, {2.1, 0}, {2.2, 0}}, 1.0, out);
    const std::vector<QPointF> want = {{0.1, 0}, {1.2, 0}, {2.1, 0}, {2.2, 0}};
    EXPECT_EQ(out, want);

    // A dense circle stays within 1.5 t of the original.
    const Path circle = geom::arc_points(3.0, -2.0, 2.0, 0.0, 360.0);
    for (double t : {0.05, 0.3, 1.0}) {
        out.clear();
        simplify_path(circle, t, out);
        if (t > 0.2) {
            EXPECT_LT(out.size(), circle.size());  // chords are 0.1 long
        }
        EXPECT_EQ(out.front(), QPointF(circle.front().x, circle.front().y));
        EXPECT_EQ(out.back(), QPointF(circle.back().x, circle.back().y));
        Path kept;
        for (const QPointF& q : out) kept.push_back({q.x(), q.y()});
        for (const Pt& q : circle) EXPECT_LT(geom::path_dist(kept, q), 1.5 * t);
    }
}

// --- what is drawn ------------------------------------------------------------------

TEST_F(RendererTest, HatchesLieUnderLinesAndTheRestKeepsItsOrder) {
    for (const char* pattern : {"SOLID", "ANSI31"}) {
        Document doc;
        auto line = added<Line>(doc, Pt{0, 35}, Pt{80, 35});
        line->color = 3;
        auto later = added<Line>(doc, Pt{40, 0}, Pt{40, 70});
        later->color = 5;
        auto h = added<Hatch>(doc, Paths{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}}, pattern, 0.5);
        h->color = 1;
        Renderer r;
        const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(2.0, 10.5, 190.5), style_for(DARK)); });
        // The line crosses the hatch at row 120; the later vertical line is
        // on top of the earlier horizontal one where they cross.
        EXPECT_TRUE(test::near_color(at(img, 60, 120), QColor(0, 255, 0))) << pattern;
        EXPECT_TRUE(test::near_color(at(img, 90, 120), QColor(0, 0, 255))) << pattern;
        EXPECT_TRUE(test::near_color(at(img, 90, 100), QColor(0, 0, 255))) << pattern;
        if (std::string(pattern) == "SOLID") {
            EXPECT_TRUE(test::near_color(at(img, 60, 110), QColor(255, 0, 0)));
        }
        // Hatch pixels are there (pattern lines at 3.175 mm spacing).
        EXPECT_GT(ink(img, 35, 75, 115, 115, DARK), 200) << pattern;
    }
}

TEST_F(RendererTest, ColourSevenFlipsWithTheBackground) {
    Document doc;
    auto own = added<Line>(doc, Pt{0, 10}, Pt{50, 10});
    own->color = 7;
    added<Line>(doc, Pt{0, 20}, Pt{50, 20});  // by layer "0", colour 7
    Renderer r;
    for (const QColor& bg : {DARK, LIGHT}) {
        const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(2.0, 10.5, 100.5), style_for(bg)); }, bg);
        const QColor want = bg == DARK ? QColor(255, 255, 255) : QColor(0, 0, 0);
        EXPECT_TRUE(test::near_color(at(img, 50, 80), want));
        EXPECT_TRUE(test::near_color(at(img, 50, 60), want));
    }
}

TEST_F(RendererTest, HiddenLineIsDashedInPaperMillimetres) {
    Document doc;
    doc.ensure_layer("UKRYTE", 3).linetype = "HIDDEN";
    auto l = added<Line>(doc, Pt{0, 0}, Pt{160, 0});
    l->layer = "UKRYTE";
    l->invalidate();
    Renderer r;
    // Two drawing scales: the dashes stay 3 mm x 2.4 = 7.2 units long.
    for (double s : {1.0, 0.5}) {
        const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(s, 20.0, 100.5), style_for(DARK)); });
        std::vector<int> dashes;
        std::vector<int> gaps;
        int run = 0;
        bool inked = false;
        const int x_end = 20 + static_cast<int>(160 * s);
        for (int x = 20; x < x_end; ++x) {
            const bool now = !test::near_color(at(img, x, 100), DARK);
            if (now != inked && run > 0) {
                (inked ? dashes : gaps).push_back(run);
                run = 0;
            }
            inked = now;
            ++run;
        }
        ASSERT_GE(dashes.size(), 6u) << s;
        for (std::size_t i = 1; i + 1 < dashes.size(); ++i) EXPECT_NEAR(dashes[i], 7.2, 1.0) << s;
        for (std::size_t i = 1; i + 1 < gaps.size(); ++i) EXPECT_NEAR(gaps[i], 3.6, 1.0) << s;
        // The line's own colour is the layer's.
        EXPECT_TRUE(test::near_color(at(img, 22, 100), QColor(0, 255, 0)));
    }
}

TEST_F(RendererTest, OwnLinetypeWinsOverTheLayersUnlessItMeansByLayer) {
    // Lines on a HIDDEN layer, each with another own linetype: dashed or not.
    struct Case {
        std::optional<std::string> own;
        bool dashed;
    };
    const Case cases[] = {{std::nullopt, true},      {std::string(""), true},        {std::string("ByLayer"), true},
                          {std::string("BYLAYER"), true}, {std::string("Continuous"), false}, {std::string("CENTER"), true}};
    Document doc;
    doc.ensure_layer("UKRYTE", 3).linetype = "HIDDEN";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto l = added<Line>(doc, Pt{0, 10.0 * static_cast<double>(i)}, Pt{80, 10.0 * static_cast<double>(i)});
        l->layer = "UKRYTE";
        l->linetype = cases[i].own;
        l->invalidate();
    }
    Renderer r;
    for (bool fast : {false, true}) {
        RenderStyle st = style_for(DARK);
        st.fast = fast;
        const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(2.0, 20.0, 180.5), st); });
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const int row = 180 - 20 * static_cast<int>(i);
            int gaps = 0;
            for (int x = 22; x < 178; ++x) gaps += test::near_color(at(img, x, row), DARK) ? 1 : 0;
            if (cases[i].dashed)
                EXPECT_GT(gaps, 10) << i << (fast ? " fast" : "");
            else
                EXPECT_EQ(gaps, 0) << i << (fast ? " fast" : "");
        }
    }
}

TEST_F(RendererTest, FastDrawingUsesHairlinesForThinPensOnly) {
    // The painter's own transform doubles everything: full drawing scales
    // its pens with it, fast drawing keeps them in device pixels and draws
    // pens up to 1.5 units one pixel wide.
    struct Case {
        double pen;
        int full_rows;
        int fast_rows;
    };
    Document doc;
    auto l = added<Line>(doc, Pt{0, 0}, Pt{80, 0});
    l->color = 3;
    for (const Case& c : {Case{1.0, 2, 1}, Case{1.5, 3, 1}, Case{3.0, 6, 3}}) {
        for (bool fast : {false, true}) {
            RenderStyle st = style_for(DARK);
            st.pen_px = c.pen;
            st.fast = fast;
            Renderer r;
            const QImage img = paint([&](QPainter& p) {
                p.scale(2.0, 2.0);
                r.render_document(p, doc, view(1.0, 10.0, 50.25), st);
            });
            int rows = 0;
            for (int y = 80; y < 120; ++y) rows += test::near_color(at(img, 100, y), DARK) ? 0 : 1;
            EXPECT_EQ(rows, fast ? c.fast_rows : c.full_rows) << c.pen << (fast ? " fast" : "");
        }
    }
}

TEST_F(RendererTest, DimensionWithArrowheadsAndText) {
    Document doc;
    doc.ensure_layer("WYMIARY", 4);
    linear_dimension(doc, "WYMIARY");
    Renderer r;
    // 4 px per mm: dimension line on row 60, tips at x = 20 and 180.
    const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(4.0, 20.5, 100.5), style_for(DARK)); });
    const QColor cyan(0, 255, 255);
    // Arrowheads: 12 px long, 4 px wide at the base, so rows next to the
    // line hold ink near the base but not near the tip.
    for (int tip : {20, 180}) {
        const int base = tip < 100 ? tip + 11 : tip - 11;
        EXPECT_GT(ink(img, base - 1, 59, base + 1, 59, DARK), 0) << tip;
        EXPECT_GT(ink(img, base - 1, 61, base + 1, 61, DARK), 0) << tip;
        EXPECT_EQ(ink(img, tip < 100 ? tip + 1 : tip - 2, 58, tip < 100 ? tip + 2 : tip - 1, 58, DARK), 0) << tip;
    }
    EXPECT_TRUE(test::near_color(at(img, 100, 60), cyan));
    // Extension lines from 1 mm off the measured points to 2 mm past the line.
    EXPECT_TRUE(test::near_color(at(img, 20, 80), cyan));
    EXPECT_TRUE(test::near_color(at(img, 180, 80), cyan));
    // The label "40" above the line: text height 3.5 mm = 14 px, 1 mm gap.
    EXPECT_GT(ink(img, 80, 36, 120, 55, DARK), 40);
    EXPECT_EQ(ink(img, 25, 30, 70, 55, DARK), 0);
}

TEST_F(RendererTest, DimensionPartColoursAndMonochrome) {
    Document doc;
    doc.dim_style->color_ext = 1;
    doc.dim_style->color_text = 2;
    linear_dimension(doc, "0", 3);
    Renderer r;
    const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(4.0, 20.5, 100.5), style_for(DARK)); });
    EXPECT_TRUE(test::near_color(at(img, 100, 60), QColor(0, 255, 0)));  // dimension line: own colour
    EXPECT_TRUE(test::near_color(at(img, 20, 80), QColor(255, 0, 0)));   // extension line
    bool yellow = false;
    for (int y = 36; y <= 55; ++y)
        for (int x = 80; x <= 120; ++x) yellow |= test::near_color(at(img, x, y), QColor(255, 255, 0));
    EXPECT_TRUE(yellow);

    RenderStyle mono = style_for(DARK);
    mono.monochrome = true;
    mono.mono_color = QColor(200, 100, 50);
    const QImage m = paint([&](QPainter& p) { r.render_document(p, doc, view(4.0, 20.5, 100.5), mono); });
    EXPECT_TRUE(test::near_color(at(m, 100, 60), mono.mono_color));
    EXPECT_TRUE(test::near_color(at(m, 20, 80), mono.mono_color));
}

TEST_F(RendererTest, SmallTextsAreLeftOut) {
    Document doc;
    auto t = make<Text>();
    t->text = "HHH";
    t->height = 3.5;
    doc.add(t);
    Renderer r;
    // Cap height 1.75 units at scale 0.5: below the default 2.0.
    const QImage small = paint([&](QPainter& p) { r.render_document(p, doc, view(0.5, 50.0, 100.0), style_for(DARK)); });
    EXPECT_EQ(ink(small, 0, 0, 199, 199, DARK), 0);
    const QImage big = paint([&](QPainter& p) { r.render_document(p, doc, view(4.0, 50.0, 100.0), style_for(DARK)); });
    EXPECT_GT(ink(big, 0, 0, 199, 199, DARK), 20);
}

TEST_F(RendererTest, MultiLineTextStacksUpFromTheInsertionPoint) {
    Document doc;
    auto t = make<Text>();
    t->text = "H\nH";
    t->height = 30.0;
    t->pos = {0, 0};
    doc.add(t);
    Renderer r;
    const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(1.0, 50.0, 150.0), style_for(DARK)); },
                             DARK, 200, 200);
    // Rows with ink, grouped into blocks.
    std::vector<std::pair<int, int>> blocks;
    for (int y = 0; y < 200; ++y) {
        if (ink(img, 0, y, 199, y, DARK) == 0) continue;
        if (!blocks.empty() && blocks.back().second == y - 1)
            blocks.back().second = y;
        else
            blocks.push_back({y, y});
    }
    ASSERT_EQ(blocks.size(), 2u);
    // The second line's baseline passes through the insertion point (row
    // 150), the first lies 5/3 cap heights (50 units) above; each is 30 high.
    EXPECT_NEAR(blocks[1].second + 1, 150, 1.5);
    EXPECT_NEAR(blocks[0].second + 1, 100, 1.5);
    EXPECT_NEAR(blocks[1].second - blocks[1].first + 1, 30, 2.0);
}

TEST_F(RendererTest, AlignedAndRotatedText) {
    Document doc;
    auto t = make<Text>();
    t->text = "HH";
    t->height = 20.0;
    t->halign = HAlign::Right;  // right
    t->valign = VAlign::Top;  // top
    doc.add(t);
    Renderer r;
    // Insertion point at pixel (150, 50): the text lies left of it and below.
    QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(1.0, 150.0, 50.0), style_for(DARK)); });
    EXPECT_EQ(ink(img, 152, 0, 199, 199, DARK), 0);
    EXPECT_EQ(ink(img, 0, 0, 199, 47, DARK), 0);
    EXPECT_GT(ink(img, 100, 50, 150, 72, DARK), 30);
    // Turned by 90 degrees counter-clockwise about the insertion point: the
    // line reads upwards and ends at the insertion point, so the block lies
    // below it and to its right.
    t->rotation = 90.0;
    t->invalidate();
    img = paint([&](QPainter& p) { r.render_document(p, doc, view(1.0, 150.0, 100.0), style_for(DARK)); });
    EXPECT_EQ(ink(img, 0, 0, 199, 97, DARK), 0);
    EXPECT_GT(ink(img, 150, 100, 172, 160, DARK), 30);
}

TEST_F(RendererTest, PointMarkerOfFixedSize) {
    Document doc;
    added<PointEnt>(doc, Pt{10, 10});
    Renderer r;
    for (double s : {1.0, 8.0}) {
        const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(s, 100.5 - 10 * s, 100.5 + 10 * s), style_for(DARK)); });
        // Half size 3.5 px at pen 1: the cross reaches about 3 px diagonally.
        for (const QPoint& c : {QPoint(103, 103), QPoint(97, 103), QPoint(97, 97), QPoint(103, 97)})
            EXPECT_GT(ink(img, c.x() - 1, c.y() - 1, c.x() + 1, c.y() + 1, DARK), 0) << s;
        EXPECT_EQ(ink(img, 106, 90, 120, 110, DARK), 0) << s;
        EXPECT_EQ(ink(img, 100, 80, 101, 95, DARK), 0) << s;
    }
}

TEST_F(RendererTest, TooDenseHatchShowsItsDashedOutline) {
    Document doc;
    auto h = added<Hatch>(doc, Paths{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}}, "ANSI31", 1e-5);
    ASSERT_TRUE(h->is_too_dense());
    Renderer r;
    const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(2.0, 10.5, 190.5), style_for(DARK)); });
    // Nothing inside, a dashed outline along the bottom edge (row 170).
    EXPECT_EQ(ink(img, 35, 80, 115, 160, DARK), 0);
    const int on = ink(img, 30, 170, 120, 170, DARK);
    EXPECT_GT(on, 20);
    EXPECT_LT(on, 80);
}

TEST_F(RendererTest, HighlightedHatchesShowTheirDashedOutline) {
    // The square (10, 10)-(60, 60) at 2 px/mm: its bottom edge on pixel row
    // 170.5; a 3 px pen on it inks row 171, which the fill does not reach.
    const QColor red(255, 0, 0);
    const QColor sel(0, 200, 250);
    struct Case {
        const char* pattern;
        bool highlighted;
    };
    const Case cases[] = {{"SOLID", false}, {"SOLID", true}, {"ANSI31", false}, {"ANSI31", true}};
    int pattern_plain = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + (c.highlighted ? " highlighted" : ""));
        auto h = make<Hatch>(Paths{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}}, c.pattern);
        h->color = 1;
        Document doc;
        doc.add(h);
        std::vector<EntityPtr> list{h};
        DrawOverrides ov;
        ov.width_px = 3.0;
        if (c.highlighted) ov.color = sel;
        Renderer r;
        const QImage img = paint([&](QPainter& p) { r.draw(p, &doc, list, view(2.0, 10.5, 190.5), style_for(DARK), ov); });
        const int row = ink(img, 40, 171, 120, 171, DARK);
        if (std::string(c.pattern) == "SOLID") {
            const QColor inside = at(img, 80, 120);
            if (c.highlighted) {
                // The fill at alpha 110 over the background, a dashed outline on it.
                const auto blend = [](int fg, int bg) { return (fg * 110 + bg * 145) / 255.0; };
                EXPECT_NEAR(inside.red(), blend(sel.red(), DARK.red()), 2.0);
                EXPECT_NEAR(inside.green(), blend(sel.green(), DARK.green()), 2.0);
                EXPECT_NEAR(inside.blue(), blend(sel.blue(), DARK.blue()), 2.0);
                EXPECT_GT(row, 81 * 3 / 10);
                EXPECT_LT(row, 81 * 95 / 100);
            } else {
                EXPECT_TRUE(test::near_color(inside, red));
                EXPECT_EQ(row, 0);  // no outline
            }
        } else if (!c.highlighted) {
            pattern_plain = row;
        } else {
            // The dashed outline lies on top of the pattern lines' ends.
            EXPECT_GT(row, pattern_plain + 81 * 3 / 10);
        }
    }
}

TEST_F(RendererTest, HighlightOverridesWithoutADocument) {
    auto l = make<Line>(Pt{0, 0}, Pt{50, 0});
    l->color = 1;
    l->linetype = "HIDDEN";
    auto c = make<Circle>(Pt{25, 20}, 10.0);
    std::vector<EntityPtr> sel = {l, c};
    Renderer r;
    DrawOverrides ov;
    ov.color = QColor(10, 200, 250);
    ov.width_px = 2.0;
    ov.pen_style = Qt::SolidLine;
    const QImage img = paint([&](QPainter& p) { r.draw(p, nullptr, sel, view(2.0, 50.0, 150.0), style_for(DARK), ov); });
    // Solid in the override colour (the entity's own dashes are overridden).
    for (int x = 52; x < 148; x += 3) EXPECT_TRUE(test::near_color(at(img, x, 150), *ov.color)) << x;
    EXPECT_TRUE(test::near_color(at(img, 100, 90), *ov.color));  // top of the circle, 2 px wide
}

TEST_F(RendererTest, ViewportSkipsEntitiesOutsideButDrawsTouchingOnes) {
    Document doc;
    added<Line>(doc, Pt{0, 0}, Pt{10, 0});
    Renderer r;
    auto drawn = [&](const Box& vp) {
        const QImage img = paint([&](QPainter& p) {
            DrawOverrides ov;
            ov.viewport = vp;
            std::vector<EntityPtr> all(doc.entities.begin(), doc.entities.end());
            r.draw(p, &doc, all, view(4.0, 50.5, 100.5), style_for(DARK), ov);
        });
        return ink(img, 0, 0, 199, 199, DARK);
    };
    EXPECT_GT(drawn({10, -5, 20, 5}), 0);       // touches at x = 10
    EXPECT_GT(drawn({-5, 0, 20, 5}), 0);        // touches at y = 0
    EXPECT_EQ(drawn({10.001, -5, 20, 5}), 0);   // misses
    EXPECT_EQ(drawn({-5, 0.001, 20, 5}), 0);
}

TEST_F(RendererTest, ChangedEntitiesAreConvertedAgainUnchangedOnesKeepTheirPolygons) {
    Document doc;
    auto l = added<Line>(doc, Pt{0, 0}, Pt{50, 0});
    auto c = added<Circle>(doc, Pt{25, 20}, 10.0);
    Renderer r;
    auto render = [&](bool fast) {
        RenderStyle st = style_for(DARK);
        st.fast = fast;
        return paint([&](QPainter& p) { r.render_document(p, doc, view(2.0, 50.0, 150.5), st); });
    };
    for (bool fast : {false, true}) {
        r.clear_cache();
        QImage img = render(fast);
        const PathsPtr kept = c->paths();
        img = render(fast);
        EXPECT_EQ(c->paths(), kept);
        EXPECT_EQ(r.cache_sizes().lod, fast ? 2u : 0u);
        // Moving the line gives it a new paths list: drawn where it is now.
        l->translate(0, 10);
        img = render(fast);
        EXPECT_TRUE(test::near_color(at(img, 60, 150), DARK)) << fast;
        EXPECT_FALSE(test::near_color(at(img, 60, 130), DARK)) << fast;
        l->translate(0, -10);
    }
}

TEST_F(RendererTest, PruneClearsOnlyPastTheLimit) {
    Document doc;
    std::vector<EntityPtr> ents;
    for (int i = 0; i < 4001; ++i) ents.push_back(make<Line>(Pt{i * 0.01, 0}, Pt{i * 0.01, 1}));
    Renderer r;
    RenderStyle st = style_for(DARK);
    st.fast = true;
    QImage img(50, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    r.draw(p, &doc, std::span<const EntityPtr>(ents.data(), 4000), view(1, 0, 5), st);
    r.prune(1000);
    EXPECT_EQ(r.cache_sizes().lod, 4000u);
    r.draw(p, &doc, ents, view(1, 0, 5), st);
    r.prune(1000);
    EXPECT_EQ(r.cache_sizes().lod, 0u);
}

TEST_F(RendererTest, LaserTextIsDrawnAsItsContours) {
    Document doc;
    auto t = make<LaserText>();
    t->text = "O";
    t->height = 100.0;
    t->halign = HAlign::Center;
    t->valign = VAlign::Middle;
    doc.add(t);
    ASSERT_FALSE(t->contours().empty());
    Renderer r;
    for (bool fast : {false, true}) {
        RenderStyle st = style_for(DARK);
        st.fast = fast;
        const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(1.5, 100.0, 100.0), st); });
        // Outlines only: the middle of the O and the inside of its stroke stay empty.
        EXPECT_TRUE(test::near_color(at(img, 100, 100), DARK));
        EXPECT_GT(ink(img, 0, 0, 199, 199, DARK), 300);
        EXPECT_LT(ink(img, 0, 0, 199, 199, DARK), 3000);
    }
}

TEST_F(RendererTest, FastDrawingMatchesTheFullDrawingClosely) {
    Document doc;
    for (int i = 0; i < 6; ++i) added<Circle>(doc, Pt{20.0 + i * 30.0, 50}, 4.0 + i * 2.0);
    added<Arc>(doc, Pt{100, 50}, 80.0, 10.0, 170.0);
    Renderer r;
    RenderStyle st = style_for(DARK);
    const QImage full = paint([&](QPainter& p) { r.render_document(p, doc, view(1.0, 0.0, 150.0), st); }, DARK, 200, 200);
    st.fast = true;
    const QImage fast = paint([&](QPainter& p) { r.render_document(p, doc, view(1.0, 0.0, 150.0), st); }, DARK, 200, 200);
    int full_ink = 0;
    int near_misses = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            if (test::near_color(at(full, x, y), DARK)) continue;
            ++full_ink;
            // Every pixel of the full drawing has a fast pixel within one pixel.
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = x + dx >= 0 && x + dx < 200 && y + dy >= 0 && y + dy < 200 &&
                            !test::near_color(at(fast, x + dx, y + dy), DARK);
            near_misses += found ? 0 : 1;
        }
    EXPECT_GT(full_ink, 300);
    EXPECT_EQ(near_misses, 0);
    EXPECT_GT(r.cache_sizes().lod, 0u);
}

TEST_F(RendererTest, FastDrawingPutsTextsPointsDimensionsAndHatchesWhereTheFullDrawingDoes) {
    // Straight lines between the other kinds make fast drawing switch its
    // world transform on and off; with the painter's own transform plain and
    // 1-unit pens both drawings are the same to the pixel.
    Document doc;
    added<Line>(doc, Pt{0, 0}, Pt{45, 0});
    auto t = make<Text>();
    t->text = "AB";
    t->height = 5.0;
    t->pos = {2, 5};
    doc.add(t);
    added<Line>(doc, Pt{0, 2}, Pt{45, 30});
    added<PointEnt>(doc, Pt{30, 15});
    added<Line>(doc, Pt{0, 40}, Pt{10, 45});
    linear_dimension(doc, "0", 2);
    added<Line>(doc, Pt{20, 40}, Pt{40, 45});
    added<Hatch>(doc, Paths{{{5, 20}, {15, 20}, {15, 30}}}, "ANSI31", 0.3);
    Renderer r;
    RenderStyle st = style_for(DARK);
    const QImage full = paint([&](QPainter& p) { r.render_document(p, doc, view(4.0, 10.5, 190.5), st); });
    st.fast = true;
    const QImage fast = paint([&](QPainter& p) { r.render_document(p, doc, view(4.0, 10.5, 190.5), st); });
    EXPECT_GT(ink(full, 0, 0, 199, 199, DARK), 500);
    EXPECT_TRUE(full == fast);
}

TEST_F(RendererTest, RenderDocumentSkipsHiddenLayersAndExcludedIds) {
    Document doc;
    doc.ensure_layer("UKRYTA").visible = false;
    auto hidden = added<Line>(doc, Pt{0, 0}, Pt{50, 0});
    hidden->layer = "UKRYTA";
    auto other = added<Line>(doc, Pt{0, 20}, Pt{50, 20});
    auto kept = added<Line>(doc, Pt{0, 40}, Pt{50, 40});
    kept->layer = "BRAK";  // a layer the drawing lacks counts as visible
    Renderer r;
    const std::unordered_set<int> exclude = {other->id};
    const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, view(2.0, 50.5, 150.5), style_for(DARK), std::nullopt, &exclude); });
    EXPECT_TRUE(test::near_color(at(img, 100, 150), DARK));
    EXPECT_TRUE(test::near_color(at(img, 100, 110), DARK));
    EXPECT_TRUE(test::near_color(at(img, 100, 70), QColor(255, 255, 255)));
}

TEST_F(RendererTest, EntityColourAndLinetypeByLayer) {
    Document doc;
    Layer& l = doc.ensure_layer("K", 30);
    l.linetype = "CENTER";
    Line e;
    e.layer = "K";
    Renderer r;
    const RenderStyle st = style_for(DARK);
    EXPECT_TRUE(same(r.entity_color(e, &doc, st), aci_color(30, true)));
    EXPECT_EQ(Renderer::entity_linetype(e, &doc), std::optional<std::string>("CENTER"));
    e.linetype = "";
    EXPECT_EQ(Renderer::entity_linetype(e, &doc), std::optional<std::string>("CENTER"));
    e.linetype = "HIDDEN";
    EXPECT_EQ(Renderer::entity_linetype(e, &doc), std::optional<std::string>("HIDDEN"));
    // A name that means "by layer" follows the layer like an absent one.
    for (const char* by_layer : {"BYLAYER", "ByLayer"}) {
        e.linetype = by_layer;
        EXPECT_EQ(Renderer::entity_linetype(e, &doc), std::optional<std::string>("CENTER")) << by_layer;
    }
    e.linetype.reset();
    e.layer = "MISSING";
    EXPECT_EQ(Renderer::entity_linetype(e, &doc), std::nullopt);
    EXPECT_TRUE(same(r.entity_color(e, &doc, st), QColor(255, 255, 255)));
    EXPECT_TRUE(same(r.entity_color(e, nullptr, style_for(LIGHT)), QColor(0, 0, 0)));
    // The axis layer shows the dimension style's centre-mark colour.
    doc.ensure_layer(AXIS_LAYER, 7);
    doc.dim_style->color_center = 1;
    e.layer = AXIS_LAYER;
    EXPECT_TRUE(same(r.entity_color(e, &doc, st), QColor(255, 0, 0)));
    RenderStyle mono = st;
    mono.monochrome = true;
    e.color = 3;
    EXPECT_TRUE(same(r.entity_color(e, &doc, mono), mono.mono_color));
}

TEST_F(RendererTest, NonFiniteAndHugeValuesDrawWithoutHarm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Document doc;
    added<Line>(doc, Pt{nan, 0}, Pt{10, 10});
    added<Circle>(doc, Pt{1e300, -1e300}, 1e300);
    added<Arc>(doc, Pt{0, 0}, inf, 0.0, 90.0);
    added<PointEnt>(doc, Pt{nan, nan});
    auto t = make<Text>();
    t->text = "H";
    t->height = 1e200;
    doc.add(t);
    auto tiny = make<Text>();
    tiny->text = "H";
    tiny->height = nan;
    doc.add(tiny);
    added<Hatch>(doc, Paths{{{0, 0}, {1e300, 0}, {0, 1e300}}}, "SOLID");
    for (const Pt& pos : {Pt{nan, 5}, Pt{inf, -inf}, Pt{1e300, 1e300}}) {
        for (double rotation : {0.0, nan, inf}) {
            auto far = make<Text>();
            far->text = "Hx\nH";
            far->height = 5.0;
            far->pos = pos;
            far->rotation = rotation;
            far->halign = HAlign::Center;
            doc.add(far);
        }
    }
    auto good = added<Line>(doc, Pt{0, 0}, Pt{50, 0});
    good->color = 3;
    Renderer r;
    for (const QTransform& xf : {view(2.0, 50.0, 150.5), view(1e300, 0, 0), view(inf, 0, 0), view(0.0, 0, 0)}) {
        for (bool fast : {false, true}) {
            RenderStyle st = style_for(DARK);
            st.fast = fast;
            const QImage img = paint([&](QPainter& p) { r.render_document(p, doc, xf, st); });
            if (xf.m11() == 2.0) {
                EXPECT_TRUE(test::near_color(at(img, 100, 150), QColor(0, 255, 0))) << fast;
            }
        }
    }
}
