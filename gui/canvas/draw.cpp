// The drawing commands: the start, the layer for new objects, the typed
// route into the running tool, and the tool itself as an engine tool whose
// every result goes through the one DrawHost on the tab's undo stack. The
// dynamic input's keys are in draw_dyn.cpp.
#include "gui/canvas/draw.h"

#include "engine/command_table.h"
#include "engine/draw/draw_host.h"
#include "engine/draw/draw_view.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/draw_run.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/snapping.h"

namespace vm::canvas {

namespace {

struct DrawState {
    draw::DrawOptions opts;
    DynState dyn;
};

}  // namespace

DrawRun::DrawRun(Canvas& c, draw::DrawStart s) : c_(c), host_(c.doc, qt_undo::port(c.undo)) {
    first_prompt_ = host_.start(s, draw_opts(c), current_layer(c));
}

draw::DrawTool& DrawRun::tool() const { return *host_.tool(); }

std::string DrawRun::name() const { return "draw:" + std::string(to_key(tool().kind)); }

tool::Answer DrawRun::start(const tool::Context&) {
    tool::Answer a;
    a.prompt = first_prompt_;
    return a;
}

tool::Answer DrawRun::apply(draw::DrawResult res, bool quiet) {
    SnapState& s = snap_state(c_);
    s.hit.reset();
    s.polar_info.reset();
    s.track_lines.clear();
    // A refused input keeps the acquired tracking points.
    const bool only_msg = res.add.empty() && !res.done && !res.undo_last && !res.msg.empty();
    if (!only_msg) s.tracker.clear();
    dyn_close(c_);
    host_.cur_color = c_.look.cur_color;
    host_.cur_linetype = c_.look.cur_linetype;
    const bool done = res.done;
    std::string shown = host_.apply(std::move(res), quiet);
    tool::Answer a;
    a.done = done;
    if (!done || !quiet) a.prompt = std::move(shown);
    if (!done) c_.cmd.tool_stage = static_cast<int>(tool().pts.size());
    return a;
}

tool::Answer DrawRun::click(const tool::Context&, Pt p, tool::Mods) {
    // A field being typed is stored first; a refused value drops the click.
    if (!dyn_store(c_)) return {};
    dyn_close(c_);
    return apply(tool().click(tool().constrain(p)));
}

tool::Answer DrawRun::text(const tool::Context& cx, std::string_view t) {
    if (!t.empty()) return apply(tool().text(t, cx.cursor));
    if (!tool().locks.empty()) return apply(tool().dyn_commit(cx.cursor));
    return apply(tool().finish());
}

tool::Answer DrawRun::finish(const tool::Context&, bool silent) { return apply(tool().finish(), silent); }

tool::Preview DrawRun::preview(const tool::Context& cx) const {
    const DynState& d = dyn_state(c_);
    return draw::draw_preview(tool(), cx.cursor, draw::DynView{cx.dyn, d.idx, d.text, d.selected()}, cx.polar);
}

tool::CursorRule DrawRun::cursor_rule(const tool::Context&) const { return draw::cursor_rule(tool()); }

std::optional<Pt> DrawRun::base_point() const { return tool().base(); }

DrawRun* draw_run(Canvas& c) { return dynamic_cast<DrawRun*>(c.cmd.engine_tool.get()); }

draw::DrawTool* running_draw(Canvas& c) {
    DrawRun* r = draw_run(c);
    return r ? &r->tool() : nullptr;
}

const draw::DrawTool* running_draw(const Canvas& c) { return running_draw(const_cast<Canvas&>(c)); }

draw::DrawOptions& draw_opts(Canvas& c) { return c.part<DrawState>().opts; }

DynState& dyn_state(Canvas& c) { return c.part<DrawState>().dyn; }

const DynState& dyn_state(const Canvas& c) { return const_cast<Canvas&>(c).part<DrawState>().dyn; }

std::string current_layer(Canvas& c) { return draw::current_layer(c.doc); }

void set_draw_layer(Canvas& c, const std::string& name) { draw::set_draw_layer(c.doc, name, running_draw(c)); }

void start_draw(Canvas& c, std::string_view kind) {
    const auto s = draw::draw_start(kind);
    if (!s) return;  // no such drawing kind: the running command has ended, nothing starts
    if (!c.selected.empty()) c.set_selection({});
    SnapState& snap = snap_state(c);
    snap.hit.reset();
    snap.polar_info.reset();
    dyn_close(c);
    clear_tracking(c);
    c.start_tool(std::make_unique<DrawRun>(c, *s));
    // The text an empty Enter repeats: the primary alias of the command, of
    // the square one when the rectangle starts in square mode.
    const std::string id = s->kind == draw::DrawKind::Rect && draw_opts(c).rect_square
                               ? "draw:" + std::string(draw::SQUARE_KEY)
                               : "draw:" + std::string(to_key(s->kind));
    if (const auto aliases = command_table::aliases_of(id); !aliases.empty()) c.cmd.last_cmd = aliases.front();
    c.setFocus();
    c.update();
}

void install_draw(Registry& r) {
    r.on_run_prefix("draw:", [](Canvas& c, std::string_view id) { start_draw(c, id.substr(5)); });
    // While no point is picked, an alias that is no option of the kind
    // starts that command (U and C stay the tool's undo).
    r.on_input(INPUT_DRAW, [](Canvas& c, const std::string& t) {
        const draw::DrawTool* tl = running_draw(c);
        if (!tl || t.empty() || !tl->pts.empty() || tl->is_option(t)) return false;
        const auto id = command_table::lookup(t);
        if (!id) return false;
        c.cmd.last_cmd = t;
        c.run(*id);
        return true;
    });
    r.on_reset([](Canvas& c) { dyn_close(c); });
}

}  // namespace vm::canvas
