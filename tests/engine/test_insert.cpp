// Placing prepared entities: typed entries while inserting, the placement
// rules (turn about the origin, move, layers, colours, the source-id map,
// the number range) and the prompts.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/dimension.h"
#include "core/model/finite_entity.h"
#include "engine/insert.h"

using namespace vm;
using insert::Entry;

// A semicolon separates the coordinates and frees the comma for decimals: "12,5;3" is (12.5, 3),
// while "10,20" without one is (10, 20). Angles are brought into the range from 0 up to but not
// including 360, so -90 becomes 270, 450,5 becomes 90.5 and 360 becomes 0.
TEST(InsertEntry, TypedEntries) {
    struct Case {
        const char* text;
        Entry::Kind kind;
        // The defaults let a row for End or Turn stop after its kind.
        double angle = 0;
        Pt p{};
        const char* msg = "";
    } cases[] = {
        {"", Entry::Kind::End},
        {"   ", Entry::Kind::End},
        {"r", Entry::Kind::Turn},
        {"O", Entry::Kind::Turn},
        {" o b ", Entry::Kind::Turn},
        {"<30", Entry::Kind::Angle, 30},
        {"<-90", Entry::Kind::Angle, 270},
        {"< 450,5", Entry::Kind::Angle, 90.5},
        {"<360", Entry::Kind::Angle, 0},
        {"<abc", Entry::Kind::Refused, 0, {}, "Podaj kąt, np. <30"},
        {"<", Entry::Kind::Refused, 0, {}, "Podaj kąt, np. <30"},
        {"200;100", Entry::Kind::Point, 0, {200, 100}},
        {"12,5;3", Entry::Kind::Point, 0, {12.5, 3}},
        {"10,20", Entry::Kind::Point, 0, {10, 20}},
        // Blanks are removed first: "10 20" is the number 1020, no point.
        {"10 20", Entry::Kind::Refused, 0, {}, "Podaj punkt jako x,y — albo R (obróć), <kąt, Esc."},
        {"L", Entry::Kind::Refused, 0, {}, "Podaj punkt jako x,y — albo R (obróć), <kąt, Esc."},  // no command names
        {"1e999;0", Entry::Kind::Refused, 0, {}, "Podaj punkt jako x,y — albo R (obróć), <kąt, Esc."},
    };
    // Only the field that belongs to the expected kind is compared; the other fields of the entry
    // are left unchecked.
    for (const Case& c : cases) {
        const Entry e = insert::read_entry(c.text);
        EXPECT_EQ(e.kind, c.kind) << c.text;
        if (c.kind == Entry::Kind::Angle) {
            EXPECT_DOUBLE_EQ(e.angle, c.angle) << c.text;
        } else if (c.kind == Entry::Kind::Point) {
            EXPECT_EQ(e.p, c.p) << c.text;
        } else if (c.kind == Entry::Kind::Refused) {
            EXPECT_EQ(e.msg, c.msg) << c.text;
        }
    }
    // A quarter turn is added and wrapped at 360, so 270 gives 0 and 315 gives 45, which keeps an
    // odd starting angle.
    EXPECT_EQ(insert::turned(0), 90);
    EXPECT_EQ(insert::turned(270), 0);
    EXPECT_EQ(insert::turned(315), 45);
}

