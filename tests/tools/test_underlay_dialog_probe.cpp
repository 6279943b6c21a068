// The underlay dialog through `vmprobe dialog underlay`, as a Polish user
// types (decimal comma): tables of steps on two underlays (size by width,
// height or resolution, values outside the controls' ranges, switching
// between the underlays, removal marks) and on the drawing's one underlay
// (no list, the refreshed fields never writing back, removing the only one).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/dialog_cases.h"
#include "support/paths.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

const std::string POLISH = "LC_ALL=pl_PL.UTF-8";

fs::path written(const std::string& name, const std::string& text) {
    const fs::path p = fs::path(vm::test::binary_dir()) / "test_ui_probe" / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
}

double value(const json& rec, const std::string& name) {
    const json* f = vm::test::state_field(rec, name);
    EXPECT_TRUE(f) << name;
    return f ? (*f)["value"].get<double>() : -1;
}

TEST(UnderlayDialogProbe, SizeRangesAndSwitchingOnTwoUnderlays) {
    // A 2000 × 1000 px scan 100 mm wide, and an image whose opacity, rotation
    // and x lie outside the controls' ranges.
    const fs::path two =
        written("underlays_two.json",
                R"([{"path":"/nie/ma/skan.png","px_w":2000,"px_h":1000,"width":100},)"
                R"({"path":"/nie/ma/b.jpg","px_w":400,"px_h":800,"width":40,"opacity":0.02,"rotation":400,"x":-2e7}])");
    struct Size {
        const char* step;
        double width, height, dpi;
    };
    const Size sizes[] = {
        {"ui set Rozdzielczość 254", 200, 100, 254},                     // a 1:1 scan at the scanner's resolution
        {"ui set #height 30", 60, 30, 846.7},                            // the height: width = 2 × height
        {"ui set \"Szerokość × wysokość\" 12,34", 12.34, 6.17, 4116.7},  // the row's first control
        {"ui set Rozdzielczość 0", 100, 50, 508},                        // below the range: refused
    };
    std::vector<vm::test::DialogCase> cases;
    for (const Size& s : sizes) cases.push_back({"state", s.step, "state"});
    // Switching keeps each copy's edits and removal mark.
    cases.push_back({"ui set #width 250", "ui check \"Pokaż podkład\" off", "ui item underlays b.jpg", "state",
                     "ui check \"Usuń ten podkład z rysunku\" on", "ui item underlays skan.png", "state",
                     "ui item underlays b.jpg", "state", "ui click OK"});
    // Out of range: shown at the limit, returned unchanged until changed.
    cases.push_back({"ui item underlays b.jpg", "state", "ui focus #rotation", "ui focus #x", "ui set #rotation 45",
                     "ui click Anuluj"});
    const auto runs = vm::test::dialog_cases("underlay none", cases, "--underlays " + two.string(), POLISH);
    ASSERT_EQ(runs.size(), cases.size());

    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i].step);
        const auto& r = runs[i];
        EXPECT_EQ(r[0]["title"], "Obraz podkładowy");
        EXPECT_DOUBLE_EQ(value(r[1], "dpi"), 508.0) << "2000 px over 100 mm";
        EXPECT_NEAR(r[2]["results"]["cur"]["width"].get<double>(), sizes[i].width, 1e-9);
        EXPECT_NEAR(value(r[3], "width"), sizes[i].width, 1e-3);
        EXPECT_NEAR(value(r[3], "height"), sizes[i].height, 1e-3);
        EXPECT_NEAR(value(r[3], "dpi"), sizes[i].dpi, 0.051);
    }

    const auto& sw = runs[std::size(sizes)];
    const json& first_list = *vm::test::state_field(sw[4], "underlays");
    EXPECT_EQ(first_list["visible"], true);
    EXPECT_EQ(first_list["items"], json::parse(R"([{"text":"skan.png"},{"text":"b.jpg"}])"));
    EXPECT_EQ(value(sw[4], "width"), 40.0);
    EXPECT_EQ((*vm::test::state_field(sw[4], "visible"))["checked"], true);
    EXPECT_EQ(value(sw[7], "width"), 250.0) << "the edit is kept";
    EXPECT_EQ(value(sw[7], "height"), 125.0);
    EXPECT_EQ((*vm::test::state_field(sw[7], "visible"))["checked"], false);
    EXPECT_EQ((*vm::test::state_field(sw[7], "remove"))["checked"], false);
    EXPECT_EQ((*vm::test::state_field(sw[9], "remove"))["checked"], true) << "the mark is kept";
    const json& done = sw.back();
    EXPECT_EQ(done["result"], "accepted");
    ASSERT_EQ(done["results"]["result_states"].size(), 1u);
    EXPECT_EQ(done["results"]["result_states"][0],
              json::parse(R"({"path":"/nie/ma/skan.png","x":0.0,"y":0.0,"width":250.0,"px_w":2000,"px_h":1000,)"
                          R"("rotation":0.0,"opacity":0.5,"visible":false})"));

    const auto& out = runs.back();
    EXPECT_EQ(value(out[2], "opacity"), 5.0);
    EXPECT_EQ((*vm::test::state_field(out[2], "opacity_label"))["text"], "5%");
    EXPECT_EQ(value(out[2], "rotation"), 360.0);
    EXPECT_EQ(value(out[2], "x"), -1e7);
    const json cur = out[4]["results"]["cur"];
    EXPECT_EQ(cur["opacity"], 0.02);
    EXPECT_EQ(cur["rotation"], 400.0);
    EXPECT_EQ(cur["x"], -2e7) << "focus passing through changes nothing";
    EXPECT_EQ(out[5]["results"]["cur"]["rotation"], 45.0);
    EXPECT_EQ(out[5]["results"]["cur"]["opacity"], 0.02);
    EXPECT_EQ(out.back()["result"], "rejected");
}

