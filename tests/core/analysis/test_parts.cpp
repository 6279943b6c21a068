// Parts, identical positions and names: assembly from contours, balloon
// anchors, signatures, numbering, naming and regrouping.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "core/analysis/measure.h"
#include "core/analysis/parts.h"
#include "support/analysis_fixtures.h"
#include "support/fake_fonts.h"

namespace vm {
namespace {

using analysis::HoleKind;
using analysis::PartGroups;

std::vector<std::string> names(const PartGroups& g) {
    std::vector<std::string> out;
    for (const auto& p : g) out.push_back(p->name);
    return out;
}

// A 100 × 50 rectangle of lines at (x, y) with a Ø10 hole 20, 25 from its corner.
std::vector<int> plate_with_hole(Document& doc, double x, double y) {
    // The four outline ids come first and the hole's id last; the tests index the result as [0] to
    // [3] for the body and [4] for the hole.
    std::vector<int> ids = test::rect_lines(doc, x, y, x + 100, y + 50);
    ids.push_back(test::circle(doc, {x + 20, y + 25}, 5));
    return ids;
}

// GEOSContains_r gives 1 for true, 0 for false and 2 on an exception, so comparing with 1 makes a
// failed call read as not inside. A point exactly on the boundary is not contained either.
bool inside(const GEOSGeometry* poly, Pt p) {
    const geosx::Geom pt = geosx::point(p);
    return GEOSContains_r(geosx::ctx(), poly, pt.get()) == 1;
}

TEST(Parts, IdenticalPartsFormOnePositionAndATurnedCopyItsOwn) {
    Document doc;
    const auto a = plate_with_hole(doc, 0, 0);
    const auto b = plate_with_hole(doc, 300, 100);
    // The same plate turned by 90°: 50 × 100 with the hole moved accordingly.
    test::rect_lines(doc, 600, 0, 650, 100);
    // Seen from the corner the hole now sits at 25, 20 instead of 20, 25. Turned copies are not
    // matched, so this plate gets a position and a name of its own, with width before height:
    // 50×100.
    test::circle(doc, {625, 20}, 5);
    const PartGroups g = analysis::detect_parts(doc);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0]->number, 1);
    EXPECT_EQ(g[0]->qty(), 2);
    // Parts within a position are ordered by place, so the plate at x = 0 precedes the one at x =
    // 300.
    EXPECT_EQ(g[0]->parts[0]->body, (std::vector<int>{a[0], a[1], a[2], a[3]}));
    ASSERT_EQ(g[0]->parts[0]->holes.size(), 1u);
    EXPECT_EQ(g[0]->parts[0]->holes[0].kind, HoleKind::Circle);
    EXPECT_EQ(g[0]->parts[0]->holes[0].ents, (std::vector<int>{a[4]}));
    EXPECT_EQ(g[0]->parts[1]->body, (std::vector<int>{b[0], b[1], b[2], b[3]}));
    EXPECT_EQ(g[0]->all_ids(), (std::vector<int>{a[0], a[1], a[2], a[3], a[4], b[0], b[1], b[2], b[3], b[4]}));
    EXPECT_EQ(g[1]->number, 2);
    EXPECT_EQ(g[1]->qty(), 1);
    EXPECT_EQ(names(g), (std::vector<std::string>{"Blacha 100×50", "Blacha 50×100"}));
    for (const auto& grp : g)
        for (const auto& p : grp->parts) {
            EXPECT_EQ(p->group, grp->number);
            EXPECT_EQ(p->name, grp->name);
            EXPECT_FALSE(p->custom_name);
        }
}

