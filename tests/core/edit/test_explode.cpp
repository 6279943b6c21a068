// Exploding polylines, dimensions, leaders, hatches and laser texts into
// their parts, the kind names of the messages and the command's edit.
#include <gtest/gtest.h>

#include <geos_c.h>

#include <nlohmann/json.hpp>

#include "core/edit/explode.h"
#include "core/geom/geosx.h"
#include "core/model/font_services.h"
#include "support/fake_fonts.h"

using namespace vm;

namespace {

// Views a part as the concrete type T after comparing its kind with that of a default-built T, so
// T needs a default constructor. EXPECT_EQ only records a mismatch and the static_cast still runs,
// so a wrong kind must not be relied on to stop the test here. The reference points into the
// entity and lives only as long as some EntityPtr holds it.
template <class T>
const T& as(const EntityPtr& e) {
    EXPECT_EQ(e->kind(), T().kind());
    return static_cast<const T&>(*e);
}

// Layer and linetype must come from the source, while the colour is passed in separately because
// dimension parts may take a colour of the style instead. The id of -1 shows that a part does not
// carry over the id of its source.
void same_attrs(const Entity& part, const Entity& src, const colors::Color& color) {
    EXPECT_EQ(part.layer, src.layer);
    EXPECT_EQ(part.color, color);
    EXPECT_EQ(part.linetype, src.linetype);
    EXPECT_EQ(part.id, -1);
}

// A horizontal dimension of 40 with its line placed at y = 15. Layer, colour and linetype are all
// set, so that same_attrs has particular values to find on the parts.
std::shared_ptr<Dimension> linear_dim() {
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {0, 0};
    d->p2 = {40, 0};
    d->loc = {20, 15};
    d->layer = "WYMIARY";
    d->color = 5;
    d->linetype = "DASHED";
    return d;
}

}  // namespace

TEST(Explode, ClosedRectangleGivesFourLinesTheLastBackToTheStart) {
    // Each vertex is x, y and the bulge of the side that leaves it; the final true closes the
    // outline.
    Polyline pl({{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}}, true);
    pl.layer = "KONTUR";
    pl.color = 2;
    pl.linetype = "HIDDEN";
    const std::optional<std::vector<EntityPtr>> parts = explode::explode_entity(pl);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 4u);
    const Pt corners[] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    for (std::size_t i = 0; i < 4; ++i) {
        const Line& l = as<Line>((*parts)[i]);
        EXPECT_EQ(l.p1, corners[i]);
        // The modulo covers the closing side: for i = 3 the end is corner 0, so the fourth line
        // runs from (0,20) back to (0,0).
        EXPECT_EQ(l.p2, corners[(i + 1) % 4]);
        same_attrs(l, pl, pl.color);
    }
    // Open, the closing side is not made.
    pl.closed = false;
    EXPECT_EQ(explode::explode_polyline(pl).size(), 3u);
}

TEST(Explode, BulgesBecomeCounterClockwiseArcs) {
    struct Case {
        double bulge;
        double start;
        double end;
    };
    // (0,10) -> (0,-10): -1 is the clockwise half through (10,0), +1 the
    // counter-clockwise half through (-10,0).
    const Case cases[] = {{-1.0, 270.0, 90.0}, {1.0, 90.0, 270.0}};
    // An Arc always runs counter-clockwise from start to end, so a clockwise segment has its ends
    // swapped. With bulge -1 the path leaves (0,10), which is 90 degrees, yet the arc starts at
    // 270 and passes through 0 to 90. With +1 the order of the path is kept.
    for (const Case& c : cases) {
        Polyline pl({{0, 10, c.bulge}, {0, -10, 0}}, false);
        const std::vector<EntityPtr> parts = explode::explode_polyline(pl);
        ASSERT_EQ(parts.size(), 1u);
        const Arc& a = as<Arc>(parts[0]);
        EXPECT_NEAR(a.center.x, 0, 1e-12);
        EXPECT_NEAR(a.center.y, 0, 1e-12);
        EXPECT_NEAR(a.radius, 10, 1e-12);
        EXPECT_NEAR(a.start, c.start, 1e-9) << c.bulge;
        EXPECT_NEAR(a.end, c.end, 1e-9) << c.bulge;
    }
    // Small arcs across 0 degrees, either way round: both angles taken modulo 360.
    for (const Polyline& small :
         {Polyline({{10, -1, 0.05}, {10, 1, 0}}, false), Polyline({{10, 1, -0.05}, {10, -1, 0}}, false)}) {
        // Both polylines describe the same arc. A chord of 2 with bulge 0.05 sweeps 4·atan(0.05),
        // about 11.5 degrees, so it runs from roughly 354.3 to 5.7. Without the modulo the start
        // would come out negative or the end above 360.
        const std::vector<EntityPtr> pieces = explode::explode_polyline(small);
        const Arc& s = as<Arc>(pieces[0]);
        EXPECT_GT(s.start, 350.0);
        EXPECT_LT(s.start, 360.0);
        EXPECT_GT(s.end, 0.0);
        EXPECT_LT(s.end, 10.0);
    }
    // A bulge below 1e-12 is straight.
    Polyline flat({{0, 0, 1e-13}, {10, 0, 0}}, false);
    EXPECT_EQ(explode::explode_polyline(flat)[0]->kind(), Kind::Line);
}

