// Saving after the memory ran out, in the real main window (`vmprobe
// window`) under an address-space limit of 0.9 GiB: everything of a
// 160 000-object drawing moved fourteen times. The history trims or steps
// are refused with the message that tells the user to save; and then every
// Ctrl+S failed with "Nie udało się zapisać pliku: … std::bad_alloc". Now
// the save is made: at once, or after the question whether to free the
// undo history has been answered yes; no box shows an exception's name, and
// the file on disk is the whole drawing. The same question with the memory
// shortage injected is in tests/gui/mainwindow/test_save_memory.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/address_limit.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/ui_probe.h"
#include "support/window_under_limit.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

constexpr int MOVES = 14;
const std::string FREE = "Usuń historię i zapisz";

TEST(SaveMemoryProbe, ADrawingWhoseMovesRanOutOfMemoryUnderAGibIsSavedWhole) {
    if (vm::test::SANITIZED) GTEST_SKIP() << vm::test::SANITIZED_SKIP;
    vm::test::TempFolder tmp;
    const auto gen = vm::test::run("/usr/bin/python3 " + vm::test::source_dir() + "/scripts/dxf/make_bench_input.py " +
                                   tmp.path().string() + " --entities 160000");
    ASSERT_EQ(gen.code, 0) << gen.out;
    const fs::path dxf = tmp.path() / "m160.dxf";
    fs::rename(tmp.path() / "bench_r2000.dxf", tmp.path() / "m160_source.dxf");
    std::string script = "action a_all\n";
    for (int i = 0; i < MOVES; ++i)
        script += "cmd M\nclick " + std::to_string(10 * i) + ".25,0\nclick " + std::to_string(10 * i + 10) + ".25," +
                  (i % 2 ? "-5" : "5") + "\n";
    // Ctrl+S asks before it replaces the file it read, and, finding no
    // memory, whether to free the history.
    script += "answer Nadpisz\nanswer \"" + FREE + "\"\naction a_save\n";
    // So near the limit it is chance which allocation finds no memory
    // first: most often a step of the program's own, which is refused; now
    // and then one inside the toolkit's painting, which is built without
    // exceptions and cannot survive it (docs/CONVENTIONS.md), or none at
    // all. Such a run shows nothing of the save and is played again.
    const auto refused_in = [](const std::vector<json>& recs) {
        for (const json& rec : recs)
            if (rec.value("prompt", "").starts_with("Za mało pamięci na ten krok")) return true;
        return false;
    };
    vm::test::LimitedRun r;
    for (int run = 0; run < 3; ++run) {
        fs::copy_file(tmp.path() / "m160_source.dxf", dxf, fs::copy_options::overwrite_existing);
        r = vm::test::window_under_limit(943718, dxf, script);  // 0.9 GiB in KiB
        if (r.code != 139 && refused_in(r.records)) break;
    }
    ASSERT_EQ(r.code, 0) << r.out.substr(0, 3000);
    const std::vector<json>& recs = r.records;
    ASSERT_EQ(recs.size(), static_cast<std::size_t>(2 + 3 * MOVES + 3)) << r.out.substr(0, 3000);
    for (const json& rec : recs) EXPECT_FALSE(rec.contains("errors")) << rec.dump().substr(0, 600);
    EXPECT_TRUE(refused_in(recs)) << "the memory ran out while the drawing was moved";
    const json& before = recs[recs.size() - 2];
    const json& saved = recs.back();
    // The boxes of the save: "Nadpisać plik?", then the question when the
    // write found no memory, and nothing else.
    ASSERT_TRUE(saved.contains("dialogs")) << saved.dump().substr(0, 600);
    const json& boxes = saved["dialogs"];
    ASSERT_GE(boxes.size(), 1u);
    ASSERT_LE(boxes.size(), 2u) << boxes.dump();
    EXPECT_EQ(boxes[0]["title"], "Zapisz");
    for (const json& box : boxes) EXPECT_EQ(box["text"].get<std::string>().find("std::"), std::string::npos);
    if (boxes.size() == 2) {
        EXPECT_EQ(boxes[1]["title"], "Za mało pamięci");
        EXPECT_NE(boxes[1]["text"].get<std::string>().find(
                      "(kroki: " + std::to_string(before["undo"]["count"].get<int>()) + ")"),
                  std::string::npos)
            << boxes[1].dump();
        EXPECT_EQ(boxes[1]["answer"], FREE);
        EXPECT_EQ(saved["undo"]["count"], 0);
    }
    EXPECT_EQ(saved["prompt"].get<std::string>().rfind("Zapisano: " + dxf.string(), 0), 0u) << saved["prompt"];
    EXPECT_EQ(saved["undo"]["clean"], true);
    EXPECT_EQ(saved["tabs"][0]["title"], "m160.dxf");
    // The file is the whole drawing, as an independent reader sees it.
    const auto view = vm::test::run("/usr/bin/python3 -c \"import ezdxf,sys; print(len(ezdxf.readfile(sys.argv[1])"
                                    ".modelspace()))\" '" +
                                    dxf.string() + "'");
    EXPECT_EQ(view.out, "160000\n");
}

}  // namespace
