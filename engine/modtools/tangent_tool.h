// The tangent line as a modify tool (mod_tool.h): the first click chooses
// a start point (a snap of a point kind, the foot on a clicked line, or the
// cursor) or a circle or arc; the second the circle to touch from the
// point, or from the first circle a point, a line (the tangent
// perpendicular or, with `tan_par`, parallel to it) or a second circle (the
// common tangent nearest both clicks or, with `tan_trim`, the closed belt
// replacing both circles). Object snap works at every stage; while the
// start point is chosen it is the base of ortho.
//
// What a click means (`_tan_classify`): the snap hit, the edge under the
// cursor and its piece nearest the raw point; a circle piece wins over the
// snap in "from_pt" and over a midpoint or quadrant snap on the same
// object; else a snap of TAN_POINT_SNAPS is a point; else the piece
// (circle or line, picked at the raw point); else any other snap is a
// point; else nothing.
//
// Example: an end-point snap at (30,0), then a click on the upper half of a
// circle of radius 10 around the origin -> the line (30,0) to the upper
// tangent point, one step "Styczna".
#pragma once

#include <array>
#include <optional>

#include "engine/modtools/mod_tool.h"
#include "engine/tangent/tangent.h"

namespace vm::modtools {

// The snap kinds that make a click a point rather than a curve.
inline constexpr std::array<std::string_view, 10> TAN_POINT_SNAPS{"end", "mid", "cen",   "int",    "node",
                                                                  "ins", "per", "polar", "polint", "track"};
inline constexpr std::string_view TAN_ERROR = "  ·  Kliknij jeszcze raz · Enter — zacznij od nowa · Esc — koniec";
inline constexpr std::string_view TAN_CIRCLE_MSG =
    "Kliknij na linię okręgu albo łuku — po tej stronie, po której ma go dotknąć linia.";
inline constexpr std::string_view TAN_SECOND_MSG = "Kliknij drugi okrąg, linię albo punkt.";

// What a tangent click means.
struct TanWhat {
    enum class Kind { None, Point, Circle, Line };
    Kind kind = Kind::None;
    Pt p;  // the point, or where the curve was clicked
    std::optional<tangent::Curve> curve;
};

// `_tan_classify`: obj the edge under the cursor, from_pt whether the
// start point is chosen.
TanWhat tan_classify(const Document& doc, Pt raw, Pt snapped, const std::optional<snap::SnapHit>& hit,
                     std::optional<int> obj, bool from_pt);
// `_proj_seg`: p projected onto a -> b and clamped to its ends; a segment
// shorter than 1e-9 gives a.
Pt proj_seg(Pt p, Pt a, Pt b);

class TangentTool : public ModTool {
public:
    explicit TangentTool(ModOpts& o) : ModTool("tangent", o) {}
    std::optional<Pt> base_point() const override;
    tool::Preview preview(const tool::Context& cx) const override;

protected:
    std::string prompt() const override;
    std::optional<tool::Answer> any_click(const tool::Context& cx, Pt raw, Pt snapped) override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
    tool::Answer input(const tool::Context& cx, const std::string& t0, const std::string& up) override;
    bool snaps() const override { return true; }
    std::string_view error_suffix() const override { return TAN_ERROR; }

private:
    // `_tan_first`, `_tan_edit` and the commit of its edit.
    tool::Answer first(const TanWhat& w, Pt snapped);
    Edit edit(const tool::Context& cx, const TanWhat& w) const;
    tool::Answer commit(Edit ed);
    tool::Answer restart();

    std::optional<Pt> p_;               // "from_pt": the start point
    std::optional<tangent::Curve> cv_;  // "from_circ": the first circle and where it was clicked
    Pt q1_;
};

}  // namespace vm::modtools
