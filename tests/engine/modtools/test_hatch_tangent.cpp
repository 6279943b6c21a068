// The hatch and tangent-line tools: typed-text tables, the attributes of
// new objects, the start on a preselection, what a tangent click means, the
// stages and the belt.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/document.h"
#include "core/model/hatch.h"
#include "engine/hatching/hatching.h"
#include "engine/modtools/hatch_tool.h"
#include "engine/modtools/tangent_tool.h"
#include "mod_support.h"

using namespace vm;
using namespace vm::modtools;
using vm::test::count_kind;
using vm::test::line;
using vm::test::mod;
using vm::test::rectangle;
using vm::test::ToolRun;

namespace {

const Hatch* first_hatch(const Document& d) {
    for (const auto& e : d.entities)
        if (e->kind() == Kind::Hatch) return static_cast<const Hatch*>(e.get());
    return nullptr;
}

snap::SnapHit hit_of(std::string kind, Pt p, std::optional<int> id = std::nullopt) {
    return snap::SnapHit{std::move(kind), p, id, std::nullopt};
}

constexpr const char* HATCH_PROMPT =
    "KRESKOWANIE (Ukośne 45° (przekrój), skala auto, kąt 0°): LPM w środku obszaru — otwory i wyspy zostają puste  ·  "
    "wzór: SOLID, ANSI31, NET…  ·  S2 — skala (SA — auto), K45 — kąt  ·  albo zaznacz kontury przed KR  [Esc — koniec]";

}  // namespace

TEST(HatchTool, TypedText) {
    struct Case {
        const char* typed;
        std::string pat;
        std::optional<double> scale;
        double angle;
        std::string shown;  // "" = the prompt again
    };
    const std::string unknown_tail =
        "”. Wzory: SOLID, ANSI31, ANSI32, ANSI37, NET, LINE, DOTS, AR-CONC  ·  S2 — skala, K45 — kąt.";
    const std::vector<Case> cases = {
        {"S0", "SOLID", std::nullopt, 0, ""},
        {"pełne", "SOLID", std::nullopt, 0, ""},
        {"PELNE", "SOLID", std::nullopt, 0, ""},
        {"wypełnij", "SOLID", std::nullopt, 0, ""},
        {"net", "NET", std::nullopt, 0, ""},
        {"ANSI33", "ANSI33", std::nullopt, 0, ""},
        {"S0,5", "ANSI31", 0.5, 0, ""},
        {"s 2", "ANSI31", 2, 0, ""},
        {"S-1", "ANSI31", std::nullopt, 0, std::string(SCALE_MSG)},
        {"K-30", "ANSI31", std::nullopt, 330, ""},
        {"k 45", "ANSI31", std::nullopt, 45, ""},
        {"K720", "ANSI31", std::nullopt, 0, ""},
        {"2", "ANSI31", 2, 0, ""},
        {"0", "ANSI31", std::nullopt, 0, "Nie znam wzoru „0" + unknown_tail},
        {"xyz", "ANSI31", std::nullopt, 0, "Nie znam wzoru „xyz" + unknown_tail},
    };
    for (const Case& k : cases) {
        ToolRun r;
        ModOpts o;
        r.start(std::make_unique<HatchTool>(o));
        r.text(k.typed);
        EXPECT_EQ(o.hatch_pat, k.pat) << k.typed;
        EXPECT_EQ(o.hatch_scale, k.scale) << k.typed;
        EXPECT_EQ(o.hatch_angle, k.angle) << k.typed;
        EXPECT_EQ(r.last(), k.shown.empty() ? mod(r).prompt_line() : k.shown) << k.typed;
    }
    ToolRun r;
    ModOpts o;
    o.hatch_scale = 3;
    r.start(std::make_unique<HatchTool>(o));
    r.text("SA");
    EXPECT_FALSE(o.hatch_scale);
    EXPECT_EQ(r.last(), HATCH_PROMPT);
    r.text("L");
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.ran->typed, "L");
}

