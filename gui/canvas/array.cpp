// The array command in the canvas: its rules are the engine's ArrayTool
// (engine/modtools/array_tool.h), started and run through the modify
// family and the tool host like every modify tool. What this family adds
// around it:
// - the selection stage: the left button selects as at idle (click,
//   Shift-click, window) and the prompt follows each release; the right
//   button with something selected moves on instead of ending the tool;
// - keys typed on the drawing: a digit, "-", "," or "." goes to the options
//   bar (`optbar_key`) at the stages whose first field takes it, when the
//   bar listens;
// - the bar's protocol: `mod_param`, `mod_toggle`, `mod_execute` (modify.h).
#include <QMetaMethod>

#include "gui/canvas/canvas.h"
#include "gui/canvas/click_select.h"
#include "gui/canvas/modify.h"
#include "gui/canvas/registry.h"

namespace vm::canvas {

namespace {

modtools::ArrayTool* selecting(Canvas& c) {
    modtools::ArrayTool* t = running_array(c);
    return t && t->selecting() ? t : nullptr;
}

// Whether anything listens to `optbar_key` (the window's options bar). The
// check is protected in QObject; a member pointer taken through a class
// that makes it public reaches it on any object.
struct SignalPeek : QObject {
    using QObject::isSignalConnected;
};
bool bar_listens(const Canvas& c) {
    return (c.*(&SignalPeek::isSignalConnected))(QMetaMethod::fromSignal(&Canvas::optbar_key));
}

bool typed_for_bar(const KeyEvent& e) {
    if (e.mods.testFlag(Qt::ControlModifier) || e.text.size() != 1) return false;
    const char ch = e.text[0];
    return (ch >= '0' && ch <= '9') || ch == '-' || ch == ',' || ch == '.';
}

}  // namespace

bool mod_param(Canvas& c, const std::string& key, const std::string& text) {
    return c.tool_step([&] {
        modtools::ArrayTool* t = running_array(c);
        if (!t) return false;
        tool::Answer a = t->param(c.tool_context(), key, text);
        if (!a.taken) return false;
        c.apply_answer(std::move(a));
        return true;
    });
}

void mod_toggle(Canvas& c, const std::string& key, std::optional<bool> on) {
    if (!modtools::toggle_option(mod_opts(c), key, on)) return;
    if (const modtools::ModTool* t = running_mod(c)) c.say(t->prompt_line());
    c.update();
}

void mod_execute(Canvas& c) {
    c.tool_step([&] {
        if (modtools::ArrayTool* t = running_array(c)) c.apply_answer(t->execute(c.tool_context()));
        return true;
    });
}

void install_array(Registry& r) {
    r.on_press(POINTER_COMMAND, [](Canvas& c, const PointerEvent& e) {
        modtools::ArrayTool* t = selecting(c);
        if (!t) return false;
        if (e.button == Qt::LeftButton) {
            c.ptr.press_pos = e.pos;
            return true;
        }
        if (e.button == Qt::RightButton && !c.selected.empty()) {
            c.apply_answer(t->select_done(c.tool_context()));
            return true;
        }
        return false;
    });
    r.on_release(POINTER_COMMAND, [](Canvas& c, const PointerEvent& e) {
        modtools::ArrayTool* t = selecting(c);
        if (!t || e.button != Qt::LeftButton || !c.ptr.press_pos) return false;
        finish_click_select(c, e.mods);
        c.apply_answer(t->selection_changed(c.tool_context()));
        return true;
    });
    r.on_key(POINTER_COMMAND, [](Canvas& c, const KeyEvent& e) {
        const modtools::ArrayTool* t = running_array(c);
        if (!t || !typed_for_bar(e) || !t->hands_keys() || !bar_listens(c)) return false;
        emit c.optbar_key(QString::fromStdString(e.text));
        return true;
    });
}

}  // namespace vm::canvas
