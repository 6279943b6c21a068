// The option sets of the drawing tools (every "draw:" key): the layer,
// colour and linetype of new objects, then the shape options of the kind.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <array>

#include "core/geom/num.h"
#include "gui/bars/optbar/option_sets.h"
#include "gui/widgets/toolbox_tables.h"

namespace vm::optbar {

namespace {

QPushButton* toggle(SetContext& c, const char* text, const char* tip, const char* cmd) {
    return c.option_button(text, tip, cmd, true);
}

void mark(QWidget* w, const char* mode) { w->setProperty("cmode", mode); }

void line(SetContext& c) {
    c.option_button("Zamknij", "Zamknij do punktu startowego  [Z]", "Z");
    c.option_button("Cofnij", "Cofnij ostatni punkt  [U]", "U");
    c.spacing(10);
}

void polyline(SetContext& c) {
    QPushButton* straight = toggle(c, "Linia", "Następny segment prosty  [L]", "L");
    QPushButton* arc = toggle(c, "Łuk", "Następny segment łukiem stycznym  [A]", "A");
    c.exclusive({straight, arc});
    c.bind_choice({{straight, false}, {arc, true}}, "arc", false);
    c.spacing(6);
    line(c);
}

// One choice of the compact list sets both the mode and the square option.
void choose_rect(SetContext& c, int i) {
    if (i < 0 || i >= int(widgets::RECT_CHOICES.size())) return;
    const widgets::RectChoice& r = widgets::RECT_CHOICES[std::size_t(i)];
    const bool flip = r.square != flag(c.state(), "rect_square");
    c.send(widgets::rect_cmd(r.mode));
    if (flip) c.send("KW");
}

// "@" width ";" height, each number in the shortest form that reads back
// exactly and never in exponent form: a typed 1250,125 is drawn 1250.125
// wide, not rounded to six digits.
void send_size(SetContext& c, QLineEdit* w, QLineEdit* h) {
    const auto x = widgets::option_number(w->text()), y = widgets::option_number(h->text());
    if (!x || !y) return;
    c.send("@" + QString::fromStdString(num::shortest_plain(*x)) + ";" +
           QString::fromStdString(num::shortest_plain(*y)));
}

void rect_common(SetContext& c, bool size) {
    QPushButton* corner = toggle(c, "Narożniki", "Dwa narożniki  [N]", "N");
    QPushButton* center = toggle(c, "Od środka", "Środek i narożnik — symetrycznie  [S]", "S");
    QPushButton* three = toggle(c, "3 punkty", "Pierwszy bok pod dowolnym kątem, potem wysokość  [3P]", "3P");
    for (QWidget* w : {corner, center, three}) mark(w, "wide");
    c.exclusive({corner, center, three});
    c.bind_choice({{corner, "corner"}, {center, "center"}, {three, "3p"}}, "rect_mode", "corner");
    QPushButton* square = toggle(c, "Kwadrat", "Równe boki  [KW]", "KW");
    mark(square, "wide");
    c.bind_toggle(square, "rect_square");

    auto* list = new QComboBox(&c.bar());
    list->setObjectName("rect_choice");
    for (const widgets::RectChoice& r : widgets::RECT_CHOICES) list->addItem(qs(r.label));
    list->setToolTip("Sposób rysowania: narożniki [N] · od środka [S] · 3 punkty [3P] · kwadrat [KW]");
    list->setFocusPolicy(Qt::NoFocus);
    mark(list, "narrow");
    list->hide();
    c.add(list);
    c.keep("rect_choice", list);
    QObject::connect(list, &QComboBox::activated, &c.bar(), [&c, live = c.live()](int i) {
        if (live()) choose_rect(c, i);
    });
    c.spacing(6);

    c.value_option_field("rect_r", "R", 44,
                         "Promień naroży i Enter (0 = ostre) — np. blacha z zaokrąglonymi rogami  [R5]", "R");
    c.value_option_field("rect_ch", "Faza", 44, "Faza naroży i Enter (0 = brak)  [F2]", "F");
    c.value_option_field("rect_angle", "Kąt", 44, "Obrót prostokąta [°] i Enter (narożniki / od środka)  [K30]", "K");
    c.spacing(6);
    if (!size) return;

    QLineEdit* w = c.labelled_field("Szer.", 64, "Szerokość [mm]", "np. 170");
    QLineEdit* h = c.labelled_field("Wys.", 64, "Wysokość [mm]", "np. 110");
    QPushButton* put = c.option_button(
        "Wstaw", "Po wskazaniu pierwszego narożnika — prostokąt o tych wymiarach (ujemne = w lewo/dół)");
    auto send = [&c, w, h, live = c.live()] {
        if (live()) send_size(c, w, h);
    };
    QObject::connect(w, &QLineEdit::returnPressed, &c.bar(), send);
    QObject::connect(h, &QLineEdit::returnPressed, &c.bar(), send);
    QObject::connect(put, &QPushButton::clicked, &c.bar(), send);
    c.spacing(10);
}

void rect(SetContext& c) { rect_common(c, true); }
void square(SetContext& c) { rect_common(c, false); }

void polygon(SetContext& c) {
    c.label("Boki:");
    c.spin("sides", 3, 128, 60, "B");
    QPushButton* in = toggle(c, "Wpisany", "Wierzchołki na okręgu (promień = do narożnika)", "W");
    QPushButton* out =
        toggle(c, "Opisany", "Boki styczne do okręgu (promień = do środka boku, np. klucz na sześciokąt)", "O");
    c.exclusive({in, out});
    c.bind_choice({{in, true}, {out, false}}, "inscribed", true);
    QPushButton* edge = toggle(c, "Z krawędzi", "Dwa punkty jednego boku zamiast środka i promienia  [K]", "K");
    c.bind_toggle(edge, "poly_edge");
    c.spacing(10);
}

void slot(SetContext& c) {
    QPushButton* center = toggle(c, "Od środka", "Pierwszy punkt = środek fasolki (symetrycznie)  [S]", "S");
    c.bind_toggle(center, "slot_center");
    QLineEdit* f = c.labelled_field(
        "Dł. × szer.", 70, "Po pierwszym punkcie: długość całkowita × szerokość i Enter, np. 30x10 (kierunek = kursor)",
        "30x10");
    c.send_on_enter(f);
    c.spacing(10);
}

void donut(SetContext& c) {
    c.value_option_field("donut_out", "Ø zewn.", 52, "Średnica zewnętrzna i Enter  [Z40]", "Z");
    c.value_option_field("donut_in", "Ø wewn.", 52, "Średnica otworu i Enter (0 = sam okrąg)  [W13]", "W");
    c.spacing(10);
}

void star(SetContext& c) {
    c.label("Ramiona:");
    c.spin("star_n", 3, 64, 56, "B");
    c.value_option_field("star_ratio", "Wewn. %", 44, "Promień wewnętrzny w % zewnętrznego i Enter  [S40]", "S", 100);
    c.spacing(10);
}

void circle(SetContext& c) {
    QLineEdit* r = c.labelled_field("R", 60, "Promień i Enter (po wskazaniu środka)");
    c.send_on_enter(r);
    QLineEdit* d = c.labelled_field("Ø", 60, "Średnica i Enter (po wskazaniu środka)");
    c.send_on_enter(d, "D");
    c.spacing(10);
}

// Kinds with controls of their own; every other kind has the attribute
// controls only.
struct Kind {
    std::string_view kind;
    void (*build)(SetContext&);
};
constexpr std::array<Kind, 9> KINDS{{
    {"polyline", polyline},
    {"line", line},
    {"rect", rect},
    {"square", square},
    {"polygon", polygon},
    {"slot", slot},
    {"donut", donut},
    {"star", star},
    {"circle", circle},
}};

}  // namespace

void build_draw(SetContext& c) {
    c.attributes(true);
    const std::string kind = c.key().mid(QString("draw:").size()).toStdString();
    for (const Kind& k : KINDS)
        if (k.kind == kind) k.build(c);
}

void sync_draw(SetContext& c) {
    auto* list = c.find<QComboBox>("rect_choice");
    if (!list) return;
    const QString mode = has(c.state(), "rect_mode") && !is_nothing(c.state(), "rect_mode")
                             ? text_of(c.state(), "rect_mode")
                             : QString("corner");
    const bool sq = flag(c.state(), "rect_square");
    int at = 0;
    for (std::size_t i = 0; i < widgets::RECT_CHOICES.size(); ++i)
        if (qs(widgets::RECT_CHOICES[i].mode) == mode && widgets::RECT_CHOICES[i].square == sq) {
            at = int(i);
            break;
        }
    if (list->currentIndex() == at) return;
    const QSignalBlocker block(list);
    list->setCurrentIndex(at);
}

}  // namespace vm::optbar
