// The "Zapisz jako" dialog through `vmprobe dialog saveas`, writing real
// files that independent tools read back: python3-ezdxf (every offered
// version by its $ACADVER, the entities, the layers), the PNG's own chunks
// (size, pHYs resolution), Python's XML parser (the SVG's size in mm), the
// PLT's commands. Also what the panel shows per format, the settings it
// reads and stores, the .bak copy of a replaced DXF, and the failures that
// leave the dialog open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/check_files.h"
#include "support/data_folder.h"
#include "support/dialog_cases.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/probe_folder.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// On layer K: a line, a closed polyline 170 × 110, a circle in a true
// colour, an axis line; a text on layer 0.
constexpr const char* PLAN = R"({"format":"Vellomar-clip","version":1,"layers":{"K":{"color":3}},"ents":[
{"cls":"Line","id":1,"st":{"layer":"K","p1":{"__t":[10.0,20.0]},"p2":{"__t":[180.0,20.0]}}},
{"cls":"Polyline","id":2,"st":{"layer":"K","vertices":[[10,20,0],[180,20,0],[180,130,0],[10,130,0]],"closed":true}},
{"cls":"Circle","id":3,"st":{"layer":"K","color":33521664,"center":{"__t":[50.0,75.0]},"radius":15.0}},
{"cls":"Text","id":4,"st":{"text":"OPIS","pos":{"__t":[20.0,100.0]},"height":5.0}},
{"cls":"Line","id":5,"st":{"layer":"K","linetype":"CENTER","p1":{"__t":[30.0,75.0]},"p2":{"__t":[70.0,75.0]}}}]})";

const std::string DXF_RADIO = "\"DXF — rysunek CAD — edycja, CAM, laser\"";
const std::string PLT_RADIO = "\"PLT — HPGL — ploter tnący, pióro wg warstwy\"";
const std::string SVG_RADIO = "\"SVG — wektor 1:1 w mm — Inkscape, LightBurn\"";
const std::string PNG_RADIO = "\"PNG — obraz — podgląd, e-mail, dokumentacja\"";

struct Place : vm::test::ProbeFolder {
    fs::path plan = root / "plan.json";

    Place() { vm::test::write_file(plan, PLAN); }
    std::vector<json> run(const std::string& script, const std::string& args = "", const fs::path& in = {}) const {
        return vm::test::ui_records("dialog", "saveas " + (in.empty() ? plan : in).string(), script,
                                    "--start " + (w / "plan.dxf").string() + " " + args, env());
    }
    std::vector<std::vector<json>> cases(const std::vector<vm::test::DialogCase>& cs, const std::string& args = "",
                                         const fs::path& in = {}) const {
        return vm::test::dialog_cases("saveas " + (in.empty() ? plan : in).string(), cs,
                                      "--start " + (w / "plan.dxf").string() + " " + args, env());
    }
};

// The named control of a `state` record.
const json& control(const json& rec, const std::string& name) { return vm::test::control(rec, "name", name); }

using vm::test::box_text;

}  // namespace

