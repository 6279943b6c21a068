// vmprobe edit: centre marks, centre lines, the tangent circle, tangent lines
// and the belt applied through the undo stack; the drawing after undo equals
// the input, and refusals leave with their messages.
#include <gtest/gtest.h>

#include <fstream>

#include "support/edit_probe.h"

using nlohmann::json;
using vm::test::edit_drawing;
using vm::test::edit_error;
using vm::test::edit_folder;
using vm::test::edit_undone;
using vm::test::line_row;
using vm::test::probe_json;

namespace {

const std::string NOTE = "  (warstwa OSIE, linia osiowa — nie trafia do cięcia)";

std::string out(const std::string& name) { return edit_folder() + "/" + name; }

std::string circle_row(double x, double y, double r) {
    return R"({"cls":"Circle","st":{"center":{"__t":[)" + std::to_string(x) + "," + std::to_string(y) +
           R"(]},"radius":)" + std::to_string(r) + "}}";
}

// A drawing that has the axis layer already (a layer the step makes goes
// with its undo; here the step makes none).
std::string with_axis_layer(const std::string& name, const std::string& rows) {
    const std::string path = edit_folder() + "/" + name + ".json";
    std::ofstream(path) << R"({"layers":[{"name":"0","color":7,"linetype":"Continuous","visible":true},)"
                        << R"({"name":"OSIE","color":7,"linetype":"Continuous","visible":true}],"entities":[)" << rows
                        << "]}";
    return path;
}

void expect_xy(const json& p, double x, double y) {
    EXPECT_NEAR(p["__t"][0].get<double>(), x, 1e-9) << p;
    EXPECT_NEAR(p["__t"][1].get<double>(), y, 1e-9) << p;
}

void expect_axis(const json& row, double x1, double y1, double x2, double y2) {
    EXPECT_EQ(row["cls"], "Line");
    EXPECT_EQ(row["st"]["layer"], "OSIE");
    EXPECT_EQ(row["st"]["linetype"], "CENTER");
    EXPECT_EQ(row["st"]["color"], nullptr);
    expect_xy(row["st"]["p1"], x1, y1);
    expect_xy(row["st"]["p2"], x2, y2);
}

}  // namespace

TEST(EditTangentProbe, CentreMarkOnAHole) {
    const std::string in = with_axis_layer("cm_hole", circle_row(30, 25, 8) + "," + line_row(0, 0, 10, 0));
    const json j = edit_undone("centermark", in, out("cm_hole_out.json"), "3");
    EXPECT_EQ(j["msg"], "Osie otworów: 1" + NOTE);
    EXPECT_EQ(j["steps"], json({"Oś otworu"}));
    ASSERT_EQ(j["added"].size(), 2u);
    expect_axis(j["added"][0], 19, 25, 41, 25);
    expect_axis(j["added"][1], 30, 14, 30, 36);
    // Axis lines are no cutting geometry: the contour check sees the line
    // alone open, not the two axes.
    const json check = probe_json("check " + out("cm_hole_out.json"));
    EXPECT_EQ(check["open_ids"], json({2}));
    EXPECT_EQ(check["n_checked"], 2);
    // A second run finds the hole marked.
    EXPECT_EQ(edit_error("centermark " + out("cm_hole_out.json") + " " + out("cm_again.json") + " 3"),
              "Brak okręgów / łuków bez osi — wskaż otwór.\n");
    // Picked: the arc of a slot nearest the click; ids given: only those.
    const std::string slot = with_axis_layer(
        "cm_slot", R"({"cls":"Polyline","st":{"vertices":[[0,-10,0],[60,-10,1],[60,10,0],[0,10,1]],"closed":true}})");
    json p = edit_undone("centermark", slot, out("cm_slot_out.json"), "0 pick @ 69 1");
    expect_axis(p["added"][0], 50, 0, 70, 0);
    p = edit_undone("centermark", slot, out("cm_slot_box.json"), "0 1");
    expect_axis(p["added"][0], -10, 0, 70, 0);
}

