#include "gui/qt_log.h"

#include <unistd.h>

#include <QString>

#include <map>
#include <mutex>

#include "core/geom/num.h"
#include "core/services/errlog.h"
#include "core/services/own_files.h"
#include "core/services/throw_trace.h"
#include "gui/qtdiag.h"

namespace vm::qt_log {

namespace {

struct Counter {
    std::mutex mu;
    std::map<std::string, int> seen;
    bool header_written = false;
};
Counter& counter() {
    static Counter c;
    return c;
}

void to_stderr(const std::string& text) {
    const std::string s = text + "\n";
    // A missing or closed stream is ignored.
    [[maybe_unused]] const ssize_t n = ::write(2, s.data(), s.size());
}

// Two lines per frame, innermost first, without the handler's own frames.
std::string stack_text() {
    std::vector<throw_trace::Frame> frames = throw_trace::describe(throw_trace::here());
    std::size_t own = 0;
    while (own < frames.size() && frames[own].function.find("vm::qt_log::") != std::string::npos) ++own;
    frames.erase(frames.begin(), frames.begin() + std::ptrdiff_t(own));
    if (frames.size() > std::size_t(STACK_FRAMES)) frames.resize(STACK_FRAMES);
    std::string out;
    for (const throw_trace::Frame& f : frames) {
        if (!f.file.empty())
            out += "  File \"" + f.file + "\", line " + num::int_text(f.line) + ", in " + f.function + "\n";
        else
            out += "  " + f.symbol + ", in " + f.function + "\n";
        out += "    " + (f.module.empty() ? std::string("?") : f.module) + "\n";
    }
    return out;
}

void font_warning(const std::string& text) {
    const std::string stack = stack_text();
    const std::string w = qtdiag::last();
    const std::string key = (stack.size() > 400 ? stack.substr(stack.size() - 400) : stack) + w;
    Counter& c = counter();
    std::lock_guard lock(c.mu);
    const int n = ++c.seen[key];
    const std::filesystem::path path = errlog::qt_warn_path();
    // Only a regular file, never waiting on its open (core/services/own_files.h).
    if (!c.header_written) {
        c.header_written = true;
        to_stderr("Ostrzeżenie Qt o rozmiarze czcionki — szczegóły: " + path.string());
        own_files::rewrite(path, "Vellomar — ostrzeżenia Qt o rozmiarze czcionki (wyślij ten plik)\n\n");
    }
    if (n > REPORTS_PER_PLACE) return;
    own_files::append(path, text + "\nostatnie zdarzenie: " + (w.empty() ? std::string("-") : w) + "\n" + stack + "\n" +
                                std::string(70, '-') + "\n");
}

}  // namespace

void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
    try {
        const std::string text = message.toStdString();
        if (text.find(FONT_WARNING) != std::string::npos) return font_warning(text);
        if (type == QtCriticalMsg || type == QtFatalMsg) errlog::log_write("Qt: " + text, "ERROR");
        to_stderr(text);
    } catch (...) {  // barrier: a message that cannot be reported is dropped, the program goes on
    }
}

void install_qt_log() { qInstallMessageHandler(handle); }

}  // namespace vm::qt_log
