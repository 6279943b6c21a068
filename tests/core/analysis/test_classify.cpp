// classify: parents, roles, hole kinds and owners of contours.
#include <gtest/gtest.h>

#include <map>

#include "support/analysis_fixtures.h"
#include "support/fake_fonts.h"

namespace vm {
namespace {

using analysis::Contour;
using analysis::HoleKind;
using analysis::Role;

// The contours of a drawing, classified, found by one of their entity ids.
struct Classified {
    analysis::ContourSet set;
    explicit Classified(const Document& doc) : set(analysis::build_contours(doc)) { analysis::classify(set.contours); }
    const Contour& of(int id) const {
        for (const auto& c : set.contours)
            for (int e : c->ents)
                if (e == id) return *c;
        throw std::runtime_error("no contour holds the id");
    }
};

TEST(Classify, CircleWellInsideAPlateIsARoundHole) {
    Document doc;
    const int plate = test::rect_polyline(doc, 0, 0, 200, 100);
    const int hole = test::circle(doc, {50, 50}, 10);
    const Classified c(doc);
    EXPECT_EQ(c.of(plate).role, Role::Part);
    EXPECT_EQ(c.of(plate).owner, &c.of(plate));
    EXPECT_EQ(c.of(plate).parent, nullptr);
    EXPECT_EQ(c.of(plate).hole_kind, HoleKind::None);
    EXPECT_EQ(c.of(hole).role, Role::Hole);
    EXPECT_EQ(c.of(hole).hole_kind, HoleKind::Circle);
    EXPECT_EQ(c.of(hole).parent, &c.of(plate));
    EXPECT_EQ(c.of(hole).owner, &c.of(plate));
}

TEST(Classify, ContourTouchingTheEdgeFromInsideIsASubContour) {
    for (const double gap : {0.0, 0.04}) {
        Document doc;
        const int plate = test::rect_polyline(doc, 0, 0, 200, 100);
        const int rib = test::circle(doc, {10 + gap, 50}, 10);
        const Classified c(doc);
        EXPECT_EQ(c.of(rib).role, Role::Sub) << gap;
        EXPECT_EQ(c.of(rib).hole_kind, HoleKind::None);
        EXPECT_EQ(c.of(rib).owner, &c.of(plate));
    }
}

TEST(Classify, ContourKeepingClearOfTheEdgeStaysAHole) {
    Document doc;
    test::rect_polyline(doc, 0, 0, 200, 100);
    const int hole = test::circle(doc, {10.06, 50}, 10);  // 0.06 from the edge
    const Classified c(doc);
    EXPECT_EQ(c.of(hole).role, Role::Hole);
    EXPECT_EQ(c.of(hole).hole_kind, HoleKind::Circle);
}

TEST(Classify, TouchingTheEdgeOfAnOpeningCountsAsTouching) {
    Document doc;
    test::rect_lines(doc, 0, 0, 100, 100);
    test::rect_lines(doc, 10, 10, 90, 90);
    const int bridge = test::line(doc, {0, 0}, {10, 10});  // a frame: one contour with an opening
    const int rib = test::circle(doc, {6, 50}, 4);         // in the frame's side, touching the opening
    const Classified c(doc);
    EXPECT_EQ(c.of(rib).parent, &c.of(bridge));
    EXPECT_EQ(c.of(rib).role, Role::Sub);
}

TEST(Classify, TwoCopiesOfOneOutlineAreBothParts) {
    Document doc;
    const int a = test::rect_polyline(doc, 0, 0, 50, 20);
    const int b = test::rect_polyline(doc, 0, 0, 50, 20);
    const Classified c(doc);
    for (int id : {a, b}) {
        EXPECT_EQ(c.of(id).role, Role::Part);
        EXPECT_EQ(c.of(id).parent, nullptr);
    }
}

struct InsetCase {
    double left, bottom, right, top;
    HoleKind kind;
};

class Inset : public ::testing::TestWithParam<InsetCase> {};

TEST_P(Inset, UniformInsetIsAWallElseACut) {
    const InsetCase& k = GetParam();
    Document doc;
    const int plate = test::rect_polyline(doc, 0, 0, 100, 50);
    const int inner = test::rect_polyline(doc, k.left, k.bottom, 100 - k.right, 50 - k.top);
    const Classified c(doc);
    EXPECT_EQ(c.of(inner).role, Role::Hole);
    EXPECT_EQ(c.of(inner).hole_kind, k.kind);
    EXPECT_EQ(c.of(inner).owner, &c.of(plate));
}

INSTANTIATE_TEST_SUITE_P(Insets, Inset,
                         ::testing::Values(InsetCase{3, 3, 3, 3, HoleKind::Wall}, InsetCase{3, 3, 3, 5, HoleKind::Cut},
                                           InsetCase{3, 3, 3, 3.2, HoleKind::Wall},
                                           InsetCase{20, 12, 20, 12, HoleKind::Cut}));  // too deep: a cut-out

TEST(Classify, InnerOutlineHoldingAHoleIsAPartUnlessItIsAWall) {
    {
        Document doc;
        const int plate = test::rect_polyline(doc, 0, 0, 200, 100);
        const int inner = test::rect_polyline(doc, 20, 20, 120, 80);  // not uniformly inset
        const int hole = test::circle(doc, {70, 50}, 5);
        const Classified c(doc);
        EXPECT_EQ(c.of(inner).role, Role::Part);
        EXPECT_EQ(c.of(inner).owner, &c.of(inner));
        EXPECT_EQ(c.of(inner).parent, &c.of(plate));
        EXPECT_EQ(c.of(hole).hole_kind, HoleKind::Circle);
        EXPECT_EQ(c.of(hole).owner, &c.of(inner));
    }
    {
        Document doc;
        const int plate = test::rect_polyline(doc, 0, 0, 100, 50);
        const int wall = test::rect_polyline(doc, 3, 3, 97, 47);
        const int hole = test::circle(doc, {50, 25}, 5);
        const Classified c(doc);
        EXPECT_EQ(c.of(wall).hole_kind, HoleKind::Wall);
        EXPECT_EQ(c.of(hole).role, Role::Hole);
        EXPECT_EQ(c.of(hole).hole_kind, HoleKind::Circle);
        EXPECT_EQ(c.of(hole).parent, &c.of(wall));
        EXPECT_EQ(c.of(hole).owner, &c.of(plate));
    }
}

TEST(Classify, OverlappingInnerOutlinesCrossEachOtherAndAreParts) {
    Document doc;
    const int plate = test::rect_polyline(doc, 0, 0, 200, 100);
    const int a = test::rect_polyline(doc, 20, 20, 90, 60);
    const int b = test::rect_polyline(doc, 60, 30, 150, 80);
    const int lone = test::rect_polyline(doc, 160, 10, 190, 30);
    const Classified c(doc);
    EXPECT_EQ(c.of(a).role, Role::Part);
    EXPECT_EQ(c.of(b).role, Role::Part);
    EXPECT_EQ(c.of(a).parent, &c.of(plate));
    EXPECT_EQ(c.of(lone).role, Role::Hole);
    EXPECT_EQ(c.of(lone).hole_kind, HoleKind::Cut);
}

TEST(Classify, NestedInsideAHoleStaysAHoleOfItsOwnKind) {
    Document doc;
    const int plate = test::rect_polyline(doc, 0, 0, 200, 100);
    const int big = test::circle(doc, {50, 50}, 30);
    const int small = test::circle(doc, {50, 50}, 10);
    const auto slot = test::obround(doc, {50, 70}, 20, 6);  // inside the big hole too
    const Classified c(doc);
    EXPECT_EQ(c.of(big).hole_kind, HoleKind::Circle);
    EXPECT_EQ(c.of(small).role, Role::Hole);
    EXPECT_EQ(c.of(small).hole_kind, HoleKind::Circle);
    EXPECT_EQ(c.of(small).parent, &c.of(big));
    EXPECT_EQ(c.of(small).owner, &c.of(plate));
    EXPECT_EQ(c.of(slot[0]).hole_kind, HoleKind::Slot);
    EXPECT_EQ(c.of(slot[0]).owner, &c.of(plate));
}

std::shared_ptr<test::FakeFonts> block_font() {
    auto f = std::make_shared<test::FakeFonts>();
    f->width = [](std::string_view line) { return 1.0 * static_cast<double>(line.size()); };
    f->outline = [](std::string_view line, double) {
        std::vector<geosx::Geom> parts;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const double x = 1.5 * static_cast<double>(i);
            parts.push_back(geosx::polygon({{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}}));
        }
        return GlyphOutline{geosx::collection(GEOS_MULTIPOLYGON, std::move(parts)), 1.5 * line.size()};
    };
    return f;
}

int add_text(Document& doc, LaserMode mode, Pt at) {
    auto t = make<LaserText>();
    t->text = "II";
    t->height = 10;
    t->mode = mode;
    t->pos = at;
    return doc.add(t);
}

TEST(Classify, LaserText) {
    const ScopedFontServices fonts(block_font());
    Document doc;
    const int plate = test::rect_polyline(doc, 0, 0, 200, 100);
    const int touching = add_text(doc, LaserMode::Stencil, {0, 40});  // touches the plate's edge
    const int inside = add_text(doc, LaserMode::Outline, {100, 40});
    const int alone = add_text(doc, LaserMode::Outline, {300, 40});
    const Classified c(doc);
    EXPECT_EQ(c.of(touching).role, Role::Hole);
    EXPECT_EQ(c.of(touching).hole_kind, HoleKind::Cut);
    EXPECT_EQ(c.of(touching).owner, &c.of(plate));
    EXPECT_EQ(c.of(inside).role, Role::Hole);
    EXPECT_EQ(c.of(inside).hole_kind, HoleKind::Cut);
    EXPECT_EQ(c.of(alone).role, Role::Part);
}

TEST(Classify, EmptyListAndUnclassifiedDefaults) {
    analysis::ContourList none;
    analysis::classify(none);
    Contour fresh;
    EXPECT_EQ(fresh.role, Role::None);
    EXPECT_EQ(to_key(fresh.role), "");
    EXPECT_EQ(to_key(HoleKind::Wall), "wall");
    EXPECT_EQ(to_key(analysis::ContourKind::TextStencil), "text_stencil");
}

}  // namespace
}  // namespace vm
