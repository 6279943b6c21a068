// The dimension tool's stages, clicks, commit, confirmation and leader
// flow; its typed input is in dim_text.cpp, the chain kinds in chain.cpp,
// the preview and cursor rule in dim_view.cpp.
#include "engine/dim/dim_tool.h"
#include "engine/dim/answer.h"

#include <cmath>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/utf8.h"
#include "core/model/document.h"
#include "core/services/app_config.h"
#include "engine/commands/entity_cmds.h"
#include "engine/commands/state_cmds.h"

namespace vm::dimtool {

namespace {

std::optional<Assoc> snap_ref(const tool::Context& cx) {
    if (cx.hit && cx.hit->id && cx.hit->ref) return Assoc{*cx.hit->id, *cx.hit->ref};
    return std::nullopt;
}

void pin(Dimension& d, std::string_view key, const std::optional<Assoc>& a) {
    if (a) d.assoc.set(key, Binding{a->id, a->ref});
}

}  // namespace

DimTool::DimTool(Document& doc, PushCommand push, Memory& mem, ToolKind kind)
    : doc_(doc), push_(std::move(push)), mem_(mem), start_kind_(kind) {}

// --- stages ---------------------------------------------------------------

ToolKind DimTool::effective_kind() const {
    if (is_chain(mem_.kind) && !chain_ && !chain_pick_) return ToolKind::Linear;
    return mem_.kind;
}

int DimTool::stage() const {
    switch (effective_kind()) {
        case ToolKind::Continue:
        case ToolKind::Baseline: return chain_ ? 1 : 0;
        case ToolKind::Linear:
        case ToolKind::Aligned:
        case ToolKind::Leader: return static_cast<int>(pts_.size());
        case ToolKind::Diameter:
        case ToolKind::Radius: return circle_ ? 1 : 0;
        case ToolKind::Angular: return static_cast<int>(lines_.size());
    }
    return 0;
}

bool DimTool::wants_location() const {
    switch (effective_kind()) {
        case ToolKind::Continue:
        case ToolKind::Baseline: return chain_.has_value();
        case ToolKind::Linear:
        case ToolKind::Aligned: return pts_.size() == 2;
        case ToolKind::Leader: return pts_.size() == 1;
        case ToolKind::Diameter:
        case ToolKind::Radius: return circle_.has_value();
        case ToolKind::Angular: return lines_.size() == 2;
    }
    return false;
}

std::string DimTool::prompt() const {
    std::string row;
    if (is_chain(mem_.kind)) {
        if (chain_)
            row = prompt_row(mem_.kind, 3);
        else if (chain_pick_)
            row = chain_pick_prompt(mem_.kind);
        else
            row = prompt_row(mem_.kind, std::min(stage(), 2));
    } else {
        row = prompt_row(mem_.kind, stage());
    }
    return row + std::string(ESC_END);
}

void DimTool::reset() {
    confirm_.reset();
    pts_.clear();
    refs_.clear();
    mem_.force_angle = mem_.dir_pref;
    circle_.reset();
    lines_.clear();
}

double DimTool::pick_tol(const tool::Context& cx) const { return app_config::PICK_TOL_PX * cx.mm_per_px; }

Pt DimTool::location_cursor(const tool::Context& cx) const {
    return effective_kind() == ToolKind::Leader || chain_ ? cx.cursor : cx.raw;
}

bool DimTool::take_leader_request() { return std::exchange(leader_request_, false); }

std::vector<std::string> DimTool::take_said() { return std::exchange(said_, {}); }

// --- start and end --------------------------------------------------------

tool::Answer DimTool::start(const tool::Context& cx) {
    // The new dimension's sizes fit the drawing.
    scope_ = std::make_unique<SettingsScope>(doc_);
    doc_.auto_dimscale();
    // Until the first dimension the user may pick a scale or a style: that
    // is theirs, not the dimension's.
    scope_->pause();
    for (int id : cx.selection)
        if (const Entity* e = doc_.entities.get(id); e && e->kind() == Kind::Dimension) noted_dims_.push_back(id);
    mem_.kind = start_kind_;
    reset();
    chain_.reset();
    chain_pick_ = false;
    if (is_chain(mem_.kind)) chain_begin(cx);
    tool::Answer a = say(prompt());
    if (!cx.selection.empty()) a.select = std::vector<int>{};
    return a;
}

tool::Answer DimTool::finish(const tool::Context&, bool silent) {
    tool::Answer a;
    if (confirm_) a = accept(true);
    pending_.reset();
    reset();
    a.done = true;
    a.prompt.reset();
    if (!silent) a.prompt = "Zakończono.";
    return a;
}

// --- building -------------------------------------------------------------

std::shared_ptr<Dimension> DimTool::build(Pt location, std::string_view leader_placeholder) const {
    std::shared_ptr<Dimension> d;
    switch (effective_kind()) {
        case ToolKind::Linear:
        case ToolKind::Aligned: {
            if (pts_.size() != 2) return nullptr;
            const bool linear = effective_kind() == ToolKind::Linear;
            d = new_dimension(doc_, linear ? DimKind::Linear : DimKind::Aligned);
            d->p1 = pts_[0];
            d->p2 = pts_[1];
            d->angle = linear ? auto_angle(pts_[0], pts_[1], location, mem_.force_angle) : 0.0;
            pin(*d, "p1", refs_[0]);
            pin(*d, "p2", refs_[1]);
            break;
        }
        case ToolKind::Diameter:
        case ToolKind::Radius:
            if (!circle_) return nullptr;
            d = new_dimension(doc_, effective_kind() == ToolKind::Diameter ? DimKind::Diameter : DimKind::Radius);
            d->p1 = circle_->center;
            d->radius = circle_->radius;
            pin(*d, "circle", circle_->ref);
            break;
        case ToolKind::Angular: {
            if (lines_.size() != 2) return nullptr;
            const auto legs = angular_legs(lines_[0], lines_[1]);
            if (!legs) return nullptr;
            const Edge& e1 = lines_[0];
            const Edge& e2 = lines_[1];
            d = new_dimension(doc_, DimKind::Angular);
            d->p1 = legs->first_a ? e1.a : e1.b;
            d->p2 = legs->second_a ? e2.a : e2.b;
            d->p3 = legs->vertex;
            pin(*d, "p1", legs->first_a ? e1.ra : e1.rb);
            pin(*d, "p1b", legs->first_a ? e1.rb : e1.ra);
            pin(*d, "p2", legs->second_a ? e2.ra : e2.rb);
            pin(*d, "p2b", legs->second_a ? e2.rb : e2.ra);
            break;
        }
        case ToolKind::Leader:
            if (pts_.size() != 1) return nullptr;
            d = new_dimension(doc_, DimKind::Leader);
            d->p1 = pts_[0];
            d->text = mem_.leader_text.empty() ? std::string(leader_placeholder) : mem_.leader_text;
            d->mark = mem_.leader_mark;
            pin(*d, "p1", refs_[0]);
            break;
        case ToolKind::Continue:
        case ToolKind::Baseline: return nullptr;
    }
    d->loc = location;
    doc_.attach_dimension(*d);
    return d;
}

int DimTool::add(std::shared_ptr<Dimension> d, std::string_view text) {
    std::unique_ptr<Command> step = std::make_unique<AddEntitiesCmd>(doc_, std::vector<EntityPtr>{d}, text);
    if (!scope_) {
        push_(std::move(step));
    } else {
        push_(scope_->carry(std::move(step)));
        scope_->close();
    }
    return d->id;
}

// --- clicks ---------------------------------------------------------------

tool::Answer DimTool::click(const tool::Context& cx, Pt p, tool::Mods) {
    Pointer at;
    at.raw = cx.raw;
    // A leader's shelf follows ortho and polar from the tip; every other
    // pick takes the snap point, else the bare cursor.
    const bool shelf = effective_kind() == ToolKind::Leader && pts_.size() == 1;
    at.snapped = shelf ? p : (cx.hit ? cx.hit->p : cx.raw);
    at.snap_ref = snap_ref(cx);
    at.hit = cx.hit.has_value();
    return click_at(cx, at);
}

tool::Answer DimTool::typed_click(const tool::Context& cx, Pt p) {
    // A typed point has no snap hit: no association, no edge pick.
    typed_ = true;
    tool::Answer a = click_at(cx, Pointer{p, p, std::nullopt, false});
    typed_ = false;
    return a;
}

tool::Answer DimTool::click_at(const tool::Context& cx, const Pointer& at) {
    std::optional<std::vector<int>> select;
    if (confirm_) {
        tool::Answer acc = accept(false);
        if (acc.prompt) said_.push_back(*acc.prompt);
        select = acc.select;
    }
    auto with_select = [&](tool::Answer a) {
        if (select && !a.select) a.select = select;
        return a;
    };
    const ToolKind k = effective_kind();
    if (is_chain(k)) return with_select(chain_click(cx, at));
    if (wants_location()) return with_select(commit(cx, k == ToolKind::Leader ? at.snapped : at.raw));
    switch (k) {
        case ToolKind::Leader:
            pts_ = {at.snapped};
            refs_ = {at.snap_ref};
            break;
        case ToolKind::Linear:
        case ToolKind::Aligned: {
            if (!at.hit && pts_.empty() && !typed_) {
                const double tol = pick_tol(cx);
                if (const auto seg = pick::segment(pick::near_edges(doc_, cx.index, at.raw, tol), at.raw, tol)) {
                    pts_ = {seg->a, seg->b};
                    refs_ = {Assoc(seg->ra), Assoc(seg->rb)};
                    break;
                }
            }
            pts_.push_back(at.snapped);
            refs_.push_back(at.snap_ref);
            if (pts_.size() == 2 && geom::dist(pts_[0], pts_[1]) < 1e-9) {
                pts_.pop_back();
                refs_.pop_back();
                return with_select(say(std::string(MSG_SAME_POINTS)));
            }
            // Typed points so far apart that their distance is past the
            // largest number would measure nothing.
            if (pts_.size() == 2 && !std::isfinite(geom::dist(pts_[0], pts_[1]))) {
                pts_.pop_back();
                refs_.pop_back();
                return with_select(say(std::string(MSG_POINT)));
            }
            break;
        }
        case ToolKind::Diameter:
        case ToolKind::Radius: {
            const double tol = pick_tol(cx);
            const auto c = pick::circle(pick::near_edges(doc_, cx.index, at.raw, tol), at.raw, tol);
            if (!c) return with_select(say(std::string(MSG_NO_CIRCLE)));
            circle_ = CirclePick{c->center, c->radius, Assoc(c->ref)};
            break;
        }
        case ToolKind::Angular: {
            const double tol = pick_tol(cx);
            const auto seg = pick::segment(pick::near_edges(doc_, cx.index, at.raw, tol), at.raw, tol);
            if (!seg) return with_select(say(std::string(MSG_NO_EDGE)));
            lines_.push_back(Edge{seg->a, seg->b, at.raw, Assoc(seg->ra), Assoc(seg->rb)});
            if (lines_.size() == 2) {
                const Pt d1 = lines_[0].b - lines_[0].a;
                const Pt d2 = lines_[1].b - lines_[1].a;
                if (std::abs(d1.x * d2.y - d1.y * d2.x) < 1e-12) {
                    lines_.pop_back();
                    return with_select(say(std::string(MSG_PARALLEL)));
                }
            }
            break;
        }
        case ToolKind::Continue:
        case ToolKind::Baseline: break;
    }
    return with_select(say(prompt()));
}

// --- commit and confirmation ----------------------------------------------

tool::Answer DimTool::commit(const tool::Context&, Pt location) {
    if (effective_kind() == ToolKind::Leader) return leader_ask(location);
    std::shared_ptr<Dimension> d = build(location);
    if (!d) return {};
    if (is_chain(mem_.kind)) return chain_commit_first(std::move(d));
    const int id = add(d, UNDO_DIM);
    reset();
    confirm_ = id;
    tool::Answer a = say(std::string(label_of(d->kind)) + ": " + d->display_text() + std::string(CONFIRM_TAIL));
    a.select = std::vector<int>{id};
    return a;
}

tool::Answer DimTool::accept(bool quiet) {
    tool::Answer a;
    const std::optional<int> id = std::exchange(confirm_, std::nullopt);
    a.select = std::vector<int>{};
    if (!quiet) {
        std::string txt;
        if (const Entity* e = id ? doc_.entities.get(*id) : nullptr; e && e->kind() == Kind::Dimension)
            txt = static_cast<const Dimension&>(*e).display_text();
        a.prompt =
            "Zatwierdzono " + txt + ". Następny — " + std::string(prompt_row(mem_.kind, 0)) + std::string(ESC_END);
    }
    return a;
}

tool::Answer DimTool::override_value(std::string_view t) {
    Entity* e = doc_.entities.get(*confirm_);
    if (!e || e->kind() != Kind::Dimension) return accept(true);
    const std::string msg = apply_dim_input(doc_, push_, static_cast<Dimension&>(*e), t, mem_.drive);
    tool::Answer a = accept(true);
    // A refusal of the drive already ends with its full stop: no second one.
    const std::string stop = msg.ends_with('.') ? "  " : ".  ";
    a.prompt = msg + stop + "Następny — " + std::string(prompt_row(mem_.kind, 0)) + std::string(ESC_END);
    return a;
}

// --- leader -----------------------------------------------------------------

tool::Answer DimTool::leader_ask(Pt location) {
    if (pts_.size() != 1) return {};
    if (geom::dist(location, pts_[0]) < 1e-9) return say(std::string(MSG_SHELF_ON_TIP));
    pending_ = PendingLeader{pts_[0], refs_[0], location};
    leader_request_ = true;
    return {};
}

DimTool::LeaderResult DimTool::leader_finish(std::optional<std::string> text, std::optional<std::string> mark) {
    if (!pending_) return {tool::Answer::ignored(), std::nullopt};
    const PendingLeader p = *std::exchange(pending_, std::nullopt);
    if (mark)
        if (const auto m = from_key<LeaderMark>(*mark)) mem_.leader_mark = *m;
    const std::string body = normalise_leader_text(text.value_or(""));
    if (body.find_first_not_of(" \t\n\v\f\r") == std::string::npos) return {say(std::string(MSG_NO_LEADER_TEXT)), {}};
    mem_.leader_text = body;
    auto d = new_dimension(doc_, DimKind::Leader);
    d->p1 = p.tip;
    d->loc = p.shelf;
    d->text = body;
    d->mark = mem_.leader_mark;
    pin(*d, "p1", p.ref);
    doc_.attach_dimension(*d);
    const int id = add(d, UNDO_LEADER);
    reset();
    std::string line = "Odnośnik „" + first_line(body) + "”";
    if (p.ref) line += " przypięty do obiektu";
    line += ".  Następny — " + std::string(prompt_row(ToolKind::Leader, 0)) + std::string(ESC_END);
    return {say(std::move(line)), id};
}

std::string normalise_leader_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    const auto from = out.find_first_not_of('\n');
    if (from == std::string::npos) return {};
    const auto to = out.find_last_not_of('\n');
    return out.substr(from, to - from + 1);
}

std::string first_line(std::string_view text, std::size_t max) {
    return std::string(utf8::prefix(text.substr(0, text.find('\n')), max));
}

}  // namespace vm::dimtool
