// The text and laser-text dialog through `vmprobe dialog text`, as a Polish
// user types: tables of typed values and what the dialog makes of them (OK,
// the label, `values`; non-finite numbers refused), the bridge placeholder
// and the controls by mode, the information label, the palette inserting at
// the cursor, the remembered values read back from the settings file the
// dialog wrote, and editing a text of the drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <QImage>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/dialog_cases.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/settings_store.h"
#include "support/xvfb.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

const char* const INVALID = "Popraw wartości (liczby dodatnie, przecinek lub kropka).";

const json& field(const json& rec, const std::string& name) {
    static const json none;
    const json* f = vm::test::state_field(rec, name);
    EXPECT_TRUE(f) << name;
    return f ? *f : none;
}

// A settings store and data folder of the test's own, for the probe's environment.
struct Store {
    vm::test::TempFolder dir;
    std::string env() const {
        return "LC_ALL=pl_PL.UTF-8 XDG_CONFIG_HOME=" + (dir.path() / "config").string() +
               " OSTRV_DATA=" + (dir.path() / "data").string();
    }
    fs::path file() const { return dir.path() / "config" / "Halvern" / "Ostranvelde.conf"; }
    std::optional<std::string> stored(const std::string& path) const { return vm::test::stored_setting(file(), path); }
};

struct Typed {
    const char* field;  // a form row's label
    const char* text;
    std::optional<double> value;  // of `key` in `values`; nothing = invalid
    const char* key;
};

// One case per typed value: set, wait for the preview, state; Enter in the
// field too when the value is invalid (it must do nothing).
void check_typed(const std::string& options, const std::vector<Typed>& table, const Store& store,
                 const std::vector<std::string>& before = {}) {
    std::vector<vm::test::DialogCase> cases;
    for (const Typed& t : table) {
        vm::test::DialogCase c = before;
        c.push_back(std::string("ui set \"") + t.field + "\" \"" + t.text + "\"");
        c.push_back("idle");
        c.push_back("state");
        if (!t.value) c.push_back(std::string("ui key \"") + t.field + "\" Enter");
        cases.push_back(c);
    }
    const auto runs = vm::test::dialog_cases("text none", cases, options, store.env());
    ASSERT_EQ(runs.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Typed& t = table[i];
        SCOPED_TRACE(std::string(t.field) + " = \"" + t.text + "\"");
        const json& st = runs[i][before.size() + 3];
        EXPECT_EQ(field(st, t.key)["text"], t.text) << "typed into an enabled field";
        EXPECT_EQ(field(st, "btn_primary")["enabled"], t.value.has_value());
        EXPECT_EQ(field(st, "info")["text"] == INVALID, !t.value.has_value()) << field(st, "info")["text"];
        if (t.value) {
            EXPECT_EQ(st["results"]["values"][t.key], *t.value);
            EXPECT_EQ(st["results"]["entity"][t.key], *t.value);
        } else {
            EXPECT_EQ(st["results"], json::parse(R"({"values":null,"entity":null})"));
            EXPECT_EQ(runs[i].back()["open"], true) << "Enter does nothing";
        }
    }
    EXPECT_FALSE(fs::exists(store.file())) << "nothing remembered";
}

TEST(TextDialogProbe, TypedNumbersOfAPlainText) {
    Store store;
    check_typed("--default-height 7",
                {
                    {"Wysokość [mm]", "0", {}, "height"},
                    {"Wysokość [mm]", "-1", {}, "height"},
                    {"Wysokość [mm]", "abc", {}, "height"},
                    {"Wysokość [mm]", "inf", {}, "height"},  // never handed to the renderer
                    {"Wysokość [mm]", "nan", {}, "height"},
                    {"Wysokość [mm]", "1e999", {}, "height"},
                    {"Wysokość [mm]", "12,5", 12.5, "height"},
                    {"Wysokość [mm]", "2.25", 2.25, "height"},
                    {"Obrót [°]", "x", {}, "rotation"},
                    {"Obrót [°]", "", 0.0, "rotation"},
                    {"Obrót [°]", "450", 90.0, "rotation"},
                    {"Obrót [°]", "-90", 270.0, "rotation"},
                    {"Obrót [°]", "360", 0.0, "rotation"},
                    {"Obrót [°]", "-1e999", {}, "rotation"},
                },
                store);
}

