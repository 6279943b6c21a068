// Hatch regions for `vmprobe edit` (tools/probe/edit_ops.h), as the hatch
// tool pushes them: around a point, or from selected closed contours, under
// "Kreskowanie" (or "Wypełnienie" for a solid fill).
#include "core/geom/num.h"
#include "engine/hatching/hatching.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

// PATTERN SCALE ANGLE where "-" keeps the default (ANSI31, automatic, 0).
struct Opts {
    std::string pattern = "ANSI31";
    std::optional<double> scale;
    double angle = 0.0;
};

Opts arg_opts(const std::vector<std::string>& args, std::size_t i) {
    Opts o;
    if (i < args.size() && args[i] != "-") o.pattern = args[i];
    if (i + 1 < args.size() && args[i + 1] != "-") o.scale = arg_number(args, i + 1);
    if (i + 2 < args.size() && args[i + 2] != "-") o.angle = arg_number(args, i + 2);
    return o;
}

std::string hatch_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    if (args.empty()) throw UsageError("needs point or ids");
    Edit e;
    if (args[0] == "point") {
        const Opts o = arg_opts(args, 3);
        e = hatching::hatch_at_point(doc, arg_point(args, 1), o.pattern, o.scale, o.angle);
    } else if (args[0] == "ids") {
        const Opts o = arg_opts(args, 1);
        std::vector<int> ids;
        for (std::size_t i = 4; i < args.size(); ++i) {
            const auto v = num::parse_int(args[i]);
            if (!v) throw UsageError("not an entity id: " + args[i]);
            ids.push_back(static_cast<int>(*v));
        }
        e = hatching::hatch_from_ids(doc, ids, o.pattern, o.scale, o.angle);
    } else {
        throw UsageError("unknown hatch form: " + args[0]);
    }
    const bool solid = static_cast<const Hatch&>(*e.adds.front()).is_solid();
    const std::string msg = e.msg;
    push(std::move(e), solid ? "Wypełnienie" : "Kreskowanie");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"hatch",
                        "point X Y [PATTERN|- [SCALE|- [ANGLE|-]]] | ids PATTERN|- SCALE|- ANGLE|- ID...   (hatch "
                        "the smallest closed area around a point, or the even-odd region of closed contours)",
                        hatch_op});

}  // namespace
}  // namespace vm::probe
