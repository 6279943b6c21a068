// The canvas's scene, culled through its spatial index, after edits and
// their undo: each picture equals the one a walk over the whole drawing
// gives, to the pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QUndoStack>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "engine/commands/entity_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clock.h"
#include "gui/canvas/scene_cache.h"

using namespace vm;
using vm::canvas::Canvas;

namespace {

// The picture of the canvas's view drawn by a new renderer that walks every
// entity (no index), on an image made as the scene's is.
QImage walked(Canvas& c) {
    const double dpr = c.devicePixelRatioF();
    QImage img(static_cast<int>(std::lround(c.width() * dpr)), static_cast<int>(std::lround(c.height() * dpr)),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, c.look.antialias);
    Renderer r;
    r.render_document(p, c.doc, c.xf(), c.render_style(), c.viewport_world());
    return img;
}

// Ink of an image: pixels that are not transparent.
int ink(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) ? 1 : 0;
    return n;
}

EntityPtr text_at(Pt p, double h, double rot) {
    auto t = make<Text>();
    t->text = "Wymiar";
    t->pos = p;
    t->height = h;
    t->rotation = rot;
    return t;
}

// A canvas shown at the given size on its own document and undo stack,
// its clock started.
struct Shown {
    Document doc;
    QUndoStack undo;
    std::shared_ptr<canvas::ManualClock> clock = std::make_shared<canvas::ManualClock>();
    std::unique_ptr<Canvas> c;
    Shown(int w, int h) : c(std::make_unique<Canvas>(doc, undo, nullptr, clock)) {
        c->resize(w, h);
        c->show();
        clock->advance(0);
    }
};

}  // namespace

TEST(CanvasSceneIndex, EditsAndUndoKeepTheCulledSceneEqualToTheWalk) {
    Shown shown(320, 240);
    Document& doc = shown.doc;
    QUndoStack& undo = shown.undo;
    Canvas& c = *shown.c;
    c.look.line_px = 4.0;  // wide pens: their ink leaves the boxes

    // Entities inside, across and just outside the view's edges: texts,
    // dimensions and points ink beyond their boxes.
    for (int i = 0; i < 30; ++i) {
        const double x = -40.0 + i * 13.0, y = -20.0 + (i * 29 % 190);
        doc.add(make<Circle>(Pt{x, y}, 3.0 + i % 5));
        doc.add(make<Line>(Pt{x, y}, Pt{x + 30.0, y + 8.0}));
        doc.add(make<PointEnt>(Pt{x + 4.0, y - 6.0}));
        doc.add(text_at({x - 5.0, y + 4.0}, 4.0 + i % 3, i * 25.0));
    }
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {150, 60};
    d->p2 = {260, 60};
    d->loc = {205, 75};
    doc.add(d);
    doc.notify();
    // The view: 2 pixels per millimetre from (0, 0), a part of the drawing.
    c.scale = 2.0;
    c.ox = 0.0;
    c.oy = 0.0;

    auto check = [&](const std::string& step) {
        QCoreApplication::processEvents();
        c.repaint();
        ASSERT_TRUE(c.scene.scene) << step;
        ASSERT_TRUE(c.index.current()) << step;
        const QImage want = walked(c);
        EXPECT_GT(ink(want), 500) << step;
        EXPECT_TRUE(c.scene.scene->image == want) << step;
    };
    check("as made");

    // Added within the view and outside it.
    std::vector<EntityPtr> added{make<Circle>(Pt{80, 60}, 20.0), text_at({150, 100}, 6.0, 30.0),
                                 make<Line>(Pt{-50, 50}, Pt{-5, 55})};
    qt_undo::push(undo, std::make_unique<AddEntitiesCmd>(doc, added));
    check("added");
    // Moved into the view from outside, out of it and within it.
    std::vector<int> ids;
    for (int id : doc.entities.ids())
        if (id % 5 == 0) ids.push_back(id);
    ids.push_back(added[2]->id);
    qt_undo::push(undo, std::make_unique<MoveEntitiesCmd>(doc, ids, 35.0, -12.0));
    check("moved");
    qt_undo::push(undo, std::make_unique<MoveEntitiesCmd>(doc, std::vector<int>{d->id, added[0]->id}, -70.0, 40.0));
    check("moved again");
    // Deleted, then put back in their places of the drawing order.
    std::vector<int> gone;
    for (int id : doc.entities.ids())
        if (id % 3 == 0) gone.push_back(id);
    qt_undo::push(undo, std::make_unique<DeleteEntitiesCmd>(doc, gone));
    check("deleted");
    for (int i = 0; i < 4; ++i) {
        undo.undo();
        check("undo " + std::to_string(i));
    }
    for (int i = 0; i < 4; ++i) {
        undo.redo();
        check("redo " + std::to_string(i));
    }
}

// A drawing of SCENE_BANDS_MIN objects or more has its scene drawn in bands
// on several processors: after a move of everything, its undo and redo the
// scene is still the walk's picture (antialiased: a few pixels at the seams
// may differ a little, none much).
TEST(CanvasSceneIndex, ALargeDrawingsSceneDrawnInBandsIsTheWalksPicture) {
    Shown shown(400, 300);
    Document& doc = shown.doc;
    QUndoStack& undo = shown.undo;
    Canvas& c = *shown.c;
    std::vector<int> ids;
    for (std::size_t i = 0; ids.size() < canvas::SCENE_BANDS_MIN + 200; ++i) {
        const double x = -20.0 + (i % 60) * 3.7, y = -10.0 + static_cast<double>(i / 60) * 1.9;
        ids.push_back(doc.add(make<Circle>(Pt{x, y}, 0.8 + (i % 4) * 0.3)));
        ids.push_back(doc.add(make<Line>(Pt{x, y}, Pt{x + 2.5, y + 1.0})));
        if (i % 25 == 0) ids.push_back(doc.add(text_at({x, y}, 1.5, i * 7.0)));
    }
    doc.notify();
    c.scale = 1.7;
    c.ox = -25.0;
    c.oy = -15.0;

    auto check = [&](const std::string& step) {
        QCoreApplication::processEvents();
        c.repaint();
        ASSERT_TRUE(c.scene.scene) << step;
        ASSERT_GT(c.scene.bands.bands(c.scene.scene->image.height()), 1u) << step;
        const QImage want = walked(c), got = c.scene.scene->image;
        const int ink_want = ink(want);
        EXPECT_GT(ink_want, 20000) << step;
        int slightly = 0, much = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
                const QRgb a = want.pixel(x, y), b = got.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                slightly += d > 0 ? 1 : 0;
                much += d > 96 ? 1 : 0;
            }
        EXPECT_EQ(much, 0) << step;
        EXPECT_LE(slightly, ink_want / 200) << step;
    };
    check("as made");
    qt_undo::push(undo, std::make_unique<MoveEntitiesCmd>(doc, ids, 10.37, -4.61));
    check("moved");
    undo.undo();
    check("undone");
    undo.redo();
    check("redone");
}
