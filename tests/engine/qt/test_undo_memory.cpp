// Memory running out in the middle of a push, a macro or a trim of the
// history: whichever allocation fails, the history stays whole. Each test
// sweeps the allocations of its operation (the first fails, then the
// second, …) on a real drawing with listeners that allocate as the window's
// do, and after every failure undoes and redoes the whole history, which
// must give back each drawing it had.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUndoStack>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "alloc_fault.h"
#include "core/model/document.h"
#include "core/model/entity_map.h"
#include "engine/commands.h"
#include "engine/commands/settings_scope.h"
#include "engine/qt/undo_adapter.h"
#include "engine/qt/undo_bound.h"
#include "support/docdump.h"

using namespace vm;
namespace fault = vm::test::alloc_fault;

namespace {

std::string dump(const Document& doc) { return test::doc_dump(doc).dump(); }

// A drawing with its history: a bound of a few bytes (so a trim has work
// after every step), a listener that allocates on every index change (as
// the properties page refreshes) and the refusal hook, whose answers are
// counted. `states` holds the drawing of each index of the stack.
struct Tab {
    // Before the stack, which still signals as it goes.
    Document doc;
    std::vector<std::string> states;
    std::vector<std::string> heard;
    int refused = 0;
    int untold = 0;
    QUndoStack stack;
    qt_undo::HistoryBound* bound = new qt_undo::HistoryBound(stack, 1);

    Tab() {
        // Its text is longer than a string keeps in place: it allocates.
        QObject::connect(&stack, &QUndoStack::indexChanged, &stack,
                         [this](int i) { heard.push_back("the history now stands at " + std::to_string(i)); });
        qt_undo::set_refusal(
            stack, [this](qt_undo::Shortage why) { ++(why == qt_undo::Shortage::Refused ? refused : untold); });
        for (int i = 0; i < 3; ++i) doc.add(make<Line>(Pt{0.25 * i, 1.5}, Pt{10.75, 3.5 + i}));
        doc.notify();
        states.push_back(dump(doc));
    }
    // A step of the drawing: every few objects added, moved or deleted.
    std::unique_ptr<Command> step(int n) {
        switch (n % 3) {
            case 0: {
                std::vector<EntityPtr> ents;
                for (int i = 0; i < 4; ++i) ents.push_back(make<Circle>(Pt{1.0 * n, 0.5 * i}, 2.5 + i));
                return std::make_unique<AddEntitiesCmd>(doc, ents, "Okręgi");
            }
            case 1: return std::make_unique<MoveEntitiesCmd>(doc, doc.entities.ids(), 0.125, -3.375);
            default: return std::make_unique<DeleteEntitiesCmd>(doc, std::vector<int>{doc.entities.ids().front()});
        }
    }
    void push(int n) {
        qt_undo::push(stack, step(n));
        states.push_back(dump(doc));
    }
    // After a failure: the drawing is the one its index had, and the whole
    // history undoes and redoes through the drawings it had.
    void expect_whole(const std::string& where) {
        SCOPED_TRACE(where);
        const int at = stack.index();
        ASSERT_LT(static_cast<std::size_t>(at), states.size());
        EXPECT_EQ(dump(doc), states[static_cast<std::size_t>(at)]);
        while (stack.canUndo()) {
            stack.undo();
            ASSERT_EQ(dump(doc), states[static_cast<std::size_t>(stack.index())]) << "undo to " << stack.index();
        }
        while (stack.canRedo()) {
            stack.redo();
            ASSERT_EQ(dump(doc), states[static_cast<std::size_t>(stack.index())]) << "redo to " << stack.index();
        }
        while (stack.index() > at) stack.undo();
    }
};

}  // namespace

TEST(UndoMemory, APushThatFailsAnywhereIsKeptWholeOrRefusedWhole) {
    int refused = 0, kept = 0;
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        Tab t;
        t.push(0);
        t.push(1);
        const std::string before = dump(t.doc);
        std::unique_ptr<Command> cmd = t.step(0);
        bool hit = false;
        {
            fault::Armed fail(n);
            qt_undo::push(t.stack, std::move(cmd));
            hit = fail.hit();
        }
        if (!hit) {  // every allocation of the push has failed once
            EXPECT_GT(refused, 0) << "the record";
            EXPECT_GT(kept, 0) << "the listeners";
            break;
        }
        // Kept (the drawing is the step's) or refused (the drawing as before).
        if (t.stack.count() == 3) {
            ++kept;
            EXPECT_EQ(t.refused, 0);
            EXPECT_EQ(t.untold, 1);
            t.states.push_back(dump(t.doc));
        } else {
            ++refused;
            ASSERT_EQ(t.stack.count(), 2);
            EXPECT_EQ(t.refused, 1);
            EXPECT_EQ(dump(t.doc), before) << "a refused step leaves the drawing as it was";
        }
        QCoreApplication::processEvents();  // the trim and what is told again
        t.states.erase(t.states.begin(), t.states.end() - (t.stack.count() + 1));
        t.expect_whole("after the push");
        if (HasFailure()) return;
    }
}

