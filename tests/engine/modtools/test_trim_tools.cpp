// Trim with its press and release (a click, or a fence decided on release),
// the fence's one macro, the hover preview and its cache; extend.
#include <gtest/gtest.h>

#include "core/modify/seg.h"
#include "engine/modtools/trim_tools.h"
#include "mod_support.h"

using namespace vm;
using namespace vm::modtools;
using vm::test::count_kind;
using vm::test::line;
using vm::test::mod;
using vm::test::rectangle;
using vm::test::ToolRun;

namespace {

// Three upright lines 20 mm apart that nothing crosses, and a cross of two
// lines far to the right.
struct Drawing : ToolRun {
    ModOpts opts;
    int a, b, c, h, v;
    Drawing() {
        a = doc.add(line({0, 0}, {0, 40}));
        b = doc.add(line({20, 0}, {20, 40}));
        c = doc.add(line({40, 0}, {40, 40}));
        h = doc.add(line({100, 0}, {200, 0}));
        v = doc.add(line({150, -50}, {150, 50}));
        start(std::make_unique<TrimTool>(opts));
    }
    TrimTool& trim() { return static_cast<TrimTool&>(*tool); }
};

}  // namespace

TEST(TrimTool, AFenceOverThreeLinesIsOneMacroOfThreeTrims) {
    Drawing d;
    d.drag({-10, 20}, {50, 20});
    EXPECT_EQ(d.last(), "UTNIJ PŁOTEM: ucięto fragmentów: 3  ·  dalej albo Esc");
    ASSERT_EQ(d.macros.size(), 1u);
    EXPECT_EQ(d.macros[0], (std::pair<std::string, int>{"Utnij płotem", 3}));
    EXPECT_EQ(d.stack.undo_text(), "Utnij");
    EXPECT_FALSE(d.doc.entities.get(d.a) || d.doc.entities.get(d.b) || d.doc.entities.get(d.c));
    EXPECT_FALSE(d.done);
}

TEST(TrimTool, AFenceCrossingNothingPushesNothing) {
    Drawing d;
    d.drag({-10, 60}, {50, 60});
    EXPECT_EQ(d.last(), "UTNIJ PŁOTEM: linia nie przecina żadnego obiektu  ·  dalej albo Esc");
    EXPECT_TRUE(d.macros.empty());
    EXPECT_EQ(d.stack.count(), 0u);
}

// The crossing of two objects is no single object: the fence skips it.
// Each crossing is trimmed on the drawing as the earlier trims left it.
TEST(TrimTool, AFenceSkipsACrossingAndTrimsTheRest) {
    Drawing d;
    d.drag({140, 10}, {160, -10});  // only through the crossing of h and v
    EXPECT_EQ(d.last(), "UTNIJ PŁOTEM: linia nie przecina żadnego obiektu  ·  dalej albo Esc");
    EXPECT_EQ(d.stack.count(), 0u);
    d.drag({110, -10}, {160, 30});  // h at x 122.5, then v at y 22
    EXPECT_EQ(d.last(), "UTNIJ PŁOTEM: ucięto fragmentów: 2  ·  dalej albo Esc");
    EXPECT_EQ(d.macros.back().second, 2);
    EXPECT_FALSE(d.doc.entities.get(d.h) || d.doc.entities.get(d.v));
    EXPECT_EQ(d.doc.entities.size(), 5u);  // a, b, c and the pieces beyond the crossing
}

// A drag of 6 px or less (Manhattan, at 0.1 mm a pixel) is a click at the
// press: the piece there goes, as "Utnij".
TEST(TrimTool, ADragOfSixPixelsIsAClickAtThePress) {
    Drawing d;
    d.drag({0, 20}, {0.3, 20.3});  // 6 px
    EXPECT_TRUE(d.macros.empty());
    EXPECT_EQ(d.stack.count(), 1u);
    EXPECT_EQ(d.stack.undo_text(), "Utnij");
    EXPECT_FALSE(d.doc.entities.get(d.a));
    EXPECT_EQ(d.last(), std::string(modify::WHOLE_MSG) + "  ·  dalej albo Esc");
    d.drag({25, 20}, {25.31, 20.3});  // 6.1 px: a fence, crossing nothing
    EXPECT_EQ(d.stack.count(), 1u);
    EXPECT_EQ(d.last(), "UTNIJ PŁOTEM: linia nie przecina żadnego obiektu  ·  dalej albo Esc");
}

