// vmprobe edit offset: the offset applied through the undo stack to drawings
// given as clipboard JSON: the new entities, the message, the refusals with
// exit code 2, and the drawing after undo equal to the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/probe_json.h"

using nlohmann::json;
using vm::test::probe;
using vm::test::run;

namespace {

// Offsets are run on small drawings written as clipboard JSON, with arguments in the order entity
// id, distance, and a point that picks the side. Successful cases go through offset(), which also
// checks the undo result, and rejected ones go through refusal(), which returns the error text.
// Rows carry no ids, so the tests address entities by their position, counted from 1. The output
// files in this folder are reused from call to call, so results are taken from the returned JSON.
std::string folder() {
    const std::string d = vm::test::binary_dir() + "/edit_offset_probe";
    std::filesystem::create_directories(d);
    return d;
}

// rows is a comma-separated list of entity objects without a trailing comma. A second call with
// the same name replaces the file.
std::string drawing(const std::string& name, const std::string& rows) {
    const std::string path = folder() + "/" + name + ".json";
    std::ofstream(path) << R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)" << rows << "]}";
    return path;
}

// The layer K is set so that a test can check that the offset contour inherits it from the source.
std::string polyline(const std::string& vertices, bool closed) {
    return R"({"cls":"Polyline","st":{"layer":"K","vertices":)" + vertices + R"(,"closed":)" +
           (closed ? "true" : "false") + "}}";
}

// An offset must be exactly one undo step that adds entities and neither changes nor removes the
// source. The checks are EXPECT ones because ASSERT macros need a function returning void.
json offset(const std::string& in, const std::string& args) {
    const std::string out = folder() + "/out.json", undo = folder() + "/undo.json";
    json j = vm::test::probe_json("edit offset " + in + " " + out + " " + args + " --undo " + undo);
    EXPECT_EQ(j["steps"], json({"Odsuń"})) << args;
    // The default false makes a missing undo_equal key fail the check instead of throwing.
    EXPECT_TRUE(j.value("undo_equal", false)) << args;
    EXPECT_TRUE(j["changed"].empty());
    EXPECT_TRUE(j["removed"].empty());
    return j;
}

std::string refusal(const std::string& in, const std::string& args) {
    // The order of the redirections matters: stderr is first sent to the captured stream, then
    // stdout is discarded. The other way round both would be lost.
    const auto r = run(probe() + " edit offset " + in + " " + folder() + "/x.json " + args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.code, 2) << args;
    return r.out;
}

}  // namespace

// The point (-10, -10) lies outside, so the 100 × 50 rectangle grows by 5 on every side. Four
// vertices with zero bulge show that the corners stay sharp and are not rounded.
TEST(EditOffsetProbe, RectangleOutwardSharpAndInwardTooFar) {
    const std::string rect = drawing("rect", polyline("[[0,0,0],[100,0,0],[100,50,0],[0,50,0]]", true));
    json j = offset(rect, "1 5 -10 -10");
    EXPECT_EQ(j["msg"], "Odsunięto o 5");
    ASSERT_EQ(j["added"].size(), 1u);
    const json& st = j["added"][0]["st"];
    EXPECT_EQ(j["added"][0]["cls"], "Polyline");
    EXPECT_EQ(st["layer"], "K");
    EXPECT_EQ(st["closed"], true);
    ASSERT_EQ(st["vertices"].size(), 4u);
    const double want[4][2] = {{-5, -5}, {105, -5}, {105, 55}, {-5, 55}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(st["vertices"][i][0].get<double>(), want[i][0], 1e-9);
        EXPECT_NEAR(st["vertices"][i][1].get<double>(), want[i][1], 1e-9);
        EXPECT_EQ(st["vertices"][i][2].get<double>(), 0.0);
    }
    EXPECT_EQ(j["entities"], 2);
    // Moving inward by 30 is more than half the height, 25, so nothing of the contour would
    // remain.
    EXPECT_EQ(refusal(rect, "1 30 50 25"), "Odsunięcie za duże — część konturu zanika.\n");
    EXPECT_EQ(refusal(rect, "1 0 50 25"), "Odległość musi być dodatnia.\n");
}

