// libFuzzer target: detail layer names (see docs/FUZZING.md).
#include "fuzz/layer_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::layout::fuzz::run_one(data, size);
}
