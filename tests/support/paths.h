// Where the tests find the sources, the build and the probe. CTest passes
// them in the environment; run by hand, the defaults fit a ./build folder.
#pragma once

#include <cstdlib>
#include <string>

namespace vm::test {

inline std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback);
}

inline std::string source_dir() { return env_or("VM_SOURCE_DIR", ".."); }
inline std::string binary_dir() { return env_or("VM_BINARY_DIR", "."); }
inline std::string probe() { return env_or("VM_PROBE", "./tools/probe/vmprobe"); }

}  // namespace vm::test
