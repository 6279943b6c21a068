// The idle help line: shown when an empty Enter finds nothing to repeat and
// after a text that names no command and has no suggestions; the main window
// shows it at start and on switching tabs.
#pragma once

#include <string_view>

namespace vm::canvas {

inline constexpr std::string_view HELP =
    "Rysuj: L linia · PL polilinia · PR prostokąt · KW kwadrat · WB wielobok · O okrąg · A łuk · EL elipsa · "
    "FS fasolka · FŁ fasolka łukowa · PI pierścień · GW gwiazda  |  BR przerwij · DIV podziel · ME odmierz · "
    "OO oś otworu · OST okrąg styczny · STY styczna  |  M przesuń · CO kopiuj · OB obróć · LU lustro · SK skala · "
    "SZ szyk · UT utnij · WD wydłuż · OD odsuń · ZA zaokrąglij · FA fazuj · T tekst · TL tekst laserowy · "
    "RB rozbij · E usuń · W wymiar · WW wyrównany · WS Ø · WP R · WK kąt · SPR sprawdź kontury · "
    "WYP wypełnij zamknięte · DI odległość · POLE pole/obwód · LI info · Z dopasuj · U cofnij  |  "
    "działają też skróty standard CAD (CP, MI, RO, TR, EX, OF, F, X, REC, C, LA…) · ↑↓ historia · F2 okno historii";

}  // namespace vm::canvas
