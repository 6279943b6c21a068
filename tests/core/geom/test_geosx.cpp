#include <gtest/gtest.h>

#include <thread>

#include "core/geom/geosx.h"

using namespace vm;
using namespace vm::geosx;

TEST(Geosx, PolygonWithHoleRoundTrips) {
    Geom g = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{2, 2}, {4, 2}, {4, 4}, {2, 4}}});
    EXPECT_DOUBLE_EQ(area(g.get()), 96.0);
    auto rings = polygons(g.get());
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].shell.size(), 5u);  // closed by repeating the first point
    EXPECT_EQ(rings[0].shell.front(), rings[0].shell.back());
    ASSERT_EQ(rings[0].holes.size(), 1u);
    EXPECT_EQ(wkt(g.get(), 0), "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))");
}

TEST(Geosx, BadRingThrowsPlatformError) {
    GEOSWKTReader* r = GEOSWKTReader_create_r(ctx());
    EXPECT_THROW(checked(GEOSWKTReader_read_r(ctx(), r, "POLYGON ((0 0, 1")), GeosError);
    GEOSWKTReader_destroy_r(ctx(), r);
    EXPECT_FALSE(last_error().empty());
}

TEST(Geosx, ContextsPerThread) {
    GEOSContextHandle_t main_ctx = ctx();
    GEOSContextHandle_t other = nullptr;
    double other_area = 0;
    std::thread t([&] {
        other = ctx();
        Geom g = polygon({{0, 0}, {3, 0}, {3, 3}, {0, 3}});
        other_area = area(g.get());
    });
    t.join();
    EXPECT_NE(main_ctx, other);
    EXPECT_DOUBLE_EQ(other_area, 9.0);
}

TEST(Geosx, UnionOfCollection) {
    std::vector<Geom> parts;
    parts.push_back(polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    parts.push_back(polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}}));
    Geom c = collection(GEOS_MULTIPOLYGON, std::move(parts));
    Geom u = checked(GEOSUnaryUnion_r(ctx(), c.get()));
    EXPECT_DOUBLE_EQ(area(u.get()), 7.0);
    EXPECT_EQ(polygons(u.get()).size(), 1u);
}
