// The transform family: the engine tool of each command (engine/xform/)
// run through the tool host, with what the canvas adds around it: the
// crossing window remembered for stretch, the calculator of the fields
// (the tab's last result, its history), the tracking points emptied by
// every point handed in, the fields' keys before the canvas's own, and the
// stretch window with its moving points in the paint pass.
#include "gui/canvas/transform.h"

#include <QPainter>

#include "core/services/app_config.h"
#include "engine/calculator.h"
#include "engine/command_table.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/snapping.h"

namespace vm::canvas {

namespace {

struct TransformState {
    xform::XfOptions opts;
    xform::XdFields xd;
};

TransformState& state(Canvas& c) { return c.part<TransformState>(); }
const TransformState& state(const Canvas& c) { return const_cast<Canvas&>(c).part<TransformState>(); }

// "=" text of the fields through the canvas's calculator: the tab's last
// result is `ans`, and every value joins the calculator's history.
xform::Calculator calculator(Canvas& c) {
    return [&c](const std::string& entry) -> xform::Expanded {
        try {
            const calc::Expansion ex = calc::expand(entry, c.cmd.calc_ans);
            if (!ex.values.empty()) c.cmd.calc_ans = ex.values.back();
            for (const double v : ex.values) emit c.calc_done(QString::fromStdString(entry), v);
            return {true, ex.text};
        } catch (const calc::CalcError& e) {
            return {false, e.what()};
        }
    };
}

class XfRun : public xform::XfTool {
public:
    XfRun(Canvas& c, xform::XfKind kind, std::optional<xform::FrozenCross> cross)
        : XfTool(kind, state(c).opts, state(c).xd, std::move(cross), &c.index, calculator(c)), c_(c) {}

    tool::Answer start(const tool::Context& cx) override { return settle(XfTool::start(cx)); }
    tool::Answer click(const tool::Context& cx, Pt p, tool::Mods m) override { return settle(XfTool::click(cx, p, m)); }
    tool::Answer text(const tool::Context& cx, std::string_view t) override { return settle(XfTool::text(cx, t)); }

