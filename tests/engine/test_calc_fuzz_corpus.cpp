// The calculator fuzz corpus (fuzz/corpus/calc: seeds and every input a
// fuzz session found worth keeping) run through the fuzz target's own entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/calc_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

namespace {

TEST(CalcFuzzCorpus, EveryInputEvaluatesOrFailsCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/calc";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GE(vm::test::run_corpus(dir, vm::calc::fuzz::run_one), 20);
}

}  // namespace