TEST(Parts, SignatureIgnoresDirectionStartVertexAndLayerButNotTheEntityKind) {
    Document doc;
    test::rect_polyline(doc, 0, 0, 100, 50);
    auto turned = make<Polyline>(std::vector<Vertex>{{300, 50, 0}, {300, 0, 0}, {400, 0, 0}, {400, 50, 0}}, true);
    turned->layer = "INNA";
    doc.add(turned);
    test::rect_lines(doc, 600, 0, 700, 50);
    test::line(doc, {800, 0}, {800, 50});  // the same rectangle drawn the other way round
    test::line(doc, {800, 50}, {900, 50});
    test::line(doc, {900, 50}, {900, 0});
    test::line(doc, {900, 0}, {800, 0});
    const PartGroups g = analysis::detect_parts(doc);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0]->qty(), 2);
    EXPECT_EQ(g[1]->qty(), 2);
    // The first field of a signature row tells the entity kind, P for a polyline and L for a line,
    // which is why the same rectangle in two kinds makes two positions.
    EXPECT_NE(g[0]->parts[0]->sig, g[1]->parts[0]->sig);
    EXPECT_EQ(std::get<std::string>(g[0]->parts[0]->sig[0][0]), "P");
    EXPECT_EQ(std::get<std::string>(g[1]->parts[0]->sig[0][0]), "L");
    // Below half a rounding step apart still counts as the same.
    Document near;
    test::rect_polyline(near, 0, 0, 100, 50);
    // The width is 100.02 here and 100.1 in the next document, against 100 for the first plate:
    // only the smaller difference is lost in rounding.
    test::rect_polyline(near, 200, 0, 300.02, 50);
    EXPECT_EQ(analysis::detect_parts(near).size(), 1u);
    Document far;
    test::rect_polyline(far, 0, 0, 100, 50);
    test::rect_polyline(far, 200, 0, 300.1, 50);
    EXPECT_EQ(analysis::detect_parts(far).size(), 2u);
}

TEST(Parts, LargestPositionFirstPartsLeftToRightThenBottomToTop) {
    Document doc;
    // The drawing order matches neither result, so ids cannot produce it by chance. The single 300
    // × 200 plate outranks three smaller ones, so quantity does not decide. Inside a position x is
    // compared before y, which puts the plate at (0, 500) first.
    const int small_hi = test::rect_polyline(doc, 500, 300, 600, 350);
    const int small_lo = test::rect_polyline(doc, 500, 0, 600, 50);
    const int small_left = test::rect_polyline(doc, 0, 500, 100, 550);
    const int big = test::rect_polyline(doc, 1000, 1000, 1300, 1200);
    const PartGroups g = analysis::detect_parts(doc);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0]->parts[0]->body, (std::vector<int>{big}));
    EXPECT_EQ(g[0]->name, "Płyta 300×200");
    EXPECT_EQ(g[1]->number, 2);
    ASSERT_EQ(g[1]->qty(), 3);
    EXPECT_EQ(g[1]->parts[0]->body, (std::vector<int>{small_left}));
    EXPECT_EQ(g[1]->parts[1]->body, (std::vector<int>{small_lo}));
    EXPECT_EQ(g[1]->parts[2]->body, (std::vector<int>{small_hi}));
}

TEST(Parts, NamesFromShapeAndSize) {
    struct Case {
        const char* want;
        std::function<void(Document&)> draw;
    };
    const Case cases[] = {
        {"Płaskownik 300×10", [](Document& d) { test::rect_polyline(d, 0, 0, 300, 10); }},
        {"Profil 300×20", [](Document& d) { test::rect_polyline(d, 0, 0, 300, 20); }},
        {"Płyta 150×120", [](Document& d) { test::rect_polyline(d, 0, 0, 150, 120); }},
        {"Blacha 150×80", [](Document& d) { test::rect_polyline(d, 0, 0, 150, 80); }},
        {"Blacha 150×120",
         [](Document& d) {
             // The same rectangle without the hole is named Płyta above; the hole alone makes it
             // Blacha.
             test::rect_polyline(d, 0, 0, 150, 120);
             test::circle(d, {75, 60}, 10);
         }},
        {"Blacha 12,35×40", [](Document& d) { test::rect_polyline(d, 0, 0, 12.345, 40); }},
        {"Profil 60×40×3",
         [](Document& d) {
             // A second rectangle 3 inside on every side leaves an even wall of 3, which becomes
             // the third number.
             test::rect_lines(d, 0, 0, 60, 40);
             test::rect_lines(d, 3, 3, 57, 37);
         }},
        {"Profil 100×80×5",
         [](Document& d) {
             test::rect_lines(d, 0, 0, 100, 80);
             test::rect_lines(d, 5, 5, 95, 75);
         }},
        {"Ramka 100×80 (profil 5)",
         [](Document& d) {
             test::rect_lines(d, 0, 0, 100, 80);
             test::rect_lines(d, 5, 5, 95, 75);
             // The line joins an outer corner to the inner one, like a mitre. With the two
             // rectangles unchanged from the case above, it alone turns Profil into Ramka.
             test::line(d, {0, 0}, {5, 5});
         }},
    };
    for (const Case& c : cases) {
        Document doc;
        c.draw(doc);
        const PartGroups g = analysis::detect_parts(doc);
        ASSERT_EQ(g.size(), 1u) << c.want;
        EXPECT_EQ(g[0]->name, c.want);
    }
}

