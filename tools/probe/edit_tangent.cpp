// Tangent lines and the belt for `vmprobe edit` (tools/probe/edit_ops.h), as
// the canvas's tangent tool calls them once its clicks are classified: a
// point then a circle, a circle then a point (drawn in reverse), or a circle
// then a line or a second circle. OPTS holds the tool's switches: P parallel
// (else perpendicular) to a line, W lengthen arcs, T belt; "-" for none.
// New lines go on layer 0 (the canvas hands its current attributes).
#include "core/model/document.h"
#include "engine/tangent/tangent.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::optional<tangent::Curve> picked(const Document& doc, const std::vector<std::string>& args, std::size_t i, Pt p) {
    return tangent::curve_at(doc.entities.get(arg_entity(doc, args, i, p)), p);
}

const tangent::Curve& circle(const std::optional<tangent::Curve>& cv) {
    if (!cv || cv->kind != tangent::CurveKind::Circle) throw EditError(std::string(tangent::CIRCLE_PICK_MSG));
    return *cv;
}

std::string tangent_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    if (args.empty()) throw UsageError("missing OPTS");
    const std::string& opts = args[0];
    if (opts != "-" && opts.find_first_not_of("PWT") != std::string::npos)
        throw UsageError("OPTS: '-' or letters of P, W, T");
    const bool parallel = opts.find('P') != std::string::npos;
    const bool extend = opts.find('W') != std::string::npos;
    const bool trim = opts.find('T') != std::string::npos;
    Edit ed;
    if (args.size() > 1 && args[1] == "from") {
        const Pt P = arg_point(args, 2), pick = arg_point(args, 5);
        ed = tangent::tan_point_circle(doc, P, picked(doc, args, 4, pick), pick, extend);
    } else {
        const Pt q1 = arg_point(args, 2);
        const tangent::Curve cv = circle(picked(doc, args, 1, q1));
        if (args.size() > 4 && args[4] == "to") {
            ed = tangent::tan_point_circle(doc, arg_point(args, 5), cv, q1, extend, {}, true);
        } else {
            const Pt q2 = arg_point(args, 5);
            const std::optional<tangent::Curve> second = picked(doc, args, 4, q2);
            if (second && second->kind == tangent::CurveKind::Line)
                ed = tangent::tan_circle_line(doc, cv, q1, *second, q2, parallel, extend);
            else
                ed = tangent::tan_circle_circle(doc, cv, q1, circle(second), q2, extend, trim);
        }
    }
    const bool belt = trim && !ed.removes.empty();
    std::string msg = ed.msg;
    push(std::move(ed), belt ? "Styczna — pas" : "Styczna");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"tangent",
                        "OPTS from X Y ID|@ PX PY | OPTS ID|@ X1 Y1 to X Y | OPTS ID1|@ X1 Y1 ID2|@ X2 Y2   (a "
                        "tangent line from a point to a circle, from a circle to a point, from a circle to a line "
                        "or to a second circle; OPTS '-' or letters P parallel, W lengthen arcs, T belt)",
                        tangent_op});

}  // namespace
}  // namespace vm::probe
