// The record's `dim`, while the dimension tool runs: its `kind`, `stage`,
// the dimension waiting for confirmation (`confirm`, null when none), the
// direction in force (`force_angle`), the leader's end `mark`, whether a
// leader waits for its text (`pending`), and the chain (`chain`: `frm`,
// `angle`, `rows`, `kfix`; null before it starts; "pick" while its start
// dimension is being picked).
#include "core/model/keys.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/dim.h"
#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {
namespace {

Json opt(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

VM_CANVAS_RECORD_FIELD(RecordField{"dim", [](const canvas::Canvas& c) -> std::optional<Json> {
                                       const dimtool::DimTool* t = canvas::running_dim(c);
                                       if (!t) return std::nullopt;
                                       const dimtool::Memory& m = canvas::dim_memory(c);
                                       Json j = Json::object();
                                       j["kind"] = std::string(to_key(t->kind()));
                                       j["stage"] = t->stage();
                                       j["confirm"] = t->confirm_id() ? Json(*t->confirm_id()) : Json(nullptr);
                                       j["force_angle"] = opt(m.force_angle);
                                       j["mark"] = std::string(to_key(m.leader_mark));
                                       j["pending"] = t->leader_pending().has_value();
                                       if (const auto& ch = t->chain()) {
                                           j["chain"] = Json{{"frm", Json::array({ch->frm.x, ch->frm.y})},
                                                             {"angle", ch->angle},
                                                             {"rows", ch->rows},
                                                             {"kfix", opt(ch->kfix)}};
                                       } else {
                                           j["chain"] = t->chain_pick() ? Json("pick") : Json(nullptr);
                                       }
                                       return j;
                                   }});

}  // namespace
}  // namespace vm::probe
