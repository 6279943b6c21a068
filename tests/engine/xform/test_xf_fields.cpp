// The distance and angle fields of move, copy and stretch without a window:
// the locking rules, the texts a field stores or refuses, Tab, the command
// line's Tab, the keys of the fields row by row, and the preview the tools
// answer (ghosts, rubber line and its label, boxes; the stretch window, its
// points and the mirror axis).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/finite_entity.h"
#include "support/move_prompts.h"
#include "xf_fixture.h"

using namespace vm;
using namespace vm::xform;
using vm::test::XfBench;
using namespace vm::test::move_prompts;

namespace {

// Move of one line from the base (0, 0) with the cursor dragged to (60, 80):
// 100 mm away at 53.13°.
struct Moving : XfBench {
    Moving() {
        add(make<Line>(Pt{0, 0}, Pt{10, 0}));
        sel = {1};
        start(XfKind::Move);
        click({0, 0});
        cursor = {60, 80};
    }
    Pt moved() const { return line(1).p1; }
};

}  // namespace

TEST(XdFields, RawDistanceAndAngle) {
    EXPECT_NEAR(xd_raw({0, 0}, {60, 80}).len, 100, 1e-12);
    EXPECT_NEAR(xd_raw({0, 0}, {-1, -1}).ang, -135, 1e-12);
    EXPECT_EQ(xd_raw({5, 5}, {5, 5}).ang, 0.0);
}

TEST(XdFields, ALoneAngleKeepsTheCursorsDistanceALoneDistanceItsDirection) {
    XdFields f;
    f.locks["ang"] = 90;
    const Pt p = xd_point(f, Pt{0, 0}, {60, 80});
    EXPECT_NEAR(p.x, 0, 1e-9);
    EXPECT_NEAR(p.y, 100, 1e-9);  // not the projection (0, 80)
    f.locks = {{"dist", 50}};
    const Pt q = xd_point(f, Pt{0, 0}, {60, 80});
    EXPECT_NEAR(q.x, 30, 1e-9);
    EXPECT_NEAR(q.y, 40, 1e-9);
    EXPECT_EQ(xd_point(f, std::nullopt, {60, 80}), (Pt{60, 80}));  // no base: the cursor
}

