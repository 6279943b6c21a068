#include "gui/thumbs/thumb_build.h"

#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/model/document.h"
#include "core/model/underlay.h"
#include "core/services/path_utf8.h"
#include "fileio/dxf_reader.h"
#include "fileio/import_dispatch.h"
#include "gui/thumbs/image_refusal.h"
#include "gui/thumbs/image_resolution.h"
#include "render/image_file.h"
#include "render/renderer.h"

namespace vm::thumbs {

namespace {

constexpr double MARGIN = 0.04;  // of the picture's longer side, on each side
constexpr int MIN_SIDE_PX = 16;

std::string cut(const std::string& text) { return std::string(utf8::prefix(text, ERROR_CHARS)); }

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

Result drawing_result(const QString& path) {
    dxf_reader::ImportOptions opt;
    opt.background = true;  // an image of the drawing only beside the file
    const import_dispatch::Imported imp = import_dispatch::import_any(path.toStdString(), opt);
    const Document& doc = *imp.doc;
    Result r;
    Info& i = r.info;
    i.ok = true;
    if (doc.dxf_version && !doc.dxf_version->empty())
        i.version = *doc.dxf_version;
    else
        i.version = std::string(import_dispatch::format_name(path.toStdString()).value_or(""));
    i.units = doc.source_units;
    i.objects = static_cast<long long>(doc.entities.size());
    i.layers = static_cast<long long>(doc.layers.size());
    const auto b = doc.bounds();
    i.w = b ? b->xmax - b->xmin : 0.0;
    i.h = b ? b->ymax - b->ymin : 0.0;
    i.summary = imp.summary();
    r.image = render_thumb(doc);
    if (r.image.isNull()) i.empty = true;
    return r;
}

}  // namespace

void apply_image_limit() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(IMAGE_ALLOC_MIB); });
}

QImage render_thumb(const Document& doc, int px) {
    const auto b = doc.bounds();
    if (!b) return {};
    const double w = std::max(b->xmax - b->xmin, 1e-6);
    const double h = std::max(b->ymax - b->ymin, 1e-6);
    const double k = px * (1.0 - 2 * MARGIN) / std::max(w, h);
    const int iw = std::max(MIN_SIDE_PX, static_cast<int>(std::lround(w * k + 2 * MARGIN * px)));
    const int ih = std::max(MIN_SIDE_PX, static_cast<int>(std::lround(h * k + 2 * MARGIN * px)));
    QImage img(iw, ih, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(255, 255, 255));
    const QTransform xf(k, 0, 0, -k, (iw - w * k) / 2 - k * b->xmin, (ih + h * k) / 2 + k * b->ymin);
    RenderStyle style;
    style.bg = QColor(255, 255, 255);
    style.pen_px = 1.1;
    style.dim_pen_px = 0.8;
    style.dark_bg = false;
    style.min_text_px = 3.0;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Renderer renderer;  // one per picture: nothing shared with another thread
    renderer.render_document(p, doc, xf, style);
    p.end();
    return img;
}

Result image_result(const QString& path) {
    apply_image_limit();
    Result r;
    // Only a regular file: the reader would wait on a FIFO with a picture's
    // name for ever, and the loader's end with it.
    const std::unique_ptr<QFile> file = open_image_file(path);
    if (!file) {
        r.info.error = "nie można odczytać obrazu: to nie jest zwykły plik";
        return r;
    }
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    const QSize known = reader.size();
    if (known.isValid() && std::max(known.width(), known.height()) > THUMB_PX)
        reader.setScaledSize(known.scaled(THUMB_PX, THUMB_PX, Qt::KeepAspectRatio));
    QImage img = reader.read();
    if (img.isNull()) {
        r.info.error = "nie można odczytać obrazu: " + image_refusal(reader, known).toStdString();
        return r;
    }
    QSize pix = known;
    if (!pix.isValid()) pix = read_image_file(path).size();
    // The reader tells the size as stored; a turned image is read upright.
    if ((pix.width() > pix.height()) != (img.width() > img.height()) && pix.width() != pix.height()) pix.transpose();
    const std::optional<double> dpi = dpi_from_dpm(stated_dpm(path));
    const double w = dpi_width_mm(pix.width(), dpi);
    Info& i = r.info;
    i.ok = true;
    i.version = upper(import_dispatch::ext_of(path.toStdString()).substr(1));
    i.units = 4;
    i.objects = 0;
    i.layers = 0;
    i.w = w;
    i.h = w * pix.height() / std::max(pix.width(), 1);
    std::string summary = "Obraz " + num::int_text(pix.width()) + "×" + num::int_text(pix.height()) + " px";
    if (dpi) summary += ", " + num::fixed(*dpi, 0) + " dpi";
    i.summary = summary + " — otwiera się jako podkład";
    if (img.format() != QImage::Format_ARGB32 && img.format() != QImage::Format_ARGB32_Premultiplied)
        img.convertTo(QImage::Format_ARGB32);
    r.image = std::move(img);
    return r;
}

Built build_info(const QString& path) {
    Built b;
    b.key = cache_key(path);
    Result& r = b.result;
    try {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path_utf8::fs_path(path.toStdString()), ec);
        if (!ec && size > MAX_FILE_BYTES)
            r.info.error = "duży plik (" + num::fixed(double(size) / 1e6, 0) + " MB) — podgląd po otwarciu";
        else if (import_dispatch::is_image(path.toStdString()))
            r = image_result(path);
        else
            r = drawing_result(path);
    } catch (const std::exception& e) {  // the top of one file's reading: any failure is its record
        r = Result{QImage(), Info{}};
        r.info.error = cut(std::string("nie można odczytać: ") + e.what());
    }
    // `ok` always means a picture: a drawing with nothing to draw has none.
    if (r.image.isNull() && r.info.ok) {
        r.info.ok = false;
        if (!r.info.error) r.info.error = "pusty rysunek";
    }
    if (b.key) store(*b.key, r);
    return b;
}

}  // namespace vm::thumbs
