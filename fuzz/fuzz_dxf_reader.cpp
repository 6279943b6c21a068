// libFuzzer target: the DXF tokenizer and reader (see docs/FUZZING.md).
#include "fuzz/dxf_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::dxf::fuzz::run_one(data, size);
}
