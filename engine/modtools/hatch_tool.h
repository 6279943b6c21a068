// The hatch command as a modify tool (mod_tool.h): every click fills the
// smallest closed area around the world point under the cursor (no pick, no
// snap, no hover); started on a selection of contours it fills their
// region at once and ends (on a refusal it says why and waits for clicks).
// The pattern, scale and angle are typed at any time and kept in the
// options for the next hatch.
//
// New hatches go on the current layer, or on "KRESKOWANIE" (made with
// colour 8 outside the undo step when missing) when that is layer "0";
// their colour is by layer when the colour for new objects is 7.
//
// Example: "S0" -> SOLID; "K-30" -> angle 330; "S-1" -> "Skala musi być
// większa od zera, np. S2 albo S0,5 (SA — automatyczna)."; "S1e999" (a
// number, past the range) -> SCALE_RANGE_MSG, never an unknown pattern;
// "ANSI33" -> that library pattern, though the offered list lacks it.
#pragma once

#include <optional>

#include "core/modify/entity_segs.h"
#include "engine/modtools/mod_tool.h"

namespace vm::modtools {

inline constexpr std::string_view HATCH_ERROR = "  ·  Esc — koniec";
inline constexpr std::string_view SCALE_MSG = "Skala musi być większa od zera, np. S2 albo S0,5 (SA — automatyczna).";
// A scale or angle that is a number beyond the drawing's range (the lines
// of such a pattern would lie beyond it); the range in the message is
// MAX_DRAWING_MM, with no-break spaces between the thousands.
inline constexpr std::string_view SCALE_RANGE_MSG =
    "Skala poza zakresem: od 0 (bez zera) do 1\u00A0000\u00A0000\u00A0000, np. S2 albo S0,5 (SA — automatyczna).";
inline constexpr std::string_view ANGLE_RANGE_MSG =
    "Kąt poza zakresem: od -1\u00A0000\u00A0000\u00A0000 do 1\u00A0000\u00A0000\u00A0000 stopni, np. K45.";

class HatchTool : public ModTool {
public:
    explicit HatchTool(ModOpts& o) : ModTool("hatch", o) {}

protected:
    std::string prompt() const override;
    tool::Answer begin(const tool::Context& cx, const std::vector<int>& pre) override;
    std::optional<tool::Answer> any_click(const tool::Context& cx, Pt raw, Pt snapped) override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
    tool::Answer input(const tool::Context& cx, const std::string& t0, const std::string& up) override;
    bool hovers() const override { return false; }
    std::string_view error_suffix() const override { return HATCH_ERROR; }
    void add_options(tool::OptionState& s) const override;

private:
    // `_hatch_attrs`: the layer, colour and linetype of a new hatch.
    static modify::Attrs attrs(const tool::Context& cx);
    // `_hatch_push` of a made hatch edit.
    tool::Answer hatch_push(const tool::Context& cx, Edit ed) const;
};

}  // namespace vm::modtools
