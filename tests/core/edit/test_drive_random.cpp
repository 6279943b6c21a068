// Random dimensions driven on random drawings: the program's drive, which
// groups only the contours it looks at, must hand back exactly the states
// and messages of the plain drive that groups the whole drawing
// (drive_reference.h), and both must leave the document as they found it.
// The drawings are made to sit on the edges the grouping can get wrong:
// joints just inside and just outside TOL_JOIN, three ends at one point,
// contours nested in others, equal boxes, arcs across the middle, points that
// are not finite, far-away coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <thread>

#include "core/edit/drive.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "drive_reference.h"
#include "support/docdump.h"

using namespace vm;

namespace {

using Json = nlohmann::ordered_json;

class Maker {
public:
    Maker(Document& doc, unsigned seed) : doc_(doc), rng_(seed) {}

    double uni(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(double p) { return uni(0.0, 1.0) < p; }

    // A joint as drawn: mostly exact, sometimes off by a hair on either side
    // of TOL_JOIN.
    Pt joint(Pt p) {
        static constexpr double offs[] = {0.0005, 0.00099, 0.001, 0.0010001, 0.0011, 0.003};
        if (!chance(0.2)) return p;
        const double a = uni(0.0, 2 * std::numbers::pi), r = offs[pick(6)];
        return {p.x + r * std::cos(a), p.y + r * std::sin(a)};
    }

    // An outline w x h from o, in one of several ways of drawing it.
    void outline(Pt o, double w, double h) {
        const Pt a = o, b{o.x + w, o.y}, c{o.x + w, o.y + h}, d{o.x, o.y + h};
        switch (pick(5)) {
            case 0:  // four lines
                line(a, b);
                line(joint(b), c);
                line(joint(c), d);
                line(joint(d), joint(a));
                break;
            case 1:  // a closed polyline, some sides bulged
                add(make<Polyline>(std::vector<Vertex>{{a.x, a.y, chance(0.3) ? 0.3 : 0.0},
                                                       {b.x, b.y, 0.0},
                                                       {c.x, c.y, chance(0.3) ? -0.2 : 0.0},
                                                       {d.x, d.y, 0.0}},
                                   true));
                break;
            case 2: {  // a slot: two lines and two half circles
                const double r = h / 2;
                line({a.x + r, a.y}, {b.x - r, b.y});
                add(make<Arc>(Pt{b.x - r, a.y + r}, r, 270.0, 90.0));
                line(joint({c.x - r, c.y}), {d.x + r, d.y});
                add(make<Arc>(Pt{a.x + r, a.y + r}, r, 90.0, 270.0));
                break;
            }
            case 3:  // an open polyline closed by a line, a third line ending at a corner
                add(make<Polyline>(
                    std::vector<Vertex>{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}, {c.x, c.y, 0.0}, {d.x, d.y, 0.0}}, false));
                line(joint(d), a);
                if (chance(0.5)) line(c, {c.x + w / 3, c.y + h / 3});
                break;
            default:  // a rounded corner: lines and an arc, one arc across the middle
                line(a, {b.x - h / 4, b.y});
                add(make<Arc>(Pt{b.x - h / 4, b.y + h / 4}, h / 4, 270.0, 0.0));
                line({b.x, b.y + h / 4}, c);
                line(c, d);
                line(d, a);
                if (chance(0.5)) add(make<Arc>(Pt{o.x + w / 2, o.y + h}, w / 8, 0.0, 180.0));
                break;
        }
    }

    // A feature inside a box.
    void feature(Pt o, double w, double h) {
        const Pt m{o.x + w / 2, o.y + h / 2};
        switch (pick(7)) {
            case 0: add(make<Circle>(m, std::min(w, h) / 4)); break;
            case 1: outline({o.x + w / 4, o.y + h / 4}, w / 2, h / 2); break;
            case 2: add(make<PointEnt>(m)); break;
            case 3:
                add(make<Ellipse>(m, Pt{w / 4, 0.0}, 0.5, 0.0, std::numbers::pi));
                line({m.x - w / 4, m.y}, {m.x + w / 4, m.y});
                break;
            case 4: add(make<Text>()); break;
            case 5: add(make<Ellipse>(m, Pt{0.0, h / 4}, 0.6)); break;
            default: add(make<Arc>(m, std::min(w, h) / 4, uni(0, 360), uni(0, 360))); break;
        }
    }

    void drawing(int parts) {
        for (int i = 0; i < parts; ++i) {
            // Coarse places, so that parts overlap, nest and repeat.
            const Pt o{10.0 * pick(12), 10.0 * pick(8)};
            const double w = 10.0 * (1 + pick(6)), h = 10.0 * (1 + pick(4));
            outline(o, w, h);
            const int holes = pick(3);
            for (int k = 0; k < holes; ++k) feature({o.x + w * k / 3, o.y}, w / 3, h);
            if (chance(0.1)) line(o, {o.x + uni(-5, 5), o.y + uni(-5, 5)});  // a loose end at a corner
        }
        if (chance(0.3)) line({NAN, 0.0}, {5.0, 5.0});
        if (chance(0.2)) line({1e17, 1e17}, {1e17, 2e17});
        if (chance(0.2)) add(make<Circle>(Pt{INFINITY, 0.0}, 3.0));
    }

