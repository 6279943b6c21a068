// The layout check of the drivers (`layout` of every `dump`): the main
// window at 1366 × 768, 1400 × 860 and 1920 × 1080 with its bars, every
// side-panel page, the selection bar, tools in the options bar, a notice and
// a long prompt; every dialog at its default size on a 1366 × 768 screen.
// No visible control covers a sibling, none reaches past its window, texts
// fit or are cut with "…" and whole in the tooltip, no window is larger than
// the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/dialog_cases.h"
#include "support/paths.h"
#include "support/probe_folder.h"
#include "support/two_drawing.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

std::string script(std::initializer_list<std::string> steps) {
    std::string out;
    for (const std::string& s : steps) out += s + "\n";
    return out;
}

// What the check found in a record's dump; empty when the place is clean.
json problems(const json& rec) {
    if (!rec.contains("dump") || !rec["dump"].contains("layout")) return json::array({"no layout in the record"});
    return rec["dump"]["layout"]["problems"];
}

// The first few problems, enough to see what is wrong.
std::string first_problems(const json& rec) {
    const json p = problems(rec);
    std::string out = std::to_string(p.size()) + " problem(s):";
    for (std::size_t i = 0; i < p.size() && i < 4; ++i) out += "\n  " + p[i].dump();
    return out;
}

#define EXPECT_CLEAN(rec, what) \
    EXPECT_TRUE(problems(rec).empty()) << (what) << ": " << (rec).value("line", "") << ": " << first_problems(rec)

const std::string TREE = "\"library/Klik — podgląd i parametry · Dwuklik — wstaw\"";

// The window's parts one after the other, each dumped: its pages, the
// selection bar, tools in the options bar, a notice, a long prompt.
const std::vector<std::string> WINDOW_STEPS{
    "dump window",
    "ui choose panel Warstwy",
    "dump window",
    "ui choose panel Detale",
    "dump window",
    "ui choose panel Kalkulator",
    "dump window",
    "ui choose panel Biblioteka",
    "ui item " + TREE + " \"Płyta z otworami w narożach\"",
    "dump window",
    "ui choose panel Właściwości",
    "cmd L",
    "dump window",
    "key Esc",
    "cmd KR",
    "dump window",
    "key Esc",
    "cmd SZ",
    "dump window",
    "key Esc",
    "action a_drive",
    "dump window",
    "cmd to_nie_jest_zadne_polecenie_programu_a_bardzo_dlugi_tekst_ktory_nie_miesci_sie_w_linii_podpowiedzi_"
    "nawet_na_szerokim_ekranie_i_musi_zostac_skrocony_z_wielokropkiem",
    "dump window",
    "select 1 2",
    "idle",  // the selection bar slides in
    "dump window",
};

struct WindowSize {
    std::string name;
    std::string options;
    int width, height;
};

TEST(ScreenLayoutProbe, TheWindowItsBarsPagesAndNoticesAtEachSize) {
    const std::vector<WindowSize> sizes{
        {"laptop, first size", "--screen 1366x768", 1366, 768},
        {"first size", "--screen 1920x1080 --size 1400x860", 1400, 860},
        {"full HD", "--screen 1920x1080 --size 1920x1080", 1920, 1080},
    };
    std::string steps;
    for (const std::string& s : WINDOW_STEPS) steps += s + "\n";
    for (const WindowSize& z : sizes) {
        const auto r = vm::test::ui_records("window", vm::test::two_drawing("layout_two.json"), steps, z.options);
        ASSERT_EQ(r.size(), WINDOW_STEPS.size() + 1) << z.name;
        for (const json& rec : r)
            if (rec.contains("dump")) {
                EXPECT_CLEAN(rec, z.name);
                EXPECT_EQ(rec["dump"]["layout"]["window"], json::array({z.width, z.height})) << z.name;
            }
    }
}

// Dialogs of the window, each opened as a user opens it and dumped: the
// open dialog with every pattern of the open flow, save as, the print and
// PDF dialogs, the shortcuts window, the panel settings, the feedback and
// the about box.
TEST(ScreenLayoutProbe, TheWindowsDialogsOnALaptopScreen) {
    const std::vector<std::vector<std::string>> openings{
        {"action a_open"},
        {"action a_save_as"},
        {"action a_pdf"},
        {"action a_print"},
        {"action a_dimstyle"},
        {"action a_viewset"},
        {"action a_help"},
        {"action a_panel_cfg"},
        {"action a_feedback"},
        {"select 1 2", "action a_exp_sel"},
        {"ui click menubar/Pomoc", "ui choose menu \"O programie\""},
    };
    const std::string two = vm::test::two_drawing("layout_window_dialogs.json");
    for (const auto& steps : openings) {
        std::string sc;
        for (const std::string& st : steps) sc += st + "\n";
        const auto r = vm::test::ui_records("window", two, sc + "dump dialog\n", "--screen 1366x768");
        ASSERT_EQ(r.size(), steps.size() + 2) << steps.back();
        EXPECT_CLEAN(r.back(), steps.back());
    }
}

struct DialogRow {
    std::string name;     // vmprobe dialog NAME IN
    std::string options;  // its options
};

