// Break, divide, measure, centre mark, centre line and the tangent circle:
// their typed-text tables, stages, starts on a preselection, remembered
// values and previews.
#include <gtest/gtest.h>

#include "core/model/document.h"
#include "engine/cadtools/centermark.h"
#include "engine/cadtools/divide.h"
#include "engine/modtools/axis_tools.h"
#include "engine/modtools/break_tool.h"
#include "engine/modtools/make_tool.h"
#include "engine/modtools/points_tool.h"
#include "engine/modtools/ttr_tool.h"
#include "mod_support.h"

using namespace vm;
using namespace vm::modtools;
using vm::test::count_kind;
using vm::test::line;
using vm::test::mod;
using vm::test::rectangle;
using vm::test::ToolRun;

namespace {

constexpr const char* DIVIDE_VALUE =
    "PODZIEL (punkty): liczba części (Enter = 4)  ·  T — punkty / tnij  [Esc — koniec]";

}  // namespace

TEST(BreakTool, TwoPointsThenOnePoint) {
    ToolRun r;
    ModOpts o;
    r.doc.add(line({0, 0}, {100, 0}));
    r.start(std::make_unique<BreakTool>(o));
    EXPECT_EQ(r.last(),
              "PRZERWIJ (dwa punkty — fragment między nimi znika): kliknij obiekt w miejscu przerwy  ·  P — w "
              "punkcie  [Esc — koniec]");
    r.click({20, 0});
    EXPECT_EQ(mod(r).stage(), Stage::Second);
    EXPECT_EQ(r.last(),
              "PRZERWIJ: wskaż drugi punkt na obiekcie (przyciąganie działa)  ·  Enter — przerwij w 1. punkcie  "
              "[Esc — koniec]");
    // The second point takes the snapped cursor point.
    r.move({55, 3}, snap::SnapHit{"mid", {50, 0}, std::nullopt, std::nullopt});
    const tool::Preview pv = r.preview();
    ASSERT_EQ(pv.marks.size(), 2u);
    EXPECT_EQ(pv.marks[1].at, (Pt{50, 0}));
    EXPECT_TRUE(pv.marks[1].diagonal);
    EXPECT_EQ(pv.marks[1].role, tool::Role::Check);
    r.apply(r.tool->press(r.cx(), r.cursor, {}));
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    EXPECT_EQ(r.stack.undo_text(), "Przerwij");
    EXPECT_EQ(r.doc.entities.size(), 2u);
    EXPECT_TRUE(r.last().ends_with("  ·  dalej albo Esc"));
    // P: one click splits in two; P again switches back.
    r.text("P");
    EXPECT_TRUE(o.brk_point);
    EXPECT_EQ(r.last(),
              "PRZERWIJ (w punkcie (dzieli na dwa)): kliknij obiekt w miejscu przerwy  ·  P — dwa punkty  [Esc — "
              "koniec]");
    r.click({80, 0});
    EXPECT_EQ(r.doc.entities.size(), 3u);
    r.text("@");
    EXPECT_FALSE(o.brk_point);
}

TEST(BreakTool, EnterInTheSecondStageBreaksAtTheFirstPoint) {
    ToolRun r;
    ModOpts o;
    r.doc.add(line({0, 0}, {100, 0}));
    r.start(std::make_unique<BreakTool>(o));
    r.click({30, 0});
    r.text("");
    EXPECT_FALSE(r.done);
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    EXPECT_EQ(r.stack.undo_text(), "Przerwij");
    ASSERT_EQ(r.doc.entities.size(), 2u);
    // P drops a pending first point.
    r.click({10, 0});
    r.text("punkt");
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    r.text("xyz");
    EXPECT_EQ(r.last(), "Klikaj obiekty myszą  ·  P — przerwij w punkcie / dwa punkty  ·  Esc — koniec");
    r.text("");
    EXPECT_TRUE(r.done);
}

