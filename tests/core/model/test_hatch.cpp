// Hatch patterns: the table against the published set, lookup, scaling,
// spacing, the automatic scale, and the region helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/geom/geosx.h"
#include "core/model/hatch.h"
#include "support/process.h"

using namespace vm;
using namespace vm::hatch;
using nlohmann::json;

namespace {

// Runs a Python snippet with the Debian interpreter (which sees
// python3-ezdxf) and parses its JSON output.
json run_python(const std::string& name, const std::string& code) {
    const std::string path = vm::test::binary_dir() + "/" + name;
    std::ofstream(path) << code;
    auto r = vm::test::run("/usr/bin/python3 " + path);
    EXPECT_EQ(r.code, 0) << r.out;
    return json::parse(r.out);
}

Pattern pattern_from(const json& j) {
    Pattern p;
    for (const json& f : j) {
        p.push_back({f[0].get<double>(),
                     {f[1][0].get<double>(), f[1][1].get<double>()},
                     {f[2][0].get<double>(), f[2][1].get<double>()},
                     f[3].get<std::vector<double>>()});
    }
    return p;
}

Path square(double x0, double y0, double side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

}  // namespace

TEST(HatchPatterns, OfferedPatternsInOrder) {
    EXPECT_EQ(SOLID, "SOLID");
    EXPECT_EQ(MAX_LINES, 20000);
    EXPECT_EQ(MAX_SEGMENTS, 80000u);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"SOLID", "Pełne wypełnienie"}, {"ANSI31", "Ukośne 45° (przekrój)"}, {"ANSI32", "Ukośne podwójne (stal)"},
        {"ANSI37", "Kratka ukośna"},    {"NET", "Kratka"},                   {"LINE", "Linie poziome"},
        {"DOTS", "Kropki"},             {"AR-CONC", "Beton"},
    };
    ASSERT_EQ(PATTERNS.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(PATTERNS[i].name, want[i].first);
        EXPECT_EQ(PATTERNS[i].label, want[i].second);
        EXPECT_TRUE(library().count(std::string(PATTERNS[i].name))) << PATTERNS[i].name;
    }
    EXPECT_EQ(pattern_label("ansi31"), "Ukośne 45° (przekrój)");
    EXPECT_EQ(pattern_label("HONEY"), "HONEY");
    EXPECT_EQ(pattern_label("MyPat"), "MyPat");
}

// The whole table equals the published set as the DXF library ships it,
// value for value (names in upper case).
TEST(HatchPatterns, TableEqualsTheLibrarySet) {
    json ref = run_python("hatch_iso_table.py", R"(
import json
from ezdxf.tools.pattern import ISO_PATTERN
print(json.dumps({k.upper(): [[a, list(b), list(o), list(d)] for a, b, o, d in v] for k, v in ISO_PATTERN.items()}))
)");
    ASSERT_EQ(library().size(), ref.size());
    for (const auto& [name, families] : ref.items()) {
        auto it = library().find(name);
        ASSERT_NE(it, library().end()) << name;
        EXPECT_EQ(it->second, pattern_from(families)) << name;
    }
    // A few definitions written out, so that a wrong generator run shows here too.
    const Pattern ansi31 = {{45.0, {0, 0}, {-2.2450640303, 2.2450640303}, {}}};
    EXPECT_EQ(library().at("ANSI31"), ansi31);
    const Pattern dots = {{0.0, {0, 0}, {0.79375, 1.5875}, {0.0, -1.5875}}};
    EXPECT_EQ(library().at("DOTS"), dots);
    EXPECT_EQ(library().at("AR-CONC").size(), 13u);
    EXPECT_EQ(library().at("AR-CONC")[11].angle, -32.5);
    EXPECT_EQ(library().at("AR-CONC")[11].dashes, (std::vector<double>{0.0, -63.5, 0.0, -198.12, 0.0, -262.89}));
}

TEST(HatchPatterns, ScalingMatchesTheLibrary) {
    json ref = run_python("hatch_iso_scaled.py", R"(
import json
from ezdxf.tools.pattern import ISO_PATTERN, scale_pattern
cases = [("ANSI31", 2.0, 30.0), ("AR-CONC", 0.25, 0.0), ("HONEY", 1.5, -45.0), ("ACAD_ISO06W100", 0.1, 200.0),
         ("ESCHER", 3.0, 12.5)]
out = []
for name, f, a in cases:
    out.append([name, f, a, [[x, list(b), list(o), list(d)] for x, b, o, d in scale_pattern(ISO_PATTERN[name], f, a)]])
print(json.dumps(out))
)");
    ASSERT_EQ(ref.size(), 5u);
    for (const json& c : ref) {
        const std::string name = c[0];
        auto mine = scaled_pattern(name, c[1].get<double>(), c[2].get<double>());
        ASSERT_TRUE(mine.has_value());
        const Pattern want = pattern_from(c[3]);
        ASSERT_EQ(mine->size(), want.size()) << name;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const LineFamily &m = (*mine)[i], &w = want[i];
            // Both round to 10 decimals; the rotation may differ in the last ulp
            // before rounding, which can move a value by one unit of 1e-10.
            EXPECT_NEAR(m.angle, w.angle, 2e-10) << name << " " << i;
            EXPECT_NEAR(m.base.x, w.base.x, 2e-10) << name << " " << i;
            EXPECT_NEAR(m.base.y, w.base.y, 2e-10) << name << " " << i;
            EXPECT_NEAR(m.offset.x, w.offset.x, 2e-10) << name << " " << i;
            EXPECT_NEAR(m.offset.y, w.offset.y, 2e-10) << name << " " << i;
            ASSERT_EQ(m.dashes.size(), w.dashes.size());
            for (std::size_t k = 0; k < w.dashes.size(); ++k) EXPECT_EQ(m.dashes[k], w.dashes[k]) << name;
        }
    }
}

