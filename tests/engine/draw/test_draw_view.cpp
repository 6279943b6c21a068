// What the canvas shows and asks of a running drawing tool, without a
// window: its cursor rule, its preview as data and the value fields' rules.
#include <gtest/gtest.h>

#include "core/model/finite_entity.h"
#include "engine/draw/draw_view.h"

using namespace vm;
using namespace vm::draw;

TEST(DrawCursorRule, AlwaysSnapsWithTheLastPointAsBaseAndTheFirstAsItsOwnPoint) {
    DrawOptions o;
    DrawTool line(DrawKind::Line, o);
    tool::CursorRule r = cursor_rule(line);
    EXPECT_TRUE(r.snap);
    EXPECT_FALSE(r.snap_base);
    EXPECT_TRUE(r.own_snaps.empty());
    EXPECT_FALSE(r.hover);
    line.click({0, 0});
    line.click({10, 0});
    r = cursor_rule(line);
    EXPECT_EQ(r.snap_base, (Pt{10, 0}));                  // perpendicular and tangent snaps from the last point
    EXPECT_EQ(r.own_snaps, (std::vector<Pt>{Pt{0, 0}}));  // the first point, to close
    DrawTool circle(DrawKind::Circle, o);
    circle.click({5, 5});
    EXPECT_FALSE(cursor_rule(circle).snap_base);
}

TEST(DrawPreview, LineWithOnePointShowsCrossFigureRubberAndBoxes) {
    DrawOptions o;
    DrawTool t(DrawKind::Line, o);
    t.click({0, 0});
    const tool::Preview pv = draw_preview(t, {30, 40}, DynView{}, false);
    ASSERT_EQ(pv.marks.size(), 1u);
    EXPECT_EQ(pv.marks[0].at, (Pt{0, 0}));
    EXPECT_FALSE(pv.marks[0].diagonal);
    EXPECT_EQ(pv.marks[0].half_px, 4.0);
    ASSERT_EQ(pv.ghosts.size(), 1u);
    ASSERT_EQ(pv.ghosts[0].ents.size(), 1u);
    EXPECT_EQ(pv.ghosts[0].role, tool::Role::Ghost);
    ASSERT_EQ(pv.rubbers.size(), 1u);
    EXPECT_EQ(pv.rubbers[0].b, (Pt{30, 40}));
    EXPECT_EQ(pv.rubbers[0].label, "");  // the boxes show the numbers
    ASSERT_EQ(pv.boxes.size(), 2u);
    EXPECT_EQ(pv.boxes[0].label, "Długość");
    EXPECT_EQ(pv.boxes[0].value, "50");
    EXPECT_FALSE(pv.boxes[0].degrees);
    EXPECT_EQ(pv.boxes[1].label, "Kąt");
    EXPECT_EQ(pv.boxes[1].value, "53,13");
    EXPECT_TRUE(pv.boxes[1].degrees);
    EXPECT_TRUE(pv.boxes[1].before);  // the angle box stands left of and above the base
    EXPECT_EQ(pv.boxes[1].at, (Pt{0, 0}));
    // A field being typed: the active box carries the text; a locked value
    // moves the figure and the rubber line.
    t.lock("len", 5);
    const tool::Preview typed = draw_preview(t, {30, 40}, DynView{true, 1, "3", false}, false);
    EXPECT_TRUE(typed.boxes[1].active);
    EXPECT_EQ(typed.boxes[1].text, "3");
    EXPECT_FALSE(typed.boxes[0].active);
    EXPECT_TRUE(typed.boxes[0].locked);
    EXPECT_NEAR(typed.rubbers[0].b.x, 3, 1e-12);
    EXPECT_NEAR(typed.rubbers[0].b.y, 4, 1e-12);
}

TEST(DrawPreview, LabelsFollowTheDynamicInputAndPolarTracking) {
    DrawOptions o;
    DrawTool t(DrawKind::Line, o);
    t.click({0, 0});
    EXPECT_EQ(draw_preview(t, {3, 4}, DynView{false, -1, "", true}, false).rubbers[0].label, "L=5  ∠53,13°");
    EXPECT_TRUE(draw_preview(t, {3, 4}, DynView{false, -1, "", true}, false).boxes.empty());
    EXPECT_EQ(draw_preview(t, {3, 4}, DynView{false, -1, "", true}, true).rubbers[0].label, "");  // polar shows
    // A corner rectangle has no rubber line: with dynamic input off its
    // label stands at the cursor.
    DrawTool r(DrawKind::Rect, o);
    r.click({0, 0});
    const tool::Preview off = draw_preview(r, {20, 10}, DynView{false, -1, "", true}, false);
    EXPECT_TRUE(off.rubbers.empty());
    ASSERT_EQ(off.notes.size(), 1u);
    EXPECT_EQ(off.notes[0].text, "20 × 10");
    EXPECT_TRUE(draw_preview(r, {20, 10}, DynView{}, false).notes.empty());
    // Nothing picked: no cross, no rubber, no label.
    DrawTool fresh(DrawKind::Circle, o);
    EXPECT_TRUE(draw_preview(fresh, {1, 1}, DynView{false, -1, "", true}, false).empty());
}

TEST(DrawDynRules, PromptBlankTextsAndRefusals) {
    DrawOptions o;
    DrawTool line(DrawKind::Line, o);
    line.click({0, 0});
    EXPECT_EQ(dyn_prompt(line, 0),
              "LINIA: wpisz długość  ·  Tab — następne pole  ·  Enter — gotowe  ·  Esc — wróć do myszy");
    DrawTool circle(DrawKind::Circle, o);
    circle.click({0, 0});
    EXPECT_EQ(dyn_prompt(circle, 0), "OKRĄG: wpisz ø  ·  Tab — zablokuj  ·  Enter — gotowe  ·  Esc — wróć do myszy");
    DrawTool slotarc(DrawKind::SlotArc, o);
    slotarc.click({0, 0});
    EXPECT_EQ(dyn_prompt(slotarc, 0).rfind("FASOLKA ŁUKOWA: wpisz promień osi  ·", 0), 0u);
    for (const char* t : {"", "  ", "-", ",", ".", "=", " - "}) EXPECT_TRUE(field_blank(t)) << t;
    for (const char* t : {"0", "-1", "=2", "a"}) EXPECT_FALSE(field_blank(t)) << t;
    EXPECT_EQ(field_refusal("len", 0), "Wymiar nie może być zerowy.");
    EXPECT_EQ(field_refusal("dia", 1e-10), "Wymiar nie może być zerowy.");
    EXPECT_EQ(field_refusal("len", -5), std::nullopt);  // the other side
    EXPECT_EQ(field_refusal("ang", 0), std::nullopt);
    EXPECT_EQ(field_refusal("sweep", 0), "Kąt łuku: od -360 do 360°, różny od 0.");
    EXPECT_EQ(field_refusal("sweep", -360), "Kąt łuku: od -360 do 360°, różny od 0.");
    EXPECT_EQ(field_refusal("sweep", -359.5), std::nullopt);
    // Lengths keep the drawing's range; angles have none.
    EXPECT_EQ(field_refusal("len", -2e9), std::string(BEYOND_RANGE));
    EXPECT_EQ(field_refusal("dia", 1e300), std::string(BEYOND_RANGE));
    EXPECT_EQ(field_refusal("w", 1e9), std::nullopt);
    EXPECT_EQ(field_refusal("ang", 2e9), std::nullopt);
}
