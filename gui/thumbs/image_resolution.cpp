#include "gui/thumbs/image_resolution.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <memory>

#include "render/image_file.h"

namespace vm::thumbs {

namespace {

constexpr qint64 HEAD_BYTES = 1 << 16;  // where PNG, JPEG and BMP state it
constexpr int MAX_TIFF_TAGS = 4096;
constexpr double INCH_M = 0.0254;

// Bounds-checked numbers of a byte block, in either byte order.
struct Bytes {
    QByteArray b;
    bool little = false;

    bool has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at + n <= b.size(); }
    std::uint32_t u8(qint64 at) const { return std::uint8_t(b[at]); }
    std::uint32_t u16(qint64 at) const { return little ? u8(at) | u8(at + 1) << 8 : u8(at) << 8 | u8(at + 1); }
    std::uint32_t u32(qint64 at) const { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); }
};

std::optional<double> png(const Bytes& h) {
    for (qint64 at = 8; h.has(at, 8);) {
        const std::uint32_t len = h.u32(at);
        const QByteArray type = h.b.mid(at + 4, 4);
        if (type == "IDAT" || type == "IEND") break;
        if (type == "pHYs") {
            if (len < 9 || !h.has(at + 8, 9) || h.u8(at + 16) != 1) return std::nullopt;  // unit: the metre
            const std::uint32_t x = h.u32(at + 8);
            return x > 0 ? std::optional<double>(x) : std::nullopt;
        }
        at += 12 + qint64(len);
    }
    return std::nullopt;
}

std::optional<double> jpeg(const Bytes& h) {
    for (qint64 at = 2; h.has(at, 4);) {
        if (h.u8(at) != 0xFF) break;
        const std::uint32_t marker = h.u8(at + 1);
        if (marker == 0xDA || marker == 0xD9) break;  // the picture's data, or its end
        const std::uint32_t len = h.u16(at + 2);
        if (marker == 0xE0 && len >= 14 && h.has(at + 4, 12) && h.b.mid(at + 4, 5) == QByteArray("JFIF", 5)) {
            const std::uint32_t unit = h.u8(at + 11);
            const std::uint32_t x = h.u16(at + 12);
            if (x == 0) return std::nullopt;
            if (unit == 1) return x / INCH_M;
            if (unit == 2) return x * 100.0;
            return std::nullopt;  // an aspect ratio only
        }
        at += 2 + qint64(len);
    }
    return std::nullopt;
}

std::optional<double> bmp(const Bytes& h) {
    if (!h.has(38, 4)) return std::nullopt;
    const std::uint32_t x = h.u32(38);
    return x > 0 && x < 0x7FFFFFFF ? std::optional<double>(x) : std::nullopt;
}

// The tags may stand anywhere in the file (often after the picture).
std::optional<double> tiff(QFile& f, bool little) {
    const auto read = [&](qint64 at, qint64 n) {
        Bytes b;
        b.little = little;
        if (at < 0 || !f.seek(at)) return b;
        b.b = f.read(n);
        return b;
    };
    const Bytes head = read(4, 4);
    if (!head.has(0, 4)) return std::nullopt;
    const qint64 ifd = head.u32(0);
    const Bytes count = read(ifd, 2);
    if (!count.has(0, 2)) return std::nullopt;
    const qint64 n = count.u16(0);
    if (n > MAX_TIFF_TAGS) return std::nullopt;
    const Bytes tags = read(ifd + 2, n * 12);
    std::optional<double> x;
    std::uint32_t unit = 2;  // inch
    for (qint64 i = 0; i < n && tags.has(i * 12, 12); ++i) {
        const qint64 at = i * 12;
        const std::uint32_t tag = tags.u16(at);
        const std::uint32_t type = tags.u16(at + 2);
        if (tag == 282 && type == 5) {  // XResolution, a rational
            const Bytes r = read(tags.u32(at + 8), 8);
            if (r.has(0, 8) && r.u32(4) != 0) x = double(r.u32(0)) / r.u32(4);
        } else if (tag == 296 && type == 3) {  // ResolutionUnit
            unit = tags.u16(at + 8);
        }
    }
    if (!x || !(*x > 0)) return std::nullopt;
    if (unit == 2) return *x / INCH_M;
    if (unit == 3) return *x * 100.0;
    return std::nullopt;
}

}  // namespace

std::optional<double> stated_dpm(const QString& path) {
    // Only a regular file: a FIFO with a picture's name would never answer.
    const std::unique_ptr<QFile> file = open_image_file(path);
    if (!file) return std::nullopt;
    QFile& f = *file;
    Bytes h;
    h.b = f.read(HEAD_BYTES);
    if (h.b.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return png(h);
    if (h.b.startsWith(QByteArray("\xFF\xD8", 2))) return jpeg(h);
    if (h.b.startsWith("BM")) {
        h.little = true;
        return bmp(h);
    }
    if (h.b.startsWith(QByteArray("II*\0", 4))) return tiff(f, true);
    if (h.b.startsWith(QByteArray("MM\0*", 4))) return tiff(f, false);
    return std::nullopt;
}

}  // namespace vm::thumbs
