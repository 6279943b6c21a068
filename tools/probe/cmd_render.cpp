// vmprobe render IN OUT.png: a drawing drawn by the renderer into a PNG, fitted
// into the image (or showing a given world box), so output can be looked at
// and sampled. `vmprobe convert` uses it for ".png" when render options are
// given (the image export answers otherwise, cmd_sheets.cpp).
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QString>
#include <QTransform>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/services/errors.h"
#include "fileio/qt/export_image.h"
#include "render/fonts.h"
#include "render/renderer.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {

namespace {

constexpr int MAX_SIDE = 20000;
constexpr double FIT_MARGIN = 0.04;  // of the image's width and height, each side

std::vector<double> numbers(const std::string& text, char sep, const char* what) {
    std::vector<double> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(sep, start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto v = num::parse_finite(part);
        if (!v) throw UsageError(std::string("bad ") + what + ": " + text);
        out.push_back(*v);
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// Sizes in pixels: a number, never negative.
double render_size_option(const Args& a, const char* name, double fallback) {
    const double v = a.number_option(name, fallback);
    if (v < 0.0) throw UsageError(std::string("bad --") + name + ": must not be negative");
    return v;
}

QColor background(const Args& a, const RenderStyle& defaults) {
    const auto s = a.option("bg");
    if (!s) return defaults.bg;
    if (*s == "white") return QColor(255, 255, 255);
    if (*s == "black") return QColor(0, 0, 0);
    const QColor c(QString::fromStdString(*s));
    if (!c.isValid()) throw UsageError("bad --bg: " + *s);
    return c;
}

// The world-to-image transform that fits `box` into w x h pixels (y up),
// with a margin unless the box was asked for.
QTransform fit(const Box& box, int w, int h, double margin) {
    const double bw = box.xmax - box.xmin;
    const double bh = box.ymax - box.ymin;
    const double aw = w * (1.0 - 2.0 * margin);
    const double ah = h * (1.0 - 2.0 * margin);
    double s = 1.0;
    if (bw > 0.0 && bh > 0.0)
        s = std::min(aw / bw, ah / bh);
    else if (bw > 0.0)
        s = aw / bw;
    else if (bh > 0.0)
        s = ah / bh;
    const double cx = (box.xmin + box.xmax) / 2.0;
    const double cy = (box.ymin + box.ymax) / 2.0;
    return QTransform(s, 0.0, 0.0, -s, w / 2.0 - s * cx, h / 2.0 + s * cy);
}

}  // namespace

Json render_png(const Document& doc, const std::string& out, Args& a) {
    int w = 800;
    int h = 600;
    if (const auto size = a.option("size")) {
        const std::vector<double> v = numbers(*size, 'x', "--size");
        if (v.size() != 2 || v[0] < 1 || v[1] < 1 || v[0] > MAX_SIDE || v[1] > MAX_SIDE || v[0] != std::floor(v[0]) ||
            v[1] != std::floor(v[1]))
            throw UsageError("bad --size (WxH, 1 to 20000 pixels): " + *size);
        w = static_cast<int>(v[0]);
        h = static_cast<int>(v[1]);
    }
    RenderStyle style;
    style.bg = background(a, style);
    style.dark_bg = style.bg.lightness() < 128;
    style.mono_color = style.dark_bg ? QColor(255, 255, 255) : QColor(0, 0, 0);
    style.pen_px = render_size_option(a, "pen", style.pen_px);
    style.dim_pen_px = render_size_option(a, "dim-pen", style.dim_pen_px);
    style.dash_px = render_size_option(a, "dash-px", style.dash_px);
    style.min_text_px = render_size_option(a, "min-text", style.min_text_px);
    if (const auto f = a.option("font")) style.font_family = *f;
    style.monochrome = a.flag("mono");
    style.fast = a.flag("fast");

    Box box;
    double margin = FIT_MARGIN;
    if (const auto view = a.option("view")) {
        const std::vector<double> v = numbers(*view, ',', "--view");
        if (v.size() != 4 || !(v[2] > v[0]) || !(v[3] > v[1]) || !std::isfinite(v[2] - v[0]) ||
            !std::isfinite(v[3] - v[1]))
            throw UsageError("bad --view (XMIN,YMIN,XMAX,YMAX): " + *view);
        box = {v[0], v[1], v[2], v[3]};
        margin = 0.0;
    } else if (const auto b = doc.bounds()) {
        box = *b;
    }
    const QTransform xf = fit(box, w, h, margin);
    const QTransform inv = xf.inverted();
    const QPointF c0 = inv.map(QPointF(0.0, 0.0));
    const QPointF c1 = inv.map(QPointF(w, h));
    const Box viewport{std::min(c0.x(), c1.x()), std::min(c0.y(), c1.y()), std::max(c0.x(), c1.x()),
                       std::max(c0.y(), c1.y())};

    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw UserError("Za mało pamięci na obraz " + num::int_text(w) + " × " + num::int_text(h) + " pikseli.");
    image.fill(style.bg);
    Renderer renderer;
    const auto t0 = std::chrono::steady_clock::now();
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, !a.flag("no-aa"));
        renderer.render_document(painter, doc, xf, style, viewport);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    export_image::write_png(image, out);  // through the safe save, never in place

    std::size_t visible = 0;
    doc.for_each_visible([&](EntityMap::ConstRef) { ++visible; });
    Json j;
    j["out"] = out;
    j["width"] = w;
    j["height"] = h;
    j["scale"] = transform_scale(xf);
    j["view"] = Json::array({viewport.xmin, viewport.ymin, viewport.xmax, viewport.ymax});
    j["entities"] = visible;
    j["bg"] = style.bg.name().toStdString();
    j["ms"] = std::round(ms * 100.0) / 100.0;
    return j;
}

namespace {

int run_render(Args& a) {
    fonts::install();
    ensure_gui_app();
    const std::unique_ptr<Document> doc = read_document(a.at(0));
    const std::string& out = a.at(1);
    if (extension_of(out) != ".png") throw UsageError("the output must be a .png file: " + out);
    print_json(render_png(*doc, out, a));
    return 0;
}

VM_PROBE_COMMAND(Command{"render",
                         "IN OUT.png [--size WxH] [--bg white|black|#RRGGBB] [--view XMIN,YMIN,XMAX,YMAX] [--pen PX] "
                         "[--dim-pen PX] [--dash-px PX] [--min-text PX] [--font F] [--mono] [--fast] [--no-aa]   "
                         "(IN: a drawing: .json as import --json or the clipboard writes it, .dxf, or - for JSON "
                         "on stdin)",
                         run_render,
                         {"size", "bg", "pen", "dim-pen", "dash-px", "min-text", "font", "view"}});

}  // namespace
}  // namespace vm::probe