    int line(Pt a, Pt b) { return add(make<Line>(a, b)); }
    int add(const EntityPtr& e) { return doc_.add(e); }

    // A ref of a random contour-ish entity: (id, ref name, point).
    std::optional<std::tuple<int, std::string, Pt>> ref() {
        const std::vector<int> ids = doc_.entities.ids();
        for (int tries = 0; tries < 20; ++tries) {
            const Entity* e = doc_.entities.get(ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))]);
            if (e->kind() == Kind::Dimension) continue;
            const std::vector<SnapRef> refs = e->snap_refs();
            if (refs.empty()) continue;
            const SnapRef& r = refs[static_cast<std::size_t>(pick(static_cast<int>(refs.size())))];
            if (r.ref.empty()) continue;
            return std::tuple{e->id, r.ref, r.p};
        }
        return std::nullopt;
    }

    // A random dimension (some bound, some lying on geometry, some on
    // nothing, some radial, some angular), added to the drawing.
    std::shared_ptr<Dimension> dimension() {
        const int kind = pick(10);
        if (kind <= 5) {
            auto d = make<Dimension>(kind == 5 ? DimKind::Aligned : DimKind::Linear);
            static constexpr double angles[] = {0.0, 90.0, 180.0, 30.0, 270.0};
            d->angle = angles[pick(5)];
            const auto r1 = ref();
            auto r2 = ref();
            if (r1 && r2 && chance(0.4)) {  // often two refs of one entity
                const Entity* e = doc_.entities.get(std::get<0>(*r1));
                const std::vector<SnapRef> refs = e->snap_refs();
                const SnapRef& r = refs[static_cast<std::size_t>(pick(static_cast<int>(refs.size())))];
                if (!r.ref.empty()) r2 = std::tuple{e->id, r.ref, r.p};
            }
            if (!r1 || !r2) return nullptr;
            d->p1 = std::get<2>(*r1);
            d->p2 = std::get<2>(*r2);
            d->loc = {d->p1.x, d->p1.y - 7};
            const int how = pick(6);
            if (how <= 2) d->assoc.set("p1", Binding{std::get<0>(*r1), std::get<1>(*r1)});
            if (how <= 1 || how == 3) d->assoc.set("p2", Binding{std::get<0>(*r2), std::get<1>(*r2)});
            if (how == 5) d->p2 = {d->p2.x + 0.37, d->p2.y - 0.21};  // beside the geometry
            if (chance(0.1)) d->text = "X";
            add(d);
            return d;
        }
        if (kind <= 8) {
            auto d = make<Dimension>(kind == 8 ? DimKind::Radius : DimKind::Diameter);
            const auto r = ref();
            if (!r) return nullptr;
            const Entity* e = doc_.entities.get(std::get<0>(*r));
            std::string name = "circle";
            if (e->kind() == Kind::Polyline) name = "a" + std::to_string(pick(4));
            // Mostly the circles and arcs a radial dimension is drawn on.
            for (int tries = 0; tries < 10 && !e->ref_circle(name) && chance(0.9); ++tries) {
                const auto again = ref();
                if (!again) break;
                e = doc_.entities.get(std::get<0>(*again));
                name = e->kind() == Kind::Polyline ? "a" + std::to_string(pick(4)) : "circle";
            }
            if (chance(0.1)) name = std::get<1>(*r);
            if (!chance(0.05)) d->assoc.set("circle", Binding{e->id, name});
            if (const auto rc = e->ref_circle(name)) {
                d->p1 = rc->center;
                d->radius = rc->r;
            }
            d->loc = {d->p1.x + 5, d->p1.y + 5};
            add(d);
            return d;
        }
        auto d = make<Dimension>(DimKind::Angular);
        d->p3 = {0, 0};
        d->p1 = {10, 0};
        d->p2 = {0, 10};
        add(d);
        return d;
    }

private:
    Document& doc_;
    std::mt19937 rng_;
};

// As text: a NaN coordinate never equals itself as a number.
std::string states(const StateMap& m) {
    Json out = Json::array();
    for (const auto& [id, st] : m) out.push_back(Json{id, std::string(st->class_name()), st->state_json()});
    return out.dump();
}

std::string dump(const Document& doc) { return test::doc_dump(doc).dump(); }

// The states as the undo step applies them: through the document, then
// notified.
void apply_random_states(Document& doc, const StateMap& states) {
    for (const auto& [id, st] : states) doc.set_state(id, *st);
    doc.notify();
}

// Ids grouped into contours, as sets: only equality of contour ids matters.
std::set<std::set<int>> partition(const std::unordered_map<int, int>& comp) {
    std::map<int, std::set<int>> by;
    for (const auto& [id, c] : comp) by[c].insert(id);
    std::set<std::set<int>> out;
    for (auto& [c, ids] : by) out.insert(std::move(ids));
    return out;
}

}  // namespace

