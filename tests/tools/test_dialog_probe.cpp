// The dialog driver end to end through `vmprobe dialog`: a registered dialog
// opened on its own and driven by the shared grammar, one JSON record per
// step (`open`, `result`, `title`, `boxes`, `calls`, `results`, then what
// the step asked for). The `controls` dialog holds every kind of control the
// drivers act on; `error` is the program's error dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Finds the entry of a record's "fields" array whose "name" equals the given one; the first match
// wins and a missing one gives nullptr. The pointer leads into rec itself, so the record must
// outlive it.
const json* field(const json& rec, const std::string& name) {
    // Entries without a "name" read as "" here, so they are passed over rather than throwing. A
    // control that has just a "key", such as the material combo, has to be looked up by that key
    // instead.
    for (const json& f : rec["fields"])
        if (f.value("name", "") == name) return &f;
    return nullptr;
}

}  // namespace

// One script exercises the ways to point at a control: own text, row label, placeholder, tooltip,
// [n] among equal texts, #n within a row, @key and #name. The closing `state` then shows which
// control each step really changed.
TEST(DialogProbe, SelectorsResolveInTheirOrder) {
    // "Kolor" is a button's own text and also a form row's label ("Kolor:"):
    // own text wins; "Kolor:" (and any text with the colon dropped when no
    // control owns it) names the row's field. "szukaj" is a field's
    // placeholder and a tool button's tooltip: the placeholder wins.
    const auto r = vm::test::ui_records("dialog", "controls none",
                                        "ui click Kolor\n"
                                        "ui choose Kolor: zielony\n"
                                        "ui set szukaj abc\n"
                                        "ui click \"Dodaj wiersz\"\n"
                                        "ui check Opcja[2] on\n"
                                        "ui set Rozmiar#2 7\n"
                                        "ui set \"Wysokość [mm]\" 12,5\n"
                                        "ui choose @material #3\n"
                                        "ui set #name \" a\\\"b \"\n"
                                        "state\n");
    // Record 0 is the opened dialog and record n belongs to script line n, so ten steps give
    // eleven records. A selector that matches nothing ends the run early, which makes this count
    // the check for the "Wysokość [mm]" step, whose value is not read below.
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[1]["boxes"][0]["kind"], "color");  // the button, not the combo
    // No `answer` step came before the click, so the colour chooser ends without a choice and the
    // dialog reports null.
    EXPECT_EQ(r[1]["calls"], json::parse(R"([["color",null]])"));
    EXPECT_EQ(r[4]["calls"], json::parse(R"([["add"]])"));  // by its tooltip
    // Record 10 is the final `state`; the reference stays good because r lives to the end of the
    // test.
    const json& s = r[10];
    EXPECT_EQ((*field(s, "colour"))["current"], "zielony");
    EXPECT_EQ((*field(s, "colour"))["label"], "Kolor:");
    EXPECT_EQ((*field(s, "search"))["text"], "abc");
    EXPECT_EQ((*field(s, "find"))["tip"], "szukaj");
    // "Opcja[2]" counts from one among controls sharing that text: opt1 must stay unticked while
    // opt2 changes.
    EXPECT_EQ((*field(s, "opt1"))["checked"], false);
    EXPECT_EQ((*field(s, "opt2"))["checked"], true);
    // "Rozmiar#2" means the second field in the row labelled "Rozmiar:", so the 7 lands in size_h
    // and size_w keeps its 0.
    EXPECT_EQ((*field(s, "size_w"))["value"], 0);
    EXPECT_EQ((*field(s, "size_h"))["value"], 7);
    EXPECT_EQ((*field(s, "size_h"))["label"], "Rozmiar:");
    // Two layers of escaping are undone here: the C++ literal gives the script \" inside a quoted
    // word, and the script reader turns that into a plain quote. The quoting also keeps the spaces
    // at both ends.
    EXPECT_EQ((*field(s, "name"))["text"], " a\"b ");
    // The combo is found by "key", as the @material selector does. The flag is needed because the
    // checks sit inside the loop: without it, a dump lacking that key would pass with nothing
    // compared.
    bool material = false;
    for (const json& f : s["fields"])
        if (f.value("key", "") == "material") {
            material = true;
            EXPECT_EQ(f["current"], "Miedź");
            EXPECT_EQ(f["label"], "Materiał:");
        }
    EXPECT_TRUE(material);
}

