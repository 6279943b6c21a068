// The side panel's pages end to end through `vmprobe window`: real clicks
// and keys on the docked parts and calculator pages, the record's `panel`
// and the pages' recorded signals; a picture of the window with the
// calculator page goes to build/test_output/ for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// The calculator's expression field, by its placeholder.
const std::string FIELD = "\"calc/np. 1242/3 albo sqrt(40^2+60^2)\"";
// The calculator's history list, by its tooltip.
const std::string HISTORY = "\"calc/Ostatnie wyniki — dwuklik: wyrażenie z powrotem do pola\"";

// The one control a `dump` of a selector lists.
const json& control(const json& rec) { return rec.at("dump").at("controls").at(0); }

std::vector<std::string> item_texts(const json& c) {
    std::vector<std::string> out;
    for (const json& i : c.at("items")) out.push_back(i.at("text"));
    return out;
}

bool has_signal(const json& rec, const json& want) {
    for (const json& s : rec.at("signals"))
        if (s == want) return true;
    return false;
}

bool has_signal_named(const json& rec, const std::string& place, const std::string& name) {
    for (const json& s : rec.at("signals"))
        if (s.at(0) == place && s.at(1) == name) return true;
    return false;
}

TEST(PanelProbe, DockedPanelWithThePropertiesPageFirst) {
    const auto r = vm::test::ui_records("window", "none",
                                        "dump panel\n"
                                        "ui choose panel Detale\n"
                                        "ui click \"parts/Wykryj detale\"\n"
                                        "ui click \"parts/Usuń pozycję z listy\"\n"
                                        "ui click tabs/+\n"
                                        "dump parts\n"
                                        "ui click panel/#pin\n"
                                        "action a_panel\n"
                                        "ui choose panel Kalkulator\n"
                                        "ui click panel/parts\n");
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0]["panel"],
              json::parse(R"({"key":"props","shown":true,"locked":true,"side":"right","overlay":false})"));
    // Text only on the current tab, each page's title as its tab's tooltip,
    // the page key on each tab; the pin beside the tabs.
    const json& tabs = r[1]["dump"]["controls"][0];
    ASSERT_EQ(tabs["kind"], "tab");
    EXPECT_EQ(tabs["items"], json::parse(R"([{"text":"Właściwości","tip":"Właściwości","key":"props"},)"
                                         R"({"text":"","tip":"Warstwy","key":"layers"},)"
                                         R"({"text":"","tip":"Detale","key":"parts"},)"
                                         R"({"text":"","tip":"Biblioteka","key":"library"},)"
                                         R"({"text":"","tip":"Kalkulator","key":"calc"}])"));
    EXPECT_EQ(tabs["current"], "Właściwości");
    const json& pin = r[1]["dump"]["controls"][1];
    EXPECT_EQ(pin["name"], "pin");
    EXPECT_EQ(pin["checked"], true);
    EXPECT_EQ(pin["tip"], "Panel przypięty (stały) — kliknij, żeby się chował");

    EXPECT_EQ(r[2]["panel"]["key"], "parts");
    // The button runs the recognition, which shows the parts page.
    EXPECT_EQ(r[3]["signals"], json::parse(R"([["panel","key_changed","parts"],["parts","detect"]])"));
    EXPECT_EQ(r[4]["signals"], json::parse(R"([["parts","remove_group"]])"));
    // A new tab's parts page reads the starting hint.
    EXPECT_EQ(r[5]["tabs"].size(), 2u);
    const json& page = r[6]["dump"]["controls"];
    ASSERT_GE(page.size(), 2u);
    EXPECT_EQ(page[0]["kind"], "tree");
    EXPECT_EQ(page[0]["items"], json::array());
    EXPECT_EQ(page[1]["text"], "Kliknij „Wykryj detale”.");
    // The pin speaks only on a user's click.
    EXPECT_EQ(r[7]["signals"], json::parse(R"([["panel","lock_toggled",false]])"));
    EXPECT_EQ(r[7]["panel"]["locked"], false);
    // Unpinned, the panel hides behind its strip until Ctrl+1 slides it out.
    EXPECT_EQ(r[7]["panel"]["shown"], false);
    EXPECT_EQ(r[8]["panel"]["overlay"], true);
    // A tab by its title, or by its page key.
    EXPECT_EQ(r[9]["panel"]["key"], "calc");
    EXPECT_TRUE(has_signal(r[9], json::parse(R"(["panel","key_changed","calc"])")));
    EXPECT_EQ(r[10]["panel"]["key"], "parts");
}

