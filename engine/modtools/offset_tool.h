// Offset as a modify tool (mod_tool.h): pick -> side -> (edit) -> pick.
// The distance is typed at any stage ("R" letters dropped, > 0) and kept in
// the options; a distance typed while the side is asked previews at once.
//
// Example: "R2,5" -> opts.offset 2.5, "ODSUŃ o 2,5 mm: kliknij obiekt  ·
// liczba — inna odległość  [Esc — koniec]"; "0" -> "Podaj liczbę w mm, np. 5."
#pragma once

#include <cstdint>
#include <optional>

#include "engine/modtools/mod_tool.h"

namespace vm::modtools {

inline constexpr std::string_view MM_NUMBER_MSG = "Podaj liczbę w mm, np. 5.";

// A typed length with every letter R (r) removed ("R5" is 5), or none.
std::optional<double> r_number(const std::string& t0);
// Whether such a length lies beyond the drawing's range (BEYOND_RANGE).
bool r_beyond_range(const std::string& t0);

class OffsetTool : public ModTool {
public:
    explicit OffsetTool(ModOpts& o) : ModTool("offset", o) {}
    tool::Preview preview(const tool::Context& cx) const override;

protected:
    std::string prompt() const override;
    std::optional<tool::Answer> any_click(const tool::Context& cx, Pt raw, Pt snapped) override;
    tool::Answer picked(const tool::Context& cx, int hit, Pt raw) override;
    tool::Answer input(const tool::Context& cx, const std::string& t0, const std::string& up) override;
    bool hovers() const override { return stage_ != Stage::Side; }
    void add_options(tool::OptionState& s) const override { s["mod_val"] = fmt3(opts_.offset); }

private:
    int eid_ = -1;
    // The side preview of the last cursor, distance and drawing.
    struct Ghost {
        int id = -1;
        Pt at;
        double d = 0;
        std::uint64_t gen = 0;
        EntityPtr ent;
    };
    mutable std::optional<Ghost> ghost_;
};

}  // namespace vm::modtools
