// The paint steps of the canvas itself (background, scene, origin icon,
// selection with grips, hover, the selection rectangle), the render style,
// and the small painters that the previews of the tools share.
#include <cmath>
#include <numbers>
#include <set>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "core/services/app_config.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/grips.h"
#include "gui/canvas/registry.h"
#include "render/band_draw.h"

namespace vm::canvas {

void paint_scene(Canvas& c, QPainter& p);

namespace {

QColor qc(std::string_view hex) { return QColor(QString::fromUtf8(hex.data(), static_cast<qsizetype>(hex.size()))); }
QColor qc(app_config::Rgba c) { return QColor(c.r, c.g, c.b, c.a); }

constexpr double ORIGIN_ARM = 22.0;

void paint_background(Canvas& c, QPainter& p) { p.fillRect(c.rect(), c.render_style().bg); }

void paint_origin(Canvas& c, QPainter& p) {
    if (!c.look.show_origin) return;
    const QPointF o = c.to_screen({0, 0});
    const double arm = ORIGIN_ARM;
    if (o.x() < -arm || o.y() < -arm || o.x() > c.width() + arm || o.y() > c.height() + arm) return;
    const bool dark = c.look.dark_bg;
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen neg(QColor(150, 146, 140, 170), 1.0, Qt::DashLine);
    p.setPen(neg);
    p.drawLine(o, o + QPointF(-0.6 * arm, 0));
    p.drawLine(o, o + QPointF(0, 0.6 * arm));
    const QColor cx = qc(dark ? "#E5533D" : "#C0392B");
    const QColor cy = qc(dark ? "#3FBF5F" : "#1E8E3E");
    auto arrow = [&](QPointF tip, QPointF back, QPointF aside, const QColor& col) {
        p.setPen(QPen(col, 1.6));
        p.drawLine(o, tip);
        p.drawLine(tip, tip + back + aside);
        p.drawLine(tip, tip + back - aside);
    };
    arrow(o + QPointF(arm, 0), QPointF(-5, 0), QPointF(0, 3), cx);
    arrow(o + QPointF(0, -arm), QPointF(0, 5), QPointF(3, 0), cy);
    p.setPen(QPen(qc(dark ? "#E6E2DC" : "#3A3630"), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(o.x() - 3, o.y() - 3, 6, 6));
    QFont f = c.font();
    f.setBold(true);
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(cx);
    p.drawText(o + QPointF(arm + 3, 4), "X");
    p.setPen(cy);
    p.drawText(o + QPointF(-3 - p.fontMetrics().horizontalAdvance("Y"), -arm - 4), "Y");
}

// A large selection (at least this many objects, or of IMAGE_MIN_VERTICES
// vertices: a few long polylines) is drawn into an image of the widget, in bands on
// several processors (render/band_draw.h), with its grips, and the image is
// reused while the selection, the drawing, the look and the view stay: a
// command that moves thousands of selected objects then paints its frames
// without drawing them all again, and so does every mouse move over a
// selection of long polylines. While the view moves over a highlight that
// took long to draw, the image is shown scaled as the scene's is, until
// the view settles.
constexpr std::size_t SELECTION_IMAGE_MIN = 500;

struct SelectionImage {
    std::set<int> ids;
    std::uint64_t gen = 0;  // the canvas's generation of its document
    SceneView view;
    bool antialias = true;
    bool dark_bg = true;  // the grips' outline
    QImage image;
    double ms = 0.0;                  // what drawing it took
    BandDraw bands;                   // keeps the chords of the selected entities between images
    std::vector<const Entity*> ents;  // scratch: the selected entities
};

void draw_grips(const Canvas& c, QPainter& p, const std::vector<GripHit>& grips) {
    if (grips.empty()) return;
    p.setPen(QPen(qc(c.look.dark_bg ? "#FFFFFF" : "#1A1814"), 1.0));
    p.setBrush(qc(app_config::SELECT_COLOR));
    for (const GripHit& g : grips) {
        const QPointF s = c.to_screen(g.p);
        p.drawRect(QRectF(s.x() - 3.5, s.y() - 3.5, 7, 7));
    }
}

DrawOverrides selection_look(const Canvas& c) {
    DrawOverrides o;
    o.color = qc(app_config::SELECT_COLOR);
    o.width_px = 2.0;
    o.pen_style = Qt::DashLine;
    o.viewport = c.viewport_world();
    return o;
}

void paint_selection(Canvas& c, QPainter& p) {
    if (c.selected.empty()) return;
    SelectionImage& si = c.part<SelectionImage>();
    const SceneView view = current_view(c);
    const bool current = !si.image.isNull() && si.gen == c.scene.gen && si.antialias == c.look.antialias &&
                         si.dark_bg == c.look.dark_bg && si.ids == c.selected;
    if (current && si.view == view) {
        p.drawImage(QPointF(0, 0), si.image);
        return;
    }
    if (current && draw_moved(c, p, si.image, si.view, si.ms)) return;
    std::vector<const Entity*>& ents = si.ents;
    ents.clear();
    for (int id : c.selected)
        if (const Entity* e = c.doc.entities.get(id)) ents.push_back(e);
    if (ents.empty()) return;
    if (!worth_an_image(ents, SELECTION_IMAGE_MIN)) {
        c.renderer.draw(p, &c.doc, std::span<const Entity* const>(ents), c.xf(), c.render_style(), selection_look(c));
        draw_grips(c, p, shown_grips(c));
        return;
    }
    const double t0 = c.clock().now_ms();
    const double dpr = view.dpr;
    const int w = std::max(1, static_cast<int>(std::lround(c.width() * dpr)));
    const int h = std::max(1, static_cast<int>(std::lround(c.height() * dpr)));
    // The last image is drawn over again when it has the size (as the
    // scene's: fresh pages cost more than clearing them).
    QImage img;
    if (si.image.width() == w && si.image.height() == h) img = std::move(si.image);
    if (img.isNull()) img = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    si.bands.draw(img, c.look.antialias, &c.doc, std::span<const Entity* const>(ents), c.xf(), c.render_style(),
                  selection_look(c));
    si.bands.prune(c.doc.entities.size());
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing, c.look.antialias);
        draw_grips(c, ip, shown_grips(c));
    }
    si.ids = c.selected;
    si.gen = c.scene.gen;
    si.view = view;
    si.antialias = c.look.antialias;
    si.dark_bg = c.look.dark_bg;
    si.image = std::move(img);
    si.ms = c.clock().render_ms(c.clock().now_ms() - t0);
    p.drawImage(QPointF(0, 0), si.image);
}

void paint_hover(Canvas& c, QPainter& p) {
    if (!c.ptr.hover_id || c.cmd.tool == "grip" || c.cmd.tool == "trim") return;
    const Entity* e = c.doc.entities.get(*c.ptr.hover_id);
    if (!e) return;
    DrawOverrides o;
    o.color = qc(app_config::HOVER_COLOR);
    o.width_px = 2.5;
    const Entity* one[] = {e};
    c.renderer.draw(p, &c.doc, std::span<const Entity* const>(one), c.xf(), c.render_style(), o);
}

void paint_drag_rect(Canvas& c, QPainter& p) {
    if (!c.ptr.drag_rect) return;
    const auto [a, b] = *c.ptr.drag_rect;
    const QRectF r = QRectF(a, b).normalized();
    if (b.x() < a.x()) {
        p.setPen(QPen(QColor(80, 200, 120), 1.0, Qt::DashLine));
        p.setBrush(QColor(80, 200, 120, 40));
    } else {
        p.setPen(QPen(QColor(74, 144, 217), 1.0));
        p.setBrush(QColor(74, 144, 217, 40));
    }
    p.drawRect(r);
}

}  // namespace

