// The command table and everything read from it. The table is data: one
// row per command, in the order that breaks ties between suggestions.
#include "engine/command_table.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "core/geom/utf8.h"

namespace vm::command_table {

namespace detail {
// norm relies on two things here: a null result means the code point has no mapping and is kept,
// and a non-null string is appended whole, so one letter may become several characters. norm calls
// it only for code points from 0x80 up that are not combining marks.
const char* fold(char32_t cp);  // command_table_fold.cpp
}

namespace {

// The views point at string literals, and Command copies id, name, desc and cad_primary as views,
// so a row must stay in static storage. Each row needs at least one alias: alias_map and key_label
// take the first one without checking.
struct Row {
    std::string_view id, name, desc;
    std::string_view aliases;  // stored form, in order, separated by blanks
    std::string_view cad_primary;
};

// id, Polish name, description, aliases (the Polish primary first), the
// alias that leads the list in the cad scheme.
constexpr Row ROWS[] = {
    {"draw:point", "Punkt", "znacznik punktu (DXF POINT), wiele razy", "PT PUNKT PO POINT", "PO"},
    {"draw:line", "Linia", "odcinki punkt po punkcie", "L LINIA LINE", "L"},
    {"draw:polyline", "Polilinia", "linie i łuki styczne (A, L, Z, U)", "PL POLILINIA PLINE", "PL"},
    {"draw:rect", "Prostokąt", "dwa narożniki albo szer;wys", "PR PROSTOKĄT REC RECTANG RECTANGLE", "REC"},
    {"draw:polygon", "Wielobok", "foremny, wpisany / opisany", "WB WIELOBOK POL POLYGON", "POL"},
    {"draw:circle", "Okrąg", "środek + R (D20 = średnica)", "O OKRĄG C CIRCLE", "C"},
    {"draw:circle2p", "Okrąg 2 pkt", "przez dwa punkty (średnica)", "O2 2P", ""},
    {"draw:circle2pd", "Okrąg 2 pkt + Ø", "przez dwa punkty, wpisana średnica", "O2D 2PD O2Ø", ""},
    {"draw:circle3p", "Okrąg 3 pkt", "przez trzy punkty", "O3 3P", ""},
    {"draw:arc3p", "Łuk 3 pkt", "początek, punkt na łuku, koniec", "A ŁUK ARC", "A"},
    {"draw:arcc", "Łuk środek", "środek, początek, koniec", "AS ŁS", ""},
    {"draw:ellipse", "Elipsa", "środek, oś wielka, oś mała", "EL ELIPSA ELLIPSE", "EL"},
    {"draw:square", "Kwadrat", "narożnik / środek + bok", "KW KWADRAT SQUARE", ""},
    {"draw:arcser", "Łuk P-K-R", "początek, koniec, promień", "ŁR ŁUKR APKR", ""},
    {"draw:slot", "Fasolka", "otwór podłużny: środki łuków + szerokość, 30x10", "FS FASOLKA SLOT OTWÓRPODŁUŻNY", ""},
    {"draw:slotarc", "Fasolka łukowa", "po łuku: środek, początek, kąt, szerokość", "FŁ FASOLKAŁUKOWA NERKA ARCSLOT", ""},
    {"draw:donut", "Pierścień", "podkładka Øz/Øw, seryjnie (Øw 0 = otwory)", "PI PIERŚCIEŃ PODKŁADKA DO DONUT", "DO"},
    {"draw:star", "Gwiazda", "środek, promień, ramiona", "GW GWIAZDA STAR", ""},
    {"circle_ttr", "Okrąg styczny", "do 2 obiektów, promień R", "OST OKRĄGSTYCZNY TTR", "TTR"},
    {"tangent", "Styczna", "linia styczna: punkt ↔ okrąg, okrąg → linia, 2 okręgi, pas (T)", "STY STYCZNA TAN TANGENT LST", ""},
    {"centermark", "Oś otworu", "krzyż osiowy na okręgu / łuku", "OO OSIE OŚOTWORU CM DCE DIMCENTER CENTERMARK", "DCE"},
    {"centerline", "Oś między liniami", "linia osiowa w połowie odstępu dwóch linii (pręt, płaskownik)", "OSL OŚLINII OSIOWA LO CL CENTERLINE", "CENTERLINE"},
    {"break", "Przerwij", "fragment między 2 punktami albo w punkcie", "BR PRZERWIJ BREAK", "BR"},
    {"divide", "Podziel", "punkty co 1/n albo cięcie na n części", "DIV PODZIEL DIVIDE", "DIV"},
    {"measure", "Odmierz", "punkty co zadaną długość", "ME ODMIERZ MEASURE", "ME"},
    {"move", "Przesuń", "zaznaczenie z punktu bazowego", "M P PRZESUŃ MOVE", "M"},
    {"copy", "Kopiuj", "kopie zaznaczenia (wiele razy)", "CO CP K KOPIUJ COPY", "CO"},
    {"erase", "Usuń", "usuwa zaznaczone obiekty", "E USUŃ ERASE DEL DELETE", "E"},
    {"rotate", "Obróć", "obrót wokół punktu", "OB OBRÓĆ RO ROTATE", "RO"},
    {"mirror", "Lustro", "odbicie względem osi", "LU LUSTRO MI MIRROR", "MI"},
    {"scale", "Skala", "współczynnik albo nowy/stary", "SK SKALA SC SCALE", "SC"},
    {"stretch", "Rozciągnij", "okno w lewo + przesunięcie — otwory zostają okrągłe", "S ROZCIĄGNIJ ROZ STRETCH", "S"},
    {"array", "Szyk", "prostokątny, biegunowy albo otwory na okręgu — pola u góry, podgląd od razu", "SZ SZYK AR ARRAY ARRAYRECT ARRAYPOLAR ARRAYCLASSIC", "AR"},
    {"trim", "Utnij", "klik w fragment między przecięciami", "UT UTNIJ TR TRIM", "TR"},
    {"extend", "Wydłuż", "do najbliższej krawędzi", "WD WYDŁUŻ EX EXTEND", "EX"},
    {"offset", "Odsuń", "kontur równoległy w odległości", "OD ODSUŃ OF OFFSET", "O"},
    {"fillet", "Zaokrąglij", "naroże promieniem R", "ZA ZAOKRĄGLIJ F FILLET", "F"},
    {"chamfer", "Fazuj", "naroże fazą a;b", "FA FAZUJ CHA CHAMFER", "CHA"},
    {"explode", "Rozbij", "polilinie, wymiary, tekst laserowy", "RB ROZBIJ X EXPLODE", "X"},
    {"join", "Połącz", "linie i łuki → polilinia, domyka przerwy", "J POŁĄCZ JOIN", "J"},
    {"overkill", "Usuń duplikaty", "kopie, zerowe, nakładające się linie i łuki", "DUP DUPLIKATY USUŃDUPLIKATY OVERKILL", "OVERKILL"},
    {"merge", "Scal kontury", "zaznaczone kształty → zewnętrzny obrys, linie w środku znikają (fasolka z 2 okręgów)", "SCAL SCL SCALKONTURY UNION UNI", ""},
    {"text", "Tekst", "napis (okno tekstu)", "T TEKST TEXT DT MT MTEXT DTEXT", "T"},
    {"text_laser", "Tekst laserowy", "napis wycinany z mostkami", "TL LASER TLASER", ""},
    {"dim:linear", "Wymiar liniowy", "poziomy / pionowy", "W WL DLI DIMLINEAR DIM", "DLI"},
    {"dim:aligned", "Wymiar wyrównany", "równoległy do krawędzi", "WW DAL DIMALIGNED", "DAL"},
    {"dim:continue", "Wymiar łańcuchowy", "kolejne wymiary od końca poprzedniego, na jednej linii", "WŁA ŁAŃCUCH DCO DIMCONT DIMCONTINUE", "DCO"},
    {"dim:baseline", "Wymiar od bazy", "kolejne wymiary od jednej krawędzi bazowej, rząd nad rzędem", "WBA BAZA DBA DIMBASE DIMBASELINE", "DBA"},
    {"dim:diameter", "Średnica", "wymiar Ø okręgu / łuku", "WS ŚR DDI DIMDIAMETER", "DDI"},
    {"dim:radius", "Promień", "wymiar R łuku", "WP DRA DIMRADIUS", "DRA"},
    {"dim:angular", "Wymiar kątowy", "kąt między liniami", "WK DAN DIMANGULAR", "DAN"},
    {"dim:leader", "Odnośnik", "linia odniesienia z tekstem na półce (opis, uwaga, nr pozycji)", "ODN ODNOŚNIK LE LEADER QLEADER MLD MLEADER", "LE"},
    {"dist", "Odległość", "między dwoma punktami (ΔX, ΔY, kąt)", "DI ODL ODLEGŁOŚĆ MIERZ DIST", "DI"},
    {"id", "Współrzędne punktu", "X;Y wskazanego punktu", "ID WSP WSPÓŁRZĘDNE", "ID"},
    {"area", "Pole i obwód", "zaznaczonych konturów albo wskazanych punktów", "AA POLE OBW OBWÓD AREA MEA MEASUREGEOM", "AA"},
    {"list", "Informacje", "zaznaczenie: liczba, gabaryt, długość cięcia", "LI INFO LISTA LIST", "LI"},
    {"check", "Sprawdź kontury", "otwarte końce i przerwy", "SPR SPRAWDŹ CHECK", ""},
    {"fill", "Wypełnij zamknięte", "podgląd materiału", "WYP WYPEŁNIJ FILL", ""},
    {"hatch", "Kreskowanie", "kreskowanie / wypełnienie obszaru (klik w środku albo zaznaczone kontury)", "KR KRESKUJ KRESKOWANIE H BH HATCH BHATCH", "H"},
    {"underlay", "Obraz podkładowy", "zdjęcie / skan do obrysu", "OBRAZ PODKŁAD IMAGE IM IMAGEATTACH IAT", "IAT"},
    {"ul:cal", "Kalibruj podkład", "dwa punkty + prawdziwa długość", "PK KALIBRUJ", ""},
    {"ul:move", "Przesuń podkład", "punkt bazowy → nowe położenie", "PP", ""},
    {"fit", "Dopasuj widok", "cały rysunek na ekranie", "Z ZE DOPASUJ ZOOM", "Z"},
    {"redraw", "Odśwież", "przerysuj widok", "RE REGEN REDRAW ODŚWIEŻ", "R"},
    {"undo", "Cofnij", "Ctrl+Z", "U COFNIJ UNDO", "U"},
    {"redo", "Ponów", "Ctrl+Y", "R PONÓW REDO MREDO", "REDO"},
    {"all", "Zaznacz wszystko", "Ctrl+A", "WSZ ALL SELECTALL", "ALL"},
    {"toggle:ortho", "ORTO", "wł./wył. (F8)", "ORTO ORTHO ORTHOMODE", "ORTHO"},
    {"toggle:osnap", "Punkty charakterystyczne", "wł./wył. (F3)", "OS OSNAP SNAP", "OS"},
    {"app:new", "Nowy rysunek", "Ctrl+N", "NOWY NEW QNEW", "NEW"},
    {"app:open", "Otwórz", "Ctrl+O", "OTWÓRZ OPEN", "OPEN"},
    {"app:save", "Zapisz", "Ctrl+S", "ZAPISZ QSAVE SAVE", "QSAVE"},
    {"app:saveas", "Zapisz jako", "Ctrl+Shift+S", "ZAPISZJAKO SAVEAS", "SAVEAS"},
    {"app:plot", "Podgląd wydruku / PDF", "Ctrl+P", "PDF PLOT PODGLĄD PREVIEW", "PLOT"},
    {"app:print", "Drukuj", "Ctrl+Shift+P — na drukarkę", "DRUKUJ DRUK PRINT", "PRINT"},
    {"app:export", "Eksport zaznaczenia", "Ctrl+E — detal do DXF", "EKSPORT WBLOCK EXPORT", "W"},
    {"app:close", "Zamknij rysunek", "Ctrl+W", "ZAMKNIJ CLOSE", "CLOSE"},
    {"app:quit", "Zakończ program", "Ctrl+Q", "KONIEC QUIT EXIT", "QUIT"},
    {"app:layers", "Warstwy", "panel warstw", "LA WARSTWY LAYER", "LA"},
    {"app:props", "Właściwości", "panel właściwości (Ctrl+1)", "WŁAŚCIWOŚCI CH MO PROPS PROPERTIES", "PR"},
    {"app:library", "Biblioteka części", "Ctrl+B — wstaw część", "BIB BIBLIOTEKA WSTAW I INSERT", "I"},
    {"app:detect", "Wykryj detale", "Ctrl+D", "WYKRYJ DETALE", ""},
    {"app:layout", "Rozłóż detale", "Ctrl+L — z wymiarami", "ROZŁÓŻ", ""},
    {"app:same", "Zaznacz identyczne", "wszystkie takie same jak zaznaczone (np. każdy otwór Ø5)", "ZI IDENTYCZNE SELECTSIMILAR", "SELECTSIMILAR"},
    {"app:dimstyle", "Styl wymiarowania", "wielkość tekstu i strzałek, skala, strzałki, dokładność, mm, kolory", "WST STYLWYM D DST DIMSTYLE DDIM", "D"},
    {"app:history", "Historia poleceń", "F2", "HISTORIA TEXTSCR", "TEXTSCR"},
    {"app:calc", "Kalkulator", "zakładka kalkulatora; =1242/3 liczy w polu", "KALK KALKULATOR CAL QC QUICKCALC", "QC"},
    {"app:help", "Pomoc", "F1 — skróty i polecenia", "POMOC ? HELP", "HELP"},
};

// The name does two jobs: it is the text shown to the user and the key by which CAD_PLANNED finds
// its row in suggestions, so both places must spell it identically.
struct PlannedRow {
    std::string_view name;
    std::string_view aliases;
};

constexpr PlannedRow PLANNED_ROWS[] = {
    {"WYDŁUŻ O DŁUGOŚĆ (LENGTHEN)", "LEN LENGTHEN"},
    {"DOPASUJ WŁAŚCIWOŚCI (MATCHPROP)", "MA MATCHPROP PAINTER"},
    {"EDYCJA POLILINII (PEDIT)", "PE PEDIT"},
    {"WYRÓWNAJ (ALIGN)", "AL ALIGN"},
    {"SPLAJN (SPLINE)", "SPL SPLINE"},
    {"BLOK (BLOCK)", "B BLOCK"},
    {"PROSTA (XLINE)", "XL XLINE"},
    {"WYMIAR WSPÓŁRZĘDNOŚCIOWY (DIMORDINATE)", "DOR DIMORD DIMORDINATE"},
    {"PRZESUŃ WIDOK (PAN)", "PAN"},
};

// lookup compares these aliases directly with normalized text, so they must be written in
// normalized form. Each one is also a stored alias of another command: O belongs to draw:circle,
// PR to draw:rect, W to dim:linear and R to redo, and in the cad scheme those commands give it up.
const std::vector<AliasTarget> CAD_OVERRIDE = {
    {"O", "offset"},
    {"PR", "app:props"},
    {"W", "app:export"},
    {"R", "redraw"},
};

// P is a stored alias of move. In the cad scheme the entry removes it there, makes lookup answer
// nothing and lets planned return the target. Like the overrides, the alias must already be in
// normalized form.
const std::vector<AliasTarget> CAD_PLANNED = {
    {"P", "PRZESUŃ WIDOK (PAN)"},
};

// Cuts at single blanks: "PT PUNKT PO" gives three aliases. Two blanks in a row would produce an
// empty alias between them, while one trailing blank adds nothing. Empty input gives an empty
// list.
std::vector<std::string> split_aliases(std::string_view s) {
    std::vector<std::string> out;
    while (!s.empty()) {
        const std::size_t sp = s.find(' ');
        out.emplace_back(s.substr(0, sp));
        // npos + 1 wraps to 0, so without this exit the last alias would be cut off by zero
        // characters and the loop would never end.
        if (sp == std::string_view::npos) break;
        s.remove_prefix(sp + 1);
    }
    return out;
}

// Non-spacing combining marks of the common blocks (text typed already
// decomposed loses them as the decomposed letters do).
bool combining_mark(char32_t cp) {
    return (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
           (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text, so it lives no longer than that text does. Text
// made only of blanks gives an empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Digits and other numbers among the letters-and-digits of utf8::is_alnum:
// a hint needs a text that starts with a letter.
bool is_number_char(char32_t cp) {
    return (cp >= '0' && cp <= '9') || cp == 0xB2 || cp == 0xB3 || cp == 0xB9 || (cp >= 0xBC && cp <= 0xBE) ||
           (cp >= 0x660 && cp <= 0x669) || (cp >= 0x6F0 && cp <= 0x6F9) || (cp >= 0x966 && cp <= 0x96F) ||
           (cp >= 0x2070 && cp <= 0x2079) || (cp >= 0x2080 && cp <= 0x2089) || (cp >= 0x2150 && cp <= 0x218B) ||
           (cp >= 0x2460 && cp <= 0x249B) || (cp >= 0xFF10 && cp <= 0xFF19);
}

// The maps hold positions in cmds and planned rather than pointers, because both vectors may move
// their elements while the constructor fills them. cmd_norm_names runs parallel to cmds: the same
// index means the same command.
struct Tables {
    std::vector<Command> cmds;
    std::unordered_map<std::string_view, std::size_t> by_id;
    std::unordered_map<std::string, std::size_t> by_norm;  // normalized alias -> command
    std::vector<std::string> cmd_norm_names;               // normalized Polish names, by command
    std::vector<PlannedCommand> planned;
    std::unordered_map<std::string, std::size_t> planned_by_norm;
    std::vector<std::string> cad_taken;  // normalized aliases the cad scheme gives elsewhere

    Tables() {
        for (const Row& r : ROWS) {
            // Taken before the push, the size is the index the new command is about to get. The
            // alias loop below runs after the push and therefore uses size() - 1.
            by_id.emplace(r.id, cmds.size());
            cmds.push_back(Command{r.id, r.name, r.desc, split_aliases(r.aliases), r.cad_primary});
            cmd_norm_names.push_back(norm(r.name));
            // lookup depends on each normalized alias naming one command, so a clash stops the
            // build of the table. The check works on the normalized form: adding LUK beside ŁUK
            // would throw, even within one row. The exception leaves through the first tables()
            // call, and a later call tries the construction again.
            for (const std::string& a : cmds.back().aliases)
                if (!by_norm.emplace(norm(a), cmds.size() - 1).second)
                    throw std::logic_error("command table: alias named twice: " + a);
        }
        for (const PlannedRow& p : PLANNED_ROWS) {
            planned.push_back(PlannedCommand{p.name, split_aliases(p.aliases)});
            // Unlike the real commands, a repeated alias is no error here: emplace leaves the
            // existing entry alone, so the earlier planned row keeps it.
            for (const std::string& a : planned.back().aliases) planned_by_norm.emplace(norm(a), planned.size() - 1);
        }
        // Collects O, PR, W, R and P. Both lists must already be constructed when tables() is
        // first called, since their contents are copied only here.
        for (const auto* list : {&CAD_OVERRIDE, &CAD_PLANNED})
            for (const AliasTarget& t : *list) cad_taken.push_back(norm(t.alias));
    }

    // The argument must already be normalized; a stored alias with diacritics has to go through
    // norm first.
    bool taken(const std::string& n) const {
        return std::find(cad_taken.begin(), cad_taken.end(), n) != cad_taken.end();
    }
};

// Built on the first call and not changed afterwards, so references and pointers into it, such as
// the result of find, stay valid while the program runs.
const Tables& tables() {
    static const Tables t;
    return t;
}

// Starts as Pl to agree with the first contents of alias_map. Change it only through set_scheme,
// which rewrites the map as well; setting it directly would leave cmd_alias() with the primaries
// of the other scheme.
Scheme g_scheme = Scheme::Pl;

// The first fill takes the leading stored alias, which is exactly what primary answers in the Pl
// scheme, so the map is right even if set_scheme is never called.
std::map<std::string, std::string, std::less<>>& alias_map() {
    static std::map<std::string, std::string, std::less<>> m = [] {
        std::map<std::string, std::string, std::less<>> init;
        for (const Command& c : tables().cmds) init.emplace(std::string(c.id), c.aliases.front());
        return init;
    }();
    return m;
}

// The cad list starts with cad_primary, then takes the stored aliases that the scheme has not
// given elsewhere, then the overrides. For draw:circle, stored as O OKRĄG C CIRCLE with primary C,
// the O is dropped and the repeated C skipped, which leaves C, OKRĄG, CIRCLE. For offset the
// result is O, OD, ODSUŃ, OF, OFFSET.
std::vector<std::string> eff_aliases(const Command& c, Scheme s) {
    if (s == Scheme::Pl) return c.aliases;
    const Tables& t = tables();
    std::vector<std::string> out;
    auto add = [&out](const std::string& a) {
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    };
    // Added without asking taken(), because the primary may itself be an override: the O of offset
    // is in cad_taken and would otherwise be lost to the command it now belongs to.
    if (!c.cad_primary.empty()) out.emplace_back(c.cad_primary);
    for (const std::string& a : c.aliases)
        if (!t.taken(norm(a))) add(a);
    // The filter above drops a taken alias from every command, including the override's own
    // target. This gives it back to the target, and add() skips it where it already leads the
    // list.
    for (const AliasTarget& o : CAD_OVERRIDE)
        if (o.target == c.id) add(std::string(o.alias));
    // Keeps the result from being empty when a command has no cad primary and all its aliases are
    // taken. suggestions calls front() on this list unchecked.
    if (out.empty()) return c.aliases;
    return out;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

const std::vector<Command>& commands() { return tables().cmds; }

const Command* find(std::string_view id) {
    const Tables& t = tables();
    const auto it = t.by_id.find(id);
    return it == t.by_id.end() ? nullptr : &t.cmds[it->second];
}

const std::vector<PlannedCommand>& planned_commands() { return tables().planned; }
const std::vector<AliasTarget>& cad_overrides() { return CAD_OVERRIDE; }
const std::vector<AliasTarget>& cad_planned() { return CAD_PLANNED; }

// Works one code point at a time, so "przesuń" becomes "PRZESUN" whether the ń was typed as one
// letter or as n with a combining accent. Blanks inside the text stay: "okrąg 2 pkt" gives "OKRAG
// 2 PKT", which can match a command name but no alias, since aliases contain no blanks.
std::string norm(std::string_view text) {
    text = trim(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // decode moves i past the code point it read; the loop has no other step forward.
        char32_t cp = utf8::decode(text, i);
        if (cp >= 'a' && cp <= 'z') {
            out += static_cast<char>(cp - 'a' + 'A');
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (combining_mark(cp)) {
            // Dropping the mark leaves the base letter written in the round before, which is how
            // decomposed input ends up equal to composed input.
            continue;
        } else if (const char* f = detail::fold(cp)) {
            out += f;
        } else {
            utf8::append(out, cp);
        }
    }
    return out;
}

Scheme scheme() { return g_scheme; }

std::string_view scheme_name(Scheme s) { return s == Scheme::Cad ? "cad" : "pl"; }

// The values are assigned under the keys that alias_map created at its first fill, so no entry is
// added or removed and references held by callers show the new aliases.
void set_scheme(Scheme s) {
    g_scheme = s;
    auto& m = alias_map();
    for (const Command& c : tables().cmds) m[std::string(c.id)] = primary(c.id, s);
}

// Only ASCII letters are lowered, which is enough for the one word compared. " CAD " selects Cad;
// an empty or unknown name falls back to Pl, so a bad setting cannot leave the scheme undefined.
void set_scheme(std::string_view name) {
    std::string l(trim(name));
    for (char& c : l)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    set_scheme(l == "cad" ? Scheme::Cad : Scheme::Pl);
}

const std::map<std::string, std::string, std::less<>>& cmd_alias() { return alias_map(); }

std::vector<std::string> aliases_of(std::string_view cmd, std::optional<Scheme> sch) {
    const Command* c = find(cmd);
    if (!c) return {};
    return eff_aliases(*c, sch.value_or(g_scheme));
}

// The list is empty only for an unknown id, because eff_aliases falls back to the stored aliases.
// In that case the id itself comes back.
std::string primary(std::string_view cmd, std::optional<Scheme> sch) {
    const std::vector<std::string> a = aliases_of(cmd, sch);
    return a.empty() ? std::string(cmd) : a.front();
}

// In the cad scheme the Polish primary is appended only if it is a different alias that still
// works there. rotate has RO and OB, giving "RO · OB"; draw:circle has C and O, but O now means
// offset, so the label is just "C"; move has M in both and shows it once.
std::string key_label(std::string_view cmd, std::optional<Scheme> sch) {
    const Scheme s = sch.value_or(g_scheme);
    std::string p = primary(cmd, s);
    if (s == Scheme::Pl) return p;
    const Command* c = find(cmd);
    if (!c) return p;
    const std::string& pl = c->aliases.front();
    const std::string n = norm(pl);
    if (n != norm(p) && !tables().taken(n)) return p + " · " + pl;
    return p;
}

std::optional<std::string> lookup(std::string_view text, std::optional<Scheme> sch) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    const std::string n = norm(text);
    if (sch.value_or(g_scheme) == Scheme::Cad) {
        // Has to come before the by_norm search, which knows only the stored meaning: "o" would be
        // found there as draw:circle instead of offset.
        for (const AliasTarget& o : CAD_OVERRIDE)
            if (o.alias == n) return std::string(o.target);
        // Returning here keeps P from falling through to by_norm, where it names move. A caller
        // learns the reason from planned, which answers the display name for the same text.
        for (const AliasTarget& p : CAD_PLANNED)
            if (p.alias == n) return std::nullopt;
    }
    // No two aliases share a normalized form, so the normalized text names
    // the same command as the stored alias it may spell exactly.
    const Tables& t = tables();
    const auto it = t.by_norm.find(n);
    if (it == t.by_norm.end()) return std::nullopt;
    return std::string(t.cmds[it->second].id);
}

// Follows the current scheme only; there is no parameter to choose another. P is answered in the
// cad scheme alone, as no planned row lists it. The text is not checked against the real commands,
// so the answer says nothing about what lookup would find.
std::optional<std::string> planned(std::string_view text) {
    if (trim(text).empty()) return std::nullopt;
    const std::string n = norm(text);
    if (g_scheme == Scheme::Cad)
        for (const AliasTarget& p : CAD_PLANNED)
            if (p.alias == n) return std::string(p.target);
    const Tables& t = tables();
    const auto it = t.planned_by_norm.find(n);
    if (it == t.planned_by_norm.end()) return std::nullopt;
    return std::string(t.planned[it->second].name);
}

// Every match gets a key of class, alias length and alias position, and the smallest key wins: 0
// is an exact alias, 1 an alias prefix, 2 a name prefix, 3 a name part and 4 a planned prefix. For
// "pr" in Pl, PR gets {0,2,0}, PRINT {1,5,2} and PROPS {1,5,3}, so the position decides between
// the last two. Each command contributes at most one row.
std::vector<Suggestion> suggestions(std::string_view text, std::size_t limit) {
    const std::string q = norm(text);
    if (q.empty()) return {};
    {
        std::size_t i = 0;
        const char32_t first = utf8::decode(q, i);
        const bool letter = utf8::is_alnum(first) && !is_number_char(first);
        // Text starting with a digit gets no hints, though lookup still accepts aliases such as
        // 2P. The question mark passes because it is an alias of app:help.
        if (!letter && first != '?') return {};
    }
    const std::size_t qlen = utf8::length(q);
    using Key = std::tuple<int, std::size_t, std::size_t>;
    struct Offer {
        Key key;
        Suggestion row;
    };
    std::vector<Offer> offers;
    const Tables& t = tables();
    const Scheme s = g_scheme;

    for (std::size_t ci = 0; ci < t.cmds.size(); ++ci) {
        const Command& c = t.cmds[ci];
        const std::vector<std::string> eff = eff_aliases(c, s);
        std::optional<Key> best;
        std::string best_alias;
        auto offer = [&](Key k, const std::string& alias) {
            // Strictly less, so on equal keys the offer made first stays.
            if (!best || k < *best) {
                best = k;
                best_alias = alias;
            }
        };
        for (std::size_t j = 0; j < eff.size(); ++j) {
            const std::string n = norm(eff[j]);
            if (n == q) offer({0, utf8::length(eff[j]), j}, eff[j]);
            else if (starts_with(n, q)) offer({1, utf8::length(eff[j]), j}, eff[j]);
        }
        const std::string& name = t.cmd_norm_names[ci];
        const std::size_t first_len = utf8::length(eff.front());
        // Names are matched only from two letters at the start and three inside, so that one
        // letter does not bring up much of the table. The row shows the leading alias, as no alias
        // matched. These classes cannot displace an alias match, whose class is 0 or 1.
        if (qlen >= 2 && starts_with(name, q)) offer({2, first_len, 0}, eff.front());
        else if (qlen >= 3 && name.find(q) != std::string::npos) offer({3, first_len, 0}, eff.front());
        if (!best) continue;
        Suggestion row{best_alias, std::string(c.id), std::string(c.name), std::string(c.desc), {}, false};
        for (const std::string& a : eff)
            if (a != best_alias) row.other.push_back(a);
        offers.push_back({*best, std::move(row)});
    }

    // Planned commands, each display name once with its best offer: exact
    // aliases after every exact real one, prefixes last.
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> plan;
    // The views point into the static table, so they outlive this call; plan itself is a local
    // copy that the cad aliases can be added to.
    for (const PlannedCommand& p : t.planned) {
        plan.emplace_back(p.name, std::vector<std::string_view>(p.aliases.begin(), p.aliases.end()));
    }
    if (s == Scheme::Cad)
        for (const AliasTarget& p : CAD_PLANNED) {
            auto it = std::find_if(plan.begin(), plan.end(), [&](const auto& e) { return e.first == p.target; });
            if (it == plan.end()) plan.emplace_back(p.target, std::vector<std::string_view>{});
            // Searched again because emplace_back may have moved the elements and left the earlier
            // iterator invalid.
            it = std::find_if(plan.begin(), plan.end(), [&](const auto& e) { return e.first == p.target; });
            it->second.push_back(p.alias);
        }
    for (const auto& [name, aliases] : plan) {
        std::optional<Key> best;
        std::string_view best_alias;
        for (std::string_view a : aliases) {
            const std::string n = norm(a);
            std::optional<Key> k;
            // The added 100 exceeds the length of any alias in the table, yet the class stays 0.
            // In the cad scheme "p" gives the planned pan {0,101,0}: behind an exact real alias,
            // but ahead of every real prefix such as PL with {1,2,...}.
            if (n == q) k = Key{0, utf8::length(a) + 100, 0};
            else if (qlen >= 2 && starts_with(n, q)) k = Key{4, utf8::length(a), 0};
            if (k && (!best || *k < *best)) {
                best = k;
                best_alias = a;
            }
        }
        if (best)
            offers.push_back({*best, Suggestion{std::string(best_alias), std::nullopt, std::string(name),
                                                std::string(PLANNED_DESC), {}, true}});
    }

    // Stability matters because keys can be equal: for "pr" both WP and PP get {2,2,0}, and WP
    // comes first only because its command stands earlier in the table.
    std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) { return a.key < b.key; });
    std::vector<Suggestion> out;
    for (std::size_t i = 0; i < offers.size() && i < limit; ++i) out.push_back(std::move(offers[i].row));
    return out;
}

History::History(const std::vector<std::string>& items, std::size_t limit) : limit_(limit) {
    for (const std::string& s : items)
        if (!trim(s).empty()) items_.push_back(s);
    // Drops from the front, where the oldest entries are. The size check keeps the iterator
    // arithmetic inside the vector; a limit of 0 empties it.
    if (items_.size() > limit_) items_.erase(items_.begin(), items_.end() - static_cast<std::ptrdiff_t>(limit_));
}

void History::add(std::string_view text) {
    // Done before the early returns, so even a blank entry ends navigation. It also must not
    // outlast the changes below, which shift the positions pos_ refers to.
    pos_.reset();
    // A copy rather than a view: text may point into an entry of items_, which the erase below
    // would move or destroy.
    const std::string t(trim(text));
    if (t.empty()) return;
    if (!items_.empty() && items_.back() == t) return;
    // Removes every equal entry, not just one, since the list given to the constructor may contain
    // repeats.
    std::erase(items_, t);
    items_.push_back(t);
    if (items_.size() > limit_) items_.erase(items_.begin(), items_.end() - static_cast<std::ptrdiff_t>(limit_));
}

// Navigation starts one past the newest entry, so the first step lands on the newest: with three
// entries pos_ goes from 3 to 2. At the oldest entry further calls keep returning it. An empty
// history answers nothing and does not start navigation, so no draft is saved.
std::optional<std::string> History::prev(std::string_view current) {
    if (items_.empty()) return std::nullopt;
    if (!pos_) {
        draft_ = std::string(current);
        pos_ = items_.size();
    }
    if (*pos_ > 0) --*pos_;
    return items_[*pos_];
}

// Does nothing unless prev has started navigation. With three entries and pos_ at 2, the step
// reaches 3, so pos_ is cleared and the draft saved by prev comes back; the next call to prev then
// saves a new draft.
std::optional<std::string> History::next() {
    if (!pos_) return std::nullopt;
    ++*pos_;
    if (*pos_ >= items_.size()) {
        pos_.reset();
        return draft_;
    }
    return items_[*pos_];
}

}  // namespace vm::command_table
