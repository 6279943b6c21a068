// Memory running out while the canvas paints: the frame goes without what
// could not be drawn, the prompt says so, and the canvas and its drawing
// stay; the scene that ran out is not rendered again at every frame.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include <QImage>

#include "core/model/entities.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/scene_cache.h"
#include "support/canvas_tab.h"
#include "support/pixels.h"

using namespace vm;

namespace {

// An object whose flattened paths cannot be made while `hungry`: every
// allocation for them fails, as with memory running out.
class Hungry : public Entity {
public:
    bool hungry = true;

protected:
    Paths _build_paths() const override {
        if (hungry) throw std::bad_alloc();
        return {{{0.0, 0.0}, {100.0, 80.0}}};
    }
    std::optional<Box> _own_bbox() const override { return Box{0.0, 0.0, 100.0, 80.0}; }
    EntityPtr _copy() const override { return std::make_shared<Hungry>(*this); }
    void _assign(const Entity&) override {}
    void _swap(Entity&) override {}
};

long long ink(const QImage& img) {
    const QColor bg = img.pixelColor(0, 0);
    long long n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += test::is_ink(img, x, y, bg) ? 1 : 0;
    return n;
}

}  // namespace

TEST(CanvasMemory, APaintThatRunsOutOfMemoryLeavesTheCanvasAndSaysSo) {
    test::CanvasTab t(true, 400, 300);
    t.add(make<Line>(Pt{0, 80}, Pt{100, 0}));
    auto hungry = std::make_shared<Hungry>();
    const int id = t.add(hungry);
    t.c->fit();
    const QImage first = t.c->grab().toImage();
    const std::string said(canvas::NO_MEMORY_TO_DRAW);
    EXPECT_EQ(t.c->last_prompt(), said);
    const std::uint64_t renders = t.c->scene_renders();
    EXPECT_GE(renders, 1u);

    // The same view again: no new attempt, no new message.
    t.c->say("inny komunikat");
    t.c->grab();
    EXPECT_EQ(t.c->scene_renders(), renders);
    EXPECT_EQ(t.c->last_prompt(), "inny komunikat");

    // The highlight of the selection is a paint step of its own: left out.
    t.c->set_selection({id});
    t.c->grab();
    EXPECT_EQ(t.c->last_prompt(), said);

    // The canvas goes on: commands run, and once the object can be drawn the
    // drawing is whole.
    t.c->set_selection({});
    t.c->command("L");
    EXPECT_EQ(t.c->last_prompt().rfind("LINIA", 0), 0u) << t.c->last_prompt();
    t.c->cancel();
    hungry->hungry = false;
    hungry->invalidate();
    t.doc.remove(id);
    t.doc.add(hungry);
    t.doc.notify();
    const QImage whole = t.c->grab().toImage();
    EXPECT_GT(t.c->scene_renders(), renders);
    EXPECT_GT(ink(whole), ink(first));
}
