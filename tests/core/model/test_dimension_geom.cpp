// The drawing of dimensions: worked examples checked coordinate by
// coordinate (default style, k = 1 unless a case says otherwise, so A = 3,
// gap = 1, h = 3.5 and a label is estimated at 2.625 per character).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "core/model/dimension.h"
#include "support/fake_fonts.h"

using namespace vm;
using vm::dimstyle::DimStyle;

namespace {

constexpr double kTol = 1e-9;

// A font whose every byte is `per_char` cap heights wide.
std::shared_ptr<test::FakeFonts> widths(double per_char) {
    auto f = std::make_shared<test::FakeFonts>();
    f->width = [per_char](std::string_view line) -> std::optional<double> {
        return per_char * static_cast<double>(line.size());
    };
    return f;
}

struct TextWant {
    std::string text;
    Pt pos;
    double height = 3.5;
    double rotation = 0.0;
    int halign = 1;  // the stored numbers (core/model/entities.h)
    int valign = 1;
};

void expect_path(const Path& got, const Path& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, kTol) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, kTol) << what << " point " << i;
    }
}

void expect_paths(const Paths& got, const Paths& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) expect_path(got[i], want[i], what + " " + std::to_string(i));
}

void expect_texts(const DimPrimitives& pr, const std::vector<TextWant>& want) {
    ASSERT_EQ(pr.texts.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Text& t = *pr.texts[i];
        SCOPED_TRACE("text " + std::to_string(i));
        EXPECT_EQ(t.text, want[i].text);
        EXPECT_NEAR(t.pos.x, want[i].pos.x, kTol);
        EXPECT_NEAR(t.pos.y, want[i].pos.y, kTol);
        EXPECT_NEAR(t.height, want[i].height, kTol);
        EXPECT_NEAR(t.rotation, want[i].rotation, kTol);
        EXPECT_EQ(to_key(t.halign), want[i].halign);
        EXPECT_EQ(to_key(t.valign), want[i].valign);
    }
}

std::shared_ptr<Dimension> dim(DimKind kind, Pt p1, Pt p2, Pt loc) {
    auto d = make<Dimension>(kind);
    d->p1 = p1;
    d->p2 = p2;
    d->loc = loc;
    return d;
}

std::shared_ptr<Dimension> radial_dim(DimKind kind, double r, Pt loc) {
    auto d = dim(kind, {0, 0}, {0, 0}, loc);
    d->radius = r;
    return d;
}

std::shared_ptr<Dimension> angular_dim(Pt p1, Pt p2, Pt loc) {
    auto d = dim(DimKind::Angular, p1, p2, loc);
    d->p3 = {0, 0};
    return d;
}

std::shared_ptr<Dimension> leader_dim(Pt tip, Pt knee, const char* text) {
    auto d = dim(DimKind::Leader, tip, {0, 0}, knee);
    d->text = text;
    return d;
}

// A style with one change, attached at scale k.
template <class F>
void restyle(Dimension& d, F change, double k = 1.0) {
    auto st = std::make_shared<DimStyle>();
    change(*st);
    d.attach(st, k);
}

Pt polar(double r, double deg) {
    const double a = deg * std::numbers::pi / 180.0;
    return {r * std::cos(a), r * std::sin(a)};
}

// The closed arrowhead at (0, 20) and (100, 20) of the 100 mm example.
const Paths kArrows100 = {{{0, 20}, {3, 19.5}, {3, 20.5}}, {{100, 20}, {97, 20.5}, {97, 19.5}}};

}  // namespace

// --- linear and aligned -----------------------------------------------------------

