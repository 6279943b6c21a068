// vmprobe transform ROW OP ARGS: one entity given as a clipboard row, moved,
// rotated, scaled or mirrored in place; prints the transform and the new state.
#include "core/geom/num.h"
#include "core/model/entities.h"
#include "core/model/transform.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

Json xf_json(const transform::Xf& x) {
    return Json{{"a", x.a},     {"b", x.b},   {"c", x.c},     {"d", x.d},           {"tx", x.tx},
                {"ty", x.ty},   {"s", x.s},   {"rot", x.rot}, {"mirror", x.mirror}, {"phi", x.phi}};
}

// The row becomes an entity first, and the operation then changes that one entity in place, so the
// state and box printed at the end are those after the change. An unknown operation throws before
// anything is printed.
int run_transform(Args& a) {
    EntityPtr e = entity_from_row(json_arg(a.at(0)));
    const std::string& op = a.at(1);
    // Counts the arguments after ROW and OP exactly, so a surplus number is refused like a missing
    // one: rotate asks for 3, so a.size() must be 5. Each branch calls it before reading its
    // numbers.
    auto need = [&](std::size_t n) {
        if (a.size() != 2 + n) throw UsageError(op + " needs " + num::int_text(static_cast<long long>(n)) + " numbers");
    };
    Json j;
    j["cls"] = std::string(e->class_name());
    if (op == "move") {
        need(2);
        e->translate(a.number(2), a.number(3));
        // A move goes through translate and builds no Xf, so the key stays in the output with
        // null.
        j["xf"] = nullptr;
    } else {
        transform::Xf xf;
        if (op == "rotate") {
            need(3);
            xf = transform::rotation({a.number(2), a.number(3)}, a.number(4));
        } else if (op == "scale") {
            need(3);
            xf = transform::scaling({a.number(2), a.number(3)}, a.number(4));
        } else if (op == "mirror") {
            need(4);
            xf = transform::mirror({a.number(2), a.number(3)}, {a.number(4), a.number(5)});
        } else {
            throw UsageError("unknown operation: " + op);
        }
        transform::apply(*e, xf);
        j["xf"] = xf_json(xf);
    }
    j["state"] = e->state_json();
    const Box b = e->bbox();
    j["bbox"] = Json::array({b.xmin, b.ymin, b.xmax, b.ymax});
    print_json(j);
    return 0;
}

VM_PROBE_COMMAND(Command{"transform",
                         "ROW move DX DY | rotate CX CY ANGLE | scale CX CY K | mirror X1 Y1 X2 Y2\n"
                         "      (ROW: {\"cls\":..,\"st\":{..}} inline, file or -)",
                         run_transform});

}  // namespace
}  // namespace vm::probe
