// The PDF fuzz corpus (fuzz/corpus/pdf: seeds and every input a fuzz
// session found worth keeping) run through the fuzz target's own entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/pdf_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

namespace {

TEST(PdfFuzzCorpus, EveryInputReadsOrFailsCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/pdf";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GE(vm::test::run_corpus(dir, vm::pdf::fuzz::run_one), 10);
}

}  // namespace
