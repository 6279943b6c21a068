// libFuzzer target: the clipboard reader and a paste into a fresh drawing
// (see docs/FUZZING.md).
#include "fuzz/clip_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::clip::fuzz::run_paste(data, size);
}
