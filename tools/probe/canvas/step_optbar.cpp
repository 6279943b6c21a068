// The canvas driver's steps of the options bar's protocol, and what the
// record shows of it:
//   param KEY TEXT     a field edited (mod_param); TEXT the rest of the line,
//                      empty when missing; the step's record gets `taken`
//   toggle KEY [on|off]  a switch (mod_toggle; without a state it flips)
//   execute            "Wykonaj ✓" (mod_execute)
// `optbar` in every step while a command runs: the state map, the active
// key and the dimension direction (optbar_state).
#include "gui/canvas/canvas.h"
#include "gui/canvas/modify.h"
#include "tools/probe/canvas/family_steps.h"
#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {
namespace {

// The answer of the last `param` step, shown once in its record.
std::optional<bool>& last_taken() {
    static std::optional<bool> taken;
    return taken;
}

Json variant_json(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool: return v.toBool();
        case QMetaType::Int: return v.toInt();
        case QMetaType::Double: return v.toDouble();
        case QMetaType::QString: return v.toString().toStdString();
        default: return nullptr;
    }
}

std::string rest_after(const Words& ws, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < ws.size(); ++i) out += (i > from ? " " : "") + ws[i];
    return out;
}

VM_CANVAS_STEP(FamilyStep{"param", "param KEY [TEXT]",
                          [](const Words& ws) {
                              if (ws.empty()) throw UsageError("param needs KEY and TEXT");
                          },
                          [](canvas::Canvas& c, const canvas_script::Step& st) {
                              last_taken() = canvas::mod_param(c, st.words[0], rest_after(st.words, 1));
                          }});

VM_CANVAS_STEP(FamilyStep{"toggle", "toggle KEY [on|off]",
                          [](const Words& ws) {
                              if (ws.empty() || ws.size() > 2 || (ws.size() == 2 && ws[1] != "on" && ws[1] != "off"))
                                  throw UsageError("toggle needs KEY and optionally on or off");
                          },
                          [](canvas::Canvas& c, const canvas_script::Step& st) {
                              std::optional<bool> on;
                              if (st.words.size() == 2) on = st.words[1] == "on";
                              canvas::mod_toggle(c, st.words[0], on);
                          }});

VM_CANVAS_STEP(FamilyStep{"execute", "execute",
                          [](const Words& ws) {
                              if (!ws.empty()) throw UsageError("execute takes nothing");
                          },
                          [](canvas::Canvas& c, const canvas_script::Step&) { canvas::mod_execute(c); }});

VM_CANVAS_RECORD_FIELD(RecordField{"taken", [](const canvas::Canvas&) -> std::optional<Json> {
                                       const std::optional<bool> t = last_taken();
                                       last_taken().reset();
                                       return t ? std::optional<Json>(*t) : std::nullopt;
                                   }});

VM_CANVAS_RECORD_FIELD(RecordField{
    "optbar", [](const canvas::Canvas& c) -> std::optional<Json> {
        if (c.idle()) return std::nullopt;
        const canvas::OptbarState s = canvas::optbar_state(c);
        Json map = Json::object();
        for (auto it = s.map.begin(); it != s.map.end(); ++it) map[it.key().toStdString()] = variant_json(it.value());
        return Json{{"map", map}, {"key", s.key.toStdString()}, {"dir", s.dir ? Json(*s.dir) : Json(nullptr)}};
    }});

}  // namespace
}  // namespace vm::probe
