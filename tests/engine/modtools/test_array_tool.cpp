// The array tool without a window: its stages and typed-text order, the
// spacing shown with two points, the options bar's fields and switches,
// the commits and their refusals, the hole rings, and the preview.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/document.h"
#include "engine/modtools/array_tool.h"
#include "mod_support.h"

using namespace vm;
using namespace vm::modtools;
using vm::test::count_kind;
using vm::test::line;
using vm::test::ToolRun;

namespace {

constexpr const char* RECT_PROMPT =
    "SZYK prostokątny (6 szt. · co 50 w X · co 40 w Y (osiowo)): wpisz w polach u góry kolumny, rzędy i rozstaw "
    "(osiowo — od środka do środka); minus = w lewo / w dół  ·  Enter — wykonaj  ·  albo wskaż rozstaw dwoma "
    "punktami  [Esc — koniec]";

// A 20 x 10 box of four lines with its lower left corner at p.
std::vector<int> add_box(Document& d, Pt p) {
    std::vector<int> ids;
    const Pt c[4] = {p, p + Pt{20, 0}, p + Pt{20, 10}, p + Pt{0, 10}};
    for (int i = 0; i < 4; ++i) ids.push_back(d.add(line(c[i], c[(i + 1) % 4])));
    return ids;
}

ArrayTool& arr(ToolRun& r) { return static_cast<ArrayTool&>(*r.tool); }

struct Fixture {
    ToolRun r;
    ModOpts o;
    explicit Fixture(bool selected = true) {
        const std::vector<int> ids = add_box(r.doc, {0, 0});
        if (selected) r.selection = {ids.begin(), ids.end()};
        r.start(std::make_unique<ArrayTool>(o));
    }
    ArrayTool& t() { return arr(r); }
    bool param(std::string_view k, std::string_view v) {
        tool::Answer a = t().param(r.cx(), k, v);
        const bool taken = a.taken;
        if (taken) r.apply(std::move(a));
        return taken;
    }
};

Box box_of(const Document& d, int from) {
    Box b{1e300, 1e300, -1e300, -1e300};
    for (const auto& e : d.entities)
        if (e->id >= from) {
            const Box x = e->bbox();
            b = {std::min(b.xmin, x.xmin), std::min(b.ymin, x.ymin), std::max(b.xmax, x.xmax),
                 std::max(b.ymax, x.ymax)};
        }
    return b;
}

}  // namespace

TEST(ArrayTool, SelectionStageThenFields) {
    Fixture f(false);
    EXPECT_EQ(f.t().arr_stage(), ArrStage::Select);
    EXPECT_EQ(f.r.last(),
              "SZYK prostokątnego: zaznacz obiekty do skopiowania — kliknij (Shift — kolejne) albo zaznacz oknem  ·  "
              "Otwory na okręgu — bez zaznaczania  [Esc — koniec]");
    f.r.text("");
    EXPECT_EQ(f.r.last(), ARR_NOTHING_MSG);
    f.r.text("abc");
    EXPECT_EQ(f.r.last(), "Teraz zaznacz obiekty do szyku: kliknij (Shift — kolejne) albo zaznacz oknem, potem Enter.");
    // W switches "Wypełnij" on and selects nothing.
    f.r.text("W");
    EXPECT_TRUE(f.o.arr_fit);
    EXPECT_TRUE(f.r.selection.empty());
    f.r.text("w");
    EXPECT_FALSE(f.o.arr_fit);
    // Clicks select in the canvas, not in the tool.
    EXPECT_FALSE(f.r.tool->press(f.r.cx(), {5, 0}, {}).taken);
    f.r.selection = {1, 2, 3};
    f.r.apply(f.t().selection_changed(f.r.cx()));
    EXPECT_EQ(f.r.last(),
              "SZYK prostokątnego: zaznacz obiekty do skopiowania — kliknij (Shift — kolejne) albo zaznacz oknem "
              "(zaznaczone: 3) · Enter albo PPM — dalej  ·  Otwory na okręgu — bez zaznaczania  [Esc — koniec]");
    f.r.text("");
    EXPECT_EQ(f.t().arr_stage(), ArrStage::Count);
    EXPECT_EQ(f.r.last(), RECT_PROMPT);
    // WSZ selects every entity.
    Fixture g(false);
    g.r.text("WSZ");
    EXPECT_EQ(g.r.selection.size(), 4u);
    EXPECT_NE(g.r.last().find("(zaznaczone: 4)"), std::string::npos);
}

