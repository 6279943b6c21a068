#include <gtest/gtest.h>

#include "engine/tool_geom.h"

using vm::Pt;
using vm::tool_geom::line_intersection;

TEST(ToolGeom, LineIntersectionOfInfiniteLines) {
    const auto p = line_intersection({0, 0}, {1, 0}, {5, -1}, {5, 1});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 5, 1e-12);
    EXPECT_NEAR(p->y, 0, 1e-12);
    const auto q = line_intersection({0, 0}, {1, 1}, {0, 2}, {1, 1.5});  // beyond both segments
    ASSERT_TRUE(q);
    EXPECT_NEAR(q->x, 4.0 / 3, 1e-12);
    EXPECT_NEAR(q->y, 4.0 / 3, 1e-12);
    EXPECT_FALSE(line_intersection({0, 0}, {1, 1}, {0, 1}, {2, 3}));  // parallel
    EXPECT_FALSE(line_intersection({0, 0}, {0, 0}, {0, 1}, {2, 3}));  // no direction
}
