// The bridge of engine commands to QUndoStack: the text, the first apply on
// push, undo and redo reaching the command, and no merging.
#include <gtest/gtest.h>

#include <QUndoStack>

#include "core/model/document.h"
#include "engine/commands.h"
#include "engine/draw/draw_host.h"
#include "engine/qt/undo_adapter.h"

using namespace vm;

namespace {

// Writes every call into a shared log.
class Probe : public Command {
public:
    Probe(std::string text, std::string* log) : Command(std::move(text)), log_(log) {}
    void apply() override { *log_ += "a"; }
    void revert() override { *log_ += "r"; }

private:
    std::string* log_;
};

}  // namespace

TEST(UndoAdapter, PushAppliesAndUndoRedoReachTheCommand) {
    QUndoStack stack;
    std::string log;
    qt_undo::push(stack, std::make_unique<Probe>("Usuń (2)", &log));
    EXPECT_EQ(log, "a");
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), QString::fromUtf8("Usuń (2)"));  // UTF-8 kept
    stack.undo();
    EXPECT_EQ(log, "ar");
    EXPECT_EQ(stack.redoText(), QString::fromUtf8("Usuń (2)"));
    stack.redo();
    EXPECT_EQ(log, "ara");

    // Two equal steps stay two: nothing merges.
    qt_undo::push(stack, std::make_unique<Probe>("Usuń (2)", &log));
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.command(1)->id(), -1);
    // A null command is no step.
    qt_undo::push(stack, nullptr);
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(log, "araa");
}

TEST(UndoAdapter, PusherDrivesDrawingCommands) {
    Document doc;
    int notes = 0;
    Subscription sub(doc, [&](const ChangeSet&) { ++notes; });
    QUndoStack stack;
    const PushCommand push = qt_undo::pusher(stack);
    push(std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{make<Line>(Pt{0, 0}, Pt{1, 0}), make<Line>()}));
    EXPECT_EQ(stack.undoText().toStdString(), "Dodaj (2)");
    EXPECT_EQ(doc.entities.size(), 2u);
    push(std::make_unique<MoveEntitiesCmd>(doc, std::vector<int>{1}, 3.0, 0.0));
    EXPECT_EQ(static_cast<const Line&>(*doc.entities.get(1)).p2, (Pt{4, 0}));
    stack.undo();
    stack.undo();
    EXPECT_TRUE(doc.entities.empty());
    stack.redo();
    EXPECT_EQ(doc.entities.size(), 2u);
    EXPECT_EQ(static_cast<const Line&>(*doc.entities.get(1)).p2, (Pt{1, 0}));
    EXPECT_EQ(notes, 5);  // every apply and revert notifies once
    auto* top = dynamic_cast<const qt_undo::UndoAdapter*>(stack.command(0));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text().toStdString(), "Dodaj (2)");
}

TEST(UndoAdapter, AMacroIsOneStepOfItsCommandsInOrder) {
    QUndoStack stack;
    std::string log;
    std::vector<std::unique_ptr<Command>> cmds;
    cmds.push_back(std::make_unique<Probe>("Kolor", &log));
    cmds.push_back(std::make_unique<Probe>("Kolor", &log));
    qt_undo::push_macro(stack, "Kolor → Czerwony", std::move(cmds));
    EXPECT_EQ(log, "aa");
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), QString::fromUtf8("Kolor → Czerwony"));
    EXPECT_EQ(qt_undo::commands_in(*stack.command(0)), 2u);
    EXPECT_NE(qt_undo::newest_serial(stack), 0u) << "one step of the adapter";
    stack.undo();
    EXPECT_EQ(log, "aarr");
    stack.redo();
    EXPECT_EQ(log, "aarraa");
    stack.undo();
    // An empty list makes no step at all.
    qt_undo::push_macro(stack, "Kolor → Zielony", {});
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.index(), 0);
}

TEST(UndoAdapter, PortNamesTheNewestStepAndNeverReusesANumber) {
    QUndoStack stack;
    std::string log;
    UndoPort port = qt_undo::port(stack);
    EXPECT_EQ(port.newest_serial(), 0u);
    port.push(std::make_unique<Probe>("A", &log));
    const auto a = port.newest_serial();
    EXPECT_NE(a, 0u);
    port.undo();
    EXPECT_EQ(port.newest_serial(), 0u);
    EXPECT_EQ(log, "ar");
    port.push(std::make_unique<Probe>("B", &log));  // A is dropped; B gets a number of its own
    EXPECT_NE(port.newest_serial(), a);
    // A step of Qt's own macros is not pushed through the adapter: no number.
    stack.beginMacro("M");
    qt_undo::push(stack, std::make_unique<Probe>("C", &log));
    stack.endMacro();
    EXPECT_EQ(port.newest_serial(), 0u);
}

TEST(UndoAdapter, TheDrawingHostTakesBackOnlyItsOwnStepOnTheGuisStack) {
    Document doc;
    QUndoStack stack;
    draw::DrawOptions opts;
    draw::DrawHost host(doc, qt_undo::port(stack));
    host.start(*draw::draw_start("donut"), opts);
    host.apply(host.tool()->click({0, 0}));
    host.apply(host.tool()->click({50, 0}));
    EXPECT_EQ(stack.undoText(), QString::fromUtf8("Pierścień (2)"));
    host.apply(host.tool()->text("U", {0, 0}));
    EXPECT_EQ(doc.entities.size(), 2u);
    EXPECT_EQ(stack.index(), 1);
    // A step of the user's between: U refuses and undoes nothing.
    qt_undo::push(stack,
                  std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{make<PointEnt>(Pt{1, 1})}, "Inne"));
    EXPECT_EQ(host.apply(host.tool()->text("U", {0, 0})), "Nie ma czego cofnąć.");
    EXPECT_EQ(doc.entities.size(), 3u);
}