TEST(Explode, RepeatedVerticesAndTooFewVertices) {
    // Four vertices make three pairs, but the middle pair has no length and gives no part. The
    // bulge 0.5 sits on the second of the two equal vertices, so it shapes the side to (10,10) and
    // not the skipped one.
    Polyline rep({{0, 0, 0}, {10, 0, 0}, {10, 0, 0.5}, {10, 10, 0}}, false);
    const std::vector<EntityPtr> parts = explode::explode_polyline(rep);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->kind(), Kind::Line);
    EXPECT_EQ(parts[1]->kind(), Kind::Arc);  // the repeated vertex's bulge belongs to its own segment

    // A single vertex has no side even when closed, so it is refused although polylines explode as
    // a kind; two vertices are the least that works.
    Polyline one({{5, 5, 0}}, true);
    EXPECT_FALSE(explode::can_explode(one));
    EXPECT_FALSE(explode::explode_entity(one));
    Polyline two({{0, 0, 0}, {5, 5, 0}}, false);
    EXPECT_TRUE(explode::can_explode(two));
    EXPECT_EQ(explode::explode_entity(two)->size(), 1u);
}

TEST(Explode, LinearDimensionTakesThePartColoursOfItsStyle) {
    auto d = linear_dim();
    // Only the extension line colour is set on the style, so the other parts are expected to fall
    // back to the dimension's own colour, 5.
    d->style->color_ext = 1;
    const DimPrimitives& pr = d->primitives();
    ASSERT_FALSE(pr.ext_lines.empty());
    ASSERT_FALSE(pr.shapes.empty());
    ASSERT_FALSE(pr.texts.empty());
    const std::vector<EntityPtr> parts = explode::explode_dimension(*d);
    // Parts come in a fixed order: lines, then shapes, then texts. The index i runs on through the
    // loops below and relies on that order to pair each part with its primitive.
    ASSERT_EQ(parts.size(), pr.lines.size() + pr.shapes.size() + pr.texts.size());
    std::size_t i = 0;
    for (std::size_t k = 0; k < pr.lines.size(); ++k, ++i) {
        const bool ext = pr.is_ext_line(k);
        same_attrs(*parts[i], *d, ext ? colors::Color(1) : colors::Color(5));
        ASSERT_EQ(parts[i]->kind(), Kind::Line);
        EXPECT_EQ(as<Line>(parts[i]).p1, pr.lines[k].front());
        EXPECT_EQ(as<Line>(parts[i]).p2, pr.lines[k].back());
    }
    for (std::size_t k = 0; k < pr.shapes.size(); ++k, ++i) {
        const Polyline& p = as<Polyline>(parts[i]);
        EXPECT_TRUE(p.closed);
        EXPECT_EQ(p.vertices.size(), pr.shapes[k].size());
        for (const Vertex& v : p.vertices) EXPECT_EQ(v.bulge, 0.0);
        same_attrs(p, *d, 5);
    }
    // After both loops i equals the number of lines plus shapes, which is the place of the first
    // text.
    const Text& t = as<Text>(parts[i]);
    EXPECT_EQ(t.text, pr.texts[0]->text);
    EXPECT_EQ(t.pos, pr.texts[0]->pos);
    same_attrs(t, *d, 5);

    // Every part colour set: each part in its own.
    // The primitives are rebuilt after invalidate(): keep the index, not them.
    const std::size_t first_ext = pr.ext_lines[0];
    d->style->color_dim = 3;
    d->style->color_text = 4;
    d->invalidate();
    const std::vector<EntityPtr> all = explode::explode_dimension(*d);
    EXPECT_EQ(all[first_ext]->color, colors::Color(1));
    // This counts from the back: the last part is the single text, and the one before it is the
    // last shape.
    EXPECT_EQ(all[all.size() - 2]->color, colors::Color(3));  // an arrowhead
    EXPECT_EQ(all.back()->color, colors::Color(4));           // the text
}

