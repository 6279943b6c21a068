#include "gui/canvas/preview_paint.h"

#include <cmath>
#include <optional>

#include <QPainter>
#include <QPolygonF>

#include "core/geom/geom.h"
#include "core/services/app_config.h"
#include "gui/canvas/canvas.h"

namespace vm::canvas {

namespace {

QColor qc(std::string_view hex) { return QColor(QString::fromUtf8(hex.data(), static_cast<qsizetype>(hex.size()))); }

QColor color_of(tool::Role r) {
    switch (r) {
        case tool::Role::Ghost: return qc(app_config::GHOST_COLOR);
        case tool::Role::Snap: return qc(app_config::SNAP_COLOR);
        case tool::Role::Select: return qc(app_config::SELECT_COLOR);
        case tool::Role::Hover: return qc(app_config::HOVER_COLOR);
        case tool::Role::Track: return qc(app_config::TRACK_COLOR);
        case tool::Role::Check: return qc(app_config::CHECK_COLOR);
    }
    return qc(app_config::GHOST_COLOR);
}

// Ghosts of at least this many entities (or of IMAGE_MIN_VERTICES vertices:
// a few long polylines) are drawn once into an image at the view's scale
// and turn, and the image is moved with the cursor: a paste of thousands of
// entities then follows the mouse at the cost of one blit.
constexpr std::size_t GHOST_IMAGE_MIN = 1000;

Qt::PenStyle style_of(tool::Pen pen) {
    switch (pen) {
        case tool::Pen::Solid: return Qt::SolidLine;
        case tool::Pen::Dash: return Qt::DashLine;
        case tool::Pen::DashDot: return Qt::DashDotLine;
    }
    return Qt::SolidLine;
}

struct GhostImage {
    // The entities drawn, compared one by one: a tool answers its preview
    // afresh for every frame, so the list's storage changes while its
    // entities stay the same.
    std::vector<const Entity*> ents;
    std::uint64_t gen = 0;  // the canvas's generation of its document (the entities drawn may change)
    double scale = 0, rot = 0, width = 0, dpr = 0;
    bool flip = false;
    tool::Role role = tool::Role::Ghost;
    tool::Pen pen = tool::Pen::Solid;
    bool antialias = true;
    QImage image;
    QPointF origin;  // where the local origin lies in the image (device-independent pixels)
    // The turn asked for by the last frame: a new image is made only for a
    // turn that stays; a turn that follows the cursor turns the image.
    double asked_rot = 0;
    bool asked_flip = false;
};

bool same_entities(const std::vector<const Entity*>& a, const std::vector<ConstEntityPtr>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i].get()) return false;
    return true;
}

// The ghosts' own turn (a mirror in the x axis first, then the rotation).
QTransform turn_of(double rot_deg, bool flip) {
    QTransform t = QTransform().rotate(rot_deg);
    return flip ? QTransform(1, 0, 0, -1, 0, 0) * t : t;
}
QTransform turn_of(const tool::Ghosts& g) { return turn_of(g.rot_deg, g.flip); }

