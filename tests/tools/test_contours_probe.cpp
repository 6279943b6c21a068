// vmprobe contours: recognised contours of DXF and clipboard files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "support/probe_json.h"

using nlohmann::json;
using vm::test::probe;
using vm::test::run;

namespace {

using Seg = std::pair<std::pair<double, double>, std::pair<double, double>>;

std::string num(double v) { return vm::num::shortest(v); }

// Four lines of a rectangle, each stopping `gap` short of the next corner.
std::vector<Seg> rect(double x0, double y0, double x1, double y1, double gap = 0) {
    return {
        {{x0, y0}, {x1 - gap, y0}}, {{x1, y0}, {x1, y1 - gap}}, {{x1, y1}, {x0 + gap, y1}}, {{x0, y1}, {x0, y0 + gap}}};
}

std::string write(const std::string& name, const std::string& text) {
    const std::string path = vm::test::binary_dir() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// A DXF of lines (entities section only, as small writers make them).
std::string dxf(const std::string& name, const std::vector<Seg>& segs) {
    std::string t = "0\nSECTION\n2\nENTITIES\n";
    for (const auto& [a, b] : segs)
        t += "0\nLINE\n8\n0\n10\n" + num(a.first) + "\n20\n" + num(a.second) + "\n30\n0\n11\n" + num(b.first) +
             "\n21\n" + num(b.second) + "\n31\n0\n";
    return write(name, t + "0\nENDSEC\n0\nEOF\n");
}

// Clipboard JSON of lines.
std::string clip(const std::string& name, const std::vector<Seg>& segs, const std::string& more = "") {
    json ents = json::array();
    for (const auto& [a, b] : segs)
        ents.push_back({{"cls", "Line"},
                        {"st", {{"p1", {{"__t", {a.first, a.second}}}}, {"p2", {{"__t", {b.first, b.second}}}}}}});
    if (!more.empty()) ents.push_back(json::parse(more));
    return write(name, json({{"format", "Vellomar-clip"}, {"version", 1}, {"base", {0, 0}}, {"ents", ents}}).dump());
}

json contours(const std::string& args) { return vm::test::probe_json("contours " + args + " --no-fonts"); }

TEST(ContoursProbe, CornerGapsInsideAndBeyondTheJoinTolerance) {
    json near = contours(clip("contours_gap008.json", rect(0, 0, 100, 50, 0.008)));
    ASSERT_EQ(near["count"], 1);
    EXPECT_EQ(near["contours"][0]["kind"], "body");
    EXPECT_EQ(near["contours"][0]["role"], "part");
    EXPECT_EQ(near["contours"][0]["ents"], json({1, 2, 3, 4}));
    EXPECT_NEAR(near["contours"][0]["area"].get<double>(), 5000.0, 1.0);
    EXPECT_EQ(near["loose"], json::array());

    json far = contours(dxf("contours_gap012.dxf", rect(0, 0, 100, 50, 0.012)));
    EXPECT_EQ(far["count"], 0);
    EXPECT_EQ(far["loose"], json({1, 2, 3, 4}));
}

TEST(ContoursProbe, NestedRectanglesWithAndWithoutAJoiningLine) {
    std::vector<Seg> segs = rect(0, 0, 100, 100);
    for (const Seg& s : rect(10, 10, 90, 90)) segs.push_back(s);
    json apart = contours(dxf("contours_nested.dxf", segs));
    ASSERT_EQ(apart["count"], 2);
    EXPECT_EQ(apart["contours"][0]["ents"], json({1, 2, 3, 4}));
    EXPECT_EQ(apart["contours"][0]["role"], "part");
    EXPECT_EQ(apart["contours"][1]["ents"], json({5, 6, 7, 8}));
    EXPECT_EQ(apart["contours"][1]["role"], "hole");
    EXPECT_EQ(apart["contours"][1]["hole_kind"], "wall");  // uniformly inset
    EXPECT_EQ(apart["contours"][1]["parent"], 0);
    EXPECT_EQ(apart["contours"][1]["owner"], 0);

    segs.push_back({{0, 0}, {10, 10}});
    json joined = contours(dxf("contours_frame.dxf", segs));
    ASSERT_EQ(joined["count"], 1);
    EXPECT_EQ(joined["contours"][0]["ents"], json({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(joined["contours"][0]["interiors"], 1);
    EXPECT_EQ(joined["contours"][0]["area"], 3600.0);
    EXPECT_EQ(contours(dxf("contours_frame.dxf", segs) + " --polygonize-all"), joined);
}

TEST(ContoursProbe, KindsRolesIdsAndErrors) {
    const std::string path = clip("contours_plate.json", rect(0, 0, 200, 100),
                                  R"({"cls":"Circle","st":{"center":{"__t":[50.0,50.0]},"radius":10.0}})");
    json j = contours(path);
    ASSERT_EQ(j["count"], 2);
    EXPECT_EQ(j["contours"][0]["kind"], "circle");
    EXPECT_EQ(j["contours"][0]["role"], "hole");
    EXPECT_EQ(j["contours"][0]["hole_kind"], "circle");
    EXPECT_EQ(j["contours"][0]["owner"], 1);
    EXPECT_EQ(j["contours"][1]["ents"], json({1, 2, 3, 4}));
    EXPECT_EQ(j["contours"][1]["role"], "part");
    EXPECT_EQ(j["contours"][1]["bbox"], json({0.0, 0.0, 200.0, 100.0}));

    json some = contours(path + " --ids 1,2,5 --no-classify");
    EXPECT_EQ(some["count"], 1);
    EXPECT_EQ(some["contours"][0]["role"], "");
    EXPECT_EQ(some["loose"], json({1, 2}));

    EXPECT_EQ(run(probe() + " contours " + path + " --ids 1,x 2>/dev/null").code, 1);
    EXPECT_EQ(run(probe() + " contours /no/such/file.json 2>/dev/null").code, 2);
    EXPECT_EQ(run(probe() + " contours " + write("contours_bad.json", "{\"format\":") + " 2>/dev/null").code, 2);
}

}  // namespace
