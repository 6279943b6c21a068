// Automatic dimensioning of one part: rows below and left of the part,
// runs of equal pitch, callouts per group and the bindings it leaves.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/analysis/autodim.h"
#include "core/analysis/autoplace.h"
#include "support/analysis_fixtures.h"

namespace vm::test {
namespace {

using autodim::DimPtr;

analysis::PartPtr first_part(const Document& doc) {
    const analysis::PartGroups groups = analysis::detect_parts(doc);
    if (groups.empty()) return nullptr;
    return groups[0]->parts[0];
}

autodim::Getter getter(Document& doc) {
    return [&doc](int id) { return doc.entities.get_ptr(id); };
}

std::vector<std::string> texts(const std::vector<DimPtr>& dims) {
    std::vector<std::string> out;
    for (const DimPtr& d : dims) out.push_back(d->display_text());
    return out;
}

TEST(AutoDim, PlainPlateGetsOnlyItsTwoOverallSizes) {
    Document doc;
    rect_lines(doc, 0, 0, 200, 100);
    const auto part = first_part(doc);
    ASSERT_TRUE(part);
    for (double k : {1.0, 5.0}) {
        const auto dims = autodim::auto_dimension(getter(doc), *part, k);
        ASSERT_EQ(dims.size(), 2u);
        EXPECT_EQ(texts(dims), (std::vector<std::string>{"200", "100"}));
        EXPECT_DOUBLE_EQ(dims[0]->angle, 0.0);
        EXPECT_DOUBLE_EQ(dims[0]->loc.y, -10.0 * k);
        EXPECT_DOUBLE_EQ(dims[1]->angle, 90.0);
        EXPECT_DOUBLE_EQ(dims[1]->loc.x, -10.0 * k);
        EXPECT_DOUBLE_EQ(dims[0]->k, k);
        // Bound to the outline lines' lowest and leftmost end points.
        const Binding* b = dims[0]->assoc.find("p1");
        ASSERT_TRUE(b && b->target);
        EXPECT_EQ(b->target.get(), doc.entities.get(b->target->id));
    }
}

TEST(AutoDim, PartWithoutBodyGivesNothing) {
    Document doc;
    analysis::Part part;
    part.holes.push_back({analysis::HoleKind::Circle, {circle(doc, {10, 10}, 3)}});
    EXPECT_TRUE(autodim::auto_dimension(getter(doc), part, 1.0).empty());
}

TEST(AutoDim, OneHoleGivesChainToItsCentreThenOverallAndCallout) {
    Document doc;
    rect_lines(doc, 0, 0, 200, 100);
    circle(doc, {50, 40}, 5);
    const auto part = first_part(doc);
    const auto dims = autodim::auto_dimension(getter(doc), *part, 1.0);
    ASSERT_EQ(dims.size(), 5u);
    EXPECT_EQ(texts(dims), (std::vector<std::string>{"50", "200", "40", "100", "Ø10"}));
    EXPECT_DOUBLE_EQ(dims[1]->loc.y, -17.0);  // row 1
    EXPECT_EQ(dims[4]->kind, DimKind::Diameter);
    EXPECT_EQ(dims[4]->text, "<>");
    ASSERT_TRUE(dims[0]->assoc.find("p2"));
    EXPECT_EQ(dims[0]->assoc.find("p2")->ref, "c");
}

TEST(AutoDim, FourEqualHolesShareOneCallout) {
    Document doc;
    rect_lines(doc, 0, 0, 200, 100);
    for (Pt c : {Pt{20, 20}, Pt{180, 20}, Pt{20, 80}, Pt{180, 80}}) circle(doc, c, 3.2);
    const auto part = first_part(doc);
    const auto dims = autodim::auto_dimension(getter(doc), *part, 1.0);
    ASSERT_FALSE(dims.empty());
    const DimPtr& last = dims.back();
    EXPECT_EQ(last->display_text(), "4× Ø6,4");
    // Chains: 20 | 160 | 20 and the overall 200 below; 20 | 60 | 20 and 100 left.
    EXPECT_EQ(std::count_if(dims.begin(), dims.end(), [](const DimPtr& d) { return d->display_text() == "160"; }), 1);
}

TEST(AutoDim, LongRowOfEqualHolesIsDimensionedByItsPitch) {
    Document doc;
    rect_lines(doc, 0, 0, 400, 20);
    for (int i = 0; i < 20; ++i) circle(doc, {10.0 + 20.0 * i, 10}, 2.5);
    const auto part = first_part(doc);
    const auto dims = autodim::auto_dimension(getter(doc), *part, 1.0);
    ASSERT_GE(dims.size(), 3u);
    EXPECT_EQ(dims[0]->display_text(), "10");
    EXPECT_EQ(dims[1]->display_text(), "19× 20 (=380)");
    EXPECT_DOUBLE_EQ(dims[1]->loc.y, -10.0);
    EXPECT_EQ(dims[2]->display_text(), "400");
    EXPECT_DOUBLE_EQ(dims[2]->loc.y, -17.0);
}

TEST(AutoDim, CrowdedChainFallsBackToBaselineRows) {
    Document doc;
    rect_lines(doc, 0, 0, 200, 100);
    // Five holes 3 mm apart: their chain labels overlap at k = 1.
    for (int i = 0; i < 5; ++i) circle(doc, {100.0 + 3.0 * i, 50.0 + 8.0 * i}, 0.5);
    const auto part = first_part(doc);
    const auto dims = autodim::auto_dimension(getter(doc), *part, 1.0);
    std::vector<DimPtr> below;
    for (const DimPtr& d : dims)
        if (d->kind == DimKind::Linear && d->angle == 0.0 && d->loc.y < 0) below.push_back(d);
    ASSERT_EQ(below.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(below[i]->loc.y, -(10.0 + 7.0 * static_cast<double>(i)));
    EXPECT_EQ(below[5]->display_text(), "200");
}

TEST(AutoDim, PositionsCloserThanTheMergeDistanceAreOneStation) {
    Document doc;
    rect_lines(doc, 0, 0, 200, 100);
    circle(doc, {50, 30}, 2);
    circle(doc, {50.005, 70}, 2);
    const auto part = first_part(doc);
    const auto dims = autodim::auto_dimension(getter(doc), *part, 1.0);
    std::vector<std::string> below;
    for (const DimPtr& d : dims)
        if (d->kind == DimKind::Linear && d->angle == 0.0) below.push_back(d->display_text());
    EXPECT_EQ(below, (std::vector<std::string>{"50", "200"}));  // one station: no chain to the high edge
}

TEST(AutoDim, CrowdedStationsWithoutARunLeaveOnlyTheOverallSize) {
    Document doc;
    rect_lines(doc, 0, 0, 200, 100);
    // Nine holes of nine sizes, 2 to 3 mm apart along x: no chain, no
    // baseline (more than eight), no run of one kind.
    double x = 90;
    for (int i = 0; i < 9; ++i) {
        circle(doc, {x, 10.0 + 9.0 * i}, 0.3 + 0.05 * i);
        x += i % 2 ? 2.0 : 3.0;
    }
    const auto part = first_part(doc);
    const auto dims = autodim::auto_dimension(getter(doc), *part, 1.0);
    std::vector<std::string> below;
    for (const DimPtr& d : dims)
        if (d->kind == DimKind::Linear && d->angle == 0.0) below.push_back(d->display_text());
    EXPECT_EQ(below, (std::vector<std::string>{"200"}));
    EXPECT_DOUBLE_EQ(dims[0]->loc.y, -10.0);
}

TEST(AutoDim, EqualSlotsReadWidthTimesLength) {
    Document doc;
    rect_lines(doc, 0, 0, 200, 100);
    // Two upright obrounds 8 wide and 20 long.
    for (double x : {60.0, 140.0}) {
        const double r = 4.0;
        line(doc, {x - r, 44}, {x - r, 56});
        doc.add(make<Arc>(Pt{x, 56}, r, 0.0, 180.0));
        line(doc, {x + r, 56}, {x + r, 44});
        doc.add(make<Arc>(Pt{x, 44}, r, 180.0, 360.0));
    }
    const auto part = first_part(doc);
    ASSERT_TRUE(part);
    const auto dims = autodim::auto_dimension(getter(doc), *part, 1.0);
    const DimPtr& last = dims.back();
    if (last->is_leader()) EXPECT_EQ(last->text, "2× fasolka 8×20");
    else EXPECT_EQ(last->display_text(), "2× 8×20");
}

TEST(AutoDim, FinalizeTurnsObjectsIntoIdsAndDropsUnaddedCopies) {
    Document doc;
    const int a = line(doc, {0, 0}, {10, 0});
    auto copy = doc.entities.get(a)->clone();
    auto d = std::make_shared<Dimension>(DimKind::Linear);
    d->assoc.set("p1", Binding(-1, "p1", doc.entities.get_ptr(a)));
    d->assoc.set("p2", Binding(-1, "p2", copy));
    d->assoc.set("circle", Binding(7, "c"));
    autodim::finalize_assoc({d});
    ASSERT_EQ(d->assoc.size(), 2u);
    EXPECT_EQ(*d->assoc.find("p1"), Binding(a, "p1"));
    EXPECT_EQ(*d->assoc.find("circle"), Binding(7, "c"));
}

}  // namespace
}  // namespace vm::test
