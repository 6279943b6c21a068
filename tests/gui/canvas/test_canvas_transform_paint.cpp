// What the canvas paints for the transform commands: the images that spare
// frames with thousands of objects (the selection, the ghosts turning with
// the cursor) still show what is selected and where it would go, and the
// stretch window with its moving points and the mirror axis appear.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <numbers>
#include <string>
#include <vector>

#include "core/services/app_config.h"
#include "gui/canvas/canvas.h"
#include "support/canvas_tab.h"
#include "support/paths.h"
#include "support/pixels.h"

using namespace vm;

namespace {

QColor color(std::string_view hex) { return QColor(QString::fromUtf8(hex.data(), static_cast<qsizetype>(hex.size()))); }

// Whether some pixel within `r` px of the world point has the colour.
bool seen(const canvas::Canvas& c, const QImage& img, Pt w, const QColor& want, int r = 1) {
    const QPointF s = c.to_screen(w);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int x = static_cast<int>(s.x()) + dx, y = static_cast<int>(s.y()) + dy;
            if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && test::near_color(img.pixelColor(x, y), want))
                return true;
        }
    return false;
}

// Whether the selection colour shows along a horizontal line at y from x0 to x1.
bool selected_line(const canvas::Canvas& c, const QImage& img, double x0, double x1, double y) {
    const QColor sel = color(app_config::SELECT_COLOR);
    int hits = 0;
    for (double x = x0 + 1; x < x1; x += 1)
        if (seen(c, img, {x, y}, sel, 0)) ++hits;
    return hits >= 4;
}

QImage frame(canvas::Canvas& c) {
    QCoreApplication::processEvents();
    return c.grab().toImage();
}

}  // namespace

// A large selection, of many objects or of a few with many vertices, is
// painted from an image of the canvas; it follows the selection, the
// drawing and the view.
TEST(CanvasTransformPaint, ALargeSelectionIsPaintedFromAnImageThatFollowsItsChanges) {
    struct Case {
        const char* name;
        int objects;
        int vertices;  // each: 2 a line, more a polyline along the same 20 mm
    };
    for (const Case k : {Case{"600 lines", 600, 2}, Case{"4 polylines of 2000 vertices", 4, 2000}}) {
        SCOPED_TRACE(k.name);
        test::CanvasTab t;
        t.c->look.antialias = false;
        std::vector<int> ids;
        for (int i = 0; i < k.objects; ++i) {
            const double x = 20 + (i % 30) * 25, y = 20 + (i / 30) * 25;
            if (k.vertices == 2) {
                ids.push_back(t.add(make<Line>(Pt{x, y}, Pt{x + 20, y})));
                continue;
            }
            std::vector<Vertex> v;
            for (int j = 0; j < k.vertices; ++j) v.push_back({x + 20.0 * j / (k.vertices - 1), y, 0.0});
            ids.push_back(t.add(make<Polyline>(std::move(v), false)));
        }
        t.c->scale = 1;
        t.c->ox = 0;
        t.c->oy = 0;
        t.c->set_selection(ids);
        QImage img = frame(*t.c);
        EXPECT_TRUE(selected_line(*t.c, img, 20, 40, 20));
        EXPECT_TRUE(selected_line(*t.c, img, 45, 65, 20));
        // One object fewer selected: the image follows.
        std::vector<int> fewer(ids.begin() + 1, ids.end());
        t.c->set_selection(fewer);
        img = frame(*t.c);
        EXPECT_FALSE(selected_line(*t.c, img, 20, 40, 20));
        EXPECT_TRUE(selected_line(*t.c, img, 45, 65, 20));
        // A change of the drawing: the image follows too.
        t.doc.translate(ids[1], 0, 10);
        t.doc.notify();
        img = frame(*t.c);
        EXPECT_FALSE(selected_line(*t.c, img, 45, 65, 20));
        EXPECT_TRUE(selected_line(*t.c, img, 45, 65, 30));
        // So does the view.
        t.c->ox = -5;
        img = frame(*t.c);
        EXPECT_TRUE(selected_line(*t.c, img, 45, 65, 30));
        img.save(QString::fromStdString(test::binary_dir() + "/test_output/transform_selection_image_" +
                                        std::to_string(k.objects) + ".png"));
    }
}

// The image of a large selection is drawn in bands of rows on several
// processors: lines that run through every band are highlighted on every row,
// seams included, before and after the view moves.
TEST(CanvasTransformPaint, ALargeSelectionIsHighlightedWholeAcrossItsBands) {
    test::CanvasTab t;
    t.c->look.antialias = false;
    std::vector<int> ids;
    const double xs[] = {100.5, 300.5, 500.5};
    for (double x : xs) ids.push_back(t.add(make<Line>(Pt{x, -50}, Pt{x, 700})));
    for (int i = 0; i < 600; ++i) ids.push_back(t.add(make<Circle>(Pt{600.0 + (i % 20) * 8, 20.0 + (i / 20) * 18}, 3)));
    t.c->scale = 1;
    t.c->ox = 0;
    t.c->oy = 0;
    t.c->set_selection(ids);
    const QColor sel = color(app_config::SELECT_COLOR);
    for (const double ox : {0.0, -7.0}) {
        t.c->ox = ox;
        const QImage img = frame(*t.c);
        for (double x : xs) {
            // The dashes leave gaps shorter than 8 pixels: every run of 8
            // rows holds some of the highlight.
            for (int y = 0; y + 8 <= img.height(); y += 4) {
                bool hit = false;
                for (int dy = 0; dy < 8 && !hit; ++dy)
                    hit = seen(*t.c, img, {x, img.height() - 1.0 - (y + dy)}, sel, 1);
                ASSERT_TRUE(hit) << "x " << x << " rows from " << y << " view " << ox;
            }
        }
        EXPECT_TRUE(seen(*t.c, img, {603, 20}, sel, 1));
    }
}

