// The SVG document model the SVG reader (svg_import.h) converts: an XML tree
// (made by the XML readers of svg_xml.h and fileio/qt/svg/) turned into the
// flat list of what an SVG file draws, at 96 pixels per inch, with every
// transform applied (the root's viewBox mapping and `use` references
// included), the style cascade resolved (presentation attributes, `style`
// attributes and simple `<style>` rules of type, .class and #id selectors)
// and nothing inside definitions, clipping paths, masks, patterns, markers
// or display:none.
//
//   SvgNode root = ...;                    // from the XML reader
//   SvgScene s = svg::build_scene(root);
//   for (const SvgElement& e : s.elements) ... e.path ... e.stroke ...
//
// The small parsers (lengths, transforms, path data, colours, style
// declarations) are public for their tests and the fuzz target. They never
// throw for bad text: path data is read up to its first error (as SVG
// renders it), a bad transform, colour or length counts as absent.
//
// `use` expansion is bounded: a reference to an element being expanded (a
// cycle) or nested deeper than MAX_USE_DEPTH draws nothing, and a file
// whose `use` references bring more than MAX_USE_ELEMENTS elements fails
// with TOO_MANY (a small file must not grow into a huge drawing), one that
// holds more than MAX_ELEMENTS of its own with TOO_MANY_ELEMENTS. What the
// elements bring (vertices, copies counted) is the converter's budget.
// Toolkit-free, no state between calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geom/types.h"

namespace vm::svg {

inline constexpr double PX_PER_IN = 96.0;
inline constexpr double PX_PER_MM = PX_PER_IN / 25.4;
inline constexpr int MAX_USE_DEPTH = 32;
inline constexpr std::size_t MAX_ELEMENTS = 2000000;
inline constexpr std::size_t MAX_USE_ELEMENTS = 100000;
// Segments of one path or polyline; its data ends there (as at an error in
// path data) and the element is marked `cut`. A path of a million segments
// already takes a hundred megabytes before it is drawn.
inline constexpr std::size_t MAX_PATH_SEGMENTS = 1'000'000;
// XML nesting beyond this is refused by the XML reader (deep recursion).
inline constexpr int MAX_NESTING = 512;
inline constexpr std::string_view TOO_MANY =
    "Plik SVG rozwija się w zbyt wiele elementów (odwołania „use”); nie wczytano go.";
// A file of more than MAX_ELEMENTS elements of its own: refused by the tree
// builder as the XML reader opens the element past the limit, before the
// rest of the file is read.
inline constexpr std::string_view TOO_MANY_ELEMENTS =
    "Plik SVG ma zbyt wiele elementów (ponad 2 000 000); nie wczytano go.";
// The share of a read's progress (core/services/read_progress.h) that the
// XML readers report while they scan the file; the conversion of its
// elements reports the rest.
inline constexpr double XML_SHARE = 0.5;

struct SvgAttr {
    std::string_view key, value;
};

// One XML element: name without namespace prefix, attributes as written
// (prefixed names keep their prefix, e.g. "xlink:href"), its own character
// data (not its children's) and its children in order. Every view points
// into the SvgTree that holds the element.
struct SvgNode {
    std::string_view name;
    std::span<const SvgAttr> attrs;
    std::string_view text;
    std::span<const SvgNode> children;
    const std::string_view* attr(std::string_view key) const;
};

// An element tree and the memory of all its texts, elements and
// attributes: a few large blocks instead of several small allocations per
// element (a 20 MB file has hundreds of thousands of elements, and on fresh
// memory the small ones cost page faults and the allocator's own time).
// Made by SvgTreeBuilder; moving it keeps every view valid.
class SvgTree {
public:
    SvgTree();
    ~SvgTree();
    SvgTree(SvgTree&&) noexcept;
    SvgTree& operator=(SvgTree&&) noexcept;
    // An element without a name when nothing was opened.
    const SvgNode& root() const;
    std::size_t size() const;  // elements

private:
    friend class SvgTreeBuilder;
    struct Store;
    std::unique_ptr<Store> store_;
};

// Builds a tree from the elements in document order:
//   SvgTreeBuilder b;
//   b.open("svg"); b.attr("width", "10mm");
//   b.open("text"); b.text("Ab"); b.close();
//   b.close();
//   SvgTree t = b.finish();
// Attributes belong to the element opened last and come before its
// character data and children; text goes to the innermost open element.
class SvgTreeBuilder {
public:
    SvgTreeBuilder();
    ~SvgTreeBuilder();
    SvgTreeBuilder(const SvgTreeBuilder&) = delete;
    SvgTreeBuilder& operator=(const SvgTreeBuilder&) = delete;