TEST(TextDialogProbe, TypedNumbersOfALaserText) {
    Store store;
    check_typed("--laser",
                {
                    {"Odstęp liter [%]", "-90", {}, "spacing"},
                    {"Odstęp liter [%]", "-89,5", -89.5, "spacing"},
                    {"Odstęp liter [%]", "", 0.0, "spacing"},
                    {"Odstęp liter [%]", "nan", {}, "spacing"},
                    {"Mostek [mm]", "-1", {}, "bridge"},
                    {"Mostek [mm]", "", 0.0, "bridge"},
                    {"Mostek [mm]", "0,5", 0.5, "bridge"},
                    {"Mostek [mm]", "inf", {}, "bridge"},
                    {"Wysokość [mm]", "-20", {}, "height"},
                },
                store);
    // The bar is typed in the outline mode, where it is enabled.
    check_typed("--laser", {{"Listwa łącząca [mm]", "-0,5", {}, "bar"}, {"Listwa łącząca [mm]", "3", 3.0, "bar"}},
                store, {"ui choose Rodzaj: \"Litery jako detale (bez mostków)\"", "idle"});  // enabled after the quiet
}

TEST(TextDialogProbe, PlaceholderModesLabelAndPalette) {
    Store store;
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "dialog_text_laser.png";
    fs::create_directories(png.parent_path());
    const std::string H = "ui set \"Wysokość [mm]\" ";
    const auto runs = vm::test::dialog_cases(
        "text none",
        {
            // 0: as opened, then the placeholder following the height
            {"state", "png " + png.string(), H + "50", "idle", "state", H + "abc", "idle", "state", H + "5", "idle",
             "state"},
            // 1: a bridge typed and cleared keeps the last automatic text; empty is automatic
            {"ui set \"Mostek [mm]\" 3", "ui set \"Mostek [mm]\" \"\"", H + "50", "idle", "state"},
            // 2: the outline mode
            {"ui set \"Mostek [mm]\" 2", "ui choose Rodzaj: \"Litery jako detale (bez mostków)\"", "idle", "state"},
            // 3: a thin bridge
            {"ui set \"Mostek [mm]\" 0,5", "idle", "state"},
            // 4: the palette at the cursor
            {"ui focus content", "key Home", "key Right", "key Right", "ui click \"Znaki ▾\"", "ui click menu/→",
             "idle", "state"},
            // 5: blank content
            {"ui set content \" \\n  \\n\"", "idle", "state", "ui click Wstaw"},
        },
        "--laser", store.env());
    ASSERT_EQ(runs.size(), 6u);

    const json& opened = runs[0][1];
    EXPECT_EQ(opened["title"], "Tekst laserowy");
    EXPECT_EQ(field(opened, "content")["text"], "NAPIS");
    EXPECT_EQ(field(opened, "bridge")["placeholder"], "auto (1,6)");
    EXPECT_EQ(field(opened, "bridge")["text"], "");
    const json values = opened["results"]["values"];
    const json entity = opened["results"]["entity"];
    EXPECT_EQ(values, json::parse(R"({"text":"NAPIS","font":"Arial","bold":true,"italic":false,"height":20.0,)"
                                  R"("rotation":0.0,"halign":0,"spacing":0.0,"mode":"stencil","bridge":0.0,)"
                                  R"("bridges":2,"bridge_dir":"auto","bar":0.0})"));
    EXPECT_EQ(entity["pos"], json::parse(R"({"__t":[0.0,0.0]})"));
    EXPECT_EQ(entity["valign"], 0);
    // "Gabaryt: W × H mm · konturów: N · mostek: 1,6 mm", as a user reads it.
    const std::string info = field(opened, "info")["text"];
    EXPECT_EQ(info.rfind("Gabaryt: ", 0), 0u) << info;
    EXPECT_NE(info.find(" mm · konturów: "), std::string::npos) << info;
    EXPECT_EQ(info.substr(info.size() - std::string(" · mostek: 1,6 mm").size()), " · mostek: 1,6 mm") << info;
    EXPECT_EQ(field(runs[0][5], "bridge")["placeholder"], "auto (4)");
    EXPECT_EQ(field(runs[0][8], "bridge")["placeholder"], "auto");
    EXPECT_EQ(field(runs[0][11], "bridge")["placeholder"], "auto (1)") << "at least 1 mm";

    const json& cleared = runs[1].back();
    EXPECT_EQ(field(cleared, "bridge")["placeholder"], "auto (1,6)") << "no longer updated once typed";
    EXPECT_EQ(cleared["results"]["values"]["bridge"], 0.0);

    const json& outline = runs[2].back();
    for (const char* name : {"bridge", "bridges", "bridge_dir"}) EXPECT_EQ(field(outline, name)["enabled"], false);
    EXPECT_EQ(field(outline, "bar")["enabled"], true);
    EXPECT_EQ(outline["results"]["values"]["bridge"], 2.0) << "returned whatever the mode";
    EXPECT_EQ(std::string(field(outline, "info")["text"]).find("mostek"), std::string::npos);

    const std::string thin = field(runs[3].back(), "info")["text"];
    EXPECT_NE(thin.find("\nUwaga: mostek poniżej 1 mm może się przepalić"), std::string::npos) << thin;

    const json& picked = runs[4].back();
    EXPECT_EQ(picked["results"]["values"]["text"], "NA→PIS");
    EXPECT_EQ(field(picked, "content")["focus"], true) << "the editor takes the focus back";

    const auto& blank = runs[5];
    EXPECT_EQ(field(blank[3], "btn_primary")["enabled"], false);
    EXPECT_EQ(field(blank[3], "info")["text"], "");
    EXPECT_EQ(blank.back()["open"], true);
    EXPECT_TRUE(fs::exists(png));
}

