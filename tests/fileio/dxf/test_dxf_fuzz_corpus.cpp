// The DXF fuzz corpora (fuzz/corpus/dxf and dxf_geom: seeds and every input
// a fuzz session found worth keeping) run through the fuzz targets' own
// entries.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/dxf_fuzz_entry.h"
#include "fuzz/dxf_geom_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

namespace {

using vm::test::run_corpus;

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
