// The rules of everything a drawing takes in from outside (a file read, a
// paste): texts cut at the start of a character, vertices counted by what
// each kind brings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/model/dimension.h"
#include "core/model/hatch.h"
#include "core/model/intake.h"

using namespace vm;

TEST(Intake, TextsAreCutAtTheStartOfACharacter) {
    EXPECT_EQ(intake::cut("krótki"), "krótki");
    const std::string exact(intake::MAX_TEXT_BYTES, 'a');
    EXPECT_EQ(intake::cut(exact).size(), exact.size());
    // A two-byte letter across the limit goes whole; a four-byte one too.
    for (const std::string letter : {"ż", "😀"}) {
        const std::string t = std::string(intake::MAX_TEXT_BYTES - 1, 'a') + letter + "b";
        EXPECT_EQ(intake::cut(t), std::string(intake::MAX_TEXT_BYTES - 1, 'a')) << letter;
    }

    auto text = make<Text>();
    text->text = std::string(intake::MAX_TEXT_BYTES + 10, 'x');
    const std::uint64_t before = text->revision();
    EXPECT_TRUE(intake::cut_texts(*text));
    EXPECT_EQ(text->text.size(), intake::MAX_TEXT_BYTES);
    EXPECT_NE(text->revision(), before);
    EXPECT_FALSE(intake::cut_texts(*text));
    auto line = make<Line>(Pt{0, 0}, Pt{1, 1});
    EXPECT_FALSE(intake::cut_texts(*line));
}

TEST(Intake, VerticesByWhatEachKindBrings) {
    auto pl = make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {1, 0, 0.5}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}}, false);
    EXPECT_EQ(intake::vertices_of(*pl), 5u);
    auto h = make<Hatch>(Paths{{{0, 0}, {1, 0}, {1, 1}}, {{2, 2}, {3, 2}, {3, 3}, {2, 3}}});
    EXPECT_EQ(intake::vertices_of(*h), 7u);
    EXPECT_EQ(intake::vertices_of(*make<Line>(Pt{0, 0}, Pt{1, 1})), 2u);
    EXPECT_EQ(intake::vertices_of(*make<Circle>(Pt{0, 0}, 1.0)), 1u);
    EXPECT_EQ(intake::vertices_of(*make<Text>()), 1u);
    EXPECT_EQ(intake::vertices_of(*make<Dimension>()), 4u);
}