TEST(TextDialogProbe, RememberedValuesReadBackFromTheSettingsFile) {
    Store store;
    const auto plain = vm::test::dialog_cases(
        "text none",
        {{"state", "ui set content \"Płyta\\nA2\"", "ui set \"Wysokość [mm]\" 12,5", "ui set \"Obrót [°]\" 30",
          "ui choose Wyrównanie: \"Do środka\"", "ui click I", "idle", "ui click Wstaw"},
         {"state", "ui set \"Wysokość [mm]\" 99", "ui click Anuluj"}},
        "--default-height 7", store.env());
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(field(plain[0][1], "height")["text"], "7") << "the caller's height while none is remembered";
    EXPECT_EQ(field(plain[0][1], "content")["text"], "Tekst");
    EXPECT_EQ(plain[0].back()["result"], "accepted");
    const json& again = plain[1][1];
    EXPECT_EQ(field(again, "content")["text"], "Płyta\nA2");
    EXPECT_EQ(field(again, "height")["text"], "12,5") << "the remembered height wins over the caller's";
    EXPECT_EQ(field(again, "rotation")["text"], "0") << "the rotation is never remembered";
    EXPECT_EQ(field(again, "halign")["current"], "Do środka");
    EXPECT_EQ(field(again, "italic")["checked"], true);
    EXPECT_EQ(plain[1].back()["result"], "rejected");

    const auto laser = vm::test::dialog_cases(
        "text none",
        {{"ui set \"Odstęp liter [%]\" 10", "ui set \"Mostek [mm]\" 1,5",
          "ui choose \"Mostki na wysepkę\" \"1 — tylko góra\"", "ui choose \"Kierunek mostków\" Pion",
          "ui choose Rodzaj: \"Litery jako detale (bez mostków)\"", "idle", "ui set \"Listwa łącząca [mm]\" 2,25",
          "idle", "ui click Wstaw"},
         {"state"}},
        "--laser", store.env());
    ASSERT_EQ(laser.size(), 2u);
    EXPECT_EQ(laser[0].back()["result"], "accepted");
    const json& shown = laser[1][1];
    EXPECT_EQ(field(shown, "mode")["current"], "Litery jako detale (bez mostków)");
    EXPECT_EQ(field(shown, "bridge")["text"], "1,5");
    EXPECT_EQ(field(shown, "bar")["text"], "2,25");
    EXPECT_EQ(field(shown, "spacing")["text"], "10");
    EXPECT_EQ(field(shown, "bridges")["current"], "1 — tylko góra");
    EXPECT_EQ(field(shown, "bridge_dir")["current"], "Pion");

    const std::pair<const char*, const char*> file[] = {
        {"text/text", "Płyta\\nA2"}, {"text/height", "12.5"},   {"text/halign", "1"},    {"text/italic", "true"},
        {"text/bold", "false"},      {"text/font", "Arial"},    {"ltext/text", "NAPIS"}, {"ltext/height", "20"},
        {"ltext/bold", "true"},      {"ltext/mode", "outline"}, {"ltext/bridge", "1.5"}, {"ltext/bridges", "1"},
        {"ltext/bridge_dir", "v"},   {"ltext/spacing", "10"},   {"ltext/bar", "2.25"},
    };
    for (auto [key, want] : file) EXPECT_EQ(store.stored(key), want) << key;
    EXPECT_EQ(store.stored("text/rotation"), std::nullopt);
    EXPECT_EQ(store.stored("ltext/rotation"), std::nullopt);
}

