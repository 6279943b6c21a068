// What the file browser shows about each file, through `vmprobe dialog
// browser`: a folder of small drawings made by the test (python3-ezdxf for
// units and versions, a one-page PDF, an empty and a broken drawing) whose
// thumbnails are made beforehand by `vmprobe thumb` into the test's data
// folder, so every answer comes from the disk during the listing. Tables of
// files: the icons, the list's columns, the tile tooltips, the preview's
// texts and facts; the pin button, missing and unsupported files, and the
// context menu at the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fileio/readers/pdf_maker.h"
#include "support/check_files.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/probe_folder.h"
#include "support/process.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Drawings of python3-ezdxf: a rectangle 170 × 110 in inches (R2010),
// without units (R2000) and in R12 (no units variable), two lines 12.34 × 5
// with the unlisted units code 3 (R2018), and a rectangle on a layer switched
// off (nothing visible).
constexpr const char* MAKE_DRAWINGS = R"(import sys, ezdxf
w = sys.argv[1]
def make(name, ver, units, lines, hidden=False):
    d = ezdxf.new(ver)
    if units is not None:
        d.header["$INSUNITS"] = units
    layer = "0"
    if hidden:
        d.layers.add("UKRYTA", color=3).off()
        layer = "UKRYTA"
    for a, b in lines:
        d.modelspace().add_line(a, b, dxfattribs={"layer": layer})
    d.saveas(w + "/" + name)
rect = [((0, 0), (170, 0)), ((170, 0), (170, 110)), ((170, 110), (0, 110)), ((0, 110), (0, 0))]
make("cale.dxf", "R2010", 1, rect)
make("bez.dxf", "R2000", 0, rect)
make("trzy.dxf", "R2018", 3, [((0, 0), (12.34, 0)), ((0, 0), (0, 5))])
make("stary.dxf", "R12", None, rect)
make("pusty.dxf", "R2010", 4, rect, hidden=True)
)";

struct Folder : vm::test::ProbeFolder {
    Folder() {
        fs::create_directories(w / "sub");
        vm::test::python(MAKE_DRAWINGS, {w.string()});
        vm::test::PdfMaker pdf;
        pdf.page("0 0 595 842", "100 100 m 300 100 l 300 200 l S");
        vm::test::write_file(w / "arkusz.pdf", pdf.bytes());
        vm::test::write_file(w / "zepsuty.dxf", "to nie jest rysunek\n");
        vm::test::write_file(w / "notatki.txt", "x");
        vm::test::write_file(w / "bez_rozszerzenia", "x");
        // Every picture made beforehand, into the data folder's cache.
        std::string files;
        for (const char* n : {"cale.dxf", "bez.dxf", "trzy.dxf", "stary.dxf", "pusty.dxf", "arkusz.pdf", "zepsuty.dxf"})
            files += " " + (w / n).string();
        const auto made = vm::test::run("OSTRV_DATA=" + data.string() + " " + vm::test::probe() + " thumb" + files);
        EXPECT_EQ(made.code, 0) << made.out;
    }
    std::vector<json> run(const std::string& script, const std::string& args) const {
        return vm::test::ui_records("dialog", "browser none", script, args, env());
    }
};

const json& entry(const json& rec, const std::string& name) {
    static const json none = json::object();
    for (const json& e : rec["results"]["entries"])
        if (e["name"] == name) return e;
    ADD_FAILURE() << "no entry " << name;
    return none;
}

// The text of the control of a `state` record with this label or name.
std::string field_text(const json& rec, const std::string& key, const std::string& value) {
    return vm::test::control(rec, key, value).value("text", "?");
}

using vm::test::control;

}  // namespace

