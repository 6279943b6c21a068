// libFuzzer target: the toolkit-free half of the SVG reader (see docs/FUZZING.md).
#include "fuzz/svg_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::svg::fuzz::run_one(data, size);
}
