// The drawing's context menu (context_menu.cpp): what the main window offers
// on a right click, built from the window's own actions for the selection
// under it, and its tolerance submenu for dimensions.
//
//   TOL_PRESETS[3].label == "±0,2"; an empty label stands for a separator.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "core/model/dimstyle.h"

namespace vm {

class Document;

// One entry of the tolerance submenu: its kind and deviations; nothing keeps
// a dimension's own value.
struct TolPreset {
    std::string_view label;  // empty: a separator
    TolKind kind = TolKind::None;
    std::optional<double> upper;
    std::optional<double> lower;
};

inline constexpr std::array<TolPreset, 13> TOL_PRESETS{{
    {"Brak tolerancji", TolKind::None, std::nullopt, std::nullopt},
    {},
    {"±0,1", TolKind::Sym, 0.1, 0.0},
    {"±0,2", TolKind::Sym, 0.2, 0.0},
    {"±0,5", TolKind::Sym, 0.5, 0.0},
    {},
    {"+0,1 / 0", TolKind::Dev, 0.1, 0.0},
    {"0 / -0,1", TolKind::Dev, 0.0, -0.1},
    {"+0,2 / -0,1", TolKind::Dev, 0.2, -0.1},
    {},
    {"Wymiary graniczne (±0,1)", TolKind::Limits, 0.1, -0.1},
    {"Wymiar pomocniczy — w nawiasie (50)", TolKind::Ref, std::nullopt, std::nullopt},
    {"Wymiar teoretyczny — w ramce", TolKind::Basic, std::nullopt, std::nullopt},
}};

inline constexpr std::string_view TOL_MENU = "Tolerancja wymiaru";
inline constexpr std::string_view TOL_OTHER = "Inne wartości… (Właściwości)";
inline constexpr std::string_view TOL_OTHER_TIP =
    "Wybierz rodzaj tolerancji w panelu Właściwości i wpisz górną i dolną odchyłkę.";

// The header of a selection that is no recognised part:
// "Zaznaczono: 2  ·  10 × 2,5" (the box of the ids that exist).
QString selection_header(const Document& doc, const std::set<int>& ids);

}  // namespace vm