    // After every answer: a point handed in empties the tracking points and
    // lines; the canvas's stage follows the tool's.
    tool::Answer settle(tool::Answer a) {
        if (points_in() != seen_) {
            seen_ = points_in();
            clear_tracking(c_);
        }
        c_.cmd.tool_stage = stage();
        return a;
    }

private:
    Canvas& c_;
    int seen_ = 0;
};

XfRun* xf_run(Canvas& c) { return dynamic_cast<XfRun*>(c.cmd.engine_tool.get()); }
const XfRun* xf_run(const Canvas& c) { return dynamic_cast<const XfRun*>(c.cmd.engine_tool.get()); }

// An answer of the fields: applied (the tool may end with it), then the
// focus and the text handed to the command line; false when not taken.
bool apply(Canvas& c, XfRun& run, xform::FieldAnswer fa) {
    if (!fa.answer.taken) return false;
    const bool focus = fa.focus;
    const std::optional<std::string> forward = std::move(fa.forward);
    c.apply_answer(run.settle(std::move(fa.answer)));
    if (focus) c.setFocus();
    if (forward) emit c.forward_text(QString::fromStdString(*forward));
    return true;
}

void start_transform(Canvas& c, std::string_view id) {
    const auto kind = from_key<xform::XfKind>(id);
    if (!kind) return;
    // Stretch takes the crossing window the selection was made with, once.
    std::optional<xform::FrozenCross> cross;
    if (*kind == xform::XfKind::Stretch && c.ptr.last_cross)
        cross = xform::FrozenCross{c.ptr.last_cross->rect, c.ptr.last_cross->selection};
    if (*kind == xform::XfKind::Stretch) c.ptr.last_cross.reset();
    c.start_tool(std::make_unique<XfRun>(c, *kind, std::move(cross)));
    // Only a command that started is the one an empty Enter repeats.
    if (xf_run(c)) c.cmd.last_cmd = command_table::primary(id);
}

xform::XdKeyIn key_in(const KeyEvent& e) {
    xform::XdKeyIn k;
    switch (e.key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: k.key = xform::XdKey::Enter; break;
        case Qt::Key_Escape: k.key = xform::XdKey::Escape; break;
        case Qt::Key_Backspace: k.key = xform::XdKey::Backspace; break;
        default:
            k.key = xform::XdKey::Other;
            k.text = e.text;
            break;
    }
    k.ctrl = e.mods.testFlag(Qt::ControlModifier);
    return k;
}

// `_xd_key`, and Tab while the fields are on (taken, so the focus stays).
bool field_key(Canvas& c, const KeyEvent& e) {
    XfRun* run = xf_run(c);
    if (!run) return false;
    const tool::Context cx = c.tool_context();
    if (!run->xd_on(cx)) return false;
    return apply(c, *run,
                 e.key == Qt::Key_Tab || e.key == Qt::Key_Backtab ? run->xd_tab(cx, e.key == Qt::Key_Backtab)
                                                                  : run->xd_key(cx, key_in(e)));
}

QColor qc(std::string_view hex) { return QColor(QString::fromUtf8(hex.data(), static_cast<qsizetype>(hex.size()))); }

// The squares of the points that will move, drawn once into an image of
// the widget and reused while the points and the view stay: stroked one by
// one, up to 2000 squares cost more than the rest of a frame.
struct MovingSquares {
    std::vector<Pt> pts;
    SceneView view;
    bool antialias = true;
    QImage image;
};

void paint_squares(Canvas& c, QPainter& p, const std::vector<Pt>& pts) {
    if (pts.empty()) return;
    MovingSquares& ms = c.part<MovingSquares>();
    const double dpr = c.devicePixelRatioF();
    const SceneView view{c.scale, c.ox, c.oy, c.width(), c.height(), dpr};
    if (ms.image.isNull() || !(ms.view == view) || ms.antialias != c.look.antialias || ms.pts != pts) {
        QImage img(std::max(1, static_cast<int>(std::lround(c.width() * dpr))),
                   std::max(1, static_cast<int>(std::lround(c.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing, c.look.antialias);
            ip.setPen(QPen(qc(app_config::GHOST_COLOR), 1.5));
            for (const Pt q : pts) ip.drawRect(QRectF(c.to_screen(q) - QPointF(4, 4), QSizeF(8, 8)));
        }
        ms = MovingSquares{pts, view, c.look.antialias, std::move(img)};
    }
    p.drawImage(QPointF(0, 0), ms.image);
}

// The stretch window (dragged or chosen) and the points that will move.
void paint_stretch(Canvas& c, QPainter& p) {
    const XfRun* run = xf_run(c);
    if (!run || run->kind() != xform::XfKind::Stretch) return;
    const xform::XfMarks m = run->marks(c.tool_context());
    if (m.window) {
        const QRectF r =
            QRectF(c.to_screen({m.window->xmin, m.window->ymax}), c.to_screen({m.window->xmax, m.window->ymin}));
        p.setBrush(QColor(80, 200, 120, 30));
        p.setPen(QPen(QColor(80, 200, 120), 1.0, Qt::DashLine));
        p.drawRect(r);
    }
    paint_squares(c, p, m.moving);
}

}  // namespace

const xform::XfTool* running_transform(const Canvas& c) { return xf_run(c); }

const xform::XdFields& xd_state(const Canvas& c) { return state(c).xd; }

void apply_vector(Canvas& c, double dx, double dy) {
    c.tool_step([&] {
        XfRun* run = xf_run(c);
        if (!run) return false;
        tool::Answer a = run->apply_vector(c.tool_context(), dx, dy);
        if (!a.taken) return false;
        c.apply_answer(run->settle(std::move(a)));
        return true;
    });
}

bool xd_on(const Canvas& c) {
    const XfRun* run = xf_run(c);
    return run && run->xd_on(c.tool_context());
}

bool xd_tab(Canvas& c, bool back) {
    XfRun* run = xf_run(c);
    return run && apply(c, *run, run->xd_tab(c.tool_context(), back));
}

bool xd_take_text(Canvas& c, const std::string& text) {
    XfRun* run = xf_run(c);
    return run && apply(c, *run, run->xd_take_text(c.tool_context(), text));
}

bool xf_keep(const Canvas& c) { return state(c).opts.keep; }

bool mirror_keep(const Canvas& c) { return state(c).opts.mirror_keep; }

void install_transform(Registry& r) {
    for (const auto& row : xform::XF_NAMES) r.on_run(std::string(row.key), start_transform);
    r.on_key(POINTER_FIELDS, field_key);
    r.on_reset([](Canvas& c) { state(c).xd.reset(); });
    r.on_paint(PAINT_STRETCH, paint_stretch);
}

}  // namespace vm::canvas
