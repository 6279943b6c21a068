// The menu bar through `vmprobe window`: `dump menubar` read as the menus
// show it (texts, the shortcut column, checks, enabled states, separators,
// submenus) and compared with one listing for a new drawing and for
// plate.dxf; one action checked from one menu shows checked in the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

// One line per entry, two blanks deeper per submenu: "text | column",
// " [x]" or " [ ]" for a checkable entry, " (off)" for a disabled one,
// "---" for a separator, "> title" for a submenu. A shortcut reads as the
// menu shows it, in Qt's Polish names ("Ctrl+Tabulator").
void listing(const json& entries, int depth, std::vector<std::string>& out) {
    const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
    for (const json& e : entries) {
        if (e.value("separator", false)) {
            out.push_back(pad + "---");
            continue;
        }
        if (e.contains("menu")) {
            out.push_back(pad + "> " + e["menu"].value("title", ""));
            listing(e["menu"]["entries"], depth + 1, out);
            continue;
        }
        std::string l = pad + e.value("text", "");
        if (e.contains("column")) l += " | " + e.value("column", "");
        if (e.contains("checked")) l += e.value("checked", false) ? " [x]" : " [ ]";
        if (!e.value("enabled", true)) l += " (off)";
        if (e.value("bold", false)) l += " (bold)";
        out.push_back(l);
    }
}

std::vector<std::string> listing(const json& dump) {
    std::vector<std::string> out;
    for (const json& m : dump["menus"]) {
        out.push_back(m.value("title", ""));
        listing(m["entries"], 1, out);
    }
    return out;
}

// The menus of a first start, entry by entry. A line starting with "?"
// belongs to the tool bars (their toggles, the lock and the placing
// entries), left out for a window built without them.
const char* const EXPECTED = R"(Plik
  Nowy rysunek | Ctrl+N
  Otwórz… | Ctrl+O
  > Ostatnie pliki
  ---
  Zapisz DXF | Ctrl+S
  Zapisz jako… (DXF / PLT / SVG / PNG) | Ctrl+Shift+S
  ---
  Eksport zaznaczenia do DXF… | Ctrl+E
  Podgląd wydruku / PDF… | Ctrl+P
  Drukuj… | Ctrl+Shift+P
  ---
  Zamknij rysunek | Ctrl+W
  Następny rysunek | Ctrl+Tabulator
  Poprzedni rysunek | Ctrl+Shift+Tabulator
  ---
  > Kopia bezpieczeństwa
    Autozapis wyłączony [ ]
    Autozapis co 2 min [ ]
    Autozapis co 5 min [x]
    Autozapis co 10 min [ ]
    Autozapis co 15 min [ ]
    ---
    Kopia .bak przy zapisie (poprzednia wersja pliku) [x]
    ---
    Przywróć rysunki z autozapisu…
    Pokaż folder autozapisu
  ---
  Zakończ | Ctrl+Q
Edycja
  Cofnij | Ctrl+Z (off)
  Ponów | Ctrl+Y (off)
  ---
  Wytnij | Ctrl+X
  Kopiuj do schowka | Ctrl+C
  Kopiuj z punktem bazowym | Ctrl+Shift+C
  Wklej | Ctrl+V
  Wklej w to samo miejsce | Ctrl+Shift+V
  ---
  Usuń | E / Del
  ---
  Zaznacz wszystko | Ctrl+A
Rysuj
  Linia | L [ ]
  Styczna | STY [ ]
  Polilinia | PL [ ]
  ---
  Wielobok | WB [ ]
  Gwiazda | GW [ ]
  Prostokąt | PR [ ]
  Kwadrat | KW [ ]
  Fasolka | FS [ ]
  Fasolka łukowa | FŁ [ ]
  ---
  Łuk: 3 punkty | A [ ]
  Łuk: środek, początek, koniec | AS [ ]
  Łuk: początek, koniec, promień | ŁR [ ]
  ---
  Okrąg: środek + promień | O [ ]
  Okrąg: 2 punkty | O2 [ ]
  Okrąg: 2 punkty + średnica | O2D [ ]
  Okrąg: 3 punkty | O3 [ ]
  Okrąg styczny do 2 obiektów | OST [ ]
  Pierścień / podkładka | PI [ ]
  Elipsa | EL [ ]
  ---
  Punkt | PT [ ]
  Podziel | DIV [ ]
  Odmierz | ME [ ]
  ---
  Kreskowanie / wypełnienie | KR [ ]
  ---
  Tekst | T
  Tekst laserowy z mostkami | TL
  ---
  Biblioteka części… | Ctrl+B
  > Obraz podkładowy
    Obraz podkładowy… | OBRAZ
    ---
    Kalibruj podkład (2 punkty) | PK (off)
    Przesuń podkład | PP (off)
    ---
    Pokaż podkład [ ] (off)
    Ustawienia podkładu… (off)
