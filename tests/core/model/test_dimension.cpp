#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "core/model/dimension.h"
#include "support/process.h"

using namespace vm;
using vm::dimstyle::DimStyle;

namespace {

std::shared_ptr<Dimension> linear(Pt a, Pt b, Pt loc, double angle = 0.0) {
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = a;
    d->p2 = b;
    d->loc = loc;
    d->angle = angle;
    return d;
}

std::shared_ptr<Dimension> radial(DimKind kind, Pt c, double r, Pt loc) {
    auto d = make<Dimension>(kind);
    d->p1 = c;
    d->radius = r;
    d->loc = loc;
    return d;
}

std::shared_ptr<Dimension> angular(Pt v, Pt a, Pt b, Pt loc) {
    auto d = make<Dimension>(DimKind::Angular);
    d->p3 = v;
    d->p1 = a;
    d->p2 = b;
    d->loc = loc;
    return d;
}

void expect_pt(Pt p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

std::string row(const Entity& e, const std::string& label) {
    for (const auto& r : e.describe())
        if (r.label == label) return r.value;
    return "<missing>";
}

}  // namespace

// --- entity basics --------------------------------------------------------------

TEST(Dimension, DefaultsAndStateInFieldOrder) {
    Dimension d;
    EXPECT_EQ(static_cast<const Entity&>(d).kind(), Kind::Dimension);
    EXPECT_EQ(d.type(), "Wymiar");
    EXPECT_EQ(d.class_name(), "Dimension");
    EXPECT_EQ(d.state_json().dump(),
              R"({"layer":"0","color":null,"linetype":null,"kind":"linear","p1":{"__t":[0.0,0.0]},)"
              R"("p2":{"__t":[0.0,0.0]},"p3":{"__t":[0.0,0.0]},"loc":{"__t":[0.0,0.0]},"angle":0.0,)"
              R"("radius":0.0,"text":"<>","assoc":{},"k":1.0,"kfix":null,"mark":"arrow","tside":0,)"
              R"("tol":"","tol_up":0.0,"tol_low":0.0})");
    EXPECT_EQ(*d.style, DimStyle{});
    EXPECT_TRUE(d.snap_refs().empty());

    Dimension leader(DimKind::Leader);
    EXPECT_EQ(leader.type(), "Odnośnik");
    EXPECT_TRUE(leader.is_leader());

    EntityPtr made = make_entity("Dimension");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind(), Kind::Dimension);
}

TEST(Dimension, StateJsonRoundTripKeepsBindingOrder) {
    auto d = linear({0, 0}, {10, 0}, {5, 5});
    d->assoc.set("p2", {7, "p2"});
    d->assoc.set("p1", {3, "mid"});
    d->assoc.set("p2", {8, "v1"});  // replaced in its place
    d->kfix = 10.0;
    d->tside = -1;
    d->tol = TolKind::Dev;
    d->tol_up = 0.2;
    d->tol_low = -0.1;
    const auto st = d->state_json();
    EXPECT_EQ(st["assoc"].dump(), R"({"p2":[8,"v1"],"p1":[3,"mid"]})");
    EXPECT_EQ(st["kfix"], 10.0);

    auto back = std::static_pointer_cast<Dimension>(make_entity("Dimension"));
    back->set_state_json(st);
    EXPECT_EQ(back->state_json(), st);
    ASSERT_EQ(back->assoc.size(), 2u);
    EXPECT_EQ(back->assoc.begin()->first, "p2");
    EXPECT_EQ(*back->assoc.find("p1"), (Binding{3, "mid", nullptr}));
}

