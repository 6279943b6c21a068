// The dimension-style dialog through `vmprobe dialog dimstyle`: the result
// label and the number sample after a user's choices, the scale shown for
// automatic, fixed ISO and fixed non-ISO scales, values beyond a spin's
// range, the factory button, the default stored (or not) in the settings
// store, and what OK and Anuluj return.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/clip_json.h"
#include "support/data_folder.h"
#include "support/dialog_cases.h"
#include "support/paths.h"
#include "support/probe_folder.h"
#include "support/settings_store.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;
using namespace vm::test::clip;

using Store = vm::test::ProbeFolder;

// Reads a field's text from a record. A missing field is reported without stopping the test and
// yields "", so the caller's comparison still runs and fails with the wanted text in view.
std::string text_of(const json& rec, const std::string& name) {
    const json* f = vm::test::state_field(rec, name);
    EXPECT_TRUE(f) << name;
    return f ? f->value("text", "") : "";
}

// A drawing in the probe's JSON form: a plate of w × h, the dimension scale
// and its automatic flag, optionally a style of its own.
std::string drawing(const std::string& name, double w, double h, double dimscale, bool automatic,
                    const json& style = nullptr) {
    // The entity list stays empty when both sides are 0, which is how the tests get a drawing
    // without any extent for the automatic scale to measure.
    json ents = json::array();
    if (w > 0 || h > 0) rect(ents, 0, 0, w, h);
    json d{{"entities", ents}, {"dimscale", dimscale}, {"dimscale_auto", automatic}};
    // Without a style of its own the key is left out altogether instead of being written as null.
    if (!style.is_null()) d["dim_style"] = style;
    const std::string path = vm::test::binary_dir() + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the probe reads it. A second call with the same name overwrites the file.
    std::ofstream(path) << d.dump();
    return path;
}

// The style expected when nothing was chosen. "tol_h" is a fraction of the text height, not a
// size: 0.7 × 3.5 = 2.45, which at 1:10 gives the 24,5 mm in the label. JSON comparison ignores
// key order, so the order here is free.
const json FACTORY = json::parse(R"({"text_h": 3.5, "arrow": 3.0, "ext_gap": 1.0, "ext_over": 2.0,
    "text_gap": 1.0, "decimals": 2, "comma": true, "arrow_kind": "closed", "text_pos": "above",
    "keep_zeros": false, "unit": false, "color_dim": null, "color_ext": null, "color_text": null,
    "color_center": null, "tol_h": 0.7})");

// The sizes in the label are the style's sizes times the scale. For the 1500 × 1000 plate the
// automatic scale is 10: text 3.5 × 10 = 35 and arrow 3 × 10 = 30. The sample line depends on the
// number format alone.
TEST(DimStyleDialogProbe, LabelsFollowTheUsersChoicesOnADrawingPlannedAt1To10) {
    const std::string in = drawing("dimstyle_1500.json", 1500, 1000, 1, true);
    struct Case {
        vm::test::DialogCase steps;
        // Null in either label means that the case does not check it.
        const char* result;  // the result label
        const char* sample;
    };
    // Cases start from the same drawing and do not add up: the second sets 0 decimals, yet the
    // third shows 1250,50 again. With text 5 and arrow 2,5 at 1:10 the label gives 50 and 25, and
    // the deviations follow the text: 5 × 0.7 × 10 = 35.
    const Case cases[] = {
        {{},
         "Na rysunku (automatycznie 1:10): tekst 35 mm, strzałka 30 mm, odchyłki 24,5 mm",
         "1250,5   ·   Ø12   ·   45°"},
        {{"ui choose Dokładność: 1"}, nullptr, "1251   ·   Ø12   ·   45°"},
        {{"ui check \"Pokazuj zera na końcu (10,00 zamiast 10)\" on"}, nullptr, "1250,50   ·   Ø12,00   ·   45,00°"},
        {{"ui check \"Dopisuj jednostkę „mm” (120 mm)\" on"}, nullptr, "1250,5 mm   ·   Ø12 mm   ·   45°"},
        {{"ui choose \"Separator dziesiętny:\" \"kropka (12.5)\""}, nullptr, "1250.5   ·   Ø12   ·   45°"},
        {{"ui choose \"Skala wymiarów:\" 1:2"},
         "Na rysunku (1:2): tekst 7 mm, strzałka 6 mm, odchyłki 4,9 mm",
         nullptr},
        {{"ui set \"Wysokość tekstu:\" 5", "ui set \"Wielkość strzałki:\" 2,5"},
         "Na rysunku (automatycznie 1:10): tekst 50 mm, strzałka 25 mm, odchyłki 35 mm",
         nullptr},
        {{"ui set \"Wysokość odchyłek:\" 1"},
         "Na rysunku (automatycznie 1:10): tekst 35 mm, strzałka 30 mm, odchyłki 35 mm",
         nullptr},
    };
    std::vector<vm::test::DialogCase> steps;
    for (const Case& c : cases) {
        vm::test::DialogCase s = c.steps;
        // A closing `state` makes the last record show the dialog after the choices, and gives the
        // case without steps something to read as well.
        s.push_back("state");
        steps.push_back(s);
    }
    Store store;
    const auto runs = vm::test::dialog_cases("dimstyle " + in, steps, "", store.env());
    // Runs come back in the order of the cases, and the loop indexes both lists by i, so their
    // sizes must agree before it starts.
    ASSERT_EQ(runs.size(), std::size(cases));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        const json& last = runs[i].back();
        EXPECT_EQ(runs[i].front()["title"], "Styl wymiarowania");
        if (cases[i].result) {
            EXPECT_EQ(text_of(last, "result"), cases[i].result);
        }
        if (cases[i].sample) {
            EXPECT_EQ(text_of(last, "sample"), cases[i].sample);
        }
        EXPECT_TRUE(last["results"].is_object()) << "the results are there before OK";
    }
    // The indices below are positions in the cases table, so inserting a case in the middle means
    // renumbering them. Run 0 has no choices and must return the factory style unchanged.
    EXPECT_EQ(runs[0].back()["results"]["style"], FACTORY);
    EXPECT_EQ(runs[0].back()["results"]["is_auto"], true);
    // The drawing was stored with scale 1, but in automatic mode the planned 10 is returned.
    EXPECT_EQ(runs[0].back()["results"]["scale_k"], 10.0);
    // The accuracy "1" means whole units, thus 0 decimals; that is why 1250,5 shows as 1251.
    EXPECT_EQ(runs[1].back()["results"]["style"]["decimals"], 0);
    EXPECT_EQ(runs[5].back()["results"]["is_auto"], false);
    EXPECT_EQ(runs[5].back()["results"]["scale_k"], 2.0);
    EXPECT_EQ(runs[6].back()["results"]["style"]["arrow"], 2.5);
    EXPECT_EQ(runs[7].back()["results"]["style"]["tol_h"], 1.0);
}

