// The parts list page: its table, info line and buttons, the signals of
// clicks and double clicks, the counts, and the quiet selection of a row.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "core/analysis/parts.h"
#include "core/model/document.h"
#include "gui/panels/parts_panel.h"
#include "gui/theme.h"
#include "gui/widgets/icons.h"
#include "support/analysis_fixtures.h"
#include "support/qt_print.h"

namespace vm::panels {
namespace {

// The page with every signal written down as it comes.
struct Page {
    PartsPanel p;
    std::vector<std::string> got;
    // Each signal becomes one string, with the position number after a space where the signal
    // carries one, so a test can compare a whole sequence at once. The lambdas write into this
    // very object, so it has to stay where it was built.
    Page() {
        QObject::connect(&p, &PartsPanel::detect, [this] { got.push_back("detect"); });
        QObject::connect(&p, &PartsPanel::layout, [this] { got.push_back("layout"); });
        QObject::connect(&p, &PartsPanel::dim_in_place, [this] { got.push_back("dim_in_place"); });
        QObject::connect(&p, &PartsPanel::from_selection, [this] { got.push_back("from_selection"); });
        QObject::connect(&p, &PartsPanel::remove_group, [this] { got.push_back("remove_group"); });
        QObject::connect(&p, &PartsPanel::group_clicked,
                         [this](int n) { got.push_back("group_clicked " + std::to_string(n)); });
        QObject::connect(&p, &PartsPanel::rename, [this](int n) { got.push_back("rename " + std::to_string(n)); });
        // A fixed size and a shown widget give the rows and buttons real geometry, which the click
        // points and the top-to-bottom check depend on.
        p.resize(320, 500);
        p.show();
    }
    // The point is in the coordinates of the list's viewport, so clicks must be sent to the
    // viewport and not to the list. The row must exist, as topLevelItem gives null for one out of
    // range.
    QPoint row_point(int row) const { return p.list()->visualItemRect(p.list()->topLevelItem(row)).center(); }
};

TEST(PartsPanel, StartsWithTheDetectHintAndTheTable) {
    Page t;
    // This starting hint differs from the line shown after a search that found nothing, which
    // GroupsRowsAndCounts checks.
    EXPECT_EQ(t.p.info(), "Kliknij „Wykryj detale”.");
    EXPECT_TRUE(t.p.info_label()->wordWrap());
    QTreeWidget* l = t.p.list();
    EXPECT_EQ(l->columnCount(), 3);
    EXPECT_EQ(l->headerItem()->text(0), "Poz.");
    EXPECT_EQ(l->headerItem()->text(1), "Nazwa");
    EXPECT_EQ(l->headerItem()->text(2), "Szt.");
    EXPECT_FALSE(l->rootIsDecorated());
    EXPECT_TRUE(l->alternatingRowColors());
    EXPECT_EQ(l->header()->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(l->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    EXPECT_EQ(l->toolTip(), "Klik — zaznacz detal na rysunku · Dwuklik — zmień nazwę");
    EXPECT_EQ(l->topLevelItemCount(), 0);
}

TEST(PartsPanel, ButtonsTextsTipsIconsAndSignals) {
    struct Want {
        const char* text;
        const char* icon;
        const char* signal;
        const char* tip;
    };
    // Rows are matched to buttons() by index, so the order here is the order on the page. A new
    // button needs a row at the same place.
    const std::vector<Want> want{
        {"Wykryj detale", "parts_detect", "detect", "Rozpoznaje osobne detale w złożeniu (także nachodzące na siebie)"},
        {"Rozłóż detale z wymiarami", "parts_layout", "layout",
         "Kopia każdej pozycji obok złożenia, zwymiarowana automatycznie, na własnej warstwie. PDF „Złożenie + "
         "detale” robi z tego osobne arkusze."},
        {"Wymiaruj w miejscu", "dim_auto", "dim_in_place",
         "Automatyczne wymiary na zaznaczonej pozycji — bez kopiowania (np. pojedynczy detal z lasera)"},
        {"Nowy detal z zaznaczenia", "part_new", "from_selection",
         "Zaznaczone obiekty stają się osobnym detalem (ręczna poprawka rozpoznania)"},
        {"Usuń pozycję z listy", "erase", "remove_group", "Pozycja znika z listy, geometria zostaje"},
    };
    Page t;
    // The loop indexes buttons() by the size of this table, so a mismatch has to stop the test
    // here.
    ASSERT_EQ(t.p.buttons().size(), want.size());
    // Starting at -1 lets a first button at height 0 pass the strict comparison.
    int prev_y = -1;
    for (std::size_t i = 0; i < want.size(); ++i) {
        QPushButton* b = t.p.buttons()[i];
        EXPECT_EQ(b->text(), QString::fromUtf8(want[i].text));
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(want[i].tip));
        EXPECT_EQ(icons::name_of(b->icon()), want[i].icon);
        EXPECT_EQ(b->iconSize(), QSize(18, 18));
        EXPECT_GT(b->y(), prev_y) << "top to bottom";
        EXPECT_GT(b->y(), t.p.info_label()->y());
        prev_y = b->y();
        // Even with an empty list a click sends: the owner decides.
        t.got.clear();
        QTest::mouseClick(b, Qt::LeftButton);
        // Comparing with a list of one entry proves that the click sent its own signal exactly
        // once and no other.
        EXPECT_EQ(t.got, std::vector<std::string>{want[i].signal});
    }
    // The object name marks the first button as the primary one for the theme; the others must
    // stay unnamed so that only one stands out.
    EXPECT_EQ(t.p.buttons()[0]->objectName().toStdString(), theme::PRIMARY_BUTTON);
    for (std::size_t i = 1; i < want.size(); ++i) EXPECT_TRUE(t.p.buttons()[i]->objectName().isEmpty());
}

TEST(PartsPanel, GroupsRowsAndCounts) {
    Page t;
    Document doc;
    // The numbers 1, 2 and 5 leave a gap, so the last row has index 2 but number 5, and a mix-up
    // of the two would show. The pieces add up to 2 + 1 + 4 = 7.
    t.p.set_groups({test::part_group(1, "Blacha 100×50", 2), test::part_group(2, "Kątownik", 1),
                    test::part_group(5, "Podkładka", 4)},
                   doc);
    EXPECT_EQ(t.p.info(), "Pozycji: 3, sztuk razem: 7");
    QTreeWidget* l = t.p.list();
    ASSERT_EQ(l->topLevelItemCount(), 3);
    EXPECT_EQ(l->topLevelItem(0)->text(1), "Blacha 100×50");
    EXPECT_EQ(l->topLevelItem(2)->text(0), "5");
    EXPECT_EQ(l->topLevelItem(2)->text(2), "4");
    EXPECT_EQ(l->topLevelItem(2)->textAlignment(0), Qt::AlignCenter);
    EXPECT_EQ(l->topLevelItem(2)->textAlignment(2), Qt::AlignCenter);
    // The number is also kept as data on the first column, so it can be read back without parsing
    // the displayed text.
    EXPECT_EQ(l->topLevelItem(2)->data(0, Qt::UserRole).toInt(), 5);

    // An empty list replaces the earlier rows instead of adding to them, and leaves no current
    // number.
    t.p.set_groups({}, doc);
    EXPECT_EQ(t.p.info(), "Nie znaleziono detali.");
    EXPECT_EQ(l->topLevelItemCount(), 0);
    EXPECT_FALSE(t.p.current_number());
}

TEST(PartsPanel, ClicksAndDoubleClicksCarryThePositionNumber) {
    Page t;
    Document doc;
    // Numbers 3 and 7 sit in rows 0 and 1, so a signal carrying the row index instead of the
    // number would fail below.
    t.p.set_groups({test::part_group(3, "A", 1), test::part_group(7, "B", 2)}, doc);
    QWidget* vp = t.p.list()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, t.row_point(1));
    EXPECT_EQ(t.got, std::vector<std::string>{"group_clicked 7"});
    EXPECT_EQ(t.p.current_number(), 7);
    t.got.clear();
    // A double click is a click, then a second press that doubles it.
    QTest::mouseClick(vp, Qt::LeftButton, {}, t.row_point(0));
    QTest::mouseDClick(vp, Qt::LeftButton, {}, t.row_point(0));
    ASSERT_FALSE(t.got.empty());
    // Only the first entry, the last entry and the number of renames are fixed, so the count of
    // "group_clicked 3" entries in between is free to vary.
    EXPECT_EQ(t.got.front(), "group_clicked 3");
    EXPECT_EQ(t.got.back(), "rename 3");
    EXPECT_EQ(std::count(t.got.begin(), t.got.end(), "rename 3"), 1);
}

TEST(PartsPanel, SelectNumberIsQuietAndIgnoresUnlistedNumbers) {
    Page t;
    Document doc;
    // Number 4 is listed twice, in rows 1 and 2, to settle which row wins.
    t.p.set_groups({test::part_group(1, "A", 1), test::part_group(4, "B", 1), test::part_group(4, "B2", 1)}, doc);
    t.p.select_number(4);
    EXPECT_EQ(t.p.current_number(), 4);
    EXPECT_EQ(t.p.list()->currentItem(), t.p.list()->topLevelItem(1)) << "the first row of that number";
    // No row has number 9, so the call must leave the current row alone and not clear it.
    t.p.select_number(9);
    EXPECT_EQ(t.p.list()->currentItem(), t.p.list()->topLevelItem(1));
    // Covers both calls above: a selection made from code must not send group_clicked, or its
    // receiver could not tell it from a user's click.
    EXPECT_TRUE(t.got.empty());
}

}  // namespace
}  // namespace vm::panels