// Every dialog of the dialog driver at its default size on a 1366 × 768
// screen, with the texts that made them too wide.
TEST(ScreenLayoutProbe, EveryDialogAtItsDefaultSizeOnALaptopScreen) {
    vm::test::ProbeFolder f;
    const std::string two = vm::test::two_drawing("layout_dialogs.json");
    // The open flow's patterns, as the open dialog lists them.
    const std::string exts =
        ".dxf,.svg,.pdf,.ai,.plt,.hpgl,.hpg,.hgl,.spl,.nc,.gcode,.ngc,.tap,.cnc,.lcc,.png,.jpg,.jpeg,.bmp,.gif,.tif,"
        ".tiff,.webp";
    const std::vector<DialogRow> rows{
        {"browser none", "--mode open --exts " + exts + " --filter-name \"Rysunki i obrazy\""},
        {"browser none", "--mode save"},
        {"browser none", "--mode folder"},
        {"saveas " + two, ""},
        {"export " + two, "--ids 1,2"},
        {"pdf " + two, ""},
        {"pdf " + two, "--mode print"},
        {"text none", ""},
        {"text none", "--laser"},
        {"leader none", ""},
        {"underlay none", "--underlays []"},
        {"view none", ""},
        {"dimstyle none", ""},
        {"feedback none", ""},
        {"error none", ""},
        {"looks none", ""},
    };
    for (const DialogRow& d : rows) {
        const auto r =
            vm::test::ui_records("dialog", d.name, "dump dialog\n", d.options + " --screen 1366x768", f.env());
        ASSERT_EQ(r.size(), 2u) << d.name << " " << d.options;
        EXPECT_CLEAN(r[1], d.name + " " + d.options);
    }
}

// The open dialog lists every pattern of the open flow: its filter is cut
// with the whole list in the tooltip, the name field keeps its room and
// "Anuluj" stays on the screen.
TEST(ScreenLayoutProbe, TheOpenDialogCutsItsFilterAndKeepsTheNameField) {
    vm::test::ProbeFolder f;
    const std::string exts =
        ".dxf,.svg,.pdf,.ai,.plt,.hpgl,.hpg,.hgl,.spl,.nc,.gcode,.ngc,.tap,.cnc,.lcc,.png,.jpg,.jpeg,.bmp,.gif,.tif,"
        ".tiff,.webp";
    const auto r = vm::test::ui_records("dialog", "browser none", "dump dialog\n",
                                        "--mode open --exts " + exts + " --screen 1366x768", f.env());
    ASSERT_EQ(r.size(), 2u);
    const json& d = r[1]["dump"];
    EXPECT_LE(d["size"][0].get<int>(), 1366);
    json filter, name, cancel;
    for (const json& c : d["controls"]) {
        if (c.value("name", "") == "filter_label") filter = c;
        if (c.value("name", "") == "name_field") name = c;
        if (c.value("text", "") == "Anuluj") cancel = c;
    }
    ASSERT_TRUE(filter.is_object() && name.is_object() && cancel.is_object());
    EXPECT_NE(filter["tip"].get<std::string>().find("*.webp"), std::string::npos) << filter;
    EXPECT_EQ(filter["tip"], filter["text"]);
    EXPECT_GE(name["geom"][2].get<int>(), 240);
    EXPECT_LE(cancel["geom"][0].get<int>() + cancel["geom"][2].get<int>(), d["size"][0].get<int>());
}

// The library page follows the page's width: parameter edits and a DXF part
// with a long name never widen the dock.
TEST(ScreenLayoutProbe, TheLibraryPictureNeverWidensThePanel) {
    vm::test::TempFolder run;
    const std::string part = "Wspornik_kątowy_z_otworami_fasolkowymi_do_montażu_na_szynie_DIN";
    fs::create_directories(run.path() / "library");
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf",
                  run.path() / "library" / (part + ".dxf"));
    std::string steps =
        "ui choose panel Biblioteka\nui item " + TREE + " \"Płyta z otworami w narożach\"\nidle\n" + "dump panel\n";
    for (int i = 0; i < 10; ++i) steps += "ui set \"library/Szerokość B\" " + std::to_string(200 + i) + "\nidle\n";
    steps += "dump panel\nui item " + TREE + " \"" + part + "\"\nidle\ndump panel\n";
    const auto r = vm::test::ui_records("window", "none", steps, "--screen 1366x768 --data " + run.path().string());
    ASSERT_EQ(r.size(), 29u);
    const json& first = r[4]["dump"];
    EXPECT_EQ(first["size"], r[25]["dump"]["size"]) << "after ten edits";
    EXPECT_EQ(first["size"], r[28]["dump"]["size"]) << "with a DXF part";
    EXPECT_CLEAN(r[25], "library page after edits");
    EXPECT_CLEAN(r[28], "library page with a DXF part");
}

// The print/PDF dialog with a long information text (an A4 sheet that the
// drawing does not fit at 10:1) keeps its width.
TEST(ScreenLayoutProbe, ThePdfDialogKeepsItsWidthWithALongInformation) {
    vm::test::ProbeFolder f;
    const auto r = vm::test::ui_records(
        "dialog", "pdf " + vm::test::two_drawing("layout_pdf.json"),
        "dump dialog\nui choose sheets[1,3] A4\nidle\nui choose sheets[1,5] 10:1\nidle\ndump dialog\n",
        "--screen 1366x768", f.env());
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[6]["dump"]["size"], r[1]["dump"]["size"]);
    EXPECT_CLEAN(r[6], "pdf dialog, a sheet that does not fit");
    std::string info;
    for (const json& c : r[6]["dump"]["controls"])
        if (c.value("name", "") == "info") info = c.value("text", "");
    EXPECT_NE(info.find("nie mieści"), std::string::npos) << info;
}

// The first size on a laptop's screen: the whole available area, the command
// line and the status bar inside it.
TEST(ScreenLayoutProbe, TheFirstWindowFitsALaptopScreen) {
    const auto r =
        vm::test::ui_records("window", "none", script({"dump window", "dump cmd", "dump status"}), "--screen 1366x768");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1]["dump"]["size"], json::array({1366, 768}));
    EXPECT_CLEAN(r[1], "first size");
}

}  // namespace
