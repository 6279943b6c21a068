// The inquiry's answers about a selection: the exact area of one closed
// object, the net area with holes and islands, the area report and the
// selection summary with its orderings and limits.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "core/analysis/area_data.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/entities.h"

using namespace vm;
using namespace vm::analysis;

namespace {

EntityPtr rect_entity(double x0, double y0, double x1, double y1) {
    return make<Polyline>(std::vector<Vertex>{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true);
}

std::set<int> add_all(Document& d, const std::vector<EntityPtr>& ents) {
    std::set<int> ids;
    for (const EntityPtr& e : ents) ids.insert(d.add(e));
    return ids;
}

}  // namespace

TEST(AreaData, ExactClosedForms) {
    struct Case {
        const char* what;
        EntityPtr e;
        std::optional<std::pair<double, double>> want;
    };
    // Ramanujan's second formula for a = 20, b = 10.
    const double h = (10.0 / 30.0) * (10.0 / 30.0);
    const double ell_per = std::numbers::pi * 30.0 * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
    const Case cases[] = {
        {"circle", make<Circle>(Pt{5, 5}, 10.0), std::pair{std::numbers::pi * 100, 2 * std::numbers::pi * 10}},
        {"closed rectangle", rect_entity(0, 0, 100, 50), std::pair{5000.0, 300.0}},
        // Two half circles as bulges: a whole circle of radius 10.
        {"closed polyline of two bulges", make<Polyline>(std::vector<Vertex>{{0, 10, 1}, {0, -10, 1}}, true),
         std::pair{std::numbers::pi * 100, 2 * std::numbers::pi * 10}},
        // A square whose top side bulges out by a half circle of radius 5.
        {"square with one arc side",
         make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}}, true),
         std::pair{100 + std::numbers::pi * 25 / 2, 30 + std::numbers::pi * 5}},
        {"open polyline", make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false), std::nullopt},
        {"full ellipse", make<Ellipse>(Pt{0, 0}, Pt{20, 0}, 0.5), std::pair{std::numbers::pi * 200, ell_per}},
        {"elliptic arc", make<Ellipse>(Pt{0, 0}, Pt{20, 0}, 0.5, 0.0, std::numbers::pi), std::nullopt},
        {"line", make<Line>(Pt{0, 0}, Pt{1, 1}), std::nullopt},
        {"arc", make<Arc>(Pt{0, 0}, 5.0, 0.0, 90.0), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = exact_closed(*c.e);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
        if (!got) continue;
        EXPECT_NEAR(got->first, c.want->first, 1e-9 * c.want->first) << c.what;
        EXPECT_NEAR(got->second, c.want->second, 1e-9 * c.want->second) << c.what;
    }
}

TEST(AreaData, PolygonAreaIsClosedByItsLastSide) {
    const auto [a, p] = polygon_area(std::vector<Pt>{{0, 0}, {4, 0}, {4, 3}});
    EXPECT_DOUBLE_EQ(a, 6.0);
    EXPECT_DOUBLE_EQ(p, 12.0);
    // Clockwise gives the same absolute area.
    EXPECT_DOUBLE_EQ(polygon_area(std::vector<Pt>{{4, 3}, {4, 0}, {0, 0}}).first, 6.0);
}

// The done-when case: a 100 × 50 plate with a Ø10 hole, exact by the
// circle's formula.
TEST(AreaData, PlateWithAHole) {
    Document doc;
    const std::set<int> ids = add_all(doc, {rect_entity(0, 0, 100, 50), make<Circle>(Pt{50, 25}, 5.0)});
    const auto d = area_data(doc, ids);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rings, 2);
    EXPECT_EQ(d->holes, 1);
    EXPECT_EQ(d->open, 0);
    EXPECT_NEAR(d->net, 5000 - std::numbers::pi * 25, 1e-9);
    EXPECT_NEAR(d->per, 300 + std::numbers::pi * 10, 1e-9);
    EXPECT_NEAR(d->cut, 300 + std::numbers::pi * 10, 1e-9);
    EXPECT_EQ(area_report(doc, ids),
              "Pole netto = 4921,46 mm² (0,0049 m²)  ·  konturów: 2 (otworów 1)  ·  "
              "obwód konturów = 331,42 mm  ·  długość cięcia = 331,42 mm");
}

// An island inside the hole adds its area again (depth 2); a second plate
// beside the first adds (depth 0).
TEST(AreaData, IslandInAHoleAddsAgain) {
    Document doc;
    const std::set<int> ids = add_all(doc, {rect_entity(0, 0, 100, 50), make<Circle>(Pt{50, 25}, 20.0),
                                            make<Circle>(Pt{50, 25}, 5.0), rect_entity(200, 0, 210, 10)});
    const auto d = area_data(doc, ids);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rings, 4);
    EXPECT_EQ(d->holes, 1);
    EXPECT_NEAR(d->net, 5000 - std::numbers::pi * 400 + std::numbers::pi * 25 + 100, 1e-9);
}

