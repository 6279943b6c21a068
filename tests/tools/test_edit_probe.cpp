// vmprobe edit: trim and extend applied through the undo stack to drawings
// given as clipboard JSON, the results written by extension, and the drawing
// after undo equal to the input.
#include <gtest/gtest.h>

#include "support/edit_probe.h"

using nlohmann::json;
using vm::test::probe;
using vm::test::run;
using vm::test::slurp;

namespace {

// Trim, extend and fence commands are run on drawings built from short rows, and the reported
// changes are compared with positions worked out by hand. The local helpers forward to the shared
// edit support: edit() is for runs that should succeed, error_of() returns the text of a refusal.
// Entities are addressed by their order in the drawing, counted from 1, followed by the pick
// point. Output names ending in .json or .dxf choose the format written.
std::string folder() { return vm::test::edit_folder(); }
std::string drawing(const std::string& name, const std::string& rows) { return vm::test::edit_drawing(name, rows); }
std::string line(double x1, double y1, double x2, double y2) { return vm::test::line_row(x1, y1, x2, y2); }
json edit(const std::string& op, const std::string& in, const std::string& out, const std::string& args) {
    return vm::test::edit_undone(op, in, out, args);
}
std::string error_of(const std::string& args) { return vm::test::edit_error(args); }

}  // namespace

// The pick at x = 45 lies between the uprights at 30 and 60, so that stretch goes. The long line
// is replaced by two new ones, which makes 3 - 1 + 2 = 4 entities.
TEST(EditProbe, TrimALineBetweenTwoCrossings) {
    const std::string in = drawing("two_cuts", line(0, 0, 100, 0) + "," + line(30, -10, 30, 10) + "," +
                                                   line(60, -10, 60, 10));
    const std::string out = folder() + "/two_cuts_out.json";
    json j = edit("trim", in, out, "1 45 0");
    EXPECT_EQ(j["msg"], "Ucięto fragment");
    EXPECT_EQ(j["steps"], json({"Utnij"}));
    EXPECT_EQ(j["removed"], json({1}));
    ASSERT_EQ(j["added"].size(), 2u);
    EXPECT_EQ(j["added"][0]["st"]["p2"]["__t"], json({30.0, 0.0}));
    EXPECT_EQ(j["added"][1]["st"]["p1"]["__t"], json({60.0, 0.0}));
    EXPECT_EQ(j["entities"], 4);
    // The written drawing reads back with the pieces.
    json back = vm::test::probe_json("clip " + out + " --at-source");
    EXPECT_EQ(back["entities"].size(), 4u);
    // The entity may be named by the pick; DXF goes through the writer.
    const std::string dxf = folder() + "/two_cuts_out.dxf";
    // The pick is 0.2 from the long line and 15 from the uprights, so @ resolves to the long line.
    j = vm::test::probe_json("edit trim " + in + " " + dxf + " @ 45 0.2");
    EXPECT_EQ(j["out"]["entities"], 4);
    // A coordinate that is not a number would be printed as text, so its absence is checked in the
    // raw file.
    EXPECT_EQ(slurp(dxf).find("nan"), std::string::npos);
}

TEST(EditProbe, ClosedShapes) {
    const std::string circle = R"({"cls":"Circle","st":{"center":{"__t":[0.0,0.0]},"radius":10.0}})";
    // The cutting line ends inside the circle at (5, 0) and so crosses it once. One crossing does
    // not bound a piece of a closed curve, and the refusal reports the count.
    const std::string once = drawing("circle_once", circle + "," + line(5, -20, 5, 0));
    EXPECT_NE(error_of("trim " + once + " " + folder() + "/x.json 1 -10 0").find("(tutaj: 1)"), std::string::npos);

    const std::string rect = drawing(
        "rect",
        R"({"cls":"Polyline","st":{"vertices":[[0,0,0],[40,0,0],[40,20,0],[0,20,0]],"closed":true}},)" +
            line(30, -5, 30, 25));
    // The upright crosses the rectangle at (30, 0) and (30, 20). Removing the picked right side
    // leaves an open polyline of those two points and the two left corners, 4 vertices.
    json j = edit("trim", rect, folder() + "/rect_out.json", "1 40 10");
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["cls"], "Polyline");
    EXPECT_EQ(j["added"][0]["st"]["closed"], false);
    EXPECT_EQ(j["added"][0]["st"]["vertices"].size(), 4u);

    // The cutting lines start on the long axis, so they meet just the upper half of the ellipse,
    // at x = 10 and x = -10.
    const std::string ell = drawing("ellipse",
                                    R"({"cls":"Ellipse","st":{"center":{"__t":[0.0,0.0]},"major":{"__t":[20.0,0.0]},"ratio":0.5}},)" +
                                        line(10, 0, 10, 20) + "," + line(-10, 0, -10, 20));
    j = edit("trim", ell, folder() + "/ellipse_out.dxf", "1 0 10");
    EXPECT_EQ(j["msg"], "Ucięto fragment");
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["cls"], "Ellipse");
    // The start is an ellipse parameter in radians: cos t = -10 / 20 gives 2π/3. The piece from
    // π/3 to 2π/3 holds the pick and is gone.
    EXPECT_NEAR(j["added"][0]["st"]["start"].get<double>(), 2.0943951023931957, 1e-9);
}

// The pick at (9, 0) selects the right end, which moves from 10 to 22.5. Unlike trim, extend keeps
// the entity and its id, so it appears under changed and not removed.
TEST(EditProbe, ExtendAndItsRefusals) {
    const std::string in = drawing("extend", line(0, 0, 10, 0) + "," + line(22.5, -5, 22.5, 5));
    json j = edit("extend", in, folder() + "/extend_out.json", "1 9 0");
    EXPECT_EQ(j["msg"], "Wydłużono o 12,50");
    EXPECT_EQ(j["changed"], json({1}));
    EXPECT_EQ(j["steps"], json({"Wydłuż"}));

    // All three vertices coincide, so no segment has a direction to extend along.
    const std::string zeros = drawing(
        "zeros", R"({"cls":"Polyline","st":{"vertices":[[7,7,0],[7,7,0],[7,7,0]],"closed":false}},)" + line(0, 0, 1, 0));
    EXPECT_EQ(error_of("extend " + zeros + " " + folder() + "/x.json 1 7 7"),
              "Nie ma czego wydłużyć: polilinia ma tylko odcinki o zerowej długości.\n");
    // An unknown operation and a coordinate that is not a number are usage errors and exit with 1.
    EXPECT_EQ(run(probe() + " edit nothing " + in + " x.json 2>/dev/null").code, 1);
    EXPECT_EQ(run(probe() + " edit trim " + in + " " + folder() + "/x.json 1 abc 0 2>/dev/null").code, 1);
}

TEST(EditProbe, FenceTrimsEveryCrossedPieceInOneRequest) {
    const std::string in = drawing("fence", line(0, 0, 100, 0) + "," + line(20, -10, 20, 10) + "," +
                                                line(50, -10, 50, 10) + "," + line(80, -10, 80, 10));
    // Crosses the three uprights above the long line: their upper halves go.
    json j = edit("fence", in, folder() + "/fence_out.json", "10 5 90 5");
    EXPECT_EQ(j["steps"].size(), 3u);
    EXPECT_EQ(j["removed"], json({2, 3, 4}));
    EXPECT_EQ(j["msg"], "Ucięto fragment");
    // A fence through the crossing of two objects trims nothing there.
    j = vm::test::probe_json("edit fence " + in + " " + folder() + "/fence2.json 50 -5 50 5");
    EXPECT_TRUE(j["steps"].empty());
}
