// vmprobe edit: fillet, chamfer, stretch, break, divide and measure applied
// through the undo stack to drawings given as clipboard JSON; the drawing
// after undo equals the input.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/edit_probe.h"

using nlohmann::json;
using vm::test::edit_drawing;
using vm::test::edit_error;
using vm::test::edit_folder;
using vm::test::edit_undone;
using vm::test::line_row;

namespace {

// Corner, stretch, break, divide and measure commands are run on a 100 × 50 rectangle, a circle of
// radius 10 and a few lines. Each successful run is checked by its message and undo step, and by
// the new entities or the drawing read back from the written file; refusals are compared with
// their whole text. Entities are numbered by their order in the drawing, and the pick points after
// an id decide which end, edge or side is meant.
const std::string RECT =
    R"({"cls":"Polyline","st":{"vertices":[[0,0,0],[100,0,0],[100,50,0],[0,50,0]],"closed":true}})";
const std::string CIRCLE = R"({"cls":"Circle","st":{"center":{"__t":[0.0,0.0]},"radius":10.0}})";

std::string out(const std::string& name) { return edit_folder() + "/" + name; }

double num(const json& j) { return j.get<double>(); }

// Points that come out of a computation are compared with a tolerance here. Exact comparison in
// the tests is kept for coordinates that should come out without rounding.
void expect_xy(const json& p, double x, double y) {
    EXPECT_NEAR(num(p["__t"][0]), x, 1e-9) << p;
    EXPECT_NEAR(num(p["__t"][1]), y, 1e-9) << p;
}

}  // namespace

// The picks (20, 0) and (0, 20) choose which of the four corners at the crossing is rounded: the
// one between the positive axes, hence the centre (5, 5). The halves on the other side of the
// crossing are dropped.
TEST(EditShapeProbe, FilletOfTwoCrossingLines) {
    const std::string in = edit_drawing("fillet_cross", line_row(-20, 0, 30, 0) + "," + line_row(0, -20, 0, 30));
    const json j = edit_undone("fillet", in, out("fillet_cross_out.json"), "5 1 20 0 2 0 20");
    EXPECT_EQ(j["msg"], "Zaokrąglono.");
    EXPECT_EQ(j["steps"], json({"Zaokrąglij"}));
    EXPECT_EQ(j["changed"], json({1, 2}));
    EXPECT_EQ(j["entities"], 3);
    ASSERT_EQ(j["added"].size(), 1u);
    const json& arc = j["added"][0];
    EXPECT_EQ(arc["cls"], "Arc");
    expect_xy(arc["st"]["center"], 5, 5);
    EXPECT_NEAR(num(arc["st"]["radius"]), 5, 1e-9);
    // A counter-clockwise quarter from the second line's end to the first's.
    EXPECT_NEAR(num(arc["st"]["start"]), 180, 1e-9);
    EXPECT_NEAR(num(arc["st"]["end"]), 270, 1e-9);
    // Both lines end 5 from the corner; their far parts are gone.
    const json doc = vm::test::probe_json("clip " + out("fillet_cross_out.json") + " --at-source");
    EXPECT_EQ(doc["entities"][0]["st"]["p1"]["__t"], json({30.0, 0.0}));
    expect_xy(doc["entities"][0]["st"]["p2"], 5, 0);
    expect_xy(doc["entities"][1]["st"]["p2"], 0, 5);
    // The entities may be named by their picks; DXF goes through the writer.
    const json dxf = vm::test::probe_json("edit fillet " + in + " " + out("fillet_cross.dxf") + " 5 @ 20 0.1 @ 0.1 20");
    EXPECT_EQ(dxf["msg"], "Zaokrąglono.");
}

