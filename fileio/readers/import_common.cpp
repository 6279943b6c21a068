/*
 * Loads a file's bytes whole, makes the blank document a reader fills, and afterwards reduces the
 * layer table to what the entities use. finish_document belongs after the last entity is added,
 * because it drops layers that no entity names yet. The number helpers turn doubles into bounded
 * integers, clamping what is out of range. No state is kept between calls.
 */
#include "fileio/readers/import_common.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "core/model/colors.h"
#include "fileio/dxf/bigmem.h"
#include "fileio/open_refusal.h"
#include "fileio/readers/budget.h"

namespace vm::readers {

namespace {

// The (up to) six characters after the prefix as a hexadecimal number.
std::optional<std::int64_t> hex_of(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        int d = 0;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        // "1A" gives 1 * 16 + 10 = 26; the caller passes at most six digits, so the value stays
        // within 0xFFFFFF.
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

std::string read_file_bytes(const std::string& path) { return read_file_bytes(path, 0); }

std::string read_file_bytes(const std::string& path, std::uint64_t per_byte) {
    namespace fs = std::filesystem;
    const fs::path p(std::u8string(path.begin(), path.end()));
    const std::string shown = "„" + path + "”";
    std::error_code ec;
    const auto st = fs::status(p, ec);
    if (ec || !fs::exists(st)) throw ReaderError("Nie można otworzyć pliku " + shown + ": " + missing_reason(ec) + ".");
    if (fs::is_directory(st)) throw ReaderError("Nie można otworzyć pliku " + shown + ": to jest folder.");
    // Opening a pipe would wait for a writer for ever.
    if (!fs::is_regular_file(st)) throw ReaderError("Nie można odczytać pliku " + shown + ".");
    std::ifstream in(p, std::ios::binary);
    if (!in) throw ReaderError("Nie można otworzyć pliku " + shown + ".");
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (!in || end < 0) throw ReaderError("Nie można odczytać pliku " + shown + ".");
    in.seekg(0, std::ios::beg);
    const auto size = static_cast<std::uint64_t>(end);
    // The division keeps the product from wrapping to a small figure. With per_byte 3 a 100-byte
    // file asks for 300; with 0 the request is 0 and nothing is divided.
    check_memory(per_byte && size > UINT64_MAX / per_byte ? UINT64_MAX : size * per_byte);
    // A large file's memory in huge pages: a fault for every 4 KiB of it
    // would cost a good part of the reading.
    std::string bytes;
    // The advice must come before resize, which writes zeros and so touches the pages; resize then
    // stays within the capacity, so the buffer does not move.
    bytes.reserve(static_cast<std::size_t>(end));
    dxf::advise_huge(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<std::size_t>(end));
    if (!bytes.empty() && !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw ReaderError("Nie można odczytać pliku " + shown + ".");
    return bytes;
}

std::unique_ptr<Document> new_document(const std::string& path) {
    auto doc = std::make_unique<Document>();
    doc->file_path = path;
    doc->dxf_version.reset();
    doc->source_units = 4;
    return doc;
}

void finish_document(Document& doc) {
    std::set<std::string> used;
    for (const EntityMap::ConstRef e : std::as_const(doc).entities) used.insert(e->layer);
    std::vector<Layer> kept;
    bool has_zero = false;
    for (const Layer& l : doc.layers) {
        if (l.name == "0") has_zero = true;
        if (l.name == "0" || used.count(l.name)) kept.push_back(l);
    }
    doc.layers.clear();
    for (Layer& l : kept) {
        // Only a layer still at color 7 takes its color from its name. Bad digits, black and white
        // leave it at 7.
        if (l.color == 7 && l.name.starts_with(COLOR_LAYER_PREFIX)) {
            const std::string_view rest = std::string_view(l.name).substr(COLOR_LAYER_PREFIX.size());
            if (const auto v = hex_of(rest.substr(0, 6)); v && *v != 0x000000 && *v != 0xFFFFFF)
                l.color = colors::from_int(*v);
        }
        doc.layers.put(std::move(l));
    }
    // Layer "0" exists afterwards even in an empty drawing.
    if (!has_zero) doc.layers.put(Layer{"0"});
    doc.layers_changed();
}

long long whole_part(double v, long long lo, long long hi, long long fallback) {
    if (std::isnan(v)) return fallback;
    const double t = std::trunc(v);
    // Compared as doubles: lo and hi themselves may not be exact doubles, so
    // the bounds are taken outright rather than converted back.
    if (t <= static_cast<double>(lo)) return lo;
    // The largest long long rounds up to 2^63 as a double, so >= also keeps the cast below in
    // range.
    if (t >= static_cast<double>(hi)) return hi;
    return static_cast<long long>(t);
}

// 2.9 gives 2, -2.9 gives -2, 3e9 gives 2147483647, and NaN gives the fallback.
int whole_int(double v, int fallback) {
    return static_cast<int>(
        whole_part(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), fallback));
}

}  // namespace vm::readers
