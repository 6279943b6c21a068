// The PDF and printing flow through `vmprobe window`: the typed commands,
// the print/PDF dialog and the file browser played as a user would, the
// system print dialog answered by the driver's `printer` step (a PDF file,
// a page range, the printer's papers). Written PDFs are read back with
// pdfinfo and qpdf --check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// The example plate as the probe's drawing JSON, changed by `edit`, written to `out`.
std::string plate_json(const fs::path& out, const std::function<void(json&)>& edit) {
    const auto r = vm::test::run(vm::test::probe() + " import '" + vm::test::source_dir() +
                                 "/examples/plate.dxf' --json 2>/dev/null");
    json j = json::parse(r.out);
    edit(j);
    std::ofstream(out) << j.dump();
    return out.string();
}

int pdf_pages(const fs::path& pdf) {
    const auto r = vm::test::run("pdfinfo '" + pdf.string() + "' 2>/dev/null | grep '^Pages:'");
    return r.out.empty() ? -1 : std::stoi(r.out.substr(6));
}

bool qpdf_ok(const fs::path& pdf) {
    return vm::test::run("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").code == 0;
}

const json& first_box(const json& rec) {
    static const json none;
    return rec.contains("dialogs") && !rec["dialogs"].empty() ? rec["dialogs"][0] : none;
}

}  // namespace

TEST(WindowPrintProbe, AnEmptyOrUnderlayOnlyDrawingIsEmptyForPdfAndPrinting) {
    vm::test::TempFolder tmp;
    const auto empty = vm::test::ui_records("window", "none", "cmd PDF\ncmd DRUKUJ\ncmd PLOT\ncmd PRINT\n");
    ASSERT_EQ(empty.size(), 5u);
    const char* titles[] = {"Eksport PDF", "Drukuj", "Eksport PDF", "Drukuj"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first_box(empty[i + 1])["title"], titles[i]);
        EXPECT_EQ(first_box(empty[i + 1])["text"], "Rysunek jest pusty.");
    }
    const std::string under = plate_json(tmp.path() / "podklad.json", [&](json& j) {
        j["entities"] = json::array();
        j["underlays"] = json::array({json{{"path", (tmp.path() / "skan.png").string()},
                                           {"x", 0},
                                           {"y", 0},
                                           {"width", 100},
                                           {"px_w", 10},
                                           {"px_h", 10},
                                           {"rotation", 0},
                                           {"opacity", 0.5},
                                           {"visible", true}}});
    });
    const auto r = vm::test::ui_records("window", under, "cmd PDF\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(first_box(r[1])["title"], "Eksport PDF");
    EXPECT_EQ(first_box(r[1])["text"], "Rysunek jest pusty.");
}