TEST(TrimTool, AClickCutsThePieceBetweenCrossings) {
    Drawing d;
    d.click({120, 0});
    EXPECT_EQ(d.stack.undo_text(), "Utnij");
    EXPECT_EQ(d.last(), "Ucięto fragment  ·  dalej albo Esc");
    EXPECT_FALSE(d.doc.entities.get(d.h));
}

// The hover preview: the whole object dashed in the check colour under the
// kept pieces; computed once per object, cursor and drawing.
TEST(TrimTool, HoverPreviewIsCachedUntilTheCursorOrTheDrawingChanges) {
    Drawing d;
    d.move({120, 0}, std::nullopt, d.h);
    tool::Preview pv = d.preview();
    ASSERT_EQ(pv.ghosts.size(), 2u);
    EXPECT_EQ(pv.ghosts[0].role, tool::Role::Check);
    EXPECT_EQ(pv.ghosts[0].pen, tool::Pen::Dash);
    EXPECT_EQ(pv.ghosts[0].width_px, 3.0);
    EXPECT_EQ(pv.ghosts[0].ents.at(0)->id, d.h);
    EXPECT_EQ(pv.ghosts[1].role, tool::Role::Hover);
    EXPECT_EQ(pv.ghosts[1].width_px, 2.5);
    EXPECT_EQ(pv.ghosts[1].ents.size(), 1u);  // the piece right of the crossing
    EXPECT_EQ(d.trim().preview_runs(), 1u);
    for (int i = 0; i < 3; ++i) d.preview();    // repaints at rest
    d.move({120.00001, 0}, std::nullopt, d.h);  // the same to 4 decimals
    d.preview();
    EXPECT_EQ(d.trim().preview_runs(), 1u);
    d.move({121, 0}, std::nullopt, d.h);
    d.preview();
    EXPECT_EQ(d.trim().preview_runs(), 2u);
    ++d.gen;  // the drawing changed
    d.preview();
    EXPECT_EQ(d.trim().preview_runs(), 3u);
}

TEST(TrimTool, WhileAFenceIsDraggedThePreviewIsTheFence) {
    Drawing d;
    d.move({-10, 20});
    d.apply(d.tool->press(d.cx(), d.cursor, {}));
    d.move({50, 20}, std::nullopt, d.c);
    ASSERT_TRUE(d.trim().fence_end());
    const tool::Preview pv = d.preview();
    EXPECT_TRUE(pv.ghosts.empty());
    ASSERT_EQ(pv.lines.size(), 1u);
    EXPECT_EQ(pv.lines[0].pen, tool::Pen::Dash);
    EXPECT_EQ(pv.lines[0].role, tool::Role::Check);
    ASSERT_EQ(pv.marks.size(), 3u);
    EXPECT_NEAR(pv.marks[1].at.x, 20, 1e-9);
    EXPECT_EQ(pv.marks[1].half_px, 5.0);
}

TEST(TrimTool, TypedText) {
    Drawing d;
    d.text("5");
    EXPECT_EQ(d.last(), "Klikaj obiekty myszą.  Esc — koniec.");
    EXPECT_FALSE(d.done);
    d.text("");
    EXPECT_TRUE(d.done);
    EXPECT_EQ(d.last(), "Zakończono.");
}

TEST(ExtendTool, TheNearerEndGrowsToTheNextObject) {
    ToolRun r;
    ModOpts o;
    const int l = r.doc.add(line({0, 0}, {10, 0}));
    r.doc.add(line({22.5, -5}, {22.5, 5}));
    r.start(std::make_unique<ExtendTool>(o));
    EXPECT_EQ(r.last(), "WYDŁUŻ: kliknij przy końcu linii / łuku — dojdzie do najbliższego obiektu  [Esc — koniec]");
    r.click({9, 0});
    EXPECT_EQ(r.stack.undo_text(), "Wydłuż");
    EXPECT_EQ(r.last(), "Wydłużono o 12,50  ·  dalej albo Esc");
    EXPECT_DOUBLE_EQ(static_cast<const Line*>(r.doc.entities.get(l))->p2.x, 22.5);
    r.click({9, 0.01});  // nothing beyond any more
    EXPECT_EQ(r.last(),
              "Nie ma do czego wydłużyć: przedłużona linia nie trafia w żaden inny obiekt.  ·  Kliknij jeszcze "
              "raz albo Esc — koniec");
}
