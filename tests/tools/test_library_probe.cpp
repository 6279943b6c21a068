// vmprobe library: the keys and order of its answers, a refused family's
// message beside its part, the insertion modes, the scan of a folder, a DXF
// file as a part, and its usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/data_folder.h"
#include "support/probe_json.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// The keys of the probe's answer in the order printed.
std::vector<std::string> keys_of(const std::string& args) {
    const auto j = nlohmann::ordered_json::parse(test::run(test::probe() + " " + args).out, nullptr, false);
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(LibraryProbe, PartWithItsMessageModeAndBox) {
    const auto ok = test::probe_json("library part washer");
    EXPECT_EQ(keys_of("library part washer"), (std::vector<std::string>{"key", "message", "entities", "bbox"}));
    EXPECT_TRUE(ok["message"].is_null());
    ASSERT_EQ(ok["entities"].size(), 2u);
    EXPECT_EQ(ok["entities"][0]["cls"], "Circle");
    EXPECT_EQ(ok["entities"][0]["id"], -1);
    EXPECT_EQ(ok["bbox"], nlohmann::json::parse("[-15.0, -15.0, 15.0, 15.0]"));

    const auto bad = test::probe_json("library part slot --values '{\"L\": 5}'");
    EXPECT_EQ(bad["message"], "Długość fasolki musi być ≥ szerokości.");
    EXPECT_EQ(bad["entities"][0]["cls"], "Circle") << "the part is still built";

    const auto moved = test::probe_json("library part rect_hole --mode 'lewy dolny'");
    EXPECT_EQ(moved["bbox"], nlohmann::json::parse("[0.0, 0.0, 40.0, 20.0]"));
    const auto bolt = test::probe_json("library part bolt_side --values '{\"M\": \"M8\", \"L\": 30}'");
    EXPECT_EQ(bolt["entities"].size(), 7u);
    EXPECT_DOUBLE_EQ(bolt["bbox"][1].get<double>(), -30.0);
}

TEST(LibraryProbe, ScanAndDxfPart) {
    const test::TempFolder tmp;
    fs::create_directories(tmp.path() / "Kotwy");
    std::ofstream(tmp.path() / "Kotwy" / "a.dxf") << "x";
    const auto scan = test::probe_json("library scan '" + tmp.path().string() + "'");
    ASSERT_EQ(scan.size(), 1u);
    EXPECT_EQ(scan[0]["category"], "Kotwy");
    EXPECT_EQ(scan[0]["files"][0], (tmp.path() / "Kotwy" / "a.dxf").string());
    const test::Ran r =
        test::run(test::probe() + " library dxf '" + (tmp.path() / "Kotwy" / "a.dxf").string() + "' 2>&1");
    EXPECT_EQ(r.code, 2) << "a reader error: " << r.out;
    EXPECT_EQ(test::run(test::probe() + " library part nie_ma 2>&1").code, 1);
    EXPECT_EQ(test::run(test::probe() + " library 2>&1").code, 1);
}

}  // namespace
}  // namespace vm
