// The symbol palette: the table of groups, the buttons of the drawable
// characters only (the chosen family or the symbol fallback), row by row
// without gaps, their tooltips, picking with a click, and the "Znaki ▾"
// button whose menu is built afresh for the family of the moment.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QWidgetAction>

#include "gui/dialogs/symbol_picker.h"
#include "render/fonts.h"
#include "support/ui_events.h"

namespace vm::dialogs::symbol_picker {
namespace {

// Checks the symbol table first, then the palette built from it for several font families, then
// the button that opens the palette in a menu. The helpers turn a tab into a list of buttons or
// texts, so a tab can be compared with the table in one step. Expected buttons come from the same
// drawable test the module offers, with fixed samples per family as an independent check. The font
// cases hold only while the fallback family is DejaVu Sans, which is asserted before they run.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The buttons of one tab in grid order (row by row).
std::vector<QToolButton*> buttons_of(QTabWidget* tabs, int tab) {
    auto* grid = qobject_cast<QGridLayout*>(tabs->widget(tab)->layout());
    std::vector<QToolButton*> out;
    // Empty cells give a null item and are passed over, so the list alone would not reveal a hole
    // in the grid. The layout test therefore also compares the position of every button.
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (QLayoutItem* it = grid->itemAtPosition(r, c))
                if (auto* b = qobject_cast<QToolButton*>(it->widget())) out.push_back(b);
    return out;
}

QStringList texts(const std::vector<QToolButton*>& bs) {
    QStringList out;
    for (QToolButton* b : bs) out << b->text();
    return out;
}

QToolButton* find_button(QWidget& w, const QString& text) {
    // The search covers buttons on tabs that are not showing, so a found button is not always one
    // that can be clicked yet.
    for (QToolButton* b : w.findChildren<QToolButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

TEST(SymbolPalette, TheTableOfGroups) {
    ASSERT_EQ(GROUPS.size(), 3u);
    const std::pair<const char*, std::size_t> want[] = {{"Strzałki", 36}, {"Oznaczenia", 36}, {"Techniczne", 32}};
    for (std::size_t g = 0; g < GROUPS.size(); ++g) {
        EXPECT_EQ(GROUPS[g].name, want[g].first);
        EXPECT_EQ(GROUPS[g].symbols.size(), want[g].second);
        // toUcs4() counts code points, not UTF-16 units. A character outside the basic plane still
        // counts as one, while a symbol with a variation selector added to it would count as two
        // and fail.
        for (const Symbol& s : GROUPS[g].symbols) EXPECT_EQ(qs(s.ch).toUcs4().size(), 1) << s.desc;
    }
    EXPECT_EQ(COLS, 8);
    struct Case {
        std::size_t group, index;
        const char* ch;
        const char* tip;
    };
    // The samples include first and last entries of groups, so a symbol inserted or removed shifts
    // an index and shows up here. A tooltip is the description, two blanks and the code point in
    // at least four hex digits, as in U+00B5.
    const Case cases[] = {
        {0, 0, "→", "w prawo  (U+2192)"},        {0, 18, "⮕", "pełna w prawo (blok)  (U+2B95)"},
        {0, 35, "↩", "zawróć w lewo  (U+21A9)"}, {1, 23, "⌖", "celownik / pozycja  (U+2316)"},
        {1, 35, "❄", "zimno  (U+2744)"},         {2, 1, "Ø", "średnica (litera)  (U+00D8)"},
        {2, 14, "µ", "mikro  (U+00B5)"},         {2, 31, "•", "kropka  (U+2022)"},
    };
    for (const Case& c : cases) {
        const Symbol& s = GROUPS[c.group].symbols[c.index];
        EXPECT_EQ(s.ch, c.ch);
        EXPECT_EQ(tooltip(s), QString::fromUtf8(c.tip));
    }
}

TEST(SymbolPalette, OnlyDrawableCharactersRowByRowWithoutGaps) {
    ASSERT_EQ(fonts::symbol_family(), "DejaVu Sans") << "the fallback family these cases assume";
    struct Case {
        const char* family;
        QStringList present, absent;  // what the fonts themselves hold (fc-list)
    };
    const Case cases[] = {
        {"DejaVu Sans", {"→", "⬅", "♿", "⌀"}, {"⮕", "⤴", "⏚", "⌖", "⌒"}},
        {"DejaVu Serif", {"⤴", "→"}, {"⮕", "⏚"}},  // the chosen family adds what it has
        {"DejaVu Sans Mono", {"⌒"}, {"⮕"}},
        {"", {"→"}, {"⮕", "⤴"}},  // the fallback alone
    };
    for (const Case& c : cases) {
        SymbolGrid grid(QString::fromUtf8(c.family));
        auto* tabs = grid.findChild<QTabWidget*>("groups");
        ASSERT_TRUE(tabs);
        ASSERT_EQ(tabs->count(), 3);
        QStringList all;
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(tabs->tabText(t), qs(GROUPS[std::size_t(t)].name));
            const auto bs = buttons_of(tabs, t);
            QStringList drawable;
            // The expected list keeps the table's order and takes what drawable() accepts. The
            // present and absent lists further down check that answer itself, as this comparison
            // alone would agree with a wrong one.
            for (const Symbol& s : GROUPS[std::size_t(t)].symbols)
                if (symbol_picker::drawable(QString::fromUtf8(c.family), s.ch)) drawable << qs(s.ch);
            EXPECT_EQ(texts(bs), drawable) << "table order, undrawable ones skipped";
            auto* grid_layout = qobject_cast<QGridLayout*>(tabs->widget(t)->layout());
            EXPECT_EQ(grid_layout->spacing(), 2);
            for (std::size_t i = 0; i < bs.size(); ++i) {
                int row = 0, col = 0, rs = 0, cs = 0;
                grid_layout->getItemPosition(grid_layout->indexOf(bs[i]), &row, &col, &rs, &cs);
                // Buttons fill the rows from the left: with 8 columns the button at index 10
                // belongs in row 1, column 2. An undrawable symbol that left its cell empty would
                // push the next button off its place.
                EXPECT_EQ(row, int(i) / COLS);
                EXPECT_EQ(col, int(i) % COLS) << "no gaps";
            }
            all += texts(bs);
        }
        for (const QString& p : c.present) EXPECT_TRUE(all.contains(p)) << c.family << " " << p.toStdString();
        for (const QString& a : c.absent) EXPECT_FALSE(all.contains(a)) << c.family << " " << a.toStdString();
    }
}

TEST(SymbolPalette, ButtonsLookAndPick) {
    SymbolGrid grid("DejaVu Serif");
    grid.show();
    QToolButton* right = find_button(grid, "→");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->toolTip(), "w prawo  (U+2192)");
    EXPECT_EQ(right->size(), QSize(36, 36));
    EXPECT_TRUE(right->autoRaise()) << "flat until hovered";
    EXPECT_EQ(right->cursor().shape(), Qt::PointingHandCursor);
    // The chosen family comes first and the fallback second, so Qt takes a glyph from the fallback
    // only where the chosen font has none.
    EXPECT_EQ(right->font().families(), (QStringList{"DejaVu Serif", "DejaVu Sans"}));
    EXPECT_EQ(right->font().pointSize(), 14);
    QStringList picked;
    QObject::connect(&grid, &SymbolGrid::picked, [&](const QString& t) { picked << t; });
    test::click(right);
    auto* tabs = grid.findChild<QTabWidget*>("groups");
    // "Ø" is on the third tab, whose page stays hidden until the tab is chosen, so the tab bar is
    // clicked before the button.
    test::click(tabs->tabBar(), tabs->tabBar()->tabRect(2).center());
    test::click(find_button(grid, "Ø"));
    EXPECT_EQ(picked, (QStringList{"→", "Ø"}));
}

TEST(SymbolPalette, TheButtonBuildsItsMenuForTheFamilyOfTheMoment) {
    QWidget host;
    QString family = "DejaVu Sans";
    QStringList picked;
    // The family is passed as a function, not a value, and the lambda reads the local variable.
    // Assigning to it later is enough for the next opening to see another family.
    QToolButton* b = make_button([&] { return family; }, [&](const QString& ch) { picked << ch; }, &host);
    host.show();
    EXPECT_EQ(b->text(), "Znaki ▾");
    EXPECT_EQ(b->toolTip(), "Wstaw strzałkę, oznaczenie albo znak techniczny w miejscu kursora");
    EXPECT_EQ(b->popupMode(), QToolButton::InstantPopup);

    // Each showing: a new palette for the family asked for then; a pick closes the menu.
    std::vector<SymbolGrid*> grids;
    std::vector<bool> has_serif_arrow;
    for (const char* f : {"DejaVu Sans", "DejaVu Serif"}) {
        family = f;
        // The steps are set up before the click, because a tool button with an instant popup does
        // not return from the click until its menu is closed. Picking "→" inside is what closes it
        // and lets the loop go on.
        test::when_modal([&] {
            auto* grid = b->menu()->findChild<SymbolGrid*>();
            grids.push_back(grid);
            has_serif_arrow.push_back(grid && find_button(*grid, "⤴"));
            if (grid) test::click(find_button(*grid, "→"));
        });
        test::click(b);
        EXPECT_FALSE(b->menu()->isVisible());
    }
    ASSERT_EQ(grids.size(), 2u);
    // The two palettes are compared by address only; the first one may already be deleted, so
    // nothing may be read through it here.
    EXPECT_NE(grids[0], grids[1]);
    // "⤴" is drawable with DejaVu Serif but not with DejaVu Sans, so its presence tells which
    // family a palette was built for.
    EXPECT_EQ(has_serif_arrow, (std::vector<bool>{false, true}));
    EXPECT_EQ(picked, (QStringList{"→", "→"}));
    EXPECT_EQ(b->menu()->actions().size(), 1) << "the old palette is gone";
}

}  // namespace
}  // namespace vm::dialogs::symbol_picker
