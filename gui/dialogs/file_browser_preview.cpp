// What the browser shows about each file: the thumbnails in both views, the
// list's size and format columns, the preview with its facts, and the pin
// button.
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/geom/num.h"
#include "core/services/recent.h"
#include "gui/dialogs/file_browser.h"
#include "gui/thumbs/thumb_loader.h"

namespace vm::dialogs {

namespace {

constexpr int SIZE_COLUMN = 3;
constexpr int VERSION_COLUMN = 4;
constexpr int COLUMNS = 5;
const QColor FRAME("#D4CFC8");

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

// "W × H" of a file's facts in mm; missing sizes count as 0.
QString size_text(const thumbs::Info& info) {
    return fmt_mm(info.w.value_or(0.0)) + " × " + fmt_mm(info.h.value_or(0.0));
}

QString version_of(const thumbs::Info& info) { return version_text(qs(info.version.value_or(std::string()))); }

// Half the size, each pixel the mean of the four under it (premultiplied,
// so the mean is right for transparent pixels too): with SSE2 four pixels at
// a time, rows then columns averaged (each rounded up, so a channel may come
// out one higher than the exact mean); else the four channels summed at once
// in 16-bit lanes of one 64-bit number.
QImage halve(const QImage& s) {
    const int w = s.width() / 2, h = s.height() / 2;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const auto lanes = [](QRgb p) -> std::uint64_t {
        return (p & 0x00FF00FFu) | (std::uint64_t((p >> 8) & 0x00FF00FFu) << 32);
    };
    constexpr std::uint64_t HALF = 0x0002000200020002u;  // rounding of the four lanes
    constexpr std::uint64_t MASK = 0x00FF00FF00FF00FFu;
    for (int y = 0; y < h; ++y) {
        const auto* r0 = reinterpret_cast<const QRgb*>(s.constScanLine(2 * y));
        const auto* r1 = reinterpret_cast<const QRgb*>(s.constScanLine(2 * y + 1));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        int x = 0;
#ifdef __SSE2__
        for (; x + 4 <= w; x += 4) {
            const __m128i a = _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 2 * x)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 2 * x)));
            const __m128i b = _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 2 * x + 4)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 2 * x + 4)));
            const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
            const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_avg_epu8(even, odd));
        }
#endif
        for (; x < w; ++x) {
            const std::uint64_t sum =
                lanes(r0[2 * x]) + lanes(r0[2 * x + 1]) + lanes(r1[2 * x]) + lanes(r1[2 * x + 1]) + HALF;
            const std::uint64_t v = (sum >> 2) & MASK;
            o[x] = QRgb(v & 0x00FF00FFu) | (QRgb((v >> 32) & 0x00FF00FFu) << 8);
        }
    }
    return out;
}

// The picture fitted into (px − 4)², keeping its proportions, smoothly:
// halved by area averages while it is twice as large, then drawn to size
// with bilinear filtering. (The toolkit's smooth scaling costs ten times as
// much, and above 65 536 pixels it waits for its thread pool: a listing of
// hundreds of pictures on a busy machine felt it.)
QImage fitted(const QImage& image, int px) {
    const QSize to = image.size().scaled(px - 4, px - 4, Qt::KeepAspectRatio);
    if (to.isEmpty()) return {};
    QImage s = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    while (s.width() / 2 >= to.width() && s.height() / 2 >= to.height()) s = halve(s);
    if (s.size() == to) return s;
    QImage out(to, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(QPoint(0, 0), to), s);
    return out;
}