RenderStyle Canvas::render_style() const {
    RenderStyle st;
    st.bg = look.dark_bg ? qc(look.bg_dark) : qc(app_config::CANVAS_BG_LIGHT);
    st.pen_px = look.line_px;
    st.dim_pen_px = std::max(1.0, 0.85 * look.line_px);
    st.dark_bg = look.dark_bg;
    st.monochrome = !look.file_colors;
    st.mono_color = look.dark_bg ? QColor(255, 255, 255) : QColor(0, 0, 0);
    st.fast = true;
    return st;
}

QColor Canvas::fill_qcolor() const {
    const app_config::Rgba automatic = look.dark_bg ? app_config::FILL_COLOR_DARK : app_config::FILL_COLOR_LIGHT;
    if (!look.fill_color) return qc(automatic);
    QColor col = aci_color(look.fill_color, look.dark_bg);
    col.setAlpha(automatic.a);
    return col;
}

void Canvas::draw_rubber(QPainter& p, Pt a, Pt b, const QString& label) const {
    const QColor col = qc(app_config::SNAP_COLOR);
    p.setPen(QPen(col, 1.0, Qt::DashLine));
    const QPointF sb = to_screen(b);
    p.drawLine(to_screen(a), sb);
    if (!label.isEmpty()) {
        p.setPen(col);
        p.drawText(sb + QPointF(14, -10), label);
    }
}

