// `vmprobe dialog pdf [--mode pdf|print]`: the print/PDF dialog
// (gui/dialogs/pdf_dialog.h) on the drawing IN; its sheet table is `sheets`,
// its thumbnail strip `thumbs`. Results: `pages` (the sheets in the form
// `vmprobe convert ... --pages` reads), `sheet_settings` (`line_mm`,
// `monochrome`, `fields`), `multi_page`, `ch_open`, and `overrides`, the
// drawing's per-sheet records (written at every closing, so `reopen` after a
// closing starts from them as the program's next opening does).
// Its own steps: `remember` (as the window calls it after a positive
// result) and `preview FILE` (the preview as a PNG; adds `preview`: `out`,
// `rect` of the page in the preview, `size`, `zoom`, `pan`).
#include <QCheckBox>
#include <QSettings>

#include "core/model/document.h"
#include "core/model/keys.h"
#include "gui/dialogs/pdf_dialog.h"
#include "tools/probe/dialog/registry.h"
#include "tools/probe/page_json.h"
#include "tools/probe/ui/script.h"
#include "tools/probe/ui/session.h"
#include "tools/probe/ui/steps.h"

namespace vm::probe::dialog {

namespace {

using dialogs::PdfDialog;

Json settings_json(const sheets::SheetSettings& st) {
    return Json{{"line_mm", st.line_mm}, {"monochrome", st.monochrome}, {"fields", Json(st.fields)}};
}

Json overrides_json(const Document& doc) {
    Json out = Json::object();
    for (const auto& [key, o] : doc.print_overrides)
        out[key] = Json{{"fmt", sheets::format_key(o.fmt)},
                        {"orientation", std::string(to_key(o.orientation))},
                        {"scale", o.scale ? Json(*o.scale) : Json(nullptr)},
                        {"enabled", o.enabled},
                        {"nazwa", o.nazwa}};
    return out;
}

PdfDialog& pdf_of(ui::Session& s, const ui::Step& st) {
    auto* d = dynamic_cast<PdfDialog*>(s.top());
    if (!d) s.missing(st, "this dialog is not the print/PDF dialog");
    return *d;
}

VM_PROBE_DIALOG(DialogDef{"pdf",
                          "[--mode pdf|print]",
                          {"mode"},
                          [](DialogContext& c) -> std::unique_ptr<QDialog> {
                              const std::string m = c.args.option("mode").value_or("pdf");
                              const auto mode = from_key<dialogs::PdfMode>(m);
                              if (!mode) throw UsageError("--mode needs pdf or print");
                              return std::make_unique<PdfDialog>(c.doc, c.parent, *mode);
                          },
                          [](QDialog& d, const DialogContext& c) -> Json {
                              const auto& p = static_cast<PdfDialog&>(d);
                              Json pages = Json::array();
                              for (const sheets::PdfPage& pg : p.pages()) pages.push_back(page_json(pg));
                              return Json{{"pages", pages},
                                          {"sheet_settings", settings_json(p.sheet_settings())},
                                          {"multi_page", p.multi_page()},
                                          {"ch_open", p.ch_open()->isChecked()},
                                          {"overrides", overrides_json(c.doc)}};
                          }});

VM_UI_STEP(ui::StepDef{"remember", ui::DIALOG, "remember", ui::no_words,
                       [](ui::Session& s, const ui::Step& st) { pdf_of(s, st).remember(); }});

VM_UI_STEP(ui::StepDef{"preview", ui::DIALOG, "preview FILE",
                       [](ui::Step& st) {
                           st.data = ui::text_arg(st.line.rest);
                           if (std::any_cast<const std::string&>(st.data).empty())
                               throw UsageError("preview needs a FILE");
                       },
                       [](ui::Session& s, const ui::Step& st) {
                           const auto& file = std::any_cast<const std::string&>(st.data);
                           dialogs::SheetPreview& v = pdf_of(s, st).preview();
                           if (!v.grab().save(QString::fromStdString(file), "PNG"))
                               throw UserError("Nie można zapisać pliku: " + file);
                           const QRectF r = v.page_rect();
                           s.extra()["preview"] = Json{{"out", file},
                                                       {"rect", Json::array({r.x(), r.y(), r.width(), r.height()})},
                                                       {"size", Json::array({v.width(), v.height()})},
                                                       {"zoom", v.zoom()},
                                                       {"pan", Json::array({v.pan().x(), v.pan().y()})}};
                       }});

}  // namespace

}  // namespace vm::probe::dialog
