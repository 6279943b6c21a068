// Undo in the real main window (`vmprobe window`) gives back the drawing's
// settings with its objects: on the example plate the detail layout's
// layers go with its undo, and a paste far away, whose automatic dimension
// scale re-attached every dimension of the plate, undone gives back the
// scale and each dimension as they were; the redo sets them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/display_driver.h"
#include "support/paths.h"
#include "support/ui_probe.h"
#include "support/xvfb.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// A copy of the example plate of the test's own (some tests save it).
fs::path plate_copy(const std::string& test) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "test_undo_settings_probe" / test;
    fs::create_directories(dir);
    const fs::path p = dir / "plate.dxf";
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", p, fs::copy_options::overwrite_existing);
    return p;
}

// The texts under `key` of a list's members (the layers' names, the tabs' titles).
std::vector<std::string> texts_of(const json& list, const char* key) {
    std::vector<std::string> out;
    for (const json& m : list) out.push_back(m[key]);
    return out;
}
std::vector<std::string> layer_names(const json& doc) { return texts_of(doc["layers"], "name"); }
std::vector<std::string> titles_of(const json& rec) { return texts_of(rec["tabs"], "title"); }

// The scales the dimensions of a document carry (those that follow the
// drawing's, not a leader's own).
std::vector<double> dim_scales(const json& doc) {
    std::vector<double> out;
    for (const json& e : doc["entities"])
        if (e["cls"] == "Dimension" && e["st"]["kfix"].is_null()) out.push_back(e["st"]["k"]);
    return out;
}

}  // namespace

TEST(UndoSettingsProbe, TheLayoutAndAFarPasteUndoneGiveBackTheDrawingTheyFound) {
    const auto r = vm::test::ui_records("window", plate_copy("layout").string(),
                                        "doc\n"            // 1
                                        "cmd WYKRYJ\n"     // 2
                                        "cmd ROZŁÓŻ\n"     // 3
                                        "doc\n"            // 4
                                        "run undo\n"       // 5
                                        "doc\n"            // 6
                                        "run redo\n"       // 7
                                        "doc\n"            // 8
                                        "run undo\n"       // 9
                                        "key A +ctrl\n"    // 10
                                        "key C +ctrl\n"    // 11
                                        "key V +ctrl\n"    // 12
                                        "cmd 2000000;0\n"  // 13
                                        "key Esc\n"        // 14
                                        "doc\n"            // 15
                                        "run undo\n"       // 16
                                        "doc\n"            // 17
                                        "run redo\n"       // 18
                                        "doc\n");          // 19
    ASSERT_EQ(r.size(), 20u);
    const json& read = r[1]["doc"];
    ASSERT_FALSE(dim_scales(read).empty()) << "the plate is dimensioned";

    // The layout made its layers; its undo takes them out, its redo puts
    // them back where they were.
    const std::vector<std::string> laid = layer_names(r[4]["doc"]);
    EXPECT_NE(std::find(laid.begin(), laid.end(), "D01 Blacha 200x120 - 1szt"), laid.end());
    EXPECT_NE(std::find(laid.begin(), laid.end(), "OPISY_DETALI"), laid.end());
    EXPECT_EQ(r[6]["doc"], read);
    EXPECT_EQ(r[8]["doc"], r[4]["doc"]);

    // The far paste: the automatic scale followed the drawing's new size and
    // every dimension with it.
    EXPECT_EQ(r[13]["undo"]["text"], "Wklej (" + std::to_string(read["entities"].size()) + ")");
    const json& pasted = r[15]["doc"];
    EXPECT_GT(pasted["dimscale"].get<double>(), read["dimscale"].get<double>() * 100);
    for (double k : dim_scales(pasted)) EXPECT_EQ(k, pasted["dimscale"].get<double>());
    // Undone: the plate as it was read, scale and dimensions included.
    EXPECT_EQ(r[17]["doc"], read);
    EXPECT_EQ(r[19]["doc"], pasted);
}

