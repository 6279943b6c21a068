// The DXF reader's dimensions (editable dimensions with tolerance, moved
// text and own scale, binding to geometry), and the laser texts and leaders
// rebuilt from the parameters their parts carry.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/geosx.h"
#include "core/model/font_services.h"
#include "core/model/lasertext.h"
#include "fileio/dxf_import_support.h"
#include "fileio/dxf_writer.h"
#include "support/fake_fonts.h"

namespace {

using namespace vm;
using namespace vm::test::dxfin;

// A DIMENSION with its kind, points by group code and extra tags.
std::string dimension(int type, Pairs points, Pairs extra = {}, const std::string& layer_name = "0") {
    // The type goes out unchanged as group 70, so flag bits are simply added to the kind, as in 32
    // + 4. The block name is fixed at *D1, so a test that expects a dimension to fall back to its
    // drawn lines has to supply a block of that name.
    return tags({{0, "DIMENSION"}, {8, layer_name}, {2, "*D1"}, {70, std::to_string(type)}}) + tags(points) +
           tags(extra);
}

// The ACAD "DSTYLE" override: variable group codes with their XDATA values.
std::string dstyle(Pairs vars) {
    // XDATA belongs to the entity whose tags come just before it, so this string has to be
    // appended directly after a dimension. With no variables it still writes the braces, giving an
    // override that is present but empty.
    std::string s = tags({{1001, "ACAD"}, {1000, "DSTYLE"}, {1002, "{"}});
    for (const auto& [code, value] : vars) {
        s += tags({{1070, std::to_string(code)}});
        // The spelling of the value picks the XDATA type: "0.1" has a point and becomes a real
        // under 1040, while "1" becomes an integer under 1070. Write a scale of ten as "10.0", or
        // it goes out as an integer.
        const bool real = value.find('.') != std::string::npos;
        s += tags({{real ? 1040 : 1070, value}});
    }
    return s + tags({{1002, "}"}});
}

// Measures from (0, 0) to (50, 0), with the dimension line passing through (0, 10). Several tests
// below rely on these numbers, so changing them moves the expected sides, bindings and locations.
const Pairs LINEAR{{10, "0"}, {20, "10"}, {30, "0"}, {13, "0"}, {23, "0"}, {33, "0"}, {14, "50"}, {24, "0"}, {34, "0"}};

std::shared_ptr<Dimension> one_dim(const dxf_reader::Imported& r) {
    for (const EntityPtr& e : r.doc->entities)
        if (e->kind() == Kind::Dimension) return std::static_pointer_cast<Dimension>(e);
    // The helper returns a value, so a fatal assertion cannot be used here. The failure is
    // recorded and a default dimension is returned, which lets the caller dereference the result
    // without crashing the test run.
    ADD_FAILURE() << "no dimension";
    return std::make_shared<Dimension>();
}

TEST(DxfImportDims, KindsAndPoints) {
    // The points are chosen for easy results: the aligned one spans 30 by 40 and measures 50, the
    // diameter runs from (10, 0) to (-10, 0) so its centre is (0, 0), the radius goes from (1, 1)
    // to (4, 5) and is 5, and the angular one has its vertex at (0, 0) with perpendicular arms.
    // The last type is 36, whose low four bits give 4.
    const auto r = import_entities(
        dimension(0, LINEAR, {{50, "90"}, {1, "<> mm"}}) +
        dimension(1, {{10, "0"}, {20, "5"}, {13, "0"}, {23, "0"}, {14, "30"}, {24, "40"}}, {{1, "  "}}) +
        dimension(3, {{10, "10"}, {20, "0"}, {15, "-10"}, {25, "0"}, {11, "20"}, {21, "5"}}) +
        dimension(4, {{10, "1"}, {20, "1"}, {15, "4"}, {25, "5"}}) +
        dimension(5, {{10, "5"}, {20, "5"}, {13, "10"}, {23, "0"}, {14, "0"}, {24, "10"}, {15, "0"}, {25, "0"}}) +
        dimension(32 + 4, {{10, "1"}, {20, "1"}, {15, "4"}, {25, "5"}}));
    std::vector<std::shared_ptr<Dimension>> d;
    for (const EntityPtr& e : r.doc->entities) d.push_back(std::static_pointer_cast<Dimension>(e));
    // Fatal on purpose: the lines below index d[0] to d[5], which would read past the end if a
    // dimension were lost.
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(d[0]->kind, DimKind::Linear);
    EXPECT_EQ(d[0]->p2, (Pt{50, 0}));
    EXPECT_EQ(d[0]->loc, (Pt{0, 10}));
    EXPECT_EQ(d[0]->angle, 90.0);
    EXPECT_EQ(d[0]->text, "<> mm");
    EXPECT_EQ(d[1]->kind, DimKind::Aligned);
    EXPECT_EQ(d[1]->text, "<>");  // a blank text is the measured value
    EXPECT_DOUBLE_EQ(d[1]->measurement(), 50.0);
    EXPECT_EQ(d[2]->kind, DimKind::Diameter);
    EXPECT_EQ(d[2]->p1, (Pt{0, 0}));
    EXPECT_EQ(d[2]->radius, 10.0);
    EXPECT_EQ(d[2]->loc, (Pt{20, 5}));
    EXPECT_EQ(d[3]->kind, DimKind::Radius);
    EXPECT_EQ(d[3]->radius, 5.0);
    EXPECT_EQ(d[3]->loc, (Pt{4, 5}));  // no text point: the point on the circle
    EXPECT_EQ(d[4]->kind, DimKind::Angular);
    EXPECT_EQ(d[4]->p3, (Pt{0, 0}));
    EXPECT_DOUBLE_EQ(d[4]->measurement(), 90.0);
    EXPECT_EQ(d[5]->kind, DimKind::Radius);  // only the four low bits are the type
    EXPECT_EQ(r.report.summary(), "Wczytano 6 obiektów (Wymiar×6)");
}

TEST(DxfImportDims, MovedTextKeepsOnlyTheSideBeforeTheFirstEnd) {
    struct Case {
        std::string angle;
        double text_x;
        int side;
    };
    // The measured points lie at x = 0 and x = 50. Text at -20 is before the first end and gives
    // -1; text at 25 lies between the ends and text at 70 is past the second, and both give 0.
    // Turning the dimension by 180 degrees must not swap the sides.
    const Case cases[] = {{"0", -20, -1}, {"0", 25, 0}, {"0", 70, 0}, {"180", -20, -1}, {"180", 70, 0}};
    for (const Case& c : cases) {
        // Bit 128 of the type marks text placed by the user. The second dimension has the same
        // text point without that bit, so it shows that the position alone is not enough to set a
        // side.
        const auto r = import_entities(
            dimension(128, LINEAR, {{50, c.angle}, {11, n(c.text_x)}, {21, "12"}, {31, "0"}}) +
            dimension(0, LINEAR, {{11, n(c.text_x)}, {21, "12"}, {31, "0"}}));
        const auto e = all(*r.doc);
        EXPECT_EQ(static_cast<const Dimension&>(*e[0]).tside, c.side) << c.angle << " " << c.text_x;
        EXPECT_EQ(static_cast<const Dimension&>(*e[1]).tside, 0);  // not moved by the user
    }
}

TEST(DxfImportDims, TolerancesFromTheOverrideOrTheNamedStyle) {
    struct Case {
        Pairs vars;
        TolKind tol;
        double up;
        double low;
    };
    // Codes 71 and 72 switch on tolerances and limits, 47 is the upper value and 48 the lower one,
    // stored as an amount to subtract. So 48 = 0.1 is read as -0.1, and 48 = -0.1 as +0.1. Equal
    // values collapse to the symmetric kind, which leaves the lower field at 0. For 147 only the
    // sign matters here: negative means a basic dimension, positive means none.
    const Case cases[] = {
        {{{71, "1"}, {47, "0.1"}, {48, "0.1"}}, TolKind::Sym, 0.1, 0.0},
        {{{71, "1"}, {47, "0.2"}, {48, "0.1"}}, TolKind::Dev, 0.2, -0.1},
        {{{72, "1"}, {47, "0.2"}, {48, "-0.1"}}, TolKind::Limits, 0.2, 0.1},
        {{{147, "-1.0"}}, TolKind::Basic, 0.0, 0.0},
        {{{147, "1.0"}}, TolKind::None, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const auto d = one_dim(import_entities(dimension(0, LINEAR, {}) + dstyle(c.vars)));
        EXPECT_EQ(d->tol, c.tol);
        EXPECT_DOUBLE_EQ(d->tol_up, c.up) << to_key(c.tol);
        EXPECT_DOUBLE_EQ(d->tol_low, c.low) << to_key(c.tol);
    }
    // From the style the dimension names (here by its default name).
    const std::string styles =
        table("DIMSTYLE", tags({{0, "DIMSTYLE"}, {105, "1A"}, {2, "Standard"}, {70, "0"}, {71, "1"}, {47, "0.05"},
                                {48, "0.05"}}));
    // The dimension carries neither a group 3 style name nor an override, so the tolerance can
    // come only from the "Standard" entry of the table.
    const auto d = one_dim(import_entities(dimension(0, LINEAR, {}), {}, styles));
    EXPECT_EQ(d->tol, TolKind::Sym);
    EXPECT_DOUBLE_EQ(d->tol_up, 0.05);
}

TEST(DxfImportDims, ReferenceTextInParentheses) {
    struct Case {
        std::string text;
        Pairs vars;
        TolKind tol;
        std::string expected;
    };
    // Parentheses mean a reference dimension only when they enclose the whole text and it contains
    // the <> placeholder, so "(50)" and "<> (2x)" stay as they are. Blanks outside the parentheses
    // are dropped and those inside are kept. A tolerance from the override wins, and the
    // parentheses then remain part of the text.
    const Case cases[] = {
        {"(<>)", {}, TolKind::Ref, "<>"},
        {" ( <> mm ) ", {}, TolKind::Ref, " <> mm "},
        {"(<>\\P2x)", {}, TolKind::Ref, "<>\\P2x"},
        {"(<>)", {{71, "1"}, {47, "0.1"}, {48, "0.1"}}, TolKind::Sym, "(<>)"},
        {"(50)", {}, TolKind::None, "(50)"},
        {"<> (2x)", {}, TolKind::None, "<> (2x)"},
    };
    for (const Case& c : cases) {
        // Rows without variables still attach an empty DSTYLE list, so these cases also check that
        // such a list is read as no tolerance.
        const auto d = one_dim(import_entities(dimension(0, LINEAR, {{1, c.text}}) + dstyle(c.vars)));
        EXPECT_EQ(d->tol, c.tol) << c.text;
        EXPECT_EQ(d->text, c.expected);
    }
}

TEST(DxfImportDims, OwnScaleWhenItDiffersOrOnADetailLayer) {
    struct Case {
        std::string layer;
        std::string dimscale;  // of the override; empty: none
        std::optional<double> kfix;
    };
    // The drawing scale is 10, so an override of 10.0 normally sets nothing and 5.0 is kept as the
    // dimension's own. On a layer such as "D03 Blacha" even an equal scale is kept. The near
    // misses are one digit only ("D1 Blacha") and no space after the digits ("D03Blacha"). Zero
    // and negative scales are ignored.
    const Case cases[] = {{"WYMIARY", "10.0", std::nullopt}, {"WYMIARY", "5.0", 5.0},
                          {"D03 Blacha", "10.0", 10.0},      {"D123 Kątownik", "10.0", 10.0},
                          {"D1 Blacha", "10.0", std::nullopt}, {"D03Blacha", "10.0", std::nullopt},
                          {"WYMIARY", "", std::nullopt},     {"WYMIARY", "0.0", std::nullopt},
                          {"WYMIARY", "-2.0", std::nullopt}};
    for (const Case& c : cases) {
        Drawing d;
        d.header = tags({{9, "$DIMSCALE"}, {40, "10"}});
        d.entities = dimension(0, LINEAR, {}, c.layer) + (c.dimscale.empty() ? "" : dstyle({{40, c.dimscale}}));
        const auto r = import_text(d.text());
        const auto dim = one_dim(r);
        EXPECT_EQ(dim->kfix, c.kfix) << c.layer << " " << c.dimscale;
        // The effective scale follows the dimension's own one when present and otherwise the
        // header's 10, so a rejected override of 0.0 or -2.0 must still give 10.
        EXPECT_DOUBLE_EQ(dim->k, c.kfix.value_or(10.0));
        EXPECT_EQ(dim->style, r.doc->dim_style);
    }
}

TEST(DxfImportDims, MirroredAndUnsupportedDimensionsAreExploded) {
    // Named *D1 to match the reference that dimension() writes. Three dimensions, each replaced by
    // these two lines, give the six lines in the summary.
    const std::string blk = block("*D1", line(0, 0, 50, 0) + line(0, 0, 0, 5));
    // A normal of (0, 0, -1) means the dimension is seen from behind, so it is exploded although
    // its type is a plain linear one. Types 2 and 6 are exploded because of their kind.
    const auto r = import_entities(dimension(0, LINEAR, {{210, "0"}, {220, "0"}, {230, "-1"}}) +
                                       dimension(2, LINEAR) + dimension(6, LINEAR),
                                   blk);
    EXPECT_EQ(r.report.summary(), "Wczytano 6 obiektów (Linia×6)");
}

TEST(DxfImportDims, DimensionsAreBoundToTheGeometryAtTheirPoints) {
    // The first dimension ends exactly on the line's ends. The diameter's points, x = 110 and x =
    // 90, lie on the circle of radius 10 around (100, 0). The third misses both line ends by
    // 0.0002 and must stay unbound, which sets an upper limit on the matching tolerance.
    const auto r = import_entities(
        line(0, 0, 50, 0) + tags({{0, "CIRCLE"}, {8, "0"}, {10, "100"}, {20, "0"}, {40, "10"}}) +
        dimension(0, LINEAR) + dimension(3, {{10, "110"}, {20, "0"}, {15, "90"}, {25, "0"}}) +
        dimension(0, {{10, "0"}, {20, "10"}, {13, "0"}, {23, "0.0002"}, {14, "50.0002"}, {24, "0"}}));
    // Dimensions are counted, not bound points: the linear one holds two bindings but adds one to
    // the total.
    EXPECT_EQ(r.report.associated, 2);
    EXPECT_EQ(r.report.summary(), "Wczytano 5 obiektów (Wymiar×3, Linia×1, Okrąg×1); wymiary przypięte do geometrii: 2");
    const auto e = all(*r.doc);
    EXPECT_EQ(static_cast<const Dimension&>(*e[2]).assoc.size(), 2u);
    EXPECT_NE(static_cast<const Dimension&>(*e[3]).assoc.find("circle"), nullptr);
    EXPECT_TRUE(static_cast<const Dimension&>(*e[4]).assoc.empty());
}

// ---------------------------------------------------------------- laser texts

// Letters as boxes: the outline of a line is a rectangle 0.6 per character
// wide and 1 high, with one hole, so laser texts build without a GUI.
std::shared_ptr<test::FakeFonts> box_font() {
    // Width counts bytes, so "AB" gives a box 1.2 wide. The hole ends at x = 0.3 and therefore
    // fits even in the 0.6 box of a single character. An empty line has zero width and gets no
    // shape, since its polygon would be degenerate.
    auto f = std::make_shared<test::FakeFonts>();
    f->outline = [](std::string_view line, double) {
        const double w = 0.6 * static_cast<double>(line.size());
        GlyphOutline o;
        o.advance = w;
        if (w > 0.0)
            o.shape = geosx::polygon({{0, 0}, {w, 0}, {w, 1}, {0, 1}, {0, 0}},
                                     {{{0.1, 0.1}, {0.1, 0.9}, {0.3, 0.9}, {0.3, 0.1}, {0.1, 0.1}}});
        return o;
    };
    return f;
}

// A closed contour of a laser text with the program's record.
std::string contour(const std::string& id, double x, const std::string& json = {}, const std::string& layer_name = "L",
                    const std::string& tag = "LTEXT") {
    // Colour 1 and the closed flag are written here because the tests look for both later: the
    // colour on the rebuilt text, the closed flag on contours that stay polylines.
    std::string s = tags({{0, "LWPOLYLINE"}, {8, layer_name}, {62, "1"}, {90, "4"}, {70, "1"}});
    for (Pt p : {Pt{x, 0}, Pt{x + 5, 0}, Pt{x + 5, 5}, Pt{x, 5}}) s += tags({{10, n(p.x)}, {20, n(p.y)}});
    s += tags({{1001, "OSTRANVELDE"}, {1000, tag}, {1000, id}});
    // A DXF XDATA string holds at most 255 bytes, so long parameters are cut into pieces of 240
    // that the reader has to join again. Empty parameters write no piece at all, which is how the
    // other contours of a text are made.
    for (std::size_t i = 0; i < json.size(); i += 240) s += tags({{1000, json.substr(i, 240)}});
    return s;
}

// At 238 bytes this fits in one XDATA string. The "kolor" case below makes it 250 bytes, so it is
// split into 240 and 10 and also tests the joining.
const std::string LT_JSON =
    R"({"text": "AB", "height": 10.0, "rotation": 0.0, "halign": 0, "valign": 0, "font": "Arial", "bold": true, )"
    R"("italic": false, "mode": "stencil", "bridge": 0.0, "bridges": 2, "bridge_dir": "auto", "spacing": 0.0, )"
    R"("bar": 0.0, "pos": [3.0, 4.0]})";

TEST(DxfImportLaserText, RebuiltFromItsParametersAfterEverythingElse) {
    const ScopedFontServices font(box_font());
    const auto r = import_entities(contour("LT0", 0, LT_JSON) + contour("LT0", 10) + line(0, 0, 1, 1) +
                                   contour("LT7", 20, LT_JSON) + contour("LT7", 30) + line(0, 0, 2, 2));
    // Six entities become four: each pair of contours sharing an id turns into one text. The two
    // lines come first although contours precede them in the file, because texts are added at the
    // end, and the id check below confirms the same order.
    const auto e = all(*r.doc);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0]->kind(), Kind::Line);
    EXPECT_EQ(e[1]->kind(), Kind::Line);
    for (int i : {2, 3}) {
        ASSERT_EQ(e[i]->kind(), Kind::LaserText);
        const auto& t = static_cast<const LaserText&>(*e[i]);
        EXPECT_EQ(t.text, "AB");
        // The position comes from the parameters, not from the contours, which start at x = 0 and
        // x = 20. Layer and colour are absent from the parameters and are taken from the contours.
        EXPECT_EQ(t.pos, (Pt{3, 4}));
        EXPECT_EQ(t.height, 10.0);
        EXPECT_EQ(t.layer, "L");
        EXPECT_EQ(t.color, 1);
        EXPECT_FALSE(t.contours().empty());
    }
    EXPECT_GT(e[2]->id, e[1]->id);
    EXPECT_EQ(r.report.summary(), "Wczytano 4 obiektów (Linia×2, Tekst laserowy×2)");
}