// The neck between x = 40 and x = 80 is 4 high, from y = 18 to y = 22. An inward offset of 3 needs
// more than 6, so the neck vanishes and the two lobes become separate contours.
TEST(EditOffsetProbe, NarrowNeckGivesTwoContoursLargerFirst) {
    const std::string neck =
        drawing("neck", polyline("[[0,0,0],[40,0,0],[40,18,0],[80,18,0],[80,0,0],[130,0,0],[130,40,0],[80,40,0],"
                                 "[80,22,0],[40,22,0],[40,40,0],[0,40,0]]",
                                 true));
    json j = offset(neck, "1 3 10 10");
    EXPECT_EQ(j["msg"], "Odsunięto o 3 — ciasne miejsca przycięte (2 kontury)");
    ASSERT_EQ(j["added"].size(), 2u);
    // The larger (right) lobe first: its vertices lie right of the neck.
    for (const json& v : j["added"][0]["st"]["vertices"]) EXPECT_GT(v[0].get<double>(), 80);
    // The left lobe is 40 wide against 50 for the right one, so it comes second.
    for (const json& v : j["added"][1]["st"]["vertices"]) EXPECT_LT(v[0].get<double>(), 40);
    EXPECT_EQ(j["added"][0]["st"]["closed"], true);
    EXPECT_EQ(j["added"][1]["st"]["closed"], true);
    // The source contour stays in the drawing next to the two new ones.
    EXPECT_EQ(j["entities"], 3);
}

TEST(EditOffsetProbe, EllipseCurvatureLimitAndFittedPolyline) {
    const std::string ell = drawing(
        "ellipse", R"({"cls":"Ellipse","st":{"center":{"__t":[0.0,0.0]},"major":{"__t":[20.0,0.0]},"ratio":0.5}})");
    // The half axes are 20 and 10, so the tightest curvature radius is 10² / 20 = 5. An inward
    // offset equal to it is already refused.
    EXPECT_EQ(refusal(ell, "1 5 1 1"),
              "Odsunięcie do środka musi być mniejsze niż najmniejszy promień krzywizny elipsy (5,00 mm).\n");
    // The point (40, 0) is outside. The offset of an ellipse is not an ellipse, so the result is a
    // closed polyline, and at least one of its segments must be an arc.
    json j = offset(ell, "1 2.5 40 0");
    EXPECT_EQ(j["msg"], "Odsunięto o 2,5");
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["cls"], "Polyline");
    EXPECT_EQ(j["added"][0]["st"]["closed"], true);
    int bulged = 0;
    for (const json& v : j["added"][0]["st"]["vertices"]) bulged += v[2].get<double>() != 0.0;
    EXPECT_GT(bulged, 0);
}

TEST(EditOffsetProbe, KindsAndTheirRefusals) {
    const std::string in = drawing("kinds", R"({"cls":"Line","st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[10.0,0.0]}}},)"
                                            R"({"cls":"Line","st":{"p1":{"__t":[3.0,3.0]},"p2":{"__t":[3.0,3.0]}}},)"
                                            R"({"cls":"Circle","st":{"center":{"__t":[50.0,0.0]},"radius":4.0}},)"
                                            R"({"cls":"PointEnt","st":{"pos":{"__t":[70.0,0.0]}}})");
    // The side point is below the line, so the copy lies at y = -2.
    json j = offset(in, "1 2 5 -1");
    EXPECT_EQ(j["added"][0]["cls"], "Line");
    EXPECT_EQ(j["added"][0]["st"]["p1"]["__t"], json({0.0, -2.0}));
    // The side point is the circle's centre, which means inward: 4 - 1.5 = 2.5.
    j = offset(in, "3 1.5 50 0");
    EXPECT_EQ(j["added"][0]["st"]["radius"], 2.5);
    // A line whose ends coincide has no side to offset to.
    EXPECT_EQ(refusal(in, "2 1 5 5"), "Tego obiektu nie da się odsunąć.\n");
    EXPECT_EQ(refusal(in, "4 1 70 5"), "Tego obiektu nie da się odsunąć.\n");
    // An offset equal to the radius would leave a circle of radius 0, so it is refused too.
    EXPECT_EQ(refusal(in, "3 4 50 0"), "Odsunięcie do środka większe niż promień.\n");
    EXPECT_EQ(refusal(in, "99 1 0 0"), "Wskaż linię, łuk, okrąg albo polilinię.\n");
    // The entity may be named by the side point ("@": the nearest one).
    j = offset(in, "@ 1 50 -10");
    // The circle is the entity nearest to (50, -10), and the point is outside it, so the radius
    // grows to 4 + 1 = 5.
    EXPECT_EQ(j["added"][0]["st"]["radius"], 5.0);
}