TEST(UnderlayDialogProbe, TheDrawingsOneUnderlay) {
    const fs::path drawing =
        written("underlay_drawing.json",
                R"({"entities":[],"underlays":[{"path":"/nie/ma/pas.png","px_w":3000,"px_h":1000,"width":100}]})");
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "dialog_underlay.png";
    fs::create_directories(png.parent_path());
    const auto runs = vm::test::dialog_cases(
        "underlay " + drawing.string(),
        {{"state", "png " + png.string()},
         {"ui set #width 10", "state"},  // the height shows 3,333 mm, which read back would give 9,999 mm
         {"ui check \"Usuń ten podkład z rysunku\" on", "ui click OK"}},
        "--title \"Wstaw obraz podkładowy\"", POLISH);
    ASSERT_EQ(runs.size(), 3u);
    const json& opened = runs[0][1];
    EXPECT_EQ(opened["title"], "Wstaw obraz podkładowy");
    EXPECT_EQ((*vm::test::state_field(opened, "underlays"))["visible"], false) << "one underlay: no list";
    EXPECT_EQ((*vm::test::state_field(opened, "file"))["text"], "/nie/ma/pas.png\n3000 × 1000 px — plik nie istnieje");
    EXPECT_EQ((*vm::test::state_field(opened, "dpi"))["text"], "762,0 dpi");
    EXPECT_EQ(value(runs[1][2], "height"), 3.333);
    EXPECT_EQ(runs[1][2]["results"]["cur"]["width"], 10.0);
    const json& removed = runs[2].back();
    EXPECT_EQ(removed["result"], "accepted");
    EXPECT_EQ(removed["results"]["result_states"], json::array()) << "the insertion then adds nothing";
    EXPECT_EQ(removed["results"]["cur"]["path"], "/nie/ma/pas.png");
    EXPECT_TRUE(fs::exists(png));
}

}  // namespace