// A dimension scale or precision picked in the status bar is no undo step,
// but it is the user's: the tab is unsaved (its title starred, closing asks)
// until Ctrl+S, also when an undo brings the history back to the saved step.
TEST(UndoSettingsProbe, AScaleOrPrecisionPickedInTheStatusBarIsAnUnsavedChange) {
    const auto r = vm::test::ui_records("window", plate_copy("unsaved").string(),
                                        "ui choose status/#cb_scale 1:20\n"  // 1
                                        "answer cancel\n"                    // 2
                                        "key W +ctrl\n"                      // 3
                                        "answer Nadpisz\n"                   // 4
                                        "key S +ctrl\n"                      // 5
                                        "ui choose status/#cb_dec 0,001\n"   // 6
                                        "answer Nadpisz\n"                   // 7
                                        "key S +ctrl\n"                      // 8
                                        "key A +ctrl\n"                      // 9
                                        "key C +ctrl\n"                      // 10
                                        "key V +ctrl\n"                      // 11
                                        "cmd 2000000;0\n"                    // 12
                                        "key Esc\n"                          // 13
                                        "ui choose status/#cb_scale 1:50\n"  // 14
                                        "run undo\n"                         // 15
                                        "doc\n");                            // 16
    ASSERT_EQ(r.size(), 17u);
    EXPECT_EQ(titles_of(r[1]), std::vector<std::string>{"plate.dxf *"});
    EXPECT_EQ(r[1]["undo"]["count"], 0) << "no undo step";
    // Ctrl+W asks; Anuluj keeps the tab and the choice.
    ASSERT_EQ(r[3]["dialogs"].size(), 1u) << r[3].dump();
    EXPECT_EQ(r[3]["dialogs"][0]["title"], "Niezapisane zmiany");
    EXPECT_EQ(titles_of(r[3]), std::vector<std::string>{"plate.dxf *"});
    // Ctrl+S keeps it in the file and the tab is saved.
    EXPECT_EQ(titles_of(r[5]), std::vector<std::string>{"plate.dxf"});
    EXPECT_EQ(titles_of(r[6]), std::vector<std::string>{"plate.dxf *"}) << "the precision likewise";
    EXPECT_EQ(titles_of(r[8]), std::vector<std::string>{"plate.dxf"});
    // A far paste, a scale picked and the paste undone: the history stands
    // at its saved step again, but the pick still counts.
    EXPECT_EQ(r[15]["undo"]["index"], 0);
    EXPECT_EQ(r[15]["undo"]["clean"], true);
    EXPECT_EQ(titles_of(r[15]), std::vector<std::string>{"plate.dxf *"});
    EXPECT_EQ(r[16]["doc"]["dimscale"], 50.0) << "the pick stays";
    EXPECT_EQ(r[16]["doc"]["dimscale_auto"], false);
}

// What the user chooses while a paste waits for its place is theirs: the
// paste's undo gives back only what the paste did.
TEST(UndoSettingsProbe, APasteUndoneLeavesWhatTheUserChoseWhileItWaited) {
    const auto r = vm::test::ui_records("window", plate_copy("waited").string(),
                                        "doc\n"          // 1
                                        "key A +ctrl\n"  // 2
                                        "key C +ctrl\n"  // 3
                                        // A scale picked while the paste waits.
                                        "key V +ctrl\n"                      // 4
                                        "ui choose status/#cb_scale 1:10\n"  // 5
                                        "cmd 300;0\n"                        // 6
                                        "run undo\n"                         // 7
                                        "doc\n"                              // 8
                                        // A dimension style applied while it waits: a step of its own.
                                        "key V +ctrl\n"                              // 9
                                        "action a_dimstyle\n"                        // 10
                                        "ui choose \"dialog/Dokładność:\" 0,0001\n"  // 11
                                        "ui click dialog/OK\n"                       // 12
                                        "cmd 300;0\n"                                // 13
                                        "run undo\n"                                 // 14
                                        "doc\n"                                      // 15
                                        "run undo\n"                                 // 16
                                        "doc\n"                                      // 17
                                        // A scale picked after a paste into a new drawing
                                        // that took the plate's own scale.
                                        "ui choose status/#cb_scale 1:5\n"   // 18
                                        "action a_all\n"                     // 19
                                        "action a_clip_copy\n"               // 20
                                        "action a_new\n"                     // 21
                                        "action a_clip_paste\n"              // 22
                                        "cmd 0;0\n"                          // 23
                                        "doc\n"                              // 24
                                        "ui choose status/#cb_scale 1:10\n"  // 25
                                        "run undo\n"                         // 26
                                        "doc\n");                            // 27
    ASSERT_EQ(r.size(), 28u);
    const json& read = r[1]["doc"];
    EXPECT_EQ(read["dimscale_auto"], true);

    EXPECT_EQ(r[6]["undo"]["text"], "Wklej (" + std::to_string(read["entities"].size()) + ")");
    EXPECT_EQ(r[8]["doc"]["dimscale"], 10.0) << "the user's 1:10 stays";
    EXPECT_EQ(r[8]["doc"]["dimscale_auto"], false);
    EXPECT_EQ(r[8]["doc"]["entities"].size(), read["entities"].size());

    EXPECT_EQ(r[12]["undo"]["text"], "Styl wymiarowania");
    EXPECT_EQ(r[15]["undo"]["text"], "Styl wymiarowania") << "still applied";
    EXPECT_EQ(r[15]["doc"]["dim_style"]["decimals"], 4) << "and what it set with it";
    EXPECT_EQ(r[17]["doc"]["dim_style"]["decimals"], read["dim_style"]["decimals"]) << "its own undo gives it back";

    // The scale and its flag are one setting: a scale picked by hand is
    // never left marked automatic.
    EXPECT_EQ(r[24]["doc"]["dimscale"], 5.0);
    EXPECT_EQ(r[24]["doc"]["dimscale_auto"], false);
    EXPECT_EQ(r[27]["undo"]["index"], 0);
    EXPECT_EQ(r[27]["doc"]["entities"].size(), 0u);
    EXPECT_EQ(r[27]["doc"]["dimscale"], 10.0);
    EXPECT_EQ(r[27]["doc"]["dimscale_auto"], false);
}

