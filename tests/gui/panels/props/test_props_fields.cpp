// The properties page's field table without a window: every row of every
// kind, the value it shows, typed values it takes (with the state they
// give) and values it refuses; the commit rules (unchanged, not a number,
// text rows, the dimension value handed on, non-finite results refused);
// the number format; which kinds have which rows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/dimension.h"
#include "core/model/finite_entity.h"
#include "core/model/hatch.h"
#include "gui/panels/props/props_fields.h"

namespace vm::props {
namespace {

constexpr double PI = std::numbers::pi;

const FieldRow& row_of(const Entity& e, std::string_view caption) {
    for (const FieldRow& r : rows_of(e))
        if (r.caption == caption) return r;
    static const FieldRow none{"", nullptr, nullptr};
    ADD_FAILURE() << "no row " << caption;
    return none;
}

EntityPtr line() { return make<Line>(Pt{0, 0}, Pt{10, 0}); }
EntityPtr ellipse() { return make<Ellipse>(Pt{5, 5}, Pt{10, 0}, 0.5); }
EntityPtr laser() {
    auto t = make<LaserText>();
    t->text = "AB";
    t->pos = {1, 2};
    return t;
}
EntityPtr text() {
    auto t = make<Text>();
    t->text = "Opis";
    return t;
}
EntityPtr dim() {
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {0, 0};
    d->p2 = {50, 0};
    d->loc = {25, 10};
    return d;
}
EntityPtr leader(const std::string& text) {
    auto d = make<Dimension>(DimKind::Leader);
    d->text = text;
    return d;
}
EntityPtr hatch() {
    auto h = make<Hatch>(Paths{{{0, 0}, {10, 0}, {10, 10}}});
    h->base = hatch::Pattern{hatch::LineFamily{0.0, {0, 0}, {0, 1}, {}}};
    return h;
}

// One typed value in one row: what comes of it, and the state after a push.
struct Case {
    std::string name;
    std::function<EntityPtr()> make;
    std::string_view caption;
    std::string typed;
    Commit::What what;
    std::function<void(const Entity& after)> check = {};
    std::string_view says = {};  // the refusal's message; empty for a silent one
};

template <class T>
const T& as(const Entity& e) {
    return static_cast<const T&>(e);
}

void near_pt(Pt p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

using W = Commit::What;

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        // line
        {"line start x", line, "Początek X", "-2,5", W::Push, [](const Entity& a) { near_pt(as<Line>(a).p1, -2.5, 0); }},
        {"line start y", line, "Początek Y", "3", W::Push, [](const Entity& a) { near_pt(as<Line>(a).p1, 0, 3); }},
        {"line end x", line, "Koniec X", "7.5", W::Push, [](const Entity& a) { near_pt(as<Line>(a).p2, 7.5, 0); }},
        {"line end y", line, "Koniec Y", "4", W::Push, [](const Entity& a) { near_pt(as<Line>(a).p2, 10, 4); }},
        {"line length", line, "Długość", "12,5", W::Push, [](const Entity& a) { near_pt(as<Line>(a).p2, 12.5, 0); }},
        {"line length zero", line, "Długość", "0", W::Restore},
        {"line length negative", line, "Długość", "-3", W::Restore},
        {"line length unchanged", line, "Długość", "10,0000000001", W::Restore},
        {"line length of a point-line", [] { return make<Line>(Pt{1, 1}, Pt{1, 1}); }, "Długość", "5", W::Restore},
        {"line angle", line, "Kąt [°]", "90", W::Push, [](const Entity& a) { near_pt(as<Line>(a).p2, 0, 10); }},
        {"line angle negative", line, "Kąt [°]", "-90", W::Push,
         [](const Entity& a) { near_pt(as<Line>(a).p2, 0, -10); }},
        {"line not a number", line, "Koniec X", "abc", W::Restore},
        {"line blank", line, "Koniec X", "  ", W::Restore},
        {"line infinite text", line, "Koniec X", "inf", W::Restore},
        // A finite value whose end lies past the largest number.
        {"line length past the largest number", [] { return make<Line>(Pt{1e308, 0}, Pt{1.5e308, 0}); }, "Długość",
         "1,7e308", W::Restore, {}, BEYOND_RANGE},
        // Beyond the drawing's range: the number itself, one too large to be
        // a number at all, and a length within it whose end lies beyond.
        {"line end beyond the range", line, "Koniec X", "2000000000", W::Restore, {}, BEYOND_RANGE},
        {"line end past the largest double", line, "Koniec Y", "-1e999", W::Restore, {}, BEYOND_RANGE},
        {"line length reaching beyond the range", [] { return make<Line>(Pt{5e8, 0}, Pt{5e8 + 10, 0}); }, "Długość",
         "900000000", W::Restore, {}, BEYOND_RANGE},
        {"line end at the range's edge", line, "Koniec X", "1000000000", W::Push,
         [](const Entity& a) { near_pt(as<Line>(a).p2, 1e9, 0); }},
        // point
        {"point x", [] { return make<PointEnt>(Pt{1, 2}); }, "X", " 4 ", W::Push,
         [](const Entity& a) { near_pt(as<PointEnt>(a).pos, 4, 2); }},
        {"point y", [] { return make<PointEnt>(Pt{1, 2}); }, "Y", "-0,5", W::Push,
         [](const Entity& a) { near_pt(as<PointEnt>(a).pos, 1, -0.5); }},
        // circle
        {"circle centre", [] { return make<Circle>(Pt{0, 0}, 5.0); }, "Środek X", "3", W::Push,
         [](const Entity& a) { near_pt(as<Circle>(a).center, 3, 0); }},
        {"circle centre y", [] { return make<Circle>(Pt{0, 0}, 5.0); }, "Środek Y", "3", W::Push,
         [](const Entity& a) { near_pt(as<Circle>(a).center, 0, 3); }},
        {"circle radius", [] { return make<Circle>(Pt{0, 0}, 5.0); }, "Promień", "6", W::Push,
         [](const Entity& a) { EXPECT_DOUBLE_EQ(as<Circle>(a).radius, 6); }},
        {"circle radius zero", [] { return make<Circle>(Pt{0, 0}, 5.0); }, "Promień", "0", W::Restore},
        {"circle diameter", [] { return make<Circle>(Pt{0, 0}, 5.0); }, "Średnica", "12", W::Push,
         [](const Entity& a) { EXPECT_DOUBLE_EQ(as<Circle>(a).radius, 6); }},
        {"circle diameter negative", [] { return make<Circle>(Pt{0, 0}, 5.0); }, "Średnica", "-12", W::Restore},
        {"circle diameter beyond the range", [] { return make<Circle>(Pt{0, 0}, 5.0); }, "Średnica", "3000000000",
         W::Restore, {}, BEYOND_RANGE},
        // arc
        {"arc radius", [] { return make<Arc>(Pt{0, 0}, 5.0, 0.0, 90.0); }, "Promień", "2", W::Push,
         [](const Entity& a) { EXPECT_DOUBLE_EQ(as<Arc>(a).radius, 2); }},
        {"arc radius zero", [] { return make<Arc>(Pt{0, 0}, 5.0, 0.0, 90.0); }, "Promień", "0", W::Restore},
        {"arc start reduced", [] { return make<Arc>(Pt{0, 0}, 5.0, 0.0, 90.0); }, "Kąt początk. [°]", "-30", W::Push,
         [](const Entity& a) { EXPECT_DOUBLE_EQ(as<Arc>(a).start, 330); }},
        {"arc end reduced", [] { return make<Arc>(Pt{0, 0}, 5.0, 0.0, 90.0); }, "Kąt końcowy [°]", "450", W::Push,
         [](const Entity& a) { EXPECT_DOUBLE_EQ(as<Arc>(a).end, 90); }},
        {"arc centre", [] { return make<Arc>(Pt{0, 0}, 5.0, 0.0, 90.0); }, "Środek Y", "1", W::Push,
         [](const Entity& a) { near_pt(as<Arc>(a).center, 0, 1); }},
        // ellipse
        {"ellipse major", ellipse, "Oś wielka", "30", W::Push,
         [](const Entity& a) {
             near_pt(as<Ellipse>(a).major, 15, 0);
             EXPECT_NEAR(as<Ellipse>(a).b(), 5, 1e-9);  // the minor axis stays
         }},
        {"ellipse minor", ellipse, "Oś mała", "4", W::Push,
         [](const Entity& a) {
             near_pt(as<Ellipse>(a).major, 10, 0);
             EXPECT_NEAR(as<Ellipse>(a).ratio, 0.2, 1e-12);
         }},
        // A minor axis longer than the major one becomes the major axis.
        {"ellipse minor past major swaps", ellipse, "Oś mała", "30", W::Push,
         [](const Entity& a) {
             const auto& e = as<Ellipse>(a);
             EXPECT_NEAR(2 * e.a(), 30, 1e-9);
             EXPECT_NEAR(2 * e.b(), 20, 1e-9);
             EXPECT_NEAR(e.angle(), 90, 1e-9);
             EXPECT_LE(e.ratio, 1.0);
         }},
        {"partial ellipse swap shifts its parameters",
         [] { return make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5, 0.0, PI); }, "Oś mała", "40", W::Push,
         [](const Entity& a) {
             EXPECT_NEAR(as<Ellipse>(a).start, 1.5 * PI, 1e-12);
             EXPECT_NEAR(as<Ellipse>(a).end, 0.5 * PI, 1e-12);
         }},
        {"ellipse axis zero", ellipse, "Oś wielka", "0", W::Restore},
        {"ellipse angle", ellipse, "Kąt osi [°]", "90", W::Push,
         [](const Entity& a) {
             near_pt(as<Ellipse>(a).major, 0, 10);
             EXPECT_DOUBLE_EQ(as<Ellipse>(a).ratio, 0.5);
         }},
        // text
        {"text content trimmed", text, "Treść", "  Nowy  ", W::Push,
         [](const Entity& a) { EXPECT_EQ(as<Text>(a).text, "Nowy"); }},
        {"text content same", text, "Treść", " Opis ", W::Nothing},
        {"text content empty", text, "Treść", "   ", W::Restore},
        {"text height", text, "Wysokość", "5", W::Push, [](const Entity& a) { EXPECT_DOUBLE_EQ(as<Text>(a).height, 5); }},
        {"text height zero", text, "Wysokość", "0", W::Restore},
        {"text rotation as typed", text, "Obrót [°]", "400", W::Push,
         [](const Entity& a) { EXPECT_DOUBLE_EQ(as<Text>(a).rotation, 400); }},
        {"text x", text, "X", "2", W::Push, [](const Entity& a) { near_pt(as<Text>(a).pos, 2, 0); }},
        {"text y", text, "Y", "2", W::Push, [](const Entity& a) { near_pt(as<Text>(a).pos, 0, 2); }},
        // laser text
        {"laser rotation reduced", laser, "Obrót [°]", "-90", W::Push,
         [](const Entity& a) { EXPECT_DOUBLE_EQ(as<LaserText>(a).rotation, 270); }},
        {"laser bridge", laser, "Mostek [mm, 0=auto]", "1,5", W::Push,
         [](const Entity& a) { EXPECT_DOUBLE_EQ(as<LaserText>(a).bridge, 1.5); }},
        {"laser bridge negative", laser, "Mostek [mm, 0=auto]", "-1", W::Restore},
        {"laser spacing", laser, "Odstęp liter [%]", "-50", W::Push,
         [](const Entity& a) { EXPECT_DOUBLE_EQ(as<LaserText>(a).spacing, -50); }},
        {"laser spacing too small", laser, "Odstęp liter [%]", "-90", W::Restore},
        {"laser content", laser, "Treść", "CD", W::Push, [](const Entity& a) { EXPECT_EQ(as<LaserText>(a).text, "CD"); }},
        {"laser x", laser, "X", "5", W::Push, [](const Entity& a) { near_pt(as<LaserText>(a).pos, 5, 2); }},
        // dimension
        {"dimension value goes to the input", dim, "Wartość", "60", W::Dim},
        {"dimension value unchanged", dim, "Wartość", "50", W::Restore},
        {"dimension value not a number", dim, "Wartość", "=60", W::Restore},
        {"dimension text", dim, "Tekst", "<> mm", W::Push,
         [](const Entity& a) { EXPECT_EQ(as<Dimension>(a).text, "<> mm"); }},
        {"dimension text emptied", [] {
             auto d = dim();
             static_cast<Dimension&>(*d).text = "x";
             return d;
         },
         "Tekst", "", W::Push, [](const Entity& a) { EXPECT_EQ(as<Dimension>(a).text, "<>"); }},
        // leader
        {"leader text", [] { return leader("A"); }, "Tekst", "B", W::Push,
         [](const Entity& a) { EXPECT_EQ(as<Dimension>(a).text, "B"); }},
        {"leader text empty", [] { return leader("A"); }, "Tekst", " ", W::Restore},
        // hatch
        {"hatch solid word", hatch, "Wzór", "pełne", W::Push,
         [](const Entity& a) {
             EXPECT_EQ(as<Hatch>(a).pattern, "SOLID");
             EXPECT_FALSE(as<Hatch>(a).base.has_value());
         }},
        {"hatch fill word", hatch, "Wzór", "Wypełnienie", W::Push,
         [](const Entity& a) { EXPECT_EQ(as<Hatch>(a).pattern, "SOLID"); }},
        {"hatch plain word", hatch, "Wzór", "pelne", W::Push, [](const Entity& a) { EXPECT_EQ(as<Hatch>(a).pattern, "SOLID"); }},
        {"hatch library name drops the file's definition", hatch, "Wzór", "ansi37", W::Push,
         [](const Entity& a) {
             EXPECT_EQ(as<Hatch>(a).pattern, "ANSI37");
             EXPECT_FALSE(as<Hatch>(a).base.has_value());
         }},
        {"hatch unknown name", hatch, "Wzór", "KROPKI_XYZ", W::Restore},
        {"hatch scale", hatch, "Skala wzoru", "2", W::Push, [](const Entity& a) { EXPECT_DOUBLE_EQ(as<Hatch>(a).scale, 2); }},
        {"hatch scale zero", hatch, "Skala wzoru", "0", W::Restore},
        {"hatch angle reduced", hatch, "Kąt wzoru [°]", "370", W::Push,
         [](const Entity& a) { EXPECT_DOUBLE_EQ(as<Hatch>(a).angle, 10); }},
    };
    return c;
}