TEST(DriveRandom, SameStatesAsTheWholeDrawingDrive) {
    std::map<std::string, int> seen;  // outcomes, so that the drawings are known to reach them
    int with_states = 0, moved_along = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Document doc;
        Maker mk(doc, seed);
        mk.drawing(3 + static_cast<int>(seed % 9));
        // Dimensions bound to geometry that follow a drive.
        for (int i = 0; i < 3; ++i)
            if (auto f = mk.dimension()) f->text = "<>";
        doc.notify();
        EXPECT_EQ(partition(drive::components(doc)), partition(drive_reference::components(doc))) << "seed " << seed;

        for (int step = 0; step < 25; ++step) {
            const std::shared_ptr<Dimension> d = mk.dimension();
            if (!d) continue;
            doc.notify();
            const double m = d->measurement();
            double value = m > 0 ? m * mk.uni(0.6, 1.5) : mk.uni(5.0, 50.0);
            if (mk.chance(0.08)) value = m;
            if (mk.chance(0.02)) value = -value;
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));

            const std::string start = dump(doc);
            const drive::DriveResult got = drive::drive(doc, *d, value);
            ASSERT_EQ(dump(doc), start);
            const drive::DriveResult want = drive_reference::drive(doc, *d, value);
            ASSERT_EQ(dump(doc), start);
            ASSERT_EQ(got.ok, want.ok);
            ASSERT_EQ(got.msg, want.msg);
            ASSERT_EQ(states(got.before), states(want.before));
            ASSERT_EQ(states(got.after), states(want.after));
            ++seen[got.ok ? (got.after.empty() ? "ok: " + got.msg : "ok") : got.msg];
            if (got.ok && !got.after.empty()) {
                ++with_states;
                // More moved than the two measured contours: contours inside the moving one.
                if (got.before.size() > 6) ++moved_along;
                if (mk.chance(0.5)) apply_random_states(doc, got.after);  // the drawing goes on from the result
            }
            if (mk.chance(0.3)) doc.remove(d->id);
        }
    }
    // The drawings reach the outcomes that depend on the grouping.
    for (std::string_view msg : {drive::MSG_TORN, drive::MSG_NOT_EXACT, drive::MSG_UNBOUND})
        EXPECT_GT(seen[std::string(msg)], 0) << msg;
    EXPECT_GT(with_states, 200);
    EXPECT_GT(moved_along, 10);
}

// A larger drawing whose end table has many buckets: the grouping itself
// against the plain one, and a few drives.
TEST(DriveRandom, LargerDrawingGroupsAsThePlainWay) {
    Document doc;
    Maker mk(doc, 4242);
    for (int i = 0; i < 60; ++i) {
        Maker part(doc, 1000u + static_cast<unsigned>(i));
        part.outline({150.0 * (i % 8), 100.0 * (i / 8)}, 100, 50);
        part.feature({150.0 * (i % 8), 100.0 * (i / 8)}, 50, 50);
        part.feature({150.0 * (i % 8) + 50, 100.0 * (i / 8)}, 50, 50);
    }
    doc.notify();
    EXPECT_EQ(partition(drive::components(doc)), partition(drive_reference::components(doc)));
    int with_states = 0;
    for (int step = 0; step < 40; ++step) {
        const std::shared_ptr<Dimension> d = mk.dimension();
        if (!d) continue;
        doc.notify();
        const double value = d->measurement() * mk.uni(0.7, 1.3);
        SCOPED_TRACE("step " + std::to_string(step));
        const std::string start = dump(doc);
        const drive::DriveResult got = drive::drive(doc, *d, value);
        const drive::DriveResult want = drive_reference::drive(doc, *d, value);
        ASSERT_EQ(dump(doc), start);
        ASSERT_EQ(got.msg, want.msg);
        ASSERT_EQ(states(got.before), states(want.before));
        ASSERT_EQ(states(got.after), states(want.after));
        with_states += got.ok && !got.after.empty();
    }
    EXPECT_GT(with_states, 5);
}

// Each thread drives with working arrays of its own: drives of separate
// drawings on several threads at once give what they give one at a time.
TEST(DriveRandom, ThreadsDriveTheirOwnDrawings) {
    auto run = [](unsigned seed) {
        Document doc;
        Maker mk(doc, seed);
        mk.drawing(40);
        doc.notify();
        std::string out;
        for (int step = 0; step < 30; ++step) {
            const std::shared_ptr<Dimension> d = mk.dimension();
            if (!d) continue;
            doc.notify();
            const double m = d->measurement();
            const drive::DriveResult r = drive::drive(doc, *d, m > 0 ? m * mk.uni(0.7, 1.3) : 10.0);
            out += r.msg + states(r.before) + states(r.after) + "\n";
        }
        return out;
    };
    std::vector<std::string> alone;
    for (unsigned t = 0; t < 4; ++t) alone.push_back(run(100 + t));
    std::vector<std::string> together(4);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) threads.emplace_back([&, t] { together[t] = run(100 + t); });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(together, alone);
}
