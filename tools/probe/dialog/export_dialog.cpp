// `vmprobe dialog export IN SCRIPT --ids ID,... [--part NAME]`: the export of
// a selection to DXF (gui/dialogs/export_dialog.h) on the drawing IN with
// the entity ids given (as IN's drawing numbers them) and the recognised
// part's name, with the settings of the environment. Results: `saved_path`,
// `saved_count`, `warnings` (null until a write succeeded).
#include <QDialog>

#include "core/geom/num.h"
#include "gui/dialogs/export_dialog.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

using dialogs::ExportSelectionDialog;

std::vector<int> ids_of(const std::string& text) {
    std::vector<int> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const auto id = num::parse_int(text.substr(at, comma - at));
        if (!id) throw UsageError("--ids needs whole numbers separated by commas: " + text);
        out.push_back(static_cast<int>(*id));
        at = comma + 1;
    }
    return out;
}

std::unique_ptr<QDialog> make_export(DialogContext& c) {
    const auto ids = c.args.option("ids");
    if (!ids) throw UsageError("export needs --ids ID,...");
    return std::make_unique<ExportSelectionDialog>(c.doc, ids_of(*ids), c.args.option("part"), c.parent);
}

Json results_export(QDialog& dialog, const DialogContext&) {
    const auto& d = static_cast<ExportSelectionDialog&>(dialog);
    const bool saved = d.saved_path().has_value();
    Json j = Json::object();
    j["saved_path"] = saved ? Json(d.saved_path()->toStdString()) : Json(nullptr);
    j["saved_count"] = d.saved_count() ? Json(*d.saved_count()) : Json(nullptr);
    j["warnings"] = saved ? Json(d.warnings()) : Json(nullptr);
    return j;
}

VM_PROBE_DIALOG(DialogDef{"export", "--ids ID,... [--part NAME]", {"ids", "part"}, make_export, results_export});

}  // namespace

}  // namespace vm::probe::dialog
