// vmprobe plan ...: the sheet planner's choice for drawing bounds, and
// vmprobe scale_label S: the text of a sheet scale.
#include "core/geom/num.h"
#include "core/model/sheets.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {


int run_plan(Args& a) {
    Box b;
    if (a.size() == 2) {
        b = {0.0, 0.0, a.number(0), a.number(1)};
    } else if (a.size() == 4) {
        b = {a.number(0), a.number(1), a.number(2), a.number(3)};
    } else {
        throw UsageError("give W H or XMIN YMIN XMAX YMAX");
    }
    sheets::SheetSettings st;
    if (auto v = a.option("fmt")) st.fmt = sheets::format_from_key(*v);
    if (auto v = a.option("orientation")) st.orientation = sheets::orientation_from_code(*v);
    if (a.option("scale")) st.scale = a.number_option("scale", 0.0);
    st.min_auto_scale = a.number_option("min-auto-scale", st.min_auto_scale);
    const double reserve = a.number_option("reserve", 0.0);

    sheets::PdfPage page;
    if (a.option("page-scale")) page.scale = a.number_option("page-scale", 0.0);
    // An empty page value leaves the common one.
    if (auto v = a.option("page-fmt"); v && !v->empty()) page.fmt = sheets::format_from_key(*v);
    if (auto v = a.option("page-orientation"); v && !v->empty()) page.orientation = sheets::orientation_from_code(*v);

    const sheets::SheetPlan p = sheets::plan_sheet(b, sheets::page_settings(st, page), reserve);
    print_json(Json{{"fmt", p.fmt},
                    {"orientation", std::string(to_key(sheets::plan_orientation(p)))},
                    {"width", p.width},
                    {"height", p.height},
                    {"scale", p.scale},
                    {"scale_label", sheets::scale_label(p.scale)},
                    {"dimscale", 1.0 / p.scale},
                    {"area", Json::array({p.area.x, p.area.y, p.area.w, p.area.h})}});
    return 0;
}

VM_PROBE_COMMAND(Command{
    "plan",
    "W H | XMIN YMIN XMAX YMAX [--fmt AUTO|A4..A0] [--orientation AUTO|P|L] [--scale S]\n"
    "      [--min-auto-scale S] [--reserve MM] [--page-scale S] [--page-fmt F] [--page-orientation O]",
    run_plan,
    {"fmt", "orientation", "scale", "min-auto-scale", "reserve", "page-scale", "page-fmt", "page-orientation"}});

VM_PROBE_COMMAND(Command{"scale_label", "S", [](Args& a) {
                             print_json(Json{{"result", sheets::scale_label(a.number(0))}});
                             return 0;
                         }});

}  // namespace
}  // namespace vm::probe