// Per format: the extension, the OK text, the groups shown, the information;
// the browser lists the format's files. The DXF hint and the source version.
TEST(SaveAsProbe, ThePanelFollowsTheFormatAndTheVersion) {
    Place t;
    vm::test::write_file(t.w / "plan.dxf", "0\nEOF\n");
    vm::test::write_file(t.w / "obraz.png", "x");
    struct Case {
        std::string radio, ok, ext, filter, info;
        bool dxf, image, dpi, contours;
    };
    const Case cases[] = {
        {PNG_RADIO, "Zapisz PNG", ".png", "Obrazy PNG (*.png)   ·   plików: 1", "Obraz 2126 × 1417 px", false, true,
         true, true},
        {SVG_RADIO, "Zapisz SVG", ".svg", "Pliki SVG (*.svg)   ·   plików: 0",
         "Skala 1:1 — wymiary dokumentu SVG w milimetrach.", false, true, false, true},
        {PLT_RADIO, "Zapisz PLT", ".plt", "Pliki PLT (HPGL) (*.plt)   ·   plików: 0",
         "HPGL: 40 jednostek = 1 mm, łuki dokładne (AA), każda warstwa = osobne pióro. Tylko geometria do cięcia — bez "
         "wymiarów, opisów i osi; ukryte warstwy pomijane.",
         false, false, false, false},
        {DXF_RADIO, "Zapisz DXF", ".dxf", "Rysunki DXF (*.dxf)   ·   plików: 1",
         "Zapis DXF ustawia ten plik jako bieżący (Ctrl+S zapisze go w tej samej wersji).", true, false, false, true},
    };
    std::string script = "state\n";
    for (const Case& c : cases) script += "ui click " + c.radio + "\nstate\n";
    script += "ui check ch_contours on\nstate\nui choose version_box \"DXF 2004\"\nstate\n";
    const auto r = t.run(script);
    ASSERT_EQ(r.size(), 2 + 2 * std::size(cases) + 4);
    EXPECT_EQ(r[0]["title"], "Zapisz jako");
    // Opened at plan.dxf: DXF, the name without its extension.
    EXPECT_EQ(control(r[1], "name_field")["text"], "plan");
    EXPECT_EQ(control(r[1], "btn_primary")["text"], "Zapisz DXF");
    EXPECT_EQ(control(r[1], "fmt_dxf")["checked"], true);
    EXPECT_EQ(control(r[1], "version_box")["current"], "DXF 2010");
    EXPECT_EQ(control(r[1], "hint")["text"], "programy CAD 2010–2012 (domyślna)");
    EXPECT_FALSE(r[1]["fields"].dump().find("source_version") != std::string::npos);  // not read from a DXF
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.ok);
        const json& s = r[3 + 2 * i];
        EXPECT_EQ(control(s, "btn_primary")["text"], c.ok);
        EXPECT_EQ(control(s, "ext_label")["text"], c.ext);
        EXPECT_EQ(control(s, "filter_label")["text"], c.filter);
        EXPECT_EQ(control(s, "info")["text"], c.info);
        EXPECT_EQ(control(s, "version_box")["visible"], c.dxf);
        EXPECT_EQ(control(s, "img_mono")["visible"], c.image);
        EXPECT_EQ(control(s, "dpi_box")["visible"], c.dpi);
        EXPECT_EQ(control(s, "ch_contours")["visible"], c.contours);
        EXPECT_EQ(control(s, "name_field")["text"], "plan");
    }
    const json& contours = r[r.size() - 3];
    EXPECT_EQ(control(contours, "info")["text"], "Tylko kontury: to kopia do cięcia — bieżący plik się nie zmienia.");
    EXPECT_EQ(control(r.back(), "hint")["text"], "programy CAD 2004–2006");
    // Nothing written, nothing stored.
    EXPECT_EQ(vm::test::names_in(t.w).size(), 2u);
    EXPECT_EQ(t.conf().find("dxf_version"), std::string::npos);
}