TEST(EditTangentProbe, AxisLayerIsMadeOutsideTheUndoStep) {
    const std::string in = edit_drawing("cm_nolayer", circle_row(0, 0, 5));
    const json j = probe_json("edit centermark " + in + " " + out("cm_nolayer_out.json") + " 3 --undo " +
                              out("cm_nolayer_undo.json"));
    EXPECT_EQ(j["undo"]["entities"], 1);
    EXPECT_FALSE(j["undo_equal"]);  // the layer stays
    const json doc = json::parse(vm::test::slurp(out("cm_nolayer_undo.json")));
    ASSERT_EQ(doc["layers"].size(), 2u);
    EXPECT_EQ(doc["layers"][1], json({{"name", "OSIE"}, {"color", 7}, {"linetype", "Continuous"}, {"visible", true}}));
}

TEST(EditTangentProbe, CentreLineBetweenParallelEdges) {
    const std::string in = with_axis_layer("cl_par", line_row(0, 0, 100, 0) + "," + line_row(0, 20, 100, 20));
    const json j = edit_undone("centerline", in, out("cl_par_out.json"), "3 1 50 0 2 50 20");
    EXPECT_EQ(j["msg"], "Oś między liniami: linie równoległe, odstęp 20 mm, długość 106,00 mm" + NOTE);
    EXPECT_EQ(j["steps"], json({"Oś między liniami"}));
    ASSERT_EQ(j["added"].size(), 1u);
    expect_axis(j["added"][0], -3, 10, 103, 10);
    EXPECT_EQ(edit_error("centerline " + in + " " + out("cl_same.json") + " 3 1 10 0 1 90 0"),
              "Wskazano dwa razy ten sam odcinek — kliknij drugą linię.\n");
}

TEST(EditTangentProbe, TangentCircle) {
    const std::string in = edit_drawing("ttr", line_row(0, 0, 100, 0) + "," + circle_row(50, 30, 10));
    const json j = edit_undone("circle_ttr", in, out("ttr_out.json"), "15 1 40 0 2 45 21");
    EXPECT_EQ(j["msg"], "Okrąg styczny R15 (Ø30), środek 30; 15");
    EXPECT_EQ(j["steps"], json({"Okrąg styczny"}));
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["cls"], "Circle");
    expect_xy(j["added"][0]["st"]["center"], 30, 15);
    EXPECT_EQ(j["added"][0]["st"]["radius"], 15.0);
    EXPECT_EQ(edit_error("circle_ttr " + in + " " + out("ttr_no.json") + " 0 1 40 0 2 45 21"),
              "Nie da się wpisać okręgu R0 stycznego do tych obiektów — zmień promień.\n");
}

TEST(EditTangentProbe, TangentFromAPoint) {
    const std::string in = edit_drawing("tan_pt", circle_row(0, 0, 10));
    json j = edit_undone("tangent", in, out("tan_pt_out.json"), "- from 20 0 1 5 9");
    EXPECT_EQ(j["msg"], "Narysowano linię styczną, długość 17,321 mm");
    EXPECT_EQ(j["steps"], json({"Styczna"}));
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["st"]["layer"], "0");
    expect_xy(j["added"][0]["st"]["p1"], 20, 0);
    EXPECT_EQ(j["added"][0]["st"]["p2"]["__t"][0], 5.0);
    EXPECT_NEAR(j["added"][0]["st"]["p2"]["__t"][1].get<double>(), 8.660254037844386, 1e-12);
    // From the circle to the point: the same line drawn the other way.
    j = edit_undone("tangent", in, out("tan_pt_rev.json"), "- @ 5 -9 to 20 0");
    expect_xy(j["added"][0]["st"]["p1"], 5, -8.660254037844386);
    expect_xy(j["added"][0]["st"]["p2"], 20, 0);
    EXPECT_EQ(edit_error("tangent " + in + " " + out("tan_in.json") + " - from 5 0 1 5 9"),
              "Ten punkt leży wewnątrz okręgu — z wnętrza nie da się poprowadzić linii stycznej. Wskaż punkt na "
              "zewnątrz okręgu.\n");
}

