// The record's `mod` while a modify tool runs: its `stage` and its option
// `state` (what the options bar shows: `whole`, `split`, `mod_val`, the
// hatch keys ...; null for "nothing").
#include "gui/canvas/canvas.h"
#include "gui/canvas/modify.h"
#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {
namespace {

Json option_json(const tool::OptionValue& v) {
    struct Visit {
        Json operator()(std::monostate) const { return nullptr; }
        Json operator()(bool b) const { return b; }
        Json operator()(int i) const { return i; }
        Json operator()(double d) const { return d; }
        Json operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visit{}, v);
}

VM_CANVAS_RECORD_FIELD(RecordField{"mod", [](const canvas::Canvas& c) -> std::optional<Json> {
                                       const modtools::ModTool* t = canvas::running_mod(c);
                                       if (!t) return std::nullopt;
                                       Json state = Json::object();
                                       for (const auto& [k, v] : t->options()) state[k] = option_json(v);
                                       return Json{{"stage", t->stage_name()}, {"state", state}};
                                   }});

}  // namespace
}  // namespace vm::probe
