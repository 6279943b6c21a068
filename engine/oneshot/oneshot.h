// The edits that run at once on the selection: explode, remove duplicates,
// merge contours, and the join command with its one question for the gap.
// The geometry is core's and engine/merge's; this is their use of the
// selection, the undo history, the messages and the dimensions bound to
// exploded objects.
//
// Contract:
// - Each function reads the selection (ids in ascending order, those that
//   exist), pushes at most one undo step through `push` and answers the
//   prompt line and the selection afterwards (none: unchanged). Nothing is
//   pushed for an empty result.
// - Explode: one step "Rozbij" (`ExplodeCmd`); a dimension bound to an
//   exploded object goes to the new part at the same place, an end before
//   a centre, a middle, a quadrant, the first found among equals
//   (`find_point_ref`), a circle to the part with that circle
//   (`find_circle_ref`); without a hit the binding goes. The new parts are
//   selected.
// - Remove duplicates: the selection, or every visible entity when nothing
//   is selected (the message then ends with " (cały rysunek)"); a dimension
//   bound to a removed copy goes to the copy that stays.
// - Join (`JoinTool`, the command "join" while it waits): the prompt names
//   the selection's gaps above 0.01 mm; a typed number ≥ 0 (decimal comma
//   allowed) becomes the canvas's gap for the rest of its life; Enter or a
//   click joins. One step "Połącz" when polylines are made.
//
// Example: a polyline of four sides with a dimension bound to two of its
// vertices -> "Rozbito: polilinia ×1 → Linia ×4", the dimension bound to
// the ends of the new lines; one undo restores both.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "engine/command.h"
#include "engine/tool.h"

namespace vm::oneshot {

inline constexpr std::string_view JOIN_NONE_MSG = "POŁĄCZ: najpierw zaznacz obiekty (okno albo Ctrl+A), potem J.";
inline constexpr std::string_view JOIN_BAD_MSG = "POŁĄCZ: podaj przerwę w mm (np. 0,5) albo Enter.";
inline constexpr std::string_view MERGE_NONE_MSG =
    "SCAL KONTURY: najpierw zaznacz obiekty (okno albo Ctrl+A), potem SCAL.";
inline constexpr std::string_view WHOLE_SUFFIX = " (cały rysunek)";

struct Outcome {
    std::string prompt;                      // empty: nothing is shown
    std::optional<std::vector<int>> select;  // the selection afterwards; none: as it is
    bool changed = false;                    // one undo step was pushed
    int count = 0;                           // explode: the number of new parts
};

// `_find_ref`: the binding to the new entities of a link that pointed at a
// circle (reference "circle", centre and radius within tol) or at a point
// (the snap references with a name within tol, best kind first).
std::optional<Binding> find_circle_ref(const std::vector<EntityPtr>& ents, const RefCircle& c, double tol = 1e-6);
std::optional<Binding> find_point_ref(const std::vector<EntityPtr>& ents, Pt p, double tol = 1e-6);

Outcome explode_selected(Document& doc, const std::set<int>& selection, const PushCommand& push);
Outcome overkill_selected(Document& doc, const std::set<int>& selection, const PushCommand& push);
Outcome merge_selected(Document& doc, const std::set<int>& selection, const PushCommand& push);

// The join's prompt: "POŁĄCZ ({n} obj.): domykaj przerwy do {tol} mm — …",
// the gaps (ascending) named after it, lengths with at most three decimals.
std::string join_prompt(std::size_t n, double tol, const std::vector<double>& gaps);

class JoinTool : public tool::Tool {
public:
    // `tol` is the canvas's `join_tol`: a typed gap stays for later joins.
    explicit JoinTool(double& tol) : tol_(tol) {}

    std::string name() const override { return "join"; }
    tool::Answer start(const tool::Context& cx) override;
    tool::Answer click(const tool::Context& cx, Pt, tool::Mods) override { return join(cx); }
    tool::Answer text(const tool::Context& cx, std::string_view t) override;

private:
    // `_join_do`.
    tool::Answer join(const tool::Context& cx);
    double& tol_;
};

}  // namespace vm::oneshot
