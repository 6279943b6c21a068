// The transform tools without a window: the typed forms and refusals of
// every stage, the commits and their undo steps, the keep flags across
// commands, stretch with its window, the vector of the options bar, and
// results beyond the number range refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/dimension.h"
#include "engine/modify/stretch.h"
#include "support/move_prompts.h"
#include "xf_fixture.h"

using namespace vm;
using namespace vm::xform;
using vm::test::XfBench;
using namespace vm::test::move_prompts;

namespace {

// A bench with three objects selected and move (or another kind) at stage 1
// from the base (0, 0), the cursor at (30, 40).
struct Staged : XfBench {
    explicit Staged(XfKind k) {
        add(make<Line>(Pt{0, 0}, Pt{100, 0}));
        add(make<Line>(Pt{0, 50}, Pt{100, 50}));
        add(make<Circle>(Pt{50, 25}, 10.0));
        sel = {1, 2, 3};
        start(k);
        click({0, 0});
        cursor = {30, 40};
    }
};

}  // namespace

TEST(XfTool, TypedSecondPointsOfMove) {
    struct Case {
        const char* text;
        double dx, dy;  // the move, when it commits
        const char* said;
    };
    const std::vector<Case> cases = {
        {"10,5", 10, 5, "Przesunięto 3 obj. o (10,00; 5,00)"},
        {"10 5", 10, 5, "Przesunięto 3 obj. o (10,00; 5,00)"},
        {"10.5", 6.3, 8.4, "Przesunięto 3 obj. o (6,30; 8,40)"},  // a distance along the cursor
        {"10,5;2", 10.5, 2, "Przesunięto 3 obj. o (10,50; 2,00)"},
        {"@3,4", 3, 4, "Przesunięto 3 obj. o (3,00; 4,00)"},
        {"-5", -3, -4, "Przesunięto 3 obj. o (-3,00; -4,00)"},
        {"=2*5", 6, 8, "Przesunięto 3 obj. o (6,00; 8,00)"},  // the calculator's number text
        {"abc", 0, 0, "Podaj dx,dy albo samą odległość (kierunek = kursor)."},
        {"1;2;3", 0, 0, "Podaj dx,dy albo samą odległość (kierunek = kursor)."},
        {"inf", 0, 0, "Podaj dx,dy albo samą odległość (kierunek = kursor)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Staged b(XfKind::Move);
        std::string typed = c.text;
        if (typed.starts_with('=')) typed = "10";  // the canvas expands "=2*5" before the tool sees it
        const std::string said = b.text(typed);
        EXPECT_EQ(said, c.said);
        const bool moved = said.starts_with("Przesunięto");
        EXPECT_EQ(b.undo.count(), moved ? 1u : 0u);
        EXPECT_EQ(b.tool == nullptr, moved);
        EXPECT_NEAR(b.line(1).p1.x, moved ? c.dx : 0, 1e-9);
        EXPECT_NEAR(b.line(1).p1.y, moved ? c.dy : 0, 1e-9);
        if (moved) {
            EXPECT_EQ(b.undo.undo_text(), "Przesuń (3)");
        }
    }
}

TEST(XfTool, ADistanceNeedsTheCursorAwayFromTheBase) {
    Staged b(XfKind::Copy);
    b.cursor = {0, 0};
    EXPECT_EQ(b.text("7"), "Ustaw kursor w kierunku przesunięcia i wpisz odległość.");
    EXPECT_EQ(b.tool->stage(), 1);
}

TEST(XfTool, TheSecondPointOnTheBaseStillMovesAndSays) {
    Staged b(XfKind::Move);
    EXPECT_EQ(b.click({0, 0}), "Przesunięto 3 obj. o (0,00; 0,00)");
    EXPECT_EQ(b.undo.count(), 1u);
    EXPECT_EQ(b.undo.undo_text(), "Przesuń (3)");
}

TEST(XfTool, MovingThreeObjectsSaysTwoDecimalsWithADecimalComma) {
    Staged b(XfKind::Move);
    EXPECT_EQ(b.text("10;-5,5"), "Przesunięto 3 obj. o (10,00; -5,50)");
}

TEST(XfTool, CopyAddsClonesAndCopiedDimensionsFollowTheirCopiedGeometry) {
    XfBench b;
    const int lid = b.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {0, 0};
    d->p2 = {10, 0};
    d->loc = {5, -10};
    d->assoc.set("p1", Binding{lid, "p1"});
    d->assoc.set("p2", Binding{lid, "p2"});
    const int did = b.add(d);
    b.sel = {lid, did};
    b.start(XfKind::Copy);
    b.click({0, 0});
    EXPECT_EQ(b.text("0,20"), "Skopiowano 2 obj. o (0,00; 20,00)");
    EXPECT_EQ(b.undo.undo_text(), "Kopiuj (2)");
    EXPECT_EQ(b.doc.entities.size(), 4u);
    EXPECT_EQ(b.sel, (std::set<int>{lid, did}));  // the selection stays on the sources
    const auto& copy = static_cast<const Dimension&>(*b.doc.entities.get(4));
    ASSERT_NE(copy.assoc.find("p1"), nullptr);
    EXPECT_EQ(copy.assoc.find("p1")->id, 3);
    EXPECT_EQ(d->assoc.find("p1")->id, lid);
    // The copied line moves: only the copied dimension follows it.
    b.doc.translate(3, 0, 5);
    b.doc.notify();
    EXPECT_EQ(copy.p1, (Pt{0, 25}));
    EXPECT_EQ(d->p1, (Pt{0, 0}));
}

TEST(XfTool, RotateScaleMirrorTypedAndRefused) {
    struct Case {
        XfKind kind;
        const char* text;
        const char* said;
        bool commits;
    };
    const std::vector<Case> cases = {
        {XfKind::Rotate, "-45", "Obrócono o -45°", true},
        {XfKind::Rotate, "12,345", "Obrócono o 12,35°", true},
        {XfKind::Rotate, "prawo", "Podaj kąt w stopniach, np. 90 albo -45.", false},
        {XfKind::Scale, "200/170", "Przeskalowano ×1,1765", true},
        {XfKind::Scale, "0,5", "Przeskalowano ×0,5", true},
        {XfKind::Scale, "2/0", "Współczynnik musi być dodatni, np. 2, 0,5 albo 200/170.", false},
        {XfKind::Scale, "-2", "Współczynnik musi być dodatni, np. 2, 0,5 albo 200/170.", false},
        {XfKind::Scale, "0", "Współczynnik musi być dodatni, np. 2, 0,5 albo 200/170.", false},
        {XfKind::Scale, "2/x", "Współczynnik musi być dodatni, np. 2, 0,5 albo 200/170.", false},
        {XfKind::Mirror, "90", "Odbito lustrzanie.", true},
        {XfKind::Mirror, "@0,10", "Odbito lustrzanie.", true},
        {XfKind::Mirror, "@0,0", "Ten sam punkt co bazowy — wskaż inny.", false},
        {XfKind::Mirror, "oś", "Wskaż drugi punkt osi albo wpisz jej kąt (np. 90 = oś pionowa).", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Staged b(c.kind);
        b.opts.mirror_keep = false;  // in place: the sources show the result
        EXPECT_EQ(b.text(c.text), c.said);
        EXPECT_EQ(b.undo.count(), c.commits ? 1u : 0u);
        if (!c.commits) {
            ASSERT_TRUE(b.tool);
            EXPECT_EQ(b.tool->stage(), 1);
        }
    }
}

TEST(XfTool, MirrorTypedNinetyAndRelativeTenUpGiveTheSameVerticalAxis) {
    for (const char* t : {"90", "@0,10", "@0;10"}) {
        SCOPED_TRACE(t);
        XfBench b;
        b.add(make<Line>(Pt{10, 0}, Pt{30, 5}));
        b.sel = {1};
        b.opts.mirror_keep = false;
        b.start(XfKind::Mirror);
        b.text("5,0");
        b.text(t);
        EXPECT_NEAR(b.line(1).p1.x, 0, 1e-9);
        EXPECT_NEAR(b.line(1).p2.x, -20, 1e-9);
        EXPECT_NEAR(b.line(1).p2.y, 5, 1e-9);
        EXPECT_EQ(b.undo.undo_text(), "Lustro (1)");
    }
}

TEST(XfTool, PointsAtTheSecondStage) {
    Staged r(XfKind::Rotate);
    EXPECT_EQ(r.click({0, 0}), "Ten sam punkt co bazowy — wskaż inny.");
    EXPECT_EQ(r.click({0, 10}), "Obrócono.");  // a picked direction of 90° turns by 90°
    EXPECT_NEAR(r.line(1).p2.x, 0, 1e-9);
    EXPECT_NEAR(r.line(1).p2.y, 100, 1e-9);
    EXPECT_EQ(r.undo.undo_text(), "Obróć (3)");
    Staged s(XfKind::Scale);
    EXPECT_EQ(s.click({5, 5}), "SKALA: wpisz współczynnik i Enter (np. 2, 0,5 albo 200/170).");
    EXPECT_EQ(s.tool->stage(), 1);
}

TEST(XfTool, TypedBasePointsAndTheirRefusals) {
    XfBench b;
    b.add(make<Line>(Pt{0, 0}, Pt{1, 0}));
    b.sel = {1};
    b.start(XfKind::Move);
    EXPECT_EQ(b.text("tu"), "Podaj punkt bazowy jako x,y (np. 0,0) albo wskaż myszą.");
    EXPECT_EQ(b.text("@1;2"), MOVE_1);  // a base point with or without "@"
    EXPECT_EQ(b.tool->base_point(), (Pt{1, 2}));
    b.start(XfKind::Rotate);
    const std::string first = "OBRÓĆ: wskaż środek obrotu lub wpisz x,y  ·  K — kopia: nie  [Esc — anuluj]";
    EXPECT_EQ(b.text("@1,2"), "Wskaż punkt myszą albo wpisz x,y.  " + first);
    EXPECT_EQ(b.text("1,5;2,5"),
              "OBRÓĆ: kąt [°] (+ przeciwnie do zegara) albo wskaż kierunek  ·  K — kopia: nie  [Esc — anuluj]");
    EXPECT_EQ(b.tool->base_point(), (Pt{1.5, 2.5}));
}

TEST(XfTool, AnEmptyEntryIsNotTakenAtAnyStage) {
    for (const XfKind k :
         {XfKind::Move, XfKind::Copy, XfKind::Rotate, XfKind::Scale, XfKind::Mirror, XfKind::Stretch}) {
        Staged b(k);
        if (k == XfKind::Stretch) b.start(k);
        SCOPED_TRACE(b.tool->name());
        EXPECT_FALSE(b.tool->text(b.cx(), "").taken);
        EXPECT_FALSE(b.tool->text(b.cx(), "  ").taken);
        EXPECT_EQ(b.undo.count(), 0u);
    }
}

TEST(XfTool, StartNeedsASelectionExceptStretch) {
    XfBench b;
    for (const XfKind k : {XfKind::Move, XfKind::Copy, XfKind::Rotate, XfKind::Scale, XfKind::Mirror}) {
        EXPECT_EQ(b.start(k), "Najpierw zaznacz obiekty (klik lub okno), potem polecenie.");
        EXPECT_EQ(b.tool, nullptr);
    }
    EXPECT_NE(b.start(XfKind::Stretch), "");
    EXPECT_NE(b.tool, nullptr);
}

TEST(XfTool, TheKeepFlagsStayForLaterCommands) {
    XfBench b;
    b.add(make<Line>(Pt{10, 0}, Pt{20, 0}));
    b.sel = {1};
    // Rotate with K: copies in one step, the selection moves to them.
    b.start(XfKind::Rotate);
    EXPECT_EQ(b.text("k"), "OBRÓĆ: wskaż środek obrotu lub wpisz x,y  ·  K — kopia: TAK  [Esc — anuluj]");
    b.text("0,0");
    EXPECT_EQ(b.text("90"), "Obrócono o 90°");
    EXPECT_EQ(b.undo.undo_text(), "Obróć (1)");
    EXPECT_EQ(b.doc.entities.size(), 2u);
    EXPECT_EQ(b.sel, std::set<int>{2});
    EXPECT_EQ(b.line(1).p1, (Pt{10, 0}));
    EXPECT_NEAR(b.line(2).p1.y, 10, 1e-9);
    // Still on for scale, and KOPIA switches it off again.
    EXPECT_EQ(b.start(XfKind::Scale), "SKALA: wskaż punkt bazowy lub wpisz x,y  ·  K — kopia: TAK  [Esc — anuluj]");
    EXPECT_EQ(b.text("KOPIA"), "SKALA: wskaż punkt bazowy lub wpisz x,y  ·  K — kopia: nie  [Esc — anuluj]");
    b.text("0,0");
    b.text("2");
    EXPECT_EQ(b.doc.entities.size(), 2u);
    EXPECT_EQ(b.undo.undo_text(), "Skala (1)");
    // Mirror keeps its sources until U; U again switches back.
    EXPECT_EQ(b.start(XfKind::Mirror), "LUSTRO: pierwszy punkt osi odbicia  ·  U — usuń oryginał: nie  [Esc — anuluj]");
    b.text("0,0");
    b.text("0");
    EXPECT_EQ(b.doc.entities.size(), 3u);
    EXPECT_EQ(b.undo.undo_text(), "Lustro (1)");
    EXPECT_EQ(b.sel, std::set<int>{3});
    b.start(XfKind::Mirror);
    EXPECT_EQ(b.text("U"), "LUSTRO: pierwszy punkt osi odbicia  ·  U — usuń oryginał: TAK  [Esc — anuluj]");
    b.text("0,0");
    b.text("0");
    EXPECT_EQ(b.doc.entities.size(), 3u);
    b.start(XfKind::Mirror);
    EXPECT_EQ(b.text("usuń"), "LUSTRO: pierwszy punkt osi odbicia  ·  U — usuń oryginał: nie  [Esc — anuluj]");
    EXPECT_TRUE(b.opts.mirror_keep);
    EXPECT_FALSE(b.opts.keep);
}

TEST(XfTool, StretchTakesTheCrossingWindowTheSelectionWasMadeWith) {
    XfBench b;
    b.plate();
    const Box win{80, -10, 120, 60};
    b.sel = {1, 2, 3, 5};
    EXPECT_EQ(b.start(XfKind::Stretch, FrozenCross{win, b.sel}),
              "ROZCIĄGNIJ: punkt bazowy lub x,y  ·  w oknie: 4 obj., pojedzie punktów: 5 (pomarańczowe kwadraty)  "
              "[Esc — anuluj]");
    EXPECT_EQ(b.tool->stage(), 0);
    b.text("0,0");
    EXPECT_EQ(b.text("20,0"), "Rozciągnięto 4 obj. o (20,00; 0,00)");
    EXPECT_EQ(b.undo.undo_text(), "Rozciągnij");
    EXPECT_EQ(b.line(1).p2, (Pt{120, 0}));
    EXPECT_EQ(b.line(2).p1, (Pt{120, 0}));
    EXPECT_EQ(b.line(4).p1, (Pt{0, 50}));
    EXPECT_EQ(static_cast<const Circle&>(*b.doc.entities.get(5)).center, (Pt{110, 25}));
    EXPECT_EQ(b.sel, (std::set<int>{1, 2, 3, 5}));
    // A selection changed since the window: the window is picked anew, the
    // selection emptied.
    b.sel = {1, 2};
    EXPECT_EQ(b.start(XfKind::Stretch, FrozenCross{win, {1, 2, 3, 5}}),
              "ROZCIĄGNIJ: pierwszy narożnik okna — okno obejmuje koniec detalu, który ma się wydłużyć (otwory w oknie "
              "jadą razem z nim)  [Esc — anuluj]");
    EXPECT_EQ(b.tool->stage(), -2);
    EXPECT_TRUE(b.sel.empty());
}

TEST(XfTool, StretchWindowStages) {
    XfBench b;
    b.plate();
    b.start(XfKind::Stretch);
    EXPECT_EQ(b.text("x"), "Wskaż narożnik okna myszą albo wpisz x,y.");
    EXPECT_EQ(b.text("120,60"), "ROZCIĄGNIJ: drugi narożnik okna  [Esc — anuluj]");
    EXPECT_EQ(b.text("120,-10"), "Okno ma zerowy wymiar — wskaż drugi narożnik.");
    EXPECT_EQ(b.tool->stage(), -1);
    // Relative to the first corner; the window's corners are never snapped.
    b.cursor = {300, 300};
    EXPECT_EQ(b.text("@-40,-70"),
              "ROZCIĄGNIJ: punkt bazowy lub x,y  ·  w oknie: 4 obj., pojedzie punktów: 5 (pomarańczowe kwadraty)  "
              "[Esc — anuluj]");
    EXPECT_EQ(b.sel, (std::set<int>{1, 2, 3, 5}));
    EXPECT_EQ(b.tool->window(), (Box{80, -10, 120, 60}));
    // An empty window goes back to the first corner.
    b.start(XfKind::Stretch);
    b.text("500,500");
    EXPECT_EQ(b.text("600,600"), "W oknie nic nie ma. ROZCIĄGNIJ: wskaż pierwszy narożnik okna  [Esc — anuluj]");
    EXPECT_EQ(b.tool->stage(), -2);
    // A click while the window is picked takes the raw cursor.
    tool::Context cx = b.cx();
    cx.raw = {120, 60};
    b.apply(b.tool->click(cx, {999, 999}, {}));
    cx.raw = {80, -10};
    b.apply(b.tool->click(cx, {999, 999}, {}));
    EXPECT_EQ(b.tool->window(), (Box{80, -10, 120, 60}));
}

TEST(XfTool, StretchRefusalsKeepTheSecondStage) {
    XfBench b;
    b.plate();
    b.sel = {1, 2, 3, 5};
    b.start(XfKind::Stretch, FrozenCross{{80, -10, 120, 60}, b.sel});
    b.text("0,0");
    EXPECT_EQ(b.text("0,0"), std::string(modify::STRETCH_ZERO_MSG));
    EXPECT_EQ(b.tool->stage(), 1);
    EXPECT_EQ(b.undo.count(), 0u);
}

TEST(XfTool, TheOptionBarsVectorCommitsAtOnce) {
    XfBench b;
    b.add(make<Line>(Pt{0, 0}, Pt{1, 0}));
    b.sel = {1};
    b.start(XfKind::Move);
    EXPECT_EQ(b.apply(b.tool->apply_vector(b.cx(), 10, 0)), "Przesunięto 1 obj. o (10,00; 0,00)");
    EXPECT_EQ(b.line(1).p1, (Pt{10, 0}));
    // Whatever base point was picked.
    b.start(XfKind::Copy);
    b.text("50,50");
    EXPECT_EQ(b.apply(b.tool->apply_vector(b.cx(), 0, 5)), "Skopiowano 1 obj. o (0,00; 5,00)");
    // Ignored by rotate, without a selection, and while stretch picks its window.
    b.start(XfKind::Rotate);
    EXPECT_FALSE(b.tool->apply_vector(b.cx(), 1, 1).taken);
    b.start(XfKind::Stretch);
    EXPECT_FALSE(b.tool->apply_vector(b.cx(), 1, 1).taken);
    b.sel = {1};
    b.start(XfKind::Move);
    b.sel.clear();
    EXPECT_FALSE(b.tool->apply_vector(b.cx(), 1, 1).taken);
    EXPECT_EQ(b.undo.count(), 2u);
}

// A result beyond the number range is refused whole: nothing is pushed, the
// command waits as before.
TEST(XfTool, ResultsBeyondTheNumberRangeAreRefused) {
    struct Case {
        XfKind kind;
        const char* text;
    };
    const std::vector<Case> cases = {
        {XfKind::Scale, "1e300"},    {XfKind::Move, "1.7e308,0"},
        {XfKind::Copy, "1.7e308;0"}, {XfKind::Stretch, "1.7e308,0"},
        {XfKind::Rotate, "45"},      {XfKind::Mirror, "22,5"},  // the far end turned onto the x axis
    };
    for (const Case& c : cases) {
        XfBench b;
        b.add(make<Line>(Pt{1e10, 0}, Pt{1.5e308, 1.5e308}));
        b.sel = {1};
        if (c.kind == XfKind::Stretch) {
            b.start(c.kind, FrozenCross{{1e308, 1e308, 1.6e308, 1.6e308}, b.sel});
        } else {
            b.start(c.kind);
        }
        SCOPED_TRACE(b.tool->name());
        b.text("0,0");
        EXPECT_EQ(b.text(c.text), "Obiekty wyszłyby poza zakres współrzędnych — nic nie zmieniono.");
        EXPECT_EQ(b.undo.count(), 0u);
        EXPECT_EQ(b.line(1).p1, (Pt{1e10, 0}));
        ASSERT_TRUE(b.tool);
        EXPECT_EQ(b.tool->stage(), 1);
    }
}

TEST(XfTool, TheCursorRuleByStage) {
    Staged m(XfKind::Move);
    tool::Context cx = m.cx();
    EXPECT_TRUE(m.tool->cursor_rule(cx).snap);
    EXPECT_EQ(m.tool->cursor_rule(cx).exclude, &m.sel);  // the objects moved never snap to themselves
    EXPECT_FALSE(m.tool->cursor_rule(cx).hover);
    EXPECT_EQ(m.tool->base_point(), (Pt{0, 0}));  // the base of polar tracking and ortho
    Staged c(XfKind::Copy);
    EXPECT_EQ(c.tool->cursor_rule(c.cx()).exclude, nullptr);
    XfBench s;
    s.start(XfKind::Stretch);
    EXPECT_FALSE(s.tool->cursor_rule(s.cx()).snap);
    EXPECT_EQ(s.tool->base_point(), std::nullopt);
    m.start(XfKind::Move);
    EXPECT_EQ(m.tool->cursor_rule(m.cx()).exclude, nullptr);
    EXPECT_EQ(m.tool->base_point(), std::nullopt);
}

TEST(XfTool, EveryPointHandedInCountsAndResetsTheFields) {
    Staged b(XfKind::Move);
    const int before = b.tool->points_in();
    b.xd.locks["ang"] = 90;
    b.xd.idx = 0;
    b.xd.text = "5";
    b.text("nic");  // refused before any point
    EXPECT_EQ(b.tool->points_in(), before);
    EXPECT_EQ(b.xd.idx, 0);
    b.start(XfKind::Rotate);
    b.xd.locks["dist"] = 5;
    b.text("3,3");
    EXPECT_TRUE(b.xd.locks.empty());
    EXPECT_EQ(b.tool->points_in(), 1);
}

TEST(XfText, FactorsAndTwoDecimals) {
    EXPECT_NEAR(*parse_factor("200/170"), 20.0 / 17.0, 1e-15);
    EXPECT_EQ(parse_factor("0,5"), 0.5);
    EXPECT_EQ(parse_factor(" 3 / 2 "), 1.5);
    EXPECT_FALSE(parse_factor("2/0"));
    EXPECT_FALSE(parse_factor("2/1e-13"));
    EXPECT_FALSE(parse_factor("a/2"));
    EXPECT_FALSE(parse_factor("1e300/1e-11"));  // beyond the number range
    EXPECT_EQ(parse_factor("-2"), -2.0);        // the tool refuses it, not the reader
    EXPECT_EQ(two(-5.5), "-5,50");
    EXPECT_EQ(two(-0.001), "0,00");
    EXPECT_EQ(two(10), "10,00");
    EXPECT_EQ(from_key<XfKind>("stretch"), XfKind::Stretch);
    EXPECT_EQ(label_of(XfKind::Rotate), "OBRÓĆ");
}
