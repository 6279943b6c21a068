// vmprobe edit join, explode and same: the operations on drawings given as
// clipboard JSON, through the undo stack, with the drawing after undo equal
// to the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/probe_json.h"

using nlohmann::json;
using vm::test::probe;
using vm::test::run;

namespace {

// The folder has a fixed place and is not emptied, so files stay after a run and the next run
// overwrites them. Each test needs drawing names of its own.
std::string folder() {
    const std::string d = vm::test::binary_dir() + "/join_probe";
    std::filesystem::create_directories(d);
    return d;
}

// A drawing of clipboard rows (entity ids 1, 2, ... in this order).
std::string drawing(const std::string& name, const std::vector<std::string>& rows) {
    const std::string path = folder() + "/" + name + ".json";
    std::ostringstream s;
    s << R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)";
    for (std::size_t i = 0; i < rows.size(); ++i) s << (i ? "," : "") << rows[i];
    s << "]}";
    std::ofstream(path) << s.str();
    return path;
}

std::string line(double x1, double y1, double x2, double y2) {
    std::ostringstream s;
    // With 17 digits a double comes back from the text unchanged; the default six would round
    // longer values, and the comparisons of coordinates below are exact.
    s.precision(17);
    s << R"({"cls":"Line","st":{"p1":{"__t":[)" << x1 << "," << y1 << R"(]},"p2":{"__t":[)" << x2 << "," << y2
      << "]}}}";
    return s.str();
}

std::string arc(double cx, double cy, double r, double a0, double a1) {
    std::ostringstream s;
    // Angles are in degrees, anticlockwise from start to end, so 180 to 0 is the lower half.
    s << R"({"cls":"Arc","st":{"center":{"__t":[)" << cx << "," << cy << R"(]},"radius":)" << r << R"(,"start":)" << a0
      << R"(,"end":)" << a1 << "}}";
    return s.str();
}

std::string polyline(const std::vector<std::array<double, 2>>& pts, bool closed) {
    std::ostringstream s;
    s.precision(17);
    s << R"({"cls":"Polyline","st":{"vertices":[)";
    // The third number of a vertex is the bulge of the segment that leaves it; 0 makes every side
    // straight.
    for (std::size_t i = 0; i < pts.size(); ++i) s << (i ? "," : "") << "[" << pts[i][0] << "," << pts[i][1] << ",0]";
    s << R"(],"closed":)" << (closed ? "true" : "false") << "}}";
    return s.str();
}

// The outline turned by `deg` about the origin and moved.
std::vector<std::array<double, 2>> placed(std::vector<std::array<double, 2>> pts, double deg, double dx, double dy) {
    const double a = deg * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    // The turn comes first and the shift after it, so dx and dy are not turned. The braces build
    // both new coordinates from the old point before the assignment; setting p[0] first would
    // spoil p[1].
    for (auto& p : pts) p = {p[0] * c - p[1] * s + dx, p[0] * s + p[1] * c + dy};
    return pts;
}

// Runs an edit whose undone drawing must equal the input.
json edit(const std::string& op, const std::string& in, const std::string& args) {
    // The output name is made from the input and the operation, and the dimension test below opens
    // it by that name. A second run of the same operation on the same drawing overwrites it.
    const std::string out = in + "." + op + ".out.json";
    json j = vm::test::probe_json("edit " + op + " " + in + " " + out + " " + args + " --undo " + out + ".undo.json");
    // A reply without undo_equal counts as false, so it fails as well.
    EXPECT_TRUE(j.value("undo_equal", false)) << op << " " << args;
    return j;
}

}  // namespace

