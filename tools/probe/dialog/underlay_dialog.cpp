// `vmprobe dialog underlay [--underlays JSON|FILE] [--title T] [--index N]`:
// the underlay dialog (gui/dialogs/underlay_dialog.h) over the given
// underlays' state maps (a list; default the drawing's underlays), titled T,
// showing the N-th first. Results: `result_states` (the copies not marked
// for removal) and `cur` (the state of the copy being edited, or null).
#include <cmath>

#include "core/model/document.h"
#include "core/services/errors.h"
#include "gui/dialogs/underlay_dialog.h"
#include "tools/probe/dialog/registry.h"

namespace vm::probe::dialog {

namespace {

std::vector<Underlay> underlays_of(const DialogContext& c) {
    const auto arg = c.args.option("underlays");
    if (!arg) return c.doc.underlays;
    const Json list = json_arg(*arg);
    if (!list.is_array()) throw UserError(std::string(BAD_JSON) + ": lista podkładów.");
    std::vector<Underlay> out;
    for (const Json& st : list) {
        auto u = Underlay::from_state(st);
        if (!u) throw UserError(std::string(BAD_JSON) + ": podkład " + st.dump() + ".");
        out.push_back(std::move(*u));
    }
    return out;
}

VM_PROBE_DIALOG(DialogDef{
    "underlay",
    "[--underlays JSON|FILE] [--title T] [--index N]",
    {"underlays", "title", "index"},
    [](DialogContext& c) -> std::unique_ptr<QDialog> {
        const QString title = QString::fromStdString(
            c.args.option("title").value_or(std::string(dialogs::UnderlayDialog::DEFAULT_TITLE)));
        const double index = c.args.number_option("index", 0);
        if (index != std::floor(index) || std::abs(index) > 1e9) throw UsageError("--index needs a whole number");
        return std::make_unique<dialogs::UnderlayDialog>(underlays_of(c), c.parent, title, int(index));
    },
    [](QDialog& d, const DialogContext&) -> Json {
        const auto& u = static_cast<dialogs::UnderlayDialog&>(d);
        Json states = Json::array();
        for (const auto& st : u.result_states()) states.push_back(st);
        return Json{{"result_states", states}, {"cur", u.cur() ? u.cur()->state() : Json(nullptr)}};
    }});

}  // namespace

}  // namespace vm::probe::dialog
