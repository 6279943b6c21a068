// The file browser end to end through `vmprobe dialog browser`: a folder of
// drawings, a home folder, a settings store and a data folder of the test's
// own, driven as a user would (double clicks, keys, the path and name
// fields, the boxes answered); one record per step with the browser's
// results (`cur_dir`, `source`, `entries` in view order, `places`, the
// chosen paths). The last test shows it on a real display (Xvfb).
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/check_files.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/probe_folder.h"
#include "support/ui_probe.h"
#include "support/xvfb.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

const std::string BAD = "< > : \" / \\ | ? *";

// home/ (Desktop, Dokumenty), cfg/ (the settings store), data/ (the data
// folder), w/ (the working folder):
//   w/sub/deep/, w/Zeta/, w/a.dxf (small, oldest), w/B.DXF (large, newest),
//   w/c.dxf (middle), w/notes.txt, and what is never listed: .git/,
//   $RECYCLE.BIN/, .hidden.dxf, desktop.ini, Thumbs.db.
struct Tree : vm::test::ProbeFolder {
    Tree() {
        for (const fs::path& d :
             {home / "Desktop", home / "Dokumenty", w / "sub" / "deep", w / "Zeta", w / ".git", w / "$RECYCLE.BIN"})
            fs::create_directories(d);
        const std::string plate = vm::test::read_all(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf");
        vm::test::write_file(w / "a.dxf", plate.substr(0, 4000));
        vm::test::write_file(w / "B.DXF", plate + std::string(20000, '\n'));
        vm::test::write_file(w / "c.dxf", plate);
        for (const char* n : {"notes.txt", ".hidden.dxf", "desktop.ini", "Thumbs.db"}) vm::test::write_file(w / n, "x");
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(w / "a.dxf", now - std::chrono::hours(30));
        fs::last_write_time(w / "c.dxf", now - std::chrono::hours(20));
        fs::last_write_time(w / "B.DXF", now - std::chrono::hours(10));
        fs::last_write_time(w / "Zeta", now - std::chrono::hours(40));
        fs::last_write_time(w / "sub", now - std::chrono::hours(5));
    }
    std::vector<json> run(const std::string& script, const std::string& args) const {
        return vm::test::ui_records("dialog", "browser none", script, args, env());
    }
};

std::vector<std::string> names(const json& rec) {
    std::vector<std::string> out;
    for (const json& e : rec["results"]["entries"]) out.push_back(e["name"]);
    return out;
}

std::vector<std::string> highlighted(const json& rec) {
    std::vector<std::string> out;
    for (const json& p : rec["results"]["places"])
        if (p["highlighted"]) out.push_back(p["text"]);
    return out;
}

using vm::test::box_text;
using vm::test::control;

}  // namespace

