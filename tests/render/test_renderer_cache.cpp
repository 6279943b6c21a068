// The renderer's caches and culling change nothing that is drawn: pictures
// cut from a larger one equal pictures drawn on the smaller device, and
// changed texts, hatches and dimensions are drawn as they are now.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTransform>

#include "core/dimension.h"
#include "core/document.h"
#include "core/hatch.h"
#include "render/fonts.h"
#include "render/renderer.h"

using namespace vm;

namespace {

const QColor BG(0x1E, 0x1E, 0x1E);
const QTransform XF(3.0, 0, 0, -3.0, 40.0, 400.0);

// A bit of everything, spread over about 200 x 120 mm and past its edges.
void fill(Document& doc, bool texts = true) {
    doc.ensure_layer("UKRYTE", 3).linetype = "HIDDEN";
    for (int i = 0; i < 40; ++i) {
        const double x = -20.0 + i * 6.0;
        const double y = -10.0 + (i * 37 % 140);
        doc.add(make<Circle>(Pt{x, y}, 2.0 + i % 9));
        auto l = make<Line>(Pt{x, y}, Pt{x + 15.0, y - 25.0});
        if (i % 3 == 0) l->layer = "UKRYTE";
        doc.add(l);
        doc.add(make<Arc>(Pt{x + 3, y + 4}, 6.0, i * 20.0, i * 20.0 + 200.0));
        doc.add(make<PointEnt>(Pt{x + 1.0, y + 8.0}));
        doc.add(make<Polyline>(std::vector<Vertex>{{x, y, 0}, {x + 8, y, 0.5}, {x + 8, y + 6, 0}, {x, y + 6, -0.3}}, true));
    }
    doc.add(make<Hatch>(Paths{{{90, 40}, {130, 40}, {130, 80}, {90, 80}}}, "ANSI31", 0.5));
    doc.add(make<Hatch>(Paths{{{95, 45}, {140, 45}, {140, 70}}}, "SOLID"));
    for (int i = 0; texts && i < 6; ++i) {
        auto t = make<Text>();
        t->pos = {10.0 + i * 30.0, 60.0 + i * 9.0};
        t->text = "Tekst " + std::to_string(i);
        t->height = 3.0 + i;
        t->rotation = i * 15.0;
        doc.add(t);
    }
    if (!texts) return;
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {80, 5};
    d->p2 = {150, 5};
    d->loc = {115, 15};
    doc.add(d);
}

QImage render(Renderer& r, const Document& doc, int w, int h, double dpr, bool fast) {
    QImage img(static_cast<int>(w * dpr), static_cast<int>(h * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(BG);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    RenderStyle st;
    st.fast = fast;
    r.render_document(p, doc, XF, st);
    return img;
}

class RendererCache : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fonts::install(); }
};

}  // namespace

// An image seen through a paint device of another kind: the image's own
// engine paints it, but the renderer does not know it as a raster image and
// leaves nothing out.
class OpaqueDevice : public QPaintDevice {
public:
    explicit OpaqueDevice(QImage& img) : img_(img) {}
    QPaintEngine* paintEngine() const override { return img_.paintEngine(); }
    int devType() const override { return QInternal::CustomRaster; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return img_.width();
            case PdmHeight: return img_.height();
            case PdmDepth: return img_.depth();
            case PdmDpiX:
            case PdmPhysicalDpiX: return img_.logicalDpiX();
            case PdmDpiY:
            case PdmPhysicalDpiY: return img_.logicalDpiY();
            case PdmWidthMM: return img_.widthMM();
            case PdmHeightMM: return img_.heightMM();
            case PdmNumColors: return img_.colorCount();
            case PdmDevicePixelRatio: return static_cast<int>(img_.devicePixelRatio());
            case PdmDevicePixelRatioScaled: return static_cast<int>(img_.devicePixelRatio() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QImage& img_;
};

// Drawing on an image leaves out what cannot reach its pixels; drawn through
// a device the renderer cannot see into, nothing is left out, and the pixels
// are the same.
TEST_F(RendererCache, CullingByTheDeviceChangesNoPixel) {
    Document doc;
    fill(doc);
    for (double dpr : {1.0, 2.0}) {
        for (bool fast : {false, true}) {
            Renderer r;
            const QImage direct = render(r, doc, 300, 200, dpr, fast);
            QImage img(direct.size(), direct.format());
            img.setDevicePixelRatio(dpr);
            img.fill(BG);
            {
                OpaqueDevice dev(img);
                QPainter p(&dev);
                p.setRenderHint(QPainter::Antialiasing);
                RenderStyle st;
                st.fast = fast;
                r.render_document(p, doc, XF, st);
            }
            EXPECT_TRUE(img == direct) << dpr << " " << fast;
        }
    }
}

TEST_F(RendererCache, ChangedTextsHatchesAndDimensionsAreDrawnAsTheyAreNow) {
    Document doc;
    auto t = make<Text>();
    t->text = "AAAA";
    t->height = 10.0;
    t->halign = HAlign::Center;
    doc.add(t);
    auto h = make<Hatch>(Paths{{{0, -30}, {20, -30}, {20, -20}, {0, -20}}}, "SOLID");
    doc.add(h);
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {-30, -50};
    d->p2 = {30, -50};
    d->loc = {0, -45};
    doc.add(d);
    Renderer r;
    auto picture = [&] {
        QImage img(300, 300, QImage::Format_ARGB32_Premultiplied);
        img.fill(BG);
        QPainter p(&img);
        r.render_document(p, doc, QTransform(2.0, 0, 0, -2.0, 150.0, 100.0), RenderStyle());
        return img;
    };
    const QImage before = picture();
    EXPECT_TRUE(picture() == before);  // the cached layouts give the same picture
    const Renderer::CacheSizes s = r.cache_sizes();
    EXPECT_GE(s.texts, 2u);  // the text and the dimension's label
    EXPECT_EQ(s.hatches, 1u);

    t->text = "A";
    t->invalidate();
    QImage now = picture();
    // The centred text shrank: its former right end is empty now.
    auto ink = [](const QImage& img, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += img.pixel(x, y) != BG.rgb() ? 1 : 0;
        return n;
    };
    EXPECT_GT(ink(before, 175, 70, 200, 99), 20);
    EXPECT_EQ(ink(now, 175, 70, 200, 99), 0);

    h->translate(-40, 0);
    now = picture();
    EXPECT_EQ(now.pixel(170, 150), BG.rgb());   // where the fill was
    EXPECT_NE(now.pixel(100, 150), BG.rgb());   // where it is now

    d->p2 = {60, -50};
    d->invalidate();
    now = picture();
    EXPECT_NE(now.pixel(265, 190), BG.rgb());  // the dimension line reaches further right
    EXPECT_EQ(before.pixel(265, 190), BG.rgb());
}
