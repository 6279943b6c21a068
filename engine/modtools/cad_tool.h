// The typed text shared by divide, measure, centre mark, centre line and
// the tangent circle (`_mod_input_cad`), in this order: the tool's own
// option words; an empty Enter (the tool's `enter`, else the end of the
// command); a number (the tangent circle takes a first D or Ø as a
// diameter and drops a first R); a text that is no number but a command's
// alias starts that command; no number, a negative one or zero (zero only
// where `zero_ok`) gives "Podaj liczbę, np. {example}."; else the tool's
// `number`.
//
// Example (tangent circle): "D20" -> number(10); "R0" -> "Podaj liczbę, np.
// 10 (D20 — średnica)."; "L" -> the line command starts.
#pragma once

#include <optional>
#include <string_view>

#include "engine/modtools/mod_tool.h"

namespace vm::modtools {

class CadTool : public ModTool {
public:
    using ModTool::ModTool;

protected:
    tool::Answer input(const tool::Context& cx, const std::string& t0, const std::string& up) final;
    virtual std::optional<tool::Answer> option(const std::string&) { return std::nullopt; }
    virtual std::optional<tool::Answer> enter(const tool::Context&) { return std::nullopt; }
    virtual bool takes_diameter() const { return false; }
    virtual bool zero_ok() const { return false; }
    // The number asked for is a count (its own range), not a length.
    virtual bool counts() const { return false; }
    virtual std::string_view example() const = 0;
    // A number that passed the checks above (a diameter already halved).
    virtual tool::Answer number(const tool::Context& cx, double v) = 0;
};

}  // namespace vm::modtools
