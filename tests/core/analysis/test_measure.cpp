// The measurement of a selection: number formats, lengths and rows of one
// entity, exact contour areas, the selection summary and its warnings.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "core/analysis/measure.h"
#include "core/analysis/overkill.h"
#include "core/geom/geom.h"
#include "core/model/dimension.h"
#include "support/analysis_fixtures.h"
#include "support/fake_fonts.h"

namespace vm {
namespace {

using analysis::Analysis;
using analysis::HoleGroup;
const std::string NB = "\u00A0";

std::set<int> all_ids(const Document& doc) {
    std::set<int> ids;
    for (const auto& e : doc.entities) ids.insert(e->id);
    return ids;
}

Analysis analyze_all(const Document& doc) { return analysis::analyze(doc, all_ids(doc)); }

// A closed polyline w × h from (x0, y0) whose corners are quarter arcs of radius r.
int rounded_rect(Document& doc, double x0, double y0, double w, double h, double r) {
    const double b = std::tan(std::numbers::pi / 8);  // a quarter circle
    const double x1 = x0 + w, y1 = y0 + h;
    return doc.add(make<Polyline>(std::vector<Vertex>{{x0 + r, y0, 0},
                                                      {x1 - r, y0, b},
                                                      {x1, y0 + r, 0},
                                                      {x1, y1 - r, b},
                                                      {x1 - r, y1, 0},
                                                      {x0 + r, y1, b},
                                                      {x0, y1 - r, 0},
                                                      {x0, y0 + r, b}},
                                  true));
}

TEST(MeasureFormat, GroupsThousandsAndDropsTheSignOfZero) {
    struct Case {
        double v;
        int dec;
        std::string fmt, ftrim;
    };
    const Case cases[] = {
        {1234567.891, 2, "1" + NB + "234" + NB + "567,89", "1" + NB + "234" + NB + "567,89"},
        {1234.5, 2, "1" + NB + "234,50", "1" + NB + "234,5"},
        {-0.001, 2, "0,00", "0"},
        {-1234.5, 1, "-1" + NB + "234,5", "-1" + NB + "234,5"},
        {90.0, 4, "90,0000", "90"},
        {12.34, 4, "12,3400", "12,34"},
        {999.0, 0, "999", "999"},
        {1000.0, -3, "1" + NB + "000", "1" + NB + "000"},
        {2.675, 2, "2,67", "2,67"},  // correctly rounded from the binary value
        {-0.4, 0, "0", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(analysis::fmt(c.v, c.dec), c.fmt) << c.v;
        EXPECT_EQ(analysis::ftrim(c.v, c.dec), c.ftrim) << c.v;
    }
    EXPECT_EQ(analysis::fmt(5), "5,00");
    EXPECT_EQ(analysis::ftrim(1.23456), "1,2346");
    EXPECT_EQ(analysis::fmt_len(300), "300,00 mm");
    EXPECT_EQ(analysis::fmt_area(12345), "12" + NB + "345,00 mm²");
}

TEST(MeasureMass, MaterialsAndMass) {
    EXPECT_NEAR(analysis::mass_kg(10'000, 2, 7.85), 0.157, 1e-15);
    ASSERT_EQ(analysis::MATERIALS.size(), 6u);
    EXPECT_EQ(analysis::MATERIALS[0].name, "Stal czarna");
    EXPECT_EQ(analysis::MATERIALS[0].density, 7.85);
    EXPECT_EQ(analysis::MATERIALS[2].name, "Stal ocynkowana");
    EXPECT_EQ(analysis::MATERIALS[5].name, "Miedź");
    EXPECT_EQ(analysis::MATERIALS[5].density, 8.96);
}

TEST(MeasureEntity, LengthsByKind) {
    EXPECT_DOUBLE_EQ(*analysis::ent_length(Line({0, 0}, {3, 4})), 5.0);
    EXPECT_DOUBLE_EQ(*analysis::ent_length(Circle({0, 0}, 10)), 20 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(*analysis::ent_length(Arc({0, 0}, 10, 0, 90)), 5 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(*analysis::ent_length(Arc({0, 0}, 2, 30, 30)),
                     4 * std::numbers::pi);  // equal angles: the full circle
    EXPECT_NEAR(*analysis::ent_length(Ellipse({0, 0}, {10, 0}, 1.0)), 20 * std::numbers::pi, 1e-9);
    // Ramanujan's figure for a = 10, b = 5.
    const double a = 10, b = 5, hh = std::pow((a - b) / (a + b), 2);
    EXPECT_NEAR(*analysis::ent_length(Ellipse({0, 0}, {0, 10}, 0.5)),
                std::numbers::pi * (a + b) * (1 + 3 * hh / (10 + std::sqrt(4 - 3 * hh))), 1e-6);
    EXPECT_NEAR(*analysis::ent_length(Ellipse({0, 0}, {10, 0}, 1.0, 0, std::numbers::pi / 2)), 5 * std::numbers::pi,
                1e-9);
    const Polyline half({{0, 0, 1}, {10, 0, 0}}, false);  // a half circle of radius 5
    EXPECT_NEAR(*analysis::ent_length(half), 5 * std::numbers::pi, 1e-12);
    EXPECT_FALSE(analysis::ent_length(Text()));
    EXPECT_FALSE(analysis::ent_length(PointEnt({1, 1})));
}

TEST(MeasureEntity, PolylineAreaCountsBulgesWithTheirSign) {
    Document doc;
    const int rr = rounded_rect(doc, 0, 0, 60, 30, 5);
    const auto& p = static_cast<const Polyline&>(*doc.entities.get(rr));
    EXPECT_NEAR(analysis::poly_area(p), 1800 - (4 - std::numbers::pi) * 25, 1e-9);
    // A square with one side bulging inwards: the segment is taken away.
    const Polyline bite({{0, 0, 0}, {10, 0, 0}, {10, 10, -std::tan(std::numbers::pi / 8)}, {0, 10, 0}}, true);
    // Side from (10,10) to (0,10) with bulge -tan(22.5°): a quarter arc of r = 10/√2 into the square.
    const double r = 10 / std::sqrt(2.0);
    EXPECT_NEAR(analysis::poly_area(bite), 100 - r * r / 2 * (std::numbers::pi / 2 - 1), 1e-9);
    // Drawing direction does not change the area.
    const Polyline cw({{0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}}, true);
    EXPECT_NEAR(analysis::poly_area(cw), 100, 1e-12);
}

TEST(MeasureEntity, RowsOfOneEntity) {
    using Rows = std::vector<PropRow>;
    EXPECT_EQ(analysis::ent_rows(Line({1, 2}, {4, -2.5})),
              (Rows{{"ΔX", "3"}, {"ΔY", "-4,5"}, {"Środek", "2,5; -0,25"}}));
    EXPECT_EQ(analysis::ent_rows(Circle({0, 0}, 10)), (Rows{{"Obwód", "62,83 mm"}, {"Pole", "314,16 mm²"}}));
    EXPECT_EQ(analysis::ent_rows(Arc({0, 0}, 10, 0, 90)), (Rows{{"Kąt łuku", "90°"},
                                                                {"Długość łuku", "15,71 mm"},
                                                                {"Cięciwa", "14,14 mm"},
                                                                {"Strzałka", "2,93 mm"},
                                                                {"Pole wycinka", "78,54 mm²"}}));
    EXPECT_EQ(analysis::ent_rows(Ellipse({0, 0}, {10, 0}, 1.0)), (Rows{{"Obwód", "62,83 mm"}, {"Pole", "314,16 mm²"}}));
    EXPECT_EQ(analysis::ent_rows(Ellipse({0, 0}, {10, 0}, 1.0, 0, std::numbers::pi)),
              (Rows{{"Długość łuku", "31,42 mm"}}));
    EXPECT_EQ(analysis::ent_rows(Polyline({{0, 0, 0}, {10, 0, 1}, {20, 0, 0}}, false)),
              (Rows{{"Segmentów", "2 (łuków: 1)"}, {"Długość", "25,71 mm"}}));
    EXPECT_EQ(analysis::ent_rows(Polyline({{0, 0, 0}, {100, 0, 0}, {100, 50, 0}}, true)),
              (Rows{{"Segmentów", "3"}, {"Długość", "261,80 mm"}, {"Pole", "2" + NB + "500,00 mm²"}}));
    EXPECT_TRUE(analysis::ent_rows(Text()).empty());
    EXPECT_TRUE(analysis::ent_rows(PointEnt({0, 0})).empty());
}

TEST(MeasureExact, StepCountsAreTheFlatteningOwn) {
    // One polygon edge per step: the arc's path has n + 1 points.
    for (const double sweep : {1.0, 12.0, 90.0, 91.0, 359.0}) {
        const Arc a({0, 0}, 5, 10, 10 + sweep);
        EXPECT_EQ(a.paths()->front().size(), static_cast<std::size_t>(geom::arc_steps(sweep)) + 1) << sweep;
    }
    for (const double bulge : {0.01, 0.3, 1.0, -2.5}) {
        const Path p = geom::bulge_points({0, 0}, {10, 0}, bulge);
        EXPECT_EQ(p.size(), static_cast<std::size_t>(geom::bulge_steps(4 * std::atan(bulge))) + 1) << bulge;
    }
}

TEST(MeasureExact, ContoursAreExactForArcs) {
    struct Case {
        const char* what;
        std::function<void(Document&)> draw;
        double area, perimeter;
    };
    const Case cases[] = {
        {"rounded polyline", [](Document& d) { rounded_rect(d, 0, 0, 60, 30, 5); }, 1800 - (4 - std::numbers::pi) * 25,
         2 * (50 + 20) + 10 * std::numbers::pi},
        {"obround of lines and arcs",
         [](Document& d) {
             test::obround(d, {0, 0}, 30, 10);
         },
         20 * 10 + 25 * std::numbers::pi, 40 + 10 * std::numbers::pi},
        {"circle",
         [](Document& d) {
             test::circle(d, {3, 3}, 7);
         },
         49 * std::numbers::pi, 14 * std::numbers::pi},
        {"ellipse",
         [](Document& d) {
             d.add(make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5));
         },
         50 * std::numbers::pi, *analysis::ent_length(Ellipse({0, 0}, {10, 0}, 0.5))},
        {"square of lines", [](Document& d) { test::rect_lines(d, 0, 0, 10, 10); }, 100, 40},
        // A notch: a half circle bulging into the material of the square.
        {"arc cut into a square",
         [](Document& d) {
             test::line(d, {0, 0}, {40, 0});
             test::line(d, {40, 0}, {40, 40});
             test::line(d, {40, 40}, {30, 40});
             d.add(make<Arc>(Pt{20, 40}, 10, 180, 360));
             test::line(d, {10, 40}, {0, 40});
             test::line(d, {0, 40}, {0, 0});
         },
         1600 - 50 * std::numbers::pi, 140 + 10 * std::numbers::pi},
    };
    for (const Case& c : cases) {
        Document doc;
        c.draw(doc);
        analysis::ContourSet set = analysis::build_contours(doc);
        ASSERT_EQ(set.contours.size(), 1u) << c.what;
        analysis::ById byid;
        for (const auto& e : doc.entities) byid[e->id] = e.get();
        const auto [area, perim] = analysis::contour_exact(*set.contours[0], byid);
        EXPECT_NEAR(area, c.area, 1e-6) << c.what;
        EXPECT_NEAR(perim, c.perimeter, 1e-6) << c.what;
        const std::string what = c.what;
        if (what != "square of lines" && what != "circle" && what != "ellipse") {
            EXPECT_GT(std::fabs(set.contours[0]->area() - c.area), 1e-3) << c.what << ": the polygon alone falls short";
        }
    }
}

TEST(MeasureAnalyze, RectangleWithARoundHole) {
    Document doc;
    test::rect_lines(doc, 0, 0, 100, 50);
    test::circle(doc, {30, 20}, 10);
    const Analysis a = analyze_all(doc);
    EXPECT_EQ(a.n, 5);
    EXPECT_EQ(a.n_geo, 5);
    EXPECT_NEAR(a.length, 300 + 20 * std::numbers::pi, 1e-9);
    ASSERT_TRUE(a.contoured);
    EXPECT_EQ(a.contours, 2);
    EXPECT_EQ(a.parts, 1);
    EXPECT_EQ(a.holes, 1);
    EXPECT_EQ(a.open_ents, 0);
    EXPECT_EQ(a.open_chains, 0);
    EXPECT_NEAR(a.net_area, 5000 - 100 * std::numbers::pi, 1e-6);
    EXPECT_NEAR(a.outer_len, 300, 1e-9);
    EXPECT_NEAR(a.inner_len, 20 * std::numbers::pi, 1e-9);
    EXPECT_EQ(a.hole_groups, (std::vector<HoleGroup>{{"Ø20", 1}}));
    EXPECT_EQ(a.pierces, 2);
    EXPECT_FALSE(a.hidden);
    // The centre of gravity lies on the line through both centres, beyond
    // the rectangle's centre, at 100π·d / (5000 − 100π) from it.
    ASSERT_TRUE(a.centroid);
    const Pt rc{50, 25}, cc{30, 20};
    const double d = geom::dist(rc, cc), k = 100 * std::numbers::pi / (5000 - 100 * std::numbers::pi);
    // The hole is a polygon of chords here, so allow for its flattening.
    EXPECT_NEAR(a.centroid->x, rc.x + (rc.x - cc.x) * k, 2e-3);
    EXPECT_NEAR(a.centroid->y, rc.y + (rc.y - cc.y) * k, 2e-3);
    EXPECT_NEAR(geom::dist(*a.centroid, rc), d * k, 2e-3);
    ASSERT_TRUE(a.bbox);
    EXPECT_EQ(a.bbox->xmax, 100);
    EXPECT_EQ(*a.center, (Pt{50, 25}));
    EXPECT_EQ(analysis::hole_text(a.hole_groups), "1 × Ø20");
}

TEST(MeasureAnalyze, RoundedPolylineIsExact) {
    Document doc;
    rounded_rect(doc, 0, 0, 60, 30, 5);
    const Analysis a = analyze_all(doc);
    EXPECT_NEAR(a.net_area, 1800 - (4 - std::numbers::pi) * 25, 1e-6);
    EXPECT_NEAR(a.outer_len, 2 * (50 + 20) + 10 * std::numbers::pi, 1e-6);
    EXPECT_NEAR(a.length, 2 * (50 + 20) + 10 * std::numbers::pi, 1e-9);
}

TEST(MeasureAnalyze, NoCutGeometryGivesCountsAndBoxOnly) {
    Document doc;
    auto t = make<Text>();
    t->text = "X";
    t->pos = {5, 5};
    doc.add(t);
    auto dim = make<Dimension>();
    dim->p1 = {0, 0};
    dim->p2 = {10, 0};
    doc.add(dim);
    const Analysis a = analyze_all(doc);
    EXPECT_EQ(a.n, 2);
    EXPECT_EQ(a.n_geo, 0);
    EXPECT_EQ(a.length, 0);
    EXPECT_TRUE(a.bbox);
    EXPECT_TRUE(a.center);
    EXPECT_FALSE(a.contoured);
    EXPECT_FALSE(a.skipped);
    // Ids not in the drawing are no selection at all.
    const Analysis none = analysis::analyze(doc, std::set<int>{99});
    EXPECT_EQ(none.n, 0);
    EXPECT_FALSE(none.bbox);
}

TEST(MeasureAnalyze, TooManyEntitiesSkipTheContoursAndTheWarnings) {
    Document doc;
    for (int i = 0; i < 1501; ++i) test::line(doc, {i * 2.0, 0}, {i * 2.0 + 1, 0});
    const Analysis a = analyze_all(doc);
    EXPECT_EQ(a.n_geo, 1501);
    EXPECT_EQ(a.skipped, "zbyt wiele obiektów (1501 > 1500)");
    EXPECT_FALSE(a.contoured);
    EXPECT_NEAR(a.length, 1501, 1e-9);
    EXPECT_TRUE(analysis::warnings(doc, all_ids(doc)).empty());
    std::set<int> some = all_ids(doc);
    some.erase(1);
    EXPECT_FALSE(analysis::analyze(doc, some).skipped);  // 1500 is still analysed
    EXPECT_FALSE(analysis::warnings(doc, some).empty());
}

TEST(MeasureAnalyze, OpenChainsAndPierces) {
    Document doc;
    test::line(doc, {0, 0}, {10, 0});
    test::line(doc, {10.005, 0}, {10, 10});  // joins the first within JOIN_TOL
    test::line(doc, {50, 50}, {60, 50});
    test::circle(doc, {100, 100}, 5);
    const Analysis a = analyze_all(doc);
    EXPECT_EQ(a.open_ents, 3);
    EXPECT_EQ(a.open_chains, 2);
    EXPECT_EQ(a.parts, 1);
    EXPECT_EQ(a.pierces, 3);
}

TEST(MeasureAnalyze, HiddenEntitiesCountInLengthButNotInContours) {
    Document doc;
    doc.ensure_layer("UKRYTA").visible = false;
    test::rect_lines(doc, 0, 0, 10, 10);
    auto c = make<Circle>(Pt{5, 5}, 2);
    c->layer = "UKRYTA";
    doc.add(c);
    const Analysis a = analyze_all(doc);
    EXPECT_EQ(a.hidden, 1);
    EXPECT_EQ(a.holes, 0);
    EXPECT_NEAR(a.length, 40 + 4 * std::numbers::pi, 1e-9);
    EXPECT_NEAR(a.net_area, 100, 1e-9);
}

TEST(MeasureAnalyze, HoleGroupsSortRoundFirstByDiameterThenByName) {
    Document doc;
    test::rect_polyline(doc, 0, 0, 400, 100);
    test::circle(doc, {20, 50}, 5);              // Ø10
    test::obround(doc, {60, 50}, 30, 10);        // fasolka
    test::circle(doc, {100, 50}, 6.25);          // Ø12,5
    test::circle(doc, {130, 50}, 5);             // Ø10
    test::rect_polyline(doc, 150, 30, 170, 70);  // wycięcie
    test::obround(doc, {220, 50}, 30, 10);
    // An island in a round hole is a hole again: counted, but not taken away.
    test::circle(doc, {300, 50}, 20);
    test::circle(doc, {300, 50}, 5);
    const Analysis a = analyze_all(doc);
    EXPECT_EQ(a.hole_groups,
              (std::vector<HoleGroup>{{"Ø40", 1}, {"Ø12,5", 1}, {"Ø10", 3}, {"fasolka", 2}, {"wycięcie", 1}}));
    EXPECT_EQ(analysis::hole_text(a.hole_groups), "1 × Ø40 · 1 × Ø12,5 · 3 × Ø10 · 2 × fasolka · 1 × wycięcie");
    EXPECT_EQ(a.holes, 8);
    EXPECT_EQ(a.pierces, 9);
    const double holes = 1200 + (50 + 50 + 6.25 * 6.25 + 400) * std::numbers::pi;
    EXPECT_NEAR(a.net_area, 40000 - holes, 1e-6);
}

std::shared_ptr<test::FakeFonts> measure_square_font() {
    auto f = std::make_shared<test::FakeFonts>();
    f->width = [](std::string_view line) { return 1.0 * static_cast<double>(line.size()); };
    f->outline = [](std::string_view line, double) {
        std::vector<geosx::Geom> parts;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const double x = 1.2 * static_cast<double>(i);
            parts.push_back(geosx::polygon({{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}}));
        }
        return GlyphOutline{geosx::collection(GEOS_MULTIPOLYGON, std::move(parts)), 1.2 * line.size()};
    };
    return f;
}

TEST(MeasureAnalyze, StencilTextIsOneHoleWithAPiercePerLetterRing) {
    const ScopedFontServices fonts(measure_square_font());
    Document doc;
    test::rect_polyline(doc, -20, -20, 80, 40);
    auto t = make<LaserText>();
    t->text = "ABC";
    t->height = 10;
    t->mode = LaserMode::Stencil;
    const int id = doc.add(t);
    const std::size_t rings = t->contours().size();
    ASSERT_GE(rings, 3u);
    const Analysis a = analyze_all(doc);
    EXPECT_EQ(a.holes, 1);
    EXPECT_EQ(a.hole_groups, (std::vector<HoleGroup>{{"napis", 1}}));
    EXPECT_EQ(a.pierces, 1 + static_cast<int>(rings));
    EXPECT_NEAR(
        *analysis::ent_length(*doc.entities.get(id)),
        [&] {
            double s = 0;
            for (const Path& r : t->contours()) s += geom::path_length(r);
            return s;
        }(),
        1e-12);
}

TEST(MeasureWarnings, OpenEndsGapsAndDuplicates) {
    Document doc;
    test::rect_lines(doc, 0, 0, 100, 50, 0.5);  // four gaps of 0.5 mm
    test::line(doc, {200, 0}, {300, 0});
    test::line(doc, {300, 0}, {200, 0});  // a copy
    test::line(doc, {200, 10}, {250, 10});
    test::line(doc, {240, 10}, {300, 10});  // overlapping on one carrier
    const std::vector<std::string> w = analysis::warnings(doc, all_ids(doc));
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].rfind("otwarte końce: ", 0), 0u) << w[0];
    EXPECT_NE(w[0].find(" · przerwy: "), std::string::npos) << w[0];
    EXPECT_NE(w[0].find("0,500"), std::string::npos) << w[0];
    EXPECT_EQ(w[0].substr(w[0].size() - std::string(" mm) (polecenie SPR)").size()), " mm) (polecenie SPR)");
    EXPECT_EQ(w[1], "duplikaty: 1 (polecenie DUP)");
    const analysis::OverkillResult ok = analysis::overkill([&] {
        std::vector<const Entity*> all;
        for (const auto& e : doc.entities) all.push_back(e.get());
        return all;
    }());
    EXPECT_EQ(ok.stats.at("linie nakładające się"), 2);
    EXPECT_EQ(w[2], "nakładające się: 2 (polecenie DUP)");

    Document gaps;
    test::rect_lines(gaps, 0, 0, 100, 50, 0.5);
    EXPECT_EQ(analysis::warnings(gaps, all_ids(gaps)),
              (std::vector<std::string>{"otwarte końce: 8 · przerwy: 4 (0,500–0,500 mm) (polecenie SPR)"}));
    Document two;
    test::line(two, {0, 0}, {10, 0});
    test::line(two, {10.2, 0}, {20, 0});
    test::line(two, {20.7, 0}, {30, 0});
    EXPECT_EQ(analysis::warnings(two, all_ids(two)),
              (std::vector<std::string>{"otwarte końce: 6 · przerwy: 2 (0,200–0,700 mm) (polecenie SPR)"}));
    Document clean;
    test::rect_lines(clean, 0, 0, 10, 10);
    EXPECT_TRUE(analysis::warnings(clean, all_ids(clean)).empty());
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// The centre of gravity through each of its ways: materials lying apart
// (area moments), holes overlapping each other and parts lying on parts
// (GEOS union); symmetric drawings put it on their axis, and the moments
// agree with the union where both apply.
TEST(MeasureCentroid, MomentsAndUnionAgree) {
    {
        Document doc;
        test::rect_polyline(doc, 0, 0, 100, 100);
        test::circle(doc, {40, 30}, 12);  // two holes overlapping each other
        test::circle(doc, {60, 30}, 12);
        const Analysis a = analyze_all(doc);
        ASSERT_TRUE(a.centroid);
        EXPECT_NEAR(a.centroid->x, 50, 1e-9);
        EXPECT_GT(a.centroid->y, 50);
    }
    {
        Document doc;
        test::rect_polyline(doc, 0, 0, 100, 100);
        test::rect_polyline(doc, 30, 60, 70, 90);  // a part lying on the plate
        test::circle(doc, {50, 75}, 5);
        const Analysis a = analyze_all(doc);
        EXPECT_EQ(a.parts, 2);
        ASSERT_TRUE(a.centroid);
        EXPECT_NEAR(a.centroid->x, 50, 1e-9);
        // The union is the plate alone: the part on it adds no material.
        EXPECT_NEAR(a.centroid->y, 50, 1e-9);
    }
    {
        // Two plates apart with holes: the moments give what the union gives.
        Document doc;
        test::rect_polyline(doc, 0, 0, 100, 50);
        test::circle(doc, {20, 20}, 8);
        test::rect_polyline(doc, 200, 0, 260, 80);
        test::obround(doc, {230, 60}, 30, 10);
        const Analysis a = analyze_all(doc);
        analysis::ContourSet set = analysis::build_contours(doc);
        std::vector<geosx::Geom> parts;
        parts.push_back(
            geosx::checked(GEOSDifference_r(geosx::ctx(), set.contours[0]->poly.get(), set.contours[1]->poly.get())));
        parts.push_back(
            geosx::checked(GEOSDifference_r(geosx::ctx(), set.contours[2]->poly.get(), set.contours[3]->poly.get())));
        const geosx::Geom all = geosx::checked(
            GEOSUnaryUnion_r(geosx::ctx(), geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(parts)).get()));
        const Pt want = geosx::centroid(all.get());
        ASSERT_TRUE(a.centroid);
        EXPECT_NEAR(a.centroid->x, want.x, 1e-9);
        EXPECT_NEAR(a.centroid->y, want.y, 1e-9);
    }
    {
        // No material: a selection of loose lines has no centre of gravity.
        Document doc;
        test::line(doc, {0, 0}, {10, 0});
        EXPECT_FALSE(analyze_all(doc).centroid);
    }
}

}  // namespace
}  // namespace vm