TEST(DimStyleDialogProbe, ScalesStylesAndButtons) {
    Store store;
    struct Case {
        std::string in;
        vm::test::DialogCase steps;
        const char* scale_shown;
        // The scale as a factor: 1:5 is 5 and 2:1 is 0.5. It has to be set in each case, because
        // the check below dereferences it.
        std::optional<double> k;  // scale_k after the steps
        bool is_auto;
        const char* result;  // the dialog's result; null: still open
    };
    // Both sizes lie above the spins' limit, and the remaining values differ from the factory
    // ones, so a value lost on the way through the dialog would show.
    const json big = json::parse(R"({"text_h": 80, "arrow": 70, "tol_h": 0.9, "decimals": 3,
        "arrow_kind": "dot", "text_pos": "below", "color_center": 1})");
    // Building this table writes the drawings to disk before the first run, so cases with
    // different content need different file names.
    const Case cases[] = {
        // A fixed k of 3 (no ISO scale) shows the nearest ISO entry; OK returns its k.
        {drawing("dimstyle_k3.json", 100, 50, 3, false), {"ui click OK"}, "1:5", 5.0, false, "accepted"},
        {drawing("dimstyle_k5.json", 100, 50, 5, false), {"ui click Anuluj"}, "1:5", 5.0, false, "rejected"},
        // An empty drawing, or one point, keeps the drawing's own k in automatic mode.
        {drawing("dimstyle_empty.json", 0, 0, 1, true), {}, "Automatycznie — wg wielkości rysunku", 1.0, true, nullptr},
        {drawing("dimstyle_empty4.json", 0, 0, 4, true),
         {},
         "Automatycznie — wg wielkości rysunku",
         4.0,
         true,
         nullptr},
        // Sizes beyond the spins' ranges show clamped and come back clamped.
        {drawing("dimstyle_big.json", 100, 50, 2, false, big), {"ui click OK"}, "1:2", 2.0, false, "accepted"},
        // The factory button: factory style, automatic scale (a 100 × 50 plate plans at 2:1).
        {drawing("dimstyle_big2.json", 100, 50, 2, false, big),
         {"ui click \"Ustawienia fabryczne\""},
         "Automatycznie — wg wielkości rysunku",
         0.5,
         true,
         nullptr},
    };
    std::vector<vm::test::DialogCase> steps;
    // Each case reads its own drawing: one run per case.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The leading `state` records the dialog before the case's own steps. Record 0 is the
        // opening, so this one is always record 1.
        vm::test::DialogCase s = {"state"};
        s.insert(s.end(), cases[i].steps.begin(), cases[i].steps.end());
        if (!cases[i].result) s.push_back("state");  // a closed dialog is no place for `state`
        const auto runs = vm::test::dialog_cases("dimstyle " + cases[i].in, {s}, "", store.env());
        ASSERT_EQ(runs.size(), 1u);
        // After OK or Anuluj the scale is read from record 1, taken while the dialog was still
        // open. Otherwise the last record is used, so that the effect of the factory button is
        // seen.
        const json* scale = vm::test::state_field(cases[i].result ? runs[0][1] : runs[0].back(), "scale");
        ASSERT_TRUE(scale);
        EXPECT_EQ((*scale)["text"], cases[i].scale_shown);
        const json& last = runs[0].back();
        EXPECT_EQ(last["results"]["scale_k"], *cases[i].k);
        EXPECT_EQ(last["results"]["is_auto"], cases[i].is_auto);
        // A dialog still open reports null, so a null in the table is turned into a JSON null
        // rather than skipped.
        EXPECT_EQ(last["result"], cases[i].result ? json(cases[i].result) : json(nullptr));
        // A find from the back limited to position 0 is a test for the beginning of the text; the
        // sizes after the scale are left open.
        if (i == 2) {
            EXPECT_EQ(text_of(runs[0][1], "result").rfind("Na rysunku (automatycznie 1:1): ", 0), 0u);
        }
        // The kept scale of 4 also drives the label: 3.5 × 4 = 14, 3 × 4 = 12 and 14 × 0.7 = 9.8.
        if (i == 3) {
            EXPECT_EQ(text_of(runs[0][1], "result"),
                      "Na rysunku (automatycznie 1:4): tekst 14 mm, strzałka 12 mm, odchyłki 9,8 mm");
        }
        // 80 and 70 both come back as 50, the upper limit of the spins, while the values within
        // range pass through unchanged.
        if (i == 4) {
            const json& st = last["results"]["style"];
            EXPECT_EQ(st["text_h"], 50.0);
            EXPECT_EQ(st["arrow"], 50.0);
            EXPECT_EQ(st["tol_h"], 0.9);
            EXPECT_EQ(st["decimals"], 3);
            EXPECT_EQ(st["arrow_kind"], "dot");
            EXPECT_EQ(st["text_pos"], "below");
            EXPECT_EQ(st["color_center"], 1);
        }
        if (i == 5) {
            EXPECT_EQ(last["results"]["style"], FACTORY);
        }
    }
}