TEST(EditShapeProbe, WholeRectangleAndChamfer) {
    const std::string in = edit_drawing("whole_rect", RECT);
    json j = edit_undone("fillet", in, out("whole_rect_out.json"), "5 P 1 50 0");
    EXPECT_EQ(j["msg"], "Zaokrąglono narożników: 4");
    // The vertices are copied, not referenced, because the parsed document is a temporary that is
    // gone after this statement.
    const json v =
        vm::test::probe_json("clip " + out("whole_rect_out.json") + " --at-source")["entities"][0]["st"]["vertices"];
    // Each rounded corner replaces one vertex with the two ends of its arc, so 4 become 8, and
    // half of them carry a bulge.
    ASSERT_EQ(v.size(), 8u);
    int bulges = 0;
    for (const json& p : v)
        if (num(p[2]) != 0) {
            EXPECT_NEAR(num(p[2]), 0.414214, 5e-7);
            ++bulges;
        }
    EXPECT_EQ(bulges, 4);
    j = edit_undone("chamfer", in, out("whole_chamfer.json"), "5 3 P @ 50 0");
    EXPECT_EQ(j["msg"], "Sfazowano narożników: 4");
    EXPECT_EQ(j["steps"], json({"Fazuj"}));
    // Two edges of the polyline.
    j = edit_undone("chamfer", in, out("edge_chamfer.json"), "5 3 1 50 0 1 100 25");
    EXPECT_EQ(j["msg"], "Sfazowano narożnik.");

    // The bottom and top edges share no vertex, so there is no corner between them.
    EXPECT_EQ(edit_error("fillet " + in + " " + out("x.json") + " 5 1 50 0 1 50 50"),
              "Wskaż dwie SĄSIEDNIE krawędzie polilinii.\n");
    // A right-angled corner of radius 60 needs 60 along both edges, and the short sides are 50
    // long.
    EXPECT_EQ(edit_error("fillet " + in + " " + out("x.json") + " 60 P 1 50 0"),
              "Żaden narożnik się nie zmieścił (za duży promień/faza?).\n");
    const std::string lines = edit_drawing("chamfer_lines", line_row(10, 0, 20, 0) + "," + line_row(0, 10, 0, 20) +
                                                                "," + line_row(40, 40, 40, 40) + "," + CIRCLE);
    // The two lines do not touch; they are extended to their common point (0, 0). The distances
    // follow the order of the picks: 5 along the first line gives (5, 0), and 3 along the second
    // gives (0, 3).
    j = edit_undone("chamfer", lines, out("chamfer_lines_out.json"), "5 3 1 15 0 2 0 15");
    EXPECT_EQ(j["msg"], "Sfazowano.");
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["st"]["p1"]["__t"], json({5.0, 0.0}));
    EXPECT_EQ(j["added"][0]["st"]["p2"]["__t"], json({0.0, 3.0}));
    // A line without length cannot be rounded.
    EXPECT_EQ(edit_error("fillet " + lines + " " + out("x.json") + " 2 3 40 40 4 10 0"),
              "Zaokrąglać można linie, łuki i okręgi (albo krawędzie jednej polilinii).\n");
    EXPECT_EQ(edit_error("chamfer " + lines + " " + out("x.json") + " 2 2 1 15 0 4 10 0"),
              "Fazować można dwie linie (albo krawędzie polilinii).\n");
}

TEST(EditShapeProbe, StretchTheRightSideOfARectangle) {
    const std::string in = edit_drawing("stretch_rect", RECT + "," + CIRCLE);
    // The window from (90, -10) to (110, 60) holds the two right corners, so those move by 10 and
    // the left ones stay. The circle at the origin is outside and is not counted.
    json j = edit_undone("stretch", in, out("stretch_rect_out.json"), "90 -10 110 60 10 0");
    EXPECT_EQ(j["msg"], "Rozciągnięto 1 obj. o (10,00; 0,00)");
    EXPECT_EQ(j["steps"], json({"Rozciągnij"}));
    EXPECT_EQ(j["changed"], json({1}));
    const json doc = vm::test::probe_json("clip " + out("stretch_rect_out.json") + " --at-source");
    EXPECT_EQ(doc["entities"][0]["st"]["vertices"],
              json({{0.0, 0.0, 0.0}, {110.0, 0.0, 0.0}, {110.0, 50.0, 0.0}, {0.0, 50.0, 0.0}}));
    // The selection given: only those ids.
    j = edit_undone("stretch", in, out("stretch_ids.json"), "-20 -20 200 200 -0.001 2 2");
    EXPECT_EQ(j["msg"], "Rozciągnięto 1 obj. o (0,00; 2,00)");
    EXPECT_EQ(j["changed"], json({2}));
    // The window crosses the top and bottom edges between x = 40 and x = 60 but contains no
    // vertex, and crossing an edge is not enough.
    EXPECT_EQ(edit_error("stretch " + in + " " + out("x.json") + " 40 -10 60 60 10 0"),
              "W oknie nie ma punktów do przesunięcia — okno musi obejmować koniec detalu.\n");
    EXPECT_EQ(edit_error("stretch " + in + " " + out("x.json") + " 90 -10 110 60 0 0"), "Przesunięcie zerowe.\n");
}

