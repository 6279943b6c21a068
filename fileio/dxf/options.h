// Reading options of the DXF layer: recovery, limits, the audit of repairs
// and the layer's error type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/services/errors.h"

namespace vm::dxf {

// A DXF file that cannot be read at all (missing, not DXF, damaged beyond
// repair, over a limit). what() is the complete Polish message.
class DxfError : public UserError {
public:
    using UserError::UserError;
};

// Bounds that keep a hostile or broken file from exhausting time or memory.
// Going over a whole-file bound fails the read with a DxfError; going over a
// per-value or per-record bound cuts or skips that item as a counted repair.
struct Limits {
    std::uint64_t max_file_bytes = 2ull << 30;   // the file itself
    std::size_t max_tags = 150'000'000;          // group/value pairs in the file
    std::size_t max_records = 20'000'000;        // entities, objects, table entries, blocks
    std::size_t max_record_tags = 20'000'000;    // pairs in one record; a longer record is skipped
    std::size_t max_string_bytes = 1u << 20;     // one text value; longer ones are cut
    std::size_t max_binary_chunk = 1u << 20;     // bytes of one binary chunk; longer ones are cut
    std::size_t max_text_bytes = 16u << 20;      // the joined text of one MTEXT; cut beyond
    int max_block_nesting = 64;                  // block references inside blocks (block_nesting)
    // The file with its tags and records, estimated from their counts before
    // they are made: a file that would take more fails at once, before the
    // process grows, with a message saying so.
    std::uint64_t max_memory_bytes = 2ull << 30;
};

struct ReadOptions {
    // Repair what can be repaired and count it in the audit; off, the first
    // structural error fails the read.
    bool recover = true;
    Limits limits{};
    // Tags a streamed read (read_file with an EntityStream) makes at a time:
    // enough for the processor's caches to hold a batch with its records.
    std::size_t batch_tags = 1u << 15;
};

// What the reader repaired. `repairs` is the count the importer reports;
// `notes` describes the first of them (at most NOTES_MAX) for logs and tests.
struct Audit {
    static constexpr std::size_t NOTES_MAX = 100;
    int repairs = 0;
    std::vector<std::string> notes;

    void repair(std::string note) {
        ++repairs;
        if (notes.size() < NOTES_MAX) notes.push_back(std::move(note));
    }
};

}  // namespace vm::dxf
