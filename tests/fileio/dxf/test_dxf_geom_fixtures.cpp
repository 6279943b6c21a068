// Flattened curves, hatch boundary paths and exploded block references,
// dimensions, leaders and multileaders against python3-ezdxf's results on
// the drawings of scripts/dxf/make_geom_fixtures.py, projected to xy.
//
// Both sides are compared as point sets on polylines: every point of ours
// lies within the sagitta of ezdxf's densely flattened curve (so on the
// curve), and every point of that dense curve lies within the sagitta of our
// chords (so the sagitta is honoured).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileio/dxf/flatten.h"
#include "fileio/dxf/hatchpath.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf/virtual.h"
#include "support/paths.h"
#include "support/process.h"

namespace {

namespace dxf = vm::dxf;
using Json = nlohmann::json;
using Poly = std::vector<dxf::Vec2>;

// Chord tolerance handed to flatten, hatch_path_points and explode_tree alike. expect_same
// measures against the same value, so changing it in one place without the other would make the
// comparison meaningless.
constexpr double SAG = dxf::DEFAULT_SAGITTA;
// Allowance for the reference polylines being chords too, not the true curve. The check that our
// points lie on the curve itself uses this margin without SAG.
constexpr double DENSE = 0.0005;
constexpr double TOL = SAG + DENSE + 1e-6;  // the 0.01 mm of the comparison, plus the reference's own chords

std::string dir() { return vm::test::binary_dir() + "/dxf_geom_fixtures"; }

// Distance from p to the segment a-b, by projecting p onto the line and clamping to the ends. For
// p = (3,4), a = (0,0), b = (2,0), t is 6/4 = 1.5, clamped to 1, so the result is hypot(1,4), the
// distance to b.
double seg_dist(dxf::Vec2 p, dxf::Vec2 a, dxf::Vec2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    // A zero-length segment has l2 = 0. Taking t = 0 avoids dividing by zero and gives the
    // distance to the point a, which single-point polylines rely on.
    double t = l2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Segments of polylines in a grid, for nearest-distance queries.
class Segments {
public:
    explicit Segments(const std::vector<Poly>& polys, double cell = 0.5) : cell_(cell) {
        for (const Poly& p : polys) {
            // A lone point is stored as a zero-length segment. The loop below adds nothing for it,
            // and a POINT entity would otherwise vanish from the index.
            if (p.size() == 1) add(p[0], p[0]);
            for (std::size_t i = 0; i + 1 < p.size(); ++i) add(p[i], p[i + 1]);
        }
    }
    // Distance to the nearest segment, looked for up to `reach`; reach + 1 when none.
    double dist(dxf::Vec2 p, double reach) const {
        // A miss comes back as a finite number above reach, so with reach 1.0 it is 2.0 and fails
        // every tolerance used here. A result above reach means only that nothing lies within
        // reach; it need not be the nearest distance.
        double best = reach + 1.0;
        // Visiting all cells touched by the square of half-width reach is enough, because a
        // segment is listed in every cell of its bounding box. With cell 0.5, reach 1 and p.x =
        // 0.2 the columns run from -2 to 2.
        const long long x0 = key(p.x - reach), x1 = key(p.x + reach);
        const long long y0 = key(p.y - reach), y1 = key(p.y + reach);
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y) {
                auto it = grid_.find(pack(x, y));
                if (it == grid_.end()) continue;
                // A segment spanning several cells is measured more than once; taking the minimum
                // makes that harmless.
                for (std::size_t s : it->second) best = std::min(best, seg_dist(p, segs_[s].first, segs_[s].second));
            }
        return best;
    }

private:
    // Cell edge in drawing units. It affects the speed of a query, not its result.
    double cell_;
    std::vector<std::pair<dxf::Vec2, dxf::Vec2>> segs_;
    // Maps a packed cell to indices into segs_, which stay valid because segments are only
    // appended.
    std::unordered_map<long long, std::vector<std::size_t>> grid_;
    // floor, not a plain cast, keeps negative coordinates apart: -0.2 / 0.5 goes to cell -1, where
    // truncation would merge it with cell 0.
    long long key(double v) const { return static_cast<long long>(std::floor(v / cell_)); }
    // Distinct cells can share a key, for example (0, 1000003) and (1, 0). That adds extra
    // candidates but no wrong answer, since dist measures the real segments.
    static long long pack(long long x, long long y) { return x * 1'000'003LL + y; }
    // Lists the segment in all cells of its bounding box, a superset of the cells it crosses. A
    // diagonal from (0,0) to (1,1) with cell 0.5 goes into 3 x 3 = 9 cells.
    void add(dxf::Vec2 a, dxf::Vec2 b) {
        const std::size_t id = segs_.size();
        segs_.push_back({a, b});
        for (long long x = key(std::min(a.x, b.x)); x <= key(std::max(a.x, b.x)); ++x)
            for (long long y = key(std::min(a.y, b.y)); y <= key(std::max(a.y, b.y)); ++y) grid_[pack(x, y)].push_back(id);
    }
};

// Takes the first two numbers of each JSON point. A value that is not a number makes get throw,
// which fails the test.
std::vector<Poly> polys_of(const Json& j) {
    std::vector<Poly> out;
    for (const auto& p : j) {
        Poly poly;
        for (const auto& v : p) poly.push_back({v[0].get<double>(), v[1].get<double>()});
        out.push_back(std::move(poly));
    }
    return out;
}

Poly xy_of(const std::vector<dxf::Vec3>& pts) {
    Poly p;
    for (const auto& v : pts) p.push_back({v.x, v.y});
    return p;
}

// The largest distance of any point of `a` from the polylines of `b`.
double worst(const std::vector<Poly>& a, const std::vector<Poly>& b, double reach) {
    const Segments idx(b);
    // With no points in `a` the result stays 0, which is why expect_same first asserts that ours
    // is not empty. An empty `b` gives reach + 1 for each point instead, and so fails.
    double w = 0.0;
    for (const Poly& p : a)
        for (const auto& v : p) w = std::max(w, idx.dist(v, reach));
    return w;
}

// The drawing and the expected results belong together: the handles in cases are looked up in doc.
struct Fixture {
    dxf::Document doc;
    Json cases;
};

const Fixture& fixture() {
    // A function-local static is built on first use and shared by the tests, so the files are
    // parsed once. References handed out by entity() stay valid because it lives until the program
    // ends.
    static const Fixture f = [] {
        Fixture x;
        x.doc = dxf::read_file(dir() + "/geom.dxf");
        std::ifstream in(dir() + "/geom.json");
        x.cases = Json::parse(in)["cases"];
        return x;
    }();
    return f;
}

const dxf::Entity& entity(std::uint64_t handle) {
    const dxf::Entity* e = fixture().doc.entity(handle);
    // Throwing turns a fixture that does not match its JSON into a test failure instead of a null
    // dereference.
    if (!e) throw std::runtime_error("no entity " + std::to_string(handle));
    return *e;
}

// An unknown kind gives an empty list, and a loop over it checks nothing. The size assertions in
// the curve, hatch and tree tests guard against that.
std::vector<Json> cases_of(const std::string& kind) {
    std::vector<Json> out;
    for (const auto& c : fixture().cases)
        if (c["kind"] == kind) out.push_back(c);
    return out;
}

void expect_same(const std::vector<Poly>& ours, const std::vector<Poly>& ref, const std::string& name) {
    // ASSERT leaves this helper only; the calling test carries on.
    ASSERT_FALSE(ours.empty()) << name;
    // The two directions catch different errors. This one finds points of ours in the wrong place;
    // the next finds chords that are too coarse and parts of the reference we do not draw at all.
    EXPECT_LE(worst(ours, ref, 1.0), TOL) << name << ": a point of ours is off ezdxf's curve";
    EXPECT_LE(worst(ref, ours, 1.0), TOL) << name << ": ezdxf's curve leaves our chords (sagitta)";
}

TEST(DxfGeomFixtures, CurvesUnderEveryExtrusion) {
    const auto cases = cases_of("curve");
    ASSERT_GE(cases.size(), 25u);
    for (const auto& c : cases) {
        const std::string name = c["name"];
        const auto pts = dxf::flatten(entity(c["handle"].get<std::uint64_t>()), SAG);
        const std::vector<Poly> ours{xy_of(pts)};
        const std::vector<Poly> ref = polys_of(c["ref"]);
        expect_same(ours, ref, name);
        // Our points lie on the curve itself.
        EXPECT_LE(worst(ours, ref, 1.0), DENSE + 1e-6) << name;
        // Same ends (start at the start, closed curves closed).
        const auto& r = ref.front();
        // Distances alone would also accept a reversed curve or a closed one that starts
        // elsewhere, so the ends are compared in order.
        EXPECT_NEAR(ours[0].front().x, r.front().x, 1e-6) << name;
        EXPECT_NEAR(ours[0].front().y, r.front().y, 1e-6) << name;
        EXPECT_NEAR(ours[0].back().x, r.back().x, 1e-6) << name;
        EXPECT_NEAR(ours[0].back().y, r.back().y, 1e-6) << name;
    }
}

TEST(DxfGeomFixtures, SplineThroughFitPoints) {
    for (const auto& c : cases_of("fit")) {
        const auto pts = dxf::flatten(entity(c["handle"].get<std::uint64_t>()), SAG);
        const std::vector<Poly> ours{xy_of(pts)};
        std::vector<Poly> fit;
        // Each fit point becomes a polyline of one point, the form worst() takes.
        for (const auto& p : c["fit"]) fit.push_back({{p[0].get<double>(), p[1].get<double>()}});
        EXPECT_LE(worst(fit, ours, 1.0), 1e-6) << "every fit point is on the curve";
        // The same cubic as ezdxf's (end derivatives, chord-length knots).
        expect_same(ours, polys_of(c["ref"]), "spline_fit");
        // The given start tangent (1, 1): the first chord leaves at 45 degrees.
        const double a = std::atan2(pts[1].y - pts[0].y, pts[1].x - pts[0].x) * 180.0 / std::numbers::pi;
        // The first chord turns slightly away from the tangent as the curve bends, hence two
        // degrees of room.
        EXPECT_NEAR(a, 45.0, 2.0);
    }
}

TEST(DxfGeomFixtures, HatchBoundaryPaths) {
    const auto cases = cases_of("hatch");
    ASSERT_EQ(cases.size(), 3u);
    for (const auto& c : cases) {
        const std::string name = c["name"];
        const auto& e = entity(c["handle"].get<std::uint64_t>());
        const auto* h = e.as<dxf::HatchData>();
        ASSERT_TRUE(h) << name;
        std::vector<Poly> ours;
        for (const auto& path : h->paths)
            for (const auto& sub : dxf::hatch_path_points(*h, path, SAG)) ours.push_back(xy_of(sub));
        const std::vector<Poly> ref = polys_of(c["ref"]["paths"]);  // edge by edge
        // The reference paths are listed edge by edge, so their number is not the number of loops;
        // the JSON carries that separately. One boundary path may yield several loops.
        EXPECT_EQ(ours.size(), c["ref"]["loops"].get<std::size_t>()) << name;
        expect_same(ours, ref, name);
        for (const Poly& p : ours) {
            // Exact equality on purpose: the closing point has to be the first point again, not a
            // recomputed one a rounding error away.
            EXPECT_EQ(p.front().x, p.back().x) << name << ": loops are closed";
            EXPECT_EQ(p.front().y, p.back().y) << name;
        }
    }
}

struct Tree {
    std::vector<Poly> paths;
    std::vector<std::array<double, 3>> texts;
    dxf::TreeStats stats;
};

// Adds one exploded entity to the tree, as a text record or as polylines. The pointers from as<>
// are used unchecked, so each case must name the data type that belongs to its kind.
void add_geometry(const dxf::Entity& e, Tree& t) {
    using K = dxf::EntityType;
    switch (e.kind) {
    case K::Text:
    case K::Attrib: {
        const auto* d = e.as<dxf::TextData>();
        // The insertion point of TEXT and ATTRIB is in the object coordinate system, so it goes
        // through Ocs first; the one of MTEXT below is used as it stands.
        const dxf::Vec3 p = dxf::Ocs(d->extrusion).to_wcs(d->insert);
        t.texts.push_back({p.x, p.y, d->height});
        return;
    }
    case K::MText: {
        const auto* d = e.as<dxf::MTextData>();
        t.texts.push_back({d->insert.x, d->insert.y, d->height});
        return;
    }
    case K::Point: {
        const auto* d = e.as<dxf::PointData>();
        t.paths.push_back({{d->location.x, d->location.y}});
        return;
    }
    case K::Solid:
    case K::Trace: {
        const auto* d = e.as<dxf::SolidData>();
        const dxf::Ocs ocs(d->extrusion);
        Poly p;
        // The corners are stored in zigzag order. For (0,0), (1,0), (0,1), (1,1) the order 0, 1,
        // 3, 2 walks round the square, while 0, 1, 2, 3 would cross itself. The last 0 closes the
        // outline.
        for (int i : {0, 1, 3, 2, 0}) {
            const dxf::Vec3 w = ocs.to_wcs(d->corners[i]);
            p.push_back({w.x, w.y});
        }
        t.paths.push_back(p);
        return;
    }
    case K::Hatch: {
        const auto* h = e.as<dxf::HatchData>();
        for (const auto& path : h->paths)
            for (const auto& sub : dxf::hatch_path_points(*h, path, SAG)) t.paths.push_back(xy_of(sub));
        return;
    }
    // Any other type must be one that flatten turns into points.
    default: t.paths.push_back(xy_of(dxf::flatten(e, SAG)));
    }
}

Tree explode(const dxf::Entity& e, const std::string& only = {}) {
    Tree t;
    dxf::ExplodeBudget budget;
    t.stats = dxf::explode_tree(
        fixture().doc, e, 16, budget,
        [&](const dxf::VirtualEntity& ve, int, std::span<const dxf::VirtualEntity* const>) {
            // The filter acts after the walk has visited the entity, so stats still describe the
            // whole tree.
            if (!only.empty() && ve.entity.type != only) return;
            add_geometry(ve.entity, t);
        },
        SAG);
    return t;
}

TEST(DxfGeomFixtures, ExplodedTrees) {
    const auto cases = cases_of("tree");
    ASSERT_GE(cases.size(), 11u);
    for (const auto& c : cases) {
        const std::string name = c["name"];
        const auto& e = entity(c["handle"].get<std::uint64_t>());
        const Tree t = explode(e, name == "leader" ? "LINE" : "");
        // Checked before the geometry, because a cut-off tree would show up below as a confusing
        // distance error.
        EXPECT_FALSE(t.stats.truncated) << name;
        EXPECT_EQ(t.stats.dropped, 0) << name;
        expect_same(t.paths, polys_of(c["ref"]["paths"]), name);
        const auto& texts = c["ref"]["texts"];
        // The loop below indexes t.texts by the reference's count, so the sizes must agree first.
        // Texts are also expected in the same order.
        ASSERT_EQ(t.texts.size(), texts.size()) << name;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_NEAR(t.texts[i][0], texts[i][0].get<double>(), SAG) << name << " text " << i;
            EXPECT_NEAR(t.texts[i][1], texts[i][1].get<double>(), SAG) << name << " text " << i;
            // The reference has no height for some texts; those are checked by position alone.
            if (!texts[i][2].is_null()) {
                EXPECT_NEAR(t.texts[i][2], texts[i][2].get<double>(), 1e-6) << name << " text height " << i;
            }
        }
    }
}

