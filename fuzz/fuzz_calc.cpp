// libFuzzer target: the expression calculator (see docs/FUZZING.md).
#include "fuzz/calc_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::calc::fuzz::run_one(data, size);
}
