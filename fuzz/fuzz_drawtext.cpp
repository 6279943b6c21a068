// libFuzzer target: the readers of the drawing tools and typed input into a
// tool of every kind (see docs/FUZZING.md).
#include "fuzz/drawtext_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::draw::fuzz::run_one(data, size);
}
