// Turns the bytes of a DXF file into tags: text DXF (CR LF or LF, blanks
// around codes, missing or damaged lines repaired in recovering mode) and
// binary DXF (1-byte group codes in R12, 2-byte from R13 on).
//
// The input must be followed by at least PADDING readable NUL bytes: the
// scanners rely on them instead of checking the end at every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fileio/dxf/arena.h"
#include "fileio/dxf/bigmem.h"
#include "fileio/dxf/options.h"
#include "fileio/dxf/tags.h"

namespace vm::dxf {

inline constexpr std::size_t PADDING = 64;

// "AutoCAD Binary DXF" CR LF SUB NUL.
inline constexpr std::string_view BINARY_SENTINEL{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// True when the data starts with the binary sentinel's first 18 bytes.
bool is_binary_dxf(std::string_view data);

using TagVector = std::vector<Tag, BigAllocator<Tag>>;

struct TokenizeResult {
    bool binary = false;
    std::size_t records = 0;  // 0 tags: an upper bound of the records
    bool eof_tag = false;   // the file ended with 0/EOF (anything after it is ignored)
};

// The tags of one file a batch at a time, for a reader that wants to drop
// the tags of records it is done with before the rest of the file is read.
class TagSource {
public:
    virtual ~TagSource() = default;
    // Appends tags to `out`: all that are left when `want` is unlimited,
    // else about `want` of them, ending where a record starts that does not
    // continue the one before it (never before a VERTEX, SEQEND or ATTRIB),
    // so no record and no sequence is split. False once the data is done.
    virtual bool fill(TagVector& out, std::size_t want) = 0;
    const TokenizeResult& result() const { return res_; }
    // Tags made so far.
    std::size_t count() const { return count_; }
    // The most tags the data can hold (no more than the limit of tags).
    std::size_t bound() const { return bound_; }
    // Where the next tag's bytes start.
    const char* position() const { return p_; }

protected:
    TokenizeResult res_;
    std::size_t count_ = 0;
    std::size_t bound_ = 0;
    const char* p_ = nullptr;
    bool done_ = false;
    // Whether a batch may end before this 0 tag.
    static bool record_may_start(const Tag& t);
};

// The tag source of `data`, with the same checks as tokenize.
std::unique_ptr<TagSource> tag_source(std::string_view data, const ReadOptions& opt, Audit& audit, Arena& arena);

// Appends the tags of `data` to `out`. Strings are views into `data` (binary
// chunks of binary files are turned into hexadecimal text in `arena`).
// Throws DxfError when the data is not DXF, when a whole-file limit is
// exceeded, and in strict mode at the first error.
TokenizeResult tokenize(std::string_view data, const ReadOptions& opt, Audit& audit, Arena& arena,
                        TagVector& out);

// The message of a file that is neither text nor binary DXF.
extern const char* const NOT_DXF_MESSAGE;

// How many bytes of a file `looks_like_dxf` wants.
inline constexpr std::size_t SNIFF_BYTES = 4096;

// Whether the first bytes of a file (up to SNIFF_BYTES; `whole` when they
// are all of it) can start a DXF file: the binary sentinel, or a first line
// that is a group code. A file of anything else (a picture, a file of zero
// bytes) is refused from its head, before it is read whole.
bool looks_like_dxf(std::string_view head, bool whole);

// Fails with the program's message when a file of `bytes` bytes with `tags`
// tags and `more` bytes of records would take more memory than
// limits.max_memory_bytes.
void check_memory(const Limits& limits, std::uint64_t bytes, std::uint64_t tags, std::uint64_t more = 0);

}  // namespace vm::dxf