TEST(Explode, AngularDimensionArcBecomesAnOpenPolyline) {
    auto d = make<Dimension>(DimKind::Angular);
    d->p3 = {0, 0};
    d->p1 = {30, 0};
    d->p2 = {0, 30};
    d->loc = {20, 20};
    const DimPrimitives& pr = d->primitives();
    const std::vector<EntityPtr> parts = explode::explode_dimension(*d);
    std::size_t arcs = 0;
    // Lines of two points are passed over here; a longer one is the arc, approximated by points,
    // and must keep every one of them. The count checked after the loop makes sure at least one
    // arc was met, since otherwise the loop would prove nothing.
    for (std::size_t i = 0; i < pr.lines.size(); ++i) {
        if (pr.lines[i].size() <= 2) continue;
        ++arcs;
        const Polyline& p = as<Polyline>(parts[i]);
        EXPECT_FALSE(p.closed);
        EXPECT_EQ(p.vertices.size(), pr.lines[i].size());
    }
    EXPECT_GT(arcs, 0u);
}

TEST(Explode, LeaderPartsTakeTheLeadersOwnColour) {
    auto d = make<Dimension>(DimKind::Leader);
    d->p1 = {0, 0};
    d->loc = {20, 10};
    d->text = "M8";
    d->color = 6;
    // All three style colours differ from the leader's 6, so a part that took any of them would
    // show up below.
    d->style->color_dim = 1;
    d->style->color_ext = 2;
    d->style->color_text = 3;
    const std::vector<EntityPtr> parts = explode::explode_dimension(*d);
    const DimPrimitives& pr = d->primitives();
    ASSERT_EQ(parts.size(), pr.lines.size() + pr.shapes.size() + pr.texts.size());
    ASSERT_EQ(pr.texts.size(), 1u);
    for (const EntityPtr& p : parts) EXPECT_EQ(p->color, colors::Color(6)) << p->type();
    EXPECT_EQ(parts.back()->kind(), Kind::Text);
    EXPECT_EQ(explode::kind_of(*d), "odnośnik");
}

