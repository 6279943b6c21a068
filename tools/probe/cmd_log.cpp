// vmprobe log DATA STEP...: the program's log (core/services/errlog.h) written into
// the data folder DATA, one step after another, as the program writes it:
//
//   info TEXT | warn TEXT   an entry of that level
//   error TEXT              a std::runtime_error thrown and logged with its
//                           stack at the throw ("Sonda: std::runtime_error: TEXT")
//   context TEXT            the program-state text later errors carry
//   qt TEXT                 a critical Qt message through the program's
//                           message handler ("Qt: TEXT", level ERROR)
//   qt-warning TEXT         a Qt warning through the handler (a font-size
//                           warning goes to the warning report)
//   pad BYTES               one entry of BYTES characters (to reach the
//                           rotation at LOG_MAX)
//
// Prints the log's and the older copy's paths and sizes, the warning
// report's, and the log's last characters.
#include <QtGlobal>

#include <filesystem>
#include <stdexcept>

#include "core/geom/num.h"
#include "core/services/errlog.h"
#include "core/services/throw_trace.h"
#include "gui/qt_log.h"
#include "tools/probe/data_arg.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

namespace fs = std::filesystem;

// A throw site of its own, so the logged stack starts here.
[[noreturn]] __attribute__((noinline)) void fail(const std::string& text) { throw std::runtime_error(text); }

Json file_json(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return nullptr;
    return Json{{"path", p.string()}, {"size", fs::file_size(p, ec)}};
}

int run_log(Args& a) {
    use_data_folder(a.at(0));
    // As the crash handling does at the program's start: stacks are taken
    // at the throw.
    throw_trace::enable_hook();
    qt_log::install_qt_log();
    Json steps = Json::array();
    for (std::size_t i = 1; i < a.size(); i += 2) {
        const std::string& op = a.at(i);
        const std::string& text = a.at(i + 1);
        std::optional<fs::path> written;
        if (op == "info" || op == "warn") {
            written = errlog::log_write(text, op == "info" ? "INFO" : "WARN");
        } else if (op == "error") {
            try {
                fail(text);
            } catch (const std::runtime_error&) {
                written = errlog::log_exception("Sonda");
            }
        } else if (op == "context") {
            errlog::set_context([text] { return text; });
        } else if (op == "qt") {
            qCritical("%s", text.c_str());
        } else if (op == "qt-warning") {
            qWarning("%s", text.c_str());
        } else if (op == "pad") {
            const auto n = num::parse_int(text);
            if (!n || *n < 1 || *n > 100'000'000) throw UsageError("pad: a number of characters, 1 to 100000000");
            written = errlog::log_write(std::string(static_cast<std::size_t>(*n), 'x'));
        } else {
            throw UsageError("unknown step: " + op);
        }
        Json s{{"op", op}};
        if (op != "context" && op != "qt" && op != "qt-warning")
            s["written"] = written ? Json(written->string()) : Json();
        steps.push_back(std::move(s));
    }
    qInstallMessageHandler(nullptr);
    const fs::path dir(a.at(0));
    Json out;
    out["steps"] = std::move(steps);
    out["log"] = file_json(dir / errlog::LOG_NAME);
    out["old"] = file_json(dir / errlog::OLD_NAME);
    out["qt_report"] = file_json(dir / errlog::QT_WARN_NAME);
    out["max"] = errlog::LOG_MAX;
    out["tail"] = errlog::tail(4000);
    print_json(out);
    return 0;
}

VM_PROBE_COMMAND(Command{"log",
                         "DATA STEP...   (the log in data folder DATA; steps: info TEXT | warn TEXT | error TEXT | "
                         "context TEXT | qt TEXT | qt-warning TEXT | pad BYTES)",
                         run_log});

}  // namespace
}  // namespace vm::probe
