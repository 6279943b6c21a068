// One input through the toolkit-free half of the SVG reader, as the fuzzer
// and the corpus regression test both run it. The XML itself is not read
// here (the fast XML reader has its own target, fuzz_svg_xml); everything
// after it is: the input's lines (up to seven, split at '\n') become the
// texts of a small element tree (path data, a transform, a style, a points
// list, a length, a viewBox, a text), which goes through the style sheet,
// `use` expansion, the parsers, the conversion and the drawing checks; each
// line is also fed to every small parser on its own.
//
// A ReaderError is an acceptable answer; any other exception, a crash, a
// hang, undefined behaviour or a broken invariant (checked with `require`,
// which aborts) is a bug.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/readers/import_common.h"
#include "fileio/readers/svg/svg_import.h"
#include "fileio/readers/svg/svg_parse.h"
#include "fuzz/reader_fuzz_checks.h"

namespace vm::svg::fuzz {

using readers::fuzz::check_drawing;
using readers::fuzz::require;

// An element with its texts, given to an SvgTreeBuilder by `feed`.
struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<Element> children;
    std::string text;
};

inline Element node(std::string name, std::vector<std::pair<std::string, std::string>> attrs,
                    std::vector<Element> children = {}, std::string text = {}) {
    return Element{std::move(name), std::move(attrs), std::move(children), std::move(text)};
}

inline void feed(SvgTreeBuilder& b, const Element& e) {
    b.open(e.name);
    for (const auto& [k, v] : e.attrs) b.attr(k, v);
    b.text(e.text);
    for (const Element& c : e.children) feed(b, c);
    b.close();
}

inline int run_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> f;
    std::size_t from = 0;
    while (f.size() < 7) {
        const std::size_t nl = bytes.find('\n', from);
        f.emplace_back(bytes.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }
    f.resize(7);
    for (const std::string& s : f) {
        for (const Segment& g : parse_path_data(s)) {
            if (g.kind == Segment::Cubic || g.kind == Segment::Quad || g.kind == Segment::Arc)
                require(flatten_bezier(g, 0.01).size() >= 4, "a curve flattened into fewer than four pieces");
        }
        (void)parse_transform(s);
        (void)parse_color(s);
        (void)parse_length(s);
        (void)parse_declarations(s);
        (void)parse_numbers(s);
    }
    const auto& [d, tr, style, pts, len, vb, text] = std::tie(f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    std::vector<Element> group{
        node("path", {{"d", d}, {"id", "p"}}),
        node("polygon", {{"points", pts}, {"class", "c"}}),
        node("rect", {{"x", "1"}, {"y", "1"}, {"width", len}, {"height", "3"}, {"rx", len}}),
        node("ellipse", {{"rx", len}, {"ry", "2"}, {"transform", tr}}),
        node("circle", {{"r", len}, {"transform", tr}}),
        node("text", {{"x", pts}, {"style", style}}, {node("tspan", {{"font-size", len}}, {}, text)}, text),
        node("use", {{"href", "#p"}, {"transform", tr}}),
        node("use", {{"href", "#g"}}),
    };
    const Element root = node("svg", {{"width", len}, {"height", len}, {"viewBox", vb}},
                              {node("style", {}, {}, ".c{" + style + "} path{" + style + "}"),
                               node("g", {{"transform", tr}, {"style", style}, {"id", "g"}}, std::move(group)),
                               node("use", {{"href", "#g"}, {"x", "3"}})});
    try {
        SvgTreeBuilder b;
        feed(b, root);
        const SvgTree tree = b.finish();
        const Imported r = import_svg_tree(tree.root(), "fuzz.svg");
        require(r.report.summary().starts_with("SVG: wczytano "), "a summary without its format");
        check_drawing(*r.doc);
    } catch (const readers::ReaderError& e) {
        require(*e.what() != '\0', "an empty message");
    }
    return 0;
}

}  // namespace vm::svg::fuzz
