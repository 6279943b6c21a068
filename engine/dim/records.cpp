/*
 * Looks up what the dimension tool says and which typed keys it accepts. A kind selects its rows
 * in one static table and a stage then selects a row, with both lookups falling back to an
 * existing row instead of failing. The two optional lookups, for leader marks and direction
 * messages, answer no value when nothing matches, so the caller decides what to do next. The
 * returned views point at string literals and stay valid for the whole run.
 */
#include "engine/dim/records.h"

#include <algorithm>
#include <vector>

namespace vm::dimtool {

namespace {

struct Rows {
    ToolKind kind;
    std::vector<std::string_view> rows;
};

// Built on the first call and then kept, so the references that rows_of hands out never dangle.
const std::vector<Rows>& prompts() {
    static const std::vector<Rows> table{
        {ToolKind::Linear,
         {"WYMIAR: wskaż 1. punkt lub kliknij krawędź", "WYMIAR: wskaż 2. punkt",
          "WYMIAR: wskaż położenie, wpisz odsunięcie [mm]  (H — poziomy, V — pionowy)"}},
        {ToolKind::Aligned,
         {"WYMIAR WYRÓWNANY: wskaż 1. punkt lub kliknij krawędź", "WYMIAR WYRÓWNANY: wskaż 2. punkt",
          "WYMIAR WYRÓWNANY: wskaż położenie lub wpisz odsunięcie [mm]"}},
        {ToolKind::Diameter, {"ŚREDNICA: kliknij okrąg lub łuk", "ŚREDNICA: wskaż położenie tekstu"}},
        {ToolKind::Radius, {"PROMIEŃ: kliknij łuk lub okrąg", "PROMIEŃ: wskaż położenie tekstu"}},
        {ToolKind::Angular,
         {"WYMIAR KĄTOWY: kliknij 1. linię", "WYMIAR KĄTOWY: kliknij 2. linię", "WYMIAR KĄTOWY: wskaż położenie łuku"}},
        {ToolKind::Leader,
         {"ODNOŚNIK: wskaż punkt na obiekcie (grot)  ·  S — strzałka, K — kropka, B — bez zakończenia",
          "ODNOŚNIK: wskaż położenie półki z tekstem (lewo / prawo od grotu)"}},
        {ToolKind::Continue,
         {"WYMIAR ŁAŃCUCHOWY: wskaż punkt startowy lub kliknij krawędź  ·  W — od istniejącego wymiaru",
          "WYMIAR ŁAŃCUCHOWY: wskaż 2. punkt",
          "WYMIAR ŁAŃCUCHOWY: wskaż położenie linii wymiarowej, wpisz odsunięcie [mm]  (H — poziomy, V — pionowy)",
          "WYMIAR ŁAŃCUCHOWY: wskaż następny punkt  ·  N — nowy start  ·  W — od innego wymiaru  ·  Enter / Esc — "
          "koniec"}},
        {ToolKind::Baseline,
         {"WYMIAR OD BAZY: wskaż punkt bazowy lub kliknij krawędź  ·  W — od istniejącego wymiaru",
          "WYMIAR OD BAZY: wskaż 2. punkt",
          "WYMIAR OD BAZY: wskaż położenie pierwszej linii wymiarowej, wpisz odsunięcie [mm]  (H — poziomy, V — "
          "pionowy)",
          "WYMIAR OD BAZY: wskaż następny punkt  ·  N — nowa baza  ·  W — od innego wymiaru  ·  Enter / Esc — "
          "koniec"}},
    };
    return table;
}

const std::vector<std::string_view>& rows_of(ToolKind kind) {
    for (const Rows& r : prompts())
        if (r.kind == kind) return r.rows;
    // A kind without an entry gets the rows of the first entry, Linear, so the order of the table
    // matters here.
    return prompts().front().rows;
}

struct MarkKey {
    std::string_view typed;
    LeaderMark mark;
};
// The comparison is byte for byte, so the typed text must already be in upper case, including the
// Ł of STRZAŁKA, which takes two bytes in UTF-8.
constexpr std::array<MarkKey, 6> LEADER_MARK_KEYS{{
    {"S", LeaderMark::Arrow},
    {"STRZAŁKA", LeaderMark::Arrow},
    {"K", LeaderMark::Dot},
    {"KROPKA", LeaderMark::Dot},
    {"B", LeaderMark::None},
    {"BEZ", LeaderMark::None},
}};

}  // namespace

std::string_view prompt_row(ToolKind kind, int stage) {
    const auto& rows = rows_of(kind);
    // Radius has two rows, so stage 5 is clamped to 1 and a negative stage to 0. This needs at
    // least one row per kind, since an empty list would give clamp an upper bound of -1.
    return rows[static_cast<std::size_t>(std::clamp(stage, 0, static_cast<int>(rows.size()) - 1))];
}

int last_row(ToolKind kind) { return static_cast<int>(rows_of(kind).size()) - 1; }

std::string_view chain_pick_prompt(ToolKind kind) {
    return kind == ToolKind::Baseline
               ? "WYMIAR OD BAZY: LPM na wymiar liniowy — linia pomocnicza bliżej kursora będzie bazą  ·  N — baza od "
                 "punktu"
               : "WYMIAR ŁAŃCUCHOWY: LPM na wymiar liniowy — linia pomocnicza bliżej kursora będzie startem  ·  N — "
                 "start od punktu";
}

std::optional<LeaderMark> leader_mark_key(std::string_view upper) {
    for (const MarkKey& k : LEADER_MARK_KEYS)
        if (k.typed == upper) return k.mark;
    return std::nullopt;
}

// Here no angle means the automatic direction and has its own message, while an angle such as 45
// gives no message. The comparisons are exact, so 89.999 does not count as vertical.
std::optional<std::string_view> direction_message(std::optional<double> angle) {
    if (!angle) return "Kierunek wymiaru: automatyczny";
    if (*angle == 0.0) return "Kierunek wymiaru: zawsze poziomy";
    if (*angle == 90.0) return "Kierunek wymiaru: zawsze pionowy";
    return std::nullopt;
}

std::string_view chain_undo_text(ToolKind kind) {
    return kind == ToolKind::Baseline ? "Wymiar od bazy" : "Wymiar łańcuchowy";
}

}  // namespace vm::dimtool
