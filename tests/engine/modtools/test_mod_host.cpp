// The host of the modify tools: the start with a preselection, the options
// of a canvas carried from one command to the next, the option state, the
// cursor rule by tool and stage, the click on empty space, the typed alias.
#include <gtest/gtest.h>

#include <variant>

#include "engine/modtools/make_tool.h"
#include "engine/modtools/mod_tool.h"
#include "mod_support.h"

using namespace vm;
using namespace vm::modtools;
using vm::test::count_kind;
using vm::test::mod;
using vm::test::rectangle;
using vm::test::ToolRun;

namespace {

std::unique_ptr<ModTool> tool_of(std::string_view id, ModOpts& o) {
    auto t = make_tool(id, o);
    EXPECT_TRUE(t) << id;
    return t;
}

}  // namespace

TEST(ModHost, EveryModifyCommandHasATool) {
    ModOpts o;
    const std::vector<std::string_view> ids{"trim",       "extend",  "offset",  "fillet",     "chamfer",
                                            "break",      "divide",  "measure", "centermark", "centerline",
                                            "circle_ttr", "tangent", "hatch",   "array"};
    EXPECT_EQ(mod_makers().size(), ids.size());
    for (std::string_view id : ids) {
        const auto t = tool_of(id, o);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->name(), id);
    }
    EXPECT_FALSE(make_tool("draw:line", o));
}

TEST(ModHost, TheOptionsStartAsTheTableSays) {
    const ModOpts o;
    EXPECT_EQ(o.offset, 10.0);
    EXPECT_EQ(o.fillet, 5.0);
    EXPECT_EQ(o.chamfer, (std::pair{5.0, 5.0}));
    EXPECT_EQ(o.div_n, 4);
    EXPECT_FALSE(o.div_split);
    EXPECT_EQ(o.meas_step, 50.0);
    EXPECT_EQ(o.cm_ext, 3.0);
    EXPECT_EQ(o.ttr_r, 10.0);
    EXPECT_FALSE(o.brk_point || o.tan_par || o.tan_ext || o.tan_trim);
    EXPECT_EQ(o.hatch_pat, "ANSI31");
    EXPECT_FALSE(o.hatch_scale);
    EXPECT_EQ(o.hatch_angle, 0.0);
    EXPECT_EQ(o.grid, (std::pair{3, 2}));
    EXPECT_EQ(o.polar_n, 6);
    EXPECT_EQ(o.polar_total, 360.0);
    EXPECT_EQ(to_key(o.arr_mode), "rect");
    EXPECT_EQ(o.arr_dx, 50.0);
    EXPECT_EQ(o.arr_dy, 40.0);
    EXPECT_FALSE(o.arr_gap || o.arr_fit || o.polar_between || o.polar_cw);
    EXPECT_EQ(o.arr_angle, 0.0);
    EXPECT_TRUE(o.polar_rot);
    EXPECT_EQ(o.holes_pcd, 100.0);
    EXPECT_EQ(o.holes_n, 6);
    EXPECT_EQ(o.holes_d, 10.0);
    EXPECT_EQ(o.holes_a0, 0.0);
}

// A preselection: edges that exist are taken; the selection is emptied,
// and a tool without a start of its own drops them.
TEST(ModHost, TheStartTakesEdgesAndEmptiesTheSelection) {
    ToolRun r;
    const int l = r.doc.add(test::line({0, 0}, {10, 0}));
    const int t = r.doc.add(make<Text>());
    r.selection = {l, t, 999};
    ModOpts o;
    r.start(tool_of("trim", o));
    EXPECT_TRUE(r.selection.empty());
    EXPECT_FALSE(r.done);
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    EXPECT_TRUE(r.last().ends_with("  [Esc — koniec]"));
}

TEST(ModHost, AClickOnEmptySpaceChangesNothing) {
    ModOpts o;
    for (std::string_view id : {"trim", "extend", "offset", "fillet", "break", "divide", "centermark", "circle_ttr"}) {
        ToolRun r;
        r.doc.add(test::line({0, 0}, {10, 0}));
        r.start(tool_of(id, o));
        const std::string before = mod(r).prompt_line();
        r.click({5, 50});
        EXPECT_EQ(r.last(), "Nie trafiono w obiekt — kliknij dokładnie na linię.") << id;
        EXPECT_EQ(r.stack.count(), 0u) << id;
        EXPECT_EQ(mod(r).prompt_line(), before) << id;
    }
}