TEST(Dimension, BadStateValuesAreRefusedAndChangeNothing) {
    const std::pair<const char*, const char*> bad[] = {
        {"assoc", R"({"assoc": [1, "p1"]})"},
        {"assoc", R"({"assoc": {"p1": [1]}})"},
        {"assoc", R"({"assoc": {"p1": ["1", "p1"]}})"},
        {"assoc", R"({"assoc": {"p1": [1, 2]}})"},
        {"kfix", R"({"kfix": "10"})"},
        {"tside", R"({"tside": 0.5})"},
        {"loc", R"({"p1": {"__t": [1, 2]}, "loc": [1]})"},
        {"kind", R"({"kind": 3})"},
        {"mark", R"({"mark": null})"},
        {"tol", R"({"tol": ["sym"]})"},
    };
    for (const auto& [key, text] : bad) {
        auto d = linear({1, 1}, {2, 2}, {3, 3});
        d->assoc.set("p1", {4, "p1"});
        const auto before = d->state_json();
        try {
            d->set_state_json(nlohmann::ordered_json::parse(text));
            ADD_FAILURE() << text;
        } catch (const StateFormatError& e) {
            EXPECT_EQ(e.key, key) << text;
        }
        EXPECT_EQ(d->state_json(), before) << text;
    }
}

// Every kind, tolerance and leader mark is stored by its table's key and
// read back from it.
TEST(Dimension, KindsAreStoredByTheirKeys) {
    for (const auto& k : dimstyle::DIM_KINDS)
        for (const auto& t : dimstyle::TOL_KINDS)
            for (const auto& m : dimstyle::LEADER_MARKS) {
                Dimension d(k.value);
                d.tol = t.value;
                d.mark = m.value;
                const auto st = d.state_json();
                EXPECT_EQ(st["kind"].get<std::string>(), k.key);
                EXPECT_EQ(st["tol"].get<std::string>(), t.key);
                EXPECT_EQ(st["mark"].get<std::string>(), m.key);
                Dimension back(k.value == DimKind::Linear ? DimKind::Leader : DimKind::Linear);
                back.set_state_json(st);
                EXPECT_EQ(back.kind, k.value);
                EXPECT_EQ(back.tol, t.value);
                EXPECT_EQ(back.mark, m.value);
            }
}

// States have always been taken with any text as a kind, tolerance or mark;
// a text the tables do not hold leaves the field as a missing key does.
TEST(Dimension, StateKeysTheTablesDoNotHoldLeaveTheirFields) {
    auto d = radial(DimKind::Radius, {0, 0}, 5, {});
    d->tol = TolKind::Dev;
    d->mark = LeaderMark::Dot;
    d->set_state_json(nlohmann::ordered_json::parse(
        R"({"kind": "ordinate", "tol": "nonsense", "mark": "star", "radius": 7.0})"));
    EXPECT_EQ(d->kind, DimKind::Radius);
    EXPECT_EQ(d->tol, TolKind::Dev);
    EXPECT_EQ(d->mark, LeaderMark::Dot);
    EXPECT_EQ(d->radius, 7.0);
    for (const char* text : {R"({"kind": "Linear"})", R"({"tol": "SYM"})", R"({"mark": " arrow"})"}) {
        auto e = make_entity("Dimension");
        const auto before = e->state_json();
        e->set_state_json(nlohmann::ordered_json::parse(text));
        EXPECT_EQ(e->state_json(), before) << text;
    }
}

TEST(Dimension, CloneAndSnapshotsHoldAPrivateStyle) {
    auto shared = std::make_shared<DimStyle>();
    auto d = linear({0, 0}, {10, 0}, {5, 5});
    d->attach(shared, 1.0);
    d->id = 12;
    auto c = std::static_pointer_cast<Dimension>(d->clone());
    EXPECT_EQ(c->id, -1);
    EXPECT_NE(c->style, shared);
    EXPECT_EQ(*c->style, *shared);
    c->style->decimals = 0;
    EXPECT_EQ(shared->decimals, 2);

    // Restoring a state takes the fields but never the style.
    c->p2 = {20, 0};
    d->set_state(*c);
    EXPECT_EQ(d->style, shared);
    EXPECT_EQ(d->p2, (Pt{20, 0}));
}

