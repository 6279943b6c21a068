// The DXF half of the parts library (core/library/): one DXF file as a part,
// and the cache of parts read from the library folder. It lives above core
// because it needs the DXF reader.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "core/library/library.h"

namespace vm::library {

// A part the reading limits of a drawing would cut: its block references
// nest too deep or unfold into too many objects. Refused whole: a part
// inserted without some of its objects would be another part.
inline constexpr std::string_view PART_TOO_COMPLEX =
    "Część jest zbyt złożona: jej bloki są zagnieżdżone zbyt głęboko albo rozwijają się w zbyt wiele obiektów "
    "(ponad 1\u00A0000\u00A0000 na jedno wstawienie bloku); nie wczytano jej.";
// What a file that gives no part is called: an empty file, a drawing
// without geometry a part can hold, a file gone since the folder was read.
inline constexpr std::string_view EMPTY_PART_MESSAGE = "Plik jest pusty albo nie zawiera obsługiwanej geometrii.";

// Every entity of the file in the document's order, still carrying the id
// it had there (dimensions keep their links), moved so that the lower left
// corner of the box lies at (0, 0). Layers and settings of the file are not
// part of the part. A file of no bytes (or only blanks) is an empty part, as
// a drawing without entities is, not a damaged DXF. Read with the limits of
// opening a drawing (the reader's budgets of block references), whole or not
// at all: a file they would cut is a UserError with PART_TOO_COMPLEX as soon
// as the first cut is met. Other errors of the DXF reader reach the caller
// unchanged.
Part load_dxf_part(const std::filesystem::path& path);

// Parts by file path, reused while the file's modification time is the
// same. Callers get clones (with the ids of their sources), never the kept
// entities themselves.
class DxfPartCache {
public:
    // The part of `path`: nothing when its modification time cannot be read
    // (the file is gone); read on a miss or a changed time. Reader errors
    // reach the caller and leave nothing cached.
    std::optional<Part> get(const std::filesystem::path& path);
    // The kept part of `path` as read at `mtime` (never handed out: callers
    // draw it or clone it); null when none is kept for that time.
    const Part* find(const std::filesystem::path& path, std::filesystem::file_time_type mtime) const;
    // Keeps a part read elsewhere (on a thread of its own) for `path` at
    // `mtime`, the modification time taken before it was read.
    void put(const std::filesystem::path& path, std::filesystem::file_time_type mtime, Part part);
    // Forgets everything (the folder changed).
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::filesystem::file_time_type mtime;
        Part part;
    };
    std::map<std::filesystem::path, Entry> entries_;
};

}  // namespace vm::library
