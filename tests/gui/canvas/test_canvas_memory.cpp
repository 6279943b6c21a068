// Memory running out while the canvas paints: the frame goes without what
// could not be drawn, the prompt says so, and the canvas and its drawing
// stay; the scene that ran out is not rendered again at every frame. And
// while a tool makes its step: the tool ends, the prompt says what became
// of the drawing, and nothing reaches the crash handling.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QImage>

#include "core/model/entities.h"
#include "engine/commands/entity_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "engine/tool.h"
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

namespace {

// Where a tool's click runs out of memory: in the tool's own work, in
// making the edit it hands over, in its several steps after the first was
// pushed, or after its step was pushed (the selection of what it made).
enum class Where { Handler, Edit, Steps, AfterPush };

class Starving : public tool::Tool {
public:
    explicit Starving(Where w) : where_(w) {}
    std::string name() const override { return "starving"; }
    tool::Answer start(const tool::Context&) override {
        tool::Answer a;
        a.prompt = "Wskaż punkt";
        return a;
    }
    tool::Answer click(const tool::Context&, Pt p, tool::Mods) override {
        if (where_ == Where::Handler) throw std::bad_alloc();
        const auto add = [p](Document& d) {
            return std::make_unique<AddEntitiesCmd>(d, std::vector<EntityPtr>{make<Line>(p, Pt{p.x + 10, p.y})},
                                                    "Linia");
        };
        tool::Answer a;
        a.prompt = "Dodano linię.";
        a.done = true;
        switch (where_) {
            case Where::Handler: break;
            case Where::Edit: a.edit = [](Document&) -> std::unique_ptr<Command> { throw std::bad_alloc(); }; break;
            case Where::Steps:
                a.steps = tool::Answer::Steps{"Linie", [add](Document& d, const PushCommand& push) -> std::string {
                                                  push(add(d));
                                                  throw std::bad_alloc();
                                              }};
                break;
            case Where::AfterPush:
                a.edit = add;
                a.select_after = []() -> std::vector<int> { throw std::bad_alloc(); };
                break;
        }
        return a;
    }

private:
    Where where_;
};

}  // namespace

TEST(CanvasMemory, AToolsStepThatRunsOutOfMemoryEndsTheToolAndSaysWhatBecameOfTheDrawing) {
    const std::string refused(qt_undo::OUT_OF_MEMORY), told(qt_undo::OUT_OF_MEMORY_TOLD);
    struct Case {
        const char* name;
        Where where;
        std::optional<bool> pushed;  // none: the history decides (a macro of what was made)
    };
    const Case cases[] = {
        {"the tool's own work", Where::Handler, false},
        {"the edit's making", Where::Edit, false},
        {"several steps, after the first", Where::Steps, std::nullopt},
        {"after the push", Where::AfterPush, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CanvasTab t(true, 400, 300);
        const int kept = t.add(make<Line>(Pt{0, 0}, Pt{50, 50}));
        t.c->set_selection({kept});
        t.c->start_tool(std::make_unique<Starving>(c.where));
        ASSERT_EQ(t.c->last_prompt(), "Wskaż punkt");
        t.mouse(QEvent::MouseButtonPress, t.px({20, 10}));
        t.mouse(QEvent::MouseButtonRelease, t.px({20, 10}));
        t.clock->advance(0);  // said on the next turn, as the history says a refused step
        const bool pushed = t.undo.count() == 1;
        if (c.pushed) {
            EXPECT_EQ(pushed, *c.pushed);
        }
        // The message tells the truth about the drawing.
        EXPECT_EQ(t.c->last_prompt(), pushed ? told : refused);
        EXPECT_EQ(t.doc.entities.size(), pushed ? 2u : 1u);
        EXPECT_TRUE(t.c->idle());
        EXPECT_EQ(t.c->selected, std::set<int>{kept});
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // The canvas goes on.
        t.c->command("L");
        EXPECT_EQ(t.c->last_prompt().rfind("LINIA", 0), 0u) << t.c->last_prompt();
        t.c->cancel();
    }
}
