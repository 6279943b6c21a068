// The part flows through `vmprobe window` on the example plate: typed
// commands, the detail layout twice and one undo, the file saved and read
// back by python3-ezdxf, the context menu opened by a right click on the
// drawing — offscreen, and once on a real display (Xvfb) with a screenshot.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QRect>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/ui_probe.h"
#include "support/xvfb.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

fs::path plate_copy(const std::string& name) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "test_parts_probe";
    fs::create_directories(dir);
    const fs::path p = dir / name;
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", p, fs::copy_options::overwrite_existing);
    return p;
}

std::vector<std::string> texts(const json& entries) {
    std::vector<std::string> out;
    for (const json& e : entries)
        out.push_back((e.value("separator_before", false) ? "— " : "") + e["text"].get<std::string>());
    return out;
}

}  // namespace

TEST(PartsFlowProbe, DetectLayoutTwiceUndoSaveAndTheContextMenu) {
    const fs::path plate = plate_copy("plate.dxf");
    const auto r = vm::test::ui_records("window", plate.string(),
                                        "cmd WYKRYJ\n"                             // 1
                                        "cmd ROZŁÓŻ\n"                             // 2
                                        "cmd ROZŁÓŻ\n"                             // 3
                                        "run undo\n"                               // 4
                                        "answer Nadpisz\n"                         // 5
                                        "cmd ZAPISZ\n"                             // 6
                                        "select 1 2 3 4 5 6 7\n"                   // 7
                                        "click 100,60 right\n"                     // 8
                                        "dump menu\n"                              // 9
                                        "ui choose menu \"Zaznacz identyczne\"\n"  // 10
                                        "select\n"                                 // 11
                                        "click 150,-200 right\n"                   // 12
                                        "dump menu\n"                              // 13
                                        "ui choose menu \"Wykryj detale\"\n");     // 14
    ASSERT_EQ(r.size(), 15u);
    EXPECT_EQ(r[1]["prompt"],
              "Wykryto 1 pozycji (1 szt.). Klik na liście zaznacza detal. Rozłóż detale z wymiarami → "
              "PDF „Złożenie + detale”.");
    EXPECT_EQ(r[1]["selection"], json({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(r[1]["panel"]["key"], "parts");
    const std::string laid = r[2]["prompt"];
    EXPECT_EQ(laid.rfind("Rozłożono 1 pozycji, wymiarów: ", 0), 0u) << laid;
    EXPECT_EQ(r[2]["undo"]["text"], "Rozłóż detale");
    EXPECT_EQ(r[2]["selection"], json::array());
    EXPECT_EQ(r[3]["prompt"], laid);
    EXPECT_EQ(r[3]["undo"]["count"], 2);
    EXPECT_EQ(r[4]["undo"]["index"], 1);
    ASSERT_EQ(r[6]["dialogs"].size(), 1u) << r[6].dump();

    // The first layout, saved over the copy.
    const std::string check =
        "/usr/bin/python3 -c \"import ezdxf,sys\nd=ezdxf.readfile(sys.argv[1])\nm=d.modelspace()\n"
        "print(len(m.query('*[layer==\\\"D01 Blacha 200x120 - 1szt\\\"]')))\n"
        "print('|'.join(e.dxf.text for e in m.query('TEXT MTEXT[layer==\\\"OPISY_DETALI\\\"]')))\" '" +
        plate.string() + "' 2>&1";
    const vm::test::Ran py = vm::test::run(check);
    std::istringstream lines(py.out);
    std::string count, labels;
    std::getline(lines, count);
    std::getline(lines, labels);
    EXPECT_GT(std::atoi(count.c_str()), 7) << py.out;
    EXPECT_EQ(labels, "POZ. 1   Blacha 200×120   —   1 szt.") << py.out;

    // A right click on the recognised part.
    const json& menu = r[9]["dump"]["entries"];
    const std::vector<std::string> want_head = {"Poz. 1  ·  Blacha 200×120  ·  1 szt.", "— Eksport zaznaczenia do DXF…",
                                                "Wymiaruj automatycznie", "Utwórz detal z zaznaczenia",
                                                "Zaznacz identyczne"};
    const std::vector<std::string> got = texts(menu);
    ASSERT_GE(got.size(), want_head.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5), want_head);
    EXPECT_EQ(menu[0]["enabled"], false);
    EXPECT_EQ(menu[1]["bold"], true);
    EXPECT_EQ(menu[1]["icon"], "export_dxf");
    EXPECT_EQ(menu[1]["shortcut"], "Ctrl+E");
    EXPECT_EQ(got.back(), "— Właściwości");
    EXPECT_EQ(menu.back()["icon"], "props");
    // The plate and its copy in the detail: the same seven shapes twice.
    EXPECT_EQ(r[10]["selection"].size(), 14u);
    EXPECT_EQ(r[10]["selection"][6], 7);
    // On the empty drawing area with nothing selected: the last typed
    // command first.
    EXPECT_EQ(texts(r[13]["dump"]["entries"]),
              (std::vector<std::string>{"Powtórz: ZAPISZ", "— Dopasuj widok", "Zaznacz wszystko", "— Wykryj detale",
                                        "Rozłóż detale z wymiarami"}));
    EXPECT_EQ(r[13]["dump"]["entries"][0]["bold"], true);
    EXPECT_EQ(r[14]["prompt"], r[1]["prompt"]);
}

// Under a real display: a right click on the drawing shows the menu.
TEST(PartsFlowProbeOnADisplay, ARightClickShowsTheContextMenu) {
    VM_REQUIRE_XVFB();
    vm::test::TempFolder tmp;
    vm::test::VirtualDisplay screen;
    std::string error;
    ASSERT_TRUE(screen.start(tmp.path(), &error)) << error;
    const fs::path script = tmp.path() / "script.txt";
    // The right click once the window is shown and its drawing painted; the
    // menu stays up until the test has its picture.
    const fs::path seen = tmp.path() / "widziane";
    std::ofstream(script) << "select 1 2 3 4 5 6 7\nsettle\nclick 100,60 right\ndump menu\nhold " << seen.string()
                          << "\n";
    vm::test::Process probe(
        {vm::test::probe(), "window", plate_copy("plate_xvfb.dxf").string(), script.string(), "--size", "1000x700"},
        vm::test::display_env(screen, tmp.path()), tmp.path() / "out.txt", tmp.path() / "err.txt");
    // Light pixels (the menu's face) over the drawing, which is dark but for
    // its thin lines, once the menu is dumped. The window stands at the
    // screen's corner; the drawing fills its left part below the bars.
    const QRect drawing(0, 80, 640, 500);
    auto light = [&drawing](const vm::test::Xwd& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const std::uint32_t p = img.at(x, y);
                if (drawing.contains(x, y) && (p & 0xFF) > 0xE8 && ((p >> 8) & 0xFF) > 0xE8 &&
                    ((p >> 16) & 0xFF) > 0xE8)
                    ++n;
            }
        return n;
    };
    int after = -1;
    const QImage shot = vm::test::poll_screen(
        screen, [&] { return probe.running(); },
        [&] { return vm::test::read_text(tmp.path() / "out.txt").find("\"step\":4") != std::string::npos; },
        [&](const vm::test::Xwd& img) {
            after = light(img);
            return after > 40000;
        });
    vm::test::write_file(seen, "");
    EXPECT_EQ(probe.wait_for(std::chrono::seconds(60)), std::optional<int>(0));
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "parts_context_menu_xvfb.png";
    fs::create_directories(png.parent_path());
    shot.save(QString::fromStdString(png.string()));
    const std::string out = vm::test::read_text(tmp.path() / "out.txt");
    EXPECT_NE(out.find("Eksport zaznaczenia do DXF"), std::string::npos)
        << out << vm::test::read_text(tmp.path() / "err.txt");
    EXPECT_GT(after, 40000) << png;
}