    // Room for a document of this many bytes as files usually are, asked
    // for in huge pages (a guess: more elements still fit).
    void expect_bytes(std::size_t bytes);
    // A ReaderError with TOO_MANY_ELEMENTS for the element past MAX_ELEMENTS.
    void open(std::string_view name);
    void attr(std::string_view key, std::string_view value);
    void text(std::string_view s);
    void close();
    // Elements open now.
    std::size_t depth() const;
    SvgTree finish();

private:
    struct Work;
    std::unique_ptr<Work> w_;
};

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Pt apply(Pt p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    Pt apply_vec(Pt v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // this ∘ o: o first, then this.
    Affine operator*(const Affine& o) const;
};
Affine translate(double x, double y);
Affine scale(double sx, double sy);

// A segment in final user coordinates (y down).
struct Segment {
    enum Kind { Move, Line, Close, Arc, Quad, Cubic } kind = Move;
    Pt start, end;
    Pt c1, c2;  // controls of a curve
    // An arc: the unit circle mapped by `frame`, angles t0 + t·sweep.
    Affine frame;
    double t0 = 0, sweep = 0;
    Pt point_at(double t) const;
    // Arc only: centre, radii (lengths of the mapped axes) and the sweep in
    // the final frame (positive for increasing angle, y down).
    Pt centre() const { return {frame.e, frame.f}; }
    double rx() const;
    double ry() const;
    double final_sweep() const;
};

// Path data in the element's own coordinates, read up to its first error.
// Under a read's Scope (core/services/read_progress.h) a long one hears a
// stop every 4 096 segments (Stopped), as parse_numbers does every 4 096
// numbers.
std::vector<Segment> parse_path_data(std::string_view d);
// Every segment mapped by `m`.
void transform_path(std::vector<Segment>& path, const Affine& m);
// A transform list; nullopt when malformed.
std::optional<Affine> parse_transform(std::string_view s);

struct Color {
    bool none = true;
    double alpha = 1.0;
    std::array<int, 3> rgb{0, 0, 0};
    std::string hex() const;  // six upper-case digits
};
// A paint: "none", #rgb, #rrggbb, rgb()/rgba() (numbers or percentages),
// the basic named colours, "transparent"; `current` for currentColor.
std::optional<Color> parse_color(std::string_view s, const Color& current = {});
// A length in user units at 96 ppi (px, mm, cm, in, pt, pc, em, ex; none =
// px); a percentage or bad text gives nullopt.
std::optional<double> parse_length(std::string_view s, double font_size = 16.0);
// "a: b; c: d" as (lower-case name, trimmed value) pairs.
std::vector<std::pair<std::string, std::string>> parse_declarations(std::string_view s);
// The number list of points / viewBox attributes (the first `max`).
std::vector<double> parse_numbers(std::string_view s, std::size_t max = SIZE_MAX);

struct SvgText {
    std::string text;
    double x = 0, y = 0;
    Affine ctm;
    double font_size = 16;
    std::string anchor;       // as given, empty when none
    std::string font_family;  // "sans-serif" when none
};

struct SvgElement {
    enum Kind { Shape, Ellipse, Text, Image, Other } kind = Other;
    std::string tag;  // element name, for skipped entries
    Color stroke, fill;
    std::vector<Segment> path;  // a shape (or an ellipse) in final coordinates
    bool cut = false;           // data left unread at MAX_PATH_SEGMENTS
    // An ellipse element: centre, radii after the transform, rotation of the
    // mapped x axis (radians, y down).
    Pt centre;
    double rx = 0, ry = 0, rotation = 0;
    SvgText text;
};

struct SvgScene {
    std::string width_text;  // the root's width attribute as written
    double height = 0;       // resolved root height in user units (px)
    std::optional<double> viewbox_height;
    std::vector<SvgElement> elements;
};

// Throws readers::ReaderError (TOO_MANY) for a `use` bomb.
SvgScene build_scene(const SvgNode& root);
// The same, handing each element to `each` in document order as it is made
// instead of keeping it (a large file is not held twice); the scene comes
// back without elements.
SvgScene build_scene(const SvgNode& root, const std::function<void(SvgElement&)>& each);

}  // namespace vm::svg
