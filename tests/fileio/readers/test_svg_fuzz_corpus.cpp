// The SVG fuzz corpus (fuzz/corpus/svg: seeds and every input a fuzz
// session found worth keeping) run through the fuzz target's own entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/svg_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

namespace {

TEST(SvgFuzzCorpus, EveryInputReadsOrFailsCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/svg";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GE(vm::test::run_corpus(dir, vm::svg::fuzz::run_one), 5);
}

}  // namespace
