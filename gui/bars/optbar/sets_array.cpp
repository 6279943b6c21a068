// The option set of the array tool, built for its mode: the fields drive
// the live preview on every keystroke (`param_changed` with the whole
// text), Enter executes, Esc cancels (the bar's event filter); switches and
// checks ask the canvas to toggle.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

#include "gui/bars/optbar/option_sets.h"

namespace vm::optbar {

namespace {

enum class Ctl { Field, Switch, Check };

// A field: label (may be empty), width, tooltip, placeholder. A switch: its
// off and on texts with their tooltips. A check: its text and tooltip.
struct ArrRow {
    std::string_view mode;
    Ctl ctl;
    std::string_view key, text, text_on;
    int width;
    std::string_view tip, tip_on, placeholder;
};

constexpr ArrRow field(std::string_view mode, std::string_view key, std::string_view label, int width,
                       std::string_view tip, std::string_view placeholder = {}) {
    return {mode, Ctl::Field, key, label, {}, width, tip, {}, placeholder};
}
constexpr ArrRow toggle_pair(std::string_view mode, std::string_view key, std::string_view off, std::string_view on,
                             std::string_view tip_off, std::string_view tip_on) {
    return {mode, Ctl::Switch, key, off, on, 0, tip_off, tip_on, {}};
}
constexpr ArrRow check(std::string_view mode, std::string_view key, std::string_view text, std::string_view tip) {
    return {mode, Ctl::Check, key, text, {}, 0, tip, {}, {}};
}

constexpr std::array<ArrRow, 17> ROWS{
    field("rect", "arr_cols", "Kolumny", 40,
          "Ile elementów w poziomie (razem z zaznaczonym). Można wpisać 4x2 — kolumny i rzędy naraz"),
    field("rect", "arr_rows", "Rzędy", 40, "Ile elementów w pionie (razem z zaznaczonym)"),
    field("rect", "arr_dx", "Rozstaw X", 56, {}),  // tooltips set by synchronising
    field("rect", "arr_dy", "Y", 56, {}),
    toggle_pair("rect", "arr_gap", "Osiowo", "Prześwit", "Rozstaw od środka do środka (jak w CAD)  [S]",
                "Odstęp między krawędziami — ile materiału między wycięciami; program dolicza szerokość obiektu  [S]"),
    check("rect", "arr_fit", "Wypełnij",
          "Wł. — w pola Rozstaw wpisz całą długość, a rozstaw policzy się sam (np. 5 otworów na 400 = co 100)  [W]"),
    field("rect", "arr_angle", "Kąt", 40, "Obrót całego szyku [°] — kolumny idą pod tym kątem"),
    field("polar", "polar_n", "Liczba", 40, "Ile ma być wszystkich elementów, razem z zaznaczonym"),
    toggle_pair("polar", "polar_between", "Kąt całkowity", "Kąt między",
                "Na jakim kącie rozłożyć elementy — 360 = pełne koło, równo  [M]",
                "Kąt między sąsiednimi elementami  [M]"),
    field("polar", "polar_ang", {}, 48, "Kąt [°]"),
    field("polar", "polar_pcd", "Ø rozstawu", 56,
          "Średnica okręgu, na którym leżą elementy (od środka szyku do środka zaznaczenia × 2). Wpisz inną — "
          "zaznaczony obiekt przesunie się po promieniu",
          "wskaż środek"),
    check("polar", "polar_rot", "Obracaj kopie",
          "Wł. — kopie obracają się jak wokół osi (fasolki, prostokąty) · wył. — tylko przesuwają się po okręgu  "
          "[OB]"),
    toggle_pair("polar", "polar_cw", "↺ Przeciwnie", "↻ Zgodnie",
                "Kolejne kopie przeciwnie do ruchu wskazówek zegara  [Z]",
                "Kolejne kopie zgodnie z ruchem wskazówek zegara  [Z]"),
    field("holes", "holes_pcd", "Ø rozstawu", 56, "Średnica okręgu, na którym leżą środki otworów [mm]"),
    field("holes", "holes_n", "Liczba", 40, "Ile otworów (równo na całym okręgu)"),
    field("holes", "holes_d", "Ø otworu", 48, "Średnica otworu [mm]"),
    field("holes", "holes_a0", "Kąt startu", 44,
          "Kąt pierwszego otworu [°] — 0 = w prawo od środka, + przeciwnie do zegara"),
};

constexpr std::string_view FIELD_END = " · Enter — wykonaj · Tab — następne pole";
constexpr std::string_view EXECUTE = "Wykonaj ✓";

void add_field(SetContext& c, const ArrRow& r) {
    const QString key = qs(r.key);
    if (!r.text.empty()) c.keep("label:" + key, c.label(qs(r.text)));
    QLineEdit* f = c.field(r.width, qs(r.tip) + qs(FIELD_END), qs(r.placeholder));
    c.option_field(f, key);
    f->setProperty("arrkey", key);
    f->installEventFilter(&c.bar());
    c.keep("field:" + key, f);
    if (!c.find<QLineEdit>("first")) c.keep("first", f);
    ToolOptionsBar& bar = c.bar();
    // The canvas previews a valid text at once and ignores the rest.
    QObject::connect(f, &QLineEdit::textEdited, &bar, [&bar, key, live = c.live()](const QString& t) {
        if (live()) emit bar.param_changed(key, t);
    });
    QObject::connect(f, &QLineEdit::returnPressed, &bar, [&bar, live = c.live()] {
        if (live()) emit bar.execute_requested();
    });
}

void add_switch(SetContext& c, const ArrRow& r) {
    const QString key = qs(r.key);
    QPushButton* off = c.option_button(qs(r.text), qs(r.tip), {}, true);
    QPushButton* on = c.option_button(qs(r.text_on), qs(r.tip_on), {}, true);
    c.exclusive({off, on});
    c.bind_choice({{off, false}, {on, true}}, key, false, true);
    ToolOptionsBar& bar = c.bar();
    // Also when the button was pressed in already: the canvas decides.
    QObject::connect(off, &QPushButton::clicked, &bar, [&bar, key] { emit bar.toggle_requested(key, false); });
    QObject::connect(on, &QPushButton::clicked, &bar, [&bar, key] { emit bar.toggle_requested(key, true); });
}

void add_check(SetContext& c, const ArrRow& r) {
    const QString key = qs(r.key);
    QPushButton* b = c.option_button(qs(r.text), qs(r.tip), {}, true);
    c.bind_toggle(b, key, std::nullopt);
    ToolOptionsBar& bar = c.bar();
    QObject::connect(b, &QPushButton::clicked, &bar,
                     [&bar, b, key] { emit bar.toggle_requested(key, b->isChecked()); });
}

QString mode_of(SetContext& c) { return c.bar().array_mode().value_or("rect"); }

}  // namespace

void build_array(SetContext& c) {
    QPushButton* rect = c.option_button("Prostokątny", "Kopie zaznaczenia w kolumnach i rzędach  [P]", "P", true);
    QPushButton* polar = c.option_button("Biegunowy", "Kopie zaznaczenia dookoła środka  [B]", "B", true);
    QPushButton* holes =
        c.option_button("Otwory na okręgu",
                        "Otwory równo na okręgu (kołnierz, tarcza) — bez zaznaczania, klikaj środki  [O]", "O", true);
    c.exclusive({rect, polar, holes});
    c.bind_choice({{rect, "rect"}, {polar, "polar"}, {holes, "holes"}}, "arr_mode", "rect");
    c.spacing(10);

    const QString mode = mode_of(c);
    for (const ArrRow& r : ROWS) {
        if (qs(r.mode) != mode) continue;
        switch (r.ctl) {
            case Ctl::Field: add_field(c, r); break;
            case Ctl::Switch: add_switch(c, r); break;
            case Ctl::Check: add_check(c, r); break;
        }
    }
    c.spacing(8);
    // Holes are placed by clicks on the drawing: nothing to execute.
    if (mode == "holes") return;
    QPushButton* go = c.option_button(qs(EXECUTE), "Zatwierdź szyk (Enter) — jedno Ctrl+Z cofa całość");
    c.keep("execute", go);
    QObject::connect(go, &QPushButton::clicked, &c.bar(), [&bar = c.bar()] { emit bar.execute_requested(); });
    c.spacing(8);
}

void sync_array(SetContext& c) {
    const OptState& s = c.state();
    if (mode_of(c) == "rect") {
        const bool fit = flag(s, "arr_fit"), gap = flag(s, "arr_gap");
        if (auto* l = c.find<QLabel>("label:arr_dx")) l->setText(fit ? "Długość X" : "Rozstaw X");
        if (auto* l = c.find<QLabel>("label:arr_dy")) l->setText("Y");
        QString tip =
            fit ? QString("Cała długość w X [mm]: ") + (gap ? "od krawędzi pierwszej do krawędzi ostatniej kopii"
                                                            : "od środka pierwszej do środka ostatniej kopii")
                : QString(gap ? "Odstęp między krawędziami kolumn [mm]" : "Rozstaw kolumn od środka do środka [mm]");
        tip += " — minus = w lewo";
        QString tip_y = tip;
        tip_y.replace("X", "Y").replace("kolumn", "rzędów").replace("w lewo", "w dół");
        if (auto* f = c.find<QLineEdit>("field:arr_dx")) f->setToolTip(tip + qs(FIELD_END));
        if (auto* f = c.find<QLineEdit>("field:arr_dy")) f->setToolTip(tip_y + qs(FIELD_END));
    }
    if (auto* go = c.find<QPushButton>("execute")) {
        go->setEnabled(flag(s, "arr_ready"));
        const QString sum = text_of(s, "arr_sum");
        go->setText(sum.isEmpty() ? qs(EXECUTE) : qs(EXECUTE) + "  (" + sum.section(" · ", 0, 0) + ")");
    }
}

QLineEdit* first_array_field(SetContext& c) { return c.find<QLineEdit>("first"); }

}  // namespace vm::optbar
