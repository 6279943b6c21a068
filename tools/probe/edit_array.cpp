// Arrays for `vmprobe edit` (tools/probe/edit_ops.h), as the array tool
// pushes them: a rectangular or polar array with its remap list under
// "Szyk", or a ring of holes under "Otwory na okręgu".
#include "core/geom/num.h"
#include "engine/modify/array.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

int arg_count(const std::vector<std::string>& args, std::size_t i) {
    if (i >= args.size()) throw UsageError("missing count");
    const auto v = num::parse_int(args[i]);
    if (!v) throw UsageError("not a count: " + args[i]);
    return static_cast<int>(*v);
}

// "-" for an absent optional number.
std::optional<double> arg_opt(const std::vector<std::string>& args, std::size_t i) {
    if (i < args.size() && args[i] == "-") return std::nullopt;
    return arg_number(args, i);
}

std::vector<int> arg_ids(const std::vector<std::string>& args, std::size_t i) {
    std::vector<int> ids;
    for (; i < args.size(); ++i) {
        const auto v = num::parse_int(args[i]);
        if (!v) throw UsageError("not an entity id: " + args[i]);
        ids.push_back(static_cast<int>(*v));
    }
    if (ids.empty()) throw UsageError("needs entity ids");
    return ids;
}

std::string array_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    if (args.empty()) throw UsageError("needs rect, polar or holes");
    const std::string& form = args[0];
    modify::ArrayResult r;
    // The preview's steps: reported, no step pushed.
    if (form == "steps") {
        const auto [dx, dy] = modify::rect_steps(arg_point(args, 1), arg_count(args, 3), arg_count(args, 4),
                                                 arg_number(args, 5), arg_number(args, 6), arg_number(args, 7) != 0,
                                                 arg_number(args, 8) != 0);
        report_field("steps_xy", Json::array({dx, dy}));
        return "";
    }
    if (form == "pstep") {
        const auto [step, total] = modify::polar_step(arg_count(args, 1), arg_number(args, 2),
                                                      arg_number(args, 3) != 0, arg_number(args, 4) != 0);
        report_field("step_total", Json::array({step, total}));
        return "";
    }
    if (form == "rect") {
        r = modify::array_rect(doc, arg_ids(args, 6), arg_count(args, 1), arg_count(args, 2), arg_number(args, 3),
                               arg_number(args, 4), arg_number(args, 5));
    } else if (form == "polar") {
        r = modify::array_polar(doc, arg_ids(args, 8), arg_point(args, 1), arg_count(args, 3), arg_number(args, 4),
                                arg_number(args, 5) != 0, arg_opt(args, 6), arg_opt(args, 7));
    } else if (form == "holes") {
        const Pt c = arg_point(args, 1);
        const double pcd = arg_number(args, 3), d = arg_number(args, 5);
        const int n = arg_count(args, 4);
        Edit e;
        e.adds = modify::holes_on_circle(c, pcd, n, d, args.size() > 6 ? arg_number(args, 6) : 0.0);
        e.msg = "Otwory na okręgu: " + num::int_text(n) + " × Ø" + num::shown(d, 3) + " na Ø" + num::shown(pcd, 3);
        const std::string msg = e.msg;
        push(std::move(e), "Otwory na okręgu");
        return msg;
    } else {
        throw UsageError("unknown array form: " + form);
    }
    const std::string msg = r.edit.msg;
    push(std::move(r.edit), "Szyk", std::move(r.remaps));
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"array",
                        "rect NX NY DX DY ANGLE ID... | polar CX CY N TOTAL ROTATE(0|1) STEP|- RADIUS|- ID... | "
                        "holes CX CY PCD N D [A0] | steps W H NX NY VX VY GAP(0|1) FIT(0|1) | pstep N VALUE BETWEEN(0|1) "
                        "CW(0|1)   (copies in a grid or around a centre, a ring of holes, or the preview's steps)",
                        array_op});

}  // namespace
}  // namespace vm::probe
