// libFuzzer target: the HPGL reader and the PLT writer (see docs/FUZZING.md).
#include "fuzz/hpgl_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::hpgl::fuzz::run_one(data, size);
}
