#include "render/band_draw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include <QPainter>
#include <QRectF>

#include "core/model/dimension.h"
#include "core/model/hatch.h"
#include "core/services/parallel.h"
#include "render/renderer_impl.h"

namespace vm {

namespace {

// Makes on this thread what drawing `e` would make lazily, so that several
// bands may then draw it at once.
void prepare(const Entity& e) {
    e.bbox();
    if (!e.paths_self_contained()) e.paths();
    if (e.kind() == Kind::Dimension) {
        for (const auto& t : static_cast<const Dimension&>(e).primitives().texts) t->paths();
    } else if (e.kind() == Kind::Hatch) {
        const auto& h = static_cast<const Hatch&>(e);
        h.rings();
        if (!h.is_solid()) h.hatch_lines();
    }
}

}  // namespace

BandDraw::BandDraw(std::size_t bands) : want_(bands) {}
BandDraw::~BandDraw() = default;

std::size_t BandDraw::bands(int rows) const {
    const std::size_t most = static_cast<std::size_t>(std::max(1, rows / MIN_BAND_ROWS));
    const std::size_t want = want_ ? want_ : parallel::processors();
    return std::max<std::size_t>(1, std::min({want, most, MAX_BANDS}));
}

void BandDraw::draw(QImage& image, bool antialias, const Document* doc, std::span<const Entity* const> entities,
                    const QTransform& xf, const RenderStyle& style, const DrawOverrides& ov) {
    if (image.isNull()) return;
    const int rows = image.height();
    const std::size_t n = bands(rows);
    if (n < 2) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, antialias);
        chords_.draw(p, doc, entities, xf, style, ov);
        return;
    }
    // The bands draw the chords made once for all of them: an object that
    // crosses every band would be chorded by each. What they must make
    // for the moment (past the bound on kept chords) they do not keep.
    while (renderers_.size() < n) {
        renderers_.push_back(std::make_unique<Renderer>());
        renderers_.back()->take_chords_from(&chords_);
        renderers_.back()->set_lod_cache_limit(0);
    }

    // Each entity to the bands its box reaches, in the list's order.
    const int band_rows = (rows + static_cast<int>(n) - 1) / static_cast<int>(n);
    const double dpr = image.devicePixelRatio();
    const double margin = render_detail::ink_margin(style, ov.width_px.value_or(style.pen_px)) * dpr;
    lists_.resize(n);
    for (auto& l : lists_) l.clear();
    reached_.clear();
    for (const Entity* e : entities) {
        if (!e) continue;
        const Box b = e->bbox();
        const QRectF r = xf.mapRect(QRectF(b.xmin, b.ymin, b.xmax - b.xmin, b.ymax - b.ymin));
        double m = margin;
        if (!render_detail::stays_in_box(e->kind())) m += std::min(r.width(), r.height()) * dpr;
        const double top = r.top() * dpr - m, bottom = r.bottom() * dpr + m;
        if (!(bottom >= 0.0 && top < rows)) continue;  // off the image, or not a number
        prepare(*e);
        reached_.push_back(e);
        const auto k0 = static_cast<std::size_t>(std::max(0.0, std::floor(top))) / static_cast<std::size_t>(band_rows);
        const auto k1 =
            static_cast<std::size_t>(std::min(rows - 1.0, std::floor(bottom))) / static_cast<std::size_t>(band_rows);
        for (std::size_t k = k0; k <= k1 && k < n; ++k) lists_[k].push_back(e);
    }

    chords_.make_chords(reached_, xf);

    // A patterned or wide pen over chords that cross every pixel many
    // times is drawn thin and solid: its dashes could not be told apart
    // in that ink, and the toolkit's dashing and widening of it took
    // minutes where the drawing's own thin pen takes seconds (a thousand
    // polylines of random chords selected).
    DrawOverrides look = ov;
    const bool heavy_pen = (ov.pen_style && *ov.pen_style != Qt::SolidLine) || ov.width_px.value_or(0.0) > FAST_THIN_PX;
    if (heavy_pen &&
        chords_.chords_length(reached_, xf) * dpr > DENSE_INK * static_cast<double>(rows) * image.width()) {
        look.pen_style = Qt::SolidLine;
        look.width_px = 1.0;
    }

    // Each band paints the image's own memory (detached here, once) through
    // an image of its own over it, clipped to the band's rows: the rows of
    // different bands are different memory.
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    const QImage::Format format = image.format();
    const int width = image.width();
    std::atomic<bool> short_of_memory{false};
    parallel::for_chunks(n, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const int top = static_cast<int>(k) * band_rows;
            const int h = std::min(band_rows, rows - top);
            if (lists_[k].empty() || h <= 0) continue;
            try {
                QImage same(bits, width, rows, bpl, format);
                same.setDevicePixelRatio(dpr);
                QPainter p(&same);
                p.setRenderHint(QPainter::Antialiasing, antialias);
                p.setClipRect(QRectF(0.0, top / dpr, width / dpr, h / dpr));
                renderers_[k]->draw(p, doc, lists_[k], xf, style, look);
            } catch (const std::bad_alloc&) {  // no exception may leave a split loop
                short_of_memory = true;
            }
        }
    });
    if (short_of_memory) throw std::bad_alloc();
}

void BandDraw::prune(std::size_t live) {
    chords_.prune(live);
    for (auto& r : renderers_) r->prune(live);
}

void BandDraw::clear_cache() {
    chords_.clear_cache();
    for (auto& r : renderers_) r->clear_cache();
}

void BandDraw::changed(const ChangeSet& cs, const Document& doc) {
    chords_.changed(cs, doc);
    for (auto& r : renderers_) r->changed(cs, doc);
}

}  // namespace vm
