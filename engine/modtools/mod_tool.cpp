#include "engine/modtools/mod_tool.h"

#include "core/model/document.h"
#include "engine/command_table.h"
#include "engine/commands/settings_scope.h"
#include "engine/draw/draw_text.h"

namespace vm::modtools {

tool::Answer ModTool::start(const tool::Context& cx) {
    std::vector<int> pre;
    const tool::EntityFilter edges = tool::edges_only();
    for (int id : cx.selection)
        if (const Entity* e = cx.doc.entities.get(id); e && edges(*e)) pre.push_back(id);
    stage_ = Stage::Pick;
    tool::Answer a = begin(cx, pre);
    if (!a.select) a.select = std::vector<int>{};
    return a;
}

tool::Answer ModTool::begin(const tool::Context&, const std::vector<int>&) { return ask(); }

tool::Answer ModTool::mod_click(const tool::Context& cx, Pt raw, Pt snapped) {
    try {
        if (auto a = any_click(cx, raw, snapped)) return std::move(*a);
        const std::optional<int> hit = tool::pick(cx, raw, tool::edges_only());
        if (!hit) return say(std::string(NO_HIT_MSG));
        return picked(cx, *hit, raw);
    } catch (const EditError& e) {
        return error(e.what());
    }
}

tool::Answer ModTool::text(const tool::Context& cx, std::string_view t) {
    const std::string t0 = draw::strip(t);
    try {
        return input(cx, t0, draw::no_blanks(draw::upper_pl(t0)));
    } catch (const EditError& e) {
        return say(e.what() + std::string(CLICK_AGAIN));
    }
}

tool::CursorRule ModTool::cursor_rule(const tool::Context&) const {
    tool::CursorRule r;
    r.snap = snaps();
    if (hovers()) r.hover = tool::edges_only();
    return r;
}

tool::OptionState ModTool::options() const {
    tool::OptionState s = base_state(opts_);
    add_options(s);
    return s;
}

tool::Answer ModTool::ask() const { return say(prompt_line()); }

tool::Answer ModTool::ask_later() const {
    tool::Answer a;
    a.later.push_back(prompt_line());
    return a;
}

tool::Answer ModTool::then_ask(tool::Answer a) const {
    a.later.push_back(prompt_line());
    return a;
}

tool::Answer ModTool::say(std::string text) {
    tool::Answer a;
    a.prompt = std::move(text);
    return a;
}

tool::Answer ModTool::error(std::string_view msg) {
    after_error();
    return say(std::string(msg) + std::string(error_suffix()));
}

tool::Answer ModTool::push(Edit ed, std::string text, std::optional<EditCmd::Remaps> remap,
                           std::function<void(Document&)> prepare) const {
    tool::Answer a;
    if (!ed.msg.empty()) a.later.push_back(ed.msg + std::string(NEXT));
    a.edit = [ed = std::move(ed), text = std::move(text), remap = std::move(remap),
              prepare = std::move(prepare)](Document& d) -> std::unique_ptr<Command> {
        // A layer the step needs (hatches, axes) goes with its undo.
        SettingsScope scope(d);
        if (prepare) prepare(d);
        return scope.carry(std::make_unique<EditCmd>(d, ed, text, remap));
    };
    return a;
}

tool::Answer ModTool::finished() {
    tool::Answer a;
    a.done = true;
    a.select = std::vector<int>{};
    return a;
}

tool::Answer ModTool::first_pick(int hit, Pt raw) {
    stage_ = Stage::Second;
    first_ = Pick{hit, raw};
    return ask();
}

Pick ModTool::second_pick() {
    const Pick f = *first_;
    drop_first();
    return f;
}

void ModTool::drop_first() {
    stage_ = Stage::Pick;
    first_.reset();
}

void ModTool::show_first(tool::Preview& pv, const tool::Context& cx) const {
    if (!first_) return;
    if (const ConstEntityPtr e = cx.doc.entities.get_ptr(first_->id))
        pv.ghosts.push_back({{e}, tool::Role::Select, 2.5});
}

tool::Answer ModTool::ended() {
    tool::Answer a = say(std::string(ENDED_MSG));
    a.done = true;
    return a;
}

std::optional<tool::Answer> ModTool::alias(const std::string& t0) {
    const auto id = command_table::lookup(t0);
    if (!id) return std::nullopt;
    tool::Answer a;
    a.run = tool::Answer::Run{*id, t0};
    return a;
}

void ensure_axis_layer(Document& d) { d.ensure_layer(AXIS_LAYER, 7); }

const Entity* entity(const tool::Context& cx, std::optional<int> id) { return id ? cx.doc.entities.get(*id) : nullptr; }

}  // namespace vm::modtools
