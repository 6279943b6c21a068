// The one state the options bar shows, read by the window's glue after
// every prompt: the drawing options, the transform tools' keep flags and
// the modify tools' state merged in that order, the active key and the
// dimension direction.
#include "engine/inquiry/meas_tool.h"
#include "engine/ultools/ul_tool.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/dim.h"
#include "gui/canvas/draw.h"
#include "gui/canvas/insert_run.h"
#include "gui/canvas/modify.h"
#include "gui/canvas/transform.h"
#include "gui/widgets/qtext.h"

namespace vm::canvas {

namespace {

QVariant draw_variant(const draw::DrawTool::StateValue& v) {
    return std::visit([](const auto& x) { return option_variant(tool::OptionValue(x)); }, v);
}

// One engine tool serves several commands: the bar names the command.
std::optional<QString> command_key(const Canvas& c) {
    const tool::Tool* t = c.cmd.engine_tool.get();
    if (const auto* m = dynamic_cast<const inquiry::MeasTool*>(t)) return qstr(to_key(m->mode()));
    if (const auto* u = dynamic_cast<const ultools::UnderlayTool*>(t)) return "ul:" + qstr(to_key(u->mode()));
    return std::nullopt;
}

// A new text from the text dialog is placed by the insert command as its
// one entity.
bool placing_text(const InsertState& s) {
    return !s.once && s.ents.size() == 1 &&
           (s.ents.front()->kind() == Kind::Text || s.ents.front()->kind() == Kind::LaserText);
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
        s.key = "dim:" + qstr(dim_kind(c));
    else if (d && d->kind == draw::DrawKind::Rect && d->opts.rect_square)
        s.key = "draw:square";
    else if (c.cmd.tool == "insert" && insert_state(const_cast<Canvas&>(c)).once)
        s.key = "paste";  // the insert command placing a paste once
    else if (c.cmd.tool == "insert" && placing_text(insert_state(const_cast<Canvas&>(c))))
        s.key = "text";
    else if (const std::optional<QString> k = command_key(c))
        s.key = *k;
    else if (c.cmd.tool)
        s.key = QString::fromStdString(*c.cmd.tool);
    s.dir = dim_force_angle(c);
    return s;
}

}  // namespace vm::canvas
