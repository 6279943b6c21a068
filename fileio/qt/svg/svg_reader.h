// The SVG reader's XML half: the toolkit's stream reader turns the file into
// the element tree that the toolkit-free SVG reader (fileio/readers/svg/)
// converts, and `install` hands `import_svg` to the import dispatch, which
// cannot call the toolkit itself.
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
SvgTree parse_xml(std::string_view bytes, const std::string& path);

Imported import_svg(const std::string& path);
Imported import_svg_bytes(std::string_view bytes, const std::string& path);

// Installs the reader for ".svg" into the import dispatch.
void install();

}  // namespace vm::svg
