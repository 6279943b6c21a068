// Where the tests find the sources, the build and the probe: an environment
// variable when set, else the vm_test_paths.txt that CMake writes into the
// build folder (the tests' working directory), else defaults for ./build.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace vm::test {

inline std::string path_setting(const char* env, const char* key, const char* fallback) {
    if (const char* v = std::getenv(env); v && *v) return v;
    std::ifstream f("vm_test_paths.txt");
    std::string line;
    const std::string prefix = std::string(key) + "=";
    while (std::getline(f, line))
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return fallback;
}

inline std::string source_dir() { return path_setting("VM_SOURCE_DIR", "source", ".."); }
inline std::string binary_dir() { return path_setting("VM_BINARY_DIR", "binary", "."); }
inline std::string probe() { return path_setting("VM_PROBE", "probe", "./tools/probe/vmprobe"); }

}  // namespace vm::test
