#include "fileio/qt/pdf_deflate.h"

#include <zlib.h>

namespace vm::sheets {

namespace {

thread_local int guards = 0;

}  // namespace

FastPdfDeflate::FastPdfDeflate() noexcept { ++guards; }

FastPdfDeflate::~FastPdfDeflate() { --guards; }

bool FastPdfDeflate::active() noexcept { return guards > 0; }

}  // namespace vm::sheets

// zlib's own deflateInit_ is deflateInit2_ with the window of MAX_WBITS,
// memory level 8 (its DEF_MEM_LEVEL) and the default strategy; the version
// and the stream's size go through, so zlib still checks the caller's
// header against the library.
extern "C" int deflateInit_(z_streamp strm, int level, const char* version, int stream_size) {
    if (level == Z_DEFAULT_COMPRESSION && vm::sheets::FastPdfDeflate::active()) level = Z_BEST_SPEED;
    return deflateInit2_(strm, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, stream_size);
}
