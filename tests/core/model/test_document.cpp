/*
 * Checks that a Document keeps its entities, layers, dimension scale, underlays and listeners
 * consistent while a drawing is edited. Much of it is about bindings: reassociate() ties the
 * points of dimensions to references on other entities, and notify() moves bound dimensions along
 * before it calls the listeners. Small drawings made by hand fix the ranking and tolerance rules,
 * then random drawings compare reassociate() with plain_lookup() and plain_circle(), which spell
 * out the same rules as simple loops. The last test mixes edits and checks after each round that
 * no dimension lags behind its geometry. Expected bindings name entities by id, and add() gives
 * out ids from 1 in the order of the calls, so reordering the setup of a test changes its
 * expectations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/geom/geom.h"
#include "core/model/dimension.h"
#include "core/model/document.h"

using namespace vm;

namespace {
std::shared_ptr<Dimension> linear_between(Pt a, Pt b) {
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = a;
    d->p2 = b;
    d->loc = {(a.x + b.x) / 2, a.y + 10};
    return d;
}
}  // namespace

TEST(Document, NewDocument) {
    Document doc;
    ASSERT_EQ(doc.layers.size(), 1u);
    const Layer* l0 = doc.layers.find("0");
    ASSERT_TRUE(l0);
    EXPECT_EQ(*l0, (Layer{"0", 7, true, "Continuous"}));
    // An empty drawing has no box at all, which differs from an empty box at the origin.
    EXPECT_FALSE(doc.bounds());
    EXPECT_FALSE(doc.underlay_bounds());
    EXPECT_EQ(doc.dim_layer, "WYMIARY");
    EXPECT_EQ(doc.dimscale, 1.0);
    EXPECT_TRUE(doc.dimscale_auto);
    // Reading next_id() uses up no id: in the restore test it gives 11, and the add() after it
    // still gets 11.
    EXPECT_EQ(doc.next_id(), 1);
}

// add() creates the layer that an entity names if it is missing, with colour 4 for WYMIARY and 7
// for A.
TEST(Document, AddEnsuresLayersAndAttachesDimensions) {
    Document doc;
    auto d = linear_between({0, 0}, {10, 0});
    d->layer = "WYMIARY";
    EXPECT_EQ(doc.add(d), 1);
    EXPECT_EQ(doc.layers.find("WYMIARY")->color, 4);
    EXPECT_EQ(d->style, doc.dim_style);  // the shared style object
    auto l = make<Line>(Pt{0, 0}, Pt{1, 1});
    l->layer = "A";
    EXPECT_EQ(doc.add(l), 2);
    EXPECT_EQ(doc.layers.find("A")->color, 7);
    doc.layers.find("A")->color = 3;
    auto l2 = make<Line>();
    l2->layer = "A";
    doc.add(l2);
    EXPECT_EQ(doc.layers.find("A")->color, 3);  // an existing layer keeps its colour
    EXPECT_EQ(doc.entities.ids(), (std::vector<int>{1, 2, 3}));
}

// A color_center set in the dimension style wins over the layer's own colour for OSIE, so 5
// becomes 1. Any other unknown layer name gives 7.
TEST(Document, LayerColourOfTheAxisLayer) {
    Document doc;
    doc.ensure_layer("OSIE", 5);
    EXPECT_EQ(doc.layer_color("OSIE"), 5);
    doc.dim_style->color_center = 1;
    EXPECT_EQ(doc.layer_color("OSIE"), 1);
    Document bare;
    bare.dim_style->color_center = 1;
    EXPECT_EQ(bare.layer_color("OSIE"), 1);  // also without such a layer
    EXPECT_EQ(bare.layer_color("missing"), 7);
}

TEST(Document, RemoveAndRestoreKeepIdsAndMoveToTheEnd) {
    Document doc;
    auto a = make<Line>(), b = make<Line>(), c = make<Line>();
    doc.add(a);
    doc.add(b);
    doc.add(c);
    EntityPtr taken = doc.remove(1);
    EXPECT_EQ(taken, a);
    // An unknown id gives a null pointer, not an error.
    EXPECT_FALSE(doc.remove(99));
    doc.restore(taken);
    EXPECT_EQ(doc.entities.ids(), (std::vector<int>{1, 2, 3}));  // back in its place of the order
    EXPECT_EQ(doc.next_id(), 4);  // never lowered
    auto old = make<Line>();
    // Restoring an entity with a higher id lifts the counter above it, from 4 to 11. Otherwise a
    // later add() could give out an id that is already taken.
    old->id = 10;
    doc.restore(old);
    EXPECT_EQ(doc.next_id(), 11);
    EXPECT_EQ(doc.add(make<Line>()), 11);
}

// Taking out the 500 odd ids leaves a gap beside each remaining entity. The walk must still meet
// 2, 4, 6 and so on in order, and lookups by id must hit 500 and miss 501.
TEST(Document, ManyRemovalsKeepOrderAndLookups) {
    Document doc;
    for (int i = 0; i < 1000; ++i) doc.add(make<PointEnt>(Pt{double(i), 0}));
    for (int i = 1; i <= 1000; i += 2) doc.remove(i);
    EXPECT_EQ(doc.entities.size(), 500u);
    int expect = 2;
    for (const EntityPtr& e : doc.entities) {
        EXPECT_EQ(e->id, expect);
        expect += 2;
    }
    EXPECT_EQ(doc.entities.get(500)->id, 500);
    EXPECT_FALSE(doc.entities.get(501));
}

TEST(Document, VisibilityAndBounds) {
    Document doc;
    auto a = make<Line>(Pt{0, 0}, Pt{10, 5});
    auto b = make<Circle>(Pt{100, 100}, 10);
    b->layer = "hidden";
    doc.add(a);
    doc.add(b);
    doc.layers.find("hidden")->visible = false;
    // The circle's layer is switched off, so only the line counts. With false as argument the
    // circle counts too, and xmax becomes 100 + 10 = 110.
    EXPECT_EQ(*doc.bounds(), (Box{0, 0, 10, 5}));
    EXPECT_EQ(doc.bounds(false)->xmax, 110);
    EXPECT_EQ(doc.visible_entities().size(), 1u);
    auto orphan = make<Line>();
    // orphan is not added to the document, so its layer does not exist; an entity on an unknown
    // layer counts as visible.
    orphan->layer = "nowhere";
    EXPECT_TRUE(doc.is_visible(*orphan));
    doc.underlays.push_back(Underlay{"a.png", 0, 0, 10, 1, 1});
    // The last argument hides this underlay, so the box stays that of a.png alone.
    doc.underlays.push_back(Underlay{"b.png", 50, 50, 10, 1, 1, 0, 0.5, false});
    EXPECT_EQ(*doc.underlay_bounds(), (Box{0, 0, 10, 10}));
}

TEST(Document, NotifyFollowsDimensionsFirstThenListenersInOrder) {
    Document doc;
    auto l = make<Line>(Pt{0, 0}, Pt{10, 0});
    doc.add(l);
    auto d = linear_between({0, 0}, {10, 0});
    doc.add(d);
    // The result counts dimensions, not points: both ends bind here, yet it is 1.
    ASSERT_EQ(doc.reassociate(), 1);
    std::vector<std::string> calls;
    // Declared ahead of the first listener, which captures it by reference. The listener reads the
    // id when it is called, and by then the second subscription has filled it in.
    Document::ListenerId second = 0;
    doc.subscribe([&](const ChangeSet&) {
        // Reads the dimension while the listener runs, so the text a:20 proves that the dimension
        // had already followed the line's new end.
        calls.push_back("a:" + std::to_string(static_cast<int>(d->p2.x)));
        doc.subscribe([&](const ChangeSet&) { calls.push_back("late"); });
        doc.unsubscribe(second);
    });
    second = doc.subscribe([&](const ChangeSet&) { calls.push_back("b"); });
    l->p2 = {20, 0};
    // The point is written directly and not through doc.modify(), so the test has to call
    // invalidate() itself.
    l->invalidate();
    doc.notify();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:20"}));  // b was removed during the call, late comes next time
    calls.clear();
    doc.notify();
    EXPECT_EQ(calls.size(), 2u);  // a (adding another late one for next time), then the first late
    EXPECT_EQ(calls[1], "late");
}

// The count stays at 1 because the Subscription ends with its block and takes its listener out
// before the second notify().
TEST(Document, SubscriptionUnsubscribesWhenDestroyed) {
    Document doc;
    int n = 0;
    {
        Subscription s(doc, [&](const ChangeSet&) { ++n; });
        doc.notify();
    }
    doc.notify();
    EXPECT_EQ(n, 1);
}

// The circle and the line both offer a reference at (0, 0), and the better rank wins although the
// circle has the lower id. The other end, at (3, 2e-4), has no reference near it. A dimension that
// already has a binding is neither extended nor counted, and an angular one is not bound at all,
// hence the result of 1.
TEST(Document, ReassociateRanksAndTolerances) {
    Document doc;
    auto c = make<Circle>(Pt{10, 0}, 10);  // q180 at (0, 0)
    doc.add(c);
    auto l = make<Line>(Pt{0, 0}, Pt{0, 50});  // p1 at (0, 0)
    doc.add(l);
    auto t = make<Text>();  // plain text at (0, 0): never a candidate
    doc.add(t);
    auto d = linear_between({0, 0}, {3, 2e-4});
    doc.add(d);
    auto bound = make<Dimension>(DimKind::Linear);
    bound->assoc.set("p1", Binding{1, "c"});
    doc.add(bound);
    auto ang = make<Dimension>(DimKind::Angular);
    doc.add(ang);
    EXPECT_EQ(doc.reassociate(), 1);
    ASSERT_TRUE(d->assoc.find("p1"));
    EXPECT_EQ(*d->assoc.find("p1"), (Binding{2, "p1"}));  // "end" ranks before "qua"
    EXPECT_FALSE(d->assoc.find("p2"));
    EXPECT_EQ(bound->assoc.size(), 1u);
    EXPECT_TRUE(ang->assoc.empty());
}

TEST(Document, ReassociateRadialToCircleArcOrPolylineArc) {
    Document doc;
    doc.add(make<Line>(Pt{-100, -100}, Pt{100, 100}));
    // Bulge 1 makes the second segment a half circle from (10, 0) to (10, 10), so its centre is
    // (10, 5) and its radius 5. Segments are numbered from 0, which gives the name a1.
    auto pl = make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 1}, {10, 10, 0}}, false);
    doc.add(pl);
    // Lies on the same circle as that segment but was added later, so the polyline gets the
    // binding.
    auto arc = make<Arc>(Pt{10, 5}, 5, 0, 90);
    doc.add(arc);
    auto d = make<Dimension>(DimKind::Diameter);
    // The centre is off by 5e-5, which still binds. The radius of far is off by 1e-3, which does
    // not, so centre and radius must both fit.
    d->p1 = {10, 5 + 5e-5};
    d->radius = 5;
    doc.add(d);
    auto far = make<Dimension>(DimKind::Radius);
    far->p1 = {10, 5};
    far->radius = 5.001;
    doc.add(far);
    EXPECT_EQ(doc.reassociate(), 1);
    EXPECT_EQ(*d->assoc.find("circle"), (Binding{2, "a1"}));
    EXPECT_TRUE(far->assoc.empty());
}

TEST(Document, ReassociateWithManyCandidatesUsesTheSameRules) {
    Document doc;
    for (int i = 0; i < 500; ++i) doc.add(make<Line>(Pt{i * 10.0, 0}, Pt{i * 10.0 + 5, 0}));
    // The circle gets id 501. Its box covers all the lines, yet it must still be found at its top,
    // (2500, 3000), and at its left end, (2500 - 3000, 0).
    auto big = make<Circle>(Pt{2500, 0}, 3000);
    doc.add(big);
    auto d = linear_between({1230, 0}, {1235, 0});
    doc.add(d);
    auto e = linear_between({2500, 3000}, {-500, 0});
    doc.add(e);
    EXPECT_EQ(doc.reassociate(), 2);
    EXPECT_EQ(*d->assoc.find("p1"), (Binding{124, "p1"}));
    EXPECT_EQ(*d->assoc.find("p2"), (Binding{124, "p2"}));
    EXPECT_EQ(*e->assoc.find("p1"), (Binding{501, "q90"}));
    EXPECT_EQ(*e->assoc.find("p2"), (Binding{501, "q180"}));
}

// The return value says whether dimscale changed. A single point has no extent to work from, so
// nothing happens; 1000 by 500 gives 5. With dimscale_auto off, even a drawing ten times as wide
// leaves the scale alone.
TEST(Document, AutoDimscale) {
    Document doc;
    doc.add(make<PointEnt>(Pt{5, 5}));
    EXPECT_FALSE(doc.auto_dimscale());  // a single point
    doc.add(make<Line>(Pt{0, 0}, Pt{1000, 500}));
    EXPECT_TRUE(doc.auto_dimscale());
    EXPECT_DOUBLE_EQ(doc.dimscale, 5.0);
    EXPECT_FALSE(doc.auto_dimscale());  // unchanged within 1e-9
    doc.dimscale_auto = false;
    doc.add(make<Line>(Pt{0, 0}, Pt{10000, 0}));
    EXPECT_FALSE(doc.auto_dimscale());
    EXPECT_DOUBLE_EQ(doc.dimscale, 5.0);
}

// The new scale is written into k of the dimensions already in the drawing, except that one with
// kfix set keeps its own 2.
TEST(Document, SetDimscaleKeepsOwnFixedScale) {
    Document doc;
    auto d = linear_between({0, 0}, {1, 0});
    auto fixed = linear_between({0, 0}, {1, 0});
    fixed->kfix = 2.0;
    doc.add(d);
    doc.add(fixed);
    int notified = 0;
    doc.subscribe([&](const ChangeSet&) { ++notified; });
    // Passing false leaves the listeners uncalled; without the argument they are notified once.
    doc.set_dimscale(10, false);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(d->k, 10);
    EXPECT_EQ(fixed->k, 2);
    doc.set_dimscale(20);
    EXPECT_EQ(notified, 1);
}

// Three groups are checked. Entities, layers, file path, style, scale and underlays come from
// other; the current layer and the print overrides are reset; dim_layer and the listeners of doc
// stay.
TEST(Document, ReplaceContents) {
    Document doc;
    int calls = 0;
    doc.subscribe([&](const ChangeSet&) { ++calls; });
    doc.current_layer = "X";
    doc.print_overrides["ALL"] = PrintOverride{};
    doc.dim_layer = "MY_DIMS";
    Document other;
    other.add(make<Line>(Pt{0, 0}, Pt{5, 5}));
    other.ensure_layer("B", 2);
    other.file_path = "a.dxf";
    other.dxf_version = "R2010";
    other.dimscale = 10;
    other.dimscale_from_file = true;
    other.underlays.push_back(Underlay{"u.png"});
    const auto style = other.dim_style;
    doc.replace_contents(other);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(doc.entities.size(), 1u);
    EXPECT_TRUE(doc.layers.contains("B"));
    EXPECT_EQ(doc.file_path, "a.dxf");
    // The style object itself is taken over, since the check compares pointers and not fields.
    EXPECT_EQ(doc.dim_style, style);
    EXPECT_EQ(doc.dimscale, 10);
    // Ends up false although other still has the default of true, so a later auto_dimscale()
    // leaves the scale of 10 that came over.
    EXPECT_FALSE(doc.dimscale_auto);
    EXPECT_EQ(doc.current_layer, "0");
    EXPECT_TRUE(doc.print_overrides.empty());
    EXPECT_EQ(doc.dim_layer, "MY_DIMS");
    EXPECT_EQ(doc.next_id(), 2);
    EXPECT_EQ(doc.underlays.size(), 1u);
}

TEST(Document, ReassociatePicksTheBestRefPerPoint) {
    // Circle 1: centre c (0, 0), quadrants at (10, 0) and (0, 10).
    // Line 2: its midpoint lies on the circle's q90.
    // Line 3: its start lies on the circle's q0; its end on line 4's start.
    // Point 5 at (60, 60): a node, ranked below every named kind.
    // Padded with far-away points the same rules hold on the indexed path
    // that large drawings take.
    const auto fixture = [](bool padded) {
        auto doc = std::make_unique<Document>();
        doc->add(make<Circle>(Pt{0, 0}, 10));
        doc->add(make<Line>(Pt{-20, 10}, Pt{20, 10}));
        doc->add(make<Line>(Pt{10, 0}, Pt{30, 0}));
        doc->add(make<Line>(Pt{30, 0}, Pt{40, 0}));
        doc->add(make<PointEnt>(Pt{60, 60}));
        // The padding is added last and far from every tested point, so the ids 1 to 5 and the
        // expected bindings hold for both sizes.
        if (padded)
            for (int i = 0; i < 200; ++i) doc->add(make<Line>(Pt{1000.0 + i, 500}, Pt{1000.5 + i, 900}));
        return doc;
    };
    using B = std::optional<Binding>;
    struct Case {
        const char* what;
        DimKind kind;
        Pt p1, p2;
        double tol;
        B want1, want2;
    };
    const double tol = 1e-4;
    const Case cases[] = {
        {"mid before qua, end before qua", DimKind::Linear, {0, 10}, {10, 0}, tol, Binding{2, "mid"}, Binding{3, "p1"}},
        {"equal ranks: the earlier entity", DimKind::Aligned, {30, 0}, {0, 0}, tol, Binding{3, "p2"}, Binding{1, "c"}},
        {"within the tolerance, outside the box", DimKind::Linear, {40 + 6e-5, 6e-5}, {-20 - 9e-5, 10}, tol,
         Binding{4, "p2"}, Binding{2, "p1"}},
        {"beyond the tolerance", DimKind::Linear, {40 + 2e-4, 0}, {30, 2e-4}, tol, B{}, B{}},
        {"a wider tolerance", DimKind::Linear, {40 + 2e-4, 0}, {30, 2e-4}, 1e-3, Binding{4, "p2"}, Binding{3, "p2"}},
        {"a node still binds", DimKind::Linear, {60, 60}, {61, 60}, tol, Binding{5, "p"}, B{}},
        {"a leader binds its tip only", DimKind::Leader, {-20, 10}, {10, 0}, tol, Binding{2, "p1"}, B{}},
        {"angular dimensions stay unbound", DimKind::Angular, {10, 0}, {0, 10}, tol, B{}, B{}},
    };
    for (bool padded : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(padded ? "padded" : "small");
            auto doc = fixture(padded);
            auto d = linear_between(c.p1, c.p2);
            // The helper builds a linear dimension; changing the kind afterwards keeps both
            // points, so a leader or an angular dimension still has a tempting second point that
            // must stay unbound.
            d->kind = c.kind;
            doc->add(d);
            EXPECT_EQ(doc->reassociate(c.tol), (c.want1 || c.want2) ? 1 : 0);
            const Binding* b1 = d->assoc.find("p1");
            const Binding* b2 = d->assoc.find("p2");
            EXPECT_EQ(b1 ? B{*b1} : B{}, c.want1);
            EXPECT_EQ(b2 ? B{*b2} : B{}, c.want2);
            // Also catches a binding stored under a name other than p1 or p2.
            EXPECT_EQ(d->assoc.size(), std::size_t(c.want1.has_value()) + std::size_t(c.want2.has_value()));
        }
    }
}

// Source and target are the same object, so clearing the target before reading the source would
// lose the drawing. The current layer is still reset to 0 and the listeners are still called once.
TEST(Document, ReplaceContentsWithItselfKeepsTheDrawing) {
    Document doc;
    doc.add(make<Line>(Pt{0, 0}, Pt{5, 5}));
    doc.ensure_layer("B", 2);
    doc.underlays.push_back(Underlay{"u.png"});
    doc.current_layer = "B";
    int calls = 0;
    doc.subscribe([&](const ChangeSet&) { ++calls; });
    doc.replace_contents(doc);
    EXPECT_EQ(doc.entities.ids(), (std::vector<int>{1}));
    EXPECT_EQ(doc.layers.names(), (std::vector<std::string>{"0", "B"}));
    EXPECT_EQ(doc.underlays.size(), 1u);
    EXPECT_EQ(doc.next_id(), 2);
    EXPECT_EQ(doc.current_layer, "0");
    EXPECT_EQ(calls, 1);
}

// The exception leaves notify() itself, so listeners subscribed after the failing one miss that
// change, and the caller has to deal with the error.
TEST(Document, AFailingListenerStopsTheRestAndReachesTheCaller) {
    Document doc;
    std::vector<int> calls;
    doc.subscribe([&](const ChangeSet&) { calls.push_back(1); });
    doc.subscribe([&](const ChangeSet&) {
        calls.push_back(2);
        throw std::runtime_error("listener");
    });
    doc.subscribe([&](const ChangeSet&) { calls.push_back(3); });
    EXPECT_THROW(doc.notify(), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

namespace {

// The binding rules written out plainly, for the comparison below: every
// entity (not a text, not a dimension) in the drawing's order, its box
// grown by tol holding the point, the reference of lowest rank within tol.
std::optional<Binding> plain_lookup(const Document& doc, Pt p, double tol) {
    std::optional<Binding> best;
    // Only ranks below this start value can be chosen, so it must stay above every rank that
    // bind_rank() gives to a usable reference.
    int best_rank = 100;
    for (const auto& e : doc.entities) {
        if (e->kind() == Kind::Dimension || e->kind() == Kind::Text) continue;
        const Box b = e->bbox();
        // Written as a negated condition on purpose: with a NaN coordinate every comparison is
        // false, so the entity is skipped. Turned round into "outside" tests, NaN would pass.
        if (!(p.x >= b.xmin - tol && p.x <= b.xmax + tol && p.y >= b.ymin - tol && p.y <= b.ymax + tol)) continue;
        for (const SnapRef& r : e->snap_refs()) {
            if (r.ref.empty() || geom::dist(r.p, p) > tol) continue;
            // Strictly lower, so among equal ranks the entity that comes first in the drawing
            // keeps the binding.
            if (bind_rank(r.kind) < best_rank) {
                best_rank = bind_rank(r.kind);
                best = Binding{e->id, r.ref};
            }
        }
    }
    return best;
}

// The counterpart of plain_lookup() for radius and diameter dimensions. There is no ranking: the
// first entity whose circle fits in both centre and radius wins, and within a polyline the first
// such segment. Circles and arcs are asked for the name circle, segments for a0, a1 and so on; a
// name that yields no circle is passed over.
std::optional<Binding> plain_circle(const Document& doc, const Dimension& d, double tol) {
    for (const auto& e : doc.entities) {
        if (e->kind() == Kind::Dimension || e->kind() == Kind::Text) continue;
        std::vector<std::string> names;
        if (e->kind() == Kind::Circle || e->kind() == Kind::Arc) names.push_back("circle");
        if (e->kind() == Kind::Polyline)
            for (std::size_t i = 0; i < static_cast<const Polyline&>(*e).segment_count(); ++i)
                names.push_back("a" + std::to_string(i));
        for (const std::string& n : names)
            if (const auto c = e->ref_circle(n))
                if (geom::dist(c->center, d.p1) <= tol && std::fabs(c->r - d.radius) <= tol) return Binding{e->id, n};
    }
    return std::nullopt;
}

}  // namespace

// Random drawings whose dimensions sit on references, near them, between
// them and nowhere (a few not even at a number), with few and with many
// dimensions: reassociate binds exactly as the plain rules say.
TEST(Document, ReassociateBindsAsThePlainRulesSay) {
    const double tol = 1e-4;
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        // A fixed seed makes a failure repeatable with the same toolchain. The standard does not
        // fix the numbers that the distributions draw, so no expected value may be written down as
        // a constant here.
        std::mt19937 rng(seed);
        auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
        auto pick = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
        Document doc;
        // Odd seeds give 40 entities and 6 dimensions, even ones 600 and 300, so small and large
        // drawings are both covered.
        const int n = seed % 2 ? 40 : 600;
        for (int i = 0; i < n; ++i) {
            // Whole coordinates let references of different entities fall on the same spot, which
            // makes rank and drawing order decide.
            const Pt c{std::round(u(-500, 500)), std::round(u(-500, 500))};
            switch (pick(6)) {
                case 0: doc.add(make<Line>(c, Pt{c.x + std::round(u(-50, 50)), c.y})); break;
                case 1: doc.add(make<Circle>(c, std::round(u(1, 40)))); break;
                case 2: doc.add(make<Arc>(c, std::round(u(1, 40)), 90.0 * pick(4), 90.0 * pick(4) + 45)); break;
                case 3:
                    doc.add(make<Polyline>(
                        std::vector<Vertex>{{c.x, c.y, 0}, {c.x + 10, c.y, pick(2) ? 1.0 : 0.0}, {c.x + 10, c.y + 10, 0}},
                        pick(2) == 0));
                    break;
                case 4: doc.add(make<PointEnt>(c)); break;
                default: {
                    auto t = make<Text>();
                    t->pos = c;
                    t->text = "T";
                    doc.add(t);
                }
            }
        }
        // Points taken from the drawing's own references, moved by nothing,
        // by less than tol and by more.
        std::vector<SnapRef> refs;
        std::vector<RefCircle> circles;
        for (const auto& e : doc.entities) {
            for (const SnapRef& r : e->snap_refs()) refs.push_back(r);
            // Asks only for the name circle; polyline segments go by a0, a1 and so on.
            if (const auto c = e->ref_circle("circle")) circles.push_back(*c);
        }
        // refs must not be empty, or pick(0) would ask for a number from 0 to -1. One point in ten
        // is placed at random; the others are shifted in x only.
        auto near = [&]() -> Pt {
            if (pick(10) == 0) return {u(-600, 600), u(-600, 600)};
            const Pt p = refs[static_cast<std::size_t>(pick(static_cast<int>(refs.size())))].p;
            const double off = std::array<double, 3>{0.0, 5e-5, 5e-4}[static_cast<std::size_t>(pick(3))];
            return {p.x + off, p.y};
        };
        std::vector<std::shared_ptr<Dimension>> dims;
        const int m = seed % 2 ? 6 : 300;
        for (int i = 0; i < m; ++i) {
            const int k = pick(5);
            auto d = make<Dimension>(k == 0 ? DimKind::Leader : k == 1 ? DimKind::Radius : k == 2 ? DimKind::Diameter
                                                                                                  : DimKind::Linear);
            d->p1 = near();
            d->p2 = near();
            if ((k == 1 || k == 2) && !circles.empty()) {
                const RefCircle& c = circles[static_cast<std::size_t>(pick(static_cast<int>(circles.size())))];
                // This shift of the centre exceeds tol and rules the chosen circle out, while the
                // shift of the radius by 5e-5 on the next line stays within it.
                d->p1 = {c.center.x + (pick(3) == 0 ? 5e-4 : 0.0), c.center.y};
                d->radius = c.r + (pick(4) == 0 ? 5e-5 : 0.0);
            }
            // Indices 3 and 4 lie below the smaller count of 6, so every seed gets a NaN and an
            // infinite coordinate. Neither may bind or upset the search.
            if (i == 3) d->p1 = {std::numeric_limits<double>::quiet_NaN(), 0.0};
            if (i == 4) d->p2 = {std::numeric_limits<double>::infinity(), 0.0};
            d->loc = {d->p1.x, d->p1.y + 5};
            doc.add(d);
            dims.push_back(d);
        }
        // Worked out before reassociate() runs, so the expectation cannot be influenced by the
        // bindings it sets. Each dimension gets one entry per name it may bind, empty where no
        // binding is expected.
        std::vector<std::vector<std::pair<std::string, std::optional<Binding>>>> want;
        for (const auto& d : dims) {
            std::vector<std::pair<std::string, std::optional<Binding>>> w;
            switch (d->kind) {
                case DimKind::Linear:
                case DimKind::Aligned:
                    w.emplace_back("p1", plain_lookup(doc, d->p1, tol));
                    w.emplace_back("p2", plain_lookup(doc, d->p2, tol));
                    break;
                case DimKind::Leader: w.emplace_back("p1", plain_lookup(doc, d->p1, tol)); break;
                case DimKind::Radius:
                case DimKind::Diameter: w.emplace_back("circle", plain_circle(doc, *d, tol)); break;
                default: break;
            }
            want.push_back(std::move(w));
        }
        int bound = 0;
        for (const auto& w : want)
            bound += std::any_of(w.begin(), w.end(), [](const auto& kv) { return kv.second.has_value(); }) ? 1 : 0;
        EXPECT_EQ(doc.reassociate(tol), bound) << seed;
        // Guards the test itself: if hardly anything were bound, both sides could agree on
        // nothing. The small drawings are left out because six dimensions are too few for such a
        // share.
        if (m > 100) {
            EXPECT_GT(bound, m / 2) << seed;  // most of them sit on references
        }
        for (std::size_t i = 0; i < dims.size(); ++i)
            for (const auto& [key, b] : want[i]) {
                const Binding* got = dims[i]->assoc.find(key);
                // Has to be an ASSERT: if only got had a value, the comparison below would read an
                // empty optional.
                ASSERT_EQ(got != nullptr, b.has_value()) << seed << " dim " << i << " " << key;
                if (got) {
                    EXPECT_EQ(*got, *b) << seed << " dim " << i << " " << key;
                }
            }
    }
}

// Bound dimensions follow through every way a change reaches the drawing,
// looked at only where something changed: after every notify no dimension
// is left behind its geometry, also one bound anew, one put back, and after
// more changes at once than the drawing has dimensions.
TEST(Document, BoundDimensionsFollowEveryChangeWithoutAWalkOverAll) {
    Document doc;
    std::vector<int> lines;
    for (int i = 0; i < 12; ++i) lines.push_back(doc.add(make<Line>(Pt{0.5, 10.25 * i}, Pt{30.75, 10.25 * i + 3})));
    // Binds to the start of line a and the end of line b, and builds the dimension from those same
    // points, so it is in step with its geometry from the beginning.
    const auto bound = [&](int a, int b) {
        const auto& la = static_cast<const Line&>(*doc.entities.get(a));
        const auto& lb = static_cast<const Line&>(*doc.entities.get(b));
        auto d = linear_between(la.p1, lb.p2);
        d->assoc.set("p1", Binding{a, "p1"});
        d->assoc.set("p2", Binding{b, "p2"});
        return d;
    };
    std::vector<int> dims;
    // Pairs neighbouring lines, which makes six dimensions that share no line at first.
    for (int i = 0; i + 1 < 12; i += 2) dims.push_back(doc.add(bound(lines[i], lines[i + 1])));
    doc.notify();
    const EntityLookup lookup = [&](int id) -> const Entity* { return doc.entities.get(id); };
    const auto none_behind = [&](const std::string& after) {
        for (int id : dims) {
            const Entity* e = doc.entities.get(id);
            if (!e) continue;
            // update_assoc() reports whether it had to change anything. It runs on a copy, because
            // on the real dimension it would repair the very lag this check looks for and hide it
            // from later rounds.
            EntityPtr copy = e->state();
            EXPECT_FALSE(static_cast<Dimension&>(*copy).update_assoc(lookup))
                << "dimension " << id << " after " << after;
        }
    };
    std::mt19937 rng(7);
    const auto pick = [&](const std::vector<int>& v) {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
    };
    const auto shift = [&] { return std::uniform_real_distribution<double>(-7.5, 7.5)(rng); };
    // 300 rounds run each of the seven kinds of change at least 42 times.
    for (int round = 0; round < 300; ++round) {
        std::string what;
        switch (round % 7) {
            case 0:
                what = "translate";
                doc.translate(pick(lines), shift(), shift());
                break;
            case 1: {
                what = "set_state";
                const int id = pick(lines);
                EntityPtr st = doc.entities.get(id)->state();
                static_cast<Line&>(*st).p2 = Pt{shift(), shift()};
                doc.set_state(id, *st);
                break;
            }
            case 2:
                what = "modify";
                doc.modify(pick(lines), [&](Entity& e) { static_cast<Line&>(e).p1.x += shift(); });
                break;
            case 3: {
                what = "bound anew";
                const int id = pick(dims);
                EntityPtr st = doc.entities.get(id)->state();
                // Only the binding changes here, not the stored p2, so notify() has to react to a
                // changed dimension as well as to changed geometry.
                static_cast<Dimension&>(*st).assoc.set("p2", Binding{pick(lines), "p1"});
                doc.set_state(id, *st);
                break;
            }
            case 4: {
                what = "taken out, changed and put back";
                const int id = pick(lines);
                EntityPtr e = doc.remove(id);
                // Notifies while the line is missing, so dimensions bound to it look up an id that
                // gives nothing. They must keep their binding through this, or they could not
                // follow once the line is back.
                doc.notify();
                // The move happens outside the document, which learns of it only through
                // restore().
                e->translate(shift(), shift());
                doc.restore(e);
                break;
            }
            case 5:
                what = "more changes than dimensions";
                // There are six dimensions at first and one more every seven rounds, so twenty
                // changes outnumber them in the early rounds.
                for (int i = 0; i < 20; ++i) doc.translate(pick(lines), shift(), shift());
                break;
            default: {
                what = "a line and a dimension added";
                lines.push_back(doc.add(make<Line>(Pt{shift(), shift()}, Pt{shift() + 40, shift()})));
                // Binds the new dimension to the line added just before it, so both arrive in the
                // same notify().
                dims.push_back(doc.add(bound(lines.back(), pick(lines))));
                break;
            }
        }
        doc.notify();
        none_behind(what);
        // Each round builds on the one before, so after a failure the later rounds would mostly
        // repeat it.
        if (HasFailure()) return;
    }
}