// Draws the ghosts as one cached image; false when the image would be too
// large for the widget (then they are drawn directly).
bool draw_as_image(Canvas& c, QPainter& p, const tool::Ghosts& g, const DrawOverrides& o) {
    GhostImage& gi = c.part<GhostImage>();
    const double dpr = c.devicePixelRatioF();
    const bool drawn = !gi.image.isNull() && gi.scale == c.scale && gi.width == g.width_px && gi.dpr == dpr &&
                       gi.role == g.role && gi.pen == g.pen && gi.antialias == c.look.antialias &&
                       gi.gen == c.scene.gen && same_entities(gi.ents, g.ents);
    const bool same = drawn && gi.rot == g.rot_deg && gi.flip == g.flip;
    const bool steady = gi.asked_rot == g.rot_deg && gi.asked_flip == g.flip;
    gi.asked_rot = g.rot_deg;
    gi.asked_flip = g.flip;
    if (drawn && !same && !steady) {
        // The image's pixels back to the world of its own turn, that turn
        // undone, the ghosts' turn and place, the view.
        const double s = c.scale;
        const QTransform pixels(1 / s, 0, 0, -1 / s, -gi.origin.x() / s, gi.origin.y() / s);
        const QTransform t = pixels * turn_of(gi.rot, gi.flip).inverted() * turn_of(g) *
                             QTransform::fromTranslate(g.offset.x, g.offset.y) * c.xf();
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setTransform(t, true);
        p.drawImage(QPointF(0, 0), gi.image);
        p.restore();
        return true;
    }
    if (!same) {
        const QTransform turn = turn_of(g);
        std::optional<Box> box;
        for (const ConstEntityPtr& e : g.ents) {
            const Box b = e->bbox();
            const QRectF r = turn.mapRect(QRectF(QPointF(b.xmin, b.ymin), QPointF(b.xmax, b.ymax)));
            box = geom::bbox_union(box, Box{r.left(), r.top(), r.right(), r.bottom()});
        }
        if (!box) return false;
        const double pad = g.width_px + 2;
        const double w = (box->xmax - box->xmin) * c.scale + 2 * pad, h = (box->ymax - box->ymin) * c.scale + 2 * pad;
        const double limit = 4.0 * std::max(1, c.width()) * std::max(1, c.height());
        if (!(w * h <= limit) || w > 16000 || h > 16000) return false;
        QImage img(std::max(1, static_cast<int>(std::ceil(w * dpr))), std::max(1, static_cast<int>(std::ceil(h * dpr))),
                   QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        const QTransform xf =
            turn * QTransform(c.scale, 0, 0, -c.scale, -box->xmin * c.scale + pad, box->ymax * c.scale + pad);
        {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing, c.look.antialias);
            c.renderer.draw(ip, &c.doc, std::span<const ConstEntityPtr>(g.ents), xf, c.render_style(), o);
        }
        std::vector<const Entity*> drawn;
        drawn.reserve(g.ents.size());
        for (const ConstEntityPtr& e : g.ents) drawn.push_back(e.get());
        const QPointF origin(-box->xmin * c.scale + pad, box->ymax * c.scale + pad);
        gi = GhostImage{std::move(drawn), c.scene.gen, c.scale,          g.rot_deg,      g.width_px, dpr,       g.flip,
                        g.role,           g.pen,       c.look.antialias, std::move(img), origin,     g.rot_deg, g.flip};
    }
    p.drawImage(c.to_screen(g.offset) - gi.origin, gi.image);
    return true;
}

// A circle of a fixed pixel size (a point marker) drawn once into an image
// and stamped at every point: thousands of antialiased rings stroked one by
// one cost a frame hundreds of milliseconds.
struct RingSprite {
    tool::Role role = tool::Role::Ghost;
    double radius = 0, width = 0, dpr = 0;
    QImage image;
};

const QImage& ring_sprite(Canvas& c, const tool::Circle& k) {
    RingSprite& rs = c.part<RingSprite>();
    const double dpr = c.devicePixelRatioF();
    if (rs.image.isNull() || rs.role != k.role || rs.radius != k.radius_px || rs.width != k.width_px || rs.dpr != dpr) {
        const double half = k.radius_px + k.width_px / 2 + 1;
        const int side = static_cast<int>(std::ceil(2 * half * dpr));
        QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing, true);
        ip.setPen(QPen(color_of(k.role), k.width_px));
        ip.setBrush(Qt::NoBrush);
        const double mid = side / dpr / 2;
        ip.drawEllipse(QPointF(mid, mid), k.radius_px, k.radius_px);
        ip.end();
        rs = RingSprite{k.role, k.radius_px, k.width_px, dpr, std::move(img)};
    }
    return rs.image;
}

constexpr double DIM_OFF_PX = 28.0;   // the box's dimension line off the measured segment
constexpr double EXT_FROM_PX = 4.0;   // extension lines from ...
constexpr double EXT_TO_PX = 33.0;    // ... to this far off the segment
constexpr double BESIDE_X_PX = 70.0;  // a box beside its point
constexpr double BESIDE_Y_PX = 34.0;

