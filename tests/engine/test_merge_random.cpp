// Random drawings of lines, arcs, circles and polylines (snapped to a coarse
// grid so that ends meet and pieces overlap) merged and pushed through the
// undo stack: the record adds up (replaced + untouched = input), no result
// holds a number that is not finite, every new curve lies on the old
// geometry, and undo gives back the drawing as it was (whole dumps).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/modify/entity_segs.h"
#include "engine/commands/edit_cmd.h"
#include "engine/merge/merge.h"
#include "engine/undo_stack.h"
#include "support/docdump.h"

using namespace vm;

namespace {

double dist_to(const std::vector<modify::Seg>& segs, Pt p) {
    double best = 1e300;
    for (const modify::Seg& s : segs) best = std::min(best, s.dist(p));
    return best;
}

}  // namespace

TEST(MergeRandom, RecordsAddUpAndUndoRestoresTheDrawing) {
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> grid(0, 8), kind(0, 3);
    const auto gp = [&] { return Pt{grid(rng) * 10.0, grid(rng) * 10.0}; };
    int merged = 0;
    for (int round = 0; round < 40; ++round) {
        Document doc;
        const int n = 2 + round % 7;
        for (int i = 0; i < n; ++i) {
            switch (kind(rng)) {
                case 0: {
                    const Pt a = gp(), b = gp();
                    doc.add(make<Line>(a, b));
                    break;
                }
                case 1:
                    doc.add(make<Circle>(gp(), 5.0 + grid(rng) * 2.5));
                    break;
                case 2:
                    doc.add(make<Arc>(gp(), 10.0 + grid(rng) * 5, grid(rng) * 45.0, grid(rng) * 45.0 + 30));
                    break;
                default: {
                    const Pt a = gp(), b = gp(), c = gp();
                    doc.add(make<Polyline>(std::vector<Vertex>{{a.x, a.y, 0}, {b.x, b.y, 0.3}, {c.x, c.y, 0}},
                                           round % 2 == 0));
                }
            }
        }
        std::vector<const Entity*> sel;
        std::vector<modify::Seg> old;
        for (const auto& e : doc.entities) {
            sel.push_back(&*e);
            for (const modify::Seg& s : modify::segs_of(*e)) old.push_back(s);
        }
        const auto before = vm::test::doc_dump(doc, true);
        merge::MergeResult r = merge::merge_contours(sel);
        ASSERT_EQ(r.n_input, n);
        EXPECT_EQ(static_cast<int>(r.removes.size()) + r.n_untouched, r.n_input) << round;
        EXPECT_EQ(r.empty(), r.removes.empty()) << round;
        for (const EntityPtr& e : r.adds)
            for (const modify::Seg& s : modify::segs_of(*e))
                for (double t : {0.0, 0.37, 1.0}) {
                    const Pt p = s.point_at(t);
                    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << round;
                    EXPECT_LT(dist_to(old, p), 0.02) << round;
                }
        if (r.empty()) continue;
        ++merged;
        UndoStack stack;
        Edit e;
        e.removes = r.removes;
        e.adds = r.adds;
        stack.push(std::make_unique<EditCmd>(doc, std::move(e), "Scal kontury"));
        stack.undo();
        // Undo puts the removed entities back in their places of the order.
        EXPECT_EQ(vm::test::doc_dump(doc, true), before) << round;
    }
    EXPECT_GT(merged, 10);  // the drawings do form shapes to merge
}
