// The insert command (`tool` "insert"): prepared entities follow the cursor
// and are placed by a click or a typed point; R, O, OB and "<angle" turn
// them. A paste places once and ends; the parts library and the text tool
// place a copy per click until Esc. The placement rules are engine/insert.h.
#include <QPainter>

#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "core/model/transform.h"
#include "engine/insert.h"
#include "engine/qt/undo_adapter.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clipboard.h"
#include "gui/canvas/draw.h"
#include "gui/canvas/insert_run.h"
#include "gui/canvas/preview_paint.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/snapping.h"

namespace vm::canvas {

namespace {

// Texts show their real orientation in a turned preview only below this
// many entities (they are turned copies then, not a turned view).
constexpr std::size_t TURNED_COPIES_BELOW = 50;

bool inserting(const Canvas& c) { return c.cmd.tool == "insert"; }

void show_prompt(Canvas& c) {
    const InsertState& s = insert_state(c);
    c.say(insert::prompt(s.ents.size(), s.name, s.rot, s.once));
}

void clear(Canvas& c) {
    InsertState& s = insert_state(c);
    forget_ghost_image(c);
    s.ents.clear();
    s.ids.clear();
    s.once = false;
    s.keep = false;
    s.clip.reset();
    s.ghost = {};
    s.scope.reset();
}

// The placement's step, carrying the settings the flow changed before it.
std::unique_ptr<Command> carried(InsertState& s, std::unique_ptr<Command> cmd) {
    return s.scope ? s.scope->carry(std::move(cmd)) : std::move(cmd);
}

std::string xy(Pt p) { return "(" + dimstyle::fmt_value(p.x) + "; " + dimstyle::fmt_value(p.y) + ")"; }

// `_insert_at`.
void insert_at(Canvas& c, Pt p) {
    InsertState& s = insert_state(c);
    insert::Style style;
    style.keep = s.keep;
    style.layer = current_layer(c);
    style.dim_layer = c.doc.dim_layer;
    style.color = c.look.cur_color;
    style.linetype = c.look.cur_linetype;
    std::optional<insert::Placed> placed;
    try {
        placed = insert::place(s.ents, s.ids, s.rot, p, style);
    } catch (const transform::TransformError& e) {
        c.say(e.what());
        return;
    }
    if (!placed) {
        c.say(std::string(insert::OUT_OF_RANGE));
        return;
    }
    const std::string n = num::int_text(static_cast<long long>(placed->ents.size()));
    if (s.once) {
        // What the clipboard's door left out or cut, said with the result.
        const std::string note = s.clip ? clip::intake_note(*s.clip) : std::string();
        const bool was_empty = c.doc.entities.size() == 0;
        const std::shared_ptr<SettingsScope> scope = s.scope;
        qt_undo::push(c.undo, carried(s, std::make_unique<AddEntitiesCmd>(c.doc, placed->ents, "Wklej",
                                                                          std::move(placed->remap))));
        if (s.clip) clip::apply_scale(c.doc, *s.clip, was_empty);
        if (scope) scope->close();  // the new scale is the paste's
        c.doc.notify();
        c.cmd.tool.reset();
        c.cmd.tool_stage = 0;
        c.cmd.base_pt.reset();
        clear(c);
        std::vector<int> ids;
        for (const EntityPtr& e : placed->ents) ids.push_back(e->id);
        c.set_selection(ids);
        c.say("Wklejono " + n + " obj. w " + xy(p) + " — zostały zaznaczone (M — przesuń, Delete — usuń)" + note);
    } else {
        qt_undo::push(c.undo, carried(s, std::make_unique<AddEntitiesCmd>(c.doc, placed->ents, "Wstaw " + s.name,
                                                                          std::move(placed->remap))));
        if (s.scope) s.scope->close();  // what came before the first placement is its own
        c.say("Wstawiono " + s.name + " w " + xy(p) + ". Wskaż kolejne miejsce albo Esc.");
    }
    c.update();
}

// `_insert_input`.
void insert_input(Canvas& c, const std::string& text) {
    InsertState& s = insert_state(c);
    const insert::Entry e = insert::read_entry(text);
    switch (e.kind) {
        case insert::Entry::Kind::End: c.cancel(); return;
        case insert::Entry::Kind::Turn: s.rot = insert::turned(s.rot); break;
        case insert::Entry::Kind::Angle: s.rot = e.angle; break;
        case insert::Entry::Kind::Point: insert_at(c, e.p); return;
        case insert::Entry::Kind::Refused: c.say(e.msg); return;
    }
    show_prompt(c);
    c.update();
}

// Step 15 of a frame: the entities turned and moved to the cursor.
void paint(Canvas& c, QPainter& p) {
    if (!inserting(c)) return;
    InsertState& s = insert_state(c);
    if (s.ghost.ghosts.empty()) return;
    tool::Ghosts& g = s.ghost.ghosts.front();
    const Pt at = tool_cursor_point(c);
    if (s.rot != 0.0 && s.has_text && s.ents.size() < TURNED_COPIES_BELOW) {
        tool::Preview turned;
        tool::Ghosts t;
        const transform::Xf xf = transform::rotation({0.0, 0.0}, s.rot);
        for (const EntityPtr& e : s.ents) {
            EntityPtr k = e->clone();
            transform::apply(*k, xf);
            t.ents.push_back(std::move(k));
        }
        t.offset = at;
        turned.ghosts.push_back(std::move(t));
        paint_preview(c, p, turned);
        return;
    }
    g.offset = at;
    g.rot_deg = s.rot;
    paint_preview(c, p, s.ghost);
}

}  // namespace

InsertState& insert_state(Canvas& c) { return c.part<InsertState>(); }

void start_insert(Canvas& c, std::vector<EntityPtr> ents, std::string name, bool keep, bool once,
                  std::vector<int> ids, std::shared_ptr<SettingsScope> scope) {
    if (c.cmd.tool) c.cancel(true);
    if (ents.empty()) return;
    clear(c);
    InsertState& s = insert_state(c);
    s.ents = std::move(ents);
    s.name = std::move(name);
    s.rot = 0.0;
    s.keep = keep;
    s.once = once;
    s.ids = std::move(ids);
    s.scope = std::move(scope);
    tool::Ghosts g;
    g.ents.reserve(s.ents.size());
    s.has_text = false;
    for (const EntityPtr& e : s.ents) {
        g.ents.push_back(e);
        s.has_text = s.has_text || e->kind() == Kind::Text || e->kind() == Kind::LaserText;
    }
    s.ghost.ghosts.push_back(std::move(g));
    c.cmd.tool = "insert";
    c.cmd.tool_stage = 0;
    if (!c.selected.empty()) c.set_selection({});
    c.setFocus();
    show_prompt(c);
    c.update();
}

void install_insert(Registry& r) {
    r.on_input(INPUT_INSERT, [](Canvas& c, const std::string& t) {
        if (!inserting(c)) return false;
        insert_input(c, t);
        return true;
    });
    r.on_press(POINTER_COMMAND, [](Canvas& c, const PointerEvent& e) {
        if (!inserting(c) || e.button != Qt::LeftButton) return false;
        insert_at(c, tool_cursor_point(c));
        return true;
    });
    // R without modifiers turns the objects, as the typed entry R.
    r.on_key(POINTER_COMMAND, [](Canvas& c, const KeyEvent& e) {
        if (!inserting(c) || e.key != Qt::Key_R || e.mods != Qt::NoModifier) return false;
        insert_input(c, "R");
        return true;
    });
    r.on_reset([](Canvas& c) { clear(c); });
    r.on_paint(PAINT_INSERT, paint);
    r.on_cursor("insert", [](Canvas&) {
        tool::CursorRule rule;
        rule.snap = true;
        return rule;
    });
}

}  // namespace vm::canvas
