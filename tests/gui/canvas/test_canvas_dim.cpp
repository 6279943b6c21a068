// What the main window calls of the dimension family, in process: the
// leader's text answered with the new id, the remembered fields between
// runs, driving switched off, `dim_confirm` as the dispatch reads it.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "gui/canvas/dim.h"
#include "support/canvas_tab.h"

using namespace vm;
using vm::test::CanvasTab;

TEST(CanvasDimFamily, LeaderFinishAnswersTheNewIdOnlyWhileALeaderWaits) {
    CanvasTab t;
    QSignalSpy asked(t.c.get(), &canvas::Canvas::leader_text_requested);
    EXPECT_EQ(canvas::leader_finish(*t.c, "x"), std::nullopt);  // no tool
    t.c->run("dim:leader");
    t.c->command("10;10");
    t.c->command("30;20");
    EXPECT_EQ(asked.count(), 0);  // asked on the next turn of the event loop
    t.clock->advance(0);
    ASSERT_EQ(asked.count(), 1);
    const QVariantMap info = asked.at(0).at(0).toMap();
    EXPECT_EQ(info.value("text").toString(), "");
    EXPECT_EQ(info.value("mark").toString(), "arrow");
    const auto id = canvas::leader_finish(*t.c, "Otwór", "dot");
    ASSERT_TRUE(id);
    EXPECT_EQ(t.doc.entities.get(*id)->type(), "Odnośnik");
    EXPECT_EQ(canvas::leader_finish(*t.c, "again"), std::nullopt);  // nothing pending
    t.c->cancel();
    // The kind, mark and text outlive the tool.
    EXPECT_EQ(canvas::dim_kind(*t.c), "leader");
    EXPECT_EQ(canvas::dim_memory(*t.c).leader_mark, LeaderMark::Dot);
    EXPECT_EQ(canvas::dim_memory(*t.c).leader_text, "Otwór");
    t.c->run("dim:leader");
    t.c->command("10;10");
    t.c->command("30;20");
    t.clock->advance(0);
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(asked.at(1).at(0).toMap().value("text").toString(), "Otwór");
    EXPECT_EQ(asked.at(1).at(0).toMap().value("mark").toString(), "dot");
    // Another command before the answer: the answer is ignored.
    t.c->run("dim:linear");
    EXPECT_EQ(canvas::leader_finish(*t.c, "late"), std::nullopt);
    EXPECT_EQ(t.undo.count(), 1);
}

TEST(CanvasDimFamily, DirectionDrivingAndTheWaitingDimension) {
    CanvasTab t;
    t.add(make<Line>(Pt{0, 0}, Pt{100, 0}));
    canvas::set_dim_direction(*t.c, 90.0);
    EXPECT_EQ(t.c->last_prompt(), "Kierunek wymiaru: zawsze pionowy");
    canvas::set_dim_direction(*t.c, 45.0);  // no direction: nothing changes
    EXPECT_EQ(canvas::dim_force_angle(*t.c), 90.0);
    canvas::set_dim_direction(*t.c, std::nullopt);
    EXPECT_EQ(canvas::dim_force_angle(*t.c), std::nullopt);
    canvas::set_dim_drive(*t.c, false);
    EXPECT_FALSE(canvas::dim_drive(*t.c));
    t.c->run("dim:linear");
    t.c->command("0;0");
    t.c->command("100;0");
    t.move({50, -20});
    t.c->command("10");
    ASSERT_TRUE(t.c->cmd.dim_confirm);
    const int id = *t.c->cmd.dim_confirm;
    EXPECT_EQ(t.c->selected, std::set<int>{id});
    t.c->command("=5*2");  // reaches the dimension unevaluated: its text
    EXPECT_EQ(t.c->last_prompt(),
              "Tekst wymiaru: 5*2 (geometria bez zmian).  Następny — WYMIAR: wskaż 1. punkt lub "
              "kliknij krawędź  [Esc — koniec]");
    EXPECT_EQ(t.c->cmd.dim_confirm, std::nullopt);
    t.c->command("0;0");
    t.c->command("100;0");
    t.c->command("10");
    t.c->command("150");  // driving off: a value is only the text
    EXPECT_EQ(t.undo.undoText().toStdString(), "Tekst wymiaru");
    t.c->command("0;0");
    t.c->command("100;0");
    t.c->command("10");
    ASSERT_TRUE(t.c->cmd.dim_confirm);
    t.c->run("draw:line");  // another command accepts it quietly
    EXPECT_EQ(t.c->cmd.dim_confirm, std::nullopt);
    EXPECT_TRUE(t.c->selected.empty());
}
