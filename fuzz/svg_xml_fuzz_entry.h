// One input through the fast plain-XML reader of the SVG reader
// (fileio/readers/svg/svg_xml.h), as the fuzzer and the corpus regression
// test both run it: the input is a whole file. A document it declines is
// an acceptable answer (the toolkit's reader takes those); a document it
// reads must give a tree of named elements that the rest of the reader
// converts into a sound drawing (or refuses with a ReaderError). A crash, a
// hang, undefined behaviour or a broken invariant (`require` aborts) is a
// bug. The corpus test in the toolkit's tests also checks that each input
// gets the toolkit reader's own answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fileio/readers/import_common.h"
#include "fileio/readers/svg/svg_import.h"
#include "fileio/readers/svg/svg_xml.h"
#include "fuzz/reader_fuzz_checks.h"

namespace vm::svg::fuzz {

// An element tree as text: each element's name, attributes, text and
// children, every string with its length before it (so no content can pass
// for structure).
inline void dump_into(const SvgNode& n, std::string& out) {
    auto put = [&out](std::string_view s) {
        out += std::to_string(s.size());
        out += ':';
        out += s;
    };
    put(n.name);
    out += '{';
    for (const SvgAttr& a : n.attrs) {
        put(a.key);
        out += '=';
        put(a.value);
        out += ' ';
    }
    out += "}[";
    put(n.text);
    out += "](";
    for (const SvgNode& c : n.children) dump_into(c, out);
    out += ')';
}

inline std::string dump(const SvgNode& n) {
    std::string out;
    dump_into(n, out);
    return out;
}

inline bool has_names(const SvgNode& n, int depth) {
    if (n.name.empty() || depth > MAX_NESTING) return false;
    for (const SvgAttr& a : n.attrs)
        if (a.key.empty()) return false;
    for (const SvgNode& c : n.children)
        if (!has_names(c, depth + 1)) return false;
    return true;
}

inline int run_xml(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<SvgTree> tree = read_plain_xml(bytes);
    if (!tree) return 0;
    readers::fuzz::require(has_names(tree->root(), 1), "an element or attribute without a name, or too deep");
    (void)dump(tree->root());
    try {
        const Imported r = import_svg_tree(tree->root(), "fuzz.svg");
        readers::fuzz::check_drawing(*r.doc);
    } catch (const readers::ReaderError& e) {
        readers::fuzz::require(*e.what() != '\0', "an empty message");
    }
    return 0;
}

}  // namespace vm::svg::fuzz