std::shared_ptr<test::FakeFonts> parts_square_font() {
    auto f = std::make_shared<test::FakeFonts>();
    // Width and outline go by bytes, not characters: a letter such as ż takes two bytes in UTF-8
    // and so gives two squares.
    f->width = [](std::string_view line) { return 1.0 * static_cast<double>(line.size()); };
    f->outline = [](std::string_view line, double) {
        std::vector<geosx::Geom> parts;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Each unit square starts 1.2 after the last, so 0.2 stays free between letters and
            // the pieces never touch. A blank adds no polygon but still takes up its 1.2.
            const double x = 1.2 * static_cast<double>(i);
            if (line[i] != ' ') parts.push_back(geosx::polygon({{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}}));
        }
        return GlyphOutline{geosx::collection(GEOS_MULTIPOLYGON, std::move(parts)), 1.2 * line.size()};
    };
    return f;
}

TEST(Parts, LaserTextAloneIsNamedByItsTextWithSingleBlanks) {
    const ScopedFontServices fonts(parts_square_font());
    for (const auto& [text, want] : std::vector<std::pair<std::string, std::string>>{
             {"AB   CD", "Napis AB CD"},
             {"  Zażółć\u00A0 gęślą  ", "Napis Zażółć gęślą"},
             {"ABCDEFGHIJ KLMNOPQRSTUVWXYZ", "Napis ABCDEFGHIJ KLMNOPQRS"}}) {
        Document doc;
        auto t = make<LaserText>();
        t->text = text;
        t->height = 10;
        t->mode = LaserMode::Outline;
        doc.add(t);
        const PartGroups g = analysis::detect_parts(doc);
        ASSERT_EQ(g.size(), 1u) << text;
        const std::string& name = g[0]->name;
        // Blank runs, the no-break space included, shrink to one and the ends are trimmed; the
        // third text is cut to 20 characters. Only the prefix is compared, with the blank after
        // it, because the size that follows depends on the fake font.
        EXPECT_EQ(name.substr(0, want.size() + 1), want + " ") << name;
        EXPECT_NE(name.find("×"), std::string::npos) << name;
        EXPECT_TRUE(g[0]->parts[0]->voids.empty());
    }
}

TEST(Parts, LooseLinesGoToTheSmallestPartHoldingThem) {
    Document doc;
    const int plate = test::rect_polyline(doc, 0, 0, 200, 200);
    const int inner = test::rect_polyline(doc, 50, 50, 150, 150);
    test::circle(doc, {100, 100}, 10);  // makes the inner outline a part of its own
    const int on_inner = test::line(doc, {60, 60}, {80, 60});
    const int on_plate = test::line(doc, {10, 10}, {30, 10});
    const int on_edge = test::line(doc, {0, 100}, {0, 120});  // on the outline, within TOUCH_TOL
    test::line(doc, {300, 10}, {330, 10});                    // on no part
    const PartGroups g = analysis::detect_parts(doc);
    ASSERT_EQ(g.size(), 2u);
    const auto& big = *g[0]->parts[0];
    const auto& small = *g[1]->parts[0];
    EXPECT_EQ(big.body, (std::vector<int>{plate}));
    EXPECT_EQ(small.body, (std::vector<int>{inner}));
    // The line at x = 300 appears in neither list, so detect_parts drops loose lines that no part
    // holds.
    EXPECT_EQ(big.extra, (std::vector<int>{on_plate, on_edge}));
    EXPECT_EQ(small.extra, (std::vector<int>{on_inner}));
    // Each balloon points at its own material: the plate's not into the inner part.
    ASSERT_TRUE(big.anchor && small.anchor);
    EXPECT_TRUE(inside(big.poly.get(), *big.anchor));
    EXPECT_FALSE(inside(small.poly.get(), *big.anchor));
    EXPECT_TRUE(inside(small.poly.get(), *small.anchor));
}

TEST(Parts, AnchorTakesTheWholeOutlineWhenOthersCoverIt) {
    Document doc;
    test::rect_polyline(doc, 0, 0, 100, 100);
    // Only a band 0.5 wide is left of the outer plate beside this one. The test asks no more than
    // that each anchor exists and lies inside the outline of its own part.
    test::rect_polyline(doc, 0.5, 0.5, 99.5, 99.5);  // nearly the same outline, a part of its own
    test::circle(doc, {50, 50}, 10);
    const PartGroups g = analysis::detect_parts(doc);
    for (const auto& grp : g)
        for (const auto& p : grp->parts) {
            ASSERT_TRUE(p->anchor);
            EXPECT_TRUE(inside(p->poly.get(), *p->anchor));
        }
}