TEST(BrowserProbe, NavigatesThroughFoldersPlacesHistoryAndThePathField) {
    Tree t;
    const auto r = t.run(
        "ui item tiles sub double\n"          // 1
        "ui item tiles deep double\n"         // 2
        "key Up +alt\n"                       // 3: up, the folder left selected
        "state tiles\n"                       // 4
        "key Left +alt\n"                     // 5: back to deep
        "key Left +alt\n"                     // 6
        "key Left +alt\n"                     // 7
        "key Left +alt\n"                     // 8: nothing left
        "ui item places \"Folder domowy\"\n"  // 9
        "ui item places Ostatnie\n"           // 10
        "ui key tiles Backspace\n"            // 11: from a list, up is the folder
        "ui set path_field " +
            t.root.string() +
            "/nie\n"                     // 12
            "ui key path_field Enter\n"  // 13
            "ui set path_field \"  \\\"" +
            t.p("sub") +
            "\\\"  \"\n"
            "ui key path_field Enter\n"  // 15: blanks and quotes trimmed
            "key Left +alt\n"            // 16
            "ui set path_field " +
            t.p("c.dxf") +
            "\n"
            "ui key path_field Enter\n",  // 18: a file is opened
        "--mode open --start " + t.w.string());
    ASSERT_EQ(r.size(), 19u);
    EXPECT_EQ(r[0]["title"], "Otwórz");
    EXPECT_EQ(r[0]["results"]["cur_dir"], t.w.string());
    EXPECT_EQ(names(r[0]), (std::vector<std::string>{"sub", "Zeta", "a.dxf", "B.DXF", "c.dxf"}));
    EXPECT_EQ(r[1]["results"]["cur_dir"], t.p("sub"));
    EXPECT_EQ(r[2]["results"]["cur_dir"], t.p("sub/deep"));
    EXPECT_EQ(r[3]["results"]["cur_dir"], t.p("sub"));
    EXPECT_EQ(control(r[4], "name", "tiles")["current"], "deep");
    EXPECT_EQ(r[5]["results"]["cur_dir"], t.p("sub/deep"));
    EXPECT_EQ(r[6]["results"]["cur_dir"], t.p("sub"));
    EXPECT_EQ(r[7]["results"]["cur_dir"], t.w.string());
    EXPECT_EQ(r[8]["results"]["cur_dir"], t.w.string());
    EXPECT_EQ(r[9]["results"]["cur_dir"], t.home.string());
    EXPECT_EQ(highlighted(r[9]), std::vector<std::string>{"Folder domowy"});
    EXPECT_EQ(r[10]["results"]["source"], "recent");
    EXPECT_EQ(r[10]["results"]["cur_dir"], t.home.string());
    EXPECT_EQ(highlighted(r[10]), std::vector<std::string>{"Ostatnie"});
    EXPECT_EQ(r[11]["results"]["source"], "dir");
    EXPECT_EQ(r[11]["results"]["cur_dir"], t.home.string());
    EXPECT_EQ(box_text(r[13]), "Nie ma takiego folderu:\n" + t.root.string() + "/nie");
    EXPECT_EQ(r[13]["boxes"][0]["title"], "Otwórz");
    EXPECT_EQ(r[13]["results"]["cur_dir"], t.home.string());
    EXPECT_EQ(r[15]["results"]["cur_dir"], t.p("sub"));
    EXPECT_EQ(r[16]["results"]["cur_dir"], t.home.string());
    EXPECT_EQ(r[18]["result"], "accepted");
    EXPECT_EQ(r[18]["results"]["selected_path"], t.p("c.dxf"));

    // At the root Up is off and does nothing.
    const auto root = t.run("state\nkey Up +alt\n", "--mode open --start /");
    EXPECT_EQ(control(root[1], "tip", "Folder wyżej (Backspace)")["enabled"], false);
    EXPECT_EQ(root[2]["results"]["cur_dir"], "/");
}

