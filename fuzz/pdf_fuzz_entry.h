// One input through the PDF reader, as the fuzzer and the corpus regression
// test both run it. An input that starts with "%PDF" is a whole file (the
// PDF library's own parsing, repair and decompression included); any other
// input is the content stream of one page of a small file written here,
// whose resources hold a form that draws the same content again (itself
// among its names, to exercise the guard against self-drawing forms), a
// spot colour, a DeviceN colour, an indexed colour and an image, so the
// interpreter sees fuzzed operators with every kind of resource. Every read
// drawing is checked (finite geometry on its own layers) and its summary
// must name the format and end with the scale note.
//
// A readers::ReaderError (PdfError) is the expected answer to bad input;
// any other exception, a crash, a hang, undefined behaviour or a broken
// invariant (checked with `require`, which aborts) is a bug.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/num.h"
#include "fileio/readers/pdf/pdf_import.h"
#include "fuzz/reader_fuzz_checks.h"

namespace vm::pdf::fuzz {

using readers::fuzz::check_drawing;
using readers::fuzz::require;

// A whole file around one page's content (uncompressed, with its table).
inline std::string wrap_content(std::string_view content) {
    const std::string c(content);
    std::vector<std::string> objs{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources 5 0 R >>",
        "<< /Length " + num::int_text(c.size()) + " >>\nstream\n" + c + "\nendstream",
        "<< /XObject << /F 6 0 R /I 7 0 R >> /ColorSpace << /S 8 0 R /N 9 0 R /X 10 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Matrix [0.5 0 0 0.5 3 4] /Resources 5 0 R /Length " +
            num::int_text(c.size()) + " >>\nstream\n" + c + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Length 1 >>\nstream\n\x7f\nendstream",
        "[/Separation /Cut /DeviceCMYK 1 0 R]",
        "[/DeviceN [/A /B] /DeviceCMYK 1 0 R]",
        "[/Indexed /DeviceRGB 1 <FF0000 00FF00>]",
    };
    std::string s = "%PDF-1.7\n";
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < objs.size(); ++i) {
        at.push_back(s.size());
        s += num::int_text(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const std::size_t xref = s.size();
    s += "xref\n0 " + num::int_text(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : at) {
        const std::string o = num::int_text(off);
        s += std::string(10 - o.size(), '0') + o + " 00000 n \n";
    }
    s += "trailer\n<< /Size " + num::int_text(objs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         num::int_text(xref) + "\n%%EOF\n";
    return s;
}

inline int run_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string bytes = in.starts_with("%PDF") ? std::string(in) : wrap_content(in);
    try {
        const Imported r = import_pdf_bytes(bytes, "fuzz.pdf");
        const std::string s = r.report.summary();
        require(s.starts_with("PDF: wczytano "), "a summary without its format");
        require(!r.report.warnings.empty() && r.report.warnings.back() == SCALE_NOTE, "no scale note last");
        require(!r.doc->entities.empty(), "a drawing without entities returned");
        check_drawing(*r.doc);
    } catch (const readers::ReaderError& e) {
        require(*e.what() != '\0', "an empty message");
    }
    return 0;
}

}  // namespace vm::pdf::fuzz
