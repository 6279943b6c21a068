// Offset, fillet and chamfer: the typed-text tables, the stages, the whole
// polyline, the preview, the options kept from one command to the next.
#include <gtest/gtest.h>

#include "engine/modtools/corner_tool.h"
#include "engine/modtools/offset_tool.h"
#include "mod_support.h"

using namespace vm;
using namespace vm::modtools;
using vm::test::count_kind;
using vm::test::line;
using vm::test::mod;
using vm::test::rectangle;
using vm::test::ToolRun;

// Drives the offset and corner tools through ToolRun, which starts a tool, feeds it typed text,
// moves and clicks, and keeps the messages it shows. The tests then compare those messages word
// for word, and look at the stage, the undo stack, the drawing and the preview ghosts. A tool
// writes typed values into the ModOpts it was built with, so a test that shares one ModOpts
// between two runs checks what carries over, and a fresh one gives the defaults. Each run has to
// call start before any input.
TEST(OffsetTool, TypedDistances) {
    struct Case {
        const char* typed;
        std::string shown;
        double stored;
    };
    const std::string asked = "ODSUŃ o 2,5 mm: kliknij obiekt  ·  liczba — inna odległość  [Esc — koniec]";
    // Comma and dot both parse as the decimal mark, but the prompt prints a comma. Refused text
    // leaves the distance at its default of 10. Zero is refused here, while the corner tools below
    // accept it.
    const std::vector<Case> cases = {
        {"R2,5", asked, 2.5},
        {"r 2.5", asked, 2.5},
        {"2,5", asked, 2.5},
        {"0", "Podaj liczbę w mm, np. 5.", 10},
        {"-3", "Podaj liczbę w mm, np. 5.", 10},
        {"R", "Podaj liczbę w mm, np. 5.", 10},
        {"pięć", "Podaj liczbę w mm, np. 5.", 10},
    };
    // A fresh ModOpts per case keeps an accepted 2.5 from hiding a later refusal that should still
    // read 10.
    for (const Case& k : cases) {
        ToolRun r;
        ModOpts o;
        r.start(std::make_unique<OffsetTool>(o));
        r.text(k.typed);
        EXPECT_EQ(r.last(), k.shown) << k.typed;
        EXPECT_EQ(o.offset, k.stored) << k.typed;
        EXPECT_FALSE(r.done);
    }
}

TEST(OffsetTool, PickSideEditPick) {
    ToolRun r;
    ModOpts o;
    const int l = r.doc.add(line({0, 0}, {100, 0}));
    r.start(std::make_unique<OffsetTool>(o));
    EXPECT_EQ(r.last(), "ODSUŃ o 10 mm: kliknij obiekt  ·  liczba — inna odległość  [Esc — koniec]");
    r.click({50, 0});
    EXPECT_EQ(mod(r).stage(), Stage::Side);
    EXPECT_EQ(r.last(), "ODSUŃ: wskaż stronę (podgląd przy kursorze)  [Esc — koniec]");
    // The side preview: the object in the selection colour, its offset as a ghost.
    r.move({50, 30});
    tool::Preview pv = r.preview();
    ASSERT_EQ(pv.ghosts.size(), 2u);
    EXPECT_EQ(pv.ghosts[0].role, tool::Role::Select);
    EXPECT_EQ(pv.ghosts[0].width_px, 2.0);
    EXPECT_EQ(pv.ghosts[1].width_px, 1.5);
    // The cursor chooses only the side: at y 30 it lies above the line, and the ghost lands at y
    // 10, the stored distance.
    EXPECT_NEAR(static_cast<const Line&>(*pv.ghosts[1].ents[0]).p1.y, 10, 1e-9);
    // A distance typed now previews at once; the stage stays.
    r.text("4");
    EXPECT_EQ(mod(r).stage(), Stage::Side);
    // No move comes between, so this preview must combine the new distance with the last cursor
    // position.
    pv = r.preview();
    EXPECT_NEAR(static_cast<const Line&>(*pv.ghosts[1].ents[0]).p1.y, 4, 1e-9);
    r.click({50, 30});
    EXPECT_EQ(r.stack.undo_text(), "Odsuń");
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    // Guards the index below: size() - 2 is unsigned and would wrap with fewer than two messages.
    ASSERT_GE(r.shown.size(), 2u);
    // Success shows two messages, the result and then the prompt for the next object, so the
    // result is the last but one.
    EXPECT_EQ(r.shown[r.shown.size() - 2], "Odsunięto o 4  ·  dalej albo Esc");
    EXPECT_EQ(r.last(), "ODSUŃ o 4 mm: kliknij obiekt  ·  liczba — inna odległość  [Esc — koniec]");
    // Offsetting adds a copy; the source line stays in the drawing.
    EXPECT_TRUE(r.doc.entities.get(l));
    // The next offset of the canvas starts with the last distance.
    ToolRun next;
    next.start(std::make_unique<OffsetTool>(o));
    EXPECT_EQ(next.last(), "ODSUŃ o 4 mm: kliknij obiekt  ·  liczba — inna odległość  [Esc — koniec]");
}

