// A fast reader for the XML that drawing programs write: UTF-8 bytes read in
// place into an SvgTree, with no decoding into another character set and no
// allocation per element or attribute.
//
//   if (std::optional<SvgTree> t = svg::read_plain_xml(bytes)) ... t->root() ...
//   else ... the full XML reader (fileio/qt/svg/svg_reader.h) reads the file
//
// It reads only plain documents: UTF-8 (with or without its byte order
// mark), an optional XML declaration, elements, attributes, character
// data, CDATA sections, comments and processing instructions, the five
// predefined entities and character references, namespace prefixes
// declared in the document. Anything else gives nullopt and leaves the
// answer to the full reader: a document type declaration (and with it
// every entity of a file's own, internal or external), another encoding,
// a name outside ASCII, more than MAX_TAG_ATTRS attributes on one element,
// nesting deeper than MAX_NESTING, and every fault of well-formedness
// (unclosed or crossed tags, a bad reference, a repeated attribute, an
// undeclared prefix, a byte sequence that is not UTF-8 or a character XML
// does not allow, text outside the root, a second root, a cut-off end).
// So the full reader's error message and its line stay the only ones, and
// nothing is ever fetched or expanded here.
//
// For a document it reads, the tree is the full reader's: the element's
// local name, attributes in order without the namespace declarations
// (named as written, a prefix bound to the XLink namespace written
// "xlink:"), line ends made "\n", attribute values normalised (tab, line
// end and newline each one space), references replaced.
// Toolkit-free, no state between calls.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "fileio/readers/svg/svg_parse.h"

namespace vm::svg {

inline constexpr std::size_t MAX_TAG_ATTRS = 64;

std::optional<SvgTree> read_plain_xml(std::string_view bytes);

}  // namespace vm::svg
