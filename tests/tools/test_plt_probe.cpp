// vmprobe import and convert with plotter files: HPGL read by extension in
// any letter case, PLT written, and the examples of the reader and writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "support/probe_json.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vm::test::probe;
using vm::test::probe_json;
using vm::test::run;

// Runs the probe on small plotter files and on a drawing converted to one, then compares its JSON,
// messages, exit codes and output bytes with exact values. A test first creates a scratch
// directory named after the process id, puts its input there and passes the path to the shell in
// single quotes; the directory goes with its contents when the test's scope ends. Tests in one
// process share that name, so they must run one after another, while parallel processes keep
// apart.
struct TempDir {
    fs::path dir = fs::temp_directory_path() / ("vm_plt_probe_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(dir); }
    ~TempDir() { fs::remove_all(dir); }
    std::string put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    std::string read(const std::string& name) const {
        std::ifstream f(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
};

TEST(PltProbe, ImportsPlotterFilesByExtension) {
    const TempDir t;
    for (const char* name : {"a.plt", "a.HPGL", "a.hpg", "a.Hgl"}) {
        // Pen 2 moves to 400,400 and draws a circle of radius 200; at 40 plotter units to the
        // millimetre that is centre (10, 10) and radius 5, on the layer named after the pen.
        const std::string path = t.put(name, "IN;SP2;PU400,400;CI200;");
        const json j = probe_json("import '" + path + "' --json --no-fonts");
        EXPECT_EQ(j["summary"], "HPGL: wczytano 1 obiektów (okrąg×1)") << name;
        EXPECT_EQ(j["source_units"], 4);
        EXPECT_TRUE(j["dxf_version"].is_null());
        // The test stops here when the count is wrong: j is const, and indexing a const json array
        // past its end is undefined.
        ASSERT_EQ(j["entities"].size(), 1u);
        EXPECT_EQ(j["entities"][0]["cls"], "Circle");
        EXPECT_EQ(j["entities"][0]["st"]["layer"], "PIÓRO 2");
        EXPECT_EQ(j["entities"][0]["st"]["center"]["__t"], json::array({10.0, 10.0}));
        EXPECT_EQ(j["entities"][0]["st"]["radius"], 5.0);
    }
    // DT@ makes @ the label terminator, so the text ends after hello and the commands behind it
    // still draw a 10 mm line.
    const std::string dt = t.put("dt.plt", "DT@;LBhello@PU0,0;PD400,0;");
    EXPECT_EQ(run(probe() + " import '" + dt + "' --no-fonts").out, "HPGL: wczytano 2 obiektów (tekst×1, linia×1)\n");
    const std::string bad = t.put("bad.plt", "just some words");
    const auto r = run(probe() + " import '" + bad + "' --no-fonts 2>&1");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "to nie wygląda na plik HPGL/PLT (brak poleceń IN / PU / PD)\n");
}

TEST(PltProbe, ConvertsToPltAndBack) {
    const TempDir t;
    const std::string clip = t.put(
        "in.json",
        R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],)"
        R"("layers":{"0":{"color":7,"linetype":"Continuous"},"PIÓRO 3":{"color":7,"linetype":"Continuous"}},)"
        R"("dim_layer":"WYMIARY","dimscale":1.0,"dimscale_auto":true,"ents":[)"
        R"({"cls":"Circle","id":1,"st":{"layer":"0","center":{"__t":[10.0,10.0]},"radius":10.0}},)"
        R"({"cls":"Line","id":2,"st":{"layer":"PIÓRO 3","p1":{"__t":[0.0,0.0]},"p2":{"__t":[20.0,0.0]}}}]})");
    const std::string out = (t.dir / "out.plt").string();
    const json j = probe_json("convert '" + clip + "' '" + out + "'");
    EXPECT_EQ(j, json::parse(R"({"out":")" + out +
                             R"(","objects":2,"pens":{"0":1,"PIÓRO 3":3},"skipped":0,"size_mm":[20.0,20.0]})"));
    // The circle starts at its point at angle zero, (20, 10) or 800,400, and turns a full 360
    // degrees round 400,400.
    EXPECT_EQ(t.read("out.plt"), "IN;SP1;PU800,400;PD;AA400,400,360;SP3;PU0,0;PD800,0;PU;SP0;IN;\r\n");
    // Read back (the plotter file is an input of convert too) and written again.
    const std::string again = (t.dir / "again.PLT").string();
    probe_json("convert '" + out + "' '" + again + "'");
    std::ifstream f(again, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, "IN;SP1;PU800,400;PD;AA400,400,360;SP3;PU0,0;PD800,0;PU;SP0;IN;\r\n");
}

}  // namespace
