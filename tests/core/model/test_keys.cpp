// The tables of the model's kinds (core/model/keys.h): each holds every value and
// every stored key once, and to_key, from_key and label_of answer from it.
#include <gtest/gtest.h>

#include <string>

#include "core/edit/resize.h"
#include "core/model/dimstyle.h"
#include "core/model/entities.h"
#include "core/model/sheets.h"

using namespace vm;

namespace {

template <class E>
void check_table(const char* name) {
    SCOPED_TRACE(name);
    const auto& t = key_table(E{});
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The values are the enumerators 0 .. size - 1, each once.
        EXPECT_EQ(static_cast<std::size_t>(t[i].value), i);
        for (std::size_t j = i + 1; j < t.size(); ++j) EXPECT_NE(t[i].key, t[j].key) << i << " " << j;
        EXPECT_EQ(to_key(t[i].value), t[i].key);
        EXPECT_EQ(from_key<E>(t[i].key), t[i].value);
        EXPECT_EQ(label_of(t[i].value), t[i].label);
    }
}

}  // namespace

TEST(Keys, EveryTableHoldsEachValueAndKeyOnce) {
    check_table<DimKind>("DimKind");
    check_table<TolKind>("TolKind");
    check_table<LeaderMark>("LeaderMark");
    check_table<ArrowKind>("ArrowKind");
    check_table<TextPos>("TextPos");
    check_table<HAlign>("HAlign");
    check_table<VAlign>("VAlign");
    check_table<LaserMode>("LaserMode");
    check_table<BridgeDir>("BridgeDir");
    check_table<sheets::Orientation>("Orientation");
    check_table<resize::ResizeMode>("ResizeMode");
}

TEST(Keys, StoredKeysAreTheTextsAndNumbersOfFiles) {
    EXPECT_EQ(to_key(DimKind::Diameter), "diameter");
    EXPECT_EQ(to_key(TolKind::None), "");
    EXPECT_EQ(to_key(LeaderMark::Arrow), "arrow");
    EXPECT_EQ(to_key(ArrowKind::ClosedBlank), "closed_blank");
    EXPECT_EQ(to_key(TextPos::Below), "below");
    EXPECT_EQ(to_key(HAlign::Right), 2);
    EXPECT_EQ(to_key(VAlign::Top), 3);
    EXPECT_EQ(to_key(LaserMode::Outline), "outline");
    EXPECT_EQ(to_key(BridgeDir::Horizontal), "h");
    EXPECT_EQ(to_key(sheets::Orientation::Portrait), "P");
    EXPECT_EQ(to_key(resize::ResizeMode::Scale), "skaluj");
    EXPECT_EQ(label_of(BridgeDir::Vertical), "Pion");
    EXPECT_EQ(label_of(LaserMode::Stencil), "Napis wycinany w blasze (mostki)");
    EXPECT_EQ(label_of(HAlign::Center), "");
    // Keys are exact: no other case, no blanks, no numbers out of range.
    EXPECT_EQ(from_key<DimKind>("Linear"), std::nullopt);
    EXPECT_EQ(from_key<LaserMode>(" stencil"), std::nullopt);
    EXPECT_EQ(from_key<HAlign>(3), std::nullopt);
    EXPECT_EQ(from_key<VAlign>(-1), std::nullopt);
    EXPECT_EQ(from_key<sheets::Orientation>("l"), std::nullopt);
}