TEST(BrowserProbe, ListsWhatTheModeAcceptsAndNeverHiddenNames) {
    Tree t;
    t.set_recent({{t.w / "gone.dxf", 3000}, {t.w / "a.dxf", 2000}, {t.w / "notes.txt", 1000}});
    struct Case {
        std::string args;
        std::vector<std::string> folder;
        std::string filter;
        std::vector<std::string> recent;
    };
    const Case cases[] = {
        {"--mode open",
         {"sub", "Zeta", "a.dxf", "B.DXF", "c.dxf"},
         "Rysunki DXF (*.dxf)   ·   plików: 3, folderów: 2",
         {"gone.dxf", "a.dxf"}},
        {"--mode open --exts .DXF,.txt --filter-name Pliki",
         {"sub", "Zeta", "a.dxf", "B.DXF", "c.dxf", "notes.txt"},
         "Pliki (*.dxf, *.txt)   ·   plików: 4, folderów: 2",
         {"gone.dxf", "a.dxf", "notes.txt"}},
        // (The driver shows a label's text trimmed: it starts with the blanks.)
        {"--mode folder", {"sub", "Zeta"}, "·   plików: 0, folderów: 2", {"gone.dxf", "a.dxf", "notes.txt"}},
    };
    for (const Case& c : cases) {
        const auto r = t.run("state\nui item places Ostatnie\nstate\n", c.args + " --start " + t.w.string());
        ASSERT_EQ(r.size(), 4u) << c.args;
        EXPECT_EQ(names(r[0]), c.folder) << c.args;
        EXPECT_EQ(control(r[1], "name", "filter_label")["text"], c.filter) << c.args;
        EXPECT_EQ(names(r[2]), c.recent) << c.args;
        EXPECT_EQ(r[2]["results"]["entries"][0]["missing"], true);
        EXPECT_EQ(r[2]["results"]["entries"][1]["missing"], false);
        // The tile of a listed file names its folder; a missing one says so.
        const json& tiles = control(r[3], "name", "tiles");
        EXPECT_EQ(tiles["items"][0]["text"], "gone.dxf\nw") << c.args;
        EXPECT_EQ(tiles["items"][0]["tip"], t.p("gone.dxf") + "\n(plik nie istnieje — usunięty lub przeniesiony)");
        EXPECT_EQ(tiles["items"][1]["tip"], t.p("a.dxf"));
    }
    // Folder mode: the name field shows the folder; OK chooses it. A file
    // of the recent list shows its folder.
    const auto f = t.run(
        "ui item places Ostatnie\nui click \"Lista ze szczegółami\"\n"
        "ui item list a.dxf double\nstate\nui click \"Wybierz ten folder\"\n",
        "--mode folder --start " + t.p("sub/deep"));
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[0]["title"], "Wybierz folder");
    EXPECT_EQ(f[0]["results"]["cur_dir"], t.p("sub/deep"));
    EXPECT_EQ(f[3]["results"]["source"], "dir");
    EXPECT_EQ(f[3]["results"]["cur_dir"], t.w.string());
    EXPECT_EQ(control(f[4], "name", "name_field")["text"], t.w.string());
    EXPECT_EQ(f[5]["result"], "accepted");
    EXPECT_EQ(f[5]["results"]["selected_path"], t.w.string());
    // (The list view stays chosen: the settings keep it.)
    const auto g = t.run("ui item list sub double\nstate\nui click \"Wybierz ten folder\"\n",
                         "--mode folder --start " + t.w.string());
    EXPECT_EQ(control(g[2], "name", "name_field")["text"], t.p("sub"));
    EXPECT_EQ(g[3]["results"]["selected_path"], t.p("sub"));
    // The recent list keeps its own order sorted by name; a search sorts it.
    const auto s = t.run("ui item places Ostatnie\nui set search d\nui key search Backspace\n",
                         "--mode open --start " + t.w.string());
    EXPECT_EQ(names(s[1]), (std::vector<std::string>{"gone.dxf", "a.dxf"}));
    EXPECT_EQ(names(s[2]), (std::vector<std::string>{"a.dxf", "gone.dxf"}));
    EXPECT_EQ(names(s[3]), (std::vector<std::string>{"gone.dxf", "a.dxf"}));
}

TEST(BrowserProbe, SortsByNameDateAndSizeWithFoldersFirstInBothViews) {
    Tree t;
    const auto r = t.run(
        "ui choose sort \"Data (najnowsze)\"\n"
        "ui choose sort Rozmiar\n"
        "ui click \"Lista ze szczegółami\"\n"
        "ui choose sort Nazwa\n"
        "ui set search D\n"
        "state list\n"
        "ui focus list\n"
        "key F +ctrl\n"
        "state search\n",
        "--mode open --start " + t.w.string());
    EXPECT_EQ(names(r[1]), (std::vector<std::string>{"sub", "Zeta", "B.DXF", "c.dxf", "a.dxf"}));
    EXPECT_EQ(names(r[2]), (std::vector<std::string>{"sub", "Zeta", "B.DXF", "c.dxf", "a.dxf"}));
    EXPECT_EQ(names(r[3]), (std::vector<std::string>{"sub", "Zeta", "B.DXF", "c.dxf", "a.dxf"}));
    EXPECT_EQ(names(r[4]), (std::vector<std::string>{"sub", "Zeta", "a.dxf", "B.DXF", "c.dxf"}));
    // The search: "d" is in every drawing's name and in no folder's.
    EXPECT_EQ(names(r[5]), (std::vector<std::string>{"a.dxf", "B.DXF", "c.dxf"}));
    const json& list = control(r[6], "name", "list");
    ASSERT_EQ(list["items"].size(), 3u);
    EXPECT_EQ(list["items"][0]["text"], "a.dxf");
    EXPECT_EQ(control(r[9], "name", "search")["focus"], true);  // Ctrl+F
}

