// vmprobe check and vmprobe edit overkill: the contour check's summary and
// open ends, and duplicate removal through the undo stack with the undone
// drawing equal to the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "support/probe_json.h"

using nlohmann::json;
using vm::test::probe;
using vm::test::run;

namespace {

std::string folder() {
    const std::string d = vm::test::binary_dir() + "/check_probe";
    std::filesystem::create_directories(d);
    return d;
}

std::string n(double v) { return vm::num::shortest(v); }

std::string drawing(const std::string& name, const std::string& rows) {
    const std::string path = folder() + "/" + name + ".json";
    std::ofstream(path) << R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)" << rows << "]}";
    return path;
}

std::string line(double x1, double y1, double x2, double y2) {
    return R"({"cls":"Line","st":{"p1":{"__t":[)" + n(x1) + "," + n(y1) + R"(]},"p2":{"__t":[)" + n(x2) + "," +
           n(y2) + "]}}}";
}

std::string arc(double r, double a0, double a1) {
    return R"({"cls":"Arc","st":{"center":{"__t":[0.0,0.0]},"radius":)" + n(r) + R"(,"start":)" + n(a0) +
           R"(,"end":)" + n(a1) + "}}";
}

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

json overkill(const std::string& in, const std::string& out) {
    const std::string undo = out + ".undo.json";
    json j = vm::test::probe_json("edit overkill " + in + " " + out + " --undo " + undo);
    EXPECT_TRUE(j.value("undo_equal", false)) << in;
    const std::string ref = out + ".ref.json";
    EXPECT_EQ(run(probe() + " convert " + in + " " + ref + " >/dev/null").code, 0);
    EXPECT_EQ(slurp(undo), slurp(ref)) << in;
    return j;
}

}  // namespace

TEST(CheckProbe, ClosedAndOpenedRectangles) {
    const std::string closed = drawing("closed", R"({"cls":"Polyline","st":{"vertices":[[0,0,0],[100,0,0],[100,50,0],[0,50,0]],"closed":true}})");
    json j = vm::test::probe_json("check " + closed + " --no-fonts");
    EXPECT_EQ(j["summary"], "Sprawdź kontury: OK — wszystkie kontury zamknięte (1), brak otwartych końców.");
    EXPECT_EQ(j["n_rings"], 1);

    const std::string opened = drawing("opened", line(0, 0, 99.5, 0) + "," + line(100, 0, 100, 50) + "," +
                                                     line(100, 50, 0, 50) + "," + line(0, 50, 0, 0));
    j = vm::test::probe_json("check " + opened + " --no-fonts");
    EXPECT_EQ(j["summary"],
              "Sprawdź kontury: otwarte końce: 2 w 2 obiektach · przerwy: 1 (0,5 mm) · zamkniętych konturów: 0. "
              "Czerwone kółka = otwarte końce (obiekty zaznaczone).");
    EXPECT_EQ(j["open_ids"], json({1, 2}));
    EXPECT_EQ(j["gaps"], json({0.5}));
    EXPECT_EQ(j["open_ends"][0]["pt"], json({99.5, 0.0}));
    EXPECT_EQ(j["open_ends"][0]["other"], json({100.0, 0.0}));
}

TEST(CheckProbe, NearNamesTheDistanceSearched) {
    const std::string lone = drawing("lone", line(0, 0, 10, 0));
    json j = vm::test::probe_json("check " + lone + " --no-fonts --near 2.5");
    EXPECT_NE(j["summary"].get<std::string>().find("bez pary w 2,5 mm: 2"), std::string::npos);
    EXPECT_EQ(j["open_ends"][0]["gap"], nullptr);
    EXPECT_EQ(run(probe() + " check " + lone + " --no-fonts --near -1 2>/dev/null").code, 1);  // a usage error
}

TEST(CheckProbe, OverkillRemovesAReversedCopy) {
    const std::string in = drawing("reversed", line(0, 0, 10, 5) + "," + line(10, 5, 0, 0));
    json j = overkill(in, folder() + "/reversed_out.json");
    EXPECT_EQ(j["msg"], "USUŃ DUPLIKATY: usunięto 1 obj. (duplikaty: 1) · sprawdzono 2 obj.");
    EXPECT_EQ(j["steps"], json({"Usuń duplikaty"}));
    EXPECT_EQ(j["removed"], json({2}));
}

TEST(CheckProbe, OverkillMakesOneCircleOfThreeArcs) {
    const std::string in = drawing("arcs", arc(20, 0, 120) + "," + arc(20, 100, 240) + "," + arc(20, 220, 360));
    json j = overkill(in, folder() + "/arcs_out.dxf");
    EXPECT_EQ(j["removed"], json({1, 2, 3}));
    ASSERT_EQ(j["added"].size(), 1u);
    EXPECT_EQ(j["added"][0]["cls"], "Circle");
    EXPECT_EQ(j["entities"], 1);
}

TEST(CheckProbe, OverkillWithNothingToDoChangesNothing) {
    const std::string in = drawing("clean", line(0, 0, 10, 0) + "," + line(10, 0, 20, 0));
    json j = overkill(in, folder() + "/clean_out.json");
    EXPECT_EQ(j["msg"], "USUŃ DUPLIKATY: sprawdzono 2 obj. — brak duplikatów i nakładających się obiektów.");
    EXPECT_EQ(j["steps"], json::array());
}