TEST(ArrayTool, CountThenSpacingCommitsAtOnce) {
    Fixture f;
    EXPECT_EQ(f.t().arr_stage(), ArrStage::Count);
    EXPECT_EQ(f.r.selection.size(), 4u);  // the selection stays
    f.r.text("4x2");
    EXPECT_EQ(f.o.grid, (std::pair{4, 2}));
    EXPECT_EQ(f.t().arr_stage(), ArrStage::RectBase);
    f.r.text("50");
    EXPECT_EQ(f.r.stack.count(), 1u);
    EXPECT_EQ(f.r.stack.undo_text(), "Szyk");
    EXPECT_EQ(f.r.doc.entities.size(), 32u);
    EXPECT_EQ(f.r.last(), "Szyk 4 × 2: dodano 7 kopii  ·  dalej albo Esc");
    EXPECT_TRUE(f.r.done);
    EXPECT_TRUE(f.r.selection.empty());
    const Box b = box_of(f.r.doc, 0);
    EXPECT_DOUBLE_EQ(b.xmax, 170.0);
    EXPECT_DOUBLE_EQ(b.ymax, 60.0);
    // The options stay for the next command of the canvas.
    EXPECT_EQ(f.o.arr_dx, 50.0);
}

TEST(ArrayTool, TypedTextPerStage) {
    struct Case {
        std::vector<std::string> before;
        std::string typed;
        std::string shown;  // the line shown ("" = the prompt of the stage)
        ArrStage stage;
    };
    const std::string count_msg = "Wpisz kolumny x rzędy, np. 4x2 (albo 5 = jeden rząd 5 sztuk) i Enter.";
    const std::string two_msg = "Szyk musi mieć co najmniej 2 elementy — np. 3x1. Wpisz jeszcze raz.";
    const std::string pn_msg = "Wpisz liczbę elementów (razem z zaznaczonym), np. 6.";
    const Case cases[] = {
        {{}, "abc", count_msg, ArrStage::Count},
        {{}, "4x", count_msg, ArrStage::Count},
        {{}, "1", two_msg, ArrStage::Count},
        {{}, "0x3", two_msg, ArrStage::Count},
        {{}, "1e12", count_msg, ArrStage::Count},  // refused before it becomes an int
        {{}, "1e12x2", count_msg, ArrStage::Count},
        {{}, "5", "", ArrStage::RectBase},
        {{}, "3*2", "", ArrStage::RectBase},
        {{}, "3;2", "", ArrStage::RectBase},
        {{"2x1"},
         "abc",
         "Wpisz rozstaw dx;dy (np. 50;40) albo jedną liczbę (ten sam w X i Y) i Enter.",
         ArrStage::RectBase},
        {{"B"},
         "abc",
         "Najpierw środek: kliknij punkt albo okrąg (wtedy jego środek), albo wpisz x;y.",
         ArrStage::PCenter},
        {{"B"}, "100;0", "", ArrStage::Pn},
        {{"B", "100;0"}, "3.5", pn_msg, ArrStage::Pn},
        {{"B", "100;0"}, "1e12", pn_msg, ArrStage::Pn},
        {{"B", "100;0"}, "1", "Liczba musi być co najmniej 2 — liczy się razem z zaznaczonym elementem.", ArrStage::Pn},
        {{"B", "100;0"}, "4", "", ArrStage::Pang},
        {{"B", "100;0", "4"}, "0", "Wpisz kąt w stopniach, np. 360 (pełne koło) albo 180.", ArrStage::Pang},
        {{"O"},
         "abc",
         "Wpisz środek x;y (np. 100;50) albo kliknij na rysunku. Wartości zmieniasz w polach na pasku u góry.  ·  "
         "Esc — koniec",
         ArrStage::Holes},
        {{"O"}, "P", "", ArrStage::Count},  // a mode word before anything else
    };
    for (const Case& c : cases) {
        Fixture f;
        for (const std::string& t : c.before) f.r.text(t);
        f.r.text(c.typed);
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(f.t().arr_stage(), c.stage);
        EXPECT_EQ(f.r.last(), c.shown.empty() ? f.t().prompt_line() : c.shown);
        EXPECT_EQ(f.r.stack.count(), 0u);
    }
}