// The version at the start: the one given, else the one last saved, else
// 2010; a drawing read from DXF names its version.
TEST(SaveAsProbe, TheStartVersionAndTheSourceVersion) {
    Place t;
    const fs::path r2000 = t.root / "r2000.dxf";
    vm::test::python(
        "import sys, ezdxf\nd = ezdxf.new('R2000')\nd.modelspace().add_line((0, 0), (10, 0))\n"
        "d.saveas(sys.argv[1])\n",
        {r2000.string()});
    struct Case {
        std::string conf, args, shown;
    };
    const Case cases[] = {
        {"", "--version R2000", "DXF 2000"},
        {"[General]\ndxf_version=R2013\n", "--version R14", "DXF 2013"},
        {"[General]\ndxf_version=R2013\n", "", "DXF 2013"},
        {"[General]\ndxf_version=2013\n", "", "DXF 2010"},
        {"", "--version R12", "DXF R12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + " " + c.conf);
        t.set_conf(c.conf);
        const auto r = t.run("state\n", c.args, r2000);
        EXPECT_EQ(control(r[1], "version_box")["current"], c.shown);
        EXPECT_EQ(control(r[1], "source_version")["text"], "Plik źródłowy: DXF 2000");
    }
}

// Every offered version, read back by python3-ezdxf; a save that had to leave
// something out says so in `warnings`; contours only leaves the text and the
// axis line out. The chosen version and the box are remembered.
TEST(SaveAsProbe, EveryDxfVersionIsWrittenAndReadBackByEzdxf) {
    Place t;
    const std::vector<std::pair<std::string, std::string>> versions = {
        {"R12", "AC1009"},  {"2000", "AC1015"}, {"2004", "AC1018"}, {"2007", "AC1021"},
        {"2010", "AC1024"}, {"2013", "AC1027"}, {"2018", "AC1032"},
    };
    std::vector<vm::test::DialogCase> cases;
    for (const auto& [label, acad] : versions)
        cases.push_back(
            {"ui choose version_box \"DXF " + label + "\"", "ui set name_field v" + label, "ui click \"Zapisz DXF\""});
    cases.push_back({"ui check ch_contours on", "ui set name_field kontury", "ui click \"Zapisz DXF\""});
    const auto runs = t.cases(cases);
    ASSERT_EQ(runs.size(), versions.size() + 1);
    std::vector<std::string> files;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const auto& [label, acad] = versions[i];
        SCOPED_TRACE(label);
        const json& last = runs[i].back();
        EXPECT_EQ(last["result"], "accepted");
        const json& res = last["results"];
        EXPECT_EQ(res["saved_path"], t.p("v" + label + ".dxf"));
        EXPECT_EQ(res["saved_format"], "dxf");
        EXPECT_EQ(res["saved_version"], label == "R12" ? "R12" : "R" + label);
        EXPECT_EQ(res["result_info"], "DXF " + label);
        EXPECT_EQ(res["ch_contours"], false);
        // R12 and 2000 cannot hold the circle's true colour.
        const bool lossy = label == "R12" || label == "2000";
        ASSERT_EQ(res["warnings"].size(), lossy ? 1u : 0u) << res["warnings"];
        if (lossy) {
            EXPECT_NE(res["warnings"][0].get<std::string>().find("kolory RGB×1"), std::string::npos);
        }
        files.push_back(res["saved_path"]);
    }
    files.push_back(t.p("kontury.dxf"));
    const auto facts = vm::test::check_files("dxf", files);
    for (std::size_t i = 0; i < versions.size(); ++i) {
        SCOPED_TRACE(versions[i].first);
        EXPECT_EQ(facts[i]["acadver"], versions[i].second);
        EXPECT_EQ(facts[i]["errors"], 0);
        const json& e = facts[i]["entities"];
        EXPECT_EQ(e.value("LINE", 0), 2);
        EXPECT_EQ(e.value("CIRCLE", 0), 1);
        EXPECT_EQ(e.value("TEXT", 0) + e.value("MTEXT", 0), 1);
        EXPECT_EQ(e.value("LWPOLYLINE", 0) + e.value("POLYLINE", 0), 1);
        EXPECT_EQ(facts[i]["layers"]["K"], 3);
        EXPECT_EQ(facts[i]["on_layers"]["K"], 4);
        EXPECT_EQ(facts[i]["min"], json({10.0, 20.0}));
        EXPECT_EQ(facts[i]["max"], json({180.0, 130.0}));
    }
    // Contours only: the text and the axis line are left out.
    const json& k = facts.back()["entities"];
    EXPECT_EQ(k.value("TEXT", 0) + k.value("MTEXT", 0), 0);
    EXPECT_EQ(k.value("LINE", 0), 1);
    EXPECT_EQ(k.value("CIRCLE", 0), 1);
    EXPECT_EQ(runs.back().back()["results"]["ch_contours"], true);
    const std::string conf = t.conf();
    EXPECT_NE(conf.find("dxf_version=R2018"), std::string::npos) << conf;  // the last one chosen
    EXPECT_NE(conf.find("save_contours=true"), std::string::npos) << conf;
    EXPECT_NE(conf.find("last_dir=" + t.w.string()), std::string::npos) << conf;
    EXPECT_EQ(conf.find("img_dpi"), std::string::npos) << conf;  // only SVG and PNG store the picture's options
}

