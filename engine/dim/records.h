// The dimension tool's kinds, the fields that outlive one run of the tool,
// and its texts (prompts by kind and stage, option keys, messages).
//
// Why the remembered fields are a record of their own: the kind, the
// direction chosen on the options bar, the leader's end mark and its last
// text are kept by the canvas between runs of the tool (and the main window
// reads and sets them); the tool works on that record while it runs.
//
//   prompt_row(ToolKind::Linear, 1)  -> "WYMIAR: wskaż 2. punkt"
//   prompt_row(ToolKind::Radius, 5)  -> "PROMIEŃ: wskaż położenie tekstu" (the last row)
//   leader_mark_key("kropka")        -> LeaderMark::Dot
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/dimstyle.h"
#include "core/model/keys.h"

namespace vm::dimtool {

// The kinds the tool runs (the text after "dim:" in a command id).
enum class ToolKind { Linear, Aligned, Diameter, Radius, Angular, Leader, Continue, Baseline };

inline constexpr std::array<KeyRow<ToolKind>, 8> TOOL_KINDS{{
    {ToolKind::Linear, "linear"},
    {ToolKind::Aligned, "aligned"},
    {ToolKind::Diameter, "diameter"},
    {ToolKind::Radius, "radius"},
    {ToolKind::Angular, "angular"},
    {ToolKind::Leader, "leader"},
    {ToolKind::Continue, "continue"},
    {ToolKind::Baseline, "baseline"},
}};
constexpr const auto& key_table(ToolKind) { return TOOL_KINDS; }

// `CHAIN_KINDS`: chain and baseline dimensions.
inline constexpr std::array<ToolKind, 2> CHAIN_KINDS{ToolKind::Continue, ToolKind::Baseline};
constexpr bool is_chain(ToolKind k) { return k == ToolKind::Continue || k == ToolKind::Baseline; }

// The fields that survive the end of the tool.
struct Memory {
    ToolKind kind = ToolKind::Linear;            // `dim_kind`
    std::optional<double> dir_pref;              // `dim_dir_pref`: none automatic, 0 horizontal, 90 vertical
    std::optional<double> force_angle;           // `dim_force_angle`: the direction of the dimension being built
    bool drive = true;                           // `dim_drive`: a typed value drives the geometry
    LeaderMark leader_mark = LeaderMark::Arrow;  // `leader_mark`
    std::string leader_text;                     // `leader_text`: offered again in the text dialog
};

inline constexpr std::string_view ESC_END = "  [Esc — koniec]";

// `DIM_PROMPTS`: a kind's row for a stage; a stage past the kind's rows
// gives its last row.
std::string_view prompt_row(ToolKind kind, int stage);
// The last stage of a kind (its number of rows less one).
int last_row(ToolKind kind);
// `CHAIN_PICK_PROMPT` of a chain kind.
std::string_view chain_pick_prompt(ToolKind kind);

// `LEADER_MARK_KEYS`: the end mark of a typed key (upper case), or none.
std::optional<LeaderMark> leader_mark_key(std::string_view upper);

// The message of `set_dim_direction`, or none for a value that is no direction.
std::optional<std::string_view> direction_message(std::optional<double> angle);

// Messages.
inline constexpr std::string_view MSG_SAME_POINTS = "Punkty pokrywają się — wskaż inny 2. punkt.";
inline constexpr std::string_view MSG_NO_CIRCLE = "Nie trafiono w okrąg ani łuk — kliknij dokładnie na linię.";
inline constexpr std::string_view MSG_NO_EDGE = "Nie trafiono w prostą krawędź — kliknij linię.";
inline constexpr std::string_view MSG_PARALLEL = "Linie są równoległe — wybierz inną 2. linię.";
inline constexpr std::string_view MSG_SHELF_ON_TIP = "Półka w tym samym miejscu co grot — wskaż inne położenie.";
inline constexpr std::string_view MSG_NO_LEADER_TEXT =
    "Bez tekstu — odnośnik nie powstał. Wskaż półkę jeszcze raz albo Esc.";
inline constexpr std::string_view MSG_POINT = "Podaj punkt jako x,y (lub @dx,dy względem poprzedniego).";
inline constexpr std::string_view MSG_LEADER_POINT =
    "Podaj punkt jako x;y (lub @dx;dy od grotu) · S / K / B — zakończenie.  ";
inline constexpr std::string_view MSG_OFFSET = "Podaj odsunięcie linii wymiarowej w mm (np. 15).";
inline constexpr std::string_view MSG_MOUSE = "Tu wskaż myszą.";
inline constexpr std::string_view MSG_HORIZONTAL = "Wymiar poziomy — wskaż położenie lub wpisz odsunięcie.";
inline constexpr std::string_view MSG_VERTICAL = "Wymiar pionowy — wskaż położenie lub wpisz odsunięcie.";
inline constexpr std::string_view CONFIRM_TAIL =
    "   —   klik / Enter = akceptuj, wpisz wartość i Enter = geometria dopasuje się (=20 — tylko tekst)";

// Chain and baseline messages.
inline constexpr std::string_view MSG_CHAIN_ZERO =
    "Ten punkt daje wymiar 0 — wskaż punkt dalej w kierunku wymiaru.  [Esc — koniec]";
inline constexpr std::string_view MSG_CHAIN_NOT_DIM =
    "To nie jest wymiar liniowy — LPM na wymiar (linię wymiarową albo tekst)  ·  N — start od punktu  [Esc — koniec]";
inline constexpr std::string_view MSG_CHAIN_PICK_TEXT =
    "LPM na wymiar liniowy, od którego zacząć  ·  N — start od punktu  [Esc — koniec]";
inline constexpr std::string_view MSG_CHAIN_POINT =
    "Podaj punkt jako x;y (@dx;dy — od poprzedniego punktu) albo wskaż myszą.  N — nowy start  ·  W — od innego "
    "wymiaru";

// The undo texts of added dimensions.
inline constexpr std::string_view UNDO_DIM = "Wymiar";
inline constexpr std::string_view UNDO_LEADER = "Odnośnik";
// The undo text of a chain kind's dimensions.
std::string_view chain_undo_text(ToolKind kind);

}  // namespace vm::dimtool