TEST(ArrayTool, SpacingPairAndOneNumber) {
    Fixture f;
    f.r.text("3x2");
    f.r.text("12,5");  // the pair (12, 5), not 12.5
    EXPECT_EQ(f.o.arr_dx, 12.0);
    EXPECT_EQ(f.o.arr_dy, 5.0);
    EXPECT_EQ(f.r.stack.undo_text(), "Szyk");
    Fixture g;
    g.r.text("5");
    EXPECT_EQ(g.o.grid, (std::pair{5, 1}));
}

TEST(ArrayTool, VectorIntoFieldValues) {
    struct Case {
        bool gap, fit;
        double angle;
        Pt v;
        double dx, dy;
    };
    // The selection is 20 wide and 10 high; 3 columns, 2 rows.
    const Case cases[] = {
        {false, false, 0, {30, 0}, 30, 0},
        {true, false, 0, {30, 0}, 10, 0},    // 30 centre to centre = 10 clearance
        {true, false, 0, {-15, 5}, -0, 0},   // a clearance below 0 is clamped
        {false, true, 0, {30, 20}, 60, 20},  // whole lengths: 2 steps in X, 1 in Y
        {true, true, 0, {30, 20}, 80, 30},
        {false, false, 90, {0, 30}, 30, 0},  // turned into the grid's frame
        {false, false, 30, {10, 0}, 8.6603, -5},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.o.grid = {3, 2};
        f.o.arr_gap = c.gap;
        f.o.arr_fit = c.fit;
        f.o.arr_angle = c.angle;
        f.t().set_vector(f.r.cx(), c.v.x, c.v.y);
        EXPECT_DOUBLE_EQ(f.o.arr_dx, c.dx) << c.gap << c.fit << c.angle;
        EXPECT_DOUBLE_EQ(f.o.arr_dy, c.dy) << c.gap << c.fit << c.angle;
    }
    // Two clicks 30 apart with "Prześwit": the field takes 10, the array 30.
    Fixture f;
    f.o.arr_gap = true;
    f.r.text("2x1");
    f.r.click({0, 0});
    EXPECT_EQ(f.t().arr_stage(), ArrStage::RectVec);
    EXPECT_EQ(f.t().base_point(), (Pt{0, 0}));
    EXPECT_EQ(f.r.last(),
              "SZYK: wskaż drugi punkt — odległość od pierwszego = rozstaw (podgląd za kursorem)  [Esc — koniec]");
    f.r.click({30, 0});
    EXPECT_EQ(f.o.arr_dx, 10.0);
    EXPECT_EQ(f.t().arr_stage(), ArrStage::RectBase);
    EXPECT_EQ(f.r.stack.count(), 0u);  // a click never commits
    f.r.text("");
    EXPECT_DOUBLE_EQ(box_of(f.r.doc, 0).xmax, 50.0);
}

TEST(ArrayTool, PolarBetweenKeepsTheLayout) {
    struct Case {
        int n;
        double total;
        bool between_now;
        bool on;
        double stored;
    };
    const Case cases[] = {
        {6, 360, false, true, 60}, {6, 60, true, false, 360}, {4, 60, true, false, 180},
        {4, 90, true, false, 360}, {4, 180, false, true, 60},
    };
    for (const Case& c : cases) {
        ModOpts o;
        o.polar_n = c.n;
        o.polar_total = c.total;
        o.polar_between = c.between_now;
        EXPECT_TRUE(toggle_option(o, "polar_between", c.on));
        EXPECT_DOUBLE_EQ(o.polar_total, c.stored) << c.n << " " << c.total;
        EXPECT_EQ(o.polar_between, c.on);
    }
    ModOpts o;
    EXPECT_FALSE(toggle_option(o, "arr_gap", false));  // already so: nothing
    EXPECT_TRUE(toggle_option(o, "arr_gap"));
    EXPECT_TRUE(toggle_option(o, "arr_gap"));
    EXPECT_FALSE(o.arr_gap);
    EXPECT_FALSE(toggle_option(o, "whole", true));
}

