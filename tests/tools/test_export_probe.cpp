// The export of a selection to DXF through `vmprobe dialog export`: the
// heading and the suggested name, the count following the clean option, the
// start folder, the settings, the checks and refusals, the error box that
// leaves the dialog open, and the files written, read back by python3-ezdxf
// (version, entities, layers, the lower-left corner at 0,0).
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

// On layer K: a line 170 long, a small closed polyline, a circle in a true
// colour; a text on layer 0.
constexpr const char* SELECTION = R"({"format":"Vellomar-clip","version":1,"layers":{"K":{"color":3}},"ents":[
{"cls":"Line","id":1,"st":{"layer":"K","p1":{"__t":[10.0,20.0]},"p2":{"__t":[180.0,20.0]}}},
{"cls":"Polyline","id":2,"st":{"layer":"K","vertices":[[10,20,0],[22.25,20,0],[22.25,25,0],[10,25,0]],"closed":true}},
{"cls":"Text","id":3,"st":{"text":"OPIS","pos":{"__t":[10.0,130.0]},"height":5.0}},
{"cls":"Circle","id":4,"st":{"layer":"K","color":33521664,"center":{"__t":[100.0,60.0]},"radius":10.0}}]})";

const std::string BAD = "< > : \" / \\ | ? *";

struct Place : vm::test::ProbeFolder {
    fs::path in = root / "zaznaczenie.json";

    Place() { vm::test::write_file(in, SELECTION); }
    std::vector<json> run(const std::string& script, const std::string& args = "--ids 1,2,3,4",
                          const fs::path& drawing = {}) const {
        return vm::test::ui_records("dialog", "export " + (drawing.empty() ? in : drawing).string(), script, args,
                                    env());
    }
};

// The named control of a `state` record.
const json& control(const json& rec, const std::string& name) { return vm::test::control(rec, "name", name); }

using vm::test::box_text;

}  // namespace

// The heading and the name come from the part, or from the selection's
// count and size; the count and (until the user types) the name follow the
// clean option.
TEST(ExportProbe, TheHeadingTheNameAndTheCountFollowThePartAndTheCleanOption) {
    Place t;
    const auto r = t.run(
        "state\n"                   // 1
        "ui check exp_clean off\n"  // 2
        "state\n"                   // 3
        "ui check exp_clean on\n"   // 4
        "state\n"                   // 5
        "ui type name _x\n"         // 6: typed
        "ui check exp_clean off\n"  // 7
        "state\n");                 // 8
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0]["title"], "Eksport zaznaczenia do DXF");
    EXPECT_EQ(control(r[1], "heading")["text"], "Zaznaczenie: 4 obiektów");
    EXPECT_EQ(control(r[1], "name")["text"], "Detal_170x50");
    EXPECT_EQ(control(r[1], "name")["focus"], true);
    EXPECT_EQ(control(r[1], "info")["text"], "Do zapisania: 3 obiektów");
    EXPECT_EQ(control(r[1], "version_box")["current"], "DXF 2010");
    EXPECT_EQ(control(r[1], "version_box")["tip"], "programy CAD 2010–2012 (domyślna)");
    EXPECT_EQ(control(r[1], "btn_primary")["text"], "Zapisz DXF");
    EXPECT_EQ(control(r[1], "browse")["tip"], "Wybierz folder");
    for (const char* box : {"exp_origin", "exp_clean", "exp_single"}) EXPECT_EQ(control(r[1], box)["checked"], true);
    EXPECT_EQ(control(r[3], "info")["text"], "Do zapisania: 4 obiektów");
    EXPECT_EQ(control(r[3], "name")["text"], "Detal_170x115");  // the text counts now
    EXPECT_EQ(control(r[5], "name")["text"], "Detal_170x50");
    const std::string typed = control(r[8], "name")["text"];
    EXPECT_NE(typed.find("_x"), std::string::npos) << typed;
    EXPECT_EQ(control(r[8], "info")["text"], "Do zapisania: 4 obiektów");

    const auto part = t.run("state\n", "--ids 1,2 --part \"Wspornik (A) Ø10\"");
    EXPECT_EQ(control(part[1], "heading")["text"], "Wspornik (A) Ø10");
    EXPECT_EQ(control(part[1], "name")["text"], "Wspornik_A_fi10");
    EXPECT_EQ(control(part[1], "info")["text"], "Do zapisania: 2 obiektów");
}