// Divide started with one line selected asks for the value; Enter divides
// into the remembered 4, a typed 6 divides into 6 and is remembered.
TEST(PointsTool, DivideOnAPreselectedLine) {
    for (const char* typed : {"", "6"}) {
        ToolRun r;
        ModOpts o;
        const int id = r.doc.add(line({0, 0}, {100, 0}));
        r.selection = {id};
        r.start(make_tool("divide", o));
        EXPECT_EQ(r.last(), DIVIDE_VALUE);
        EXPECT_EQ(r.selection, std::set<int>{id});  // selected again
        EXPECT_EQ(mod(r).stage(), Stage::Value);
        r.text(typed);
        const std::size_t want = *typed ? 5 : 3;
        EXPECT_EQ(count_kind(r.doc, Kind::PointEnt), want) << typed;
        EXPECT_EQ(r.stack.undo_text(), "Podziel");
        EXPECT_EQ(o.div_n, *typed ? 6 : 4);
        EXPECT_TRUE(r.selection.empty());
        EXPECT_EQ(mod(r).stage(), Stage::Pick);
        EXPECT_TRUE(r.last().starts_with("PODZIEL na ")) << r.last();
    }
}

TEST(PointsTool, DivideTypedCounts) {
    struct Case {
        const char* typed;
        bool value_stage;
        std::string shown;
        int div_n;
    };
    const std::string pick6 =
        "PODZIEL na 6 (punkty): kliknij obiekt  ·  liczba — inna liczba części  ·  T — punkty / tnij na kawałki  [Esc "
        "— koniec]";
    const std::vector<Case> cases = {
        {"6", false, pick6, 6},
        {"6,0", false, pick6, 6},
        {"2.5", false, "Liczba części — całkowita, co najmniej 2.", 4},
        {"1", false, "Liczba części — całkowita, co najmniej 2.", 4},
        {"0", false, "Podaj liczbę, np. 6.", 4},
        {"-3", false, "Podaj liczbę, np. 6.", 4},
        {"abc", false, "Podaj liczbę, np. 6.", 4},
        // Above the operation's own limit, refused before it becomes an integer.
        {"1e12", false, "Liczba części: 2–10000.", 4},
        {"10001", false, "Liczba części: 2–10000.", 4},
        {"10000", false,
         "PODZIEL na 10000 (punkty): kliknij obiekt  ·  liczba — inna liczba części  ·  T — punkty / tnij na kawałki  "
         "[Esc — koniec]",
         10000},
        {"1e12", true, "Liczba części: 2–10000.  ·  podaj inną wartość albo Esc", 4},
        {"2.5", true, "Liczba części — całkowita, co najmniej 2.", 4},
        {"T", true, "PODZIEL (tnij na kawałki): liczba części (Enter = 4)  ·  T — punkty / tnij  [Esc — koniec]", 4},
    };
    for (const Case& k : cases) {
        ToolRun r;
        ModOpts o;
        const int id = r.doc.add(line({0, 0}, {100, 0}));
        if (k.value_stage) r.selection = {id};
        r.start(make_tool("divide", o));
        r.text(k.typed);
        EXPECT_EQ(r.last(), k.shown) << k.typed;
        EXPECT_EQ(o.div_n, k.div_n) << k.typed;
        EXPECT_EQ(r.stack.count(), 0u) << k.typed;
        if (k.value_stage) {
            EXPECT_EQ(mod(r).stage(), Stage::Value) << k.typed;
        }
    }
}

// A value the operation refuses is not remembered and the value stage stays.
TEST(PointsTool, ARefusedValueIsNotRemembered) {
    ToolRun r;
    ModOpts o;
    r.selection = {r.doc.add(line({0, 0}, {100, 0}))};
    r.start(make_tool("measure", o));
    EXPECT_EQ(r.last(), "ODMIERZ: odstęp punktów [mm] (Enter = 50)  [Esc — koniec]");
    r.text("200");
    EXPECT_EQ(o.meas_step, 50.0);
    EXPECT_EQ(mod(r).stage(), Stage::Value);
    EXPECT_TRUE(r.last().ends_with("  ·  podaj inną wartość albo Esc")) << r.last();
    // A click anywhere applies the remembered value.
    r.click({500, 500});
    EXPECT_EQ(count_kind(r.doc, Kind::PointEnt), 1u);
    EXPECT_EQ(r.stack.undo_text(), "Odmierz");
}

