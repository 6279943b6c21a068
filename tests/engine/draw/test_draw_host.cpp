/*
 * Runs the drawing tool together with its host, the document and the undo stack. A click or typed
 * text goes to the tool, which returns a result; the host's apply turns that into undoable steps
 * and returns the message to show. The tests concentrate on who owns the newest undo step, because
 * the tool's own undo must never remove work done elsewhere. The last tests cover step serials, on
 * which such a check can rest, and the choice of layer for new objects.
 */
#include <gtest/gtest.h>

#include "core/model/document.h"
#include "engine/commands/entity_cmds.h"
#include "engine/draw/draw_host.h"
#include "engine/undo_stack.h"

using namespace vm;
using namespace vm::draw;

namespace {
// The host is built from the document and the undo stack, so it must stay declared after them:
// members are initialised in declaration order.
struct Fixture {
    Document doc;
    UndoStack undo;
    DrawOptions opts;
    DrawHost host{doc, undo.port()};
    // Pushes straight onto the stack, bypassing the host, to stand for work done by another
    // command.
    void other_step() { undo.push(std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{make<Line>(Pt{0, 0}, Pt{9, 9})}, "Inne")); }
};
}  // namespace

TEST(DrawHost, EachFigureIsOneNamedStepWithCurrentColour) {
    Fixture f;
    f.host.cur_color = 3;
    f.host.start(*draw_start("donut"), f.opts);
    const std::string shown = f.host.apply(f.host.tool()->click({1, 2}));
    EXPECT_EQ(shown, "Pierścień w 1; 2.  " + f.host.tool()->prompt());
    EXPECT_EQ(f.undo.undo_text(), "Pierścień (2)");
    // The default ring is two circles, yet they form a single step, so one undo removes both.
    EXPECT_EQ(f.doc.entities.size(), 2u);
    for (const auto& e : f.host.added()) EXPECT_EQ(e->color, colors::Color(3));
}

TEST(DrawHost, UndoLastTakesBackOnlyTheToolsOwnNewestStep) {
    Fixture f;
    f.host.start(*draw_start("point"), f.opts);
    f.host.apply(f.host.tool()->click({1, 1}));
    f.host.apply(f.host.tool()->click({2, 2}));
    EXPECT_EQ(f.doc.entities.size(), 2u);
    // U right away: the tool's own newest step goes.
    std::string shown = f.host.apply(f.host.tool()->text("U", {0, 0}));
    EXPECT_EQ(shown, "Cofnięto punkt.  " + f.host.tool()->prompt());
    EXPECT_EQ(f.doc.entities.size(), 1u);
    // An unrelated step in between: U leaves the drawing alone.
    f.other_step();
    shown = f.host.apply(f.host.tool()->text("U", {0, 0}));
    EXPECT_EQ(shown, "Nie ma czego cofnąć.");
    EXPECT_EQ(f.doc.entities.size(), 2u);
    // The refused undo must not lower the tool's count, or the later attempt would find nothing
    // left to take back.
    EXPECT_EQ(f.host.tool()->n_added, 1);
    EXPECT_EQ(f.undo.undo_text(), "Inne (1)");
    // Once the unrelated step is undone, the tool's own step is the newest again.
    f.undo.undo();
    // C is accepted for undo as well as U.
    f.host.apply(f.host.tool()->text("C", {0, 0}));
    EXPECT_EQ(f.doc.entities.size(), 0u);
}

TEST(DrawHost, UndoInBetweenIsNotRepeated) {
    Fixture f;
    f.other_step();
    f.host.start(*draw_start("line"), f.opts);
    f.host.apply(f.host.tool()->click({0, 0}));
    f.host.apply(f.host.tool()->click({5, 0}));
    f.host.apply(f.host.tool()->click({5, 5}));
    f.undo.undo();  // the user undoes the second segment through the menu
    EXPECT_EQ(f.doc.entities.size(), 2u);
    // The newest step is now the tool's first segment, but the one U would take back, the second,
    // is already gone. Removing the first instead would undo twice for one request.
    f.host.apply(f.host.tool()->text("U", {0, 0}));
    EXPECT_EQ(f.doc.entities.size(), 2u);  // the first segment and the unrelated line stay
    EXPECT_EQ(f.undo.index(), 2u);
    EXPECT_EQ(f.host.tool()->pts.size(), 3u);  // the tool keeps its points
}

