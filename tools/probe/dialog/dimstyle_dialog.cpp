// `vmprobe dialog dimstyle [--light] [--no-settings]`: the dimension-style
// dialog (gui/dialogs/dimstyle_dialog.h) on the drawing IN, its sample on a
// white background with --light, given the environment's settings store
// unless --no-settings (then the default button stores nothing). Results:
// `style` (the stored map of the shown style), `is_auto`, `scale_k`.
#include <QSettings>

#include <nlohmann/json.hpp>

#include "gui/dialogs/dimstyle_dialog.h"
#include "gui/widgets/app_settings.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

VM_PROBE_DIALOG(DialogDef{
    "dimstyle",
    "[--light] [--no-settings]",
    {},
    [](DialogContext& c) -> std::unique_ptr<QDialog> {
        std::unique_ptr<QSettings> store;
        if (!c.args.flag("no-settings")) store = widgets::open_settings();
        auto d = std::make_unique<dialogs::DimStyleDialog>(c.doc, store.get(), !c.args.flag("light"), c.parent);
        if (store) store.release()->setParent(d.get());
        return d;
    },
    [](QDialog& d, const DialogContext&) -> Json {
        const auto& s = static_cast<dialogs::DimStyleDialog&>(d);
        return Json{{"style", s.style().to_dict()}, {"is_auto", s.is_auto()}, {"scale_k", s.scale_k()}};
    }});

}  // namespace

}  // namespace vm::probe::dialog