TEST(Parts, NothingClosedGivesNothing) {
    Document doc;
    test::line(doc, {0, 0}, {10, 0});
    EXPECT_TRUE(analysis::detect_parts(doc).empty());
    // Nothing to build from is reported as a null pointer, not as an empty part, so callers have
    // to check.
    EXPECT_EQ(analysis::part_from_ids(doc, std::set<int>{1}), nullptr);
}

TEST(Parts, PartFromIdsUnitesSeparateOutlines) {
    Document doc;
    const int big = test::rect_polyline(doc, 0, 0, 100, 50);
    const int small = test::rect_polyline(doc, 200, 0, 230, 20);
    const int hole = test::circle(doc, {50, 25}, 5);
    const int loose = test::line(doc, {500, 0}, {510, 0});
    test::rect_polyline(doc, 1000, 0, 1100, 100);  // not asked for
    const analysis::PartPtr p = analysis::part_from_ids(doc, std::set<int>{big, small, hole, loose});
    ASSERT_TRUE(p);
    // The larger outline is the body and the other goes to subs. The loose line is far from both
    // and still lands in extra, unlike in detect_parts: what was asked for by id is kept.
    EXPECT_EQ(p->body, (std::vector<int>{big}));
    EXPECT_EQ(p->subs, (std::vector<std::vector<int>>{{small}}));
    ASSERT_EQ(p->holes.size(), 1u);
    EXPECT_EQ(p->holes[0].kind, HoleKind::Circle);
    EXPECT_EQ(p->extra, (std::vector<int>{loose}));
    EXPECT_EQ(GEOSGeomTypeId_r(geosx::ctx(), p->poly.get()), GEOS_MULTIPOLYGON);
    // The circle is not subtracted: 100 × 50 and 30 × 20 give 5600 in full, so poly describes
    // outlines and the hole is kept apart in holes.
    EXPECT_NEAR(geosx::area(p->poly.get()), 5000 + 600, 1e-9);
    EXPECT_EQ(p->name, "");
    EXPECT_EQ(p->group, 0);
    ASSERT_TRUE(p->anchor);
    EXPECT_TRUE(inside(p->poly.get(), *p->anchor));
}

TEST(Parts, RegroupAfterDeletionsKeepsPartsWithoutAnOutline) {
    Document doc;
    const int big = test::rect_polyline(doc, 0, 0, 300, 200);
    const int hole = test::circle(doc, {100, 100}, 10);
    const int mid = test::rect_polyline(doc, 400, 0, 500, 50);
    const int small = test::rect_polyline(doc, 600, 0, 620, 10);
    PartGroups g = analysis::detect_parts(doc);
    ASSERT_EQ(g.size(), 3u);
    doc.remove(big);  // the outline of position 1: its hole stays
    doc.remove(mid);  // position 2 has nothing left
    // Position 1 loses its outline but still has the hole, while position 2 has no entity left and
    // drops out. The rest are numbered anew from 1, without a gap.
    PartGroups r = analysis::regroup(doc, g);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->number, 1);
    EXPECT_EQ(r[1]->number, 2);
    // The hole alone (20 × 20) is larger than the 20 × 10 plate.
    const analysis::Part& bodiless = *r[0]->parts[0];
    EXPECT_TRUE(bodiless.body.empty());
    EXPECT_FALSE(bodiless.has_body());
    ASSERT_EQ(bodiless.holes.size(), 1u);
    EXPECT_EQ(bodiless.holes[0].ents, (std::vector<int>{hole}));
    EXPECT_EQ(r[0]->name, "Blacha 20×20");
    EXPECT_EQ(r[1]->parts[0]->body, (std::vector<int>{small}));
    EXPECT_TRUE(bodiless.poly);  // poly, voids and anchor stay as they were
    EXPECT_TRUE(bodiless.anchor);

    // The mend: nothing of a part left in the drawing breaks no caller.
    doc.remove(hole);
    EXPECT_FALSE(bodiless.bbox(doc));
    // group_parts keeps a part with nothing left in the drawing, without name or signature and
    // after the real plate; the regroup call at the end is what discards it.
    const PartGroups again = analysis::group_parts(doc, {r[0]->parts[0], r[1]->parts[0]});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0]->parts[0]->body, (std::vector<int>{small}));
    EXPECT_EQ(again[1]->name, "");
    EXPECT_TRUE(again[1]->parts[0]->sig.empty());
    EXPECT_EQ(analysis::regroup(doc, again).size(), 1u);
}