TEST(DimGeomLinear, TextBetweenTheExtensionLines) {
    auto d = dim(DimKind::Linear, {0, 0}, {100, 0}, {50, 20});
    d->layer = "WYMIARY";
    d->color = 3;
    const DimPrimitives& pr = d->primitives();
    expect_paths(pr.lines, {{{0, 1}, {0, 22}}, {{100, 1}, {100, 22}}, {{0, 20}, {100, 20}}}, "lines");
    EXPECT_EQ(pr.ext_lines, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(pr.is_ext_line(1));
    EXPECT_FALSE(pr.is_ext_line(2));
    expect_paths(pr.shapes, kArrows100, "arrows");
    expect_texts(pr, {{"100", {50, 21}}});
    EXPECT_EQ(pr.texts[0]->layer, "WYMIARY");
    EXPECT_EQ(pr.texts[0]->color, colors::Color(3));
    EXPECT_TRUE(pr.frames.empty());
    EXPECT_EQ(&d->ext_line_indexes(), &pr.ext_lines);
}

TEST(DimGeomLinear, LabelThatDoesNotFitGoesPastTheFarEnd) {
    auto d = dim(DimKind::Linear, {0, 0}, {10, 0}, {50, 20});
    const DimPrimitives& pr = d->primitives();
    expect_paths(pr.lines, {{{0, 1}, {0, 22}}, {{10, 1}, {10, 22}}, {{0, 20}, {10, 20}}, {{10, 20}, {16.25, 20}}},
                 "lines");
    expect_paths(pr.shapes, {{{0, 20}, {3, 19.5}, {3, 20.5}}, {{10, 20}, {7, 20.5}, {7, 19.5}}}, "arrows");
    expect_texts(pr, {{"10", {13.625, 21}}});

    // tside < 0: past the other foot instead.
    d->tside = -1;
    d->invalidate();
    expect_paths(d->primitives().lines,
                 {{{0, 1}, {0, 22}}, {{10, 1}, {10, 22}}, {{0, 20}, {10, 20}}, {{0, 20}, {-6.25, 20}}}, "tside");
    expect_texts(d->primitives(), {{"10", {-3.625, 21}}});

    // Measured right to left the text still reads left to right, and the
    // far end in reading direction is now the first foot.
    auto r = dim(DimKind::Linear, {0, 0}, {-10, 0}, {-50, 20});
    expect_paths(r->primitives().lines,
                 {{{0, 1}, {0, 22}}, {{-10, 1}, {-10, 22}}, {{0, 20}, {-10, 20}}, {{0, 20}, {6.25, 20}}}, "reversed");
    expect_texts(r->primitives(), {{"10", {3.625, 21}}});
}

TEST(DimGeomLinear, ShortDimensionGetsOutsideMarks) {
    auto d = dim(DimKind::Linear, {0, 0}, {5, 0}, {50, 20});
    const DimPrimitives& pr = d->primitives();
    expect_paths(pr.lines, {{{0, 1}, {0, 22}}, {{5, 1}, {5, 22}}, {{-6, 20}, {11, 20}}}, "lines");
    expect_paths(pr.shapes, {{{0, 20}, {-3, 20.5}, {-3, 19.5}}, {{5, 20}, {8, 19.5}, {8, 20.5}}}, "arrows");
    expect_texts(pr, {{"5", {2.5, 21}}});

    // Neither the marks nor the label fit: the label stands 2A + gap past the end.
    auto t = dim(DimKind::Linear, {0, 0}, {2, 0}, {50, 20});
    expect_paths(t->primitives().lines, {{{0, 1}, {0, 22}}, {{2, 1}, {2, 22}}, {{-6, 20}, {8, 20}}, {{2, 20}, {11.625, 20}}},
                 "tiny");
    expect_texts(t->primitives(), {{"2", {10.3125, 21}}});
}

TEST(DimGeomLinear, TextPositions) {
    auto d = dim(DimKind::Linear, {0, 0}, {100, 0}, {50, 20});
    restyle(*d, [](DimStyle& s) { s.text_pos = TextPos::Center; });
    expect_paths(d->primitives().lines,
                 {{{0, 1}, {0, 22}}, {{100, 1}, {100, 22}}, {{0, 20}, {45.0625, 20}}, {{54.9375, 20}, {100, 20}}},
                 "broken line");
    expect_texts(d->primitives(), {{"100", {50, 20}, 3.5, 0, 1, 2}});

    restyle(*d, [](DimStyle& s) { s.text_pos = TextPos::Below; });
    expect_paths(d->primitives().lines, {{{0, 1}, {0, 22}}, {{100, 1}, {100, 22}}, {{0, 20}, {100, 20}}}, "below");
    expect_texts(d->primitives(), {{"100", {50, 19}, 3.5, 0, 1, 3}});

    // On the line and outside: the line reaches up to the gap before the text.
    auto s = dim(DimKind::Linear, {0, 0}, {5, 0}, {50, 20});
    restyle(*s, [](DimStyle& st) { st.text_pos = TextPos::Center; });
    s->text = "<> mm";
    expect_paths(s->primitives().lines,
                 {{{0, 1}, {0, 22}}, {{5, 1}, {5, 22}}, {{-6, 20}, {11, 20}}, {{5, 20}, {11, 20}}}, "outside centre");
    expect_texts(s->primitives(), {{"5 mm", {5 + 7 + 5.25, 20}, 3.5, 0, 1, 2}});
}

TEST(DimGeomLinear, VerticalRotatedAndAligned) {
    auto v = dim(DimKind::Linear, {0, 0}, {0, 50}, {20, 25});
    v->angle = 90;
    expect_paths(v->primitives().lines, {{{1, 0}, {22, 0}}, {{1, 50}, {22, 50}}, {{20, 0}, {20, 50}}}, "vertical");
    expect_paths(v->primitives().shapes, {{{20, 0}, {20.5, 3}, {19.5, 3}}, {{20, 50}, {19.5, 47}, {20.5, 47}}},
                 "vertical arrows");
    expect_texts(v->primitives(), {{"50", {19, 25}, 3.5, 90}});

    auto a = dim(DimKind::Aligned, {0, 0}, {30, 40}, {7, 26});
    const DimPrimitives& pr = a->primitives();
    expect_paths(pr.lines,
                 {{{-0.8, 0.6}, {-9.6, 7.2}}, {{29.2, 40.6}, {20.4, 47.2}}, {{-8, 6}, {22, 46}}}, "aligned");
    expect_texts(pr, {{"50", {6.2, 26.6}, 3.5, std::atan2(0.8, 0.6) * 180.0 / std::numbers::pi}});

    // Dimension line on the other side of the points.
    auto below = dim(DimKind::Linear, {0, 0}, {100, 0}, {50, -20});
    expect_paths(below->primitives().lines, {{{0, -1}, {0, -22}}, {{100, -1}, {100, -22}}, {{0, -20}, {100, -20}}},
                 "below points");
    expect_texts(below->primitives(), {{"100", {50, -19}}});
}

TEST(DimGeomLinear, ExtensionLineOmittedNearItsPoint) {
    auto d = dim(DimKind::Linear, {0, 0}, {100, 0}, {50, 1});
    const DimPrimitives& pr = d->primitives();
    expect_paths(pr.lines, {{{0, 1}, {100, 1}}}, "lines");
    EXPECT_TRUE(pr.ext_lines.empty());
    d->p2 = {100, -5};  // only the second point is far enough away
    d->invalidate();
    expect_paths(d->primitives().lines, {{{100, -4}, {100, 3}}, {{0, 1}, {100, 1}}}, "one extension");
    EXPECT_EQ(d->primitives().ext_lines, (std::vector<std::size_t>{0}));
}

TEST(DimGeomLinear, SizesScaleWithK) {
    auto d = dim(DimKind::Linear, {0, 0}, {100, 0}, {50, 200});
    d->attach(std::make_shared<DimStyle>(), 10.0);
    const DimPrimitives& pr = d->primitives();
    expect_paths(pr.lines,
                 {{{0, 10}, {0, 220}}, {{100, 10}, {100, 220}}, {{0, 200}, {100, 200}}, {{100, 200}, {188.75, 200}}},
                 "k 10");
    expect_path(pr.shapes[0], {{0, 200}, {30, 195}, {30, 205}}, "arrow");
    expect_texts(pr, {{"100", {149.375, 210}, 35}});

    // Its own fixed scale wins over the drawing's.
    auto f = dim(DimKind::Linear, {0, 0}, {100, 0}, {50, 200});
    f->kfix = 10.0;
    f->attach(std::make_shared<DimStyle>(), 1.0);
    expect_texts(f->primitives(), {{"100", {149.375, 210}, 35}});
}

TEST(DimGeomLinear, EndMarkKinds) {
    const double s = 1.5 / std::sqrt(2.0);
    struct Case {
        const char* kind;
        Paths extra_lines;  // after the three lines of the example
        Paths shapes;
    };
    Path dot_a, dot_b;
    for (int i = 0; i < 16; ++i) {
        dot_a.push_back(Pt{0, 20} + polar(0.75, 22.5 * i));
        dot_b.push_back(Pt{100, 20} + polar(0.375, 22.5 * i));
    }
    const Case cases[] = {
        {"closed", {}, kArrows100},
        {"none", {}, {}},
        {"bogus", {}, kArrows100},
        {"oblique", {{{s, 20 + s}, {-s, 20 - s}}, {{100 - s, 20 - s}, {100 + s, 20 + s}}}, {}},
        {"closed_blank", {{{0, 20}, {3, 19.5}, {3, 20.5}, {0, 20}}, {{100, 20}, {97, 20.5}, {97, 19.5}, {100, 20}}}, {}},
        {"open", {{{3, 19.5}, {0, 20}, {3, 20.5}}, {{97, 20.5}, {100, 20}, {97, 19.5}}}, {}},
        {"dot", {}, {dot_a, {}}},
        {"dot_small", {}, {{}, dot_b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto d = dim(DimKind::Linear, {0, 0}, {100, 0}, {50, 20});
        d->attach(std::make_shared<DimStyle>(), 1.0);
        // Through the stored form, where a foreign value would arrive.
        ASSERT_TRUE(d->style->update(nlohmann::ordered_json{{"arrow_kind", c.kind}}));
        d->invalidate();
        const DimPrimitives& pr = d->primitives();
        ASSERT_EQ(pr.lines.size(), 3 + c.extra_lines.size());
        expect_paths(Paths(pr.lines.begin() + 3, pr.lines.end()), c.extra_lines, "marks as lines");
        if (std::string(c.kind) == "dot") {
            ASSERT_EQ(pr.shapes.size(), 2u);
            expect_path(pr.shapes[0], dot_a, "dot");
        } else if (std::string(c.kind) == "dot_small") {
            ASSERT_EQ(pr.shapes.size(), 2u);
            expect_path(pr.shapes[1], dot_b, "small dot");
        } else {
            expect_paths(pr.shapes, c.shapes, "shapes");
        }
    }
}

// --- tolerance labels -----------------------------------------------------------------

TEST(DimGeomTolerance, DeviationStackBesideTheValue) {
    auto d = dim(DimKind::Linear, {0, 0}, {100, 0}, {50, 20});
    d->tol = TolKind::Dev;
    d->tol_up = 0.2;
    d->tol_low = -0.1;
    // "100" is 7.875 wide; the stack (2.45 high, 7.35 wide) starts 1.05
    // further; the whole label (16.275 x 5.39) sits with its bottom on y 21.
    expect_texts(d->primitives(), {{"100", {41.8625, 21.945}, 3.5, 0, 0, 1},
                                   {"+0,2", {50.7875, 23.94}, 2.45, 0, 0, 1},
                                   {"-0,1", {50.7875, 21.0}, 2.45, 0, 0, 1}});

    // Turned with a vertical dimension: the layout turns with it.
    auto v = dim(DimKind::Linear, {0, 0}, {0, 100}, {20, 50});
    v->angle = 90;
    v->tol = TolKind::Dev;
    v->tol_up = 0.2;
    v->tol_low = -0.1;
    expect_texts(v->primitives(), {{"100", {18.055, 41.8625}, 3.5, 90, 0, 1},
                                   {"+0,2", {16.06, 50.7875}, 2.45, 90, 0, 1},
                                   {"-0,1", {19.0, 50.7875}, 2.45, 90, 0, 1}});
}

TEST(DimGeomTolerance, LimitsWithoutMainTextAndBasicFrame) {
    auto d = dim(DimKind::Linear, {0, 0}, {100, 0}, {50, 20});
    d->tol = TolKind::Limits;
    d->tol_up = 0.2;
    d->tol_low = -0.1;
    expect_texts(d->primitives(), {{"100,2", {45.40625, 23.94}, 2.45, 0, 0, 1},
                                   {"99,9", {45.40625, 21.0}, 2.45, 0, 0, 1}});

    d->tol = TolKind::Basic;
    d->invalidate();
    const DimPrimitives& pr = d->primitives();
    expect_texts(pr, {{"100", {46.0625, 22.05}, 3.5, 0, 0, 1}});
    const Path frame = {{45.0125, 21}, {54.9875, 21}, {54.9875, 26.6}, {45.0125, 26.6}, {45.0125, 21}};
    ASSERT_EQ(pr.frames.size(), 1u);
    expect_path(pr.frames[0], frame, "frame");
    ASSERT_EQ(pr.lines.size(), 4u);
    expect_path(pr.lines.back(), frame, "frame as the last line");
}

TEST(DimGeomTolerance, MeasuredLabelsUseTheFontServices) {
    auto d = dim(DimKind::Linear, {0, 0}, {100, 0}, {50, 20});
    d->tol = TolKind::Ref;
    {
        // A font half as wide as the estimate.
        const ScopedFontServices font(widths(0.5));
        expect_texts(d->primitives(), {{"(100)", {45.625, 21}, 3.5, 0, 0, 1}});
        // Without a tolerance the label is always the estimate, font or not:
        // "10" (5.25 + 2 gaps) does not fit into the 4 mm between the marks.
        auto s = dim(DimKind::Linear, {0, 0}, {10, 0}, {50, 20});
        expect_texts(s->primitives(), {{"10", {13.625, 21}}});
    }
    d->invalidate();
    expect_texts(d->primitives(), {{"(100)", {43.4375, 21}, 3.5, 0, 0, 1}});
}

// --- radial ---------------------------------------------------------------------------

TEST(DimGeomRadial, WorkedExamples) {
    auto d = radial_dim(DimKind::Diameter, 10, {20, 0});
    expect_paths(d->primitives().lines, {{{-10, 0}, {20, 0}}, {{20, 0}, {29.875, 0}}}, "diameter");
    expect_paths(d->primitives().shapes, {{{10, 0}, {7, 0.5}, {7, -0.5}}, {{-10, 0}, {-7, -0.5}, {-7, 0.5}}}, "marks");
    expect_texts(d->primitives(), {{"Ø20", {24.9375, 1}}});

    auto r = radial_dim(DimKind::Radius, 10, {5, 0});
    expect_paths(r->primitives().lines, {{{0, 0}, {10, 0}}}, "radius");
    expect_paths(r->primitives().shapes, {{{10, 0}, {7, 0.5}, {7, -0.5}}}, "mark");
    expect_texts(r->primitives(), {{"R10", {5, 1}}});
}

TEST(DimGeomRadial, OutsideTheCircle) {
    // A radius outside: one mark on the circle pointing at the centre.
    auto r = radial_dim(DimKind::Radius, 10, {20, 0});
    expect_paths(r->primitives().lines, {{{10, 0}, {20, 0}}, {{20, 0}, {29.875, 0}}}, "radius");
    expect_paths(r->primitives().shapes, {{{10, 0}, {13, -0.5}, {13, 0.5}}}, "mark");
    expect_texts(r->primitives(), {{"R10", {24.9375, 1}}});

    // A small diameter is drawn like a radius from outside.
    auto s = radial_dim(DimKind::Diameter, 3, {10, 0});
    expect_paths(s->primitives().lines, {{{3, 0}, {10, 0}}, {{10, 0}, {17.25, 0}}}, "small");
    expect_paths(s->primitives().shapes, {{{3, 0}, {6, -0.5}, {6, 0.5}}}, "small mark");
    expect_texts(s->primitives(), {{"Ø6", {13.625, 1}}});

    // To the left the shelf runs left.
    auto l = radial_dim(DimKind::Diameter, 10, {-20, 0});
    expect_paths(l->primitives().lines, {{{10, 0}, {-20, 0}}, {{-20, 0}, {-29.875, 0}}}, "left");
    expect_paths(l->primitives().shapes, {{{-10, 0}, {-7, -0.5}, {-7, 0.5}}, {{10, 0}, {7, 0.5}, {7, -0.5}}}, "left");
    expect_texts(l->primitives(), {{"Ø20", {-24.9375, 1}}});

    // Centred text: a short line, the label beyond it on the line's height.
    auto c = radial_dim(DimKind::Diameter, 10, {20, 0});
    restyle(*c, [](DimStyle& st) { st.text_pos = TextPos::Center; });
    expect_paths(c->primitives().lines, {{{-10, 0}, {20, 0}}, {{20, 0}, {21, 0}}}, "centre");
    expect_texts(c->primitives(), {{"Ø20", {25.9375, 0}, 3.5, 0, 1, 2}});
}

TEST(DimGeomRadial, InsideWithBrokenLineAndBelow) {
    auto d = radial_dim(DimKind::Diameter, 10, {0, 0});
    restyle(*d, [](DimStyle& st) { st.text_pos = TextPos::Center; });
    expect_paths(d->primitives().lines, {{{-10, 0}, {-4.9375, 0}}, {{4.9375, 0}, {10, 0}}}, "broken");
    expect_texts(d->primitives(), {{"Ø20", {0, 0}, 3.5, 0, 1, 2}});

    // A slanted line leaves the label box through its top and bottom.
    auto r = radial_dim(DimKind::Radius, 10, {3, 4});
    restyle(*r, [](DimStyle& st) { st.text_pos = TextPos::Center; });
    expect_paths(r->primitives().lines, {{{0, 0}, {0.9375, 1.25}}, {{5.0625, 6.75}, {6, 8}}}, "slanted");
    expect_path(r->primitives().shapes[0], {{6, 8}, {3.8, 5.9}, {4.6, 5.3}}, "mark");

    auto b = radial_dim(DimKind::Radius, 10, {5, 0});
    restyle(*b, [](DimStyle& st) { st.text_pos = TextPos::Below; });
    expect_texts(b->primitives(), {{"R10", {5, -1}, 3.5, 0, 1, 3}});
}

// --- angular -------------------------------------------------------------------------

TEST(DimGeomAngular, WorkedExample) {
    auto d = angular_dim({10, 0}, {0, 10}, polar(20, 45));
    const DimPrimitives& pr = d->primitives();
    ASSERT_EQ(pr.lines.size(), 3u);
    ASSERT_EQ(pr.lines[0].size(), 31u);  // 90 degrees in 3-degree steps
    for (std::size_t i = 0; i < 31; ++i) expect_path({pr.lines[0][i]}, {polar(20, 3.0 * i)}, "arc");
    expect_paths({pr.lines[1], pr.lines[2]}, {{{11, 0}, {22, 0}}, {{0, 11}, {0, 22}}}, "extension lines");
    EXPECT_EQ(pr.ext_lines, (std::vector<std::size_t>{1, 2}));
    expect_paths(pr.shapes, {{{20, 0}, {20.5, 3}, {19.5, 3}}, {polar(20, 90), {3, 19.5}, {3, 20.5}}}, "marks");
    expect_texts(pr, {{"90°", polar(21, 45), 3.5, -45}});
}

TEST(DimGeomAngular, ShortArcPutsMarksAndLabelOutside) {
    auto d = angular_dim({10, 0}, {0, 10}, polar(4, 45));
    const DimPrimitives& pr = d->primitives();
    const double ext = 85.94366926962348;  // 2A of arc at radius 4, in degrees
    ASSERT_EQ(pr.lines.size(), 1u);         // the arc stays inside the legs: no extension lines
    EXPECT_TRUE(pr.ext_lines.empty());
    ASSERT_EQ(pr.lines[0].size(), 89u);  // 261.9 degrees
    expect_path({pr.lines[0].front(), pr.lines[0].back()}, {polar(4, -ext), polar(4, 90 + ext)}, "arc ends");
    expect_paths(pr.shapes, {{{4, 0}, {3.5, -3}, {4.5, -3}}, {polar(4, 90), {-3, 4.5}, {-3, 3.5}}}, "inward marks");
    expect_texts(pr, {{"90°", {-1.980280202706501, -4.591131703487573}, 3.5, -23.33185289391554, 1, 3}});
}

TEST(DimGeomAngular, TextPositionsAndReadableLabels) {
    auto c = angular_dim({10, 0}, {0, 10}, polar(20, 45));
    restyle(*c, [](DimStyle& st) { st.text_pos = TextPos::Center; });
    const DimPrimitives& pr = c->primitives();
    const double half = 14.144895567292199;
    ASSERT_EQ(pr.lines.size(), 4u);
    expect_path({pr.lines[0].front(), pr.lines[0].back()}, {{20, 0}, polar(20, 45 - half)}, "first piece");
    EXPECT_EQ(pr.lines[0].size(), 12u);
    expect_path({pr.lines[1].front(), pr.lines[1].back()}, {polar(20, 45 + half), polar(20, 90)}, "second piece");
    EXPECT_EQ(pr.ext_lines, (std::vector<std::size_t>{2, 3}));
    expect_texts(pr, {{"90°", polar(20, 45), 3.5, -45, 1, 2}});

    auto b = angular_dim({10, 0}, {0, 10}, polar(20, 45));
    restyle(*b, [](DimStyle& st) { st.text_pos = TextPos::Below; });
    expect_texts(b->primitives(), {{"90°", polar(19, 45), 3.5, -45, 1, 3}});

    // Below the x axis the label is turned to stay readable; above the arc
    // now means hanging from the arc's outside.
    auto t = angular_dim({10, 0}, {0, -10}, polar(20, -45));
    EXPECT_DOUBLE_EQ(t->measurement(), 90.0);
    expect_texts(t->primitives(), {{"90°", polar(21, -45), 3.5, 45, 1, 3}});
    restyle(*t, [](DimStyle& st) { st.text_pos = TextPos::Below; });
    expect_texts(t->primitives(), {{"90°", polar(19, -45), 3.5, 45, 1, 1}});
}

TEST(DimGeomAngular, DegenerateAndCrossedLegs) {
    EXPECT_TRUE(angular_dim({10, 0}, {0, 10}, {0, 0})->primitives().lines.empty());
    EXPECT_TRUE(angular_dim({10, 0}, {20, 0}, {5, 0})->primitives().shapes.empty());

    // At a tiny radius the arc with its outside runs would pass a full
    // turn: it is drawn as one full circle, never wrapped round to a stub.
    auto tiny = angular_dim({10, 0}, {0, 10}, polar(1, 45));
    const Path& ring = tiny->primitives().lines[0];
    ASSERT_EQ(ring.size(), 121u);
    expect_path({ring.back()}, {ring.front()}, "closed ring");

    // The arc crosses the first leg itself: no extension line there.
    auto d = angular_dim({30, 0}, {0, 10}, polar(20, 45));
    const DimPrimitives& pr = d->primitives();
    ASSERT_EQ(pr.lines.size(), 2u);
    expect_path(pr.lines[1], {{0, 11}, {0, 22}}, "second leg");
    EXPECT_EQ(pr.ext_lines, (std::vector<std::size_t>{1}));

    // The reflex angle: from the second leg round to the first.
    auto r = angular_dim({10, 0}, {0, 10}, polar(20, 225));
    ASSERT_EQ(r->primitives().lines[0].size(), 91u);
    expect_path({r->primitives().lines[0].front(), r->primitives().lines[0].back()}, {polar(20, 90), polar(20, 360)},
                "reflex");
    expect_texts(r->primitives(), {{"270°", polar(21, 225), 3.5, -45, 1, 3}});
}

// --- leaders ---------------------------------------------------------------------------

TEST(DimGeomLeader, ArrowShelfAndText) {
    auto d = leader_dim({0, 0}, {10, 10}, "AB\nC");
    const DimPrimitives& pr = d->primitives();
    const double q = 1.5 / std::sqrt(2.0);
    const double c = 3 / std::sqrt(2.0);
    expect_paths(pr.lines, {{{10, 10}, {17.25, 10}}, {{10, 10}, {q, q}}}, "lines");
    expect_paths(pr.shapes, {{{0, 0}, {c + 0.5 / std::sqrt(2.0), c - 0.5 / std::sqrt(2.0)},
                              {c - 0.5 / std::sqrt(2.0), c + 0.5 / std::sqrt(2.0)}}},
                 "arrow");
    expect_texts(pr, {{"AB\nC", {11, 11}, 3.5, 0, 0, 1}});
    EXPECT_TRUE(pr.ext_lines.empty());

    // Knee left of the tip: the shelf and the text run left.
    auto l = leader_dim({20, 0}, {10, 10}, "X");
    expect_path(l->primitives().lines[0], {{10, 10}, {4, 10}}, "shelf of 2A");
    expect_texts(l->primitives(), {{"X", {9, 11}, 3.5, 0, 2, 1}});
}

TEST(DimGeomLeader, MarksAndEmptyTexts) {
    auto e = leader_dim({0, 0}, {10, 10}, "<>");
    EXPECT_TRUE(e->primitives().texts.empty());
    expect_path(e->primitives().lines[0], {{10, 10}, {16, 10}}, "shelf");

    auto dot = leader_dim({0, 0}, {10, 10}, "");
    dot->mark = LeaderMark::Dot;
    expect_path(dot->primitives().lines[1], {{10, 10}, {0, 0}}, "to the tip");
    ASSERT_EQ(dot->primitives().shapes.size(), 1u);
    EXPECT_EQ(dot->primitives().shapes[0].size(), 16u);
    expect_path({dot->primitives().shapes[0][0]}, {{0.75, 0}}, "dot");

    auto n = leader_dim({0, 0}, {10, 10}, "");
    n->mark = LeaderMark::None;
    expect_paths(n->primitives().lines, {{{10, 10}, {16, 10}}, {{10, 10}, {0, 0}}}, "none");
    EXPECT_TRUE(n->primitives().shapes.empty());

    // Too short for an arrow: the line alone.
    auto s = leader_dim({0, 0}, {3.1, 0}, "");
    expect_paths(s->primitives().lines, {{{3.1, 0}, {9.1, 0}}, {{3.1, 0}, {0, 0}}}, "short");
    EXPECT_TRUE(s->primitives().shapes.empty());
    auto z = leader_dim({0, 0}, {0, 0}, "");
    EXPECT_EQ(z->primitives().lines.size(), 1u);

    // The style's arrowhead and text position do not touch leaders.
    auto st = leader_dim({0, 0}, {10, 10}, "A");
    restyle(*st, [](DimStyle& x) {
        x.arrow_kind = ArrowKind::None;
        x.text_pos = TextPos::Center;
    });
    EXPECT_EQ(st->primitives().shapes.size(), 1u);
    expect_texts(st->primitives(), {{"A", {11, 11}, 3.5, 0, 0, 1}});
}

TEST(DimGeomLeader, ShelfFollowsTheMeasuredText) {
    const ScopedFontServices font(widths(2.0));
    auto d = leader_dim({0, 0}, {10, 10}, "A\nBCD");
    expect_path(d->primitives().lines[0], {{10, 10}, {10 + 21 + 2, 10}}, "shelf");
}
