// The probe's contract as seen from outside: JSON on stdout, exit codes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include <nlohmann/json.hpp>

#include "support/probe_json.h"
#include "support/process.h"

using nlohmann::json;
using vm::test::probe;
using vm::test::run;

using vm::test::probe_json;

// Starts the probe as a separate process and judges it by what a shell would see: the JSON it
// prints, its messages and its exit code. Calls expected to succeed go through a helper that
// returns parsed JSON; where a failure or the exact spelling matters, the raw text and code are
// taken instead. Code 1 answers a malformed command line, 2 an input that can't be read or
// accepted. Larger inputs are files in the test binary directory, closed before the probe starts.
TEST(Probe, ArcPointsCrossingZero) {
    json j = probe_json("geom arc_points 0 0 1 350 10");
    EXPECT_EQ(j["count"], 8);
    EXPECT_NEAR(j["points"][0][0].get<double>(), std::cos(-10 * std::numbers::pi / 180), 1e-12);
}

TEST(Probe, ArcBulge3HalfCircle) {
    // The arc rises from (0,0) over (1,1) to (2,0), a clockwise half circle round (1,0). Bulge is
    // the tangent of a quarter of the sweep, negative when clockwise: tan(-180/4 degrees) = -1.
    json j = probe_json("geom arc_bulge3 0 0 1 1 2 0");
    EXPECT_NEAR(j["bulge"].get<double>(), -1, 1e-12);
    EXPECT_NEAR(j["center"][0].get<double>(), 1, 1e-12);
    EXPECT_NEAR(j["center"][1].get<double>(), 0, 1e-12);
    // These three points lie on one line, so no circle passes through them and the centre is null.
    json c = probe_json("geom arc_bulge3 0 0 1 1 2 2");
    EXPECT_TRUE(c["center"].is_null());
}

TEST(Probe, FitArcsOfTheDenseCircleFromStdin) {
    json pts = json::array();
    for (int i = 0; i <= 2048; ++i) {
        const double t = 2 * std::numbers::pi * i / 2048;
        pts.push_back({50 * std::cos(t), 50 * std::sin(t)});
    }
    // The computed sine of 2π isn't exactly zero, so the last point is copied from the first to
    // close the ring exactly.
    pts[2048] = pts[0];
    const std::string path = vm::test::binary_dir() + "/probe_circle_2049.json";
    std::ofstream(path) << pts.dump();
    json j = probe_json("geom fit_arcs " + path + " --closed");
    EXPECT_LE(j["max_sweep_deg"].get<double>(), 90.0 + 1e-9);
    EXPECT_GE(j["count"].get<int>(), 4);
    json piped = json::parse(run("cat " + path + " | " + probe() + " geom fit_arcs - --closed").out);
    EXPECT_EQ(piped, j);
}

TEST(Probe, ColoursAndLinetypes) {
    // 29915176 is 0x1C87828: the low 24 bits are the RGB value C8 78 28, with bit 24 set above
    // them.
    EXPECT_EQ(probe_json("color label 29915176")["result"], "RGB #C87828");
    EXPECT_EQ(probe_json("color label null")["result"], "DuWarstwy");
    EXPECT_EQ(probe_json("color aci_rgb 7")["result"], json({255, 255, 255}));
    EXPECT_EQ(probe_json("color dxf_attribs 29915176 AC1015")["result"].size(), 1u);
    EXPECT_EQ(probe_json("linetype canonical dashdot2")["result"], "CENTER");
    EXPECT_TRUE(probe_json("linetype canonical ByLayer")["result"].is_null());
    // The first number is the pattern length, 9 + 1.5 + 1.5 + 1.5 = 13.5; after it a positive
    // value is a dash, a negative one a gap and 0 a dot.
    EXPECT_EQ(probe_json("linetype dxf_pattern PHANTOM")["result"], json({13.5, 9, -1.5, 0, -1.5, 0, -1.5}));
}

TEST(Probe, UsageErrorsExitWithOne) {
    EXPECT_EQ(run(probe() + " geom arc_points 0 0 1 2>/dev/null").code, 1);
    EXPECT_EQ(run(probe() + " geom no_such_function 2>/dev/null").code, 1);
    EXPECT_EQ(run(probe() + " no_such_command 2>/dev/null").code, 1);
    EXPECT_EQ(run(probe() + " geom arc_points 0 0 x 1 2 2>/dev/null").code, 1);
    EXPECT_EQ(run(probe() + " geom path_length /no/such/file.json 2>/dev/null").code, 2);
}

