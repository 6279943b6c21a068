#include "gui/canvas/scene_cache.h"

#include <cmath>
#include <new>
#include <string>

#include <QPainter>

#include "core/model/dimstyle.h"
#include "gui/canvas/canvas.h"

namespace vm::canvas {

namespace {

SceneKey key_of(const Canvas& c, const RenderStyle& st) {
    SceneKey k;
    k.doc = &c.doc;
    k.gen = c.scene.gen;
    k.entities = c.doc.entities.size();
    k.next_id = c.doc.next_id();
    k.layers.assign(c.doc.layers.begin(), c.doc.layers.end());
    k.bg = st.bg.rgba();
    k.pen_px = st.pen_px;
    k.dim_pen_px = st.dim_pen_px;
    k.dark_bg = st.dark_bg;
    k.monochrome = st.monochrome;
    k.antialias = c.look.antialias;
    k.dimscale = c.doc.dimscale;
    if (c.doc.dim_style) k.dim_style = c.doc.dim_style->to_json_text();
    return k;
}

}  // namespace

void short_of_memory(Canvas& c) {
    c.renderer.clear_cache();
    c.scene.bands.clear_cache();
    try {
        c.say(std::string(NO_MEMORY_TO_DRAW));
    } catch (const std::bad_alloc&) {  // nothing left even for the message: the frame goes on
    }
}

void Canvas::nav_touch() {
    scene.nav_active = true;
    scene.timer->start();
}

SceneView current_view(const Canvas& c) {
    return SceneView{c.scale, c.ox, c.oy, c.width(), c.height(), c.devicePixelRatioF()};
}

bool draw_moved(Canvas& c, QPainter& p, const QImage& image, const SceneView& made, double ms) {
    const SceneView view = current_view(c);
    if (!c.scene.nav_active || !(ms > SCENE_SLOW_MS) || made.width != view.width || made.height != view.height ||
        made.dpr != view.dpr)
        return false;
    const double k = c.scale / made.scale;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.translate((made.ox - c.ox) * c.scale, c.height() - made.height * k - (made.oy - c.oy) * c.scale);
    p.scale(k, k);
    p.drawImage(QPointF(0, 0), image);
    p.restore();
    return true;
}

// Draws the document from the cached image, scaled while the view moves
// over a slow drawing, or renders it anew.
void paint_scene(Canvas& c, QPainter& p) {
    // A fit waits for the widget's first layout (a drawing opened into a
    // tab not shown yet): the view is about to change, so a render now would
    // be thrown away at once and the opening would render the drawing twice.
    if (c.pending_fit) return;
    const RenderStyle st = c.render_style();
    const double dpr = c.devicePixelRatioF();
    const SceneView view = current_view(c);
    SceneKey key = key_of(c, st);
    if (auto& s = c.scene.scene; s && s->key == key) {
        if (s->view == view) {
            p.drawImage(QPointF(0, 0), s->image);
            return;
        }
        if (draw_moved(c, p, s->image, s->view, s->ms)) {
            ++c.scene.scaled;
            return;
        }
    }
    const int w = std::max(1, static_cast<int>(std::lround(c.width() * dpr)));
    const int h = std::max(1, static_cast<int>(std::lround(c.height() * dpr)));
    // The last scene's image is drawn over again when it has this size:
    // a new one of full HD is 8 MB of fresh pages, whose faults cost more
    // than clearing it.
    QImage img;
    if (c.scene.scene && c.scene.scene->image.width() == w && c.scene.scene->image.height() == h &&
        c.scene.scene->image.format() == QImage::Format_ARGB32_Premultiplied)
        img = std::move(c.scene.scene->image);
    if (img.isNull()) img = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    const double t0 = c.clock().now_ms();
    bool drawn = true;
    try {
        const std::optional<Box> viewport = c.viewport_world();
        if (c.doc.entities.size() < SCENE_BANDS_MIN) {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing, c.look.antialias);
            c.renderer.render_document(ip, c.doc, c.xf(), st, viewport, nullptr, &c.index);
        } else {
            {
                QPainter ip(&img);
                c.renderer.list_document(ip, c.doc, c.xf(), st, viewport, nullptr, &c.index, c.scene.list);
            }
            DrawOverrides ov;
            ov.viewport = viewport;
            c.scene.bands.draw(img, c.look.antialias, &c.doc, c.scene.list, c.xf(), st, ov);
        }
    } catch (const std::bad_alloc&) {
        // What was drawn stays the scene of this view, so that the frames
        // that follow do not try again until the view or the drawing change.
        drawn = false;
    }
    if (!drawn) short_of_memory(c);
    const double ms = c.clock().render_ms(c.clock().now_ms() - t0);
    ++c.scene.renders;
    c.renderer.prune(c.doc.entities.size());
    c.scene.bands.prune(c.doc.entities.size());
    c.scene.scene = Scene{std::move(key), view, std::move(img), ms};
    p.drawImage(QPointF(0, 0), c.scene.scene->image);
}

}  // namespace vm::canvas