TEST(PropsFields, EveryRowTakesAndRefusesAsItShould) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const EntityPtr e = c.make();
        const std::string before = e->state_json().dump();
        const Commit r = commit(row_of(*e, c.caption), *e, c.typed);
        EXPECT_EQ(r.what, c.what);
        EXPECT_EQ(r.message, c.says);
        EXPECT_EQ(e->state_json().dump(), before);  // the entity itself never changes
        if (c.what == W::Push) {
            ASSERT_TRUE(r.after);
            EXPECT_EQ(r.after->kind(), e->kind());
            if (c.check) c.check(*r.after);
        } else {
            EXPECT_FALSE(r.after);
        }
    }
}

TEST(PropsFields, RowsPerKindInTheirOrder) {
    auto captions = [](const Entity& e) {
        std::vector<std::string_view> out;
        for (const FieldRow& r : rows_of(e)) out.push_back(r.caption);
        return out;
    };
    using V = std::vector<std::string_view>;
    EXPECT_EQ(captions(*line()), (V{"Początek X", "Początek Y", "Koniec X", "Koniec Y", "Długość", "Kąt [°]"}));
    EXPECT_EQ(captions(*make<PointEnt>()), (V{"X", "Y"}));
    EXPECT_EQ(captions(*make<Circle>()), (V{"Środek X", "Środek Y", "Promień", "Średnica"}));
    EXPECT_EQ(captions(*make<Arc>()), (V{"Środek X", "Środek Y", "Promień", "Kąt początk. [°]", "Kąt końcowy [°]"}));
    EXPECT_EQ(captions(*ellipse()), (V{"Środek X", "Środek Y", "Oś wielka", "Oś mała", "Kąt osi [°]"}));
    EXPECT_EQ(captions(*text()), (V{"Treść", "Wysokość", "Obrót [°]", "X", "Y"}));
    EXPECT_EQ(captions(*laser()),
              (V{"Treść", "Wysokość", "X", "Y", "Obrót [°]", "Mostek [mm, 0=auto]", "Odstęp liter [%]"}));
    EXPECT_EQ(captions(*dim()), (V{"Wartość", "Tekst"}));
    EXPECT_EQ(captions(*leader("jedna linia")), (V{"Tekst"}));
    EXPECT_EQ(captions(*leader("dwie\nlinie")), V{});
    EXPECT_EQ(captions(*hatch()), (V{"Wzór", "Skala wzoru", "Kąt wzoru [°]"}));
    EXPECT_EQ(captions(*make<Polyline>()), V{});
    // Every kind of the model is in the table but the polyline, which has none.
    for (const EntityClass& c : entity_classes()) {
        const EntityPtr e = c.make();
        if (e->kind() == Kind::Polyline) continue;
        EXPECT_FALSE(rows_of(*e).empty()) << c.name;
    }
    // The dimension's value alone has no setter.
    for (const KindRows& k : FIELDS)
        for (const FieldRow& r : k.rows) EXPECT_EQ(r.set == nullptr, r.caption == "Wartość") << r.caption;
}

