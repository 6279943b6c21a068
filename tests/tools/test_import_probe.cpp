// vmprobe import and convert open every drawing format through the import
// dispatch: G-code, LCC, HPGL, SVG, DWG refused, any other name read as DXF.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/probe_json.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vm::test::probe;
using vm::test::probe_json;
using vm::test::run;

// The process id in the name keeps test processes running at once out of each other's folder.
// Tests within one process get the same name, so the destructor has to empty it before the next
// test starts; it also runs when an ASSERT leaves a test early.
struct TempDir {
    fs::path dir = fs::temp_directory_path() / ("vm_import_probe_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(dir); }
    ~TempDir() { fs::remove_all(dir); }
    std::string put(const std::string& name, const std::string& bytes) const {
        // Binary mode writes the bytes just as given, and the unnamed stream closes at the end of
        // the statement, so the file is complete before the probe opens it.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

TEST(ImportProbe, MachinePrograms) {
    const TempDir t;
    // I5 J0 counts from the start point (0,0), so the centre is (5,0). Clockwise from (0,0) to
    // (10,0) runs over the top from 180° to 0°; the stored arc runs the other way, hence start 0
    // and end 180.
    json j = probe_json("import '" + t.put("a.nc", "M3\nG2 X10 Y0 I5 J0\n") + "' --json --no-fonts");
    EXPECT_EQ(j["summary"], "Program G-code: wczytano 1 obiektów (łuk×1)");
    EXPECT_EQ(j["entities"][0]["st"]["center"]["__t"], json::array({5.0, 0.0}));
    EXPECT_EQ(j["entities"][0]["st"]["start"], 0.0);
    EXPECT_EQ(j["entities"][0]["st"]["end"], 180.0);
    // The end point equals the start, which makes a full turn: a Circle, not an empty Arc. The
    // capital extension is recognised too.
    j = probe_json("import '" + t.put("b.NGC", "M3\nG3 X0 Y0 I5 J0\n") + "' --json --no-fonts");
    EXPECT_EQ(j["entities"][0]["cls"], "Circle");
    EXPECT_EQ(j["entities"][0]["st"]["radius"], 5.0);
    j = probe_json("import '" + t.put("c.gcode", "M3\nG20\nG1 X1\n") + "' --json --no-fonts");
    EXPECT_EQ(j["summary"],
              "Program G-code: wczytano 1 obiektów (linia×1); UWAGA: program w calach (G20) — przeliczono na mm");
    // One inch under G20 gives 25.4 mm.
    EXPECT_EQ(j["entities"][0]["st"]["p2"]["__t"], json::array({25.4, 0.0}));
    // The laser is not switched on, so both moves count as skipped travel and no object is made.
    j = probe_json("import '" + t.put("d.lcc", "N1000 G0 X10 Y10\nG0 X20\n") + "' --json --no-fonts");
    EXPECT_EQ(j["summary"],
              "Program cięcia lasera: wczytano 0 obiektów; pominięto: przejazd bez cięcia×2; UWAGA: program nie "
              "zawiera ruchów z włączonym laserem (M04/M14)");
    EXPECT_EQ(j["layers"].size(), 1u);  // no "CIĘCIE"
    // A program read by convert like any drawing and written as PLT.
    const std::string out = (t.dir / "e.plt").string();
    const json w = probe_json("convert '" + t.put("e.tap", "M3\nG1 X10\n") + "' '" + out + "'");
    EXPECT_EQ(w["objects"], 1);
    EXPECT_EQ(w["pens"], json::parse(R"({"CIĘCIE":1})"));
}

TEST(ImportProbe, DwgAndOtherNames) {
    const TempDir t;
    // The file model.dwg is not created, so the refusal rests on the name alone.
    auto r = run(probe() + " import '" + (t.dir / "model.dwg").string() + "' --no-fonts 2>&1");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out,
              "DWG nie jest obsługiwany – zapisz jako DXF.\n\n"
              "W programie, w którym zrobiono rysunek, użyj „Zapisz jako” → DXF i otwórz plik DXF.\n");
    // The same bytes go in under two names: as .PLT they are HPGL, as .txt they are tried as DXF
    // and fail, so the name decides and not the content.
    const std::string plt = "IN;SP1;PU0,0;PD400,0;";
    EXPECT_EQ(run(probe() + " import '" + t.put("plan.PLT", plt) + "' --no-fonts").out,
              "HPGL: wczytano 1 obiektów (linia×1)\n");
    r = run(probe() + " import '" + t.put("notes.txt", plt) + "' --no-fonts 2>&1");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "Plik nie jest prawidłowym plikiem DXF.\n");
    // The two dots make the number unreadable; the message quotes the word as written, with its
    // line.
    r = run(probe() + " import '" + t.put("bad.lcc", "N1000 X1..2\n") + "' --no-fonts 2>&1");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "nieprawidłowa liczba „X1..2” w wierszu 1\n");
}

// The probe installs the SVG reader at start, as the program does.
TEST(ImportProbe, Svg) {
    const TempDir t;
    // The viewBox has as many units as the page has millimetres, so lengths stay as they are. SVG
    // counts y downwards and the drawing upwards: y 10 on a 297 high page becomes 287.
    const std::string a4 =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="210mm" height="297mm" viewBox="0 0 210 297">)"
        R"(<line x1="10" y1="10" x2="200" y2="10" stroke="red"/><circle cx="50" cy="50" r="5"/>)"
        R"(<image href="x.png" width="5" height="5"/></svg>)";
    const json j = probe_json("import '" + t.put("a4.svg", a4) + "' --json --no-fonts");
    EXPECT_EQ(j["summary"], "SVG: wczytano 2 obiektów (linia×1, okrąg×1); pominięto: obraz w SVG×1");
    EXPECT_EQ(j["entities"][0]["st"]["layer"], "KOLOR FF0000");
    EXPECT_NEAR(j["entities"][0]["st"]["p1"]["__t"][1].get<double>(), 287.0, 1e-9);
    EXPECT_NEAR(j["entities"][1]["st"]["radius"].get<double>(), 5.0, 1e-9);
    const auto r = run(probe() + " import '" + t.put("bad.svg", "<svg>\n<g>\n</svg>") + "' --no-fonts 2>&1");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "Plik SVG „" + (t.dir / "bad.svg").string() +
                         "” jest uszkodzony: błędny zapis XML w wierszu 3, kolumnie 6; nie wczytano go.\n");
}

}  // namespace