TEST(HatchTool, ANumberOutOfRangeIsRefusedAsANumberWithTheRange) {
    // Past the largest double a number is still a number: never taken for
    // an unknown pattern's name, and refused with the range it must keep.
    struct Case {
        const char* typed;
        std::optional<double> scale;
        double angle;
        std::string shown;  // "" = the prompt again
    };
    const std::vector<Case> cases = {
        {"S1e999", std::nullopt, 0, std::string(SCALE_RANGE_MSG)},
        {"s 1E20", std::nullopt, 0, std::string(SCALE_RANGE_MSG)},
        {"S1000000001", std::nullopt, 0, std::string(SCALE_RANGE_MSG)},
        {"S1000000000", 1e9, 0, ""},
        {"S-1e999", std::nullopt, 0, std::string(SCALE_MSG)},
        {"K1e999", std::nullopt, 0, std::string(ANGLE_RANGE_MSG)},
        {"K-2e9", std::nullopt, 0, std::string(ANGLE_RANGE_MSG)},
        {"K1e9", std::nullopt, 280, ""},
    };
    for (const Case& k : cases) {
        ToolRun r;
        ModOpts o;
        r.start(std::make_unique<HatchTool>(o));
        r.text(k.typed);
        EXPECT_EQ(o.hatch_pat, "ANSI31") << k.typed;
        EXPECT_EQ(o.hatch_scale, k.scale) << k.typed;
        EXPECT_NEAR(o.hatch_angle, k.angle, 1e-6) << k.typed;
        EXPECT_EQ(r.last(), k.shown.empty() ? mod(r).prompt_line() : k.shown) << k.typed;
    }
    EXPECT_NE(std::string(SCALE_RANGE_MSG).find("1\u00A0000\u00A0000\u00A0000"), std::string::npos);
}

TEST(HatchTool, PromptByPattern) {
    ModOpts o;
    o.hatch_scale = 0.12345;
    o.hatch_angle = 12.345;
    o.hatch_pat = "ANSI33";
    ToolRun r;
    r.start(std::make_unique<HatchTool>(o));
    EXPECT_TRUE(r.last().starts_with("KRESKOWANIE (ANSI33, skala 0,1235, kąt 12,35°): LPM")) << r.last();
    o.hatch_pat = "SOLID";
    r.text("S0");
    EXPECT_TRUE(r.last().starts_with("KRESKOWANIE (Pełne wypełnienie): LPM")) << r.last();
    const tool::OptionState s = r.options();
    EXPECT_EQ(std::get<std::string>(s.at("hatch_pat")), "SOLID");
    EXPECT_EQ(std::get<double>(s.at("hatch_scale")), 0.12345);
    EXPECT_EQ(std::get<double>(s.at("hatch_angle")), 12.345);
}

// Layer "0" current and no layer "KRESKOWANIE": the layer is made with
// colour 8 at the push and the hatch goes there; another current layer
// takes the hatch itself. Colour 7 for new objects is "by layer".
TEST(HatchTool, LayerAndColourOfANewHatch) {
    {
        ToolRun r;
        ModOpts o;
        r.doc.add(rectangle());
        r.start(std::make_unique<HatchTool>(o));
        EXPECT_EQ(r.last(), HATCH_PROMPT);
        r.click({10, 10});
        const Hatch* h = first_hatch(r.doc);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->layer, "KRESKOWANIE");
        EXPECT_FALSE(h->color);
        ASSERT_TRUE(r.doc.layers.contains("KRESKOWANIE"));
        EXPECT_EQ(r.doc.layers.find("KRESKOWANIE")->color, 8);
        EXPECT_EQ(r.stack.undo_text(), "Kreskowanie");
        EXPECT_TRUE(r.last().ends_with("  ·  dalej albo Esc"));
        EXPECT_FALSE(r.done);
        // The layer made for the hatch goes with its undo and comes back grey.
        r.stack.undo();
        EXPECT_FALSE(r.doc.layers.contains("KRESKOWANIE"));
        r.stack.redo();
        ASSERT_TRUE(r.doc.layers.contains("KRESKOWANIE"));
        EXPECT_EQ(r.doc.layers.find("KRESKOWANIE")->color, 8);
    }
    {
        ToolRun r;
        ModOpts o;
        o.hatch_pat = "SOLID";
        r.doc.ensure_layer("A", 2);
        r.layer = "A";
        r.color = 3;
        r.doc.add(rectangle());
        r.start(std::make_unique<HatchTool>(o));
        r.click({10, 10});
        const Hatch* h = first_hatch(r.doc);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->layer, "A");
        EXPECT_EQ(h->color, colors::Color(3));
        EXPECT_FALSE(r.doc.layers.contains("KRESKOWANIE"));
        EXPECT_EQ(r.stack.undo_text(), "Wypełnienie");
    }
}

TEST(HatchTool, AClickOutsideEveryAreaSaysWhy) {
    ToolRun r;
    ModOpts o;
    r.doc.add(rectangle());
    r.start(std::make_unique<HatchTool>(o));
    r.click({500, 500});
    EXPECT_TRUE(r.last().ends_with("  ·  Esc — koniec")) << r.last();
    EXPECT_EQ(r.stack.count(), 0u);
}

TEST(HatchTool, AStartOnContoursHatchesAndEnds) {
    ToolRun r;
    ModOpts o;
    r.selection = {r.doc.add(rectangle())};
    r.start(std::make_unique<HatchTool>(o));
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.stack.count(), 1u);
    EXPECT_TRUE(first_hatch(r.doc));
    // A selection without a closed contour: the refusal, then the prompt.
    ToolRun open;
    open.selection = {open.doc.add(line({0, 0}, {10, 0}))};
    open.start(std::make_unique<HatchTool>(o));
    EXPECT_FALSE(open.done);
    ASSERT_EQ(open.shown.size(), 2u);
    EXPECT_TRUE(open.shown[0].ends_with("  ·  Esc — koniec")) << open.shown[0];
    EXPECT_EQ(open.shown[1], HATCH_PROMPT);
}

