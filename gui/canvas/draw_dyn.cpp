// The keyboard side of the drawing tools' value fields at the cursor:
// opening a field by typing a start character on the drawing or by Tab,
// typing a value or a calculator expression, Tab to the next field, Enter
// to commit, Esc back to the mouse, and handing text that is no value over
// to the command line. The keys reach a field before any other handling. A
// refused value stays in its field, selected, so the next value typed
// replaces it.
#include <QKeyEvent>

#include "core/geom/utf8.h"
#include "engine/calculator.h"
#include "engine/draw/draw_text.h"
#include "engine/draw/draw_view.h"
#include "engine/value_text.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/draw_run.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/snapping.h"

namespace vm::canvas {

namespace {

bool open_field(const Canvas& c) { return dyn_state(c).idx >= 0; }

void show_field_prompt(Canvas& c) {
    if (const draw::DrawTool* t = running_draw(c)) c.say(draw::dyn_prompt(*t, dyn_state(c).idx));
}

void show_tool_prompt(Canvas& c) {
    if (const draw::DrawTool* t = running_draw(c)) c.say(t->prompt());
}

// `_dyn_leave_to_cmd`: the field's text (nothing when fresh) and `extra`
// go on in the command line.
void leave_to_cmd(Canvas& c, const std::string& extra) {
    DynState& d = dyn_state(c);
    const std::string out = (d.selected() ? std::string() : d.text) + extra;
    dyn_close(c);
    emit c.forward_text(QString::fromStdString(out));
}

bool printable(const KeyEvent& e) {
    return !e.text.empty() && !e.mods.testFlag(Qt::ControlModifier) && static_cast<unsigned char>(e.text[0]) >= 0x20 &&
           e.text[0] != 0x7F;
}

bool number_char(const std::string& ch) {
    return ch.size() == 1 && ((ch[0] >= '0' && ch[0] <= '9') || ch[0] == '.' || ch[0] == ',' || ch[0] == '-');
}

// `_dyn_key`: a key while a field is open, before any other handling.
bool field_key(Canvas& c, const KeyEvent& e) {
    DynState& d = dyn_state(c);
    if (d.idx < 0) return false;
    if (!dyn_active(c)) {
        dyn_close(c);
        return false;
    }
    const bool expr = d.text.starts_with("=");
    // A refused text stands selected like a fresh value: what is typed next
    // replaces it. Enter keeps it (refused again), and so does a key the
    // field does not take (Shift pressed for the next character).
    const bool selected = d.selected();
    switch (e.key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            dyn_enter(c);
            c.update();
            return true;
        case Qt::Key_Escape:
            dyn_close(c);
            if (draw::DrawTool* t = running_draw(c)) t->locks.clear();
            show_tool_prompt(c);
            c.update();
            return true;
        case Qt::Key_Backspace:
            if (selected)
                d.text.clear();
            else
                utf8::drop_last(d.text);
            d.typed();
            if (d.auto_open && d.text.empty()) {
                dyn_close(c);
                show_tool_prompt(c);
            }
            c.update();
            return true;
        default: break;
    }
    if (!printable(e)) return false;
    const std::string& ch = e.text;
    if ((ch == ";" || ch == "@" || ch == "<") && (!expr || selected)) {
        leave_to_cmd(c, ch);
    } else if (ch == "=" && (selected || d.text.empty())) {
        d.text = "=";
        d.typed();
    } else if (expr && !selected) {
        d.text += ch;
    } else if (number_char(ch)) {
        if (selected) d.text.clear();
        d.text += ch;
        d.typed();
    } else if (d.auto_open && !selected && !d.text.empty()) {
        leave_to_cmd(c, ch);  // a slot's 30x10 or a relative point goes on in the command line
    } else {
        dyn_close(c);
        emit c.forward_text(QString::fromStdString(ch));
    }
    c.update();
    return true;
}

}  // namespace

bool dyn_active(const Canvas& c) {
    const draw::DrawTool* t = running_draw(c);
    return c.aids.dyn && t && t->has_dyn();
}

void dyn_close(Canvas& c) {
    DynState& d = dyn_state(c);
    d.idx = -1;
    d.auto_open = false;
    d.refused = false;
}

namespace {

// The open field's text locked; false, with the refusal said, otherwise.
bool lock_typed(Canvas& c) {
    DynState& d = dyn_state(c);
    draw::DrawTool* t = running_draw(c);
    if (!t || d.idx < 0) return true;
    const auto keys = t->dyn_keys();
    if (static_cast<std::size_t>(d.idx) >= keys.size()) return true;
    const std::string text = draw::strip(d.text);
    if (d.fresh || draw::field_blank(text)) return true;
    const std::string& key = keys[static_cast<std::size_t>(d.idx)];
    std::optional<double> v;
    if (calc::is_expr(text)) {
        v = c.calc_value(text);  // the calculator's message on an error
        if (!v) return false;
    } else {
        v = draw::_num(text);
        if (!v) {
            // Past the largest double a length is still beyond the range.
            c.say(!draw::angle_field(key) && value_text::number_beyond_range(text) ? std::string(BEYOND_RANGE)
                                                                                   : "„" + text + "” to nie liczba.");
            return false;
        }
    }
    if (const auto refusal = draw::field_refusal(key, *v)) {
        c.say(*refusal);
        return false;
    }
    t->lock(key, *v);
    return true;
}

}  // namespace

bool dyn_store(Canvas& c) {
    // A refused text stays in its field, selected: the next value typed
    // replaces it instead of joining it.
    const bool stored = lock_typed(c);
    dyn_state(c).refused = !stored;
    return stored;
}

bool dyn_tab(Canvas& c, bool back) {
    if (!dyn_active(c)) return false;
    draw::DrawTool* t = running_draw(c);
    DynState& d = dyn_state(c);
    const int n = static_cast<int>(t->dyn_keys().size());
    if (d.idx >= 0) {
        if (!dyn_store(c)) {
            c.update();
            return true;
        }
        d.idx = ((back ? d.idx - 1 : d.idx + 1) % n + n) % n;
    } else {
        d.idx = back ? n - 1 : 0;
    }
    const auto fields = t->dyn_fields(tool_cursor_point(c));
    d.text = static_cast<std::size_t>(d.idx) < fields.size() ? draw::_fmt(fields[static_cast<std::size_t>(d.idx)].value)
                                                             : "";
    d.fresh = true;
    d.auto_open = false;
    show_field_prompt(c);
    c.setFocus();
    c.update();
    return true;
}

bool dyn_take_text(Canvas& c, const std::string& text) {
    if (!dyn_active(c)) return false;
    const std::string t = draw::strip(text);
    if (draw::_num(t) || calc::is_expr(t)) {
        DynState& d = dyn_state(c);
        if (d.idx < 0) d.idx = 0;
        d.text = t;
        d.fresh = false;
    }
    return dyn_tab(c);
}

bool dyn_start(Canvas& c, const std::string& ch) {
    if (open_field(c) || !dyn_active(c) || ch.size() != 1 ||
        draw::DYN_START_CHARS.find(ch[0]) == std::string_view::npos)
        return false;
    DynState& d = dyn_state(c);
    d.idx = 0;
    d.text = ch;
    d.fresh = false;
    d.auto_open = true;
    show_field_prompt(c);
    c.update();
    return true;
}

void dyn_enter(Canvas& c) {
    if (!dyn_store(c)) return;
    dyn_close(c);
    if (DrawRun* r = draw_run(c)) c.apply_answer(r->apply(r->tool().dyn_commit(tool_cursor_point(c))));
}

void install_draw_dyn(Registry& r) {
    r.on_key(POINTER_FIELDS, [](Canvas& c, const KeyEvent& e) {
        if (!draw_run(c)) return false;
        if (field_key(c, e)) return true;
        // Tab never leaves the drawing while a drawing tool runs.
        if (e.key == Qt::Key_Tab || e.key == Qt::Key_Backtab) {
            dyn_tab(c, e.key == Qt::Key_Backtab);
            return true;
        }
        return printable(e) && dyn_start(c, e.text);
    });
    // F12 switches the dynamic input (the global key); any open field closes.
    r.on_key(POINTER_IDLE - 1, [](Canvas& c, const KeyEvent& e) {
        if (e.key == Qt::Key_F12) dyn_close(c);
        return false;
    });
}

}  // namespace vm::canvas
