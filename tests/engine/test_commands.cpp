/*
 * Checks the commands that change a drawing: what they do to the document when pushed, undone and
 * redone, the step names they show and the change sets they send. Most tests fill a fresh
 * Document, build a command from it, push it on an UndoStack and then look at the same entity
 * pointers again, so identity and ids are tested along with values. Pushing applies the command,
 * and one notification closes each step; bound dimensions have followed their geometry by the time
 * the push returns. Ids start at 1 in a new document, and many expectations count on that. The
 * later parts run commands directly, without a stack, to compare change sets, and then test a
 * macro that joins several commands into one step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>

#include <nlohmann/json.hpp>

#include "core/model/dimension.h"
#include "core/model/hatch.h"
#include "core/model/document.h"
#include "engine/commands.h"
#include "engine/undo_stack.h"
#include "support/docdump.h"

using namespace vm;

namespace {

// The dimension line is put halfway between the points in x and 10 below the first one: (0,0) and
// (10,0) give loc (5,-10). The layer does not exist in a new document, so adding the dimension
// through a command has to create it.
std::shared_ptr<Dimension> linear(Pt a, Pt b) {
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = a;
    d->p2 = b;
    d->loc = {(a.x + b.x) / 2, a.y - 10};
    d->layer = "WYMIARY";
    return d;
}

// The same with its two points bound.
std::shared_ptr<Dimension> linear(Pt a, Pt b, Binding p1, Binding p2) {
    auto d = linear(a, b);
    // The key names the dimension's own point, the Binding names an entity id and a point on that
    // entity. The coordinates passed in should agree with that geometry, or the dimension jumps to
    // it at the next notification.
    d->assoc.set("p1", std::move(p1));
    d->assoc.set("p2", std::move(p2));
    return d;
}

// Counts the document's notifications.
struct Counter {
    int n = 0;
    Subscription sub;
    // The callback holds the address of this object, so a Counter has to stay where it was made
    // for as long as the subscription lives.
    explicit Counter(Document& doc) : sub(doc, [this](const ChangeSet&) { ++n; }) {}
};

}  // namespace

// Undo takes the entities out and redo puts back the very same objects under the ids they first
// got. An entity added afterwards gets 4, which shows that the redo used up no new ids.
TEST(Commands, AddUndoRedoKeepsObjectsAndIds) {
    Document doc;
    Counter notes(doc);
    UndoStack stack;
    std::vector<EntityPtr> ents{make<Line>(Pt{0, 0}, Pt{1, 0}), make<Circle>(Pt{5, 5}, 2.0), make<PointEnt>(Pt{3, 3})};
    // The command is kept in a variable first because push takes ownership, and its text could not
    // be read through this pointer afterwards.
    auto cmd = std::make_unique<AddEntitiesCmd>(doc, ents);
    EXPECT_EQ(cmd->text(), "Dodaj (3)");
    stack.push(std::move(cmd));
    EXPECT_EQ(notes.n, 1);
    EXPECT_EQ(doc.entities.ids(), (std::vector<int>{1, 2, 3}));
    stack.undo();
    EXPECT_EQ(notes.n, 2);
    EXPECT_TRUE(doc.entities.empty());
    stack.redo();
    EXPECT_EQ(notes.n, 3);
    EXPECT_EQ(doc.entities.ids(), (std::vector<int>{1, 2, 3}));
    // The pointers are compared, not the contents: a redo that stored equal copies would break
    // whoever still holds the first objects, and would fail here.
    for (std::size_t i = 0; i < ents.size(); ++i) EXPECT_EQ(doc.entities.get(int(i) + 1), ents[i].get());
    EXPECT_EQ(doc.add(make<Line>()), 4);

    auto named = std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{make<Line>()}, "Wklej");
    EXPECT_EQ(named->text(), "Wklej (1)");
}

TEST(Commands, AddCreatesLayersAndAttachesDimensions) {
    Document doc;
    // A scale other than the one a new dimension would carry, so that k equal to 5 below can only
    // come from the command attaching the dimension to the document.
    doc.dimscale = 5.0;
    UndoStack stack;
    auto d = linear({0, 0}, {10, 0});
    auto l = make<Line>();
    l->layer = "NOWA";
    stack.push(std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{l, d}));
    // A layer created on demand gets its colour by name: the dimension layer 4, an unknown one
    // such as NOWA 7.
    EXPECT_EQ(doc.layers.find("WYMIARY")->color, 4);
    EXPECT_EQ(doc.layers.find("NOWA")->color, 7);
    EXPECT_EQ(d->style, doc.dim_style);
    EXPECT_EQ(d->k, 5.0);
    // The layers the step made go with its undo and come back with its redo;
    // a layer made before the step (as a paste makes the clip's) stays.
    doc.layers.find("NOWA")->color = 3;
    // The colour was changed to 3 after the push. The redo must therefore bring back the layer as
    // it was when undone; creating it anew would give 7 again.
    stack.undo();
    EXPECT_EQ(doc.layers.names(), (std::vector<std::string>{"0"}));
    stack.redo();
    EXPECT_EQ(doc.layers.names(), (std::vector<std::string>{"0", "NOWA", "WYMIARY"}));
    EXPECT_EQ(doc.layers.find("NOWA")->color, 3);
    // This layer exists before the command is built, so the command did not make it and its undo
    // must leave it alone, even though no entity uses it any more.
    doc.ensure_layer("WKLEJONA");
    auto pasted = make<Line>();
    pasted->layer = "WKLEJONA";
    stack.push(std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{pasted}, "Wklej"));
    stack.undo();
    EXPECT_TRUE(doc.layers.contains("WKLEJONA"));
}

TEST(Commands, RemapOfCopiedDimensions) {
    Document doc;
    auto line = make<Line>(Pt{0, 0}, Pt{10, 0});
    const int lid = doc.add(line);
    const int other = doc.add(make<Circle>(Pt{50, 0}, 3.0));
    // The points are those of the original line at y = 0, on purpose: a dimension that ends at y =
    // 20 has been moved by its new link and not by the test.
    auto make_dim = [&] {
        auto d = linear({0, 0}, {10, 0}, {lid, "p1"}, {lid, "p2"});
        return d;
    };
    UndoStack stack;

    // A line copied with its dimension: the copy's links go to the line's copy.
    auto copy = line->clone();
    copy->translate(0, 20);
    auto dcopy = make_dim();
    // The remap takes the old id to the copied entity itself and not to an id, because the copy
    // has none until the command adds it.
    stack.push(
        std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{copy, dcopy}, "Kopiuj", Remap{{lid, copy}}));
    // The link now names the id the copy received during the push, while the ref, the point on the
    // entity, is carried over unchanged.
    EXPECT_EQ(dcopy->assoc.find("p1")->id, copy->id);
    EXPECT_EQ(dcopy->assoc.find("p2")->ref, "p2");
    EXPECT_EQ(dcopy->p1, (Pt{0, 20}));  // followed at notify
    // The links must still lead to the copy after a full round, so a redo may neither fall back to
    // the original line nor remap a second time.
    stack.undo();
    stack.redo();
    EXPECT_EQ(dcopy->assoc.find("p1")->id, copy->id);

    // A dimension copied without its geometry has no links.
    auto alone = make_dim();
    // The remap knows the circle but not the line this dimension is bound to. Links whose id is
    // missing from a given remap are dropped, so both go.
    stack.push(std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{alone}, "Kopiuj",
                                                Remap{{other, doc.entities.get_ptr(other)}}));
    EXPECT_TRUE(alone->assoc.empty());

    // An empty remap is still a remap: a pasted dimension whose geometry was
    // not pasted must not stay bound to whatever has those ids here.
    auto pasted = make_dim();
    stack.push(std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{pasted}, "Wklej", Remap{}));
    EXPECT_TRUE(pasted->assoc.empty());

    // No remap: a new dimension keeps its links to existing geometry.
    auto fresh = make_dim();
    // Leaving the remap out differs from passing an empty one: here both links survive and still
    // name the original line.
    stack.push(std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{fresh}, "Wymiar"));
    EXPECT_EQ(fresh->assoc.find("p1")->id, lid);
    EXPECT_EQ(fresh->assoc.size(), 2u);
}

TEST(Commands, DeleteCountsPresentIdsAndRestoresTheSameObjects) {
    Document doc;
    auto a = make<Line>(), b = make<Line>(), c = make<Line>();
    doc.add(a);
    doc.add(b);
    doc.add(c);
    UndoStack stack;
    // Id 42 is not in the document, so the step name counts two and the deletion passes over it.
    auto cmd = std::make_unique<DeleteEntitiesCmd>(doc, std::vector<int>{1, 3, 42});
    EXPECT_EQ(cmd->text(), "Usuń (2)");
    stack.push(std::move(cmd));
    EXPECT_EQ(doc.entities.ids(), (std::vector<int>{2}));
    stack.undo();
    EXPECT_EQ(doc.entities.ids(), (std::vector<int>{1, 2, 3}));  // back in their places of the order
    EXPECT_EQ(doc.entities.get(1), a.get());
    EXPECT_EQ(doc.entities.get(3), c.get());
    // Deleting again after the undo must work from the ids as restored, leaving entity 2 in place
    // as after the first run.
    stack.redo();
    EXPECT_EQ(doc.entities.ids(), (std::vector<int>{2}));
}

// Unlike deletion, a move counts the ids it was handed: 7 and 8 do not exist, yet the name says 3.
// The entity that does exist goes from (1,0) by (2.5,-1) to (3.5,-1).
TEST(Commands, MoveCountsAllIdsGiven) {
    Document doc;
    auto a = make<Line>(Pt{0, 0}, Pt{1, 0});
    doc.add(a);
    UndoStack stack;
    auto cmd = std::make_unique<MoveEntitiesCmd>(doc, std::vector<int>{1, 7, 8}, 2.5, -1.0);
    EXPECT_EQ(cmd->text(), "Przesuń (3)");
    stack.push(std::move(cmd));
    EXPECT_EQ(a->p2, (Pt{3.5, -1.0}));
    stack.undo();
    EXPECT_EQ(a->p2, (Pt{1, 0}));
}

// Moving back by the opposite vector would end 710.2461768918604: undo gives
// back the values held, redo the values the move made, to the bit; a bound
// dimension that followed (and whose knee moved along) too.
TEST(Commands, MoveUndoAndRedoAreExact) {
    Document doc;
    const Pt p1{710.2461768918603, -3.3}, p2{0.1, 0.7};
    auto l = make<Line>(p1, p2);
    const int lid = doc.add(l);
    auto c = make<Circle>(Pt{710.2461768918603, 2.2}, 3.0);
    const int cid = doc.add(c);
    auto leader = make<Dimension>(DimKind::Leader);
    // The leader's tip sits on the line's first point and is bound to it, while the knee in loc is
    // free. When the line moves, the tip follows and the knee is carried along, so both must come
    // back on undo.
    leader->p1 = p1;
    leader->loc = {700.1234567891234, 15.3};
    leader->assoc.set("p1", Binding{lid, "p1"});
    doc.add(leader);
    // Lets the bound leader settle before its state is recorded. Otherwise the first notification
    // of the move could bring in a change that the undo is not expected to take back.
    doc.notify();
    // state() gives a separate snapshot, so it keeps the old values while the leader itself moves.
    const EntityPtr leader_before = leader->state();
    UndoStack stack;
    stack.push(std::make_unique<MoveEntitiesCmd>(doc, std::vector<int>{lid, cid}, 1234.5678, 0.1));
    // The values the move really produced are noted, rounding included, and the redo is held to
    // these and not to a sum worked out again.
    const Pt moved = l->p1, knee = leader->loc;
    EXPECT_EQ(leader->p1, moved);
    // Guards the numbers of the test itself: adding and then subtracting the vector must miss the
    // start value in the last digits, or an undo done by subtraction would pass unnoticed.
    EXPECT_NE((moved - Pt{1234.5678, 0.1}).x, p1.x) << "the opposite vector would not give it back";
    stack.undo();
    EXPECT_EQ(l->p1, p1);
    EXPECT_EQ(l->p2, p2);
    EXPECT_EQ(c->center, (Pt{710.2461768918603, 2.2}));
    EXPECT_EQ(leader->state_json(), leader_before->state_json());
    stack.redo();
    EXPECT_EQ(l->p1, moved);
    EXPECT_EQ(leader->loc, knee);
    EXPECT_EQ(doc.entities.get(lid), l.get());
}

// A move of thousands (copied and moved on several processors): every
// entity of every kind ends where a move of its own copy puts it, the one
// change set names each, and undo and redo give back either drawing to the
// bit, with boxes that are those of the entities as they are.
TEST(Commands, AMoveOfThousandsIsExactEveryWay) {
    Document doc;
    std::vector<int> ids;
    // Eight kinds take turns, 1500 of each. The y value repeats after 97 entities and the
    // coordinates are not round numbers, so rounding differences have a chance to show.
    for (int i = 0; i < 12000; ++i) {
        const double x = i * 0.7318, y = (i % 97) * 1.1;
        EntityPtr e;
        switch (i % 8) {
            case 0: e = make<Line>(Pt{x, y}, Pt{x + 3.3, y + 0.1}); break;
            case 1: e = make<Arc>(Pt{x, y}, 2.5, 0.3, 2.9); break;
            case 2: e = make<Circle>(Pt{x, y}, 1.25); break;
            // Polylines fall on i % 8 == 3, and the flag is true for those where i % 16 is 3 as
            // well: it is set at 3 and 19 and not at 11 and 27, so both forms are moved.
            case 3: e = make<Polyline>(std::vector<Vertex>{{x, y, 0.4}, {x + 2, y, 0}, {x + 2, y + 2, 0}}, i % 16 == 3); break;
            case 4: e = make<PointEnt>(Pt{x, y}); break;
            case 5: e = make<Ellipse>(Pt{x, y}, Pt{3, 1}, 0.5); break;
            case 6: e = make<Hatch>(Paths{{{x, y}, {x + 1, y}, {x + 1, y + 1}}}); break;
            // These dimensions are bound to nothing, so they move because their ids are in the
            // list and not by following other geometry.
            default: e = linear({x, y}, {x + 4, y}); break;
        }
        ids.push_back(doc.add(e));
    }
    doc.notify();
    // The boxes are asked for before the move, so that a box kept from the old position would be
    // caught by the comparison in check_moved.
    for (const EntityPtr& e : doc.entities) e->bbox();
    const auto before = test::doc_dump(doc);
    std::vector<nlohmann::ordered_json> want;
    // The expected result comes from moving a copy of each entity on its own. The order is that of
    // the document, which check_moved relies on when it walks both lists with one index.
    for (const EntityPtr& e : doc.entities) {
        EntityPtr k = e->clone();
        k->translate(10.37, -4.61);
        want.push_back(k->state_json());
    }
    std::size_t named = 0;
    // Each notification overwrites the number, so it has to be read right after the push and
    // before the first undo.
    Subscription seen(doc, [&](const ChangeSet& cs) { named = cs.modified.size(); });
    UndoStack stack;
    stack.push(std::make_unique<MoveEntitiesCmd>(doc, ids, 10.37, -4.61));
    EXPECT_EQ(named, ids.size());
    // A failing ASSERT inside a lambda leaves just the lambda, so the test goes on with the rounds
    // below after a mismatch.
    const auto check_moved = [&] {
        std::size_t i = 0;
        for (const EntityPtr& e : doc.entities) {
            ASSERT_EQ(e->state_json(), want[i]) << e->type() << " " << e->id;
            // The second box comes from a new snapshot of the entity and serves as the reference
            // for the one the entity itself reports.
            const Box b = e->bbox(), fresh = e->state()->bbox();
            ASSERT_TRUE(b == fresh) << e->type() << " " << e->id;
            ++i;
        }
    };
    check_moved();
    const auto moved = test::doc_dump(doc);
    // The second round undoes a redone move and not a freshly pushed one, so a redo that damages
    // the stored old values shows up here.
    for (int round = 0; round < 2; ++round) {
        stack.undo();
        EXPECT_EQ(test::doc_dump(doc), before);
        for (const EntityPtr& e : doc.entities) ASSERT_TRUE(e->bbox() == e->state()->bbox()) << e->id;
        stack.redo();
        EXPECT_EQ(test::doc_dump(doc), moved);
        check_moved();
    }
}

TEST(Commands, TransformAppliesOnceThenSetsStates) {
    Document doc;
    doc.dimscale = 2.0;
    auto l = make<Line>(Pt{1, 0}, Pt{2, 0});
    const int lid = doc.add(l);
    auto c = make<Circle>(Pt{3, 0}, 1.0);
    const int cid = doc.add(c);
    // Both ends are bound, and the dimension's own id is left out of the command. Its new place
    // must come from the line.
    auto d = linear({1, 0}, {2, 0}, {lid, "p1"}, {lid, "p2"});
    doc.add(d);  // bound, not transformed itself: it follows its line
    UndoStack stack;
    // Id 404 does not exist but is counted in the text, as with a move. The quarter turn about the
    // origin takes (x,0) to (0,x), so the line's ends land on (0,1) and (0,2) and the centre on
    // (0,3).
    auto cmd = std::make_unique<TransformCmd>(doc, std::vector<int>{lid, cid, 404}, transform::rotation({0, 0}, 90.0));
    EXPECT_EQ(cmd->text(), "Przekształć (3)");
    stack.push(std::move(cmd));
    EXPECT_EQ(l->p1, (Pt{0, 1}));
    EXPECT_EQ(l->p2, (Pt{0, 2}));
    EXPECT_EQ(c->center, (Pt{0, 3}));
    EXPECT_EQ(d->p2, (Pt{0, 2}));
    const auto after = test::doc_dump(doc);
    stack.undo();
    EXPECT_EQ(l->p1, (Pt{1, 0}));
    EXPECT_EQ(c->center, (Pt{3, 0}));
    EXPECT_EQ(d->p2, (Pt{2, 0}));
    stack.redo();
    // The whole dump is compared, so the redo has to reproduce the coordinates exactly, including
    // those of the dimension that followed.
    EXPECT_EQ(test::doc_dump(doc), after);
    EXPECT_EQ(doc.entities.get(lid), l.get());

    // A name given by the caller replaces the default one, and the count is still added to it.
    // Scaling by 2 takes the radius from 1 to 2.
    auto scaled = std::make_unique<TransformCmd>(doc, std::vector<int>{cid}, transform::scaling({0, 0}, 2.0), "Skaluj");
    EXPECT_EQ(scaled->text(), "Skaluj (1)");
    stack.push(std::move(scaled));
    EXPECT_EQ(c->radius, 2.0);
}

TEST(Commands, ChangeStateReattachesDimensions) {
    Document doc;
    doc.dimscale = 2.0;
    auto d = linear({0, 0}, {10, 0});
    const int id = doc.add(d);
    // Two separate snapshots are taken, so editing the second leaves the first as the state to
    // return to.
    EntityPtr before = d->state();
    EntityPtr after = d->state();
    auto& ad = static_cast<Dimension&>(*after);
    ad.text = "X <>";
    ad.k = 7.0;  // a snapshot from elsewhere: the drawing's scale wins
    UndoStack stack;
    auto cmd = std::make_unique<ChangeStateCmd>(doc, id, before, after, "Tekst");
    EXPECT_EQ(cmd->text(), "Tekst");
    stack.push(std::move(cmd));
    EXPECT_EQ(d->text, "X <>");
    // The command writes the state and then attaches the dimension again, which replaces the
    // snapshot's 7 with the document's scale of 2 and its style with the document's own.
    EXPECT_EQ(d->k, 2.0);
    EXPECT_EQ(d->style, doc.dim_style);
    stack.undo();
    EXPECT_EQ(d->text, "<>");
    // An absent id is skipped.
    stack.push(std::make_unique<ChangeStateCmd>(doc, 99, before, after));
    EXPECT_EQ(d->text, "<>");
}

TEST(Commands, MultiStateAppliesMapsInOrder) {
    Document doc;
    auto a = make<Line>(Pt{0, 0}, Pt{1, 0});
    auto b = make<Circle>(Pt{0, 0}, 1.0);
    doc.add(a);
    doc.add(b);
    // Snapshots are edited in place of the entities. The document changes when the command applies
    // them, not here.
    auto a2 = a->state();
    static_cast<Line&>(*a2).p2 = {5, 5};
    auto b2 = b->state();
    static_cast<Circle&>(*b2).radius = 4.0;
    UndoStack stack;
    // Id 77 stands in the second map alone and has no entity in the document; applying passes over
    // it without disturbing the other two.
    stack.push(std::make_unique<MultiStateCmd>(doc, StateMap{{1, a->state()}, {2, b->state()}},
                                               StateMap{{1, a2}, {2, b2}, {77, a2}}, "Wymiar sterujący"));
    EXPECT_EQ(stack.undo_text(), "Wymiar sterujący");
    EXPECT_EQ(a->p2, (Pt{5, 5}));
    EXPECT_EQ(b->radius, 4.0);
    stack.undo();
    EXPECT_EQ(a->p2, (Pt{1, 0}));
    EXPECT_EQ(b->radius, 1.0);
}

TEST(Commands, UnderlaysAreRebuiltFromStates) {
    Document doc;
    doc.underlays.push_back(Underlay{"a.png"});
    // The states are plain JSON values taken before the change, so they do not move with the
    // underlay when x is set below.
    const auto before = underlay_states(doc);
    doc.underlays.front().x = 40.0;  // the caller changes an underlay, then pushes
    const auto after = underlay_states(doc);
    UndoStack stack;
    // The document already shows the new state at this point. The push writes it once more, which
    // must leave one underlay with x = 40 and not add a second.
    stack.push(std::make_unique<UnderlaysCmd>(doc, before, after, "Przesuń podkład"));
    EXPECT_EQ(stack.undo_text(), "Przesuń podkład");
    ASSERT_EQ(doc.underlays.size(), 1u);
    EXPECT_EQ(doc.underlays.front().x, 40.0);
    stack.undo();
    // The element is fetched from the list again after each step; a reference kept from before
    // could dangle, as the underlays are rebuilt.
    EXPECT_EQ(doc.underlays.front().x, 0.0);
    EXPECT_EQ(doc.underlays.front().path, "a.png");
    auto plain = std::make_unique<UnderlaysCmd>(doc, std::vector<nlohmann::ordered_json>{},
                                                std::vector<nlohmann::ordered_json>{});
    EXPECT_EQ(plain->text(), "Podkład");
}

TEST(Commands, LayerColourAndLinetype) {
    Document doc;
    doc.ensure_layer("A", 3);
    UndoStack stack;
    auto c = std::make_unique<LayerColorCmd>(doc, "A", 0x112233);
    EXPECT_EQ(c->text(), "Kolor warstwy A");
    stack.push(std::move(c));
    EXPECT_EQ(doc.layers.find("A")->color, 0x112233);
    auto t = std::make_unique<LayerLinetypeCmd>(doc, "A", "DASHED");
    EXPECT_EQ(t->text(), "Typ linii warstwy A");
    stack.push(std::move(t));
    EXPECT_EQ(doc.layers.find("A")->linetype, "DASHED");
    stack.undo();
    stack.undo();
    EXPECT_EQ(doc.layers.find("A")->color, 3);
    // No linetype was named when the layer was made, so undo returns to the default of a new
    // layer.
    EXPECT_EQ(doc.layers.find("A")->linetype, "Continuous");
    // A layer that has gone is skipped; so is one that never was.
    stack.redo();
    // The redo has just set the colour again, so the undo below has a step to take back but no
    // layer to write to. It must not create the layer again.
    doc.layers.erase("A");
    stack.undo();
    stack.push(std::make_unique<LayerColorCmd>(doc, "B", 1));
    EXPECT_FALSE(doc.layers.contains("A"));
    EXPECT_FALSE(doc.layers.contains("B"));
}

TEST(Commands, DimStyleWithAutomaticScale) {
    Document doc;
    // Gets id 1, which is used further down to shrink the drawing. Its size sets the extent from
    // which the automatic scale is picked.
    doc.add(make<Line>(Pt{0, 0}, Pt{2000, 1000}));
    auto d = linear({0, 0}, {2000, 0});
    doc.add(d);
    doc.dimscale_auto = false;
    // Starts from a known scale of 1 with the automatic choice off, so the undo has to bring back
    // both the number and the flag.
    doc.set_dimscale(1.0, false);
    const dimstyle::Json old_style = doc.dim_style->to_dict();
    // Dimensions refer to the style by pointer. The command has to change this object and not swap
    // in another, or they would go on showing the old style.
    const auto style_ptr = doc.dim_style;
    dimstyle::Json st = old_style;
    st["text_h"] = 5.0;
    UndoStack stack;
    auto cmd = std::make_unique<DimStyleCmd>(doc, st, 3.0, true);
    EXPECT_EQ(cmd->text(), "Styl wymiarowania");
    stack.push(std::move(cmd));
    EXPECT_EQ(doc.dim_style, style_ptr);  // changed in place
    EXPECT_EQ(doc.dim_style->text_h, 5.0);
    EXPECT_TRUE(doc.dimscale_auto);
    const double picked = doc.dimscale;
    EXPECT_NE(picked, 1.0);  // picked from the extent, the given 3 ignored
    EXPECT_NE(picked, 3.0);
    // The picked scale has to reach the dimensions as well as the document; the undo below takes k
    // back to 1 in the same way.
    EXPECT_EQ(d->k, picked);
    stack.undo();
    EXPECT_EQ(doc.dimscale, 1.0);
    EXPECT_FALSE(doc.dimscale_auto);
    EXPECT_EQ(doc.dim_style->to_dict(), old_style);
    EXPECT_EQ(d->k, 1.0);
    // The extent changed meanwhile: the redo picks again.
    static_cast<Line&>(*doc.entities.get(1)).p2 = {200, 100};
    // The fields were written directly, past the commands, so the entity is told to drop what it
    // had worked out from them. A box left from the 2000 by 1000 extent would lead to the old
    // scale.
    doc.entities.get(1)->invalidate();
    d->p2 = {200, 0};
    d->invalidate();
    stack.redo();
    EXPECT_NE(doc.dimscale, picked);

    // With the flag off the given scale is set.
    stack.push(std::make_unique<DimStyleCmd>(doc, st, 4.0, false));
    EXPECT_EQ(doc.dimscale, 4.0);
    EXPECT_EQ(d->k, 4.0);
}

// --- EditCmd --------------------------------------------------------------------

TEST(EditCommand, ExtendedLineKeepsItsLink) {
    // Extending replaces the state under the same id, so the link to p2 remains and the dimension
    // grows with the line from 10 to 25.
    Document doc;
    auto l = make<Line>(Pt{0, 0}, Pt{10, 0});
    const int lid = doc.add(l);
    auto d = linear({0, 0}, {10, 0}, {lid, "p1"}, {lid, "p2"});
    doc.add(d);
    Edit e;
    auto st = l->state();
    static_cast<Line&>(*st).p2 = {25, 0};
    // An Edit holds a new state per changed id, next to its lists of removals and additions;
    // nothing happens to the document until the EditCmd is applied.
    e.set_change(lid, st);
    UndoStack stack;
    auto cmd = std::make_unique<EditCmd>(doc, e, "Wydłuż");
    EXPECT_EQ(cmd->text(), "Wydłuż");
    stack.push(std::move(cmd));
    EXPECT_EQ(d->assoc.find("p2")->id, lid);
    EXPECT_EQ(d->assoc.find("p2")->ref, "p2");
    EXPECT_EQ(d->p2, (Pt{25, 0}));
    EXPECT_DOUBLE_EQ(d->measurement(), 25.0);
    stack.undo();
    EXPECT_EQ(l->p2, (Pt{10, 0}));
    EXPECT_EQ(d->p2, (Pt{10, 0}));
}

TEST(EditCommand, CircleReplacedByArcMovesTheDiameterLink) {
    Document doc;
    auto c = make<Circle>(Pt{5, 5}, 3.0);
    const int cid = doc.add(c);
    auto d = make<Dimension>(DimKind::Diameter);
    d->p1 = {5, 5};
    d->radius = 3;
    d->loc = {10, 5};
    d->assoc.set("circle", Binding{cid, "circle"});
    const int did = doc.add(d);
    Edit e;
    // The circle goes and an arc with the same centre and radius comes in within one edit. That
    // match lets the diameter link pass to the arc instead of being dropped.
    e.removes = {cid};
    auto arc = make<Arc>(Pt{5, 5}, 3.0, 0.0, 270.0);
    e.adds = {arc};
    UndoStack stack;
    stack.push(std::make_unique<EditCmd>(doc, e, "Przerwij"));
    // Stops here if the link is gone, as the next lines go through the returned pointer.
    ASSERT_TRUE(d->assoc.find("circle"));
    EXPECT_EQ(d->assoc.find("circle")->id, arc->id);
    EXPECT_EQ(d->assoc.find("circle")->ref, "circle");
    stack.undo();
    EXPECT_EQ(doc.entities.get(cid), c.get());
    EXPECT_EQ(d->assoc.find("circle")->id, cid);
    EXPECT_FALSE(doc.entities.contains(arc->id));
    EXPECT_EQ(doc.entities.ids(), (std::vector<int>{cid, did}));  // put back in its place of the order
    // The redo must bring back the same arc object under the id it had, since the dimension's link
    // is stored by that id.
    stack.redo();
    EXPECT_EQ(d->assoc.find("circle")->id, arc->id);
    EXPECT_EQ(doc.entities.get(arc->id), arc.get());
    EXPECT_EQ(doc.entities.get(did), d.get());
}

TEST(EditCommand, MovedPolylineVertexIsSearchedOrKept) {
    // The dimension is bound to v1, at (10,0). After the edit that place is looked up first on the
    // changed polyline, then on added entities, and the link is deleted if neither has it. With
    // keep_refs no search is made and the link stays on its index, even when the vertex has moved.
    struct Case {
        const char* name;
        bool keep_refs;
        bool renumbered;  // the old place is still a vertex of the polyline
        bool added_has_point;
        const char* want_id;  // "same", "added", "none"
        const char* want_ref;
    };
    const Case cases[] = {
        {"found on the same polyline first", false, true, true, "same", "v0"},
        {"found on an added entity", false, false, true, "added", "p1"},
        {"not found: link deleted", false, false, false, "none", ""},
        {"keep_refs: stays on its vertex", true, false, true, "same", "v1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        auto pl = make<Polyline>(std::vector<Vertex>{{0, 0}, {10, 0}, {10, 10}}, false);
        const int pid = doc.add(pl);
        doc.add(make<Line>(Pt{10, 0}, Pt{60, 60}));  // unchanged geometry is no candidate
        auto d = linear({0, 0}, {10, 0});
        d->assoc.set("p2", Binding{pid, "v1"});
        doc.add(d);
        Edit e;
        e.keep_refs = c.keep_refs;
        auto st = pl->state();
        // Renumbered, the old place (10,0) becomes v0. Otherwise v1 moves to (15,0) and no vertex
        // is left at (10,0).
        static_cast<Polyline&>(*st).vertices =
            c.renumbered ? std::vector<Vertex>{{10, 0}, {20, 0}, {20, 10}} : std::vector<Vertex>{{0, 0}, {15, 0}, {15, 10}};
        e.set_change(pid, st);
        // The line starts at the old place or 30 away from it. In the first case of the table both
        // candidates fit, and the polyline wins.
        auto added = make<Line>(Pt{c.added_has_point ? 10.0 : 40.0, 0}, Pt{40, 40});
        e.adds = {added};
        UndoStack stack;
        stack.push(std::make_unique<EditCmd>(doc, e, "Rozciągnij"));
        const Binding* b = d->assoc.find("p2");
        const std::string want = c.want_id;
        if (want == "none") {
            EXPECT_FALSE(b);
            EXPECT_EQ(d->p2, (Pt{10, 0}));  // stays where it was
        } else {
            ASSERT_TRUE(b);
            // The added line's id can be compared because the push has given it one.
            EXPECT_EQ(b->id, want == "same" ? pid : added->id);
            EXPECT_EQ(b->ref, c.want_ref);
        }
        // Whatever the case did to the link, moved it, deleted it or left it, the undo has to
        // return it to v1 of the polyline with the point at (10,0).
        stack.undo();
        ASSERT_TRUE(d->assoc.find("p2"));
        EXPECT_EQ(d->assoc.find("p2")->id, pid);
        EXPECT_EQ(d->assoc.find("p2")->ref, "v1");
        EXPECT_EQ(d->p2, (Pt{10, 0}));
    }
}

TEST(EditCommand, RemovedGeometryWithoutReplacementDropsTheLink) {
    Document doc;
    auto l = make<Line>(Pt{0, 0}, Pt{10, 0});
    const int lid = doc.add(l);
    auto d = linear({0, 0}, {10, 0}, {lid, "p1"}, {lid, "p2"});
    doc.add(d);
    // Taken before the edit to show that the undo restores the whole drawing, the dropped link
    // included.
    const auto dump = test::doc_dump(doc, true);
    Edit e;
    e.removes = {lid};
    // The old ends are looked up one by one: (0,0) is an end of the new line, so p1 moves to it,
    // while (10,0) is not, so p2 loses its link.
    e.adds = {make<Line>(Pt{0, 0}, Pt{5, 0})};  // only the first end stays
    UndoStack stack;
    stack.push(std::make_unique<EditCmd>(doc, e, "Utnij"));
    ASSERT_TRUE(d->assoc.find("p1"));
    EXPECT_EQ(d->assoc.find("p1")->id, e.adds.front()->id);
    EXPECT_FALSE(d->assoc.find("p2"));
    stack.undo();
    EXPECT_EQ(test::doc_dump(doc, true), dump);
}

TEST(EditCommand, RemapOfCopiesMadeByTheEdit) {
    Document doc;
    auto l = make<Line>(Pt{0, 0}, Pt{10, 0});
    const int lid = doc.add(l);
    auto d = linear({0, 0}, {10, 0}, {lid, "p1"}, {lid, "p2"});
    const int did = doc.add(d);
    // An array: copies of the line and its dimension, one map per copy.
    Edit e;
    auto lc = l->clone();
    lc->translate(0, 30);
    // The cloned dimension still carries links to the original line. The map given to the command
    // sends them to the line's copy.
    auto dc = d->clone();
    dc->translate(0, 30);
    e.adds = {lc, dc};
    UndoStack stack;
    stack.push(std::make_unique<EditCmd>(doc, e, "Szyk", EditCmd::Remaps{Remap{{lid, lc}, {did, dc}}}));
    auto& copy = static_cast<Dimension&>(*dc);
    EXPECT_EQ(copy.assoc.find("p1")->id, lc->id);
    EXPECT_EQ(copy.assoc.find("p2")->id, lc->id);
    // The original dimension is not part of the additions, so its links must be left alone even
    // though its id appears in the map.
    EXPECT_EQ(d->assoc.find("p1")->id, lid);
}

TEST(EditCommand, RedoPutsBackWhatTheFirstRunMade) {
    Document doc;
    auto c = make<Circle>(Pt{0, 0}, 5.0);
    const int cid = doc.add(c);
    auto l = make<Line>(Pt{0, 0}, Pt{10, 0});
    const int lid = doc.add(l);
    auto d = make<Dimension>(DimKind::Radius);
    d->radius = 5;
    d->assoc.set("circle", Binding{cid, "circle"});
    doc.add(d);
    auto d2 = linear({0, 0}, {10, 0});
    d2->assoc.set("p2", Binding{lid, "p2"});
    doc.add(d2);
    // Brings the bound dimensions up to date first, so the dump taken before the edit is one that
    // an undo can reach exactly.
    doc.notify();
    Edit e;
    e.removes = {cid};
    auto arc = make<Arc>(Pt{0, 0}, 5.0, 10.0, 300.0);
    e.adds = {arc};
    auto st = l->state();
    static_cast<Line&>(*st).p2 = {20, 0};
    // One edit now removes, adds and changes, and each part touches a bound dimension: the radius
    // passes from circle to arc, and the other stretches with the line.
    e.set_change(lid, st);
    UndoStack stack;
    const auto before = test::doc_dump(doc, true);
    stack.push(std::make_unique<EditCmd>(doc, e));
    const auto after = test::doc_dump(doc, true);
    // Repeated rounds show that neither direction wears away the stored states. Comparing with
    // both dumps also pins the ids, which a redo must reuse.
    for (int i = 0; i < 3; ++i) {
        stack.undo();
        EXPECT_EQ(test::doc_dump(doc, true), before);
        stack.redo();
        EXPECT_EQ(test::doc_dump(doc, true), after);
        EXPECT_EQ(doc.entities.get(arc->id), arc.get());
    }
}

// --- change sets ----------------------------------------------------------------

namespace {

// A change set as text, ids sorted: "+6 +7 -1 ~4 layers".
std::string set_text(const ChangeSet& cs) {
    std::string out;
    // The lists are taken by value and sorted as copies, so a test does not depend on the order in
    // which a command reports ids.
    auto ids = [&](std::vector<int> v, const char* sign) {
        std::sort(v.begin(), v.end());
        for (int id : v) out += (out.empty() ? "" : " ") + std::string(sign) + std::to_string(id);
    };
    ids(cs.added, "+");
    ids(cs.removed, "-");
    ids(cs.modified, "~");
    // Flags follow the ids in this fixed order. A set with nothing in it gives an empty text,
    // which the table uses for commands that change nothing.
    for (auto [on, name] :
         {std::pair{cs.layers, "layers"}, {cs.style, "style"}, {cs.underlays, "underlays"}, {cs.all, "all"}})
        if (on) out += (out.empty() ? "" : " ") + std::string(name);
    return out;
}

// 1, 2: lines meeting at (10, 0); 3: a circle; 4: a dimension bound to both
// ends of line 1; 5: a line far away. Layers "0" and "WYMIARY" only.
void change_set_drawing(Document& doc) {
    doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    doc.add(make<Line>(Pt{10, 0}, Pt{10, 10}));
    doc.add(make<Circle>(Pt{20, 0}, 5.0));
    doc.add(linear({0, 0}, {10, 0}, {1, "p1"}, {1, "p2"}));
    doc.add(make<Line>(Pt{50, 50}, Pt{60, 60}));
    // Sends the pending changes now, so they do not turn up in the first set recorded by a test.
    // The next entity added will get id 6.
    doc.notify();
}

EntityPtr changed_line(const Document& doc, int id, Pt p2) {
    // The caller must pass the id of an existing line: neither the lookup nor the cast is checked.
    EntityPtr st = doc.entities.get(id)->state();
    static_cast<Line&>(*st).p2 = p2;
    return st;
}

}  // namespace

TEST(Commands, ApplyAndRevertDeliverExactChangeSets) {
    using Make = std::function<std::unique_ptr<Command>(Document&)>;
    struct Case {
        const char* name;
        Make make;
        const char* apply;
        const char* revert;
        const char* reapply = nullptr;  // the redo's set when not the first apply's
    };
    // The expected texts rest on the ids of change_set_drawing: 1 to 5 are there from the start,
    // and what a case adds begins at 6. A dimension that is changed only because it follows its
    // line shows up as ~4.
    const Case cases[] = {
        {"add",
         [](Document& d) {
             return std::make_unique<AddEntitiesCmd>(d, std::vector<EntityPtr>{make<Line>(), make<PointEnt>()});
         },
         "+6 +7", "-6 -7"},
        {"add on a new layer",
         [](Document& d) {
             auto l = make<Line>();
             l->layer = "NOWA";
             return std::make_unique<AddEntitiesCmd>(d, std::vector<EntityPtr>{l});
         },
         "+6 layers", "-6 layers"},  // the layer the step made goes with its undo
        {"delete, an absent id passed over",
         [](Document& d) {
             return std::make_unique<DeleteEntitiesCmd>(d, std::vector<int>{5, 99});
         },
         "-5", "+5"},
        {"delete bound geometry",
         [](Document& d) { return std::make_unique<DeleteEntitiesCmd>(d, std::vector<int>{1}); }, "-1", "+1"},
        {"move, the bound dimension follows",
         [](Document& d) {
             return std::make_unique<MoveEntitiesCmd>(d, std::vector<int>{1, 5, 1}, 2.0, 3.0);
         },
         "~1 ~4 ~5", "~1 ~4 ~5"},
        {"move of free geometry",
         [](Document& d) { return std::make_unique<MoveEntitiesCmd>(d, std::vector<int>{5}, 2.0, 3.0); }, "~5", "~5"},
        {"state of one entity",
         [](Document& d) {
             EntityPtr after = d.entities.get(3)->state();
             static_cast<Circle&>(*after).radius = 9.0;
             return std::make_unique<ChangeStateCmd>(d, 3, d.entities.get(3)->state(), after);
         },
         "~3", "~3"},
        {"state of an absent id",
         [](Document& d) {
             return std::make_unique<ChangeStateCmd>(d, 99, d.entities.get(3)->state(), d.entities.get(3)->state());
         },
         "", ""},
        {"states of two",
         [](Document& d) {
             return std::make_unique<MultiStateCmd>(
                 d, StateMap{{2, d.entities.get(2)->state()}, {5, d.entities.get(5)->state()}},
                 StateMap{{2, changed_line(d, 2, {10, 20})}, {5, changed_line(d, 5, {0, 0})}});
         },
         "~2 ~5", "~2 ~5"},
        {"transform of bound geometry",
         [](Document& d) {
             return std::make_unique<TransformCmd>(d, std::vector<int>{1, 3}, transform::rotation({0, 0}, 90.0));
         },
         "~1 ~3 ~4", "~1 ~3 ~4"},
        {"edit: a changed line drags its dimension",
         [](Document& d) {
             Edit e;
             e.set_change(1, changed_line(d, 1, {25, 0}));
             return std::make_unique<EditCmd>(d, e);
         },
         "~1 ~4", "~1 ~4"},
        {"edit: a cut line, its dimension relinked",
         [](Document& d) {
             Edit e;
             e.removes = {1};
             e.adds = {make<Line>(Pt{0, 0}, Pt{5, 0})};
             return std::make_unique<EditCmd>(d, e, "Utnij");
         },
         "+6 -1 ~4", "+1 -6 ~4"},
        {"edit of free geometry",
         [](Document& d) {
             Edit e;
             e.set_change(2, changed_line(d, 2, {10, 30}));
             e.adds = {make<Circle>(Pt{0, 0}, 1.0)};
             return std::make_unique<EditCmd>(d, e);
         },
         "+6 ~2", "-6 ~2"},
        {"layer colour", [](Document& d) { return std::make_unique<LayerColorCmd>(d, "0", 3); }, "layers", "layers"},
        {"colour of an absent layer", [](Document& d) { return std::make_unique<LayerColorCmd>(d, "NIE", 3); }, "", ""},
        {"layer linetype", [](Document& d) { return std::make_unique<LayerLinetypeCmd>(d, "0", "DASHED"); }, "layers",
         "layers"},
        {"underlays",
         [](Document& d) {
             Underlay u{"a.png"};
             return std::make_unique<UnderlaysCmd>(d, underlay_states(d),
                                                   std::vector<nlohmann::ordered_json>{u.state()});
         },
         "underlays", "underlays"},
        {"dimension style",
         [](Document& d) {
             // The scale given here is also new, yet the set names the style alone and does not
             // list dimension 4 as modified.
             dimstyle::Json st = d.dim_style->to_dict();
             st["text_h"] = 5.0;
             return std::make_unique<DimStyleCmd>(d, st, 2.0, false);
         },
         "style", "style"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        // Drawn before the subscription starts, so the recorded sets come from the command and
        // nothing else.
        change_set_drawing(doc);
        std::vector<ChangeSet> sets;
        Subscription sub(doc, [&](const ChangeSet& cs) { sets.push_back(cs); });
        // Built after the drawing is ready because several of the makers read the states of
        // entities in it.
        std::unique_ptr<Command> cmd = c.make(doc);
        cmd->apply();
        cmd->revert();
        cmd->apply();
        // Stops on a wrong count, since the three sets are read by index below.
        ASSERT_EQ(sets.size(), 3u);  // one notify each
        EXPECT_EQ(set_text(sets[0]), c.apply);
        EXPECT_EQ(set_text(sets[1]), c.revert);
        EXPECT_EQ(set_text(sets[2]), c.reapply ? c.reapply : c.apply);
    }
}

// --- several commands as one step -----------------------------------------------

namespace {

// Writes its calls into a shared log ("+a" for the first apply of a, "-a"
// for a revert); held_bytes is its number.
class Logged : public Command {
public:
    // The log belongs to the test and must outlive the command. With starved set, apply writes its
    // entry and then throws, which stands for a command that fails part way.
    Logged(std::string name, std::string* log, std::size_t bytes = 0, bool starved = false)
        : Command(name), log_(log), bytes_(bytes), starved_(starved) {}
    void apply() override {
        *log_ += "+" + text();
        if (starved_) throw std::bad_alloc();
    }
    void revert() override { *log_ += "-" + text(); }
    std::size_t held_bytes() const override { return bytes_; }

private:
    std::string* log_;
    std::size_t bytes_;
    bool starved_;
};

}  // namespace

TEST(MacroCommand, AppliesEachAsAddedRevertsInReverseAndRedoesInOrder) {
    std::string log;
    UndoStack stack;
    // Several commands become one entry on the stack under this name; their own names do not show.
    auto m = std::make_unique<MacroCmd>("Kolor → Czerwony");
    m->add(std::make_unique<Logged>("a", &log, 10));
    m->add(nullptr);  // nothing joins
    m->add(std::make_unique<Logged>("b", &log, 20));
    EXPECT_EQ(log, "+a+b") << "each applied as it is added";
    EXPECT_EQ(m->size(), 2u);
    // At least the sum of its parts, 10 and 20. The macro may count something for itself, so no
    // exact number is asked for.
    EXPECT_GE(m->held_bytes(), 30u);
    stack.push(std::move(m));
    EXPECT_EQ(log, "+a+b") << "its push applies nothing more";
    EXPECT_EQ(stack.undo_text(), "Kolor → Czerwony");
    stack.undo();
    // The last one goes first, because a later command may build on what an earlier one left.
    EXPECT_EQ(log, "+a+b-b-a");
    stack.redo();
    EXPECT_EQ(log, "+a+b-b-a+a+b");
}

TEST(MacroCommand, ACommandWithoutMemoryTakesBackEveryOneBeforeIt) {
    std::string log;
    MacroCmd m("Utnij płotem");
    m.add(std::make_unique<Logged>("a", &log));
    m.add(std::make_unique<Logged>("b", &log));
    // The failing command has already written +c, so it too is reverted, and the revert of a
    // command must cope with an apply that stopped half way. The exception still reaches the
    // caller.
    EXPECT_THROW(m.add(std::make_unique<Logged>("c", &log, 0, true)), std::bad_alloc);
    EXPECT_EQ(log, "+a+b+c-c-b-a") << "the one that failed part way first, then the others in reverse";
    EXPECT_TRUE(m.empty());

    // On a drawing: the objects the earlier commands changed are as before.
    Document doc;
    change_set_drawing(doc);
    const std::string before = test::doc_dump(doc).dump();
    MacroCmd on("Kolor");
    // Each state is read after the previous command has been applied, as add runs a command at
    // once. Two real changes are therefore in the document when the third command fails.
    for (int id : {1, 3}) {
        EntityPtr after = doc.entities.get(id)->state();
        after->color = 1;
        on.add(std::make_unique<ChangeStateCmd>(doc, id, doc.entities.get(id)->state(), after));
    }
    EXPECT_THROW(on.add(std::make_unique<Logged>("c", &log, 0, true)), std::bad_alloc);
    EXPECT_EQ(test::doc_dump(doc).dump(), before);
}