TEST(DxfImportLaserText, ContoursStayPolylinesWithoutFontsOrParameters) {
    // LT0 has parameters and two contours, LT1 has one contour and no parameters. Without fonts
    // nothing can be rebuilt and three polylines remain; with fonts LT0 becomes one text and LT1
    // still stays a polyline.
    const std::string file = contour("LT0", 0, LT_JSON) + contour("LT0", 10) + contour("LT1", 20);
    {
        const ScopedFontServices font(nullptr);
        const auto r = import_entities(file);
        EXPECT_EQ(r.report.summary(), "Wczytano 3 obiektów (Polilinia×3)");
        for (const EntityPtr& e : r.doc->entities) EXPECT_TRUE(static_cast<const Polyline&>(*e).closed);
    }
    const ScopedFontServices font(box_font());
    const auto r = import_entities(file);
    EXPECT_EQ(r.report.summary(), "Wczytano 2 obiektów (Tekst laserowy×1, Polilinia×1)");
}

TEST(DxfImportLaserText, ParametersFromAFileAreCheckedBeforeUse) {
    const ScopedFontServices font(box_font());
    // The parameters with one value replaced as written.
    auto with = [&](const std::string& key, const std::string& value) {
        std::string s = LT_JSON;
        const std::size_t at = s.find("\"" + key + "\": ");
        // A key that is not there is added before the closing brace instead, which is how the
        // unknown key "kolor" gets in.
        if (at == std::string::npos) return s.substr(0, s.size() - 1) + ", \"" + key + "\": " + value + "}";
        // Skips the two quotes, the colon and the space around the key: for "height" that is 6 + 4
        // = 10 characters.
        const std::size_t from = at + key.size() + 4;
        std::size_t to = from;
        int depth = 0;
        for (; to < s.size(); ++to) {
            if (s[to] == '[') ++depth;
            if (s[to] == ']') --depth;
            // Only a comma or brace outside square brackets ends the value, so the comma in [3.0,
            // 4.0] does not cut "pos" in half. This relies on LT_JSON having no commas, braces or
            // brackets inside its strings.
            if (depth == 0 && (s[to] == ',' || s[to] == '}')) break;
        }
        return s.replace(from, to - from, value);
    };
    const std::string long_text = "\"" + std::string(dxf_reader::MAX_PARAM_TEXT + 1, 'A') + "\"";
    // Covers wrong types ("bold" as 1, "height" as a string), values outside the accepted set or
    // range, a "pos" that is too short or not numeric, a text one character over the limit, and
    // 1e999, which does not fit in a double. One bad value rejects the whole record, so both
    // contours come back.
    const std::pair<std::string, std::string> bad[] = {
        {"height", "\"10\""}, {"height", "0"},       {"height", "-3.0"},     {"halign", "7"},
        {"valign", "1.5"},    {"mode", "\"laser\""}, {"bridges", "5"},       {"bridge_dir", "\"x\""},
        {"bold", "1"},        {"pos", "[1]"},        {"pos", "[1, \"a\"]"},   {"text", long_text},
        {"bar", "-1.0"},      {"text", "null"},      {"rotation", "1e999"},
    };
    for (const auto& [key, value] : bad) {
        const auto r = import_entities(contour("LT0", 0, with(key, value)) + contour("LT0", 10));
        EXPECT_EQ(r.report.summary(), "Wczytano 2 obiektów (Polilinia×2)") << key << " " << value;
    }
    // Unknown keys are ignored; a later part with valid JSON replaces it.
    auto r = import_entities(contour("LT0", 0, with("kolor", "5")) + contour("LT0", 10, "{zepsute"));
    // The second contour carries broken JSON, which must not cancel the good parameters already
    // found on the first.
    EXPECT_EQ(r.report.summary(), "Wczytano 1 obiektów (Tekst laserowy×1)");
    // "[1, 2]" is valid JSON but not an object, so it cannot serve as parameters, and those on the
    // second contour are used.
    r = import_entities(contour("LT0", 0, "[1, 2]") + contour("LT0", 10, LT_JSON));
    EXPECT_EQ(r.report.summary(), "Wczytano 1 obiektów (Tekst laserowy×1)");
}

