// The dimension commands: the start, the routes of clicks and typed text
// into the running tool (with the canvas's `dim_confirm` kept up to date),
// the leader text asked of the main window, and the calls of the main
// window (direction, leader text, kind, driving).
#include "gui/canvas/dim.h"

#include <QPointer>
#include <QVariantMap>

#include "core/model/keys.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/snapping.h"

namespace vm::canvas {

namespace {

struct DimState {
    dimtool::Memory mem;
};

dimtool::Memory& memory(Canvas& c) { return c.part<DimState>().mem; }

void sync(Canvas& c) {
    const dimtool::DimTool* t = running_dim(c);
    c.cmd.dim_confirm = t ? t->confirm_id() : std::nullopt;
}

// The leader dialog is the main window's: it is asked on the next turn of
// the event loop, after the click that placed the shelf is done.
void ask_leader_text(Canvas& c) {
    const dimtool::Memory& m = memory(c);
    QVariantMap info;
    info["text"] = QString::fromStdString(m.leader_text);
    info["mark"] = QString::fromUtf8(to_key(m.leader_mark).data());
    c.clock().defer([self = QPointer<Canvas>(&c), info] {
        if (!self) return;
        const dimtool::DimTool* t = running_dim(*self);
        if (t && t->leader_pending()) emit self->leader_text_requested(info);
    });
}

// Applies the tool's answer: the lines it showed first, the answer, then
// the canvas's confirmation id and a leader's request.
void apply(Canvas& c, dimtool::DimTool& t, tool::Answer a) {
    for (const std::string& line : t.take_said()) c.say(line);
    const bool ask = t.take_leader_request();
    c.apply_answer(std::move(a));
    sync(c);
    if (ask) ask_leader_text(c);
}

}  // namespace

dimtool::DimTool* running_dim(Canvas& c) { return dynamic_cast<dimtool::DimTool*>(c.cmd.engine_tool.get()); }

const dimtool::DimTool* running_dim(const Canvas& c) { return running_dim(const_cast<Canvas&>(c)); }

void start_dim(Canvas& c, std::string_view kind) {
    const auto k = from_key<dimtool::ToolKind>(kind);
    if (!k) return;  // no such kind: the running command has ended, nothing starts
    SnapState& snap = snap_state(c);
    snap.hit.reset();
    snap.polar_info.reset();
    c.start_tool(std::make_unique<dimtool::DimTool>(c.doc, qt_undo::pusher(c.undo), memory(c), *k));
    sync(c);
    c.setFocus();
    c.update();
}

void set_dim_direction(Canvas& c, std::optional<double> angle) {
    const auto msg = dimtool::direction_message(angle);
    if (!msg) return;
    dimtool::Memory& m = memory(c);
    m.dir_pref = angle;
    m.force_angle = angle;
    c.say(std::string(*msg));
    c.update();
}

std::optional<int> leader_finish(Canvas& c, std::optional<std::string> text, std::optional<std::string> mark) {
    std::optional<int> made;
    c.tool_step([&] {
        dimtool::DimTool* t = running_dim(c);
        if (!t || t->kind() != dimtool::ToolKind::Leader) return false;
        dimtool::DimTool::LeaderResult r = t->leader_finish(std::move(text), std::move(mark));
        if (!r.answer.taken) return false;
        apply(c, *t, std::move(r.answer));
        c.setFocus();
        made = r.made;
        return true;
    });
    return made;
}

std::string_view dim_kind(const Canvas& c) { return to_key(dim_memory(c).kind); }

std::optional<double> dim_force_angle(const Canvas& c) { return dim_memory(c).force_angle; }

bool dim_drive(const Canvas& c) { return dim_memory(c).drive; }

void set_dim_drive(Canvas& c, bool on) { memory(c).drive = on; }

const dimtool::Memory& dim_memory(const Canvas& c) { return const_cast<Canvas&>(c).part<DimState>().mem; }

void install_dim(Registry& r) {
    r.on_run_prefix("dim:", [](Canvas& c, std::string_view id) { start_dim(c, id.substr(4)); });
    // Typed text: a value or text for a waiting dimension, else the tool's
    // input; an empty entry with nothing waiting ends the tool.
    r.on_input(INPUT_DIM, [](Canvas& c, const std::string& text) {
        dimtool::DimTool* t = running_dim(c);
        if (!t) return false;
        if (text.empty() && !t->confirm_id()) {
            c.cancel();
            return true;
        }
        tool::Answer a = t->text(c.tool_context(), text);
        // A typed point stands for the cursor: the snap hit is forgotten.
        snap_state(c).hit.reset();
        apply(c, *t, std::move(a));
        return true;
    });
    r.on_press(POINTER_COMMAND, [](Canvas& c, const PointerEvent& e) {
        dimtool::DimTool* t = running_dim(c);
        if (!t || e.button != Qt::LeftButton) return false;
        apply(c, *t, t->click(c.tool_context(), tool_cursor_point(c), {}));
        return true;
    });
    r.on_reset([](Canvas& c) { c.cmd.dim_confirm.reset(); });
}

}  // namespace vm::canvas
