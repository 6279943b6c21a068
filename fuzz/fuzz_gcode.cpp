// libFuzzer target: the G-code reader (see docs/FUZZING.md).
#include "fuzz/gcode_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::gcode::fuzz::run_one(data, size);
}
