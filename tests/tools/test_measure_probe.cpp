// vmprobe measure and vmprobe parts: the measurement map and the recognised
// positions of clipboard drawings.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <string>

#include <nlohmann/json.hpp>

#include "support/clip_json.h"
#include "support/paths.h"
#include "support/probe_json.h"
#include "support/process.h"

using nlohmann::json;

namespace {

using namespace vm::test::clip;

constexpr double PI = std::numbers::pi;


json measure(const std::string& args) { return vm::test::probe_json("measure " + args + " --no-fonts"); }
json parts(const std::string& args) { return vm::test::probe_json("parts " + args + " --no-fonts"); }

TEST(MeasureProbe, RectangleWithAHoleInKeyOrder) {
    json ents = json::array();
    rect(ents, 0, 0, 100, 50);
    ents.push_back(circle(30, 20, 10));
    const json m = measure(write("measure_rect_hole.json", ents));
    const vm::test::Ran raw =
        vm::test::run(vm::test::probe() + " measure " + write("measure_rect_hole.json", ents) + " --no-fonts");
    const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(raw.out);
    std::vector<std::string> keys;
    for (const auto& [k, v] : ordered.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"n", "n_geo", "length", "bbox", "center", "contours", "parts", "holes",
                                              "open_ents", "open_chains", "net_area", "outer_len", "inner_len",
                                              "hole_groups", "pierces", "centroid", "hole_text"}));
    EXPECT_NEAR(m["net_area"].get<double>(), 5000 - 100 * PI, 1e-6);
    EXPECT_NEAR(m["outer_len"].get<double>(), 300, 1e-9);
    EXPECT_NEAR(m["inner_len"].get<double>(), 20 * PI, 1e-9);
    EXPECT_EQ(m["hole_groups"], json::parse(R"([["Ø20", 1]])"));
    EXPECT_EQ(m["pierces"], 2);
    EXPECT_EQ(m["parts"], 1);
    EXPECT_EQ(m["holes"], 1);
    EXPECT_EQ(m["bbox"], json({0.0, 0.0, 100.0, 50.0}));

    // Only the circle: no part, one contour that is a part of its own.
    const json c = measure(write("measure_rect_hole.json", ents) + " --ids 5");
    EXPECT_EQ(c["n"], 1);
    EXPECT_NEAR(c["net_area"].get<double>(), 100 * PI, 1e-9);
}

TEST(MeasureProbe, HoleLineAndTheRowsOfOneEntity) {
    json ents = json::array();
    rect(ents, 0, 0, 100, 50);
    for (double x : {20.0, 40.0, 60.0, 80.0}) ents.push_back(circle(x, 25, 5));  // ids 5-8
    ents.push_back(line(10, 10, 13, 14));                                        // 9
    const std::string file = write("measure_rows.json", ents);
    const json m = measure(file + " --rows 5");
    EXPECT_EQ(m["hole_text"], "4 × Ø10");
    EXPECT_EQ(m["rows"], json::parse(R"([["Obwód", "31,42 mm"], ["Pole", "78,54 mm²"]])")) << m.dump();
    EXPECT_EQ(measure(file + " --rows 9")["rows"],
              json::parse(R"([["ΔX", "3"], ["ΔY", "4"], ["Środek", "11,5; 12"]])"));
    // Not one entity of the drawing: a usage error.
    for (const char* bad : {"99", "5,6"})
        EXPECT_EQ(
            vm::test::run(vm::test::probe() + " measure " + file + " --no-fonts --rows " + bad + " 2>/dev/null").code,
            1)
            << bad;
}

TEST(MeasureProbe, RoundedCornersAreExact) {
    const double b = std::tan(PI / 8);
    json ents = json::array(
        {poly({{5, 0, 0}, {55, 0, b}, {60, 5, 0}, {60, 25, b}, {55, 30, 0}, {5, 30, b}, {0, 25, 0}, {0, 5, b}}, true)});
    const json m = measure(write("measure_rounded.json", ents));
    EXPECT_NEAR(m["net_area"].get<double>(), 1800 - (4 - PI) * 25, 1e-6);
    EXPECT_NEAR(m["outer_len"].get<double>(), 2 * (50 + 20) + 10 * PI, 1e-6);
}

TEST(MeasureProbe, TooManyAndWarnings) {
    json ents = json::array();
    for (int i = 0; i < 1501; ++i) ents.push_back(line(i * 2.0, 0, i * 2.0 + 1, 0));
    const json m = measure(write("measure_many.json", ents) + " --warnings");
    EXPECT_EQ(m["skipped"], "zbyt wiele obiektów (1501 > 1500)");
    EXPECT_FALSE(m.contains("contours"));
    EXPECT_EQ(m["warnings"], json::array());

    json dup = json::array({line(0, 0, 10, 0), line(10, 0, 0, 0)});
    const json w = measure(write("measure_dup.json", dup) + " --warnings");
    EXPECT_EQ(w["warnings"], json::array({"duplikaty: 1 (polecenie DUP)"})) << w.dump();
}

