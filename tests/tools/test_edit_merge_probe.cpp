// vmprobe edit merge: the slot of two circles and two tangent lines becomes
// one closed polyline of 2 arcs and 2 lines through the undo stack; a
// selection with nothing to merge pushes no step; undo gives the input back.
#include <gtest/gtest.h>

#include <cmath>

#include "support/edit_probe.h"

using nlohmann::json;

TEST(EditMergeProbe, SlotBecomesOneClosedPolylineOfTwoArcsAndTwoLines) {
    const std::string in = vm::test::edit_drawing(
        "merge_slot", R"({"cls":"Circle","st":{"center":{"__t":[0,0]},"radius":10}},)"
                      R"({"cls":"Circle","st":{"center":{"__t":[50,0]},"radius":10}},)" +
                          vm::test::line_row(0, 10, 50, 10) + "," + vm::test::line_row(0, -10, 50, -10));
    const std::string out = vm::test::edit_folder() + "/merge_slot_out.json";
    const json j = vm::test::edit_undone("merge", in, out, "");
    // Without --undo the same drawing is written and no undo is reported
    // (the drawing as read is then never kept for the comparison).
    const std::string plain = vm::test::edit_folder() + "/merge_slot_plain.json";
    const json p0 = vm::test::probe_json("edit merge " + in + " " + plain);
    EXPECT_FALSE(p0.contains("undo_equal"));
    EXPECT_FALSE(p0.contains("undo"));
    EXPECT_EQ(p0["added"], j["added"]);
    EXPECT_EQ(vm::test::slurp(plain), vm::test::slurp(out));
    EXPECT_EQ(j["msg"], "SCAL KONTURY: 4 obj. → 1 kontur zamknięty · usunięte fragmenty w środku: 3");
    EXPECT_EQ(j["steps"], json({"Scal kontury"}));
    EXPECT_EQ(j["removed"], json({1, 2, 3, 4}));
    ASSERT_EQ(j["added"].size(), 1u);
    const json& p = j["added"][0];
    EXPECT_EQ(p["cls"], "Polyline");
    EXPECT_EQ(p["st"]["closed"], true);
    ASSERT_EQ(p["st"]["vertices"].size(), 4u);
    int arcs = 0;
    for (const json& v : p["st"]["vertices"]) arcs += std::abs(v[2].get<double>()) > 1e-12;
    EXPECT_EQ(arcs, 2);

    const json none = vm::test::edit_undone("merge", in, out, "1");
    EXPECT_EQ(none["steps"], json::array());
    EXPECT_EQ(none["msg"],
              "SCAL KONTURY: nic do scalenia — zaznaczone kształty nie przecinają się i nie tworzą nowych "
              "zamkniętych konturów.");
}
