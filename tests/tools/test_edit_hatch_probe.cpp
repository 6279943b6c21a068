// vmprobe edit hatch: a point inside a rectangle holding a circle gives a
// hatch of two loops through the undo stack; undo gives the input back.
#include <gtest/gtest.h>

#include "support/edit_probe.h"

using nlohmann::json;

TEST(EditHatchProbe, PointInARectangleWithACircleHatchesTwoLoops) {
    const std::string in = vm::test::edit_drawing(
        "hatch_rect_circle",
        R"({"cls":"Polyline","st":{"vertices":[[0,0,0],[100,0,0],[100,50,0],[0,50,0]],"closed":true}},)"
        R"({"cls":"Circle","st":{"center":{"__t":[50,25]},"radius":10}})");
    const std::string out = vm::test::edit_folder() + "/hatch_rect_circle_out.json";
    const json j = vm::test::edit_undone("hatch", in, out, "point 10 10");
    const std::string msg = j["msg"];
    EXPECT_EQ(msg.rfind("Zakreskowano (ANSI31, skala ", 0), 0u) << msg;
    EXPECT_TRUE(msg.ends_with(", otwory / wyspy: 1")) << msg;
    EXPECT_EQ(j["steps"], json({"Kreskowanie"}));
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["st"]["loops"].size(), 2u);
    const json s = vm::test::edit_undone("hatch", in, out, "ids SOLID - - 1 2");
    EXPECT_EQ(s["steps"], json({"Wypełnienie"}));
    EXPECT_EQ(s["msg"].get<std::string>().rfind("Wypełniono: pole ", 0), 0u);
}
