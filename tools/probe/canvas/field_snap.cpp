// The record's `snap` (the snap hit of the last move: kind, point, entity
// and reference, the last two null when it has none) and `track` (the
// acquired tracking points, oldest first), each only when there is one.
#include "gui/canvas/canvas.h"
#include "gui/canvas/snapping.h"
#include "tools/probe/canvas/record_fields.h"

namespace vm::probe {
namespace {

Json point_json(Pt p) { return Json::array({p.x, p.y}); }

VM_CANVAS_RECORD_FIELD(RecordField{"snap", [](const canvas::Canvas& c) -> std::optional<Json> {
                                       const auto* s = canvas::snap_state_if(c);
                                       if (!s || !s->hit) return std::nullopt;
                                       Json j = Json::object();
                                       j["kind"] = s->hit->kind;
                                       j["point"] = point_json(s->hit->p);
                                       j["id"] = s->hit->id ? Json(*s->hit->id) : Json(nullptr);
                                       j["ref"] = s->hit->ref ? Json(*s->hit->ref) : Json(nullptr);
                                       return j;
                                   }});

VM_CANVAS_RECORD_FIELD(RecordField{"track", [](const canvas::Canvas& c) -> std::optional<Json> {
                                       const auto* s = canvas::snap_state_if(c);
                                       if (!s || s->tracker.points().empty()) return std::nullopt;
                                       Json j = Json::array();
                                       for (const Pt p : s->tracker.points()) j.push_back(point_json(p));
                                       return j;
                                   }});

}  // namespace
}  // namespace vm::probe