// A long script walks through the step kinds; the numbers beside the lines are the indices into r
// used below. Adding or removing a step shifts the later ones, so both the numbers and the checks
// must move with it.
TEST(DialogProbe, EveryStepKindActsAsAUserWould) {
    const fs::path png = fs::path(vm::test::binary_dir()) / "test_output" / "dialog_probe_controls.png";
    // The folder is made before the probe runs, so that the `png` step has somewhere to write. An
    // existing folder is no error.
    fs::create_directories(png.parent_path());
    const auto r = vm::test::ui_records("dialog", "controls none",
                                        "ui click table[2,1]\n"                 // 1
                                        "ui item list drugi double\n"           // 2
                                        "ui item list - right\n"                // 3
                                        "ui click pomoc\n"                      // 4: a link
                                        "answer yes\n"                          // 5
                                        "ui click Zapytaj\n"                    // 6
                                        "ui click Zapytaj\n"                    // 7: unanswered
                                        "answer ok \"nowa nazwa\"\n"            // 8
                                        "ui click Nazwa…\n"                     // 9
                                        "answer cancel\n"                       // 10
                                        "ui click Nazwa…\n"                     // 11
                                        "answer ok #aabbcc\n"                   // 12
                                        "ui click Kolor\n"                      // 13
                                        "ui click Okno\n"                       // 14: a modal dialog
                                        "ui set dialog/#inner_text wewnątrz\n"  // 15: inside it
                                        "ui click dialog/OK\n"                  // 16
                                        "ui click Menu\n"                       // 17: a menu runs its loop
                                        "ui choose menu Dwa\n"                  // 18
                                        "ui focus #search\n"                    // 19
                                        "type abc\n"                            // 20
                                        "key Backspace\n"                       // 21
                                        "dump list\n"                           // 22
                                        "window 640 700\n"                      // 23
                                        "idle\n"                                // 24
                                        "wait 20\n"                             // 25
                                        "png " +
                                            png.string() +
                                            "\n"               // 26
                                            "ui click OK\n");  // 27
    ASSERT_EQ(r.size(), 28u);
    EXPECT_EQ(r[0]["open"], true);
    EXPECT_EQ(r[0]["result"], nullptr);
    EXPECT_EQ(r[0]["title"], "Kontrolki");
    EXPECT_EQ(r[0]["results"], nullptr);
    EXPECT_EQ(r[1]["calls"], json::parse(R"([["cell",2,1]])"));
    EXPECT_EQ(r[2]["calls"], json::parse(R"([["double","drugi"]])"));
    EXPECT_EQ(r[3]["calls"], json::parse(R"([["context",null]])"));
    EXPECT_EQ(r[4]["calls"], json::parse(R"([["desktop","open_url","https://example.org/pomoc"]])"));
    // `answer` opens nothing by itself; it is kept for the next box. Here that is the question
    // raised by step 6.
    EXPECT_EQ(r[5]["boxes"], json::array());
    const json yes = r[6]["boxes"][0];
    EXPECT_EQ(yes["title"], "Pytanie");
    EXPECT_EQ(yes["text"], "Kontynuować?");
    EXPECT_EQ(yes["buttons"], json::parse(R"(["Tak","Nie"])"));
    EXPECT_EQ(yes["answer"], "yes");
    EXPECT_EQ(r[6]["calls"], json::parse(R"([["question","yes"]])"));
    // The answer was used up by step 6, so the same question now finds none waiting. The driver
    // escapes it, which the record shows as the button "Nie" with "escaped" true, and the dialog
    // receives "no".
    EXPECT_EQ(r[7]["boxes"][0]["answer"], "Nie");
    EXPECT_EQ(r[7]["boxes"][0]["escaped"], true);
    EXPECT_EQ(r[7]["calls"], json::parse(R"([["question","no"]])"));
    EXPECT_EQ(r[9]["boxes"][0]["kind"], "text");
    EXPECT_EQ(r[9]["boxes"][0]["informative"], "bez nazwy");
    EXPECT_EQ(r[9]["calls"], json::parse(R"([["text","nowa nazwa"]])"));
    EXPECT_EQ(r[11]["calls"], json::parse(R"([["text",null]])"));
    // A scripted `answer cancel` also hands the dialog null, but it counts as an answer. "escaped"
    // is what tells a deliberate cancel from a box nobody answered.
    EXPECT_EQ(r[11]["boxes"][0]["escaped"], false);
    // The colour went in as #aabbcc and comes back in upper case, so the comparison has to use
    // that form.
    EXPECT_EQ(r[13]["calls"], json::parse(R"([["color","#AABBCC"]])"));
    // The script went on inside the inner dialog; its result came back when it closed.
    EXPECT_EQ(r[14]["calls"], json::array());
    EXPECT_EQ(r[16]["calls"], json::parse(R"([["inner","accepted","wewnątrz"]])"));
    // Step 17 merely opens the menu and leaves it running; the call appears with step 18, once an
    // entry has been picked.
    EXPECT_EQ(r[18]["calls"], json::parse(R"([["menu","Dwa"]])"));
    const json list = r[22]["dump"]["controls"][0];
    EXPECT_EQ(list["kind"], "list");
    // The hidden third row is left out; the tick, bold and tooltip are there.
    EXPECT_EQ(list["items"],
              json::parse(R"([{"text":"pierwszy","tick":true},{"text":"drugi","bold":true,"tip":"drugi wiersz"}])"));
    // The double click of step 2 made this row current. The right click of step 3 aimed at no
    // item, hence its null context, and did not move the selection.
    EXPECT_EQ(list["current"], "drugi");
    EXPECT_EQ(r[26]["png"], png.string());
    EXPECT_TRUE(fs::exists(png));
    // OK closes the dialog, yet its record still carries the results. No step touched the
    // material, so this is the value the dialog started with.
    EXPECT_EQ(r[27]["open"], false);
    EXPECT_EQ(r[27]["result"], "accepted");
    EXPECT_EQ(r[27]["results"]["material"], "Stal");
    // The first dialog is closed by now, so a second run starts afresh. It looks at the keyboard
    // steps through `state`, and adds the mouse steps on the zone and typing aimed at a named
    // control.
    const auto more = vm::test::ui_records("dialog", "controls none",
                                           "ui focus #search\n"
                                           "type abc\n"
                                           "key Backspace\n"
                                           "state #search\n"
                                           "ui hover #zone\n"
                                           "ui leave #zone\n"
                                           "ui dclick #zone\n"
                                           "ui type #name \"x y\"\n"
                                           "ui type #name z\n"
                                           "ui key #name Home\n"
                                           "ui type #name >\n"
                                           "state #name\n");
    EXPECT_EQ(more[4]["fields"][0]["text"], "ab");
    EXPECT_EQ(more[4]["fields"][0]["focus"], true);
    EXPECT_EQ(more[5]["calls"], json::parse(R"([["enter"]])"));
    EXPECT_EQ(more[6]["calls"], json::parse(R"([["leave"]])"));
    // Searching the dumped text lets other calls stand beside the double click, whereas the hover
    // and leave checks above demand exactly one call.
    EXPECT_NE(more[7]["calls"].dump().find("dclick"), std::string::npos) << more[7]["calls"];
    // Typing goes on at the cursor; Home moves it.
    EXPECT_EQ(more[12]["fields"][0]["text"], ">x yz");
}

// The data folder is a temporary one handed over through the environment, so the run does not
// touch the user's own data and the address opened for the log can be predicted.
TEST(DialogProbe, TheErrorDialogCopiesHandsOverTheLogAndReopens) {
    vm::test::TempFolder tmp;
    const std::string env = "OSTRV_DATA=" + tmp.path().string();
    const auto r = vm::test::ui_records("dialog", "error none",
                                        "ui click \"Kopiuj opis\"\n"
                                        "clipboard\n"
                                        "ui click \"Pokaż plik logu\"\n"
                                        "ui click \"Pracuj dalej\"\n"
                                        "reopen\n"
                                        "close\n",
                                        "--message \"coś nie tak\" --more 2", env);
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0]["title"], "Vellomar — wystąpił błąd");
    EXPECT_EQ(r[0]["results"], json::parse(R"({"more":2})"));
    // The size is asserted first because the next line indexes into the call. Only the call's kind
    // is compared; the copied text is checked through the `clipboard` step.
    ASSERT_EQ(r[1]["calls"].size(), 1u);
    EXPECT_EQ(r[1]["calls"][0][0], "clipboard");
    const std::string copied = r[2]["clipboard"];
    EXPECT_NE(copied.find("Vellomar"), std::string::npos) << copied;
    // The address is the data folder itself, not a file within it. It is put together at run time
    // because the temporary path differs between runs.
    EXPECT_EQ(r[3]["calls"], json::parse("[[\"desktop\",\"open_url\",\"file://" + tmp.path().string() + "\"]]"));
    EXPECT_EQ(r[4]["open"], false);
    EXPECT_EQ(r[4]["result"], "accepted");
    // Reopening clears the earlier "accepted" back to null, so the "rejected" after `close`
    // belongs to the second showing.
    EXPECT_EQ(r[5]["open"], true);
    EXPECT_EQ(r[5]["result"], nullptr);
    EXPECT_EQ(r[6]["result"], "rejected");
}

// Exit code 1 stands for a command or script that cannot be understood, 2 for a step that failed
// while running. The message gives the script line in both script cases, counted from one.
TEST(DialogProbe, UsageErrorsNameTheirLineAndAMissingTargetEndsTheRun) {
    const auto usage = vm::test::ui_probe("dialog", "controls none", "state\ncmd abc\n");
    EXPECT_EQ(usage.code, 1);
    EXPECT_TRUE(usage.records.empty());
    EXPECT_NE(usage.err.find("script line 2: unknown step: cmd"), std::string::npos) << usage.err;
    const auto missing = vm::test::ui_probe("dialog", "controls none", "state\nui click Nieistniejący\n");
    EXPECT_EQ(missing.code, 2);
    // Here the script itself is well formed, so the opening record and the one for `state` are
    // written before the failing click ends the run.
    EXPECT_EQ(missing.records.size(), 2u);
    EXPECT_NE(missing.err.find("script line 2: nothing matches \"Nieistniejący\" in dialog"), std::string::npos)
        << missing.err;
    // The control exists and just the entry is missing, which is still a failure of the running
    // step and so gives 2.
    const auto entry = vm::test::ui_probe("dialog", "controls none", "ui choose @material Złoto\n");
    EXPECT_EQ(entry.code, 2);
    EXPECT_NE(entry.err.find("script line 1: no entry \"Złoto\""), std::string::npos) << entry.err;
    const auto unknown = vm::test::ui_probe("dialog", "nieznany none", "");
    EXPECT_EQ(unknown.code, 1);
    const auto help = vm::test::run(vm::test::probe() + " help");
    EXPECT_NE(help.out.find("error [--message T] [--more N]"), std::string::npos) << help.out;
}
