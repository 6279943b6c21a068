// Drawing a highlight in bands on several processors: the picture is the one
// a single draw makes (a level of antialiasing at the seams, and at a dash
// that ends at a corner, aside), lines that cross a seam go on through it,
// and dashes keep their phase there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include "core/edit/clip.h"
#include "core/model/document.h"
#include "render/band_draw.h"
#include "render/renderer.h"
#include "support/paths.h"

using namespace vm;

namespace {

// The sample drawing (lines, arcs, circles, polylines, texts, dimensions,
// hatches) and, over it, long lines that cross every seam: vertical,
// slanted, and a large circle.
std::unique_ptr<Document> fixture_drawing() {
    std::ifstream f(test::source_dir() + "/tests/render/data/sample_drawing.json");
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const clip::Unpacked u = clip::unpack(text);
    auto doc = std::make_unique<Document>();
    clip::ensure_layers(*doc, u);
    for (const EntityPtr& e : u.ents) doc->add(e->clone());
    for (int i = 0; i < 12; ++i) {
        const double x = 3.0 + i * 11.3;
        doc->add(make<Line>(Pt{x, -5}, Pt{x, 90}));
        doc->add(make<Line>(Pt{x, -5}, Pt{x + 40, 90}));
    }
    doc->add(make<Circle>(Pt{65, 40}, 38.0));
    doc->notify();
    return doc;
}

std::vector<const Entity*> all_of(const Document& doc) {
    std::vector<const Entity*> v;
    for (const auto& e : doc.entities) v.push_back(e.get());
    return v;
}

// The highlight of a selection as the canvas draws it.
DrawOverrides highlight() {
    DrawOverrides o;
    o.color = QColor(0x2B, 0x8C, 0xE6);
    o.width_px = 2.0;
    o.pen_style = Qt::DashLine;
    return o;
}

RenderStyle fast_style() {
    RenderStyle st;
    st.fast = true;
    st.dark_bg = false;
    return st;
}

QImage blank(double dpr) {
    QImage img(static_cast<int>(480 * dpr), static_cast<int>(300 * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    return img;
}

const QTransform VIEW(3.5, 0, 0, -3.5, 20, 280);

QImage single(const Document& doc, bool aa, double dpr, const DrawOverrides& ov) {
    QImage img = blank(dpr);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, aa);
    Renderer r;
    r.draw(p, &doc, all_of(doc), VIEW, fast_style(), ov);
    return img;
}

QImage banded(BandDraw& bd, const Document& doc, bool aa, double dpr, const DrawOverrides& ov) {
    QImage img = blank(dpr);
    bd.draw(img, aa, &doc, all_of(doc), VIEW, fast_style(), ov);
    return img;
}

int channel_diff(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// Pixels that differ by more than `tol`, apart (`near_seam`) those within a
// row of a band's edge.
struct Diff {
    long long far = 0, near_seam = 0, ink = 0;
};

Diff compare(const QImage& a, const QImage& b, int band_rows, int tol) {
    Diff d;
    for (int y = 0; y < a.height(); ++y) {
        const int off = y % band_rows;
        const bool seam = off <= 1 || off >= band_rows - 2;
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            if (qAlpha(pa) > 0) ++d.ink;
            if (channel_diff(pa, pb) <= tol) continue;
            (seam ? d.near_seam : d.far) += 1;
        }
    }
    return d;
}

}  // namespace

TEST(BandDraw, BandsPaintWhatOneDrawPaints) {
    const auto doc = fixture_drawing();
    struct Case {
        std::size_t bands;
        bool aa;
        double dpr;
    };
    for (const Case c :
         {Case{2, true, 1.0}, Case{3, false, 1.0}, Case{7, true, 1.0}, Case{9, true, 1.0}, Case{5, true, 2.0}}) {
        SCOPED_TRACE(testing::Message() << c.bands << " bands, antialias " << c.aa << ", dpr " << c.dpr);
        BandDraw bd(c.bands);
        const QImage one = single(*doc, c.aa, c.dpr, highlight());
        const int rows = one.height();
        ASSERT_EQ(bd.bands(rows), c.bands);
        const int band_rows = (rows + static_cast<int>(c.bands) - 1) / static_cast<int>(c.bands);
        // Twice: the second draw takes the bands' cached chords.
        for (int round = 0; round < 2; ++round) {
            const QImage many = banded(bd, *doc, c.aa, c.dpr, highlight());
            const Diff d = compare(one, many, band_rows, 8);
            EXPECT_GT(d.ink, 20000);
            // Away from the seams a band strokes an entity that crosses one
            // from where it meets the band, its dashes carried on by their
            // length before: a dash that ends at a corner may end a rounding
            // before or after it, which antialiasing shows in a pixel or two.
            EXPECT_LE(d.far, d.ink / 5000) << "round " << round;
            // At a seam only a few pixels may differ, and those slightly.
            EXPECT_LE(d.near_seam, d.ink / 200) << "round " << round;
            const Diff strong = compare(one, many, band_rows, 96);
            EXPECT_EQ(strong.near_seam + strong.far, 0) << "round " << round;
        }
    }
}

// Long lines drawn solid without antialiasing: every row they cross has its
// ink, at the seams too, and the dashes of a dashed one fall on the same rows
// as in one draw (their phase runs on from the line's start, not the band's).
TEST(BandDraw, LinesGoOnThroughTheSeams) {
    Document doc;
    const double xs[] = {30.0, 77.5, 140.25};
    for (double x : xs) doc.add(make<Line>(Pt{x, 0}, Pt{x, 300}));
    doc.notify();
    const QTransform xf(1, 0, 0, -1, 0, 300);
    DrawOverrides solid;
    solid.color = QColor(Qt::red);
    solid.width_px = 2.0;
    solid.pen_style = Qt::SolidLine;
    BandDraw bd(9);
    QImage img(200, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    bd.draw(img, false, &doc, all_of(doc), xf, fast_style(), solid);
    for (double x : xs)
        for (int y = 1; y < 299; ++y) {
            bool ink = false;
            for (int dx = -2; dx <= 2; ++dx) ink = ink || qAlpha(img.pixel(static_cast<int>(x) + dx, y)) > 0;
            ASSERT_TRUE(ink) << "x " << x << " row " << y;
        }

    DrawOverrides dashed = solid;
    dashed.pen_style = Qt::DashLine;
    QImage one(200, 300, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    {
        QPainter p(&one);
        Renderer r;
        r.draw(p, &doc, all_of(doc), xf, fast_style(), dashed);
    }
    QImage many(200, 300, QImage::Format_ARGB32_Premultiplied);
    many.fill(Qt::transparent);
    bd.draw(many, false, &doc, all_of(doc), xf, fast_style(), dashed);
    int gaps = 0;
    for (int y = 0; y < 300; ++y) {
        const bool a = qAlpha(one.pixel(30, y)) > 0 || qAlpha(one.pixel(31, y)) > 0;
        const bool b = qAlpha(many.pixel(30, y)) > 0 || qAlpha(many.pixel(31, y)) > 0;
        EXPECT_EQ(a, b) << "row " << y;
        gaps += a ? 0 : 1;
    }
    EXPECT_GT(gaps, 50);  // the line is dashed indeed
}

// Entities wholly above or below the image, or with no box of numbers, go
// to no band; a picture too low for two bands is one plain draw.
TEST(BandDraw, WhatMissesTheImageIsLeftOutAndSmallImagesAreOneDraw) {
    BandDraw bd(8);
    EXPECT_EQ(bd.bands(40), 1u);
    EXPECT_EQ(bd.bands(BandDraw::MIN_BAND_ROWS * 3), 3u);
    Document doc;
    doc.add(make<Line>(Pt{10, 1000}, Pt{20, 1000}));
    doc.add(make<Line>(Pt{10, -1000}, Pt{20, -1000}));
    doc.add(make<Circle>(Pt{50, 50}, 20.0));
    doc.notify();
    const QTransform xf(1, 0, 0, -1, 0, 300);
    QImage img(200, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    bd.draw(img, true, &doc, all_of(doc), xf, fast_style(), highlight());
    long long ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ink += qAlpha(img.pixel(x, y)) > 0 ? 1 : 0;
    EXPECT_GT(ink, 100);
    QImage low(200, 40, QImage::Format_ARGB32_Premultiplied);
    low.fill(Qt::transparent);
    bd.draw(low, true, &doc, all_of(doc), QTransform(1, 0, 0, -1, 0, 80), fast_style(), highlight());
    EXPECT_GT(qAlpha(low.pixel(50, 10)), 0);  // the circle's top, drawn by the one band
}

// The highlight of a mass of long random chords (a hostile file's thousand
// polylines selected) is drawn thin and solid: its dashes would fill every
// pixel many times over. A highlight of the few long lines above keeps its
// dashes.
TEST(BandDraw, AHighlightOfInkThatCoversEveryPixelManyTimesIsDrawnThinAndSolid) {
    Document dense;
    unsigned s = 7;
    const auto next = [&s] {
        s = s * 1103515245u + 12345u;
        return static_cast<double>((s >> 8) % 10000) / 100.0;  // 0 .. 100
    };
    for (int k = 0; k < 8; ++k) {
        std::vector<Vertex> v;
        for (int i = 0; i < 3000; ++i) v.push_back({next() * 1.2, next() * 0.8, 0.0});
        dense.add(make<Polyline>(std::move(v), false));
    }
    dense.notify();
    DrawOverrides thin = highlight();
    thin.pen_style = Qt::SolidLine;
    thin.width_px = 1.0;
    BandDraw bd(3), plain(3);
    const QImage dashed = banded(bd, dense, true, 1.0, highlight());
    const QImage solid = banded(plain, dense, true, 1.0, thin);
    EXPECT_EQ(dashed, solid);

    const auto few = fixture_drawing();
    BandDraw bd2(3), plain2(3);
    EXPECT_NE(banded(bd2, *few, true, 1.0, highlight()), banded(plain2, *few, true, 1.0, thin));
}
