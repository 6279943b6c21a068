// The spatial index against a walk over the drawing: after every notified
// step of random edits its answers must be exactly the entities whose box
// meets the question, and the ordered answers exactly the document's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/spatial_index.h"

using namespace vm;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// What a walk over the drawing finds, in the document's order.
std::vector<const Entity*> brute(const Document& doc, const Box& q) {
    std::vector<const Entity*> out;
    for (const auto& e : doc.entities)
        if (geom::bbox_intersects(e->bbox(), q)) out.push_back(e.get());
    return out;
}

std::string query_text(const Box& q) {
    return std::to_string(q.xmin) + " " + std::to_string(q.ymin) + " " + std::to_string(q.xmax) + " " +
           std::to_string(q.ymax);
}

// Both questions, against the walk.
void expect_same(const Document& doc, const SpatialIndex& index, const Box& q) {
    const std::vector<const Entity*> want = brute(doc, q);
    std::vector<const Entity*> got;
    index.query_ordered(q, got);
    EXPECT_EQ(got, want) << query_text(q);
    index.query(q, got);
    std::sort(got.begin(), got.end());
    std::vector<const Entity*> sorted = want;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(got, sorted) << query_text(q);
}

class Model {
public:
    explicit Model(unsigned seed) : rng_(seed) {}

