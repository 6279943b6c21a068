// The only translation unit that holds the build's absolute paths: the test
// objects themselves stay identical (and cached) across clones.
#include "support/paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#if !defined(VM_TEST_SOURCE_DIR) || !defined(VM_TEST_BINARY_DIR) || !defined(VM_TEST_PROBE) || \
    !defined(VM_TEST_CRASHINJECT) || !defined(VM_TEST_SAVE_HELPER) || !defined(VM_TEST_PROGRAM)
#error "tests/CMakeLists.txt passes VM_TEST_SOURCE_DIR, VM_TEST_BINARY_DIR, VM_TEST_PROBE and the helper programs"
#endif

namespace vm::test {
namespace {

std::string existing(const char* what, const char* path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        std::fprintf(stderr, "test paths: %s \"%s\" does not exist; rebuild the tests with CMake\n", what, path);
        std::abort();
    }
    return path;
}

}  // namespace

std::string source_dir() { return existing("source folder", VM_TEST_SOURCE_DIR); }
std::string binary_dir() { return existing("build folder", VM_TEST_BINARY_DIR); }
std::string probe() { return existing("probe", VM_TEST_PROBE); }
std::string crash_inject() { return existing("fault-injection program", VM_TEST_CRASHINJECT); }
std::string save_helper() { return existing("save helper", VM_TEST_SAVE_HELPER); }
std::string program() { return existing("program", VM_TEST_PROGRAM); }

}  // namespace vm::test
