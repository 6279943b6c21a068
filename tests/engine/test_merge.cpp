// Merge contours: the slot of two circles and two tangents, overlapping
// rectangles and circles, shapes that stay, tails that stay, ends that miss
// each other by less than the node radius, duplicates, skipped kinds, the
// summary texts and broken coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/model/document.h"
#include "core/modify/entity_segs.h"
#include "engine/merge/merge.h"

using namespace vm;
using namespace vm::merge;

namespace {

EntityPtr rect(double x0, double y0, double x1, double y1) {
    return make<Polyline>(std::vector<Vertex>{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true);
}

// Ids as a document gives them, in this order.
struct Sel {
    Document doc;
    std::vector<const Entity*> ents;
    explicit Sel(std::vector<EntityPtr> list) {
        for (EntityPtr& e : list) ents.push_back(doc.entities.get(doc.add(std::move(e))));
    }
    MergeResult run() const { return merge_contours(ents); }
};

int arcs_of(const Polyline& p) {
    int n = 0;
    for (const Vertex& v : p.vertices) n += std::abs(v.bulge) > 1e-12;
    return n;
}

}  // namespace

TEST(Merge, SlotOfTwoCirclesAndTwoTangentsBecomesOneOutline) {
    auto text = make<Text>();
    Sel s({make<Circle>(Pt{0, 0}, 10.0), make<Circle>(Pt{50, 0}, 10.0), make<Line>(Pt{0, 10}, Pt{50, 10}),
           make<Line>(Pt{0, -10}, Pt{50, -10}), text});
    const MergeResult r = s.run();
    ASSERT_EQ(r.adds.size(), 1u);
    const auto& p = static_cast<const Polyline&>(*r.adds[0]);
    EXPECT_TRUE(p.closed);
    ASSERT_EQ(p.vertices.size(), 4u);
    EXPECT_EQ(arcs_of(p), 2);
    for (const Vertex& v : p.vertices) {
        if (std::abs(v.bulge) > 1e-12) {
            EXPECT_NEAR(std::abs(v.bulge), 1.0, 1e-9);  // exact half circles
        }
    }
    EXPECT_EQ(r.removes, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(r.n_closed, 1);
    EXPECT_EQ(r.n_inner, 3);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.summary(),
              "SCAL KONTURY: 4 obj. → 1 kontur zamknięty · usunięte fragmenty w środku: 3 · pominięte (tekst, "
              "wymiar, elipsa, punkt): 1");
}

TEST(Merge, OverlappingShapesBecomeOneOutline) {
    const MergeResult r = Sel({rect(0, 0, 40, 20), rect(20, 10, 60, 30)}).run();
    ASSERT_EQ(r.adds.size(), 1u);
    const auto& p = static_cast<const Polyline&>(*r.adds[0]);
    EXPECT_TRUE(p.closed);
    EXPECT_EQ(p.vertices.size(), 8u);
    EXPECT_EQ(r.n_inner, 4);  // each rectangle's inside part is two pieces (cut at its corner)
    const MergeResult c = Sel({make<Circle>(Pt{0, 0}, 10.0), make<Circle>(Pt{12, 0}, 10.0)}).run();
    ASSERT_EQ(c.adds.size(), 1u);
    const auto& q = static_cast<const Polyline&>(*c.adds[0]);
    EXPECT_EQ(q.vertices.size(), 2u);
    EXPECT_EQ(arcs_of(q), 2);
}

TEST(Merge, LoneShapesAndLooseLinesStay) {
    const MergeResult r = Sel({rect(0, 0, 100, 50), make<Circle>(Pt{50, 25}, 10.0)}).run();
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.n_untouched, 2);
    EXPECT_EQ(r.summary(),
              "SCAL KONTURY: nic do scalenia — zaznaczone kształty nie przecinają się i nie tworzą nowych "
              "zamkniętych konturów.");
    const MergeResult l = Sel({make<Line>(Pt{0, 0}, Pt{10, 0}), make<Line>(Pt{5, -5}, Pt{5, 5})}).run();
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(Sel({make<Text>()}).run().summary(), "SCAL KONTURY: nic do scalenia.");
}

