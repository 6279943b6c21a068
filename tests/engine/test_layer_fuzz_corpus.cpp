// The detail layer name fuzz corpus (fuzz/corpus/layer) run through the fuzz
// target's own entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/layer_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

namespace {

TEST(LayerFuzzCorpus, EveryNameIsReadOrRefusedCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/layer";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GE(vm::test::run_corpus(dir, vm::layout::fuzz::run_one), 12);
}

}  // namespace
