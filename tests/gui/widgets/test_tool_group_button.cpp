// Tool group buttons: the face follows the tool used last and the enabled
// state, the tooltip names the shortcut and the list, a right click or the
// corner square opens the list without running the tool, and the painting
// shows the on icon and the triangle in its three colours.
#include <gtest/gtest.h>

#include <QAction>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

#include "gui/widgets/icons.h"
#include "gui/widgets/tool_group_button.h"
#include "support/pixels.h"

namespace vm::widgets {
namespace {

struct Group {
    QWidget host;
    QAction* line = new QAction(icons::icon("line"), "Linia\tL", &host);
    QAction* poly = new QAction(icons::icon("polyline"), "Polilinia\tPL", &host);
    QAction* rect = new QAction(icons::icon("rect"), "Prostokąt", &host);
    ToolGroupButton* btn;
    int line_runs = 0, poly_runs = 0;
    Group() {
        btn = new ToolGroupButton("Linie", {line, nullptr, poly, rect}, &host);
        btn->setFixedSize(34, 34);
        QObject::connect(line, &QAction::triggered, [this] { ++line_runs; });
        QObject::connect(poly, &QAction::triggered, [this] { ++poly_runs; });
    }
    QColor pixel(int x, int y) { return btn->grab().toImage().pixelColor(x, y); }
};

void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton b, QPoint at) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), b,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : b, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, Qt::MouseButton b, QPoint at) { mouse(w, QEvent::MouseButtonPress, b, at); }
void release(QWidget* w, Qt::MouseButton b, QPoint at) { mouse(w, QEvent::MouseButtonRelease, b, at); }
void click(QWidget* w, Qt::MouseButton b, QPoint at) {
    press(w, b, at);
    release(w, b, at);
}

const QString MORE = "\nLinie: kliknij trójkącik lub PPM — więcej narzędzi";

TEST(ToolGroupButton, BuildsItsListFaceAndTooltip) {
    Group g;
    EXPECT_EQ(g.btn->objectName(), "grp");
    EXPECT_TRUE(g.btn->autoRaise());
    EXPECT_EQ(g.btn->iconSize(), QSize(24, 24));
    EXPECT_EQ(g.btn->group_actions(), (QList<QAction*>{g.line, g.poly, g.rect}));
    ASSERT_NE(g.btn->list(), nullptr);
    const QList<QAction*> entries = g.btn->list()->actions();
    ASSERT_EQ(entries.size(), 6);  // title, separator, line, separator, polyline, rectangle
    EXPECT_EQ(entries[0]->text(), "Linie");
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2], g.line);
    EXPECT_TRUE(entries[3]->isSeparator());
    EXPECT_EQ(g.btn->popupMode(), QToolButton::DelayedPopup);
    EXPECT_EQ(g.btn->defaultAction(), g.line);
    EXPECT_EQ(g.btn->toolTip(), "Linia   [L]" + MORE);
    g.btn->setDefaultAction(g.rect);
    EXPECT_EQ(g.btn->toolTip(), "Prostokąt" + MORE) << "no tab: the text unchanged, no bracket";

    QWidget host;
    auto* move = new QAction("Przesuń\tM", &host);
    ToolGroupButton one("Przesuń", {move}, &host);
    EXPECT_EQ(one.list(), nullptr);
    EXPECT_EQ(one.toolTip(), "Przesuń   [M]");
}

TEST(ToolGroupButton, FaceFollowsTheEnabledActions) {
    Group g;
    g.line->setEnabled(false);
    EXPECT_EQ(g.btn->defaultAction(), g.poly) << "the first enabled action becomes the face";
    g.rect->setEnabled(false);
    g.poly->setEnabled(false);
    g.poly->setToolTip("Najpierw zaznacz obiekt");
    EXPECT_EQ(g.btn->defaultAction(), g.poly) << "all disabled: the face stays";
    EXPECT_FALSE(g.btn->isEnabled());
    EXPECT_EQ(g.btn->toolTip(), "Polilinia   [PL]" + MORE + "\nNajpierw zaznacz obiekt");
    EXPECT_TRUE(test::near_color(g.pixel(34 - 3, 34 - 3), QColor("#C9C3BA")));
    g.rect->setEnabled(true);
    EXPECT_EQ(g.btn->defaultAction(), g.rect);

    // A group built with its first action disabled starts on the first enabled one.
    QWidget host;
    auto* a = new QAction("A", &host);
    auto* b = new QAction("B", &host);
    a->setEnabled(false);
    ToolGroupButton btn("G", {a, b}, &host);
    EXPECT_EQ(btn.defaultAction(), b);
}