// Opened at plan.dxf and switched to PNG: a typed name ending in .svg is
// written as .png, at the chosen resolution (pHYs); an SVG in millimetres
// (its size as the XML parser reads it); a PLT's commands. The picture's
// options are stored after a picture is written.
TEST(SaveAsProbe, PngSvgAndPltAreWrittenAsTheirReadersSee) {
    Place t;
    const auto runs = t.cases({
        {"ui click " + PNG_RADIO, "ui choose dpi_box \"150 dpi\"", "ui check img_transp on",
         "ui set name_field rys.svg", "ui click \"Zapisz PNG\""},
        {"ui click " + SVG_RADIO, "ui check img_mono off", "ui set name_field rys", "ui click \"Zapisz SVG\""},
        {"ui click " + PLT_RADIO, "ui set name_field ciecie.PLT", "ui click \"Zapisz PLT\""},
    });
    ASSERT_EQ(runs.size(), 3u);
    const json& png = runs[0].back()["results"];
    EXPECT_EQ(png["saved_path"], t.p("rys.png"));
    EXPECT_EQ(png["saved_format"], "png");
    EXPECT_EQ(png["saved_version"], nullptr);
    EXPECT_EQ(png["result_info"], "PNG 1063 × 709 px, 150 dpi");
    EXPECT_EQ(png["warnings"], json::array());
    EXPECT_FALSE(fs::exists(t.w / "rys.svg.png"));
    const json p = vm::test::check_files("png", {t.p("rys.png")})[0];
    EXPECT_EQ(p["width"], 1063);
    EXPECT_EQ(p["height"], 709);
    EXPECT_EQ(p["dpi"], 150);
    EXPECT_EQ(p["phys"][2], 1);  // per metre

    const json& svg = runs[1].back()["results"];
    EXPECT_EQ(svg["result_info"], "SVG 180 × 120 mm");
    const json s = vm::test::check_files("svg", {t.p("rys.svg")})[0];
    EXPECT_EQ(s["width"], "180mm");
    EXPECT_EQ(s["height"], "120mm");

    const json& plt = runs[2].back()["results"];
    EXPECT_EQ(plt["saved_path"], t.p("ciecie.plt"));
    EXPECT_EQ(plt["result_info"], "PLT 3 obiektów, pióra: 1, 170 × 110 mm");
    const std::string cmds = vm::test::read_all(t.w / "ciecie.plt");
    EXPECT_EQ(cmds.rfind("IN;SP1;", 0), 0u) << cmds;
    EXPECT_NE(cmds.find("PU400,800;PD7200,800;"), std::string::npos) << cmds;  // the line, 40 units a mm
    EXPECT_NE(cmds.find("AA2000,3000,360;"), std::string::npos) << cmds;       // the circle, an exact arc
    EXPECT_EQ(cmds.find("SP2"), std::string::npos) << cmds;                    // one layer, one pen
    EXPECT_NE(cmds.find("SP0;IN;"), std::string::npos) << cmds;

    // The picture's options, from the SVG (the last picture written).
    const std::string conf = t.conf();
    for (const char* kv : {"img_mono=false", "img_transp=true", "img_dpi=150", "save_contours=false"})
        EXPECT_NE(conf.find(kv), std::string::npos) << kv << "\n" << conf;
    EXPECT_EQ(conf.find("dxf_version"), std::string::npos) << conf;
}

// The stored resolution: one of the four as it was, anything else 96 dpi,
// none 300 dpi; the boxes as stored.
TEST(SaveAsProbe, TheStoredPictureOptions) {
    Place t;
    struct Case {
        std::string conf, dpi;
        bool mono, transparent;
    };
    const Case cases[] = {
        {"", "300 dpi", true, false},
        {"[General]\nimg_dpi=200\n", "96 dpi", true, false},
        {"[General]\nimg_dpi=abc\n", "96 dpi", true, false},
        {"[General]\nimg_dpi=600\nimg_mono=FALSE\nimg_transp=1\n", "600 dpi", false, true},
        {"[General]\nimg_dpi=150\nimg_mono=0\nimg_transp=True\n", "150 dpi", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conf);
        t.set_conf(c.conf);
        const auto r = t.run("state\n");
        EXPECT_EQ(control(r[1], "dpi_box")["current"], c.dpi);
        EXPECT_EQ(control(r[1], "img_mono")["checked"], c.mono);
        EXPECT_EQ(control(r[1], "img_transp")["checked"], c.transparent);
    }
}

