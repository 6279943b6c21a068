#include "fileio/qt/export_image.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QSvgGenerator>
#include <QTransform>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/finite_entity.h"
#include "core/model/linetypes.h"
#include "core/services/backup.h"
#include "core/services/path_utf8.h"
#include "fileio/sheet_layout.h"

namespace vm::export_image {

namespace {

struct Chosen {
    std::vector<ConstEntityPtr> ents;
    Box bounds;
};

SizeMm picture_size(const Box& b, double margin) {
    return {b.xmax - b.xmin + 2.0 * margin, b.ymax - b.ymin + 2.0 * margin};
}

bool finite_box(const Box& b) {
    return std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax);
}

// The entities drawn and their bounds. A value that is not a number would
// come out as "nan" in an SVG and as a picture of one pixel in a PNG, both
// reported as written: such an entity is named, and bounds whose size is no
// number (entities at both ends of the doubles) are the drawing's extents.
std::optional<Chosen> choose(const Document& doc, const ImageOptions& o) {
    Chosen c;
    c.ents = image_entities(doc, o);
    for (const ConstEntityPtr& e : c.ents) {
        if (finite_entity(*e) && finite_box(e->bbox())) continue;
        std::size_t n = 0;
        for (const EntityMap::ConstRef x : doc.entities) {
            ++n;
            if (x.get() == e.get()) break;
        }
        throw ImageExportError("Nie można zapisać obrazu: obiekt " + std::string(e->type()) + " nr " +
                               num::int_text(static_cast<long long>(n)) + " ma współrzędne, które nie są liczbami.");
    }
    const std::optional<Box> b = sheets::entities_bounds(c.ents);
    if (!b) return std::nullopt;
    const SizeMm size = picture_size(*b, o.margin_mm);
    if (!finite_box(*b) || !std::isfinite(size.width) || !std::isfinite(size.height))
        throw ImageExportError(std::string(RANGE_MESSAGE));
    c.bounds = *b;
    return c;
}

// Draws the chosen entities with k output units per millimetre, the bounds
// `margin` millimetres inside the picture, y up.
void paint(QPainter& p, const Document& doc, const Chosen& c, const ImageOptions& o, double k, Renderer* renderer) {
    std::optional<Renderer> own;
    Renderer& r = renderer ? *renderer : own.emplace();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double m = o.margin_mm;
    const QTransform xf(k, 0.0, 0.0, -k, (m - c.bounds.xmin) * k, (c.bounds.ymax + m) * k);
    r.draw(p, &doc, c.ents, xf, image_style(o, k));
}

PngPixels pixels_for(const SizeMm& size, const ImageOptions& o) {
    double k = std::max(1, o.dpi) / 25.4;
    const double longer = std::max(size.width, size.height) * k;
    if (longer > PNG_MAX_SIDE) k *= PNG_MAX_SIDE / longer;
    const auto px = [&](double mm) { return std::max(1, static_cast<int>(std::nearbyint(std::min(mm * k, 1e9)))); };
    return PngPixels{px(size.width), px(size.height), k};
}

std::string cannot_save(const std::string& path) { return "Nie można zapisać: " + path; }

// The picture is made in memory and handed whole to the program's safe-save
// routine: neither the SVG generator (which empties its file when painting
// begins) nor the PNG writer (which writes in place) ever opens the target,
// so a failure or a kill leaves the old file as it was. The safe save's
// message names the file and why (read-only, no room on the disk, ...).
void commit(const std::string& path, const QByteArray& bytes, const std::optional<backup::ExpectedTarget>& expect) {
    backup::SaveOptions o;
    o.expect = expect;
    try {
        backup::safe_write(path_utf8::fs_path(path),
                           std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), o);
    } catch (const backup::SaveError& e) {
        if (e.kind() == backup::SaveFailure::Changed) throw;  // the caller asks again
        throw ImageExportError(e.what());
    }
}

}  // namespace

bool is_contour(const Entity& e) {
    switch (e.kind()) {
        case Kind::Dimension:
        case Kind::PointEnt:
        case Kind::Hatch:
        case Kind::Text:
            return false;
        case Kind::Entity:
        case Kind::Line:
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Ellipse:
        case Kind::Polyline:
        case Kind::LaserText:
            return !linetypes::is_axis(e);
    }
    return !linetypes::is_axis(e);
}