Zmień
  Usuń | E / Del
  Kopiuj | CO [ ]
  Lustro | LU [ ]
  Odsuń | OD [ ]
  Szyk | SZ [ ]
  ---
  Przesuń | M [ ]
  Obróć | OB [ ]
  Skala | SK [ ]
  Rozciągnij | S [ ]
  ---
  Utnij | UT [ ]
  Wydłuż | WD [ ]
  Przerwij | BR [ ]
  Połącz w polilinię | J
  Scal kontury | SCAL
  ---
  Fazuj | FA [ ]
  Zaokrąglij | ZA [ ]
  ---
  Rozbij | RB
  Usuń duplikaty | DUP
Wymiary
  Wymiar liniowy | W [ ]
  Wymiar wyrównany | WW [ ]
  Wymiar łańcuchowy | WŁA [ ]
  Wymiar od bazy | WBA [ ]
  Promień | WP [ ]
  Średnica | WS [ ]
  Wymiar kątowy | WK [ ]
  ---
  Odnośnik (linia odniesienia z tekstem) | ODN [ ]
  ---
  Oś otworu | OO [ ]
  Oś między liniami | OSL [ ]
  ---
  Styl wymiarowania… | WST
  Wymiar steruje geometrią [x]
Detale
  Wykryj detale | Ctrl+D
  Rozłóż detale z wymiarami | Ctrl+L
  Wymiaruj automatycznie
  ---
  Utwórz detal z zaznaczenia
  Zaznacz identyczne
  ---
  Sprawdź kontury | SPR [ ]
  Wypełnij zamknięte kontury | WYP [ ]
  Połącz w polilinię | J
  Scal kontury | SCAL
  Usuń duplikaty | DUP
Widok
  Dopasuj widok | Z
  Powiększ | Ctrl++
  Pomniejsz | Ctrl+-
  Ciemne tło [x]
  Kolory linii z pliku [x]
  Pokaż punkt 0,0 [x]
  Ustawienia rysowania…
  ---
  Sprawdź kontury | SPR [ ]
  Wypełnij zamknięte kontury | WYP [ ]
  ---
  > Paski narzędzi
?    Pasek „Plik” [x]
?    Pasek „Rysuj” [x]
?    Pasek „Zmień” [x]
?    Pasek „Wymiary” [x]
?    Pasek „Detale” [x]
    ---
    Przywróć domyślny układ pasków
?    Zablokuj położenie pasków [ ]
  > Pasek „Rysuj” — położenie
?    Po lewej [x]
?    Po prawej [ ]
?    U góry [ ]
?    Na dole [ ]
    ---
?    Zablokuj położenie pasków [ ]
    Przeciągnij uchwyt paska na dowolną krawędź okna (off)
  Panel boczny | Ctrl+1
  Panel boczny — ustawienia…
  Historia poleceń | F2
Pomoc
  Skróty i polecenia | F1
  Instrukcja obsługi (PDF)
  ---
  Zgłoś błąd / zaproponuj zmianę…
  Pokaż plik logu (błędy programu)
  ---
  Sprawdź aktualizacje
  Sprawdzaj aktualizacje przy starcie [x]
  ---
  O programie)";

// The expected lines for a window with or without its tool bars.
std::vector<std::string> expected(bool bars) {
    std::vector<std::string> out;
    std::istringstream in(EXPECTED);
    for (std::string l; std::getline(in, l);) {
        if (l.starts_with("?")) {
            if (bars) out.push_back(l.substr(1));
            continue;
        }
        out.push_back(l);
    }
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& l : v) s += l + "\n";
    return s;
}

}  // namespace

TEST(MenusProbe, TheMenuBarListsEveryEntryOfTheEightMenus) {
    namespace fs = std::filesystem;
    const std::string plate = (fs::path(vm::test::source_dir()) / "examples" / "plate.dxf").string();
    for (const std::string& in : {std::string("none"), plate}) {
        SCOPED_TRACE(in);
        const auto r = vm::test::ui_records("window", in, "dump menubar\n");
        ASSERT_EQ(r.size(), 2u);
        const std::vector<std::string> got = listing(r[1]["dump"]);
        EXPECT_EQ(joined(got), joined(expected(true)));
    }
}

TEST(MenusProbe, AMenuByItsTitleAndOneActionCheckedInEveryMenu) {
    const auto r = vm::test::ui_records("window", "none",
                                        "dump menubar/Detale\n"
                                        "action a_check\n"
                                        "dump menubar\n");
    ASSERT_EQ(r.size(), 4u);
    const json& entries = r[1]["dump"]["entries"];
    ASSERT_TRUE(entries.is_array()) << r[1].dump();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].value("name", ""), "a_detect");
    // "Sprawdź kontury" stands in "Widok" and "Detale": checked in both.
    int checked = 0;
    for (const std::string& l : listing(r[3]["dump"]))
        if (l.find("Sprawdź kontury | SPR [x]") != std::string::npos) ++checked;
    EXPECT_EQ(checked, 2);
}
