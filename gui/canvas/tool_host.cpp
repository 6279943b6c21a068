// The host of engine tools (engine/tool.h): the canvas forwards presses,
// releases, moves and keys in world millimetres and typed text to the
// running tool, pushes its finished edit as one undo step (or its steps as
// one undo macro), shows its prompt now or on the next turn of the event
// loop with the lines that follow it there, starts the command it names,
// and paints its preview through the one preview painter (preview_paint.h).
// A family whose tool is an engine tool starts it from its starter:
//
//     r.on_run("trim", [](Canvas& c, std::string_view) {
//         c.start_tool(std::make_unique<modtools::TrimTool>(mod_opts(c))); });
#include <QPainter>
#include <QUndoStack>

#include <new>

#include "engine/command.h"
#include "engine/draw/draw_host.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/preview_paint.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/snapping.h"

namespace vm::canvas {

tool::Context Canvas::tool_context() const {
    tool::Context cx{doc, selected};
    cx.mm_per_px = 1.0 / scale;
    cx.ortho = aids.ortho;
    cx.osnap = aids.osnap;
    cx.cursor = tool_cursor_point(*this);
    cx.raw = ptr.mouse_world;
    if (const SnapState* s = snap_state_if(*this)) {
        cx.hit = s->hit;
        cx.polar = s->polar_info.has_value();
    }
    cx.dyn = aids.dyn;
    cx.hover = ptr.hover_id;
    cx.index = &index;
    cx.doc_gen = scene.gen;
    cx.layer = draw::current_layer_name(doc);
    cx.color = look.cur_color;
    cx.linetype = look.cur_linetype;
    return cx;
}

void Canvas::start_tool(std::unique_ptr<tool::Tool> t) {
    // Also started from outside the canvas's input (a paste, a part of the
    // library placed): its start is a step of its own.
    tool_step([&] {
        if (cmd.tool) cancel(true);
        cmd.tool = t->name();
        cmd.tool_stage = 0;
        cmd.engine_tool = std::move(t);
        apply_answer(cmd.engine_tool->start(tool_context()));
        return true;
    });
}

void Canvas::apply_answer(tool::Answer a) {
    if (a.edit) {
        if (std::unique_ptr<Command> c = a.edit(doc)) qt_undo::push(undo, std::move(c));
    }
    if (a.steps) {
        // One undo step of all of them, pushed whatever happens after the
        // first (or refused whole when memory runs out).
        qt_undo::Macro macro(undo, a.steps->text);
        const PushCommand push = [&](std::unique_ptr<Command> c) { macro.push(std::move(c)); };
        if (std::string said = a.steps->make(doc, push); !said.empty()) a.prompt = std::move(said);
        macro.finish();
    }
    if (a.select_after)
        set_selection(a.select_after());
    else if (a.select)
        set_selection(*a.select);
    if (a.done) {
        cmd.engine_tool.reset();
        cmd.tool.reset();
        cmd.tool_stage = 0;
        cmd.base_pt.reset();
    } else if (cmd.engine_tool) {
        cmd.base_pt = cmd.engine_tool->base_point();
    }
    if (a.prompt) {
        if (a.defer_prompt)
            say_later(*a.prompt);
        else
            say(*a.prompt);
    }
    for (const std::string& line : a.later) say_later(line);
    update();
    if (a.run) {
        cmd.last_cmd = a.run->typed;
        run(a.run->id);
    }
}

bool Canvas::tool_step(const std::function<bool()>& step) {
    const int index = undo.index();
    const QUndoCommand* newest = index > 0 ? undo.command(index - 1) : nullptr;
    try {
        return step();
    } catch (const std::bad_alloc&) {  // said below, once the step's memory is given back
    }
    // A push that found no memory was refused by the history itself; this
    // is the tool building its step (copies of what it moves, the edit's
    // command) or what followed a push.
    const bool pushed = undo.index() != index || (index > 0 && undo.command(index - 1) != newest);
    try {
        // Whatever the tool was doing stopped part way: it is dropped, not
        // finished (a finish may add what it drew), and the user starts the
        // command again on the drawing as it is.
        if (QWidget::mouseGrabber() == this) releaseMouse();
        reset_command_state();
        ptr.drag_rect.reset();
        ptr.press_pos.reset();
        // As the history says a refused step: on the next turn, after what
        // the window shows for the same input (a frame that found no memory
        // either says so first).
        say_later(std::string(pushed ? qt_undo::OUT_OF_MEMORY_TOLD : qt_undo::OUT_OF_MEMORY));
        update();
    } catch (const std::bad_alloc&) {  // nothing left even to say it: the command is gone all the same
    }
    return false;
}

namespace {

tool::Mods mods_of(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier)};
}

tool::Key key_of(int k) {
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return tool::Key::Enter;
    case Qt::Key_Escape:
        return tool::Key::Escape;
    case Qt::Key_Backspace:
        return tool::Key::Backspace;
    case Qt::Key_Tab:
        return tool::Key::Tab;
    case Qt::Key_Backtab:
        return tool::Key::Backtab;
    case Qt::Key_Up:
        return tool::Key::Up;
    case Qt::Key_Down:
        return tool::Key::Down;
    default:
        return tool::Key::Other;
    }
}

// The preview of the frame being painted: made once, its boxes painted
// later in the same frame.
struct FramePreview {
    tool::Preview pv;
};

bool forward(Canvas& c, tool::Answer a) {
    if (!a.taken) return false;
    c.apply_answer(std::move(a));
    return true;
}

}  // namespace

void install_tool_host(Registry& r) {
    r.on_input(INPUT_TOOL, [](Canvas& c, const std::string& t) {
        if (!c.cmd.engine_tool) return false;
        tool::Answer a = c.cmd.engine_tool->text(c.tool_context(), t);
        if (!a.taken) return t.empty();  // an empty Enter the tool does not want does nothing
        c.apply_answer(std::move(a));
        return true;
    });
    r.on_press(POINTER_TOOL, [](Canvas& c, const PointerEvent& e) {
        if (!c.cmd.engine_tool || e.button != Qt::LeftButton) return false;
        return forward(c, c.cmd.engine_tool->press(c.tool_context(), tool_cursor_point(c), mods_of(e.mods)));
    });
    r.on_release(POINTER_TOOL, [](Canvas& c, const PointerEvent& e) {
        if (!c.cmd.engine_tool || e.button != Qt::LeftButton) return false;
        return forward(c, c.cmd.engine_tool->release(c.tool_context(), tool_cursor_point(c), mods_of(e.mods)));
    });
    r.on_move(POINTER_TOOL, [](Canvas& c, const PointerEvent& e) {
        if (!c.cmd.engine_tool) return;
        forward(c, c.cmd.engine_tool->move(c.tool_context(), tool_cursor_point(c)));
    });
    r.on_key(POINTER_TOOL, [](Canvas& c, const KeyEvent& e) {
        if (!c.cmd.engine_tool) return false;
        return forward(c, c.cmd.engine_tool->key(c.tool_context(), key_of(e.key), mods_of(e.mods)));
    });
    r.on_paint(PAINT_TOOL, [](Canvas& c, QPainter& p) {
        tool::Preview& pv = c.part<FramePreview>().pv;
        pv = c.cmd.engine_tool ? c.cmd.engine_tool->preview(c.tool_context()) : tool::Preview{};
        paint_preview(c, p, pv);
    });
    r.on_paint(PAINT_DYN, [](Canvas& c, QPainter& p) { paint_boxes(c, p, c.part<FramePreview>().pv.boxes); });
}

}  // namespace vm::canvas
