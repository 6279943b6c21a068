// One input through the HPGL reader, as the fuzzer and the corpus regression
// test both run it: the bytes read as a plotter file, every entity asked for
// its paths and box, the drawing written as PLT and that file read again.
//
// A ReaderError (not HP-GL) is the expected answer to bad input; any other
// exception, a crash, a hang, undefined behaviour or a broken invariant
// (checked with `require`, which aborts) is a bug.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/reader_fuzz_checks.h"
#include "fileio/readers/hpgl/hpgl_reader.h"
#include "fileio/writers/plt/plt_writer.h"

namespace vm::hpgl::fuzz {

using readers::fuzz::check_drawing;
using readers::fuzz::require;

inline void check_plt(const std::string& bytes) {
    std::size_t line = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            require(i + 1 < bytes.size() && bytes[i + 1] == '\n', "CR without LF");
            require(line <= plt::LINE_CHARS, "a line past 78 characters");
            line = 0;
            ++i;
            continue;
        }
        require((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ',' || c == ';',
                "a character a plotter file does not hold");
        ++line;
    }
    require(bytes.ends_with(";\r\n"), "a file not ended by a command and CR LF");
}

inline int run_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Imported r = import_hpgl_bytes(bytes, "fuzz.plt");
        require(!r.report.summary().empty(), "an empty summary");
        require(r.report.summary().starts_with("HPGL: wczytano "), "a summary without its format");
        check_drawing(*r.doc);
        const plt::Written w = plt::to_hpgl(*r.doc);
        check_plt(w.bytes);
        const Imported again = import_hpgl_bytes(w.bytes, "again.plt");
        check_drawing(*again.doc);
    } catch (const readers::ReaderError& e) {
        require(*e.what() != '\0', "an empty message");
    }
    return 0;
}

}  // namespace vm::hpgl::fuzz