TEST(PointsTool, MeasureCountsFromTheEndNearerTheClick) {
    ToolRun r;
    ModOpts o;
    r.doc.add(line({0, 0}, {100, 0}));
    r.start(make_tool("measure", o));
    r.text("30");
    EXPECT_EQ(
        r.last(),
        "ODMIERZ co 30 mm: kliknij obiekt przy końcu, od którego liczyć  ·  liczba — inny odstęp  [Esc — koniec]");
    r.move({95, 0}, std::nullopt, 1);
    const tool::Preview pv = r.preview();
    ASSERT_EQ(pv.circles.size(), 3u);
    EXPECT_NEAR(pv.circles[0].center.x, 70, 1e-9);
    EXPECT_EQ(pv.circles[0].radius_px, 3.0);
    EXPECT_EQ(pv.circles[0].role, tool::Role::Snap);
    r.click({95, 0});
    std::vector<double> xs;
    for (const auto& e : r.doc.entities)
        if (e->kind() == Kind::PointEnt) xs.push_back(static_cast<const PointEnt&>(*e).pos.x);
    EXPECT_EQ(xs, (std::vector<double>{70, 40, 10}));
}

// The divide preview of a large count draws the first 2000 points.
TEST(PointsTool, DividePreviewDrawsAtMost2000Points) {
    ToolRun r;
    ModOpts o;
    o.div_n = 10000;
    r.doc.add(line({0, 0}, {100, 0}));
    r.start(make_tool("divide", o));
    r.move({50, 0}, std::nullopt, 1);
    EXPECT_EQ(r.preview().circles.size(), PREVIEW_POINTS);
    r.move({50, 40});  // nothing under the cursor
    EXPECT_TRUE(r.preview().circles.empty());
}

TEST(PointsTool, SplitSwitches) {
    ToolRun r;
    ModOpts o;
    r.start(make_tool("divide", o));
    r.text("tnij");
    EXPECT_TRUE(o.div_split);
    EXPECT_TRUE(std::get<bool>(r.options().at("split")));
    r.text("T");
    EXPECT_FALSE(o.div_split);
    r.text("T");
    r.text("punkty");
    EXPECT_FALSE(o.div_split);
}

// Four holes selected before the command: four crosses in one step on the
// axis layer, made just before the push; the command is over.
TEST(AxisTools, CentermarkOnAPreselectionEndsAtOnce) {
    ToolRun r;
    ModOpts o;
    for (int i = 0; i < 4; ++i) r.selection.insert(r.doc.add(make<Circle>(Pt{30.0 * i, 0}, 5.0)));
    r.start(make_tool("centermark", o));
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.stack.count(), 1u);
    EXPECT_EQ(r.stack.undo_text(), "Oś otworu");
    EXPECT_EQ(count_kind(r.doc, Kind::Line), 8u);
    ASSERT_TRUE(r.doc.layers.contains(AXIS_LAYER));
    EXPECT_EQ(r.doc.layers.find(AXIS_LAYER)->color, 7);
    ASSERT_EQ(r.shown.size(), 2u);
    EXPECT_EQ(r.shown[1], r.shown[0] + "  ·  dalej albo Esc");
}

TEST(AxisTools, CentermarkOnASelectionWithoutHolesFallsBackToClicks) {
    ToolRun r;
    ModOpts o;
    r.selection = {r.doc.add(line({0, 0}, {10, 0}))};
    r.start(make_tool("centermark", o));
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.last(),
              "OŚ OTWORU: kliknij okrąg / łuk (osie wystają 3 mm)  ·  liczba — inny wysięg  ·  zaznacz otwory "
              "przed OO — osie na wszystkich naraz  [Esc — koniec]");
    EXPECT_TRUE(r.selection.empty());
}

// Zero is a valid overhang, shared with the centre line.
TEST(AxisTools, ZeroOverhangIsSharedByBothAxisTools) {
    ToolRun r;
    ModOpts o;
    r.start(make_tool("centermark", o));
    r.text("0");
    EXPECT_EQ(o.cm_ext, 0.0);
    EXPECT_TRUE(r.last().starts_with("OŚ OTWORU: kliknij okrąg / łuk (osie wystają 0 mm)"));
    r.text("-1");
    EXPECT_EQ(r.last(), "Podaj liczbę, np. 3.");
    ToolRun cl;
    cl.start(make_tool("centerline", o));
    EXPECT_EQ(cl.last(),
              "OŚ MIĘDZY LINIAMI: kliknij pierwszą linię (wysięg 0 mm)  ·  liczba — inny wysięg  [Esc — koniec]");
}

