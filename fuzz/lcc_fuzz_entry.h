// One input through the LCC reader, as the fuzzer and the corpus regression
// test both run it: the bytes read as a laser program, every entity asked
// for its paths and box. A ReaderError (no program, or nothing but lines
// with broken numbers) is the expected answer to bad input; anything else
// is a bug.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fileio/readers/lcc/lcc_reader.h"
#include "fuzz/reader_fuzz_checks.h"

namespace vm::lcc::fuzz {

inline int run_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Imported r = import_lcc_bytes(bytes, "fuzz.lcc");
        readers::fuzz::require(r.report.summary().starts_with("Program cięcia lasera: wczytano "),
                               "a summary without its format");
        readers::fuzz::check_drawing(*r.doc);
        for (const auto& e : r.doc->entities)
            readers::fuzz::require(e->layer == CUT_LAYER, "an entity off the cut layer");
    } catch (const readers::ReaderError& e) {
        readers::fuzz::require(*e.what() != '\0', "an empty message");
    }
    return 0;
}

}  // namespace vm::lcc::fuzz
