// The library page in the main window through `vmprobe window`: a double
// click on a family starts the canvas's insertion of that part under its
// name; the add button with nothing selected says what to do; the folder
// the driver gives the page lies in its own temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/paths.h"
#include "support/two_drawing.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

std::string drawing() { return vm::test::two_drawing("library_two.json"); }

const std::string TREE = "\"library/Klik — podgląd i parametry · Dwuklik — wstaw\"";
const std::string ADD = "\"library/Dodaj zaznaczenie z rysunku do biblioteki (zapisze DXF w folderze)\"";

// The steps of a script, one a line.
std::string script(std::initializer_list<std::string> steps) {
    std::string out;
    for (const std::string& s : steps) out += s + "\n";
    return out;
}

TEST(LibraryPageProbe, DoubleClickInsertsAndAddWithoutSelectionExplains) {
    const auto r = vm::test::ui_records("window", "none",
                                        script({
                                            "ui choose panel Biblioteka",                             // 1
                                            "ui item " + TREE + " \"Otwory i wycięcia\" double",      // 2: opened
                                            "ui item " + TREE + " \"Szyk otworów (siatka)\" double",  // 3
                                            "key Esc",                                                // 4
                                            "ui click " + ADD,                                        // 5
                                            "setting lib_dir",                                        // 6
                                        }));
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[2]["signals"], json::array()) << "a category row inserts nothing";
    EXPECT_EQ(r[1]["panel"]["key"], "library");
    EXPECT_EQ(r[3]["tool"], "insert");
    EXPECT_EQ(r[3]["prompt"],
              "WSTAW Szyk otworów (siatka) (50): wskaż punkt wstawienia (lub x,y)  ·  R — obróć o 90°  ·  liczba z "
              "„<” (np. <30) — kąt  ·  Esc — koniec");
    EXPECT_EQ(r[3]["signals"], json::parse(R"j([["library","insert_requested",8,"Szyk otworów (siatka) (50)"]])j"));
    ASSERT_EQ(r[5]["dialogs"].size(), 1u);
    EXPECT_EQ(r[5]["dialogs"][0]["title"], "Biblioteka");
    EXPECT_EQ(r[5]["dialogs"][0]["text"], "Zaznacz na rysunku obiekty, które mają trafić do biblioteki.");
    EXPECT_EQ(r[5]["signals"].at(0).at(1), "add_selection_requested");
    // The driver's library lies in its temporary folder, never beside the program.
    const std::string dir = r[6]["setting"]["lib_dir"].get<std::string>();
    EXPECT_NE(dir.find("vmprobe-window-"), std::string::npos) << dir;
}

TEST(LibraryPageProbe, TheSelectionIsAddedToTheLibraryAndSelectedThere) {
    vm::test::TempFolder run;
    const auto r = vm::test::ui_records("window", drawing(),
                                        script({
                                            "select 1 2",                               // 1
                                            "ui choose panel Biblioteka",               // 2
                                            "ui click " + ADD,                          // 3: the browser
                                            "ui set dialog/name_field nowa",            // 4
                                            "ui click \"dialog/Dodaj do biblioteki\"",  // 5
                                            "dump library",                             // 6
                                        }),
                                        "--data " + run.path().string());
    ASSERT_EQ(r.size(), 7u);
    const fs::path file = run.path() / "library" / "nowa.dxf";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(r[5]["prompt"], "Dodano do biblioteki (2 obiektów): " + file.string());
    const std::string dump = r[6]["dump"].dump();
    EXPECT_NE(dump.find("\"nowa\""), std::string::npos) << dump;
}

TEST(LibraryPageProbe, ARecognisedPartGoesToTheLibraryUnderItsName) {
    // WYKRYJ selects the plate's one part; its name, not the selection's
    // size ("Detal 200x120"), is the file's name.
    vm::test::TempFolder run;
    const fs::path plate = run.path() / "plate.dxf";
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", plate);
    const auto r = vm::test::ui_records("window", plate.string(),
                                        script({
                                            "cmd WYKRYJ",                               // 1
                                            "ui choose panel Biblioteka",               // 2
                                            "ui click " + ADD,                          // 3: the browser
                                            "ui click \"dialog/Dodaj do biblioteki\"",  // 4
                                        }),
                                        "--data " + run.path().string());
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[1]["selection"], json({1, 2, 3, 4, 5, 6, 7}));
    const fs::path file = run.path() / "library" / "Blacha_200x120.dxf";
    EXPECT_EQ(r[4]["prompt"], "Dodano do biblioteki (7 obiektów): " + file.string());
    EXPECT_TRUE(fs::exists(file));
}

TEST(LibraryPageProbe, AFolderThatCannotBeUsedIsNamedInTheLogAndThePromptLine) {
    vm::test::TempFolder run;
    const auto r = vm::test::ui_records("window", "none", "idle\n",
                                        "--data " + run.path().string() + " --set 'lib_dir=\"/proc/nie_ma\"'");
    ASSERT_EQ(r.size(), 2u);
    // The note waits until the window is up, so the first tab's help line
    // does not cover it; `idle` waits for it.
    const std::string note = r[1]["prompt"];
    EXPECT_EQ(note.rfind("Folder biblioteki /proc/nie_ma jest niedostępny — używam ", 0), 0u) << note;
    std::ifstream log(run.path() / "data" / "vellomar_log.txt");
    const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("WARN   " + note), std::string::npos) << text;
}

}  // namespace
