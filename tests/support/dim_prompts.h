// The dimension tool's prompts as the user reads them, for the engine's and
// the canvas driver's tests alike.
#pragma once

#include <string>

namespace vm::test::dim_prompts {

// Builds the expected prompt texts by joining a step's wording to one shared Esc hint, so a change
// to that hint reaches each prompt that appends it; its two leading spaces are the gap between
// them.
inline constexpr const char* ESC = "  [Esc — koniec]";
// The std::string wrapper is needed because two C strings cannot be joined with +.
inline const std::string LINEAR0 = std::string("WYMIAR: wskaż 1. punkt lub kliknij krawędź") + ESC;
inline const std::string LINEAR1 = std::string("WYMIAR: wskaż 2. punkt") + ESC;
inline const std::string LINEAR2 =
    std::string("WYMIAR: wskaż położenie, wpisz odsunięcie [mm]  (H — poziomy, V — pionowy)") + ESC;
inline const std::string LEADER0 =
    std::string("ODNOŚNIK: wskaż punkt na obiekcie (grot)  ·  S — strzałka, K — kropka, B — bez zakończenia") + ESC;
inline const std::string LEADER1 =
    std::string("ODNOŚNIK: wskaż położenie półki z tekstem (lewo / prawo od grotu)") + ESC;
// Adjacent literals merge before ESC is added, so the break inside "Enter / Esc" leaves no trace
// in the text.
inline const std::string CONT3 =
    std::string(
        "WYMIAR ŁAŃCUCHOWY: wskaż następny punkt  ·  N — nowy start  ·  W — od innego wymiaru  ·  Enter / "
        "Esc — koniec") +
    ESC;
inline const std::string BASE3 =
    std::string(
        "WYMIAR OD BAZY: wskaż następny punkt  ·  N — nowa baza  ·  W — od innego wymiaru  ·  Enter / Esc — "
        "koniec") +
    ESC;
// Carries its own leading spaces and dash, and no ESC suffix.
inline const std::string CONFIRM_TAIL =
    "   —   klik / Enter = akceptuj, wpisz wartość i Enter = geometria dopasuje się (=20 — tylko tekst)";

}  // namespace vm::test::dim_prompts