    void run(int steps) {
        // Some entities before the index exists: it starts from them.
        for (int i = 0; i < 50; ++i) doc_.add(random_entity());
        SpatialIndex index(doc_);
        check(index);
        for (int step = 0; step < steps; ++step) {
            const int edits = 1 + pick(pick(10) == 0 ? 300 : 6);
            for (int k = 0; k < edits; ++k) edit();
            doc_.notify();
            ASSERT_TRUE(index.current());
            ASSERT_EQ(index.size(), doc_.entities.size());
            check(index);
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "step " << step << "\n" << log_;
                return;
            }
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    double coord() { return std::uniform_real_distribution<double>(-500.0, 500.0)(rng_); }
    // Now and then somewhere absurd: far away, gigantic or not a number.
    double wild() {
        switch (pick(40)) {
            case 0: return 1e9 + coord();
            case 1: return -1e15;
            case 2: return 1e300;
            case 3: return NaN;
            case 4: return INF;
            default: return coord();
        }
    }

    EntityPtr random_entity() {
        EntityPtr e;
        switch (pick(7)) {
            case 0:
                e = make<Line>(Pt{wild(), coord()}, Pt{coord(), wild()});
                break;
            case 1:
                e = make<Circle>(Pt{coord(), coord()}, 0.5 + pick(30));
                break;
            case 2:
                e = make<Arc>(Pt{coord(), coord()}, 1.0 + pick(50), double(pick(360)), double(pick(360)));
                break;
            case 3:
                e = make<PointEnt>(Pt{wild(), wild()});
                break;
            case 4: {
                std::vector<Vertex> v;
                const int n = pick(5);  // sometimes none: no geometry at all
                const double x = coord(), y = coord();
                for (int i = 0; i < n; ++i) v.push_back({x + pick(40), y + pick(40), pick(3) == 0 ? 0.4 : 0.0});
                e = make<Polyline>(std::move(v), pick(2) == 0);
                break;
            }
            case 5: {
                auto t = make<Text>();
                t->pos = {coord(), coord()};
                t->text = pick(4) == 0 ? "" : "Tekst";
                t->height = 1.0 + pick(10);
                t->rotation = pick(360);
                e = t;
                break;
            }
            default: {
                auto d = make<Dimension>();
                d->p1 = {coord(), coord()};
                d->p2 = {d->p1.x + 1 + pick(100), d->p1.y};
                d->loc = {d->p1.x, d->p1.y + 5 + pick(20)};
                e = d;
                break;
            }
        }
        if (pick(4) == 0) e->layer = "B";
        return e;
    }

    int random_id() {
        const std::vector<int> ids = doc_.entities.ids();
        return ids.empty() ? 0 : ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
    }

    void edit() {
        const int r = pick(20);
        const int id = random_id();
        if (r < 6 || id == 0) {
            doc_.add(random_entity());
            log_ += "add\n";
        } else if (r < 9) {
            removed_.push_back(doc_.remove(id));
            log_ += "remove " + std::to_string(id) + "\n";
        } else if (r < 13) {
            // Far away and back again, or a step aside.
            const double d = pick(5) == 0 ? 1e9 : coord();
            doc_.translate(id, d, -d);
            log_ += "move " + std::to_string(id) + "\n";
        } else if (r < 15) {
            doc_.modify(id, [&](Entity& e) {
                if (e.kind() == Kind::Circle) static_cast<Circle&>(e).radius = 0.5 + pick(300);
                if (e.kind() == Kind::Line) static_cast<Line&>(e).p2 = {wild(), wild()};
                if (e.kind() == Kind::Text) static_cast<Text&>(e).text = "Inny tekst\nw dwóch wierszach";
                e.layer = "0";
            });
            log_ += "modify " + std::to_string(id) + "\n";
        } else if (r < 16) {
            // Taken out and put back within the step: in its place again.
            EntityPtr e = doc_.remove(id);
            doc_.restore(e);
            log_ += "out and back " + std::to_string(id) + "\n";
        } else if (r < 17) {
            // Another object put over the id in place.
            EntityPtr c = doc_.entities.get(id)->clone();
            c->id = id;
            c->translate(3, 3);
            doc_.restore(c);
            log_ += "replace " + std::to_string(id) + "\n";
        } else if (r < 18 && !removed_.empty()) {
            // Undo of a delete: the same object comes back, in its place.
            const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(removed_.size())));
            EntityPtr e = removed_[i];
            removed_.erase(removed_.begin() + static_cast<std::ptrdiff_t>(i));
            if (e && !doc_.entities.contains(e->id)) {
                doc_.restore(e);
                log_ += "restore " + std::to_string(e->id) + "\n";
            }
        } else if (r < 19 && pick(6) == 0) {
            // The whole drawing replaced, as opening a file does: some of
            // it copied, some new; notified at once, the rest of the step later.
            Document other;
            for (const auto& e : doc_.entities)
                if (pick(3) != 0) other.add(e->clone());
            for (int k = pick(30); k > 0; --k) other.add(random_entity());
            doc_.replace_contents(other);
            removed_.clear();  // the ids start again
            log_ += "replace all\n";
        } else if (r < 19) {
            doc_.set_dimscale(0.5 + pick(8), false);
            log_ += "dimscale\n";
        } else {
            doc_.ensure_layer("B").visible = pick(2) == 0;
            doc_.layers_changed();
            log_ += "layer\n";
        }
    }

    void check(const SpatialIndex& index) {
        std::vector<Box> qs{
            {-600, -600, 600, 600},        // the whole usual area
            {0, 0, 100, 100},              // a view
            {-1e18, -1e18, 1e18, 1e18},    // everything finite
            {-INF, -INF, INF, INF},
            {50, 50, -50, -50},            // inverted
            {1e9 - 1000, -1e9 - 1000, 1e9 + 1000, -1e9 + 1000},  // where far moves go
            {NaN, 0, 10, 10},
        };
        for (int i = 0; i < 6; ++i) {
            const double x = coord(), y = coord(), s = pick(3) == 0 ? 200.0 : 2.0;
            qs.push_back({x, y, x + s, y + s});
        }
        for (const Box& q : qs) expect_same(doc_, index, q);
    }

    std::mt19937 rng_;
    Document doc_;
    std::vector<EntityPtr> removed_;
    std::string log_;
};

}  // namespace

TEST(SpatialIndex, AnswersAsAWalkOverTheDrawingAfterRandomEdits) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        Model(seed).run(250);
    }
}

TEST(SpatialIndex, EmptyDrawingAndEntitiesWithoutGeometry) {
    Document doc;
    SpatialIndex index(doc);
    std::vector<const Entity*> got;
    index.query({-INF, -INF, INF, INF}, got);
    EXPECT_TRUE(got.empty());
    index.query({NaN, NaN, NaN, NaN}, got);
    EXPECT_TRUE(got.empty());
    // A polyline of no vertices has the box Entity::bbox() gives it.
    const int id = doc.add(make<Polyline>(std::vector<Vertex>{}, false));
    doc.notify();
    ASSERT_EQ(doc.entities.get(id)->bbox(), (Box{0, 0, 0, 0}));
    expect_same(doc, index, {-1, -1, 1, 1});
    expect_same(doc, index, {5, 5, 6, 6});
}