TEST(ToolGroupButton, ChoosingFromTheListRunsTheToolAndKeepsIt) {
    Group g;
    g.host.show();
    g.btn->list()->popup(QPoint(0, 0));
    g.poly->trigger();  // a choice from the list triggers the action through the menu
    emit g.btn->list()->triggered(g.poly);
    EXPECT_EQ(g.btn->defaultAction(), g.poly);
    g.btn->list()->hide();
    click(g.btn, Qt::LeftButton, QPoint(10, 10));
    EXPECT_EQ(g.poly_runs, 2) << "the next plain click runs it again";
    EXPECT_EQ(g.line_runs, 0);
}

TEST(ToolGroupButton, RightClickOrTheCornerOpensTheListWithoutRunningTheFace) {
    Group g;
    g.host.show();
    press(g.btn, Qt::LeftButton, QPoint(30, 30));
    EXPECT_TRUE(g.btn->list()->isVisible());
    EXPECT_FALSE(g.btn->isDown());
    g.btn->list()->hide();
    release(g.btn, Qt::LeftButton, QPoint(30, 30));
    EXPECT_EQ(g.line_runs, 0);
    press(g.btn, Qt::RightButton, QPoint(5, 5));
    EXPECT_TRUE(g.btn->list()->isVisible());
    g.btn->list()->hide();
    click(g.btn, Qt::LeftButton, QPoint(22, 22));
    EXPECT_EQ(g.line_runs, 1) << "just outside the corner square: a plain click";

    // Without a list a right click is the ordinary press, and show_list does nothing.
    QWidget host;
    auto* move = new QAction("Przesuń\tM", &host);
    ToolGroupButton one("Przesuń", {move}, &host);
    one.setFixedSize(34, 34);
    host.show();
    int runs = 0;
    QObject::connect(move, &QAction::triggered, [&] { ++runs; });
    click(&one, Qt::LeftButton, QPoint(30, 30));
    EXPECT_EQ(runs, 1);
    one.show_list();
    EXPECT_EQ(one.toolTip(), "Przesuń   [M]");
}

TEST(ToolGroupButton, PaintsTheOnIconAndTheTriangleColours) {
    Group g;
    EXPECT_TRUE(test::near_color(g.pixel(31, 31), QColor("#8A8680")));
    g.line->setCheckable(true);
    g.line->setChecked(true);
    EXPECT_TRUE(g.btn->isChecked());
    g.btn->setStyleSheet(QString::fromUtf8(GROUP_QSS.data(), qsizetype(GROUP_QSS.size())));
    const QImage on = g.btn->grab().toImage();
    EXPECT_TRUE(test::near_color(on.pixelColor(31, 31), QColor("#FFFFFF")));
    // The face's icon is drawn in the on colours: white ink inside the 24 × 24 square.
    int white = 0, dark = 0;
    for (int y = 5; y < 29; ++y)
        for (int x = 5; x < 29; ++x) {
            const QColor c = on.pixelColor(x, y);
            white += std::min({c.red(), c.green(), c.blue()}) > 200;
            dark += std::max({c.red(), c.green(), c.blue()}) < 90;
        }
    EXPECT_GT(white, 12);
    EXPECT_EQ(dark, 0);
    // One action: no triangle.
    QWidget host;
    auto* move = new QAction(icons::icon("move"), "Przesuń", &host);
    ToolGroupButton one("Przesuń", {move}, &host);
    one.setFixedSize(34, 34);
    EXPECT_FALSE(test::near_color(one.grab().toImage().pixelColor(31, 31), QColor("#8A8680")));
    EXPECT_TRUE(GROUP_QSS.find("QToolButton#grp:checked { background: #C8410A; border: 1px solid #A83208; }") !=
                std::string_view::npos);
}

}  // namespace
}  // namespace vm::widgets
