// Sheet output through the probe: the ".pdf", ".svg" and ".png" writers of
// `vmprobe convert` (PDF sheets, SVG and PNG pictures), and `vmprobe
// plan-print`, the print planning of the drawing's sheets for a printer's
// papers and margins, optionally printed through a PDF-mode printer.
#include <cmath>
#include <string>
#include <vector>

#include <QPrinter>
#include <QString>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/sheets.h"
#include "fileio/qt/export_image.h"
#include "fileio/qt/pdf_export.h"
#include "fileio/qt/print_sheets.h"
#include "fileio/sheet_layout.h"
#include "fileio/sheet_layout_print.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {


std::vector<double> number_list(const std::string& text, char sep, const char* what) {
    std::vector<double> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(sep, start);
        const auto v = num::parse_finite(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!v) throw UsageError(std::string("bad ") + what + ": " + text);
        out.push_back(*v);
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

std::map<std::string, std::string> fields_of(const Json& j) {
    std::map<std::string, std::string> out;
    if (!j.is_object()) throw UsageError("fields must be a JSON object of texts");
    for (const auto& [k, v] : j.items()) out[k] = v.get<std::string>();
    return out;
}

sheets::SheetSettings settings_of(const Args& a) {
    sheets::SheetSettings st;
    if (auto v = a.option("fmt")) st.fmt = sheets::format_from_key(*v);
    if (auto v = a.option("orientation")) st.orientation = sheets::orientation_from_code(*v);
    if (a.option("scale")) st.scale = a.number_option("scale", 0.0);
    st.min_auto_scale = a.number_option("min-auto-scale", st.min_auto_scale);
    st.line_mm = a.number_option("line", st.line_mm);
    st.dim_line_mm = a.number_option("dim-line", st.dim_line_mm);
    if (auto v = a.option("font")) st.font_family = *v;
    st.monochrome = !a.flag("color");
    if (auto v = a.option("fields")) st.fields = fields_of(json_arg(*v));
    return st;
}

// A PdfPage from its JSON form: every key optional ("ids", "scale", "fields",
// "bom" as [pos, name, qty] rows, "balloons" as [pos, [x, y]], "fmt",
// "orientation", "title", "key", "enabled").
sheets::PdfPage page_of(const Json& j) {
    if (!j.is_object()) throw UsageError("a page must be a JSON object");
    sheets::PdfPage pg;
    if (j.contains("ids") && !j["ids"].is_null()) {
        pg.ids.emplace();
        for (const Json& id : j["ids"]) pg.ids->insert(id.get<std::int64_t>());
    }
    if (j.contains("scale") && !j["scale"].is_null()) pg.scale = j["scale"].get<double>();
    if (j.contains("fields")) pg.fields = fields_of(j["fields"]);
    if (j.contains("bom"))
        for (const Json& r : j["bom"])
            pg.bom.push_back({r.at(0).get<int>(), r.at(1).get<std::string>(), r.at(2).get<int>()});
    if (j.contains("balloons"))
        for (const Json& b : j["balloons"])
            pg.balloons.push_back({b.at(0).get<int>(), Pt{b.at(1).at(0).get<double>(), b.at(1).at(1).get<double>()}});
    // An empty format or orientation leaves the common one.
    if (j.contains("fmt") && !j["fmt"].is_null())
        if (const auto v = j["fmt"].get<std::string>(); !v.empty()) pg.fmt = sheets::format_from_key(v);
    if (j.contains("orientation") && !j["orientation"].is_null())
        if (const auto v = j["orientation"].get<std::string>(); !v.empty())
            pg.orientation = sheets::orientation_from_code(v);
    if (j.contains("title")) pg.title = j["title"].get<std::string>();
    if (j.contains("key")) pg.key = j["key"].get<std::string>();
    if (j.contains("enabled")) pg.enabled = j["enabled"].get<bool>();
    return pg;
}

std::vector<sheets::PdfPage> pages_of(const Args& a) {
    std::vector<sheets::PdfPage> pages;
    const auto v = a.option("pages");
    if (!v) return pages;
    const Json j = json_arg(*v);
    if (!j.is_array()) throw UsageError("--pages must be a JSON list of pages");
    for (const Json& p : j) pages.push_back(page_of(p));
    return pages;
}

Json plan_json(const sheets::SheetPlan& p) {
    return Json{{"fmt", p.fmt},
                {"orientation", std::string(to_key(sheets::plan_orientation(p)))},
                {"width", p.width},
                {"height", p.height},
                {"scale", p.scale},
                {"scale_label", sheets::scale_label(p.scale)},
                {"area", Json::array({p.area.x, p.area.y, p.area.w, p.area.h})}};
}

Json write_pdf(Document& doc, const std::string& out, Args& a) {
    const std::vector<sheets::SheetPlan> plans = sheets::export_pdf_pages(doc, out, settings_of(a), pages_of(a));
    Json pages = Json::array();
    for (const sheets::SheetPlan& p : plans) pages.push_back(plan_json(p));
    return Json{{"out", out}, {"pages", pages}};
}

export_image::ImageOptions image_options(const Args& a) {
    export_image::ImageOptions o;
    o.margin_mm = a.number_option("margin", o.margin_mm);
    o.line_mm = a.number_option("line", o.line_mm);
    o.monochrome = !a.flag("color");
    o.transparent = a.flag("transparent");
    o.contours_only = a.flag("contours-only");
    if (const auto d = a.option("dpi")) {
        const auto v = num::parse_int(*d);
        if (!v || *v < 1 || *v > 100000) throw UsageError("--dpi needs a whole number from 1 to 100000: " + *d);
        o.dpi = static_cast<int>(*v);
    }
    return o;
}

Json write_svg(const Document& doc, const std::string& out, Args& a) {
    const export_image::SizeMm s = export_image::export_svg(doc, out, image_options(a));
    return Json{{"out", out}, {"width_mm", s.width}, {"height_mm", s.height}};
}

// The plain render keeps its options; without them a PNG is the picture
// export at a resolution.
Json write_png(const Document& doc, const std::string& out, Args& a) {
    for (const char* o : {"size", "view", "bg", "pen", "dim-pen", "dash-px", "min-text"})
        if (a.option(o)) return render_png(doc, out, a);
    for (const char* f : {"mono", "fast", "no-aa"})
        if (a.flag(f)) return render_png(doc, out, a);
    const export_image::ImageOptions o = image_options(a);
    const export_image::PngResult r = export_image::export_png(doc, out, o);
    return Json{{"out", out}, {"width", r.width}, {"height", r.height}, {"dpi", r.dpi}};
}

VM_PROBE_WRITER(".pdf", write_pdf);
VM_PROBE_WRITER(".svg", write_svg);
VM_PROBE_WRITER(".png", write_png);

std::optional<std::vector<sheets::PaperSize>> papers_of(const Args& a) {
    const auto v = a.option("papers");
    if (!v || *v == "any") return std::nullopt;
    std::vector<sheets::PaperSize> out;
    std::size_t start = 0;
    while (start <= v->size()) {
        const std::size_t end = v->find(',', start);
        const std::string one = v->substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (const sheets::Paper* p = sheets::find_paper(one)) {
            out.push_back({p->width, p->height});
        } else {
            const std::vector<double> wh = number_list(one, 'x', "--papers (A4,A3,WxH,... or any)");
            if (wh.size() != 2 || !(wh[0] > 0.0) || !(wh[1] > 0.0))
                throw UsageError("bad --papers (A4,A3,WxH,... or any): " + *v);
            out.push_back({wh[0], wh[1]});
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

int run_plan_print(Args& a) {
    fonts::install();
    ensure_gui_app();
    const std::unique_ptr<Document> doc = read_document(a.at(0));
    const sheets::SheetSettings st = settings_of(a);
    std::vector<sheets::PageJob> jobs;
    for (sheets::PageJob& job : sheets::plan_pages(*doc, st, pages_of(a)))
        if (job.page.enabled) jobs.push_back(std::move(job));

    sheets::PaperSize fallback{210.0, 297.0};
    if (const auto d = a.option("default")) {
        const std::vector<double> wh = number_list(*d, 'x', "--default (WxH)");
        if (wh.size() != 2) throw UsageError("bad --default (WxH): " + *d);
        fallback = {wh[0], wh[1]};
    }
    sheets::Margins margins;
    if (const auto m = a.option("margins")) {
        const std::vector<double> v = number_list(*m, ',', "--margins (L,T,R,B)");
        if (v.size() != 4) throw UsageError("bad --margins (L,T,R,B): " + *m);
        margins = {v[0], v[1], v[2], v[3]};
    }
    std::vector<sheets::PrintSheet> sheets = sheets::plan_print(jobs, papers_of(a), fallback);

    Json out = Json::array();
    for (sheets::PrintSheet& ps : sheets) {
        const sheets::Placement at = sheets::place_on_paper(ps, margins);
        Json fields = Json::object();
        for (const auto& [k, v] : sheets::print_fields(ps, at.factor)) fields[k] = v;
        out.push_back(Json{{"sheet", plan_json(ps.job.plan)},
                           {"overflow", ps.job.overflow},
                           {"paper", Json::array({ps.paper_w, ps.paper_h})},
                           {"paper_label", ps.paper_label()},
                           {"landscape", ps.landscape()},
                           {"factor", ps.factor},
                           {"needs_fit", ps.needs_fit},
                           {"x", at.x},
                           {"y", at.y},
                           {"placed_factor", at.factor},
                           {"note", ps.note},
                           {"fields", fields}});
    }
    Json result{{"sheets", out}};
    // Printing through a PDF-mode printer: no printer margins, every sheet on
    // its planned paper; the notes of that run are the ones printing gives.
    if (const auto pdf = a.option("pdf")) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(*pdf));
        const std::vector<sheets::PrintSheet> printed = sheets::print_sheets(*doc, printer, st, sheets);
        Json notes = Json::array();
        for (const sheets::PrintSheet& ps : printed) notes.push_back(ps.note);
        result["printed"] = Json{{"out", *pdf}, {"notes", notes}};
    }
    print_json(result);
    return 0;
}

VM_PROBE_COMMAND(Command{
    "plan-print",
    "IN [--papers any|A4,A3,WxH,...] [--default WxH] [--margins L,T,R,B] [--pdf OUT.pdf] [--pages JSON|FILE]\n"
    "      [--fmt F] [--orientation O] [--scale S] [--min-auto-scale S] [--line MM] [--dim-line MM] [--font F]\n"
    "      [--color] [--fields JSON]   (IN: .json as import --json or the clipboard writes it, .dxf, or -)",
    run_plan_print,
    {"papers", "default", "margins", "pdf", "pages", "fmt", "orientation", "scale", "min-auto-scale", "line",
     "dim-line", "font", "fields"}});

}  // namespace
}  // namespace vm::probe
