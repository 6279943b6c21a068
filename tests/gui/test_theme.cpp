#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QtGlobal>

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
