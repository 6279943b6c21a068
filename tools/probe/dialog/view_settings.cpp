// `vmprobe dialog view [--current JSON]`: the view settings dialog
// (gui/dialogs/view_settings.h) opened on the configuration JSON (the keys
// `bg_dark`, `line_px`, `antialias`, `cmd_scheme`, `fill_color`; a missing
// key takes its default). Every configuration it applies is a call
// ["apply", CONFIG]; results: the working configuration.
#include "gui/dialogs/view_settings.h"
#include "core/services/errors.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

using dialogs::ViewConfig;

Json config_json(const ViewConfig& c) {
    return Json{{"bg_dark", c.bg_dark},
                {"line_px", c.line_px},
                {"antialias", c.antialias},
                {"cmd_scheme", std::string(command_table::scheme_name(c.cmd_scheme))},
                {"fill_color", c.fill_color ? Json(*c.fill_color) : Json(nullptr)}};
}

ViewConfig config_of(const Json& j) {
    ViewConfig c = dialogs::ViewSettingsDialog::defaults();
    if (!j.is_object()) throw UserError(std::string(BAD_JSON) + ": konfiguracja widoku.");
    try {
        if (j.contains("bg_dark")) c.bg_dark = j.at("bg_dark").get<std::string>();
        if (j.contains("line_px")) c.line_px = j.at("line_px").get<double>();
        if (j.contains("antialias")) c.antialias = j.at("antialias").get<bool>();
        // A scheme the list does not hold is the first, as in the settings.
        if (j.contains("cmd_scheme"))
            c.cmd_scheme =
                j.at("cmd_scheme").get<std::string>() == "cad" ? command_table::Scheme::Cad : command_table::Scheme::Pl;
        if (j.contains("fill_color") && !j.at("fill_color").is_null())
            c.fill_color = j.at("fill_color").get<std::int64_t>();
    } catch (const nlohmann::json::exception& e) {
        throw UserError(json_error_text(e));
    }
    return c;
}

VM_PROBE_DIALOG(DialogDef{
    "view",
    "[--current JSON]",
    {"current"},
    [](DialogContext& c) -> std::unique_ptr<QDialog> {
        const auto arg = c.args.option("current");
        const ViewConfig current = arg ? config_of(json_arg(*arg)) : dialogs::ViewSettingsDialog::defaults();
        auto call = c.call;
        return std::make_unique<dialogs::ViewSettingsDialog>(c.parent, current, [call](const ViewConfig& v) {
            call(Json::array({"apply", config_json(v)}));
        });
    },
    [](QDialog& d, const DialogContext&) -> Json {
        return config_json(static_cast<dialogs::ViewSettingsDialog&>(d).working());
    }});

}  // namespace

}  // namespace vm::probe::dialog
