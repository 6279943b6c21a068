// The prompts of the move command the transform tests expect: its two
// stages and its two fields at the cursor, as the user reads them.
#pragma once

namespace vm::test::move_prompts {

inline constexpr const char* MOVE_0 = "PRZESUŃ: wskaż punkt bazowy lub wpisz x,y  [Esc — anuluj]";
inline constexpr const char* MOVE_1 =
    "Odjedź w kierunku i wpisz odległość (Tab — pole kąta) · klik — drugi punkt · dx,dy w pasku poleceń  [Esc — "
    "anuluj]";
inline constexpr const char* DIST_PROMPT =
    "PRZESUŃ: wpisz odległość (kierunek = tam, gdzie odjechano kursorem)  ·  Tab — następne pole  ·  Enter — "
    "wykonaj  ·  Esc — wróć do myszy";
inline constexpr const char* ANG_PROMPT =
    "PRZESUŃ: wpisz kąt [°] (0 = w prawo, 90 = w górę)  ·  Tab — następne pole  ·  Enter — wykonaj  ·  Esc — "
    "wróć do myszy";

}  // namespace vm::test::move_prompts