TEST(AreaData, OpenLinesAndNothingMeasured) {
    Document doc;
    const std::set<int> lines = add_all(doc, {make<Line>(Pt{0, 0}, Pt{30, 0}), make<Line>(Pt{30, 0}, Pt{30, 40}),
                                              make<Arc>(Pt{0, 0}, 10.0, 0.0, 90.0)});
    const auto d = area_data(doc, lines);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rings, 0);
    EXPECT_EQ(d->net, 0.0);
    EXPECT_GT(d->open, 0);
    EXPECT_EQ(area_report(doc, lines),
              "POLE: brak zamkniętych konturów w zaznaczeniu — długość linii 85,71 mm. Otwarte "
              "końce pokaże SPR.");

    auto dim = make<Dimension>(DimKind::Linear);
    dim->p1 = {0, 0};
    dim->p2 = {10, 0};
    dim->loc = {5, 5};
    auto text = make<Text>();
    text->text = "opis";
    const std::set<int> notes = add_all(doc, {dim, text});
    EXPECT_FALSE(area_data(doc, notes));
    EXPECT_EQ(area_report(doc, notes), "POLE: w zaznaczeniu nie ma geometrii (wymiary i opisy się nie liczą).");
    EXPECT_FALSE(area_data(doc, {}));
    EXPECT_FALSE(area_data(doc, {999}));
}

// A closed rectangle and an open line beside it: the warning about open ends.
TEST(AreaData, OpenEndsAreNamedAfterTheContours) {
    Document doc;
    const std::set<int> ids = add_all(doc, {rect_entity(0, 0, 10, 10), make<Line>(Pt{20, 0}, Pt{30, 0})});
    const std::string s = area_report(doc, ids);
    EXPECT_EQ(s,
              "Pole netto = 100 mm² (0,0001 m²)  ·  konturów: 1  ·  obwód konturów = 40 mm  ·  długość cięcia = 50 "
              "mm  ·  uwaga: 2 otwartych końców (SPR)");
}

// The calculator's mass: the net area and its note; nothing without a
// selection or a ring.
TEST(AreaData, CalcAreaNote) {
    Document doc;
    const std::set<int> plate = add_all(doc, {rect_entity(0, 0, 100, 50), make<Circle>(Pt{50, 25}, 5.0)});
    const auto a = calc_area(doc, plate);
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->net, 5000 - std::numbers::pi * 25, 1e-9);
    EXPECT_EQ(a->note, "konturów 2, otworów 1");
    std::set<int> with_open = plate;
    with_open.insert(doc.add(make<Line>(Pt{200, 0}, Pt{210, 0})));
    EXPECT_EQ(calc_area(doc, with_open)->note, "konturów 2, otworów 1 · uwaga: 2 otwartych końców (SPR)");
    const std::set<int> square = add_all(doc, {rect_entity(300, 0, 310, 10)});
    EXPECT_EQ(calc_area(doc, square)->note, "konturów 1");
    EXPECT_FALSE(calc_area(doc, {}));
    EXPECT_FALSE(calc_area(doc, add_all(doc, {make<Line>(Pt{0, 100}, Pt{5, 100})})));
}

// Types by falling count, ties in the order first met; the box, the line
// length and the layers.
TEST(ListReport, TypesBoxLengthAndLayers) {
    Document doc;
    std::vector<EntityPtr> ents{make<Circle>(Pt{0, 0}, 5.0), make<Line>(Pt{0, 0}, Pt{10, 0}),
                                make<Line>(Pt{0, 0}, Pt{0, 10}), make<Circle>(Pt{20, 0}, 5.0),
                                make<Arc>(Pt{0, 0}, 10.0, 0.0, 90.0)};
    ents[1]->layer = "B";
    ents[2]->layer = "A";
    const std::set<int> ids = add_all(doc, ents);
    const double len = 2 * 2 * std::numbers::pi * 5 + 20 + std::numbers::pi * 5;
    const std::string s = list_report(doc, ids);
    EXPECT_EQ(
        s.rfind("Zaznaczone: 5 (Okrąg 2, Linia 2, Łuk 1)  ·  gabaryt 30 × 15 mm, od (-5; -5)  ·  długość linii ", 0),
        0u)
        << s;
    EXPECT_NE(s.find("  ·  warstwy: 0, A, B"), std::string::npos) << s;
    EXPECT_NEAR(len, 98.54, 0.01);
    EXPECT_NE(s.find("długość linii 98,54 mm"), std::string::npos) << s;
    EXPECT_EQ(list_report(doc, {}), "INFO: nic nie zaznaczono.");
    EXPECT_EQ(list_report(doc, {999}), "INFO: nic nie zaznaczono.");
}

TEST(ListReport, SixLayersAtMostAndOneObjectsDescription) {
    Document doc;
    std::vector<EntityPtr> ents;
    for (int i = 7; i >= 1; --i) {
        ents.push_back(make<Line>(Pt{0, 0}, Pt{double(i), 0}));
        ents.back()->layer = "W" + std::to_string(i);
    }
    const std::string s = list_report(doc, add_all(doc, ents));
    EXPECT_TRUE(s.ends_with("  ·  warstwy: W1, W2, W3, W4, W5, W6…")) << s;

    Document one;
    const std::set<int> id = add_all(one, {make<Line>(Pt{0, 0}, Pt{3, 4})});
    const std::string d = list_report(one, id);
    // The single object's description pairs follow the layers.
    const std::string head =
        "Zaznaczone: 1 (Linia 1)  ·  gabaryt 3 × 4 mm, od (0; 0)  ·  długość linii 5 mm  ·  warstwy: 0  ·  ";
    EXPECT_EQ(d.rfind(head, 0), 0u) << d;
    EXPECT_GT(d.size(), head.size());
    // A text alone: no line length.
    Document notes;
    auto text = make<Text>();
    text->text = "opis";
    text->pos = {1, 2};
    const std::string t = list_report(notes, add_all(notes, {text}));
    EXPECT_EQ(t.find("długość linii"), std::string::npos) << t;
}
