// The renderer's drawing of texts, dimensions, points and hatches: the kinds
// that are drawn from their own description rather than from their paths.
#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "core/geom/utf8.h"
#include "core/model/dimension.h"
#include "core/model/hatch.h"
#include "render/fonts.h"
#include "render/renderer_impl.h"

namespace vm::render_detail {

namespace {

// Font pixel sizes beyond this gain nothing visible and only risk overflow.
constexpr double MAX_FONT_PX = 1.0e6;

// Draws a path as a polyline through the pass's transform.
void polyline(const Pass& p, const Path& path) {
    // The scratch points are shared through the cache and refilled by every call, so a pointer
    // into them does not outlive the next polyline or shape drawn.
    std::vector<QPointF>& pts = p.cache->pts;
    p.map.path(path, pts);
    p.painter->drawPolyline(pts.data(), static_cast<int>(pts.size()));
}

// The text's font and lines for a font pixel size, made once per change of
// the text, its family or the size.
const TextEntry& layout(const Pass& p, const Text& t, const std::string& family, int px) {
    const PathsPtr& src = t.paths();
    TextEntry& e = p.cache->texts.at(&t, p.owner);
    // The paths pointer stands for the text's content. Bold, italic and alignment are not compared
    // here, so a change in them is noticed only when paths() hands out a different pointer.
    if (e.src == src && e.px == px && e.family == family) return e;
    e.src = src;
    e.family = family;
    e.px = px;
    e.font = p.cache->fonts.get(family, t.bold, t.italic, px);
    e.lines.clear();
    e.advances.clear();
    for (std::string_view line : utf8::lines(t.text))
        e.lines.push_back(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    // Left-aligned texts start at x = 0 and need no widths, so their advances stay empty and must
    // not be indexed.
    if (t.halign != HAlign::Left) {
        const QFontMetricsF fm(e.font);
        for (const QString& line : e.lines) e.advances.push_back(fm.horizontalAdvance(line));
    }
    return e;
}

}  // namespace

// Gives the painter back the font it had before the first set(); if none was set, the painter is
// left alone.
TextPainterFont::~TextPainterFont() {
    if (before_) painter_.setFont(*before_);
}

void TextPainterFont::set(const QFont& font) {
    // before_ is tested too because last_ means nothing until a font has been set. Texts in a row
    // with an equal font then cost one setFont().
    if (before_ && font == last_) return;
    if (!before_) before_ = painter_.font();
    painter_.setFont(font);
    last_ = font;
}

const QFont& TextFonts::get(const std::string& family, bool bold, bool italic, int px) {
    // A drawing's texts come in a few sizes at any one scale; zooming
    // through many scales only adds fonts, so they are let go in bulk.
    constexpr std::size_t MAX_FONTS = 1024;
    // Clearing ends every reference handed out earlier, so a caller copies the font, as layout()
    // does, rather than keeping the reference.
    if (fonts_.size() >= MAX_FONTS) fonts_.clear();
    const auto [it, fresh] = fonts_.try_emplace(std::tuple(px, bold, italic, family));
    if (fresh) {
        it->second = fonts::make_font(family, bold, italic);
        it->second.setPixelSize(px);
    }
    return it->second;
}

void draw_text(const Pass& p, const Text& t, const QColor& color) {
    const double cap = t.height * p.scale;
    // Written as a negation so that a NaN height is skipped along with texts too small to read.
    if (!(cap >= p.style->min_text_px)) return;
    const std::string& family = t.font.empty() ? p.style->font_family : t.font;
    const double ratio = fonts::cap_ratio(family, t.bold, t.italic);
    // The text height is that of the capitals, so the font size is larger by the ratio: capitals
    // of 14 px at a ratio of 0.7 need a 20 px font. Clamping comes before the cast, which keeps
    // the value within int and at least 1, as setPixelSize() requires.
    const int px = static_cast<int>(std::clamp(std::nearbyint(cap / ratio), 1.0, MAX_FONT_PX));
    const TextEntry& lay = layout(p, t, family, px);

    const double line_h = cap * Text::LINE_SPACING;
    const double block = cap + static_cast<double>(lay.lines.size() - 1) * line_h;
    // top is where the first line's capitals begin, relative to the anchor, with y pointing down.
    // At -block the last line's baseline falls on the anchor: for three lines, -(cap + 2 line_h) +
    // cap + 2 line_h = 0.
    double top = -block;
    switch (t.valign) {
        case VAlign::Baseline:
        case VAlign::Bottom: break;
        case VAlign::Middle: top = -block / 2.0; break;
        case VAlign::Top: top = 0.0; break;
    }

    QPainter& painter = *p.painter;
    const QTransform base = painter.worldTransform();
    const QPointF pos = p.map(t.pos);
    QTransform at = base;
    at.translate(pos.x(), pos.y());
    // Qt's positive angles turn clockwise when y points down, hence the minus sign. Turning after
    // the move keeps the anchor fixed.
    at.rotate(-t.rotation);
    painter.setWorldTransform(at);
    p.text_font->set(lay.font);
    painter.setPen(QPen(color));
    for (std::size_t i = 0; i < lay.lines.size(); ++i) {
        double x = 0.0;
        switch (t.halign) {
            case HAlign::Left: break;
            case HAlign::Center: x = -lay.advances[i] / 2.0; break;
            case HAlign::Right: x = -lay.advances[i]; break;
        }
        // drawText() takes the baseline, which lies one capital height below the top of the line.
        painter.drawText(QPointF(x, top + cap + static_cast<double>(i) * line_h), lay.lines[i]);
    }
    painter.setWorldTransform(base);
}

void draw_dimension(const Pass& p, const Dimension& d, const QColor& color) {
    const double w = p.ov->width_px.value_or(p.style->dim_pen_px);
    QColor dim_c = color;
    QColor ext_c = color;
    QColor text_c = color;
    bool parts = false;
    // A dimension's own part colours count only when neither an override nor monochrome drawing
    // dictates the colour; a part whose code is 0 keeps the entity's colour.
    if (!p.ov->color && !p.style->monochrome) {
        const PartColors pc = d.part_colors();
        if (pc.dim || pc.ext || pc.text) {
            parts = true;
            if (pc.dim) dim_c = aci_color(pc.dim, p.style->dark_bg);
            if (pc.ext) ext_c = aci_color(pc.ext, p.style->dark_bg);
            if (pc.text) text_c = aci_color(pc.text, p.style->dark_bg);
        }
    }
    const DimPrimitives& pr = d.primitives();
    QPainter& painter = *p.painter;
    const Qt::PenStyle style = p.ov->pen_style.value_or(Qt::SolidLine);
    const QPen dim_pen(dim_c, w, style, Qt::FlatCap, Qt::MiterJoin);
    const QPen ext_pen(ext_c, w, style, Qt::FlatCap, Qt::MiterJoin);
    for (std::size_t i = 0; i < pr.lines.size(); ++i) {
        painter.setPen(parts && pr.is_ext_line(i) ? ext_pen : dim_pen);
        polyline(p, pr.lines[i]);
    }
    if (!pr.shapes.empty()) {
        painter.setBrush(dim_c);
        // The filled shapes get an outline of half the line width, so they grow by only a quarter
        // of it on each side.
        painter.setPen(QPen(dim_c, w / 2.0));
        std::vector<QPointF>& pts = p.cache->pts;
        for (const Path& s : pr.shapes) {
            p.map.path(s, pts);
            painter.drawPolygon(pts.data(), static_cast<int>(pts.size()));
        }
    }
    for (const auto& t : pr.texts) draw_text(p, *t, text_c);
    // The brush set for the shapes would otherwise fill closed figures drawn later.
    painter.setBrush(Qt::NoBrush);
}

void draw_point(const Pass& p, const PointEnt& e, const QColor& color) {
    QPainter& painter = *p.painter;
    const QPointF m = p.map(e.pos);
    // Half the side of the cross in painter units, so its size does not follow the zoom: a pen_px
    // of 2 gives 7, and thin pens still get 3.
    const double h = std::max(3.0, 3.5 * p.style->pen_px);
    QPen pen(color, p.w, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(m + QPointF(-h, -h), m + QPointF(h, h));
    painter.drawLine(m + QPointF(-h, h), m + QPointF(h, -h));
    // The dot in the middle is wider than the strokes so that it stands out where they cross.
    pen.setWidthF(std::max(2.2 * p.w, 2.0));
    painter.setPen(pen);
    painter.drawPoint(m);
}

// A solid hatch is filled from a cached path, a pattern is drawn segment by segment, and a pattern
// without segments falls back to its dashed rings.
void draw_hatch(const Pass& p, const Hatch& h, const QColor& color, bool highlighted) {
    const Paths& rings = h.rings();
    if (rings.empty()) return;
    QPainter& painter = *p.painter;
    const QPen dashed(color, p.w, Qt::DashLine);
    if (h.is_solid()) {
        const PathsPtr& src = h.paths();
        HatchEntry& entry = p.cache->hatches.at(&h, p.owner);
        // The path is kept in drawing coordinates, so panning and zooming only map it again; it is
        // rebuilt when the hatch hands out other paths.
        if (entry.src != src) {
            QPainterPath path;
            // With the odd-even rule a ring inside another is a hole whichever way either of them
            // runs.
            path.setFillRule(Qt::OddEvenFill);
            for (const Path& r : rings) {
                path.moveTo(r.front().x, r.front().y);
                for (std::size_t i = 1; i < r.size(); ++i) path.lineTo(r[i].x, r[i].y);
                path.closeSubpath();
            }
            entry.rings = std::move(path);
            entry.src = src;
        }
        const QPainterPath mapped = p.xf.map(entry.rings);
        painter.save();
        QColor fill = color;
        // A highlighted fill turns translucent, replacing the colour's own alpha, and its dashed
        // outline goes on top.
        if (highlighted) fill.setAlpha(110);
        painter.fillPath(mapped, fill);
        if (highlighted) painter.strokePath(mapped, dashed);
        painter.restore();
        return;
    }
    const std::vector<hatch::Segment>& segs = h.hatch_lines();
    // Without this outline a hatch that yields no pattern lines would not show at all.
    if (segs.empty()) {
        painter.setPen(dashed);
        for (const Path& r : rings) polyline(p, r);
        return;
    }
    QPen pen(color, p.w, Qt::SolidLine, Qt::RoundCap);
    pen.setCosmetic(false);
    painter.setPen(pen);
    for (const hatch::Segment& s : segs) {
        // A segment without length is a dot of the pattern; drawn as a point, the round cap gives
        // it the pen's width.
        if (std::abs(s.a.x - s.b.x) <= 1e-12 && std::abs(s.a.y - s.b.y) <= 1e-12)
            painter.drawPoint(p.map(s.a));
        else
            painter.drawLine(QLineF(p.map(s.a), p.map(s.b)));
    }
    if (highlighted) {
        painter.setPen(dashed);
        for (const Path& r : rings) polyline(p, r);
    }
}

}  // namespace vm::render_detail
