// One input through the G-code reader, as the fuzzer and the corpus
// regression test both run it: the bytes read as a program, every entity
// asked for its paths and box. A ReaderError (no moves) is the expected
// answer to bad input; anything else is a bug.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fileio/readers/gcode/gcode_reader.h"
#include "fuzz/reader_fuzz_checks.h"

namespace vm::gcode::fuzz {

inline int run_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Imported r = import_gcode_bytes(bytes, "fuzz.nc");
        readers::fuzz::require(r.report.summary().starts_with("Program G-code: wczytano "),
                               "a summary without its format");
        readers::fuzz::check_drawing(*r.doc);
        if (const Layer* l = r.doc->layers.find(std::string(RAPID_LAYER)))
            readers::fuzz::require(!l->visible && l->color == 8, "a travel layer shown");
    } catch (const readers::ReaderError& e) {
        readers::fuzz::require(*e.what() != '\0', "an empty message");
    }
    return 0;
}

}  // namespace vm::gcode::fuzz