TEST(JoinProbe, RectangleWithCornerGapsBecomesOneClosedPolyline) {
    // Each corner has a gap of 0.05, under the tolerance of 0.1. The expected vertices are the
    // true corners where the sides meet when extended, such as (100,0), not the middle of the gap
    // at (100,0.025).
    const std::string in = drawing(
        "rect_gaps", {line(0, 0, 100, 0), line(100, 0.05, 100, 50), line(99.95, 50, 0, 50), line(0, 49.95, 0, 0.05)});
    const json j = edit("join", in, "0.1");
    EXPECT_EQ(j["msg"], "POŁĄCZ: 4 obj. → 1 polilinia (zamkniętych: 1) · domknięte przerwy: 4 (0,05–0,05 mm)");
    EXPECT_EQ(j["steps"], json({"Połącz"}));
    EXPECT_EQ(j["removed"], json({1, 2, 3, 4}));
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["st"]["closed"], true);
    EXPECT_EQ(j["added"][0]["st"]["vertices"],
              json::parse("[[0.0,0.0,0.0],[100.0,0.0,0.0],[100.0,50.0,0.0],[0.0,50.0,0.0]]"));
    EXPECT_EQ(j["entities"], 1);

    // Nothing joined: no step, the message alone; the tolerance as given.
    const std::string far = drawing("rect_far", {line(0, 0, 100, 0), line(100, 0.2, 100, 50)});
    const json k = edit("join", far, "0");
    EXPECT_EQ(k["msg"], "POŁĄCZ: nic do połączenia — 2 obj. nie styka się końcami (przerwa > 0 mm).");
    EXPECT_EQ(k["steps"], json::array());
    // Only the given ids; the default tolerance.
    const json one = edit("join", in, "0.1 1 2");
    EXPECT_EQ(one["removed"], json({1, 2}));
    EXPECT_EQ(edit("join", in, "")["removed"], json({1, 2, 3, 4}));
}

TEST(JoinProbe, HalfCirclesKeepTheirBulges) {
    // The second centre lies 0.05 lower, so the arcs' ends, at (±10,0) and (±10,-0.05), miss each
    // other by 0.05.
    const std::string in = drawing("half_circles", {arc(0, 0, 10, 0, 180), arc(0, -0.05, 10, 180, 0)});
    const json j = edit("join", in, "0.1");
    ASSERT_EQ(j["added"].size(), 1u);
    const json& v = j["added"][0]["st"]["vertices"];
    // Arcs cannot be extended to a corner as lines can, so the gap at the left gets a straight
    // segment of its own: four vertices, with bulge 0 on the second. A half circle has bulge
    // tan(180°/4) = 1.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0][2].get<double>(), 1.0, 1e-12);
    EXPECT_EQ(v[1][2].get<double>(), 0.0);
    EXPECT_NEAR(v[2][2].get<double>(), 1.0, 1e-12);
    EXPECT_EQ(j["added"][0]["st"]["closed"], true);
}

TEST(JoinProbe, ExplodeAClosedRectangle) {
    const std::string in =
        drawing("explode_rect", {polyline({{0, 0}, {40, 0}, {40, 20}, {0, 20}}, true), line(100, 0, 110, 0)});
    const json j = edit("explode", in, "");
    EXPECT_EQ(j["msg"], "Rozbito: polilinia ×1 → Linia ×4");
    EXPECT_EQ(j["steps"], json({"Rozbij"}));
    // With no ids given the whole drawing is worked on, but the plain line, id 2, has nothing to
    // split and stays.
    EXPECT_EQ(j["removed"], json({1}));
    ASSERT_EQ(j["added"].size(), 4u);
    EXPECT_EQ(j["added"][3]["st"]["p1"]["__t"], json({0.0, 20.0}));  // the last from vertex 4 ...
    EXPECT_EQ(j["added"][3]["st"]["p2"]["__t"], json({0.0, 0.0}));   // ... back to vertex 1

    // Nothing explodable: the hint, no step.
    const json k = edit("explode", in, "2");
    // rfind with position 0 tests only the start of the message, which may go on after the hint.
    EXPECT_EQ(k["msg"].get<std::string>().rfind("ROZBIJ: zaznacz polilinię", 0), 0u);
    EXPECT_EQ(k["steps"], json::array());
}

