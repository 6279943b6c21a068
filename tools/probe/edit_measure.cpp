// Measure for `vmprobe edit` (tools/probe/edit_ops.h): the step and the
// object; with a pick X Y, counting starts at the end nearer it (as after a
// pick in the canvas), without one at the object's start (as for an object
// selected before the command).
#include "core/model/document.h"
#include "engine/cadtools/measure.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string measure_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const double step = arg_number(args, 0);
    std::optional<Pt> near;
    if (args.size() > 3) near = arg_point(args, 2);
    Edit ed = cadtools::measure(doc, arg_entity(doc, args, 1, near.value_or(Pt{})), step, near);
    std::string msg = ed.msg;
    push(std::move(ed), "Odmierz");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"measure", "STEP ID|@ [X Y]   (points every STEP from the end nearer the pick X Y)",
                        measure_op});

}  // namespace
}  // namespace vm::probe
