// The tool table of the options bar: per tool key the icon, the title and
// the one-line hint its header shows. Keys are the canvas's tool names,
// "dim:" + kind while dimensioning, "draw:" + kind while drawing, the
// command's id where one tool serves several commands (the inquiries, the
// underlay tools); the empty key is no tool. Every key the canvas can show
// has a row: a missing one would put the bare key, in English, in the title.
#include "gui/bars/optbar/tool_options_bar.h"

namespace vm::optbar {

const std::array<ToolInfo, 58> TOOL_INFO{{
    {"", "select", "Wskaż",
     "Klik — zaznacz · Shift+klik — dodaj · Ctrl+klik — odznacz · okno w prawo — całe, w lewo — przecinane · PPM — "
     "menu"},
    {"insert", "library", "Wstaw z biblioteki", "Klik — wstaw (można wiele razy) · R — obróć o 90° · Esc — koniec"},
    // A paste waits for its point: it keeps the layers, colours and linetypes
    // of what was copied, so it offers only the turn.
    {"paste", "insert", "Wklej",
     "Klik — wstaw w tym miejscu (raz) · obiekty zachowują warstwę, kolor i typ linii · R — obróć o 90° · Esc — "
     "anuluj"},
    // A new text from the text dialog waiting for its place (an insert of one text).
    {"text", "text", "Wstaw tekst",
     "Klik — wstaw tekst (można wiele razy) · R — obróć o 90° · <30 — pod kątem 30° · Esc — koniec"},
    {"copybase", "copy", "Kopiuj z punktem bazowym",
     "Punkt bazowy (np. narożnik albo środek otworu) — Ctrl+V wklei obiekty trzymane za ten punkt · Esc — anuluj"},
    {"move", "move", "Przesuń", "Wskaż punkt bazowy i drugi punkt — albo wpisz wektor i Enter"},
    {"copy", "copy", "Kopiuj", "Wskaż punkt bazowy i drugi punkt — albo wpisz wektor i Enter"},
    {"stretch", "stretch", "Rozciągnij",
     "Okno od prawej do lewej przez koniec detalu, punkt bazowy, przesunięcie (liczba w kierunku kursora, dx,dy, "
     "=wyrażenie) · F8 — tylko poziomo/pionowo"},
    {"rotate", "rotate", "Obróć", "Środek obrotu, potem kąt (liczba) albo kierunek myszą · 0° = w prawo"},
    {"scale", "scale", "Skala", "Punkt bazowy, potem współczynnik · 200/170 = z nowego i starego wymiaru"},
    {"mirror", "mirror", "Lustro", "Dwa punkty osi odbicia (BIEGUN łapie pion/poziom) · liczba = kąt osi"},
    {"trim", "trim", "Utnij", "Kliknij fragment do usunięcia — tnie na przecięciach z innymi obiektami"},
    {"extend", "extend", "Wydłuż", "Kliknij przy końcu linii / łuku — dojdzie do najbliższej krawędzi"},
    {"offset", "offset", "Odsuń", "Wpisz odległość, kliknij obiekt, potem stronę (można powtarzać)"},
    {"fillet", "fillet", "Zaokrąglij", "Dwie linie lub dwie sąsiednie krawędzie polilinii · R=0 — domknij narożnik"},
    {"chamfer", "chamfer", "Fazuj", "Dwie linie lub dwie sąsiednie krawędzie polilinii · a,b — dwie różne fazy"},
    {"array", "array", "Szyk", "Zmień wartości w polach — podgląd od razu · Enter — wykonaj · Esc — koniec"},
    {"grip", "move", "Uchwyt", "Wskaż nowe położenie punktu  ·  Esc — anuluj"},
    {"dim:linear", "dim_linear", "Wymiar liniowy", ""},
    {"dim:aligned", "dim_aligned", "Wymiar wyrównany", ""},
    {"dim:continue", "dim_continue", "Wymiar łańcuchowy",
     "Punkt startowy, 2. punkt, położenie — dalej kolejne punkty na tej samej linii · N — nowy start · W — od wymiaru"},
    {"dim:baseline", "dim_baseline", "Wymiar od bazy",
     "Punkt bazowy, 2. punkt, położenie — dalej kolejne punkty od tej samej bazy, rząd wyżej · N — nowa baza · W — od "
     "wymiaru"},
    {"dim:diameter", "dim_diameter", "Średnica", "Kliknij okrąg lub łuk, potem położenie tekstu"},
    {"dim:radius", "dim_radius", "Promień", "Kliknij łuk lub okrąg, potem położenie tekstu"},
    {"dim:angular", "dim_angular", "Wymiar kątowy", "Kliknij dwie linie, potem położenie łuku"},
    {"dim:leader", "dim_leader", "Odnośnik",
     "Grot na obiekcie (przyciąganie przypina), półka, tekst w oknie  ·  S / K / B — strzałka / kropka / bez  ·  Esc — "
     "koniec"},
    {"draw:point", "point", "Punkt",
     "Klik albo x,y — punkt (można wiele razy) · @dx,dy — od ostatniego · U — cofnij · Esc — koniec"},
    {"draw:line", "line", "Linia",
     "Punkty myszą albo x,y · @dx,dy · @L<kąt · sama liczba = długość w stronę kursora · Enter — koniec"},
    {"draw:polyline", "polyline", "Polilinia", "Enter / PPM — zakończ · klik w punkt startowy — zamknij"},
    {"draw:rect", "rect", "Prostokąt", "Dwa narożniki albo narożnik + wymiary"},
    {"draw:polygon", "polygon", "Wielobok", "Środek, potem promień (punkt lub liczba)"},
    {"draw:circle", "circle", "Okrąg", "Środek, potem promień — punkt lub liczba (D20 / Ø20 = średnica)"},
    {"draw:circle2p", "circle2p", "Okrąg z 2 punktów", "Dwa końce średnicy"},
    {"draw:circle2pd", "circle2pd", "Okrąg: 2 punkty + średnica",
     "Dwa punkty na okręgu, potem średnica (liczba) — mysz zmienia wielkość, strona = kursor"},
    {"draw:circle3p", "circle3p", "Okrąg z 3 punktów", "Trzy punkty na okręgu"},
    {"draw:arc3p", "arc", "Łuk z 3 punktów", "Początek, punkt na łuku, koniec"},
    {"draw:arcc", "arc_c", "Łuk: środek, początek, koniec",
     "Koniec przeciwnie do wskazówek zegara · liczba = kąt łuku (ujemny — zgodnie)"},
    {"draw:ellipse", "ellipse", "Elipsa", "Środek, koniec pierwszej osi, druga oś · liczby = pełne długości osi"},
    {"draw:square", "square", "Kwadrat", "Narożnik (albo środek) i bok — punkt lub liczba"},
    {"draw:arcser", "arc_ser", "Łuk: początek, koniec, promień",
     "Liczba = promień (ujemny — łuk większy) · strona łuku = kursor"},
    {"draw:slot", "slot", "Fasolka", "Środki łuków + szerokość · 30x10 = długość całkowita × szerokość"},
    {"draw:slotarc", "slot_arc", "Fasolka łukowa",
     "Środek łuku, początek osi, kąt (liczba °), szerokość — np. regulacja kątowa"},
    {"draw:donut", "donut", "Pierścień / podkładka", "Klikaj środki — Ø wewn. 0 = sam okrąg (otwory seryjnie)"},
    {"draw:star", "star", "Gwiazda", "Środek i promień zewnętrzny"},
    {"break", "break", "Przerwij", "Klik w obiekt = 1. punkt, potem 2. punkt (fragment między nimi znika)"},
    {"divide", "divide", "Podziel", "Klik w obiekt — punkty co 1/n długości albo cięcie na n równych kawałków"},
    {"measure", "measure", "Odmierz", "Klik przy końcu obiektu — punkty co zadaną długość od tego końca"},
    {"centermark", "centermark", "Oś otworu",
     "Krzyż osiowy na okręgu / łuku — linia osiowa na warstwie OSIE, nie trafia do cięcia"},
    {"centerline", "centerline", "Oś między liniami",
     "Kliknij dwie linie (np. boki pręta) — oś w połowie odstępu, nierównoległe — dwusieczna kąta; warstwa OSIE"},
    {"tangent", "tangent", "Styczna",
     "Punkt → okrąg · okrąg → punkt / linia · okrąg ↔ okrąg (klikaj po stronie styczności)"},
    {"hatch", "hatch", "Kreskowanie / wypełnienie",
     "LPM w środku zamkniętego obszaru — otwory zostają puste · albo zaznacz kontury przed KR"},
    {"circle_ttr", "circle_ttr", "Okrąg styczny do 2 obiektów",
     "Promień, potem dwa obiekty (linie, łuki, okręgi) — klikaj blisko miejsca styku"},
    {"join", "join", "Połącz w polilinię",
     "Enter / klik — połącz zaznaczone · liczba — inna przerwa domykana odcinkiem [mm] · Esc — anuluj"},
    {"dist", "dim_aligned", "Odległość",
     "Dwa punkty (klik albo x,y · @dx,dy) — odległość, ΔX, ΔY i kąt · Esc — koniec"},
    {"id", "point", "Współrzędne punktu", "Klik albo x,y — współrzędne X i Y punktu · Esc — koniec"},
    {"area", "polygon", "Pole i obwód",
     "Kolejne wierzchołki obrysu · Enter — policz · U — cofnij punkt · albo zaznacz kontury i POLE · Esc — koniec"},
    {"ul:cal", "ul_cal", "Kalibruj podkład",
     "Dwa punkty znanego wymiaru na obrazie, potem jego prawdziwa długość w mm i Enter · Esc — koniec"},
    {"ul:move", "ul_move", "Przesuń podkład",
     "Punkt bazowy na obrazie, potem nowe położenie (klik albo x,y) · Esc — koniec"},
}};

const ToolInfo* find_tool_info(const QString& key) {
    const std::string k = key.toStdString();
    for (const ToolInfo& t : TOOL_INFO)
        if (t.key == k) return &t;
    return nullptr;
}

}  // namespace vm::optbar
