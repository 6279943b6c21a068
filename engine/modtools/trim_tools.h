// Trim (with its fence) and extend as modify tools (mod_tool.h).
//
// Trim acts on the release of the left button: a release within 6 px
// (horizontal plus vertical distance on the screen) of the press is a click
// at the press (the piece around it goes); a longer drag is a fence from the
// press's world point to where it ended, which trims every piece the fence
// crosses in one undo macro "Utnij płotem". The hover preview runs the trim
// at the cursor and keeps its result while the object, the cursor (to 4
// decimals) and the drawing stay the same, so a repaint at rest computes
// nothing.
//
// Example: three separate lines crossed by one drag -> three steps "Utnij"
// inside one macro "Utnij płotem", "UTNIJ PŁOTEM: ucięto fragmentów: 3  ·
// dalej albo Esc".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/modtools/mod_tool.h"

namespace vm::modtools {

inline constexpr double FENCE_PX = 6.0;  // a drag longer than this (Manhattan) is a fence

class TrimTool : public ModTool {
public:
    explicit TrimTool(ModOpts& o) : ModTool("trim", o) {}
    tool::Answer press(const tool::Context& cx, Pt p, tool::Mods) override;
    tool::Answer release(const tool::Context& cx, Pt p, tool::Mods) override;
    tool::Answer move(const tool::Context& cx, Pt p) override;
    tool::Preview preview(const tool::Context& cx) const override;

    // `_trim_fence(a, b)`: everything the segment a -> b crosses, trimmed at
    // each crossing that a single object passes, on the drawing as the
    // trims before left it; one macro, the count in the message.
    tool::Answer fence(const tool::Context& cx, Pt a, Pt b);
    // The trims the hover preview has computed (a repaint at rest adds none).
    std::size_t preview_runs() const { return runs_; }
    // Where a fence drag ends now, while one is dragged.
    std::optional<Pt> fence_end() const { return fence_end_; }

protected:
    std::string prompt() const override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
    tool::Answer input(const tool::Context& cx, const std::string& t0, const std::string& up) override;

private:
    struct Press {
        Pt raw, snapped;
    };
    // The trim at the cursor: the edit, or refused (nothing would go).
    struct Result {
        int id = -1;
        double x = 0, y = 0;
        std::uint64_t gen = 0;
        std::optional<Edit> edit;
        bool refused = false;
    };
    std::optional<Press> press_;
    std::optional<Pt> fence_end_;
    mutable std::optional<Result> cache_;
    mutable std::size_t runs_ = 0;
};

class ExtendTool : public ModTool {
public:
    explicit ExtendTool(ModOpts& o) : ModTool("extend", o) {}

protected:
    std::string prompt() const override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
    tool::Answer input(const tool::Context& cx, const std::string& t0, const std::string& up) override;
};

}  // namespace vm::modtools
