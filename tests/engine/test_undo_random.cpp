// Random sequences of every kind of undo step the program pushes, undos and
// redos. Every state of the undo stack must give back exactly the document it
// had when it was first reached, compared whole and bit for bit (every
// field's shortest round-trip text, so two doubles agree exactly when their
// bits do) with the entities in the drawing's order and the drawing's
// settings (layers, dimension style and scale, underlays, recognised parts): an undo restores what
// was there, in its place, and a redo what the edit made. Every id must
// always hold the same object, and a listener that knows the drawing only
// from the change sets it was handed must always see the document as it is.
//
// The kinds are one table (undo_kinds.cpp): each row makes one step of a kind
// from the drawing as it is, through the operation the program runs for it
// and the command it pushes; rows that find nothing to do push nothing. The
// coordinates are not whole: a step undone by working backwards instead of
// restoring shows in the last digits.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "undo_model.h"

using namespace vm::test::undo;

TEST(UndoRandom, EveryKindOfStepGivesBackTheSameDocumentToTheBit) {
    std::map<std::string, int> pushed;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Fuzzer f(seed);
        // The first seeds also save every state as DXF: what a save writes
        // must come back with the document.
        f.run(200, pushed, seed <= 4);
        if (HasFailure()) return;
    }
    // Every kind of the table took part (a kind that never finds anything to
    // do would test nothing).
    for (const StepKind& k : kinds()) EXPECT_GT(pushed[k.name], 0) << k.name;
}
