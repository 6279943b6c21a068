// vmprobe edit resize: "wydluz" ×2 of a plate with R5 corners and a Ø10
// hole keeps every fillet R5 and the hole Ø10; the bar's undo texts; info;
// undo gives the input back.
#include <gtest/gtest.h>

#include <cmath>

#include "support/edit_probe.h"

using nlohmann::json;

namespace {
// A 100 × 50 plate with R5 corners and a Ø10 hole is resized, scaled and moved, and the geometry
// read back shows what keeps its shape. The plate is entity 1 and the hole entity 2. Odd vertices
// start the corner arcs; their bulge, tan(90° / 4) = 0.41421, stands for a quarter circle.
const std::string PLATE =
    R"({"cls":"Polyline","st":{"vertices":[[5,0,0],[95,0,0.41421356237309503],[100,5,0],)"
    R"([100,45,0.41421356237309503],[95,50,0],[5,50,0.41421356237309503],[0,45,0],[0,5,0.41421356237309503]],)"
    R"("closed":true}},{"cls":"Circle","st":{"center":{"__t":[50,25]},"radius":5}})";
}

TEST(EditResizeProbe, StretchKeepsFilletsAndTheHole) {
    const std::string in = vm::test::edit_drawing("resize_plate", PLATE);
    const std::string out = vm::test::edit_folder() + "/resize_plate_out.json";
    const json j = vm::test::edit_undone("resize", in, out, "resize 0 0 2 1 wydluz");
    EXPECT_EQ(j["msg"], "Wydłużono X ×2, Y ×1 — otwory bez zmian, przesunięte");
    EXPECT_EQ(j["steps"], json({"Rozmiar"}));
    EXPECT_EQ(j["changed"], json({1, 2}));
    const json back = vm::test::probe_json("clip " + out + " --at-source");
    const json& v = back["entities"][0]["st"]["vertices"];
    ASSERT_EQ(v.size(), 8u);
    // The modulo closes the contour, as the arc from vertex 7 ends at vertex 0. An unchanged bulge
    // with chord 5√2 proves the radius is still 5; plain scaling by 2 in X would lengthen the
    // chord.
    for (std::size_t i = 1; i < 8; i += 2) {
        const json& a = v[i];
        const json& b = v[(i + 1) % 8];
        const double chord = std::hypot(b[0].get<double>() - a[0].get<double>(), b[1].get<double>() - a[1].get<double>());
        EXPECT_NEAR(chord, 5 * std::sqrt(2.0), 1e-9);  // a quarter circle of R5
        EXPECT_NEAR(a[2].get<double>(), 0.41421356237309503, 1e-15);
    }
    EXPECT_EQ(back["entities"][1]["st"]["radius"], 5.0);
    // The hole's centre follows the stretch from x = 50 to x = 100 while its radius stays.
    EXPECT_EQ(back["entities"][1]["st"]["center"]["__t"], json({100.0, 25.0}));

    const json s = vm::test::edit_undone("resize", in, out, "resize 0 0 2 1 skaluj");
    EXPECT_EQ(s["steps"], json({"Skala"}));
    // A circle scaled by 2 in X and 1 in Y is no longer a circle, so the entity is removed and not
    // changed in place.
    EXPECT_EQ(s["removed"], json({2}));
    const json m = vm::test::edit_undone("resize", in, out, "move 10 0 1 2");
    EXPECT_EQ(m["msg"], "Przesunięto o (10; 0)");
    // The shift has no Y part, and the undo step is named after X alone.
    EXPECT_EQ(m["steps"], json({"Pozycja X"}));
    const json info = vm::test::probe_json("edit resize " + in + " " + out + " info LD 2");
    EXPECT_EQ(info["info"]["holes"], true);
    EXPECT_EQ(info["info"]["diam"], 10.0);
    // For a hole, x is its centre at 50 and not its left edge at 45.
    EXPECT_EQ(info["info"]["x"], 50.0);
}
