// Drawings saved by the program's DXF writer and opened again by its
// reader, in every version: each entity kind comes back as the writer's
// documentation of the round trip says, with only the documented losses
// (R12 without ellipses, hatches, MTEXT and underlays; true colours before
// 2004; the dimension style in full from 2004; text with line breaks as
// MTEXT; laser texts and leaders rebuilt after everything else).
//
// Every entity of the drawing lies on a layer of its own, so what comes back
// of it is found by its layer.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/model/linetypes.h"
#include "fileio/dxf_export_support.h"
#include "fileio/dxf_reader.h"
#include "fileio/dxf_reader_impl.h"

namespace {

using namespace vm;
using namespace vm::test;
using Json = nlohmann::ordered_json;

// Finds the version by its code in the writer's table and drops the first two characters of its AC
// number, so R12 gives 1009. An unknown code gives 0, which compares below each version and would
// take the early branches of check that test with <, but not those that test for 1009 itself.
int version_number(const std::string& v) {
    for (const auto& d : dxf_writer::DXF_VERSIONS)
        if (d.code == v) return std::stoi(std::string(d.acad.substr(2)));
    return 0;
}

// ---------------------------------------------------------------- the drawing

struct RoundTrip {
    // Owned here until drawing() moves it out; the object must not be used after that.
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    int next = 0;

    // The next entity on a layer of its own ("E00", ...) unless it names one.
    template <class T>
    std::shared_ptr<T> put(std::shared_ptr<T> e, std::string layer = {}) {
        // The number is padded to two digits, so the eighth entity gets E07. check() finds
        // entities by these names, so two entities sharing a layer would be mixed up there.
        e->layer = layer.empty() ? "E" + std::string(next < 10 ? "0" : "") + std::to_string(next) : layer;
        // Counts entities on named layers too, so a layer number is the entity's place in the
        // order of adding. An entity put in the middle shifts the numbers after it, and the E..
        // notes in drawing() with them.
        ++next;
        doc->add(e);
        return e;
    }

