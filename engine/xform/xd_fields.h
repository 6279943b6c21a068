// The distance and angle fields of move, copy and stretch: while one of them
// waits for its second point (dynamic input on), the user drags the cursor
// roughly in the wanted direction and types a distance; Tab moves to the
// angle; a typed value locks that quantity while the other one still
// follows the cursor; Enter, Space or a click commits the second point.
//
// This is the model of those two fields: their typing state, the locking
// rules, the text they accept and the keys that drive them. The canvas
// keeps the state (one per tab); the tool (xf_tool.h) reads it for its
// preview and its second point.
//
// Contract:
// - `base` is the base point, `cur` the tool cursor point (snap and ortho
//   applied). Angles in degrees, counter-clockwise, 0 = to the right.
// - A distance is locked positive; a negative one typed turns the angle by
//   180° when no angle is locked (the sign is dropped when one is).
// - Nothing here shows anything: refusals come back as the message to show.
//   A refused text stays in its field, selected: the next character typed
//   replaces it, Enter refuses it again.
//
// Example: base (0,0), cursor (30,40), "50" typed in the distance field:
//   xd_point -> (30, 40); "-50" -> (-30, -40); "50;-20" stored -> locks
//   dist 53.85…, ang 338.2° and xd_point (50, -20).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/types.h"
#include "engine/draw/records.h"

namespace vm::xform {

// The typing state (`xd_idx`, `xd_text`, `xd_fresh`, `xd_locks`): `idx`
// -1 none, 0 distance, 1 angle; a fresh text still shows its live value and
// a refused one stays, both selected (draw::FieldText).
struct XdFields : draw::FieldText {
    std::map<std::string, double> locks;  // "dist" (mm, positive), "ang" (degrees as typed)
    void reset() { *this = XdFields{}; }
};

// The keys of the two fields, in their order.
inline constexpr std::string_view DIST = "dist";
inline constexpr std::string_view ANG = "ang";

// `_xd_raw`: the length of base→cur and its direction in (-180, 180]; the
// direction is 0 when the length is not above 1e-12.
struct Raw {
    double len = 0.0;
    double ang = 0.0;
};
Raw xd_raw(Pt base, Pt cur);

// `_xd_eff_locks`: the locks plus the number being typed (not fresh or
// refused, no ";", no expression; zero counts only in the angle field).
std::map<std::string, double> xd_eff_locks(const XdFields& f, Pt base, Pt cur);

// `_xd_point`: the second point the command would get now.
Pt xd_point(const XdFields& f, std::optional<Pt> base, Pt cur);

// `_xd_fields`: "Odległość" along base→second point, "Kąt" beside the base.
std::vector<draw::DynField> xd_fields(const XdFields& f, Pt base, Pt cur);

// The calculator as the host runs it: the command text an "=" entry stands
// for ("12.5", "3;4", "@3;4"), or, with `ok` false, the calculator's
// message. The host keeps the last result and reports each value.
struct Expanded {
    bool ok = true;
    std::string text;
};
using Calculator = std::function<Expanded(const std::string& entry)>;
// calc::expand with a last result of its own (the tests, a host without one).
Calculator local_calculator();

// `_xd_store`: the open field's text locked. None when stored (or when there
// is nothing to store); else the message, and the field keeps its text,
// refused: selected, so the next character typed replaces it.
std::optional<std::string> xd_store(XdFields& f, Pt base, Pt cur, const Calculator& calc);

// `_xd_prompt` of the tool named `name` while field `idx` is typed (also -1).
std::string xd_prompt(std::string_view name, int idx);

// The text a field shows when it opens: its live value, at most two
// decimals, decimal comma.
std::string xd_value_text(const XdFields& f, Pt base, Pt cur, int idx);

// One key on the drawing while the fields are on (`_xd_key`). Return, Enter
// and Space are `Enter`; printable text comes as `text` with `Other`.
enum class XdKey { Enter, Escape, Backspace, Other };
struct XdKeyIn {
    XdKey key = XdKey::Other;
    std::string text;  // UTF-8; empty for keys without text
    bool ctrl = false;
};
// What the caller does after the key was taken.
enum class XdAct {
    None,     // not taken: the key goes on to the canvas's own handling
    Edited,   // the field's text changed: repaint
    Opened,   // the distance field opened by typing: its prompt, repaint
    Enter,    // commit (xd_enter)
    Back,     // the fields reset: the tool's own prompt again (back to the mouse)
    Forward,  // the field closed; `forward` goes on in the command line
};
struct XdKeyOut {
    XdAct act = XdAct::None;
    std::string forward;
};
XdKeyOut xd_key(XdFields& f, const XdKeyIn& k);

}  // namespace vm::xform
