// The options bar in the main window: its own row right under the tab row
// and above the drawing, showing "Wskaż" in a new window, taking the whole
// width without widening the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>

#include "gui/bars/optbar/tool_options_bar.h"
#include "gui/mainwindow/main_window.h"
#include "support/data_folder.h"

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

}  // namespace
}  // namespace vm
