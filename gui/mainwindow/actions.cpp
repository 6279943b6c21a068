// The window's action table: one row per action, made into Qt actions by one
// factory (see actions.h).
#include "gui/mainwindow/actions.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QList>
#include <QSettings>
#include <QSignalBlocker>
#include <QUndoGroup>

#include "core/geom/num.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"
#include "gui/dialogs/pdf_dialog.h"
#include "gui/halvern/update.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/app_settings.h"
#include "gui/widgets/icons.h"
#include "gui/widgets/qtext.h"

namespace vm {

namespace {

// The clipboard rows go through the window's clipboard handling (a short
// one-line text pasted into the command line, the controls synchronised).
template <int What>
void clip(MainWindow& w) {
    // The template argument is an index into this array, and the rows use clip<0> to clip<4>:
    // clip<3> sends "paste". The order must therefore follow the rows. An instance is a plain
    // function of the window, so it fits the call column without a lambda.
    static constexpr std::string_view WHAT[] = {"cut", "copy", "base", "paste", "orig"};
    w.clip(WHAT[What]);
}

// The update checker is the window's child once the status bar made it.
halvern::UpdateChecker* checker(MainWindow& w) { return w.findChild<halvern::UpdateChecker*>(); }

using A = WindowActions;
using M = Make;

// clang-format off
constexpr std::string_view TIP_NEW = "Pusty rysunek w nowej zakładce";
// Shown on the preview row. It shares export_pdf_dialog with the print row and differs in the mode
// passed, Pdf or Print, so a change to that dialog can touch both texts.
constexpr std::string_view TIP_PDF = "Arkusze, formaty i skale — potem Zapisz PDF albo Drukuj";
constexpr std::string_view TIP_PRINT = "Druk na drukarkę: podgląd arkuszy → wybór drukarki, kopii i zakresu";
// Names Ctrl+V, the key in the a_clip_paste row. The text is written by hand, so a change of that
// key has to be repeated here.
constexpr std::string_view TIP_COPY = "Zaznaczone obiekty do schowka — potem Ctrl+V w tym albo innym rysunku";
constexpr std::string_view TIP_CUT = "Zaznaczone obiekty do schowka i usuń z rysunku";
constexpr std::string_view TIP_PASTE = "Obiekty ze schowka za kursorem — kliknij, gdzie wstawić";
// Tells the two paste rows apart: clip<3> lets the user pick the place, while clip<4> sends "orig"
// for the coordinates of the source drawing.
constexpr std::string_view TIP_ORIG = "Obiekty ze schowka w tych samych współrzędnych co w rysunku źródłowym";
constexpr std::string_view TIP_BASE = "Wskaż punkt — przy wklejaniu kursor będzie trzymał ten punkt";
// This and the next text belong to rows with the commands "dim:continue" and "dim:baseline". They
// are Check rows, so the command reaches the window unchanged and sync_checks finds the actions
// under the same full text.
constexpr std::string_view TIP_DCO = "Kolejne wymiary od końca poprzedniego, na jednej linii (zaczyna od ostatniego wymiaru liniowego albo LPM na wymiar)";
constexpr std::string_view TIP_DBA = "Kolejne wymiary od jednej krawędzi bazowej, rząd nad rzędem (zaczyna od ostatniego wymiaru liniowego albo LPM na wymiar)";
constexpr std::string_view TIP_DLEAD = "Grot na obiekcie → półka → tekst (opis, uwaga, gatunek, nr pozycji). Przypięty do punktu obiektu idzie razem z nim";
// The row opens its settings by a window call instead of a canvas command, so run_command and its
// test for an open tab are not involved.
constexpr std::string_view TIP_DIMSTYLE = "Wielkość tekstu i strzałek, skala wymiarów, rodzaj strzałek, tekst nad / na / pod linią, dokładność, „mm”, kolory — standard CAD";
constexpr std::string_view TIP_DIMPART = "Wymiary na zaznaczonym detalu w miejscu (albo na pozycji wybranej na liście)";
// Ends with the command-line name ZI because the row's alias column is empty: the label carries no
// alias, and this is the one place in the table where the name appears. The key column is empty,
// too.
constexpr std::string_view TIP_SAME = "Zaznacza wszystkie takie same jak zaznaczony: otwór Ø5 → każdy otwór Ø5 (też kilka wzorów naraz); cały detal → wszystkie jego kopie  ·  konsola: ZI";
// The row asks for the panel page "library", one of the pages that TIP_PANEL lists; a new name for
// the page has to reach both.
constexpr std::string_view TIP_LIB = "Gotowe części: blachy, otwory, profile, złączne + własne pliki DXF";
// The toggle behind this text starts from the setting "dim_drive", with on as the fallback. "=20"
// in a dimension is the exception it names: text only, geometry untouched.
constexpr std::string_view TIP_DRIVE = "Wpisana wartość wymiaru przesuwa/rozciąga geometrię. „=20” — tylko tekst.";
// Explains the off state, since on is the start value: with no "file_colors" setting the action
// begins checked, and this is what a click leads to.
constexpr std::string_view TIP_FILECOL = "Wyłączone — wszystkie linie jednym kolorem (białe na ciemnym tle, czarne na jasnym)";
constexpr std::string_view TIP_ORIGIN = "Krzyżyk osi X/Y w punkcie 0,0 — tylko na ekranie, nie trafia do zapisu ani wydruku";
constexpr std::string_view TIP_VIEWSET = "Kolor tła, grubość linii, wygładzanie, skróty poleceń (polskie / standard CAD)";
// The contour check and the fill below have no setting and start unchecked, so neither state comes
// back from the last session through this table.
constexpr std::string_view TIP_CHECK = "Otwarte końce i przerwy w konturach (czerwone kółka + odległość). Obiekty z otwartymi końcami zostają zaznaczone.";
constexpr std::string_view TIP_FILL = "Podgląd materiału: zamknięte kontury wypełnione, otwory puste. Kontur z przerwą się nie wypełni.";
constexpr std::string_view TIP_POINT = "Punkt (DXF POINT) — znacznik, np. środek otworu do trasowania; można wstawiać wiele razy";
constexpr std::string_view TIP_CIRC2D = "Okrąg przez 2 wskazane punkty o wpisanej średnicy — ruch myszy zmienia wielkość, okrąg zawsze przechodzi przez oba punkty";
constexpr std::string_view TIP_SLOT = "Fasolka (otwór podłużny): środki łuków + szerokość · 30x10 = długość × szerokość";
constexpr std::string_view TIP_SLOTARC = "Fasolka po łuku (nerka): środek łuku, początek, kąt, szerokość";
constexpr std::string_view TIP_DONUT = "Dwa okręgi współśrodkowe Ø zewn. / Ø wewn. — klikaj środki (wiele razy)";
// First text of the tools that work on existing objects. Their rows stand among the drawing tools
// but are made as Check, not Draw, so command() adds no "draw:" and the registry is asked for
// "circle_ttr" itself.
constexpr std::string_view TIP_TTR = "Promień, potem dwa obiekty (linie, łuki, okręgi)";
constexpr std::string_view TIP_TAN = "Linia styczna: z punktu do okręgu / łuku, od okręgu do punktu albo linii (prostopadła / równoległa), do dwóch okręgów · T — pas (zamknięty kontur)";
// This text and the next two promise that the result stays out of cutting. Nothing in this table
// enforces that; the rows only name the commands.
constexpr std::string_view TIP_CMARK = "Krzyż osiowy na okręgu / łuku (zaznaczone otwory — wszystkie naraz). Linia osiowa nie trafia do cięcia";
constexpr std::string_view TIP_CLINE = "Kliknij dwie linie (np. dwa boki pręta / płaskownika) — linia osiowa w połowie odstępu; nierównoległe — dwusieczna kąta. Warstwa OSIE, nie trafia do cięcia";
// KR here is the row's alias. Aliases quoted inside tips are plain text, so renaming one means
// searching the tips as well: TIP_ARR quotes SZ and TIP_SAME quotes ZI in the same way.
constexpr std::string_view TIP_HATCH = "LPM w środku zamkniętego obszaru — kreskowanie albo pełne wypełnienie, otwory zostają puste (albo zaznacz kontury przed KR). Nie trafia do cięcia";
// P in brackets is an option letter of the tool, not a command alias; the fillet and chamfer texts
// use P for the whole polyline.
constexpr std::string_view TIP_BREAK = "Usuń fragment obiektu między dwoma punktami albo podziel go w punkcie (P)";
// Tells two neighbours apart: here a count of parts is given and the length follows, in
// TIP_MEASURE a length is given and the count follows.
constexpr std::string_view TIP_DIVIDE = "Punkty dzielące obiekt na n równych części albo cięcie na n kawałków";
constexpr std::string_view TIP_MEASURE = "Punkty co zadaną długość wzdłuż obiektu";
// The plain and the laser text rows call text_dialog with false and true, so one method serves
// both and the argument chooses between them.
constexpr std::string_view TIP_TEXT = "Opis na rysunku: treść, czcionka, wysokość — potem wskaż miejsce";
constexpr std::string_view TIP_LTEXT = "Kontury liter do cięcia laserem — mostki trzymają środki liter (O, A, B, 8)";
constexpr std::string_view TIP_UL_INSERT = "Wstaw zdjęcie / skan (PNG, JPG…) pod rysunek i obrysuj go";
// Calibrating and moving are canvas commands, "ul:cal" and "ul:move", while inserting and editing
// an underlay are window calls. Only the first pair goes through run_command and so needs an open
// tab there.
constexpr std::string_view TIP_UL_CAL = "Wskaż dwa punkty na obrazie i wpisz ich prawdziwą odległość — obraz się przeskaluje";
constexpr std::string_view TIP_UL_MOVE = "Punkt bazowy i nowe położenie obrazu";
constexpr std::string_view TIP_UL_EDIT = "Położenie, wymiar, dpi, obrót, przezroczystość, usunięcie";
// Exploding, joining, merging and removing duplicates are Act rows: they get no entry in
// tool_actions, so sync_checks has no check mark to keep for them.
constexpr std::string_view TIP_EXPLODE = "Polilinia / prostokąt → linie i łuki · wymiar → linie i tekst · tekst laserowy → polilinie";
constexpr std::string_view TIP_JOIN = "Zaznaczone linie, łuki i otwarte polilinie → polilinie (zamknięte, gdy się domykają). Przerwy do podanej wartości domyka prostym odcinkiem";
constexpr std::string_view TIP_MERGE = "Zaznaczone kształty → sam zewnętrzny obrys, linie w środku znikają (np. fasolka z 2 okręgów i 2 linii). Otwory leżące w całości w środku blachy zostają";
constexpr std::string_view TIP_OVERKILL = "Kopie leżące na sobie, obiekty zerowej długości, nakładające się linie i łuki — w zaznaczeniu albo na całym rysunku. Laser nie tnie dwa razy";
// Stretching is a Check row, whereas the array, trim, extend, offset, fillet and chamfer rows
// after it are Tool rows. Both kinds enter tool_actions the same way, and command() adds a prefix
// to neither.
constexpr std::string_view TIP_STR = "Okno od prawej do lewej przez koniec detalu → punkt bazowy → przesunięcie. Linie się wydłużają, otwory w oknie jadą razem z końcem i zostają okrągłe";
constexpr std::string_view TIP_ARR = "Kopie zaznaczenia w rzędach i kolumnach albo wokół środka, albo otwory na okręgu (zaznaczyć można przed albo po SZ)";
constexpr std::string_view TIP_TRIM = "Kliknij fragment do usunięcia — tnie na przecięciach";
constexpr std::string_view TIP_EXT = "Wydłuż linię / łuk do najbliższego obiektu";
constexpr std::string_view TIP_OFF = "Kopia równoległa w podanej odległości (kontur, łuki, linie)";
constexpr std::string_view TIP_FIL = "Zaokrąglij narożnik promieniem R (P — cała polilinia)";
constexpr std::string_view TIP_CHA = "Sfazuj narożnik (P — cała polilinia)";
constexpr std::string_view TIP_MANUAL = "Instrukcja krok po kroku — otwiera się w przeglądarce PDF";
constexpr std::string_view TIP_FEEDBACK = "Wiadomość prosto do autora programu: błąd, pomysł, brakująca funkcja";
// The page names are listed by hand and have to follow the panel's pages; the row's Ctrl+1 only
// shows or hides the panel as a whole.
constexpr std::string_view TIP_PANEL = "Pokaż / schowaj panel boczny (Właściwości, Warstwy, Detale, Biblioteka, Kalkulator)";
// The row has neither a command nor a call, so make_action creates the action, adds it to the
// window and connects nothing to it.
constexpr std::string_view TIP_DEFAULT_BARS = "Rysuj i Zmień po lewej, Plik / Wymiary / Detale u góry";

// One row fills the members of ActionRow in order; columns left out at the end take their
// defaults. A row is wired by the first match: Toggle and Stored use toggled, then a non-empty cmd
// goes to run_command, then a non-null call is called. So a call beside a cmd would be ignored.
// Undo and Redo need neither, as the undo group supplies their actions. The member and name
// columns must name the same action, since by_name searches the name and returns the member. The
// row order is also the order of action_rows and all.
const ActionRow ROWS[] = {
    // member            name              make       label                                       alias      keys                              icon            tip            cmd               call
    // File and tabs.
    {&A::a_new,         "a_new",         M::Act,    "Nowy rysunek",                             "",        {"Ctrl+N"},                       "new",          TIP_NEW,       "",               [](MainWindow& w) { w.new_file(); }},
    {&A::a_open,        "a_open",        M::Act,    "Otwórz…",                                  "",        {"Ctrl+O"},                       "open",         "",            "",               [](MainWindow& w) { w.open_dialog(); }},
    {&A::a_save,        "a_save",        M::Act,    "Zapisz DXF",                               "",        {"Ctrl+S"},                       "save",         "",            "",               [](MainWindow& w) { w.save(); }},
    {&A::a_save_as,     "a_save_as",     M::Act,    "Zapisz jako… (DXF / PLT / SVG / PNG)",     "",        {"Ctrl+Shift+S"},                 "",             "",            "",               [](MainWindow& w) { w.save_as(); }},
    {&A::a_exp_sel,     "a_exp_sel",     M::Act,    "Eksport zaznaczenia do DXF…",              "",        {"Ctrl+E"},                       "export_dxf",   "",            "",               [](MainWindow& w) { w.export_selection_dialog(); }},
    {&A::a_pdf,         "a_pdf",         M::Act,    "Podgląd wydruku / PDF…",                   "",        {"Ctrl+P"},                       "pdf",          TIP_PDF,       "",               [](MainWindow& w) { w.export_pdf_dialog(dialogs::PdfMode::Pdf); }},
    {&A::a_print,       "a_print",       M::Act,    "Drukuj…",                                  "",        {"Ctrl+Shift+P"},                 "print",        TIP_PRINT,     "",               [](MainWindow& w) { w.export_pdf_dialog(dialogs::PdfMode::Print); }},
    {&A::a_close_tab,   "a_close_tab",   M::Act,    "Zamknij rysunek",                          "",        {"Ctrl+W"},                       "",             "",            "",               [](MainWindow& w) { w.close_tab(); }},
    {&A::a_next_tab,    "a_next_tab",    M::Act,    "Następny rysunek",                         "",        {"Ctrl+Tab"},                     "",             "",            "",               [](MainWindow& w) { w.next_tab(1); }},
    {&A::a_prev_tab,    "a_prev_tab",    M::Act,    "Poprzedni rysunek",                        "",        {"Ctrl+Shift+Tab"},               "",             "",            "",               [](MainWindow& w) { w.next_tab(-1); }},
    {&A::a_quit,        "a_quit",        M::Act,    "Zakończ",                                  "",        {"Ctrl+Q"},                       "",             "",            "",               [](MainWindow& w) { w.close(); }},
    // Edit.
    {&A::a_undo,        "a_undo",        M::Undo,   "Cofnij",                                   "",        {"Ctrl+Z"},                       "undo",         "",            "",               nullptr},
    {&A::a_redo,        "a_redo",        M::Redo,   "Ponów",                                    "",        {"Ctrl+Y", "Ctrl+Shift+Z"},       "redo",         "",            "",               nullptr},
    {&A::a_clip_cut,    "a_clip_cut",    M::Act,    "Wytnij",                                   "",        {"Ctrl+X"},                       "",             TIP_CUT,       "",               clip<0>},
    {&A::a_clip_copy,   "a_clip_copy",   M::Act,    "Kopiuj do schowka",                        "",        {"Ctrl+C"},                       "copy",         TIP_COPY,      "",               clip<1>},
    {&A::a_clip_base,   "a_clip_base",   M::Act,    "Kopiuj z punktem bazowym",                 "",        {"Ctrl+Shift+C"},                 "",             TIP_BASE,      "",               clip<2>},
    {&A::a_clip_paste,  "a_clip_paste",  M::Act,    "Wklej",                                    "",        {"Ctrl+V"},                       "",             TIP_PASTE,     "",               clip<3>},
    {&A::a_clip_orig,   "a_clip_orig",   M::Act,    "Wklej w to samo miejsce",                  "",        {"Ctrl+Shift+V"},                 "",             TIP_ORIG,      "",               clip<4>},
    // Drawing and construction tools.
    {&A::f_point,       "f_point",       M::Draw,   "Punkt",                                    "PT",      {},                               "point",        TIP_POINT,     "point"},
    {&A::f_line,        "f_line",        M::Draw,   "Linia",                                    "L",       {},                               "line",         "",            "line"},
    {&A::f_pline,       "f_pline",       M::Draw,   "Polilinia",                                "PL",      {},                               "polyline",     "",            "polyline"},
    {&A::f_rect,        "f_rect",        M::Draw,   "Prostokąt",                                "PR",      {},                               "rect",         "",            "rect"},
    {&A::f_poly,        "f_poly",        M::Draw,   "Wielobok",                                 "WB",      {},                               "polygon",      "",            "polygon"},
    {&A::f_circ,        "f_circ",        M::Draw,   "Okrąg: środek + promień",                  "O",       {},                               "circle",       "",            "circle"},
    {&A::f_circ2,       "f_circ2",       M::Draw,   "Okrąg: 2 punkty",                          "O2",      {},                               "circle2p",     "",            "circle2p"},
    {&A::f_circ2d,      "f_circ2d",      M::Draw,   "Okrąg: 2 punkty + średnica",               "O2D",     {},                               "circle2pd",    TIP_CIRC2D,    "circle2pd"},
    {&A::f_circ3,       "f_circ3",       M::Draw,   "Okrąg: 3 punkty",                          "O3",      {},                               "circle3p",     "",            "circle3p"},
    {&A::f_arc,         "f_arc",         M::Draw,   "Łuk: 3 punkty",                            "A",       {},                               "arc",          "",            "arc3p"},
    {&A::f_arcc,        "f_arcc",        M::Draw,   "Łuk: środek, początek, koniec",            "AS",      {},                               "arc_c",        "",            "arcc"},
    {&A::f_ell,         "f_ell",         M::Draw,   "Elipsa",                                   "EL",      {},                               "ellipse",      "",            "ellipse"},
    {&A::f_square,      "f_square",      M::Draw,   "Kwadrat",                                  "KW",      {},                               "square",       "",            "square"},
    {&A::f_arcser,      "f_arcser",      M::Draw,   "Łuk: początek, koniec, promień",           "ŁR",      {},                               "arc_ser",      "",            "arcser"},
    {&A::f_slot,        "f_slot",        M::Draw,   "Fasolka",                                  "FS",      {},                               "slot",         TIP_SLOT,      "slot"},
    {&A::f_slotarc,     "f_slotarc",     M::Draw,   "Fasolka łukowa",                           "FŁ",      {},                               "slot_arc",     TIP_SLOTARC,   "slotarc"},
    {&A::f_donut,       "f_donut",       M::Draw,   "Pierścień / podkładka",                    "PI",      {},                               "donut",        TIP_DONUT,     "donut"},
    {&A::f_star,        "f_star",        M::Draw,   "Gwiazda",                                  "GW",      {},                               "star",         "",            "star"},
    {&A::f_ttr,         "f_ttr",         M::Check,  "Okrąg styczny do 2 obiektów",              "OST",     {},                               "circle_ttr",   TIP_TTR,       "circle_ttr"},
    {&A::f_tan,         "f_tan",         M::Check,  "Styczna",                                  "STY",     {},                               "tangent",      TIP_TAN,       "tangent"},
    {&A::f_cmark,       "f_cmark",       M::Check,  "Oś otworu",                                "OO",      {},                               "centermark",   TIP_CMARK,     "centermark"},
    {&A::f_cline,       "f_cline",       M::Check,  "Oś między liniami",                        "OSL",     {},                               "centerline",   TIP_CLINE,     "centerline"},
    {&A::f_hatch,       "f_hatch",       M::Check,  "Kreskowanie / wypełnienie",                "KR",      {},                               "hatch",        TIP_HATCH,     "hatch"},
    {&A::f_break,       "f_break",       M::Check,  "Przerwij",                                 "BR",      {},                               "break",        TIP_BREAK,     "break"},
    {&A::f_divide,      "f_divide",      M::Check,  "Podziel",                                  "DIV",     {},                               "divide",       TIP_DIVIDE,    "divide"},
    {&A::f_measure,     "f_measure",     M::Check,  "Odmierz",                                  "ME",      {},                               "measure",      TIP_MEASURE,   "measure"},
    // Editing and dimension tools.
    {&A::a_select,      "a_select",      M::Check,  "Wskaż",                                    "Esc",     {},                               "select",       "",            "select"},
    {&A::a_move,        "a_move",        M::Check,  "Przesuń",                                  "M",       {},                               "move",         "",            "move"},
    {&A::a_copy,        "a_copy",        M::Check,  "Kopiuj",                                   "CO",      {},                               "copy",         "",            "copy"},
    {&A::f_rot,         "f_rot",         M::Check,  "Obróć",                                    "OB",      {},                               "rotate",       "",            "rotate"},
    {&A::f_mir,         "f_mir",         M::Check,  "Lustro",                                   "LU",      {},                               "mirror",       "",            "mirror"},
    {&A::f_scl,         "f_scl",         M::Check,  "Skala",                                    "SK",      {},                               "scale",        "",            "scale"},
    {&A::f_str,         "f_str",         M::Check,  "Rozciągnij",                               "S",       {},                               "stretch",      TIP_STR,       "stretch"},
    {&A::f_arr,         "f_arr",         M::Tool,   "Szyk",                                     "SZ",      {},                               "array",        TIP_ARR,       "array"},
    {&A::f_trim,        "f_trim",        M::Tool,   "Utnij",                                    "UT",      {},                               "trim",         TIP_TRIM,      "trim"},
    {&A::f_ext,         "f_ext",         M::Tool,   "Wydłuż",                                   "WD",      {},                               "extend",       TIP_EXT,       "extend"},
    {&A::f_off,         "f_off",         M::Tool,   "Odsuń",                                    "OD",      {},                               "offset",       TIP_OFF,       "offset"},
    {&A::f_fil,         "f_fil",         M::Tool,   "Zaokrąglij",                               "ZA",      {},                               "fillet",       TIP_FIL,       "fillet"},
    {&A::f_cha,         "f_cha",         M::Tool,   "Fazuj",                                    "FA",      {},                               "chamfer",      TIP_CHA,       "chamfer"},
    {&A::a_dlin,        "a_dlin",        M::Check,  "Wymiar liniowy",                           "W",       {},                               "dim_linear",   "",            "dim:linear"},
    {&A::a_dali,        "a_dali",        M::Check,  "Wymiar wyrównany",                         "WW",      {},                               "dim_aligned",  "",            "dim:aligned"},
    {&A::a_dco,         "a_dco",         M::Check,  "Wymiar łańcuchowy",                        "WŁA",     {},                               "dim_continue", TIP_DCO,       "dim:continue"},
    {&A::a_dba,         "a_dba",         M::Check,  "Wymiar od bazy",                           "WBA",     {},                               "dim_baseline", TIP_DBA,       "dim:baseline"},
    {&A::a_ddia,        "a_ddia",        M::Check,  "Średnica",                                 "WS",      {},                               "dim_diameter", "",            "dim:diameter"},
    {&A::a_drad,        "a_drad",        M::Check,  "Promień",                                  "WP",      {},                               "dim_radius",   "",            "dim:radius"},
    {&A::a_dang,        "a_dang",        M::Check,  "Wymiar kątowy",                            "WK",      {},                               "dim_angular",  "",            "dim:angular"},
    {&A::a_dlead,       "a_dlead",       M::Check,  "Odnośnik (linia odniesienia z tekstem)",   "ODN",     {},                               "dim_leader",   TIP_DLEAD,     "dim:leader"},
    // Canvas commands.
    {&A::a_del,         "a_del",         M::Act,    "Usuń",                                     "E / Del", {},                               "erase",        "",            "erase"},
    {&A::a_all,         "a_all",         M::Act,    "Zaznacz wszystko",                         "",        {"Ctrl+A"},                       "",             "",            "all"},
    {&A::a_fit,         "a_fit",         M::Act,    "Dopasuj widok",                            "Z",       {"Ctrl+0"},                       "fit",          "",            "fit"},
    {&A::a_ul_cal,      "a_ul_cal",      M::Act,    "Kalibruj podkład (2 punkty)",              "PK",      {},                               "ul_cal",       TIP_UL_CAL,    "ul:cal"},
    {&A::a_ul_move,     "a_ul_move",     M::Act,    "Przesuń podkład",                          "PP",      {},                               "ul_move",      TIP_UL_MOVE,   "ul:move"},
    {&A::a_explode,     "a_explode",     M::Act,    "Rozbij",                                   "RB",      {},                               "explode",      TIP_EXPLODE,   "explode"},
    {&A::a_join,        "a_join",        M::Act,    "Połącz w polilinię",                       "J",       {},                               "join",         TIP_JOIN,      "join"},
    {&A::a_merge,       "a_merge",       M::Act,    "Scal kontury",                             "SCAL",    {},                               "merge",        TIP_MERGE,     "merge"},
    {&A::a_overkill,    "a_overkill",    M::Act,    "Usuń duplikaty",                           "DUP",     {},                               "overkill",     TIP_OVERKILL,  "overkill"},
    // Other window operations.
    {&A::a_lib,         "a_lib",         M::Act,    "Biblioteka części…",                       "",        {"Ctrl+B"},                       "library",      TIP_LIB,       "",               [](MainWindow& w) { w.show_panel("library"); }},
    {&A::f_text,        "f_text",        M::Act,    "Tekst",                                    "T",       {},                               "text",         TIP_TEXT,      "",               [](MainWindow& w) { w.text_dialog(false); }},
    {&A::f_ltext,       "f_ltext",       M::Act,    "Tekst laserowy z mostkami",                "TL",      {},                               "text_laser",   TIP_LTEXT,     "",               [](MainWindow& w) { w.text_dialog(true); }},
    {&A::a_ul_insert,   "a_ul_insert",   M::Act,    "Obraz podkładowy…",                        "OBRAZ",   {},                               "image",        TIP_UL_INSERT, "",               [](MainWindow& w) { w.insert_underlay(); }},
    {&A::a_ul_edit,     "a_ul_edit",     M::Act,    "Ustawienia podkładu…",                     "",        {},                               "",             TIP_UL_EDIT,   "",               [](MainWindow& w) { w.edit_underlays(); }},
    {&A::a_dimstyle,    "a_dimstyle",    M::Act,    "Styl wymiarowania…",                       "WST",     {},                               "",             TIP_DIMSTYLE,  "",               [](MainWindow& w) { w.open_dimstyle(); }},
    {&A::a_detect,      "a_detect",      M::Act,    "Wykryj detale",                            "",        {"Ctrl+D"},                       "parts_detect", "",            "",               [](MainWindow& w) { w.detect_parts(); }},
    {&A::a_layout,      "a_layout",      M::Act,    "Rozłóż detale z wymiarami",                "",        {"Ctrl+L"},                       "parts_layout", "",            "",               [](MainWindow& w) { w.layout_parts(); }},
    {&A::a_dimpart,     "a_dimpart",     M::Act,    "Wymiaruj automatycznie",                   "",        {},                               "dim_auto",     TIP_DIMPART,   "",               [](MainWindow& w) { w.dim_auto(); }},
    {&A::a_newpart,     "a_newpart",     M::Act,    "Utwórz detal z zaznaczenia",               "",        {},                               "part_new",     "",            "",               [](MainWindow& w) { w.part_from_selection(); }},
    {&A::a_same,        "a_same",        M::Act,    "Zaznacz identyczne",                       "",        {},                               "parts",        TIP_SAME,      "",               [](MainWindow& w) { w.select_identical(); }},
    {&A::a_zoom_in,     "a_zoom_in",     M::Act,    "Powiększ",                                 "",        {"Ctrl++", "Ctrl+="},             "",             "",            "",               [](MainWindow& w) { w.zoom_key(1.25); }},
    {&A::a_zoom_out,    "a_zoom_out",    M::Act,    "Pomniejsz",                                "",        {"Ctrl+-"},                       "",             "",            "",               [](MainWindow& w) { w.zoom_key(0.8); }},
    {&A::a_viewset,     "a_viewset",     M::Act,    "Ustawienia rysowania…",                    "",        {},                               "",             TIP_VIEWSET,   "",               [](MainWindow& w) { w.view_settings(); }},
    {&A::a_panel,       "a_panel",       M::Act,    "Panel boczny",                             "",        {"Ctrl+1"},                       "",             TIP_PANEL,     "",               [](MainWindow& w) { w.toggle_panel(); }},
    {&A::a_panel_cfg,   "a_panel_cfg",   M::Act,    "Panel boczny — ustawienia…",               "",        {},                               "",             "",            "",               [](MainWindow& w) { w.panel_settings(); }},
    {&A::a_history,     "a_history",     M::Act,    "Historia poleceń",                         "",        {"F2"},                           "",             "",            "",               [](MainWindow& w) { w.toggle_history(); }},
    {&A::a_help,        "a_help",        M::Act,    "Skróty i polecenia",                       "",        {"F1"},                           "",             "",            "",               [](MainWindow& w) { w.show_help(); }},
    {&A::a_manual,      "a_manual",      M::Act,    "Instrukcja obsługi (PDF)",                 "",        {},                               "",             TIP_MANUAL,    "",               [](MainWindow& w) { w.open_manual(); }},
    {&A::a_feedback,    "a_feedback",    M::Act,    "Zgłoś błąd / zaproponuj zmianę…",          "",        {},                               "",             TIP_FEEDBACK,  "",               [](MainWindow& w) { w.open_feedback(); }},
    {&A::a_default_bars,"a_default_bars",M::Act,    "Przywróć domyślny układ pasków",           "",        {},                               "",             TIP_DEFAULT_BARS, "",            nullptr},
    // State toggles.
    //                                                                                                                                                                                              setting        start  toggled
    {&A::a_drive,       "a_drive",       M::Toggle, "Wymiar steruje geometrią",                 "",        {},                               "",             TIP_DRIVE,     "",               nullptr,        "dim_drive",   true,  [](MainWindow& w, bool on) { w.set_dim_drive(on); }},
    {&A::a_bg,          "a_bg",          M::Toggle, "Ciemne tło",                               "",        {},                               "",             "",            "",               nullptr,        "",            true,  [](MainWindow& w, bool on) { w.toggle_bg(on); }},
    {&A::a_filecol,     "a_filecol",     M::Toggle, "Kolory linii z pliku",                     "",        {},                               "",             TIP_FILECOL,   "",               nullptr,        "file_colors", true,  [](MainWindow& w, bool on) { w.toggle_file_colors(on); }},
    {&A::a_origin,      "a_origin",      M::Toggle, "Pokaż punkt 0,0",                          "",        {},                               "",             TIP_ORIGIN,    "",               nullptr,        "show_origin", true,  [](MainWindow& w, bool on) { w.toggle_origin(on); }},
    {&A::a_check,       "a_check",       M::Toggle, "Sprawdź kontury",                          "SPR",     {},                               "check",        TIP_CHECK,     "",               nullptr,        "",            false, [](MainWindow& w, bool on) { w.toggle_check(on); }},
    {&A::a_fill,        "a_fill",        M::Toggle, "Wypełnij zamknięte kontury",               "WYP",     {},                               "fill",         TIP_FILL,      "",               nullptr,        "",            false, [](MainWindow& w, bool on) { w.toggle_fill(on); }},
    {&A::a_ul_show,     "a_ul_show",     M::Toggle, "Pokaż podkład",                            "",        {},                               "",             "",            "",               nullptr,        "",            false, [](MainWindow& w, bool on) { w.toggle_underlays(on); }},
    {&A::a_bak,         "a_bak",         M::Stored, "Kopia .bak przy zapisie (poprzednia wersja pliku)", "", {},                             "",             "",            "",               nullptr,        "backup/bak",  true,  [](MainWindow& w, bool on) { w.settings().setValue("backup/bak", on); }},
    {&A::a_upd_auto,    "a_upd_auto",    M::Toggle, "Sprawdzaj aktualizacje przy starcie",      "",        {},                               "",             "",            "",               nullptr,        "",            true,  [](MainWindow& w, bool on) { if (auto* c = checker(w)) c->set("auto", on); }},
};
// clang-format on

// A canvas command: run when the canvas has it ("select" only ends the
// running command), else said to come later; the tool checks then show
// the canvas's state.
void run_command(MainWindow& w, const std::string& cmd, std::string_view label) {
    // Without an open drawing there is no canvas to run the command, so the click ends here
    // without a message.
    if (!w.tab()) return;
    if (cmd == "select" || canvas::registry().runs(cmd)) {
        w.run(cmd);
        return;
    }
    // The label, not the command, goes into the message: the user reads "Linia", not "draw:line".
    w.show_prompt(QString::fromStdString(not_yet_text(label)));
    // Qt has already flipped a checkable action when triggered arrives. As no command started, the
    // marks are set back to what the canvas is really doing.
    w.sync_toggle_buttons();
}

// The one factory: a row made into an action of the window.
QAction* make_action(MainWindow& w, const ActionRow& r) {
    QAction* a = nullptr;
    if (r.make == Make::Undo) {
        // The group makes an action that follows the active stack, with its own enabled state and
        // connection. The label is the prefix Qt puts before the name of the undone step, so the
        // text changes at run time. Such a row takes no alias, but name, keys, icon and tip are
        // set below as for the others.
        a = w.undo_group().createUndoAction(&w, qstr(r.label));
    } else if (r.make == Make::Redo) {
        a = w.undo_group().createRedoAction(&w, qstr(r.label));
    } else {
        QString text = qstr(r.label);
        // Menus draw what follows a tab in the shortcut column, so "Linia" with alias "L" shows
        // the L at the right. It is only text here: Qt does not bind it as a key. When a row has
        // both, as a_fit does, the menu shows the alias Z and not Ctrl+0.
        if (!r.alias.empty()) text += '\t' + qstr(r.alias);
        a = new QAction(text, &w);
    }
    // Equal to the name by_name looks for, so the action can also be found with findChild under
    // it.
    a->setObjectName(qstr(r.name));
    QList<QKeySequence> keys;
    // Empty places in the keys column are passed over. Two entries give two shortcuts for one
    // action: redo answers to Ctrl+Y and Ctrl+Shift+Z, and zooming in to "Ctrl++" and "Ctrl+=",
    // which on many keyboards is the same key without Shift. PortableText keeps the reading
    // independent of the user's language.
    for (std::string_view k : r.keys)
        if (!k.empty()) keys << QKeySequence(qstr(k), QKeySequence::PortableText);
    if (!keys.isEmpty()) a->setShortcuts(keys);
    if (!r.icon.empty()) a->setIcon(icons::icon(r.icon));
    // Has to come before setChecked below, as only a checkable action can be checked.
    a->setCheckable(r.checkable());
    // Without a tip Qt shows the action's text instead, so an empty column is no gap.
    if (!r.tip.empty()) a->setToolTip(qstr(r.tip));
    if (r.make == Make::Toggle || r.make == Make::Stored) {
        // The check is set before the connection is made, so the start value reaches no handler:
        // nothing is written to the settings and no window method runs while the actions are still
        // being made. With an empty setting column, start counts alone: a_bg begins checked,
        // a_fill unchecked.
        a->setChecked(r.setting.empty() ? r.start : widgets::setting_on(w.settings(), qstr(r.setting), r.start));
        // toggled is sent on every change of state, also one made by code; triggered only on
        // activation. A Stored row thus saves each change, whoever makes it, while a Toggle row
        // can be set from code, to mirror the window's state, without calling its handler again.
        const auto signal = r.make == Make::Stored ? &QAction::toggled : &QAction::triggered;
        // The handler is copied into the lambda, and the window as context object ends the
        // connection together with it. The bool is the state after the click.
        QObject::connect(a, signal, &w, [&w, fn = r.toggled](bool on) { fn(w, on); });
    } else if (!r.cmd.empty()) {
        // command() builds a new string, so the lambda keeps its own copy. The label is only a
        // view, which is enough because it points at a literal that lives as long as the program.
        QObject::connect(a, &QAction::triggered, &w, [&w, cmd = r.command(), label = r.label] { run_command(w, cmd, label); });
    } else if (r.call) {
        // The last choice, for rows without a command; a row with neither falls through and stays
        // unconnected.
        QObject::connect(a, &QAction::triggered, &w, [&w, call = r.call] { call(w); });
    }
    w.addAction(a);  // its shortcut works before any menu shows it
    return a;
}

}  // namespace

// Only Draw rows get the prefix: "line" becomes "draw:line", while "dim:linear" and "circle_ttr"
// pass unchanged. The result is what the registry is asked for, what the window runs and, except
// for "select", the key in tool_actions. Changing the prefix touches all three.
std::string ActionRow::command() const {
    return make == Make::Draw ? "draw:" + std::string(cmd) : std::string(cmd);
}

std::span<const ActionRow> action_rows() { return ROWS; }

QString autosave_text(int minutes) {
    // 0 stands for no autosave and gets a text of its own; 10 gives "Autozapis co 10 min".
    if (minutes == 0) return "Autozapis wyłączony";
    return QString::fromStdString("Autozapis co " + num::int_text(minutes) + " min");
}

std::string not_yet_text(std::string_view label) {
    return std::string(label) + " — tego polecenia jeszcze nie ma w programie (pojawi się później).";
}

QAction* WindowActions::by_name(std::string_view name) const {
    // A plain search from the top: the first row with the name wins, and an unknown name gives
    // null, which the caller has to test. Autosave entries have object names but no rows, so they
    // are not found here.
    for (const ActionRow& r : ROWS)
        if (r.name == name) return this->*r.member;
    return nullptr;
}

std::vector<QAction*> WindowActions::all() const {
    std::vector<QAction*> out;
    // Filled from the table, so the order is that of the rows and the autosave entries are left
    // out.
    for (const ActionRow& r : ROWS) out.push_back(this->*r.member);
    return out;
}

QAction* WindowActions::sync_checks(const QString& key) const {
    // The key is the full command as command() gives it, such as "draw:line", or an empty text for
    // selecting. An unknown key is no error: active stays null, the loop clears the marks of the
    // tool actions, and null is returned.
    const auto found = tool_actions.find(key);
    QAction* active = found == tool_actions.end() ? nullptr : found->second;
    // At most one tool is left checked. These actions are put in no exclusive group here, so the
    // marks are kept apart by this loop, which touches just the actions whose state is wrong.
    for (const auto& [k, a] : tool_actions)
        if (a->isChecked() != (a == active)) {
            // setChecked sends toggled and changed, though not triggered, so the command would not
            // start again either way; the blocker keeps other listeners quiet too. It lasts for
            // this one action and is lifted at the end of the step.
            const QSignalBlocker block(a);
            a->setChecked(a == active);
        }
    return active;
}

void MainWindow::make_actions() {
    // The holder is created empty and filled row by row; nothing may look up an action before the
    // loop has reached its row. The undo group and the settings must exist already, because
    // make_action uses both.
    acts_ = std::make_unique<WindowActions>();
    WindowActions& acts = *acts_;
    for (const ActionRow& r : ROWS) {
        QAction* a = make_action(*this, r);
        // The pointer to member in the row picks the field to fill, so a new action needs a field
        // in WindowActions and a row, with no code here.
        acts.*r.member = a;
        // Tools that stay active get a key for sync_checks. Selecting is stored under the empty
        // text instead of "select", as no command runs then. Act, Undo, Redo, Toggle and Stored
        // rows are left out, since their marks, if any, do not follow the running tool.
        if (r.make == Make::Check || r.make == Make::Draw || r.make == Make::Tool)
            acts.tool_actions[r.member == &A::a_select ? QString() : QString::fromStdString(r.command())] = a;
    }
    // The autosave entries: one exclusive group; the interval applied at
    // the start checks its entry.
    acts.autosave_group = new QActionGroup(this);
    // Checking one interval unchecks the others, so the menu shows a single choice.
    acts.autosave_group->setExclusive(true);
    for (int m : AUTOSAVE_MINUTES) {
        // Being the parent, the group owns the action and takes it in by itself; no addAction is
        // needed.
        auto* a = new QAction(autosave_text(m), acts.autosave_group);
        a->setObjectName(QString::fromStdString("autosave_" + num::int_text(m)));
        a->setCheckable(true);
        // triggered and not toggled, so an entry checked by code when an interval is applied does
        // not set the interval a second time. The lambda holds its own m, as the loop variable is
        // gone by the time of a click.
        connect(a, &QAction::triggered, this, [this, m] { set_autosave_interval(m); });
        // Keyed by minutes, so the entry of an applied interval can be found and checked.
        acts.autosave_actions[m] = a;
    }
}

}  // namespace vm