std::vector<ConstEntityPtr> image_entities(const Document& doc, const ImageOptions& o) {
    std::vector<ConstEntityPtr> out;
    doc.for_each_visible([&](EntityMap::ConstRef e) {
        if (!o.contours_only || is_contour(*e)) out.push_back(e);
    });
    return out;
}

RenderStyle image_style(const ImageOptions& o, double k) {
    RenderStyle s;
    s.bg = QColor(255, 255, 255);
    s.dark_bg = false;
    s.pen_px = std::max(0.5, o.line_mm * k);
    s.dim_pen_px = std::max(0.4, o.line_mm * 0.7 * k);
    s.monochrome = o.monochrome;
    s.min_text_px = 0.5;
    s.dash_px = k;
    return s;
}

std::optional<SizeMm> page_size_mm(const Document& doc, const ImageOptions& o) {
    const std::optional<Box> b = sheets::entities_bounds(image_entities(doc, o));
    if (!b) return std::nullopt;
    return picture_size(*b, o.margin_mm);
}

PngPixels png_pixels(const Document& doc, const ImageOptions& o) {
    const std::optional<SizeMm> size = page_size_mm(doc, o);
    if (!size) return {};
    return pixels_for(*size, o);
}

SizeMm export_svg(const Document& doc, const std::string& path, const ImageOptions& o, Renderer* renderer,
                  const std::optional<backup::ExpectedTarget>& expect) {
    const std::optional<Chosen> c = choose(doc, o);
    if (!c) throw ImageExportError(std::string(EMPTY_MESSAGE));
    const double k = SVG_UNITS_PER_MM;
    const SizeMm size = picture_size(c->bounds, o.margin_mm);
    const double uw = size.width * k;
    const double uh = size.height * k;
    // The generator's size is in whole units of an int.
    if (!(uw < SVG_MAX_UNITS) || !(uh < SVG_MAX_UNITS)) throw ImageExportError(std::string(RANGE_MESSAGE));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    // 254 dpi is ten units per millimetre: the file declares its size in
    // millimetres and draws in tenths of one, so the drawing has its true size.
    gen.setResolution(static_cast<int>(25.4 * k));
    gen.setSize(QSize(static_cast<int>(std::nearbyint(uw)), static_cast<int>(std::nearbyint(uh))));
    gen.setViewBox(QRectF(0.0, 0.0, uw, uh));
    gen.setTitle(QStringLiteral("Rysunek"));
    gen.setDescription(QStringLiteral("Halvern"));

    QPainter p;
    if (!p.begin(&gen)) throw ImageExportError(cannot_save(path));
    try {
        if (!o.transparent) p.fillRect(QRectF(0.0, 0.0, uw, uh), Qt::white);
        paint(p, doc, *c, o, k, renderer);
    } catch (...) {
        p.end();
        throw;
    }
    if (!p.end()) throw ImageExportError(cannot_save(path));
    buffer.close();
    commit(path, buffer.data(), expect);
    return size;
}

PngResult export_png(const Document& doc, const std::string& path, const ImageOptions& o, Renderer* renderer,
                     const std::optional<backup::ExpectedTarget>& expect) {
    const std::optional<Chosen> c = choose(doc, o);
    if (!c) throw ImageExportError(std::string(EMPTY_MESSAGE));
    const PngPixels px = pixels_for(picture_size(c->bounds, o.margin_mm), o);
    QImage img(px.width, px.height, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        throw ImageExportError("Za mało pamięci na obraz " + num::int_text(px.width) + " × " + num::int_text(px.height) +
                               " pikseli.");
    img.fill(o.transparent ? QColor(Qt::transparent) : QColor(Qt::white));
    const int dpm = static_cast<int>(std::nearbyint(px.px_per_mm * 1000.0));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    {
        QPainter p(&img);
        paint(p, doc, *c, o, px.px_per_mm, renderer);
    }
    write_png(img, path, expect);
    return PngResult{px.width, px.height, static_cast<int>(std::nearbyint(px.px_per_mm * 25.4))};
}

void write_png(const QImage& image, const std::string& path, const std::optional<backup::ExpectedTarget>& expect) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw ImageExportError(cannot_save(path));
    buffer.close();
    commit(path, buffer.data(), expect);
}

}  // namespace vm::export_image