TEST(PanelProbe, CalculatorFreshResultsCommandLineAndClipboard) {
    const auto r = vm::test::ui_records("window", "none",
                                        "ui choose panel calc\n"  // 1
                                        "ui type " +
                                            FIELD +
                                            " 2+3\n"  // 2
                                            "ui key " +
                                            FIELD +
                                            " Enter\n"     // 3
                                            "dump calc\n"  // 4
                                            "ui type " +
                                            FIELD +
                                            " *2\n"  // 5
                                            "dump " +
                                            FIELD +
                                            "\n"  // 6
                                            "ui key " +
                                            FIELD +
                                            " Enter\n"  // 7
                                            "ui type " +
                                            FIELD +
                                            " 7\n"  // 8
                                            "dump " +
                                            FIELD +
                                            "\n"                 // 9
                                            "ui click calc/C\n"  // 10
                                            "ui type " +
                                            FIELD +
                                            " 1/3\n"                            // 11
                                            "ui click \"calc/Do polecenia\"\n"  // 12
                                            "ui click calc/Kopiuj\n"            // 13
                                            "clipboard\n"                       // 14
                                            "cmd =2+3\n"                        // 15
                                            "dump " +
                                            HISTORY + "\n");  // 16
    ASSERT_EQ(r.size(), 17u);
    EXPECT_EQ(r[1]["panel"]["key"], "calc");
    EXPECT_EQ(r[3]["signals"], json::parse(R"([["calc","history_changed",["2+3 = 5"]]])"));
    // The field shows the result, the label "= 5", the history's top line the sum.
    const json& controls = r[4]["dump"]["controls"];
    ASSERT_GE(controls.size(), 2u);
    EXPECT_EQ(controls[0]["kind"], "edit");
    EXPECT_EQ(controls[0]["text"], "5");
    EXPECT_EQ(controls[0]["focus"], true);
    EXPECT_EQ(controls[1]["kind"], "label");
    EXPECT_EQ(controls[1]["text"], "= 5");
    EXPECT_EQ(r[4]["focus"]["place"], "calc");
    EXPECT_EQ(control(r[6])["text"], "5*2") << "an operator continues the result";
    EXPECT_EQ(control(r[9])["text"], "7") << "a digit after a result starts anew";
    EXPECT_TRUE(has_signal(r[12], json::parse(R"(["calc","to_command","0.333333"])")));
    EXPECT_TRUE(has_signal(r[12], json::parse(R"(["calc","history_changed",)"
                                              R"(["1/3 = 0,333333","5*2 = 10","2+3 = 5"]])")));
    EXPECT_EQ(r[14]["clipboard"], "0,333333");
    // The command line's calculator feeds the page's history.
    EXPECT_TRUE(has_signal_named(r[15], "calc", "history_changed"));
    const std::vector<std::string> history = item_texts(control(r[16]));
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history.front(), "2+3 = 5");
}

TEST(PanelProbe, MassOfASheetPartAndThePictureOfTheWindow) {
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "panel_probe_calculator.png";
    fs::create_directories(png.parent_path());
    fs::remove(png);
    const auto r = vm::test::ui_records("window", "none",
                                        "ui choose panel Kalkulator\n"           // 1
                                        "ui set \"calc/Pole netto\" 1000*500\n"  // 2
                                        "dump calc/Masa\n"                       // 3
                                        "ui set calc/@n 3\n"                     // 4
                                        "dump calc/Masa\n"                       // 5
                                        "ui type " +
                                            FIELD +
                                            " 2+3\n"  // 6
                                            "ui key " +
                                            FIELD +
                                            " Enter\n"  // 7
                                            "png " +
                                            png.string() +
                                            "\n"                                    // 8
                                            "ui set calc/@t 0\n"                    // 9
                                            "dump calc/Masa\n"                      // 10
                                            "ui choose calc/@mat Aluminium  2,7\n"  // 11
                                            "dump calc/@rho\n"                      // 12
                                            "ui click \"calc/Z zaznaczenia\"\n"     // 13
                                            "dump calc\n");                         // 14
    ASSERT_EQ(r.size(), 15u);
    EXPECT_EQ(control(r[3])["text"], "7,85 kg / szt.");
    EXPECT_TRUE(has_signal(r[2], json::parse(R"(["calc","mass_changed",{"mat":0,"n":1,"rho":"7,85","t":"2"}])")));
    EXPECT_EQ(control(r[5])["text"], "7,85 kg / szt.\nrazem 3 szt.: 23,55 kg");
    EXPECT_TRUE(has_signal(r[4], json::parse(R"(["calc","mass_changed",{"mat":0,"n":3,"rho":"7,85","t":"2"}])")));
    EXPECT_TRUE(fs::is_regular_file(png));
    // A thickness of 0: no mass, nothing sent.
    EXPECT_EQ(control(r[10])["text"], "— (pole netto, grubość, gęstość)");
    EXPECT_FALSE(has_signal_named(r[9], "calc", "mass_changed"));
    // A table material shows its density, not to be edited.
    EXPECT_EQ(control(r[12])["text"], "2,7");
    EXPECT_EQ(control(r[12])["enabled"], false);
    // The window gives the page no area provider yet: the page asks for a part.
    EXPECT_EQ(r[13]["signals"], json::array());
    bool note = false;
    for (const json& c : r[14]["dump"]["controls"])
        note = note || c.value("text", "") == "Zaznacz detal (zamknięty kontur z otworami) i kliknij ponownie.";
    EXPECT_TRUE(note);
}

}  // namespace