TEST(AxisTools, CenterlineFirstPickOnACircleIsRefused) {
    ToolRun r;
    ModOpts o;
    r.doc.add(make<Circle>(Pt{0, 0}, 10.0));
    r.start(make_tool("centerline", o));
    r.click({10, 0});
    EXPECT_EQ(r.last(), std::string(cadtools::CENTERLINE_KIND_MSG) + "  ·  Kliknij jeszcze raz albo Esc — koniec");
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
}

TEST(AxisTools, CenterlineBetweenTwoLinesWithItsPreview) {
    ToolRun r;
    ModOpts o;
    r.doc.add(line({0, 0}, {100, 0}));
    const int second = r.doc.add(line({0, 20}, {100, 20}));
    r.start(make_tool("centerline", o));
    r.click({50, 0});
    EXPECT_EQ(r.last(),
              "OŚ MIĘDZY LINIAMI: kliknij drugą linię (nierównoległe — dwusieczna kąta, po stronie wskazań)  "
              "[Esc — koniec]");
    r.move({50, 20}, std::nullopt, second);
    tool::Preview pv = r.preview();
    ASSERT_EQ(pv.lines.size(), 1u);
    EXPECT_EQ(pv.lines[0].pen, tool::Pen::DashDot);
    EXPECT_NEAR(pv.lines[0].a.y, 10, 1e-9);
    // Over the first segment itself: no axis.
    r.move({60, 0}, std::nullopt, 1);
    EXPECT_TRUE(r.preview().lines.empty());
    r.click({50, 20});
    EXPECT_EQ(r.stack.undo_text(), "Oś między liniami");
    EXPECT_TRUE(r.doc.layers.contains(AXIS_LAYER));
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
}

TEST(TtrTool, RadiusAndDiameter) {
    struct Case {
        const char* typed;
        std::string shown;
        double r;
    };
    const std::string ten = "Podaj liczbę, np. 10 (D20 — średnica).";
    const std::vector<Case> cases = {
        {"D20",
         "OKRĄG STYCZNY R10: kliknij pierwszy obiekt (linia, łuk, okrąg) blisko miejsca styku  ·  liczba — "
         "promień, D20 — średnica  [Esc — koniec]",
         10},
        {"Ø7", "", 3.5},
        {"d 9", "", 4.5},
        {"R4", "", 4},
        {"12,5", "", 12.5},
        {"R0", ten, 10},
        {"0", ten, 10},
        {"D-2", ten, 10},
        {"R-", ten, 10},
    };
    for (const Case& k : cases) {
        ToolRun r;
        ModOpts o;
        r.start(make_tool("circle_ttr", o));
        r.text(k.typed);
        if (!k.shown.empty()) {
            EXPECT_EQ(r.last(), k.shown) << k.typed;
        }
        EXPECT_EQ(o.ttr_r, k.r) << k.typed;
    }
}

TEST(TtrTool, TwoPicksThenTheCircle) {
    ToolRun r;
    ModOpts o;
    o.ttr_r = 15;
    r.doc.add(line({0, 0}, {100, 0}));
    r.doc.add(make<Circle>(Pt{50, 30}, 10.0));
    r.start(make_tool("circle_ttr", o));
    r.click({40, 0});
    EXPECT_EQ(r.last(), "OKRĄG STYCZNY R15: kliknij drugi obiekt  [Esc — koniec]");
    EXPECT_EQ(r.preview().ghosts.size(), 1u);
    r.click({45, 21.0});
    EXPECT_EQ(r.stack.undo_text(), "Okrąg styczny");
    ASSERT_GE(r.shown.size(), 2u);
    EXPECT_EQ(r.shown[r.shown.size() - 2], "Okrąg styczny R15 (Ø30), środek 30; 15  ·  dalej albo Esc");
    EXPECT_TRUE(r.last().starts_with("OKRĄG STYCZNY R15: kliknij pierwszy obiekt"));
    // A failed second pick drops the first.
    r.click({40, 0});
    r.click({60, 0});
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    EXPECT_TRUE(r.last().ends_with("  ·  Kliknij jeszcze raz albo Esc — koniec"));
}
