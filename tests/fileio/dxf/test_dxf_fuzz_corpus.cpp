// The DXF fuzz corpus (fuzz/corpus/dxf: seeds and every input a fuzz
// session found worth keeping) run through the fuzz target's own entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/dxf_fuzz_entry.h"
#include "support/paths.h"

namespace {

TEST(DxfFuzzCorpus, EveryInputReadsOrFailsCleanly) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/dxf";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(vm::dxf::fuzz::run_one(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
        ++n;
    }
    EXPECT_GT(n, 50);
}

}  // namespace