// A square of px with the fitted picture centred on whole pixels and framed
// on its outer pixels (a rectangle one pixel short of its size).
QIcon framed_icon(const QImage& fit, int px) {
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    if (!fit.isNull()) {
        const int x = (px - fit.width()) / 2;
        const int y = (px - fit.height()) / 2;
        QPainter p(&pm);
        p.drawImage(x, y, fit);
        p.setPen(QPen(FRAME, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(x, y, fit.width() - 1, fit.height() - 1);
    }
    QIcon icon;
    for (const QIcon::Mode m : {QIcon::Normal, QIcon::Selected, QIcon::Active}) icon.addPixmap(pm, m);
    return icon;
}

}  // namespace

QIcon FileBrowserDialog::thumb_icon(const QImage& image, int px) {
    return framed_icon(px > 4 && !image.isNull() ? fitted(image, px) : QImage(), px);
}

// ---- thumbnails --------------------------------------------------------------------

void FileBrowserDialog::on_thumb(const QString& path, const QImage& image, const thumbs::Info& info) {
    if (const auto it = items_.find(path); it != items_.end()) {
        auto [tile, row] = *it;
        if (!image.isNull()) {
            // The row's small picture from the tile's: the same, made cheaply.
            const QImage tile_picture = fitted(image, TILE_PX);
            tile->setIcon(framed_icon(tile_picture, TILE_PX));
            row->setIcon(0, thumb_icon(tile_picture, ROW_PX));
            pictured_.insert(path);
        }
        if (info.ok) {
            const QString size = size_text(info);
            QString version = version_of(info);
            if (version.startsWith("DXF ")) version = version.mid(4);
            row->setText(SIZE_COLUMN, size);
            row->setText(VERSION_COLUMN, version);
            tile->setToolTip(path + "\n" + size + " mm · " + version_of(info));
        }
    }
    if (previewed_ && *previewed_ == path) {
        const thumbs::Result result{image, info};
        show_preview(path, &result);
    }
}

std::optional<FileBrowserDialog::Shown> FileBrowserDialog::shown_item(const QString& path) const {
    const auto it = items_.find(path);
    if (it == items_.end()) return std::nullopt;
    Shown out;
    out.picture = pictured_.contains(path);
    out.tip = it->first->toolTip();
    for (int c = 0; c < COLUMNS; ++c) out.columns.push_back(it->second->text(c));
    return out;
}

// ---- the preview -------------------------------------------------------------------

void FileBrowserDialog::set_info(const char* row, const QString& value) {
    for (auto& [label, field] : info_values_)
        if (label == QLatin1String(row)) field->setText(value);
}

bool FileBrowserDialog::preview_has_picture() const { return !preview_->pixmap().isNull(); }

void FileBrowserDialog::show_preview(const std::optional<QString>& path, const thumbs::Result* result) {
    // 1. A clean pane.
    previewed_ = path;
    for (auto& [label, value] : info_values_) value->clear();
    note_->clear();
    preview_->setPixmap(QPixmap());
    preview_->setText(QString());
    // 2. Nothing chosen.
    if (!path) {
        preview_->setText(qs(EMPTY_PREVIEW));
        pv_name_->clear();
        if (pin_) pin_->setEnabled(false);
        return;
    }
    // 3. The name.
    pv_name_->setText(last_component(*path));
    // 4. A folder: its icon and its time alone.
    const BrowserEntry* e = entry_of(*path);
    if (e ? e->folder : is_folder(*path)) {
        preview_->setPixmap(paint_icon("folder", FOLDER_PREVIEW_PX).pixmap(FOLDER_PREVIEW_PX, FOLDER_PREVIEW_PX));
        if (const auto t = modified_seconds(*path)) set_info("Zmieniono:", fmt_time(*t));
        if (pin_) pin_->setEnabled(false);
        return;
    }
    // 5. A file can be pinned.
    if (pin_) {
        pin_->setEnabled(true);
        pin_->setText(recent_->is_pinned(path->toStdString()) ? "Odepnij" : "Przypnij");
    }
    // 6. Gone.
    const QFileInfo fi(*path);
    if (!fi.isFile()) {
        preview_->setText("Plik nie istnieje\n(usunięty lub przeniesiony)");
        note_->setText(*path);
        return;
    }
    // 7. What the file system says.
    if (const auto t = modified_seconds(*path)) set_info("Zmieniono:", fmt_time(*t));
    set_info("Rozmiar:", fmt_size(fi.size()));
    // 8. The loader's result: given, known, or asked for.
    std::optional<thumbs::Result> known;
    if (!result && loader_->supported(*path)) {
        known = loader_->cached(*path);
        if (known) result = &*known;
    }
    if (!result) {
        if (loader_->supported(*path)) {
            preview_->setText("Wczytywanie podglądu…");
            loader_->request(*path, true);
        } else {
            const QString ext = ext_of(last_component(*path));
            preview_->setText(ext.isEmpty() ? QString("plik") : ext.mid(1).toUpper());
        }
        return;
    }
    // 9. The picture, fitted into the area less 8 px (at least 80 × 80).
    if (!result->image.isNull()) {
        const int w = std::max(PREVIEW_MIN_PX, preview_->width() - 8);
        const int h = std::max(PREVIEW_MIN_PX, preview_->height() - 8);
        preview_->setPixmap(
            QPixmap::fromImage(result->image.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        preview_->setText("Brak podglądu");
    }
    // 10. The drawing's facts, or why there are none.
    const thumbs::Info& info = result->info;
    if (info.ok) {
        set_info("Gabaryt:", size_text(info) + " mm");
        set_info("Format:", version_of(info));
        set_info("Jednostki:", unit_text(info.units.value_or(0)));
        set_info("Obiekty:", qs(num::int_text(info.objects.value_or(0))));
        set_info("Warstwy:", qs(num::int_text(info.layers.value_or(0))));
    } else if (info.error) {
        note_->setText(qs(*info.error));
    }
}

// The picture follows the new size of the preview one turn later, once the
// layout has given it.
void FileBrowserDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (reshow_queued_ || !previewed_ || !is_file(*previewed_)) return;
    reshow_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        reshow_queued_ = false;
        if (previewed_ && is_file(*previewed_)) show_preview(*previewed_);
    });
}

// ---- pinning -----------------------------------------------------------------------

void FileBrowserDialog::toggle_pin() {
    if (!previewed_) return;
    const BrowserEntry* e = entry_of(*previewed_);
    if (e ? e->folder : is_folder(*previewed_)) return;
    const std::string p = previewed_->toStdString();
    const bool on = !recent_->is_pinned(p);
    recent_->set_pinned(p, on);
    pin_->setText(on ? "Odepnij" : "Przypnij");
    if (source_ == BrowserSource::Pinned) load_entries();
}

}  // namespace vm::dialogs