// The same on a real display with a real pointer and keys (xdotool): the
// plate copied and pasted with Ctrl+A, Ctrl+C and Ctrl+V, 1:10 chosen in the
// status bar's list while the paste waits, the paste placed by a click on
// the drawing and undone with Ctrl+Z: the drawing keeps the user's 1:10,
// picked by hand, and is unsaved.
TEST(UndoSettingsOnADisplay, AScaleChosenWhileAPasteWaitsStaysWhenThePasteIsUndone) {
    VM_REQUIRE_XVFB();
    vm::test::Driven d;
    std::string error;
    ASSERT_TRUE(d.start({"window", plate_copy("display").string(), "--size", "1366x768"},
                        "dump window\nhold " + d.gate("cofnieto") + "\ndoc\n", &error))
        << error;
    const auto before = d.record(1);
    ASSERT_TRUE(before) << d.err();
    const json& dump = (*before)["dump"];
    const json combo = vm::test::dump_control(dump, "name", "cb_scale");
    ASSERT_FALSE(combo.is_null()) << dump.dump();
    EXPECT_EQ(combo["text"], "1:2");
    json canvas;
    for (const json& c : dump["controls"])
        if (c.value("kind", "") == "canvas") canvas = c;
    ASSERT_FALSE(canvas.is_null());
    const auto middle = [&](const json& c, int* x, int* y) {
        *x = dump["screen"][0].get<int>() + c["geom"][0].get<int>() + c["geom"][2].get<int>() / 2;
        *y = dump["screen"][1].get<int>() + c["geom"][1].get<int>() + c["geom"][3].get<int>() / 2;
    };
    int cx = 0, cy = 0, dx = 0, dy = 0;
    middle(combo, &cx, &cy);
    middle(canvas, &dx, &dy);

    ASSERT_FALSE(d.focus_window().empty()) << "the window on the screen";
    for (const char* k : {"ctrl+a", "ctrl+c", "ctrl+v"}) d.xdotool(std::string("key --delay 100 ") + k);
    // The list opens at 1:2; two entries down is 1:10.
    d.xdotool("mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
    d.xdotool("sleep 0.5 key --delay 100 Down Down Return");
    d.xdotool("sleep 0.3 mousemove " + std::to_string(dx) + " " + std::to_string(dy) + " click 1");
    d.xdotool("sleep 0.3 key ctrl+z");
    d.go_on("cofnieto");
    const auto after = d.record(3);
    ASSERT_TRUE(after) << d.err();
    EXPECT_EQ((*after)["undo"]["count"], 1) << "the paste was placed";
    EXPECT_EQ((*after)["undo"]["index"], 0) << "and undone";
    EXPECT_EQ((*after)["doc"]["entities"].size(), 12u);
    EXPECT_EQ((*after)["doc"]["dimscale"], 10.0);
    EXPECT_EQ((*after)["doc"]["dimscale_auto"], false);
    EXPECT_EQ(titles_of(*after), std::vector<std::string>{"plate.dxf *"});
    EXPECT_EQ(d.process().wait_for(std::chrono::seconds(30)), std::optional<int>(0)) << d.err();
}
