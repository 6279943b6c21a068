// The autosave-description fuzz corpus (fuzz/corpus/autosave) run through
// the fuzz target's own entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/autosave_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

namespace {

TEST(AutosaveFuzzCorpus, EveryInputIsReadOrRefusedCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/autosave";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GE(vm::test::run_corpus(dir, vm::backup::fuzz::run_one), 10);
}

// The seeds that must be refused: a session that names a path, one that is
// not the file's own, a tree nested past the limit.
TEST(AutosaveFuzzCorpus, CraftedDescriptionsAreRefused) {
    using vm::backup::entry_of;
    const std::string stem = "20261214_120000_42_1";
    EXPECT_TRUE(entry_of(R"({"session": "20261214_120000_42"})", stem));
    EXPECT_FALSE(entry_of(R"({"session": "../../../etc/passwd"})", stem));
    EXPECT_FALSE(entry_of(R"({"session": "20261214_120000_4"})", stem));
    EXPECT_FALSE(entry_of(R"({"session": "20261214_120000_42"})", "20261214_120000_42"));
    EXPECT_FALSE(entry_of(R"({"session": 20261214})", stem));
    const std::string deep = R"({"session": "20261214_120000_42", "x": )" + std::string(100000, '[') +
                             std::string(100000, ']') + "}";
    EXPECT_FALSE(entry_of(deep, stem));
    const std::string shallow = R"({"session": "20261214_120000_42", "x": [[[1]]]})";
    EXPECT_TRUE(entry_of(shallow, stem));
}

}  // namespace