// Snapping and the hover highlight by tool and stage.
TEST(ModHost, CursorRuleByToolAndStage) {
    struct Case {
        std::string_view id;
        std::vector<std::string> typed;  // before the clicks
        std::vector<Pt> clicks;
        Stage stage;
        bool snap, hover;
    };
    const std::vector<Case> cases = {
        {"trim", {}, {}, Stage::Pick, false, true},
        {"extend", {}, {}, Stage::Pick, false, true},
        {"offset", {}, {}, Stage::Pick, false, true},
        {"offset", {}, {{5, 0}}, Stage::Side, false, false},
        {"fillet", {}, {{5, 0}}, Stage::Second, false, true},
        {"chamfer", {}, {}, Stage::Pick, false, true},
        {"break", {}, {}, Stage::Pick, false, true},
        {"break", {}, {{5, 0}}, Stage::Second, true, false},
        {"divide", {}, {}, Stage::Pick, false, true},
        {"measure", {}, {}, Stage::Pick, false, true},
        {"centermark", {}, {}, Stage::Pick, false, true},
        {"centerline", {}, {{5, 0}}, Stage::Second, false, true},
        {"circle_ttr", {}, {{5, 0}}, Stage::Second, false, true},
        {"tangent", {}, {}, Stage::Pick, true, true},
        {"tangent", {}, {{50, 50}}, Stage::FromPt, true, true},
        {"hatch", {}, {}, Stage::Pick, false, false},
    };
    for (const Case& k : cases) {
        ToolRun r;
        r.doc.add(test::line({0, 0}, {10, 0}));
        ModOpts o;
        r.start(tool_of(k.id, o));
        for (const std::string& t : k.typed) r.text(t);
        for (Pt p : k.clicks) r.click(p);
        EXPECT_EQ(mod(r).stage(), k.stage) << k.id;
        const tool::CursorRule rule = r.tool->cursor_rule(r.cx());
        EXPECT_EQ(rule.snap, k.snap) << k.id << " " << to_key(k.stage);
        EXPECT_EQ(static_cast<bool>(rule.hover), k.hover) << k.id << " " << to_key(k.stage);
    }
}

TEST(ModHost, TheValueStageOfDivideAndMeasureHasNoHover) {
    for (std::string_view id : {"divide", "measure"}) {
        ToolRun r;
        r.selection = {r.doc.add(test::line({0, 0}, {100, 0}))};
        ModOpts o;
        r.start(tool_of(id, o));
        EXPECT_EQ(mod(r).stage(), Stage::Value) << id;
        EXPECT_FALSE(r.tool->cursor_rule(r.cx()).hover) << id;
        EXPECT_FALSE(r.tool->cursor_rule(r.cx()).snap) << id;
    }
}

// The option state: the keys every tool shows, and each tool's value text.
TEST(ModHost, OptionStateWithTheValueOfEachTool) {
    ModOpts o;
    o.chamfer = {5, 3};
    o.div_n = 7;
    o.meas_step = 12.5;
    o.cm_ext = 0;
    o.ttr_r = 2.0 / 3.0;
    o.offset = 2.5;
    o.fillet = 1.23456;
    o.tan_ext = true;
    const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
        {"offset", "2,5"},      {"fillet", "1,235"},      {"chamfer", "5;3"},      {"divide", "7"},
        {"measure", "12,5"},    {"centermark", "0"},      {"centerline", "0"},     {"circle_ttr", "0,667"},
        {"trim", std::nullopt}, {"extend", std::nullopt}, {"break", std::nullopt}, {"tangent", std::nullopt},
        {"hatch", std::nullopt}};
    for (const auto& [id, val] : cases) {
        ToolRun r;
        r.start(tool_of(id, o));
        const tool::OptionState s = r.options();
        for (const char* k : {"whole", "polar", "split", "brk_point", "tan_par", "tan_ext", "tan_trim"})
            EXPECT_TRUE(s.contains(k)) << id << " " << k;
        EXPECT_TRUE(std::get<bool>(s.at("tan_ext"))) << id;
        EXPECT_EQ(s.contains("mod_val"), val.has_value()) << id;
        if (val) {
            EXPECT_EQ(std::get<std::string>(s.at("mod_val")), *val) << id;
        }
        EXPECT_EQ(s.contains("hatch_pat"), id == "hatch") << id;
    }
    o.chamfer = {4, 4};
    ToolRun r;
    r.start(tool_of("chamfer", o));
    EXPECT_EQ(std::get<std::string>(r.options().at("mod_val")), "4");
}

// An alias typed into break, divide, the axis tools, the tangent circle,
// the tangent line and hatch starts that command with the typed text.
TEST(ModHost, ATypedAliasStartsItsCommand) {
    ModOpts o;
    for (std::string_view id :
         {"break", "divide", "measure", "centermark", "centerline", "circle_ttr", "tangent", "hatch"}) {
        ToolRun r;
        r.start(tool_of(id, o));
        r.text("l");
        ASSERT_TRUE(r.ran) << id;
        EXPECT_EQ(r.ran->id, "draw:line") << id;
        EXPECT_EQ(r.ran->typed, "l") << id;
    }
    // The five classic tools take no command.
    for (std::string_view id : {"trim", "extend"}) {
        ToolRun r;
        r.start(tool_of(id, o));
        r.text("L");
        EXPECT_FALSE(r.ran) << id;
        EXPECT_EQ(r.last(), "Klikaj obiekty myszą.  Esc — koniec.") << id;
    }
}

TEST(ModHost, AnEmptyEnterAtTheFirstStageEndsTheCommand) {
    ModOpts o;
    for (const ModMaker& m : mod_makers()) {
        if (m.id == "array") continue;  // it waits for a selection first (its own tests)
        ToolRun r;
        r.start(m.make(o));
        r.text("");
        EXPECT_TRUE(r.done) << m.id;
        EXPECT_EQ(r.last(), "Zakończono.") << m.id;
    }
}
