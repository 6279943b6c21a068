// Saving and the recovery after a crash end to end through `vmprobe window`:
// the real window, its data folder kept between runs (--data), the
// autosave timer made fast (VM_TEST_AUTOSAVE_MS) and the step `crash`,
// which ends a run as a crash does. A later run finds what the crashed one
// left and offers it in "Przywracanie rysunków".
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/ui_probe.h"
#include "support/xvfb.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* FAST = "VM_TEST_AUTOSAVE_MS=100";
// A line drawn in the active tab.
constexpr const char* DRAW_LINE = "cmd L\ncmd 0,0\ncmd 100,0\ncmd\n";

std::vector<std::string> titles(const json& rec) {
    std::vector<std::string> out;
    for (const json& t : rec["tabs"]) out.push_back(t["title"]);
    return out;
}

// The copies (.json and .dxf) and lock files in the run folder's autosave folder.
std::vector<std::string> autosave_files(const fs::path& run, const std::string& ext) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(run / "data" / "autozapis", ec))
        if (e.path().extension() == ext) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The objects of the autosave copies in the run folder, as their
// descriptions count them, in ascending order.
std::vector<int> copied_objects(const fs::path& run) {
    std::vector<int> out;
    for (const std::string& name : autosave_files(run, ".json")) {
        const json d = json::parse(vm::test::read_all(run / "data" / "autozapis" / name), nullptr, false);
        if (d.is_object() && d.contains("objects") && d["objects"].is_number_integer()) out.push_back(d["objects"]);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A run of IN and `script` in the run folder that ends with `crash` once
// the autosave has copied its drawings as the script left them (`objects`:
// the copies' objects in ascending order); killed, its records up to the
// crash printed, the script's last step a `hold` that waited for the copies.
vm::test::UiRun crashed_run(const std::string& in, const std::string& script, const fs::path& run,
                            const std::vector<int>& objects) {
    const fs::path copied = run.parent_path() / "skopiowane";
    fs::remove(copied);
    auto r = vm::test::ui_probe_held("window", in, script + "hold " + copied.string() + "\ncrash\n",
                                     "--data " + run.string(), FAST, copied,
                                     [&](const std::string&) { return copied_objects(run) == objects; });
    EXPECT_NE(r.code, 0) << r.err;  // no exit of its own
    EXPECT_NE(r.code, 1) << r.err;
    EXPECT_NE(r.code, 2) << r.err;
    return r;
}

const json& dialog_dump(const json& rec) { return rec["dump"]; }

// The dialogs shown while the window started: the check for crashed
// windows' copies opens its dialog 400 ms after the window is built, within
// the first step (`idle`, which waits for that timer), or already during the
// opening (step 0) when building the window took longer (a loaded machine,
// a sanitizer build).
json shown_at_start(const std::vector<json>& r) {
    json all = json::array();
    for (std::size_t i = 0; i < 2 && i < r.size(); ++i)
        if (r[i].contains("dialogs"))
            for (const json& d : r[i]["dialogs"]) all.push_back(d);
    return all;
}

std::vector<json> rows_of(const json& dump) {
    for (const json& c : dump["controls"])
        if (c.value("name", "") == "entries") return c["items"].get<std::vector<json>>();
    return {};
}

std::string header_of(const json& dump) {
    for (const json& c : dump["controls"])
        if (c.value("name", "") == "header") return c["text"];
    return {};
}

// A DXF 2000 of `lines` vertical lines 100 long, 1 apart; its header says
// inches when `inches`.
std::string lines_dxf(int lines, bool inches) {
    std::vector<std::pair<int, std::string>> tags = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}};
    if (inches) tags.insert(tags.end(), {{9, "$INSUNITS"}, {70, "1"}});
    tags.insert(tags.end(), {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    for (int i = 0; i < lines; ++i) {
        const std::string x = vm::num::int_text(i);
        tags.insert(tags.end(),
                    {{0, "LINE"}, {8, "0"}, {10, x}, {20, "0"}, {30, "0"}, {11, x}, {21, "100"}, {31, "0"}});
    }
    tags.insert(tags.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    std::string s;
    for (const auto& [code, value] : tags) s += vm::num::int_text(code) + "\n" + value + "\n";
    return s;
}

// $INSUNITS of a DXF file as python3-ezdxf reads it ("None" when the header has none).
std::string ezdxf_units(const fs::path& f) {
    return vm::test::run(
               "/usr/bin/python3 -c \"import ezdxf,sys; "
               "print(ezdxf.readfile(sys.argv[1]).header.get('\\$INSUNITS'))\" '" +
               f.string() + "' 2>&1")
        .out;
}

// The next start after a crash: the crashed window's drawing restored from
// its copy and saved with Ctrl+S over the file it came from, the overwrite
// question answered "Nadpisz"; the save's record (step 4), the drawing clean.
json restore_and_save(const std::string& data) {
    const auto r = vm::test::ui_records("window", "none",
                                        "idle\n"
                                        "ui click \"dialog/Przywróć zaznaczone\"\n"
                                        "answer Nadpisz\n"
                                        "cmd ZAPISZ\n",
                                        data);
    EXPECT_EQ(r.size(), 5u);
    if (r.size() != 5u || !r[4].contains("dialogs")) return json();
    EXPECT_EQ(r[4]["dialogs"][0]["answer"], "Nadpisz");
    EXPECT_EQ(r[4]["undo"]["clean"], true);
    return r[4];
}

// The DXF version and the model space's object count of a file, as
// python3-ezdxf reads them.
std::string ezdxf_version_and_count(const fs::path& f) {
    return vm::test::run(
               "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
               "print(d.dxfversion, len(d.modelspace()))\" '" +
               f.string() + "'")
        .out;
}

}  // namespace

TEST(WindowFilesProbe, TypedZapiszAsksOnceKeepsTheBakAndThenWritesWithoutAsking) {
    vm::test::TempFolder tmp;
    const fs::path plate = tmp.path() / "plate.dxf";
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", plate);
    const std::string before = vm::test::read_all(plate);
    const auto r = vm::test::ui_records("window", plate.string(),
                                        "select 2\n"
                                        "ui key cmd Delete\n"
                                        "answer Nadpisz\n"
                                        "cmd ZAPISZ\n"
                                        "cmd ZAPISZ\n");
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(titles(r[2]), std::vector<std::string>{"plate.dxf *"});
    ASSERT_TRUE(r[4].contains("dialogs"));
    const json box = r[4]["dialogs"][0];
    EXPECT_EQ(box["title"], "Zapisz");
    EXPECT_EQ(box["text"], "Nadpisać plik?\n\n" + plate.string() + "\n\nWersja: DXF 2000");
    EXPECT_EQ(box["answer"], "Nadpisz");
    EXPECT_EQ(r[4]["prompt"], "Zapisano: " + plate.string() + "  (DXF 2000) · poprzednia wersja: plate.bak");
    EXPECT_EQ(titles(r[4]), std::vector<std::string>{"plate.dxf"});
    EXPECT_EQ(r[4]["undo"]["clean"], true);
    EXPECT_TRUE(vm::test::read_all(tmp.path() / "plate.bak") == before) << "plate.bak is the file before the save";
    // The second ZAPISZ writes without asking and keeps that .bak.
    EXPECT_FALSE(r[5].contains("dialogs"));
    EXPECT_EQ(r[5]["prompt"], "Zapisano: " + plate.string() + "  (DXF 2000)");
    EXPECT_TRUE(vm::test::read_all(tmp.path() / "plate.bak") == before);
    EXPECT_EQ(ezdxf_version_and_count(plate), "AC1015 11\n");
}

// After "Zapisz jako" the tab is open on the copy it now saves to: the file
// it was read from opens in a tab of its own, the copy only comes to the
// front, and the PDF proposed for the tab is named after the copy.
TEST(WindowFilesProbe, AfterSaveAsTheOriginalOpensInATabOfItsOwn) {
    vm::test::TempFolder tmp;
    const fs::path orig = tmp.path() / "oryginal.dxf";
    const fs::path copy = tmp.path() / "kopia.dxf";
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", orig);
    const auto open = [](const fs::path& p) {
        return "action a_open\nui set dialog/#name_field " + p.string() + "\nui click dialog/#btn_primary\n";
    };
    const auto r = vm::test::ui_records("window", orig.string(),
                                        "action a_save_as\n"
                                        "ui set dialog/#name_field " +
                                            (tmp.path() / "kopia").string() +
                                            "\n"
                                            "ui click dialog/#btn_primary\n" +
                                            open(orig) + open(copy) +
                                            "cmd PDF\n"
                                            "ui click \"dialog/Zapisz PDF…\"\n"
                                            "state dialog/#name_field\n");
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(r[3]["prompt"], "Zapisano: " + copy.string() + "  (DXF 2000)");
    EXPECT_EQ(titles(r[3]), std::vector<std::string>{"kopia.dxf"});
    // The original: read into a new tab, no "already open".
    EXPECT_EQ(r[6]["status"], nullptr) << r[6]["status"];
    EXPECT_EQ(r[6]["tabs"], json::parse(R"([{"title":"kopia.dxf"},{"title":"oryginal.dxf","active":true}])"));
    // The copy is open: its tab comes to the front.
    EXPECT_EQ(r[9]["status"], "Plik jest już otwarty: kopia.dxf");
    EXPECT_EQ(r[9]["tabs"], json::parse(R"([{"title":"kopia.dxf","active":true},{"title":"oryginal.dxf"}])"));
    ASSERT_EQ(r[12]["fields"].size(), 1u);
    EXPECT_EQ(r[12]["fields"][0]["text"], "kopia");
}

TEST(WindowFilesProbe, AfterACrashTheNextStartRestoresTheDrawingAndLaterKeepsItForTheStartAfter) {
    vm::test::TempFolder tmp;
    const fs::path run = tmp.path() / "run";
    const std::string data = "--data " + run.string();
    const auto first = crashed_run("none", DRAW_LINE, run, {1}).records;
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(titles(first[5]), std::vector<std::string>{"Nowy 1 *"});
    ASSERT_EQ(autosave_files(run, ".json").size(), 1u);
    EXPECT_EQ(autosave_files(run, ".lock").size(), 1u);  // the crash left its lock file

    // The next start offers the copy 400 ms after the window is up; the
    // steps after `idle`, which waits for that, act inside the dialog.
    const auto r = vm::test::ui_records("window", "none",
                                        "idle\n"
                                        "dump dialog\n"
                                        "ui click \"dialog/Przywróć zaznaczone\"\n"
                                        "cmd ZAPISZ\n",
                                        data);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(shown_at_start(r), json::parse(R"([{"kind":"dialog","title":"Przywracanie rysunków"}])"));
    const json& dump = dialog_dump(r[2]);
    EXPECT_EQ(header_of(dump),
              "Program nie został poprawnie zamknięty (błąd, zanik prądu, wyłączenie komputera).\nZnaleziono "
              "niezapisany rysunek z autozapisu:");
    const auto rows = rows_of(dump);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["tick"], true);
    EXPECT_EQ(rows[0]["tip"], "Rysunek nie był jeszcze zapisany");
    EXPECT_EQ(rows[0]["text"].get<std::string>().rfind("Nowy 1 — autozapis ", 0), 0u) << rows[0]["text"];
    EXPECT_GE(dump["size"][0].get<int>(), 560);
    EXPECT_EQ(r[3]["prompt"], "Przywrócono 1 rys. z autozapisu — sprawdź i zapisz (Ctrl+S).");
    EXPECT_EQ(titles(r[3]), std::vector<std::string>{"Nowy 1 *"});
    EXPECT_EQ(r[3]["undo"]["clean"], false);
    // A drawing never saved goes to Save As.
    EXPECT_EQ(r[4]["dialogs"], json::parse(R"([{"kind":"dialog","title":"Zapisz jako"}])"));
    // The crashed session is gone; the restored drawing is this run's copy,
    // which its ending without the close handling left behind.
    EXPECT_EQ(autosave_files(run, ".json").size(), 1u);
    EXPECT_TRUE(autosave_files(run, ".lock").empty());

    // "Później" leaves the copy; the start after offers it again.
    const auto later = vm::test::ui_records("window", "none", "idle\nui click dialog/Później\n", data);
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(shown_at_start(later).size(), 1u);
    EXPECT_EQ(titles(later[2]), std::vector<std::string>{"Nowy 1"});
    const auto again = vm::test::ui_records("window", "none", "idle\ndump dialog\nui click dialog/Usuń\n", data);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(rows_of(dialog_dump(again[2])).size(), 1u);
    EXPECT_EQ(again[3]["prompt"], "Kopie z autozapisu usunięte.");
    EXPECT_TRUE(autosave_files(run, ".json").empty());
    EXPECT_TRUE(autosave_files(run, ".dxf").empty());
}

// A dimension scale picked in the status bar is no undo step, but a change
// of the drawing all the same: the autosave copies it, and the copy
// restored after a crash has it. The restore gives the tab back as it was,
// which reading the copy as a file from elsewhere would not: its scale and
// whether it was picked or automatic, with or without dimensions in the
// drawing, and the precision.
TEST(WindowFilesProbe, AScalePickedInTheStatusBarIsCopiedAndComesBackAfterACrash) {
    struct Case {
        const char* what;
        std::string in;  // the file opened, in the temporary folder
        std::string script;
        int objects;  // in the copy
        double dimscale;
        bool automatic;
        int decimals;
    };
    const std::vector<Case> cases{
        {"picked, with dimensions", "plate.dxf", "ui choose status/#cb_scale 1:20\n", 12, 20.0, false, 2},
        {"picked with the precision, 3000 objects without dimensions", "m3k.dxf",
         "ui choose status/#cb_scale 1:10\nui choose status/#cb_dec 0,001\n" + std::string(DRAW_LINE), 3001, 10.0,
         false, 3},
        {"automatic, with dimensions", "plate.dxf", DRAW_LINE, 13, 2.0, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vm::test::TempFolder tmp;
        const fs::path in = tmp.path() / c.in;
        if (c.in == "plate.dxf")
            fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", in);
        else
            vm::test::write_file(in, lines_dxf(3000, false));
        const fs::path run = tmp.path() / "run";
        const auto first = crashed_run(in.string(), c.script + "doc\n", run, {c.objects}).records;
        ASSERT_GE(first.size(), 2u);
        const json& before = first[first.size() - 2]["doc"];
        EXPECT_EQ(titles(first.back()), std::vector<std::string>{c.in + " *"});
        EXPECT_EQ(before["dimscale"], c.dimscale);
        EXPECT_EQ(before["dimscale_auto"], c.automatic);
        const auto r = vm::test::ui_records("window", "none", "idle\nui click \"dialog/Przywróć zaznaczone\"\ndoc\n",
                                            "--data " + run.string());
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(titles(r[3]), std::vector<std::string>{c.in + " *"});
        const json& after = r[3]["doc"];
        EXPECT_EQ(after["dimscale"], c.dimscale);
        EXPECT_EQ(after["dimscale_auto"], c.automatic);
        EXPECT_EQ(after["dim_style"], before["dim_style"]);
        EXPECT_EQ(after["dim_style"]["decimals"], c.decimals);
        EXPECT_EQ(after["dim_layer"], before["dim_layer"]);
    }
}

// A drawing whose name is as long as the file system takes (255 bytes) is
// saved in place with Ctrl+S: its temporary file and its .bak copy fit
// beside it, and nothing else is left there.
TEST(WindowFilesProbe, ADrawingWithTheLongestNameIsSavedInPlace) {
    std::string letters;
    for (int i = 0; i < 123; ++i) letters += "ż";
    for (const std::string& stem : {letters, "abcde" + letters}) {
        const std::string name = stem + ".dxf";
        SCOPED_TRACE(name.size());
        vm::test::TempFolder tmp;
        const fs::path file = tmp.path() / name;
        fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", file);
        const std::string before = vm::test::read_all(file);
        const auto r =
            vm::test::ui_records("window", file.string(), std::string(DRAW_LINE) + "answer Nadpisz\ncmd ZAPISZ\n");
        ASSERT_EQ(r.size(), 7u);
        EXPECT_EQ(r[6]["prompt"], "Zapisano: " + file.string() + "  (DXF 2000) · poprzednia wersja: " + stem + ".bak")
            << r[6].dump();
        EXPECT_EQ(titles(r[6]), std::vector<std::string>{name});
        EXPECT_EQ(r[6]["undo"]["clean"], true);
        EXPECT_EQ(vm::test::names_in(tmp.path()), (std::vector<std::string>{stem + ".bak", name}));
        EXPECT_TRUE(vm::test::read_all(tmp.path() / (stem + ".bak")) == before);
        EXPECT_EQ(ezdxf_version_and_count(file), "AC1015 13\n");
    }
}

TEST(WindowFilesProbe, AnUntickedCopyComesBackAndAStaleLockFileGoes) {
    vm::test::TempFolder tmp;
    const fs::path run = tmp.path() / "run";
    const std::string data = "--data " + run.string();
    crashed_run("none", std::string(DRAW_LINE) + "action a_new\n" + DRAW_LINE + "cmd L\ncmd 0,10\ncmd 50,10\ncmd\n",
                run, {1, 2});
    ASSERT_EQ(autosave_files(run, ".json").size(), 2u);

    const auto r = vm::test::ui_records("window", "none",
                                        "idle\n"
                                        "ui item dialog/entries #2\n"
                                        "ui key dialog/entries Space\n"
                                        "dump dialog\n"
                                        "ui click \"dialog/Przywróć zaznaczone\"\n",
                                        data);
    ASSERT_EQ(r.size(), 6u);
    const json& dump = dialog_dump(r[4]);
    EXPECT_NE(header_of(dump).find("Znaleziono niezapisane rysunki z autozapisu (2):"), std::string::npos);
    const auto rows = rows_of(dump);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["tick"], true);
    EXPECT_EQ(rows[1]["tick"], false);
    EXPECT_EQ(rows[1]["text"].get<std::string>().rfind("Nowy 2 — autozapis ", 0), 0u) << rows[1]["text"];
    EXPECT_EQ(r[5]["prompt"], "Przywrócono 1 rys. z autozapisu — sprawdź i zapisz (Ctrl+S).");
    EXPECT_EQ(titles(r[5]), std::vector<std::string>{"Nowy 1 *"});
    EXPECT_EQ(r[5]["selection"], json::array());

    // A lock file nobody holds and that has no copies goes at the next check.
    const fs::path stale = run / "data" / "autozapis" / "20200101_000000_77.lock";
    vm::test::write_file(stale, "77\n");
    const auto next = vm::test::ui_records("window", "none", "idle\ndump dialog\nui click dialog/Usuń\n", data);
    ASSERT_EQ(next.size(), 4u);
    const auto offered = rows_of(dialog_dump(next[2]));
    ASSERT_EQ(offered.size(), 2u);  // the unticked one and the last run's copy of the restored drawing
    std::vector<std::string> names;
    for (const json& row : offered) names.push_back(row["text"].get<std::string>().substr(0, 6));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Nowy 1", "Nowy 2"}));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(autosave_files(run, ".json").empty());
}

TEST(WindowFilesProbe, TwoLivingWindowsNeverOfferEachOthersCopies) {
    vm::test::TempFolder tmp;
    const fs::path run = tmp.path() / "run";
    const std::string data = "--data " + run.string();
    const fs::path script = tmp.path() / "a.txt";
    // A lives on, held, until the test kills it.
    std::ofstream(script) << DRAW_LINE << "hold " << (tmp.path() / "nigdy").string() << "\n";
    vm::test::Process a({vm::test::probe(), "window", "none", script.string(), "--data", run.string()}, {FAST},
                        tmp.path() / "a.out", tmp.path() / "a.err");
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (autosave_files(run, ".json").empty() && std::chrono::steady_clock::now() < end && a.running())
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(autosave_files(run, ".json").size(), 1u) << vm::test::read_all(tmp.path() / "a.err");

    // B starts while A lives: nothing is offered by the check at its start.
    const auto b = vm::test::ui_records("window", "none", "idle\n", data);
    for (const json& rec : b) EXPECT_FALSE(rec.contains("dialogs")) << rec.dump();
    EXPECT_EQ(autosave_files(run, ".json").size(), 1u);

    // A dies: the next start offers its copy.
    ::kill(a.pid(), SIGKILL);
    a.wait_for(10s);
    const auto c = vm::test::ui_records("window", "none", "idle\ndump dialog\nui click dialog/Później\n", data);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(shown_at_start(c).size(), 1u);
    EXPECT_EQ(rows_of(dialog_dump(c[2])).size(), 1u);
}

TEST(WindowFilesProbe, CrashNeedsAFolderThatStays) {
    const auto r = vm::test::ui_probe("window", "none", "crash\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("crash needs --data DIR"), std::string::npos) << r.err;
}

// A drawing whose file name is not UTF-8 (Latin-2 "łódź.dxf", as an old
// disk or archive keeps it) survives a crash: the next start restores it as
// that file's drawing, Ctrl+S asks about that very file and writes it, with
// no new file beside it.
TEST(WindowFilesProbe, ALatin2NamedDrawingSurvivesACrashAndRestore) {
    vm::test::TempFolder tmp;
    const fs::path run = tmp.path() / "run";
    const std::string data = "--data " + run.string();
    const fs::path rys = tmp.path() / "rys";
    fs::create_directories(rys);
    const fs::path latin2 = rys / "\xB3\xF3\x64\xBC.dxf";
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", latin2);
    // The plate's twelve objects and the line.
    const auto first = crashed_run("'" + latin2.string() + "'", DRAW_LINE, run, {13});
    ASSERT_NE(first.code, 0) << first.err;
    ASSERT_EQ(autosave_files(run, ".json").size(), 1u);

    const json saved = restore_and_save(data);
    ASSERT_TRUE(saved.contains("dialogs"));
    EXPECT_EQ(saved["dialogs"][0]["text"].get<std::string>().rfind("Nadpisać plik?\n\n", 0), 0u)
        << saved["dialogs"][0]["text"];
    // The plate's twelve objects and the line drawn before the crash, in
    // the file itself; beside it only its .bak.
    EXPECT_EQ(ezdxf_version_and_count(latin2), "AC1015 13\n");
    EXPECT_EQ(vm::test::names_in(rys), (std::vector<std::string>{"\xB3\xF3\x64\xBC.bak", "\xB3\xF3\x64\xBC.dxf"}));
}

// A drawing in inches, read unscaled with the units warning, keeps its
// units on every way out of the window: its autosave copy, the copy
// restored after a crash and Ctrl+S over the file it came from all say
// inches, as python3-ezdxf reads them.
TEST(WindowFilesProbe, AnInchDrawingStaysInInchesThroughItsCopyTheRestoreAndTheSave) {
    vm::test::TempFolder tmp;
    const fs::path run = tmp.path() / "run";
    const std::string data = "--data " + run.string();
    const fs::path part = tmp.path() / "detal.dxf";
    vm::test::write_file(part, lines_dxf(3, true));
    const auto first = crashed_run(part.string(), DRAW_LINE, run, {4});
    ASSERT_NE(first.code, 0) << first.err;
    ASSERT_FALSE(first.records.empty());
    EXPECT_EQ(first.records[0]["prompt"],
              "Wczytano 3 obiektów (Linia×3); UWAGA: plik deklaruje jednostki: cale — przyjęto mm bez przeliczania");
    const auto copies = autosave_files(run, ".dxf");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ezdxf_units(run / "data" / "autozapis" / copies[0]), "1\n");

    ASSERT_TRUE(restore_and_save(data).contains("dialogs"));
    EXPECT_EQ(ezdxf_version_and_count(part), "AC1015 4\n");
    EXPECT_EQ(ezdxf_units(part), "1\n");
}

// Under a file-size limit (ulimit -f) that the drawing's copies pass, every
// write fails instead of the system ending the program with its drawings:
// the autosave says in the status bar that it does not work, Ctrl+S says in
// its box that the file could not be written, both naming the size limit
// rather than a full disk, and the window lives on with
// the drawing unsaved in its tab, the file as it was and nothing
// half-written beside it.
TEST(WindowFilesProbe, AFileSizeLimitFailsTheWritesAndTheWindowLivesOn) {
    vm::test::TempFolder tmp;
    const fs::path run = tmp.path() / "run";
    const fs::path rys = tmp.path() / "rys";
    fs::create_directories(rys);
    const fs::path big = rys / "duzy.dxf";
    // About 150 kB, its DXF 2018 copy more than 300 kB.
    vm::test::write_file(big, lines_dxf(3000, false));
    const std::string before = vm::test::read_all(big);
    ASSERT_LT(before.size(), 262144u);
    // The script holds after the change until the fast autosave timer's
    // first copy of the changed drawing has failed (its error in the log;
    // the status bar says so in the same turn).
    const fs::path failed_once = tmp.path() / "nieudany";
    const fs::path log = run / "data" / "vellomar_log.txt";
    const auto r = vm::test::ui_probe_held(
        "window", big.string(),
        "select 1\nui key cmd Delete\nhold " + failed_once.string() + "\nanswer Nadpisz\ncmd ZAPISZ\nidle\n",
        "--data " + run.string(), std::string(FAST) + " prlimit --fsize=262144", failed_once,
        [&](const std::string&) { return vm::test::read_all(log).find("ERROR  Autozapis: ") != std::string::npos; });
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.records.size(), 7u);
    const std::string folder = (run / "data" / "autozapis").string();
    const std::string failed = "Autozapis nie działa: plik przekracza dopuszczalny rozmiar (folder „" + folder + "”).";
    EXPECT_EQ(r.records[3]["status"], failed) << r.lines[3];
    const json& saved = r.records[5];
    ASSERT_TRUE(saved.contains("dialogs")) << saved.dump();
    const json& box = saved["dialogs"].back();
    EXPECT_EQ(box["title"], "Błąd zapisu");
    EXPECT_EQ(box["text"], "Nie udało się zapisać pliku:\n" + big.string() + "\n\nNie można zapisać pliku „" +
                               big.string() + "”: plik przekracza dopuszczalny rozmiar.");
    EXPECT_EQ(titles(r.records[6]), std::vector<std::string>{"duzy.dxf *"});
    EXPECT_EQ(r.records[6]["undo"]["clean"], false);
    EXPECT_TRUE(vm::test::read_all(big) == before);
    EXPECT_EQ(vm::test::names_in(rys), (std::vector<std::string>{"duzy.bak", "duzy.dxf"}));
    EXPECT_TRUE(autosave_files(run, ".dxf").empty());
    EXPECT_TRUE(autosave_files(run, ".tmp").empty());
}