TEST(UndoMemory, AListenerWithoutMemoryLeavesTheStepAppliedAndHearsOfItAgain) {
    Tab t;
    int throws = 1;
    QObject::connect(&t.stack, &QUndoStack::indexChanged, &t.stack, [&](int) {
        if (throws-- > 0) throw std::bad_alloc();
    });
    t.push(0);
    EXPECT_EQ(t.stack.count(), 1) << "the stack owns the step: it stays";
    EXPECT_EQ(t.untold, 1);
    EXPECT_EQ(t.refused, 0);
    const std::string at1 = "the history now stands at 1";
    EXPECT_EQ(t.heard, (std::vector<std::string>{at1}));
    QCoreApplication::processEvents();
    EXPECT_EQ(t.heard, (std::vector<std::string>{at1, at1})) << "told again on the next turn";
    t.expect_whole("kept");

    // Without a hook the error goes on to whoever pushed, the step kept.
    Document doc;
    QUndoStack bare;
    int once = 1;
    QObject::connect(&bare, &QUndoStack::indexChanged, &bare, [&](int) {
        if (once-- > 0) throw std::bad_alloc();
    });
    EXPECT_THROW(qt_undo::push(bare, std::make_unique<AddEntitiesCmd>(
                                         doc, std::vector<EntityPtr>{make<Line>(Pt{0, 0}, Pt{1, 1})}, "Linia")),
                 std::bad_alloc);
    EXPECT_EQ(bare.count(), 1);
    EXPECT_EQ(doc.entities.size(), 1u);
}

TEST(UndoMemory, AMacroIsPushedWholeOrRefusedWhole) {
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        Tab t;
        t.push(0);
        const std::string before = dump(t.doc);
        std::vector<std::unique_ptr<Command>> cmds;
        for (int i = 0; i < 3; ++i) cmds.push_back(t.step(i));
        bool hit = false;
        {
            fault::Armed fail(n);
            qt_undo::push_macro(t.stack, "Makro", std::move(cmds));
            hit = fail.hit();
        }
        if (!hit) break;
        if (t.stack.count() == 2) {
            EXPECT_EQ(qt_undo::commands_in(*t.stack.command(1)), 3u) << "never a part of the macro";
            t.states.push_back(dump(t.doc));
        } else {
            ASSERT_EQ(t.stack.count(), 1);
            EXPECT_EQ(t.refused, 1);
            EXPECT_EQ(dump(t.doc), before);
        }
        QCoreApplication::processEvents();
        t.states.erase(t.states.begin(), t.states.end() - (t.stack.count() + 1));
        t.expect_whole("after the macro");
        if (HasFailure()) return;
    }
}

TEST(UndoMemory, AMacroWhoseCommandIsRefusedTakesBackTheOthersAndDropsTheRest) {
    // A command of the macro that finds no memory in its first apply.
    class Starved : public Command {
    public:
        Starved() : Command("Głodny") {}
        void apply() override { throw std::bad_alloc(); }
        void revert() override {}
    };
    Tab t;
    t.push(0);
    const std::string before = dump(t.doc);
    {
        qt_undo::Macro m(t.stack, "Makro");
        m.push(t.step(1));
        m.push(std::make_unique<Starved>());
        EXPECT_EQ(dump(t.doc), before) << "taken back at once";
        m.push(t.step(0));  // dropped: the macro is refused whole
        EXPECT_EQ(dump(t.doc), before);
    }
    EXPECT_EQ(t.refused, 1);
    EXPECT_EQ(t.stack.count(), 1);
    t.expect_whole("refused");
}

