// The selection bar's computations for `vmprobe edit` (tools/probe/edit_ops.h):
// `info` reports what the bar shows (no step); move, rotate, the hole
// diameter and resize push one step under the bar's undo texts.
#include "core/edit/resize.h"
#include "tools/probe/edit_ops.h"

namespace vm::probe {
namespace {

// The first argument picks the form, and each form fixes where its optional ids begin: index 2 for
// info and diam, 3 for move, 4 for rotate, 6 for resize. The editing forms only fill `e` and
// `label` and share the single push at the end; info returns before it, so its empty edit is not
// pushed.
std::string resize_op(Document& doc, const std::vector<std::string>& args, const PushEdit& push) {
    if (args.empty()) throw UsageError("needs info, move, rotate, diam or resize");
    const std::string& form = args[0];
    Edit e;
    std::string label;
    if (form == "info") {
        if (args.size() < 2) throw UsageError("needs CODE");
        const auto in = resize::info(arg_selection(doc, args, 2), args[1]);
        // Stays null when there is nothing to describe, so the answer carries the `info` key
        // either way.
        Json j = nullptr;
        if (in) {
            j = Json::object();
            j["x"] = in->x;
            j["y"] = in->y;
            j["w"] = in->w;
            j["h"] = in->h;
            j["bbox"] = Json::array({in->box.xmin, in->box.ymin, in->box.xmax, in->box.ymax});
            j["holes"] = in->holes;
            j["diam"] = in->diam ? Json(*in->diam) : Json(nullptr);
            j["n_holes"] = in->n_holes;
        }
        report_field("info", std::move(j));
        return "";
    }
    if (form == "move") {
        const double dx = arg_number(args, 1), dy = arg_number(args, 2);
        e = resize::move(arg_selection(doc, args, 3), dx, dy);
        // A step has one label: offsets 5 3 are labelled X, while 0 3 and also 0 0 are labelled Y.
        label = dx != 0.0 ? "Pozycja X" : "Pozycja Y";
    } else if (form == "rotate") {
        e = resize::rotate(arg_selection(doc, args, 4), arg_point(args, 1), arg_number(args, 3));
        label = "Obrót";
    } else if (form == "diam") {
        e = resize::set_hole_diameter(arg_selection(doc, args, 2), arg_number(args, 1));
        label = "Średnica";
    } else if (form == "resize") {
        // Guards the direct read of args[5]: the form, four numbers and the mode make six
        // arguments before the first id.
        if (args.size() < 6) throw UsageError("needs CX CY KX KY MODE");
        const auto mode = from_key<resize::ResizeMode>(args[5]);
        if (!mode) throw UsageError("MODE is wydluz or skaluj: " + args[5]);
        e = resize::resize(arg_selection(doc, args, 6), arg_point(args, 1), arg_number(args, 3), arg_number(args, 4),
                           *mode);
        label = *mode == resize::ResizeMode::Scale ? "Skala" : "Rozmiar";
    } else {
        throw UsageError("unknown resize form: " + form);
    }
    // Copied first, because the push moves `e` away.
    const std::string msg = e.msg;
    push(std::move(e), label);
    return msg;
}

VM_PROBE_EDIT_OP(EditOp{"resize",
                        "info CODE [ID...] | move DX DY [ID...] | rotate CX CY DEG [ID...] | diam D [ID...] | resize "
                        "CX CY KX KY wydluz|skaluj [ID...]   (the selection bar; no ids: every visible entity)",
                        resize_op});

}  // namespace
}  // namespace vm::probe
