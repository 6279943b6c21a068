// The HPGL fuzz corpus (fuzz/corpus/hpgl: seeds and every input a fuzz
// session found worth keeping) run through the fuzz target's own entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/hpgl_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

namespace {

TEST(HpglFuzzCorpus, EveryInputReadsOrFailsCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/hpgl";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GE(vm::test::run_corpus(dir, vm::hpgl::fuzz::run_one), 7);
}

}  // namespace
