/*
 * Offers special characters in a tabbed palette and hands the clicked one to the caller as text.
 * The constant tables feed GROUPS, from which SymbolGrid makes one tab per group, leaving out
 * characters that neither the given font family nor the symbol family can draw. make_button wraps
 * this in a tool button whose menu builds a new grid at each showing. A click travels from the
 * grid's picked signal through the menu, which closes, to the caller's callback.
 */
#include "gui/dialogs/symbol_picker.h"

#include <QGridLayout>
#include <QMenu>
#include <QRawFont>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <map>

#include "render/fonts.h"

namespace vm::dialogs::symbol_picker {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Table order is button order: the grid fills row by row from the first entry. The second text is
// what the tooltip shows.
constexpr Symbol ARROWS[] = {
    {"→", "w prawo"},
    {"←", "w lewo"},
    {"↑", "w górę"},
    {"↓", "w dół"},
    {"↗", "w prawo-górę"},
    {"↖", "w lewo-górę"},
    {"↘", "w prawo-dół"},
    {"↙", "w lewo-dół"},
    {"↔", "poziomo w obie strony"},
    {"↕", "pionowo w obie strony"},
    {"⇒", "podwójna w prawo"},
    {"⇐", "podwójna w lewo"},
    {"⇑", "podwójna w górę"},
    {"⇓", "podwójna w dół"},
    {"⇔", "podwójna obustronna"},
    {"➜", "gruba w prawo"},
    {"➔", "pełna w prawo"},
    {"➞", "smukła w prawo"},
    {"⮕", "pełna w prawo (blok)"},
    {"⬅", "pełna w lewo (blok)"},
    {"⬆", "pełna w górę (blok)"},
    {"⬇", "pełna w dół (blok)"},
    {"⬈", "pełna w prawo-górę"},
    {"⬉", "pełna w lewo-górę"},
    {"⬊", "pełna w prawo-dół"},
    {"⬋", "pełna w lewo-dół"},
    {"⬌", "pełna poziomo"},
    {"⬍", "pełna pionowo"},
    {"↻", "obrót w prawo"},
    {"↺", "obrót w lewo"},
    {"⟳", "obrót w prawo (koło)"},
    {"⟲", "obrót w lewo (koło)"},
    {"⤴", "w prawo i w górę"},
    {"⤵", "w prawo i w dół"},
    {"↪", "zawróć w prawo"},
    {"↩", "zawróć w lewo"},
};

constexpr Symbol MARKS[] = {
    {"▲", "trójkąt w górę"},
    {"▼", "trójkąt w dół"},
    {"◀", "trójkąt w lewo"},
    {"▶", "trójkąt w prawo"},
    {"△", "trójkąt pusty"},
    {"▽", "trójkąt pusty w dół"},
    {"●", "koło pełne"},
    {"○", "okrąg"},
    {"◉", "punkt w okręgu"},
    {"■", "kwadrat pełny"},
    {"□", "kwadrat pusty"},
    {"◆", "romb pełny"},
    {"◇", "romb pusty"},
    {"★", "gwiazda pełna"},
    {"☆", "gwiazda pusta"},
    {"✚", "krzyż gruby"},
    {"✓", "ptaszek"},
    {"✔", "ptaszek gruby"},
    {"✕", "iks"},
    {"✖", "iks gruby"},
    {"⊕", "plus w okręgu"},
    {"⊗", "iks w okręgu"},
    {"⊙", "punkt w okręgu (środek)"},
    {"⌖", "celownik / pozycja"},
    {"⚠", "ostrzeżenie"},
    {"⚡", "napięcie / prąd"},
    {"⏚", "uziemienie"},
    {"☢", "promieniowanie"},
    {"⚙", "koło zębate"},
    {"♨", "gorąca powierzchnia"},
    {"☎", "telefon"},
    {"✉", "koperta"},
    {"♿", "dostępność"},
    {"⚑", "flaga"},
    {"☀", "słońce"},
    {"❄", "zimno"},
};

// The diameter sign and the letter Ø are separate characters, and each is tested on its own, so a
// font lacking the first may still offer the second.
constexpr Symbol TECHNICAL[] = {
    {"⌀", "średnica"},
    {"Ø", "średnica (litera)"},
    {"°", "stopień"},
    {"±", "plus-minus"},
    {"×", "razy"},
    {"÷", "dzielone"},
    {"≈", "około"},
    {"≠", "różne"},
    {"≤", "mniejsze lub równe"},
    {"≥", "większe lub równe"},
    {"∞", "nieskończoność"},
    {"Δ", "delta"},
    {"Σ", "suma"},
    {"Ω", "om"},
    {"µ", "mikro"},
    {"π", "pi"},
    {"²", "do kwadratu"},
    {"³", "do sześcianu"},
    {"½", "połowa"},
    {"¼", "ćwierć"},
    {"¾", "trzy czwarte"},
    {"‰", "promil"},
    {"№", "numer"},
    {"§", "paragraf"},
    {"∠", "kąt"},
    {"⊥", "prostopadłość"},
    {"∥", "równoległość"},
    {"⌒", "łuk"},
    {"©", "copyright"},
    {"®", "zastrzeżony"},
    {"™", "znak towarowy"},
    {"•", "kropka"},
};

// Decodes to whole code points, so a character beyond U+FFFF isn't split into surrogates. Only the
// first one counts, which means a table entry should be a single code point; empty text gives 0.
char32_t code_point(std::string_view ch) {
    const QList<uint> u = qs(ch).toUcs4();
    return u.isEmpty() ? 0 : char32_t(u.front());
}

// The font of one family as the platform gives it, asked once per palette.
class GlyphTest {
public:
    // Loads the chosen family and then the symbol family; an empty name is skipped. With both
    // empty the list stays empty, has() is false for everything and the palette shows no buttons.
    explicit GlyphTest(const QString& family) {
        if (!family.isEmpty()) fonts_.push_back(QRawFont::fromFont(QFont(family)));
        const QString symbols = QString::fromStdString(fonts::symbol_family());
        if (!symbols.isEmpty()) fonts_.push_back(QRawFont::fromFont(QFont(symbols)));
    }
    // One font with the glyph is enough, since the buttons are given both families and Qt falls
    // back from the first to the second. An invalid raw font is passed over.
    bool has(char32_t cp) const {
        for (const QRawFont& f : fonts_)
            if (f.isValid() && f.supportsCharacter(cp)) return true;
        return false;
    }

private:
    std::vector<QRawFont> fonts_;
};

}  // namespace

