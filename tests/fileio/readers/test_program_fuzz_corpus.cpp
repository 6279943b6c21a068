// The G-code and LCC fuzz corpora (fuzz/corpus/gcode, fuzz/corpus/lcc:
// seeds and every input a fuzz session found worth keeping) run through the
// fuzz targets' own entries.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/gcode_fuzz_entry.h"
#include "fuzz/lcc_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

namespace {

TEST(GcodeFuzzCorpus, EveryInputReadsOrFailsCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/gcode";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GE(vm::test::run_corpus(dir, vm::gcode::fuzz::run_one), 4);
}

TEST(LccFuzzCorpus, EveryInputReadsOrFailsCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/lcc";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GE(vm::test::run_corpus(dir, vm::lcc::fuzz::run_one), 3);
}

}  // namespace
