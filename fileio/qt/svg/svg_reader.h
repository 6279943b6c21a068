// The SVG reader's XML half: the fast plain-XML reader (fileio/readers/svg/
// svg_xml.h) or, for every file it declines, the toolkit's stream reader
// turns the file into the element tree that the toolkit-free SVG reader
// (fileio/readers/svg/) converts, and `install` hands `import_svg` to the
// import dispatch, which cannot call the toolkit itself.
//
//   vm::svg::install();                           // once, at start
//   auto r = vm::import_dispatch::import_any("logo.svg");
//
// The XML is read safely: no external entity or DTD is ever fetched, entity
// expansion is capped by the stream reader's limit, nesting deeper than
// MAX_NESTING is refused. A malformed file is a readers::ReaderError naming
// the line and column; nothing of it is opened.
#pragma once

#include <string>
#include <string_view>

#include "fileio/import_dispatch.h"
#include "fileio/readers/svg/svg_import.h"
#include "fileio/readers/svg/svg_parse.h"

namespace vm::svg {

// The element tree of an XML document; `path` names the file in messages.
// Plain documents go through the fast reader (svg_xml.h), the rest through
// parse_xml_stream.
SvgTree parse_xml(std::string_view bytes, const std::string& path);
// The same through the toolkit's stream reader alone (the fast reader's
// tests compare the two).
SvgTree parse_xml_stream(std::string_view bytes, const std::string& path);

Imported import_svg(const std::string& path);
Imported import_svg_bytes(std::string_view bytes, const std::string& path);

// Installs the reader for ".svg" into the import dispatch.
void install();

}  // namespace vm::svg