TEST(WindowPrintProbe, TwoSheetsAreWrittenPrintedInARangeAndAShrinkCanBeRefused) {
    vm::test::TempFolder tmp;
    // The plate with one laid-out detail: the assembly and the detail sheet.
    const std::string drawing = plate_json(tmp.path() / "detal.json", [](json& j) {
        const std::string layer = "D01 Blacha 200x120 - 1szt";
        j["layers"].push_back(json{{"name", layer}, {"color", 7}, {"linetype", "Continuous"}, {"visible", true}});
        json e = j["entities"][0];
        e["id"] = 1000;
        e["st"]["layer"] = layer;
        for (json& v : e["st"]["vertices"]) v[0] = v[0].get<double>() + 400.0;
        j["entities"].push_back(e);
    });
    const fs::path dir = tmp.path();
    const std::string script =
        "cmd PDF\n"
        "ui click \"dialog/Zapisz PDF…\"\n"
        "ui set dialog/#name_field " +
        (dir / "dwa").string() +
        "\n"
        "ui click dialog/#btn_primary\n"
        "printer file " +
        (dir / "drugi.pdf").string() +
        " range 2 2\n"
        "cmd DRUKUJ\n"
        "ui click \"dialog/Drukuj…\"\n"
        "printer file " +
        (dir / "a5.pdf").string() +
        " papers 148x210\n"
        "answer Anuluj\n"
        "cmd DRUK\n"
        "ui click \"dialog/Drukuj…\"\n"
        "cmd DRUK\n"
        "ui click \"dialog/Drukuj…\"\n";
    const auto r = vm::test::ui_records("window", drawing, script);
    ASSERT_EQ(r.size(), 14u);
    // The PDF: two pages, said with the plural.
    EXPECT_EQ(r[4]["prompt"], "PDF zapisany: " + (dir / "dwa.pdf").string() + "  (2 arkusze)");
    EXPECT_EQ(pdf_pages(dir / "dwa.pdf"), 2);
    EXPECT_TRUE(qpdf_ok(dir / "dwa.pdf"));
    // Printing the second sheet of two into a file.
    const json& sig = r[7]["signals"];
    ASSERT_EQ(sig.size(), 1u);
    EXPECT_EQ(sig[0][0], "printer");
    EXPECT_EQ(sig[0][1], "dialog");
    EXPECT_EQ(sig[0][2]["title"], "Drukuj — 2 arkusze");
    EXPECT_EQ(sig[0][2]["from"], 1);
    EXPECT_EQ(sig[0][2]["to"], 2);
    EXPECT_EQ(r[7]["prompt"], "Wysłano do druku: 1 arkusz → plik PDF");
    EXPECT_EQ(pdf_pages(dir / "drugi.pdf"), 1);
    EXPECT_TRUE(qpdf_ok(dir / "drugi.pdf"));
    // A printer whose largest paper is smaller than A4: asked, refused.
    const json& box = first_box(r[11]);
    EXPECT_EQ(box["title"], "Arkusz większy niż papier");
    EXPECT_EQ(box["text"], "Drukarka „wybrana” nie ma papieru A4.\nNajwiększy papier w tej drukarce: 148×210.");
    EXPECT_EQ(box["answer"], "Anuluj");
    EXPECT_EQ(r[11]["prompt"], "Druk anulowany.");
    EXPECT_FALSE(fs::exists(dir / "a5.pdf"));
    // Not answered: the system dialog counts as cancelled, nothing changes.
    EXPECT_EQ(r[13]["signals"][0][2]["answer"], "cancel");
    EXPECT_EQ(r[13]["prompt"], "Druk anulowany.");
}

// "Otwórz PDF po zapisaniu" is ticked unless the user untied it: the written
// file goes to the desktop. Where the desktop cannot open it (no PDF viewer
// to start), the prompt line says that the file was saved but not opened.
TEST(WindowPrintProbe, APdfTheDesktopCannotOpenIsSaidToBeSavedButNotOpened) {
    vm::test::TempFolder tmp;
    const std::string plate = vm::test::source_dir() + "/examples/plate.dxf";
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes ? "taken" : "refused");
        const fs::path pdf = tmp.path() / (takes ? "otwarty.pdf" : "nieotwarty.pdf");
        const std::string script = std::string(takes ? "desktop take\n" : "desktop refuse\n") +
                                   "cmd PDF\n"
                                   "ui click \"dialog/Zapisz PDF…\"\n"
                                   "ui set dialog/#name_field " +
                                   pdf.string() +
                                   "\n"
                                   "ui click dialog/#btn_primary\n";
        const auto r = vm::test::ui_records("window", plate, script);
        ASSERT_EQ(r.size(), 6u);
        EXPECT_TRUE(qpdf_ok(pdf));
        EXPECT_EQ(r[5]["signals"], json::array({json::array({"desktop", "open_url", "file://" + pdf.string()})}));
        const std::string prompt = r[5]["prompt"];
        if (takes)
            EXPECT_EQ(prompt.rfind("PDF zapisany: " + pdf.string() + "  (", 0), 0u) << prompt;
        else
            EXPECT_EQ(prompt, "Zapisano PDF: " + pdf.string() + ", ale nie udało się go otworzyć.");
    }
}
