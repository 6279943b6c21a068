// vmprobe edit layout and vmprobe pages: a layout written to DXF, laid out
// again from the reopened file, and the page list read back from the layer
// names alone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/clip_json.h"
#include "support/paths.h"
#include "support/probe_json.h"

using nlohmann::json;

namespace {

using namespace vm::test::clip;

TEST(LayoutProbe, SecondLayoutKeepsTheEntityCountAndPagesComeFromLayerNames) {
    json ents = json::array();
    for (double y : {0.0, 100.0}) {
        rect(ents, 0, y, 1242, y + 40);
        for (int i = 0; i < 5; ++i) ents.push_back(circle(100.0 + 200.0 * i, y + 20, 3.2));
    }
    rect(ents, 0, 200, 300, 400);
    const std::string dir = vm::test::binary_dir() + "/";
    write("layout_asm.json", ents);
    const json first = vm::test::probe_json("edit layout " + dir + "layout_asm.json " + dir + "layout_1.dxf --no-fonts");
    const json second = vm::test::probe_json("edit layout " + dir + "layout_1.dxf " + dir + "layout_2.dxf --no-fonts");
    EXPECT_GT(first["entities"].get<int>(), 25);
    EXPECT_EQ(second["entities"], first["entities"]);
    EXPECT_EQ(second["removed"].size(), second["added"].size());

    const json pages = vm::test::probe_json("pages " + dir + "layout_2.dxf --nr RYS-7 --no-fonts");
    ASSERT_EQ(pages["count"], 3);
    EXPECT_EQ(pages["pages"][0]["title"], "Złożenie");
    EXPECT_EQ(pages["pages"][0]["ids"].size(), 22u);
    EXPECT_EQ(pages["pages"][0]["bom"][1], json({2, "Profil 1242×40", 2}));
    EXPECT_EQ(pages["pages"][2]["key"], "D02 Profil 1242x40 - 2szt");
    EXPECT_EQ(pages["pages"][2]["title"], "Poz. 2  Profil 1242×40");
    EXPECT_EQ(pages["pages"][2]["fields"]["nr"], "RYS-7-02");
    EXPECT_EQ(pages["pages"][2]["fields"]["ilosc"], "2 szt.");
    EXPECT_FALSE(pages["pages"][2]["scale"].is_null());

    const json plain = vm::test::probe_json("pages " + dir + "layout_asm.json --no-fonts");
    ASSERT_EQ(plain["count"], 1);
    EXPECT_EQ(plain["pages"][0]["key"], "ALL");
    EXPECT_EQ(plain["pages"][0]["title"], "Cały rysunek");
}

}  // namespace