TEST(DxfImportLaserText, ContoursInsideBlocksAreFoundToo) {
    const ScopedFontServices font(box_font());
    // The contours exist only in the block and reach the drawing through the insert, so their
    // records must survive its expansion and still be grouped by id.
    const auto r = import_entities(tags({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}}),
                                   block("B", contour("LT3", 0, LT_JSON, "0") + contour("LT3", 10, {}, "0")));
    EXPECT_EQ(r.report.summary(), "Wczytano 1 obiektów (Tekst laserowy×1)");
}

// ---------------------------------------------------------------- leaders

const std::string LD_JSON = R"({"text": "Ø10\nprzelotowy", "mark": "dot", "kfix": 2.0, "p1": [0.0, 0.0], "loc": [20.0, 10.0]})";

// The record is appended to the given tags and so attaches to the last entity in them; pass one
// entity at a time. Parts of the same leader share the id, and normally just one carries the JSON.
std::string leader_part(const std::string& what, const std::string& id, const std::string& json = {}) {
    std::string s = what + tags({{1001, "OSTRANVELDE"}, {1000, "LEADER"}, {1000, id}});
    for (std::size_t i = 0; i < json.size(); i += 240) s += tags({{1000, json.substr(i, 240)}});
    return s;
}

TEST(DxfImportLeaders, RebuiltFromTheJsonPart) {
    const auto r = import_entities(
        leader_part(line(0, 0, 20, 10, "OPISY", {{62, "2"}}), "LD0", LD_JSON) +
        leader_part(tags({{0, "TEXT"}, {8, "INNA"}, {10, "21"}, {20, "10"}, {40, "3.5"}, {1, "Ø10"}}), "LD0") +
        line(5, 5, 6, 6));
    // The leader follows the unrelated line although its parts come first in the file. Its layer
    // and colour are those of the part with the JSON, OPISY and 2, not those of the text on INNA.
    const auto e = all(*r.doc);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->kind(), Kind::Line);
    const auto& d = static_cast<const Dimension&>(*e[1]);
    EXPECT_EQ(d.kind, DimKind::Leader);
    EXPECT_EQ(d.text, "Ø10\nprzelotowy");
    EXPECT_EQ(d.mark, LeaderMark::Dot);
    EXPECT_EQ(d.kfix, 2.0);
    EXPECT_EQ(d.k, 2.0);
    EXPECT_EQ(d.p1, (Pt{0, 0}));
    EXPECT_EQ(d.loc, (Pt{20, 10}));
    EXPECT_EQ(d.layer, "OPISY");
    EXPECT_EQ(d.color, 2);
    EXPECT_EQ(r.report.summary(), "Wczytano 2 obiektów (Linia×1, Odnośnik×1)");
}

