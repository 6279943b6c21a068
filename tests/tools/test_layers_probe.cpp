// The layers page end to end through `vmprobe window`: the rows of a
// drawing, the tick box clicked off (no undo step, and undo does not bring
// the objects back), the layer menu opened by a right click with its colour
// submenu, the colour chosen, undone, and the page rebuilt on the next turn;
// the counts following an offset, a deletion, its undo and a layer change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Two lines on layer A and one on layer B, as clipboard JSON.
std::string drawing() {
    const fs::path p = fs::path(vm::test::binary_dir()) / "test_ui_probe" / "layers_page.json";
    fs::create_directories(p.parent_path());
    const auto line = [](const std::string& layer, double y) {
        return R"({"cls":"Line","st":{"layer":")" + layer + R"(","p1":{"__t":[0.0,)" + json(y).dump() +
               R"(]},"p2":{"__t":[50.0,)" + json(y).dump() + "]}}}";
    };
    std::ofstream(p) << R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)" << line("A", 0) << ","
                     << line("A", 10) << "," << line("B", 20) << "]}";
    return p.string();
}

json rows(const json& rec) { return rec["dump"]["controls"][0]["items"]; }

TEST(LayersProbe, TicksMenusUndoAndTheNextTurnRebuild) {
    const auto r = vm::test::ui_records("window", "none",
                                        "dump layers\n"  // 1: a new drawing
                                        "cmd LA\n");
    ASSERT_EQ(r.size(), 3u);
    const json first = rows(r[1]);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]["text"], "0   (0)   ◀ rysowanie");
    EXPECT_EQ(first[0]["bold"], true);
    EXPECT_EQ(first[0]["tick"], true);
    EXPECT_EQ(first[0]["tip"], "Bieżąca warstwa — na nią trafiają nowe obiekty");
    EXPECT_EQ(r[1]["dump"]["swatches"], json::parse(R"(["#FFFFFF"])"));
    EXPECT_EQ(r[2]["panel"]["key"], "layers");

    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "layers_page.png";
    fs::create_directories(png.parent_path());
    const std::string until_png =
        "ui choose panel layers\n"                                             // 1
        "dump layers\n"                                                        // 2
        "ui check \"layers/#layers_list[2,1]\" off\n"                          // 3: A hidden
        "run undo\n"                                                           // 4: nothing to undo
        "dump layers\n"                                                        // 5
        "ui item layers \"B   (1)\" right\n"                                   // 6: the menu's loop
        "dump menu\n"                                                          // 7
        "ui choose menu \"Kolor warstwy „B” — teraz: Biały / czarny  (7)\"\n"  // 8
        "dump menu\n"                                                          // 9
        "ui choose menu \"Czerwony  (1)\"\n"                                   // 10
        "dump layers\n";                                                       // 11, then 12 the picture
    const std::string after_png =
        "run undo\n"                           // 13
        "dump layers\n"                        // 14: rebuilt since
        "ui item layers \"A   (2)\" double\n"  // 15
        "dump layers\n";                       // 16
    const auto d = vm::test::ui_records("window", drawing(), until_png + "png " + png.string() + "\n" + after_png);
    ASSERT_EQ(d.size(), 17u);
    const json rs = rows(d[2]);
    ASSERT_EQ(rs.size(), 3u);
    EXPECT_EQ(rs[0]["text"], "0   (0)   ◀ rysowanie");
    EXPECT_EQ(rs[1]["text"], "A   (2)");
    EXPECT_EQ(rs[1]["tip"], "Dwuklik — ustaw jako warstwę dla nowych obiektów · PPM — kolor warstwy");
    EXPECT_EQ(rs[2]["text"], "B   (1)");
    EXPECT_EQ(d[3]["undo"]["count"], 0);
    EXPECT_EQ(rows(d[5])[1]["tick"], false);  // undo did not show it again
    EXPECT_EQ(d[7]["dump"]["entries"][0]["text"], "Ustaw jako warstwę dla nowych obiektów");
    EXPECT_EQ(d[7]["dump"]["entries"][2]["text"], "Typ linii warstwy „B” — teraz: Ciągła");
    EXPECT_EQ(d[9]["dump"]["entries"][0]["checked"], true);
    EXPECT_EQ(d[9]["dump"]["entries"][1]["text"], "Czerwony  (1)");
    EXPECT_EQ(d[10]["undo"]["text"], "Kolor warstwy B");
    EXPECT_EQ(d[10]["undo"]["count"], 1);
    EXPECT_EQ(d[10]["prompt"], "Warstwa „B”: Czerwony. Obiekty z kolorem DuWarstwy zmieniły kolor.");
    EXPECT_EQ(d[11]["dump"]["swatches"], json::parse(R"(["#FFFFFF","#FFFFFF","#FF0000"])"));
    EXPECT_EQ(d[14]["undo"]["index"], 0);
    EXPECT_EQ(d[14]["dump"]["swatches"][2], "#FFFFFF");
    EXPECT_EQ(d[15]["prompt"], "Warstwa dla nowych obiektów: A");
    EXPECT_EQ(rows(d[16])[1]["text"], "A   (2)   ◀ rysowanie");
    EXPECT_EQ(rows(d[16])[1]["bold"], true);
}

TEST(LayersProbe, TheCountsFollowEveryChangeOfTheDrawing) {
    // They used to wait for the next rebuild of the page: after an offset
    // the page still said "A   (2)" while the drawing held three lines there.
    const auto d = vm::test::ui_records("window", drawing(),
                                        "cmd ODSUŃ\n"                  // 1
                                        "cmd 5\n"                      // 2
                                        "click 25,0\n"                 // 3: the first line of A
                                        "click 25,-3\n"                // 4: offset below it
                                        "key Esc\n"                    // 5
                                        "dump layers\n"                // 6
                                        "select 3\n"                   // 7: the line of B
                                        "key Delete\n"                 // 8
                                        "dump layers\n"                // 9
                                        "action a_undo\n"              // 10
                                        "dump layers\n"                // 11
                                        "select 1\n"                   // 12
                                        "ui choose props/Warstwa B\n"  // 13: moved from A to B
                                        "dump layers\n");              // 14
    ASSERT_EQ(d.size(), 15u);
    EXPECT_EQ(d[4]["undo"]["text"], "Odsuń");
    const auto texts = [&](std::size_t i) {
        std::vector<std::string> out;
        for (const json& row : rows(d[i])) out.push_back(row["text"]);
        return out;
    };
    using Rows = std::vector<std::string>;
    EXPECT_EQ(texts(6), (Rows{"0   (0)   ◀ rysowanie", "A   (3)", "B   (1)"}));
    EXPECT_EQ(texts(9), (Rows{"0   (0)   ◀ rysowanie", "A   (3)", "B   (0)"}));
    EXPECT_EQ(texts(11), (Rows{"0   (0)   ◀ rysowanie", "A   (3)", "B   (1)"}));
    EXPECT_EQ(d[13]["undo"]["text"], "Warstwa → B");
    EXPECT_EQ(texts(14), (Rows{"0   (0)   ◀ rysowanie", "A   (2)", "B   (2)"}));
}

}  // namespace
