// Random drawings of lines, arcs, circles, ellipses and polylines edited at
// random by fillet, chamfer, whole-polyline corners, stretch, break, divide and
// measure through the undo stack: no result holds a number that is not
// finite, a fillet arc touches both objects at its radius, pieces and markers
// lie on the object they came from, cut pieces add up to its length, and
// undoing every step gives back the drawing as it was (whole dumps).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

#include "core/modify/entity_segs.h"
#include "engine/cadtools/break.h"
#include "engine/cadtools/divide.h"
#include "engine/cadtools/measure.h"
#include "engine/commands/edit_cmd.h"
#include "engine/modify/fillet.h"
#include "engine/modify/stretch.h"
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

double distance_to(const Entity& e, Pt q) {
    double best = 1e9;
    for (const Seg& s : segs_of(e)) best = std::min(best, s.dist(q));
    return best;
}

// How far the circle around c of radius R is from touching the whole line or
// circle of s.
double touch_gap(const Seg& s, Pt c, double R) {
    if (!s.is_arc()) {
        const Pt d = s.b - s.a;
        const double cr = std::fabs(d.x * (c.y - s.a.y) - d.y * (c.x - s.a.x)) / std::hypot(d.x, d.y);
        return std::fabs(cr - R);
    }
    const double dc = geom::dist(c, s.c);
    return std::min(std::fabs(dc - (s.r + R)), std::fabs(dc - std::fabs(s.r - R)));
}

EntityPtr random_entity(std::mt19937& rng) {
    std::uniform_real_distribution<double> xy(0.0, 100.0), r(2.0, 30.0), ang(0.0, 360.0), u(0.0, 1.0);
    switch (rng() % 7) {
    case 0:
    case 1:
        // Now and then a line without length.
        if (u(rng) < 0.05) {
            const Pt p{xy(rng), xy(rng)};
            return make<Line>(p, p);
        }
        return make<Line>(Pt{xy(rng), xy(rng)}, Pt{xy(rng), xy(rng)});
    case 2:
        return make<Arc>(Pt{xy(rng), xy(rng)}, r(rng), ang(rng), ang(rng));
    case 3:
        return make<Circle>(Pt{xy(rng), xy(rng)}, r(rng));
    case 4:
        return make<Ellipse>(Pt{xy(rng), xy(rng)}, Pt{r(rng), r(rng) - 15.0}, 0.2 + 0.8 * u(rng));
    default: {
        std::vector<Vertex> v;
        const int n = 2 + static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i) {
            if (i > 0 && u(rng) < 0.1)
                v.push_back(v.back());
            else
                v.push_back({xy(rng), xy(rng), u(rng) < 0.3 ? 2.0 * u(rng) - 1.0 : 0.0});
        }
        return make<Polyline>(std::move(v), u(rng) < 0.5);
    }
    }
}

// A pick near the object: a point of its outline (a marker's position), nudged.
Pt pick_on(const Entity& e, std::mt19937& rng) {
    std::uniform_real_distribution<double> nudge(-0.05, 0.05);
    Pt q;
    if (e.kind() == Kind::PointEnt) {
        q = static_cast<const PointEnt&>(e).pos;
    } else {
        const Path& p = e.paths()->front();
        q = p[rng() % p.size()];
    }
    return {q.x + nudge(rng), q.y + nudge(rng)};
}

enum Op { FILLET, CHAMFER, WHOLE, STRETCH, BREAK, DIVIDE, MEASURE, OPS };
const char* const LABELS[OPS] = {"Zaokrąglij", "Fazuj", "Zaokrąglij", "Rozciągnij", "Przerwij", "Podziel", "Odmierz"};

}  // namespace