TEST(DimStyleDialogProbe, TheDefaultGoesIntoTheSettingsStoreOnlyWhenThereIsOne) {
    const std::string in = drawing("dimstyle_default.json", 100, 50, 1, true);
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "dialog_dimstyle.png";
    const fs::path light = fs::path(vm::test::binary_dir()) / "test_output" / "dialog_dimstyle_light.png";
    fs::create_directories(png.parent_path());
    // The button's own text tells whether the style was stored: it changes to this one on success
    // and keeps the other when there is no store.
    const std::string saved = "Zapamiętano ✓ — nowe rysunki dostaną ten styl";
    const std::string save = "Zapamiętaj jako domyślny dla nowych rysunków";
    {
        // The blocks use separate stores, so the default saved here cannot turn up in the check
        // for its absence below.
        Store store;
        const auto runs = vm::test::dialog_cases("dimstyle " + in,
                                                 {{"ui choose Dokładność: 0,1", "ui click \"" + save + "\"", "state",
                                                   "setting dimstyle_default", "png " + png.string()}},
                                                 "", store.env());
        // Record 3 is `state` after the choice and the click, and record 4 is the setting as read
        // back from the store.
        const json& rec = runs[0][3];
        EXPECT_EQ(text_of(rec, "save_default"), saved);
        EXPECT_EQ(runs[0].back()["open"], true) << "storing does not close the dialog";
        const std::string text = runs[0][4]["setting"]["dimstyle_default"];
        json want = FACTORY;
        want["decimals"] = 1;
        EXPECT_EQ(json::parse(text), want);
        // The parsed comparison above ignores order and spacing. This one pins the stored text
        // itself: text height before arrow, with a space after the colon and the comma.
        EXPECT_NE(text.find("\"text_h\": 3.5, \"arrow\": 3.0"), std::string::npos) << text;
        EXPECT_TRUE(fs::exists(png));
    }
    {
        Store store;
        const auto runs =
            vm::test::dialog_cases("dimstyle " + in, {{"ui click \"" + save + "\"", "state", "png " + light.string()}},
                                   "--no-settings --light", store.env());
        EXPECT_EQ(text_of(runs[0][2], "save_default"), save) << "without a store the text stays";
        // Either outcome is fine: no settings file at all, or one without this key. The file is
        // tested first, so the lookup is not tried on a missing one.
        EXPECT_FALSE(fs::exists(store.conf_file()) &&
                     vm::test::stored_setting(store.conf_file(), "dimstyle_default").has_value());
    }
}

}  // namespace
