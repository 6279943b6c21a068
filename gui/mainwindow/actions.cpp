// The window's action table: one row per action, made into Qt actions by one
// factory (see actions.h). The rows the menus, tool bars and status bar add
// join this table as those are built.
#include "gui/mainwindow/actions.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QSignalBlocker>

#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/icons.h"

namespace vm {

namespace {

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The clipboard rows go through the window's clipboard handling (a short
// one-line text pasted into the command line, the controls synchronised).
template <int What>
void clip(MainWindow& w) {
    static constexpr std::string_view WHAT[] = {"cut", "copy", "base", "paste", "orig"};
    w.clip(WHAT[What]);
}

using A = WindowActions;

constexpr std::string_view TIP_NEW = "Pusty rysunek w nowej zakładce";
constexpr std::string_view TIP_CUT = "Zaznaczone obiekty do schowka i usuń z rysunku";
constexpr std::string_view TIP_COPY = "Zaznaczone obiekty do schowka — potem Ctrl+V w tym albo innym rysunku";
constexpr std::string_view TIP_BASE = "Wskaż punkt — przy wklejaniu kursor będzie trzymał ten punkt";
constexpr std::string_view TIP_PASTE = "Obiekty ze schowka za kursorem — kliknij, gdzie wstawić";
constexpr std::string_view TIP_ORIG = "Obiekty ze schowka w tych samych współrzędnych co w rysunku źródłowym";
constexpr std::string_view TIP_EXPLODE =
    "Polilinia / prostokąt → linie i łuki · wymiar → linie i tekst · tekst laserowy → polilinie";
constexpr std::string_view TIP_JOIN =
    "Zaznaczone linie, łuki i otwarte polilinie → polilinie (zamknięte, gdy się domykają). Przerwy do podanej "
    "wartości domyka prostym odcinkiem";
constexpr std::string_view TIP_MERGE =
    "Zaznaczone kształty → sam zewnętrzny obrys, linie w środku znikają (np. fasolka z 2 okręgów i 2 linii). "
    "Otwory leżące w całości w środku blachy zostają";
constexpr std::string_view TIP_OVERKILL =
    "Kopie leżące na sobie, obiekty zerowej długości, nakładające się linie i łuki — w zaznaczeniu albo na całym "
    "rysunku. Laser nie tnie dwa razy";
constexpr std::string_view TIP_DIMPART = "Wymiary na zaznaczonym detalu w miejscu (albo na pozycji wybranej na liście)";
constexpr std::string_view TIP_SAME =
    "Zaznacza wszystkie takie same jak zaznaczony: otwór Ø5 → każdy otwór Ø5 (też kilka wzorów naraz); cały detal "
    "→ wszystkie jego kopie  ·  konsola: ZI";

// clang-format off
const ActionRow ROWS[] = {
    // member          name            label                             alias     keys                                  icon            chk    tip           cmd         call
    {&A::a_new,       "a_new",       "Nowy rysunek",                   "",       {"Ctrl+N"},                           "new",          false, TIP_NEW,      "",         [](MainWindow& w) { w.new_file(); }},
    {&A::a_exp_sel,   "a_exp_sel",   "Eksport zaznaczenia do DXF…",    "",       {"Ctrl+E"},                           "export_dxf",   false, "",           "",         [](MainWindow& w) { w.export_selection_dialog(); }},
    {&A::a_close_tab, "a_close_tab", "Zamknij rysunek",                "",       {"Ctrl+W"},                           "",             false, "",           "",         [](MainWindow& w) { w.close_tab(); }},
    {&A::a_next_tab,  "a_next_tab",  "Następny rysunek",               "",       {"Ctrl+Tab"},                         "",             false, "",           "",         [](MainWindow& w) { w.next_tab(1); }},
    {&A::a_prev_tab,  "a_prev_tab",  "Poprzedni rysunek",              "",       {"Ctrl+Shift+Backtab"},               "",             false, "",           "",         [](MainWindow& w) { w.next_tab(-1); }},
    {&A::a_quit,      "a_quit",      "Zakończ",                        "",       {"Ctrl+Q"},                           "",             false, "",           "",         [](MainWindow& w) { w.close(); }},
    {&A::a_clip_cut,  "a_clip_cut",  "Wytnij",                         "",       {"Ctrl+X"},                           "",             false, TIP_CUT,      "",         clip<0>},
    {&A::a_clip_copy, "a_clip_copy", "Kopiuj do schowka",              "",       {"Ctrl+C"},                           "copy",         false, TIP_COPY,     "",         clip<1>},
    {&A::a_clip_base, "a_clip_base", "Kopiuj z punktem bazowym",       "",       {"Ctrl+Shift+C"},                     "",             false, TIP_BASE,     "",         clip<2>},
    {&A::a_clip_paste,"a_clip_paste","Wklej",                          "",       {"Ctrl+V"},                           "",             false, TIP_PASTE,    "",         clip<3>},
    {&A::a_clip_orig, "a_clip_orig", "Wklej w to samo miejsce",        "",       {"Ctrl+Shift+V"},                     "",             false, TIP_ORIG,     "",         clip<4>},
    {&A::a_del,       "a_del",       "Usuń",                           "E / Del",{},                                   "erase",        false, "",           "erase",    nullptr},
    {&A::a_all,       "a_all",       "Zaznacz wszystko",               "",       {"Ctrl+A"},                           "",             false, "",           "all",      nullptr},
    {&A::a_fit,       "a_fit",       "Dopasuj widok",                  "Z",      {"Ctrl+0"},                           "fit",          false, "",           "fit",      nullptr},
    {&A::a_explode,   "a_explode",   "Rozbij",                         "RB",     {},                                   "explode",      false, TIP_EXPLODE,  "explode",  nullptr},
    {&A::a_join,      "a_join",      "Połącz w polilinię",             "J",      {},                                   "join",         false, TIP_JOIN,     "join",     nullptr},
    {&A::a_merge,     "a_merge",     "Scal kontury",                   "SCAL",   {},                                   "merge",        false, TIP_MERGE,    "merge",    nullptr},
    {&A::a_overkill,  "a_overkill",  "Usuń duplikaty",                 "DUP",    {},                                   "overkill",     false, TIP_OVERKILL, "overkill", nullptr},
    {&A::a_move,      "a_move",      "Przesuń",                        "M",      {},                                   "move",         true,  "",           "move",     nullptr},
    {&A::a_copy,      "a_copy",      "Kopiuj",                         "CO",     {},                                   "copy",         true,  "",           "copy",     nullptr},
    {&A::f_rot,       "f_rot",       "Obróć",                          "OB",     {},                                   "rotate",       true,  "",           "rotate",   nullptr},
    {&A::f_mir,       "f_mir",       "Lustro",                         "LU",     {},                                   "mirror",       true,  "",           "mirror",   nullptr},
    {&A::a_detect,    "a_detect",    "Wykryj detale",                  "",       {"Ctrl+D"},                           "parts_detect", false, "",           "",         [](MainWindow& w) { w.detect_parts(); }},
    {&A::a_layout,    "a_layout",    "Rozłóż detale z wymiarami",      "",       {"Ctrl+L"},                           "parts_layout", false, "",           "",         [](MainWindow& w) { w.layout_parts(); }},
    {&A::a_dimpart,   "a_dimpart",   "Wymiaruj automatycznie",         "",       {},                                   "dim_auto",     false, TIP_DIMPART,  "",         [](MainWindow& w) { w.dim_auto(); }},
    {&A::a_newpart,   "a_newpart",   "Utwórz detal z zaznaczenia",     "",       {},                                   "part_new",     false, "",           "",         [](MainWindow& w) { w.part_from_selection(); }},
    {&A::a_same,      "a_same",      "Zaznacz identyczne",             "",       {},                                   "parts",        false, TIP_SAME,     "",         [](MainWindow& w) { w.select_identical(); }},
    {&A::a_history,   "a_history",   "Historia poleceń",               "",       {"F2"},                               "",             false, "",           "",         [](MainWindow& w) { w.toggle_history(); }},
    {&A::a_help,      "a_help",      "Skróty i polecenia",             "",       {"F1"},                               "",             false, "",           "",         [](MainWindow& w) { w.show_help(); }},
};
// clang-format on

// A canvas command of a row: run when the canvas has it, else said to come
// later; a checkable row's check then shows the canvas's state.
void run_row(MainWindow& w, const ActionRow& r) {
    if (!w.tab()) return;
    if (!canvas::registry().runs(r.cmd)) {
        w.show_prompt(QString::fromStdString(not_yet_text(r.label)));
    } else {
        w.run(r.cmd);
    }
    w.acts().sync_checks(w.canvas().cmd.tool);
}

// The one factory: a row made into an action of the window.
QAction* make_action(MainWindow& w, const ActionRow& r) {
    QString text = qstr(r.label);
    if (!r.alias.empty()) text += '\t' + qstr(r.alias);
    auto* a = new QAction(text, &w);
    a->setObjectName(qstr(r.name));
    QList<QKeySequence> keys;
    for (std::string_view k : r.keys)
        if (!k.empty()) keys << QKeySequence(qstr(k), QKeySequence::PortableText);
    if (!keys.isEmpty()) a->setShortcuts(keys);
    if (!r.icon.empty()) a->setIcon(icons::icon(r.icon));
    a->setCheckable(r.checkable);
    if (!r.tip.empty()) a->setToolTip(qstr(r.tip));
    if (!r.cmd.empty()) {
        QObject::connect(a, &QAction::triggered, &w, [&w, &r] { run_row(w, r); });
    } else {
        QObject::connect(a, &QAction::triggered, &w, [&w, call = r.call] { call(w); });
    }
    w.addAction(a);  // its shortcut works before any menu shows it
    return a;
}

}  // namespace

std::span<const ActionRow> action_rows() { return ROWS; }

std::string not_yet_text(std::string_view label) {
    return std::string(label) + " — tego polecenia jeszcze nie ma w programie (pojawi się później).";
}

QAction* WindowActions::by_name(std::string_view name) const {
    for (const ActionRow& r : ROWS)
        if (r.name == name) return this->*r.member;
    return nullptr;
}

std::vector<QAction*> WindowActions::all() const {
    std::vector<QAction*> out;
    for (const ActionRow& r : ROWS) out.push_back(this->*r.member);
    return out;
}

void WindowActions::sync_checks(const std::optional<std::string>& tool) const {
    for (const ActionRow& r : ROWS) {
        if (!r.checkable) continue;
        QAction* a = this->*r.member;
        const QSignalBlocker block(a);
        a->setChecked(tool && *tool == r.cmd);
    }
}

void MainWindow::make_actions() {
    acts_ = std::make_unique<WindowActions>();
    for (const ActionRow& r : ROWS) acts_.get()->*r.member = make_action(*this, r);
}

}  // namespace vm