TEST(EditTangentProbe, TangentToALineAndLengthenedArc) {
    const std::string in = edit_drawing(
        "tan_line", line_row(0, 0, 100, 0) + R"(,{"cls":"Arc","st":{"center":{"__t":[50.0,30.0]},"radius":10.0,)"
                                             R"("start":0.0,"end":180.0}})");
    // Parallel, clicked on the lower side that the arc lacks: the arc grows
    // to the tangent point (its end to 270°), and undo gives it back.
    const json j = edit_undone("tangent", in, out("tan_line_grow.json"), "PW 2 50 21 1 95 0");
    EXPECT_EQ(j["msg"],
              "Narysowano linię styczną równoległą, długość 50 mm, odstęp od linii 20 mm  ·  łuk wydłużono "
              "do linii");
    EXPECT_EQ(j["changed"], json({2}));
    expect_xy(j["added"][0]["st"]["p1"], 50, 20);
    expect_xy(j["added"][0]["st"]["p2"], 100, 20);
    const json doc = probe_json("clip " + out("tan_line_grow.json") + " --at-source");
    EXPECT_NEAR(doc["entities"][1]["st"]["end"].get<double>(), 270, 1e-9);
    // Without W only the upper side touches the arc as it is.
    const json g = edit_undone("tangent", in, out("tan_line_up.json"), "P 2 50 21 1 95 0");
    EXPECT_EQ(g["changed"], json::array());
    expect_xy(g["added"][0]["st"]["p1"], 50, 40);
    expect_xy(g["added"][0]["st"]["p2"], 100, 40);
    // Perpendicular: onto the line.
    const json r = edit_undone("tangent", in, out("tan_line_perp.json"), "- 2 41 31 1 20 0");
    EXPECT_EQ(r["msg"], "Narysowano linię styczną prostopadłą do wskazanej linii, długość 30 mm");
    expect_xy(r["added"][0]["st"]["p2"], 40, 0);
}

TEST(EditTangentProbe, BeltOfTwoCircles) {
    const std::string in = edit_drawing("belt", circle_row(0, 0, 10) + "," + circle_row(50, 0, 10));
    const json j = edit_undone("tangent", in, out("belt_out.json"), "T 1 -10 0 2 60 0");
    EXPECT_EQ(j["msg"],
              "Gotowe: jeden zamknięty kształt (pas) — 2 linie po 50 mm i łuki R10 / R10, odległość środków 50 mm");
    EXPECT_EQ(j["steps"], json({"Styczna — pas"}));
    EXPECT_EQ(j["removed"], json({1, 2}));
    EXPECT_EQ(j["entities"], 1);
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["cls"], "Polyline");
    EXPECT_EQ(j["added"][0]["st"]["closed"], true);
    EXPECT_EQ(j["added"][0]["st"]["vertices"],
              json::parse("[[0.0,-10.0,0.0],[50.0,-10.0,1.0],[50.0,10.0,0.0],[0.0,10.0,1.0]]"));
    // Without T the same clicks draw a tangent line.
    const json t = edit_undone("tangent", in, out("belt_line.json"), "- 1 0 10 2 50 10");
    EXPECT_EQ(t["msg"], "Narysowano linię styczną zewnętrzną, długość 50 mm");
    EXPECT_EQ(t["steps"], json({"Styczna"}));
    // Usage: the switches are letters of P, W and T.
    EXPECT_NE(
        vm::test::run(vm::test::probe() + " edit tangent " + in + " " + out("x.json") + " Q 1 0 10 2 50 10 2>&1").code,
        0);
}
