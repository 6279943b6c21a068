// The renderer's caches and culling change nothing that is drawn: pictures
// cut from a larger one equal pictures drawn on the smaller device, changed
// texts, hatches and dimensions are drawn as they are now, change sets keep
// the caches to what the drawing holds, and culling through the spatial
// index draws what the walk over the drawing draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTransform>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/hatch.h"
#include "core/model/spatial_index.h"
#include "render/fonts.h"
#include "render/renderer.h"
#include "support/pixels.h"

using namespace vm;

namespace {

const QColor BG(0x1E, 0x1E, 0x1E);
const QTransform XF(3.0, 0, 0, -3.0, 40.0, 400.0);
// The whole of fill()'s drawing on a 300 x 200 image.
const QTransform WHOLE(1.0, 0, 0, -1.0, 30.0, 170.0);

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

QImage render(Renderer& r, const Document& doc, int w, int h, double dpr, bool fast, const QTransform& xf = XF) {
    QImage img(static_cast<int>(w * dpr), static_cast<int>(h * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(BG);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    RenderStyle st;
    st.fast = fast;
    r.render_document(p, doc, xf, st);
    return img;
}

class RendererCache : public ::testing::Test {};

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
            for (int x = x0; x <= x1; ++x) n += test::is_ink(img, x, y, BG) ? 1 : 0;
        return n;
    };
    EXPECT_GT(ink(before, 175, 70, 200, 99), 20);
    EXPECT_EQ(ink(now, 175, 70, 200, 99), 0);

    h->translate(-40, 0);
    now = picture();
    EXPECT_FALSE(test::is_ink(now, 170, 150, BG));  // where the fill was
    EXPECT_TRUE(test::is_ink(now, 100, 150, BG));   // where it is now

    d->p2 = {60, -50};
    d->invalidate();
    now = picture();
    EXPECT_TRUE(test::is_ink(now, 265, 190, BG));  // the dimension line reaches further right
    EXPECT_FALSE(test::is_ink(before, 265, 190, BG));
}

// Handed the change sets, the renderer forgets the entries of removed and
// changed entities instead of keeping them until a prune: it holds exactly
// what a new renderer holds after drawing the drawing as it is now, and
// draws the same picture.
TEST_F(RendererCache, ChangeSetsForgetTheEntriesOfRemovedAndChangedEntities) {
    Document doc;
    fill(doc);
    auto solid = make<Hatch>(Paths{{{0, 0}, {20, 0}, {20, 20}}}, "SOLID");
    doc.add(solid);
    Renderer r;
    Subscription follow(doc, [&](const ChangeSet& cs) { r.changed(cs, doc); });
    // Drawn again, the renderer holds what a new one holds and draws the same.
    auto same_as_new = [&](const char* what) {
        Renderer fresh;
        const QImage want = render(fresh, doc, 300, 200, 1.0, true, WHOLE);
        EXPECT_TRUE(render(r, doc, 300, 200, 1.0, true, WHOLE) == want) << what;
        const Renderer::CacheSizes a = r.cache_sizes(), b = fresh.cache_sizes();
        EXPECT_EQ(a.lod, b.lod) << what;
        EXPECT_EQ(a.texts, b.texts) << what;
        EXPECT_EQ(a.hatches, b.hatches) << what;
    };
    render(r, doc, 300, 200, 1.0, true, WHOLE);
    const Renderer::CacheSizes full = r.cache_sizes();
    ASSERT_GT(full.lod, 100u);
    ASSERT_GE(full.texts, 7u);  // six texts and the dimension's label
    ASSERT_EQ(full.hatches, 2u);

    // Changed: a line, a text and the solid hatch lose their entries.
    int line = 0, text = 0;
    for (const EntityPtr& e : doc.entities) {
        if (!line && e->kind() == Kind::Line) line = e->id;
        if (!text && e->kind() == Kind::Text) text = e->id;
    }
    doc.translate(line, 1, 0);
    doc.translate(text, 0, 1);
    doc.translate(solid->id, 2, 2);
    doc.notify();
    Renderer::CacheSizes now = r.cache_sizes();
    EXPECT_EQ(now.lod, full.lod - 1);
    EXPECT_EQ(now.texts, full.texts - 1);
    EXPECT_EQ(now.hatches, full.hatches - 1);
    same_as_new("changed");

    // A step of many commands hands over a set per command: more sets than
    // the renderer holds entries, each naming one entity.
    for (int round = 0; round < 3; ++round)
        for (int id : doc.entities.ids()) {
            doc.translate(id, 0.5, 0);
            doc.notify();
        }
    same_as_new("a set per entity");

    // Removed: most of the geometry (the entries are compacted away) and
    // every text.
    for (int id : doc.entities.ids()) {
        const Kind k = doc.entities.get(id)->kind();
        if (k == Kind::Line || k == Kind::Circle || k == Kind::Arc || k == Kind::Text) doc.remove(id);
    }
    doc.notify();
    now = r.cache_sizes();
    EXPECT_LT(now.lod, full.lod / 3);
    same_as_new("removed");

    // Ids far apart: the same without a bitmap of the range between them.
    auto far = make<Line>(Pt{0, 0}, Pt{50, 50});
    far->id = 1 << 26;
    doc.restore(far);
    doc.notify();
    same_as_new("far id drawn");
    int poly = 0;
    for (const EntityPtr& e : doc.entities)
        if (!poly && e->kind() == Kind::Polyline) poly = e->id;
    const std::size_t lod = r.cache_sizes().lod;
    doc.remove(far->id);
    doc.remove(poly);
    doc.notify();
    EXPECT_EQ(r.cache_sizes().lod, lod - 2);
    same_as_new("far id removed");

    // The style: every dimension's label is made anew.
    const std::size_t texts = r.cache_sizes().texts;
    ASSERT_GE(texts, 1u);
    doc.set_dimscale(2.0);
    EXPECT_EQ(r.cache_sizes().texts, texts - 1);
    same_as_new("style");

    // A layer's change keeps everything; a drawing replaced drops everything.
    now = r.cache_sizes();
    doc.ensure_layer("UKRYTE").color = 5;
    doc.layers_changed();
    doc.notify();
    EXPECT_EQ(r.cache_sizes().lod, now.lod);
    Document other;
    doc.replace_contents(other);
    now = r.cache_sizes();
    EXPECT_EQ(now.lod + now.texts + now.hatches, 0u);
}

// Culling through the spatial index draws the same picture as the walk over
// the drawing, for views of every size, in full and fast drawing, and after
// edits that change the drawing order.
TEST_F(RendererCache, CullingThroughTheSpatialIndexChangesNoPixel) {
    Document doc;
    fill(doc);
    // Two wide overlapping strokes of different colours: which lies on top
    // shows in the picture.
    auto red = make<Line>(Pt{0, 30}, Pt{60, 30});
    red->color = 1;
    auto blue = make<Line>(Pt{30, 0}, Pt{30, 60});
    blue->color = 5;
    doc.add(red);
    doc.add(blue);
    SpatialIndex index(doc);
    const std::vector<std::optional<Box>> views{
        std::nullopt, Box{-50, -50, 250, 150}, Box{0, 0, 60, 60}, Box{25, 25, 35, 35}, Box{1000, 1000, 1001, 1001},
    };
    auto picture = [&](Renderer& r, const std::optional<Box>& view, bool fast, const SpatialIndex* idx) {
        QImage img(300, 200, QImage::Format_ARGB32_Premultiplied);
        img.fill(BG);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        RenderStyle st;
        st.fast = fast;
        st.pen_px = 6.0;
        r.render_document(p, doc, WHOLE, st, view, nullptr, idx);
        return img;
    };
    auto compare = [&](const char* what) {
        for (const auto& view : views)
            for (bool fast : {false, true}) {
                Renderer a, b;
                EXPECT_TRUE(picture(a, view, fast, nullptr) == picture(b, view, fast, &index))
                    << what << " " << fast << " " << (view ? view->xmin : -1.0);
            }
    };
    compare("as made");

    // Red replaced by a copy of itself in one step: the copy is drawn after blue.
    Renderer plain;
    const QImage before = picture(plain, views[2], false, nullptr);
    doc.remove(red->id);
    doc.add(red->clone());
    doc.notify();
    ASSERT_FALSE(picture(plain, views[2], false, nullptr) == before);
    compare("reordered");

    for (int id : doc.entities.ids())
        if (id % 7 == 0) doc.translate(id, 40, -20);
    doc.notify();
    compare("moved");

    // Changes waiting for a notify: the index is not used.
    doc.translate(blue->id, 50, 0);
    ASSERT_FALSE(index.current());
    compare("waiting");
}

// Texts drawn in one pass leave the painter their font between them: each
// text still gets its own font, place and colour (the picture equals each
// entity drawn in a pass of its own), and the painter gets its own font and
// transform back.
TEST_F(RendererCache, TextsDrawnTogetherEqualTextsDrawnOneByOne) {
    Document doc;
    doc.ensure_layer("CZERWONA", 1);
    const char* families[] = {"", "DejaVu Sans", "Liberation Serif"};
    for (int i = 0; i < 30; ++i) {
        auto t = make<Text>();
        t->pos = {5.0 + (i % 6) * 16.0, 5.0 + (i / 6) * 12.0};
        t->height = 2.0 + (i * 7 % 5);
        t->text = (i % 4 == 0 ? "Żółw " : "Otwór Ø") + std::to_string(i) + (i % 5 == 0 ? "\ndruga" : "");
        t->rotation = (i % 3) * 25.0;
        t->halign = static_cast<HAlign>(i % 3);
        t->valign = static_cast<VAlign>(i % 4);
        t->font = families[i % 3];
        t->bold = i % 2 == 0;
        t->italic = i % 7 == 0;
        if (i % 4 == 1) t->layer = "CZERWONA";
        doc.add(t);
        if (i % 5 == 2) doc.add(make<Line>(t->pos, Pt{t->pos.x + 10.0, t->pos.y - 3.0}));
    }
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {10, 70};
    d->p2 = {60, 70};
    d->loc = {35, 75};
    doc.add(d);
    const std::vector<EntityPtr> ents(doc.entities.begin(), doc.entities.end());
    QFont own("DejaVu Serif");
    own.setPixelSize(17);
    const QTransform own_xf = QTransform::fromTranslate(3.0, -2.0);
    for (const bool fast : {false, true}) {
        RenderStyle st;
        st.fast = fast;
        auto start = [&](QImage& img, QPainter& p) {
            img = QImage(320, 240, QImage::Format_ARGB32_Premultiplied);
            img.fill(BG);
            p.begin(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setFont(own);
            p.setWorldTransform(own_xf);
        };
        const QTransform xf(3.0, 0, 0, -3.0, 10.0, 235.0);
        Renderer r;
        QImage together;
        {
            QPainter p;
            start(together, p);
            r.draw(p, &doc, std::span<const EntityPtr>(ents), xf, st);
            EXPECT_TRUE(p.font() == own) << p.font().toString().toStdString() << " " << fast;
            EXPECT_EQ(p.worldTransform(), own_xf) << fast;
        }
        QImage alone;
        {
            QPainter p;
            start(alone, p);
            for (const EntityPtr& e : ents) r.draw(p, &doc, std::span<const EntityPtr>(&e, 1), xf, st);
        }
        EXPECT_TRUE(together == alone) << fast;
        EXPECT_LT(test::count_near(together, together.rect(), BG), 320 * 240 - 2000) << fast;
    }
}

// The fast drawing keeps no flattened paths of the curves it drew (a
// drawing of two million circles would hold two million of them), and no
// more chords than its limit: a renderer whose cache is nearly nothing draws
// every frame as one that keeps everything, and forgets what it cannot keep.
TEST_F(RendererCache, FastDrawingKeepsNoPathsOfCurvesAndNoMoreChordsThanItsLimit) {
    Document doc;
    fill(doc);
    for (int i = 0; i < 3000; ++i)
        doc.add(make<Circle>(Pt{-30.0 + (i % 60) * 4.0, -20.0 + (i / 60) * 3.0}, 1.0 + (i % 7)));
    const std::size_t limit = 16 * 1024;
    Renderer keeps_all;
    Renderer keeps_little;
    keeps_little.set_lod_cache_limit(limit);
    for (const QTransform& xf : {XF, WHOLE, XF}) {
        const QImage all = render(keeps_all, doc, 400, 300, 1.0, true, xf);
        const QImage little = render(keeps_little, doc, 400, 300, 1.0, true, xf);
        EXPECT_TRUE(all == little);
        long long inked = 0;
        for (int y = 0; y < all.height(); ++y)
            for (int x = 0; x < all.width(); ++x) inked += test::is_ink(all, x, y, BG) ? 1 : 0;
        EXPECT_GT(inked, 1000);
        EXPECT_LE(keeps_little.cache_sizes().lod_bytes, limit + 8 * 1024);
        EXPECT_GT(keeps_all.cache_sizes().lod_bytes, 4 * limit);
    }
    for (const auto& e : doc.entities)
        if (e->kind() == Kind::Circle || e->kind() == Kind::Arc || e->kind() == Kind::Line ||
            e->kind() == Kind::Polyline) {
            ASSERT_FALSE(e->paths_made()) << e->id;
        }
    // Their full drawing keeps none either.
    render(keeps_all, doc, 400, 300, 1.0, false);
    for (const auto& e : doc.entities)
        if (e->kind() == Kind::Circle) {
            ASSERT_FALSE(e->paths_made()) << e->id;
        }
}
