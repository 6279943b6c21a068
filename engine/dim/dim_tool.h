// The dimension tool ("dim") as a toolkit-free state machine: linear,
// aligned, diameter, radius and angular dimensions and leaders, and the
// chain and baseline dimensions that run in the same tool.
//
// The user picks geometry (points with their snap references, a straight
// edge, a circle, two edges) and then a location; each result is one
// Dimension on the drawing's dimension layer, attached to its style and
// scale, pinned to the picked geometry, added as one undo step. A single
// dimension then waits for confirmation: a click or Enter accepts it, a
// typed value drives the geometry or replaces its text. A leader asks for
// its text (the host answers with `leader_finish`) and never waits. Chain
// and baseline dimensions add one linear dimension per click, each one step.
//
// Why the tool pushes its own steps (as the drawing host does): the
// confirmation needs the id of the dimension just added (the prompt shows
// its text, the selection holds it, a typed value changes it), and a typed
// value becomes a step whose message only exists once it is made.
//
// The fields that outlive the tool (kind, direction preference, leader mark
// and text, driving) are the host's `Memory`, which the tool works on. It
// picks through the Context's index (a walk over the drawing without one).
//
// Example (a line (0,0)-(100,0) in the drawing):
//   start -> "WYMIAR: wskaż 1. punkt lub kliknij krawędź  [Esc — koniec]"
//   click at (30, 0) without a snap hit -> both ends at once, the location stage
//   text "15" with the cursor below -> "Wymiar (1)" pushed, its line at y = -15,
//     the prompt "Wymiar liniowy: 100   —   klik / Enter = akceptuj, …"
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/dimension.h"
#include "engine/command.h"
#include "engine/commands/settings_scope.h"
#include "engine/dim/build.h"
#include "engine/dim/records.h"
#include "engine/pick.h"
#include "engine/tool.h"

namespace vm {
class Document;
}

namespace vm::dimtool {

// A leader waiting for its text (`leader_pending`).
struct PendingLeader {
    Pt tip;
    std::optional<Assoc> ref;
    Pt shelf;
};

class DimTool : public tool::Tool {
public:
    DimTool(Document& doc, PushCommand push, Memory& mem, ToolKind kind);

    std::string name() const override { return "dim"; }
    tool::Answer start(const tool::Context& cx) override;
    // A left click: `p` is the tool cursor point (used for a leader's shelf);
    // every other pick takes the snap hit's point, else the raw cursor.
    tool::Answer click(const tool::Context& cx, Pt p, tool::Mods) override;
    // Typed text: while a dimension waits, a value or text for it (empty:
    // accept); otherwise the tool's input (empty: the tool ends).
    tool::Answer text(const tool::Context& cx, std::string_view t) override;
    // A waiting dimension is accepted quietly; the tool ends.
    tool::Answer finish(const tool::Context& cx, bool silent) override;
    tool::Preview preview(const tool::Context& cx) const override;
    tool::CursorRule cursor_rule(const tool::Context& cx) const override;
    std::optional<Pt> base_point() const override;

    // `leader_finish`: the pending leader completed with the dialog's text
    // and end mark (none: cancelled). Ignored (not taken) when no leader is
    // pending; `made` is the new leader's id.
    struct LeaderResult {
        tool::Answer answer;
        std::optional<int> made;
    };
    LeaderResult leader_finish(std::optional<std::string> text, std::optional<std::string> mark);

    // The dimension waiting for confirmation (`dim_confirm`).
    std::optional<int> confirm_id() const { return confirm_; }
    const std::optional<PendingLeader>& leader_pending() const { return pending_; }
    // Whether the last event asked for a leader's text (once).
    bool take_leader_request();
    // Lines shown before the last answer's prompt (a dimension accepted by
    // the click that starts the next one), oldest first; taken once.
    std::vector<std::string> take_said();

    ToolKind kind() const { return mem_.kind; }
    ToolKind effective_kind() const;  // `_dk`
    int stage() const;                // `_dim_stage`
    bool wants_location() const;      // `_dim_wants_location`
    std::string prompt() const;       // `_dim_prompt`
    const std::vector<Pt>& points() const { return pts_; }
    const std::vector<std::optional<Assoc>>& refs() const { return refs_; }
    const std::optional<CirclePick>& circle() const { return circle_; }
    const std::vector<Edge>& edges() const { return lines_; }
    const std::optional<Chain>& chain() const { return chain_; }
    bool chain_pick() const { return chain_pick_; }

    // `_dim_build`: the dimension for the current picks and a location, or
    // none while the picks are incomplete. A leader gets `leader_text`, or
    // `leader_placeholder` while that is empty (the preview's "Tekst").
    std::shared_ptr<Dimension> build(Pt location, std::string_view leader_placeholder = {}) const;

private:
    struct Pointer {
        Pt raw, snapped;
        std::optional<Assoc> snap_ref;
        bool hit = false;
    };
    tool::Answer click_at(const tool::Context& cx, const Pointer& at);
    tool::Answer typed_click(const tool::Context& cx, Pt p);
    tool::Answer commit(const tool::Context& cx, Pt location);
    tool::Answer accept(bool quiet);
    tool::Answer override_value(std::string_view t);
    tool::Answer input(const tool::Context& cx, std::string_view t);
    tool::Answer typed_offset_commit(const tool::Context& cx, double offset);
    tool::Answer leader_ask(Pt location);
    void reset();  // `_dim_reset`
    int add(std::shared_ptr<Dimension> d, std::string_view text);
    double pick_tol(const tool::Context& cx) const;
    // Where the ghost and a typed offset are built: the tool cursor point
    // for a leader and a running chain, the bare cursor otherwise.
    Pt location_cursor(const tool::Context& cx) const;

    // Chain and baseline dimensions (chain.cpp).
    void chain_begin(const tool::Context& cx);
    tool::Answer chain_click(const tool::Context& cx, const Pointer& at);
    tool::Answer chain_input(const tool::Context& cx, std::string_view t, std::string_view up);
    tool::Answer chain_commit_first(std::shared_ptr<Dimension> d);

    Document& doc_;
    PushCommand push_;
    Memory& mem_;
    ToolKind start_kind_;

    std::vector<Pt> pts_;                     // `dim_pts`
    std::vector<std::optional<Assoc>> refs_;  // `dim_refs`
    std::optional<CirclePick> circle_;        // `dim_circle`
    std::vector<Edge> lines_;                 // `dim_lines`
    std::optional<int> confirm_;              // `dim_confirm`
    std::optional<PendingLeader> pending_;    // `leader_pending`
    bool typed_ = false;                      // `_dim_typed`
    std::optional<Chain> chain_;              // `chain`
    bool chain_pick_ = false;                 // `chain_pick`
    std::vector<int> noted_dims_;             // dimensions selected when the tool started
    // The scale picked at the start goes with the first dimension's undo.
    std::unique_ptr<SettingsScope> scope_;
    bool leader_request_ = false;
    std::vector<std::string> said_;
};

// The typed point of the dimension tool: `_parse_xy`, a leading "@" making
// it relative to `base` when there is one (absolute otherwise); none when
// unreadable or past the largest number.
std::optional<Pt> typed_point(std::string_view text, std::optional<Pt> base);

// A leader's text as the dialog gives it: "\r\n" and "\r" become "\n",
// line breaks at both ends are removed.
std::string normalise_leader_text(std::string_view text);
// The first line of a text, at most `max` characters (code points).
std::string first_line(std::string_view text, std::size_t max = 30);

}  // namespace vm::dimtool
