// libFuzzer target: the PDF reader with the PDF library (see docs/FUZZING.md).
#include "fuzz/pdf_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::pdf::fuzz::run_one(data, size);
}
