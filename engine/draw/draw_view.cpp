#include "engine/draw/draw_view.h"

#include <cmath>

#include "engine/draw/draw_text.h"
#include "engine/value_text.h"

namespace vm::draw {

tool::CursorRule cursor_rule(const DrawTool& t) {
    tool::CursorRule r;
    r.snap = true;
    if ((t.kind == DrawKind::Line || t.kind == DrawKind::Polyline) && !t.pts.empty()) r.snap_base = t.pts.back();
    r.own_snaps = t.own_snaps();
    return r;
}

tool::Preview draw_preview(const DrawTool& t, Pt cur, const DynView& dyn, bool polar) {
    tool::Preview pv;
    const Pt q = t.constrain(cur);
    for (const Pt p : t.pts) pv.marks.push_back(tool::Mark{p, 4.0, false, tool::Role::Snap, 1.5});
    tool::Ghosts g;
    for (EntityPtr& e : t.preview(q)) g.ents.push_back(std::move(e));
    if (!g.ents.empty()) pv.ghosts.push_back(std::move(g));
    std::vector<DynField> fields;
    if (dyn.on) fields = t.dyn_fields(cur);
    const std::string label = t.label(q);
    const bool rect_corners = t.kind == DrawKind::Rect && t.opts.rect_mode != RectMode::ThreeP;
    if (const auto b = t.base(); b && !rect_corners) {
        pv.rubbers.push_back(tool::Rubber{*b, q, fields.empty() && !polar ? label : std::string()});
    } else if (!dyn.on && !t.pts.empty() && !label.empty()) {
        pv.notes.push_back(tool::Note{q, label});
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        pv.boxes.push_back(value_box(fields[i], static_cast<int>(i) == dyn.idx, dyn.text, dyn.fresh));
    return pv;
}

tool::ValueBox value_box(const DynField& f, bool active, const std::string& text, bool fresh) {
    tool::ValueBox b;
    b.label = f.label;
    b.value = _fmt(f.value);
    b.degrees = f.unit == "°";
    b.locked = f.locked;
    b.active = active;
    if (active) {
        b.text = text;
        b.fresh = fresh;
    }
    b.a = f.a;
    b.b = f.b;
    b.side = f.side;
    b.at = f.at;
    b.before = f.key == "ang";
    return b;
}

std::string dyn_prompt(const DrawTool& t, int idx) {
    const auto fields = t.dyn_fields(t.pts.empty() ? Pt{0, 0} : t.pts.back());
    const std::string label = idx >= 0 && static_cast<std::size_t>(idx) < fields.size()
                                  ? lower_pl(fields[static_cast<std::size_t>(idx)].label)
                                  : "";
    const std::string next = t.dyn_keys().size() > 1 ? "  ·  Tab — następne pole" : "  ·  Tab — zablokuj";
    return t.name() + ": wpisz " + label + next + "  ·  Enter — gotowe  ·  Esc — wróć do myszy";
}

bool field_blank(std::string_view text) {
    const std::string s = strip(text);
    return s.empty() || s == "-" || s == "," || s == "." || s == "=";
}

bool angle_field(std::string_view key) { return key == "ang" || key == "sweep"; }

std::optional<std::string> field_refusal(std::string_view key, double v) {
    if (!angle_field(key) && !value_text::in_range(v)) return std::string(BEYOND_RANGE);
    if (key == "sweep") {
        if (!(std::abs(v) >= 1e-9) || std::abs(v) >= 360) return "Kąt łuku: od -360 do 360°, różny od 0.";
        return std::nullopt;
    }
    if (key != "ang" && !(std::abs(v) >= 1e-9)) return "Wymiar nie może być zerowy.";
    return std::nullopt;
}

}  // namespace vm::draw