TEST(HatchPatterns, BasePatternLookup) {
    EXPECT_FALSE(base_pattern("SOLID").has_value());
    EXPECT_FALSE(base_pattern("solid").has_value());
    EXPECT_FALSE(base_pattern("Solid", Pattern{{0, {0, 0}, {0, 1}, {}}}).has_value());
    EXPECT_TRUE(is_solid_name("sOlId"));
    EXPECT_FALSE(is_solid_name("SOLIDS"));

    EXPECT_EQ(*base_pattern("honey"), library().at("HONEY"));
    // The set's one mixed-case name is found in any case.
    EXPECT_EQ(*base_pattern("v_masonry200x100"), library().at("V_MASONRY200X100"));
    // Unknown names draw as ANSI31.
    EXPECT_EQ(*base_pattern("NO_SUCH_PATTERN"), library().at("ANSI31"));

    const Pattern own = {{30.0, {1, 2}, {0, 4}, {2, -1}}};
    EXPECT_EQ(*base_pattern("FOREIGN", own), own);
    EXPECT_EQ(*base_pattern("ANSI37", own), own);  // the own definition wins over the table
    EXPECT_EQ(*base_pattern("ANSI37", Pattern{}), library().at("ANSI37"));  // an empty one does not
}

TEST(HatchPatterns, ScaledPattern) {
    EXPECT_FALSE(scaled_pattern("SOLID", 2, 10).has_value());
    // A scale of 0 counts as 1; angle 0 leaves the definition as it is.
    EXPECT_EQ(*scaled_pattern("AR-CONC", 0.0, 0.0), library().at("AR-CONC"));

    auto p = scaled_pattern("ANSI31", 2.0, 45.0);
    ASSERT_EQ(p->size(), 1u);
    EXPECT_DOUBLE_EQ((*p)[0].angle, 90.0);
    EXPECT_NEAR((*p)[0].offset.x, -6.35, 1e-9);  // (-2.245, 2.245) turned by 45° and doubled
    EXPECT_NEAR((*p)[0].offset.y, 0.0, 1e-9);

    auto d = scaled_pattern("ACAD_ISO02W100", 0.5, 350.0);
    EXPECT_DOUBLE_EQ((*d)[0].angle, 350.0);
    EXPECT_EQ((*d)[0].dashes, (std::vector<double>{6.0, -1.5}));
    // Angles wrap into [0, 360).
    EXPECT_DOUBLE_EQ((*scaled_pattern("ANSI31", 1.0, 330.0))[0].angle, 15.0);
}

TEST(HatchPatterns, Spacing) {
    EXPECT_NEAR(pattern_spacing("ANSI31"), 3.175, 1e-9);
    // Per family: ANSI32 has two families 9.525 apart each (shifted against each other).
    EXPECT_NEAR(pattern_spacing("ansi32"), 9.525, 1e-9);
    EXPECT_EQ(pattern_spacing("SOLID"), 0.0);
    // Families of distance 0 are ignored; none left gives 0.
    EXPECT_EQ(pattern_spacing("X", Pattern{{0, {0, 0}, {5, 0}, {}}}), 0.0);
    EXPECT_NEAR(pattern_spacing("X", Pattern{{0, {0, 0}, {5, 0}, {}}, {90, {0, 0}, {-7, 3}, {}}}), 7.0, 1e-12);
    EXPECT_NEAR(pattern_spacing("X", Pattern{{0, {0, 0}, {1, 5}, {}}, {0, {0, 0}, {0, 2}, {}}}), 2.0, 1e-12);
}

