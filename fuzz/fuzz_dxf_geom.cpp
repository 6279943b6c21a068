// libFuzzer target: the geometry services of the DXF layer on read
// documents (see docs/FUZZING.md).
#include "fuzz/dxf_geom_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::dxf::fuzz::run_geom(data, size);
}
