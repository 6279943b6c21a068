// The view settings dialog through `vmprobe dialog view`: tables of a
// user's choices and the configurations the dialog applied through its
// callback after each (the `apply` calls), the colour box answered or
// cancelled, "Domyślne", and Cancel, Escape or closing applying the opening
// configuration again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/dialog_cases.h"
#include "support/paths.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

json config(const std::string& bg, double px, bool aa, const std::string& scheme, const json& fill) {
    return json{{"bg_dark", bg}, {"line_px", px}, {"antialias", aa}, {"cmd_scheme", scheme}, {"fill_color", fill}};
}

json applied(const json& c) { return json::array({json::array({"apply", c})}); }

const json* bg_list(const json& rec) { return vm::test::state_field(rec, "bg_dark"); }

TEST(ViewSettingsProbe, ChoicesAndWhatTheyApply) {
    const json start = config("#1e1e1e", 2.0, true, "pl", 3);
    const json defaults = config("#121212", 1.25, true, "pl", nullptr);
    const std::string BG = "\"Tło (ciemne)\"";
    struct Case {
        vm::test::DialogCase steps;
        json calls;  // of the last step
        const char* result;
    };
    const Case cases[] = {
        // A stored background in lower case selects its preset, which applies when chosen.
        {{"state", "ui choose " + BG + " \"Grafit (jak w v0.14)  #1E1E1E\""},
         applied(config("#1E1E1E", 2.0, true, "pl", 3)),
         nullptr},
        {{"ui choose " + BG + " \"Czarny  #000000\""}, applied(config("#000000", 2.0, true, "pl", 3)), nullptr},
        {{"ui focus \"Grubość linii\"", "key Up"}, applied(config("#1e1e1e", 2.25, true, "pl", 3)), nullptr},
        {{"ui check #antialias off"}, applied(config("#1e1e1e", 2.0, false, "pl", 3)), nullptr},
        {{"ui choose \"Kolor wypełnienia\" \"Automatyczny (zielony)\""},
         applied(config("#1e1e1e", 2.0, true, "pl", nullptr)),
         nullptr},
        {{"ui choose \"Kolor wypełnienia\" \"Czerwony  (1)\""},
         applied(config("#1e1e1e", 2.0, true, "pl", 1)),
         nullptr},
        {{"ui choose \"Skróty poleceń\" \"Standard CAD (L, PL, REC, C, RO, TR, O…)\""},
         applied(config("#1e1e1e", 2.0, true, "cad", 3)),
         nullptr},
        {{"ui click Domyślne", "state"}, json::array(), nullptr},
        {{"ui click Domyślne", "ui click Anuluj"}, applied(start), "rejected"},
        {{"ui check #antialias off", "key Esc"}, applied(start), "rejected"},
        {{"ui check #antialias off", "close"}, applied(start), "rejected"},
        {{"ui check #antialias off", "ui click OK"}, json::array(), "accepted"},
    };
    std::vector<vm::test::DialogCase> steps;
    for (const Case& c : cases) steps.push_back(c.steps);
    const auto runs = vm::test::dialog_cases("view none", steps, "--current '" + start.dump() + "'");
    ASSERT_EQ(runs.size(), std::size(cases));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const json& last = runs[i].back();
        SCOPED_TRACE(last["line"].dump());
        EXPECT_EQ(runs[i].front()["calls"], json::array()) << "opening applies nothing";
        EXPECT_EQ(last["calls"], cases[i].calls);
        EXPECT_EQ(last["result"], cases[i].result ? json(cases[i].result) : json(nullptr));
    }
    const json* list = bg_list(runs[0][1]);
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)["current"], "Grafit (jak w v0.14)  #1E1E1E");
    EXPECT_EQ((*list)["items"].size(), 6u) << "nothing added";
    // "Domyślne": applied once, the controls showing the defaults.
    EXPECT_EQ(runs[7][1]["calls"], applied(defaults));
    const json& shown = runs[7][2];
    EXPECT_EQ((*bg_list(shown))["current"], "Ciemny (domyślny)  #121212");
    EXPECT_EQ((*vm::test::state_field(shown, "line_px"))["value"], 1.25);
    EXPECT_EQ((*vm::test::state_field(shown, "antialias"))["checked"], true);
    EXPECT_EQ((*vm::test::state_field(shown, "fill_color"))["current"], "Automatyczny (zielony)");
    EXPECT_EQ((*vm::test::state_field(shown, "cmd_scheme"))["current"], "Polskie (L, PL, PR, O, OB, UT, OD…)");
    // "Domyślne" then Cancel: the defaults, then the opening configuration.
    EXPECT_EQ(runs[8][1]["calls"], applied(defaults));
    EXPECT_EQ(runs[8][1]["results"], defaults);
    // OK leaves the last applied configuration as the result.
    EXPECT_EQ(runs[11].back()["results"], config("#1e1e1e", 2.0, false, "pl", 3));
}

TEST(ViewSettingsProbe, BackgroundEntriesAndOwnColours) {
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "dialog_view.png";
    fs::create_directories(png.parent_path());
    const std::string OWN = "ui choose \"Tło (ciemne)\" \"Własny kolor…\"";
    const auto runs = vm::test::dialog_cases(
        "view none",
        {{"state", "png " + png.string()},
         {"answer ok #a0b0c0", OWN, "answer ok #102030", OWN, OWN, "answer ok #0e1621", OWN, "state"}},
        "--current '{\"bg_dark\":\"#abcdef\"}'");
    ASSERT_EQ(runs.size(), 2u);
    // A colour that is no preset is listed as an own entry before "Własny kolor…".
    const json* list = bg_list(runs[0][1]);
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)["current"], "Własny  #abcdef");
    EXPECT_EQ((*list)["items"].size(), 7u);
    EXPECT_EQ((*list)["items"][5]["text"], "Własny  #abcdef");
    EXPECT_EQ((*list)["items"][6]["text"], "Własny kolor…");
    EXPECT_EQ((*vm::test::state_field(runs[0][1], "fill_color"))["current"], "Automatyczny (zielony)");

    const auto& own = runs[1];
    const json box = own[2]["boxes"][0];
    EXPECT_EQ(box["kind"], "color");
    EXPECT_EQ(box["title"], "Kolor tła");
    EXPECT_EQ(box["informative"], "#ABCDEF") << "the box starts at the current background";
    EXPECT_EQ(own[2]["calls"][0][1]["bg_dark"], "#A0B0C0") << "# and six upper-case digits";
    EXPECT_EQ(own[4]["calls"][0][1]["bg_dark"], "#102030");
    // Unanswered: the box is closed, the entry of the current background comes back, nothing applies.
    EXPECT_EQ(own[5]["boxes"][0]["escaped"], true);
    EXPECT_EQ(own[5]["calls"], json::array());
    // An own colour equal to a preset takes the preset.
    EXPECT_EQ(own[7]["calls"][0][1]["bg_dark"], "#0E1621");
    const json* after = bg_list(own[8]);
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)["current"], "Granatowy  #0E1621");
    json texts = json::array();
    for (const json& it : (*after)["items"]) texts.push_back(it["text"]);
    EXPECT_EQ(texts, json::parse(R"(["Ciemny (domyślny)  #121212","Czarny  #000000","Grafit (jak w v0.14)  #1E1E1E",)"
                                 R"("Granatowy  #0E1621","Szary (standard CAD)  #212830","Własny  #abcdef",)"
                                 R"("Własny  #A0B0C0","Własny  #102030","Własny kolor…"])"))
        << "every own colour stays listed until the dialog closes";
    EXPECT_TRUE(fs::exists(png));
}

}  // namespace
