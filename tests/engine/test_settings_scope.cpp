// The settings a flow changes around its step (engine/commands/settings_scope.h):
// only the flow's own changes go with the step's undo, the scale with its
// automatic flag as one setting, a redo sets only what its undo gave back
// (the rule of cmd_detail::StepSetting), and the step counts the recognised
// parts it keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/analysis/parts.h"
#include "core/model/document.h"
#include "engine/commands.h"
#include "engine/commands/detail.h"
#include "engine/commands/settings_scope.h"
#include "engine/undo_stack.h"

using namespace vm;

namespace {

// A plate with a hole and one line more, as a step adds it.
std::unique_ptr<Command> a_line(Document& doc, double x) {
    return std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{make<Line>(Pt{x, 0.5}, Pt{x + 7.25, 3})},
                                            "Linia");
}

DimScale scale_of(const Document& doc) { return DimScale::of(doc); }

// What the user does in the status bar: a scale picked by hand.
void pick(Document& doc, double k) {
    doc.dimscale_auto = false;
    doc.set_dimscale(k);
}

}  // namespace

TEST(SettingsScope, WhatChangesWhileTheFlowWaitsIsNotItsStep) {
    struct Case {
        const char* name;
        // Between the flow's start (its own scale 1:2, automatic) and its step.
        void (*meanwhile)(Document&);
        DimScale after_undo;
    } cases[] = {
        {"nothing", [](Document&) {}, {1.0, true}},
        {"a scale picked", [](Document& d) { pick(d, 10.0); }, {10.0, false}},
        // The pick takes back the flow's own change: nothing of it is left
        // to the step.
        {"the old scale picked by hand", [](Document& d) { pick(d, 1.0); }, {1.0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        UndoStack stack;
        auto scope = std::make_unique<SettingsScope>(doc);
        doc.set_dimscale(2.0);  // the flow's own automatic pick as it starts
        scope->pause();
        c.meanwhile(doc);
        const DimScale chosen = scale_of(doc);
        stack.push(scope->carry(a_line(doc, 1)));
        scope->close();
        stack.undo();
        EXPECT_EQ(scale_of(doc), c.after_undo);
        stack.redo();
        EXPECT_EQ(scale_of(doc), chosen);
    }
}

TEST(SettingsScope, ARedoSetsOnlyWhatItsUndoGaveBack) {
    Document doc;
    UndoStack stack;
    {
        SettingsScope scope(doc);
        stack.push(scope.carry(a_line(doc, 1)));
        doc.set_dimscale(5.0);  // the paste's automatic scale, after its step
    }
    pick(doc, 20.0);
    stack.undo();
    EXPECT_EQ(scale_of(doc), (DimScale{20.0, false})) << "the user's pick stays";
    // The user sets by hand what the step found before it: that is theirs,
    // and the redo leaves it.
    doc.dimscale_auto = true;
    doc.set_dimscale(1.0);
    stack.redo();
    EXPECT_EQ(scale_of(doc), (DimScale{1.0, true}));
    stack.undo();
    EXPECT_EQ(scale_of(doc), (DimScale{1.0, true}));
}

TEST(SettingsScope, TheStepCountsTheRecognisedPartsItKeeps) {
    Document doc;
    for (double x : {0.0, 300.0}) {
        doc.add(make<Polyline>(std::vector<Vertex>{{x, 0}, {x + 200, 0}, {x + 200, 100}, {x, 100}}, true));
        doc.add(make<Circle>(Pt{x + 50, 50}, 10.0));
    }
    doc.notify();
    UndoStack stack;
    const analysis::PartGroups found = analysis::detect_parts(doc);
    ASSERT_FALSE(found.empty());
    const std::size_t parts = analysis::footprint(found);
    EXPECT_GT(parts, 1000u) << "the outlines are counted";

    SettingsScope scope(doc);
    doc.part_groups = found;  // recognised anew by the flow
    doc.parts_changed();
    auto step = scope.carry(a_line(doc, 600));
    Command& cmd = *step;
    const std::size_t line_only = a_line(doc, 0)->held_bytes();
    stack.push(std::move(step));
    scope.close();
    // Applied, the drawing holds the parts; undone, the step does.
    EXPECT_LT(cmd.held_bytes(), line_only + parts);
    stack.undo();
    EXPECT_TRUE(doc.part_groups.empty());
    EXPECT_GE(cmd.held_bytes(), parts);
}

// The one rule both ways, for a setting set whole and for the style set
// field by field: an undo only where the drawing still holds what the step
// left, a redo only where that undo gave the value back.
TEST(StepSetting, AnUndoAndARedoSetOnlyWhatIsStillTheStepsOwn) {
    struct Case {
        const char* name;
        double before_undo;  // the drawing's scale when the undo comes
        double between;      // and when the redo comes (after the undo)
        double after_undo, after_redo;
    } cases[] = {
        {"untouched", 5.0, 1.0, 1.0, 5.0},
        {"picked by hand before the undo", 20.0, 20.0, 20.0, 20.0},
        {"picked by hand after the undo", 5.0, 7.0, 1.0, 7.0},
        // The old value set by hand is the user's: the redo leaves it.
        {"the old value picked by hand", 20.0, 1.0, 20.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cmd_detail::StepSetting<double> s(1.0, 5.0);
        double now = c.before_undo;
        s.set(now, false);
        EXPECT_EQ(now, c.after_undo);
        now = c.between;
        s.set(now, true);
        EXPECT_EQ(now, c.after_redo);
    }

    // The style: field by field.
    dimstyle::DimStyle before, after;
    after.decimals = 3;
    after.text_h = 5.0;
    cmd_detail::StepSetting<dimstyle::DimStyle> st(before, after);
    dimstyle::DimStyle now = after;
    now.decimals = 1;  // the user's precision from the status bar
    const cmd_detail::StyleFields undone = st.set(now, false);
    EXPECT_EQ(undone.count(), 1u) << "only the text height was still the step's";
    EXPECT_EQ(now.decimals, 1);
    EXPECT_EQ(now.text_h, before.text_h);
    st.set(now, true);
    EXPECT_EQ(now.decimals, 1);
    EXPECT_EQ(now.text_h, 5.0);
}
