#include "engine/modtools/tangent_tool.h"

#include <algorithm>

#include "core/model/document.h"
#include "engine/value_text.h"

namespace vm::modtools {

namespace {

template <std::size_t N>
bool one_of(std::string_view up, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), up) != words.end();
}

constexpr std::array<std::string_view, 4> PERP_WORDS{"P", "PROSTOPADŁA", "PROSTOPADLA", "PER"};
constexpr std::array<std::string_view, 4> PAR_WORDS{"R", "RÓWNOLEGŁA", "ROWNOLEGLA", "PAR"};
constexpr std::array<std::string_view, 6> EXT_WORDS{"W", "WYDŁUŻ", "WYDLUZ", "PRZEDŁUŻ", "PRZEDLUZ", "EXT"};
constexpr std::array<std::string_view, 5> TRIM_WORDS{"T", "TNIJ", "PRZYTNIJ", "PAS", "TRIM"};

std::string yes_no(bool v) { return v ? "TAK" : "NIE"; }

modify::Attrs new_attrs(const tool::Context& cx) { return {cx.layer, cx.color, cx.linetype}; }

}  // namespace

Pt proj_seg(Pt p, Pt a, Pt b) {
    const Pt d = b - a;
    const double len2 = d.x * d.x + d.y * d.y;
    if (len2 < 1e-18) return a;
    const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0, 1.0);
    return a + d * t;
}

TanWhat tan_classify(const Document& doc, Pt raw, Pt snapped, const std::optional<snap::SnapHit>& hit,
                     std::optional<int> obj, bool from_pt) {
    const std::optional<tangent::Curve> curve = obj ? tangent::curve_at(doc.entities.get(*obj), raw) : std::nullopt;
    const bool round = curve && curve->kind == tangent::CurveKind::Circle;
    const bool curve_wins = round && (from_pt || (hit && (hit->kind == "mid" || hit->kind == "qua") && hit->id == obj));
    if (hit && !curve_wins && one_of(hit->kind, TAN_POINT_SNAPS)) return {TanWhat::Kind::Point, snapped, std::nullopt};
    if (round) return {TanWhat::Kind::Circle, raw, curve};
    if (curve) return {TanWhat::Kind::Line, raw, curve};
    if (hit) return {TanWhat::Kind::Point, snapped, std::nullopt};
    return {};
}

std::optional<Pt> TangentTool::base_point() const { return stage_ == Stage::FromPt ? p_ : std::nullopt; }

std::string TangentTool::prompt() const {
    const std::string kind = opts_.tan_par ? "równoległa" : "prostopadła";
    switch (stage_) {
        case Stage::FromPt:
            return "STYCZNA: teraz kliknij okrąg albo łuk — po tej stronie, po której linia ma go dotknąć  ·  Enter — "
                   "zacznij od nowa";
        case Stage::FromCirc:
            if (opts_.tan_trim)
                return "STYCZNA (pas): kliknij drugi okrąg — oba okręgi zamienią się w jeden zamknięty kształt  ·  "
                       "Enter — zacznij od nowa";
            return "STYCZNA: teraz kliknij drugi okrąg (linia dotknie obu, strona wg miejsc kliknięć), linię "
                   "(styczna " +
                   kind + " do niej) albo punkt, do którego ma iść linia  ·  Enter — zacznij od nowa";
        case Stage::Pick:
        case Stage::Side:
        case Stage::Second:
        case Stage::Value: break;
    }
    return "STYCZNA (linia dotykająca okręgu): kliknij punkt, z którego ma wyjść linia, albo od razu okrąg  ·  P / R — "
           "linia do linii " +
           kind + "  ·  W — wydłuż łuk: " + yes_no(opts_.tan_ext) +
           "  ·  T — pas z dwóch okręgów: " + yes_no(opts_.tan_trim);
}

tool::Answer TangentTool::first(const TanWhat& w, Pt snapped) {
    if (w.kind == TanWhat::Kind::Circle) {
        stage_ = Stage::FromCirc;
        cv_ = w.curve;
        q1_ = w.p;
        return ask();
    }
    stage_ = Stage::FromPt;
    if (w.kind == TanWhat::Kind::Line)
        p_ = proj_seg(w.p, w.curve->a, w.curve->b);
    else if (w.kind == TanWhat::Kind::Point)
        p_ = w.p;
    else
        p_ = snapped;
    return ask();
}

