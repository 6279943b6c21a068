// The drawing's range checked where a move would put an entity: the same
// answer as the check of a moved copy, for every kind and for vectors that
// take a coordinate just inside, just past or far beyond the range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/model/dimension.h"
#include "core/model/finite_entity.h"
#include "core/model/hatch.h"

using namespace vm;

namespace {

constexpr double R = MAX_DRAWING_MM;

std::vector<EntityPtr> one_of_each_kind() {
    std::vector<EntityPtr> out;
    out.push_back(make<Line>(Pt{-5, 2}, Pt{7, 3}));
    out.push_back(make<PointEnt>(Pt{4, -4}));
    out.push_back(make<Circle>(Pt{10, 10}, 5.0));
    // A flat arc of a huge circle: its centre lies far from its ink.
    out.push_back(make<Arc>(Pt{0, -0.9 * R}, 0.9 * R, 1.5, 1.6));
    out.push_back(make<Ellipse>(Pt{1, 1}, Pt{30, 0}, 0.5));
    out.push_back(make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 3.0}, {10, 10, 0}}, true));
    auto text = make<Text>();
    text->pos = {3, 3};
    text->text = "A";
    out.push_back(text);
    out.push_back(make<Hatch>(Paths{{{0, 0}, {20, 0}, {20, 20}}}));
    auto dim = make<Dimension>(DimKind::Linear);
    dim->p1 = {0, 0};
    dim->p2 = {50, 0};
    dim->loc = {25, 10};
    out.push_back(dim);
    return out;
}

}  // namespace

TEST(WithinDrawing, AMoveIsCheckedWhereItWouldPutTheEntity) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Pt> moves{{0, 0},           {10.37, -4.61},   {R - 60, 0},     {R - 20, 0},
                                {0, -(R - 5)},    {0, -0.2 * R},    {0, 0.2 * R},    {R, R},
                                {-2 * R, 0},      {1e300, 0},       {inf, 0},        {0, nan},
                                {-0.0, -0.0},     {R - 10.37, 0.5}};
    for (const EntityPtr& e : one_of_each_kind()) {
        ASSERT_TRUE(within_drawing(*e)) << e->type();
        EXPECT_TRUE(within_drawing(*e, Pt{0, 0})) << e->type();
        for (const Pt by : moves) {
            EntityPtr moved = e->clone();
            moved->translate(by.x, by.y);
            EXPECT_EQ(within_drawing(*e, by), within_drawing(*moved)) << e->type() << " by " << by.x << ", " << by.y;
        }
    }
}

TEST(WithinDrawing, AnEntityAlreadyBeyondStaysBeyondUnmoved) {
    auto far = make<Circle>(Pt{2 * R, 0}, 1.0);
    EXPECT_FALSE(within_drawing(*far));
    EXPECT_FALSE(within_drawing(*far, Pt{0, 0}));
    EXPECT_TRUE(within_drawing(*far, Pt{-2 * R, 0}));
    // What a move cannot change is checked as it is: a radius past the range.
    auto huge = make<Circle>(Pt{0, 0}, 2 * R);
    EXPECT_FALSE(within_drawing(*huge, Pt{1, 1}));
}
