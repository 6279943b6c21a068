// The options bar in the main window: its own row right under the tab row
// and above the drawing, showing "Wskaż" in a new window, taking the whole
// width without widening the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>

#include <filesystem>

#include "gui/bars/optbar/tool_options_bar.h"
#include "gui/mainwindow/main_window.h"
#include "support/data_folder.h"
#include "support/paths.h"

namespace vm {
namespace {

TEST(OptionsBarWindow, TakesItsRowUnderTheTabsShowingSelect) {
    test::ScopedDataFolder data;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((data.path() / "config").string()));
    {
        MainWindow w;
        w.show();
        QApplication::processEvents();
        optbar::ToolOptionsBar& bar = w.optbar();
        EXPECT_EQ(bar.findChild<QLabel*>("tname")->text(), "Wskaż");
        EXPECT_EQ(bar.tool_key(), "");
        const QRect g = bar.geometry();
        const QWidget* strip = w.findChild<QWidget*>("doc_tab_row");
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(g.top(), strip->geometry().bottom() + 1) << "right under the tab row";
        const QPoint stack = w.canvas_stack().mapTo(w.centralWidget(), QPoint(0, 0));
        EXPECT_EQ(stack.y(), g.bottom() + 1) << "right above the drawing";
        EXPECT_EQ(g.width(), w.centralWidget()->width());
        EXPECT_EQ(g.height(), 36);
        EXPECT_EQ(w.size(), QSize(WINDOW_W, WINDOW_H));
        // A set wider than the window wraps instead of widening it.
        bar.color_provider = [] { return colors::Color(); };
        bar.linetype_provider = [] { return std::optional<std::string>(); };
        bar.layers_provider = [] { return std::pair{QStringList{"0"}, QString("0")}; };
        bar.set_tool("draw:rect");
        QApplication::processEvents();
        EXPECT_EQ(w.size(), QSize(WINDOW_W, WINDOW_H));
        EXPECT_EQ(bar.width(), w.centralWidget()->width());
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pictures of the bar in the window for a person to look at: the rectangle
// in the full and the compact look, and the rectangular array.
TEST(OptionsBarWindow, Pictures) {
    test::ScopedDataFolder data;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((data.path() / "config").string()));
    const std::filesystem::path out = std::filesystem::path(test::binary_dir()) / "test_output";
    std::filesystem::create_directories(out);
    {
        MainWindow w;
        w.resize(1900, 500);
        w.show();
        optbar::ToolOptionsBar& bar = w.optbar();
        bar.layers_provider = [] { return std::pair{QStringList{"0", "KONTUR", "OSIE"}, QString("KONTUR")}; };
        bar.color_provider = [] { return colors::Color(1); };
        bar.linetype_provider = [] { return std::optional<std::string>(); };
        const optbar::OptState rect{{"rect_mode", "center"}, {"rect_r", 2.5}, {"rect_ch", 0}, {"rect_angle", 0}};
        auto shot = [&](const char* name) {
            QApplication::processEvents();
            const QPixmap pm = bar.grab();
            EXPECT_TRUE(pm.save(QString::fromStdString((out / name).string())));
        };
        bar.set_tool("draw:rect", std::nullopt, rect);
        shot("optbar_rect_full.png");
        EXPECT_FALSE(bar.compact());
        w.resize(1000, 500);
        QApplication::processEvents();
        EXPECT_TRUE(bar.compact());
        shot("optbar_rect_compact.png");
        w.resize(1400, 500);
        bar.set_tool("array", std::nullopt,
                     {{"arr_mode", "rect"},
                      {"arr_cols", 4},
                      {"arr_rows", 2},
                      {"arr_dx", 50},
                      {"arr_dy", 40},
                      {"arr_angle", 0},
                      {"arr_ready", true},
                      {"arr_sum", "8 szt. · co 50 w X · co 40 w Y"}});
        shot("optbar_array.png");
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace vm
