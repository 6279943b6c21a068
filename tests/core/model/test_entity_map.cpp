#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/model/document.h"
#include "core/model/entity_map.h"

namespace vm {
namespace {

// A const document hands out no mutable entity: lookups, iteration and the
// visible entities give read-only access only.
using CDoc = const Document&;
static_assert(std::is_same_v<decltype(std::declval<CDoc>().entities.get(1)), const Entity*>);
static_assert(std::is_same_v<decltype(std::declval<CDoc>().entities.get_ptr(1)), ConstEntityPtr>);
static_assert(std::is_same_v<decltype(std::declval<CDoc>().visible_entities()), std::vector<ConstEntityPtr>>);
static_assert(std::is_same_v<decltype(std::declval<Document&>().entities.get(1)), Entity*>);
static_assert(std::is_same_v<decltype(std::declval<Document&>().entities.get_ptr(1)), EntityPtr>);
static_assert(std::is_same_v<decltype(std::declval<Document&>().visible_entities()), std::vector<EntityPtr>>);

// What a range-for over a const map binds: a view whose every access is const.
using ConstElem = decltype(*std::declval<const EntityMap&>().begin());
static_assert(std::is_same_v<ConstElem, EntityMap::ConstRef>);
static_assert(std::is_same_v<decltype(*std::declval<ConstElem>()), const Entity&>);
static_assert(std::is_same_v<decltype(std::declval<ConstElem>().operator->()), const Entity*>);
static_assert(std::is_same_v<decltype(std::declval<ConstElem>().get()), const Entity*>);
static_assert(std::is_convertible_v<ConstElem, ConstEntityPtr>);
static_assert(!std::is_constructible_v<EntityPtr, ConstElem>);
static_assert(!std::is_constructible_v<Entity*, ConstElem>);
static_assert(!std::is_constructible_v<Entity&, ConstElem>);
static_assert(!std::is_constructible_v<const EntityPtr&, ConstElem>);
// A map that may be changed still gives the shared pointers.
static_assert(std::is_same_v<decltype(*std::declval<EntityMap&>().begin()), const EntityPtr&>);
static_assert(std::ranges::forward_range<const EntityMap>);
static_assert(std::ranges::forward_range<EntityMap>);

// Both walks see the same entities in the same order, skip removed slots
// (also after compaction) and take no reference count per entity.
TEST(EntityMap, ConstAndMutableWalksAgreeAndCountNoReferences) {
    EntityMap m;
    std::vector<EntityPtr> mine;
    for (int id = 1; id <= 200; ++id) {
        auto e = std::make_shared<Line>(Pt{double(id), 0}, Pt{double(id), 1});
        e->id = id;
        m.put(e);
        mine.push_back(e);
    }
    for (int id = 1; id <= 200; id += 2) m.take(id);  // past half: compacts
    for (int id = 2; id <= 20; id += 4) m.take(id);

    std::vector<int> want;
    for (int id = 4; id <= 200; id += 2)
        if (id > 20 || id % 4 == 0) want.push_back(id);
    ASSERT_EQ(m.size(), want.size());

    std::vector<int> seen_mutable;
    for (const EntityPtr& e : m) seen_mutable.push_back(e->id);
    std::vector<int> seen_const;
    const EntityMap& cm = m;
    for (const auto e : cm) {
        EXPECT_EQ(e.get()->id, e->id);
        EXPECT_EQ(&*e, e.get());
        EXPECT_EQ(mine[std::size_t(e->id - 1)].use_count(), 2) << "the walk itself holds no reference";
        seen_const.push_back(e->id);
    }
    EXPECT_EQ(seen_mutable, want);
    EXPECT_EQ(seen_const, want);
    EXPECT_EQ(m.ids(), want);
    EXPECT_EQ(std::ranges::distance(cm), std::ptrdiff_t(want.size()));

    // Kept views share the entity; lookups agree between the overloads.
    const ConstEntityPtr kept = *cm.begin();
    EXPECT_EQ(kept.get(), m.get(want.front()));
    EXPECT_EQ(kept.use_count(), 3);
    EXPECT_EQ(cm.get(want.back()), m.get(want.back()));
    EXPECT_EQ(cm.get_ptr(want.back()), m.get_ptr(want.back()));
    EXPECT_EQ(cm.get(1), nullptr);
    EXPECT_EQ(cm.get_ptr(1), nullptr);
    EXPECT_EQ(m.get_ptr(1), nullptr);
}

// The order is the order of ids: an entity put back takes its own place,
// into the slot it left, past a compaction, and many at once in one merge;
// an entity put over its id stays in place.
TEST(EntityMap, PutBackTakesItsPlaceInTheOrder) {
    auto line = [](int id) {
        auto e = std::make_shared<Line>(Pt{double(id), 0}, Pt{double(id), 1});
        e->id = id;
        return EntityPtr(e);
    };
    auto ids_to = [](int n) {
        std::vector<int> v;
        for (int id = 1; id <= n; ++id) v.push_back(id);
        return v;
    };
    EntityMap m;
    std::vector<EntityPtr> all;
    for (int id = 1; id <= 300; ++id) all.push_back(line(id));
    for (const EntityPtr& e : all) m.put(e);

    // Into the slots they left.
    EntityPtr a = m.take(7), b = m.take(150), c = m.take(300);
    m.put(c);
    m.put(a);
    m.put(b);
    EXPECT_EQ(m.ids(), ids_to(300));
    EXPECT_EQ(m.get(150), b.get());

    // Past a compaction: one by one, and many at once.
    std::vector<EntityPtr> out;
    for (int id = 2; id <= 300; id += 3) out.push_back(m.take(id));
    for (int id = 1; id <= 300; id += 3) out.push_back(m.take(id));  // past half: compacts
    m.put(out[5]);
    m.put(out[0]);
    std::vector<EntityPtr> rest(out.begin() + 1, out.end());
    rest.erase(rest.begin() + 4);
    std::reverse(rest.begin(), rest.end());
    m.put_all(rest);
    EXPECT_EQ(m.ids(), ids_to(300));
    for (int id : {1, 2, 150, 299, 300}) EXPECT_EQ(m.get(id), all[std::size_t(id - 1)].get());

    // Over its id: in place; a new id above all goes last.
    EntityPtr other = line(5);
    m.put(other);
    EXPECT_EQ(m.get(5), other.get());
    m.put(line(1000));
    std::vector<int> want = ids_to(300);
    want.push_back(1000);
    EXPECT_EQ(m.ids(), want);
    EXPECT_EQ(m.size(), 301u);
}

// A const document's visible walks skip hidden layers like the mutable ones.
TEST(EntityMap, ConstDocumentWalksTheVisibleEntities) {
    Document doc;
    doc.ensure_layer("UKRYTA").visible = false;
    auto a = std::make_shared<Line>(Pt{0, 0}, Pt{1, 0});
    auto b = std::make_shared<Line>(Pt{0, 0}, Pt{2, 0});
    b->layer = "UKRYTA";
    auto c = std::make_shared<Circle>(Pt{0, 0}, 3.0);
    for (const EntityPtr& e : {EntityPtr(a), EntityPtr(b), EntityPtr(c)}) doc.add(e);

    const Document& cdoc = doc;
    std::vector<const Entity*> walked;
    cdoc.for_each_visible([&](EntityMap::ConstRef e) { walked.push_back(e.get()); });
    std::vector<const Entity*> listed;
    for (const ConstEntityPtr& e : cdoc.visible_entities()) listed.push_back(e.get());
    std::vector<const Entity*> edited;
    for (const EntityPtr& e : doc.visible_entities()) edited.push_back(e.get());

    const std::vector<const Entity*> want{a.get(), c.get()};
    EXPECT_EQ(walked, want);
    EXPECT_EQ(listed, want);
    EXPECT_EQ(edited, want);
}

}  // namespace
}  // namespace vm
