// The undo history within its memory bound: the oldest steps go, the rest
// stays as it stood (order, texts, serials, steps to redo, the clean state)
// without a single apply or revert; the bound follows the machine's memory
// and the address-space limit; a step without memory for its record is
// refused and leaves nothing behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUndoStack>

#include <new>
#include <string>
#include <vector>

#include "engine/qt/undo_adapter.h"
#include "engine/qt/undo_bound.h"

using namespace vm;

namespace {

constexpr std::size_t MB = std::size_t{1} << 20;

// A step that keeps `mb` MB, its calls written into a shared log.
class Weighty : public Command {
public:
    Weighty(int n, std::size_t mb, std::string* log) : Command("Krok " + std::to_string(n)), mb_(mb), log_(log) {}
    void apply() override { *log_ += "a"; }
    void revert() override { *log_ += "r"; }
    std::size_t held_bytes() const override { return mb_ * MB; }

private:
    std::size_t mb_;
    std::string* log_;
};

struct History {
    QUndoStack stack;
    std::string log;
    qt_undo::HistoryBound* bound;
    explicit History(std::size_t bound_mb) : bound(new qt_undo::HistoryBound(stack, bound_mb * MB)) {}
    void push(int n, std::size_t mb = 100) { qt_undo::push(stack, std::make_unique<Weighty>(n, mb, &log)); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (int i = 0; i < stack.count(); ++i) out.push_back(stack.command(i)->text().toStdString());
        return out;
    }
};

}  // namespace

TEST(HistoryBound, TheOldestStepsGoAndTheRestStaysAsItStood) {
    History h(350);
    for (int i = 1; i <= 10; ++i) h.push(i);
    h.stack.setClean();  // saved after step 10
    h.stack.undo();      // step 10 to redo
    const std::uint64_t newest = qt_undo::newest_serial(h.stack);
    h.log.clear();

    // Three applied steps of 100 MB fit in 350 MB: steps 7 to 9, and 10 to
    // redo (which holds what the drawing held before its undo).
    EXPECT_EQ(h.bound->trim(), 6);
    EXPECT_EQ(h.log, "") << "dropping steps applies and reverts nothing";
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"Krok 7", "Krok 8", "Krok 9", "Krok 10"}));
    EXPECT_EQ(h.stack.index(), 3);
    EXPECT_EQ(h.stack.cleanIndex(), 4);
    EXPECT_EQ(h.stack.undoText().toStdString(), "Krok 9");
    EXPECT_EQ(h.stack.redoText().toStdString(), "Krok 10");
    EXPECT_EQ(qt_undo::newest_serial(h.stack), newest);
    EXPECT_EQ(h.bound->held(), 300 * MB);

    // Each step left still reaches its own command.
    h.stack.redo();
    EXPECT_TRUE(h.stack.isClean());
    h.stack.undo();
    h.stack.undo();
    h.stack.undo();
    h.stack.undo();
    EXPECT_EQ(h.log, "arrrr");
    EXPECT_FALSE(h.stack.canUndo());
    EXPECT_EQ(h.bound->trim(), 0);
}

TEST(HistoryBound, TheNewestAppliedStepStaysAndACleanStateDroppedIsGone) {
    History h(250);
    h.push(1);
    h.stack.setClean();
    h.push(2);
    h.push(3, 900);  // alone beyond the bound
    EXPECT_EQ(h.bound->trim(), 2);
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"Krok 3"}));
    EXPECT_EQ(h.stack.cleanIndex(), -1) << "the saved state went with its step";
    EXPECT_FALSE(h.stack.isClean());
    EXPECT_TRUE(h.stack.canUndo());
}

TEST(HistoryBound, AMacroStaysOneStepWithItsCommands) {
    History h(150);
    h.push(1);
    std::vector<std::unique_ptr<Command>> both;
    both.push_back(std::make_unique<Weighty>(2, 50, &h.log));
    both.push_back(std::make_unique<Weighty>(3, 50, &h.log));
    qt_undo::push_macro(h.stack, "Makro", std::move(both));
    h.push(4, 10);
    h.log.clear();
    EXPECT_EQ(h.bound->trim(), 1);
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"Makro", "Krok 4"}));
    EXPECT_EQ(qt_undo::commands_in(*h.stack.command(0)), 2u);
    h.stack.undo();
    h.stack.undo();
    EXPECT_EQ(h.log, "rrr");
    h.stack.redo();
    EXPECT_EQ(h.log, "rrraa");
}

// A step of Qt's own macros cannot be laid out again: nothing goes while
// one is recorded, nor while one would stay.
TEST(HistoryBound, AStepOfQtsOwnMacrosIsNeverLaidOutAgain) {
    History h(150);
    h.push(1);
    h.push(2);
    h.stack.beginMacro("Makro");
    qt_undo::push(h.stack, std::make_unique<Weighty>(3, 100, &h.log));
    EXPECT_EQ(h.bound->trim(), 0);
    h.stack.endMacro();
    EXPECT_EQ(h.bound->trim(), 0);
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"Krok 1", "Krok 2", "Makro"}));
    h.stack.undo();
    EXPECT_EQ(h.log, "aaar");
}