TEST(DxfImportLeaders, WithoutUsableParametersThePartsComeBack) {
    // In order: no parameters, blank text, missing p1, an unknown mark, a negative scale, and text
    // that is not a string. Each one alone must stop the rebuilding.
    const std::string cases[] = {
        "",
        R"({"text": "  ", "p1": [0, 0], "loc": [1, 1]})",
        R"({"text": "x", "loc": [1, 1]})",
        R"({"text": "x", "p1": [0, 0], "loc": [1, 1], "mark": "gwiazdka"})",
        R"({"text": "x", "p1": [0, 0], "loc": [1, 1], "kfix": -1})",
        R"({"text": 5, "p1": [0, 0], "loc": [1, 1]})",
    };
    for (const std::string& json : cases) {
        // The third and fourth corners of the SOLID coincide, making it a triangle such as an
        // arrowhead; it is imported as a polyline.
        const auto r = import_entities(leader_part(line(0, 0, 20, 10, "OPISY"), "LD4", json) +
                                       leader_part(tags({{0, "SOLID"}, {8, "OPISY"}, {10, "0"}, {20, "0"}, {11, "2"},
                                                         {21, "1"}, {12, "2"}, {22, "-1"}, {13, "2"}, {23, "-1"}}),
                                                   "LD4") +
                                       leader_part(tags({{0, "TEXT"}, {8, "OPISY"}, {10, "21"}, {20, "10"}, {40, "3.5"},
                                                         {1, "Ø10"}}),
                                                   "LD4"));
        EXPECT_EQ(r.report.summary(), "Wczytano 3 obiektów (Linia×1, Polilinia×1, Tekst×1)") << json;
        for (const EntityPtr& x : r.doc->entities) EXPECT_EQ(x->layer, "OPISY");
    }
}

}  // namespace