TEST(Dimension, AttachSharesTheStyleAndTakesTheScale) {
    struct Case {
        std::optional<double> kfix;
        bool force;
        double expect;
    };
    const Case cases[] = {{std::nullopt, false, 10.0}, {0.0, false, 10.0}, {5.0, false, 5.0}, {5.0, true, 10.0}};
    for (const Case& c : cases) {
        Dimension d;
        d.kfix = c.kfix;
        d.attach(std::make_shared<DimStyle>(), 10.0, c.force);
        EXPECT_EQ(d.k, c.expect);
    }

    auto style = std::make_shared<DimStyle>();
    auto a = linear({0, 0}, {12.5, 0}, {0, 5});
    auto b = radial(DimKind::Radius, {0, 0}, 2.25, {1, 0});
    a->attach(style, 1.0);
    b->attach(style, 1.0);
    EXPECT_EQ(a->value_text(), "12,5");
    const PathsPtr before = a->paths();
    const auto gen = Entity::GEN.load();
    style->comma = false;
    style->decimals = 1;
    // The style changed in place: the dimensions see it once invalidated.
    a->attach(style, 1.0);
    b->attach(style, 1.0);
    EXPECT_GT(Entity::GEN.load(), gen);
    EXPECT_NE(a->paths().get(), before.get());
    EXPECT_EQ(a->value_text(), "12.5");
    EXPECT_EQ(b->value_text(), "R2.3");
    b->attach(nullptr, 3.0);  // null keeps the style
    EXPECT_EQ(b->style, style);
    EXPECT_EQ(b->k, 3.0);
}

// --- value and label ------------------------------------------------------------

TEST(Dimension, Measurements) {
    EXPECT_DOUBLE_EQ(linear({0, 0}, {30, 40}, {0, 0}, 90)->measurement(), 40.0);
    EXPECT_DOUBLE_EQ(linear({0, 0}, {30, 40}, {0, 0}, 0)->measurement(), 30.0);
    EXPECT_NEAR(linear({0, 0}, {100, 0}, {0, 0}, 60)->measurement(), 50.0, 1e-12);
    auto al = linear({0, 0}, {30, 40}, {0, 0});
    al->kind = DimKind::Aligned;
    EXPECT_DOUBLE_EQ(al->measurement(), 50.0);
    EXPECT_DOUBLE_EQ(radial(DimKind::Diameter, {0, 0}, 10, {0, 0})->measurement(), 20.0);
    EXPECT_DOUBLE_EQ(radial(DimKind::Radius, {0, 0}, 10, {0, 0})->measurement(), 10.0);
    EXPECT_DOUBLE_EQ(angular({0, 0}, {10, 0}, {0, 10}, {5, 5})->measurement(), 90.0);
    EXPECT_DOUBLE_EQ(angular({0, 0}, {10, 0}, {0, 10}, {-5, -5})->measurement(), 270.0);
    Dimension leader(DimKind::Leader);
    EXPECT_EQ(leader.measurement(), 0.0);
}

TEST(Dimension, AngularSectorContainsLoc) {
    auto d = angular({1, 1}, {11, 1}, {1, 11}, {6, 6});
    AngularArc a = d->angular_arc();
    EXPECT_NEAR(a.start, 0.0, 1e-12);
    EXPECT_NEAR(a.sweep, 90.0, 1e-12);
    d->loc = {-4, -4};
    a = d->angular_arc();
    EXPECT_NEAR(a.start, 90.0, 1e-12);
    EXPECT_NEAR(a.sweep, 270.0, 1e-12);
    // The legs given the other way round measure the same sector.
    d = angular({0, 0}, {0, 10}, {10, 0}, {5, 5});
    a = d->angular_arc();
    EXPECT_NEAR(a.start, 0.0, 1e-12);
    EXPECT_NEAR(a.sweep, 90.0, 1e-12);
}

TEST(Dimension, ValueAndDisplayTexts) {
    EXPECT_EQ(linear({0, 0}, {50, 0}, {0, 5})->value_text(), "50");
    EXPECT_EQ(radial(DimKind::Diameter, {0, 0}, 10, {})->value_text(), "Ø20");
    EXPECT_EQ(radial(DimKind::Radius, {0, 0}, 5.5, {})->value_text(), "R5,5");
    auto ang = angular({0, 0}, {10, 0}, {10, 10 * 0.57735026918962573}, {10, 1});
    EXPECT_EQ(ang->value_text(), "30°");
    auto style = std::make_shared<DimStyle>();
    style->unit = true;
    auto dia = radial(DimKind::Diameter, {0, 0}, 10, {});
    dia->attach(style, 1.0);
    ang->attach(style, 1.0);
    EXPECT_EQ(dia->value_text(), "Ø20 mm");
    EXPECT_EQ(ang->value_text(), "30°");  // angles never get a unit

    auto d = linear({0, 0}, {50, 0}, {0, 5});
    const std::pair<const char*, const char*> cases[] = {
        {"<> (2×)", "50 (2×)"}, {"", "50"}, {"<>", "50"}, {"ABC", "ABC"}, {"<>/<>", "50/50"}, {"<", "<"}};
    for (const auto& [t, shown] : cases) {
        d->text = t;
        EXPECT_EQ(d->display_text(), shown) << t;
    }
    Dimension leader(DimKind::Leader);
    leader.text = "<>";
    EXPECT_EQ(leader.display_text(), "<>");
    EXPECT_EQ(leader.value_text(), "<>");
}