TEST(MeasureProbe, BadIdsAreAUsageError) {
    json ents = json::array({line(0, 0, 1, 0)});
    const vm::test::Ran r =
        vm::test::run(vm::test::probe() + " measure " + write("measure_bad.json", ents) + " --ids 1,x --no-fonts");
    EXPECT_EQ(r.code, 1);
}

TEST(PartsProbe, PositionsNumberedBySizeWithNames) {
    json ents = json::array();
    rect(ents, 0, 0, 100, 50);     // ids 1-4: drawn first, still position 2
    rect(ents, 500, 0, 800, 200);  // 5-8
    ents.push_back(poly({{0, 300, 0}, {300, 300, 0}, {300, 310, 0}, {0, 310, 0}}, true));  // 9
    rect(ents, 1000, 0, 1060, 40);                                                         // 10-13
    rect(ents, 1003, 3, 1057, 37);                                                         // 14-17
    rect(ents, 2000, 0, 2100, 80);                                                         // 18-21
    rect(ents, 2005, 5, 2095, 75);                                                         // 22-25
    ents.push_back(line(2000, 0, 2005, 5));                                                // 26
    rect(ents, 3000, 0, 3100, 50);                                                         // 27-30: a second 100 × 50
    const json p = parts(write("parts_positions.json", ents));
    ASSERT_EQ(p["count"], 5) << p.dump();
    const json& pos = p["positions"];
    EXPECT_EQ(pos[0]["number"], 1);
    EXPECT_EQ(pos[0]["name"], "Płyta 300×200");
    EXPECT_EQ(pos[0]["ids"], json({5, 6, 7, 8}));
    std::map<std::string, json> by_name;
    for (const json& g : pos) by_name[g["name"]] = g;
    ASSERT_TRUE(by_name.count("Blacha 100×50"));
    EXPECT_EQ(by_name["Blacha 100×50"]["qty"], 2);
    EXPECT_EQ(by_name["Blacha 100×50"]["ids"], json({1, 2, 3, 4, 27, 28, 29, 30}));
    EXPECT_EQ(by_name["Płaskownik 300×10"]["ids"], json({9}));
    EXPECT_EQ(by_name["Profil 60×40×3"]["ids"], json({10, 11, 12, 13, 14, 15, 16, 17}));
    ASSERT_TRUE(by_name.count("Ramka 100×80 (profil 5)")) << p.dump();
    for (const json& g : pos) {
        ASSERT_EQ(g["parts"].size(), g["qty"].get<std::size_t>());
        for (const json& part : g["parts"]) EXPECT_TRUE(part["anchor"].is_array());
    }
    EXPECT_EQ(pos[0]["parts"][0]["anchor"].size(), 2u);
}

TEST(PartsProbe, EachPartsOutlineSubContoursHolesExtrasAndVoids) {
    json ents = json::array();
    rect(ents, 0, 0, 200, 100);              // 1-4: the outline
    ents.push_back(circle(10, 50, 10));      // 5: touches the edge from inside
    ents.push_back(circle(100, 50, 10));     // 6: a hole
    ents.push_back(line(150, 20, 180, 20));  // 7: a loose line on the part
    rect(ents, 300, 0, 400, 100);            // 8-11: a frame ...
    rect(ents, 310, 10, 390, 90);            // 12-15
    ents.push_back(line(300, 0, 310, 10));   // 16: ... joined into one outline
    const json p = parts(write("parts_pieces.json", ents));
    ASSERT_EQ(p["count"], 2) << p.dump();
    std::map<std::string, json> by_name;
    for (const json& g : p["positions"]) by_name[g["name"]] = g["parts"][0];
    const json& plate = by_name["Blacha 200×100"];
    EXPECT_EQ(plate["body"], json({1, 2, 3, 4})) << p.dump();
    EXPECT_EQ(plate["subs"], json::parse("[[5]]"));
    EXPECT_EQ(plate["holes"], json::parse(R"([{"kind": "circle", "ents": [6]}])"));
    EXPECT_EQ(plate["extra"], json({7}));
    EXPECT_EQ(plate["voids"], json::array());
    ASSERT_EQ(by_name.size(), 2u) << p.dump();
    const json& frame =
        by_name.rbegin()->first == "Blacha 200×100" ? by_name.begin()->second : by_name.rbegin()->second;
    EXPECT_EQ(frame["voids"], json::parse("[[310.0, 10.0, 390.0, 90.0]]")) << p.dump();
    EXPECT_EQ(frame["holes"], json::array());
}

}  // namespace
