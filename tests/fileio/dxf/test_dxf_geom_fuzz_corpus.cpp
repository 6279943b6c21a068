// The geometry fuzz target's entry (fuzz/dxf_geom_fuzz_entry.h) on the
// reader's corpus and on the inputs the geometry sessions kept
// (fuzz/corpus/dxf_geom).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/dxf_geom_fuzz_entry.h"
#include "support/paths.h"

namespace {

// Returns how many inputs ran, so the caller can tell a passing corpus from an empty one.
int run_dir(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Subdirectories are neither entered nor counted.
        if (!entry.is_regular_file()) continue;
        // Names the input in any failure reported below.
        SCOPED_TRACE(entry.path().filename().string());
        // Binary mode keeps the bytes as stored, without line-end translation.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(vm::dxf::fuzz::run_geom(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
        ++n;
    }
    return n;
}

TEST(DxfGeomFuzzCorpus, EveryInputExplodesOrFailsCleanly) {
    const std::filesystem::path root = vm::test::source_dir() + "/fuzz/corpus";
    ASSERT_TRUE(std::filesystem::is_directory(root / "dxf_geom")) << root;
    // The lower bounds fail the test if the corpus is not where it is expected.
    EXPECT_GT(run_dir(root / "dxf"), 50);
    EXPECT_GT(run_dir(root / "dxf_geom"), 3);
}

}  // namespace
