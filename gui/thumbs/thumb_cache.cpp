#include "gui/thumbs/thumb_cache.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/geom/num.h"
#include "core/services/backup.h"
#include "core/services/json_in.h"
#include "core/services/path_utf8.h"
#include "core/services/recent.h"

namespace vm::thumbs {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// A record is a few hundred bytes; anything far larger is not one of ours.
constexpr std::uintmax_t MAX_RECORD_BYTES = 1u << 20;

fs::path file_path(const QString& path) { return path_utf8::fs_path(path.toStdString()); }

std::optional<std::string> text_of(const Json& j, const char* key, bool& bad) {
    const auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (!it->is_string()) {
        bad = true;
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::optional<long long> int_of(const Json& j, const char* key, bool& bad) {
    const auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<long long>();
    bad = true;
    return std::nullopt;
}

std::optional<double> number_of(const Json& j, const char* key, bool& bad) {
    const auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    bad = true;
    return std::nullopt;
}

std::optional<std::string> read_small(const fs::path& p) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(p, ec);
    if (ec || size > MAX_RECORD_BYTES) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

// The picture as a PNG of 8-bit RGBA rows without filters, deflated at
// level 3: written several times faster than the toolkit's writer (which
// tries every filter on every row and deflates harder) and read about twice
// as fast, for files of about the same size on the mostly white pictures
// of drawings. Any PNG reader reads it.
QByteArray png_bytes(const QImage& image) {
    static const std::array<quint32, 256> crc_table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    const auto chunk = [](QByteArray& out, const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type, 4) + data;
        quint32 crc = 0xFFFFFFFFu;
        for (const char ch : body) crc = crc_table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
        char be[4];
        qToBigEndian(quint32(data.size()), be);
        out.append(be, 4);
        out.append(body);
        qToBigEndian(crc ^ 0xFFFFFFFFu, be);
        out.append(be, 4);
    };
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const qsizetype row = qsizetype(rgba.width()) * 4;
    QByteArray raw;
    raw.reserve((row + 1) * rgba.height());
    for (int y = 0; y < rgba.height(); ++y) {
        raw.append('\0');  // filter: none
        raw.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), row);
    }
    QByteArray header(13, '\0');
    qToBigEndian(quint32(rgba.width()), header.data());
    qToBigEndian(quint32(rgba.height()), header.data() + 4);
    header[8] = 8;  // bits per sample
    header[9] = 6;  // red, green, blue, alpha
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", qCompress(raw, 3).mid(4));  // the zlib stream without its length
    chunk(out, "IEND", {});
    return out;
}

// Replaced through a fixed "<name>.tmp" beside it: a record is small, and the
// folder may hold many thousands of files that the "~" name's search for
// stale temporary files would walk on every write.
void write_file(const fs::path& dir, const std::string& name, std::string_view bytes) {
    backup::SaveOptions o;
    o.temp = dir / (name + ".tmp");
    o.durable = false;  // a lost or damaged record is only built again
    backup::safe_write(dir / name, bytes, o);
}

// What this process knows of the folder's size: its bytes when it was last
// looked at, plus what was written since. Shared by the worker threads.
struct Tally {
    std::mutex m;
    fs::path dir;  // the folder last looked at
    std::uint64_t bytes = 0;
    std::uint64_t cap = 0;  // 0: MAX_CACHE_BYTES
};

Tally& tally() {
    static Tally t;
    return t;
}

void count_written(const fs::path& dir, std::uint64_t written) {
    Tally& t = tally();
    const std::lock_guard<std::mutex> lock(t.m);
    const std::uint64_t cap = t.cap ? t.cap : MAX_CACHE_BYTES;
    if (t.dir == dir) {
        t.bytes += written;
        if (t.bytes <= cap) return;
    }
    // The first record of this process, or the folder may be full: look.
    t.dir = dir;
    t.bytes = prune(dir, cap, cap / 4 * 3);
}

}  // namespace

namespace testing {
void set_cap(std::uint64_t bytes) {
    Tally& t = tally();
    const std::lock_guard<std::mutex> lock(t.m);
    t.cap = bytes;
    t.dir.clear();
}
}  // namespace testing