TEST(TangentTool, WhatAClickMeans) {
    Document doc;
    const int circle = doc.add(make<Circle>(Pt{0, 0}, 10.0));
    const int other = doc.add(line({30, 0}, {40, 0}));
    using K = TanWhat::Kind;
    struct Case {
        const char* name;
        std::optional<snap::SnapHit> hit;
        std::optional<int> obj;
        bool from_pt;
        K kind;
    };
    const Pt on_circle{0, 10};
    const std::vector<Case> cases = {
        {"an end snap is a point", hit_of("end", {30, 0}, other), circle, false, K::Point},
        {"the circle wins in from_pt", hit_of("end", {30, 0}, other), circle, true, K::Circle},
        {"over a quadrant snap of the same circle", hit_of("qua", {0, 10}, circle), circle, false, K::Circle},
        {"over a midpoint snap of the same object", hit_of("mid", {0, 10}, circle), circle, false, K::Circle},
        {"a midpoint of another object is a point", hit_of("mid", {35, 0}, other), circle, false, K::Point},
        {"a line without snap", std::nullopt, other, false, K::Line},
        {"a circle without snap", std::nullopt, circle, false, K::Circle},
        {"a tangent snap alone is a point", hit_of("tan", {5, 5}, circle), std::nullopt, false, K::Point},
        {"nothing", std::nullopt, std::nullopt, false, K::None},
    };
    for (const Case& k : cases) {
        const Pt raw = k.obj == other ? Pt{35, 0} : on_circle;
        const TanWhat w = tan_classify(doc, raw, k.hit ? k.hit->p : raw, k.hit, k.obj, k.from_pt);
        EXPECT_EQ(w.kind, k.kind) << k.name;
        if (k.kind == K::Point) {
            EXPECT_EQ(w.p, k.hit->p) << k.name;
        }
        if (k.kind == K::Circle || k.kind == K::Line) {
            EXPECT_EQ(w.p, raw) << k.name;
        }
    }
}

TEST(TangentTool, ProjectionOntoASegment) {
    EXPECT_EQ(proj_seg({5, 7}, {0, 0}, {10, 0}), (Pt{5, 0}));
    EXPECT_EQ(proj_seg({-5, 7}, {0, 0}, {10, 0}), (Pt{0, 0}));
    EXPECT_EQ(proj_seg({15, -7}, {0, 0}, {10, 0}), (Pt{10, 0}));
    EXPECT_EQ(proj_seg({3, 3}, {1, 1}, {1, 1 + 1e-10}), (Pt{1, 1}));
}

// An end-point snap first, then a circle: the line from that point to the
// tangent point on the clicked side; ortho's base only while the start
// point waits.
TEST(TangentTool, FromASnappedPointToACircle) {
    ToolRun r;
    ModOpts o;
    r.doc.add(make<Circle>(Pt{0, 0}, 10.0));
    const int l = r.doc.add(line({30, 0}, {40, 0}));
    r.layer = "0";
    r.color = 5;
    r.start(std::make_unique<TangentTool>(o));
    r.click({30.2, 0.1}, hit_of("end", {30, 0}, l));
    EXPECT_EQ(mod(r).stage(), Stage::FromPt);
    EXPECT_EQ(r.tool->base_point(), (Pt{30, 0}));
    EXPECT_EQ(r.last(),
              "STYCZNA: teraz kliknij okrąg albo łuk — po tej stronie, po której linia ma go dotknąć  ·  "
              "Enter — zacznij od nowa  [Esc — koniec]");
    const double a = 70 * std::numbers::pi / 180;
    r.move({10 * std::cos(a), 10 * std::sin(a)}, std::nullopt, 1);
    const tool::Preview pv = r.preview();
    ASSERT_EQ(pv.marks.size(), 1u);
    ASSERT_EQ(pv.ghosts.size(), 1u);
    EXPECT_EQ(pv.ghosts[0].width_px, 1.8);
    EXPECT_EQ(pv.circles.size(), 2u);
    r.click({10 * std::cos(a), 10 * std::sin(a)});
    EXPECT_EQ(r.stack.undo_text(), "Styczna");
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    EXPECT_FALSE(r.tool->base_point());
    const Line* made = nullptr;
    for (const auto& e : r.doc.entities)
        if (e->kind() == Kind::Line && e->id != l) made = static_cast<const Line*>(e.get());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->p1, (Pt{30, 0}));
    EXPECT_NEAR(made->p2.x, 10.0 / 3, 1e-9);
    EXPECT_GT(made->p2.y, 9);
    EXPECT_EQ(made->color, colors::Color(5));
}

