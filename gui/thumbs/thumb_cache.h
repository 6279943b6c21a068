// The thumbnail cache on disk: per drawing or image file a record of its
// facts (JSON) and, when a picture could be made, the picture (PNG), both in
// the data folder's "miniatury", named by the file's key:
//
//   sha1("/home/ala/wspornik.dxf|1765700000123456789|17475|t2")
//     -> 3f…e1.json  {"ok":true,"version":"R2000","units":4,"objects":12,…}
//     -> 3f…e1.png   the picture, 32-bit with alpha
//
// A file that changes on disk (time or size) gets a new key and a record of
// its own. Old records stay until the folder passes MAX_CACHE_BYTES: then
// the records written longest ago go, oldest first, until it holds
// three quarters of that (checked when a process first writes a record,
// then whenever what it wrote since could have filled the folder). A record that is
// missing, unreadable, not JSON, of the wrong shape, or `ok` without a
// readable picture counts as absent and is built again.
//
// Toolkit use is limited to what runs on any thread (QImage, the hash), so
// the thumbnail workers read and write records too.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fileio/import_dispatch.h"

namespace vm::thumbs {

inline constexpr int THUMB_PX = 480;    // longer side of a picture
inline constexpr int MAX_FILE_MB = 40;  // decimal megabytes; larger files are not read
inline constexpr std::uint64_t MAX_FILE_BYTES = std::uint64_t(MAX_FILE_MB) * 1000 * 1000;
inline constexpr std::string_view CACHE_VER = "t2";  // the last part of every key
// The most the cache folder holds, in bytes (a record is some 10 to 100 kB).
inline constexpr std::uint64_t MAX_CACHE_BYTES = 256ull << 20;
// The extensions the loader accepts: every drawing the program opens and
// the raster images.
inline constexpr const auto& THUMB_EXT = import_dispatch::OPEN_EXT;

// What is known of one file: the record's JSON object, written in this key
// order. `ok` means the picture beside the record holds the picture.
struct Info {
    bool ok = false;
    std::optional<std::string> version;  // DXF release, format name or image extension
    std::optional<long long> units;      // DXF insertion-units code (4 = mm)
    std::optional<long long> objects;
    std::optional<long long> layers;
    std::optional<double> w;  // mm
    std::optional<double> h;
    std::optional<std::string> summary;
    bool empty = false;  // read, but nothing visible (written only when true)
    std::optional<std::string> error;

    nlohmann::ordered_json json() const;
    // Nothing for anything but an object whose present keys have their types.
    static std::optional<Info> from_json(const nlohmann::ordered_json& j);
    friend bool operator==(const Info&, const Info&) = default;
};

// The record's JSON text: one line, no indentation, non-ASCII as it is.
std::string record_text(const Info& info);

// A known result: the picture (null when none) and the facts.
struct Result {
    QImage image;
    Info info;
};

// Whether the loader takes the file (its lower-cased extension in THUMB_EXT).
bool supported(const QString& path);

// The cache folder, created when missing; throws std::filesystem's error
// when it cannot be (the data folder's own error included).
std::filesystem::path cache_dir();

// SHA-1 (40 lower-case hex digits) of the UTF-8 text "normalised path|
// modification time in ns|size|t2"; nothing when the file's information
// cannot be read.
std::optional<std::string> cache_key(const QString& path);
// The text hashed into the key, for the same file (nothing likewise).
std::optional<std::string> key_text(const QString& path);

// The record under the file's current key, or nothing (see above).
std::optional<Result> load_cached(const QString& path);
// The record under a key, or nothing.
std::optional<Result> load_record(const std::string& key);
// The record under `key`: the picture when it is not null, then the JSON.
// File-system errors only lose the disk copy: nothing is thrown. Keeps the
// folder within its cap (above). Any thread.
void store(const std::string& key, const Result& r);

// When the folder's files take more than `limit` bytes, removes whole
// records (the files whose names begin with the same key), those written
// longest ago first, until they take at most `keep`; answers the bytes
// left. Errors leave files where they are.
std::uint64_t prune(const std::filesystem::path& dir, std::uint64_t limit, std::uint64_t keep);

namespace testing {
// Another cap for the tests (0: MAX_CACHE_BYTES again).
void set_cap(std::uint64_t bytes);
}  // namespace testing

}  // namespace vm::thumbs
