// The modify family in the canvas: every modify command but the array
// starts its tool (the array's keys and the options bar's active key have
// tests of their own here), the pick tools highlight edges and hatch does not, the
// options survive from one command to the next, `mod_state` as the options
// bar reads it, and the undo macro of a fence.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QVariant>

#include "engine/qt/undo_adapter.h"
#include "gui/canvas/modify.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/snapping.h"
#include "gui/canvas/tool_groups.h"
#include "support/canvas_tab.h"

using namespace vm;
using vm::test::CanvasTab;

TEST(CanvasModifyFamily, EveryModifyCommandButTheArrayStartsItsTool) {
    CanvasTab t;
    t.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    for (std::string_view id : canvas::MOD_TOOLS) {
        if (id == "array") continue;  // its own start, with the array tool
        t.c->run(id);
        ASSERT_TRUE(canvas::running_mod(*t.c)) << id;
        EXPECT_EQ(t.c->cmd.tool, std::string(id));
        t.move({50, 0});
        const bool pick_tool = canvas::in_group(canvas::PICK_TOOLS, t.c->cmd.tool);
        EXPECT_EQ(t.c->ptr.hover_id.has_value(), pick_tool) << id;
        EXPECT_TRUE(t.c->last_prompt().ends_with("  [Esc — koniec]")) << id;
        t.c->cancel();
        EXPECT_TRUE(t.c->idle()) << id;
    }
}

TEST(CanvasModifyFamily, OptionsLiveAsLongAsTheCanvas) {
    CanvasTab t;
    t.c->command("OD");
    t.c->command("7");
    t.c->cancel();
    EXPECT_EQ(canvas::mod_opts(*t.c).offset, 7.0);
    t.c->command("OD");
    EXPECT_EQ(t.c->last_prompt(), "ODSUŃ o 7 mm: kliknij obiekt  ·  liczba — inna odległość  [Esc — koniec]");
    EXPECT_EQ(canvas::mod_state(*t.c).value("mod_val").toString(), QString("7"));
    CanvasTab other;  // another tab starts with the table's values
    EXPECT_EQ(canvas::mod_opts(*other.c).offset, 10.0);
}

TEST(CanvasModifyFamily, ModStateAsTheOptionsBarReadsIt) {
    CanvasTab t;
    QVariantMap idle = canvas::mod_state(*t.c);
    for (const char* k : {"whole", "polar", "split", "brk_point", "tan_par", "tan_ext", "tan_trim"}) {
        ASSERT_TRUE(idle.contains(k)) << k;
        EXPECT_EQ(idle.value(k).toBool(), false) << k;
    }
    EXPECT_FALSE(idle.contains("mod_val"));
    t.c->command("KR");
    QVariantMap hatch = canvas::mod_state(*t.c);
    EXPECT_EQ(hatch.value("hatch_pat").toString(), QString("ANSI31"));
    EXPECT_TRUE(hatch.value("hatch_scale").isNull());  // automatic
    EXPECT_EQ(hatch.value("hatch_angle").toDouble(), 0.0);
    t.c->command("S2,5");
    EXPECT_EQ(canvas::mod_state(*t.c).value("hatch_scale").toDouble(), 2.5);
    t.c->command("ZA");
    t.c->command("P");
    EXPECT_TRUE(canvas::mod_state(*t.c).value("whole").toBool());
    EXPECT_EQ(canvas::mod_state(*t.c).value("mod_val").toString(), QString("5"));
}

// A fence is one step on the tab's stack: one undo takes back every trim.
TEST(CanvasModifyFamily, AFenceIsOneUndoMacro) {
    CanvasTab t;
    for (int i = 0; i < 4; ++i) t.add(make<Line>(Pt{10.0 * i, 0}, Pt{10.0 * i, 50}));
    t.c->command("UT");
    t.mouse(QEvent::MouseButtonPress, t.px({-5, 25}));
    t.move({20, 25});
    t.move({45, 25});
    t.mouse(QEvent::MouseButtonRelease, t.px({45, 25}));
    EXPECT_EQ(t.undo.count(), 1);
    EXPECT_EQ(t.undo.undoText(), QString("Utnij płotem"));
    EXPECT_EQ(qt_undo::commands_in(*t.undo.command(0)), 4u);
    EXPECT_EQ(t.doc.entities.size(), 0u);
    t.undo.undo();
    EXPECT_EQ(t.doc.entities.size(), 4u);
    t.undo.redo();
    EXPECT_EQ(t.doc.entities.size(), 0u);
}

// A digit typed on the drawing during the array goes to the options bar
// only while something listens to `optbar_key`; otherwise, and at the
// centre stage, it goes its usual way to the command line.
TEST(CanvasModifyFamily, ArrayKeysGoToTheBarOnlyWhenItListens) {
    CanvasTab t;
    const int id = t.add(make<Line>(Pt{0, 0}, Pt{20, 0}));
    t.c->set_selection({id});
    t.c->command("SZ");
    QStringList bar, line;
    QObject::connect(t.c.get(), &canvas::Canvas::forward_text, [&](const QString& s) { line << s; });
    auto type = [&](const QString& ch) {
        QKeyEvent e(QEvent::KeyPress, ch.at(0).unicode(), Qt::NoModifier, ch);
        QCoreApplication::sendEvent(t.c.get(), &e);
    };
    type("4");
    EXPECT_EQ(line, QStringList({"4"}));  // nothing listens: the command line
    const auto conn =
        QObject::connect(t.c.get(), &canvas::Canvas::optbar_key, [&](const QString& s) { bar << s; });
    type("5");
    type("x");
    EXPECT_EQ(bar, QStringList({"5"}));
    EXPECT_EQ(line, QStringList({"4", "x"}));
    t.c->command("B");  // the centre stage
    type("7");
    EXPECT_EQ(bar, QStringList({"5"}));
    EXPECT_EQ(line.back(), QString("7"));
    QObject::disconnect(conn);
}

// The active key of the options bar: the dimension kind while
// dimensioning, "draw:square" for a square, else the tool; none when idle.
TEST(CanvasModifyFamily, OptbarActiveKey) {
    CanvasTab t;
    EXPECT_TRUE(canvas::optbar_state(*t.c).key.isEmpty());
    EXPECT_EQ(canvas::optbar_state(*t.c).map.value("arc").toBool(), false);
    t.c->run("dim:linear");
    EXPECT_EQ(canvas::optbar_state(*t.c).key, QString("dim:linear"));
    t.c->run("draw:rect");
    EXPECT_EQ(canvas::optbar_state(*t.c).key, QString("draw:rect"));
    t.c->command("KW");
    EXPECT_EQ(canvas::optbar_state(*t.c).key, QString("draw:square"));
    t.c->run("trim");
    const canvas::OptbarState s = canvas::optbar_state(*t.c);
    EXPECT_EQ(s.key, QString("trim"));
    EXPECT_TRUE(s.map.contains("keep"));
    EXPECT_TRUE(s.map.contains("whole"));
    EXPECT_FALSE(s.dir.has_value());
}
