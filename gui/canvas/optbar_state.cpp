// The one state the options bar shows, read by the window's glue after
// every prompt: the drawing options, the transform tools' keep flags and
// the modify tools' state merged in that order, the active key and the
// dimension direction.
#include "gui/canvas/canvas.h"
#include "gui/canvas/dim.h"
#include "gui/canvas/draw.h"
#include "gui/canvas/insert_run.h"
#include "gui/canvas/modify.h"
#include "gui/canvas/transform.h"

namespace vm::canvas {

namespace {

QVariant draw_variant(const draw::DrawTool::StateValue& v) {
    return std::visit([](const auto& x) { return option_variant(tool::OptionValue(x)); }, v);
}

}  // namespace

OptbarState optbar_state(const Canvas& c) {
    OptbarState s;
    const draw::DrawTool* d = running_draw(c);
    if (d) {
        for (const auto& [k, v] : d->state()) s.map.insert(QString::fromStdString(k), draw_variant(v));
    } else {
        const draw::DrawOptions& o = draw_opts(const_cast<Canvas&>(c));
        s.map.insert("arc", false);
        s.map.insert("sides", o.sides);
        s.map.insert("inscribed", o.inscribed);
    }
    s.map.insert("keep", xf_keep(c));
    s.map.insert("mirror_keep", mirror_keep(c));
    const QVariantMap m = mod_state(c);
    for (auto it = m.begin(); it != m.end(); ++it) s.map.insert(it.key(), it.value());
    if (running_dim(c))
        s.key = "dim:" + QString::fromUtf8(dim_kind(c).data(), static_cast<qsizetype>(dim_kind(c).size()));
    else if (d && d->kind == draw::DrawKind::Rect && d->opts.rect_square)
        s.key = "draw:square";
    else if (c.cmd.tool == "insert" && insert_state(const_cast<Canvas&>(c)).once)
        s.key = "paste";  // the insert command placing a paste once
    else if (c.cmd.tool)
        s.key = QString::fromStdString(*c.cmd.tool);
    s.dir = dim_force_angle(c);
    return s;
}

}  // namespace vm::canvas