// The start folder: the last export's while it exists, else the drawing's,
// else the last one used, else home; the stored options and version (one
// outside the list: 2010).
TEST(ExportProbe, TheStartFolderAndTheStoredOptions) {
    Place t;
    const fs::path dxf = t.root / "rysunki" / "plan.dxf";
    fs::create_directories(dxf.parent_path());
    vm::test::python(
        "import sys, ezdxf\nd = ezdxf.new('R2010')\nd.modelspace().add_line((0, 0), (10, 0))\n"
        "d.saveas(sys.argv[1])\n",
        {dxf.string()});
    struct Case {
        std::string conf;
        fs::path drawing;
        std::string folder, version;
        bool on;
    };
    const Case cases[] = {
        {"[General]\nexp_dir=" + t.w.string() + "\nexp_version=R12\n", {}, t.w.string(), "DXF R12", true},
        {"[General]\nexp_dir=" + t.root.string() + "/brak\nexp_version=R14\n", dxf, dxf.parent_path().string(),
         "DXF 2010", true},
        {"[General]\nlast_dir=" + t.w.string() + "\nexp_origin=false\nexp_clean=0\nexp_single=FALSE\n",
         {},
         t.w.string(),
         "DXF 2010",
         false},
        {"", {}, t.home.string(), "DXF 2010", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conf);
        t.set_conf(c.conf);
        const auto r = t.run("state\n", "--ids 1", c.drawing);
        EXPECT_EQ(control(r[1], "folder")["text"], c.folder);
        EXPECT_EQ(control(r[1], "version_box")["current"], c.version);
        for (const char* box : {"exp_origin", "exp_clean", "exp_single"})
            EXPECT_EQ(control(r[1], box)["checked"], c.on);
    }
}

// What is refused before anything is written, each leaving the dialog open:
// no name, a refused character (a path too), a folder that does not exist
// (before the question), a replacement declined.
TEST(ExportProbe, RefusalsLeaveTheDialogOpenAndWriteNothing) {
    Place t;
    vm::test::write_file(t.w / "stary.dxf", "stary");
    t.set_conf("[General]\nexp_dir=" + t.w.string() + "\n");
    const auto r = t.run(
        "ui set name \"  \"\n"
        "ui click \"Zapisz DXF\"\n"  // 2
        "ui set name a/b\n"
        "ui click \"Zapisz DXF\"\n"  // 4
        "ui set name " +
        t.p("abs") +
        "\n"
        "ui click \"Zapisz DXF\"\n"  // 6
        "ui set name stary\n"
        "ui set folder " +
        t.root.string() +
        "/brak\n"
        "ui click \"Zapisz DXF\"\n"  // 9: before the question
        "ui set folder \" " +
        t.w.string() +
        " \"\n"
        "answer no\n"
        "ui click \"Zapisz DXF\"\n"  // 12
        "ui click Anuluj\n");        // 13
    ASSERT_EQ(r.size(), 14u);
    const std::pair<int, std::string> refused[] = {
        {2, "Podaj nazwę pliku."},
        {4, "Nazwa nie może zawierać znaków  " + BAD},
        {6, "Nazwa nie może zawierać znaków  " + BAD},
        {9, "Folder nie istnieje:\n" + t.root.string() + "/brak"},
    };
    for (const auto& [i, text] : refused) {
        SCOPED_TRACE(i);
        ASSERT_EQ(r[i]["boxes"].size(), 1u);
        EXPECT_EQ(r[i]["boxes"][0]["title"], "Eksport DXF");
        EXPECT_EQ(box_text(r[i]), text);
        EXPECT_EQ(r[i]["open"], true);
    }
    EXPECT_EQ(r[12]["boxes"][0]["title"], "Plik istnieje");
    EXPECT_EQ(box_text(r[12]), "Plik już istnieje:\n" + t.p("stary.dxf") + "\n\nZastąpić?");
    EXPECT_EQ(r[12]["open"], true);
    EXPECT_EQ(r[13]["result"], "rejected");
    EXPECT_EQ(r[13]["results"]["saved_path"], nullptr);
    EXPECT_EQ(vm::test::read_all(t.w / "stary.dxf"), "stary");
    EXPECT_EQ(vm::test::names_in(t.w), std::vector<std::string>{"stary.dxf"});
    // Nothing stored on a cancel.
    EXPECT_EQ(t.conf().find("exp_version"), std::string::npos) << t.conf();
}