TEST(UndoMemory, ATrimThatFailsAnywhereDropsNothingOrAllItShould) {
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        Tab t;
        std::vector<std::unique_ptr<Command>> cmds;
        for (int i = 0; i < 2; ++i) cmds.push_back(t.step(i));
        t.push(0);
        qt_undo::push_macro(t.stack, "Makro", std::move(cmds));
        t.states.push_back(dump(t.doc));
        t.push(1);
        t.push(2);
        t.stack.undo();  // a step to redo stays one
        const std::uint64_t serial = qt_undo::newest_serial(t.stack);
        const QString undo_text = t.stack.undoText(), redo_text = t.stack.redoText();
        int dropped = 0;
        bool hit = false;
        {
            fault::Armed fail(n);
            dropped = t.bound->trim();
            hit = fail.hit();
        }
        if (!hit) {
            EXPECT_EQ(dropped, 2);
            break;
        }
        ASSERT_TRUE(dropped == 0 || dropped == 2) << dropped;
        EXPECT_EQ(t.stack.count(), 4 - dropped);
        EXPECT_EQ(t.stack.undoText(), undo_text);
        EXPECT_EQ(t.stack.redoText(), redo_text);
        EXPECT_EQ(qt_undo::newest_serial(t.stack), serial);
        t.states.erase(t.states.begin(), t.states.begin() + dropped);
        t.expect_whole("after the trim");
        if (HasFailure()) return;
    }
}

// A flow's settings scope that finds no memory when it closes keeps what it
// recorded before and records nothing more: a scale the user picks after
// the flow stays when the flow's step is undone, and the history undoes and
// redoes through the drawings it had.
TEST(UndoMemory, ASettingsScopeClosedWithoutMemoryRecordsNothingMore) {
    const auto user_scale = [](Document& doc) {
        doc.dimscale_auto = false;
        doc.set_dimscale(10.0);
    };
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        Tab t;
        // A picture under the drawing: taking the settings in allocates.
        t.doc.underlays.push_back(Underlay{"plan-hali.png"});
        t.doc.underlays_changed();
        t.doc.notify();
        Tab undone;  // the same drawing as the step's undo must leave it
        undone.doc.underlays = t.doc.underlays;
        user_scale(undone.doc);
        bool hit = false;
        {
            auto scope = std::make_unique<SettingsScope>(t.doc);
            qt_undo::push(t.stack, scope->carry(t.step(0)));
            t.doc.set_dimscale(5.0);  // the flow's automatic pick after its step
            fault::Armed fail(n);
            scope.reset();  // a failure is kept inside
            hit = fail.hit();
        }
        user_scale(t.doc);
        const std::string applied = dump(t.doc);
        ASSERT_EQ(t.stack.count(), 1);
        for (int round = 0; round < 2; ++round) {
            t.stack.undo();
            EXPECT_EQ(dump(t.doc), dump(undone.doc)) << "the user's 1:10 stays";
            t.stack.redo();
            EXPECT_EQ(dump(t.doc), applied);
        }
        if (!hit || HasFailure()) break;
    }
}

// Beneath every step: the drawing's storage of its objects. An addition
// that finds no memory part way (the slots, their ids or the index growing)
// leaves the storage and its index agreeing, the object in both or in
// neither, so a step taken back finds exactly what is there.
TEST(UndoMemory, TheDrawingsStorageStaysWholeWhenAnAdditionFindsNoMemory) {
    for (long n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        EntityMap map;
        std::vector<EntityPtr> ents;
        for (int id = 1; id <= 40; ++id) {
            ents.push_back(make<Line>(Pt{1.0 * id, 0}, Pt{1.0 * id, 2}));
            ents.back()->id = id * 2;  // gaps: later ids go between
        }
        for (const EntityPtr& e : ents) map.put(e);
        auto late = make<Circle>(Pt{0, 0}, 1.0);
        late->id = 41;
        bool hit = false;
        {
            fault::Armed fail(n);
            try {
                for (int id = 81; id <= 120; ++id) {
                    auto e = make<Line>(Pt{0, 0}, Pt{1, 1});
                    e->id = id;
                    map.put(e);
                }
                map.put(late);
            } catch (const std::bad_alloc&) {}
            hit = fail.hit();
        }
        const std::vector<int> ids = map.ids();
        ASSERT_EQ(map.size(), ids.size()) << "the index and the storage agree";
        for (int id : ids) ASSERT_NE(map.get(id), nullptr) << id;
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        EXPECT_EQ(map.contains(41), map.get(41) == late.get());
        if (!hit) break;
    }
}
