// The contour overlays: the fill of closed contours under the drawing and
// the marks of open ends over it. Both show the canvas's cached contour
// check (contour_check.h), so switching them on costs one check per change
// of the drawing, however often the view is painted.
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "core/model/dimstyle.h"
#include "core/services/app_config.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/contour_check.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

namespace {

constexpr double END_RADIUS_PX = 7.0;
constexpr double GAP_LABEL_OFFSET_PX = 9.0;
constexpr double GAP_FONT_PT = 8.0;

QColor check_color() {
    return QColor(QString::fromUtf8(app_config::CHECK_COLOR.data(),
                                    static_cast<qsizetype>(app_config::CHECK_COLOR.size())));
}

// The closed rings as one odd-even path in world coordinates, so holes stay
// open; built again only when the drawing changed.
struct FillPath {
    QPainterPath path;
    std::uint64_t gen = 0;
    bool made = false;
};

const QPainterPath& fill_path(Canvas& c) {
    FillPath& f = c.part<FillPath>();
    if (!f.made || f.gen != c.scene.gen) {
        const analysis::CheckResult& r = check_result(c);
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const Path& ring : r.rings) {
            if (ring.size() < 3) continue;
            path.moveTo(ring[0].x, ring[0].y);
            for (std::size_t i = 1; i < ring.size(); ++i) path.lineTo(ring[i].x, ring[i].y);
            path.closeSubpath();
        }
        f.path = std::move(path);
        f.gen = c.scene.gen;
        f.made = true;
    }
    return f.path;
}

void paint_fill(Canvas& c, QPainter& p) {
    if (!c.look.show_fill) return;
    const QPainterPath& path = fill_path(c);
    if (path.isEmpty()) return;
    p.save();
    p.setTransform(c.xf(), true);
    p.setPen(Qt::NoPen);
    p.setBrush(c.fill_qcolor());
    p.drawPath(path);
    p.restore();
}

// A pair of ends, both points rounded to 4 decimals and the pair unordered:
// its gap is labelled once, though each end names the other.
using PairKey = std::pair<std::pair<long long, long long>, std::pair<long long, long long>>;

std::pair<long long, long long> rounded(Pt q) {
    return {std::llround(q.x * 1e4), std::llround(q.y * 1e4)};
}

void paint_check(Canvas& c, QPainter& p) {
    if (!c.look.show_check) return;
    const analysis::CheckResult& r = check_result(c);
    if (r.open_ends.empty()) return;
    p.save();
    const QColor col = check_color();
    QFont label_font = p.font();
    label_font.setPointSizeF(GAP_FONT_PT);
    std::set<PairKey> labelled;
    for (const analysis::OpenEnd& end : r.open_ends) {
        const QPointF at = c.to_screen(end.pt);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(col, 2.0));
        p.drawEllipse(at, END_RADIUS_PX, END_RADIUS_PX);
        if (!end.gap || !end.other) continue;
        const QPointF other = c.to_screen(*end.other);
        p.setPen(QPen(col, 1.0, Qt::DotLine));
        p.drawLine(at, other);
        auto a = rounded(end.pt), b = rounded(*end.other);
        if (b < a) std::swap(a, b);
        if (!labelled.insert({a, b}).second) continue;
        const QPointF mid = (at + other) / 2.0;
        p.setPen(col);
        p.setFont(label_font);
        p.drawText(mid + QPointF(GAP_LABEL_OFFSET_PX, -GAP_LABEL_OFFSET_PX),
                   QString::fromStdString(dimstyle::fmt_value(*end.gap, 3)));
    }
    p.restore();
}

}  // namespace

void install_overlays(Registry& r) {
    r.on_paint(PAINT_FILL, paint_fill);
    r.on_paint(PAINT_CHECK, paint_check);
}

}  // namespace vm::canvas