TEST(HatchPatterns, AutoScale) {
    const Box sq{0, 0, 100, 100};
    const Pattern five = {{0, {0, 0}, {0, 5}, {}}};
    const Pattern two = {{0, {0, 0}, {0, 2}, {}}};
    EXPECT_EQ(auto_scale("X", sq, five), 1.0);  // want 1.11
    EXPECT_EQ(auto_scale("X", sq, two), 2.5);   // want 2.78
    EXPECT_EQ(auto_scale("SOLID", sq), 1.0);
    EXPECT_EQ(auto_scale("ANSI31", std::nullopt), 1.0);
    EXPECT_EQ(auto_scale("X", sq, Pattern{{0, {0, 0}, {3, 0}, {}}}), 1.0);  // spacing 0
    // The shorter side decides; a flat box counts as 1e-6 wide.
    EXPECT_EQ(auto_scale("X", Box{0, 0, 1000, 100}, five), 1.0);
    EXPECT_EQ(auto_scale("X", Box{5, 5, 5, 500}, five), 0.001);
    EXPECT_EQ(auto_scale("X", Box{0, 0, 1e9, 1e9}, five), 50000.0);
    EXPECT_EQ(auto_scale("X", Box{0, 0, 900, 900}, five), 10.0);   // want 10
    EXPECT_EQ(auto_scale("X", Box{0, 0, 2250, 2250}, five), 25.0);  // want 25: after 20 and 50
    EXPECT_EQ(auto_scale("X", Box{0, 0, 22.5, 22.5}, five), 0.25);
    EXPECT_EQ(auto_scale("X", Box{0, 0, 63, 63}, five), 0.5);  // want 0.7: 0.5 is nearer in log scale
    // ANSI31 on a 100 mm square: want 100 / 18 / 3.175 = 1.75 -> 2
    EXPECT_EQ(auto_scale("ANSI31", sq), 2.0);
}

TEST(HatchRegion, EvenOddContainment) {
    const Paths loops = {square(0, 0, 100), square(20, 20, 60), square(40, 40, 20)};
    EXPECT_TRUE(point_in_loops(loops, 10, 50));   // between outer and hole
    EXPECT_FALSE(point_in_loops(loops, 30, 50));  // in the hole
    EXPECT_TRUE(point_in_loops(loops, 50, 50));   // on the island
    EXPECT_FALSE(point_in_loops(loops, 150, 50));
    EXPECT_FALSE(point_in_loops({}, 0, 0));
    // A ray through a vertex counts once: diamond with a vertex at y = 0.
    const Paths diamond = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
    EXPECT_TRUE(point_in_loops(diamond, 0, 0));
    EXPECT_FALSE(point_in_loops(diamond, -2, 0));
    // A closed ring (first point repeated) tests the same.
    EXPECT_TRUE(point_in_loops(rings_of(diamond), 0.5, 0.1));
}

TEST(HatchRegion, RingsOfLoops) {
    const Paths r = rings_of({{{0, 0}, {1, 0}}, square(0, 0, 1), {}});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].size(), 5u);
    EXPECT_EQ(r[0].front(), r[0].back());
}

TEST(HatchRegion, LoopsFromGeometry) {
    using namespace vm::geosx;
    Geom poly = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{2, 2}, {4, 2}, {4, 4}, {2, 4}}});
    Paths loops = loops_from_geometry(poly.get());
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0], (Path{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_EQ(loops[1], (Path{{2, 2}, {4, 2}, {4, 4}, {2, 4}}));

    std::vector<Geom> parts;
    parts.push_back(polygon({{0, 0}, {1, 0}, {1, 1}}));
    parts.push_back(linestring({{5, 5}, {6, 6}}));  // not a polygon: left out
    parts.push_back(empty_polygon());
    parts.push_back(polygon({{20, 0}, {21, 0}, {21, 1}, {20, 1}}));
    Geom coll = collection(GEOS_GEOMETRYCOLLECTION, std::move(parts));
    loops = loops_from_geometry(coll.get());
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].size(), 3u);
    EXPECT_EQ(loops[1].size(), 4u);
    EXPECT_TRUE(loops_from_geometry(nullptr).empty());
}

TEST(HatchRegion, AreaEvenOdd) {
    EXPECT_EQ(region_area({}), 0.0);
    EXPECT_NEAR(region_area(rings_of({square(0, 0, 100), square(20, 20, 60)})), 10000.0 - 3600.0, 1e-9);
    EXPECT_NEAR(region_area(rings_of({square(0, 0, 100), square(20, 20, 60), square(40, 40, 20)})),
                10000.0 - 3600.0 + 400.0, 1e-9);
    // Overlapping loops combine by symmetric difference.
    EXPECT_NEAR(region_area(rings_of({square(0, 0, 10), square(5, 5, 10)})), 200.0 - 50.0, 1e-9);
    // A self-crossing bow tie keeps both lobes, as its pattern lines fill both.
    EXPECT_NEAR(region_area(rings_of({{{0, 0}, {2, 2}, {2, 0}, {0, 2}}})), 2.0, 1e-9);
}

TEST(HatchRegion, Distance) {
    const Paths rings = rings_of({square(0, 0, 100), square(20, 20, 60)});
    EXPECT_EQ(region_distance(rings, {10, 50}), 0.0);
    EXPECT_NEAR(region_distance(rings, {50, 50}), 30.0, 1e-12);  // in the hole
    EXPECT_NEAR(region_distance(rings, {103, 104}), 5.0, 1e-12);
    EXPECT_TRUE(std::isinf(region_distance({}, {0, 0})));
}