TEST(BrowserThumbsProbe, EveryFileShowsItsPictureColumnsTooltipAndFacts) {
    Folder f;
    struct Case {
        std::string name;
        bool picture;
        std::string size, version, tip;  // the list's columns; the tile's tooltip after the path
        std::string gabaryt, format, units, objects, layers;
        std::string preview, note;
    };
    const Case cases[] = {
        {"cale.dxf", true, "170 × 110", "2010", "\n170 × 110 mm · DXF 2010", "170 × 110 mm", "DXF 2010",
         "cale (przyjęto mm)", "4", "1", "", ""},
        {"bez.dxf", true, "170 × 110", "2000", "\n170 × 110 mm · DXF 2000", "170 × 110 mm", "DXF 2000", "bez jednostek",
         "4", "1", "", ""},
        {"trzy.dxf", true, "12,3 × 5", "2018", "\n12,3 × 5 mm · DXF 2018", "12,3 × 5 mm", "DXF 2018", "3 (przyjęto mm)",
         "2", "1", "", ""},
        {"stary.dxf", true, "170 × 110", "R12", "\n170 × 110 mm · DXF R12", "170 × 110 mm", "DXF R12", "bez jednostek",
         "4", "1", "", ""},
        {"arkusz.pdf", true, "70,6 × 35,3", "PDF", "\n70,6 × 35,3 mm · PDF", "70,6 × 35,3 mm", "PDF", "mm", "1", "1",
         "", ""},
        {"pusty.dxf", false, "", "", "", "", "", "", "", "", "Brak podglądu", "pusty rysunek"},
        {"zepsuty.dxf", false, "", "", "", "", "", "", "", "", "Brak podglądu",
         "nie można odczytać: Plik nie jest prawidłowym plikiem DXF."},
    };
    std::string script;
    for (const Case& c : cases) script += "ui item tiles " + c.name + "\nstate\n";
    const auto r = f.run(script, "--mode open --exts .dxf,.pdf --start " + f.w.string());
    ASSERT_EQ(r.size(), 1 + 2 * std::size(cases));
    EXPECT_EQ(r[0]["results"]["thumb_jobs"], 0);  // every answer from the disk
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const json& e = entry(r[0], c.name);
        EXPECT_EQ(e["icon"], c.picture ? "picture" : "painted");
        EXPECT_EQ(e["tip"], f.p(c.name) + c.tip);
        ASSERT_EQ(e["columns"].size(), 5u);
        EXPECT_EQ(e["columns"][0], c.name);
        EXPECT_EQ(e["columns"][3], c.size);
        EXPECT_EQ(e["columns"][4], c.version);
        const json& s = r[2 + 2 * i];
        EXPECT_EQ(s["results"]["preview"]["path"], f.p(c.name));
        EXPECT_EQ(s["results"]["preview"]["picture"], c.picture);
        EXPECT_EQ(field_text(s, "name", "pv_name"), c.name);
        EXPECT_EQ(field_text(s, "name", "preview"), c.preview);
        EXPECT_EQ(field_text(s, "name", "note"), c.note);
        EXPECT_EQ(field_text(s, "label", "Gabaryt:"), c.gabaryt);
        EXPECT_EQ(field_text(s, "label", "Format:"), c.format);
        EXPECT_EQ(field_text(s, "label", "Jednostki:"), c.units);
        EXPECT_EQ(field_text(s, "label", "Obiekty:"), c.objects);
        EXPECT_EQ(field_text(s, "label", "Warstwy:"), c.layers);
        EXPECT_NE(field_text(s, "label", "Zmieniono:"), "");
        EXPECT_EQ(field_text(s, "label", "Rozmiar:").empty(), false);
        EXPECT_EQ(control(s, "name", "pin")["enabled"], true);
        EXPECT_EQ(control(s, "name", "pin")["text"], "Przypnij");
    }
    EXPECT_EQ(r.back()["results"]["thumb_jobs"], 0);
}