TEST(DrawHost, FinishSummaries) {
    Fixture f;
    f.host.start(*draw_start("polyline"), f.opts);
    // Clicks only collect points here; the polyline reaches the document as a single step on
    // finish.
    for (Pt p : {Pt{0, 0}, Pt{5, 0}, Pt{5, 5}}) f.host.apply(f.host.tool()->click(p));
    EXPECT_EQ(f.host.apply(f.host.tool()->finish()), "Dodano: Polilinia");
    EXPECT_EQ(f.undo.undo_text(), "Polilinia (1)");
    // A finished tool is dropped by the host, so its prompt can no longer be read after this.
    EXPECT_EQ(f.host.tool(), nullptr);
    f.host.start(*draw_start("circle"), f.opts);
    EXPECT_EQ(f.host.apply(f.host.tool()->finish()), "Zakończono.");
    // Starting a figure writes the square flag into the shared options, and starting a plain
    // rectangle has to clear it again.
    f.host.start(*draw_start("square"), f.opts);
    EXPECT_TRUE(f.opts.rect_square);
    f.host.start(*draw_start("rect"), f.opts);
    EXPECT_FALSE(f.opts.rect_square);
}

TEST(UndoStackSerial, NewestSerialIsNeverReused) {
    Fixture f;
    EXPECT_EQ(f.undo.newest_serial(), 0u);
    f.other_step();
    // Undoing and pushing something new brings the stack back to the same depth, so depth alone
    // could not tell the two steps apart. The serial can, and 0 is kept for an empty stack.
    const auto s1 = f.undo.newest_serial();
    f.undo.undo();
    EXPECT_EQ(f.undo.newest_serial(), 0u);
    f.other_step();
    EXPECT_NE(f.undo.newest_serial(), s1);
    f.undo.undo();
    f.undo.redo();
    EXPECT_NE(f.undo.newest_serial(), 0u);
}

TEST(DrawLayer, NewObjectsGoToTheCurrentLayerOrLayerZero) {
    Document doc;
    doc.layers.clear();
    doc.current_layer = "";
    EXPECT_EQ(current_layer(doc), "0");  // an empty name counts as "0", made with colour 7
    // The lookup also shows that asking for the current layer created the missing one.
    ASSERT_TRUE(doc.layers.find("0"));
    EXPECT_EQ(doc.layers.find("0")->color, 7);
    doc.ensure_layer("KONTUR", 3);
    doc.current_layer = "KONTUR";
    EXPECT_EQ(current_layer(doc), "KONTUR");
    doc.layers.erase("KONTUR");  // the current layer deleted: new objects go to "0"
    EXPECT_EQ(current_layer(doc), "0");
    EXPECT_EQ(doc.current_layer, "KONTUR");  // the document's own field is not changed
}

TEST(DrawLayer, SetDrawLayerTakesOnlyALayerTheDrawingHasAndMovesTheRunningTool) {
    Fixture f;
    f.doc.ensure_layer("OTWORY", 1);
    f.host.start(*draw_start("line"), f.opts, current_layer(f.doc));
    // An unknown name must change neither the document nor the running tool, so the two cannot
    // drift apart.
    EXPECT_FALSE(set_draw_layer(f.doc, "BRAK", f.host.tool()));
    EXPECT_EQ(f.doc.current_layer, "0");
    EXPECT_EQ(f.host.tool()->layer, "0");
    EXPECT_TRUE(set_draw_layer(f.doc, "OTWORY", f.host.tool()));
    EXPECT_EQ(f.doc.current_layer, "OTWORY");
    f.host.apply(f.host.tool()->click({0, 0}));
    f.host.apply(f.host.tool()->click({5, 0}));
    ASSERT_EQ(f.host.added().size(), 1u);
    EXPECT_EQ(f.host.added()[0]->layer, "OTWORY");  // the rest of the running command draws there
    // Changing the layer works with no tool running.
    EXPECT_TRUE(set_draw_layer(f.doc, "0", nullptr));
}
