// `vmprobe dialog saveas IN SCRIPT [--start P] [--version V]`: the "Zapisz
// jako" dialog (gui/dialogs/save_dialog.h) on the drawing IN, which writes
// the file itself, with the recent-files list and the settings of the
// environment (OSTRV_DATA, XDG_CONFIG_HOME), a thumbnail loader of its own
// and no renderer (the image writers make their own). Results:
// `saved_path`, `saved_format` ("dxf" …), `saved_version`, `result_info`,
// `warnings` (null until a write succeeded), `ch_contours` (the box's state)
// and `browser` (as `vmprobe dialog browser` records it).
#include <QCheckBox>
#include <QDialog>

#include "gui/dialogs/save_dialog.h"
#include "tools/probe/dialog/browser_results.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

using dialogs::SaveAsDialog;

std::unique_ptr<QDialog> make_saveas(DialogContext& c) {
    std::optional<QString> start;
    if (const auto s = c.args.option("start")) start = QString::fromStdString(*s);
    return std::make_unique<SaveAsDialog>(c.doc, start, c.args.option("version"), c.parent);
}

Json results_saveas(QDialog& dialog, const DialogContext&) {
    const auto& d = static_cast<SaveAsDialog&>(dialog);
    const bool saved = d.saved_format().has_value();
    Json j = Json::object();
    j["saved_path"] = d.saved_path() ? Json(d.saved_path()->toStdString()) : Json(nullptr);
    j["saved_format"] = saved ? Json(std::string(to_key(*d.saved_format()))) : Json(nullptr);
    j["saved_version"] = d.saved_version() ? Json(*d.saved_version()) : Json(nullptr);
    j["result_info"] = d.result_info() ? Json(d.result_info()->toStdString()) : Json(nullptr);
    j["warnings"] = saved ? Json(d.warnings()) : Json(nullptr);
    j["ch_contours"] = d.ch_contours()->isChecked();
    j["browser"] = browser_results(d);
    return j;
}

VM_PROBE_DIALOG(DialogDef{"saveas", "[--start P] [--version V]", {"start", "version"}, make_saveas, results_saveas});

}  // namespace

}  // namespace vm::probe::dialog
