// Runs every file of a fuzz corpus folder through a fuzz target's entry, as
// an ordinary test: each input must give 0 (read or refused cleanly).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vm::test {

// The number of files run.
inline int run_corpus(const std::filesystem::path& dir, int (*entry)(const std::uint8_t*, std::size_t)) {
    int n = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        if (!item.is_regular_file()) continue;
        SCOPED_TRACE(item.path().filename().string());
        std::ifstream in(item.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
        ++n;
    }
    return n;
}

}  // namespace vm::test
