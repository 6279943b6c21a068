// vmprobe autodim: automatic dimensions of clipboard drawings, and a check
// over their label boxes: no two labels overlap and none crosses the part.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/geom/geosx.h"
#include "support/clip_json.h"
#include "support/paths.h"
#include "support/probe_json.h"

using nlohmann::json;

namespace {

using namespace vm::test::clip;

// An obround w wide along x and h high (h < w) as one closed polyline.
json obround(double cx, double cy, double w, double h) {
    const double r = h / 2, dx = w / 2 - r;
    return poly({{cx - dx, cy - r, 0}, {cx + dx, cy - r, 1}, {cx + dx, cy + r, 0}, {cx - dx, cy + r, 1}}, true);
}

json autodim(const std::string& file, const std::string& extra = "") {
    return vm::test::probe_json("autodim " + file + " --no-fonts " + extra);
}

vm::Path path_of(const json& a) {
    vm::Path p;
    for (const json& q : a) p.push_back({q[0].get<double>(), q[1].get<double>()});
    return p;
}

// Pairs of overlapping labels and labels crossing a part line.
std::pair<int, int> collisions(const json& r) {
    std::vector<vm::geosx::Geom> labels, lines;
    for (const json& d : r["dims"])
        for (const json& l : d["labels"]) labels.push_back(vm::geosx::polygon(path_of(l)));
    for (const json& l : r["part_lines"])
        if (l.size() >= 2) lines.push_back(vm::geosx::linestring(path_of(l)));
    auto h = vm::geosx::ctx();
    int overlaps = 0, crossings = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            if (GEOSIntersects_r(h, labels[i].get(), labels[j].get()) == 1) ++overlaps;
        for (const auto& l : lines)
            if (GEOSIntersects_r(h, labels[i].get(), l.get()) == 1) {
                ++crossings;
                break;
            }
    }
    return {overlaps, crossings};
}

std::vector<std::string> displays(const json& r) {
    std::vector<std::string> out;
    for (const json& d : r["dims"]) out.push_back(d["display"]);
    return out;
}

TEST(AutoDimProbe, PlainPlateGetsTwoOverallSizes) {
    json ents = json::array();
    rect(ents, 0, 0, 200, 100);
    const json r = autodim(write("autodim_plate.json", ents), "--k 2");
    EXPECT_EQ(displays(r), (std::vector<std::string>{"200", "100"}));
    EXPECT_EQ(r["dims"][0]["loc"][1], -20.0);
    EXPECT_EQ(r["dims"][1]["loc"][0], -20.0);
    EXPECT_EQ(r["dims"][0]["kind"], "linear");
}

TEST(AutoDimProbe, StripOfTwentyHolesByPitchAndFourHolesInOneCallout) {
    json strip = json::array();
    rect(strip, 0, 0, 400, 20);
    for (int i = 0; i < 20; ++i) strip.push_back(circle(10.0 + 20.0 * i, 10, 2.5));
    const json r = autodim(write("autodim_strip.json", strip));
    EXPECT_EQ(r["dims"][1]["display"], "19× 20 (=380)");
    EXPECT_EQ(r["dims"][2]["display"], "400");

    json plate = json::array();
    rect(plate, 0, 0, 120, 80);
    for (auto [x, y] : {std::pair{15.0, 15.0}, {105.0, 15.0}, {15.0, 65.0}, {105.0, 65.0}}) plate.push_back(circle(x, y, 3.2));
    const json p = autodim(write("autodim_four.json", plate));
    EXPECT_EQ(p["dims"].back()["display"], "4× Ø6,4");
    EXPECT_EQ(p["dims"].back()["kind"], "diameter");
    EXPECT_EQ(collisions(p), (std::pair<int, int>{0, 0}));
}

TEST(AutoDimProbe, MixedFixturesHaveNoOverlappingLabelsAndNoneOnThePart) {
    std::vector<json> fixtures;
    {
        json e = json::array();  // rounded plate with holes of two sizes and two slots
        e.push_back(poly({{10, 0, 0}, {190, 0, 0.41421356}, {200, 10, 0}, {200, 110, 0.41421356}, {190, 120, 0},
                          {10, 120, 0.41421356}, {0, 110, 0}, {0, 10, 0.41421356}},
                         true));
        for (double x : {30.0, 100.0, 170.0}) e.push_back(circle(x, 30, 5));
        e.push_back(circle(60, 90, 8));
        e.push_back(circle(140, 90, 8));
        e.push_back(obround(100, 70, 30, 10));
        e.push_back(obround(100, 95, 30, 10));
        fixtures.push_back(e);
    }
    {
        json e = json::array();  // long narrow profile with crowded holes
        rect(e, 0, 0, 300, 15);
        for (double x : {20.0, 24.0, 28.0, 150.0, 280.0}) e.push_back(circle(x, 7.5, 1.5));
        fixtures.push_back(e);
    }
    {
        json e = json::array();  // frame with a square cut-out
        rect(e, 0, 0, 150, 150);
        rect(e, 50, 50, 100, 100);
        e.push_back(circle(20, 20, 4));
        e.push_back(circle(130, 130, 4));
        fixtures.push_back(e);
    }
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const json r = autodim(write("autodim_mixed_" + std::to_string(i) + ".json", fixtures[i]));
        ASSERT_GT(r["count"].get<int>(), 2) << i;
        EXPECT_EQ(collisions(r), (std::pair<int, int>{0, 0})) << i << "\n" << r.dump();
    }
}

TEST(AutoDimProbe, MissingPositionIsAPolishMessage) {
    json ents = json::array();
    rect(ents, 0, 0, 10, 10);
    const vm::test::Ran r =
        vm::test::run(vm::test::probe() + " autodim " + write("autodim_one.json", ents) + " --part 5 --no-fonts 2>&1");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("Brak pozycji"), std::string::npos) << r.out;
}

}  // namespace