Edit TangentTool::edit(const tool::Context& cx, const TanWhat& w) const {
    using K = TanWhat::Kind;
    const modify::Attrs attrs = new_attrs(cx);
    if (stage_ == Stage::FromPt) {
        if (w.kind != K::Circle) throw EditError(std::string(TAN_CIRCLE_MSG));
        return tangent::tan_point_circle(cx.doc, *p_, w.curve, w.p, opts_.tan_ext, attrs);
    }
    switch (w.kind) {
        case K::None: throw EditError(std::string(TAN_SECOND_MSG));
        case K::Point: return tangent::tan_point_circle(cx.doc, w.p, cv_, q1_, opts_.tan_ext, attrs, true);
        case K::Line:
            return tangent::tan_circle_line(cx.doc, *cv_, q1_, *w.curve, w.p, opts_.tan_par, opts_.tan_ext, attrs);
        case K::Circle:
            return tangent::tan_circle_circle(cx.doc, *cv_, q1_, *w.curve, w.p, opts_.tan_ext, opts_.tan_trim, attrs);
    }
    throw EditError(std::string(TAN_SECOND_MSG));
}

tool::Answer TangentTool::commit(Edit ed) {
    const bool belt = opts_.tan_trim && !ed.removes.empty();
    tool::Answer a = push(std::move(ed), belt ? "Styczna — pas" : "Styczna");
    restart();
    a.select = std::vector<int>{};
    return then_ask(std::move(a));
}

tool::Answer TangentTool::restart() {
    stage_ = Stage::Pick;
    p_.reset();
    cv_.reset();
    return ask();
}

std::optional<tool::Answer> TangentTool::any_click(const tool::Context& cx, Pt raw, Pt snapped) {
    const std::optional<int> obj = tool::pick(cx, raw, tool::edges_only());
    const TanWhat w = tan_classify(cx.doc, raw, snapped, cx.hit, obj, stage_ == Stage::FromPt);
    if (stage_ == Stage::Pick) return first(w, snapped);
    return commit(edit(cx, w));
}

tool::Answer TangentTool::picked(const tool::Context&, int, Pt) { return {}; }  // every click is taken before a pick

tool::Answer TangentTool::input(const tool::Context& cx, const std::string& t0, const std::string& up) {
    if (one_of(up, PERP_WORDS) || one_of(up, PAR_WORDS)) {
        opts_.tan_par = one_of(up, PAR_WORDS);
        return ask();
    }
    if (one_of(up, EXT_WORDS)) {
        opts_.tan_ext = !opts_.tan_ext;
        return ask();
    }
    if (one_of(up, TRIM_WORDS)) {
        opts_.tan_trim = !opts_.tan_trim;
        return ask();
    }
    if (t0.empty()) return stage_ == Stage::Pick ? ended() : restart();
    if (const std::optional<Pt> p = value_text::parse_xy(t0); p && stage_ != Stage::FromPt) {
        const TanWhat w{TanWhat::Kind::Point, *p, std::nullopt};
        if (stage_ == Stage::Pick) return first(w, *p);
        return commit(edit(cx, w));
    }
    if (auto a = alias(t0)) return std::move(*a);
    return say("STYCZNA: klikaj myszą albo wpisz współrzędne x;y  ·  P, R, W, T — opcje  ·  Esc — koniec");
}

tool::Preview TangentTool::preview(const tool::Context& cx) const {
    tool::Preview pv;
    if (stage_ == Stage::Pick) return pv;
    if (stage_ == Stage::FromCirc) {
        if (const ConstEntityPtr e = cx.doc.entities.get_ptr(cv_->eid))
            pv.ghosts.push_back({{e}, tool::Role::Select, 2.5});
    } else {
        pv.marks.push_back({*p_, 4.0, true, tool::Role::Snap, 1.5});
    }
    try {
        const TanWhat w = tan_classify(cx.doc, cx.raw, cx.cursor, cx.hit, cx.hover, stage_ == Stage::FromPt);
        const Edit ed = edit(cx, w);
        pv.ghosts.push_back({{ed.adds.begin(), ed.adds.end()}, tool::Role::Ghost, 1.8});
        for (const EntityPtr& e : ed.adds)
            if (e->kind() == Kind::Line) {
                const auto& l = static_cast<const Line&>(*e);
                for (const Pt p : {l.p1, l.p2}) pv.circles.push_back({p, 0.0, tool::Role::Snap, 1.5, 3.5});
            }
    } catch (const std::exception&) {  // barrier: an edit that fails draws nothing
    }
    return pv;
}

}  // namespace vm::modtools