TEST(BrowserProbe, SaveChecksTheNameTheFolderAndAnOverwrite) {
    Tree t;
    const std::string start = "--mode save --exts .dxf --start " + t.p("plan.DXF");
    const auto r = t.run(
        "state\n"  // 1: the start name without its extension
        "ui set name_field \"   \"\n"
        "ui click Zapisz\n"  // 3
        "ui set name_field a:b\n"
        "ui click Zapisz\n"  // 5
        "ui set name_field " +
            t.root.string() +
            "/nowy/x\n"
            "ui click Zapisz\n"  // 7
            "ui set name_field a\n"
            "answer no\n"
            "ui click Zapisz\n"  // 10: declined
            "ui set name_field czesc.DXF\n"
            "ui click Zapisz\n"  // 12
            "reopen\n"
            "ui set name_field czesc.txt\n"
            "ui click Zapisz\n"  // 15
            "reopen\n"
            "ui set name_field \"" +
            t.p("x:y") +
            "\"\n"
            "ui click Zapisz\n"  // 18: absolute: taken as typed
            "reopen\n"
            "ui set path_field " +
            t.p("sub") +
            "\n"  // typed, no Enter
            "ui set name_field p\n"
            "ui click Zapisz\n"  // 22
            "reopen\n"
            "answer yes\n"
            "ui item tiles a.dxf double\n",  // 25: a file's name, then OK
        start);
    ASSERT_EQ(r.size(), 26u);
    EXPECT_EQ(r[0]["title"], "Zapisz");
    EXPECT_EQ(control(r[1], "name", "name_field")["text"], "plan");
    EXPECT_EQ(control(r[1], "name", "ext_label")["text"], ".dxf");
    EXPECT_EQ(box_text(r[3]), "Podaj nazwę pliku.");
    EXPECT_EQ(r[3]["boxes"][0]["title"], "Zapisz");
    EXPECT_EQ(box_text(r[5]), "Nazwa nie może zawierać znaków  " + BAD);
    EXPECT_EQ(box_text(r[7]), "Folder nie istnieje:\n" + t.root.string() + "/nowy");
    EXPECT_EQ(r[10]["boxes"][0]["title"], "Plik istnieje");
    EXPECT_EQ(box_text(r[10]), "Plik już istnieje:\n" + t.p("a.dxf") + "\n\nZastąpić?");
    EXPECT_EQ(r[10]["calls"], json::array());
    EXPECT_EQ(r[10]["open"], true);
    for (int i : {3, 5, 7}) {
        EXPECT_EQ(r[i]["open"], true) << i;
        EXPECT_EQ(r[i]["calls"], json::array()) << i;
    }
    EXPECT_EQ(r[12]["calls"], json::parse("[[\"write\",\"" + t.p("czesc.dxf") + "\"]]"));
    EXPECT_EQ(r[12]["result"], "accepted");
    EXPECT_EQ(r[12]["results"]["saved_path"], t.p("czesc.dxf"));
    EXPECT_EQ(r[15]["results"]["saved_path"], t.p("czesc.txt.dxf"));
    EXPECT_EQ(r[18]["results"]["saved_path"], t.p("x:y.dxf"));
    EXPECT_EQ(r[22]["results"]["saved_path"], t.p("sub/p.dxf"));
    EXPECT_EQ(r[22]["results"]["cur_dir"], t.p("sub"));
    EXPECT_EQ(r[25]["boxes"][0]["title"], "Plik istnieje");
    EXPECT_EQ(r[25]["results"]["saved_path"], t.p("a.dxf"));
    EXPECT_FALSE(fs::exists(t.w / "czesc.dxf"));  // the hook writes nothing

    // A start folder that does not exist: the last folder used, the name kept.
    const auto fallback = t.run("state\n", "--mode save --start " + t.root.string() + "/brak/rysunek.dxf");
    EXPECT_EQ(fallback[0]["results"]["cur_dir"], t.w.string());
    EXPECT_EQ(control(fallback[1], "name", "name_field")["text"], "rysunek");
}