namespace {

// Numbers that are finite in the file but overflow when the object is drawn
// (a leader from 1e308 to -1e308): such an object could never be saved
// again, so its written parts come in instead, and the drawing saves.
TEST(DxfImportLimits, ObjectsWhoseDrawingOverflowsComeBackAsTheirParts) {
    // Each coordinate fits in a double, whose largest value is about 1.8e308, but the distance
    // between the ends is 2e308 and becomes infinite. Checking the parameters one by one would not
    // catch this.
    const std::string far_leader = R"({"text": "x", "p1": [1e308, 0.0], "loc": [-1e308, 0.0]})";
    const Pairs far_linear{{10, "0"}, {20, "1e308"}, {30, "0"}, {13, "-1e308"}, {23, "0"},
                           {33, "0"}, {14, "1e308"}, {24, "0"}, {34, "0"}};
    struct Case {
        std::string entities, blocks, summary;
    };
    // The two fallbacks differ: the leader returns as the line that carried its record, while the
    // dimension is replaced by the content of its *D1 block.
    const Case cases[] = {
        {leader_part(line(0, 0, 20, 10, "OPISY"), "LD1", far_leader), "", "Wczytano 1 obiektów (Linia×1)"},
        {dimension(0, far_linear), block("*D1", line(0, 0, 50, 0)), "Wczytano 1 obiektów (Linia×1)"},
    };
    for (const Case& c : cases) {
        const auto r = import_entities(c.entities, c.blocks);
        EXPECT_EQ(r.report.summary(), c.summary) << c.entities;
        // Writing the result is the real check here, since an object with infinite geometry could
        // pass the import and fail only on saving.
        EXPECT_NO_THROW(dxf_writer::build_dxf(*r.doc)) << c.entities;
    }
}

}  // namespace