// Boxes from absurd coordinates: no hang, no overflow, and the same answers
// as the walk (a NaN box meets every question under bbox_intersects).
TEST(SpatialIndex, HugeInfiniteAndNanCoordinates) {
    Document doc;
    for (int i = 0; i < 2000; ++i) doc.add(make<Circle>(Pt{i % 50 * 10.0, i / 50 * 10.0}, 3.0));
    const std::vector<std::pair<Pt, Pt>> lines{
        {{-1e308, 0}, {1e308, 0}},   // wider than a double can measure
        {{1e300, 1e300}, {1e300, 1e300}},
        {{-INF, 5}, {INF, 5}},
        {{NaN, 0}, {10, 10}},
        {{0, NaN}, {NaN, 0}},
        {{1e15, -1e15}, {1e15 + 1, -1e15 + 1}},
    };
    SpatialIndex index(doc);
    for (const auto& [a, b] : lines) doc.add(make<Line>(a, b));
    doc.add(make<PointEnt>(Pt{NaN, NaN}));
    doc.notify();
    const std::vector<Box> qs{
        {0, 0, 100, 100}, {200, 200, 201, 201}, {-1e308, -1e308, 1e308, 1e308}, {-INF, -INF, INF, INF},
        {1e300, 1e300, 1e300, 1e300}, {NaN, NaN, NaN, NaN}, {1e15, -1e15, 1e15, -1e15}, {10, 10, -10, -10},
    };
    for (const Box& q : qs) expect_same(doc, index, q);
    // Laid out again from such boxes alone (the drawing replaced by them).
    Document other;
    for (const auto& [a, b] : lines) other.add(make<Line>(a, b));
    doc.replace_contents(other);
    for (const Box& q : qs) expect_same(doc, index, q);
}

TEST(SpatialIndex, ReplaceContentsStartsOver) {
    Document doc;
    for (int i = 0; i < 100; ++i) doc.add(make<Line>(Pt{i * 1.0, 0}, Pt{i * 1.0, 10}));
    SpatialIndex index(doc);
    Document other;
    for (int i = 0; i < 300; ++i) other.add(make<Circle>(Pt{5000.0 + i, 5000.0}, 2.0));
    doc.replace_contents(other);
    EXPECT_EQ(index.size(), 300u);
    std::vector<const Entity*> got;
    index.query({0, 0, 100, 10}, got);
    EXPECT_TRUE(got.empty());
    expect_same(doc, index, {5000, 5000, 5100, 5001});
}

// A drawing replaced whole is read at the first question: the first one in
// the drawing's order walks it, a later one builds the index from the
// drawing as it is then; changes made before that build and notified after
// it are taken again without harm.
TEST(SpatialIndex, ReadsAReplacedDrawingAtTheFirstQuestion) {
    Document doc;
    for (int i = 0; i < 100; ++i) doc.add(make<Line>(Pt{i * 1.0, 0}, Pt{i * 1.0, 10}));
    SpatialIndex index(doc);
    expect_same(doc, index, {0, 0, 50, 10});
    Document other;
    std::vector<int> ids;
    for (int i = 0; i < 300; ++i) ids.push_back(other.add(make<Circle>(Pt{5000.0 + i, 5000.0}, 2.0)));
    doc.replace_contents(other);
    // Changes waiting for a notify when the first questions come.
    doc.translate(ids[0], -5000, -5000);
    const int added = doc.add(make<Line>(Pt{-20, -20}, Pt{-10, -10}));
    doc.remove(ids[1]);
    EXPECT_FALSE(index.current());
    std::vector<const Entity*> got;
    index.query_ordered({4990, 4990, 5100, 5010}, got);  // the walk
    EXPECT_EQ(got, brute(doc, {4990, 4990, 5100, 5010}));
    index.query(SpatialIndex::around({0, 0}, 3), got);  // the build, from the drawing as it is
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->id, ids[0]);
    doc.notify();
    EXPECT_TRUE(index.current());
    EXPECT_EQ(index.size(), doc.entities.size());
    expect_same(doc, index, {-25, -25, 5, 5});
    expect_same(doc, index, {4990, 4990, 5400, 5010});
    expect_same(doc, index, {0, 0, 100, 10});
    index.query(SpatialIndex::around({-15, -15}, 1), got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->id, added);
}

