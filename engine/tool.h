// An interactive tool as a toolkit-free state machine: what the canvas hands
// it (pointer and key events in world millimetres, typed text) and what it
// answers (a prompt line, preview entities, a finished edit).
//
// Why: the drawing, transform and modify tools hold the rules of the program
// (stages, options, prompts, the geometry of a preview); the canvas holds
// only the widget (pixels, painting, the undo stack). With the rules here a
// tool runs under the tests and the probe without a window, and the canvas
// stays a forwarder.
//
// Contract:
// - A tool reads the drawing through `Context` and never changes it: a
//   finished change leaves as `Answer::edit`, a factory that the canvas
//   calls once with the tab's document and pushes as one undo step.
// - Every handler returns an Answer; `taken` false hands the event back to
//   the canvas (a key the tool does not use, a text that is no input for it).
// - `done` ends the tool; the canvas then drops it and is idle again.
// - `name` is the value of the canvas's `tool` field while the tool runs
//   ("draw:line", "offset"); `base_point` is where ortho and polar work from.
// - Points: `click` gets the tool cursor point (the snap hit's point, else
//   the mouse with ortho about the base point); the Context carries it as
//   `cursor` for typed text and keys, with the raw mouse point and the snap
//   hit (kind, entity, reference) for tools that need them.
// - `cursor_rule` says, before every move, whether the cursor snaps, which
//   entities the snap leaves out, the base of perpendicular and tangent
//   snaps, the tool's own points that compete with the snap, and what the
//   hover highlights; it may differ by stage.
// - `preview` is data (engine/preview.h), painted by the canvas after every
//   event; it reads the cursor from the Context.
// - A prompt with `defer_prompt` is shown on the next turn of the event
//   loop (after whatever the window shows for the same event).
//
// Example (a tool that adds a point where the user clicks):
//   Answer click(const Context&, Pt p, Mods) override {
//       Answer a;
//       a.prompt = "Dodano punkt.";
//       a.edit = [p](Document& d) { return std::make_unique<AddEntitiesCmd>(d, std::vector{make_point(p)}, "Punkt"); };
//       a.done = true;
//       return a;
//   }
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/entities.h"
#include "core/types.h"
#include "engine/preview.h"
#include "engine/snap/hit.h"

namespace vm {

class Command;
class Document;

namespace tool {

struct Mods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The keys a tool may want; printable text arrives through `text`.
enum class Key { Enter, Escape, Backspace, Tab, Backtab, Up, Down, Other };

// What a tool sees of the canvas while it handles one event.
struct Context {
    Context(const Document& d, const std::set<int>& sel) : doc(d), selection(sel) {}
    const Document& doc;
    const std::set<int>& selection;
    double mm_per_px = 1.0;  // screen tolerances in world millimetres
    bool ortho = false;
    bool osnap = true;
    // The cursor as the last move left it.
    Pt cursor{};                       // the tool cursor point
    Pt raw{};                          // the mouse, neither snapped nor constrained
    std::optional<snap::SnapHit> hit;  // the snap hit, when there is one
    bool dyn = true;                   // dynamic input (value fields at the cursor) on
    bool polar = false;                // a polar ray shows for this cursor
};

// Which entities a hover highlights; empty: none.
using EntityFilter = std::function<bool(const Entity&)>;
// Any entity (the canvas at idle).
EntityFilter any_entity();
// Edges only: no dimensions, texts, laser texts, points or hatches (the
// commands that pick one object).
EntityFilter edges_only();

// What the cursor does while a tool runs (asked before every move).
struct CursorRule {
    bool snap = false;  // object snap, polar and object-snap tracking
    // Entities the snap leaves out; points at a set that lives until the
    // move is done (the Context's selection, or the tool's own member).
    const std::set<int>* exclude = nullptr;
    std::optional<Pt> snap_base;  // the base of perpendicular and tangent snaps
    // The tool's own points: one within the snap tolerance and strictly
    // nearer than the hit replaces it as an "end" hit without entity.
    std::vector<Pt> own_snaps;
    EntityFilter hover;  // what the hover highlights; empty: nothing
};

struct Answer {
    bool taken = true;
    std::optional<std::string> prompt;
    // The finished change: called once with the tab's document, pushed as
    // one undo step.
    std::function<std::unique_ptr<Command>(Document&)> edit;
    std::optional<std::vector<int>> select;  // the selection afterwards (after the edit)
    bool done = false;
    bool defer_prompt = false;  // the prompt on the next turn of the event loop

    static Answer ignored() {
        Answer a;
        a.taken = false;
        return a;
    }
};

class Tool {
public:
    virtual ~Tool() = default;

    virtual std::string name() const = 0;
    // The first prompt; a tool that cannot start answers done with its refusal.
    virtual Answer start(const Context& cx) = 0;
    virtual Answer click(const Context&, Pt, Mods) { return Answer::ignored(); }
    // The cursor moved: the preview follows (the answer usually only repaints).
    virtual Answer move(const Context&, Pt) { return Answer::ignored(); }
    // Typed text; empty text is an empty Enter.
    virtual Answer text(const Context&, std::string_view) { return Answer::ignored(); }
    virtual Answer key(const Context&, Key, Mods) { return Answer::ignored(); }
    // Ends the tool (Esc, another command): `silent` when another command
    // takes over; a tool may leave a finished part behind as its edit.
    virtual Answer finish(const Context&, bool silent) {
        Answer a;
        a.done = true;
        if (!silent) a.prompt = "Zakończono.";
        return a;
    }
    virtual Preview preview(const Context&) const { return {}; }
    virtual CursorRule cursor_rule(const Context&) const { return {}; }
    virtual std::optional<Pt> base_point() const { return std::nullopt; }
};

}  // namespace tool
}  // namespace vm