TEST(Dimension, ToleranceLabels) {
    struct Case {
        std::shared_ptr<Dimension> d;
        TolKind tol;
        double up, low;
        const char* main;
        const char* upper;  // null: no stack
        const char* lower;
        bool frame;
        const char* label;
    };
    auto lin = [] { return linear({0, 0}, {50, 0}, {0, 5}); };
    auto dia = [] { return radial(DimKind::Diameter, {0, 0}, 25, {}); };
    auto rad = [] { return radial(DimKind::Radius, {0, 0}, 5, {}); };
    auto ang = [] { return angular({0, 0}, {10, 0}, {0, 10}, {5, 5}); };
    const Case cases[] = {
        {lin(), TolKind::None, 0.2, -0.1, "50", nullptr, nullptr, false, "50"},
        {lin(), TolKind::Dev, 0.2, -0.1, "50", "+0,2", "-0,1", false, "50 +0,2/-0,1"},
        {lin(), TolKind::Dev, 0.05, 0.0, "50", "+0,05", "0", false, "50 +0,05/0"},
        {dia(), TolKind::Limits, 0.2, -0.1, "Ø", "50,2", "49,9", false, "Ø 49,9…50,2"},
        {lin(), TolKind::Limits, -0.1, 0.2, "", "50,2", "49,9", false, "49,9…50,2"},
        {rad(), TolKind::Limits, 0.1, -0.1, "R", "5,1", "4,9", false, "R 4,9…5,1"},
        {lin(), TolKind::Sym, -0.1, 0.0, "50 ±0,1", nullptr, nullptr, false, "50 ±0,1"},
        {lin(), TolKind::Sym, 0.005, 0.0, "50 ±0,005", nullptr, nullptr, false, "50 ±0,005"},
        {lin(), TolKind::Ref, 0.0, 0.0, "(50)", nullptr, nullptr, false, "(50)"},
        {lin(), TolKind::Basic, 0.0, 0.0, "50", nullptr, nullptr, true, "[50]"},
        {ang(), TolKind::Dev, 0.5, -0.25, "90°", "+0,50°", "-0,25°", false, "90° +0,50°/-0,25°"},
        {ang(), TolKind::Sym, 1.0, 0.0, "90° ±1°", nullptr, nullptr, false, "90° ±1°"},
    };
    for (const Case& c : cases) {
        c.d->tol = c.tol;
        c.d->tol_up = c.up;
        c.d->tol_low = c.low;
        const LabelParts p = c.d->label_parts();
        SCOPED_TRACE(std::string(to_key(c.tol)) + " " + c.label);
        EXPECT_EQ(p.main, c.main);
        ASSERT_EQ(p.stack.has_value(), c.upper != nullptr);
        if (c.upper) {
            EXPECT_EQ(p.stack->upper, c.upper);
            EXPECT_EQ(p.stack->lower, c.lower);
        }
        EXPECT_EQ(p.frame, c.frame);
        EXPECT_EQ(c.d->label_text(), c.label);
    }
}

