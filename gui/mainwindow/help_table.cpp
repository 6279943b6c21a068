/*
 * Holds the texts of the help window and the functions that turn them into rows to show. The
 * constant tables are gathered in HELP, section by section, with keys in the Polish scheme.
 * all_rows() flattens them for one scheme, passing each key through key_display() and taking a
 * description from scheme_desc() where one depends on the scheme. filter_rows() then narrows that
 * list by search text or section, keeping its order. The remaining functions make the count texts
 * and work out the window's size and place; none of them keeps state between calls.
 */
#include "gui/mainwindow/help_table.h"

#include <algorithm>

#include "core/geom/num.h"
#include "core/geom/utf8.h"

namespace vm::help {

namespace {

using command_table::Scheme;

// The rows of each section. Every key is written as the "pl" scheme shows
// it. Only three rows speak of "fasolka" and, under "pl", only the scheme
// row of the console section holds "rec": the window's search examples
// depend on it.
constexpr Row MOUSE[] = {
    {"Kółko myszy", "Powiększa albo pomniejsza widok wokół kursora."},
    {"Środkowy przycisk (trzymaj)", "Przesuwa widok — rysunek jedzie za myszą."},
    {"2× środkowy przycisk", "Dopasowuje widok — cały rysunek na ekranie (to samo co Home)."},
    {"Klik w obiekt", "Zaznacza obiekt; w trakcie polecenia wskazuje go poleceniu."},
    {"Klik w puste miejsce", "Zaczyna okno zaznaczania — drugi klik je zamyka. Bez okna odznacza wszystko."},
    {"Shift + klik", "Dodaje obiekt do zaznaczenia."},
    {"Ctrl + klik", "Odznacza zaznaczony obiekt albo zaznacza niezaznaczony (przełącza jeden)."},
    {"Okno w prawo →", "Zaznacza obiekty, które w całości mieszczą się w ramce."},
    {"Okno w lewo ←", "Zaznacza wszystko, czego ramka dotknie (także fragmentem)."},
    {"Okno + Shift / Ctrl", "Shift — dodaje do zaznaczenia, Ctrl — odejmuje od zaznaczenia."},
    {"Prawy przycisk (PPM)",
     "W trakcie polecenia — kończy je. Bez polecenia — menu (eksport DXF, zaznacz identyczne…)."},
};

// A "+" is no separator for key_display(), so a key combination stays one piece: "Ctrl+Y /
// Ctrl+Shift+Z" is looked up as "Ctrl+Y" and "Ctrl+Shift+Z", not letter by letter.
constexpr Row KEYS[] = {
    {"Esc", "Przerywa polecenie, a bez polecenia — odznacza wszystko."},
    {"Delete", "Usuwa zaznaczone obiekty."},
    {"Ctrl+Z", "Cofa ostatnią zmianę. W pasku poleceń z wpisanym tekstem — cofa pisanie."},
    {"Ctrl+Y / Ctrl+Shift+Z", "Ponawia cofniętą zmianę."},
    {"Ctrl+A", "Zaznacza wszystkie obiekty rysunku."},
    {"Ctrl+C / Ctrl+X", "Kopiuje zaznaczenie do schowka / wycina je z rysunku do schowka."},
    {"Ctrl+V",
     "Wkleja przy kursorze — klik wstawia, R obraca o 90°. Działa też w innym rysunku i w drugim oknie "
     "programu."},
    {"Ctrl+Shift+V", "Wkleja w tych samych współrzędnych co w rysunku źródłowym."},
    {"Ctrl+Shift+C", "Kopiuje z punktem bazowym: wskaż punkt, za który kursor trzyma potem wklejane obiekty."},
    {"Ctrl+0 / Home", "Dopasowuje widok — cały rysunek na ekranie."},
    {"Ctrl++ / Ctrl+-", "Powiększa / pomniejsza widok."},
    {"Ctrl+1", "Pokazuje albo chowa panel boczny (Właściwości, Warstwy, Detale, Biblioteka, Kalkulator)."},
    {"Ctrl+B", "Biblioteka części — gotowe blachy, otwory, profile i własne pliki DXF."},
    {"Ctrl+D", "Wykrywa detale w złożeniu."},
    {"Ctrl+L", "Rozkłada detale z wymiarami obok złożenia."},
    {"F1", "To okno: skróty i polecenia."},
    {"F2", "Historia poleceń — wpisane polecenia i odpowiedzi programu."},
    {"F3", "Punkty charakterystyczne (przyciąganie do obiektów) — wł./wył."},
    {"F8", "ORTO — linie tylko poziomo i pionowo — wł./wył."},
    {"F10", "Śledzenie biegunowe: od punktu bazowego linia łapie poziom, pion i 45° — wł./wył."},
    {"F11", "Śledzenie punktów (zatrzymaj kursor na punkcie, pojawi się „+”) — wł./wył."},
    {"F12", "Pola wymiarów przy rysowanej figurze — wł./wył."},
};

// Some keys here, such as "Autozapis", are topics and not something to type. A long description is
// written as several literals that the compiler joins without adding anything, so the blank at the
// end of each part has to stay or two words run together.
constexpr Row FILES[] = {
    {"Ctrl+N", "Pusty rysunek w nowej zakładce."},
    {"Ctrl+O",
     "Otwiera DXF, PDF, SVG, PLT/HPGL, program G-code (.nc .gcode .tap .cnc .ngc .iso) albo obraz — okno z "
     "miniaturami."},
    {"PDF",
     "Linie, łuki i okręgi z rysunku w PDF (też .ai). Teksty pomijane. PDF nie ma skali — rysunek w innej skali "
     "niż 1:1: Ctrl+A, SK, punkt bazowy, prawdziwa/zmierzona długość (np. 500/125)."},
    {"G-code",
     "Tor cięcia (M3/M4/M7 wł., M5/M8 wył.) na warstwę CIĘCIE, przejazdy G0 na warstwę PRZEJAZDY — ukrytą, "
     "włączysz ją okiem w panelu Warstwy. Cale (G20) przeliczane na mm."},
    {"Ctrl+S",
     "Zapisuje rysunek (w wersji DXF widocznej na pasku stanu). Otwarty DXF — najpierw pyta „Nadpisać plik?”, "
     "poprzednia wersja zostaje jako nazwa.bak."},
    {"Ctrl+Shift+S",
     "Zapisz jako: DXF (R12 … 2018), PLT / HPGL (ploter tnący: pióro wg warstwy, łuki dokładne), SVG 1:1 w mm, "
     "PNG. „Tylko kontury” — kopia do cięcia bez wymiarów i opisów."},
    {"Ctrl+E", "Eksport zaznaczenia — zaznaczony detal do osobnego pliku DXF."},
    {"Ctrl+P", "Podgląd wydruku / PDF: arkusze, formaty i skale, potem Zapisz PDF albo Drukuj."},
    {"Ctrl+Shift+P",
     "Druk na drukarkę — każdy arkusz w swoim formacie, skala 1:1. Arkusz większy niż papier — pytanie „Dopasuj "
     "do A4”."},
    {"Ctrl+W", "Zamyka bieżący rysunek (środkowy przycisk na zakładce — to samo)."},
    {"Ctrl+Tab / Ctrl+Shift+Tab", "Następny / poprzedni otwarty rysunek."},
    {"Ctrl+Q", "Zamyka program — o każdym niezapisanym rysunku najpierw pyta."},
    {"Plik → Ostatnie pliki", "Ostatnio otwierane pliki — klik otwiera plik jeszcze raz."},
    {"Autozapis",
     "Co 5 minut kopia zmienionych rysunków. Po awarii program sam proponuje ich przywrócenie (Plik → Kopia "
     "bezpieczeństwa)."},
};

// The abbreviations in the key column are what key_display() looks up, so they have to be spelled
// as the Polish scheme spells them. Option letters inside a description (A, L, Z, U of a polyline)
// are plain text: no function here translates them, whichever scheme is on.
constexpr Row DRAW[] = {
    {"L", "Linia — odcinki punkt po punkcie, każdy koniec to początek następnego."},
    {"PL", "Polilinia. W trakcie: A — łuk styczny, L — z powrotem linia, Z — zamknij, U — cofnij punkt."},
    {"PR",
     "Prostokąt. N — z narożników, S — od środka, 3P — obrócony z trzech punktów, R5 — naroża zaokrąglone, F2 "
     "— faza, K30 — obrót o 30°."},
    {"KW", "Kwadrat: narożnik albo środek, potem bok."},
    {"O", "Okrąg ze środka. Wpisana liczba = promień, D20 = średnica 20."},
    {"O2 / O3", "Okrąg przez dwa punkty (średnica) / przez trzy punkty."},
    {"O2D", "Okrąg przez dwa punkty z wpisaną średnicą."},
    {"OST", "Okrąg styczny do dwóch obiektów, o promieniu R."},
    {"A", "Łuk przez trzy punkty: początek, punkt na łuku, koniec."},
    {"AS", "Łuk ze środka: środek, początek, koniec."},
    {"ŁR", "Łuk: początek → koniec → promień (ujemny promień = łuk większy)."},
    {"EL", "Elipsa: środek, koniec osi wielkiej, potem oś mała."},
    {"WB", "Wielobok. B8 — 8 boków, W — wpisany w okrąg, O — opisany, K — z krawędzi (dwa punkty boku)."},
    {"GW", "Gwiazda. B6 — 6 ramion, S40 — wnętrze 40 %."},
    {"FS",
     "Fasolka (otwór podłużny): środki łuków + szerokość. Po 1. punkcie 30x10 = długość całkowita × szerokość. "
     "S — od środka."},
    {"FŁ", "Fasolka łukowa — otwór podłużny po łuku: środek, początek, kąt, szerokość."},
    {"PI",
     "Pierścień / podkładka: Z40 — Ø zewnętrzna, W13 — Ø wewnętrzna, 40/13 — obie naraz. Klikaj środki. W0 = "
     "sam okrąg."},
    {"PT", "Punkt — klik albo x,y, wiele razy. @dx,dy — od ostatniego punktu, U — cofnij."},
    {"KR",
     "Kreskowanie / wypełnienie (standard CAD: H): LPM w środku zamkniętego obszaru — otwory i wyspy zostają "
     "puste; albo zaznacz kontury i wtedy KR. Wzór z listy na pasku (SOLID = pełne, ANSI31, NET…) albo wpisany, "
     "S2 — skala (SA — automatyczna), K45 — kąt. Warstwa KRESKOWANIE, nie trafia do cięcia."},
    {"OO", "Oś otworu — krzyż osiowy na okręgu albo łuku, na warstwie OSIE (nie trafia do cięcia)."},
    {"OSL",
     "Oś między liniami: kliknij dwie linie (np. boki pręta) — linia osiowa w połowie odstępu, wystaje za końce "
     "o wysięg (liczba — inny wysięg). Nierównoległe — dwusieczna kąta po stronie kliknięć. Warstwa OSIE, kolor "
     "jak osie otworów (Styl wymiarowania)."},
    {"STY",
     "Styczna: z punktu do okręgu / łuku albo między dwoma okręgami (klikaj po stronie styczności). P / R — "
     "prostopadła / równoległa do linii, W — przedłuż łuk, T — z dwóch okręgów zamknięty kontur (ucho)."},
    {"Przyciąganie Prostopadły / Styczny",
     "Punkt na obiekcie pod kątem prostym albo w punkcie styczności — od poprzedniego punktu rysowanej linii."},
    {"Warstwa nowych obiektów", "Nowe obiekty trafiają na warstwę wybraną na pasku opcji nad rysunkiem."},
};

// Commas, semicolons, "@" and "<" do not separate pieces either, so "x,y" is looked up as a whole
// and not as "x" and "y".
constexpr Row POINTS[] = {
    {"x,y", "Punkt we współrzędnych (kropka dziesiętna), np. 100,50."},
    {"x;y", "To samo, ale z przecinkiem dziesiętnym, np. 12,5;40."},
    {"@dx,dy", "Punkt względem poprzedniego, np. @20,0 = 20 mm w prawo."},
    {"@L<kąt", "Biegunowo: długość pod kątem, np. @100<30."},
    {"sama liczba", "Odległość w kierunku, w którym pokazuje kursor."},
    {"=wyrażenie", "Wartość z kalkulatora, np. =1242/3 albo =20*2."},
};

// A key may name two ways to do one thing. The parts of "E / Delete" are looked up separately, so
// one can change with the scheme while the other stays as written.
constexpr Row EDIT[] = {
    {"M", "Przesuń: punkt bazowy, potem nowe położenie albo odległość."},
    {"CO", "Kopiuj: punkt bazowy, potem kolejne kopie (wiele razy)."},
    {"E / Delete", "Usuwa zaznaczone obiekty."},
    {"OB", "Obróć: środek, potem kąt albo kierunek. K — zostaw oryginał."},
    {"LU", "Lustro: dwa punkty osi albo punkt + kąt. U — usuń oryginał."},
    {"SK", "Skala: punkt bazowy i współczynnik (2 · 0,5 · 200/170 = nowy/stary wymiar). K — kopia."},
    {"S",
     "Rozciągnij: okno od prawej do lewej przez koniec detalu, punkt bazowy, przesunięcie. Linie się wydłużają, "
     "otwory i łuki w oknie jadą razem z końcem, wymiary poprawiają się same."},
    {"SZ",
     "Szyk: prostokątny (kolumny, rzędy, rozstaw osiowo albo prześwit, wypełnij długość) albo biegunowy (środek, "
     "liczba, kąt). Podgląd od razu, Enter — wykonaj. „Otwory na okręgu” — bez zaznaczania."},
    {"UT",
     "Utnij: klik w fragment między przecięciami (czerwona przerywana = co zniknie). Obiekt bez przecięć znika "
     "cały. Przeciągnij linię (płot) — utnie wszystko, co przetnie, jedno Ctrl+Z."},
    {"WD", "Wydłuż: klik przy końcu obiektu — koniec dochodzi do najbliższej krawędzi."},
    {"OD",
     "Odsuń: odległość, obiekt, strona — także kontury z łukami. Do środka więcej niż R narożnika — łuki "
     "znikają, narożniki ostre."},
    {"ZA", "Zaokrąglij naroże promieniem R — dwie linie albo narożniki polilinii."},
    {"FA", "Fazuj dwie linie albo narożniki polilinii. P — cała polilinia, R=0 — domknij narożnik."},
    {"J", "Połącz linie i łuki w polilinię. Liczba = największa przerwa do domknięcia [mm]."},
    {"SCAL",
     "Scal kontury: zaznaczone kształty w jeden zewnętrzny obrys, linie w środku znikają (np. fasolka z dwóch "
     "okręgów i prostokąta)."},
    {"DUP", "Usuń duplikaty: kopie, obiekty zerowej długości i nakładające się linie i łuki."},
    {"BR", "Przerwij: dwa punkty na obiekcie — fragment między nimi znika. P — tylko podziel w punkcie."},
    {"DIV", "Podziel obiekt na równe części punktami. T — potnij na kawałki."},
    {"ME", "Odmierz: punkty na obiekcie co zadaną długość."},
    {"RB", "Rozbij polilinie, wymiary i tekst laserowy na pojedyncze linie, łuki i kontury."},
    {"WSZ", "Zaznacza wszystko — to samo co Ctrl+A."},
    {"ZI", "Zaznacz identyczne: wszystkie takie same jak zaznaczony (np. każdy otwór Ø5, każda kopia detalu)."},
    {"Pasek „Zmień”", "Ikony poleceń edycji — klik uruchamia polecenie, zaznaczenie idzie do niego."},
};

// A remark in parentheses at the end of a key, as in "W (D)" or "WST (D, DIMSTYLE)", is shown with
// the Polish keys. key_display() drops it once it has put a CAD label in the key, so nothing the
// CAD user must know should stand just there.
constexpr Row DIMS[] = {
    {"W (D)",
     "Wymiar liniowy: 2 punkty albo klik w krawędź, potem położenie. H / V wymusza kierunek, liczba = odsunięcie "
     "w mm."},
    {"WW", "Wymiar wyrównany — równoległy do krawędzi: 2 punkty albo krawędź, potem położenie."},
    {"WŁA (DCO)",
     "Wymiar łańcuchowy: punkt startowy, 2. punkt, położenie linii wymiarowej (H / V, liczba = odsunięcie), "
     "potem każdy następny punkt — kolejny wymiar od końca poprzedniego na tej samej linii. N — nowy start, W — "
     "kontynuuj od istniejącego wymiaru (albo zaznacz go przed poleceniem), Enter / Esc — koniec."},
    {"WBA (DBA)",
     "Wymiar od bazy: punkt bazowy, 2. punkt, położenie pierwszej linii wymiarowej, potem każdy następny punkt "
     "— wymiar od tej samej bazy, rząd dalej o 7 mm papieru. N — nowa baza, W — baza z istniejącego wymiaru "
     "(linia pomocnicza bliżej LPM)."},
    {"WS", "Średnica: klik w okrąg albo łuk, potem położenie — wymiar Ø."},
    {"WP", "Promień: klik w łuk albo okrąg, potem położenie — wymiar R."},
    {"WK", "Wymiar kątowy: dwie linie, potem położenie łuku wymiarowego."},
    {"ODN (LE)",
     "Odnośnik z opisem: grot na obiekcie, półka, tekst. S / K / B — strzałka / kropka / bez. Przypięty idzie za "
     "obiektem."},
    {"Wymiar sterujący",
     "Wpisana liczba zmienia rysunek: np. 50 przesuwa otwór na 50 mm od krawędzi, szerokość 400 → 450 rozciąga "
     "kontur. „=20” zmienia tylko tekst. Wyłączenie: Wymiary → Wymiar steruje geometrią."},
    {"WST (D, DIMSTYLE)",
     "Styl wymiarowania: skala wymiarów (auto albo 1:1, 1:2…), wysokość tekstu i strzałek, rodzaj strzałek "
     "(wypełniona, pusta, otwarta, ukośna kreska, kropka, brak), tekst nad / na / pod linią, dokładność 1 … "
     "0,0001, zera na końcu, „mm”, kolory, wysokość odchyłek (domyślnie 0,7 tekstu). Jedno Ctrl+Z."},
    {"Tolerancja wymiaru",
     "PPM na wymiarze → Tolerancja wymiaru: ±0,1, ±0,2, +0,2 / -0,1, wymiary graniczne, wymiar pomocniczy (50) i "
     "teoretyczny w ramce. Dowolne wartości: Właściwości → Tolerancja, pola Górna i Dolna odchyłka. Zapis do DXF "
     "jako prawdziwa tolerancja."},
    {"Skala i Dokładność na pasku stanu",
     "Skala wymiarów rysunku i liczba miejsc po przecinku — zmiana od razu dotyczy wszystkich wymiarów."},
    {"Dwuklik na wymiarze", "Otwiera edycję wartości i tekstu wymiaru."},
    {"Wymiary przypięte",
     "Wymiar przypięty do punktów obiektu idzie za nim: po przesunięciu, rozciągnięciu czy zmianie rozmiaru "
     "pokazuje nową wartość."},
};

constexpr Row DYN[] = {
    {"Pola przy figurze",
     "Przy rysowanej figurze pola z jej wymiarami (długość, kąt, promień…) — pokazują wartość pod "
     "kursorem."},
    {"Tab", "Wejście w pole i przejście do następnego — wpisana wartość zostaje zablokowana (kłódka)."},
    {"Enter", "Gotowe — figura z wpisanymi wartościami."},
    {"Esc", "Wyjście z pól — z powrotem do myszy."},
    {"Pisz od razu liczbę", "Bez Tab — liczba trafia do pierwszego pola (okrąg: 10 = Ø10)."},
    {"100;50 · @20;10", "Współrzędne po pierwszym punkcie — średnik, bo przecinek w polu jest dziesiętny."},
};

constexpr Row TRACK[] = {
    {"Zatrzymaj kursor na punkcie", "Na narożniku, środku albo centrum — pojawi się niebieski „+”."},
    {"Odjedź w pion / poziom", "Linia przerywana trzyma ten sam pion / poziom — klik stawia punkt na niej."},
    {"Dwa punkty „+”", "Kursor przyciąga do przecięcia ich linii pomocniczych."},
    {"Ponowne zatrzymanie na „+”", "Usuwa ten punkt śledzenia."},
};

constexpr Row TEXTS[] = {
    {"T",
     "Tekst: treść (kilka linii), czcionka, wysokość wersalika [mm], obrót, wyrównanie — podgląd na żywo. "
     "„Wstaw” → klik na rysunku (wiele razy), R — obrót o 90°."},
    {"TL",
     "Tekst laserowy — kontury liter do cięcia. „Napis wycinany w blasze” — środki liter (O, A, B, 8) trzymają się "
     "na mostkach. „Litery jako detale” — bez mostków, opcjonalnie z listwą."},
    {"Dwuklik na tekście", "Pełna edycja tekstu w oknie tekstu."},
    {"Ctrl+E (czysty kontur)", "Zaznaczony napis laserowy do osobnego pliku DXF — same kontury liter do cięcia."},
};

// Ctrl+D and Ctrl+L stand in the section of keys too. Nothing removes such repeats: a search that
// fits both lists both, each under its own section, and each counts as a row.
constexpr Row PARTS[] = {
    {"Ctrl+D", "Wykryj detale w złożeniu — także nachodzące na siebie. Identyczne = jedna pozycja z ilością."},
    {"Klik na liście detali", "Zaznacza detal na rysunku; dwuklik — zmiana nazwy."},
    {"Ctrl+L", "Rozłóż detale z wymiarami obok złożenia (warstwy D01, D02…)."},
    {"Wymiaruj w miejscu", "Wymiary na zaznaczonym detalu tam, gdzie leży (albo na pozycji wybranej na liście)."},
    {"Nowy detal z zaznaczenia", "Zaznaczone obiekty stają się nową pozycją na liście detali."},
    {"PDF „Złożenie + detale”", "Po rozłożeniu detali: złożenie i każdy detal na osobnym arkuszu."},
};

constexpr Row LIBRARY[] = {
    {"Ctrl+B / I", "Biblioteka części: blachy, otwory, profile, złączne i własne pliki DXF."},
    {"Wstaw", "Wpisz wymiary, „Wstaw”, klik na rysunku (wiele razy). R — obrót o 90°, <30 — kąt."},
    {"Moje DXF", "Twoje pliki DXF z folderu biblioteki; podfoldery to kategorie."},
    {"+", "Zapisuje zaznaczenie z rysunku jako plik DXF w bibliotece."},
};

constexpr Row UNDERLAY[] = {
    {"OBRAZ", "Wstawia zdjęcie albo skan pod rysunek — do obrysu."},
    {"PK", "Kalibruj podkład: dwa punkty i ich prawdziwa długość."},
    {"PP", "Przesuń podkład: punkt bazowy, potem nowe położenie."},
    {"Rysuj → Obraz podkładowy", "Wstaw, kalibruj, przesuń, pokaż / ukryj podkład i jego ustawienia."},
    {"Zapis", "Podkład zapisuje się w DXF (2000+); nie trafia do PDF, SVG, PNG ani „Tylko kontury”."},
};

constexpr Row CALC[] = {
    {"KALK", "Kalkulator w panelu bocznym."},
    {"Działania", "1242/3 · sqrt(40^2+60^2) · sin(30) w stopniach · pi · atan2(3;4) — argumenty średnikiem."},
    {"ans", "Poprzedni wynik, np. ans*2."},
    {"Do polecenia", "Wstawia wynik w pole poleceń (np. jako długość linii)."},
    {"=1242/3 w pasku poleceń",
     "Bez polecenia — pokazuje wynik; w trakcie polecenia — używa go jako wartości (długość, R…)."},
    {"Masa detalu", "„Z zaznaczenia”: pole netto (otwory odjęte) × grubość × gęstość × sztuki = kg."},
};

// The keys "Wpisz skrót + Enter" and "Konflikt skrótów" tie their rows to SCHEME_DESC by exact
// text. Renaming one here without renaming it there brings back the short description written in
// this table, with no error to show it.
constexpr Row CONSOLE[] = {
    {"Wpisz skrót + Enter", "Spacja działa jak Enter."},  // the scheme's text below replaces it
    {"Podpowiedzi", "W trakcie pisania lista: ↑↓ wybór, Tab — uzupełnij, Enter — wykonaj, Esc — schowaj."},
    {"↑↓ w pustym polu", "Poprzednie wpisy — historia pola poleceń."},
    {"DI", "Odległość między dwoma punktami (ΔX, ΔY, kąt)."},
    {"ID", "Współrzędne X;Y wskazanego punktu."},
    {"POLE", "Pole i obwód zaznaczonych konturów albo wskazanych punktów."},
    {"LI", "Informacje o zaznaczeniu: liczba obiektów, gabaryt, długość cięcia."},
    {"LA · CH", "Panel Warstwy / panel Właściwości."},
    {"OPEN · QSAVE · SAVEAS · PLOT · PRINT · NEW · CLOSE", "Polecenia plików standardu CAD — jak Ctrl+O, Ctrl+S…"},
    {"Konflikt skrótów", "Kilka skrótów znaczy co innego w zestawie polskim i w standardzie CAD."},
};

constexpr Row PANEL[] = {
    {"Ctrl+1", "Pokaż / schowaj panel boczny (Właściwości, Warstwy, Detale, Biblioteka, Kalkulator)."},
    {"Widok → Panel boczny — ustawienia", "Które strony panelu pokazać i w jakiej kolejności."},
    {"Pinezka w nagłówku panelu", "Odblokowany panel: pasek ikon przy krawędzi, najechanie wysuwa panel."},
    {"Paski narzędzi",
     "Rysuj i Zmień po lewej, Plik · Wymiary · Detale u góry — każdy przeciągniesz za uchwyt. Widok → Paski "
     "narzędzi: pokaż / ukryj, blokada, układ domyślny."},
    {"Trójkącik w rogu ikony / PPM", "Więcej narzędzi z tej grupy — wybrane zostaje na ikonie."},
    {"Krzyżyk X/Y", "Krzyżyk osi w punkcie 0,0 — tylko na ekranie, nie trafia do zapisu ani wydruku."},
};

constexpr Row UPDATES[] = {
    {"Pomoc → Sprawdź aktualizacje", "Sprawdza na stronie producenta, czy jest nowsza wersja programu."},
    {"Pomoc → Zgłoś błąd / zaproponuj zmianę", "Wiadomość prosto do autora programu."},
    {"Pomoc → Pokaż plik logu", "Folder z plikiem błędów — wyślij go, gdy coś działa źle."},
    {"Pomoc → Instrukcja obsługi (PDF)", "Instrukcja krok po kroku ze zrzutami ekranu."},
};

// A description that differs between the schemes, for the row whose key is the same text.
struct SchemeDesc {
    std::string_view key, pl, cad;
};
// These texts name the shortcuts by hand in both schemes; they are not made from the command
// table, so a change of a shortcut there has to be repeated here.
constexpr SchemeDesc SCHEME_DESC[] = {
    {"Wpisz skrót + Enter",
     "Spacja działa jak Enter. Polskie skróty, a tam, gdzie się nie gryzą, także skróty standard CAD (CP, MI, RO, "
     "SC, TR, EX, OF, F, CHA, AR, X, REC, POL, C, DLI…). Zestaw: Widok → Ustawienia.",
     "Spacja działa jak Enter. Skróty standard CAD (L, PL, REC, C, A, M, CO, RO, MI, SC, TR, EX, O, F, CHA, AR, X, "
     "DLI…); polskie (OB, UT, FS…) działają tam, gdzie się nie gryzą. Zestaw: Widok → Ustawienia."},
    {"Konflikt skrótów",
     "Zestaw „Polskie”: O okrąg (odsuń = OF), P przesuń, PR prostokąt, W wymiar, R ponów. Standard CAD: Widok → "
     "Ustawienia → Skróty poleceń.",
     "Zestaw „Standard CAD”: O odsuń, PR właściwości, W eksport zaznaczenia, R odśwież; okrąg = C, prostokąt = "
     "REC, wymiar = DLI, ponów = REDO / Ctrl+Y. P (przesuń widok) — środkowy przycisk myszy."},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Strips blanks and tabs from both ends. The result is a view into the caller's text, valid just
// as long as that text is; a text of nothing but blanks gives an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// More than one byte long in UTF-8, so it is compared as a string and its size() is used to step
// over it.
constexpr std::string_view MIDDLE_DOT = "\u00B7";

// The length of the key separator at s[i] (blanks, "/" and "·" in any run),
// 0 when none starts there.
std::size_t separator_at(std::string_view s, std::size_t i) {
    std::size_t j = i;
    // Takes the whole run at once, so "LA · CH" from index 2 gives a blank, the dot's two bytes
    // and a blank: 4. Walking by bytes cannot cut a letter in two, since no byte inside a
    // multi-byte UTF-8 character equals a blank or a slash.
    while (j < s.size()) {
        if (is_blank(s[j]) || s[j] == '/') {
            ++j;
        } else if (s.substr(j, MIDDLE_DOT.size()) == MIDDLE_DOT) {
            j += MIDDLE_DOT.size();
        } else {
            break;
        }
    }
    return j - i;
}

}  // namespace

// The order here is the order of the window's section list and of the rows. A title serves as the
// section's identity as well: filter_rows() compares it and the table starts a header row where it
// changes, so two neighbouring sections must not share one. The size is part of the type; an added
// section needs a larger number, and a removed one a smaller number, or an empty section is left
// at the end.
const std::array<Section, 17> HELP = {{
    {"Mysz", MOUSE},
    {"Klawisze", KEYS},
    {"Pliki i zakładki", FILES},
    {"Rysowanie", DRAW},
    {"Wpisywanie punktów", POINTS},
    {"Edycja", EDIT},
    {"Wymiary", DIMS},
    {"Wymiary przy figurze (F12)", DYN},
    {"Śledzenie punktów (F11)", TRACK},
    {"Tekst i tekst laserowy", TEXTS},
    {"Detale", PARTS},
    {"Biblioteka części", LIBRARY},
    {"Obraz podkładowy", UNDERLAY},
    {"Kalkulator", CALC},
    {"Konsola poleceń", CONSOLE},
    {"Panel boczny i układ okna", PANEL},
    {"Aktualizacje i pomoc", UPDATES},
}};

// Finds the scheme's own description by an exact match of the key as the tables write it, before
// key_display() has changed it. No entry gives nullopt, and all_rows() then keeps the row's own
// text. The views returned point at literals and stay valid for the whole run.
std::optional<std::string_view> scheme_desc(std::string_view key, Scheme s) {
    for (const SchemeDesc& d : SCHEME_DESC)
        if (d.key == key) return s == Scheme::Cad ? d.cad : d.pl;
    return std::nullopt;
}

// Gives the key as scheme `sch` shows it, or the current scheme when none is given. The tables are
// written in the Polish scheme, so that one gets its text back unchanged. For CAD the key is cut
// into separators and pieces: a piece that names a Polish command becomes that command's CAD
// label, another piece is copied. From "O2 / O3" come the pieces "O2" and "O3", with " / " put
// back between them.
std::string key_display(std::string_view key, std::optional<Scheme> sch) {
    const Scheme s = sch.value_or(command_table::scheme());
    if (s == Scheme::Pl) return std::string(key);
    // A trailing remark in parentheses goes, with the blanks before it.
    std::string_view rest = key;
    // The closing parenthesis must be the last character apart from blanks; one in the middle of a
    // key cuts nothing. The cut is made at the first "(", so "W (D)" leaves "W " and, after its
    // blanks go, "W".
    if (const std::string_view t = trim(key); !t.empty() && t.back() == ')') {
        if (const std::size_t open = key.find('('); open != std::string_view::npos) {
            rest = key.substr(0, open);
            while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
        }
    }
    std::string out;
    bool replaced = false;
    for (std::size_t i = 0; i < rest.size();) {
        // A separator is copied as it stands, so the spacing of the key survives the change of its
        // pieces.
        if (const std::size_t sep = separator_at(rest, i)) {
            out += rest.substr(i, sep);
            i += sep;
            continue;
        }
        // Runs to the next separator or the end. No separator starts at i, as the test above has
        // shown, so the piece holds at least one byte and the outer loop moves on each time.
        std::size_t j = i;
        while (j < rest.size() && !separator_at(rest, j)) ++j;
        const std::string_view piece = rest.substr(i, j - i);
        // Looked up in the Polish scheme whatever the scheme asked for, because that is how the
        // tables are written; just the label comes from the CAD one.
        if (const auto cmd = command_table::lookup(piece, Scheme::Pl)) {
            out += command_table::key_label(*cmd, Scheme::Cad);
            replaced = true;
        } else {
            out += piece;
        }
        i = j;
    }
    // With no piece replaced the original key goes back, with the remark cut off above: "Ctrl+E
    // (czysty kontur)" loses its remark only if "Ctrl+E" itself was found and replaced.
    return replaced ? out : std::string(key);
}

// Puts the rows of every section in one list, section after section, so the rows of one section
// stand together; the header rows of the window rely on that. The scheme is settled once at the
// start, so all the rows are made for the same one. Both lookups get the key as the table writes
// it, since a translated key would no longer match SCHEME_DESC.
std::vector<DisplayRow> all_rows(std::optional<Scheme> sch) {
    const Scheme s = sch.value_or(command_table::scheme());
    std::vector<DisplayRow> out;
    // The number of rows in the seventeen tables together. It merely saves reallocations: with
    // more rows the vector grows as usual.
    out.reserve(169);
    for (const Section& sec : HELP)
        for (const Row& r : sec.rows)
            out.push_back(DisplayRow{sec.title, key_display(r.key, s), scheme_desc(r.key, s).value_or(r.desc)});
    return out;
}

// The search text goes before the section: while there is one, `section` is ignored and the whole
// list is searched. Without it the section decides. Either way the rows come back as copies in
// their old order, so they stay grouped by section.
std::vector<DisplayRow> filter_rows(const std::vector<DisplayRow>& rows, std::string_view search,
                                    std::string_view section) {
    // A search of nothing but blanks counts as none. Blanks inside the text stay and must match,
    // since the text is sought as one phrase and not word by word.
    const std::string q = utf8::lower(trim(search));
    std::vector<DisplayRow> out;
    if (!q.empty()) {
        // Any of the three texts is enough, and a part of it will do: " Ctrl+S " becomes "ctrl+s",
        // which finds "Ctrl+S" and also "Ctrl+Shift+V". A hit in the section's title brings all of
        // that section's rows.
        for (const DisplayRow& r : rows)
            if (utf8::lower(r.key).find(q) != std::string::npos || utf8::lower(r.desc).find(q) != std::string::npos ||
                utf8::lower(r.section).find(q) != std::string::npos)
                out.push_back(r);
        return out;
    }
    // An empty section and the name of the "all" entry both mean no limit. An unknown title
    // matches no row and gives an empty list.
    if (section.empty() || section == ALL) return rows;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                 [&](const DisplayRow& r) { return r.section == section; });
    return out;
}

// Comparing with the first row is enough: if the sections differ anywhere, some row differs from
// the first. For an empty list the test is never called, so front() is not touched and the answer
// is false.
bool many_sections(const std::vector<DisplayRow>& rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const DisplayRow& r) { return r.section != rows.front().section; });
}