void Canvas::draw_snap_marker(QPainter& p, std::string_view kind, Pt at, const QString& name) const {
    const double r = 6.0;
    const QPointF c = to_screen(at);
    p.setPen(QPen(qc(app_config::SNAP_COLOR), 2.0));
    p.setBrush(Qt::NoBrush);
    auto cross = [&](double d) {
        p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
        p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
    };
    if (kind == "end") {
        p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    } else if (kind == "mid") {
        p.drawPolygon(QPolygonF({c + QPointF(0, -r), c + QPointF(r, r), c + QPointF(-r, r)}));
    } else if (kind == "cen") {
        p.drawEllipse(c, r, r);
    } else if (kind == "node") {
        p.drawEllipse(c, r, r);
        cross(0.7 * r);
    } else if (kind == "qua") {
        p.drawPolygon(QPolygonF({c + QPointF(0, -r), c + QPointF(r, 0), c + QPointF(0, r), c + QPointF(-r, 0)}));
    } else if (kind == "polar" || kind == "track") {
        cross(r / 2);
    } else if (kind == "per") {
        p.drawLine(c + QPointF(-r, r), c + QPointF(r, r));
        p.drawLine(c + QPointF(-r, r), c + QPointF(-r, -r));
        p.drawLine(c + QPointF(-r, 0), c);
        p.drawLine(c, c + QPointF(0, r));
    } else if (kind == "tan") {
        p.drawEllipse(c, 0.8 * r, 0.8 * r);
        p.drawLine(c + QPointF(-r, -0.8 * r), c + QPointF(r, -0.8 * r));
    } else if (kind == "int" || kind == "polint") {
        cross(r);
    } else {
        p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
        p.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
    }
    if (kind != "polar" && kind != "track") {
        p.setPen(qc(app_config::SNAP_COLOR));
        p.drawText(c + QPointF(10, 18), name.isEmpty() ? QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())) : name);
    }
}

void Canvas::draw_dyn_box(QPainter& p, QPointF centre, const tool::ValueBox& f) const {
    const QColor accent = qc("#C8410A");
    const bool active = f.active, fresh = f.fresh;
    QString shown = active ? QString::fromStdString(f.text) + (fresh ? "" : "|") : QString::fromStdString(f.value);
    if (!active) shown += f.degrees ? " °" : " mm";
    const QString label = QString::fromStdString(f.label);
    QFont label_font = font();
    label_font.setPointSizeF(7.5);
    QFont value_font = font();
    value_font.setPointSizeF(9);
    value_font.setBold(true);
    const QFontMetricsF lm(label_font), vm_(value_font);
    const double value_w = vm_.horizontalAdvance(shown);
    const double w = std::max({76.0, value_w + 18, lm.horizontalAdvance(label) + 30});
    const double h = 34;
    const QRectF box(centre.x() - w / 2, centre.y() - h / 2, w, h);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(QColor("#FFFFFF"));
    p.setPen(active ? QPen(accent, 2) : QPen(qc("#A09B94"), 1));
    p.drawRoundedRect(box, 3, 3);
    double label_x = box.left() + 6;
    if (f.locked) {
        // A padlock: the body under a half-circle shackle.
        p.setPen(QPen(accent, 1.2));
        p.setBrush(Qt::NoBrush);
        const QRectF body(box.left() + 6, box.top() + 7, 7, 5);
        p.drawRect(body);
        p.drawArc(QRectF(body.left() + 1, body.top() - 5, 5, 10), 0, 180 * 16);
        label_x += 11;
    }
    p.setFont(label_font);
    p.setPen(qc("#5A5650"));
    p.drawText(QPointF(label_x, box.top() + 12), label);
    const QRectF strip(box.left() + 5, box.top() + 15, value_w + 6, 16);
    p.setFont(value_font);
    if (active && fresh) {
        p.fillRect(strip, qc(app_config::SELECT_COLOR));
        p.setPen(QColor("#FFFFFF"));
    } else {
        p.setPen(f.locked ? accent : qc("#1A1814"));
    }
    p.drawText(QPointF(strip.left() + 3, strip.bottom() - 3), shown);
}

void install_scene_paint(Registry& r) {
    r.on_paint(PAINT_BACKGROUND, paint_background);
    r.on_paint(PAINT_SCENE, paint_scene);
    r.on_paint(PAINT_ORIGIN, paint_origin);
    r.on_paint(PAINT_SELECTION, paint_selection);
    r.on_paint(PAINT_HOVER, paint_hover);
    r.on_paint(PAINT_DRAG_RECT, paint_drag_rect);
}

}  // namespace vm::canvas