// A folder: its icon and time alone, no pin. The pin button flips the pin,
// its text follows, and the pinned list follows at once. A recent file that
// vanished says so; files the loader does not take show their extension
// and are never asked for.
TEST(BrowserThumbsProbe, FoldersPinsMissingAndUnsupportedFiles) {
    Folder f;
    f.set_recent({{f.w / "zniknal.dxf", 2}, {f.w / "cale.dxf", 1}});
    const auto r = f.run(
        "ui item tiles sub\n"
        "state\n"  // 2: a folder
        "ui item tiles cale.dxf\n"
        "ui click Przypnij\n"
        "state\n"  // 5: pinned
        "ui item places Przypięte\n"
        "ui item tiles #1\n"
        "ui click Odepnij\n"  // 8: gone from the pinned list at once
        "state\n"
        "ui item places Ostatnie\n"
        "ui item tiles #1\n"
        "state\n",  // 12: missing
        "--mode open --start " + f.w.string());
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(r[2]["results"]["preview"]["picture"], true);
    EXPECT_EQ(field_text(r[2], "name", "pv_name"), "sub");
    EXPECT_NE(field_text(r[2], "label", "Zmieniono:"), "");
    for (const char* row : {"Gabaryt:", "Format:", "Jednostki:", "Rozmiar:"})
        EXPECT_EQ(field_text(r[2], "label", row), "");
    EXPECT_EQ(control(r[2], "name", "pin")["enabled"], false);
    EXPECT_EQ(control(r[5], "name", "pin")["text"], "Odepnij");
    EXPECT_EQ(control(r[5], "name", "pin")["enabled"], true);
    ASSERT_EQ(r[7]["results"]["entries"].size(), 1u);
    EXPECT_EQ(r[7]["results"]["entries"][0]["name"], "cale.dxf");
    EXPECT_EQ(r[7]["results"]["entries"][0]["icon"], "picture");
    EXPECT_EQ(r[8]["results"]["entries"], json::array());
    EXPECT_EQ(field_text(r[12], "name", "preview"), "Plik nie istnieje\n(usunięty lub przeniesiony)");
    EXPECT_EQ(field_text(r[12], "name", "note"), f.p("zniknal.dxf"));
    EXPECT_EQ(control(r[12], "name", "pin")["text"], "Przypnij");
    EXPECT_EQ(control(r[12], "name", "pin")["enabled"], true);
    EXPECT_EQ(entry(r[12], "zniknal.dxf")["icon"], "painted");

    // Folder mode lists every recent file: the others by their extension.
    f.set_recent({{f.w / "notatki.txt", 2}, {f.w / "bez_rozszerzenia", 1}});
    const auto g = f.run("ui item places Ostatnie\nui item tiles #1\nstate\nui item tiles #2\nstate\n",
                         "--mode folder --start " + f.w.string());
    ASSERT_EQ(g.size(), 6u);
    EXPECT_EQ(field_text(g[3], "name", "preview"), "TXT");
    EXPECT_EQ(field_text(g[5], "name", "preview"), "plik");
    EXPECT_EQ(g[5]["results"]["thumb_jobs"], 0);
}

// The context menu opens at the mouse on a tile or a row; its entries act.
TEST(BrowserThumbsProbe, TheContextMenuOpensAtTheMouseAndActs) {
    Folder f;
    f.set_recent({{f.w / "cale.dxf", 1}});
    const auto r = f.run(
        "ui item tiles cale.dxf right\n"
        "dump menu\n"
        "ui choose menu \"Otwórz w Eksploratorze Windows\"\n"  // 3
        "ui item tiles - right\n"
        "ui choose menu \"Nowy folder\"\n"  // 5: the new-folder box
        "ui item places Ostatnie\n"
        "ui click \"Lista ze szczegółami\"\n"
        "ui item list cale.dxf right\n"
        "dump menu\n"                            // 9
        "ui choose menu \"Pokaż w folderze\"\n"  // 10
        "state list\n",
        "--mode open --start " + f.w.string());
    ASSERT_EQ(r.size(), 12u);
    std::vector<std::string> texts;
    for (const json& e : r[2]["dump"]["entries"]) texts.push_back(e["text"]);
    EXPECT_EQ(texts, (std::vector<std::string>{"Otwórz", "Przypnij", "Nowy folder", "Otwórz w Eksploratorze Windows"}));
    EXPECT_EQ(r[2]["dump"]["entries"][2]["shortcut"], "Ctrl+Shift+N");
    EXPECT_EQ(r[3]["calls"], json::parse("[[\"desktop\",\"open_url\",\"file://" + f.w.string() + "\"]]"));
    EXPECT_EQ(r[5]["boxes"][0]["title"], "Nowy folder");
    texts.clear();
    for (const json& e : r[9]["dump"]["entries"]) texts.push_back(e["text"]);
    EXPECT_EQ(texts, (std::vector<std::string>{"Otwórz", "Przypnij", "Usuń z listy ostatnich", "Pokaż w folderze",
                                               "Otwórz w Eksploratorze Windows", "Usuń z listy nieistniejące pliki"}));
    EXPECT_EQ(r[10]["results"]["source"], "dir");
    EXPECT_EQ(r[10]["results"]["cur_dir"], f.w.string());
    EXPECT_EQ(r[11]["fields"][0]["current"], "cale.dxf");
}
