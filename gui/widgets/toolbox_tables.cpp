/*
 * Holds the options bar's fixed texts and rectangle modes, and turns typed text into a number. The
 * tables are constant once built. `rect_cmd` translates the mode strings used in `RECT_CHOICES`
 * into command text, while `option_number` checks the form of a number before it is parsed.
 */
#include "gui/widgets/toolbox_tables.h"

#include <QRegularExpression>

#include "core/geom/num.h"

namespace vm::widgets {

// Built on the first call. Keys match exactly, with colons, units and double spaces, so a label
// changed in the bar must be changed here too.
const std::map<QString, QString>& SHORT_TEXT() {
    static const std::map<QString, QString> m{
        {"Warstwa:", "Warst."},
        {"Kolor:", ""},
        {"Linia:", ""},
        {"Szer.", "Sz."},
        {"Odległość [mm]:", "Odl."},
        {"Promień R:", "R"},
        {"Faza [mm]:", "Faza"},
        {"Wysięg [mm]:", "Wysięg"},
        {"Kierunek:", ""},
        {"Odsunięcie [mm]:", "Odsun."},
        {"Do linii:", ""},
        {"Ramiona:", "Ram."},
        {"Boki:", "Boki"},
        {"Wewn. %", "W%"},
        {"Ø zewn.", "Øz"},
        {"Ø wewn.", "Øw"},
        {"Dł. × szer.", "L×B"},
        {"Prostokątny", "Prost."},
        {"Biegunowy", "Bieg."},
        {"Otwory na okręgu", "Otwory"},
        {"Kolumny", "Kol."},
        {"Rzędy", "Rz."},
        {"Rozstaw X", "X"},
        {"Długość X", "Dł. X"},
        {"Kąt całkowity", "Kąt cał."},
        {"Kąt między", "Kąt mię."},
        {"Ø rozstawu", "ØR"},
        {"Obracaj kopie", "Obracaj"},
        {"↺ Przeciwnie", "↺"},
        {"↻ Zgodnie", "↻"},
        {"Ø otworu", "Ø"},
        {"Kąt startu", "Kąt 0"},
        {"Liczba", "n"},
        {"Prześwit", "Prześw."},
        {"Z krawędzi", "Krawędź"},
        {"Obróć 90°  [R]", "90° [R]"},
        {"Przesuń o wektor", "Przesuń"},
        {"Kopiuj o wektor", "Kopiuj"},
        {"Rozciągnij o wektor", "Rozciągnij"},
        {"Cała polilinia", "Cała pl."},
        {"Tnij na kawałki", "Tnij"},
        {"Przedłuż łuk", "Przedłuż"},
        {"Przytnij (pas)", "Pas"},
        {"Prostopadła", "Prostop."},
        {"Równoległa", "Równol."},
        {"Zostaw oryginał", "Zostaw"},
        {"Usuń oryginał", "Usuń"},
    };
    return m;
}

// Each mode occurs twice, so a row is identified by `mode` together with `square`.
const std::vector<RectChoice> RECT_CHOICES{
    {"Narożniki", "corner", false},
    {"Od środka", "center", false},
    {"3 punkty", "3p", false},
    {"Kwadrat · narożniki", "corner", true},
    {"Kwadrat · od środka", "center", true},
    {"Kwadrat · 3 punkty", "3p", true},
};

// The square flag plays no part: both "corner" rows give "N".
QString rect_cmd(std::string_view mode) {
    if (mode == "corner") return "N";
    if (mode == "center") return "S";
    if (mode == "3p") return "3P";
    return {};
}

std::optional<double> option_number(const QString& text) {
    // Accepts "5.", ".5" and "1,5e3" (1500), but not an empty text, "inf" or hexadecimal.
    static const QRegularExpression DECIMAL(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)");
    // A comma is never a thousands separator: "1,000" reads as 1, and "1,000.5" fails the pattern
    // with its two points.
    const QString t = text.trimmed().replace(',', '.');
    if (!DECIMAL.match(t).hasMatch()) return std::nullopt;
    return num::parse_finite(t.toStdString());
}

}  // namespace vm::widgets
