#include "tools/probe/edit_corner.h"

#include "core/model/document.h"

namespace vm::probe {

std::string corner_edit(Document& doc, const std::vector<std::string>& args, const PushEdit& push,
                        modify::CornerMode mode, std::size_t values, std::string_view label) {
    const double a = arg_number(args, 0);
    const double b = values > 1 ? arg_number(args, 1) : a;
    Edit ed;
    if (args.size() > values && args[values] == "P") {
        const Pt pick = arg_point(args, values + 2);
        ed = modify::corner_whole(doc, arg_entity(doc, args, values + 1, pick), mode, a, b);
    } else {
        const Pt p1 = arg_point(args, values + 1);
        const Pt p2 = arg_point(args, values + 4);
        ed = modify::corner(doc, arg_entity(doc, args, values, p1), p1, arg_entity(doc, args, values + 3, p2), p2, mode,
                            a, b);
    }
    std::string msg = ed.msg;
    push(std::move(ed), label);
    return msg;
}

}  // namespace vm::probe
