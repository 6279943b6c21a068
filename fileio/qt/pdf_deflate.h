// The deflate level of the toolkit's PDF writer.
//
// Qt's PDF writer deflates every page's content, embedded font and picture
// at zlib's default level (6) and has no setting for it. A sheet of a large
// drawing is mostly path coordinates: for 100 000 entities 9.7 MB of page
// content, which zlib's default level deflates in about six times the time
// of its fastest level, for a file only 8 % smaller. That deflating was two
// thirds of writing such a sheet.
//
// The program therefore provides deflateInit_, the zlib entry through which
// the writer starts each stream (zlib.h's deflateInit macro calls it), ahead
// of zlib's own in the process. It does what zlib's does (deflateInit2_ with
// zlib's defaults for the window, memory and strategy), except that a
// stream asked for at the default level, on a thread where a
// FastPdfDeflate lives, is deflated at zlib's fastest level. Anything else
// in the process (other threads, explicit levels, no guard alive) gets
// exactly zlib's own behaviour. Every level gives a standard stream that
// any PDF reader inflates; only its size differs.
//
// The entry is defined in this header's source file, which the linker takes
// in wherever a FastPdfDeflate is made: the executable then exports it, and
// the dynamic linker binds the toolkit's call to it.
#pragma once

namespace vm::sheets {

// While one lives, the toolkit's PDF writer deflates on this thread at
// zlib's fastest level. Guards nest; the level returns when the last ends.
//
//   {
//       FastPdfDeflate fast;
//       QPainter p(&pdf_writer);   // pages deflated fast at newPage / end
//       ...
//   }
class FastPdfDeflate {
public:
    FastPdfDeflate() noexcept;
    ~FastPdfDeflate();
    FastPdfDeflate(const FastPdfDeflate&) = delete;
    FastPdfDeflate& operator=(const FastPdfDeflate&) = delete;

    // Whether a guard lives on this thread.
    static bool active() noexcept;
};

}  // namespace vm::sheets
