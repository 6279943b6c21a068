// Reading DXF files, text or binary, into the document model.
//
//   vm::dxf::Document doc = vm::dxf::read_file(path);
//   for (const auto& e : doc.modelspace())
//       if (auto* line = e.as<vm::dxf::LineData>()) ...
//   doc.audit.repairs   // structural errors repaired while reading
#pragma once

#include <span>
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

// A taker of the ENTITIES section's records as they are read, so that a
// caller who turns them into something else (the drawing importer) need not
// keep them all: each batch and its storage (tags, typed data, the file's
// bytes under them) are gone once handed over.
class EntityStream {
public:
    virtual ~EntityStream() = default;
    // The ENTITIES section starts: `doc` holds everything before it and
    // lives (at this address) until the read ends. False: keep every record,
    // as read_file does.
    virtual bool begin(const Document& doc) = 0;
    // Whether the record about to be built (its type and its tags after the
    // 0 tag, strings not yet decoded) may be handed over and forgotten. A
    // record that may not is kept in doc.entities, with its children and
    // every byte it needs, and the stream goes on after it.
    virtual bool streamable(std::string_view type, Tags tags) = 0;
    // Records of the section in file order, both spaces, with their children.
    virtual void take(const Document& doc, std::span<const Entity> batch) = 0;
    // A record kept (streamable said no), at its place in file order: the
    // records before it were taken. It stays in doc.entities.
    virtual void kept(const Document& doc, const Entity& e) = 0;
    // A section starts after the stream began.
    virtual void section(std::string_view name) = 0;
};

// read_file into `doc` (a new Document), handing the ENTITIES section to
// `stream` while the stream wants it. The document ends as read_file's but
// without the records the stream took (doc.entities: the kept ones); the audit counts the same repairs
// (its notes may come in another order). Files whose records could outgrow
// a limit before they are counted are read whole, without the stream.
void read_file(const std::string& path, Document& doc, EntityStream& stream, const ReadOptions& options = {});

// The same for DXF data in memory (copied into the document).
Document read_memory(std::string_view data, const ReadOptions& options = {});
void read_memory(std::string_view data, Document& doc, EntityStream& stream, const ReadOptions& options = {});

}  // namespace vm::dxf