TEST(Merge, ALineThroughARectangleLosesItsInnerPieceAndKeepsItsTails) {
    const MergeResult r = Sel({rect(0, 0, 40, 20), make<Line>(Pt{-10, 10}, Pt{50, 10})}).run();
    EXPECT_EQ(r.n_inner, 1);
    EXPECT_EQ(r.removes, (std::vector<int>{1, 2}));
    // The chains start at the odd nodes (the crossings), so they come out
    // open; all of the outline and both tails are there, nothing else.
    double len = 0;
    for (const EntityPtr& e : r.adds)
        for (const modify::Seg& g : modify::segs_of(*e)) len += g.length();
    EXPECT_NEAR(len, 120 + 20, 1e-9);
    EXPECT_EQ(r.n_closed + r.n_open, static_cast<int>(r.adds.size()));
}

TEST(Merge, EndsThatMissByLessThanTheNodeRadiusMeet) {
    const MergeResult r = Sel({make<Line>(Pt{0, 0}, Pt{40, 0.004}), make<Line>(Pt{40.003, 0}, Pt{40, 20}),
                               make<Line>(Pt{40, 20.005}, Pt{0, 20}), make<Line>(Pt{0.002, 20}, Pt{0, 0.003})})
                              .run();
    ASSERT_EQ(r.adds.size(), 1u);
    const auto& p = static_cast<const Polyline&>(*r.adds[0]);
    EXPECT_TRUE(p.closed);
    EXPECT_EQ(p.vertices.size(), 4u);
    EXPECT_EQ(r.removes.size(), 4u);
    EXPECT_EQ(r.summary(), "SCAL KONTURY: 4 obj. → 1 kontur zamknięty");
}

TEST(Merge, ADuplicateLineOwnsNoPieceAndStays) {
    const MergeResult r = Sel({make<Line>(Pt{0, 0}, Pt{40, 0}), make<Line>(Pt{40, 0}, Pt{40, 20}),
                               make<Line>(Pt{40, 20}, Pt{0, 20}), make<Line>(Pt{0, 20}, Pt{0, 0}),
                               make<Line>(Pt{0, 0}, Pt{40, 0})})
                              .run();
    EXPECT_EQ(r.removes, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(r.n_untouched, 1);
    EXPECT_EQ(r.summary(), "SCAL KONTURY: 4 obj. → 1 kontur zamknięty · bez zmian: 1 obj.");
}

TEST(Merge, PluralsOfClosedOutlines) {
    std::vector<EntityPtr> ents;
    for (int i = 0; i < 5; ++i) {
        ents.push_back(rect(100.0 * i, 0, 100.0 * i + 40, 20));
        ents.push_back(rect(100.0 * i + 20, 10, 100.0 * i + 60, 30));
    }
    EXPECT_EQ(Sel(std::move(ents)).run().summary(),
              "SCAL KONTURY: 10 obj. → 5 konturów zamkniętych · usunięte fragmenty w środku: 20");
    EXPECT_EQ(Sel({rect(0, 0, 40, 20), rect(20, 10, 60, 30), rect(100, 0, 140, 20), rect(120, 10, 160, 30)})
                  .run()
                  .summary(),
              "SCAL KONTURY: 4 obj. → 2 kontury zamknięte · usunięte fragmenty w środku: 8");
}

TEST(Merge, BrokenAndHugeCoordinatesNeverCrash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const MergeResult r = Sel({make<Line>(Pt{nan, 0}, Pt{10, 0}), make<Line>(Pt{0, inf}, Pt{10, 0}),
                               make<Line>(Pt{1e300, 1e300}, Pt{-1e300, 5}), make<Circle>(Pt{1e25, -1e25}, 3.0)})
                              .run();
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(r.n_input, 2);
    EXPECT_TRUE(r.empty());
}
