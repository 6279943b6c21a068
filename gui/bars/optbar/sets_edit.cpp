// The option sets of the editing, dimension, hatch and insert tools.
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <array>

#include "core/model/hatch.h"
#include "gui/bars/optbar/option_sets.h"
#include "gui/widgets/toolbox_tables.h"

namespace vm::optbar {

namespace {

// The row of a table whose `key` is the tool's key.
template <class Rows>
const auto& row_of(const Rows& rows, const QString& key) {
    const std::string k = key.toStdString();
    auto it = std::find_if(std::begin(rows), std::end(rows), [&](const auto& r) { return r.key == k; });
    return it != std::end(rows) ? *it : *std::begin(rows);
}

struct VectorRow {
    std::string_view key, button, tip;
};
constexpr std::array<VectorRow, 3> VECTOR_ROWS{{
    {"move", "Przesuń o wektor", ""},
    {"copy", "Kopiuj o wektor", ""},
    {"stretch", "Rozciągnij o wektor", "Najpierw okno (dla Rozciągnij) — potem wektor dX, dY"},
}};

struct TurnRow {
    std::string_view key, label, placeholder, tip;
};
constexpr std::array<TurnRow, 2> TURN_ROWS{{
    {"rotate", "Kąt [°]", "np. 90", "Kąt obrotu i Enter (po wskazaniu środka); + przeciwnie do zegara"},
    {"scale", "Współczynnik", "np. 2",
     "Współczynnik i Enter (po wskazaniu punktu bazowego); 200/170 = nowy/stary wymiar"},
}};

// A value tool's field, and the toggle some of them add.
struct ValueRow {
    std::string_view key, label, tip;
    std::string_view toggle, toggle_tip, toggle_cmd, toggle_key;
};
constexpr std::string_view WHOLE = "Cała polilinia";
constexpr std::string_view WHOLE_TIP =
    "Następne kliknięcie w polilinię — wszystkie narożniki naraz (np. prostokąt)  [P]";
constexpr std::array<ValueRow, 8> VALUE_ROWS{{
    {"offset", "Odległość [mm]:", "Odległość odsunięcia i Enter", {}, {}, {}, {}},
    {"fillet", "Promień R:", "Promień zaokrąglenia i Enter (0 = domknij narożnik)", WHOLE, WHOLE_TIP, "P", "whole"},
    {"chamfer", "Faza [mm]:", "Faza i Enter — jedna liczba albo dwie różne: 5;3", WHOLE, WHOLE_TIP, "P", "whole"},
    {"divide", "Części:", "Na ile równych części podzielić obiekt", "Tnij na kawałki",
     "Wył. — punkty podziału (DXF POINT) · wł. — obiekt pocięty na równe części  [T]", "T", "split"},
    {"measure", "Co [mm]:", "Odstęp punktów wzdłuż obiektu", {}, {}, {}, {}},
    {"centermark", "Wysięg [mm]:", "O ile osie wystają poza okrąg", {}, {}, {}, {}},
    {"centerline", "Wysięg [mm]:", "O ile oś wystaje poza końce linii", {}, {}, {}, {}},
    {"circle_ttr", "Promień R:", "Promień okręgu stycznego (D20 — średnica)", {}, {}, {}, {}},
}};
constexpr std::string_view VALUE_TIP_END = " — działa też bez Entera (klik w rysunek)";

constexpr std::string_view HATCH_FIELD_END = " — Enter albo wyjście z pola";

struct Direction {
    std::string_view text, tip;
    std::optional<double> value;
};
constexpr std::array<Direction, 3> DIRECTIONS{{
    {"Auto", "Kierunek od położenia kursora", std::nullopt},
    {"Poziomy", "Zawsze poziomy  [H]", 0.0},
    {"Pionowy", "Zawsze pionowy  [V]", 90.0},
}};

}  // namespace

// move, copy, stretch: a vector typed in dX and dY.
void build_vector(SetContext& c) {
    const VectorRow& row = row_of(VECTOR_ROWS, c.key());
    std::array<QLineEdit*, 2> f{};
    const std::array<const char*, 2> labels{"dX", "dY"};
    for (std::size_t i = 0; i < 2; ++i) {
        c.label(labels[i]);
        f[i] = c.field(80, "Przesunięcie w mm (przecinek lub kropka)");
        f[i]->setText("0");
    }
    QPushButton* go = c.push_button(qs(row.button), qs(row.tip));
    auto send = [&bar = c.bar(), dx = f[0], dy = f[1], live = c.live()] {
        if (!live()) return;
        const auto x = widgets::option_number(dx->text()), y = widgets::option_number(dy->text());
        // The fields keep their texts: the same vector may be sent again.
        if (x && y) emit bar.vector_requested(*x, *y);
    };
    for (QLineEdit* e : f) QObject::connect(e, &QLineEdit::returnPressed, &c.bar(), send);
    QObject::connect(go, &QPushButton::clicked, &c.bar(), send);
    c.spacing(12);
}

void build_insert(SetContext& c) {
    c.attributes(false);
    build_paste(c);
}

// A paste keeps what was copied: no attributes of new objects, only the turn.
void build_paste(SetContext& c) {
    QPushButton* turn = c.push_button("Obróć 90°  [R]");
    QObject::connect(turn, &QPushButton::clicked, &c.bar(), [&c] { c.send("R"); });
    c.spacing(12);
}

// rotate and scale: the angle or factor, and whether the source stays.
void build_turn(SetContext& c) {
    const TurnRow& row = row_of(TURN_ROWS, c.key());
    QLineEdit* f = c.labelled_field(qs(row.label), 80, qs(row.tip), qs(row.placeholder));
    c.send_on_enter(f);
    c.spacing(8);
    QPushButton* keep = c.option_button("Zostaw oryginał", "Wynik jako kopia — oryginał zostaje  [K]", "K", true);
    c.bind_toggle(keep, "keep");
    c.spacing(12);
}

void build_mirror(SetContext& c) {
    QPushButton* del = c.option_button("Usuń oryginał", "Po odbiciu usuń obiekty źródłowe  [U]", "U", true);
    // Pressed while the source is not kept; the canvas keeps it by default.
    c.bind_toggle(del, "mirror_keep", true, true);
    c.spacing(12);
}

// The value tools: Enter always sends; leaving the field (a click on the
// drawing) sends only a text the user edited since the last sending, so the
// canvas's own value never comes back to it.
void build_value(SetContext& c) {
    const ValueRow& row = row_of(VALUE_ROWS, c.key());
    QLineEdit* f = c.labelled_field(qs(row.label), 70, qs(row.tip) + qs(VALUE_TIP_END));
    f->setProperty("key", "mod_val");
    c.keep("value", f);
    auto commit = [&c, f, live = c.live()] {
        if (!live()) return;
        const QString t = f->text().trimmed();
        if (t.isEmpty() || t == c.set().last_sent) return;
        c.set().last_sent = t;
        c.send(t);
    };
    QObject::connect(f, &QLineEdit::textEdited, &c.bar(), [&c, live = c.live()] {
        if (live()) c.set().last_sent.clear();
    });
    QObject::connect(f, &QLineEdit::returnPressed, &c.bar(), [&c, commit, live = c.live()] {
        if (!live()) return;
        c.set().last_sent.clear();
        commit();
    });
    QObject::connect(f, &QLineEdit::editingFinished, &c.bar(), commit);
    if (!row.toggle.empty()) {
        c.spacing(6);
        QPushButton* t = c.option_button(qs(row.toggle), qs(row.toggle_tip), qs(row.toggle_cmd), true);
        c.bind_toggle(t, qs(row.toggle_key));
    }
    c.spacing(12);
}

void sync_value(SetContext& c) {
    auto* f = c.find<QLineEdit>("value");
    if (!f || f->hasFocus() || !has(c.state(), "mod_val")) return;
    const QString v = text_of(c.state(), "mod_val");
    f->setText(v);
    c.set().last_sent = v;
}

void build_tangent(SetContext& c) {
    c.label("Do linii:");
    QPushButton* perp =
        c.option_button("Prostopadła", "Okrąg → linia: styczna prostopadła do linii, koniec na linii  [P]", "P", true);
    QPushButton* par = c.option_button("Równoległa", "Okrąg → linia: styczna równoległa do linii  [R]", "R", true);
    c.exclusive({perp, par});
    c.bind_choice({{perp, false}, {par, true}}, "tan_par", false);
    c.spacing(8);
    QPushButton* ext =
        c.option_button("Przedłuż łuk", "Punkt styczności poza łukiem — łuk wydłuża się do niego  [W]", "W", true);
    c.bind_toggle(ext, "tan_ext");
    QPushButton* trim = c.option_button(
        "Przytnij (pas)",
        "Dwa okręgi / łuki → jeden zamknięty kontur: 2 styczne zewnętrzne + łuki (ucho, pas) — gotowe pod laser  [T]",
        "T", true);
    c.bind_toggle(trim, "tan_trim");
    c.spacing(12);
}

void build_hatch(SetContext& c) {
    c.label("Wzór:");
    auto* list = new QComboBox(&c.bar());
    for (const hatch::PatternChoice& p : hatch::PATTERNS) {
        QString text = qs(p.label);
        if (p.name != hatch::SOLID) text += "  (" + qs(p.name) + ")";
        list->addItem(text, qs(p.name));
    }
    list->setToolTip(
        "Wzór kreskowania (standard CAD) albo pełne wypełnienie. Inne wzory: wpisz nazwę, np. ANSI33, HONEY");
    list->setFocusPolicy(Qt::NoFocus);
    list->setProperty("key", "hatch_pat");
    c.add(list);
    c.swallow_wheel(list);
    c.keep("pattern", list);
    QObject::connect(list, &QComboBox::activated, &c.bar(),
                     [&c, list](int i) { c.send(list->itemData(i).toString()); });
    c.spacing(6);

    struct HatchField {
        const char *key, *label, *placeholder, *tip, *prefix, *empty;
        int width;
    };
    const std::array<HatchField, 2> fields{{
        {"hatch_scale", "Skala:", "auto",
         "Skala wzoru — większa = rzadsze linie. Puste = automatyczna (ok. 18 linii na krótszym boku obszaru)", "S",
         "SA", 60},
        {"hatch_angle", "Kąt [°]:", "0", "Obrót wzoru (ANSI31 ma już 45° — kąt 90 daje linie w drugą stronę)", "K",
         "K0", 50},
    }};
    for (const HatchField& h : fields) {
        QLineEdit* f = c.labelled_field(h.label, h.width, QString(h.tip) + qs(HATCH_FIELD_END), h.placeholder);
        c.option_field(f, h.key);
        QObject::connect(f, &QLineEdit::editingFinished, &c.bar(),
                         [&c, f, prefix = QString(h.prefix), empty = QString(h.empty), live = c.live()] {
                             if (!live()) return;
                             const QString t = f->text().trimmed();
                             c.send(t.isEmpty() ? empty : prefix + t);
                         });
    }
    c.spacing(12);
}

// A pattern from a file that the list lacks joins it under its own name.
void sync_hatch(SetContext& c) {
    auto* list = c.find<QComboBox>("pattern");
    if (!list || !has(c.state(), "hatch_pat") || is_nothing(c.state(), "hatch_pat")) return;
    const QString name = text_of(c.state(), "hatch_pat");
    int at = -1;
    for (int i = 0; i < list->count() && at < 0; ++i)
        if (list->itemData(i).toString().compare(name, Qt::CaseInsensitive) == 0) at = i;
    const QSignalBlocker block(list);
    if (at < 0) {
        list->addItem(name, name);
        at = list->count() - 1;
    }
    if (list->currentIndex() != at) list->setCurrentIndex(at);
}

void build_break(SetContext& c) {
    QPushButton* b = c.option_button(
        "W punkcie", "Wył. — dwa punkty, fragment między nimi znika · wł. — jeden klik dzieli obiekt na dwa  [P]", "P",
        true);
    c.bind_toggle(b, "brk_point");
    c.spacing(12);
}

void build_dim_linear(SetContext& c) {
    c.label("Kierunek:");
    std::vector<QAbstractButton*> buttons;
    for (std::size_t i = 0; i < DIRECTIONS.size(); ++i) {
        const Direction& d = DIRECTIONS[i];
        QPushButton* b = c.push_button(qs(d.text), qs(d.tip));
        b->setCheckable(true);
        c.keep("dir" + QString::number(i), b);
        QObject::connect(b, &QPushButton::clicked, &c.bar(),
                         [&bar = c.bar(), v = d.value] { emit bar.dim_direction(v); });
        buttons.push_back(b);
    }
    c.exclusive(buttons);
    c.spacing(12);
    build_dim_offset(c);
}

// A direction taken from an existing dimension (any other angle) shows Auto.
void sync_dim_linear(SetContext& c) {
    std::size_t at = 0;
    for (std::size_t i = 1; i < DIRECTIONS.size(); ++i)
        if (c.dim_dir() && *c.dim_dir() == *DIRECTIONS[i].value) at = i;
    auto* b = c.find<QPushButton>("dir" + QString::number(at));
    if (!b || b->isChecked()) return;
    const QSignalBlocker block(b);
    b->setChecked(true);
}

void build_dim_offset(SetContext& c) {
    QLineEdit* f = c.labelled_field("Odsunięcie [mm]:", 70,
                                    "Po wskazaniu dwóch punktów: wpisz odsunięcie linii wymiarowej i Enter", "np. 15");
    c.send_on_enter(f);
}

}  // namespace vm::optbar
