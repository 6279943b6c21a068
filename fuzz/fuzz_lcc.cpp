// libFuzzer target: the LCC reader (see docs/FUZZING.md).
#include "fuzz/lcc_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::lcc::fuzz::run_one(data, size);
}