TEST(BrowserProbe, NewFoldersAreNamedCheckedAndCreated) {
    Tree t;
    const auto r = t.run(
        "answer ok\n"
        "ui click \"Nowy folder\"\n"  // 2: the suggested name
        "answer ok\n"
        "key F7\n"  // 4: the next free one
        "answer ok \" a.. \"\n"
        "key N +ctrl +shift\n"  // 6: trimmed to a
        "state tiles\n"
        "answer ok ...\n"
        "ui click \"Nowy folder\"\n"  // 9: refused
        "answer ok sub\n"
        "ui click \"Nowy folder\"\n"  // 11: exists
        "answer cancel\n"
        "ui click \"Nowy folder\"\n"  // 13
        "ui item places Ostatnie\n"
        "state\n",  // 15: only while a folder is shown
        "--mode open --start " + t.w.string());
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(r[2]["boxes"][0]["kind"], "text");
    EXPECT_EQ(r[2]["boxes"][0]["title"], "Nowy folder");
    EXPECT_EQ(r[2]["boxes"][0]["text"], "Nazwa nowego folderu w:\n" + t.w.string());
    EXPECT_EQ(r[2]["boxes"][0]["informative"], "Nowy folder");
    EXPECT_EQ(r[4]["boxes"][0]["informative"], "Nowy folder (2)");
    EXPECT_TRUE(fs::is_directory(t.w / "Nowy folder"));
    EXPECT_TRUE(fs::is_directory(t.w / "Nowy folder (2)"));
    EXPECT_TRUE(fs::is_directory(t.w / "a"));
    EXPECT_EQ(names(r[6]), (std::vector<std::string>{"a", "Nowy folder", "Nowy folder (2)", "sub", "Zeta", "a.dxf",
                                                     "B.DXF", "c.dxf"}));
    EXPECT_EQ(control(r[7], "name", "tiles")["current"], "a");
    EXPECT_EQ(r[9]["boxes"].size(), 2u);
    EXPECT_EQ(r[9]["boxes"][1]["title"], "Nowy folder");
    EXPECT_EQ(r[9]["boxes"][1]["text"], "Nazwa folderu nie może być pusta ani zawierać znaków  " + BAD);
    EXPECT_EQ(r[11]["boxes"][1]["text"], "Taki folder lub plik już istnieje:\n" + t.p("sub"));
    EXPECT_EQ(r[13]["boxes"].size(), 1u);
    EXPECT_EQ(names(r[13]).size(), 8u);
    EXPECT_EQ(control(r[15], "name", "new_folder")["enabled"], false);

    // Saving: into the new folder, the typed name kept.
    const auto s = t.run("ui set name_field rysunek\nanswer ok nowe\nui click \"Nowy folder\"\nstate\n",
                         "--mode save --start " + t.w.string());
    EXPECT_EQ(s[3]["results"]["cur_dir"], t.p("nowe"));
    EXPECT_EQ(control(s[4], "name", "name_field")["text"], "rysunek");
    EXPECT_EQ(control(s[4], "name", "name_field")["focus"], true);
}