TEST(InsertPlace, TurnsAboutTheOriginMovesAndTakesTheTargetAttributes) {
    auto line = make<Line>(Pt{0, 0}, Pt{10, 0});
    line->layer = "A";
    line->color = 1;
    auto dim = make<Dimension>(DimKind::Aligned);
    dim->p1 = {0, 0};
    dim->p2 = {10, 0};
    dim->loc = {5, -5};
    dim->layer = "A";
    dim->color = 3;
    insert::Style st;
    st.layer = "CEL";
    st.dim_layer = "WYM";
    st.color = 5;
    st.linetype = "DASHED";
    // The id list is shorter than the entity list: the line takes source id 7, while the dimension
    // has no entry and falls back on its own id.
    const auto placed = insert::place({line, dim}, {7}, 90, {5, 5}, st);
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->ents.size(), 2u);
    const auto& l = static_cast<const Line&>(*placed->ents[0]);
    // The turn comes before the move: (10, 0) turned by 90° is (0, 10), and moved by (5, 5) it is
    // (5, 15). Moving first would swing the offset round the origin as well.
    EXPECT_NEAR(l.p1.x, 5, 1e-12);
    EXPECT_NEAR(l.p1.y, 5, 1e-12);
    EXPECT_NEAR(l.p2.x, 5, 1e-12);
    EXPECT_NEAR(l.p2.y, 15, 1e-12);
    EXPECT_EQ(l.layer, "CEL");
    EXPECT_EQ(l.color, colors::Color(5));
    EXPECT_EQ(l.linetype, std::optional<std::string>("DASHED"));
    EXPECT_EQ(placed->ents[1]->layer, "WYM");  // a dimension keeps its colour and linetype
    EXPECT_EQ(placed->ents[1]->color, colors::Color(3));
    // The source ids: the list's own, then the entity's id (-1: not mapped).
    ASSERT_EQ(placed->remap.size(), 1u);
    // The map leads from the source id to the placed copy, not to the entity that was passed in.
    EXPECT_EQ(placed->remap.at(7), placed->ents[0]);
    EXPECT_EQ(line->layer, "A");  // the local entities are never changed
    // With keep set, the entity's own layer and colour win, although the style still names CEL and
    // colour 5.
    st.keep = true;
    const auto kept = insert::place({line}, {}, 0, {0, 0}, st);
    EXPECT_EQ(kept->ents[0]->layer, "A");
    EXPECT_EQ(kept->ents[0]->color, colors::Color(1));
}

TEST(InsertPlace, APlacementBeyondTheDrawingsRangePlacesNothing) {
    const auto line = make<Line>(Pt{0, 0}, Pt{10, 0});
    // 1e308 is still a finite double, so it is the drawing's range that refuses it, not an
    // overflow.
    EXPECT_FALSE(insert::place({line}, {}, 0, {1e308, 0}, {}));
    // The line is 10 long. Placed at the limit less 5, it starts inside the range and ends 5
    // beyond it, and the whole placement is refused; at the limit less 10 its end lands on the
    // limit, which is still allowed.
    EXPECT_FALSE(insert::place({line}, {}, 0, {MAX_DRAWING_MM - 5, 0}, {})) << "its end beyond";
    EXPECT_TRUE(insert::place({line}, {}, 0, {MAX_DRAWING_MM - 10, 0}, {}));
}

TEST(InsertPrompt, PasteAndRepeatedWithTheRotation) {
    // The last argument chooses the paste wording, which shows the count but not the name. A
    // rotation of 0 is left out.
    EXPECT_EQ(insert::prompt(2, "ze schowka", 0, true),
              "WKLEJ (2 obj.): kliknij, gdzie wstawić — kursor trzyma lewy dolny róg (albo punkt bazowy z "
              "Ctrl+Shift+C); x;y — współrzędne  ·  R — obróć o 90°  ·  Esc — anuluj");
    // The insert wording shows the name and the rotation but not the count of 3.
    EXPECT_EQ(insert::prompt(3, "Kołnierz", 270, false),
              "WSTAW Kołnierz  (obrót 270°): wskaż punkt wstawienia (lub x,y)  ·  R — obróć o 90°  ·  liczba z „<” "
              "(np. <30) — kąt  ·  Esc — koniec");
    // Only the start is compared, enough to show that the angle is written with a decimal comma.
    EXPECT_EQ(insert::prompt(1, "x", 22.5, false).rfind("WSTAW x  (obrót 22,5°): ", 0), 0u);
}
