// The transform commands as one state machine: move, copy, rotate, scale,
// mirror and stretch. Each works on the selection, collects a base point and
// a second point, angle, factor or axis from clicks or typed text, shows a
// live preview while it waits, and ends with exactly one undo step. Stretch
// first picks a crossing window that decides which points travel. Move,
// copy and stretch take their second point also from the distance and
// angle fields at the cursor (xd_fields.h).
//
// Why toolkit-free: the stages, typed forms, refusals and commits are the
// program's rules; the canvas only hands in points, text and keys and
// applies the answers (gui/canvas/transform.cpp), so every rule runs under
// the tests without a window.
//
// Contract:
// - Stages (`stage()`): -2 stretch waits for its first window corner, -1
//   for the second; 0 the base point (rotate: the centre; mirror: the first
//   axis point); 1 the second input. Every refusal keeps the stage.
// - A commit is one undo step (`Answer::edit`) and ends the tool. A result
//   that would leave the drawing's range is refused whole (OUT_OF_RANGE).
// - Every point handed in (`point`) resets the fields and counts in
//   `points_in()`, so the host can empty the tracking points.
// - `opts` (the keep flags) and `xd` (the fields) belong to the host and
//   outlive the tool: options typed here stay for later commands.
//
// Example: move with (1) selected, click (0,0), text "10,5"
//   -> edit MoveEntitiesCmd "Przesuń (1)", prompt "Przesunięto 1 obj. o
//      (10,00; 5,00)", done.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/spatial_index.h"
#include "core/model/transform.h"
#include "engine/tool.h"
#include "engine/xform/xd_fields.h"
#include "engine/xform/xf_text.h"

namespace vm::xform {

// The options remembered by the canvas for later commands (never saved).
struct XfOptions {
    bool keep = false;        // `xf_keep`: rotate and scale add the result as copies
    bool mirror_keep = true;  // mirror keeps the source objects
};

// A crossing window the selection remembers (`_last_cross`): the window and
// the selection it left.
struct FrozenCross {
    Box rect;
    std::set<int> selection;
};

// What the host shows of stretch besides the preview: its window (being
// dragged or chosen) and the points that will move.
struct XfMarks {
    std::optional<Box> window;
    std::vector<Pt> moving;
};

// What a key or a Tab of the fields asks of the host besides the answer.
struct FieldAnswer {
    tool::Answer answer;                 // `taken` false: the key goes on
    bool focus = false;                  // the keyboard focus to the drawing
    std::optional<std::string> forward;  // text for the command line
};

// At most this many selected objects are looked at for the moving points,
// and stretched for the preview.
inline constexpr std::size_t STRETCH_POINTS_MAX = 2000;
inline constexpr std::size_t STRETCH_GHOSTS_MAX = 400;

// `_stretch_points`: line ends, polyline vertices, circle and arc centres,
// text insertion points of the first STRETCH_POINTS_MAX ids that lie in the
// window (with the stretch's slack). For display only.
std::vector<Pt> stretch_points(const Document& doc, const std::set<int>& ids, const Box& rect);

class XfTool : public tool::Tool {
public:
    // `cross`: the crossing window the selection remembers, taken by stretch;
    // `index`: the drawing's index for the stretch window (null: a walk).
    XfTool(XfKind kind, XfOptions& opts, XdFields& xd, std::optional<FrozenCross> cross = std::nullopt,
           const SpatialIndex* index = nullptr, Calculator calc = local_calculator());

    std::string name() const override;
    tool::Answer start(const tool::Context& cx) override;
    tool::Answer click(const tool::Context& cx, Pt p, tool::Mods) override;
    tool::Answer text(const tool::Context& cx, std::string_view t) override;
    tool::Preview preview(const tool::Context& cx) const override;
    tool::CursorRule cursor_rule(const tool::Context& cx) const override;
    std::optional<Pt> base_point() const override;

    XfKind kind() const { return kind_; }
    int stage() const { return stage_; }
    std::optional<Box> window() const { return rect_; }
    int points_in() const { return points_in_; }
    XfMarks marks(const tool::Context& cx) const;

    // `_tool_point`: one point for the stage machine (picked, typed, computed).
    tool::Answer point(const tool::Context& cx, Pt p);
    // `apply_vector`: move, copy or stretch by (dx, dy) at once; ignored
    // (not taken) without a selection or while stretch picks its window.
    tool::Answer apply_vector(const tool::Context& cx, double dx, double dy);
    // `_xf_prompt`.
    std::string prompt(const tool::Context& cx) const;

    // The distance and angle fields.
    bool xd_on(const tool::Context& cx) const;
    FieldAnswer xd_tab(const tool::Context& cx, bool back = false);
    FieldAnswer xd_take_text(const tool::Context& cx, std::string_view t);
    tool::Answer xd_enter(const tool::Context& cx);
    FieldAnswer xd_key(const tool::Context& cx, const XdKeyIn& k);

private:
    tool::Answer say(std::string text) const;
    std::string prompt_with(const Document& doc, const std::set<int>& sel) const;
    tool::Answer again(const tool::Context& cx) const { return say(prompt(cx)); }
    std::optional<tool::Answer> xf_input(const tool::Context& cx, std::string_view t);
    tool::Answer vector_input(const tool::Context& cx, std::string_view t);
    tool::Answer stretch_window(const tool::Context& cx, Pt c1, Pt c2);
    tool::Answer second_point(const tool::Context& cx, Pt p);
    tool::Answer move_or_copy(const tool::Context& cx, Pt d);
    tool::Answer stretch_commit(const tool::Context& cx, Pt d);
    // `_xf_current`: the live rotation or mirror for the cursor, or none.
    std::optional<transform::Xf> current(Pt cur) const;
    // `_xf_commit`: the rotation, scaling or mirror of the selection as one
    // undo step named `what`, with `msg` shown.
    tool::Answer commit(const tool::Context& cx, const transform::Xf& xf, std::string_view what, std::string msg);
    void end();
    // The preview's second point: the fields' when they are on.
    Pt second(const tool::Context& cx) const;
    std::vector<EntityPtr> stretch_ghosts(const tool::Context& cx, Pt d) const;
    FieldAnswer field_opened(const tool::Context& cx, int idx);

    XfKind kind_;
    XfOptions& opts_;
    XdFields& xd_;
    std::optional<FrozenCross> cross_;
    const SpatialIndex* index_;
    Calculator calc_;
    int stage_ = 0;
    std::optional<Pt> base_;
    std::optional<Pt> c1_;     // `str_c1`
    std::optional<Box> rect_;  // `str_rect`
    int points_in_ = 0;
};

}  // namespace vm::xform