TEST(ArrayTool, FieldParameters) {
    struct Case {
        std::string mode;  // typed first
        std::string key, text;
        bool taken;
        std::function<double(const ModOpts&, const ArrayTool&)> stored;
        double value;
    };
    auto cols = [](const ModOpts& o, const ArrayTool&) { return double(o.grid.first); };
    auto rows = [](const ModOpts& o, const ArrayTool&) { return double(o.grid.second); };
    auto dx = [](const ModOpts& o, const ArrayTool&) { return o.arr_dx; };
    auto pn = [](const ModOpts& o, const ArrayTool&) { return double(o.polar_n); };
    auto pang = [](const ModOpts& o, const ArrayTool&) { return o.polar_total; };
    auto ppcd = [](const ModOpts&, const ArrayTool& t) { return t.pcd().value_or(-1); };
    auto hpcd = [](const ModOpts& o, const ArrayTool&) { return o.holes_pcd; };
    auto hd = [](const ModOpts& o, const ArrayTool&) { return o.holes_d; };
    const Case cases[] = {
        {"", "arr_cols", "4x3", true, cols, 4},    {"", "arr_cols", "4 × 3", true, rows, 3},
        {"", "arr_cols", "4x", false, cols, 3},    {"", "arr_cols", "x3", false, cols, 3},
        {"", "arr_cols", "0x3", false, cols, 3},   {"", "arr_cols", "7", true, cols, 7},
        {"", "arr_rows", "0", false, rows, 2},     {"", "arr_rows", "5000", true, rows, 5000},
        {"", "arr_rows", "1e12", false, rows, 2},  {"", "arr_dx", "2,5", true, dx, 2.5},
        {"", "arr_dx", "170+50", true, dx, 220},   {"", "arr_dx", "=40*2", true, dx, 80},
        {"", "arr_dx", "-12.5", true, dx, -12.5},  {"", "arr_dx", "abc", false, dx, 50},
        {"", "arr_dx", "", false, dx, 50},         {"B", "polar_n", "3.5", false, pn, 6},
        {"B", "polar_n", "1", false, pn, 6},       {"B", "polar_n", "5001", false, pn, 6},
        {"B", "polar_n", "6", true, pn, 6},        {"B", "polar_n", "12", true, pn, 12},
        {"B", "polar_ang", "-90", true, pang, 90}, {"B", "polar_ang", "0", false, pang, 360},
        {"B", "polar_pcd", "0", false, ppcd, -1},  {"B", "polar_pcd", "80", true, ppcd, 80},
        {"O", "holes_pcd", "0", true, hpcd, 0},    {"O", "holes_pcd", "-1", false, hpcd, 100},
        {"O", "holes_d", "0", false, hd, 10},      {"O", "holes_d", "8", true, hd, 8},
        {"", "what", "5", false, dx, 50},
    };
    for (const Case& c : cases) {
        Fixture f;
        if (!c.mode.empty()) f.r.text(c.mode);
        const bool before_cw = f.o.polar_cw;
        const std::size_t shown = f.r.shown.size();
        SCOPED_TRACE(c.key + " " + c.text);
        EXPECT_EQ(f.param(c.key, c.text), c.taken);
        EXPECT_DOUBLE_EQ(c.stored(f.o, f.t()), c.value);
        EXPECT_EQ(f.o.polar_cw, before_cw);  // the angle field leaves the direction
        // Only "AxB" in the columns sends the prompt (without the Esc suffix).
        const bool asks = c.taken && c.text.find_first_of("x×") != std::string::npos;
        EXPECT_EQ(f.r.shown.size(), shown + (asks ? 1 : 0));
        if (asks) {
            EXPECT_EQ(f.r.last().find("[Esc"), std::string::npos);
        }
    }
}

