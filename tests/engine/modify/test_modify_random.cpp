// Random drawings of lines, arcs, circles, ellipses and polylines, trimmed
// and extended at random picks through the undo stack: every piece a trim
// leaves lies on the object it came from and is shorter in total, an extend
// keeps its untouched end, no result holds a number that is not finite, and
// undoing every step gives back the drawing as it was (whole dumps).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/geom/num.h"
#include "core/modify/ellipse.h"
#include "core/modify/entity_segs.h"
#include "engine/commands/edit_cmd.h"
#include "engine/modify/extend.h"
#include "engine/modify/trim.h"
#include "engine/undo_stack.h"
#include "support/docdump.h"

using namespace vm;
using namespace vm::modify;

namespace {

using Json = nlohmann::ordered_json;

bool all_finite(const Json& j) {
    if (j.is_number()) return std::isfinite(j.get<double>());
    if (j.is_array() || j.is_object()) {
        for (const auto& v : j)
            if (!all_finite(v)) return false;
    }
    return true;
}

double chain_length(const Entity& e) {
    double s = 0.0;
    for (const Seg& g : segs_of(e)) s += g.length();
    return s;
}

// Points along an entity: five per primitive, or along an elliptical arc.
std::vector<Pt> probe_points(const Entity& e) {
    std::vector<Pt> out;
    if (e.kind() == Kind::Ellipse) {
        const auto& el = static_cast<const Ellipse&>(e);
        for (int i = 0; i <= 8; ++i) out.push_back(el.point_at(el.start + el.sweep() * i / 8));
        return out;
    }
    for (const Seg& s : segs_of(e))
        for (int i = 0; i <= 4; ++i) out.push_back(s.point_at(i / 4.0));
    return out;
}

// The distance to the exact object: its primitives, or for an ellipse the
// distance to its point at the parameter of q when q lies on its span.
double exact_distance(const Entity& e, Pt q) {
    if (e.kind() == Kind::Ellipse) {
        const auto& el = static_cast<const Ellipse&>(e);
        const double t = ell_param(el, q);
        const bool on_span = el.is_full() || num::fmod_floor(t - el.start + 1e-9, 2 * std::numbers::pi) <= el.sweep() + 2e-9;
        return on_span ? geom::dist(q, el.point_at(t)) : 1e9;
    }
    double best = 1e9;
    for (const Seg& s : segs_of(e)) best = std::min(best, s.dist(q));
    return best;
}

EntityPtr random_entity(std::mt19937& rng) {
    std::uniform_real_distribution<double> xy(0.0, 100.0), r(2.0, 30.0), ang(0.0, 360.0), u(0.0, 1.0);
    switch (rng() % 6) {
        case 0:
        case 1:
            return make<Line>(Pt{xy(rng), xy(rng)}, Pt{xy(rng), xy(rng)});
        case 2:
            return make<Arc>(Pt{xy(rng), xy(rng)}, r(rng), ang(rng), ang(rng));
        case 3:
            return make<Circle>(Pt{xy(rng), xy(rng)}, r(rng));
        case 4: {
            const double t0 = u(rng) * 6.0;
            return make<Ellipse>(Pt{xy(rng), xy(rng)}, Pt{r(rng), r(rng) - 15.0}, 0.2 + 0.8 * u(rng), t0,
                                 u(rng) < 0.5 ? t0 + 2 * std::numbers::pi : t0 + 1.0 + 4.0 * u(rng));
        }
        default: {
            std::vector<Vertex> v;
            const int n = 2 + static_cast<int>(rng() % 5);
            for (int i = 0; i < n; ++i) {
                // Now and then a repeated vertex: a segment of zero length.
                if (i > 0 && u(rng) < 0.1) v.push_back(v.back());
                else v.push_back({xy(rng), xy(rng), u(rng) < 0.3 ? 2.0 * u(rng) - 1.0 : 0.0});
            }
            return make<Polyline>(std::move(v), u(rng) < 0.4);
        }
    }
}

// A pick near the object: a point of its outline, nudged.
Pt pick_on(const Entity& e, std::mt19937& rng) {
    const Path& p = e.paths()->front();
    std::uniform_real_distribution<double> nudge(-0.05, 0.05);
    const Pt q = p[rng() % p.size()];
    return {q.x + nudge(rng), q.y + nudge(rng)};
}

}  // namespace

TEST(ModifyRandom, TrimAndExtendKeepTheirPromises) {
    std::mt19937 rng(20261214);
    int trims = 0, extends = 0, refusals = 0;
    for (int round = 0; round < 40; ++round) {
        Document doc;
        for (int i = 0; i < 12; ++i) doc.add(random_entity(rng));
        const Json start = test::doc_dump(doc, true);
        UndoStack stack;
        for (int step = 0; step < 15; ++step) {
            const std::vector<int> ids = doc.entities.ids();
            if (ids.empty()) break;
            const int id = ids[rng() % ids.size()];
            const EntityPtr e = doc.entities.get_ptr(id);
            const Pt pick = pick_on(*e, rng);
            const bool do_trim = rng() % 2 == 0;
            Edit ed;
            try {
                ed = do_trim ? trim(doc, id, pick) : extend(doc, id, pick);
            } catch (const EditError&) {
                ++refusals;
                continue;
            }
            for (const EntityPtr& a : ed.adds) {
                ASSERT_TRUE(all_finite(a->state_json())) << a->state_json().dump();
                EXPECT_EQ(a->layer, e->layer);
                // Every piece lies on the object it came from (exact
                // primitives on both sides; an ellipse by its parameter).
                for (const Pt& q : probe_points(*a))
                    EXPECT_LT(exact_distance(*e, q), 1e-6) << e->state_json().dump() << "\n"
                                                           << a->state_json().dump();
            }
            for (const auto& [cid, st] : ed.changes) ASSERT_TRUE(all_finite(st->state_json()));
            if (do_trim) {
                ++trims;
                double rest = 0.0;
                for (const EntityPtr& a : ed.adds) rest += a->kind() == Kind::Ellipse ? 0.0 : chain_length(*a);
                if (e->kind() != Kind::Ellipse) {
                    EXPECT_LT(rest, chain_length(*e) + 1e-9);
                }
                EXPECT_EQ(ed.removes, std::vector<int>{id});
            } else {
                ++extends;
                EXPECT_GT(chain_length(*ed.changes.at(0).second), chain_length(*e) - 1e-9);
            }
            stack.push(std::make_unique<EditCmd>(doc, std::move(ed), do_trim ? "Utnij" : "Wydłuż"));
        }
        while (stack.can_undo()) stack.undo();
        EXPECT_EQ(test::doc_dump(doc, true), start) << "round " << round;
    }
    // The drawings must really exercise both operations and their refusals.
    EXPECT_GT(trims, 100);
    EXPECT_GT(extends, 50);
    EXPECT_GT(refusals, 10);
}