TEST(Dimension, LimitsFollowTheValueAsShownAndKeepZeros) {
    // 49.996 is shown as 50, so the limits are 50 + deviations.
    auto d = linear({0, 0}, {49.996, 0}, {0, 5});
    d->tol = TolKind::Limits;
    d->tol_up = 0.2;
    d->tol_low = -0.1;
    EXPECT_EQ(d->label_text(), "49,9…50,2");
    // The limits take the places they need, also those of the nominal.
    d->p2 = {49.99, 0};
    d->tol_up = 0.1;
    d->tol_low = -0.1;
    EXPECT_EQ(d->label_text(), "49,89…50,09");

    auto r = radial(DimKind::Radius, {0, 0}, 5, {});
    r->tol = TolKind::Limits;
    r->tol_up = 0.1;
    r->tol_low = -0.1;
    auto style = std::make_shared<DimStyle>();
    style->keep_zeros = true;
    r->attach(style, 1.0);
    EXPECT_EQ(r->label_parts().stack->upper, "5,10");
    EXPECT_EQ(r->label_parts().stack->lower, "4,90");
    r->tol = TolKind::Sym;
    style->decimals = 3;
    EXPECT_EQ(r->label_text(), "R5,000 ±0,100");
    style->decimals = 4;
    style->comma = false;
    r->tol = TolKind::Dev;
    r->tol_up = 0.00004;  // below half a unit of the fourth place: no sign
    EXPECT_EQ(r->label_text(), "R5.0000 0/-0.1000");

    // A fixed text around the value: limits keep the text around the prefix.
    auto dia = radial(DimKind::Diameter, {0, 0}, 10, {});
    dia->text = " 2× <> ";
    dia->tol = TolKind::Limits;
    dia->tol_up = 0.1;
    EXPECT_EQ(dia->label_parts().main, "2× Ø");
}

TEST(Dimension, ToleranceFlagsAndTexts) {
    auto d = linear({0, 0}, {50, 0}, {0, 5});
    EXPECT_FALSE(d->has_tol());
    EXPECT_EQ(d->tol_text(), "brak");
    d->tol = TolKind::Sym;
    d->tol_up = 0.1;
    EXPECT_TRUE(d->has_tol());
    EXPECT_EQ(d->tol_text(), "Symetryczna (±): 50 ±0,1");
    d->tol = TolKind::Ref;
    EXPECT_EQ(d->tol_text(), "Wymiar pomocniczy (w nawiasie)");
    d->tol = TolKind::None;
    EXPECT_FALSE(d->has_tol());
    EXPECT_EQ(d->tol_text(), "brak");

    Dimension leader(DimKind::Leader);
    leader.text = "Otwór";
    leader.tol = TolKind::Basic;
    EXPECT_FALSE(leader.has_tol());
    EXPECT_EQ(leader.label_text(), "Otwór");
    EXPECT_TRUE(leader.primitives().frames.empty());
}

TEST(Dimension, DescriptionRows) {
    auto d = radial(DimKind::Diameter, {0, 0}, 10, {});
    d->tol = TolKind::Dev;
    d->tol_up = 0.2;
    d->tol_low = -0.1;
    EXPECT_EQ(d->describe(), (std::vector<PropRow>{{"Rodzaj", "Średnica"},
                                                   {"Wartość", "Ø20"},
                                                   {"Tekst", "Ø20 +0,2/-0,1"},
                                                   {"Tolerancja", "Odchyłki (górna i dolna)"},
                                                   {"Przypięty", "nie"}}));
    d->kind = DimKind::Radius;
    d->tol = TolKind::None;
    d->assoc.set("circle", {1, "circle"});
    EXPECT_EQ(row(*d, "Rodzaj"), "Promień");
    EXPECT_EQ(row(*d, "Tolerancja"), "<missing>");
    EXPECT_EQ(row(*d, "Przypięty"), "tak");

    Dimension leader(DimKind::Leader);
    leader.text = "4 otwory\nfazowane";
    leader.mark = LeaderMark::Dot;
    EXPECT_EQ(leader.describe(), (std::vector<PropRow>{{"Rodzaj", "Odnośnik"},
                                                       {"Tekst", "4 otwory / fazowane"},
                                                       {"Zakończenie", "kropka"},
                                                       {"Przypięty", "nie"}}));
    leader.mark = LeaderMark::None;
    EXPECT_EQ(row(leader, "Zakończenie"), "bez zakończenia");
}