// Undo and redo of a move of a large selection give each object its old or
// new place back: the highlight drawn in bands, and the drawing under it,
// are where the objects are, as in the frames of those places before.
TEST(CanvasTransformPaint, TheHighlightOfALargeMoveFollowsItsUndoAndRedo) {
    test::CanvasTab t;
    t.c->look.antialias = false;
    std::vector<int> ids;
    for (int i = 0; i < 600; ++i) ids.push_back(t.add(make<Circle>(Pt{20.0 + (i % 30) * 12, 20.0 + (i / 30) * 12}, 3)));
    t.c->scale = 2;
    t.c->ox = 0;
    t.c->oy = 0;
    t.c->set_selection(ids);
    const QImage before = frame(*t.c);
    t.c->command("M");
    t.c->command("0,0");
    t.c->command("4,0");
    ASSERT_EQ(t.undo.count(), 1);
    const QImage moved = frame(*t.c);
    const auto differing = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (!test::near_color(a.pixelColor(x, y), b.pixelColor(x, y))) ++n;
        return n;
    };
    ASSERT_GT(differing(before, moved), 1000);
    for (int round = 0; round < 2; ++round) {
        t.undo.undo();
        EXPECT_EQ(differing(frame(*t.c), before), 0) << "undo, round " << round;
        t.undo.redo();
        EXPECT_EQ(differing(frame(*t.c), moved), 0) << "redo, round " << round;
    }
}

TEST(CanvasTransformPaint, GhostsOfAThousandObjectsTurnWithTheCursor) {
    test::CanvasTab t;
    t.c->look.antialias = false;
    t.c->scale = 1;
    t.c->ox = 0;
    t.c->oy = 0;
    std::vector<int> ids;
    for (int i = 0; i < 1000; ++i) ids.push_back(t.add(make<Line>(Pt{i * 0.1, 0}, Pt{i * 0.1 + 0.1, 0})));
    t.c->set_selection(ids);
    t.c->command("OB");
    t.c->command("200,200");
    const QColor ghost = color(app_config::GHOST_COLOR);
    // The first angle makes the ghosts' image, the next ones turn it.
    for (const Pt cur : {Pt{400, 210}, Pt{200, 400}}) {
        t.move(cur);
        frame(*t.c);
    }
    QImage img = frame(*t.c);
    // Turned by 90° about (200, 200): the line (0..100, 0) stands at x = 400, y 0..100.
    for (double y : {20.0, 50.0, 80.0}) EXPECT_TRUE(seen(*t.c, img, {400, y}, ghost, 2)) << y;
    EXPECT_FALSE(seen(*t.c, img, {50, 0}, ghost, 2));
    // By 180°: at y = 400, x 300..400.
    t.move({0, 200});
    img = frame(*t.c);
    for (double x : {320.0, 350.0, 380.0}) EXPECT_TRUE(seen(*t.c, img, {x, 400}, ghost, 2)) << x;
    EXPECT_FALSE(seen(*t.c, img, {400, 50}, ghost, 2));
    img.save(QString::fromStdString(test::binary_dir() + "/test_output/transform_turned_ghosts.png"));
    t.c->cancel(true);
}

TEST(CanvasTransformPaint, TheStretchWindowItsMovingPointsAndTheMirrorAxis) {
    test::CanvasTab t;
    t.c->look.antialias = false;
    t.c->scale = 2;
    t.c->ox = -20;
    t.c->oy = -20;
    const int a = t.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    const int b = t.add(make<Line>(Pt{100, 0}, Pt{100, 50}));
    t.c->run("stretch");
    t.c->command("120,60");
    t.c->command("80,-10");
    QImage img = frame(*t.c);
    EXPECT_EQ(t.c->selected, (std::set<int>{a, b}));
    const QColor ghost = color(app_config::GHOST_COLOR);
    const QColor window(80, 200, 120);
    // The square around the point (100, 0): 4 px off it on the screen.
    const QPointF p = t.c->to_screen({100, 0});
    EXPECT_TRUE(test::near_color(img.pixelColor(static_cast<int>(p.x()) - 4, static_cast<int>(p.y()) + 2), ghost));
    // The window's dashed edge at x = 80.
    int edge = 0;
    for (double y = -10; y < 60; y += 1)
        if (seen(*t.c, img, {80, y}, window, 0)) ++edge;
    EXPECT_GT(edge, 20);
    t.c->cancel(true);
    // The mirror axis through the base point along the cursor's direction,
    // across the whole view (above the base the polar ray lies over it).
    t.c->set_selection({a});
    t.c->command("LU");
    t.c->command("50,100");
    t.move({50, 110});
    img = frame(*t.c);
    const QColor snap = color(app_config::SNAP_COLOR);
    int axis = 0;
    const QPointF base = t.c->to_screen({50, 100});
    for (int y = static_cast<int>(base.y()) + 5; y < img.height(); ++y)
        if (seen(*t.c, img, t.c->to_world(QPointF(base.x(), y)), snap, 0)) ++axis;
    EXPECT_GT(axis, (img.height() - base.y()) / 3);
    img.save(QString::fromStdString(test::binary_dir() + "/test_output/transform_stretch_mirror.png"));
    t.c->cancel(true);
}
