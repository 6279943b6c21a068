// Divide for `vmprobe edit` (tools/probe/edit_ops.h): the number of parts,
// points (markers) or cut (pieces), and the object by id or by a pick.
#include <cmath>

#include "core/model/document.h"
#include "engine/cadtools/divide.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

std::string divide_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    const double n = arg_number(args, 0);
    if (n != std::floor(n) || std::fabs(n) > 1e9) throw UsageError("not a whole number: " + args[0]);
    if (args.size() < 2 || (args[1] != "points" && args[1] != "cut")) throw UsageError("needs points or cut");
    const Pt pick = args.size() > 4 ? arg_point(args, 3) : Pt{};
    Edit ed = cadtools::divide(doc, arg_entity(doc, args, 2, pick), static_cast<int>(n), args[1] == "cut");
    std::string msg = ed.msg;
    push(std::move(ed), "Podziel");
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"divide", "N points|cut ID|@ [X Y]   (N equal parts marked by points, or cut into pieces)",
                        divide_op});

}  // namespace
}  // namespace vm::probe