TEST(Dimension, PartColorsAndLeaderSide) {
    auto style = std::make_shared<DimStyle>();
    style->color_dim = 1;
    style->color_ext = 3;
    auto d = linear({0, 0}, {10, 0}, {0, 5});
    d->attach(style, 1.0);
    const PartColors pc = d->part_colors();
    EXPECT_EQ(pc.dim, colors::Color(1));
    EXPECT_EQ(pc.ext, colors::Color(3));
    EXPECT_FALSE(pc.text);
    Dimension leader(DimKind::Leader);
    leader.attach(style, 1.0);
    EXPECT_FALSE(leader.part_colors().dim);
    EXPECT_FALSE(leader.part_colors().ext);

    leader.p1 = {10, 0};
    leader.loc = {10 - 1e-10, 5};
    EXPECT_EQ(leader.leader_side(), 1);
    leader.loc = {9, 5};
    EXPECT_EQ(leader.leader_side(), -1);
}

TEST(Dimension, GripsTranslateAndGripMoves) {
    auto lin = linear({0, 0}, {10, 0}, {5, 5});
    ASSERT_EQ(lin->grips().size(), 3u);
    EXPECT_EQ(lin->grips()[0].key, "loc");
    EXPECT_EQ(lin->grips()[2].key, "p2");
    Dimension leader(DimKind::Leader);
    ASSERT_EQ(leader.grips().size(), 2u);
    EXPECT_EQ(leader.grips()[1].key, "p1");
    EXPECT_EQ(radial(DimKind::Radius, {0, 0}, 5, {1, 1})->grips().size(), 1u);
    auto ang = angular({0, 0}, {10, 0}, {0, 10}, {5, 5});
    EXPECT_EQ(ang->grips().size(), 1u);

    ang->move_grip("p3", {1, 1});
    EXPECT_EQ(ang->p3, (Pt{1, 1}));
    ang->move_grip("radius", {7, 7});
    EXPECT_EQ(ang->p3, (Pt{1, 1}));

    auto r = radial(DimKind::Diameter, {1, 2}, 5, {3, 4});
    r->angle = 30;
    r->p2 = {5, 6};
    r->p3 = {7, 8};
    r->translate(10, -1);
    EXPECT_EQ(r->p1, (Pt{11, 1}));
    EXPECT_EQ(r->p2, (Pt{15, 5}));
    EXPECT_EQ(r->p3, (Pt{17, 7}));
    EXPECT_EQ(r->loc, (Pt{13, 3}));
    EXPECT_EQ(r->radius, 5.0);
    EXPECT_EQ(r->angle, 30.0);
}

TEST(Dimension, PathsAndDistance) {
    auto d = linear({0, 0}, {100, 0}, {50, 20});
    const DimPrimitives& pr = d->primitives();
    const Paths& ps = *d->paths();
    ASSERT_EQ(ps.size(), pr.lines.size() + pr.shapes.size() + pr.texts.size());
    const Path& shape = ps[pr.lines.size()];
    ASSERT_EQ(shape.size(), 4u);  // closed by repeating the first point
    EXPECT_EQ(shape.front(), shape.back());
    EXPECT_EQ(ps.back().size(), 5u);  // the text box
    // Inside the text's box (centred at 50, from y 21 up 3.5): distance 0.
    EXPECT_EQ(d->distance(50, 23), 0.0);
    EXPECT_NEAR(d->distance(50, 15), 5.0, 1e-12);
    const Box b = d->bbox();
    EXPECT_NEAR(b.ymin, 1.0, 1e-12);
    EXPECT_NEAR(b.ymax, 24.5, 1e-12);
}

// --- bindings -------------------------------------------------------------------

