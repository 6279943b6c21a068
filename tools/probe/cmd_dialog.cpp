// vmprobe dialog NAME IN|none SCRIPT|- [--screen WxH] [options]: one of the
// program's dialogs (tools/probe/dialog/, each registered in a file of its
// own) opened non-modally, offscreen unless QT_QPA_PLATFORM names another
// platform, on the drawing IN and driven by a script; one JSON line per step
// (docs/ARCHITECTURE.md, "The dialog driver"). The dialog is themed as the
// main window's dialogs are, and stands on a screen of --screen (offscreen:
// 1920 × 1080 unless given). The settings store and the data folder are the
// environment's (XDG_CONFIG_HOME, OSTRV_DATA).
#include <QApplication>

#include "core/model/document.h"
#include "gui/halvern/net.h"
#include "gui/i18n.h"
#include "gui/mainwindow/program_start.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/dialog/session.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"
#include "tools/probe/ui/steps.h"

namespace vm::probe {

namespace {

int run_dialog(Args& a) {
    if (a.size() != 3) throw UsageError("needs NAME, IN and SCRIPT");
    const dialog::DialogDef* def = nullptr;
    for (const dialog::DialogDef& d : dialog::dialogs())
        if (d.name == a.at(0)) def = &d;
    if (!def) throw UsageError("unknown dialog: " + a.at(0));
    const auto steps = ui::parse(read_input(a.at(2)), ui::DIALOG);
    program_start::set_identity();
    fonts::install();
    ensure_widgets_app();
    apply_screen_option(a);
    QCoreApplication::setApplicationName(QString::fromUtf8(program_start::APP_NAME.data()));
    QCoreApplication::setOrganizationName("Halvern");
    QApplication::setQuitOnLastWindowClosed(false);
    i18n::install(qApp);
    std::unique_ptr<Document> doc = a.at(1) == "none" ? std::make_unique<Document>() : read_document(a.at(1));
    // The dialog's network requests end with the run, however slowly a server answers.
    struct EndRequests {
        ~EndRequests() { halvern::net::shutdown(); }
    } end_requests;
    dialog::DialogSession session(*def, a, *doc);
    session.run(steps);
    return 0;
}

std::string dialog_list() {
    std::string out;
    for (const dialog::DialogDef& d : dialog::dialogs()) out += "      " + d.name + " " + d.options + "\n";
    return out;
}

// The value options of the dialog named first: the same option may be a
// flag of one dialog and take a value in another (`--edit`).
std::vector<std::string> dialog_options(const std::vector<std::string>& items) {
    for (const dialog::DialogDef& d : dialog::dialogs())
        if (!items.empty() && d.name == items.front()) return d.value_options;
    return {};
}

VM_PROBE_COMMAND(Command{"dialog",
                         "NAME IN|none SCRIPT|- [--screen WxH] [options]   (a dialog driven by a script; one JSON "
                         "line per step); NAME and its options:",
                         run_dialog,
                         {"screen"},
                         dialog_options,
                         dialog_list});

}  // namespace
}  // namespace vm::probe
