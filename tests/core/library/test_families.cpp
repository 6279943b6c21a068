// Every parametric family at its defaults against a table worked out by
// hand from the family's drawing rules (every vertex with its bulge, every
// circle, every line, to 1e-9), the records of the families, every
// validation message with the values that just pass beside it, and the
// edge cases of the shape builders.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "core/library/families.h"
#include "core/library/shapes.h"

namespace vm::library {
namespace {

const double B = std::tan(std::numbers::pi / 8);
constexpr double TOL = 1e-9;

// One expected entity: a polyline (closed, vertices), a circle or a line.
struct P {
    bool closed;
    std::vector<Vertex> v;
};
struct C {
    double x, y, r;
};
struct L {
    double x1, y1, x2, y2;
};
using Want = std::variant<P, C, L>;

void expect_part(const Part& got, const std::vector<Want>& want, const std::string& name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(name + " #" + std::to_string(i));
        EXPECT_EQ(got[i]->id, -1);
        EXPECT_EQ(got[i]->layer, "0");
        EXPECT_FALSE(got[i]->color.has_value());
        EXPECT_FALSE(got[i]->linetype.has_value());
        if (const P* p = std::get_if<P>(&want[i])) {
            const auto* pl = dynamic_cast<const Polyline*>(got[i].get());
            ASSERT_NE(pl, nullptr);
            EXPECT_EQ(pl->closed, p->closed);
            ASSERT_EQ(pl->vertices.size(), p->v.size());
            for (std::size_t k = 0; k < p->v.size(); ++k) {
                EXPECT_NEAR(pl->vertices[k].x, p->v[k].x, TOL) << k;
                EXPECT_NEAR(pl->vertices[k].y, p->v[k].y, TOL) << k;
                EXPECT_NEAR(pl->vertices[k].bulge, p->v[k].bulge, TOL) << k;
            }
        } else if (const C* c = std::get_if<C>(&want[i])) {
            const auto* ci = dynamic_cast<const Circle*>(got[i].get());
            ASSERT_NE(ci, nullptr);
            EXPECT_NEAR(ci->center.x, c->x, TOL);
            EXPECT_NEAR(ci->center.y, c->y, TOL);
            EXPECT_NEAR(ci->radius, c->r, TOL);
        } else {
            const L& l = std::get<L>(want[i]);
            const auto* li = dynamic_cast<const Line*>(got[i].get());
            ASSERT_NE(li, nullptr);
            EXPECT_NEAR(li->p1.x, l.x1, TOL);
            EXPECT_NEAR(li->p1.y, l.y1, TOL);
            EXPECT_NEAR(li->p2.x, l.x2, TOL);
            EXPECT_NEAR(li->p2.y, l.y2, TOL);
        }
    }
}

std::vector<Want> on_circle(int n, double R, double r, double a0) {
    std::vector<Want> out;
    for (int k = 0; k < n; ++k) {
        const double t = (a0 + 360.0 * k / n) * std::numbers::pi / 180;
        out.push_back(C{R * std::cos(t), R * std::sin(t), r});
    }
    return out;
}

std::vector<Want> cat(std::vector<Want> a, const std::vector<Want>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Vertex> hexagon(double s) {
    const double R = s / std::sqrt(3.0), h = s / 2;
    return {{R, 0, 0}, {R / 2, h, 0}, {-R / 2, h, 0}, {-R, 0, 0}, {-R / 2, -h, 0}, {R / 2, -h, 0}};
}

TEST(LibraryFamilies, EveryFamilyAtItsDefaults) {
    const double e10 = 16 / std::cos(std::numbers::pi / 6);  // M10 head across corners
    const std::vector<std::pair<std::string, std::vector<Want>>> golden{
        {"plate_holes",
         {P{true, {{0, 0, 0}, {200, 0, 0}, {200, 150, 0}, {0, 150, 0}}}, C{20, 20, 5.5}, C{20, 130, 5.5},
          C{180, 20, 5.5}, C{180, 130, 5.5}}},
        {"base_plate",
         {P{true, {{-75, -75, 0}, {75, -75, 0}, {75, 75, 0}, {-75, 75, 0}}}, C{-55, -55, 6.5}, C{-55, 55, 6.5},
          C{55, -55, 6.5}, C{55, 55, 6.5}}},
        {"flange", cat({C{0, 0, 100}, C{0, 0, 50}}, on_circle(8, 80, 6.5, 0))},
        {"gusset", {P{true, {{15, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 15, 0}}}}},
        {"flat_bar",
         {P{true, {{0, 0, 0}, {300, 0, 0}, {300, 40, 0}, {0, 40, 0}}}, C{30, 20, 5.5}, C{150, 20, 5.5},
          C{270, 20, 5.5}}},
        {"rect_rounded",
         {P{true,
            {{10, 0, 0},
             {190, 0, B},
             {200, 10, 0},
             {200, 90, B},
             {190, 100, 0},
             {10, 100, B},
             {0, 90, 0},
             {0, 10, B}}}}},
        {"slot", {P{true, {{-15, -5, 0}, {15, -5, 1}, {15, 5, 0}, {-15, 5, 1}}}}},
        {"rect_hole",
         {P{true,
            {{-17, -10, 0},
             {17, -10, B},
             {20, -7, 0},
             {20, 7, B},
             {17, 10, 0},
             {-17, 10, B},
             {-20, 7, 0},
             {-20, -7, B}}}}},
        {"hole_grid",
         {C{0, 0, 5}, C{50, 0, 5}, C{100, 0, 5}, C{150, 0, 5}, C{0, 50, 5}, C{50, 50, 5}, C{100, 50, 5},
          C{150, 50, 5}}},
        {"hole_circle", on_circle(6, 50, 5, 0)},
        {"hex_hole", {P{true, hexagon(17)}}},
        {"tube", {C{0, 0, 24.15}, C{0, 0, 20.95}}},
        {"rhs",
         {P{true,
            {{-24, -20, 0},
             {24, -20, B},
             {30, -14, 0},
             {30, 14, B},
             {24, 20, 0},
             {-24, 20, B},
             {-30, 14, 0},
             {-30, -14, B}}},
          P{true,
            {{-24, -17, 0},
             {24, -17, B},
             {27, -14, 0},
             {27, 14, B},
             {24, 17, 0},
             {-24, 17, B},
             {-27, 14, 0},
             {-27, -14, B}}}}},
        {"angle_L", {P{true, {{0, 0, 0}, {50, 0, 0}, {50, 5, 0}, {5, 5, 0}, {5, 50, 0}, {0, 50, 0}}}}},
        {"channel_C",
         {P{true,
            {{0, 0, 0},
             {50, 0, 0},
             {50, 8.5, 0},
             {6, 8.5, 0},
             {6, 91.5, 0},
             {50, 91.5, 0},
             {50, 100, 0},
             {0, 100, 0}}}}},
        {"i_beam",
         {P{true,
            {{-50, 0, 0},
             {50, 0, 0},
             {50, 8.5, 0},
             {2.8, 8.5, 0},
             {2.8, 191.5, 0},
             {50, 191.5, 0},
             {50, 200, 0},
             {-50, 200, 0},
             {-50, 191.5, 0},
             {-2.8, 191.5, 0},
             {-2.8, 8.5, 0},
             {-50, 8.5, 0}}}}},
        {"tee",
         {P{true,
            {{-3, 0, 0}, {3, 0, 0}, {3, 44, 0}, {25, 44, 0}, {25, 50, 0}, {-25, 50, 0}, {-25, 44, 0}, {-3, 44, 0}}}}},
        {"nut_top", {P{true, hexagon(16)}, C{0, 0, 5}}},
        {"bolt_side",
         {P{true, {{-e10 / 2, 0, 0}, {e10 / 2, 0, 0}, {e10 / 2, 6.4, 0}, {-e10 / 2, 6.4, 0}}},
          L{-e10 / 4, 0, -e10 / 4, 6.4}, L{e10 / 4, 0, e10 / 4, 6.4},
          P{false, {{-5, 0, 0}, {-5, -40, 0}, {5, -40, 0}, {5, 0, 0}}}, L{-4.25, -40, -4.25, 0}, L{4.25, -40, 4.25, 0},
          L{-5, 0, 5, 0}}},
        {"washer_iso", {C{0, 0, 10}, C{0, 0, 5.25}}},
        {"washer", {C{0, 0, 15}, C{0, 0, 6.5}}},
    };
    ASSERT_EQ(BUILTIN().size(), golden.size());
    for (std::size_t i = 0; i < golden.size(); ++i) {
        const LibItem& item = BUILTIN()[i];
        ASSERT_EQ(item.key, golden[i].first) << "display order";
        EXPECT_EQ(validate(item, {}), std::nullopt) << item.key << ": the defaults make a sound part";
        expect_part(build(item), golden[i].second, item.key);
    }
}

TEST(LibraryFamilies, RecordsCategoriesAndBaseTexts) {
    EXPECT_EQ(CATEGORIES(),
              (std::vector<std::string>{"Blachy", "Otwory i wycięcia", "Profile (przekroje)", "Elementy złączne"}));
    struct Row {
        const char *key, *category, *name, *base, *tip, *params;
    };
    const std::vector<Row> rows{
        {"plate_holes", "Blachy", "Płyta z otworami w narożach", "lewy dolny róg", "", "B H R D e"},
        {"base_plate", "Blachy", "Stopa słupa / blacha kotwiąca", "środek", "", "A R D e Dc"},
        {"flange", "Blachy", "Kołnierz / tarcza z otworami", "środek", "", "Dz Dw PCD n d a0"},
        {"gusset", "Blachy", "Żebro trójkątne (wzmocnienie)", "kąt prosty", "", "a b c D"},
        {"flat_bar", "Blachy", "Płaskownik z otworami", "lewy dolny róg", "", "L B R n D e"},
        {"rect_rounded", "Blachy", "Prostokąt z zaokrągleniem", "lewy dolny róg", "", "B H R"},
        {"slot", "Otwory i wycięcia", "Fasolka (otwór podłużny)", "środek", "", "L W kat"},
        {"rect_hole", "Otwory i wycięcia", "Otwór prostokątny z R", "środek", "", "B H R"},
        {"hole_grid", "Otwory i wycięcia", "Szyk otworów (siatka)", "środek pierwszego otworu", "", "nx ny px py D"},
        {"hole_circle", "Otwory i wycięcia", "Otwory na okręgu", "środek okręgu", "", "n PCD D a0"},
        {"hex_hole", "Otwory i wycięcia", "Otwór sześciokątny", "środek", "", "s"},
        {"tube", "Profile (przekroje)", "Rura okrągła", "środek", "", "D t"},
        {"rhs", "Profile (przekroje)", "Profil zamknięty", "środek", "", "B H t R"},
        {"angle_L", "Profile (przekroje)", "Kątownik L", "naroże zewn.",
         "Przekrój uproszczony — bez promieni walcowania.", "a b t"},
        {"channel_C", "Profile (przekroje)", "Ceownik", "lewy dolny róg",
         "Przekrój uproszczony — półki równoległe, bez promieni.", "h b tw tf"},
        {"i_beam", "Profile (przekroje)", "Dwuteownik", "środek dołu",
         "Przekrój uproszczony — bez promieni walcowania.", "h b tw tf"},
        {"tee", "Profile (przekroje)", "Teownik", "środek dołu", "", "b h t"},
        {"nut_top", "Elementy złączne", "Nakrętka 6-kt. (widok z góry)", "środek", "Klucz s wg ISO 4032.", "M"},
        {"bolt_side", "Elementy złączne", "Śruba 6-kt. (widok z boku)", "pod łbem",
         "Wymiary łba wg ISO 4017, gwint uproszczony.", "M L"},
        {"washer_iso", "Elementy złączne", "Podkładka ISO 7089", "środek", "", "M"},
        {"washer", "Elementy złączne", "Podkładka (dowolna)", "środek", "", "D d"},
    };
    ASSERT_EQ(BUILTIN().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LibItem& it = BUILTIN()[i];
        EXPECT_EQ(it.key, rows[i].key);
        EXPECT_EQ(it.category, rows[i].category) << it.key;
        EXPECT_EQ(it.name, rows[i].name) << it.key;
        EXPECT_EQ(it.base, rows[i].base) << it.key;
        EXPECT_EQ(it.tip, rows[i].tip) << it.key;
        std::string keys;
        for (const Param& p : it.params) keys += (keys.empty() ? "" : " ") + p.key;
        EXPECT_EQ(keys, rows[i].params) << it.key;
        EXPECT_EQ(BUILTIN_BY_KEY().at(it.key), &it);
    }
    EXPECT_EQ(BUILTIN_BY_KEY().size(), 21u);
}

TEST(LibraryFamilies, ParameterLabelsKindsAndMinimaOfSomeFamilies) {
    const auto& flange = BUILTIN_BY_KEY().at("flange")->params;
    EXPECT_EQ(flange[3].label, "Liczba otworów");
    EXPECT_EQ(flange[3].kind, 'i');
    EXPECT_EQ(std::get<long long>(flange[3].def), 8);
    EXPECT_EQ(flange[3].minv, 1);
    EXPECT_EQ(flange[5].label, "Kąt pierwszego otworu [°]");
    EXPECT_EQ(flange[5].minv, -360);
    EXPECT_EQ(flange[4].minv, 0.1);
    const auto& bar = BUILTIN_BY_KEY().at("flat_bar")->params;
    EXPECT_EQ(bar[3].minv, 0) << "a bar may have no holes";
    const auto& rhs = BUILTIN_BY_KEY().at("rhs")->params;
    EXPECT_EQ(rhs[3].label, "R zewn. (0 = 2×t)");
    EXPECT_EQ(std::get<double>(BUILTIN_BY_KEY().at("tube")->params[0].def), 48.3);
    for (const char* key : {"nut_top", "bolt_side", "washer_iso"}) {
        const Param& m = BUILTIN_BY_KEY().at(key)->params[0];
        EXPECT_EQ(m.kind, 'c');
        EXPECT_EQ(m.label, "Gwint");
        EXPECT_EQ(std::get<std::string>(m.def), "M10");
        EXPECT_EQ(m.choices, M_LIST());
    }
    EXPECT_EQ(M_LIST(), (std::vector<std::string>{"M5", "M6", "M8", "M10", "M12", "M16", "M20", "M24"}));
    for (const LibItem& it : BUILTIN())
        for (const Param& p : it.params) EXPECT_TRUE(p.tip.empty()) << it.key << " " << p.key;
}

TEST(LibraryFamilies, EveryValidationMessageAndTheValuesThatJustPass) {
    struct Case {
        const char* family;
        Values refused;
        Values passing;
        const char* message;
    };
    const std::vector<Case> cases{
        {"plate_holes", {{"e", 4.0}}, {{"e", 5.5}}, "Otwory nie mieszczą się w płycie (sprawdź e i Ø)."},
        {"plate_holes", {{"e", 75.0}}, {{"e", 74.9}}, "Otwory nie mieszczą się w płycie (sprawdź e i Ø)."},
        {"base_plate", {{"e", 75.0}}, {{"e", 74.0}}, "Otwory nie mieszczą się w blasze (sprawdź e i Ø)."},
        {"base_plate", {{"e", 6.0}}, {{"e", 6.5}}, "Otwory nie mieszczą się w blasze (sprawdź e i Ø)."},
        {"flange",
         {{"PCD", 187.0}, {"Dw", 0.0}},
         {{"PCD", 186.9}, {"Dw", 0.0}},
         "Otwory wychodzą poza kołnierz (PCD ± Ø musi leżeć między Dw a Dz)."},
        {"flange",
         {{"Dw", 147.0}},
         {{"Dw", 146.9}},
         "Otwory wychodzą poza kołnierz (PCD ± Ø musi leżeć między Dw a Dz)."},
        {"flat_bar", {{"e", 150.0}}, {{"e", 149.0}}, "Odsadzenie e za duże dla tej długości."},
        {"slot", {{"L", 9.9}}, {{"L", 10.0}}, "Długość fasolki musi być ≥ szerokości."},
        {"rhs", {{"t", 20.0}}, {{"t", 19.9}}, "Ścianka za gruba."},
        {"tube", {{"t", 24.15}}, {{"t", 24.1}}, "Ścianka za gruba."},
        {"channel_C", {{"tf", 50.0}}, {{"tf", 49.9}}, "Grubości za duże względem wymiarów profilu."},
        {"channel_C", {{"tw", 50.0}}, {{"tw", 49.9}}, "Grubości za duże względem wymiarów profilu."},
        {"i_beam", {{"tf", 100.0}}, {{"tf", 99.9}}, "Grubości za duże względem wymiarów profilu."},
        {"i_beam", {{"tw", 100.0}}, {{"tw", 99.9}}, "Grubości za duże względem wymiarów profilu."},
        {"washer", {{"d", 30.0}}, {{"d", 29.9}}, "Otwór musi być mniejszy od średnicy zewnętrznej."},
    };
    for (const Case& c : cases) {
        const LibItem& it = *BUILTIN_BY_KEY().at(c.family);
        EXPECT_EQ(validate(it, c.refused), std::optional<std::string>(c.message)) << c.family;
        EXPECT_EQ(validate(it, c.passing), std::nullopt) << c.family;
    }
    // Rules apply to their own family only; the plate without holes is not checked.
    EXPECT_EQ(validate(*BUILTIN_BY_KEY().at("plate_holes"), {{"D", 0.0}, {"e", 500.0}}), std::nullopt);
    EXPECT_EQ(validate(*BUILTIN_BY_KEY().at("flat_bar"), {{"n", 1LL}, {"e", 500.0}}), std::nullopt);
    EXPECT_EQ(validate(*BUILTIN_BY_KEY().at("rect_hole"), {{"R", 500.0}}), std::nullopt);
    EXPECT_EQ(validate(*BUILTIN_BY_KEY().at("hole_grid"), {{"px", 0.0}}), std::nullopt);
}

TEST(LibraryFamilies, ShapeEdgesAndWorkedExamples) {
    auto part = [](const char* key, Values v) { return build(*BUILTIN_BY_KEY().at(key), v); };
    // R = 80 on 200 × 100 is clamped to 50: a stadium of six vertices.
    expect_part(part("rect_rounded", {{"R", 80.0}}),
                {P{true, {{50, 0, 0}, {150, 0, B}, {200, 50, B}, {150, 100, 0}, {50, 100, B}, {0, 50, B}}}}, "stadium");
    expect_part(part("rect_rounded", {{"B", 100.0}, {"R", 50.0}}),
                {P{true, {{50, 0, B}, {100, 50, B}, {50, 100, B}, {0, 50, B}}}}, "four quarter arcs");
    expect_part(part("slot", {{"L", 10.0}}), {C{0, 0, 5}}, "slot L = W");
    expect_part(part("slot", {{"kat", 90.0}}), {P{true, {{5, -15, 0}, {5, 15, 1}, {-5, 15, 0}, {-5, -15, 1}}}},
                "slot 90°");
    const Part one = part("flat_bar", {{"n", 1LL}, {"e", 999.0}});
    expect_part({one.begin() + 1, one.end()}, {C{150, 20, 5.5}}, "bar n = 1");
    const Part two = part("flat_bar", {{"n", 2LL}});
    expect_part({two.begin() + 1, two.end()}, {C{30, 20, 5.5}, C{270, 20, 5.5}}, "bar n = 2");
    EXPECT_EQ(part("flat_bar", {{"n", 0LL}}).size(), 1u);
    expect_part(part("hole_circle", {{"a0", 90.0}}), on_circle(6, 50, 5, 90), "a0 = 90");
    const Part first = part("hole_circle", {{"a0", 90.0}});
    EXPECT_NEAR(dynamic_cast<const Circle&>(*first[1]).center.x, -50 * std::cos(std::numbers::pi / 6), TOL)
        << "counter-clockwise from the top";
    expect_part(part("tube", {{"t", 0.0}}), {C{0, 0, 24.15}}, "tube t = 0");
    // A wall that does not fit leaves the inner outline out; R = 2t = 50 is clamped to 20.
    expect_part(part("rhs", {{"t", 25.0}}),
                {P{true, {{-10, -20, 0}, {10, -20, B}, {30, 0, B}, {10, 20, 0}, {-10, 20, B}, {-30, 0, B}}}},
                "rhs thick");
    expect_part(part("gusset", {{"c", 95.0}}), {P{true, {{90, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 90, 0}}}},
                "gusset cut");
    expect_part(part("gusset", {{"c", 0.0}, {"D", 12.0}}),
                {P{true, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}}, C{100.0 / 3, 100.0 / 3, 6}}, "gusset uncut");
    expect_part(part("base_plate", {{"D", 0.0}, {"Dc", 30.0}}),
                {P{true, {{-75, -75, 0}, {75, -75, 0}, {75, 75, 0}, {-75, 75, 0}}}, C{-55, -55, 0}, C{-55, 55, 0},
                 C{55, -55, 0}, C{55, 55, 0}, C{0, 0, 15}},
                "base plate D = 0 keeps its four circles");
    const Part nut = part("nut_top", {});
    EXPECT_NEAR(dynamic_cast<const Polyline&>(*nut[0]).vertices[0].x, 9.2376, 1e-4);
    const Part bolt = part("bolt_side", {{"L", 150.0}});
    expect_part({bolt.begin() + 4, bolt.end()},
                {L{-4.25, -150, -4.25, -118}, L{4.25, -150, 4.25, -118}, L{-5, -118, 5, -118}}, "bolt thread 2d + 12");
    const Box head = bolt[0]->bbox();
    EXPECT_NEAR(head.xmax - head.xmin, 18.475, 1e-3);
    EXPECT_NEAR(head.ymax - head.ymin, 6.4, TOL);
    const Part at125 = part("bolt_side", {{"L", 125.0}});
    EXPECT_NEAR(dynamic_cast<const Line&>(*at125[6]).p1.y, 0, TOL) << "threaded over its length up to 125";
    const Part m24 = part("washer_iso", {{"M", std::string("M24")}});
    expect_part(m24, {C{0, 0, 22}, C{0, 0, 12.5}}, "washer M24");
    // Built parts are new entities on every call.
    EXPECT_NE(part("washer", {})[0].get(), part("washer", {})[0].get());
}

TEST(LibraryShapes, VertexMergingHandsTheBulgeOnAndKeepsTheLastVertex) {
    // Only the vertical edges vanish; the last vertex is never compared with the first.
    const EntityPtr sq = rrect(10, 10, 0, 0, 5), flat = rrect(0, 0, 10, 10, -3), hex = ngon(1, 2, 2, 4, 90);
    const auto* p = dynamic_cast<const Polyline*>(sq.get());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->vertices.size(), 4u);
    EXPECT_EQ(p->vertices[0], (Vertex{5, 0, B}));
    EXPECT_EQ(p->vertices[3], (Vertex{0, 5, B}));
    const auto* n = dynamic_cast<const Polyline*>(flat.get());
    ASSERT_EQ(n->vertices.size(), 4u) << "a negative radius is clamped to 0";
    EXPECT_EQ(n->vertices[0], (Vertex{0, 0, 0}));
    const auto* g = dynamic_cast<const Polyline*>(hex.get());
    EXPECT_NEAR(g->vertices[0].x, 1, TOL);
    EXPECT_NEAR(g->vertices[0].y, 4, TOL);
    EXPECT_TRUE(g->closed);
    const EntityPtr open = poly({{0, 0}, {1, 1}}, false);
    EXPECT_FALSE(dynamic_cast<const Polyline&>(*open).closed);
    EXPECT_NEAR(B90, std::sqrt(2.0) - 1, 1e-15);
}

}  // namespace
}  // namespace vm::library
