// Reading DXF files, text or binary, into the document model.
//
//   vm::dxf::Document doc = vm::dxf::read_file(path);
//   for (const auto& e : doc.modelspace())
//       if (auto* line = e.as<vm::dxf::LineData>()) ...
//   doc.audit.repairs   // structural errors repaired while reading
#pragma once

#include <string>
#include <string_view>

#include "fileio/dxf/document.h"
#include "fileio/dxf/options.h"

namespace vm::dxf {

// The message of a reading (or an import) that ran out of memory.
inline constexpr char NO_MEMORY[] = "Za mało pamięci, by wczytać ten plik DXF.";

// Reads a DXF file (path in UTF-8). Text DXF in recovering mode repairs what
// it can and counts it in doc.audit; binary DXF is recognised by its
// sentinel. Throws DxfError when the file cannot be opened or read, is not
// DXF, or goes over a whole-file limit.
Document read_file(const std::string& path, const ReadOptions& options = {});

// The same for DXF data in memory (copied into the document).
Document read_memory(std::string_view data, const ReadOptions& options = {});

}  // namespace vm::dxf