TEST(Explode, HatchesGivePatternLinesOrTheirBoundary) {
    // An outer rectangle of 100 x 60 with a 20 x 20 square inside it. A solid hatch gives one
    // closed polyline per loop, in the order of the loops.
    const Paths loops = {{{0, 0}, {100, 0}, {100, 60}, {0, 60}}, {{40, 20}, {60, 20}, {60, 40}, {40, 40}}};
    Hatch solid(loops, "SOLID");
    solid.layer = "H";
    solid.color = 8;
    const std::optional<std::vector<EntityPtr>> rings = explode::explode_entity(solid);
    ASSERT_TRUE(rings);
    ASSERT_EQ(rings->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Polyline& p = as<Polyline>((*rings)[i]);
        EXPECT_TRUE(p.closed);
        ASSERT_EQ(p.vertices.size(), 4u);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ((Pt{p.vertices[k].x, p.vertices[k].y}), loops[i][k]);
        same_attrs(p, solid, 8);
    }

    Hatch ansi(loops, "ANSI31", 1.0, 0.0);
    const std::vector<EntityPtr> lines = explode::explode_hatch(ansi);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.size(), ansi.hatch_lines().size());
    for (const EntityPtr& l : lines) EXPECT_EQ(l->kind(), Kind::Line);  // the boundary is not produced

    // A pattern of dashes and dots: the dots make no lines; of dots alone, nothing.
    Hatch only_dots(loops, "DOTS2", 1.0, 0.0);
    // The hatch does have segments, but each is a dot, so the empty result comes from dropping
    // dots and not from an empty pattern.
    ASSERT_FALSE(only_dots.hatch_lines().empty());
    EXPECT_FALSE(explode::explode_entity(only_dots));
    Hatch dotted(loops, "DASHDOT", 1.0, 0.0, hatch::Pattern{{0.0, {0, 0}, {0, 5}, {6, -2, 0, -2}}});
    std::size_t dashes = 0, dots = 0;
    // A dot is a segment whose two ends coincide. The zero in the dash list 6, -2, 0, -2 produces
    // them between the dashes of length 6.
    for (const hatch::Segment& g : dotted.hatch_lines()) ++(g.a == g.b ? dots : dashes);
    ASSERT_GT(dots, 0u);
    ASSERT_GT(dashes, 0u);
    EXPECT_EQ(explode::explode_hatch(dotted).size(), dashes);

    // Too dense to draw: the boundary again.
    Hatch dense(loops, "ANSI31", 1e-6, 0.0);
    const std::vector<EntityPtr> b = explode::explode_hatch(dense);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0]->kind(), Kind::Polyline);

    // Nothing to give: explodable by kind, yet no parts.
    Hatch empty(Paths{}, "SOLID");
    EXPECT_TRUE(explode::can_explode(empty));
    EXPECT_FALSE(explode::explode_entity(empty));
    // Two points enclose no area, so the loop gives no ring and the result is empty as a whole.
    Hatch degenerate(Paths{{{0, 0}, {1, 1}}}, "SOLID");
    EXPECT_FALSE(explode::explode_entity(degenerate));
}

TEST(Explode, LaserTextGivesItsLetterOutlines) {
    LaserText t;
    t.text = "II";
    t.height = 10;
    t.mode = LaserMode::Outline;
    t.layer = "NAPIS";
    t.color = 1;
    {
        // Without font services: explodable, no parts.
        const ScopedFontServices none(nullptr);
        // Drops any outline computed earlier, so that the letters are asked for again under the
        // font services now in force. Unlike the empty hatch, the text gives a present but empty
        // list, hence the two separate checks.
        t.invalidate();
        const std::optional<std::vector<EntityPtr>> parts = explode::explode_entity(t);
        ASSERT_TRUE(parts);
        EXPECT_TRUE(parts->empty());
    }
    auto font = std::make_shared<test::FakeFonts>();
    font->width = [](std::string_view line) { return static_cast<double>(line.size()); };
    // Each character becomes a separate bar 0.4 wide and 1 high, one unit apart: "II" gives bars
    // at 0.3 to 0.7 and 1.3 to 1.7, and so two outlines.
    font->outline = [](std::string_view line, double) {
        std::vector<geosx::Geom> parts;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const double x = static_cast<double>(i);
            parts.push_back(geosx::polygon({{x + 0.3, 0}, {x + 0.7, 0}, {x + 0.7, 1}, {x + 0.3, 1}}));
        }
        GlyphOutline o;
        o.advance = static_cast<double>(line.size());
        o.shape = geosx::collection(GEOS_MULTIPOLYGON, std::move(parts));
        return o;
    };
    const ScopedFontServices use(font);
    // The text was already exploded without fonts, so its cached result has to go before the new
    // services can have an effect.
    t.invalidate();
    const std::optional<std::vector<EntityPtr>> parts = explode::explode_entity(t);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    for (const EntityPtr& p : *parts) {
        const Polyline& pl = as<Polyline>(p);
        EXPECT_TRUE(pl.closed);
        EXPECT_EQ(pl.vertices.size(), 4u);  // the repeated closing point dropped
        same_attrs(pl, t, 1);
    }
    EXPECT_EQ(explode::kind_of(t), "tekst laserowy");
}