// The sentence about finding nothing is kept for a search; an empty list without one still reads
// "Pozycji: 0".
std::string count_text(std::size_t n, bool searching) {
    const std::string count = num::int_text(static_cast<long long>(n));
    if (!searching) return "Pozycji: " + count;
    return n > 0 ? "Znaleziono: " + count : std::string("Nic nie znaleziono — spróbuj innego słowa.");
}

// The count is that of the section's full table, whatever the search shows: "Mysz" with its 11
// rows reads "Mysz  (11)".
std::string section_entry(const Section& s) {
    return std::string(s.title) + "  (" + num::int_text(static_cast<long long>(s.rows.size())) + ")";
}

// Takes 85 % of the area each way, capped at MAX_W and MAX_H, and centres the result. Without an
// area it gives a fixed size and `moved` false, which tells the caller to leave the window's place
// alone.
Fit fit_to_area(std::optional<Rect> area) {
    if (!area) return Fit{Rect{0, 0, NO_SCREEN_W, NO_SCREEN_H}, false};
    // The whole part of 85 %, in integers so no rounding of 0.85 creeps in.
    const int w = std::min(MAX_W, static_cast<int>(static_cast<long long>(area->w) * 85 / 100));
    // Widened before the multiplication, so a large size cannot overflow int. The division drops
    // the rest: a height of 1001 gives 85085 / 100 = 850, unless MAX_H is smaller.
    const int h = std::min(MAX_H, static_cast<int>(static_cast<long long>(area->h) * 85 / 100));
    // Integer division rounds towards zero, which for a negative odd number is up: -5 / 2 is -2.
    // This gives -((5 + 1) / 2) = -3, and for 5 it gives 2.
    auto half = [](int d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); };  // rounded down
    // The area's own corner is added because a screen need not begin at 0, 0. With x 1920, width
    // 1001 and a window 850 wide the free 151 pixels give 75, so the window starts at 1995.
    return Fit{Rect{area->x + half(area->w - w), area->y + half(area->h - h), w, h}, true};
}

}  // namespace vm::help
