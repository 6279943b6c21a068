// The side panel's window flows through `vmprobe window`: the page commands,
// the calculator's area of the selection, and the unpinned panel sliding
// out from its strip and in again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// A 100 × 100 square of four lines (ids 1–4) and a Ø10 hole in its middle (id 5).
constexpr const char* PLATE = R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)"
                              R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[100.0,0.0]}}},)"
                              R"({"cls":"Line","id":2,"st":{"p1":{"__t":[100.0,0.0]},"p2":{"__t":[100.0,100.0]}}},)"
                              R"({"cls":"Line","id":3,"st":{"p1":{"__t":[100.0,100.0]},"p2":{"__t":[0.0,100.0]}}},)"
                              R"({"cls":"Line","id":4,"st":{"p1":{"__t":[0.0,100.0]},"p2":{"__t":[0.0,0.0]}}},)"
                              R"({"cls":"Circle","id":5,"st":{"center":{"__t":[50.0,50.0]},"radius":5.0}}]})";

std::string plate() {
    const fs::path p = fs::path(vm::test::binary_dir()) / "test_ui_probe" / "plate_hole.json";
    fs::create_directories(p.parent_path());
    std::ofstream(p) << PLATE;
    return p.string();
}

// The first control of a `dump` with that text.
json control(const json& dump, const std::string& text) {
    for (const json& c : dump["controls"])
        if (c.value("text", "") == text) return c;
    return nullptr;
}

}  // namespace

TEST(SidePanelProbe, PageCommandsAndTheCalculatorsAreaOfTheSelection) {
    const auto r = vm::test::ui_records("window", plate(),
                                        "cmd KALK\n"
                                        "cmd PROPS\n"
                                        "cmd LA\n"
                                        "action a_panel\n"
                                        "cmd KALK\n"
                                        "select 1 2 3 4 5\n"
                                        "ui click \"calc/Z zaznaczenia\"\n"
                                        "dump calc\n");
    ASSERT_EQ(r.size(), 9u);
    // Docked at start on the properties page.
    EXPECT_EQ(r[0]["panel"],
              json::parse(R"({"key":"props","shown":true,"locked":true,"side":"right","overlay":false})"));
    // KALK: the calculator, its field with the keyboard.
    EXPECT_EQ(r[1]["panel"]["key"], "calc");
    EXPECT_EQ(r[1]["focus"]["place"], "calc");
    EXPECT_EQ(r[1]["focus"]["kind"], "edit");
    EXPECT_EQ(r[1]["signals"], json::parse(R"([["panel","key_changed","calc"]])"));
    EXPECT_EQ(r[2]["panel"]["key"], "props");
    EXPECT_EQ(r[2]["focus"]["kind"], "canvas");
    // LA: the layers page, and nothing said of a page to come.
    EXPECT_EQ(r[3]["panel"]["key"], "layers");
    EXPECT_EQ(r[3]["prompt"].get<std::string>().find("jeszcze nie ma"), std::string::npos) << r[3]["prompt"];
    // Ctrl+1 hides the dock; a page command shows it again.
    EXPECT_EQ(r[4]["panel"]["shown"], false);
    EXPECT_EQ(r[5]["panel"]["shown"], true);
    // "Z zaznaczenia" with the plate selected.
    const json& d = r[8]["dump"];
    EXPECT_NE(control(d, "9921,46"), nullptr) << d.dump();
    EXPECT_NE(control(d, "konturów 2, otworów 1"), nullptr) << d.dump();
}

TEST(SidePanelProbe, TheUnpinnedPanelSlidesOutFromItsStripAndIn) {
    const auto r = vm::test::ui_records("window", "none",
                                        "dump strip\n"
                                        "ui hover strip/Kalkulator\n"
                                        "dump overlay\n"
                                        "ui leave strip/Kalkulator\n"
                                        "idle\n"
                                        "action a_panel\n"
                                        "click 10,10\n"
                                        "action a_panel\n"
                                        "ui click panel/#pin\n"
                                        "setting panel_locked\n",
                                        "--set panel_locked=false --set panel_width=1000 --set panel_side='\"right\"'");
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0]["panel"],
              json::parse(R"({"key":"props","shown":false,"locked":false,"side":"right","overlay":false})"));
    // One icon per page, each named by its tooltip.
    const json& strip = r[1]["dump"];
    ASSERT_EQ(strip["controls"].size(), 5u) << strip.dump();
    EXPECT_EQ(strip["controls"][0]["tip"], "Właściwości");
    EXPECT_EQ(strip["controls"][1]["tip"], "Warstwy");
    EXPECT_EQ(strip["controls"][3]["tip"], "Biblioteka");
    EXPECT_EQ(strip["controls"][4]["tip"], "Kalkulator");
    // Pointing at an icon: that page slides out.
    EXPECT_EQ(r[2]["panel"]["key"], "calc");
    EXPECT_EQ(r[2]["panel"]["overlay"], true);
    EXPECT_EQ(r[2]["panel"]["shown"], true);
    // The stored width 1000 is used as 700.
    EXPECT_EQ(r[3]["dump"]["size"][0], 700) << r[3]["dump"]["size"];
    // Away from the strip: hidden once the 0,6 s are over (`idle` waits for
    // them). Whether it still shows right after the pointer left is the
    // hide timer's matter (AutoHide.*, by the timer's state): a loaded
    // machine may pass the 0,6 s between two steps here.
    EXPECT_EQ(r[5]["panel"]["overlay"], false);
    // Ctrl+1 brings it back to stay; a click on the drawing hides it.
    EXPECT_EQ(r[6]["panel"]["overlay"], true);
    EXPECT_EQ(r[7]["panel"]["overlay"], false);
    // The pin, clicked in the slid-out panel: docked, stored, said.
    EXPECT_EQ(r[9]["panel"]["locked"], true);
    EXPECT_EQ(r[9]["panel"]["overlay"], false);
    EXPECT_EQ(r[9]["prompt"], "Panel boczny przypięty (stały)");
    EXPECT_EQ(r[9]["signals"][0], json::parse(R"(["panel","lock_toggled",true])"));
    EXPECT_EQ(r[10]["setting"], json::parse(R"({"panel_locked":true})"));
}
