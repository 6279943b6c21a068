// libFuzzer target: the SVG reader's fast plain-XML reader with the
// conversion after it (see docs/FUZZING.md).
#include "fuzz/svg_xml_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vm::svg::fuzz::run_xml(data, size);
}