std::uint64_t prune(const fs::path& dir, std::uint64_t limit, std::uint64_t keep) {
    struct Record {
        // The clock's zero is no "long ago": libstdc++'s file clock counts
        // from 2174, so a zero start would outlast every real time.
        fs::file_time_type time = fs::file_time_type::min();
        std::uint64_t bytes = 0;
        std::vector<fs::path> files;
    };
    std::map<std::string, Record> records;
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        const std::uintmax_t size = it->file_size(fe);
        if (fe) continue;
        const fs::file_time_type time = it->last_write_time(fe);
        if (fe) continue;
        const std::string name = path_utf8::utf8_path(it->path().filename());
        Record& r = records[name.substr(0, name.find('.'))];
        r.time = std::max(r.time, time);
        r.bytes += size;
        r.files.push_back(it->path());
        total += size;
    }
    if (total <= limit) return total;
    std::vector<const Record*> oldest;
    for (const auto& [key, r] : records) oldest.push_back(&r);
    std::sort(oldest.begin(), oldest.end(), [](const Record* a, const Record* b) { return a->time < b->time; });
    // A record written in the last minute stays: it is the one being
    // written now, by this process or another.
    const fs::file_time_type recent = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const Record* r : oldest) {
        if (total <= keep) break;
        if (r->time >= recent) continue;
        bool gone = true;
        for (const fs::path& f : r->files) {
            std::error_code re;
            gone = fs::remove(f, re) && gone;
        }
        if (gone) total -= r->bytes;
    }
    return total;
}

Json Info::json() const {
    Json j = Json::object();
    j["ok"] = ok;
    if (version) j["version"] = *version;
    if (units) j["units"] = *units;
    if (objects) j["objects"] = *objects;
    if (layers) j["layers"] = *layers;
    if (w) j["w"] = *w;
    if (h) j["h"] = *h;
    if (summary) j["summary"] = *summary;
    if (empty) j["empty"] = true;
    if (error) j["error"] = *error;
    return j;
}

std::optional<Info> Info::from_json(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto ok = j.find("ok");
    if (ok == j.end() || !ok->is_boolean()) return std::nullopt;
    Info i;
    bool bad = false;
    i.ok = ok->get<bool>();
    i.version = text_of(j, "version", bad);
    i.units = int_of(j, "units", bad);
    i.objects = int_of(j, "objects", bad);
    i.layers = int_of(j, "layers", bad);
    i.w = number_of(j, "w", bad);
    i.h = number_of(j, "h", bad);
    i.summary = text_of(j, "summary", bad);
    if (const auto e = j.find("empty"); e != j.end()) {
        if (!e->is_boolean()) return std::nullopt;
        i.empty = e->get<bool>();
    }
    i.error = text_of(j, "error", bad);
    if (bad) return std::nullopt;
    return i;
}

std::string record_text(const Info& info) {
    // Texts from files may hold broken UTF-8: replaced, never refused.
    return info.json().dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool supported(const QString& path) { return import_dispatch::is_openable(path.toStdString()); }

fs::path cache_dir() {
    const fs::path dir = recent::data_dir() / std::string(recent::THUMBS_DIR_NAME);
    fs::create_directories(dir);
    return dir;
}

std::optional<std::string> key_text(const QString& path) {
    const fs::path p = file_path(path);
    std::error_code ec;
    const fs::file_time_type t = fs::last_write_time(p, ec);
    if (ec) return std::nullopt;
    const std::uintmax_t size = fs::file_size(p, ec);
    if (ec) return std::nullopt;
    const auto since_epoch = std::chrono::file_clock::to_sys(t).time_since_epoch();
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return recent::path_key(path.toStdString()) + "|" + num::int_text(ns) + "|" +
           num::int_text(static_cast<long long>(size)) + "|" + std::string(CACHE_VER);
}

std::optional<std::string> cache_key(const QString& path) {
    const auto text = key_text(path);
    if (!text) return std::nullopt;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(*text), QCryptographicHash::Sha1).toHex();
    return digest.toStdString();
}

std::optional<Result> load_cached(const QString& path) {
    const auto key = cache_key(path);
    if (!key) return std::nullopt;
    return load_record(*key);
}

std::optional<Result> load_record(const std::string& key) {
    fs::path dir;
    try {
        dir = cache_dir();
    } catch (const std::runtime_error&) {  // no data folder: nothing cached
        return std::nullopt;
    }
    const auto text = read_small(dir / (key + ".json"));
    if (!text) return std::nullopt;
    const auto j = json_in::parse(*text);
    if (!j) return std::nullopt;
    auto info = Info::from_json(*j);
    if (!info) return std::nullopt;
    Result r{QImage(), std::move(*info)};
    if (r.info.ok) {
        r.image = QImage(QString::fromStdString(path_utf8::utf8_path(dir / (key + ".png"))), "PNG");
        if (r.image.isNull()) return std::nullopt;
    }
    return r;
}

void store(const std::string& key, const Result& r) {
    fs::path dir;
    std::uint64_t written = 0;
    try {
        dir = cache_dir();
        if (!r.image.isNull()) {
            const QByteArray png = png_bytes(r.image);
            written += static_cast<std::uint64_t>(png.size());
            write_file(dir, key + ".png", std::string_view(png.constData(), png.size()));
        }
        const std::string text = record_text(r.info);
        written += text.size();
        write_file(dir, key + ".json", text);
    } catch (const std::runtime_error&) {  // a file-system error only loses the disk copy
        return;
    }
    count_written(dir, written);
}

}  // namespace vm::thumbs