TEST(Parts, HandGivenNamesSurviveRegroupingUnderANewNumber) {
    Document doc;
    const int big = test::rect_polyline(doc, 0, 0, 300, 200);
    test::rect_polyline(doc, 400, 0, 500, 50);
    test::rect_polyline(doc, 600, 0, 700, 50);
    test::rect_polyline(doc, 800, 0, 820, 10);
    PartGroups g = analysis::detect_parts(doc);
    ASSERT_EQ(g.size(), 3u);
    ASSERT_EQ(g[1]->qty(), 2);
    // The name goes to the second part of the pair while the first keeps its automatic one.
    // Regrouping must take the hand-given name for the whole position, and the flag is what tells
    // it apart from an automatic name.
    g[1]->parts[1]->name = "Wspornik";
    g[1]->parts[1]->custom_name = true;
    g[2]->parts[0]->name = "Podkładka";
    g[2]->parts[0]->custom_name = true;
    doc.remove(big);
    const PartGroups r = analysis::regroup(doc, g);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]->number, 1);
    EXPECT_EQ(r[0]->name, "Wspornik");
    for (const auto& p : r[0]->parts) {
        EXPECT_EQ(p->name, "Wspornik");
        EXPECT_TRUE(p->custom_name);
        EXPECT_EQ(p->group, 1);
    }
    EXPECT_EQ(r[1]->name, "Podkładka");
    // A second hand-given name in one group gives way to the first.
    r[0]->parts[0]->name = "Pierwszy";
    // Both parts still carry custom_name from the previous regroup, so two hand-given names
    // compete and the first part in order wins.
    r[0]->parts[1]->name = "Drugi";
    const PartGroups r2 = analysis::regroup(doc, r);
    EXPECT_EQ(r2[0]->name, "Pierwszy");
    EXPECT_EQ(r2[0]->parts[1]->name, "Pierwszy");
}

TEST(Parts, DocumentKeepsItsGroupsUntilItsContentsAreReplaced) {
    Document doc;
    test::rect_polyline(doc, 0, 0, 10, 10);
    EXPECT_TRUE(doc.part_groups.empty());
    doc.part_groups = analysis::detect_parts(doc);
    EXPECT_EQ(doc.part_groups.size(), 1u);
    Document other;
    // The groups refer to entities by id, and those ids mean nothing once the contents are
    // replaced, so the stored groups must go too.
    doc.replace_contents(other);
    EXPECT_TRUE(doc.part_groups.empty());
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// Broken geometry (degenerate, non-finite, far away) is measured and
// recognised without a fault: it is left out or comes back as it is.
TEST(PartsAndMeasure, BrokenGeometryRaisesNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Document doc;
    // The one sound part, which is what makes at least one part and a non-empty grouping certain
    // at the end.
    test::rect_polyline(doc, 0, 0, 100, 50);
    test::circle(doc, {20, 20}, 0.0);
    test::circle(doc, {nan, 20}, 5);
    test::line(doc, {10, 10}, {10, 10});
    test::line(doc, {0, 0}, {inf, 0});
    // Doubles near 1e12 are about 0.00012 apart, so adding 1e-7 changes nothing and all four
    // corners fall on one point.
    test::rect_polyline(doc, 1e12, 1e12, 1e12 + 1e-7, 1e12 + 1e-7);
    doc.add(make<Arc>(Pt{1e300, 0}, 1e300, 0, 90));
    doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 1e9}, {1, 0, -1e9}, {1, 1, nan}}, true));
    doc.add(make<Polyline>(std::vector<Vertex>{}, true));
    doc.add(make<Ellipse>(Pt{300, 300}, Pt{0, 0}, 0.5));
    std::set<int> ids;
    for (const auto& e : doc.entities) ids.insert(e->id);
    const analysis::Analysis a = analysis::analyze(doc, ids);
    EXPECT_EQ(a.n, static_cast<int>(ids.size()));
    EXPECT_GE(a.parts, 1);
    // A comparison with NaN is false, so this check also fails if NaN leaks into the sum.
    EXPECT_GE(a.net_area, 0.0);
    (void)analysis::warnings(doc, ids);
    const PartGroups g = analysis::detect_parts(doc);
    EXPECT_FALSE(g.empty());
    (void)analysis::part_from_ids(doc, ids);
    // The rows are thrown away: the loop passes when no entity, however broken, makes ent_rows
    // throw.
    for (const auto& e : doc.entities) (void)analysis::ent_rows(*e);
    (void)analysis::regroup(doc, g);
}

}  // namespace
}  // namespace vm
