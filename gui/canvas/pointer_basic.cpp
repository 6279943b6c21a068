// The pointer and keys at idle and the ones every state shares: wheel zoom
// (Canvas::wheelEvent), middle-button pan, click and window / crossing
// selection, the double-click that asks for an editor, the right button,
// the hover highlight and the global keys. A running command's own handling
// of the pointer and keys registers at lower ranks and is offered the
// events first.
#include <cmath>

#include "core/model/dimension.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/click_select.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/snapping.h"

namespace vm::canvas {

namespace {

constexpr double DRAG_PX = 4.0;  // Manhattan distance from the press that makes a window

std::string on_off(bool v) { return v ? "WŁ" : "WYŁ"; }

// A window goes to select_rect with the mode its modifiers give; a click edits the selection here.
// Ctrl is tested first in both, so it wins when Shift is held too.
void click_select(Canvas& c, QPointF p, Qt::KeyboardModifiers mods, const std::optional<std::pair<QPointF, QPointF>>& rect) {
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    if (rect) {
        // The explicit mode overrides the add flag, so the true passed here decides nothing.
        c.select_rect(rect->first, rect->second, true, ctrl ? "sub" : (shift ? "add" : "new"));
        return;
    }
    const std::optional<int> id = c.pick(p);
    if (!id) {
        // A miss with a modifier held keeps the selection, so a badly aimed Ctrl or Shift click
        // does not lose it.
        if (!ctrl && !shift) c.set_selection({});
        return;
    }
    if (ctrl) {
        // erase returns 0 for an id that is not selected, so a Ctrl click toggles, whereas a Ctrl
        // window only removes.
        if (!c.selected.erase(*id)) c.selected.insert(*id);
    } else if (shift) {
        c.selected.insert(*id);
    } else {
        c.selected = {*id};
    }
    emit c.selection_changed();
    c.update();
}

bool press(Canvas& c, const PointerEvent& e) {
    if (e.button == Qt::MiddleButton) {
        c.ptr.pan_last = e.pos;
        c.setCursor(Qt::ClosedHandCursor);
        return true;
    }
    if (e.button == Qt::RightButton) {
        if (!c.idle()) {
            c.cancel();
            return true;
        }
        // An existing selection is kept even when the cursor is over another entity; only an empty
        // one takes the hovered entity before the menu is requested.
        if (c.selected.empty() && c.ptr.hover_id) c.set_selection({*c.ptr.hover_id});
        emit c.context_menu_requested(e.global.toPoint());
        return true;
    }
    if (e.button == Qt::LeftButton && c.idle()) {
        // Only remembers the point: whether this is a click or a window is known at the release.
        c.ptr.press_pos = e.pos;
        return true;
    }
    return false;
}

bool release(Canvas& c, const PointerEvent& e) {
    if (e.button == Qt::MiddleButton) {
        c.ptr.pan_last.reset();
        c.setCursor(Qt::CrossCursor);
        return true;
    }
    // Without a remembered press there is nothing to finish, as after a double-click that opened
    // an editor.
    if (e.button != Qt::LeftButton || !c.ptr.press_pos) return false;
    finish_click_select(c, e.mods);
    return true;
}

bool double_click(Canvas& c, const PointerEvent& e) {
    if (e.button == Qt::MiddleButton) {
        c.fit();
        return true;
    }
    if (e.button != Qt::LeftButton || !c.idle()) return false;
    const auto id = c.pick(e.pos, [](const Entity& x) {
        return x.kind() == Kind::Dimension || x.kind() == Kind::Text || x.kind() == Kind::LaserText;
    });
    if (!id) return false;
    c.ptr.press_pos.reset();  // the release must not select again
    emit c.edit_requested(*id);
    return true;
}

void move(Canvas& c, const PointerEvent& e) {
    // The pan comes before to_world below, so the cursor's world position is computed from the
    // shifted view. Resetting pan_last makes each move apply only its own step.
    if (c.ptr.pan_last) {
        c.pan_by(e.pos - *c.ptr.pan_last);
        c.ptr.pan_last = e.pos;
        c.nav_touch();
    }
    c.ptr.mouse_world = c.to_world(e.pos);
    emit c.cursor_moved(c.ptr.mouse_world.x, c.ptr.mouse_world.y);
    if (c.ptr.press_pos) {
        const QPointF d = e.pos - *c.ptr.press_pos;
        // From a press at (100,100), a move to (103,101) gives 4 and is still a click; (103,102)
        // gives 5 and makes a window. The press stays first in the pair because select_rect reads
        // a leftward drag as crossing.
        if (std::abs(d.x()) + std::abs(d.y()) > DRAG_PX) c.ptr.drag_rect = std::pair{*c.ptr.press_pos, e.pos};
    }
}

// What the running command's cursor rule highlights (any entity at idle),
// never while a window is dragged or the view panned.
void hover(Canvas& c, const PointerEvent& e) {
    // Runs at a later rank than move, so drag_rect and pan_last already reflect this event.
    const SnapState& s = snap_state(c);
    const tool::EntityFilter& filter = s.rule.hover;
    if (filter && !(s.rule.hover_without_hit && s.hit) && !c.ptr.drag_rect && !c.ptr.pan_last)
        c.ptr.hover_id = c.pick(e.pos, filter);
    else
        c.ptr.hover_id.reset();
}

bool key(Canvas& c, const KeyEvent& e) {
    switch (e.key) {
    case Qt::Key_Escape:
        c.cancel();
        return true;
    case Qt::Key_F3:
        c.aids.osnap = !c.aids.osnap;
        c.say("Punkty charakterystyczne: " + on_off(c.aids.osnap));
        c.update();
        return true;
    case Qt::Key_F10:
        c.aids.polar = !c.aids.polar;
        c.say("Śledzenie biegunowe: " + on_off(c.aids.polar));
        c.update();
        return true;
    case Qt::Key_F8:
        c.aids.ortho = !c.aids.ortho;
        c.say("ORTO: " + on_off(c.aids.ortho));
        c.update();
        return true;
    case Qt::Key_F11:
        c.aids.otrack = !c.aids.otrack;
        c.say("Śledzenie punktów: " + on_off(c.aids.otrack));
        c.update();
        return true;
    case Qt::Key_F12:
        c.aids.dyn = !c.aids.dyn;
        c.say("Wymiary dynamiczne (pola przy kursorze): " + on_off(c.aids.dyn));
        c.update();
        return true;
    case Qt::Key_Home:
        c.fit();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!c.idle()) return false;
        emit c.history_key(e.key == Qt::Key_Up);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Space has printable text, so it must be caught here or the test after the switch would
        // forward it as typing.
        c.command("");
        return true;
    default:
        break;
    }
    // The cast keeps UTF-8 letters: "ł" starts with byte 0xC5, which is negative as a signed char
    // and would fail the 0x20 test. Control characters and Ctrl shortcuts are not forwarded.
    if (!e.text.empty() && !e.mods.testFlag(Qt::ControlModifier) &&
        static_cast<unsigned char>(e.text[0]) >= 0x20 && e.text[0] != 0x7F) {
        emit c.forward_text(QString::fromStdString(e.text));
        return true;
    }
    return false;
}

}  // namespace