// An entity far away is filed in a border cell; moved near, it is found near
// and no longer far.
TEST(SpatialIndex, FarEntityMovedNear) {
    Document doc;
    for (int i = 0; i < 5000; ++i) doc.add(make<Circle>(Pt{i % 100 * 1.0, i / 100 * 1.0}, 0.2));
    const int far = doc.add(make<Circle>(Pt{1e12, -1e12}, 1.0));
    SpatialIndex index(doc);
    std::vector<const Entity*> got;
    index.query(SpatialIndex::around({1e12, -1e12}, 0.5), got);
    ASSERT_EQ(got.size(), 1u);
    doc.translate(far, -1e12 + 50.5, 1e12 + 20.5);
    doc.notify();
    index.query(SpatialIndex::around({1e12, -1e12}, 0.5), got);
    EXPECT_TRUE(got.empty());
    index.query(SpatialIndex::around({50.5, 20.5}, 0.1), got);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->id, far);
}

// A dimension's box follows the drawing's scale: a `style` set re-reads it.
TEST(SpatialIndex, DimensionsFollowTheScale) {
    Document doc;
    auto d = make<Dimension>();
    d->p1 = {0, 0};
    d->p2 = {100, 0};
    d->loc = {50, 10};
    doc.add(d);
    SpatialIndex index(doc);
    const Box before = d->bbox();
    doc.set_dimscale(20.0);
    ASSERT_NE(d->bbox(), before);
    expect_same(doc, index, {before.xmax + 0.01, before.ymin, d->bbox().xmax, d->bbox().ymax});
    expect_same(doc, index, {before.xmin, before.ymax + 0.01, before.xmax, d->bbox().ymax});
}

// The index may be made while changes wait for a notify (another listener
// keeps the recording on): it starts from the drawing as it is and takes the
// set that follows as it comes.
TEST(SpatialIndex, MadeWhileChangesWait) {
    Document doc;
    Subscription other(doc, [](const ChangeSet&) {});
    const int a = doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    const int b = doc.add(make<Line>(Pt{0, 5}, Pt{10, 5}));
    doc.remove(b);
    SpatialIndex index(doc);
    EXPECT_FALSE(index.current());
    doc.translate(a, 100, 0);
    doc.notify();
    EXPECT_TRUE(index.current());
    EXPECT_EQ(index.size(), 1u);
    expect_same(doc, index, {0, -1, 10, 1});
    expect_same(doc, index, {100, -1, 110, 1});
}

// A step that names most of the drawing (everything moved far away, its
// undo, a deletion of most and its undo) is read as a build: the answers
// stay the walk's, in the drawing's order, and nothing removed is kept.
TEST(SpatialIndex, BulkStepsAnswerAsTheWalk) {
    Document doc;
    for (int i = 0; i < 6000; ++i) {
        const Pt c{i % 100 * 1.5, i / 100 * 1.5};
        if (i % 3 == 0)
            doc.add(make<Line>(c, c + Pt{0.7, 0.3}));
        else
            doc.add(make<Circle>(c, 0.4));
    }
    SpatialIndex index(doc);
    const std::vector<Box> qs = {{10, 10, 40, 30}, {5000, 5000, 5100, 5030}, {-1, -1, 200, 200}, {140, 80, 160, 90}};
    auto check = [&] {
        for (const Box& q : qs) expect_same(doc, index, q);
    };
    check();
    const std::vector<int> ids = doc.entities.ids();
    for (int id : ids) doc.translate(id, 5000.25, 5000.5);
    doc.notify();
    check();
    for (int id : ids) doc.translate(id, -5000.25, -5000.5);
    doc.notify();
    check();
    std::vector<EntityPtr> gone;
    for (int id : ids)
        if (id % 4 != 0) gone.push_back(doc.remove(id));
    doc.notify();
    EXPECT_EQ(index.size(), doc.entities.size());
    check();
    doc.restore(gone);
    doc.notify();
    EXPECT_EQ(index.size(), doc.entities.size());
    check();
}