TEST(DxfGeomFixtures, NonUniformScaleTurnsCirclesIntoEllipses) {
    for (const auto& c : cases_of("tree")) {
        if (c["name"] != "insert_nonuniform") continue;
        dxf::ExplodeBudget budget;
        const auto v = dxf::virtual_entities(fixture().doc, entity(c["handle"].get<std::uint64_t>()), budget);
        std::map<std::string, int> types;
        for (const auto& ve : v) ++types[std::string(ve.entity.type)];
        // Indexing the map creates a missing key with 0, so an absent type compares equal to 0.
        EXPECT_EQ(types["CIRCLE"], 0);
        EXPECT_EQ(types["ARC"], 0);
        EXPECT_EQ(types["ELLIPSE"], 3);  // the circle, the arc and the ellipse
        for (const auto& ve : v) {
            if (auto* lw = ve.entity.as<dxf::LwPolylineData>()) {
                // A bulge describes a circular arc, which unequal scaling turns into an elliptical
                // one that no bulge can express.
                for (const auto& vx : lw->vertices) EXPECT_EQ(vx.bulge, 0.0) << "bulges are flattened";
            }
        }
        return;
    }
    FAIL() << "case missing";
}

TEST(DxfGeomFixtures, BlockBombEndsAtTheBudget) {
    const dxf::Document bomb = dxf::read_file(dir() + "/bomb.dxf");
    // A reference into bomb, which therefore has to outlive the walk.
    const dxf::Entity& top = *bomb.modelspace().begin();
    dxf::ExplodeBudget budget(100'000);
    std::size_t lines = 0;
    const auto st = dxf::explode_tree(bomb, top, 16, budget,
                                      [&](const dxf::VirtualEntity& ve, int depth, std::span<const dxf::VirtualEntity* const> parents) {
                                          EXPECT_EQ(ve.entity.kind, dxf::EntityType::Line);
                                          EXPECT_EQ(depth, 10);
                                          // The parents are the virtual references between top and
                                          // the line, one fewer than the depth.
                                          EXPECT_EQ(parents.size(), 9u);
                                          ++lines;
                                      });
    EXPECT_TRUE(st.truncated);
    EXPECT_TRUE(budget.exhausted());
    // The budget is used up exactly and not overrun.
    EXPECT_EQ(budget.used(), 100'000u);
    EXPECT_EQ(st.visited, lines);
    EXPECT_GT(lines, 45'000u);  // the rest went into the references of the lowest level
}

TEST(DxfGeomFixtures, ProbeExplodesEveryTree) {
    const auto r = vm::test::run(vm::test::probe() + " dxf-explode " + dir() + "/bomb.dxf --budget 5000");
    // Stops here on failure, since the output would not be JSON to parse.
    ASSERT_EQ(r.code, 0) << r.out;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["trees"], 1);
    EXPECT_EQ(j["truncated"], 1);
    EXPECT_GT(j["entities"].get<int>(), 2000);
    const auto g = vm::test::run(vm::test::probe() + " dxf-explode " + dir() + "/geom.dxf");
    ASSERT_EQ(g.code, 0) << g.out;
    EXPECT_EQ(Json::parse(g.out)["truncated"], 0);
    // A missing file must give exit code 2; its message on stderr is discarded.
    EXPECT_EQ(vm::test::run(vm::test::probe() + " dxf-explode " + dir() + "/nie_ma.dxf 2>/dev/null").code, 2);
}

}  // namespace
