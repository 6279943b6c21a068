// The array command (Szyk) as a modify tool (mod_tool.h): copies of the
// selection in a rectangular grid or around a centre, or rings of equal
// holes on a pitch circle without any selection. Its values live in the
// canvas's remembered options (`mod_opts`) and are changed by the options
// bar's fields (`param`, `toggle_option`), typed in the command line the
// older way (columns × rows then spacing; centre, count, angle), or shown
// with two points; the preview follows every change.
//
// Unlike the other modify tools it keeps the selection made before the
// command: that selection is the array's. Without one, rect and polar mode
// wait at stage "select", where the canvas selects as at idle (`selecting`)
// and Enter or the right button moves on (`select_done`).
//
// Counts typed in the command line are checked against the limit of
// ARRAY_MAX elements before they become whole numbers, so 1e12 is refused
// with the count message instead of overflowing.
//
// Example: a square selected, run -> stage "count"; "4x2" -> 4 columns, 2
// rows, stage "rect_base"; "50" -> one EditCmd "Szyk" with 7 copies 50 mm
// apart, later "Szyk 4 × 2: dodano 7 kopii  ·  dalej albo Esc", the tool ends.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/keys.h"
#include "engine/modtools/mod_tool.h"

namespace vm::modtools {

// The array's stages (the command state's `stage`).
enum class ArrStage { Select, Count, RectBase, RectVec, PCenter, Pn, Pang, Holes };
inline constexpr std::array<KeyRow<ArrStage>, 8> ARR_STAGES{{
    {ArrStage::Select, "select"},
    {ArrStage::Count, "count"},
    {ArrStage::RectBase, "rect_base"},
    {ArrStage::RectVec, "rect_vec"},
    {ArrStage::PCenter, "pcenter"},
    {ArrStage::Pn, "pn"},
    {ArrStage::Pang, "pang"},
    {ArrStage::Holes, "holes"},
}};
constexpr const auto& key_table(ArrStage) { return ARR_STAGES; }

inline constexpr std::string_view ARR_FIX = "  ·  popraw wartość w polu albo Esc";
inline constexpr std::string_view ARR_NOTHING_MSG =
    "Nic nie jest zaznaczone. Kliknij obiekt (Shift — kolejne) albo zaznacz oknem, potem Enter  ·  Otwory na okręgu — "
    "bez zaznaczania  ·  Esc — koniec";
// Preview copies are drawn only up to this many elements.
inline constexpr int ARR_PREVIEW_MAX = 400;
// The most elements a field or a typed count takes (the limit of an array).
inline constexpr int ARR_COUNT_MAX = 5000;

// `mod_toggle` on the remembered options: the keys arr_gap, arr_fit,
// polar_between, polar_rot and polar_cw; `on` none flips the option.
// polar_between converts the stored angle so the layout stays. Answers
// whether the option changed (an unknown key, or the state it already
// holds, changes nothing).
bool toggle_option(ModOpts& o, std::string_view key, std::optional<bool> on = std::nullopt);

// `_arr_num`: a field's text as a number: trimmed, leading "=" dropped, a
// decimal comma or point, else a calculator expression; none when
// unreadable.
std::optional<double> arr_num(std::string_view text);

class ArrayTool : public ModTool {
public:
    explicit ArrayTool(ModOpts& o) : ModTool("array", o) {}

    tool::Answer start(const tool::Context& cx) override;
    tool::Answer click(const tool::Context& cx, Pt p, tool::Mods) override;
    tool::CursorRule cursor_rule(const tool::Context& cx) const override;
    std::optional<Pt> base_point() const override { return base_; }
    tool::Preview preview(const tool::Context& cx) const override;
    std::string stage_name() const override { return std::string(to_key(st_)); }

    ArrStage arr_stage() const { return st_; }
    ArrayMode mode() const { return mode_; }
    std::optional<Pt> center() const { return center_; }
    std::optional<double> pcd() const { return pcd_; }

    // The selection stage: clicks select as at idle.
    bool selecting() const { return st_ == ArrStage::Select; }
    // `_arr_select_done`: Enter with an empty text or the right button.
    tool::Answer select_done(const tool::Context& cx);
    // The prompt again after the selection changed at stage "select".
    tool::Answer selection_changed(const tool::Context& cx);
    // `_arr_set_mode`.
    tool::Answer set_mode(const tool::Context& cx, ArrayMode m, bool quiet = false);
    // `mod_param`: taken false when refused (nothing changed, nothing shown).
    tool::Answer param(const tool::Context& cx, std::string_view key, std::string_view text);
    // `mod_execute`: the commit.
    tool::Answer execute(const tool::Context& cx);
    // `_arr_set_vector`: a centre-to-centre spacing in drawing coordinates
    // into the field values (by angle, gap and fit, 4 decimals).
    void set_vector(const tool::Context& cx, double vx, double vy);
    // Whether a digit, "-", "," or "." typed on the drawing goes to the
    // options bar at this stage (`_arr_typing`, less the connection check).
    bool hands_keys() const;
    // `_arr_summary`, `_arr_ready`, and the bar's array keys
    // (`mod_state` while the array runs).
    std::string summary(const tool::Context& cx) const;
    bool ready(const tool::Context& cx) const;
    tool::OptionState state(const tool::Context& cx) const;

protected:
    std::string prompt() const override;
    tool::Answer picked(const tool::Context&, int, Pt) override { return {}; }
    tool::Answer input(const tool::Context& cx, const std::string& t0, const std::string& up) override;
    void add_options(tool::OptionState& s) const override;

private:
    std::vector<int> ids(const tool::Context& cx) const;
    void seen(const tool::Context& cx) const;
    bool ready_now() const;  // by what `seen` left
    Pt pick_center(const tool::Context& cx, Pt raw, Pt snapped) const;
    tool::Answer arr_click(const tool::Context& cx, Pt raw, Pt snapped);
    tool::Answer holes_at(const tool::Context& cx, Pt c) const;
    tool::Answer rect_input(const tool::Context& cx, const std::string& t0, const std::string& up);
    tool::Answer polar_input(const tool::Context& cx, const std::string& t0);
    std::string summary_of(Pt size) const;
    Pt size(const tool::Context& cx) const;

    ArrayMode mode_ = ArrayMode::Rect;
    ArrStage st_ = ArrStage::Count;
    std::optional<Pt> base_;
    std::optional<Pt> center_;
    std::optional<double> pcd_;
    // What the prompt reads of the last context (the selection's count and size).
    mutable std::size_t sel_n_ = 0;
    mutable Pt sel_size_{0.0, 0.0};
    mutable std::optional<Pt> sel_mid_;
};

}  // namespace vm::modtools