// The order here is the order of the tabs. The size is part of the type, so a new group needs the
// 3 changed here and in the declaration.
const std::array<Group, 3> GROUPS{{
    {"Strzałki", ARROWS},
    {"Oznaczenia", MARKS},
    {"Techniczne", TECHNICAL},
}};

// Pads the hexadecimal code to at least four digits: "°" has the code B0 and is shown as "stopień
// (U+00B0)". Longer codes aren't shortened.
QString tooltip(const Symbol& s) {
    const QString hex = QString::number(uint(code_point(s.ch)), 16).toUpper().rightJustified(4, '0');
    return qs(s.desc) + "  (U+" + hex + ")";
}

// Loads the fonts anew at every call. For a run of characters keep one GlyphTest, as SymbolGrid
// does.
bool drawable(const QString& family, std::string_view ch) { return GlyphTest(family).has(code_point(ch)); }

// Builds all tabs at once for one family; the grid doesn't follow later changes of the font, which
// is why make_button creates a new one per showing.
SymbolGrid::SymbolGrid(const QString& family, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("groups");
    outer->addWidget(tabs);

    // Same families in the same order as in GlyphTest, so that a character that passed the test is
    // drawn from one of the fonts tested. If both names are empty the default font stays.
    QStringList families;
    if (!family.isEmpty()) families << family;
    const QString symbols = QString::fromStdString(fonts::symbol_family());
    if (!symbols.isEmpty()) families << symbols;
    QFont font;
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPointSize(FONT_PT);

    const GlyphTest test(family);
    for (const Group& g : GROUPS) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->setSpacing(2);
        grid->setContentsMargins(4, 4, 4, 4);
        int n = 0;
        for (const Symbol& s : g.symbols) {
            // Skipped before n is raised, so a missing glyph leaves no gap in the grid.
            if (!test.has(code_point(s.ch))) continue;
            const QString ch = qs(s.ch);
            auto* b = new QToolButton(page);
            b->setText(ch);
            b->setFont(font);
            b->setFixedSize(BUTTON_PX, BUTTON_PX);
            b->setAutoRaise(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setToolTip(tooltip(s));
            // Captures the QString by value, as the loop variable is gone by the time of the
            // click.
            connect(b, &QToolButton::clicked, this, [this, ch] { emit picked(ch); });
            // n counts the buttons placed: number COLS - 1 ends row 0, number COLS starts row 1 at
            // column 0.
            grid->addWidget(b, n / COLS, n % COLS);
            ++n;
        }
        // Rounds up to the number of rows used, which is also the index of the first empty row.
        // COLS + 1 buttons fill rows 0 and 1, so row 2 takes the spare height and the buttons stay
        // together at the top.
        grid->setRowStretch((n + COLS - 1) / COLS, 1);
        tabs->addTab(page, qs(g.name));
    }
}

// The button belongs to parent and the menu to the button. Both callbacks are copied into the
// connections, so whatever they refer to must live as long as the button. Either may be empty:
// without get_family only the symbol family is used, without on_pick a click just closes the menu.
QToolButton* make_button(std::function<QString()> get_family, std::function<void(const QString&)> on_pick,
                         QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName("symbols");
    button->setText(qs(BUTTON_TEXT));
    button->setToolTip(qs(BUTTON_TIP));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet("QToolButton::menu-indicator { image: none; }");  // the text carries its ▾
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, get_family, on_pick] {
        // The family may have changed since the last showing: a new grid each time.
        menu->clear();
        auto* grid = new SymbolGrid(get_family ? get_family() : QString());
        auto* action = new QWidgetAction(menu);
        // The action takes ownership of the grid, which was created without a parent.
        action->setDefaultWidget(grid);
        menu->addAction(action);
        QObject::connect(grid, &SymbolGrid::picked, menu, [menu, on_pick](const QString& ch) {
            // A click inside an embedded widget doesn't close the menu by itself. It is closed
            // before the callback, so on_pick runs with the popup already out of the way.
            menu->close();
            if (on_pick) on_pick(ch);
        });
    });
    return button;
}

}  // namespace vm::dialogs::symbol_picker