// Written files as python3-ezdxf reads them: Wspornik.DXF saved once as
// Wspornik.dxf, a file replaced after Yes (no .bak), the options and the
// version applied; the settings stored after success.
TEST(ExportProbe, TheFilesWrittenAsEzdxfReadsThem) {
    Place t;
    vm::test::write_file(t.w / "stary.dxf", "stary");
    t.set_conf("[General]\nexp_dir=" + t.w.string() + "\n");
    const auto runs = vm::test::dialog_cases(
        "export " + t.in.string(),
        {
            {"ui set name \" Wspornik.DXF \"", "ui click \"Zapisz DXF\""},
            {"ui choose version_box \"DXF R12\"", "ui check exp_clean off", "ui check exp_single off",
             "ui set name stary", "answer yes", "ui click \"Zapisz DXF\""},
            // (Opened as the last export left the options.)
            {"state", "ui check exp_origin off", "ui check exp_clean on", "ui check exp_single on",
             "ui choose version_box \"DXF 2018\"", "ui set name na_miejscu", "ui click \"Zapisz DXF\""},
        },
        "--ids 1,2,3,4", t.env());
    ASSERT_EQ(runs.size(), 3u);
    const json& a = runs[0].back();
    EXPECT_EQ(a["result"], "accepted");
    EXPECT_EQ(a["results"]["saved_path"], t.p("Wspornik.dxf"));
    EXPECT_EQ(a["results"]["saved_count"], 3);
    EXPECT_EQ(a["results"]["warnings"], json::array());
    const json& b = runs[1].back();
    EXPECT_EQ(b["boxes"][0]["title"], "Plik istnieje");
    EXPECT_EQ(b["results"]["saved_count"], 4);
    // R12 cannot hold the circle's true colour on its own layer.
    ASSERT_EQ(b["results"]["warnings"].size(), 1u) << b["results"]["warnings"];
    EXPECT_NE(b["results"]["warnings"][0].get<std::string>().find("kolory RGB×1"), std::string::npos);
    EXPECT_EQ(control(runs[2][1], "version_box")["current"], "DXF R12");
    EXPECT_EQ(control(runs[2][1], "exp_clean")["checked"], false);
    EXPECT_EQ(control(runs[2][1], "exp_single")["checked"], false);
    EXPECT_EQ(runs[2].back()["results"]["saved_count"], 3);

    std::vector<std::string> names = vm::test::names_in(t.w);
    EXPECT_EQ(names, (std::vector<std::string>{"Wspornik.dxf", "na_miejscu.dxf", "stary.dxf"}));
    const auto facts = vm::test::check_files("dxf", {t.p("Wspornik.dxf"), t.p("stary.dxf"), t.p("na_miejscu.dxf")});
    // Clean, one layer, at 0,0, DXF 2010.
    EXPECT_EQ(facts[0]["acadver"], "AC1024");
    EXPECT_EQ(facts[0]["entities"], json::parse(R"({"LINE":1,"LWPOLYLINE":1,"CIRCLE":1})"));
    EXPECT_EQ(facts[0]["on_layers"], json::parse(R"({"0":3})"));
    EXPECT_EQ(facts[0]["min"], json({0.0, 0.0}));
    EXPECT_EQ(facts[0]["max"], json({170.0, 50.0}));
    // Everything on its own layer, R12, at 0,0 (the corner of the cut geometry).
    EXPECT_EQ(facts[1]["acadver"], "AC1009");
    EXPECT_EQ(facts[1]["on_layers"], json::parse(R"({"K":3,"0":1})"));
    EXPECT_EQ(facts[1]["layers"]["K"], 3);
    EXPECT_EQ(facts[1]["entities"].value("TEXT", 0), 1);
    EXPECT_EQ(facts[1]["min"][0], 0.0);
    EXPECT_EQ(facts[1]["min"][1], 0.0);
    // Where it was, 2018.
    EXPECT_EQ(facts[2]["acadver"], "AC1032");
    EXPECT_EQ(facts[2]["min"], json({10.0, 20.0}));
    for (const json& f : facts) EXPECT_EQ(f["errors"], 0);

    const std::string conf = t.conf();
    for (const char* kv : {"exp_origin=false", "exp_clean=true", "exp_single=true", "exp_version=R2018"})
        EXPECT_NE(conf.find(kv), std::string::npos) << kv << "\n" << conf;
    EXPECT_NE(conf.find("exp_dir=" + t.w.string()), std::string::npos) << conf;
}

// The writer's refusal (with the clean option, only a text is selected)
// reaches the user in the "Błąd zapisu" box; the dialog stays open for
// another attempt, which succeeds without the option.
TEST(ExportProbe, AWriterErrorIsShownAndTheDialogStaysOpen) {
    Place t;
    t.set_conf("[General]\nexp_dir=" + t.w.string() + "\n");
    const auto r = t.run("ui set name opis\nui click \"Zapisz DXF\"\nui check exp_clean off\nui click \"Zapisz DXF\"\n",
                         "--ids 3");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[2]["boxes"][0]["title"], "Błąd zapisu");
    EXPECT_EQ(box_text(r[2]), "Nie udało się zapisać:\n" + t.p("opis.dxf") +
                                  "\n\nBrak obiektów do zapisania (zaznaczenie zawiera tylko wymiary/teksty?)");
    EXPECT_EQ(r[2]["open"], true);
    EXPECT_EQ(r[2]["results"]["saved_path"], nullptr);
    EXPECT_NE(vm::test::read_all(t.data / "vellomar_log.txt").find("Błąd zapisu"), std::string::npos);
    EXPECT_EQ(r[4]["result"], "accepted");
    EXPECT_EQ(r[4]["results"]["saved_count"], 1);
}
