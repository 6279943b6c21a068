// Dropping files on the main window and closing it, through `vmprobe window`:
// the drag of text files alone is refused, a DXF dropped with a text file
// opens alone, an open file dropped again stays one tab; closing asks about
// every unsaved drawing and the first refusal keeps the window.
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

TEST(WindowCloseProbe, DropsThenClosingAsksAboutEveryUnsavedDrawing) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "test_ui_probe" / "window_close";
    fs::create_directories(dir);
    const fs::path plate = dir / "plate.dxf";
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", plate,
                  fs::copy_options::overwrite_existing);
    const fs::path note = dir / "notatka.txt";
    std::ofstream(note) << "tekst";
    const std::string line = "cmd L\nclick 0,0\nclick 10,10\nkey Esc\n";
    const auto r = vm::test::ui_records("window", "none",
                                        "drop " + note.string() + "\n" +                        // 1
                                            "drop " + note.string() + " " + plate.string() + "\n" +  // 2
                                            "drop " + plate.string() + "\n" + line +              // 3, 4-7
                                            "action a_new\n" + line +                             // 8, 9-12
                                            "answer discard\nanswer cancel\nclose\n"              // 13-15
                                            "answer discard\nanswer discard\nclose\ncmd L\n");     // 16-18
    ASSERT_EQ(r.size(), 19u);  // the accepted close ends the run: no record of the last line
    EXPECT_EQ(r[1]["drag_accepted"], false);
    EXPECT_EQ(r[1]["tabs"], json::parse(R"([{"title":"Nowy 1","active":true}])"));
    EXPECT_EQ(r[2]["drag_accepted"], true);
    EXPECT_EQ(r[2]["tabs"], json::parse(R"([{"title":"plate.dxf","active":true}])"));
    EXPECT_EQ(r[3]["tabs"], json::parse(R"([{"title":"plate.dxf","active":true}])"));
    EXPECT_EQ(r[12]["tabs"], json::parse(R"([{"title":"plate.dxf *"},{"title":"Nowy 2 *","active":true}])"));

    // Discard for the first, Cancel for the second: the window stays with
    // the second current and the first still unsaved.
    EXPECT_EQ(r[15]["close_accepted"], false);
    ASSERT_EQ(r[15]["dialogs"].size(), 2u);
    EXPECT_EQ(r[15]["dialogs"][0]["title"], "Niezapisane zmiany");
    EXPECT_EQ(r[15]["dialogs"][0]["text"], "Rysunek „plate.dxf” ma niezapisane zmiany. Zapisać je jako DXF?");
    EXPECT_EQ(r[15]["dialogs"][1]["text"], "Rysunek „Nowy 2” ma niezapisane zmiany. Zapisać je jako DXF?");
    EXPECT_EQ(r[15]["tabs"], json::parse(R"([{"title":"plate.dxf *"},{"title":"Nowy 2 *","active":true}])"));

    EXPECT_EQ(r[18]["close_accepted"], true);
    EXPECT_EQ(r[18]["dialogs"].size(), 2u);
}

}  // namespace
