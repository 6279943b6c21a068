#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>

#include <string>
#include <vector>

#include "core/services/errlog.h"
#include "gui/theme.h"
#include "gui/toolkit_info.h"
#include "support/data_folder.h"
#include "support/pixels.h"

namespace vm {
namespace {

std::vector<std::string> qt_warnings;

// Qt reports a sheet it cannot read as a warning naming the style sheet.
void collect(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type != QtDebugMsg && type != QtInfoMsg && msg.contains(QStringLiteral("stylesheet"), Qt::CaseInsensitive))
        qt_warnings.push_back(msg.toStdString());
}

// The sheet is applied to the whole application, as the main window does.
class ThemeApplied : public ::testing::Test {
protected:
    void SetUp() override {
        qt_warnings.clear();
        previous_ = qInstallMessageHandler(collect);
        qApp->setStyleSheet(theme::style_sheet());
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        qInstallMessageHandler(previous_);
    }
    QtMessageHandler previous_ = nullptr;
};

QColor centre_pixel(QWidget& w) {
    const QImage img = w.grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() - 3);
}

TEST_F(ThemeApplied, ParsesAndPaintsThePaperAndTheAccentButton) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QPushButton(QStringLiteral("Anuluj"));
    auto* primary = new QPushButton(QStringLiteral("Pracuj dalej"));
    primary->setObjectName(QString::fromUtf8(theme::PRIMARY_BUTTON.data()));
    layout->addWidget(new QLabel(QStringLiteral("Etykieta")));
    layout->addWidget(plain);
    layout->addWidget(primary);
    window.resize(240, 160);
    window.show();
    QApplication::processEvents();

    EXPECT_TRUE(qt_warnings.empty()) << qt_warnings.front();
    EXPECT_TRUE(test::near_color(window.grab().toImage().pixelColor(1, 1), QColor(0xF5, 0xF2, 0xED)));
    EXPECT_TRUE(test::near_color(centre_pixel(*primary), QColor(0xC8, 0x41, 0x0A)));
    EXPECT_TRUE(test::near_color(centre_pixel(*plain), QColor(0xFD, 0xEA, 0xE0)));
    EXPECT_EQ(primary->palette().color(QPalette::ButtonText), QColor(0xF5, 0xF2, 0xED));
}

TEST_F(ThemeApplied, CheckedStatesUseTheAccent) {
    QPushButton toggle(QStringLiteral("Orto"));
    toggle.setCheckable(true);
    toggle.setChecked(true);
    toggle.resize(120, 40);
    toggle.show();
    QApplication::processEvents();
    EXPECT_TRUE(test::near_color(centre_pixel(toggle), QColor(0xC8, 0x41, 0x0A)));
    EXPECT_TRUE(qt_warnings.empty());
}

const QColor INK("#1A1814"), MUTED("#A09B94"), ACCENT("#C8410A"), WHITE("#FFFFFF");

TEST_F(ThemeApplied, DisabledMenuEntriesAreMutedAndEnabledOnesInInk) {
    QMenu menu;
    QAction* undo = menu.addAction(QStringLiteral("Cofnij"));
    QAction* redo = menu.addAction(QStringLiteral("Ponów"));
    QAction* cut = menu.addAction(QStringLiteral("Wytnij"));
    undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    undo->setEnabled(false);
    redo->setEnabled(false);
    menu.popup(QPoint(0, 0));
    QApplication::processEvents();
    const QImage img = menu.grab().toImage();
    for (QAction* a : {undo, redo}) {
        const QRect r = menu.actionGeometry(a);
        EXPECT_EQ(test::dark_pixels(img, r), 0) << a->text().toStdString();
        EXPECT_GT(test::count_near(img, r, MUTED, 24), 10) << a->text().toStdString();
        EXPECT_EQ(test::count_near(img, r, ACCENT), 0) << a->text().toStdString();
    }
    EXPECT_GT(test::dark_pixels(img, menu.actionGeometry(cut)), 10);
    menu.hide();
    EXPECT_TRUE(qt_warnings.empty());
}

TEST_F(ThemeApplied, ATickedBoxShowsItsTickAlsoOnASelectedRow) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QListWidget;
    for (const char* title : {"Właściwości", "Warstwy", "Detale"}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(title), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    list->item(2)->setCheckState(Qt::Unchecked);
    list->setCurrentRow(0);
    auto* check = new QCheckBox(QStringLiteral("Zablokuj panel boczny"));
    check->setChecked(true);
    layout->addWidget(list);
    layout->addWidget(check);
    window.resize(320, 240);
    window.show();
    QApplication::processEvents();
    ASSERT_TRUE(list->item(0)->isSelected());

    // Where a row's box stands: the row's start, before its text.
    const auto box_area = [&](int row) {
        const QRect r = list->visualItemRect(list->item(row));
        return QRect(list->viewport()->mapTo(&window, r.topLeft()), QSize(24, r.height()));
    };
    const QImage img = window.grab().toImage();
    // The selected row is accent: its ticked box is white with an accent tick.
    EXPECT_GT(test::mark_inside(img, box_area(0), WHITE, ACCENT), 4);
    // A ticked box elsewhere: accent with a white tick.
    EXPECT_GT(test::mark_inside(img, box_area(1), ACCENT, WHITE), 4);
    // An empty box stays white without a mark.
    EXPECT_EQ(test::count_near(img, box_area(2), ACCENT), 0);
    // A ticked check box: accent with a white tick.
    const QRect check_area(check->mapTo(&window, QPoint(0, 0)), QSize(22, check->height()));
    EXPECT_GT(test::mark_inside(img, check_area, ACCENT, WHITE), 4);
    EXPECT_TRUE(qt_warnings.empty()) << qt_warnings.front();
}

TEST_F(ThemeApplied, ABrokenSheetWouldBeNoticed) {
    QWidget w;
    w.setStyleSheet(QStringLiteral("QWidget { color: "));
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(qt_warnings.empty());
}

TEST(ToolkitInfo, TheLogNamesTheRunningQt) {
    const test::ScopedDataFolder data;
    toolkit_info::describe_for_log();
    const std::string header = errlog::session_header();
    EXPECT_NE(header.find(" · Qt " + std::string(qVersion()) + " · "), std::string::npos) << header;
}

}  // namespace
}  // namespace vm
