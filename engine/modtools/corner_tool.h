// Fillet and chamfer as modify tools (mod_tool.h): pick -> second ->
// (edit) -> pick, or with `whole` (P) every corner of a clicked polyline at
// once. The radius and the chamfer distances are typed at any stage.
//
// Chamfer numbers: blanks removed, ";", "×" and "X" read as "x", split at
// "x" (empty pieces dropped); a single piece with exactly one comma that is
// not one number is split at the comma. So "5;3", "5x3", "5×3" are (5, 3),
// "5,5" is the one distance 5.5 (5.5, 5.5), "5.5,3" is (5.5, 3).
#pragma once

#include <optional>
#include <utility>

#include "engine/modify/fillet.h"
#include "engine/modtools/mod_tool.h"

namespace vm::modtools {

inline constexpr std::string_view CHAMFER_NUMBER_MSG = "Podaj fazę, np. 5 albo dwie: 5;3.";

// The chamfer's distances typed as one text (both >= 0), or none.
std::optional<std::pair<double, double>> parse_chamfer(const std::string& t0);

class CornerTool : public ModTool {
public:
    CornerTool(modify::CornerMode mode, ModOpts& o);
    tool::Preview preview(const tool::Context& cx) const override;
    bool whole() const { return whole_; }

protected:
    std::string prompt() const override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
    tool::Answer input(const tool::Context& cx, const std::string& t0, const std::string& up) override;
    void add_options(tool::OptionState& s) const override;
    void after_error() override { drop_first(); }

private:
    tool::Answer corner_push(Edit ed) const;
    modify::CornerMode mode_;
    bool whole_ = false;  // off at every start
};

}  // namespace vm::modtools