TEST(HistoryBound, AfterEveryStepTheHistoryIsTrimmedOnTheNextTurnWithANote) {
    History h(250);
    int dropped = 0;
    h.bound->on_dropped = [&](int n) { dropped += n; };
    for (int i = 1; i <= 6; ++i) h.push(i);
    EXPECT_EQ(h.stack.count(), 6) << "not from inside the push";
    QCoreApplication::processEvents();
    EXPECT_EQ(h.stack.count(), 2);
    EXPECT_EQ(dropped, 4);
    EXPECT_LE(h.bound->held(), h.bound->bound());
}

namespace {

// A step that holds little while applied and much once undone (a paste:
// its objects move from the drawing into the step), or the other way round
// (a deletion).
class Sided : public Command {
public:
    Sided(std::size_t applied_mb, std::size_t undone_mb) : Command("Wklej"), applied_(applied_mb), undone_(undone_mb) {}
    void apply() override { on_ = true; }
    void revert() override { on_ = false; }
    std::size_t held_bytes() const override { return (on_ ? applied_ : undone_) * MB; }

private:
    std::size_t applied_, undone_;
    bool on_ = false;
};

}  // namespace

TEST(HistoryBound, AnUndoOrARedoDropsNothingForMemoryThatDidNotGrow) {
    History h(350);
    for (int i = 1; i <= 3; ++i) h.push(i);
    qt_undo::push(h.stack, std::make_unique<Sided>(1, 900));  // a paste of 900 MB of objects
    EXPECT_EQ(h.bound->trim(), 0);
    h.stack.undo();  // its objects now in the step, no longer in the drawing
    EXPECT_EQ(h.bound->trim(), 0) << "the undo freed nothing and grew nothing";
    h.stack.redo();
    EXPECT_EQ(h.bound->trim(), 0);
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"Krok 1", "Krok 2", "Krok 3", "Wklej"}));

    // A deletion holds its objects while applied: that is the history's
    // memory, and the older steps go for it when it is pushed.
    qt_undo::push(h.stack, std::make_unique<Sided>(200, 1));
    EXPECT_EQ(h.bound->trim(), 2);
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"Krok 3", "Wklej", "Wklej"}));
}

TEST(HistoryBound, TheBoundIsAShareOfTheMemoryOrOfTheAddressSpaceLimit) {
    constexpr std::size_t GB = std::size_t{1} << 30;
    constexpr std::size_t NONE = ~std::size_t{0};
    struct Case {
        std::size_t total, limit, bound;
    } cases[] = {
        {4 * GB, NONE, 512 * MB},              // an eighth of the machine
        {24 * GB, NONE, qt_undo::MAX_BOUND},  // 3 GB: at most 1 GB
        {24 * GB, 2 * GB, 512 * MB},          // a quarter of the address-space limit
        {16 * GB, 8 * GB, 1 * GB},            // the smaller share
        {1 * GB, NONE, qt_undo::MIN_BOUND},   // 128 MB: at least 256 MB
        {NONE, NONE, qt_undo::MAX_BOUND},     // nothing known
    };
    for (const Case& c : cases) EXPECT_EQ(qt_undo::bound_for(c.total, c.limit), c.bound) << c.total << " " << c.limit;
    EXPECT_GE(qt_undo::default_bound(), qt_undo::MIN_BOUND);
    EXPECT_LE(qt_undo::default_bound(), qt_undo::MAX_BOUND);
}

namespace {

// A step whose record finds no memory part way through its first apply.
class Starved : public Command {
public:
    explicit Starved(std::string* log) : Command("Przesuń (100000)"), log_(log) {}
    void apply() override {
        *log_ += "a";
        throw std::bad_alloc();
    }
    void revert() override { *log_ += "r"; }

private:
    std::string* log_;
};

}  // namespace

TEST(HistoryBound, AStepWithoutMemoryForItsRecordIsRefusedAndTakenBack) {
    QUndoStack stack;
    std::string log;
    qt_undo::push(stack, std::make_unique<Weighty>(1, 1, &log));
    int refused = 0;
    qt_undo::set_refusal(stack, [&](qt_undo::Shortage why) { refused += why == qt_undo::Shortage::Refused; });
    qt_undo::push(stack, std::make_unique<Starved>(&log));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(log, "aar") << "what the first apply did is taken back";
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText().toStdString(), "Krok 1");

    // Without a hook the error goes on to whoever pushed.
    QUndoStack bare;
    EXPECT_THROW(qt_undo::push(bare, std::make_unique<Starved>(&log)), std::bad_alloc);
    EXPECT_EQ(bare.count(), 0);
}