TEST(DimensionAssoc, LinearFollowsItsLineAndSurvivesDeletion) {
    std::map<int, EntityPtr> ents;
    auto line = make<Line>(Pt{0, 0}, Pt{40, 0});
    ents[1] = line;
    auto d = linear({0, 0}, {40, 0}, {20, 10});
    d->assoc.set("p1", {1, "p1"});
    d->assoc.set("p2", {1, "p2"});
    EXPECT_TRUE(d->is_associative());
    EXPECT_FALSE(d->update_assoc(lookup_in(ents)));

    line->translate(0, 5);
    line->move_grip("p2", {50, 5});
    const PathsPtr before = d->paths();
    EXPECT_TRUE(d->update_assoc(lookup_in(ents)));
    EXPECT_EQ(d->p1, (Pt{0, 5}));
    EXPECT_EQ(d->p2, (Pt{50, 5}));
    EXPECT_EQ(d->loc, (Pt{20, 10}));
    EXPECT_NE(d->paths().get(), before.get());
    EXPECT_EQ(d->measurement(), 50.0);

    // The line is deleted: the points stay, and so do the bindings.
    ents.erase(1);
    EXPECT_FALSE(d->update_assoc(lookup_in(ents)));
    EXPECT_EQ(d->assoc.size(), 2u);
    line->translate(1, 0);
    ents[1] = line;  // undo of the deletion
    EXPECT_TRUE(d->update_assoc(lookup_in(ents)));
    EXPECT_EQ(d->p2, (Pt{51, 5}));

    // A reference the entity no longer answers changes nothing.
    d->assoc.set("p1", {1, "c"});
    line->translate(1, 0);
    EXPECT_TRUE(d->update_assoc(lookup_in(ents)));
    EXPECT_EQ(d->p1, (Pt{1, 5}));
    EXPECT_EQ(d->p2, (Pt{52, 5}));
}

TEST(DimensionAssoc, RadialFollowsCircleArcAndPolylineArc) {
    std::map<int, EntityPtr> ents;
    auto circle = make<Circle>(Pt{0, 0}, 10.0);
    ents[4] = circle;
    auto d = radial(DimKind::Diameter, {0, 0}, 10, {20, 3});
    d->assoc.set("circle", {4, "circle"});
    circle->translate(5, 0);
    EXPECT_TRUE(d->update_assoc(lookup_in(ents)));
    EXPECT_EQ(d->p1, (Pt{5, 0}));
    EXPECT_EQ(d->loc, (Pt{25, 3}));
    circle->radius = 12;
    circle->invalidate();
    EXPECT_TRUE(d->update_assoc(lookup_in(ents)));
    EXPECT_EQ(d->radius, 12.0);
    EXPECT_EQ(d->loc, (Pt{25, 3}));

    auto poly = make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {10, 0, 1}, {10, 10, 0}}, false);
    ents[5] = poly;
    auto r = radial(DimKind::Radius, {0, 0}, 1, {0, 0});
    r->assoc.set("circle", {5, "a1"});
    EXPECT_TRUE(r->update_assoc(lookup_in(ents)));
    expect_pt(r->p1, 10, 5);
    EXPECT_NEAR(r->radius, 5.0, 1e-12);
    expect_pt(r->loc, 10, 5);
    r->assoc.set("circle", {5, "a0"});  // a straight segment has no circle
    poly->translate(1, 1);
    EXPECT_FALSE(r->update_assoc(lookup_in(ents)));
}

TEST(DimensionAssoc, LeaderMovesTipAndKneeTogether) {
    std::map<int, EntityPtr> ents;
    auto pt = make<PointEnt>(Pt{1, 1});
    ents[2] = pt;
    Dimension leader(DimKind::Leader);
    leader.p1 = {1, 1};
    leader.loc = {11, 6};
    leader.assoc.set("p1", {2, "p"});
    pt->translate(-1, 4);
    EXPECT_TRUE(leader.update_assoc(lookup_in(ents)));
    EXPECT_EQ(leader.p1, (Pt{0, 5}));
    EXPECT_EQ(leader.loc, (Pt{10, 10}));
}