TEST(EditShapeProbe, BreakDivideAndMeasure) {
    const std::string in = edit_drawing("cadtools", CIRCLE + "," + line_row(0, 20, 100, 20));
    // The removed piece runs counter-clockwise from the first point at 0° to the second at 90°,
    // leaving the arc from 90° round to 0°.
    json j = edit_undone("break", in, out("break_circle.json"), "1 10 0 0 10");
    EXPECT_EQ(j["msg"], "Przerwano — usunięty fragment między punktami");
    EXPECT_EQ(j["steps"], json({"Przerwij"}));
    EXPECT_EQ(j["removed"], json({1}));
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["cls"], "Arc");
    EXPECT_NEAR(num(j["added"][0]["st"]["start"]), 90, 1e-9);
    // The end may be given as 0 or as 360, and the remainder accepts both.
    EXPECT_NEAR(std::remainder(num(j["added"][0]["st"]["end"]), 360.0), 0, 1e-9);
    j = edit_undone("break", in, out("break_line.json"), "@ 40 20.5");
    EXPECT_EQ(j["msg"], "Przerwano w punkcie — 2 części");
    EXPECT_EQ(j["removed"], json({2}));
    EXPECT_EQ(edit_error("break " + in + " " + out("x.json") + " 1 10 0"),
              "Okręgu nie da się przerwać w jednym punkcie — wskaż dwa punkty.\n");

    // Dividing into 4 parts needs 3 inner points; on the line of length 100 they fall at x = 25,
    // 50 and 75, and the ends get none.
    j = edit_undone("divide", in, out("divide_line.json"), "4 points 2");
    EXPECT_EQ(j["msg"], "Podzielono na 4 równych części — wstawiono 3 pkt (DXF POINT)");
    EXPECT_EQ(j["steps"], json({"Podziel"}));
    ASSERT_EQ(j["added"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(j["added"][i]["cls"], "PointEnt");
        EXPECT_EQ(j["added"][i]["st"]["pos"]["__t"], json({25.0 * (i + 1), 20.0}));
    }
    // The pick (10, 0) lies on the circle, whose length is 2π · 10 = 62.832, so a third is 20.944.
    // A closed curve cut into 3 parts gives 3 entities.
    j = edit_undone("divide", in, out("divide_cut.json"), "3 cut @ 10 0");
    EXPECT_EQ(j["msg"], "Pocięto na 3 równych części po 20,944 mm");
    EXPECT_EQ(j["added"].size(), 3u);
    EXPECT_EQ(edit_error("divide " + in + " " + out("x.json") + " 1001 cut 2"), "Liczba części: 2–1000.\n");

    // The pick at x = 95 is nearer the right end, so measuring starts there: 70, 40 and 10. The
    // remaining 10 is shorter than the spacing and gets no further point.
    j = edit_undone("measure", in, out("measure.json"), "30 2 95 20");
    EXPECT_EQ(j["msg"], "Odmierzono co 30 mm — wstawiono 3 pkt");
    EXPECT_EQ(j["steps"], json({"Odmierz"}));
    ASSERT_EQ(j["added"].size(), 3u);
    EXPECT_EQ(j["added"][0]["st"]["pos"]["__t"], json({70.0, 20.0}));
    EXPECT_EQ(j["added"][2]["st"]["pos"]["__t"], json({10.0, 20.0}));
    // Without a pick the measuring starts from the line's first end, so the first point is at x =
    // 30.
    j = edit_undone("measure", in, out("measure_start.json"), "30 2");
    EXPECT_EQ(j["added"][0]["st"]["pos"]["__t"], json({30.0, 20.0}));
    // A spacing equal to the whole length is refused as well, not just a longer one.
    EXPECT_EQ(edit_error("measure " + in + " " + out("x.json") + " 100 2"),
              "Odstęp 100 jest nie krótszy od obiektu (100 mm).\n");
    // Usage errors.
    EXPECT_EQ(
        vm::test::run(vm::test::probe() + " edit divide " + in + " " + out("x.json") + " 2.5 points 2 2>/dev/null")
            .code,
        1);
    // The count is valid here, so the failure comes from the unknown mode word.
    EXPECT_EQ(
        vm::test::run(vm::test::probe() + " edit divide " + in + " " + out("x.json") + " 2 pieces 2 2>/dev/null").code,
        1);
}
