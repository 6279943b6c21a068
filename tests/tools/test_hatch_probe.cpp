// vmprobe hatch: the pattern list, a definition, and lines for given loops.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/probe_json.h"

using nlohmann::json;
using vm::test::probe;
using vm::test::run;

namespace {
json hatch_probe(const std::string& args) { return vm::test::probe_json("hatch " + args); }
// The single quotes keep the JSON one shell argument: a list of loops, each a list of points, here
// one loop of side 100.
const std::string SQUARE = "'[[[0,0],[100,0],[100,100],[0,100]]]'";
}  // namespace

TEST(HatchProbe, ListsAndShowsPatterns) {
    json list = hatch_probe("list");
    EXPECT_EQ(list["count"], 172);
    EXPECT_EQ(list["offered"][1], json({{"name", "ANSI31"}, {"label", "Ukośne 45° (przekrój)"}}));
    json p = hatch_probe("pattern ansi31 --scale 2 --angle 45");
    EXPECT_EQ(p["name"], "ANSI31");
    EXPECT_FALSE(p["solid"].get<bool>());
    EXPECT_NEAR(p["spacing"].get<double>(), 3.175, 1e-9);
    // The pattern's own 45° and --angle 45 add up, so its first family stands at 90.
    EXPECT_NEAR(p["families"][0][0].get<double>(), 90.0, 1e-12);
    EXPECT_TRUE(hatch_probe("pattern solid")["solid"].get<bool>());
    EXPECT_EQ(hatch_probe("auto_scale ANSI31 '[0,0,100,100]'")["scale"], 2.0);
}

TEST(HatchProbe, LinesOfLoops) {
    json j = hatch_probe("lines " + SQUARE + " --first 3");
    EXPECT_EQ(j["outcome"], "done");
    // At 45° and 3.175 apart, the corner 70.71 from the diagonal leaves room for 22 lines each
    // side, plus the diagonal: 45. --first shortens the segments, not the count.
    EXPECT_EQ(j["count"], 45);
    EXPECT_EQ(j["segments"].size(), 3u);
    // Dashes and gaps of 1e-6 would put 50 million dashes on each 100 long row.
    j = hatch_probe("lines " + SQUARE + " --pattern EVIL --base '[[0,[0,0],[0,10],[1e-6,-1e-6]]]'");
    EXPECT_EQ(j["outcome"], "too_dense");
    EXPECT_EQ(j["count"], 0);
    EXPECT_EQ(hatch_probe("lines " + SQUARE + " --pattern DOTS")["dots"], hatch_probe("lines " + SQUARE + " --pattern DOTS")["count"]);
    EXPECT_EQ(run(probe() + " hatch lines '[[[0,0],[1]]]' 2>/dev/null").code, 1);
    // An argument that is not JSON is taken as a file name.
    EXPECT_EQ(run(probe() + " hatch lines /no/such/loops.json 2>/dev/null").code, 2);
    EXPECT_EQ(run(probe() + " hatch nothing 2>/dev/null").code, 1);
}