TEST(BrowserProbe, RemembersTheWindowAlwaysAndTheFolderOnlyWhenSomethingIsChosen) {
    Tree t;
    const auto cancel = t.run("ui choose sort Rozmiar\nui click \"Lista ze szczegółami\"\nui click Anuluj\n",
                              "--mode open --start " + t.p("sub"));
    EXPECT_EQ(cancel[3]["result"], "rejected");
    std::string conf = t.conf();
    for (const char* key : {"fb_geom=", "fb_split=", "fb_view=list", "fb_sort=size", "fb_dir="})
        EXPECT_NE(conf.find(key), std::string::npos) << key << "\n" << conf;
    EXPECT_NE(conf.find("fb_dir=" + t.p("sub")), std::string::npos) << conf;
    EXPECT_EQ(conf.find("recent_dirs"), std::string::npos) << conf;
    EXPECT_EQ(conf.find("last_dir"), std::string::npos) << conf;

    // The next browser opens as it was left and chooses a drawing.
    const auto open = t.run("state\nui item list c.dxf double\nsetting recent_dirs\nsetting last_dir\n",
                            "--mode open --start " + t.w.string());
    EXPECT_EQ(control(open[1], "name", "sort")["current"], "Rozmiar");
    EXPECT_EQ(control(open[1], "name", "list")["visible"], true);
    EXPECT_EQ(control(open[1], "name", "tiles")["visible"], false);
    EXPECT_EQ(open[2]["result"], "accepted");
    EXPECT_EQ(open[3]["setting"]["recent_dirs"], json::array({t.w.string()}));
    EXPECT_EQ(open[4]["setting"]["last_dir"], t.w.string());

    // The folder history: newest first, no repeats, 16 stored, read leniently.
    std::string dirs = "recent_dirs=";
    for (int i = 0; i < 20; ++i) {
        fs::create_directories(t.w / "sub" / ("k" + std::to_string(i)));
        dirs += (i ? ", " : "") + t.p("sub/k" + std::to_string(i));
    }
    t.set_conf("[General]\n" + dirs + ", " + t.w.string() + "\n");
    const auto many = t.run("ui item tiles a.dxf double\n", "--mode open --start " + t.w.string());
    EXPECT_EQ(many[1]["result"], "accepted");
    const auto after = t.run("setting recent_dirs\n", "--mode open");
    const json stored = after[1]["setting"]["recent_dirs"];
    ASSERT_EQ(stored.size(), 16u) << stored;
    EXPECT_EQ(stored[0], t.w.string());
    EXPECT_EQ(stored[1], t.p("sub/k0"));
    // The recent folders in the places: at most 8.
    int shown = 0;
    for (const json& p : after[0]["results"]["places"])
        if (p["kind"] == "dir" && p["folder"].get<std::string>().find("/sub/k") != std::string::npos) ++shown;
    EXPECT_EQ(shown, 7);  // w itself first, then seven of the k folders

    t.set_conf("[General]\nrecent_dirs=" + t.p("Zeta") + "\n");
    const auto one = t.run("state\n", "--mode open --start " + t.root.string() + "/brak/x.dxf");
    EXPECT_EQ(one[0]["results"]["cur_dir"], t.p("Zeta"));
}

TEST(BrowserProbe, PlacesFollowTheHomeFolderTheLibraryAndTheRecentFolders) {
    Tree t;
    fs::create_directories(t.home / "Pulpit");  // both: the English name wins
    t.set_recent({{t.p("c.dxf"), 2000}, {t.p("sub/x.dxf"), 1000}, {t.p("a.dxf"), 500}});
    const auto r =
        t.run("ui item places Dokumenty\n", "--mode open --library " + t.p("Zeta") + " --start " + t.p("sub/deep"));
    json expected = json::array();
    const auto row = [&](const std::string& text, const json& kind, const std::string& folder, bool hi) {
        expected.push_back({{"text", text}, {"kind", kind}, {"folder", folder}, {"highlighted", hi}});
    };
    row("SZYBKI DOSTĘP", nullptr, "", false);
    row("Ostatnie", "recent", "", false);
    row("Przypięte", "pinned", "", false);
    row("OSTATNIE FOLDERY", nullptr, "", false);
    row("w", "dir", t.w.string(), false);
    row("sub", "dir", t.p("sub"), false);
    row("FOLDERY", nullptr, "", false);
    row("Biblioteka części", "dir", t.p("Zeta"), false);
    row("Pulpit", "dir", (t.home / "Desktop").string(), false);
    row("Dokumenty", "dir", (t.home / "Dokumenty").string(), false);
    row("Folder domowy", "dir", t.home.string(), false);
    row("DYSKI", nullptr, "", false);
    row("/", "dir", "/", false);
    EXPECT_EQ(r[0]["results"]["places"], expected);
    EXPECT_EQ(r[1]["results"]["cur_dir"], (t.home / "Dokumenty").string());
    EXPECT_EQ(highlighted(r[1]), std::vector<std::string>{"Dokumenty"});
}