TEST(ArrayTool, PolarCentreOnACircleAndDirection) {
    ToolRun r;
    ModOpts o;
    auto circle = make<Circle>();
    static_cast<Circle&>(*circle).center = {100, 100};
    static_cast<Circle&>(*circle).radius = 30;
    r.doc.add(circle);
    const std::vector<int> ids = add_box(r.doc, {190, 95});
    r.selection = {ids.begin(), ids.end()};
    r.start(std::make_unique<ArrayTool>(o));
    r.text("B");
    EXPECT_EQ(arr(r).arr_stage(), ArrStage::PCenter);
    EXPECT_FALSE(arr(r).hands_keys());
    // A quadrant snap on the circle gives its centre.
    r.click({130.2, 100}, snap::SnapHit{"qua", {130, 100}, std::nullopt, std::nullopt});
    EXPECT_EQ(arr(r).center(), (Pt{100, 100}));
    EXPECT_EQ(arr(r).arr_stage(), ArrStage::Pn);
    EXPECT_TRUE(arr(r).hands_keys());
    r.text("6");
    r.text("360");
    EXPECT_EQ(r.last(), "Szyk biegunowy: 6 elementów co 60°  ·  dalej albo Esc");
    EXPECT_EQ(r.stack.undo_text(), "Szyk");

    // −180 makes the copies clockwise, 36° apart (5 elements).
    ToolRun q;
    const std::vector<int> qi = add_box(q.doc, {90, -5});
    q.selection = {qi.begin(), qi.end()};
    q.start(std::make_unique<ArrayTool>(o));
    EXPECT_EQ(arr(q).arr_stage(), ArrStage::PCenter);  // the remembered mode
    q.text("0;0");
    q.text("6");
    q.text("-180");
    EXPECT_TRUE(o.polar_cw);
    EXPECT_EQ(o.polar_total, 180.0);
    EXPECT_EQ(q.last(), "Szyk biegunowy: 6 elementów co 36°  ·  dalej albo Esc");
    const Box b = box_of(q.doc, qi.back() + 1);  // the copies only
    EXPECT_LT(b.ymin, -99.0);                    // clockwise: below the axis
    EXPECT_LT(b.ymax, 5.0 + 1e-6);
}

TEST(ArrayTool, HoleRingsOneStepEach) {
    Fixture f(false);
    auto hole = make<Circle>();
    static_cast<Circle&>(*hole).center = {300, 300};
    static_cast<Circle&>(*hole).radius = 5;
    f.r.doc.add(hole);
    f.r.text("O");
    EXPECT_EQ(f.t().arr_stage(), ArrStage::Holes);
    EXPECT_EQ(f.o.arr_mode, ArrayMode::Rect);  // never remembered
    EXPECT_EQ(f.r.last(),
              "OTWORY NA OKRĘGU 6 × Ø10 na Ø100: kliknij środek (klik w okrąg = jego środek, można wiele razy)  ·  "
              "wartości w polach u góry  ·  z zaznaczeniem: Prostokątny / Biegunowy  [Esc — koniec]");
    f.r.layer = "OTW";
    const int first = hole->id + 1;
    f.r.click({500, 500});
    EXPECT_EQ(f.r.stack.count(), 1u);
    EXPECT_EQ(f.r.stack.undo_text(), "Otwory na okręgu");
    EXPECT_EQ(f.r.last(), "Otwory na okręgu: 6 × Ø10 na Ø100  ·  dalej albo Esc");
    EXPECT_FALSE(f.r.done);
    // A click on the existing hole's edge centres the ring on it.
    f.r.click({305, 300});
    EXPECT_EQ(f.r.stack.count(), 2u);
    const Box b = box_of(f.r.doc, first + 6);
    EXPECT_NEAR((b.xmin + b.xmax) / 2, 300.0, 1e-9);
    EXPECT_NEAR((b.ymin + b.ymax) / 2, 300.0, 1e-6);
    for (const auto& e : f.r.doc.entities)
        if (e->id >= first) {
            EXPECT_EQ(e->layer, "OTW");
        }
    f.r.text("");
    EXPECT_TRUE(f.r.done);
    EXPECT_EQ(f.r.last(), "Zakończono.");
}

TEST(ArrayTool, RefusalsKeepEverything) {
    Fixture f;
    EXPECT_TRUE(f.param("arr_cols", "100x100"));
    f.r.apply(f.t().execute(f.r.cx()));
    EXPECT_EQ(f.r.last(),
              "Za dużo elementów (10000) — najwięcej 5000. Zmniejsz liczbę kolumn albo rzędów.  ·  popraw wartość w "
              "polu albo Esc");
    EXPECT_FALSE(f.r.done);
    EXPECT_EQ(f.r.selection.size(), 4u);
    EXPECT_TRUE(f.r.preview().ghosts.empty());  // no copies above 400
    // Polar without a centre.
    Fixture g;
    g.r.text("B");
    g.r.apply(g.t().execute(g.r.cx()));
    EXPECT_EQ(g.r.last(),
              "Najpierw wskaż środek szyku: kliknij punkt albo okrąg (wtedy jego środek), albo wpisz x;y w pasku "
              "poleceń.");
    EXPECT_FALSE(g.t().state(g.r.cx()).at("arr_ready") == tool::OptionValue(true));
}