TEST(DimensionAssoc, AngularFindsTheVertexOfItsLegs) {
    std::map<int, EntityPtr> ents;
    auto l1 = make<Line>(Pt{10, 0}, Pt{1, 0});   // picked near p1, vertex end p2
    auto l2 = make<Line>(Pt{0, 10}, Pt{0, 1});
    ents[1] = l1;
    ents[2] = l2;
    auto d = angular({0, 0}, {10, 0}, {0, 10}, {14, 14});
    d->assoc.set("p1", {1, "p1"});
    d->assoc.set("p1b", {1, "p2"});
    d->assoc.set("p2", {2, "p1"});
    d->assoc.set("p2b", {2, "p2"});
    EXPECT_FALSE(d->update_assoc(lookup_in(ents)));

    l1->translate(0, 2);  // the first leg now runs along y = 2
    l2->translate(3, 0);  // the second along x = 3
    EXPECT_TRUE(d->update_assoc(lookup_in(ents)));
    expect_pt(d->p3, 3, 2);
    EXPECT_EQ(d->p1, (Pt{10, 2}));
    EXPECT_EQ(d->p2, (Pt{3, 10}));
    expect_pt(d->loc, 17, 16);

    // Parallel legs have no vertex: the points stay.
    l2->move_grip("p1", {10, 12});
    l2->move_grip("p2", {1, 12});
    EXPECT_FALSE(d->update_assoc(lookup_in(ents)));
    EXPECT_EQ(d->p2, (Pt{3, 10}));
    // One leg end missing: nothing moves.
    l2->move_grip("p1", {3, 20});
    l2->move_grip("p2", {3, 1});
    d->assoc.set("p2b", {9, "p2"});
    l1->translate(0, 1);
    EXPECT_FALSE(d->update_assoc(lookup_in(ents)));
}

TEST(DimensionAssoc, ObjectBindingsWaitForIds) {
    auto line = make<Line>(Pt{0, 0}, Pt{40, 0});
    std::map<int, EntityPtr> ents{{-1, line}};
    auto d = linear({1, 1}, {40, 0}, {20, 10});
    d->assoc.set("p1", {-1, "p1", line});
    EXPECT_FALSE(d->update_assoc(lookup_in(ents)));
    line->id = 6;
    EXPECT_EQ(d->state_json()["assoc"].dump(), R"({"p1":[6,"p1"]})");
    EXPECT_FALSE(d->update_assoc(nullptr));
}

// --- probe ----------------------------------------------------------------------

TEST(DimensionProbe, PrintsTextsAndPrimitives) {
    using vm::test::probe;
    using vm::test::run;
    auto r = run(probe() +
                 R"( dim '{"cls":"Dimension","st":{"kind":"radius","radius":10.0,"loc":{"__t":[5.0,0.0]}}}')");
    ASSERT_EQ(r.code, 0);
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["value_text"], "R10");
    EXPECT_EQ(j["primitives"]["lines"], nlohmann::json::parse("[[[0.0,0.0],[10.0,0.0]]]"));
    EXPECT_EQ(j["primitives"]["texts"][0]["pos"], nlohmann::json::parse("[5.0,1.0]"));

    // Bound to a circle given as a row: the dimension follows it.
    r = run(probe() + R"( dim '{"cls":"Dimension","st":{"kind":"diameter","radius":10.0,"loc":[20,0],)"
                      R"("assoc":{"circle":[3,"circle"]}}}' --k 2 )"
                      R"(--ents '[{"cls":"Circle","id":3,"st":{"center":[5,0],"radius":4.0}}]')");
    ASSERT_EQ(r.code, 0);
    const auto f = nlohmann::json::parse(r.out);
    EXPECT_EQ(f["moved"], true);
    EXPECT_EQ(f["value_text"], "Ø8");
    EXPECT_EQ(f["state"]["loc"]["__t"], nlohmann::json::parse("[25.0,0.0]"));
    EXPECT_EQ(f["state"]["k"], 2.0);

    r = run(probe() + R"( dim '{"cls":"Dimension","st":{"p2":[100,0],"loc":[50,20]}}' --style '{"text_pos":"below"}')");
    ASSERT_EQ(r.code, 0);
    const auto b = nlohmann::json::parse(r.out)["primitives"]["texts"][0];
    EXPECT_EQ(b["pos"], nlohmann::json::parse("[50.0,19.0]"));
    EXPECT_EQ(b["valign"], 3);

    EXPECT_EQ(run(probe() + R"( dim '{"cls":"Line"}' 2>/dev/null)").code, 2);
    EXPECT_EQ(run(probe() + R"( dim '{"cls":"Dimension","st":{"assoc":[]}}' 2>/dev/null)").code, 2);
    EXPECT_EQ(run(probe() + R"( dim '{"cls":"Dimension"}' --k x 2>/dev/null)").code, 1);
}