TEST(JoinProbe, ExplodeKeepsADimensionAttachedToTheNewLines) {
    // The dimension measures the bottom side, from (0,0) to (40,0), and its links name entity 1
    // with the vertices v0 and v1. Exploding removes that entity, so the links must move to one of
    // the new lines.
    const std::string dim =
        R"({"cls":"Dimension","st":{"kind":"linear","p1":{"__t":[0.0,0.0]},"p2":{"__t":[40.0,0.0]},)"
        R"("loc":{"__t":[20.0,-10.0]},"assoc":{"p1":[1,"v0"],"p2":[1,"v1"]}}})";
    // Links follow rows that name their source id.
    const std::string rect = R"({"id":1,)" + polyline({{0, 0}, {40, 0}, {40, 20}, {0, 20}}, true).substr(1);
    const std::string in = drawing("explode_dim", {rect, dim});
    const json j = edit("explode", in, "1");
    EXPECT_EQ(j["changed"], json::array());
    // The reply lists no changed entity although the links moved, so they are read from the
    // drawing that edit() had written.
    const json out = vm::test::probe_json("clip " + in + ".explode.out.json --at-source");
    json assoc;
    for (const json& e : out["entities"])
        if (e["cls"] == "Dimension") assoc = e["st"]["assoc"];
    // Without a dimension in the output assoc stays null; stopping here keeps the lines below from
    // indexing it.
    ASSERT_TRUE(assoc.is_object()) << out.dump();
    // Both ends now on the first new line (the bottom side).
    EXPECT_EQ(assoc["p1"][1], "p1");
    EXPECT_EQ(assoc["p2"][1], "p2");
    // The new line's id is not fixed here, only that both ends name the same one.
    EXPECT_EQ(assoc["p1"][0], assoc["p2"][0]);
}

TEST(JoinProbe, SameFindsTurnedRestartedAndReversedCopiesButNoMirrorImage) {
    const std::vector<std::array<double, 2>> rect = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    const std::vector<std::array<double, 2>> restarted = {{40, 20}, {0, 20}, {0, 0}, {40, 0}};
    const std::vector<std::array<double, 2>> clockwise = {{0, 0}, {0, 20}, {40, 20}, {40, 0}};
    // An L with legs of unequal length, so no turn can lay its mirror image over it. A rectangle
    // would not show the difference.
    const std::vector<std::array<double, 2>> l = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    std::vector<std::array<double, 2>> mirror = l;
    for (auto& p : mirror) p[0] = -p[0];
    // Ids follow this order: 1 to 5 are the rectangle as it is, moved, turned by 33°, started at
    // another vertex and run clockwise; 6 is the L, 7 its mirror image and 8 the L turned by 30°.
    const std::string in =
        drawing("same", {polyline(rect, true), polyline(placed(rect, 0, 300, 20), true),
                         polyline(placed(rect, 33, -50, 80), true), polyline(placed(restarted, 0, 0, 100), true),
                         polyline(placed(clockwise, 0, 100, 100), true), polyline(l, true),
                         polyline(placed(mirror, 0, 200, 0), true), polyline(placed(l, 30, 400, 50), true)});
    const json j = edit("same", in, "1");
    EXPECT_EQ(j["selected"], json({1, 2, 3, 4, 5}));
    EXPECT_EQ(j["summary"], json::parse(R"J([["polilinia zamknięta (4 odc.)",5]])J"));
    EXPECT_EQ(j["msg"], "Zaznaczono 5 × polilinia zamknięta (4 odc.)");
    // Selecting is no edit: no undo step, and all eight entities remain.
    EXPECT_EQ(j["steps"], json::array());
    EXPECT_EQ(j["entities"], 8);

    EXPECT_EQ(edit("same", in, "6")["selected"], json({6, 8}));
    // With two patterns the result is the union in id order, not in the order given; the mirrored
    // L finds only itself.
    const json both = edit("same", in, "7 1");
    EXPECT_EQ(both["selected"], json({1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(both["msg"], "Zaznaczono 6: 5 × polilinia zamknięta (4 odc.), 1 × polilinia zamknięta (6 odc.)");
    // No pattern at all and a pattern that yields nothing, here id 99 of a drawing with eight
    // entities, get different messages.
    EXPECT_EQ(edit("same", in, "")["msg"],
              "Zaznacz identyczne: najpierw kliknij wzór (np. otwór Ø5), potem to polecenie.");
    EXPECT_EQ(edit("same", in, "99")["msg"],
              "Zaznacz identyczne: zaznaczone obiekty (np. wymiary) nie mają odpowiedników.");

    // This calls run directly, because edit() expects a JSON reply and an undone drawing, and the
    // word x in place of an id ends the probe with code 1.
    const auto bad = run(probe() + " edit same " + in + " " + folder() + "/x.json 1 x 2>&1");
    EXPECT_EQ(bad.code, 1);
}