TEST(ArrayTool, StateAndSummary) {
    Fixture f;
    tool::OptionState s = f.t().state(f.r.cx());
    EXPECT_EQ(s.at("arr_mode"), tool::OptionValue(std::string("rect")));
    EXPECT_EQ(s.at("arr_cols"), tool::OptionValue(3));
    EXPECT_EQ(s.at("arr_ready"), tool::OptionValue(true));
    EXPECT_EQ(s.at("arr_sum"), tool::OptionValue(std::string("6 szt. · co 50 w X · co 40 w Y (osiowo)")));
    EXPECT_EQ(s.at("polar_pcd"), tool::OptionValue());
    f.r.text("B");
    EXPECT_FALSE(f.t().ready(f.r.cx()));  // polar needs its centre
    f.r.text("10;5");
    EXPECT_TRUE(f.t().ready(f.r.cx()));  // the box centre is (10, 5): no distance
    f.r.text("B");
    f.r.text("-30;5");
    s = f.t().state(f.r.cx());
    EXPECT_EQ(s.at("polar_pcd"), tool::OptionValue(80.0));
    EXPECT_EQ(s.at("arr_sum"), tool::OptionValue(std::string("6 szt. co 60°")));
    f.o.polar_total = 180;
    EXPECT_EQ(f.t().summary(f.r.cx()), "6 szt. co 36° · razem 180°");
    f.r.text("O");
    EXPECT_EQ(f.t().summary(f.r.cx()), "");
    EXPECT_FALSE(f.t().ready(f.r.cx()));
}

TEST(ArrayTool, Preview) {
    Fixture f;
    f.o.grid = {4, 3};
    tool::Preview pv = f.r.preview();
    ASSERT_EQ(pv.ghosts.size(), 11u);
    EXPECT_EQ(pv.ghosts.back().offset, (Pt{150, 80}));
    EXPECT_EQ(pv.ghosts.back().width_px, 1.2);
    // At rect_vec the rubber line shows the spacing.
    f.r.click({0, 0});
    f.r.move({30, 20});
    pv = f.r.preview();
    ASSERT_EQ(pv.rubbers.size(), 1u);
    EXPECT_EQ(pv.rubbers[0].label, "rozstaw 30,00; 20,00");
    EXPECT_EQ(pv.ghosts.back().offset, (Pt{90, 40}));
    // Polar: 6 elements, the copies turned about the centre, the pitch
    // circle dashed and the centre cross.
    Fixture g;
    g.r.text("B");
    g.r.text("-40;5");
    pv = g.r.preview();
    ASSERT_EQ(pv.ghosts.size(), 6u);
    EXPECT_DOUBLE_EQ(pv.ghosts[0].rot_deg, 60.0);
    EXPECT_EQ(pv.ghosts.back().pen, tool::Pen::Dash);
    ASSERT_EQ(pv.marks.size(), 1u);
    EXPECT_EQ(pv.marks[0].at, (Pt{-40, 5}));
    EXPECT_EQ(pv.marks[0].half_px, 6.0);
    // A typed pitch diameter moves the selection onto it first.
    EXPECT_TRUE(g.param("polar_pcd", "200"));
    pv = g.r.preview();
    ASSERT_EQ(pv.ghosts.size(), 7u);
    EXPECT_NEAR(pv.ghosts[0].offset.x, 50.0, 1e-9);
    // Holes: the ring at the cursor, its pitch circle and the cross.
    g.r.text("O");
    g.r.move({0, 0});
    pv = g.r.preview();
    ASSERT_EQ(pv.ghosts.size(), 2u);
    EXPECT_EQ(pv.ghosts[0].ents.size(), 6u);
    EXPECT_EQ(pv.ghosts[0].width_px, 1.4);
    EXPECT_EQ(pv.ghosts[1].width_px, 0.8);
}
