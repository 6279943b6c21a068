// The drawing-tool fuzz corpus (fuzz/corpus/drawtext) run through the fuzz
// target's own entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/drawtext_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

namespace {

TEST(DrawtextFuzzCorpus, EveryInputIsReadOrRefusedCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/drawtext";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GE(vm::test::run_corpus(dir, vm::draw::fuzz::run_one), 30);
}

}  // namespace
