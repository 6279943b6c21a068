// The DXF fuzz corpora (fuzz/corpus/dxf and dxf_geom: seeds and every input
// a fuzz session found worth keeping) run through the fuzz targets' own
// entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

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

// A streamed read of every input, in batches of a few tags and stopped at
// several records, gives the whole read's records and repairs, or its error.
TEST(DxfFuzzCorpus, StreamedReadAgreesWithWholeRead) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/dxf";
    int n = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(f.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (auto [batch, stop] : {std::pair<std::size_t, std::size_t>{1, 0}, {2, 1}, {5, 3}, {64, 0}})
            EXPECT_TRUE(vm::dxf::fuzz::streamed_read_agrees(bytes, batch, stop))
                << f.path().filename() << " batch " << batch << " stop " << stop;
        ++n;
    }
    EXPECT_GT(n, 50);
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
