/*
 * Runs the interactive array command in three modes: rectangular grid, polar array and holes on a
 * circle. Clicks, typed text and option-bar fields feed the same options, centre, pitch diameter
 * and stage, and execute turns those into an edit. The holes mode works without a selection and
 * commits on a click or typed centre instead. The prompt, summary and option state have no context
 * of their own and read selection figures cached by seen(), so entry points call it before using
 * them.
 */
#include "engine/modtools/array_tool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/services/app_config.h"
#include "engine/calculator.h"
#include "engine/draw/draw_text.h"
#include "engine/modify/array.h"
#include "engine/modtools/tangent_tool.h"
#include "engine/pick.h"
#include "engine/value_text.h"

namespace vm::modtools {

namespace {

constexpr std::string_view SELECT_HINT =
    "Teraz zaznacz obiekty do szyku: kliknij (Shift — kolejne) albo zaznacz oknem, potem Enter.";
constexpr std::string_view HOLES_HINT =
    "Wpisz środek x;y (np. 100;50) albo kliknij na rysunku. Wartości zmieniasz w polach na pasku u góry.  ·  Esc — "
    "koniec";
constexpr std::string_view COUNT_MSG = "Wpisz kolumny x rzędy, np. 4x2 (albo 5 = jeden rząd 5 sztuk) i Enter.";
constexpr std::string_view TWO_MSG = "Szyk musi mieć co najmniej 2 elementy — np. 3x1. Wpisz jeszcze raz.";
constexpr std::string_view SPACING_MSG = "Wpisz rozstaw dx;dy (np. 50;40) albo jedną liczbę (ten sam w X i Y) i Enter.";
constexpr std::string_view CENTER_FIRST_MSG =
    "Najpierw środek: kliknij punkt albo okrąg (wtedy jego środek), albo wpisz x;y.";
constexpr std::string_view PN_MSG = "Wpisz liczbę elementów (razem z zaznaczonym), np. 6.";
constexpr std::string_view PN_TWO_MSG = "Liczba musi być co najmniej 2 — liczy się razem z zaznaczonym elementem.";
constexpr std::string_view PANG_MSG = "Wpisz kąt w stopniach, np. 360 (pełne koło) albo 180.";
constexpr std::string_view NO_CENTER_MSG =
    "Najpierw wskaż środek szyku: kliknij punkt albo okrąg (wtedy jego środek), albo wpisz x;y w pasku poleceń.";

struct ModeWord {
    std::string_view word;
    ArrayMode mode;
};
// Words are compared whole, so prefixes don't clash: P means rectangular while PO means polar.
constexpr std::array<ModeWord, 11> MODE_WORDS{{
    {"B", ArrayMode::Polar},
    {"BIEGUNOWY", ArrayMode::Polar},
    {"PO", ArrayMode::Polar},
    {"POLAR", ArrayMode::Polar},
    {"P", ArrayMode::Rect},
    {"PROSTOKATNY", ArrayMode::Rect},
    {"PROSTOKĄTNY", ArrayMode::Rect},
    {"R", ArrayMode::Rect},
    {"RECT", ArrayMode::Rect},
    {"O", ArrayMode::Holes},
    {"OT", ArrayMode::Holes},
}};
constexpr std::string_view HOLES_WORD = "OTWORY";

struct SwitchWord {
    std::string_view word;
    std::string_view key;
};
// The keys must match entries in SWITCHES; with an unknown key toggle_option changes nothing.
constexpr std::array<SwitchWord, 9> SWITCH_WORDS{{
    {"S", "arr_gap"},
    {"PRZESWIT", "arr_gap"},
    {"PRZEŚWIT", "arr_gap"},
    {"W", "arr_fit"},
    {"WYPELNIJ", "arr_fit"},
    {"WYPEŁNIJ", "arr_fit"},
    {"M", "polar_between"},
    {"OB", "polar_rot"},
    {"OBRACAJ", "polar_rot"},
}};
constexpr std::string_view CW_WORD = "Z";

// The options bar's number fields (`mod_param`): a count (a whole number
// from `count_from` to ARR_COUNT_MAX) or a value `ok` takes, and where it
// is stored (the typed pitch diameter belongs to the command, not to the
// remembered options).
struct ParamField {
    std::string_view key;
    int count_from;  // 0: not a count
    // Consulted just when count_from is 0, since counts are checked by whole() instead.
    bool (*ok)(double);
    // Called after the checks in param(), which is what makes the casts to int in the table below
    // sound.
    void (*store)(ModOpts&, std::optional<double>& pcd, double);
};
constexpr auto ANY = [](double) { return true; };
// polar_ang is stored without its sign, because the direction lives in polar_cw. A pitch of 0 is
// accepted for holes, but the polar pitch and the hole diameter must be above 0.
constexpr std::array<ParamField, 12> PARAM_FIELDS{{
    {"arr_cols", 1, ANY, [](ModOpts& o, std::optional<double>&, double v) { o.grid.first = static_cast<int>(v); }},
    {"arr_rows", 1, ANY, [](ModOpts& o, std::optional<double>&, double v) { o.grid.second = static_cast<int>(v); }},
    {"polar_n", 2, ANY, [](ModOpts& o, std::optional<double>&, double v) { o.polar_n = static_cast<int>(v); }},
    {"holes_n", 1, ANY, [](ModOpts& o, std::optional<double>&, double v) { o.holes_n = static_cast<int>(v); }},
    {"arr_dx", 0, ANY, [](ModOpts& o, std::optional<double>&, double v) { o.arr_dx = v; }},
    {"arr_dy", 0, ANY, [](ModOpts& o, std::optional<double>&, double v) { o.arr_dy = v; }},
    {"arr_angle", 0, ANY, [](ModOpts& o, std::optional<double>&, double v) { o.arr_angle = v; }},
    {"holes_a0", 0, ANY, [](ModOpts& o, std::optional<double>&, double v) { o.holes_a0 = v; }},
    {"polar_ang", 0, [](double v) { return std::abs(v) >= 1e-9; },
     [](ModOpts& o, std::optional<double>&, double v) { o.polar_total = std::abs(v); }},
    {"polar_pcd", 0, [](double v) { return v > 0; }, [](ModOpts&, std::optional<double>& pcd, double v) { pcd = v; }},
    {"holes_pcd", 0, [](double v) { return v >= 0; },
     [](ModOpts& o, std::optional<double>&, double v) { o.holes_pcd = v; }},
    {"holes_d", 0, [](double v) { return v > 0; }, [](ModOpts& o, std::optional<double>&, double v) { o.holes_d = v; }},
}};

constexpr std::array<std::string_view, 3> ALL_WORDS{"WSZ", "ALL", "CTRL+A"};

// The switches of the options bar and of the typed words.
struct Switch {
    std::string_view key;
    // A pointer to member lets one table serve reading and flipping of each switch, so a new
    // switch needs a row here and no extra branch.
    bool ModOpts::*field;
};
constexpr std::array<Switch, 5> SWITCHES{{
    {"arr_gap", &ModOpts::arr_gap},
    {"arr_fit", &ModOpts::arr_fit},
    {"polar_between", &ModOpts::polar_between},
    {"polar_rot", &ModOpts::polar_rot},
    {"polar_cw", &ModOpts::polar_cw},
}};

// A count typed or given in a field: a whole number (within 1e-9) from lo
// to ARR_COUNT_MAX. Checked as a double before it becomes an int, so a
// huge number is refused instead of overflowing.
std::optional<int> whole(std::optional<double> v, int lo = 1) {
    if (!v || !std::isfinite(*v)) return std::nullopt;
    const double r = std::round(*v);
    // With lo = 1, 4.0000000001 gives 4, while 4.5 and 0 give none.
    if (std::abs(*v - r) > 1e-9 || r < lo || r > ARR_COUNT_MAX) return std::nullopt;
    return static_cast<int>(r);
}

Pt turned(Pt v, double deg) {
    // A positive angle turns counter-clockwise: (1, 0) by 90 degrees becomes (0, 1).
    const double a = deg * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// (lx, ly): a drawing vector in the grid's frame (turned by -angle).
Pt into_grid(Pt v, double angle) { return turned(v, -angle); }

// Field value of one axis from a centre-to-centre spacing.
double field_of(double v, int n, double width, bool gap, bool fit) {
    // The sign carries the direction (minus is left or down) and is put back after the arithmetic
    // on the size. For v = -50, n = 4 and width 20, the field is -50 plain, -30 as a gap, -150 as
    // a fitted length and -170 with both.
    const double sign = v < 0 ? -1.0 : 1.0;
    // A single column or row counts as one interval, so its length does not collapse to zero.
    if (fit) return sign * (std::abs(v) * std::max(n - 1, 1) + (gap ? width : 0.0));
    // A spacing smaller than the selection's width gives a gap of 0 rather than one pointing the
    // other way.
    if (gap) return sign * std::max(std::abs(v) - width, 0.0);
    return v;
}

// The columns and rows of "4x2" ("×", "*", ";" and "," read as X), or
// none when a part is not a whole number; `rows_needed` asks for two parts.
std::optional<std::pair<int, int>> grid_text(std::string up, bool rows_needed, bool any_sep) {
    // Replaces by string rather than by character because "×" takes more than one byte in UTF-8.
    // The search may resume at the same place, since the inserted X matches none of the replaced
    // separators.
    auto replace = [&up](std::string_view from) {
        for (std::size_t at = up.find(from); at != std::string::npos; at = up.find(from, at))
            up.replace(at, from.size(), "X");
    };
    replace("×");
    replace("*");
    if (any_sep) {
        replace(";");
        replace(",");
    }
    const std::size_t x = up.find('X');
    if (rows_needed && x == std::string::npos) return std::nullopt;
    const std::string first = up.substr(0, x);
    // The lower limit is negative on purpose: 0 or -3 still parses here, and the callers then
    // decide how to refuse a count that is too small.
    const auto cols = whole(value_text::parse_num(first), -ARR_COUNT_MAX);
    if (!cols || first.empty()) return std::nullopt;
    // A lone number is one row, so "5" becomes 5 by 1.
    if (x == std::string::npos) return std::pair{*cols, 1};
    std::string second = up.substr(x + 1);
    if (const std::size_t y = second.find('X'); y != std::string::npos) {
        if (any_sep) return std::nullopt;  // "4x2x3" typed is no count
        // Without any_sep the text after a second X is dropped, so "4x2x3" reads as 4 by 2.
        second = second.substr(0, y);
    }
    const auto rows = whole(value_text::parse_num(second), -ARR_COUNT_MAX);
    if (!rows || second.empty()) return std::nullopt;
    return std::pair{*cols, *rows};
}

EntityPtr circle_of(Pt c, double r) {
    auto e = std::make_shared<Circle>();
    e->center = c;
    e->radius = r;
    return e;
}

tool::Mark cross(Pt at) { return {at, 6.0, false, tool::Role::Snap, 1.5}; }

}  // namespace

// Without `on` the switch flips, with it the switch is set. The result tells whether anything
// changed, so an unknown key and a value already in place both give false.
bool toggle_option(ModOpts& o, std::string_view key, std::optional<bool> on) {
    const auto it = std::find_if(SWITCHES.begin(), SWITCHES.end(), [&](const Switch& s) { return s.key == key; });
    if (it == SWITCHES.end()) return false;
    bool& field = o.*(it->field);
    const bool now = on ? *on : !field;
    // Leaving here also protects the angle: running the conversion below without a real change
    // would rewrite polar_total.
    if (now == field) return false;
    // polar_total means the angle between neighbours when polar_between is set and the whole angle
    // otherwise, so flipping the switch alone would change the layout.
    if (key == "polar_between") {
        // The angle converted so that the layout stays as it is.
        std::pair<double, double> st{60.0, 300.0};
        try {
            st = modify::polar_step(o.polar_n, o.polar_total, o.polar_between);
        } catch (const EditError&) {}
        // Turning the switch on stores the step. Turning it off stores a full 360 when the steps
        // close the circle: 6 elements at 60 degrees give 360. At 30 degrees the product is 180,
        // so the total returned by polar_step is used.
        if (now)
            o.polar_total = std::abs(st.first);
        else
            o.polar_total = std::abs(std::abs(st.first) * o.polar_n - 360.0) < 1e-6 ? 360.0 : std::abs(st.second);
    }
    // Written last, because polar_step above must still see the old meaning of polar_total.
    field = now;
    return true;
}

std::optional<double> arr_num(std::string_view text) {
    std::string t = draw::strip(text);
    std::size_t eq = 0;
    while (eq < t.size() && t[eq] == '=') ++eq;
    // Leading equals signs are dropped, so a formula such as "=100/4" reaches the calculator as
    // "100/4".
    t = draw::strip(std::string_view(t).substr(eq));
    if (t.empty()) return std::nullopt;
    // Beyond the drawing's range a value is no value here either.
    if (const auto v = value_text::parse_num(t)) return value_text::in_range(*v) ? v : std::nullopt;
    try {
        // Reached when the text is not a plain number. A formula that cannot be evaluated, or
        // whose result is out of range, ends as no value instead of an error.
        const double v = calc::evaluate(t);
        if (value_text::in_range(v)) return v;
    } catch (const UserError&) {}
    return std::nullopt;
}

// ---- context and selection ----

std::vector<int> ArrayTool::ids(const tool::Context& cx) const {
    std::vector<int> out;
    // Ids whose entity is no longer in the document are skipped, so callers can look up the result
    // without a null check.
    for (int id : cx.selection)
        if (cx.doc.entities.get(id)) out.push_back(id);
    return out;
}

void ArrayTool::seen(const tool::Context& cx) const {
    const std::vector<int> sel = ids(cx);
    // An empty selection caches a size of 0 by 0 and no middle; the missing middle is what keeps
    // add_options from measuring a pitch diameter.
    sel_n_ = sel.size();
    const std::optional<Box> bb = modify::sel_bbox(cx.doc, sel);
    sel_size_ = bb ? Pt{bb->xmax - bb->xmin, bb->ymax - bb->ymin} : Pt{0.0, 0.0};
    sel_mid_ = bb ? std::optional<Pt>(Pt{(bb->xmin + bb->xmax) / 2, (bb->ymin + bb->ymax) / 2}) : std::nullopt;
}

Pt ArrayTool::size(const tool::Context& cx) const {
    seen(cx);
    return sel_size_;
}

// ---- start, modes, selection stage ----

tool::Answer ArrayTool::start(const tool::Context& cx) {
    seen(cx);
    // Starts in the remembered mode. It is called quietly because the answer comes from ask() just
    // below.
    set_mode(cx, opts_.arr_mode, true);
    return ask();  // the selection made before the command stays
}

tool::Answer ArrayTool::set_mode(const tool::Context& cx, ArrayMode m, bool quiet) {
    seen(cx);
    // Centre, typed pitch and base point belong to the mode being left; kept, they would make a
    // new polar array look ready before its centre was picked.
    center_.reset();
    pcd_.reset();
    base_.reset();
    mode_ = m;
    // Holes need no selection, so this mode skips the Select stage even when nothing is selected.
    if (m == ArrayMode::Holes)
        st_ = ArrStage::Holes;
    else if (sel_n_ == 0)
        st_ = ArrStage::Select;
    else
        st_ = m == ArrayMode::Rect ? ArrStage::Count : ArrStage::PCenter;
    // Holes is not remembered, so the next start returns to the last grid or polar mode.
    if (m != ArrayMode::Holes) opts_.arr_mode = m;
    return quiet ? tool::Answer{} : ask();
}

tool::Answer ArrayTool::select_done(const tool::Context& cx) {
    seen(cx);
    if (sel_n_ == 0) return say(std::string(ARR_NOTHING_MSG));
    st_ = mode_ == ArrayMode::Polar ? ArrStage::PCenter : ArrStage::Count;
    return ask();
}

tool::Answer ArrayTool::selection_changed(const tool::Context& cx) {
    // The cached figures are refreshed but the stage stays: moving on from Select takes an Enter,
    // handled by select_done.
    seen(cx);
    return ask();
}

tool::CursorRule ArrayTool::cursor_rule(const tool::Context&) const {
    tool::CursorRule r;
    r.snap = st_ != ArrStage::Select;
    if (st_ == ArrStage::Select) r.hover = tool::any_entity();
    return r;
}

bool ArrayTool::hands_keys() const {
    if (mode_ == ArrayMode::Polar && st_ == ArrStage::Select) return false;
    return st_ != ArrStage::PCenter && st_ != ArrStage::RectVec;
}

// ---- clicks ----

Pt ArrayTool::pick_center(const tool::Context& cx, Pt raw, Pt snapped) const {
    // A snap of one of the listed kinds wins over the circle under the cursor, so an exact point
    // can be chosen even next to an edge.
    if (cx.hit && std::find(TAN_POINT_SNAPS.begin(), TAN_POINT_SNAPS.end(), cx.hit->kind) != TAN_POINT_SNAPS.end())
        return snapped;
    // The tolerance is set in pixels and converted to drawing units, so the reach on screen is the
    // same at any zoom. The search uses the raw position, not the snapped one.
    const double tol = app_config::PICK_TOL_PX * cx.mm_per_px;
    if (const auto c = pick::circle(pick::near_edges(cx.doc, cx.index, raw, tol), raw, tol)) return c->center;
    return snapped;
}

tool::Answer ArrayTool::click(const tool::Context& cx, Pt p, tool::Mods) {
    seen(cx);
    if (st_ == ArrStage::Select) return tool::Answer::ignored();  // the canvas selects
    // Errors from building geometry become a message here, and the command stays open for another
    // try.
    try {
        return arr_click(cx, cx.raw, p);
    } catch (const EditError& e) {
        return say(e.what() + std::string(ARR_FIX));
    }
}

tool::Answer ArrayTool::arr_click(const tool::Context& cx, Pt raw, Pt snapped) {
    switch (mode_) {
        case ArrayMode::Holes: return holes_at(cx, pick_center(cx, raw, snapped));
        case ArrayMode::Polar:
            center_ = pick_center(cx, raw, snapped);
            // A typed pitch diameter was meant for the old centre; after the reset the pitch is
            // again measured from the new one.
            pcd_.reset();
            // Picking another centre while the angle is being asked keeps that stage; from
            // elsewhere the count comes next.
            st_ = st_ == ArrStage::Pang ? ArrStage::Pang : ArrStage::Pn;
            return ask();
        case ArrayMode::Rect: break;
    }
    // The first click stores the base and the second gives the spacing vector. The second one does
    // not commit: it returns to RectBase, where the spacing can still be changed before Enter.
    if (st_ == ArrStage::RectVec && base_) {
        set_vector(cx, snapped.x - base_->x, snapped.y - base_->y);
        st_ = ArrStage::RectBase;
        base_.reset();
    } else {
        base_ = snapped;
        st_ = ArrStage::RectVec;
    }
    return ask();
}

void ArrayTool::set_vector(const tool::Context& cx, double vx, double vy) {
    // The vector is measured in the drawing, but the fields hold spacing along the grid's own
    // axes, so the grid angle is taken out first.
    const Pt l = into_grid({vx, vy}, opts_.arr_angle);
    const Pt sz = size(cx);
    // Stored in the meaning the field has at present: with 50 between centres, a selection 20 wide
    // and the gap switch on, arr_dx becomes 30. Otherwise rect_steps would later read a centre
    // distance as a gap.
    opts_.arr_dx = num::round_half_up(field_of(l.x, opts_.grid.first, sz.x, opts_.arr_gap, opts_.arr_fit), 4);
    opts_.arr_dy = num::round_half_up(field_of(l.y, opts_.grid.second, sz.y, opts_.arr_gap, opts_.arr_fit), 4);
}

// Changes no tool state and does not set done as execute does, so further centres can follow with
// the same values.
tool::Answer ArrayTool::holes_at(const tool::Context& cx, Pt c) const {
    Edit ed;
    try {
        ed.adds = modify::holes_on_circle(c, opts_.holes_pcd, opts_.holes_n, opts_.holes_d, opts_.holes_a0,
                                          modify::Attrs{cx.layer, cx.color, cx.linetype});
    } catch (const EditError& e) {
        return say(e.what() + std::string(ARR_FIX));
    }
    ed.msg =
        "Otwory na okręgu: " + fmt3(opts_.holes_n) + " × Ø" + fmt3(opts_.holes_d) + " na Ø" + fmt3(opts_.holes_pcd);
    return push(std::move(ed), "Otwory na okręgu");
}

// ---- typed text ----

tool::Answer ArrayTool::input(const tool::Context& cx, const std::string& t0, const std::string& up) {
    seen(cx);
    // Mode and switch words are tested before the stage is looked at, so they work at any point of
    // the command and take precedence over values.
    for (const ModeWord& w : MODE_WORDS)
        if (up == w.word) return set_mode(cx, w.mode);
    if (up == HOLES_WORD) return set_mode(cx, ArrayMode::Holes);
    for (const SwitchWord& w : SWITCH_WORDS)
        if (up == w.word) {
            toggle_option(opts_, w.key);
            return ask();
        }
    if (up == CW_WORD) {
        toggle_option(opts_, "polar_cw");
        return ask();
    }
    if (st_ == ArrStage::Select) {
        if (t0.empty()) return select_done(cx);
        if (std::find(ALL_WORDS.begin(), ALL_WORDS.end(), up) != ALL_WORDS.end()) {
            std::vector<int> all;
            cx.doc.for_each_visible([&](const auto& e) { all.push_back(e->id); });
            // Set by hand because cx.selection still holds the old selection, while the prompt
            // shows this count. The ids themselves travel in the answer's select.
            sel_n_ = all.size();
            tool::Answer a = ask();
            a.select = std::move(all);
            return a;
        }
        return say(std::string(SELECT_HINT));
    }
    if (mode_ == ArrayMode::Holes) {
        if (t0.empty()) return ended();
        if (const auto p = value_text::parse_xy(t0)) return holes_at(cx, *p);
        return say(std::string(HOLES_HINT));
    }
    if (mode_ == ArrayMode::Rect) return rect_input(cx, t0, up);
    return polar_input(cx, t0);
}

tool::Answer ArrayTool::rect_input(const tool::Context& cx, const std::string& t0, const std::string& up) {
    // An empty line commits at whatever stage the grid is in, using the counts and spacing already
    // stored.
    if (t0.empty()) return execute(cx);
    if (st_ == ArrStage::Count) {
        // Checked against the limit before the counts become whole numbers.
        const auto g = grid_text(up, false, true);
        if (!g) return say(std::string(COUNT_MSG));
        // Zero and negative counts get this message rather than the one about format, and so does
        // 1x1, whose product is 1.
        if (g->first < 1 || g->second < 1 || g->first * g->second < 2) return say(std::string(TWO_MSG));
        opts_.grid = *g;
        st_ = ArrStage::RectBase;
        return ask();
    }
    std::optional<Pt> v = value_text::parse_xy(t0);
    if (!v) {
        // Tested before parse_num so that an oversized number gets its own message.
        if (value_text::number_beyond_range(t0)) return say(std::string(BEYOND_RANGE));
        // One number sets both directions: "50" is read as 50;50.
        if (const auto n = value_text::parse_num(t0)) v = Pt{*n, *n};
    }
    if (!v) return say(std::string(SPACING_MSG));
    // Typed after a base click, the pair is a vector in the drawing and goes through set_vector.
    // Otherwise it is taken as field values: with the gap switch on, 50 is then the clear distance
    // between edges.
    if (st_ == ArrStage::RectVec) {
        set_vector(cx, v->x, v->y);
        st_ = ArrStage::RectBase;
        base_.reset();
    } else {
        opts_.arr_dx = v->x;
        opts_.arr_dy = v->y;
    }
    return execute(cx);
}

tool::Answer ArrayTool::polar_input(const tool::Context& cx, const std::string& t0) {
    // Handled before the empty-line test below, so Enter cannot commit a polar array that has no
    // centre yet.
    if (st_ == ArrStage::PCenter) {
        const auto p = value_text::parse_xy(t0);
        if (!p) return say(std::string(CENTER_FIRST_MSG));
        center_ = *p;
        pcd_.reset();
        st_ = ArrStage::Pn;
        return ask();
    }
    if (t0.empty()) return execute(cx);
    if (st_ == ArrStage::Pn) {
        const auto v = value_text::parse_num(t0);
        // Checked against the limit before the count becomes a whole number.
        const auto n = whole(v, -ARR_COUNT_MAX);
        if (!n) return say(std::string(PN_MSG));
        // whole() lets small and negative numbers through so that 1 is answered with the reason it
        // is refused.
        if (*n < 2) return say(std::string(PN_TWO_MSG));
        opts_.polar_n = *n;
        st_ = ArrStage::Pang;
        return ask();
    }
    const auto a = value_text::parse_num(t0);
    if (!a || std::abs(*a) < 1e-9) return say(std::string(PANG_MSG));
    // The sign chooses the direction: -180 is 180 degrees clockwise. A positive angle sets the
    // direction back to counter-clockwise, even if it was switched before.
    opts_.polar_total = std::abs(*a);
    opts_.polar_cw = *a < 0;
    return execute(cx);
}

// ---- the commit ----

tool::Answer ArrayTool::execute(const tool::Context& cx) {
    seen(cx);
    if (mode_ == ArrayMode::Holes) return ended();
    const std::vector<int> sel = ids(cx);
    if (sel.empty()) return say(std::string(ARR_NOTHING_MSG));
    // A polar array still lacks its centre at this stage, so it moves on instead of committing. A
    // grid needs nothing more and can be committed straight from Select.
    if (st_ == ArrStage::Select && mode_ == ArrayMode::Polar) return select_done(cx);
    modify::ArrayResult res;
    try {
        if (mode_ == ArrayMode::Rect) {
            // The fields may hold a gap or a fitted length; rect_steps turns them into the steps
            // array_rect works with.
            const auto [dx, dy] = modify::rect_steps(sel_size_, opts_.grid.first, opts_.grid.second, opts_.arr_dx,
                                                     opts_.arr_dy, opts_.arr_gap, opts_.arr_fit);
            res = modify::array_rect(cx.doc, sel, opts_.grid.first, opts_.grid.second, dx, dy, opts_.arr_angle);
        } else {
            if (!center_) return say(std::string(NO_CENTER_MSG));
            const double step =
                modify::polar_step(opts_.polar_n, opts_.polar_total, opts_.polar_between, opts_.polar_cw).first;
            // Left empty unless a pitch diameter was typed, so an array made without one passes no
            // radius on.
            std::optional<double> radius;
            if (pcd_) radius = *pcd_ / 2;
            res = modify::array_polar(cx.doc, sel, *center_, opts_.polar_n, opts_.polar_total, opts_.polar_rot, step,
                                      radius);
        }
    } catch (const EditError& e) {
        return say(e.what() + std::string(ARR_FIX));
    }
    // The edit and the remaps are moved out together, so res must not be read after this line.
    tool::Answer a = push(std::move(res.edit), "Szyk", std::move(res.remaps));
    a.done = true;
    // An engaged but empty list asks for the selection to be cleared, which differs from leaving
    // select unset.
    a.select = std::vector<int>{};
    return a;
}

// ---- the options bar ----

tool::Answer ArrayTool::param(const tool::Context& cx, std::string_view key, std::string_view text) {
    seen(cx);
    if (key == "arr_cols") {
        // The columns field also accepts a whole grid such as "4 x 2", which sets the rows as
        // well. Blanks are removed and letters raised first so that grid_text finds its X.
        std::string up = draw::no_blanks(draw::upper_pl(text));
        if (up.find('X') != std::string::npos || up.find("×") != std::string::npos ||
            up.find('*') != std::string::npos) {
            const auto g = grid_text(up, true, false);
            if (!g || g->first < 1 || g->second < 1) return tool::Answer::ignored();
            opts_.grid = *g;
            tool::Answer a;
            a.later.push_back(prompt());
            return a;
        }
    }
    // Text that gives no valid value is ignored and the stored option keeps its last good one,
    // which matters while a number is half typed.
    const auto v = arr_num(text);
    if (!v) return tool::Answer::ignored();
    const auto f = std::find_if(PARAM_FIELDS.begin(), PARAM_FIELDS.end(), [&](const ParamField& p) { return p.key == key; });
    if (f == PARAM_FIELDS.end()) return tool::Answer::ignored();
    double value = *v;
    if (f->count_from) {
        const auto n = whole(v, f->count_from);
        if (!n) return tool::Answer::ignored();
        // Takes the rounded count, so a value a hair off a whole number is not cut down to the one
        // below by the cast in store.
        value = *n;
    } else if (!f->ok(value)) {
        return tool::Answer::ignored();
    }
    f->store(opts_, pcd_, value);
    return {};  // taken: the canvas repaints, no prompt
}

std::string ArrayTool::summary_of(Pt sz) const {
    try {
        if (mode_ == ArrayMode::Rect) {
            const auto [cols, rows] = opts_.grid;
            // The distances shown come from rect_steps, so they are steps and not the raw fields:
            // with the gap switch on, a field of 30 and a width of 20 should not be read as the
            // summary's figure.
            const auto [dx, dy] =
                modify::rect_steps(sz, cols, rows, opts_.arr_dx, opts_.arr_dy, opts_.arr_gap, opts_.arr_fit);
            // Widened before multiplying so that large counts do not overflow an int.
            std::string s = num::int_text(static_cast<long long>(cols) * rows) + " szt.";
            if (cols > 1) s += " · co " + fmt3(std::abs(dx)) + " w X";
            if (rows > 1) s += " · co " + fmt3(std::abs(dy)) + " w Y";
            return s + " (osiowo)";
        }
        if (mode_ == ArrayMode::Polar) {
            const auto [step, total] =
                modify::polar_step(opts_.polar_n, opts_.polar_total, opts_.polar_between, opts_.polar_cw);
            std::string s = num::int_text(opts_.polar_n) + " szt. co " + fmt3(std::abs(step)) + "°";
            // The total is left out when the steps close the circle: 6 × 60 is 360, but 4 × 30 is
            // 120 and gets it added.
            if (std::abs(std::abs(step) * opts_.polar_n - 360.0) > 1e-6) s += " · razem " + fmt3(std::abs(total)) + "°";
            return s;
        }
    } catch (const EditError&) {}
    // Settings that cannot be laid out give an empty summary instead of an error, since this text
    // is rebuilt for prompts and the options bar.
    return {};
}

std::string ArrayTool::summary(const tool::Context& cx) const { return summary_of(size(cx)); }

bool ArrayTool::ready(const tool::Context& cx) const {
    seen(cx);
    return ready_now();
}

bool ArrayTool::ready_now() const {
    // Reads the cached count without refreshing it, so the caller must have run seen() first, as
    // ready() and state() do.
    if (mode_ == ArrayMode::Holes || sel_n_ == 0) return false;
    return mode_ == ArrayMode::Rect || center_.has_value();
}

tool::OptionState ArrayTool::state(const tool::Context& cx) const {
    seen(cx);
    return options();
}

void ArrayTool::add_options(tool::OptionState& s) const {
    s["arr_mode"] = std::string(to_key(mode_));
    s["arr_cols"] = opts_.grid.first;
    s["arr_rows"] = opts_.grid.second;
    s["arr_dx"] = opts_.arr_dx;
    s["arr_dy"] = opts_.arr_dy;
    s["arr_angle"] = opts_.arr_angle;
    s["arr_gap"] = opts_.arr_gap;
    s["arr_fit"] = opts_.arr_fit;
    s["polar_n"] = opts_.polar_n;
    s["polar_ang"] = opts_.polar_total;
    s["polar_between"] = opts_.polar_between;
    s["polar_rot"] = opts_.polar_rot;
    s["polar_cw"] = opts_.polar_cw;
    // A typed diameter wins; otherwise it is twice the distance from the centre to the selection's
    // middle. Centre (0, 0) and middle (30, 40) show 100. Without a centre or a middle the value
    // stays empty.
    tool::OptionValue pcd;
    if (pcd_)
        pcd = *pcd_;
    else if (center_ && sel_mid_)
        pcd = 2 * std::hypot(sel_mid_->x - center_->x, sel_mid_->y - center_->y);
    s["polar_pcd"] = pcd;
    s["holes_pcd"] = opts_.holes_pcd;
    s["holes_n"] = opts_.holes_n;
    s["holes_d"] = opts_.holes_d;
    s["holes_a0"] = opts_.holes_a0;
    s["arr_ready"] = ready_now();
    s["arr_sum"] = summary_of(sel_size_);
}

// ---- prompts ----

std::string ArrayTool::prompt() const {
    if (mode_ == ArrayMode::Holes)
        return "OTWORY NA OKRĘGU " + fmt3(opts_.holes_n) + " × Ø" + fmt3(opts_.holes_d) + " na Ø" +
               fmt3(opts_.holes_pcd) +
               ": kliknij środek (klik w okrąg = jego środek, można wiele razy)  ·  wartości w polach u góry  ·  z "
               "zaznaczeniem: Prostokątny / Biegunowy";
    if (st_ == ArrStage::Select) {
        std::string s = std::string("SZYK ") + (mode_ == ArrayMode::Rect ? "prostokątnego" : "biegunowego") +
                        ": zaznacz obiekty do skopiowania — kliknij (Shift — kolejne) albo zaznacz oknem";
        if (sel_n_ > 0) s += " (zaznaczone: " + std::to_string(sel_n_) + ") · Enter albo PPM — dalej";
        return s + "  ·  Otwory na okręgu — bez zaznaczania";
    }
    // Uses the cached size, because the prompt is built without a context.
    const std::string sm = summary_of(sel_size_);
    if (mode_ == ArrayMode::Rect) {
        if (st_ == ArrStage::RectVec)
            return "SZYK: wskaż drugi punkt — odległość od pierwszego = rozstaw (podgląd za kursorem)";
        // With both switches on the wording names the fitted length.
        const std::string how = opts_.arr_fit   ? "wypełnij długość"
                                : opts_.arr_gap ? "prześwit — odstęp między krawędziami"
                                                : "osiowo — od środka do środka";
        return "SZYK prostokątny (" + sm + "): wpisz w polach u góry kolumny, rzędy i rozstaw (" + how +
               "); minus = w lewo / w dół  ·  Enter — wykonaj  ·  albo wskaż rozstaw dwoma punktami";
    }
    if (st_ == ArrStage::PCenter)
        return "SZYK biegunowy: wskaż środek — kliknij punkt albo okrąg (wtedy jego środek), albo wpisz x;y  ·  Liczba "
               "= ile ma być wszystkich elementów, razem z zaznaczonym";
    return "SZYK biegunowy (" + sm +
           "): zmień w polach Liczbę, kąt, Ø rozstawu  ·  Enter — wykonaj  ·  klik — inny środek";
}

// ---- the preview ----

tool::Preview ArrayTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    if (mode_ == ArrayMode::Holes) {
        const Pt c = pick_center(cx, cx.raw, cx.cursor);
        try {
            // Above the limit the holes are left out, but the pitch circle and the centre mark
            // below are still drawn, so the position stays visible.
            if (opts_.holes_n <= ARR_PREVIEW_MAX) {
                std::vector<EntityPtr> holes =
                    modify::holes_on_circle(c, opts_.holes_pcd, opts_.holes_n, opts_.holes_d, opts_.holes_a0);
                pv.ghosts.push_back({{holes.begin(), holes.end()}, tool::Role::Ghost, 1.4});
            }
        } catch (const EditError&) {}
        if (opts_.holes_pcd > 0)
            pv.ghosts.push_back(
                {{circle_of(c, opts_.holes_pcd / 2)}, tool::Role::Ghost, 0.8, {0.0, 0.0}, 0.0, tool::Pen::Dash});
        pv.marks.push_back(cross(c));
        return pv;
    }
    const std::vector<int> sel = ids(cx);
    if (sel.empty() || st_ == ArrStage::Select) return pv;
    std::vector<ConstEntityPtr> ents;
    ents.reserve(sel.size());
    // The ghosts share these pointers and differ in offset and angle, so the entities are not
    // copied for each array element.
    for (int id : sel) ents.push_back(cx.doc.entities.get_ptr(id));
    const std::optional<Box> bb = modify::sel_bbox(cx.doc, sel);
    const Pt sz = bb ? Pt{bb->xmax - bb->xmin, bb->ymax - bb->ymin} : Pt{0.0, 0.0};
    const Pt q = bb ? Pt{(bb->xmin + bb->xmax) / 2, (bb->ymin + bb->ymax) / 2} : Pt{0.0, 0.0};
    if (mode_ == ArrayMode::Rect) {
        double dx = 0.0, dy = 0.0;
        // While the second point is awaited, the steps follow the cursor directly and nothing is
        // stored until the click.
        if (st_ == ArrStage::RectVec && base_) {
            const Pt l = into_grid(cx.cursor - *base_, opts_.arr_angle);
            dx = l.x;
            dy = l.y;
            pv.rubbers.push_back(
                {*base_, cx.cursor, "rozstaw " + num::shown(dx, 2, false) + "; " + num::shown(dy, 2, false)});
        } else {
            try {
                std::tie(dx, dy) = modify::rect_steps(sz, opts_.grid.first, opts_.grid.second, opts_.arr_dx,
                                                      opts_.arr_dy, opts_.arr_gap, opts_.arr_fit);
            } catch (const EditError&) {
                return pv;
            }
        }
        const auto [cols, rows] = opts_.grid;
        if (static_cast<long long>(cols) * rows > ARR_PREVIEW_MAX) return pv;
        // Element (0, 0) is the selection itself and gets no ghost. Offsets are built along the
        // grid's axes and then turned: with dx = 50 and an angle of 90, the next column lies at
        // (0, 50).
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i)
                if (i || j)
                    pv.ghosts.push_back({ents, tool::Role::Ghost, 1.2, turned({i * dx, j * dy}, opts_.arr_angle)});
        return pv;
    }
    // Until a centre is chosen, the point a click would give stands in for it, so the array
    // follows the cursor.
    const Pt c = center_ ? *center_ : pick_center(cx, cx.raw, cx.cursor);
    double step = 0.0;
    Pt shift{0.0, 0.0};
    bool usable = true;
    try {
        step = modify::polar_step(opts_.polar_n, opts_.polar_total, opts_.polar_between, opts_.polar_cw).first;
    } catch (const EditError&) {
        usable = false;
    }
    if (usable && pcd_) {
        // The selection moved along the radius onto the typed pitch circle.
        const Pt d = q - c;
        const double r0 = std::hypot(d.x, d.y);
        // A selection whose middle sits on the centre has no direction to move in, and dividing by
        // r0 would fail, so just the centre mark is shown.
        if (r0 <= 1e-9)
            usable = false;
        else
            shift = d * ((*pcd_ / 2) / r0) + c - q;
    }
    if (!usable) {
        pv.marks.push_back(cross(c));
        return pv;
    }
    const Pt q2 = q + shift;
    // The moved original is drawn as a ghost of its own, because the loop below starts at element
    // 1.
    if (std::hypot(shift.x, shift.y) > 0) pv.ghosts.push_back({ents, tool::Role::Ghost, 1.2, shift});
    if (opts_.polar_n <= ARR_PREVIEW_MAX)
        for (int i = 1; i < opts_.polar_n; ++i) {
            const double a = step * i;
            // The rotating offset fits a ghost that is turned about the origin and then moved, so
            // p ends at c + turned(p + shift - c, a). With c = (10, 0), no shift and 90 degrees
            // the offset is (10, -10), and (20, 0) lands on (10, 10). Without rotation the middle
            // travels round the circle and the objects keep their orientation.
            if (opts_.polar_rot)
                pv.ghosts.push_back({ents, tool::Role::Ghost, 1.2, c + turned(shift - c, a), a});
            else
                pv.ghosts.push_back({ents, tool::Role::Ghost, 1.2, c + turned(q2 - c, a) - q});
        }
    // The dashed ring passes through the middle after the shift, so it shows the typed pitch when
    // there is one; a radius near zero draws no ring.
    if (const double r = std::hypot(q2.x - c.x, q2.y - c.y); r > 1e-9)
        pv.ghosts.push_back({{circle_of(c, r)}, tool::Role::Ghost, 0.8, {0.0, 0.0}, 0.0, tool::Pen::Dash});
    pv.marks.push_back(cross(c));
    return pv;
}

}  // namespace vm::modtools
