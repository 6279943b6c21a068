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

#include "support/paths.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

fs::path plate_copy() {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "test_undo_settings_probe";
    fs::create_directories(dir);
    const fs::path p = dir / "plate.dxf";
    fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", p, fs::copy_options::overwrite_existing);
    return p;
}

std::vector<std::string> layer_names(const json& doc) {
    std::vector<std::string> out;
    for (const json& l : doc["layers"]) out.push_back(l["name"]);
    return out;
}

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
    const auto r = vm::test::ui_records("window", plate_copy().string(),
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
