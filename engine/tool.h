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
//   loop (after whatever the window shows for the same event); `later`
//   lines follow it there, in order (a pushed edit's message, then a
//   prompt asked again).
// - A press and its release reach `press` and `release`; a tool that does
//   not tell them apart acts on the press (`press` calls `click`).
// - `steps` pushes several undo steps as one macro whose count is known
//   only while they are made (a fence trim: each trim on the drawing as the
//   ones before left it); `run` starts another command as a typed alias
//   would.
// - `options` is the option state the options bar shows for the tool.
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

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/geom/types.h"
#include "core/model/colors.h"
#include "core/model/entities.h"
#include "engine/command.h"
#include "engine/preview.h"
#include "engine/snap/hit.h"

namespace vm {

class Document;
class SpatialIndex;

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
    // The entity the hover highlights (by the tool's cursor rule), as the
    // last move left it.
    std::optional<int> hover;
    // The canvas's index of the drawing (picks and cutters near a point);
    // null: a walk over the drawing.
    const SpatialIndex* index = nullptr;
    // Changes with every change of the drawing: what a tool derives from
    // the drawing (a preview's result) is keyed on it.
    std::uint64_t doc_gen = 0;
    // The attributes of new objects: the current layer ("0" when it has no
    // other), the colour and linetype for new objects (none = by layer).
    std::string layer = "0";
    colors::Color color = 7;
    std::optional<std::string> linetype;
};

// Which entities a hover highlights; empty: none.
using EntityFilter = std::function<bool(const Entity&)>;
// Any entity (the canvas at idle).
EntityFilter any_entity();
// Edges only: no dimensions, texts, laser texts, points or hatches (the
// commands that pick one object).
EntityFilter edges_only();

// The entity a click at p picks: the visible one nearest p within tol that
// the filter takes (any, without one), a tie going to the later entity (it
// is drawn on top); a hatch competes at no less than 0.6 tol. Through the
// index when one is given, else a walk over the drawing.
std::optional<int> pick_entity(const Document& doc, const SpatialIndex* index, Pt p, double tol,
                               const EntityFilter& filter = {});
// The canvas's pick of the cursor's context: within PICK_TOL_PX pixels.
std::optional<int> pick(const Context& cx, Pt p, const EntityFilter& filter = {});

// An option's value for the options bar; monostate is "nothing".
using OptionValue = std::variant<std::monostate, bool, int, double, std::string>;
using OptionState = std::map<std::string, OptionValue, std::less<>>;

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
    bool hover_without_hit = false;  // the hover highlights nothing while the cursor snaps
    // Polar tracking from the base point also where the cursor does not
    // snap (a dimension's leader shelf follows the polar rays).
    bool polar_without_snap = false;
};

struct Answer {
    bool taken = true;
    std::optional<std::string> prompt;
    // The finished change: called once with the tab's document, pushed as
    // one undo step.
    std::function<std::unique_ptr<Command>(Document&)> edit;
    std::optional<std::vector<int>> select;  // the selection afterwards (after the edit)
    // The selection afterwards when only the push gives the ids (the copies
    // the edit adds): asked once the edit is pushed, in place of `select`.
    std::function<std::vector<int>()> select_after;
    bool done = false;
    bool defer_prompt = false;  // the prompt on the next turn of the event loop
    // Lines on the next turn of the event loop, in order, after the prompt.
    std::vector<std::string> later;
    // Several undo steps as one: `make` is called once with the tab's
    // document and a push; the host opens the undo macro `text` before the
    // first pushed step and closes it after the last, also when `make`
    // throws (nothing pushed: no macro). A non-empty answer of `make` is
    // the prompt.
    struct Steps {
        std::string text;
        std::function<std::string(Document&, const PushCommand& push)> make;
    };
    std::optional<Steps> steps;
    // A command to start once the answer is applied, as a typed alias starts
    // it: the repeat text becomes `typed`, then the command id runs (the
    // running tool ends first, silently).
    struct Run {
        std::string id;
        std::string typed;
    };
    std::optional<Run> run;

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
    // The left button pressed and released (the tool cursor point of each).
    virtual Answer press(const Context& cx, Pt p, Mods m) { return click(cx, p, m); }
    virtual Answer release(const Context&, Pt, Mods) { return Answer::ignored(); }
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
    // The option state the options bar shows while the tool runs.
    virtual OptionState options() const { return {}; }
};

}  // namespace tool
}  // namespace vm
