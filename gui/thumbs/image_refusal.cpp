#include "gui/thumbs/image_refusal.h"

#include <QFileInfo>
#include <QImageReader>

#include "core/geom/num.h"

namespace vm::thumbs {

namespace {

QString number(long long v) { return QString::fromStdString(num::int_text(v)); }

}  // namespace

QString image_refusal(const QImageReader& reader, QSize size) {
    const QFileInfo file(reader.fileName());
    if (!reader.fileName().isEmpty() && !file.exists()) return "plik nie istnieje";
    if (file.isFile() && file.size() == 0) return "plik jest pusty";
    if (reader.error() == QImageReader::UnsupportedFormatError)
        return "to nie jest obraz w obsługiwanym formacie (PNG, JPG, BMP, TIFF, GIF, WebP)";
    if (reader.error() == QImageReader::FileNotFoundError) return "plik nie istnieje";
    // A picture past the reader's allocation limit is refused whole; its
    // header tells the size.
    const int limit_mb = QImageReader::allocationLimit();
    if (size.isValid() && limit_mb > 0) {
        const double bytes = double(size.width()) * double(size.height()) * 4.0;
        if (bytes > double(limit_mb) * 1024.0 * 1024.0)
            return "obraz jest zbyt duży (" + number(size.width()) + " × " + number(size.height()) + " px, ponad " +
                   number(limit_mb) + " MB w pamięci)";
    }
    if (reader.error() == QImageReader::DeviceError) return "nie można odczytać pliku";
    return "plik obrazu jest uszkodzony albo ucięty";
}

}  // namespace vm::thumbs