// A drawing too large for the PNG writer's side limit: the information and
// the result name the lowered resolution, as the file does.
TEST(SaveAsProbe, ALargeDrawingGetsALowerResolution) {
    Place t;
    const fs::path big = t.root / "duzy.json";
    vm::test::write_file(big, R"({"format":"Vellomar-clip","version":1,"ents":[
{"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[9990.0,90.0]}}}]})");
    const auto r =
        t.run("ui click " + PNG_RADIO + "\nstate\nui set name_field duzy\nui click \"Zapisz PNG\"\n", "", big);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(control(r[2], "info")["text"], "Obraz 12000 × 120 px (rysunek duży — rozdzielczość obniżona do 30 dpi)");
    EXPECT_EQ(r[4]["results"]["result_info"], "PNG 12000 × 120 px, 30 dpi");
    const json p = vm::test::check_files("png", {t.p("duzy.png")})[0];
    EXPECT_EQ(p["width"], 12000);
    EXPECT_EQ(p["dpi"], 30);
}

// Saving a DXF over a file keeps the previous one as .bak, byte for byte,
// when `backup/bak` is on (its text "true" or "1" in any case; on when
// absent), contours only too; never for PLT, SVG and PNG.
TEST(SaveAsProbe, ADxfReplacedKeepsItsPredecessorAsBak) {
    Place t;
    const std::string before = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    struct Case {
        std::string conf;
        std::vector<vm::test::DialogCase> runs;  // each saving over plan.<its format>
        bool bak;
    };
    const auto replacing = [](std::vector<std::string> steps) {
        steps.push_back("answer yes");
        steps.push_back("ui click btn_primary");
        return steps;
    };
    const std::vector<Case> cases = {
        {"", {replacing({})}, true},
        {"[backup]\nbak=TRUE\n", {replacing({"ui check ch_contours on"})}, true},
        {"[backup]\nbak=0\n", {replacing({})}, false},
        {"",
         {replacing({"ui click " + PLT_RADIO}), replacing({"ui click " + SVG_RADIO}),
          replacing({"ui click " + PNG_RADIO})},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conf + " " + std::to_string(c.runs.size()));
        for (const auto& e : fs::directory_iterator(t.w)) fs::remove(e.path());
        for (const char* ext : {".dxf", ".plt", ".svg", ".png"})
            vm::test::write_file(t.w / ("plan" + std::string(ext)), before);
        t.set_conf(c.conf);
        const auto runs = t.cases(c.runs);
        for (const auto& r : runs) {
            ASSERT_EQ(r.back()["result"], "accepted");
            const std::string target = r.back()["results"]["saved_path"];
            EXPECT_EQ(r.back()["boxes"][0]["title"], "Plik istnieje");
            EXPECT_EQ(box_text(r.back()), "Plik już istnieje:\n" + target + "\n\nZastąpić?");
            EXPECT_NE(vm::test::read_all(target), before);
        }
        EXPECT_EQ(fs::exists(t.w / "plan.bak"), c.bak);
        if (c.bak) {
            EXPECT_EQ(vm::test::read_all(t.w / "plan.bak"), before);
        }
    }
}

// An empty drawing: every format refuses it alike, with the writer's words
// in the "Błąd zapisu" box (and the log); nothing written, the dialog open; cancelled afterwards, nothing of the
// dialog's is stored.
TEST(SaveAsProbe, AnEmptyDrawingIsRefusedInEveryFormat) {
    Place t;
    const fs::path empty = t.root / "pusty.json";
    vm::test::write_file(empty, R"({"entities":[]})");
    const auto r = t.run("ui click " + SVG_RADIO +
                             "\nui set name_field pusty\nui click \"Zapisz SVG\"\n"  // 3
                             "ui click " +
                             PNG_RADIO +
                             "\nui click \"Zapisz PNG\"\n"  // 5
                             "ui click " +
                             PLT_RADIO +
                             "\nui click \"Zapisz PLT\"\n"  // 7
                             "ui click " +
                             DXF_RADIO +
                             "\nui click \"Zapisz DXF\"\n"  // 9
                             "ui click Anuluj\n",           // 10
                         "", empty);
    ASSERT_EQ(r.size(), 11u);
    const std::pair<int, const char*> refused[] = {
        {3, "pusty.svg"}, {5, "pusty.png"}, {7, "pusty.plt"}, {9, "pusty.dxf"}};
    for (const auto& [i, name] : refused) {
        SCOPED_TRACE(name);
        ASSERT_EQ(r[i]["boxes"].size(), 1u);
        EXPECT_EQ(r[i]["boxes"][0]["title"], "Błąd zapisu");
        EXPECT_EQ(box_text(r[i]), "Nie udało się zapisać:\n" + t.p(name) + "\n\nRysunek jest pusty.");
        EXPECT_EQ(r[i]["open"], true);
        EXPECT_EQ(r[i]["results"]["saved_path"], nullptr);
        EXPECT_EQ(r[i]["results"]["result_info"], nullptr);
    }
    EXPECT_EQ(r[10]["result"], "rejected");
    for (const char* name : {"pusty.svg", "pusty.png", "pusty.plt", "pusty.dxf"}) EXPECT_FALSE(fs::exists(t.w / name));
    const std::string log = vm::test::read_all(t.data / "vellomar_log.txt");
    EXPECT_NE(log.find("Błąd zapisu"), std::string::npos) << log;
    EXPECT_NE(log.find("Rysunek jest pusty."), std::string::npos) << log;
    for (const char* key : {"save_contours", "img_mono", "img_dpi", "last_dir", "dxf_version"})
        EXPECT_EQ(t.conf().find(key), std::string::npos) << key;
}
