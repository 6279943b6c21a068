// Building a thumbnail result, on a thumbnail worker or any other thread:
// the drawing read by the import dispatch in background mode and drawn by a
// renderer of its own into a white picture, or the image read at thumbnail
// size, with the record written to the cache (thumb_cache.h).
//
// The records that occur:
//   1. a drawing with a picture: ok, version, units, objects, layers, w, h, summary
//   2. a drawing with nothing visible: ok false, the same facts, empty, "pusty rysunek"
//   3. an image: ok, version (its extension), units 4, objects 0, layers 0, w, h,
//      "Obraz W×H px[, D dpi] — otwiera się jako podkład"
//   4. a file above 40 000 000 bytes: "duży plik (N MB) — podgląd po otwarciu"
//   5. an image that cannot be read: "nie można odczytać obrazu: …"
//   6. a drawing that cannot be read or drawn: "nie można odczytać: …" (200 characters)
#pragma once

#include <QImage>
#include <QString>

#include <optional>
#include <string>

#include "gui/thumbs/thumb_cache.h"

namespace vm {
class Document;
}

namespace vm::thumbs {

// The image reader's allocation limit, in MiB. It stays on, so a small file
// that declares 30 000 × 30 000 pixels fails at once instead of asking for
// gigabytes; it is raised from the toolkit's 256 only so far that a colour
// scan of an A0 sheet at 300 dpi (9 934 × 14 044 pixels of 4 bytes, 532 MiB)
// still gets its picture.
inline constexpr int IMAGE_ALLOC_MIB = 560;
// Sets it, once per process. The limit is the toolkit's and process-wide:
// the loader sets it on the GUI thread before its first job.
void apply_image_limit();

inline constexpr int ERROR_CHARS = 200;  // a reader's error is cut to this many characters

// The drawing's visible entities (no underlays) on a white picture whose
// longer side is px, in proportion, centred with margins of 0.04 px; null
// when nothing is visible.
QImage render_thumb(const Document& doc, int px = THUMB_PX);

// The result of an image file (records 3 and 5); nothing is cached.
Result image_result(const QString& path);

struct Built {
    std::optional<std::string> key;  // taken before the file was read
    Result result;
};
// The whole build of one file (records 1 to 6), the record written under its
// key when the file had one. Bad files never throw.
Built build_info(const QString& path);

}  // namespace vm::thumbs
