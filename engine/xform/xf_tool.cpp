// The stage machine, the typed input and the prompts of the transform
// commands; their commits are in xf_commit.cpp, what they show in
// xf_preview.cpp, the distance and angle fields in xf_fields.cpp.
#include "engine/xform/xf_tool.h"

#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "engine/draw/draw_text.h"
#include "engine/value_text.h"
#include "engine/window_pick.h"

namespace vm::xform {

namespace {

// Degrees in one radian: an angle in radians is multiplied by it to give degrees (current()), a
// typed angle in degrees is divided by it before cos and sin (xf_input()).
constexpr double DEG = 180.0 / std::numbers::pi;

std::string count(std::size_t n) { return num::int_text(static_cast<long long>(n)); }

// Matches whole words exactly, so the caller passes text already in capitals: "k" reaches it as
// "K".
bool one_of(std::string_view up, std::initializer_list<std::string_view> words) {
    for (const std::string_view w : words)
        if (up == w) return true;
    return false;
}

}  // namespace

// opts and xd are kept as references and index as a plain pointer, so all three must outlive the
// tool; cross and calc are its own.
XfTool::XfTool(XfKind kind, XfOptions& opts, XdFields& xd, std::optional<FrozenCross> cross, const SpatialIndex* index,
               Calculator calc)
    : kind_(kind), opts_(opts), xd_(xd), cross_(std::move(cross)), index_(index), calc_(std::move(calc)) {}

std::string XfTool::name() const { return std::string(to_key(kind_)); }

// Sets the prompt and touches no state. A refusal that returns say() directly therefore leaves the
// stage and the points as they were, and the user can try again.
tool::Answer XfTool::say(std::string text) const {
    tool::Answer a;
    a.prompt = std::move(text);
    return a;
}

// Forgets the points and the window but leaves the options and points_in_ alone. With stage 0,
// base_point() gives none again.
void XfTool::end() {
    stage_ = 0;
    base_.reset();
    c1_.reset();
    rect_.reset();
}

// The five commands other than stretch need a selection and finish at once without one. Stretch
// either goes straight to the base point with a remembered window or asks for its two corners.
tool::Answer XfTool::start(const tool::Context& cx) {
    xd_.reset();
    if (kind_ != XfKind::Stretch) {
        if (cx.selection.empty()) {
            tool::Answer a = say(std::string(NEED_SELECTION));
            a.done = true;
            return a;
        }
        stage_ = 0;
        return again(cx);
    }
    // Stretch takes the crossing window the selection was made with, as long
    // as the selection is still exactly what that window left.
    const std::optional<FrozenCross> cross = std::exchange(cross_, std::nullopt);
    // Both tests matter: objects added or removed since the window was picked make the sets
    // differ, and the old window would then no longer describe what is selected. The exchange
    // above has already emptied cross_, so a later start cannot take the same window again.
    if (cross && !cx.selection.empty() && cx.selection == cross->selection) {
        rect_ = cross->rect;
        stage_ = 0;
        return again(cx);
    }
    rect_.reset();
    stage_ = -2;
    // The context still holds the old selection here, so the prompt is built with an empty set,
    // matching the empty selection this answer asks for.
    tool::Answer a = say(prompt_with(cx.doc, {}));
    a.select = std::vector<int>{};
    return a;
}

std::string XfTool::prompt(const tool::Context& cx) const { return prompt_with(cx.doc, cx.selection); }

// Takes the selection apart from the context because stretch changes it in the same answer that
// carries the prompt: the context then still has the earlier one.
std::string XfTool::prompt_with(const Document& doc, const std::set<int>& sel) const {
    const std::string name(label_of(kind_));
    std::string keep;
    if (kind_ == XfKind::Rotate || kind_ == XfKind::Scale)
        keep = std::string("  ·  K — kopia: ") + (opts_.keep ? "TAK" : "nie");
    // The mirror question is the reverse of its flag: it asks about deleting the source, so
    // mirror_keep true shows "nie".
    if (kind_ == XfKind::Mirror) keep = std::string("  ·  U — usuń oryginał: ") + (opts_.mirror_keep ? "nie" : "TAK");
    std::string p;
    switch (kind_) {
        case XfKind::Stretch:
            if (stage_ == -2)
                p = name +
                    ": pierwszy narożnik okna — okno obejmuje koniec detalu, który ma się wydłużyć (otwory w "
                    "oknie jadą razem z nim)";
            else if (stage_ == -1)
                p = name + ": drugi narożnik okna";
            else if (stage_ == 0)
                p = name + ": punkt bazowy lub x,y  ·  w oknie: " + count(sel.size()) +
                    " obj., pojedzie punktów: " + count(rect_ ? stretch_points(doc, sel, *rect_).size() : 0) +
                    " (pomarańczowe kwadraty)";
            else
                p = "ROZCIĄGNIJ: odjedź w kierunku i wpisz odległość (Tab — kąt) · klik — drugi punkt · dx,dy w pasku "
                    "poleceń · F8 ORTO — tylko poziomo/pionowo";
            break;
        case XfKind::Move:
        case XfKind::Copy:
            p = stage_ == 0 ? name + ": wskaż punkt bazowy lub wpisz x,y"
                            : "Odjedź w kierunku i wpisz odległość (Tab — pole kąta) · klik — drugi punkt · dx,dy w "
                              "pasku poleceń";
            break;
        case XfKind::Rotate:
            p = stage_ == 0 ? name + ": wskaż środek obrotu lub wpisz x,y" + keep
                            : name + ": kąt [°] (+ przeciwnie do zegara) albo wskaż kierunek" + keep;
            break;
        case XfKind::Scale:
            p = stage_ == 0 ? name + ": wskaż punkt bazowy lub wpisz x,y" + keep
                            : name + ": współczynnik (np. 2, 0,5 albo 200/170 = nowy/stary wymiar)" + keep;
            break;
        case XfKind::Mirror:
            p = stage_ == 0 ? name + ": pierwszy punkt osi odbicia" + keep
                            : name + ": drugi punkt osi (kąt osi liczbą, np. 90)" + keep;
            break;
    }
    return p + std::string(ESC_TAIL);
}

// The exclude pointer refers to the context's own selection, so the rule must not be used after
// that context is gone.
tool::CursorRule XfTool::cursor_rule(const tool::Context& cx) const {
    tool::CursorRule r;
    // The window's corners are the raw cursor: nothing snaps while it is picked.
    r.snap = !(kind_ == XfKind::Stretch && stage_ < 0);
    // The objects being moved would snap to themselves.
    if (kind_ == XfKind::Move && stage_ == 1) r.exclude = &cx.selection;
    return r;
}

std::optional<Pt> XfTool::base_point() const { return stage_ >= 1 ? base_ : std::nullopt; }

// Chooses which position counts: the raw cursor for a stretch window corner, the point worked out
// from the fields while they are on, otherwise the point handed in.
tool::Answer XfTool::click(const tool::Context& cx, Pt p, tool::Mods) {
    if (kind_ == XfKind::Stretch && stage_ < 0) return point(cx, cx.raw);
    if (xd_on(cx)) {
        // A field being typed is stored first; locked values win over the click.
        if (auto refused = xd_store(xd_, *base_, cx.cursor, calc_)) return say(*refused);
        xd_.idx = -1;
        // xd_point() runs before point() is entered, and it has to: point() resets the fields
        // whose values it reads.
        return point(cx, xd_point(xd_, base_, cx.cursor));
    }
    return point(cx, p);
}

// Clicked, typed and computed points all pass through here. Stretch runs through stages -2, -1, 0
// and 1, the others start at 0. The count goes up and the fields are reset even when the point is
// then refused.
tool::Answer XfTool::point(const tool::Context& cx, Pt p) {
    ++points_in_;
    xd_.reset();
    if (kind_ == XfKind::Stretch && stage_ == -2) {
        c1_ = p;
        stage_ = -1;
        return again(cx);
    }
    // Should the first corner be missing, p stands in for it; the window then has no size and
    // stretch_window() refuses it.
    if (kind_ == XfKind::Stretch && stage_ == -1) return stretch_window(cx, c1_.value_or(p), p);
    if (stage_ == 0) {
        base_ = p;
        stage_ = 1;
        return again(cx);
    }
    return second_point(cx, p);
}

// Needs base_, which stage 1 guarantees. Rotate and mirror build their transform from the point,
// move, copy and stretch use only the displacement d, and scale accepts no point at all, since its
// factor must be typed.
tool::Answer XfTool::second_point(const tool::Context& cx, Pt p) {
    const Pt d{p.x - base_->x, p.y - base_->y};
    switch (kind_) {
        case XfKind::Rotate:
        case XfKind::Mirror: {
            const auto xf = current(p);
            if (!xf) return say(std::string(SAME_POINT));
            return kind_ == XfKind::Rotate ? commit(cx, *xf, "Obróć", "Obrócono.")
                                           : commit(cx, *xf, "Lustro", "Odbito lustrzanie.");
        }
        case XfKind::Scale: return say(std::string(SCALE_NEEDS_FACTOR));
        case XfKind::Move:
        case XfKind::Copy: return move_or_copy(cx, d);
        case XfKind::Stretch: return stretch_commit(cx, d);
    }
    return say(std::string(SAME_POINT));
}

// The rotation angle is the direction from the base to the cursor, measured from the positive x
// axis: base (0,0) and cursor (0,5) give 90 degrees. Points 1e-9 apart or closer give none, as
// they have no usable direction; written as a negated "greater than", the test also turns away
// NaN.
std::optional<transform::Xf> XfTool::current(Pt cur) const {
    if (!base_ || stage_ != 1 || !(geom::dist(cur, *base_) > 1e-9)) return std::nullopt;
    if (kind_ == XfKind::Rotate)
        return transform::rotation(*base_, std::atan2(cur.y - base_->y, cur.x - base_->x) * DEG);
    if (kind_ == XfKind::Mirror) return transform::mirror(*base_, cur);
    return std::nullopt;
}

// The corners may come in any order: (10,5) and (2,8) give x from 2 to 10 and y from 5 to 8. A
// window without width or height keeps the first corner and waits for another second one, while a
// window that catches nothing starts over from the first corner.
tool::Answer XfTool::stretch_window(const tool::Context& cx, Pt c1, Pt c2) {
    const Box r{std::min(c1.x, c2.x), std::min(c1.y, c2.y), std::max(c1.x, c2.x), std::max(c1.y, c2.y)};
    if (r.xmax - r.xmin < 1e-9 || r.ymax - r.ymin < 1e-9) return say(std::string(ZERO_WINDOW));
    const std::set<int> ids = window_pick::crossing(cx.doc, index_, r, true);
    if (ids.empty()) {
        stage_ = -2;
        c1_.reset();
        return say(std::string(EMPTY_WINDOW));
    }
    rect_ = r;
    stage_ = 0;
    // rect_ and stage_ must be set by now, because the prompt text depends on the stage and counts
    // the moving points inside rect_. The ids are passed on since the context does not hold them
    // yet.
    tool::Answer a = say(prompt_with(cx.doc, ids));
    a.select = std::vector<int>(ids.begin(), ids.end());
    return a;
}

tool::Answer XfTool::text(const tool::Context& cx, std::string_view t) {
    if (draw::strip(t).empty()) return tool::Answer::ignored();  // an empty Enter does nothing
    if (auto a = xf_input(cx, t)) return *a;
    return vector_input(cx, draw::strip(t));
}

// Gives none for move, copy and stretch, which sends their text on to vector_input(). The option
// letters are tried before the stage is looked at, so they work both before and after the base
// point.
std::optional<tool::Answer> XfTool::xf_input(const tool::Context& cx, std::string_view text) {
    if (is_vector(kind_)) return std::nullopt;
    const std::string t = draw::strip(text);
    const std::string up = draw::upper_pl(t);
    if ((kind_ == XfKind::Rotate || kind_ == XfKind::Scale) && one_of(up, {"K", "KOPIA", "C"})) {
        opts_.keep = !opts_.keep;
        return again(cx);
    }
    if (kind_ == XfKind::Mirror && one_of(up, {"U", "USUN", "USUŃ", "D"})) {
        opts_.mirror_keep = !opts_.mirror_keep;
        return again(cx);
    }
    if (stage_ == 0) {
        const auto p = value_text::parse_xy(t);
        if (!p) return say(std::string(POINT_HELP) + prompt(cx));
        return point(cx, *p);
    }
    const Pt b = *base_;
    switch (kind_) {
        case XfKind::Rotate: {
            const auto v = value_text::parse_num(t);
            if (!v) return say(std::string(ANGLE_HELP));
            return commit(cx, transform::rotation(b, *v), "Obróć", "Obrócono o " + dimstyle::fmt_value(*v) + "°");
        }
        case XfKind::Scale: {
            const auto k = parse_factor(t);
            // Zero and negative factors are refused along with unreadable text; "200/170" passes
            // as about 1.176.
            if (!k || !(*k > 0.0)) return say(std::string(FACTOR_HELP));
            return commit(cx, transform::scaling(b, *k), "Skala", "Przeskalowano ×" + dimstyle::fmt_value(*k, 4));
        }
        case XfKind::Mirror: {
            std::optional<Pt> second;
            if (t.starts_with('@'))
                if (const auto rel = value_text::parse_xy(std::string_view(t).substr(1))) second = b + *rel;
            if (!second) {
                const auto v = value_text::parse_num(t);
                if (!v) return say(std::string(AXIS_HELP));
                // A typed angle becomes a second axis point one unit from the base: base (10,20)
                // with 90 gives (10,21).
                second = Pt{b.x + std::cos(*v / DEG), b.y + std::sin(*v / DEG)};
            }
            // An axis needs two distinct points ("@0,0" gives none).
            if (!(geom::dist(*second, b) > 1e-9)) return say(std::string(SAME_POINT));
            return commit(cx, transform::mirror(b, *second), "Lustro", "Odbito lustrzanie.");
        }
        case XfKind::Move:
        case XfKind::Copy:
        case XfKind::Stretch: break;
    }
    return std::nullopt;
}

// A pair is absolute for the base point, but always an offset from the base at stage 1, with or
// without "@": base (10,20) and "5,3" give (15,23). For a window corner "@" counts from the first
// corner, once there is one.
tool::Answer XfTool::vector_input(const tool::Context& cx, std::string_view t) {
    const bool rel = t.starts_with('@');
    const std::string_view rest = rel ? t.substr(1) : t;
    const auto p = value_text::parse_xy(rest);
    if (stage_ < 0) {
        if (!p) return say(std::string(CORNER_HELP));
        return point(cx, rel && c1_ ? *c1_ + *p : *p);
    }
    if (stage_ == 0) {
        if (!p) return say(std::string(BASE_HELP));
        return point(cx, *p);
    }
    const Pt b = *base_;
    if (p) return point(cx, b + *p);
    // Asked before parse_num() so that a number too large gets its own message and not the general
    // help.
    if (value_text::number_beyond_range(rest)) return say(std::string(BEYOND_RANGE));
    const auto d = value_text::parse_num(rest);
    if (!d) return say(std::string(VECTOR_HELP));
    const Pt dir{cx.cursor.x - b.x, cx.cursor.y - b.y};
    const double len = std::hypot(dir.x, dir.y);
    if (len < 1e-12) return say(std::string(AIM_FIRST));
    // The distance runs along the direction from base to cursor: base (0,0), cursor (3,4) and "10"
    // give (6,8). A negative distance goes the opposite way.
    return point(cx, {b.x + dir.x / len * *d, b.y + dir.y / len * *d});
}

tool::Answer XfTool::apply_vector(const tool::Context& cx, double dx, double dy) {
    if (!is_vector(kind_) || cx.selection.empty() || stage_ < 0) return tool::Answer::ignored();
    if (!value_text::in_range(Pt{dx, dy})) return say(std::string(BEYOND_RANGE));
    // With the base at the origin, the point (dx, dy) is itself the displacement that
    // second_point() works out. Any base picked earlier is replaced, but only after the range
    // check, so a refusal leaves it in place.
    base_ = Pt{0.0, 0.0};
    stage_ = 1;
    return point(cx, {dx, dy});
}

}  // namespace vm::xform