TEST(Explode, KindNamesAndWhatExplodes) {
    struct Case {
        EntityPtr e;
        std::string kind;
        bool can;
    };
    auto leader = make<Dimension>(DimKind::Leader);
    const Case cases[] = {
        {make<LaserText>(), "tekst laserowy", true},
        {make<Text>(), "tekst", false},
        {make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {1, 0, 0}}, false), "polilinia", true},
        {linear_dim(), "wymiar", true},
        {leader, "odnośnik", true},
        {make<Hatch>(), "kreskowanie", true},
        {make<Line>(Pt{0, 0}, Pt{1, 0}), "linia", false},
        {make<Circle>(Pt{0, 0}, 1.0), "okrąg", false},
        {make<Arc>(), "łuk", false},
        {make<Ellipse>(), "elipsa", false},
        {make<PointEnt>(Pt{0, 0}), "punkt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(explode::kind_of(*c.e), c.kind);
        EXPECT_EQ(explode::can_explode(*c.e), c.can) << c.kind;
        // Only the negative case is checked against explode_entity, because a kind that can
        // explode may still have no parts, as the default hatch in this table may.
        if (!c.can) {
            EXPECT_FALSE(explode::explode_entity(*c.e)) << c.kind;
        }
    }
}

TEST(Explode, SelectionEditAndItsMessage) {
    std::vector<EntityPtr> owned = {
        make<Line>(Pt{0, 0}, Pt{5, 0}),
        make<Polyline>(std::vector<Vertex>{{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 0}}, true),
        make<Polyline>(std::vector<Vertex>{{0, 10, -1}, {0, -10, 0}, {5, -10, 0}}, false),
        make<Hatch>(Paths{}, "SOLID"),
        linear_dim(),
    };
    // These are plain pointers, so owned must outlive them.
    std::vector<const Entity*> ents;
    for (std::size_t i = 0; i < owned.size(); ++i) {
        // Ids are the index plus one. The line (1) does not explode and the empty hatch (4) has no
        // parts, which leaves 2, 3 and 5 as sources.
        owned[i]->id = static_cast<int>(i) + 1;
        ents.push_back(owned[i].get());
    }
    const explode::ExplodeResult r = explode::explode_selection(ents);
    EXPECT_EQ(r.sources, (std::vector<int>{2, 3, 5}));
    const std::size_t dim_parts = explode::explode_dimension(static_cast<const Dimension&>(*owned[4])).size();
    // Four sides of the rectangle, then an arc and a line from the open polyline, then whatever
    // the dimension gives.
    EXPECT_EQ(r.parts.size(), 4 + 2 + dim_parts);
    // Kinds and types by falling count, ties in order of first appearance.
    const std::string msg = r.summary();
    // Only the text before the arrow is compared whole, as the counts after it depend on how many
    // primitives the dimension has.
    EXPECT_EQ(msg.substr(0, msg.find(" → ")), "Rozbito: polilinia ×2, wymiar ×1");
    EXPECT_NE(msg.find(" → Linia ×"), std::string::npos);
    EXPECT_NE(msg.find("Łuk ×1"), std::string::npos);

    const Edit ed = r.to_edit();
    EXPECT_EQ(ed.removes, r.sources);
    ASSERT_EQ(ed.adds.size(), r.parts.size());
    // The edit holds copies: different objects from the result's parts, but with equal state.
    EXPECT_NE(ed.adds[0].get(), r.parts[0].get());
    EXPECT_EQ(ed.adds[0]->state_json(), r.parts[0]->state_json());
    EXPECT_EQ(ed.msg, msg);

    Polyline a({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
    a.id = 7;
    EXPECT_EQ(explode::explode_selection({&a}).summary(), "Rozbito: polilinia ×1 → Linia ×2");
    // Equal counts in the order first met.
    Polyline arc_first({{0, 0, 0.5}, {1, 0, 0}, {1, 1, 0}}, false);
    // The arc and the line both count one, so the arc is named first because its side comes first.
    EXPECT_EQ(explode::explode_selection({&arc_first}).summary(), "Rozbito: polilinia ×1 → Łuk ×1, Linia ×1");

    // The line cannot explode and the hatch has nothing to give, so the result is empty, its
    // summary is the fixed message and the edit changes nothing.
    const explode::ExplodeResult none = explode::explode_selection({ents[0], ents[3]});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.summary(), explode::NOTHING_MSG);
    EXPECT_TRUE(none.to_edit().empty());
}