TEST(ShapeEditsRandom, KeepTheirPromisesAndUndoWhole) {
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::map<int, int> done, refused;
    for (int round = 0; round < 40; ++round) {
        Document doc;
        for (int i = 0; i < 12; ++i) doc.add(random_entity(rng));
        const Json start = test::doc_dump(doc, true);
        UndoStack stack;
        for (int step = 0; step < 15; ++step) {
            const std::vector<int> ids = doc.entities.ids();
            if (ids.empty()) break;
            const int op = static_cast<int>(rng() % OPS);
            // Corners mostly between objects they take: lines for a chamfer,
            // lines, arcs and circles for a fillet.
            std::vector<int> pool;
            for (int o : ids) {
                const Kind k = doc.entities.get(o)->kind();
                if (k == Kind::Line || (op == FILLET && (k == Kind::Arc || k == Kind::Circle))) pool.push_back(o);
            }
            if ((op != FILLET && op != CHAMFER) || pool.empty() || u(rng) < 0.2) pool = ids;
            const int id = pool[rng() % pool.size()];
            const EntityPtr e = doc.entities.get_ptr(id);
            const Pt pick = pick_on(*e, rng);
            // A second object for the corners: the nearest other one of the
            // pool, or now and then another edge of the same.
            int id2 = id;
            if (u(rng) > 0.2) {
                double best = 1e18;
                for (int o : pool) {
                    const Entity* c = doc.entities.get(o);
                    if (o == id) continue;
                    const double dd = c->distance(pick.x, pick.y);
                    if (dd < best) {
                        best = dd;
                        id2 = o;
                    }
                }
            }
            const EntityPtr e2 = doc.entities.get_ptr(id2);
            const Pt pick2 = pick_on(*e2, rng);
            const double size = std::floor(u(rng) * (op == STRETCH || op == WHOLE ? 12.0 : 5.0));
            Edit ed;
            try {
                switch (op) {
                case FILLET:
                    ed = corner(doc, id, pick, id2, pick2, CornerMode::Fillet, size);
                    break;
                case CHAMFER:
                    ed = corner(doc, id, pick, id2, pick2, CornerMode::Chamfer, size, std::floor(u(rng) * 5.0));
                    break;
                case WHOLE:
                    ed = corner_whole(doc, id, u(rng) < 0.5 ? CornerMode::Fillet : CornerMode::Chamfer, size);
                    break;
                case STRETCH: {
                    const Pt c1{u(rng) * 100, u(rng) * 100};
                    ed = stretch(doc, ids, c1, c1 + Pt{u(rng) * 60, u(rng) * 60}, u(rng) * 20 - 10, u(rng) * 20 - 10);
                    break;
                }
                case BREAK:
                    ed = cadtools::break_entity(doc, id, pick,
                                                u(rng) < 0.3 ? std::nullopt : std::optional<Pt>(pick_on(*e, rng)));
                    break;
                case DIVIDE:
                    ed = cadtools::divide(doc, id, 2 + static_cast<int>(rng() % 5), u(rng) < 0.5);
                    break;
                case MEASURE:
                    ed = cadtools::measure(doc, id, 3.0 + u(rng) * 40.0, pick);
                    break;
                }
            } catch (const EditError&) {
                ++refused[op];
                continue;
            }
            ++done[op];
            for (const EntityPtr& a : ed.adds) ASSERT_TRUE(all_finite(a->state_json())) << a->state_json().dump();
            for (const auto& [cid, st] : ed.changes) ASSERT_TRUE(all_finite(st->state_json())) << st->state_json().dump();

            if (op == FILLET && id != id2 && !ed.adds.empty()) {
                // The arc touches both objects (their whole lines or circles).
                const auto& arc = static_cast<const Arc&>(*ed.adds[0]);
                EXPECT_NEAR(arc.radius, size, 1e-6);
                EXPECT_LT(touch_gap(segs_of(*e).front(), arc.center, size), 1e-6) << e->state_json().dump();
                EXPECT_LT(touch_gap(segs_of(*e2).front(), arc.center, size), 1e-6) << e2->state_json().dump();
            }
            if (op == BREAK || (op == DIVIDE && !ed.removes.empty())) {
                double rest = 0.0;
                for (const EntityPtr& a : ed.adds) {
                    rest += chain_length(*a);
                    for (const Seg& s : segs_of(*a))
                        for (int i = 0; i <= 4; ++i)
                            EXPECT_LT(distance_to(*e, s.point_at(i / 4.0)), 1e-6) << e->state_json().dump();
                }
                if (op == BREAK) {
                    EXPECT_LT(rest, chain_length(*e) + 1e-9);
                } else {
                    EXPECT_NEAR(rest, chain_length(*e), 1e-6 * (1.0 + chain_length(*e)));
                }
            }
            if (op == MEASURE || (op == DIVIDE && ed.removes.empty())) {
                for (const EntityPtr& a : ed.adds) {
                    ASSERT_EQ(a->kind(), Kind::PointEnt);
                    EXPECT_LT(distance_to(*e, static_cast<const PointEnt&>(*a).pos), 1e-6);
                }
            }
            stack.push(std::make_unique<EditCmd>(doc, std::move(ed), LABELS[op]));
        }
        while (stack.can_undo()) stack.undo();
        EXPECT_EQ(test::doc_dump(doc, true), start) << "round " << round;
    }
    // Every operation must really be exercised, and refused now and then.
    for (int op = 0; op < OPS; ++op) {
        EXPECT_GT(done[op], 10) << LABELS[op] << " " << op;
        if (op != STRETCH) {
            EXPECT_GT(refused[op], 0) << op;
        }
    }
}