TEST(OffsetTool, AnErrorKeepsWaitingForTheSide) {
    ToolRun r;
    ModOpts o;
    // An inward offset of 20 from radius 10 would leave 10 - 20 = -10, so no circle can result.
    o.offset = 20;
    r.doc.add(make<Circle>(Pt{0, 0}, 10.0));
    r.start(std::make_unique<OffsetTool>(o));
    r.click({10, 0});
    r.click({1, 0});  // inside: the circle would vanish
    // The picked circle is kept after the error, unlike the corner tool, which goes back to its
    // first pick.
    EXPECT_EQ(mod(r).stage(), Stage::Side);
    EXPECT_EQ(r.stack.count(), 0u);
    EXPECT_TRUE(r.last().ends_with("  ·  Kliknij jeszcze raz albo Esc — koniec")) << r.last();
}

TEST(ChamferNumbers, Forms) {
    using P = std::optional<std::pair<double, double>>;
    // One number fills both distances. A comma is a decimal mark, never a separator, so "5,5" is
    // 5.5 twice and "5,5,5" is no number; the pair is split by a semicolon, x, X or ×. Empty parts
    // between separators are skipped ("5;;3" is 5 and 3), but a third number or a negative one
    // refuses the whole text.
    const std::vector<std::pair<std::string, P>> cases = {
        {"5", P{{5, 5}}},           {"5;3", P{{5, 3}}},     {"5x3", P{{5, 3}}},     {"5X3", P{{5, 3}}},
        {"5×3", P{{5, 3}}},         {"5 ; 3", P{{5, 3}}},   {"5,5", P{{5.5, 5.5}}}, {"5.5,3", P{{5.5, 3}}},
        {"2,5;1,5", P{{2.5, 1.5}}}, {"0", P{{0, 0}}},       {"5;;3", P{{5, 3}}},    {"5;3;1", std::nullopt},
        {"-1", std::nullopt},       {"5;-3", std::nullopt}, {"", std::nullopt},     {"a", std::nullopt},
        {"5,5,5", std::nullopt},    {"x", std::nullopt},
    };
    for (const auto& [t, want] : cases) EXPECT_EQ(parse_chamfer(t), want) << t;
}

TEST(CornerTool, TypedText) {
    struct Case {
        modify::CornerMode mode;
        const char* typed;
        std::string shown;
    };
    using M = modify::CornerMode;
    // The defaults show in the rows that only switch to the whole polyline: radius 5 and chamfer
    // 5×5. A pair such as "5;3" is valid for the chamfer and refused for the fillet, and each mode
    // has its own error text.
    const std::vector<Case> cases = {
        {M::Fillet, "0",
         "ZAOKRĄGLIJ R=0: kliknij pierwszą linię / krawędź  ·  liczba — promień  ·  P — cała polilinia  [Esc — "
         "koniec]"},
        {M::Fillet, "R2,5",
         "ZAOKRĄGLIJ R=2,5: kliknij pierwszą linię / krawędź  ·  liczba — promień  ·  P — cała polilinia  [Esc — "
         "koniec]"},
        {M::Fillet, "-1", "Podaj liczbę w mm, np. 5."},
        {M::Fillet, "5;3", "Podaj liczbę w mm, np. 5."},
        {M::Fillet, "p", "ZAOKRĄGLIJ R=5: kliknij polilinię — wszystkie narożniki  ·  P — wyłącz  [Esc — koniec]"},
        {M::Fillet, "Wszystkie",
         "ZAOKRĄGLIJ R=5: kliknij polilinię — wszystkie narożniki  ·  P — wyłącz  [Esc — koniec]"},
        {M::Chamfer, "5;3",
         "FAZUJ 5×3: kliknij pierwszą linię / krawędź  ·  liczba — faza (a;b — różne)  ·  P — cała polilinia  [Esc — "
         "koniec]"},
        {M::Chamfer, "5,5",
         "FAZUJ 5,5×5,5: kliknij pierwszą linię / krawędź  ·  liczba — faza (a;b — różne)  ·  P — cała polilinia  [Esc "
         "— koniec]"},
        {M::Chamfer, "5;3;1", "Podaj fazę, np. 5 albo dwie: 5;3."},
        {M::Chamfer, "PL", "FAZUJ 5×5: kliknij polilinię — wszystkie narożniki  ·  P — wyłącz  [Esc — koniec]"},
    };
    for (const Case& k : cases) {
        ToolRun r;
        ModOpts o;
        r.start(std::make_unique<CornerTool>(k.mode, o));
        r.text(k.typed);
        EXPECT_EQ(r.last(), k.shown) << k.typed;
    }
}

