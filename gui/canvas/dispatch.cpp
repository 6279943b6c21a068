// The two entry points of every command: `command(text)` for one entry of
// the command line, `run(id)` for a command id, each one step of the
// running command (tool_step); how a command ends (`cancel`), the reset
// after an unhandled error and the value reader of the value fields.
#include <QCursor>
#include <QWidget>

#include "engine/calculator.h"
#include "engine/command_table.h"
#include "engine/value_text.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/help_line.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

namespace {

std::string trimmed(std::string_view t) {
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && ws(t.front())) t.remove_prefix(1);
    while (!t.empty() && ws(t.back())) t.remove_suffix(1);
    return std::string(t);
}

std::string upper(std::string_view t) {
    // The planned-command prompt repeats the typed alias in upper case.
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())).toUpper().toStdString();
}

}  // namespace

void Canvas::command(const std::string& text) {
    tool_step([&] {
        take_entry(text);
        return true;
    });
}

void Canvas::take_entry(const std::string& text) {
    std::string t = trimmed(text);
    // 1. Calculator.
    // A placed dimension waiting for confirmation takes an "=" entry as its text.
    if (calc::is_expr(t) && !(cmd.tool == "dim" && cmd.dim_confirm)) {
        calc::Expansion ex;
        try {
            ex = calc::expand(t, cmd.calc_ans);
        } catch (const calc::CalcError& e) {
            say(e.what());
            return;
        }
        if (!ex.values.empty()) cmd.calc_ans = ex.values.back();
        for (double v : ex.values) emit calc_done(QString::fromStdString(t), v);
        if (idle()) {
            std::string shown = t;
            while (!shown.empty() && shown.front() == '=') shown.erase(0, 1);
            std::string vals;
            for (std::size_t i = 0; i < ex.values.size(); ++i) vals += (i ? "; " : "") + calc::fmt(ex.values[i]);
            say(shown + " = " + vals + "   (ans — ten wynik w następnym wyrażeniu)");
            return;
        }
        t = ex.text;
    }
    // 2. Input for the running command; a point, vector or set of sizes
    // beyond the drawing's range is refused here, whichever command asked
    // for it (a single number is the command's to judge).
    if (cmd.tool && cmd.tool != "grip") {
        if (value_text::point_beyond_range(t)) {
            say(std::string(BEYOND_RANGE));
            return;
        }
        for (const auto& [rank, receive] : registry().inputs())
            if (receive(*this, t)) return;
        return;
    }
    // 3. Idle (or a waiting grip edit).
    if (t.empty()) {
        t = cmd.last_cmd;
        if (t.empty()) {
            say(std::string(HELP));
            return;
        }
    }
    const auto id = command_table::lookup(t);
    if (!id) {
        if (const auto planned = command_table::planned(t)) {
            say(upper(t) + " = " + *planned +
                " — tego polecenia jeszcze nie ma w programie (planowane).");
            return;
        }
        std::vector<std::string> aliases;
        for (const auto& s : command_table::suggestions(t, 5))
            if (!s.planned) aliases.push_back(s.alias);
        std::string line = "Nieznane polecenie „" + t + "”.";
        if (!aliases.empty()) {
            line += " Może: ";
            for (std::size_t i = 0; i < aliases.size(); ++i) line += (i ? ", " : "") + aliases[i];
            line += "?";
        } else {
            line += " " + std::string(HELP);
        }
        say(line);
        return;
    }
    cmd.last_cmd = t;
    run(*id);
}

void Canvas::run(std::string_view id) {
    tool_step([&] {
        start_command(id);
        return true;
    });
}

void Canvas::start_command(std::string_view id) {
    // A command ended by another one that starts no command of its own
    // (select all, a view or window command) takes its prompt with it:
    // unless the new one said something, the idle help line stands in.
    const bool ended = cmd.tool.has_value();
    if (ended) cancel(true);
    const std::uint64_t said = prompts_said_;
    if (id.starts_with("app:")) {
        emit app_command(QString::fromUtf8(id.substr(4).data(), static_cast<qsizetype>(id.size() - 4)));
    } else if (const auto* start = registry().starter(id)) {
        // A command whose family is not in the program yet only ends the running one.
        (*start)(*this, id);
    }
    if (ended && idle() && prompts_said_ == said) say(std::string(HELP));
    update();
}

void Canvas::reset_command_state() {
    cmd.tool.reset();
    cmd.tool_stage = 0;
    cmd.base_pt.reset();
    cmd.engine_tool.reset();
    for (const auto& reset : registry().resets()) reset(*this);
}

void Canvas::cancel(bool silent) {
    // Every family drops its transient state (tracking, value fields, a
    // dimension waiting for confirmation is accepted as placed).
    for (const auto& reset : registry().resets()) reset(*this);
    // A running engine tool (the drawing tool among them) ends through its
    // own finish: it may leave a finished part behind.
    if (cmd.engine_tool) {
        tool::Answer a = cmd.engine_tool->finish(tool_context(), silent);
        a.done = true;
        if (silent) a.prompt.reset();
        apply_answer(std::move(a));
        ptr.drag_rect.reset();
        update();
        return;
    }
    if (cmd.tool) {
        reset_command_state();
        if (!silent) say("Zakończono.");
    } else if (!selected.empty()) {
        set_selection({});
    }
    ptr.drag_rect.reset();
    update();
}

void Canvas::recover_after_error() {
    // Each step on its own: whatever failed before must not stop the rest.
    // Barriers: the canvas must come out of here usable whatever is broken.
    try {
        if (QWidget* g = QWidget::mouseGrabber(); g == this) releaseMouse();
    } catch (...) {  // barrier: see above
    }
    try {
        cmd.engine_tool.reset();  // dropped, not finished: a half-drawn polyline is not added
        cancel(true);
    } catch (...) {  // barrier
    }
    try {
        cmd.tool.reset();
        cmd.tool_stage = 0;
        cmd.base_pt.reset();
        ptr.drag_rect.reset();
        cmd.dim_confirm.reset();
        for (const auto& reset : registry().resets()) {
            try {
                reset(*this);
            } catch (...) {  // barrier: one family's failure does not keep the others dirty
            }
        }
    } catch (...) {  // barrier
    }
    try {
        setCursor(Qt::CrossCursor);
        update();
    } catch (...) {  // barrier
    }
}

std::optional<double> Canvas::calc_value(const std::string& text) {
    const std::string t = trimmed(text);
    if (!calc::is_expr(t)) return value_text::parse_num(t);
    try {
        const double v = calc::evaluate(t, cmd.calc_ans);
        cmd.calc_ans = v;
        emit calc_done(QString::fromStdString(t), v);
        return v;
    } catch (const calc::CalcError& e) {
        say(e.what());
        return std::nullopt;
    }
}

}  // namespace vm::canvas