TEST(Probe, EntityRows) {
    json c = probe_json(R"(entity '{"cls":"Circle","st":{"radius":10.0}}' --at 0,0)");
    EXPECT_EQ(c["paths"]["sizes"][0], 121);
    EXPECT_EQ(c["paths"]["first"], json({10.0, 0.0}));
    EXPECT_EQ(c["distance"], 10.0);

    json a = probe_json(R"(entity '{"cls":"Arc","st":{"radius":10.0,"start":350.0,"end":10.0}}' --ref q90)");
    std::vector<std::string> refs;
    for (const auto& r : a["refs"]) refs.push_back(r["ref"]);
    // The arc runs from 350 through 0 to 10 degrees, so q0 is the one quadrant point on it. q90
    // isn't listed, yet asking for it by name still gives the point at y = 10.
    EXPECT_EQ(refs, (std::vector<std::string>{"s", "e", "mid", "c", "q0"}));
    EXPECT_NEAR(a["ref_point"][1].get<double>(), 10.0, 1e-12);

    // Searched as raw text, because parsing into json would lose the key order that this check
    // also fixes.
    auto line = run(probe() + R"( entity '{"cls":"Line"}')");
    EXPECT_NE(line.out.find(
                  R"("state":{"layer":"0","color":null,"linetype":null,"p1":{"__t":[0.0,0.0]},"p2":{"__t":[0.0,0.0]}})"),
              std::string::npos);

    json t = probe_json(R"(entity '{"cls":"Text","st":{"text":"AB","height":10.0}}')");
    EXPECT_EQ(t["bbox"], json({0.0, 0.0, 15.0, 10.0}));
    EXPECT_EQ(t["describe"][0], json({"Treść", "AB"}));
}

TEST(Probe, BadEntityRowsExitWithTwo) {
    EXPECT_EQ(run(probe() + R"( entity '{"cls":"Nope"}' 2>/dev/null)").code, 2);
    EXPECT_EQ(run(probe() + R"( entity '{"cls":"Line","st":{"p1":"x"}}' 2>/dev/null)").code, 2);
    EXPECT_EQ(run(probe() + R"( entity '{"cls":' 2>/dev/null)").code, 2);
}

TEST(Probe, BadJsonInputIsReportedInPolish) {
    // The JSON library's own texts ("[json.exception.parse_error.101] ...")
    // never reach the user; values nested without end are refused too.
    const std::string deep = vm::test::binary_dir() + "/probe_deep.json";
    // The brackets balance, so the text is well-formed JSON and its depth is the reason for
    // refusing it.
    std::ofstream(deep) << std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        std::string args, message;
    };
    const Case cases[] = {
        {R"(entity '{"cls":')", "Nieprawidłowe dane JSON."},
        {"entity " + deep, "Nieprawidłowe dane JSON."},
        {R"(hatch area '[[["a",2],[1,1],[0,1]]]')", "Nieprawidłowe dane JSON: wartość niewłaściwego rodzaju."},
    };
    for (const Case& c : cases) {
        const auto r = run(probe() + " " + c.args + " 2>&1");
        EXPECT_EQ(r.code, 2) << c.args.substr(0, 40);
        EXPECT_EQ(r.out, c.message + "\n") << c.args.substr(0, 40);
    }
}

TEST(Probe, ClipboardDocument) {
    const std::string path = vm::test::binary_dir() + "/probe_clip.json";
    std::ofstream(path)
        << R"({"format":"Vellomar-clip","version":1,"base":[100.0,0.0],"layers":{"K":{"color":3,"linetype":"DASHED"}},"dimscale":10.0,"ents":[{"cls":"Line","id":4,"st":{"layer":"K","p1":{"__t":[100.0,0.0]},"p2":{"__t":[110.0,0.0]}}},{"cls":"Dimension","id":5,"st":{"p1":{"__t":[100.0,0.0]},"p2":{"__t":[110.0,0.0]},"assoc":{"p1":[4,"p1"],"p2":[9,"p2"]}}}]})";
    json j = probe_json("clip " + path);
    EXPECT_EQ(j["dimscale"], 10.0);
    EXPECT_EQ(j["layers"][1], json({{"name", "K"}, {"color", 3}, {"linetype", "HIDDEN"}, {"visible", true}}));
    EXPECT_EQ(j["entities"][0]["st"]["p1"]["__t"], json({0.0, 0.0}));
    // The line's id 4 becomes 1 and the p1 link follows it; no entity has id 9, so the p2 link is
    // dropped.
    EXPECT_EQ(j["entities"][1]["st"]["assoc"], json({{"p1", {1, "p1"}}}));
    EXPECT_EQ(run(probe() + " clip /dev/null 2>/dev/null").code, 2);
}

// Scripts read the probe's streams: a run without a login session (no
// XDG_RUNTIME_DIR, as under CI) must not add Qt's start-up warning to them.
TEST(Probe, NoToolkitChatterWithoutALoginSession) {
    const std::string out = vm::test::binary_dir() + "/probe_quiet.png";
    // The order of the redirections matters: stderr joins the captured stream first, then stdout
    // alone goes to /dev/null, so r.out holds just stderr. Swapped, both would be discarded and
    // the check for an empty string would prove nothing.
    const vm::test::Ran r = run("env -u XDG_RUNTIME_DIR " + probe() + " render " + vm::test::source_dir() +
                                "/examples/plate.json " + out + " --size 40x30 2>&1 >/dev/null");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    std::remove(out.c_str());
}