TEST(BrowserProbe, AMissingRecentFileIsOfferedForRemoval) {
    Tree t;
    t.set_recent({{t.w / "gone.dxf", 3000}, {t.w / "a.dxf", 2000}});
    const auto r = t.run(
        "ui item places Ostatnie\n"
        "ui click \"Lista ze szczegółami\"\n"
        "answer no\n"
        "ui item list gone.dxf double\n"
        "answer yes\n"
        "ui item list gone.dxf double\n"
        "ui item list a.dxf\n"
        "state\n"
        "ui key list Enter\n",
        "--mode open --start " + t.w.string());
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(r[4]["boxes"][0]["title"], "Brak pliku");
    EXPECT_EQ(box_text(r[4]), "Plik nie istnieje:\n" + t.p("gone.dxf") + "\n\nUsunąć go z listy?");
    EXPECT_EQ(names(r[4]), (std::vector<std::string>{"gone.dxf", "a.dxf"}));
    EXPECT_EQ(names(r[6]), std::vector<std::string>{"a.dxf"});
    // A file of a list is named by its whole path.
    EXPECT_EQ(control(r[8], "name", "name_field")["text"], t.p("a.dxf"));
    EXPECT_EQ(r[9]["result"], "accepted");
    EXPECT_EQ(r[9]["results"]["selected_path"], t.p("a.dxf"));
    EXPECT_EQ(vm::test::read_all(t.data / "ostatnie_pliki.json").find("gone.dxf"), std::string::npos);

    // A typed name: relative to the folder shown, Enter is OK.
    const auto typed = t.run(
        "ui set name_field brak.dxf\nui key name_field Enter\nui set name_field sub\n"
        "ui key name_field Enter\nui set name_field ../c.dxf\nui key name_field Enter\n",
        "--mode open --start " + t.w.string());
    ASSERT_EQ(typed.size(), 7u);
    EXPECT_EQ(box_text(typed[2]), "Nie ma takiego pliku:\n" + t.p("brak.dxf"));
    EXPECT_EQ(typed[2]["result"], nullptr);
    EXPECT_EQ(typed[4]["results"]["cur_dir"], t.p("sub"));
    EXPECT_EQ(typed[6]["result"], "accepted");
    EXPECT_EQ(typed[6]["results"]["selected_path"], t.p("c.dxf"));
}

// Example drawings of python3-ezdxf: a flange with six holes and a plate
// with a slot in red, a bracket in blue (the one previewed).
constexpr const char* MAKE_EXAMPLES = R"(import sys, math, ezdxf
w = sys.argv[1]
def doc(color):
    d = ezdxf.new("R2010")
    d.header["$INSUNITS"] = 4
    d.layers.add("KONTUR", color=color)
    return d, d.modelspace(), {"layer": "KONTUR"}
d, m, a = doc(1)
m.add_circle((0, 0), 60, dxfattribs=a)
m.add_circle((0, 0), 25, dxfattribs=a)
for i in range(6):
    t = 2 * math.pi * i / 6
    m.add_circle((45 * math.cos(t), 45 * math.sin(t)), 6, dxfattribs=a)
d.saveas(w + "/kołnierz.dxf")
d, m, a = doc(1)
m.add_lwpolyline([(0, 0), (200, 0), (200, 120), (0, 120)], close=True, dxfattribs=a)
m.add_lwpolyline([(40, 50, 0, 0, 0), (160, 50, 0, 0, 1), (160, 70, 0, 0, 0), (40, 70, 0, 0, 1)],
                 format="xyseb", close=True, dxfattribs=a)