TEST(WindowFilesProbe, TheCrashedWindowsCopiesOfferedWhileTheOpeningIsStillReadAreAnsweredByTheScript) {
    // The check for a crashed window's copies opens its dialog 400 ms after
    // the window is built; a drawing still being read then (held at the read
    // latch until the check has logged what it offers, just before its
    // dialog opens) does not keep it waiting. The driver's script answers
    // that dialog (once the read has ended, as every record waits for the
    // reads) instead of waiting for a user.
    vm::test::TempFolder tmp;
    const fs::path run = tmp.path() / "run";
    crashed_run("none", DRAW_LINE, run, {1});
    ASSERT_EQ(autosave_files(run, ".json").size(), 1u);
    const fs::path plate = tmp.path() / "plate.dxf";
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", plate);
    const fs::path gate = tmp.path() / "otworz";
    const fs::path log = run / "data" / "vellomar_log.txt";
    const auto ran = vm::test::ui_probe_held(
        "window", plate.string(), "ui click \"dialog/Przywróć zaznaczone\"\nidle\n", "--data " + run.string(),
        "VM_TEST_FAULT=slow-read VM_TEST_READ_GATE=" + gate.string() + " timeout 120", gate,
        [&](const std::string&) {
            return vm::test::read_all(log).find("WARN   Znaleziono autozapis po awarii: 1 rys.") != std::string::npos;
        });
    ASSERT_EQ(ran.code, 0) << ran.err;
    // Let go once the check had offered the copy: the read was running then.
    EXPECT_NE(ran.err.find("odczyt „plate.dxf” puszczony dalej"), std::string::npos) << ran.err;
    const std::vector<json>& r = ran.records;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(shown_at_start(r), json::parse(R"([{"kind":"dialog","title":"Przywracanie rysunków"}])"));
    std::vector<std::string> all;
    for (const json& t : r[2]["tabs"]) all.push_back(t["title"]);
    EXPECT_EQ(all.size(), 2u) << r[2]["tabs"];
}