TEST(PropsFields, ShownValuesAndTheNumberFormat) {
    EXPECT_EQ(fmt_number(12.5), "12,5");
    EXPECT_EQ(fmt_number(1.0 / 3), "0,3333");
    EXPECT_EQ(fmt_number(-0.00004), "0");
    EXPECT_EQ(fmt_number(100), "100");
    EXPECT_EQ(parse_number(" 12,5 "), 12.5);
    EXPECT_EQ(parse_number("1.5"), 1.5);
    EXPECT_FALSE(parse_number("1,5,2"));
    EXPECT_FALSE(parse_number("nan"));
    const EntityPtr l = make<Line>(Pt{0, 0}, Pt{3, 4});
    EXPECT_EQ(shown(row_of(*l, "Długość"), *l), "5");
    EXPECT_EQ(shown(row_of(*l, "Kąt [°]"), *l), "53,1301");
    const EntityPtr down = make<Line>(Pt{0, 0}, Pt{0, -1});
    EXPECT_EQ(shown(row_of(*down, "Kąt [°]"), *down), "270");
    EXPECT_EQ(shown(row_of(*text(), "Treść"), *text()), "Opis");
    EXPECT_EQ(shown(row_of(*ellipse(), "Oś mała"), *ellipse()), "10");
    EXPECT_TRUE(is_text_row("Wzór"));
    EXPECT_FALSE(is_text_row("Wartość"));
    EXPECT_TRUE(is_measured("Kąt łuku"));
}

}  // namespace
}  // namespace vm::props