TEST(TangentTool, TwoCirclesWithTheBeltOptionBecomeOneOutline) {
    ToolRun r;
    ModOpts o;
    r.doc.add(make<Circle>(Pt{0, 0}, 10.0));
    r.doc.add(make<Circle>(Pt{50, 0}, 10.0));
    r.start(std::make_unique<TangentTool>(o));
    r.text("T");
    EXPECT_TRUE(o.tan_trim);
    EXPECT_TRUE(r.last().ends_with("T — pas z dwóch okręgów: TAK  [Esc — koniec]")) << r.last();
    r.click({0, 10});
    EXPECT_EQ(mod(r).stage(), Stage::FromCirc);
    EXPECT_EQ(r.last(),
              "STYCZNA (pas): kliknij drugi okrąg — oba okręgi zamienią się w jeden zamknięty kształt  ·  "
              "Enter — zacznij od nowa  [Esc — koniec]");
    r.click({50, 10});
    EXPECT_EQ(r.stack.undo_text(), "Styczna — pas");
    ASSERT_EQ(r.doc.entities.size(), 1u);
    EXPECT_EQ(r.doc.entities.begin()->get()->kind(), Kind::Polyline);
}

TEST(TangentTool, EmptySpaceInFromPtIsRefused) {
    ToolRun r;
    ModOpts o;
    r.doc.add(make<Circle>(Pt{0, 0}, 10.0));
    r.start(std::make_unique<TangentTool>(o));
    r.click({50, 50});  // nothing there: the cursor is the start point
    EXPECT_EQ(r.tool->base_point(), (Pt{50, 50}));
    r.click({80, 80});
    EXPECT_EQ(r.last(),
              "Kliknij na linię okręgu albo łuku — po tej stronie, po której ma go dotknąć linia.  ·  Kliknij "
              "jeszcze raz · Enter — zacznij od nowa · Esc — koniec");
    EXPECT_EQ(mod(r).stage(), Stage::FromPt);
    r.text("");
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    EXPECT_FALSE(r.tool->base_point());
    EXPECT_FALSE(r.done);
}

TEST(TangentTool, TypedText) {
    struct Case {
        std::vector<std::string> typed;
        bool par, ext, trim;
        std::string last;  // "" = the prompt
    };
    const std::string other =
        "STYCZNA: klikaj myszą albo wpisz współrzędne x;y  ·  P, R, W, T — opcje  ·  Esc — koniec";
    const std::vector<Case> cases = {
        {{"R"}, true, false, false, ""},
        {{"równoległa", "prostopadła"}, false, false, false, ""},
        {{"PAR"}, true, false, false, ""},
        {{"w"}, false, true, false, ""},
        {{"WYDŁUŻ", "przedluz"}, false, false, false, ""},
        {{"pas"}, false, false, true, ""},
        {{"xyz"}, false, false, false, other},
        {{"50;50", "60;60"}, false, false, false, other},  // a point in from_pt
    };
    for (const Case& k : cases) {
        ToolRun r;
        ModOpts o;
        r.start(std::make_unique<TangentTool>(o));
        for (const std::string& t : k.typed) r.text(t);
        EXPECT_EQ(o.tan_par, k.par);
        EXPECT_EQ(o.tan_ext, k.ext);
        EXPECT_EQ(o.tan_trim, k.trim);
        EXPECT_EQ(r.last(), k.last.empty() ? mod(r).prompt_line() : k.last) << k.typed.back();
    }
    ToolRun r;
    ModOpts o;
    r.start(std::make_unique<TangentTool>(o));
    EXPECT_EQ(r.last(),
              "STYCZNA (linia dotykająca okręgu): kliknij punkt, z którego ma wyjść linia, albo od razu okrąg  ·  "
              "P / R — linia do linii prostopadła  ·  W — wydłuż łuk: NIE  ·  T — pas z dwóch okręgów: NIE  "
              "[Esc — koniec]");
}

// From a circle, a typed point commits the tangent to that point.
TEST(TangentTool, FromACircleToATypedPoint) {
    ToolRun r;
    ModOpts o;
    r.doc.add(make<Circle>(Pt{0, 0}, 10.0));
    r.start(std::make_unique<TangentTool>(o));
    r.click({0, 10});
    r.text("30;0");
    EXPECT_EQ(r.stack.undo_text(), "Styczna");
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    r.click({0, 10});
    r.text("5;0");  // inside the circle
    EXPECT_TRUE(r.last().ends_with("  ·  Kliknij jeszcze raz albo Esc — koniec")) << r.last();
    EXPECT_EQ(mod(r).stage(), Stage::FromCirc);
}
