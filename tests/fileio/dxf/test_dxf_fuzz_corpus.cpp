// The DXF fuzz corpora (fuzz/corpus/dxf and dxf_geom: seeds and every input
// a fuzz session found worth keeping) run through the fuzz targets' own
// entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/dxf_fuzz_entry.h"
#include "fuzz/dxf_geom_fuzz_entry.h"
#include "support/paths.h"

namespace {

// Runs every file of a corpus folder through an entry; the number of files.
int run_corpus(const std::filesystem::path& dir, int (*entry)(const std::uint8_t*, std::size_t)) {
    int n = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        if (!item.is_regular_file()) continue;
        SCOPED_TRACE(item.path().filename().string());
        std::ifstream in(item.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
        ++n;
    }
    return n;
}

TEST(DxfFuzzCorpus, EveryInputReadsOrFailsCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/dxf";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GT(run_corpus(dir, vm::dxf::fuzz::run_one), 50);
}

// The geometry target on the reader's corpus and on the inputs its own
// sessions kept.
TEST(DxfGeomFuzzCorpus, EveryInputExplodesOrFailsCleanly) {
    const std::filesystem::path root = vm::test::source_dir() + "/fuzz/corpus";
    ASSERT_TRUE(std::filesystem::is_directory(root / "dxf_geom")) << root;
    EXPECT_GT(run_corpus(root / "dxf", vm::dxf::fuzz::run_geom), 50);
    EXPECT_GT(run_corpus(root / "dxf_geom", vm::dxf::fuzz::run_geom), 3);
}

}  // namespace
