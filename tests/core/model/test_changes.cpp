#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/changes.h"
#include "core/model/dimension.h"
#include "core/model/document.h"

using namespace vm;

namespace {

// A recorder that is on, fed by a script of steps: "+3" adds, "-3" removes,
// "~3" modifies id 3.
ChangeSet run_steps(const std::vector<std::string>& steps) {
    ChangeRecorder r;
    r.set_on(true);
    for (const std::string& s : steps) {
        const int id = std::stoi(s.substr(1));
        if (s[0] == '+') r.added(id);
        if (s[0] == '-') r.removed(id);
        if (s[0] == '~') r.modified(id);
    }
    return r.take();
}

struct Case {
    std::vector<std::string> steps;
    std::vector<int> added, removed, modified;
};

}  // namespace

TEST(ChangeRecorder, NetEffectPerIdInFirstOrder) {
    const std::vector<Case> cases{
        {{"+1", "+2", "~1"}, {1, 2}, {}, {}},          // changed while new stays new
        {{"+1", "-1"}, {}, {}, {}},                    // came and went: nothing to tell
        {{"+1", "-1", "+1"}, {1}, {}, {}},             // came again
        {{"-4", "+4"}, {}, {}, {4}},                   // put back (undo of a delete)
        {{"~4", "-4"}, {}, {4}, {}},                   // changed, then removed
        {{"-4", "~4"}, {}, {4}, {}},                   // a removed id stays removed
        {{"~5", "~3", "~5", "+9"}, {9}, {}, {5, 3}},   // each once, first order kept
        {{"-2", "+2", "-2"}, {}, {2}, {}},
    };
    for (const Case& c : cases) {
        const ChangeSet cs = run_steps(c.steps);
        SCOPED_TRACE(testing::PrintToString(c.steps));
        EXPECT_EQ(cs.added, c.added);
        EXPECT_EQ(cs.removed, c.removed);
        EXPECT_EQ(cs.modified, c.modified);
        EXPECT_FALSE(cs.all);
    }
}

TEST(ChangeRecorder, OffRecordsNothingAndAllDropsTheIds) {
    ChangeRecorder r;
    r.added(1);
    r.style();
    EXPECT_TRUE(r.empty());
    r.set_on(true);
    r.added(1);
    r.layers();
    r.all();
    r.modified(2);
    EXPECT_FALSE(r.empty());
    const ChangeSet cs = r.take();
    EXPECT_TRUE(cs.all);
    EXPECT_TRUE(cs.layers);
    EXPECT_TRUE(cs.added.empty() && cs.modified.empty());
    EXPECT_TRUE(r.on());
    EXPECT_TRUE(r.empty());
    EXPECT_TRUE(r.take().empty());
}

TEST(DocumentChanges, ListenersReceiveWhatChangedSinceTheLastNotify) {
    Document doc;
    const int a = doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));  // before any listener: not recorded
    std::vector<ChangeSet> got;
    Subscription sub(doc, [&](const ChangeSet& cs) { got.push_back(cs); });
    EXPECT_FALSE(doc.has_changes());

    const int b = doc.add(make<Circle>(Pt{5, 5}, 2.0));
    ASSERT_TRUE(doc.translate(a, 1, 0));
    EXPECT_FALSE(doc.translate(999, 1, 0));
    doc.notify();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].added, std::vector<int>{b});
    EXPECT_EQ(got[0].modified, std::vector<int>{a});

    EntityPtr gone = doc.remove(b);
    doc.modify(a, [](Entity& e) { static_cast<Line&>(e).p2 = {20, 0}; });
    doc.layers_changed();
    doc.notify();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].removed, std::vector<int>{b});
    EXPECT_EQ(got[1].modified, std::vector<int>{a});
    EXPECT_TRUE(got[1].layers);
    // modify dropped the cached paths: the box follows the new end point.
    EXPECT_DOUBLE_EQ(doc.entities.get(a)->bbox().xmax, 20.0);

    // Listeners saw it go: put back in a later step it is new to them.
    doc.restore(gone);
    doc.notify();
    EXPECT_EQ(got[2].added, std::vector<int>{b});
    doc.notify();
    EXPECT_TRUE(got[3].empty());

    // Another object put over a present id changes that id; removed later in
    // the same step, the id is gone to the listeners.
    EntityPtr other = doc.entities.get(a)->clone();
    other->id = a;
    doc.restore(other);
    doc.notify();
    EXPECT_EQ(got[4].modified, std::vector<int>{a});
    EXPECT_TRUE(got[4].added.empty());
    EntityPtr over = doc.entities.get(b)->clone();
    over->id = b;
    doc.restore(over);
    doc.remove(b);
    doc.notify();
    EXPECT_EQ(got[5].removed, std::vector<int>{b});
}

TEST(DocumentChanges, BoundDimensionsThatFollowAreModified) {
    Document doc;
    const int l = doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {0, 0};
    d->p2 = {10, 0};
    d->loc = {5, 10};
    d->assoc.set("p2", Binding{l, "p2"});
    const int did = doc.add(d);
    std::vector<ChangeSet> got;
    Subscription sub(doc, [&](const ChangeSet& cs) { got.push_back(cs); });

    auto moved = doc.entities.get(l)->state();
    static_cast<Line&>(*moved).p2 = {30, 0};
    doc.set_state(l, *moved);
    doc.notify();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].modified, (std::vector<int>{l, did}));
    EXPECT_DOUBLE_EQ(d->p2.x, 30.0);
}

TEST(DocumentChanges, ScaleAndReplacedContents) {
    Document doc;
    std::vector<ChangeSet> got;
    Subscription sub(doc, [&](const ChangeSet& cs) { got.push_back(cs); });
    doc.set_dimscale(2.0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].style);

    Document other;
    other.add(make<Line>(Pt{0, 0}, Pt{1, 1}));
    doc.replace_contents(other);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[1].all);
    EXPECT_TRUE(got[1].added.empty());
}

TEST(DocumentChanges, TheLastListenerLeavingForgetsThePendingSet) {
    Document doc;
    {
        Subscription sub(doc, [](const ChangeSet&) {});
        doc.add(make<Line>(Pt{0, 0}, Pt{1, 1}));
        EXPECT_TRUE(doc.has_changes());
    }
    EXPECT_FALSE(doc.has_changes());
    std::vector<ChangeSet> got;
    Subscription sub(doc, [&](const ChangeSet& cs) { got.push_back(cs); });
    doc.notify();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].empty());
}
