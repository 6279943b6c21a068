// The underlay tools as one engine tool (engine/tool.h): calibration (two
// points on the image and their true length scale it) and move (a base
// point and a new position). Each ends after one change, one undo step
// (`UnderlaysCmd`, "Kalibruj podkład" or "Przesuń podkład").
//
// Contract:
// - `name` is "ul"; no object snap, nothing highlighted; clicks come at the
//   tool cursor point. A start without a visible underlay is refused
//   (`NO_UNDERLAY_MSG`, done); a start clears the selection.
// - The first point chooses the target (`underlay_at`: the last visible
//   underlay containing it, else the only visible one, else every visible
//   one). Calibration refuses a second point within 1e-9 of the first and
//   ignores clicks after two points; then it reads the true length (a
//   number above 0, decimal comma allowed; the canvas has expanded "="
//   expressions already). Any other typed text is a point (x,y or x;y).
// - A result that would put an image's size or position beyond 1e100 mm or
//   the finite range (a length of 1e300 against a measured 0.001 mm) is
//   refused with the length or point message; nothing is pushed and the
//   tool waits.
// - After a calibration `fit_view` is true: the canvas fits the view to the
//   drawing and the underlays.
// - Preview once a point is picked: a rubber line from it to the cursor
//   labelled "L={distance}" (calibration) or "Δ {dx}; {dy}" (move), two
//   decimals and a decimal point; with both calibration points the line
//   joins them and keeps their distance.
//
// Example: one image 200 mm wide at (0, 0); cal, click (10, 10), click
// (110, 10) -> "KALIBRUJ PODKŁAD: zmierzono 100.000 mm — wpisz prawdziwą
// długość w mm i Enter  ·  Esc — anuluj"; text "250" -> the image 500 mm
// wide at (-15, -15), "Podkład przeskalowany ×2,5 — odcinek ma teraz 250 mm.
// Rysuj po nim (L, PL, O…).", done.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/model/keys.h"
#include "engine/tool.h"

namespace vm::ultools {

enum class UlMode { Cal, Move };
inline constexpr std::array<KeyRow<UlMode>, 2> UL_MODES{{
    {UlMode::Cal, "cal"},
    {UlMode::Move, "move"},
}};
constexpr const auto& key_table(UlMode) { return UL_MODES; }

inline constexpr std::string_view NO_UNDERLAY_MSG =
    "Brak obrazu podkładowego — najpierw OBRAZ (Rysuj → Obraz podkładowy…).";
inline constexpr std::string_view SAME_POINT_MSG = "To ten sam punkt — wskaż koniec wymiaru gdzie indziej.";
inline constexpr std::string_view LENGTH_MSG = "Podaj prawdziwą długość w mm, np. 250 albo 12,5.";
inline constexpr std::string_view POINT_MSG = "Wskaż punkt myszą albo wpisz x,y.";

// `_underlay_at`: the index of the last visible underlay whose rotated
// rectangle contains p; when none does and exactly one is visible, that
// one; else none.
std::optional<std::size_t> underlay_at(const Document& doc, Pt p);
// `_ul_targets`: the target when there is one, else every visible underlay.
std::vector<std::size_t> ul_targets(const Document& doc, std::optional<std::size_t> target);

class UnderlayTool : public tool::Tool {
public:
    explicit UnderlayTool(UlMode mode) : mode_(mode) {}

    UlMode mode() const { return mode_; }
    const std::vector<Pt>& points() const { return pts_; }
    std::optional<std::size_t> target() const { return target_; }
    // `_ul_prompt`: the stage's prompt.
    std::string prompt() const;
    // A calibration was applied: the view is to be fitted.
    bool fit_view() const { return fit_; }

    std::string name() const override { return "ul"; }
    tool::Answer start(const tool::Context& cx) override;
    tool::Answer click(const tool::Context& cx, Pt p, tool::Mods) override;
    tool::Answer text(const tool::Context& cx, std::string_view t) override;
    tool::Preview preview(const tool::Context& cx) const override;

private:
    tool::Answer picked(const tool::Context& cx, Pt p);
    tool::Answer apply_cal(const tool::Context& cx, double length);
    tool::Answer apply_move(const tool::Context& cx, Pt a, Pt b);

    UlMode mode_;
    std::vector<Pt> pts_;
    std::optional<std::size_t> target_;
    bool fit_ = false;
};

}  // namespace vm::ultools