// Where a box stands; a measured field also gets its dotted dimension.
QPointF place_box(Canvas& c, QPainter& p, const tool::ValueBox& b) {
    if (b.a && b.b) {
        const QPointF sa = c.to_screen(*b.a), sb = c.to_screen(*b.b);
        double nx = b.side.x, ny = -b.side.y;  // the side vector on the screen (y down)
        const double len = std::hypot(nx, ny);
        if (len > 0) {
            nx /= len;
            ny /= len;
        } else {
            ny = -1.0;
        }
        const QPointF n(nx, ny);
        if (b.off_px > 0) return (sa + sb) / 2 + n * b.off_px;
        p.setPen(QPen(qc(app_config::DYN_LINE_COLOR), 1.0, Qt::DotLine));
        p.drawLine(sa + n * EXT_FROM_PX, sa + n * EXT_TO_PX);
        p.drawLine(sb + n * EXT_FROM_PX, sb + n * EXT_TO_PX);
        p.drawLine(sa + n * DIM_OFF_PX, sb + n * DIM_OFF_PX);
        return (sa + sb) / 2 + n * DIM_OFF_PX;
    }
    const QPointF at = c.to_screen(b.at ? *b.at : c.ptr.mouse_world);
    return b.before ? at + QPointF(-BESIDE_X_PX, -BESIDE_Y_PX) : at + QPointF(BESIDE_X_PX, BESIDE_Y_PX);
}

}  // namespace

void paint_preview(Canvas& c, QPainter& p, const tool::Preview& pv) {
    for (const tool::Mark& m : pv.marks) {
        p.setPen(QPen(color_of(m.role), m.width_px));
        const QPointF s = c.to_screen(m.at);
        const double h = m.half_px;
        if (m.diagonal) {
            p.drawLine(s + QPointF(-h, -h), s + QPointF(h, h));
            p.drawLine(s + QPointF(-h, h), s + QPointF(h, -h));
        } else {
            p.drawLine(s + QPointF(-h, 0), s + QPointF(h, 0));
            p.drawLine(s + QPointF(0, -h), s + QPointF(0, h));
        }
    }
    for (const tool::Ghosts& g : pv.ghosts) {
        if (g.ents.empty()) continue;
        DrawOverrides o;
        o.color = color_of(g.role);
        o.width_px = g.width_px;
        if (g.pen != tool::Pen::Solid) o.pen_style = style_of(g.pen);
        if (worth_an_image(g.ents, GHOST_IMAGE_MIN) && draw_as_image(c, p, g, o)) continue;
        QTransform xf = c.xf();
        if (g.flip || g.rot_deg != 0.0 || g.offset.x != 0.0 || g.offset.y != 0.0)
            xf = turn_of(g) * QTransform::fromTranslate(g.offset.x, g.offset.y) * xf;
        c.renderer.draw(p, &c.doc, std::span<const ConstEntityPtr>(g.ents), xf, c.render_style(), o);
    }
    for (const tool::Line& l : pv.lines) {
        p.setPen(QPen(color_of(l.role), l.width_px, style_of(l.pen)));
        p.drawLine(c.to_screen(l.a), c.to_screen(l.b));
    }
    for (const tool::Circle& k : pv.circles) {
        if (k.radius_px > 0) {
            const QImage& ring = ring_sprite(c, k);
            const double mid = ring.width() / ring.devicePixelRatio() / 2;
            p.drawImage(c.to_screen(k.center) - QPointF(mid, mid), ring);
            continue;
        }
        p.setPen(QPen(color_of(k.role), k.width_px));
        p.setBrush(Qt::NoBrush);
        const double r = k.radius * c.scale;
        p.drawEllipse(c.to_screen(k.center), r, r);
    }
    for (const tool::Polygon& g : pv.polygons) {
        if (g.pts.size() < 2) continue;
        QPolygonF poly;
        for (const Pt& w : g.pts) poly << c.to_screen(w);
        QColor fill = color_of(g.role);
        fill.setAlpha(g.fill_alpha);
        p.setPen(QPen(color_of(g.role), g.width_px, style_of(g.pen)));
        p.setBrush(g.fill_alpha > 0 ? QBrush(fill) : QBrush(Qt::NoBrush));
        p.drawPolygon(poly);
        p.setBrush(Qt::NoBrush);
    }
    for (const tool::Rubber& r : pv.rubbers) c.draw_rubber(p, r.a, r.b, QString::fromStdString(r.label));
    for (const tool::Note& n : pv.notes) {
        p.setPen(qc(app_config::SNAP_COLOR));
        p.drawText(c.to_screen(n.at) + QPointF(14, -10), QString::fromStdString(n.text));
    }
}

void forget_ghost_image(Canvas& c) { c.part<GhostImage>() = GhostImage{}; }

void paint_boxes(Canvas& c, QPainter& p, const std::vector<tool::ValueBox>& boxes) {
    for (const tool::ValueBox& b : boxes) {
        p.save();
        const QPointF centre = place_box(c, p, b);
        c.draw_dyn_box(p, centre, b);
        p.restore();
    }
}

}  // namespace vm::canvas