    // Adds the dimension before the caller has finished it: radius, text, tolerance and scale are
    // set through the returned pointer afterwards. Kinds that do not use p2 are given an empty
    // point.
    std::shared_ptr<Dimension> dim(DimKind kind, Pt p1, Pt p2, Pt loc, std::string layer = {}) {
        auto d = make<Dimension>(kind);
        d->p1 = p1;
        d->p2 = p2;
        d->loc = loc;
        return put(d, std::move(layer));
    }
};

// Every kind: geometry with own colours and linetypes, texts with fonts and
// alignments, a laser text, hatches of every sort, every dimension kind with
// every tolerance kind, moved text, own scales (one on a detail layer),
// leaders with every mark, an underlay.
std::unique_ptr<Document> drawing() {
    RoundTrip rt;
    Document& d = *rt.doc;
    // Twice the plain scale, so that a dimension's own scale can be told from the drawing's when
    // check_dimension compares kfix.
    d.dimscale = 2.0;
    // The number of decimals and the tolerance height are the two values check() expects back in
    // every version; the arrow kind and colour set below are expected from 2004 on, and at their
    // defaults before that.
    d.dim_style->decimals = 3;
    d.dim_style->tol_h = 0.5;
    d.dim_style->arrow_kind = ArrowKind::Open;
    d.dim_style->color_dim = 1;
    // No entity is put on this layer or the next, so check() leaves both out of the list of layers
    // it expects back.
    d.layers.put(Layer{"PUSTA", 3, true, "Continuous"});
    d.layers.put(Layer{"UKRYTA", colors::from_rgb(10, 20, 30), false, "DASHED"});

    // Geometry.
    rt.put(make<Line>(Pt{0, 0}, Pt{100, 0}));                      // E00
    rt.put(make<Line>(Pt{0, 10}, Pt{100, 10}))->color = 1;          // E01
    // A true colour: before 2004 check() expects the nearest indexed colour instead, worked out by
    // color_in.
    rt.put(make<Line>(Pt{0, 20}, Pt{100, 20}))->color = colors::from_rgb(255, 128, 0);
    rt.put(make<Line>(Pt{0, 30}, Pt{100, 30}))->linetype = "DASHDOT";
    rt.put(make<Line>(Pt{0, 40}, Pt{100, 40}))->linetype = "HIDDEN";
    rt.put(make<PointEnt>(Pt{5.5, -7.25}));                         // E05
    rt.put(make<Circle>(Pt{50, 50}, 12.5));
    rt.put(make<Arc>(Pt{100, 50}, 20.0, 30.0, 300.0));
    // Starts at 350 and ends at 10, so the arc runs across the zero angle, where a reader that
    // sorted the two angles would return the long way round.
    rt.put(make<Arc>(Pt{100, 50}, 7.0, 350.0, 10.0));
    rt.put(make<Ellipse>(Pt{150, 50}, Pt{40, 0}, 0.5));             // E09 full
    // With a ratio of 2 the axis given as major, 15 long, is the shorter one: the other is 30.
    // check() therefore normalizes a copy before comparing it with what was read.
    rt.put(make<Ellipse>(Pt{250, 50}, Pt{0, 15}, 2.0, 0.5, 2.0));   // E10 ratio above 1, partial
    // A bulge is the tangent of a quarter of the arc's angle: 0.4142 is tan 22.5°, a quarter
    // circle, and -1 a half circle turning clockwise. As the polyline is closed, the last bulge
    // belongs to the segment from (0, 150) back to (0, 100).
    rt.put(make<Polyline>(std::vector<Vertex>{{0, 100, 0}, {100, 100, 0.41421356237309503}, {100, 150, 0},
                                              {0, 150, -1.0}},
                          true));
    rt.put(make<Polyline>(std::vector<Vertex>{{0, 200, 0.25}, {10, 210, 0}, {20, 200, 0}}, false));

    // Texts.
    auto t = rt.put(make<Text>());  // E13
    // Mixes symbols and Polish letters, so the text has to survive the character encoding of each
    // version.
    t->text = "Ø10 ±0,1 ąęłŻ";
    t->pos = {10, 300};
    t->height = 3.5;
    t->font = "Arial";
    t->bold = true;
    t->halign = HAlign::Center;
    t->valign = VAlign::Middle;
    t->rotation = 15;
    t = rt.put(make<Text>());  // E14
    t->text = "prawy górny";
    t->pos = {10, 320};
    t->halign = HAlign::Right;
    t->valign = VAlign::Top;
    t->font = "DejaVu Sans";
    t->italic = true;
    t = rt.put(make<Text>());  // E15
    t->text = "pierwszy\ndrugi\ntrzeci";
    t->pos = {10, 340};
    t->height = 2.5;
    // Turned by 90°, so in R12 the separate lines are stacked sideways; check() measures the
    // distance between them rather than a difference in y.
    t->rotation = 90;
    t = rt.put(make<Text>());  // E16: baseline with line breaks
    t->text = "a\nb";
    t->pos = {10, 360};
    t->halign = HAlign::Right;

    // Hatches.
    const Paths plate = {{{300, 0}, {400, 0}, {400, 80}, {300, 80}}, {{320, 20}, {360, 20}, {360, 60}, {320, 60}}};
    // The plate has two loops, an outer rectangle and a square inside it, so the comparison of
    // loops also covers their number and order.
    rt.put(make<Hatch>(plate, "SOLID"))->color = 8;  // E17
    rt.put(make<Hatch>(plate, "ANSI31", 2.0, 30.0));  // E18
    // Two line families, the second with an empty dash list, so that both sorts pass through the
    // file.
    hatch::Pattern own = {{0.0, {0, 0}, {0, 3}, {2.0, -1.0}}, {90.0, {0, 0}, {0, 3}, {}}};
    rt.put(make<Hatch>(Paths{{{420, 0}, {480, 0}, {480, 40}}}, "MOJ", 1.5, 20.0, own));  // E19

    // Dimensions: every kind with every tolerance kind.
    struct Tol {
        TolKind kind;
        double up, low;
    };
    // The fourth entry has equal magnitudes, 0.05 and -0.05, and is expected back as symmetric.
    // The third, 0.2 and -0.1, must stay a deviation.
    const Tol tols[] = {{TolKind::None, 0, 0},        {TolKind::Sym, 0.1, 0},   {TolKind::Dev, 0.2, -0.1},
                        {TolKind::Dev, 0.05, -0.05},  {TolKind::Limits, 0.2, 0.1}, {TolKind::Ref, 0, 0},
                        {TolKind::Basic, 0, 0}};
    int k = 0;
    for (const Tol& tol : tols) {
        // Each tolerance gets a row of its own, 60 lower than the last: -100, -160 and so on to
        // -460 for the seventh. The dimensions after the loop start at -600, clear of the rows.
        const double y = -100.0 - 60.0 * k++;
        std::vector<std::shared_ptr<Dimension>> ds;
        ds.push_back(rt.dim(DimKind::Linear, {0, y}, {100, y}, {50, y - 20}));
        ds.push_back(rt.dim(DimKind::Aligned, {120, y}, {200, y - 30}, {175, y + 10}));
        auto dia = rt.dim(DimKind::Diameter, {250, y}, {}, {270, y + 20});
        dia->radius = 12.5;
        ds.push_back(dia);
        auto rad = rt.dim(DimKind::Radius, {320, y}, {}, {345, y + 5});
        rad->radius = 20.0;
        ds.push_back(rad);
        // The vertex is p3 at (400, y), set on the next line, with one leg along x and one along
        // y. The location lies between the legs, so the 90° sector is the one measured.
        auto ang = rt.dim(DimKind::Angular, {450, y}, {400, y + 50}, {410, y + 20});
        ang->p3 = {400, y};
        ds.push_back(ang);
        // The tolerance is set in one place for the five kinds of the row, after they have been
        // added.
        for (const auto& dd : ds) {
            dd->tol = tol.kind;
            dd->tol_up = tol.up;
            dd->tol_low = tol.low;
        }
    }
    // Texts of their own, a moved text, own scales.
    rt.dim(DimKind::Linear, {0, -600}, {100, -600}, {50, -620})->text = "<> (2×)";
    auto moved = rt.dim(DimKind::Linear, {0, -700}, {4, -700}, {2, -720});
    moved->tside = -1;
    rt.dim(DimKind::Aligned, {0, -800}, {3, -803}, {10, -790})->tside = -1;
    // Differs from the drawing's scale of 2, so it must come back as the dimension's own scale.
    rt.dim(DimKind::Linear, {0, -900}, {100, -900}, {50, -920})->kfix = 5.0;
    // Equals the drawing's scale. On an ordinary layer that would come back as no own scale, but
    // on a layer starting with D0 check_dimension expects 2.0 to be kept.
    rt.dim(DimKind::Linear, {0, -1000}, {100, -1000}, {50, -1020}, "D01 Blacha - 2szt")->kfix = 2.0;
    // No own scale is set here, yet on a detail layer the dimension is expected back with the
    // drawing's scale, 2.0, as its own.
    rt.dim(DimKind::Linear, {0, -1100}, {100, -1100}, {50, -1120}, "D02 Kątownik - 1szt");
    // Coincident points: cannot be written natively, so written exploded.
    rt.dim(DimKind::Aligned, {0, -1200}, {0, -1200}, {10, -1210});

    // Leaders.
    auto ld = rt.dim(DimKind::Leader, {400, 80}, {}, {430, 110});
    // This leader keeps the default mark and has no scale of its own, so check() also sees that
    // neither is invented on reading.
    ld->text = "Blacha 2 mm\nS235";
    ld = rt.dim(DimKind::Leader, {300, 0}, {}, {280, -30});
    ld->text = "Ø10";
    ld->mark = LeaderMark::Dot;
    ld->kfix = 4.0;
    ld->color = colors::from_rgb(0, 0, 255);
    ld = rt.dim(DimKind::Leader, {0, 0}, {}, {-20, 10});
    ld->text = "bez grotu";
    ld->mark = LeaderMark::None;

    // A laser text.
    auto lt = rt.put(make<LaserText>());
    lt->text = "AB";
    lt->pos = {100, 400};
    lt->height = 20;
    lt->mode = LaserMode::Outline;
    lt->bar = 1.5;
    lt->bridges = 1;

    // The sample is stored first and then altered and stored again, so the drawing holds two
    // underlays, one visible and one hidden.
    Underlay u = sample_underlay();
    d.underlays.push_back(u);
    u.path = "ukryty.png";
    u.visible = false;
    // Below the least opacity that comes back: check() expects 0.05 for it.
    u.opacity = 0.01;
    d.underlays.push_back(u);
    d.set_dimscale(d.dimscale, false);  // own scales set after adding
    d.notify();
    // The document is a member of a local object, so it is not moved implicitly on return, and a
    // unique_ptr cannot be copied.
    return std::move(rt.doc);
}

// ---------------------------------------------------------------- comparison

// Numbers within 1e-9 (relative for large values), everything else equal.
::testing::AssertionResult json_near(const Json& a, const Json& b, const std::string& path = "") {
    // Comes before the comparison of types, so that an integer 5 and a floating 5.0 count as
    // equal.
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        // The tolerance grows with the first value: at 1000 it is 1e-6, and below 1 it stays 1e-9.
        // A NaN on either side fails, as the comparison is then false.
        if (std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << path << ": " << x << " != " << y;
    }
    if (a.type() != b.type()) return ::testing::AssertionFailure() << path << ": " << a.dump() << " != " << b.dump();
    if (a.is_object()) {
        // Equal sizes together with the lookup of each key of a in b mean the key sets are the
        // same. The order of keys is not compared.
        if (a.size() != b.size()) return ::testing::AssertionFailure() << path << ": " << a.dump() << " != " << b.dump();
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key())) return ::testing::AssertionFailure() << path << "/" << it.key() << " missing";
            if (auto r = json_near(it.value(), b[it.key()], path + "/" + it.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << path << ": " << a.dump() << " != " << b.dump();
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto r = json_near(a[i], b[i], path + "/" + std::to_string(i)); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ": " << a.dump() << " != " << b.dump();
}

// What a colour comes back as in a version.
colors::Color color_in(const colors::Color& c, int v) { return colors::is_true(c) && v < 1018 ? colors::nearest_aci(c) : c; }

// The state an entity is expected to come back with: colour and linetype as
// the version and the linetype table keep them.
Json expected_state(const Entity& e, int v) {
    // Works on a clone, so the drawing under test keeps its own colour and linetype for later
    // comparisons.
    EntityPtr c = e.clone();
    c->color = color_in(e.color, v);
    if (e.linetype) {
        const auto key = linetypes::canonical(*e.linetype);
        // A name with no canonical form is expected back as no linetype at all.
        c->linetype = key ? std::optional<std::string>(*key) : std::nullopt;
    }
    return c->state_json();
}

// Distance from a point to an ellipse, by dense sampling.
double ellipse_distance(const Ellipse& el, Pt p) {
    double best = 1e9;
    // Both ends are sampled. For a full ellipse with a half axis of 40 the samples are at most
    // 0.0126 apart, so a point exactly on the curve can read up to 0.0063, still under the 0.01
    // check() allows. Far fewer samples would make good points fail.
    for (int i = 0; i <= 20000; ++i) {
        const double t = el.start + (el.sweep()) * i / 20000.0;
        best = std::min(best, geom::dist(el.point_at(t), p));
    }
    return best;
}

// The entities read back, by layer for matching them with their originals, and in document order.
// Within a layer the document order is kept too, which the R12 text lines rely on.
struct Back {
    std::map<std::string, std::vector<ConstEntityPtr>> by_layer;
    std::vector<ConstEntityPtr> order;
};

Back group(const Document& doc) {
    Back b;
    for (const auto& e : doc.entities) {
        b.by_layer[e->layer].push_back(e);
        b.order.push_back(e);
    }
    return b;
}

// `o` as it is expected back: its tolerance as read, drawn with the style the
// file brought back (R12 and R2000 keep only a few of its values).
void check_dimension(const Dimension& o, const Dimension& g, double doc_k, int v,
                     const dimstyle::DimStyle& style_back) {
    SCOPED_TRACE(o.layer + " " + std::string(to_key(o.kind)) + " tol " + std::string(to_key(o.tol)));
    EXPECT_EQ(g.kind, o.kind);
    EXPECT_NEAR(g.measurement(), o.measurement(), 1e-9);
    EXPECT_EQ(g.text, o.text);
    EXPECT_EQ(g.color, color_in(o.color, v));
    // A deviation whose two magnitudes are equal comes back symmetric.
    TolKind tol = o.tol;
    double up = o.tol_up, low = o.tol_low;
    // So 0.05 and -0.05 become symmetric with 0.05 and a lower value of 0, while 0.2 and -0.1 pass
    // unchanged.
    if (tol == TolKind::Dev && std::fabs(std::fabs(up) - std::fabs(low)) < 1e-12) {
        tol = TolKind::Sym;
        up = std::fabs(up);
        low = 0.0;
    }
    // Limits are expected with the larger value first, whichever way round the original holds
    // them.
    if (tol == TolKind::Limits) {
        const double hi = std::max(up, low), lo = std::min(up, low);
        up = hi;
        low = lo;
    }
    EXPECT_EQ(g.tol, tol);
    EXPECT_NEAR(g.tol_up, up, 1e-12);
    EXPECT_NEAR(g.tol_low, low, 1e-12);
    // Everything drawn is compared through this copy, so the original keeps its tolerance and
    // style for the rest of the test.
    auto shown = std::static_pointer_cast<Dimension>(o.clone());
    shown->tol = tol;
    shown->tol_up = up;
    shown->tol_low = low;
    // The copy is given the style read from the file. With the original's own style, labels and
    // lines would differ in early versions merely because part of the style is lost there.
    shown->attach(std::make_shared<dimstyle::DimStyle>(style_back), o.k, true);
    EXPECT_EQ(g.label_text(), shown->label_text());
    EXPECT_EQ(g.tside, o.tside);
    const bool detail = o.layer.rfind("D0", 0) == 0;
    const double k = o.kfix.value_or(doc_k);
    // With a drawing scale of 2, an own scale of 5 is expected as 5, a dimension on a D0 layer
    // without one as 2, and an ordinary dimension without one as none.
    if (std::fabs(k - doc_k) > 1e-9 || detail) EXPECT_EQ(g.kfix, std::optional<double>(k));
    else EXPECT_FALSE(g.kfix);
    if (o.kind == DimKind::Angular) {
        // The legs may come back in the other order: the same sector is measured.
        EXPECT_EQ(g.p3, o.p3);
        EXPECT_EQ(g.loc, o.loc);
        // Start and sweep do not depend on which leg comes first, so the sector is compared by
        // them rather than by p1 and p2.
        const AngularArc a = o.angular_arc(), b = g.angular_arc();
        EXPECT_NEAR(a.start, b.start, 1e-9);
        EXPECT_NEAR(a.sweep, b.sweep, 1e-9);
        EXPECT_TRUE(g.assoc.empty());
        // Stops before the drawn parts, which are compared one by one in order and could be listed
        // differently when the legs are swapped.
        return;
    }
    // It draws the same.
    const DimPrimitives &pa = shown->primitives(), &pb = g.primitives();
    // The sizes must match before the loop indexes both lists. A failed ASSERT leaves this
    // function alone; check() then goes on with the next entity.
    ASSERT_EQ(pa.lines.size(), pb.lines.size());
    for (std::size_t i = 0; i < pa.lines.size(); ++i) {
        ASSERT_EQ(pa.lines[i].size(), pb.lines[i].size());
        for (std::size_t j = 0; j < pa.lines[i].size(); ++j) EXPECT_LT(geom::dist(pa.lines[i][j], pb.lines[i][j]), 1e-6);
    }
    ASSERT_EQ(pa.texts.size(), pb.texts.size());
    for (std::size_t i = 0; i < pa.texts.size(); ++i) {
        EXPECT_EQ(pa.texts[i]->text, pb.texts[i]->text);
        EXPECT_LT(geom::dist(pa.texts[i]->pos, pb.texts[i]->pos), 1e-6);
    }
}

// Checks what came back of the drawing `orig` written in version v.
void check(const Document& orig, const dxf_reader::Imported& r, const std::string& version, bool fonts,
           std::size_t ltext_contours = 0) {
    const int v = version_number(version);
    const Document& got = *r.doc;
    const Back back = group(got);
    std::size_t last_plain = 0;  // position of the last entity that is not rebuilt later
    for (std::size_t i = 0; i < back.order.size(); ++i) {
        const Kind k = back.order[i]->kind();
        const bool rebuilt =
            k == Kind::LaserText || (k == Kind::Dimension && static_cast<const Dimension&>(*back.order[i]).is_leader());
        if (!rebuilt) last_plain = i;
        else EXPECT_GT(i, last_plain) << "rebuilt objects come after all others";
    }

    for (const auto& o : orig.entities) {
        SCOPED_TRACE(version + " " + o->layer + " " + std::string(o->class_name()));
        const auto it = back.by_layer.find(o->layer);
        // Stands in for a layer that did not come back. Kinds that need one entity then fail on
        // the size, while those expected to vanish, such as a solid fill in R12, pass. It must
        // live as long as g, which may refer to it.
        const std::vector<ConstEntityPtr> none;
        const std::vector<ConstEntityPtr>& g = it == back.by_layer.end() ? none : it->second;
        switch (o->kind()) {
        case Kind::Line:
        case Kind::PointEnt:
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Polyline:
            // An ASSERT that fails here ends the whole of check(), so later entities, layers and
            // styles are not compared in that run.
            ASSERT_EQ(g.size(), 1u);
            EXPECT_TRUE(json_near(expected_state(*o, v), g[0]->state_json()));
            break;
        case Kind::Ellipse: {
            ASSERT_EQ(g.size(), 1u);
            auto el = std::static_pointer_cast<Ellipse>(o->clone());
            el->normalize();
            if (v > 1009) {
                ASSERT_EQ(g[0]->kind(), Kind::Ellipse);
                const auto& ge = static_cast<const Ellipse&>(*g[0]);
                EXPECT_EQ(ge.center, el->center);
                EXPECT_LT(geom::dist(ge.major, el->major), 1e-9);
                EXPECT_NEAR(ge.ratio, el->ratio, 1e-12);
                // Angles a full turn apart count as equal. The shift by 1 keeps the result away
                // from the wrap: a difference of -1e-12 gives about 1, where without the shift it
                // would fold to nearly a full turn and fail.
                EXPECT_NEAR(num::fmod_floor(ge.start - el->start + 1.0, 2 * std::numbers::pi), 1.0, 1e-9);
                EXPECT_NEAR(ge.sweep(), el->sweep(), 1e-9);
                EXPECT_EQ(ge.layer, el->layer);
                break;
            }
            // R12: a polyline of arcs within the fitting tolerance.
            ASSERT_EQ(g[0]->kind(), Kind::Polyline);
            // A full ellipse must become a closed polyline, a partial one an open polyline.
            EXPECT_EQ(static_cast<const Polyline&>(*g[0]).closed, el->is_full());
            for (const Path& p : *g[0]->paths())
                for (const Pt& q : p) EXPECT_LT(ellipse_distance(*el, q), 0.01);
            break;
        }
        case Kind::Text: {
            const auto& t = static_cast<const Text&>(*o);
            const bool lines = t.text.find('\n') != std::string::npos;
            if (lines && v == 1009) {
                // One text per line, 5/3 of the height apart.
                const auto parts = utf8::lines(t.text);
                // Relies on the lines having been read in the order written: the entity at index i
                // on the layer is matched with line i.
                ASSERT_EQ(g.size(), parts.size());
                for (std::size_t i = 0; i < parts.size(); ++i) {
                    const auto& gt = static_cast<const Text&>(*g[i]);
                    EXPECT_EQ(gt.text, parts[i]);
                    EXPECT_EQ(gt.halign, t.halign);
                    if (i > 0) {
                        // Taken as a distance between neighbours, so it holds for any rotation.
                        // With a height of 2.5 and a spacing of 5/3 it is about 4.17.
                        EXPECT_NEAR(geom::dist(gt.pos, static_cast<const Text&>(*g[i - 1]).pos),
                                    t.height * Text::LINE_SPACING, 1e-9);
                    }
                }
                break;
            }
            ASSERT_EQ(g.size(), 1u);
            auto e = std::static_pointer_cast<Text>(o->clone());
            if (lines && e->valign == VAlign::Baseline) e->valign = VAlign::Bottom;  // MTEXT knows no baseline
            EXPECT_TRUE(json_near(expected_state(*e, v), g[0]->state_json()));
            break;
        }
        case Kind::LaserText: {
            const auto& lt = static_cast<const LaserText&>(*o);
            // With font services the text is expected as one laser text with its full state, and
            // none of its contours left over on the layer.
            if (fonts) {
                ASSERT_EQ(g.size(), 1u);
                EXPECT_TRUE(json_near(expected_state(lt, v), g[0]->state_json()));
            } else {
                // Without font services the written contours stay.
                EXPECT_EQ(g.size(), ltext_contours);
                for (const ConstEntityPtr& p : g) {
                    ASSERT_EQ(p->kind(), Kind::Polyline);
                    EXPECT_TRUE(static_cast<const Polyline&>(*p).closed);
                }
            }
            break;
        }
        case Kind::Hatch: {
            const auto& h = static_cast<const Hatch&>(*o);
            if (v == 1009) {
                // Only the pattern's plain lines; a fill is gone.
                EXPECT_EQ(g.size(), h.is_solid() ? 0u : h.hatch_lines().size());
                for (const ConstEntityPtr& p : g) EXPECT_EQ(p->kind(), Kind::Line);
                break;
            }
            ASSERT_EQ(g.size(), 1u);
            const auto& gh = static_cast<const Hatch&>(*g[0]);
            EXPECT_EQ(gh.loops, h.loops);
            // Pattern names are compared in capitals, the form in which they are expected back.
            EXPECT_EQ(gh.pattern, hatch::upper_name(h.pattern));
            EXPECT_EQ(gh.color, color_in(h.color, v));
            // Scale and angle are compared for line patterns alone, not for a solid fill.
            if (!h.is_solid()) {
                EXPECT_NEAR(gh.scale, h.scale, 1e-12);
                EXPECT_NEAR(gh.angle, h.angle, 1e-9);
            }
            EXPECT_EQ(gh.base.has_value(), h.base.has_value());
            // The EXPECT above does not stop the test, so both must be checked again before they
            // are dereferenced.
            if (h.base && gh.base) {
                EXPECT_TRUE(dxf_reader::detail::same_pattern(*gh.base, *h.base));
            }
            break;
        }
        case Kind::Dimension: {
            const auto& d = static_cast<const Dimension&>(*o);
            if (d.is_leader()) {
                ASSERT_EQ(g.size(), 1u);
                const auto& gd = static_cast<const Dimension&>(*g[0]);
                EXPECT_EQ(gd.kind, DimKind::Leader);
                EXPECT_EQ(gd.text, d.text);
                EXPECT_EQ(gd.mark, d.mark);
                // Compared as it stands, unlike other dimensions: a leader without its own scale
                // must come back without one, whatever the drawing's scale.
                EXPECT_EQ(gd.kfix, d.kfix);
                EXPECT_EQ(gd.p1, d.p1);
                EXPECT_EQ(gd.loc, d.loc);
                EXPECT_EQ(gd.color, color_in(d.color, v));
                break;
            }
            if (d.kind == DimKind::Aligned && d.p1 == d.p2) {
                // Written exploded: plain parts.
                EXPECT_FALSE(g.empty());
                // The number of parts is left open; what matters is that something was drawn and
                // none of it is a dimension.
                for (const ConstEntityPtr& p : g) EXPECT_NE(p->kind(), Kind::Dimension);
                break;
            }
            ASSERT_EQ(g.size(), 1u);
            ASSERT_EQ(g[0]->kind(), Kind::Dimension);
            check_dimension(d, static_cast<const Dimension&>(*g[0]), orig.dimscale, v, *got.dim_style);
            break;
        }
        default: ADD_FAILURE() << "unexpected kind";
        }
    }

    // Layers: those with entities and "0", in their order, hidden ones hidden.
    std::vector<std::string> names;
    // Taken from the original's layers, so the order is checked along with the names. Layer 0 is
    // expected even when nothing lies on it.
    for (const Layer& l : orig.layers)
        if (l.name == "0" || back.by_layer.count(l.name)) names.push_back(l.name);
    EXPECT_EQ(got.layers.names(), names);
    for (const Layer& l : got.layers) {
        const Layer* o = orig.layers.find(l.name);
        ASSERT_TRUE(o) << l.name;
        EXPECT_EQ(l.visible, o->visible) << l.name;
        EXPECT_EQ(l.color, *color_in(o->color, v)) << l.name;
        // The names written (R12 spells its continuous line in capitals).
        EXPECT_EQ(linetypes::canonical(l.linetype), linetypes::canonical(o->linetype)) << l.name;
    }

    // Dimension scale and style.
    EXPECT_EQ(got.dimscale, orig.dimscale);
    EXPECT_TRUE(got.dimscale_from_file);
    EXPECT_TRUE(got.dims_in_file);
    if (v >= 1018) {
        EXPECT_TRUE(got.style_from_file);
        EXPECT_EQ(*got.dim_style, *orig.dim_style);
    } else {
        // Starts from the default style and carries over two values, so the open arrows and the
        // colour set in drawing() must be absent here.
        dimstyle::DimStyle st;
        st.decimals = orig.dim_style->decimals;
        st.tol_h = orig.dim_style->tol_h;
        EXPECT_FALSE(got.style_from_file);
        EXPECT_EQ(*got.dim_style, st);
    }

    // Underlays: whole percents of opacity, at least 0.05; none in R12.
    if (v == 1009) {
        EXPECT_TRUE(got.underlays.empty());
    } else {
        ASSERT_EQ(got.underlays.size(), orig.underlays.size());
        for (std::size_t i = 0; i < orig.underlays.size(); ++i) {
            Underlay u = orig.underlays[i];
            // Works through transparency in whole percents: an opacity of 0.01 is 99 percent
            // transparent, comes back as 0.01 and is raised to 0.05.
            u.opacity = std::max(0.05, 1.0 - std::nearbyint((1.0 - u.opacity) * 100.0) / 100.0);
            const Underlay& b = got.underlays[i];
            EXPECT_EQ(b.path, u.path);
            EXPECT_NEAR(b.x, u.x, 1e-9);
            EXPECT_NEAR(b.y, u.y, 1e-9);
            EXPECT_NEAR(b.width, u.width, 1e-9);
            EXPECT_NEAR(b.rotation, u.rotation, 1e-9);
            EXPECT_EQ(b.px_w, u.px_w);
            EXPECT_EQ(b.px_h, u.px_h);
            EXPECT_NEAR(b.opacity, u.opacity, 1e-12);
            EXPECT_EQ(b.visible, u.visible);
        }
    }
}

// The parameter is a version code such as R12; the suite below runs each test once for every code
// and uses the code as the test's name.
class DxfRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(DxfRoundTrip, EveryKindComesBackAsDocumented) {
    const std::string version = GetParam();
    const auto doc = drawing();
    const Written w = write(*doc, version, "roundtrip");
    const auto r = dxf_reader::import_dxf(w.path);
    check(*doc, r, version, true);
    // Nothing is skipped but what the version cannot hold.
    EXPECT_TRUE(r.report.skipped.empty()) << r.report.summary();
    EXPECT_TRUE(r.report.warnings.empty()) << r.report.summary();
}

TEST_P(DxfRoundTrip, LaserTextsWithoutFontServicesComeBackAsTheirContours) {
    const std::string version = GetParam();
    const auto doc = drawing();
    const Written w = write(*doc, version, "roundtrip_nofonts");
    std::size_t contours = 0;
    for (const EntityPtr& e : doc->entities)
        if (e->kind() == Kind::LaserText) contours += static_cast<const LaserText&>(*e).contours().size();
    // With no contours the comparison below would be satisfied by an empty layer and prove
    // nothing.
    ASSERT_GT(contours, 0u);
    // Made after the file is written and the contours are counted, as both need the fonts. From
    // here to the end of the test they are switched off, so the import runs without them.
    const NoFontServices off;
    const auto r = dxf_reader::import_dxf(w.path);
    check(*doc, r, version, false, contours);
}

TEST_P(DxfRoundTrip, DimensionsAreBoundAgainByPosition) {
    const std::string version = GetParam();
    auto doc = std::make_unique<Document>();
    auto line = make<Line>(Pt{0, 0}, Pt{100, 0});
    auto circle = make<Circle>(Pt{200, 0}, 10.0);
    // Two half circles between (300, 0) and (320, 0) form a circle of radius 10 around (310, 0),
    // the very centre and radius the radius dimension below is given.
    auto poly = make<Polyline>(std::vector<Vertex>{{300, 0, 1.0}, {320, 0, 1.0}}, true);
    auto l2 = make<Line>(Pt{0, 50}, Pt{0, 100});
    // The geometry is added before the dimensions, so after reading it holds places 0 to 3 and the
    // dimensions 4 to 8. The checks below go by these places.
    for (const EntityPtr& e : std::vector<EntityPtr>{line, circle, poly, l2}) doc->add(e);
    auto lin = make<Dimension>(DimKind::Linear);
    lin->p1 = {0, 0};
    lin->p2 = {100, 0};
    lin->loc = {50, -20};
    // The linear dimension alone is bound before saving. The diameter, the radius and the leader
    // are not, so their bindings after reading can come from position alone.
    lin->assoc.set("p1", Binding{line->id, "p1"});
    lin->assoc.set("p2", Binding{line->id, "p2"});
    auto dia = make<Dimension>(DimKind::Diameter);
    dia->p1 = {200, 0};
    dia->radius = 10;
    dia->loc = {220, 10};
    auto rad = make<Dimension>(DimKind::Radius);
    rad->p1 = {310, 0};
    rad->radius = 10;
    rad->loc = {330, 10};
    auto ang = make<Dimension>(DimKind::Angular);
    ang->p3 = {0, 0};
    ang->p1 = {100, 0};
    ang->p2 = {0, 100};
    ang->loc = {-30, -30};  // the outer sector: 270°
    auto ldr = make<Dimension>(DimKind::Leader);
    // The midpoint of the second line, which runs from (0, 50) to (0, 100).
    ldr->p1 = {0, 75};
    ldr->loc = {-20, 90};
    ldr->text = "oś";
    for (const EntityPtr& e : std::vector<EntityPtr>{lin, dia, rad, ang, ldr}) doc->add(e);
    doc->notify();
    const Written w = write(*doc, version, "roundtrip_bound");
    const auto r = dxf_reader::import_dxf(w.path);
    // The linear, diameter and radius dimensions and the leader; the angular one is not counted.
    EXPECT_EQ(r.report.associated, 4) << r.report.summary();
    const auto back = group(*r.doc).order;
    ASSERT_EQ(back.size(), 9u);
    const auto& blin = static_cast<const Dimension&>(*back[4]);
    // Compared with the id of the line as read, not with that of the line originally built, since
    // a binding refers to entities of its own document.
    EXPECT_EQ(blin.assoc.find("p1")->id, back[0]->id);
    EXPECT_EQ(blin.assoc.find("p2")->id, back[0]->id);
    EXPECT_EQ(static_cast<const Dimension&>(*back[5]).assoc.find("circle")->id, back[1]->id);
    const Binding* arc = static_cast<const Dimension&>(*back[6]).assoc.find("circle");
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->id, back[2]->id);
    EXPECT_EQ(arc->ref, "a0");
    // The angular dimension measures the same sector and stays unbound (no
    // binding is guessed for its legs); after moving the geometry the bound
    // dimensions follow.
    const auto& bang = static_cast<const Dimension&>(*back[7]);
    EXPECT_NEAR(bang.measurement(), 270.0, 1e-9);
    EXPECT_TRUE(bang.assoc.empty());
    const auto& bldr = static_cast<const Dimension&>(*back[8]);
    EXPECT_EQ(bldr.assoc.find("p1")->id, back[3]->id);
    // Moves the line alone. After notify() the bound dimension has followed it to y = 5, while the
    // angular vertex, which lay on the same end point, stays at the origin.
    r.doc->entities.get(back[0]->id)->translate(0, 5);
    r.doc->notify();
    EXPECT_EQ(blin.p1, (Pt{0, 5}));
    EXPECT_EQ(bang.p3, (Pt{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Versions, DxfRoundTrip, ::testing::ValuesIn(ALL_VERSIONS),
                         [](const auto& info) { return info.param; });

TEST(DxfRoundTripLaserText, WrittenWithoutFontServicesNothingComesBack) {
    auto doc = std::make_unique<Document>();
    auto lt = make<LaserText>();
    lt->text = "AB";
    doc->add(lt);
    doc->add(make<Line>(Pt{0, 0}, Pt{1, 0}));
    // Declared outside the block so that the result outlives the object that switches the fonts
    // off.
    Written w;
    {
        // Lasts for the writing alone: the import below has its fonts again, so the missing laser
        // text is due to the file and not to the reader.
        const NoFontServices off;
        w = write(*doc, "R2010", "roundtrip_ltext_nofonts");
    }
    EXPECT_EQ(w.warnings.size(), 1u);
    const auto r = dxf_reader::import_dxf(w.path);
    // The summary names a single line, so the laser text left neither an object nor loose contours
    // behind.
    EXPECT_EQ(r.report.summary(), "Wczytano 1 obiektów (Linia×1)");
}

TEST(DxfRoundTripContours, ContoursOnlyFilesHoldNoUnderlays) {
    const auto doc = drawing();
    // The last argument asks for contours only. The full drawing is used, so texts, hatches,
    // dimensions and points are all there to be left out or turned into plain geometry.
    const Written w = write(*doc, "R2018", "roundtrip_contours", true);
    const auto r = dxf_reader::import_dxf(w.path);
    EXPECT_TRUE(r.doc->underlays.empty());
    for (const EntityPtr& e : r.doc->entities)
        EXPECT_TRUE(e->kind() == Kind::Line || e->kind() == Kind::Circle || e->kind() == Kind::Arc ||
                    e->kind() == Kind::Polyline || e->kind() == Kind::Ellipse || e->kind() == Kind::LaserText)
            << e->class_name();
}

}  // namespace
