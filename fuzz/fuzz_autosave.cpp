// libFuzzer target: autosave descriptions as the recovery scan reads them
// (see docs/FUZZING.md).
#include "fuzz/autosave_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::backup::fuzz::run_one(data, size);
}