TEST(TextDialogProbe, EditingATextOfTheDrawing) {
    Store store;
    const fs::path drawing = fs::path(vm::test::binary_dir()) / "test_ui_probe" / "laser_text.json";
    fs::create_directories(drawing.parent_path());
    std::ofstream(drawing)
        << R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"ents":[)"
           R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[10.0,0.0]}}},)"
           R"({"cls":"LaserText","id":2,"st":{"pos":{"__t":[5.0,5.0]},"height":12.345,"text":"B8","rotation":45.0,)"
           R"("halign":2,"valign":2,"font":"","bold":false,"mode":"outline","bridge":2.5,"bridges":1,)"
           R"("bridge_dir":"h"}}]})";
    const auto runs = vm::test::dialog_cases("text " + drawing.string(), {{"state", "ui click Zapisz"}},
                                             "--edit 2 --default-height 9", store.env());
    ASSERT_EQ(runs.size(), 1u);
    const json& st = runs[0][1];
    EXPECT_EQ(st["title"], "Edycja: Tekst laserowy");
    EXPECT_EQ(field(st, "btn_primary")["text"], "Zapisz");
    EXPECT_EQ(field(st, "font")["current"], "Arial") << "an empty family shows as Arial";
    EXPECT_EQ(field(st, "height")["text"], "12,35");
    EXPECT_EQ(field(st, "rotation")["text"], "45");
    EXPECT_EQ(field(st, "halign")["current"], "Do prawej");
    EXPECT_EQ(field(st, "bridge")["text"], "2,5");
    EXPECT_EQ(field(st, "spacing")["text"], "");
    EXPECT_EQ(field(st, "bridge_dir")["current"], "Poziom");
    EXPECT_EQ(st["results"]["entity"]["valign"], 2) << "the edited text's vertical alignment kept";
    EXPECT_EQ(st["results"]["entity"]["pos"], json::parse(R"({"__t":[0.0,0.0]})"));
    EXPECT_EQ(runs[0].back()["result"], "accepted");
    EXPECT_EQ(store.stored("ltext/height"), "12.35") << "editing overwrites the remembered values";
    EXPECT_EQ(store.stored("ltext/mode"), "outline");

    // Only a text of the drawing can be edited.
    for (const char* id : {"1", "99", "x"}) {
        const auto r = vm::test::ui_probe("dialog", "text " + drawing.string(), "state\n", std::string("--edit ") + id,
                                          store.env());
        EXPECT_EQ(r.code, 1) << id;
        EXPECT_NE(r.err.find("--edit needs the id of a text of the drawing"), std::string::npos) << r.err;
    }
}

// The same driver on a real display (Xvfb, the xcb platform): the laser-text
// dialog shown on the screen with its preview of "NAPIS" cut into the sheet.
TEST(TextDialogProbeOnADisplay, ShowsTheLaserTextPreview) {
    VM_REQUIRE_XVFB();
    Store store;
    vm::test::TempFolder tmp;
    vm::test::VirtualDisplay screen;
    std::string error;
    ASSERT_TRUE(screen.start(tmp.path(), &error)) << error;
    const fs::path script = tmp.path() / "script.txt";
    // The dialog stays up until the test has its picture.
    const fs::path seen = tmp.path() / "widziane";
    std::ofstream(script) << "idle\nstate\nhold " << seen.string() << "\n";
    std::vector<std::string> env = vm::test::display_env(screen, tmp.path());
    env.push_back("XDG_CONFIG_HOME=" + (store.dir.path() / "config").string());
    env.push_back("OSTRV_DATA=" + (store.dir.path() / "data").string());
    vm::test::Process probe({vm::test::probe(), "dialog", "text", "none", script.string(), "--laser"}, env,
                            tmp.path() / "out.txt", tmp.path() / "err.txt");
    // The sheet (#C8C4BC) over much of the preview, the cut lines (#C8410A)
    // around the letters, once the dialog is painted.
    int sheet = 0, cut = 0;
    const QImage shot = vm::test::poll_screen(
        screen, [&] { return probe.running(); },
        [&] { return vm::test::read_text(tmp.path() / "out.txt").find("\"step\":2") != std::string::npos; },
        [&](const vm::test::Xwd& img) {
            sheet = cut = 0;
            for (const std::uint32_t p : img.pixels) {
                sheet += vm::test::rgb_near(p, 0xC8C4BC);
                cut += vm::test::rgb_near(p, 0xC8410A);
            }
            return sheet > 100000 && cut > 500;
        });
    vm::test::write_file(seen, "");
    EXPECT_EQ(probe.wait_for(std::chrono::seconds(60)), std::optional<int>(0));
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "dialog_text_laser_xvfb.png";
    fs::create_directories(png.parent_path());
    shot.save(QString::fromStdString(png.string()));
    EXPECT_GT(sheet, 100000) << png << "\n" << vm::test::read_text(tmp.path() / "err.txt");
    EXPECT_GT(cut, 500) << png;
    const std::string out = vm::test::read_text(tmp.path() / "out.txt");
    EXPECT_NE(out.find(R"("title":"Tekst laserowy")"), std::string::npos) << out;
    EXPECT_NE(out.find(R"("text":"NAPIS")"), std::string::npos) << out;
}

}  // namespace
