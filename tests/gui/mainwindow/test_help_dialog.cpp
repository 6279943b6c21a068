// The shortcuts window in the real main window, offscreen: F1 and the typed
// help command show one window that never blocks and only hides on close;
// the table's header rows, counts, row heights and look; the search and the
// sections; the refill after a change of the command scheme.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "engine/command_table.h"
#include "gui/cmdline/command_line.h"
#include "gui/mainwindow/help_dialog.h"
#include "gui/mainwindow/main_window.h"
#include "gui/widgets/screen_area.h"
#include "support/window_fixture.h"

namespace vm::test {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

class HelpWindow : public WindowTest {
protected:
    void TearDown() override {
        command_table::set_scheme(command_table::Scheme::Pl);
        WindowTest::TearDown();
    }
    HelpDialog& shown_help() {
        w->acts().a_help->trigger();
        turn();
        EXPECT_NE(w->help_window(), nullptr);
        return *w->help_window();
    }
    // The table's rows: header rows as "# TITLE", others as "KEY".
    static QStringList table_rows(const HelpDialog& h) {
        QStringList out;
        const QTableWidget& t = h.table();
        for (int r = 0; r < t.rowCount(); ++r)
            out << (t.columnSpan(r, 0) > 1 ? "# " + t.item(r, 0)->text() : t.item(r, 0)->text());
        return out;
    }
    // The row of the table whose key cell reads `key`; -1 for none.
    static int row_of(const HelpDialog& h, const QString& key) {
        for (int r = 0; r < h.table().rowCount(); ++r)
            if (h.table().columnSpan(r, 0) == 1 && h.table().item(r, 0)->text() == key) return r;
        return -1;
    }
};

TEST_F(HelpWindow, F1ShowsEveryRowUnderSeventeenHeadersInOneWindowThatNeverBlocks) {
    open();
    ASSERT_NE(w->acts().a_help, nullptr);
    EXPECT_EQ(w->acts().a_help->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(w->help_window(), nullptr);  // made on first use
    HelpDialog& h = shown_help();
    EXPECT_TRUE(h.isVisible());
    EXPECT_FALSE(h.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(h.windowTitle(), qs(HelpDialog::TITLE));
    EXPECT_FALSE(h.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(h.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(h.count_label().text(), "Pozycji: 169");
    EXPECT_EQ(h.header_rows(), 17);
    EXPECT_EQ(h.table().rowCount(), 169 + 17);
    EXPECT_EQ(h.sections().currentRow(), 0);
    EXPECT_EQ(h.sections().item(0)->text(), "Wszystko");
    EXPECT_EQ(h.sections().item(1)->text(), "Mysz  (11)");
    EXPECT_EQ(h.sections().count(), 18);
    EXPECT_EQ(h.focusWidget(), &h.search());

    // Header rows: the title in capitals, bold, accent on the section colour,
    // over both columns, not selectable; keys bold accent, descriptions plain.
    const QStringList rows = table_rows(h);
    EXPECT_EQ(rows[0], "# MYSZ");
    EXPECT_EQ(rows[1], "Kółko myszy");
    EXPECT_GT(rows.indexOf("# ŚLEDZENIE PUNKTÓW (F11)"), 0);
    EXPECT_EQ(rows.back(), "Pomoc → Instrukcja obsługi (PDF)");
    const QTableWidgetItem* head = h.table().item(0, 0);
    EXPECT_TRUE(head->font().bold());
    EXPECT_EQ(head->foreground().color(), QColor("#C8410A"));
    EXPECT_EQ(head->background().color(), QColor("#EEEBE4"));
    EXPECT_EQ(head->flags() & Qt::ItemIsSelectable, Qt::ItemFlags());
    EXPECT_TRUE(head->flags() & Qt::ItemIsEnabled);
    const QTableWidgetItem* key = h.table().item(1, 0);
    const QTableWidgetItem* desc = h.table().item(1, 1);
    EXPECT_TRUE(key->font().bold());
    EXPECT_EQ(key->font().pixelSize(), 13);
    EXPECT_EQ(key->foreground().color(), QColor("#C8410A"));
    EXPECT_FALSE(desc->font().bold());
    EXPECT_EQ(desc->font().pixelSize(), 13);
    EXPECT_EQ(desc->textAlignment(), int(Qt::AlignLeft | Qt::AlignTop));
    EXPECT_EQ(h.table().columnWidth(0), HelpDialog::KEY_COLUMN);
    EXPECT_EQ(h.sections().width(), HelpDialog::LIST_WIDTH);
    EXPECT_EQ(h.table().horizontalHeaderItem(0)->text(), "Skrót / polecenie");
    EXPECT_EQ(h.table().horizontalHeaderItem(1)->text(), "Co robi");
    EXPECT_EQ(h.close_button().objectName(), "btn_primary");
    EXPECT_EQ(h.search().placeholderText(), qs(HelpDialog::PLACEHOLDER));

    // Fitted to the window's screen.
    const QRect a = *screen_area::available(w.get());
    const help::Fit fit = help::fit_to_area(help::Rect{a.x(), a.y(), a.width(), a.height()});
    EXPECT_EQ(h.size(), QSize(fit.rect.w, fit.rect.h));

    // The same window again, search and section kept across a close.
    h.search().setText("fasolka");
    h.close();
    turn();
    EXPECT_FALSE(h.isVisible());
    EXPECT_EQ(&shown_help(), &h);
    EXPECT_TRUE(h.isVisible());
    EXPECT_EQ(h.search().text(), "fasolka");
    EXPECT_EQ(h.count_label().text(), "Znaleziono: 3");
    h.close_button().click();
    turn();
    EXPECT_FALSE(h.isVisible());
    EXPECT_NE(w->help_window(), nullptr);
}

TEST_F(HelpWindow, TheTypedHelpCommandShowsTheWindow) {
    open();
    for (const char* typed : {"POMOC", "?", "help"}) {
        if (w->help_window()) w->help_window()->hide();
        w->command_line().setText(typed);
        w->on_command();
        turn();
        ASSERT_NE(w->help_window(), nullptr) << typed;
        EXPECT_TRUE(w->help_window()->isVisible()) << typed;
        EXPECT_FALSE(w->prompt_line().text().contains("jeszcze nie ma")) << typed;
    }
}

TEST_F(HelpWindow, SearchesAndSectionsFillTheTable) {
    open();
    HelpDialog& h = shown_help();
    struct Case {
        const char* search;
        int section;  // row of the section list
        QStringList rows;
        QString count;
    };
    const Case cases[] = {
        {"fasolka", 0, {"# RYSOWANIE", "FS", "FŁ", "# EDYCJA", "SCAL"}, "Znaleziono: 3"},
        {"fasolka", 2, {"# RYSOWANIE", "FS", "FŁ", "# EDYCJA", "SCAL"}, "Znaleziono: 3"},  // no narrowing
        {"qqqq", 0, {}, "Nic nie znaleziono — spróbuj innego słowa."},
        {"wiadomość prosto", 0, {"Pomoc → Zgłoś błąd / zaproponuj zmianę"}, "Znaleziono: 1"},  // one section: no header
        {"", 12, {"Ctrl+B / I", "Wstaw", "Moje DXF", "+"}, "Pozycji: 4"},  // cleared: the chosen section
    };
    for (const Case& c : cases) {
        h.sections().setCurrentRow(c.section);
        h.search().setText(c.search);
        turn();
        EXPECT_EQ(table_rows(h), c.rows) << c.search;
        EXPECT_EQ(h.count_label().text(), c.count) << c.search;
        EXPECT_EQ(h.table().verticalScrollBar()->value(), 0);
    }
}

TEST_F(HelpWindow, RowHeightsFitTheWrappedText) {
    // A small screen, so the longest description wraps onto several lines.
    struct SmallScreen {
        SmallScreen() { screen_area::testing::set_area(QRect(0, 0, 800, 800)); }
        ~SmallScreen() { screen_area::testing::set_area(QRect(0, 0, 1920, 1080)); }
    } small;
    open();
    w->acts().a_help->trigger();
    ASSERT_NE(w->help_window(), nullptr);
    HelpDialog& h = *w->help_window();
    const int before = h.relayouts();
    turn();
    EXPECT_GT(h.relayouts(), before);  // again on the next turn after the show
    const int kr = row_of(h, "KR");    // the longest description
    const int esc = row_of(h, "Esc");
    ASSERT_GE(kr, 0);
    ASSERT_GE(esc, 0);
    const QTableWidgetItem* d = h.table().item(kr, 1);
    const QFontMetrics fm(d->font());
    const int avail = std::max(40, h.table().columnWidth(1) - 2 * help::CELL_PAD - 4);
    const int text_h = fm.boundingRect(QRect(0, 0, avail, 10000), Qt::TextWordWrap, d->text()).height();
    EXPECT_EQ(h.table().rowHeight(kr), text_h + 2 * help::CELL_PAD + 2);
    EXPECT_GT(h.table().rowHeight(kr), 3 * h.table().rowHeight(esc) / 2);  // several lines
    // A narrower key column widens the descriptions: the heights follow on
    // the next turn.
    const int before_resize = h.table().rowHeight(kr);
    h.table().setColumnWidth(0, 100);
    turn();
    EXPECT_GT(h.table().columnWidth(1), avail);
    EXPECT_LT(h.table().rowHeight(kr), before_resize);
}

TEST_F(HelpWindow, ASchemeChangeRefillsTheOpenWindow) {
    open();
    HelpDialog& h = shown_help();
    h.search().setText("rec");
    turn();
    EXPECT_EQ(table_rows(h), QStringList{"Wpisz skrót + Enter"});
    command_table::set_scheme(command_table::Scheme::Cad);
    w->apply_cmd_scheme();
    EXPECT_EQ(table_rows(h),
              (QStringList{"# RYSOWANIE", "REC", "# KONSOLA POLECEŃ", "Wpisz skrót + Enter", "Konflikt skrótów"}));
    EXPECT_EQ(h.count_label().text(), "Znaleziono: 3");
    h.search().clear();
    turn();
    EXPECT_GE(row_of(h, "RO · OB"), 0);
    EXPECT_GE(row_of(h, "DLI"), 0);
    EXPECT_GE(row_of(h, "LA · PR · WŁAŚCIWOŚCI"), 0);
    const int konf = row_of(h, "Konflikt skrótów");
    ASSERT_GE(konf, 0);
    EXPECT_TRUE(h.table().item(konf, 1)->text().startsWith("Zestaw „Standard CAD”"));
    command_table::set_scheme(command_table::Scheme::Pl);
    w->apply_cmd_scheme();
    EXPECT_GE(row_of(h, "OB"), 0);
    EXPECT_EQ(row_of(h, "RO · OB"), -1);
    EXPECT_TRUE(h.table().item(row_of(h, "Konflikt skrótów"), 1)->text().startsWith("Zestaw „Polskie”"));
}

}  // namespace
}  // namespace vm::test
