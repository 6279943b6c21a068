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

// The clipboard's data passes the door of a file read before anything is
// placed: objects beyond the drawing's range are left out and said, none is
// placed beyond it at the cursor or in place, and a text of megabytes
// arrives cut to 1 MiB, drawn like any other.
TEST(CanvasClipboard, WhatIsPastedStaysWithinTheDrawingsRange) {
    Tab t;
    const std::string head = R"({"format":"Vellomar-clip","version":1,"base":[0,0],"ents":[)";
    const std::string line = R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[40.0,0.0]}}})";
    const std::string far_circle = R"({"cls":"Circle","id":2,"st":{"center":{"__t":[1e308,0.0]},"radius":5.0}})";
    const std::string huge_circle = R"({"cls":"Circle","id":3,"st":{"center":{"__t":[50.0,50.0]},"radius":1e308}})";

    put(QByteArray::fromStdString(head + line + "," + far_circle + "," + huge_circle + "]}"));
    ASSERT_TRUE(canvas::clip_paste(*t.c));
    t.c->command("999999990;0");  // the line would reach past 1 000 km
    EXPECT_EQ(t.c->last_prompt(), "Tu obiekty wyszłyby poza zakres rysunku — wskaż inny punkt.");
    EXPECT_EQ(t.doc.entities.size(), 0u);
    t.c->command("50;50");
    EXPECT_EQ(t.c->last_prompt(),
              "Wklejono 1 obj. w (50; 50) — zostały zaznaczone (M — przesuń, Delete — usuń) · pominięto 2 obj. poza "
              "zakresem rysunku");
    ASSERT_EQ(t.doc.entities.size(), 1u);
    EXPECT_EQ(t.doc.entities.begin()->get()->kind(), Kind::Line);

    // In place: the same door.
    ASSERT_TRUE(canvas::clip_paste(*t.c, true));
    EXPECT_EQ(t.c->last_prompt(),
              "Wklejono 1 obj. w to samo miejsce — zostały zaznaczone (M — przesuń) · pominięto 2 obj. poza zakresem "
              "rysunku");
    put(QByteArray::fromStdString(head + far_circle + "]}"));
    for (const bool orig : {false, true}) {
        EXPECT_FALSE(canvas::clip_paste(*t.c, orig));
        EXPECT_EQ(t.c->last_prompt(),
                  "Obiekty w schowku leżą poza zakresem rysunku (dalej niż 1000 km od początku "
                  "układu) — nie można ich wkleić.");
    }
    EXPECT_EQ(t.doc.entities.size(), 2u);

    // A text of 8 MB (a line of them froze the window for minutes).
    const std::string long_text(8u << 20, 'W');
    put(QByteArray::fromStdString(head + R"({"cls":"Text","id":4,"st":{"text":")" + long_text +
                                  R"(","height":5.0,"pos":{"__t":[0.0,100.0]}}}]})"));
    ASSERT_TRUE(canvas::clip_paste(*t.c, true));
    EXPECT_EQ(t.c->last_prompt(),
              "Wklejono 1 obj. w to samo miejsce — zostały zaznaczone (M — przesuń) · teksty "
              "dłuższe niż 1 MB obcięte");
    const Entity* pasted = t.doc.entities.get(t.c->selected.empty() ? -1 : *t.c->selected.begin());
    ASSERT_TRUE(pasted);
    EXPECT_EQ(static_cast<const Text*>(pasted)->text.size(), std::size_t{1} << 20);
    (void)t.c->grab();
    EXPECT_GT(t.c->scene_renders(), 0u);
}
