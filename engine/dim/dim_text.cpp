// What the dimension tool does with typed text: a value or text for the
// dimension waiting for confirmation, leader end marks, typed points, the
// direction letters, a typed offset, and the refusals of each.
#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "engine/dim/answer.h"
#include "engine/dim/dim_tool.h"
#include "engine/draw/draw_text.h"
#include "engine/value_text.h"

namespace vm::dimtool {

std::optional<Pt> typed_point(std::string_view text, std::optional<Pt> base) {
    std::string t = draw::strip(text);
    bool rel = false;
    if (!t.empty() && t.front() == '@') {
        rel = true;
        t.erase(0, 1);
    }
    const auto p = value_text::parse_xy(t);
    if (!p) return std::nullopt;
    // A point past the largest number (a relative step from a far base) is
    // no point: it would place a dimension nowhere.
    const Pt at = rel && base ? *base + *p : *p;
    if (!geom::finite(at)) return std::nullopt;
    return at;
}

tool::Answer DimTool::text(const tool::Context& cx, std::string_view t) {
    if (confirm_) return t.empty() ? accept(false) : override_value(t);
    if (t.empty()) return finish(cx, false);
    return input(cx, t);
}

tool::Answer DimTool::input(const tool::Context& cx, std::string_view t) {
    const std::string up = draw::upper_pl(draw::strip(t));
    if (is_chain(mem_.kind) && (chain_ || chain_pick_ || one_of(up, {"W", "WYBIERZ", "S", "SELECT"})))
        return chain_input(cx, t, up);
    const ToolKind k = effective_kind();
    const bool two_points = k == ToolKind::Linear || k == ToolKind::Aligned;
    if (k == ToolKind::Leader) {
        if (const auto mark = leader_mark_key(up)) {
            mem_.leader_mark = *mark;
            return say("Zakończenie odnośnika: " + std::string(label_of(*mark)) + ".  " + prompt());
        }
        const auto p = typed_point(t, pts_.empty() ? std::nullopt : std::optional<Pt>(pts_.back()));
        if (!p) return say(std::string(MSG_LEADER_POINT) + prompt());
        return typed_click(cx, *p);
    }
    if (k == ToolKind::Linear && pts_.size() == 2) {
        if (one_of(up, {"H", "P", "POZ"})) {
            mem_.force_angle = 0.0;
            return say(std::string(MSG_HORIZONTAL));
        }
        if (one_of(up, {"V", "PI", "PION"})) {
            mem_.force_angle = 90.0;
            return say(std::string(MSG_VERTICAL));
        }
    }
    if (two_points && pts_.size() < 2) {
        const auto p = typed_point(t, pts_.empty() ? std::nullopt : std::optional<Pt>(pts_.back()));
        if (!p) return say(std::string(MSG_POINT));
        return typed_click(cx, *p);
    }
    if (two_points && wants_location()) {
        if (value_text::number_beyond_range(t)) return say(std::string(BEYOND_RANGE));
        const auto v = value_text::parse_num(draw::strip(t));
        if (!v) return say(std::string(MSG_OFFSET));
        return typed_offset_commit(cx, *v);
    }
    if (is_chain(mem_.kind)) return say(std::string(MSG_MOUSE));
    return say(std::string(MSG_MOUSE) + "  " + prompt());
}

tool::Answer DimTool::typed_offset_commit(const tool::Context& cx, double offset) {
    // Built for the cursor first, so a linear dimension takes its direction
    // from where the cursor is.
    const Pt cursor = location_cursor(cx);
    const std::shared_ptr<Dimension> d = build(cursor);
    if (!d) return {};
    Pt u;
    if (d->kind == DimKind::Aligned) {
        const double len = geom::dist(d->p1, d->p2);
        u = (d->p2 - d->p1) * (1.0 / len);
    } else {
        const double r = d->angle * std::numbers::pi / 180.0;
        u = {std::cos(r), std::sin(r)};
    }
    const OffsetPlace place = typed_offset(d->p1, d->p2, u, cursor, offset);
    if (!geom::finite(place.loc)) return say(std::string(MSG_OFFSET));
    // The committed dimension keeps the direction the cursor gave.
    if (d->kind == DimKind::Linear && !mem_.force_angle) mem_.force_angle = d->angle;
    return commit(cx, place.loc);
}

}  // namespace vm::dimtool