// Copies and clears the press and window before selecting, because click_select emits signals and
// their handlers should find the gesture ended. A second call returns at once.
void finish_click_select(Canvas& c, Qt::KeyboardModifiers mods) {
    if (!c.ptr.press_pos) return;
    const QPointF at = *c.ptr.press_pos;
    const auto rect = c.ptr.drag_rect;
    c.ptr.press_pos.reset();
    c.ptr.drag_rect.reset();
    click_select(c, at, mods, rect);
    c.update();
}

// The middle button is also registered at the pan rank, ahead of the command handlers, so panning
// works while a command runs; the idle rank gets what the others leave.
void install_pointer_basic(Registry& r) {
    r.on_press(POINTER_PAN, [](Canvas& c, const PointerEvent& e) { return e.button == Qt::MiddleButton && press(c, e); });
    r.on_press(POINTER_IDLE, press);
    r.on_release(POINTER_PAN, [](Canvas& c, const PointerEvent& e) { return e.button == Qt::MiddleButton && release(c, e); });
    r.on_release(POINTER_IDLE, release);
    r.on_double_click(POINTER_IDLE, double_click);
    r.on_move(POINTER_PAN, move);
    r.on_move(POINTER_HOVER, hover);
    r.on_key(POINTER_IDLE, key);
}

}  // namespace vm::canvas
