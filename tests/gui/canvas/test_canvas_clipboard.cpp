// The clipboard in the canvas with the system clipboard filled by hand (as
// another drawing or another window would): layers made for a paste stay
// when it is cancelled, data that is no drawing or no UTF-8 is refused, a
// paste into an empty drawing adopts its scale, and the preview follows the
// cursor in the ghost colour.
#include <gtest/gtest.h>

#include <memory>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QUndoStack>

#include "core/edit/clip.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/services/app_config.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clipboard.h"
#include "support/canvas_tab.h"
#include "support/paths.h"
#include "support/pixels.h"

using namespace vm;
using vm::canvas::Canvas;

namespace {

struct Tab : test::CanvasTab {
    Tab() : CanvasTab(true, 400, 300) {
        c->scale = 1.0;
        c->ox = 0;
        c->oy = 0;
    }
};

// The clipboard text of a drawing with one line on its layer "KONTUR"
// (colour 3) and a dimension scale of 5 (not automatic).
std::string clip_of_other_drawing() {
    Document other;
    other.ensure_layer("KONTUR", 3);
    auto l = make<Line>(Pt{0, 0}, Pt{40, 0});
    l->layer = "KONTUR";
    const int id = other.add(l);
    other.dimscale = 5;
    other.dimscale_auto = false;
    return clip::pack(other, {id});
}

void put(const QByteArray& bytes, const QString& mime = QString::fromUtf8(clip::MIME.data())) {
    auto* md = new QMimeData();
    md->setData(mime, bytes);
    QGuiApplication::clipboard()->setMimeData(md);
}

}  // namespace

TEST(CanvasClipboard, LayersOfAPasteStayWhenItIsCancelled) {
    Tab t;
    const std::string text = clip_of_other_drawing();
    put(QByteArray::fromStdString(text));
    EXPECT_TRUE(canvas::clip_available());
    EXPECT_FALSE(t.doc.layers.contains("KONTUR"));
    ASSERT_TRUE(canvas::clip_paste(*t.c));
    ASSERT_TRUE(t.doc.layers.contains("KONTUR"));
    EXPECT_EQ(t.doc.layers.find("KONTUR")->color, 3);
    t.c->cancel();
    EXPECT_EQ(t.c->last_prompt(), "Zakończono.");
    EXPECT_TRUE(t.doc.layers.contains("KONTUR"));
    EXPECT_EQ(t.doc.entities.size(), 0u);
    EXPECT_EQ(t.undo.count(), 0);
}

TEST(CanvasClipboard, APasteIntoAnEmptyDrawingAdoptsTheScaleAndKeepsTheLayer) {
    Tab t;
    put(QByteArray::fromStdString(clip_of_other_drawing()));
    ASSERT_TRUE(canvas::clip_paste(*t.c));
    t.c->command("10;10");
    ASSERT_EQ(t.doc.entities.size(), 1u);
    EXPECT_EQ(t.doc.dimscale, 5);
    EXPECT_FALSE(t.doc.dimscale_auto);
    for (const auto& e : t.doc.entities) EXPECT_EQ(e->layer, "KONTUR");  // a paste keeps its own layers
    EXPECT_EQ(t.undo.undoText(), QString::fromUtf8("Wklej (1)"));
}

TEST(CanvasClipboard, DataThatIsNoDrawingIsRefused) {
    Tab t;
    struct Case {
        QByteArray bytes;
        QString mime;
        const char* want;
    } cases[] = {
        {"plain text", "text/plain", "W schowku nie ma obiektów rysunku — zaznacz obiekty i Ctrl+C (albo Ctrl+X)."},
        {"{\"format\":\"Vellomar-clip\",\"version\":1,\"ents\":[\"\xff\"]}", QString::fromUtf8(clip::MIME.data()),
         "Dane w schowku nie są poprawnym tekstem UTF-8."},
        {"{}", QString::fromUtf8(clip::MIME.data()), "W schowku nie ma obiektów Vellomar."},
    };
    for (const Case& k : cases) {
        put(k.bytes, k.mime);
        EXPECT_FALSE(canvas::clip_paste(*t.c)) << k.want;
        EXPECT_EQ(t.c->last_prompt(), k.want);
        EXPECT_TRUE(t.c->idle());
    }
    EXPECT_EQ(t.doc.entities.size(), 0u);
}

TEST(CanvasClipboard, ThePreviewFollowsTheCursorInTheGhostColour) {
    Tab t;
    put(QByteArray::fromStdString(clip_of_other_drawing()));
    ASSERT_TRUE(canvas::clip_paste(*t.c));
    t.c->look.antialias = false;  // whole pixels of the pen's colour
    t.move({100, 150});
    QCoreApplication::processEvents();
    const QImage img = t.c->grab().toImage();
    const QColor ghost(QString::fromUtf8(app_config::GHOST_COLOR.data()));
    // The line runs 40 mm right from the cursor (1 px per mm).
    const QPointF mid = t.c->to_screen({120, 150});
    bool seen = false;
    for (int dy = -1; dy <= 1; ++dy)
        seen =
            seen || test::near_color(img.pixelColor(static_cast<int>(mid.x()), static_cast<int>(mid.y()) + dy), ghost);
    EXPECT_TRUE(seen);
    img.save(QString::fromStdString(test::binary_dir() + "/test_output/clipboard_preview.png"));
}