TEST(CornerTool, TwoLinesPickSecondEdit) {
    ToolRun r;
    ModOpts o;
    r.doc.add(line({-10, 0}, {20, 0}));
    r.doc.add(line({0, -10}, {0, 20}));
    r.start(std::make_unique<CornerTool>(modify::CornerMode::Fillet, o));
    // The lines cross at the origin and run past it; both clicks land on the positive arms, 15 mm
    // out, well beyond the radius of 5.
    r.click({15, 0});
    EXPECT_EQ(mod(r).stage(), Stage::Second);
    EXPECT_EQ(r.last(), "ZAOKRĄGLIJ R=5: kliknij drugą linię / sąsiednią krawędź  [Esc — koniec]");
    const tool::Preview pv = r.preview();
    ASSERT_EQ(pv.ghosts.size(), 1u);
    EXPECT_EQ(pv.ghosts[0].role, tool::Role::Select);
    EXPECT_EQ(pv.ghosts[0].width_px, 2.5);
    r.click({0, 15});
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    EXPECT_EQ(r.stack.undo_text(), "Zaokrąglij");
    // Here the result stays as the last message; no new prompt follows it as it does after an
    // offset.
    EXPECT_EQ(r.last(), "Zaokrąglono.  ·  dalej albo Esc");
    EXPECT_TRUE(r.preview().ghosts.empty());
}

// A failed second pick shows the error; the next click is a first pick again.
TEST(CornerTool, AFailedSecondPickStartsOver) {
    ToolRun r;
    ModOpts o;
    r.doc.add(line({0, 0}, {20, 0}));
    r.doc.add(line({0, 5}, {20, 5}));
    r.start(std::make_unique<CornerTool>(modify::CornerMode::Chamfer, o));
    r.click({10, 0});
    r.click({10, 5});
    EXPECT_EQ(r.last(), "Linie są równoległe.  ·  Kliknij jeszcze raz albo Esc — koniec");
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    EXPECT_TRUE(r.preview().ghosts.empty());
    EXPECT_EQ(r.stack.count(), 0u);
}

// P and a click on a rectangle: its four corners in one step; `whole` stays
// on for the next click and is off at the next start.
TEST(CornerTool, WholePolylineInOneStep) {
    ToolRun r;
    ModOpts o;
    const int id = r.doc.add(rectangle());
    r.start(std::make_unique<CornerTool>(modify::CornerMode::Fillet, o));
    r.text("P");
    EXPECT_TRUE(std::get<bool>(r.options().at("whole")));
    r.click({50, 0});
    EXPECT_EQ(r.stack.count(), 1u);
    EXPECT_EQ(r.stack.undo_text(), "Zaokrąglij");
    const auto& pl = static_cast<const Polyline&>(*r.doc.entities.get(id));
    // Each of the four corners gives way to the two ends of its arc, 4 × 2 = 8 vertices, and the
    // polyline keeps its id.
    EXPECT_EQ(pl.vertices.size(), 8u);
    EXPECT_TRUE(std::get<bool>(r.options().at("whole")));
    ToolRun again;
    // Built on the same ModOpts as the first run, so this shows that the switch does not carry
    // over through the shared options.
    again.start(std::make_unique<CornerTool>(modify::CornerMode::Fillet, o));
    EXPECT_FALSE(std::get<bool>(again.options().at("whole")));
}

// P in the second stage drops the first pick.
TEST(CornerTool, WholeSwitchDropsTheFirstPick) {
    ToolRun r;
    ModOpts o;
    r.doc.add(line({-10, 0}, {20, 0}));
    r.start(std::make_unique<CornerTool>(modify::CornerMode::Fillet, o));
    r.click({15, 0});
    r.text("P");
    EXPECT_EQ(mod(r).stage(), Stage::Pick);
    EXPECT_TRUE(r.preview().ghosts.empty());
    // A second P turns the switch off again, and the prompt asks for the first line because the
    // earlier pick is not restored.
    r.text("P");
    EXPECT_EQ(
        r.last(),
        "ZAOKRĄGLIJ R=5: kliknij pierwszą linię / krawędź  ·  liczba — promień  ·  P — cała polilinia  [Esc — koniec]");
}