TEST(XdFields, TheTypedValueCountsBeforeItIsStored) {
    struct Case {
        int idx;
        const char* text;
        bool fresh;
        std::map<std::string, double> eff;
    };
    const double behind = std::atan2(80.0, 60.0) * 180 / std::numbers::pi + 180;
    const std::vector<Case> cases = {
        {0, "50", false, {{"dist", 50}}},
        {0, "50", true, {}},  // a fresh field still shows the live value
        {0, "-50", false, {{"dist", 50}, {"ang", behind}}},
        {0, "0", false, {}},  // zero is no distance
        {1, "0", false, {{"ang", 0}}},
        {0, "50;-20", false, {}},
        {0, "=5", false, {}},
        {0, "-", false, {}},
        {0, "2,5", false, {{"dist", 2.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XdFields f;
        f.idx = c.idx;
        f.text = c.text;
        f.fresh = c.fresh;
        const auto eff = xd_eff_locks(f, {0, 0}, {60, 80});
        ASSERT_EQ(eff.size(), c.eff.size());
        for (const auto& [k, v] : c.eff) EXPECT_NEAR(eff.at(k), v, 1e-9) << k;
    }
}

TEST(XdFields, StoringTypedTexts) {
    struct Case {
        int idx;
        const char* text;
        std::map<std::string, double> before;
        std::optional<std::string> refused;
        std::map<std::string, double> after;
    };
    const double vec_ang = std::atan2(-20.0, 50.0) * 180 / std::numbers::pi + 360;
    const double behind = std::atan2(80.0, 60.0) * 180 / std::numbers::pi + 180;
    const std::vector<Case> cases = {
        {0, "50", {}, std::nullopt, {{"dist", 50}}},
        {0, "50;-20", {{"ang", 10}}, std::nullopt, {{"dist", std::hypot(50, 20)}, {"ang", vec_ang}}},
        {0,
         "50;-20,5",
         {},
         std::nullopt,
         {{"dist", std::hypot(50, 20.5)}, {"ang", std::atan2(-20.5, 50.0) * 180 / std::numbers::pi + 360}}},
        {0, "0;0", {}, "Wektor jako dx;dy, np. 50;-20.", {}},
        {0, "1;x", {}, "Wektor jako dx;dy, np. 50;-20.", {}},
        {0, "1.5e308;1.5e308", {}, std::string(BEYOND_RANGE), {}},
        {0, "5;-2e9", {}, std::string(BEYOND_RANGE), {}},
        {0, "1e10", {}, std::string(BEYOND_RANGE), {}},
        {0, "1e999", {}, std::string(BEYOND_RANGE), {}},
        {1, "1e10", {}, std::nullopt, {{"ang", 1e10}}},  // an angle has no range
        {0, "t", {}, "„t” to nie liczba.", {}},
        {0, "0", {}, "Odległość nie może być zerowa.", {}},
        {0, "-50", {}, std::nullopt, {{"dist", 50}, {"ang", behind}}},
        {0, "-50", {{"ang", 90}}, std::nullopt, {{"dist", 50}, {"ang", 90}}},  // the sign is dropped
        {1, "-450", {}, std::nullopt, {{"ang", -450}}},                        // angles as typed
        {1, "0", {}, std::nullopt, {{"ang", 0}}},
        {0, "=2*25", {}, std::nullopt, {{"dist", 50}}},
        {0, "=3;4", {}, std::nullopt, {{"dist", 5}, {"ang", std::atan2(4.0, 3.0) * 180 / std::numbers::pi}}},
        {0, "@=3;4", {}, std::nullopt, {{"dist", 5}, {"ang", std::atan2(4.0, 3.0) * 180 / std::numbers::pi}}},
        {0, "=1/0", {}, "Dzielenie przez zero.", {}},
        {0, "=", {}, std::nullopt, {}},
        {0, " , ", {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XdFields f;
        f.idx = c.idx;
        f.text = c.text;
        f.fresh = false;
        f.locks = c.before;
        const auto refused = xd_store(f, {0, 0}, {60, 80}, local_calculator());
        EXPECT_EQ(refused, c.refused);
        if (c.refused) {
            EXPECT_EQ(f.locks, c.before);
            continue;
        }
        ASSERT_EQ(f.locks.size(), c.after.size());
        for (const auto& [k, v] : c.after) EXPECT_NEAR(f.locks.at(k), v, 1e-9) << k;
    }
}

TEST(XdFields, KeysOfTheFields) {
    struct Case {
        const char* name;
        XdFields before;
        XdKeyIn key;
        XdAct act;
        int idx;
        const char* text;
        bool fresh;
        std::map<std::string, double> locks;
        const char* forward = "";
    };
    XdFields none;
    none.locks = {{"dist", 7}, {"ang", 30}};
    XdFields fresh_dist;
    fresh_dist.idx = 0;
    fresh_dist.text = "100";
    XdFields typed = fresh_dist;
    typed.text = "12";
    typed.fresh = false;
    XdFields expr = typed;
    expr.text = "=2";
    const std::vector<Case> cases = {
        {"a digit opens the distance field and drops its lock",
         none,
         {XdKey::Other, "5"},
         XdAct::Opened,
         0,
         "5",
         false,
         {{"ang", 30}}},
        {"= opens it too", XdFields{}, {XdKey::Other, "="}, XdAct::Opened, 0, "=", false, {}},
        {"a letter is not taken", none, {XdKey::Other, "x"}, XdAct::None, -1, "", true, none.locks},
        {"a digit with Ctrl is not taken", XdFields{}, {XdKey::Other, "5", true}, XdAct::None, -1, "", true, {}},
        {"Enter with a lock commits", none, {XdKey::Enter, ""}, XdAct::Enter, -1, "", true, none.locks},
        {"Enter without a lock is not taken", XdFields{}, {XdKey::Enter, ""}, XdAct::None, -1, "", true, {}},
        {"Esc without a field goes on", none, {XdKey::Escape, ""}, XdAct::None, -1, "", true, none.locks},
        {"Enter in a field commits", typed, {XdKey::Enter, ""}, XdAct::Enter, 0, "12", false, {}},
        {"Esc in a field drops the locks",
         [&] {
             XdFields f = typed;
             f.locks = {{"ang", 3}};
             return f;
         }(),
         {XdKey::Escape, ""},
         XdAct::Back,
         -1,
         "",
         true,
         {}},
        {"Backspace empties a fresh text", fresh_dist, {XdKey::Backspace, ""}, XdAct::Edited, 0, "", false, {}},
        {"Backspace removes the last character", typed, {XdKey::Backspace, ""}, XdAct::Edited, 0, "1", false, {}},
        {"= in a fresh field starts an expression", fresh_dist, {XdKey::Other, "="}, XdAct::Edited, 0, "=", false, {}},
        {"an expression takes any character", expr, {XdKey::Other, "p"}, XdAct::Edited, 0, "=2p", false, {}},
        {"a digit replaces a fresh text", fresh_dist, {XdKey::Other, "7"}, XdAct::Edited, 0, "7", false, {}},
        {"; is typed for a vector", typed, {XdKey::Other, ";"}, XdAct::Edited, 0, "12;", false, {}},
        {"a letter closes the field and goes on",
         [&] {
             XdFields f = typed;
             f.locks = {{"ang", 3}};
             return f;
         }(),
         {XdKey::Other, "m"},
         XdAct::Forward,
         -1,
         "12",
         false,
         {{"ang", 3}},
         "m"},
        {"another key is not taken", typed, {XdKey::Other, ""}, XdAct::None, 0, "12", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XdFields f = c.before;
        const XdKeyOut out = xd_key(f, c.key);
        EXPECT_EQ(out.act, c.act);
        EXPECT_EQ(out.forward, c.forward);
        EXPECT_EQ(f.idx, c.idx);
        if (c.idx >= 0) {
            EXPECT_EQ(f.text, c.text);
            EXPECT_EQ(f.fresh, c.fresh);
        }
        EXPECT_EQ(f.locks, c.locks);
    }
}

TEST(XfFields, FiftyTypedOnTheDrawingMovesFiftyTowardsTheCursor) {
    Moving m;
    EXPECT_TRUE(m.tool->xd_on(m.cx()));
    m.type("5");
    EXPECT_EQ(m.tool->prompt(m.cx()),
              "Odjedź w kierunku i wpisz odległość (Tab — pole kąta) · klik — drugi punkt · dx,dy w pasku poleceń  "
              "[Esc — anuluj]");
    m.type("0");
    EXPECT_EQ(m.xd.text, "50");
    EXPECT_EQ(m.key(XdKey::Enter), "Przesunięto 1 obj. o (30,00; 40,00)");
    EXPECT_NEAR(m.moved().x, 30, 1e-9);
    EXPECT_NEAR(m.moved().y, 40, 1e-9);
    EXPECT_EQ(m.xd.idx, -1);
    EXPECT_TRUE(m.xd.locks.empty());
}

TEST(XfFields, TypedFieldsAndWhereTheyPutTheSecondPoint) {
    struct Case {
        const char* name;
        std::vector<std::pair<XdKey, std::string>> keys;
        double x, y;
    };
    using K = XdKey;
    const std::vector<Case> cases = {
        {"a negative distance goes behind the cursor",
         {{K::Other, "-"}, {K::Other, "5"}, {K::Other, "0"}, {K::Enter, ""}},
         -30,
         -40},
        {"a vector in the distance field",
         {{K::Other, "5"},
          {K::Other, "0"},
          {K::Other, ";"},
          {K::Other, "-"},
          {K::Other, "2"},
          {K::Other, "0"},
          {K::Enter, ""}},
         50,
         -20},
        {"an expression",
         {{K::Other, "="}, {K::Other, "2"}, {K::Other, "*"}, {K::Other, "2"}, {K::Other, "5"}, {K::Enter, ""}},
         30,
         40},
        {"Space commits like Enter", {{K::Other, "5"}, {K::Enter, ""}}, 3, 4},
        {"Esc goes back to the mouse, then a digit again",
         {{K::Other, "9"}, {K::Escape, ""}, {K::Other, "5"}, {K::Enter, ""}},
         3,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Moving m;
        for (const auto& [k, ch] : c.keys) m.key(k, ch);
        EXPECT_EQ(m.undo.count(), 1u);
        EXPECT_NEAR(m.moved().x, c.x, 1e-9);
        EXPECT_NEAR(m.moved().y, c.y, 1e-9);
    }
}

TEST(XfFields, ZeroIsRefusedAndNothingMoves) {
    Moving m;
    m.type("0");
    EXPECT_EQ(m.key(XdKey::Enter), "Odległość nie może być zerowa.");
    EXPECT_EQ(m.undo.count(), 0u);
    EXPECT_EQ(m.xd.idx, 0);
    EXPECT_EQ(m.xd.text, "0");
    // A click and Tab are refused too until the text is mended.
    EXPECT_EQ(m.click({70, 80}), "Odległość nie może być zerowa.");
    EXPECT_EQ(m.apply(m.tool->xd_tab(m.cx()).answer), "Odległość nie może być zerowa.");
    EXPECT_EQ(m.undo.count(), 0u);
    m.key(XdKey::Backspace);
    m.type("2");
    m.cursor = {60, 80};
    EXPECT_EQ(m.click({60, 80}), "Przesunięto 1 obj. o (1,20; 1,60)");
}

// A refused text stays in its field, shown selected, as the drawing tools'
// fields keep theirs: the next character typed replaces it instead of
// joining it ("3000000000" then 5 is 5, not 30000000005), Enter refuses it
// again, and a key the field does not take (Shift alone) leaves it selected.
TEST(XfFields, ARefusedValueStandsSelectedAndTheNextValueReplacesIt) {
    struct Case {
        const char* typed;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"3000000000", "Wartość poza zakresem rysunku (dalej niż 1000 km od początku układu)."},
        {"0", "Odległość nie może być zerowa."},
        {"0;0", "Wektor jako dx;dy, np. 50;-20."},
        {"=1/0", "Dzielenie przez zero."},
        {"-.", "„-.” to nie liczba."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Moving m;
        m.type(c.typed);
        EXPECT_FALSE(m.xd.selected());
        EXPECT_FALSE(m.tool->preview(m.cx()).boxes[0].fresh);
        EXPECT_EQ(m.key(XdKey::Enter), c.refusal);
        EXPECT_EQ(m.xd.text, c.typed);
        EXPECT_TRUE(m.xd.selected());
        // Painted selected at the cursor: the refused text is no value.
        const tool::Preview pv = m.tool->preview(m.cx());
        EXPECT_TRUE(pv.boxes[0].fresh);
        EXPECT_EQ(pv.boxes[0].text, c.typed);
        EXPECT_EQ(pv.boxes[0].b, (Pt{60, 80}));
        EXPECT_EQ(xd_point(m.xd, Pt{0, 0}, m.cursor), (Pt{60, 80}));
        // Enter again: the same text, refused again, still selected.
        EXPECT_EQ(m.key(XdKey::Enter), c.refusal);
        EXPECT_TRUE(m.xd.selected());
        m.key(XdKey::Other, "");  // Shift pressed for the next character
        EXPECT_TRUE(m.xd.selected());
        m.type("5");
        EXPECT_EQ(m.xd.text, "5");
        EXPECT_FALSE(m.xd.selected());
        m.type("0");
        EXPECT_EQ(m.xd.text, "50");
        EXPECT_EQ(m.key(XdKey::Enter), "Przesunięto 1 obj. o (30,00; 40,00)");
        EXPECT_EQ(m.undo.count(), 1u);
    }
    // Backspace empties a refused text, "=" starts an expression over it,
    // a letter goes on alone to the command line.
    struct After {
        XdKeyIn key;
        XdAct act;
        int idx;
        const char* text;
        const char* forward;
    };
    const std::vector<After> after = {
        {{XdKey::Backspace, ""}, XdAct::Edited, 0, "", ""},
        {{XdKey::Other, "="}, XdAct::Edited, 0, "=", ""},
        {{XdKey::Other, ";"}, XdAct::Edited, 0, ";", ""},
        {{XdKey::Other, "x"}, XdAct::Forward, -1, "", "x"},
    };
    for (const After& a : after) {
        SCOPED_TRACE(a.key.text);
        Moving m;
        m.type("0");
        m.key(XdKey::Enter);
        ASSERT_TRUE(m.xd.refused);
        const XdKeyOut out = xd_key(m.xd, a.key);
        EXPECT_EQ(out.act, a.act);
        EXPECT_EQ(out.forward, a.forward);
        EXPECT_EQ(m.xd.idx, a.idx);
        if (a.idx >= 0) {
            EXPECT_EQ(m.xd.text, a.text);
        }
        EXPECT_FALSE(m.xd.refused);
    }
    // A value the command line's Tab hands over and the field refuses stands
    // selected too; Tab and a click refuse it again and keep it so.
    Moving t;
    EXPECT_EQ(t.apply(t.tool->xd_take_text(t.cx(), "3000000000").answer),
              "Wartość poza zakresem rysunku (dalej niż 1000 km od początku układu).");
    EXPECT_TRUE(t.xd.selected());
    t.apply(t.tool->xd_tab(t.cx()).answer);
    EXPECT_TRUE(t.xd.selected());
    t.click({60, 80});
    EXPECT_TRUE(t.xd.selected());
    EXPECT_EQ(t.xd.text, "3000000000");
    t.type("7");
    EXPECT_EQ(t.xd.text, "7");
    EXPECT_EQ(t.undo.count(), 0u);
}

TEST(XfFields, TabLocksTheAngleAndAClickTakesTheCursorsDistance) {
    Moving m;
    xform::FieldAnswer fa = m.tool->xd_tab(m.cx(), true);
    EXPECT_TRUE(fa.focus);
    EXPECT_EQ(m.apply(fa.answer), ANG_PROMPT);
    EXPECT_EQ(m.xd.idx, 1);
    EXPECT_EQ(m.xd.text, "53,13");
    EXPECT_TRUE(m.xd.fresh);
    m.type("90");
    EXPECT_EQ(m.apply(m.tool->xd_tab(m.cx()).answer), DIST_PROMPT);
    EXPECT_EQ(m.xd.locks, (std::map<std::string, double>{{"ang", 90}}));
    EXPECT_EQ(m.xd.text, "100");  // the distance field opens on the cursor's distance
    // A click commits straight up by the cursor's distance from the base.
    m.click({60, 80});
    EXPECT_NEAR(m.moved().x, 0, 1e-9);
    EXPECT_NEAR(m.moved().y, 100, 1e-9);
}

TEST(XfFields, TabAndEnterWithoutTypingCommitTheCursor) {
    Moving m;
    m.apply(m.tool->xd_tab(m.cx()).answer);
    EXPECT_EQ(m.xd.text, "100");
    m.key(XdKey::Enter);
    EXPECT_EQ(m.moved(), (Pt{60, 80}));
}

TEST(XfFields, TheCommandLinesTabLocksTheDistanceAndOpensTheAngle) {
    Moving m;
    xform::FieldAnswer fa = m.tool->xd_take_text(m.cx(), " 100 ");
    EXPECT_TRUE(fa.answer.taken);
    EXPECT_TRUE(fa.focus);
    EXPECT_EQ(m.apply(fa.answer), ANG_PROMPT);
    EXPECT_EQ(m.xd.locks, (std::map<std::string, double>{{"dist", 100}}));
    EXPECT_EQ(m.xd.idx, 1);
    EXPECT_EQ(m.xd.text, "53,13");
    EXPECT_TRUE(m.xd.fresh);
    // A refused value stays in the distance field with its message.
    Moving z;
    EXPECT_EQ(z.apply(z.tool->xd_take_text(z.cx(), "0").answer), "Odległość nie może być zerowa.");
    EXPECT_EQ(z.xd.idx, 0);
    EXPECT_EQ(z.xd.text, "0");
    // Other text only steps the fields.
    Moving o;
    EXPECT_EQ(o.apply(o.tool->xd_take_text(o.cx(), "abc").answer), DIST_PROMPT);
    EXPECT_TRUE(o.xd.locks.empty());
}

TEST(XfFields, TheFieldsAreOnlyAtTheSecondStageOfTheVectorTools) {
    Moving m;
    m.dyn = false;
    EXPECT_FALSE(m.tool->xd_on(m.cx()));
    EXPECT_FALSE(m.tool->xd_tab(m.cx()).answer.taken);
    EXPECT_FALSE(m.tool->xd_key(m.cx(), {XdKey::Other, "5"}).answer.taken);
    XfBench r;
    r.add(make<Line>(Pt{0, 0}, Pt{1, 0}));
    r.sel = {1};
    r.start(XfKind::Rotate);
    r.click({0, 0});
    EXPECT_FALSE(r.tool->xd_on(r.cx()));
    r.start(XfKind::Move);
    EXPECT_FALSE(r.tool->xd_on(r.cx()));
}

TEST(XfPreview, MoveShowsTheSelectionAtTheFieldsPointWithItsLabelAndBoxes) {
    Moving m;
    m.type("50");
    const tool::Preview pv = m.tool->preview(m.cx());
    ASSERT_EQ(pv.ghosts.size(), 1u);
    EXPECT_EQ(pv.ghosts[0].ents.size(), 1u);
    EXPECT_NEAR(pv.ghosts[0].offset.x, 30, 1e-9);
    EXPECT_NEAR(pv.ghosts[0].offset.y, 40, 1e-9);
    ASSERT_EQ(pv.rubbers.size(), 1u);
    EXPECT_EQ(pv.rubbers[0].label, "Δ 30,00; 40,00");
    ASSERT_EQ(pv.boxes.size(), 2u);
    EXPECT_EQ(pv.boxes[0].label, "Odległość");
    EXPECT_TRUE(pv.boxes[0].active);
    EXPECT_EQ(pv.boxes[0].text, "50");
    EXPECT_EQ(pv.boxes[0].off_px, 30.0);
    EXPECT_EQ(pv.boxes[1].label, "Kąt");
    EXPECT_EQ(pv.boxes[1].value, "53,13");
    EXPECT_TRUE(pv.boxes[1].degrees);
    EXPECT_TRUE(pv.boxes[1].before);
    EXPECT_EQ(pv.boxes[1].at, (Pt{0, 0}));
    // Dynamic input off: no boxes, the length joins the label.
    m.dyn = false;
    const tool::Preview off = m.tool->preview(m.cx());
    EXPECT_TRUE(off.boxes.empty());
    EXPECT_EQ(off.rubbers[0].label, "Δ 60,00; 80,00   L=100,00");
}

TEST(XfPreview, RotateMirrorAndScale) {
    XfBench r;
    r.add(make<Line>(Pt{10, 0}, Pt{20, 0}));
    r.sel = {1};
    r.start(XfKind::Rotate);
    r.click({0, 0});
    r.cursor = {0, -5};
    tool::Preview pv = r.tool->preview(r.cx());
    ASSERT_EQ(pv.ghosts.size(), 1u);
    EXPECT_NEAR(pv.ghosts[0].rot_deg, -90, 1e-9);
    EXPECT_FALSE(pv.ghosts[0].flip);
    EXPECT_EQ(pv.rubbers[0].label, "∠ 270°");
    r.cursor = {0, 0};
    EXPECT_TRUE(r.tool->preview(r.cx()).empty());
    r.start(XfKind::Mirror);
    r.click({5, 5});
    r.cursor = {5, 9};  // a vertical axis through x = 5
    pv = r.tool->preview(r.cx());
    ASSERT_EQ(pv.ghosts.size(), 1u);
    EXPECT_TRUE(pv.ghosts[0].flip);
    // (10, 0) mirrored in the x axis, turned by 180°, moved: (0, 0).
    const double a = pv.ghosts[0].rot_deg * std::numbers::pi / 180;
    EXPECT_NEAR(10 * std::cos(a) + pv.ghosts[0].offset.x, 0, 1e-9);
    EXPECT_NEAR(10 * std::sin(a) + pv.ghosts[0].offset.y, 0, 1e-9);
    EXPECT_TRUE(pv.rubbers.empty());
    // The axis dash-dotted through the base along the cursor, a million
    // pixels each way.
    ASSERT_EQ(pv.lines.size(), 1u);
    EXPECT_EQ(pv.lines[0].pen, tool::Pen::DashDot);
    EXPECT_EQ(pv.lines[0].role, tool::Role::Snap);
    EXPECT_NEAR(pv.lines[0].a.x, 5, 1e-9);
    EXPECT_NEAR(pv.lines[0].a.y, 5 - 1e6, 1e-6);
    EXPECT_NEAR(pv.lines[0].b.y, 5 + 1e6, 1e-6);
    r.start(XfKind::Scale);
    r.click({0, 0});
    r.cursor = {4, 4};
    EXPECT_TRUE(r.tool->preview(r.cx()).empty());
}

TEST(XfPreview, StretchShowsItsWindowMovingPointsAndStretchedCopies) {
    XfBench b;
    b.plate();
    b.start(XfKind::Stretch);
    b.text("120,60");
    b.cursor = {80, -10};
    XfMarks mk = b.tool->marks(b.cx());
    EXPECT_EQ(mk.window, (Box{80, -10, 120, 60}));  // dragged from the first corner
    EXPECT_TRUE(mk.moving.empty());
    b.text("80,-10");
    mk = b.tool->marks(b.cx());
    EXPECT_EQ(mk.window, (Box{80, -10, 120, 60}));
    EXPECT_EQ(mk.moving.size(), 5u);
    b.text("0,0");
    b.cursor = {20, 0};
    const tool::Preview pv = b.tool->preview(b.cx());
    ASSERT_EQ(pv.ghosts.size(), 1u);
    ASSERT_EQ(pv.ghosts[0].ents.size(), 4u);
    const auto& ghost = static_cast<const Line&>(*pv.ghosts[0].ents[0]);
    EXPECT_EQ(ghost.id, 1);  // a copy keeps its source's id
    EXPECT_EQ(ghost.p2, (Pt{120, 0}));
    EXPECT_EQ(b.line(1).p2, (Pt{100, 0}));  // the drawing is untouched
    EXPECT_EQ(pv.rubbers[0].label, "Δ 20,00; 0,00");
    b.cursor = {0, 0};
    EXPECT_TRUE(b.tool->preview(b.cx()).ghosts.empty());
}

TEST(XfPreview, StretchLooksAtAtMostItsCapsOfObjects) {
    XfBench b;
    for (int i = 0; i < 2100; ++i) b.add(make<Line>(Pt{0, double(i)}, Pt{10, double(i)}));
    for (int i = 1; i <= 2100; ++i) b.sel.insert(i);
    b.start(XfKind::Stretch, FrozenCross{{5, -1, 20, 3000}, b.sel});
    EXPECT_EQ(b.tool->marks(b.cx()).moving.size(), STRETCH_POINTS_MAX);
    b.text("0,0");
    b.cursor = {5, 0};
    EXPECT_EQ(b.tool->preview(b.cx()).ghosts[0].ents.size(), STRETCH_GHOSTS_MAX);
}
