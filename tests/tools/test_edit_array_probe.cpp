// vmprobe edit array: copies through the undo stack with their remap list
// (a copied dimension binds to its own copy of the line), the refusals, and
// the ring of holes; undo gives the input back.
#include <gtest/gtest.h>

#include "support/edit_probe.h"

using nlohmann::json;

namespace {

const std::string LINE_AND_DIM =
    R"({"id":1,"cls":"Line","st":{"p1":{"__t":[0,0]},"p2":{"__t":[40,0]}}},)"
    R"({"id":2,"cls":"Line","st":{"p1":{"__t":[0,50]},"p2":{"__t":[40,50]}}},)"
    R"({"id":3,"cls":"Dimension","st":{"kind":"linear","p1":{"__t":[0.0,0.0]},"p2":{"__t":[40.0,0.0]},)"
    R"("loc":{"__t":[20.0,-10.0]},"assoc":{"p1":[1,"p1"],"p2":[1,"p2"]}}})";

}  // namespace

// A 3 × 2 grid has 6 cells and the source fills one, so 5 copies of the two selected entities make
// 10 added ones.
TEST(EditArrayProbe, EachCopiedDimensionIsBoundToItsOwnCopy) {
    const std::string in = vm::test::edit_drawing("array_dim", LINE_AND_DIM);
    const std::string out = vm::test::edit_folder() + "/array_dim_out.json";
    const json j = vm::test::edit_undone("array", in, out, "rect 3 2 100 30 0 1 3");
    EXPECT_EQ(j["msg"], "Szyk 3 × 2: dodano 5 kopii");
    EXPECT_EQ(j["steps"], json({"Szyk"}));
    ASSERT_EQ(j["added"].size(), 10u);
    const json back = vm::test::probe_json("clip " + out + " --at-source");
    int dims = 0;
    for (const json& e : back["entities"]) {
        if (e["cls"] != "Dimension" || e["id"] == 3) continue;
        ++dims;
        const int own = e["id"].get<int>() - 1;  // each copy adds its line, then its dimension
        EXPECT_EQ(e["st"]["assoc"]["p1"], json({own, "p1"})) << e.dump();
        EXPECT_EQ(e["st"]["assoc"]["p2"], json({own, "p2"})) << e.dump();
    }
    EXPECT_EQ(dims, 5);
}

TEST(EditArrayProbe, ALinkOutsideTheSelectionIsDroppedInTheCopies) {
    std::string rows = LINE_AND_DIM;
    rows.replace(rows.rfind(R"("p2":[1,"p2"])"), 13, R"("p2":[2,"p2"])");
    const std::string in = vm::test::edit_drawing("array_dim_out_link", rows);
    const std::string out = vm::test::edit_folder() + "/array_dim_out_link_out.json";
    vm::test::edit_undone("array", in, out, "rect 2 1 100 0 0 1 3");
    const json back = vm::test::probe_json("clip " + out + " --at-source");
    const json& copy = back["entities"].back();
    ASSERT_EQ(copy["cls"], "Dimension");
    EXPECT_EQ(copy["st"]["assoc"], json({{"p1", {4, "p1"}}}));
}

TEST(EditArrayProbe, RefusalsAndHoles) {
    const std::string in = vm::test::edit_drawing("array_refuse", LINE_AND_DIM);
    const std::string out = vm::test::edit_folder() + "/array_refuse_out.json";
    // 100 × 51 = 5100 elements, just over the limit of 5000 named in the message.
    EXPECT_NE(vm::test::edit_error("array " + in + " " + out + " rect 100 51 1 1 0 1")
                  .find("Za dużo elementów (5100) — najwięcej 5000. Zmniejsz liczbę kolumn albo rzędów."),
              std::string::npos);
    const json p = vm::test::edit_undone("array", in, out, "polar 0 -100 4 360 1 - 150 1");
    EXPECT_EQ(p["msg"], "Szyk biegunowy: 4 elementów co 90°, Ø rozstawu 300");
    // The given radius 150 is reported as Ø300, and the source line itself is listed as changed,
    // not just copied.
    EXPECT_EQ(p["changed"], json({1}));
    const json h = vm::test::edit_undone("array", in, out, "holes 0 0 100 6 50");
    EXPECT_EQ(h["msg"], "Otwory na okręgu: 6 × Ø50 na Ø100");
    EXPECT_EQ(h["steps"], json({"Otwory na okręgu"}));
    EXPECT_EQ(h["added"].size(), 6u);
}

TEST(EditArrayProbe, PreviewStepsAreReportedWithoutAStep) {
    const std::string in = vm::test::edit_drawing("array_steps", LINE_AND_DIM);
    const std::string out = vm::test::edit_folder() + "/array_steps_out.json";
    const auto steps = [&](const std::string& args) {
        return vm::test::probe_json("edit array " + in + " " + out + " " + args);
    };
    // With the last flag 1 the 400 is a total. The flag before it says whether the object's own
    // size counts: 400 / 4 = 100 without it, (400 - 20) / 4 = 95 with it.
    EXPECT_EQ(steps("steps 20 10 5 1 400 0 0 1")["steps_xy"], json({100.0, 0.0}));
    EXPECT_EQ(steps("steps 20 10 5 1 400 0 1 1")["steps_xy"], json({95.0, 0.0}));
    // With the last flag 0 the values are gaps between neighbours, so the object's size is added
    // and the sign kept: -(20 + 30) = -50 and 10 + 15 = 25.
    const json g = steps("steps 20 10 3 2 -30 15 1 0");
    EXPECT_EQ(g["steps_xy"], json({-50.0, 25.0}));
    EXPECT_EQ(g["steps"], json::array());
    // A full circle divides by the count, 360 / 6 = 60, since the last element must not land on
    // the first. An open angle divides by the intervals, 180 / 3 = 60.
    EXPECT_EQ(steps("pstep 6 360 0 0")["step_total"], json({60.0, 300.0}));
    EXPECT_EQ(steps("pstep 4 180 0 0")["step_total"], json({60.0, 180.0}));
    // Here 30 is the step itself and the direction is reversed: three intervals give -90.
    EXPECT_EQ(steps("pstep 4 30 1 1")["step_total"], json({-30.0, -90.0}));
    EXPECT_NE(vm::test::edit_error("array " + in + " " + out + " steps 20 10 3 1 10 0 1 1")
                  .find("Długość 10 jest mniejsza niż sam obiekt (20 mm)"),
              std::string::npos);
}