d.saveas(w + "/płyta montażowa.dxf")
d, m, a = doc(5)
m.add_lwpolyline([(0, 0), (120, 0), (120, 20), (20, 20), (20, 90), (0, 90)], close=True, dxfattribs=a)
for x, y in ((60, 10), (100, 10), (10, 50), (10, 75)):
    m.add_circle((x, y), 4, dxfattribs=a)
d.saveas(w + "/wspornik.dxf")
)";

// The browser on a real display (Xvfb, the xcb platform) over a folder of
// drawings whose pictures were made beforehand, one of them previewed, left
// on the screen while the script waits; the screenshot goes to
// build/test_output/.
TEST(BrowserProbeOnADisplay, ShowsTheTilesPicturesAndAPreview) {
    VM_REQUIRE_XVFB();
    Tree t;
    vm::test::python(MAKE_EXAMPLES, {t.w.string()});
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", t.w / "płyta.dxf");
    std::string files;
    for (const char* n : {"kołnierz.dxf", "płyta montażowa.dxf", "wspornik.dxf", "płyta.dxf"})
        files += " '" + (t.w / n).string() + "'";
    const auto made = vm::test::run("OSTRV_DATA=" + t.data.string() + " " + vm::test::probe() + " thumb" + files);
    ASSERT_EQ(made.code, 0) << made.out;
    vm::test::VirtualDisplay screen;
    std::string error;
    ASSERT_TRUE(screen.start(t.root / "x", &error)) << error;
    const fs::path runtime = t.root / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path script = t.root / "script.txt";
    // The browser stays up until the test has its picture.
    const fs::path seen = t.root / "widziane";
    std::ofstream(script) << "ui item tiles wspornik.dxf\nhold " << seen.string() << "\n";
    const char* asan = std::getenv("ASAN_OPTIONS");
    vm::test::Process probe(
        {vm::test::probe(), "dialog", "browser", "none", script.string(), "--mode", "open", "--start", t.w.string()},
        {"DISPLAY=" + screen.display(), "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime.string(),
         "HOME=" + t.home.string(), "XDG_CONFIG_HOME=" + t.cfg.string(), "OSTRV_DATA=" + t.data.string(),
         std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"},
        t.root / "out.txt", t.root / "err.txt");
    // The tiles' white background, the places' band, the red drawings'
    // pictures and the blue one's, large in the preview, once painted.
    int white = 0, band = 0, red = 0, blue = 0;
    const QImage shot = vm::test::poll_screen(
        screen, [&] { return probe.running(); },
        [&] { return vm::test::read_text(t.root / "out.txt").find("\"step\":1") != std::string::npos; },
        [&](const vm::test::Xwd& img) {
            white = band = red = blue = 0;
            for (const std::uint32_t p : img.pixels) {
                const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                white += p == 0xFFFFFF;
                band += p == 0xEEEBE4;
                // Red or pink (the lines drawn small), never the orange of the theme.
                red += r > g + 40 && std::abs(g - b) <= 12;
                blue += b > r + 40 && std::abs(r - g) <= 12;
            }
            return white > 400 * 400 && band > 100 * 400 && red > 600 && blue > 1000;
        });
    vm::test::write_file(seen, "");
    EXPECT_EQ(probe.wait_for(std::chrono::seconds(60)), std::optional<int>(0));
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "browser_xvfb.png";
    fs::create_directories(png.parent_path());
    shot.save(QString::fromStdString(png.string()));
    const std::string err = vm::test::read_text(t.root / "err.txt");
    EXPECT_GT(white, 400 * 400) << png << "\n" << err;  // the tiles view
    EXPECT_GT(band, 100 * 400) << png << "\n" << err;   // the places
    EXPECT_GT(red, 600) << png << "\n" << err;          // two drawings' pictures in their tiles
    EXPECT_GT(blue, 1000) << png << "\n" << err;        // the bracket, in its tile and in the preview
}
