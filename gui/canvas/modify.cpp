// The modify commands: their starters, the remembered options and the
// option state. Everything a running modify tool does goes through the
// tool host (tool_host.cpp).
#include "gui/canvas/modify.h"

#include "engine/command_table.h"
#include "engine/modtools/make_tool.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

modtools::ModOpts& mod_opts(Canvas& c) { return c.part<modtools::ModOpts>(); }

modtools::ModTool* running_mod(Canvas& c) { return dynamic_cast<modtools::ModTool*>(c.cmd.engine_tool.get()); }

const modtools::ModTool* running_mod(const Canvas& c) {
    return dynamic_cast<const modtools::ModTool*>(c.cmd.engine_tool.get());
}

modtools::ArrayTool* running_array(Canvas& c) { return dynamic_cast<modtools::ArrayTool*>(c.cmd.engine_tool.get()); }

const modtools::ArrayTool* running_array(const Canvas& c) {
    return dynamic_cast<const modtools::ArrayTool*>(c.cmd.engine_tool.get());
}

void start_mod(Canvas& c, std::string_view id) {
    std::unique_ptr<modtools::ModTool> t = modtools::make_tool(id, mod_opts(c));
    if (!t) return;
    c.start_tool(std::move(t));
    c.cmd.last_cmd = command_table::primary(id);
}

QVariant option_variant(const tool::OptionValue& v) {
    struct Visit {
        QVariant operator()(std::monostate) const { return QVariant(); }
        QVariant operator()(bool b) const { return b; }
        QVariant operator()(int i) const { return i; }
        QVariant operator()(double d) const { return d; }
        QVariant operator()(const std::string& s) const { return QString::fromStdString(s); }
    };
    return std::visit(Visit{}, v);
}

QVariantMap mod_state(const Canvas& c) {
    const modtools::ModTool* t = running_mod(c);
    tool::OptionState s;
    if (const modtools::ArrayTool* a = running_array(c))
        s = a->state(c.tool_context());  // the array's keys read the selection
    else
        s = t ? t->options() : modtools::base_state(const_cast<Canvas&>(c).part<modtools::ModOpts>());
    QVariantMap m;
    for (const auto& [k, v] : s) m.insert(QString::fromStdString(k), option_variant(v));
    return m;
}

void install_modify(Registry& r) {
    for (const modtools::ModMaker& m : modtools::mod_makers())
        r.on_run(std::string(m.id), [](Canvas& c, std::string_view id) { start_mod(c, id); });
}

}  // namespace vm::canvas
