// Dimensions, leaders and texts in a saved DXF: the style override of each
// native DIMENSION (tolerances included), its definition points, moved
// text and drawn block, the exploded form, leaders as parts tied by the
// program's XDATA record, and TEXT, MTEXT and R12 text lines.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "core/geom/num.h"
#include "fileio/dxf/dimvars.h"
#include "fileio/dxf_export_support.h"

using namespace vm;
using namespace vm::test;

namespace {


// The override of a DIMENSION by variable name.
struct Override {
    // Keyed by variable name, so a test can ask for "dimtxt" without knowing its group code.
    std::map<std::string, dxf::Tag> vars;
    bool has(const std::string& n) const { return vars.count(n) != 0; }
    // Like integer() and text(), this goes through at(), which throws when the variable is not in
    // the override, so a missing variable fails the test instead of reading as 0. Where absence is
    // the expected result, ask has() first.
    double real(const std::string& n) const { return vars.at(n).as_double(); }
    std::int64_t integer(const std::string& n) const { return vars.at(n).as_int(); }
    std::string text(const std::string& n) const { return std::string(vars.at(n).str()); }
};

// Turns the list of overrides into a map. emplace keeps the first value if a name came twice, so a
// repeated variable would not show up here.
Override override_of(const dxf::Entity& e) {
    Override o;
    for (const auto& v : dxf::dim_overrides(e)) o.vars.emplace(std::string(v.name()), v.value);
    return o;
}

// The tests index the result by the order in which the dimensions were added to the drawing, so
// that order must survive writing and reading back.
std::vector<const dxf::Entity*> dims_of(const dxf::Document& doc) { return of_type(doc, "DIMENSION"); }

// Compares x and y only; z is not looked at. The label ends up in the failure message and mostly
// names the DXF group code of the point.
void expect_pt(dxf::Vec3 p, Pt q, const char* what) {
    EXPECT_NEAR(p.x, q.x, 1e-9) << what;
    EXPECT_NEAR(p.y, q.y, 1e-9) << what;
}

// ---------------------------------------------------------------- override

TEST(DxfExportDims, StyleOverrideOfEveryDimension) {
    // One drawing is written in an old and a newer version, with style values chosen so that the
    // resulting variables can be told from one another. The style is shared by the three
    // dimensions; only the second has a scale of its own.
    Document doc;
    doc.dimscale = 5.0;
    auto& st = *doc.dim_style;
    st.text_h = 2.5;
    st.decimals = 1;
    st.comma = false;
    st.keep_zeros = true;
    st.text_pos = TextPos::Center;
    st.arrow_kind = ArrowKind::Open;
    st.color_dim = 1;
    st.color_text = colors::from_rgb(255, 0, 0);
    st.unit = true;
    auto a = dim(doc, DimKind::Linear, {0, 0}, {100, 0}, {50, 20});
    auto b = dim(doc, DimKind::Linear, {0, 0}, {100, 0}, {50, 30});
    // The dimension's own scale has to win: attach is handed the drawing's 5, and the file must
    // still give dimscale 2 for this one.
    b->kfix = 2.0;
    b->attach(nullptr, doc.dimscale);
    // An entity that is no dimension stands between them, so ds[2] below is the angular one only
    // because dims_of filters by type.
    doc.add(make<Line>(Pt{0, 0}, Pt{1, 1}));
    auto ang = angular(doc, {0, 0}, {10, 0}, {0, 10}, {5, 5});
    doc.notify();
    for (const char* v : {"R12", "R2010"}) {
        SCOPED_TRACE(v);
        const bool r12 = std::string(v) == "R12";
        const auto back = read_back(write(doc, v, "overrides").path);
        EXPECT_EQ(back.header.real("$DIMSCALE"), 5.0);
        const auto ds = dims_of(back);
        ASSERT_EQ(ds.size(), 3u);
        const Override o = override_of(*ds[0]);
        // Sizes are written unscaled next to dimscale: a reader multiplies them itself, so 2.5
        // with scale 5 is drawn 12.5 high. Writing scaled sizes here would apply the scale twice.
        EXPECT_EQ(o.real("dimtxt"), 2.5);
        EXPECT_EQ(o.real("dimasz"), 3.0);
        EXPECT_EQ(o.real("dimexo"), 1.0);
        EXPECT_EQ(o.real("dimexe"), 2.0);
        EXPECT_EQ(o.real("dimgap"), 1.0);
        EXPECT_EQ(o.real("dimscale"), 5.0);
        EXPECT_EQ(o.real("dimlfac"), 1.0);
        // TextPos::Center gives 0, text in the gap of the dimension line. dimzin is 0 because
        // keep_zeros asks for no suppression of trailing zeros.
        EXPECT_EQ(o.integer("dimtad"), 0);
        EXPECT_EQ(o.integer("dimzin"), 0);
        EXPECT_EQ(o.integer("dimtih"), 0);
        EXPECT_EQ(o.integer("dimtoh"), 0);
        EXPECT_EQ(o.integer("dimclrd"), 1);
        // The style sets no colour for extension lines; 256 is the DXF colour number for by layer.
        EXPECT_EQ(o.integer("dimclre"), 256);
        // The variable holds a colour index, so an RGB colour in the style is expected as its
        // nearest index.
        EXPECT_EQ(o.integer("dimclrt"), *colors::nearest_aci(st.color_text));
        // In DXF "<>" stands for the measured value, so the unit is added around it and the text
        // still follows the measurement.
        EXPECT_EQ(o.text("dimpost"), "<> mm");
        EXPECT_FALSE(o.has("dimtol"));
        // Variables of the later group codes only where the version has them.
        EXPECT_EQ(o.has("dimdec"), !r12);
        if (!r12) {
            EXPECT_EQ(o.integer("dimdec"), 1);
            // The separator is stored as a character code: 46 is the point, as comma is false.
            EXPECT_EQ(o.integer("dimdsep"), 46);
            // In the newer version dimblk is a handle and must lead to an existing BLOCK_RECORD;
            // in R12 the arrow block is given by name.
            const auto* rec = back.record(static_cast<std::uint64_t>(o.integer("dimblk")));
            ASSERT_TRUE(rec);
            EXPECT_EQ(rec->type, "BLOCK_RECORD");
        } else {
            EXPECT_EQ(o.text("dimblk_name"), "_Open");
        }
        // Each dimension's own scale; the header keeps the drawing's.
        EXPECT_EQ(override_of(*ds[1]).real("dimscale"), 2.0);
        EXPECT_FALSE(override_of(*ds[2]).has("dimpost"));  // angles never get a unit
        (void)a;
        (void)ang;
    }
}

// Each row sets one kind of tolerance and lists the variables it must give. DXF stores dimtm as
// the amount to subtract, so its sign is the reverse of the lower deviation: -0.1 becomes 0.1. For
// the limits row, 0.2 and 0.1 on a length of 100 mean 100.2 and 100.1, hence dimtm -0.1.
TEST(DxfExportDims, ToleranceOverrides) {
    struct Case {
        TolKind tol;
        double up, low;
        const char* text;
        std::map<std::string, double> want;  // absent: not in the override
        // The text expected in the DIMENSION itself. A reference dimension puts its brackets here,
        // and an empty text comes out as "<>".
        std::string dim_text;
    };
    // The two Dev rows with values 0.2 and -0.1 in either order must give the same result: the
    // larger one is the upper deviation. A basic dimension has no tolerance values; its frame is
    // asked for by a negative dimgap, the usual 1.0 turned to -1.0.
    const std::vector<Case> cases = {
        {TolKind::Sym, 0.1, 0.0, "<>", {{"dimtol", 1}, {"dimlim", 0}, {"dimtp", 0.1}, {"dimtm", 0.1}, {"dimtfac", 1.0},
                                 {"dimtdec", 1}, {"dimtzin", 0}, {"dimtolj", 1}}, "<>"},
        {TolKind::Dev, 0.2, -0.1, "<>",
         {{"dimtol", 1}, {"dimlim", 0}, {"dimtp", 0.2}, {"dimtm", 0.1}, {"dimtfac", 0.7}}, "<>"},
        {TolKind::Dev, -0.1, 0.2, "<>", {{"dimtol", 1}, {"dimtp", 0.2}, {"dimtm", 0.1}}, "<>"},
        {TolKind::Limits, 0.2, 0.1, "<>", {{"dimtol", 0}, {"dimlim", 1}, {"dimtp", 0.2}, {"dimtm", -0.1}}, "<>"},
        {TolKind::Ref, 0.0, 0.0, "<>", {}, "(<>)"},
        {TolKind::Basic, 0.0, 0.0, "", {{"dimgap", -1.0}}, "<>"},
        {TolKind::None, 0.0, 0.0, "M<>", {{"dimgap", 1.0}}, "M<>"},
    };
    Document doc;
    for (const auto& c : cases) {
        auto d = dim(doc, DimKind::Linear, {0, 0}, {100, 0}, {50, 20});
        d->tol = c.tol;
        d->tol_up = c.up;
        d->tol_low = c.low;
        d->text = c.text;
    }
    doc.notify();
    const auto back = read_back(write(doc, "R2004", "tolerances").path);
    const auto ds = dims_of(back);
    // Rows and dimensions are paired by index from here on, so a dimension lost or exploded on the
    // way has to stop the test.
    ASSERT_EQ(ds.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Override o = override_of(*ds[i]);
        // Only the variables a row names are compared; others may be present. A named one that is
        // missing throws in real().
        for (const auto& [name, value] : cases[i].want) EXPECT_NEAR(o.real(name), value, 1e-12) << name;
        // Kinds without values must leave these variables out altogether, not write them as zero.
        if (!dimstyle::tol_with_values(cases[i].tol)) {
            for (const char* n : {"dimtol", "dimlim", "dimtp", "dimtm", "dimtfac"}) EXPECT_FALSE(o.has(n)) << n;
        }
        EXPECT_EQ(ds[i]->as<dxf::DimensionData>()->text, cases[i].dim_text);
    }
}

// ---------------------------------------------------------------- definition points

TEST(DxfExportDims, DefinitionPointsOfEachKind) {
    Document doc;
    auto lin = dim(doc, DimKind::Linear, {0, 0}, {100, 10}, {50, 30});
    // Angle 0 makes it measure horizontally although its two points differ in height.
    lin->angle = 0;
    dim(doc, DimKind::Aligned, {0, 0}, {30, 40}, {-8, 6});  // 10 to the left of p1 -> p2
    radial(doc, DimKind::Diameter, {10, 10}, 5.0, {20, 10});
    radial(doc, DimKind::Radius, {10, 10}, 5.0, {10, 30});
    doc.notify();
    const auto back = read_back(write(doc, "R2010", "defpoints").path);
    const auto ds = dims_of(back);
    ASSERT_EQ(ds.size(), 4u);
    const auto* l = ds[0]->as<dxf::DimensionData>();
    EXPECT_EQ(l->type(), 0);
    // Bit 32 is added to the type number and says that the block belongs to this dimension alone.
    // type() gives the number without such bits.
    EXPECT_EQ(l->flags & 32, 32);
    expect_pt(l->defpoint, {50, 30}, "linear 10");
    expect_pt(l->defpoint2, {0, 0}, "linear 13");
    expect_pt(l->defpoint3, {100, 10}, "linear 14");
    EXPECT_EQ(l->angle, 0.0);
    EXPECT_EQ(l->style, "Standard");
    const auto* a = ds[1]->as<dxf::DimensionData>();
    EXPECT_EQ(a->type(), 1);
    // Group 10 lies on the dimension line opposite the second point: the direction (30, 40) has
    // the left normal (-0.8, 0.6), ten units along it are (-8, 6), and from (30, 40) that leads to
    // (22, 46).
    expect_pt(a->defpoint, {30 - 8, 40 + 6}, "aligned 10");
    expect_pt(a->defpoint2, {0, 0}, "aligned 13");
    const auto* dia = ds[2]->as<dxf::DimensionData>();
    EXPECT_EQ(dia->type(), 3);
    // The text lies to the right of the centre (10, 10), so the measured diameter is horizontal:
    // group 15 is the end near the text, x = 10 + 5, and group 10 the opposite end, x = 10 - 5.
    expect_pt(dia->defpoint, {5, 10}, "diameter 10");
    expect_pt(dia->defpoint4, {15, 10}, "diameter 15");
    expect_pt(dia->text_mid, {20, 10}, "diameter 11");
    const auto* rad = ds[3]->as<dxf::DimensionData>();
    EXPECT_EQ(rad->type(), 4);
    expect_pt(rad->defpoint, {10, 10}, "radius 10");
    // The text is straight above the centre, so the point on the circle is (10, 10 + 5). For a
    // radius, group 10 is the centre itself.
    expect_pt(rad->defpoint4, {10, 15}, "radius 15");
    expect_pt(rad->text_mid, {10, 30}, "radius 11");
    for (const auto* e : ds) {
        // The block named by the dimension must exist in the file and hold something, as many
        // readers draw the block and not the definition points.
        const auto* blk = back.block(e->as<dxf::DimensionData>()->block);
        ASSERT_TRUE(blk);
        EXPECT_FALSE(blk->entities.empty());
    }
}

// Each leg point of an angular dimension keeps its own distance from the
// vertex, also when the measured sector starts at the second leg; the
// points are those of the dimension, in counter-clockwise order.
TEST(DxfExportDims, AngularLegPointsKeepTheirOwnRadius) {
    struct Case {
        Pt p1, p2, loc;
        // True when the measured sector, taken counter-clockwise, starts at p1; then p1 is
        // expected in group 13 and p2 in group 14, otherwise the other way round.
        bool from_p1;
    };
    // The legs are 20 and 50 long, so a point moved to a common radius or swapped with the other
    // is noticed.
    const std::vector<Case> cases = {
        {{20, 0}, {0, 50}, {10, 10}, true},     // sector from p1 to p2
        {{0, 50}, {20, 0}, {10, 10}, false},    // the same sector, starting at p2
        {{20, 0}, {0, 50}, {-10, -10}, false},  // the reflex side: from p2 round to p1
    };
    Document doc;
    // The dimensions are kept so that the angle read from the file can be compared with what each
    // one measures.
    std::vector<std::shared_ptr<Dimension>> made;
    for (const auto& c : cases) made.push_back(angular(doc, {0, 0}, c.p1, c.p2, c.loc));
    doc.notify();
    const auto back = read_back(write(doc, "R2000", "angular").path);
    const auto ds = dims_of(back);
    ASSERT_EQ(ds.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* d = ds[i]->as<dxf::DimensionData>();
        EXPECT_EQ(d->type(), 5);
        const Pt first = cases[i].from_p1 ? cases[i].p1 : cases[i].p2;
        const Pt second = cases[i].from_p1 ? cases[i].p2 : cases[i].p1;
        expect_pt(d->defpoint2, first, "13");
        expect_pt(d->defpoint3, second, "14");
        expect_pt(d->defpoint4, {0, 0}, "15");
        expect_pt(d->defpoint, cases[i].loc, "10");
        // The sector from 13 counter-clockwise to 14 is the one measured.
        const double a13 = std::atan2(d->defpoint2.y, d->defpoint2.x) * 180 / std::numbers::pi;
        // The vertex is at the origin, so the points can be used as directions without subtracting
        // it.
        const double a14 = std::atan2(d->defpoint3.y, d->defpoint3.x) * 180 / std::numbers::pi;
        // The floored remainder brings the difference into 0 to 360. In the third case 13 is at
        // 90° and 14 at 0°: 0 - 90 = -90 becomes 270, the reflex angle. With the points swapped it
        // would be 90.
        EXPECT_NEAR(num::fmod_floor(a14 - a13, 360.0), made[i]->measurement(), 1e-9);
    }
}

TEST(DxfExportDims, MovedTextGoesToAUserPosition) {
    Document doc;
    auto moved = dim(doc, DimKind::Linear, {0, 0}, {4, 0}, {2, 10});  // the label does not fit between
    // Sends the label to the side of the first point, beyond x = 0.
    moved->tside = -1;
    dim(doc, DimKind::Aligned, {0, 0}, {100, 0}, {50, 10});
    doc.notify();
    const auto back = read_back(write(doc, "R2010", "moved").path);
    const auto ds = dims_of(back);
    const auto* m = ds[0]->as<dxf::DimensionData>();
    // Bit 128 marks text at a position of its own; without it a reader may put the text back in
    // its default place.
    EXPECT_EQ(m->flags & 128, 128);
    Box box = moved->primitives().texts.front()->bbox();
    // The label can consist of several texts, so the expected position is the centre of the box
    // around all of them, not of the first one.
    for (const auto& t : moved->primitives().texts) {
        const Box b = t->bbox();
        box = {std::min(box.xmin, b.xmin), std::min(box.ymin, b.ymin), std::max(box.xmax, b.xmax),
               std::max(box.ymax, b.ymax)};
    }
    expect_pt(m->text_mid, {(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2}, "user text position");
    EXPECT_LT(m->text_mid.x, 0.0);
    // Here the label has room on a length of 100, so the bit must stay clear.
    EXPECT_EQ(ds[1]->as<dxf::DimensionData>()->flags & 128, 0);
}

// The drawn block of a native dimension: its lines, arrowheads and text, on
// layer 0 in the style's part colours or by block.
TEST(DxfExportDims, BlockHoldsTheDimensionsDrawing) {
    Document doc;
    // With only this part colour set, entities of colour 3 can be counted as extension lines; the
    // rest must have colour 0, by block, and so take the colour of the dimension.
    doc.dim_style->color_ext = 3;
    auto d = dim(doc, DimKind::Linear, {0, 0}, {100, 0}, {50, 20});
    doc.notify();
    const auto& pr = d->primitives();
    const auto back = read_back(write(doc, "R2010", "block").path);
    const auto* blk = back.block(dims_of(back).at(0)->as<dxf::DimensionData>()->block);
    ASSERT_TRUE(blk);
    // DXF gives the anonymous blocks of dimensions names starting with "*D".
    EXPECT_EQ(blk->name.substr(0, 2), "*D");
    std::map<std::string, int> counts;
    int ext = 0;
    for (const auto& e : blk->entities) {
        ++counts[std::string(e.type)];
        EXPECT_EQ(e.layer, "0");
        if (e.color == 3) ++ext;
        else EXPECT_EQ(e.color, 0) << e.type;
    }
    // A drawn line may come out as either type, so the sum is compared. A type that does not occur
    // counts as 0, because operator[] creates it.
    EXPECT_EQ(counts["LINE"] + counts["LWPOLYLINE"], static_cast<int>(pr.lines.size()));
    EXPECT_EQ(counts["SOLID"], static_cast<int>(pr.shapes.size()));
    EXPECT_EQ(counts["TEXT"], static_cast<int>(pr.texts.size()));
    EXPECT_EQ(ext, static_cast<int>(pr.ext_lines.size()));
    // The text in the block is the finished label, as display_text() gives it, not the "<>"
    // placeholder.
    bool found = false;
    for (const auto& e : blk->entities)
        if (const auto* t = e.as<dxf::TextData>()) found |= t->text == d->display_text();
    EXPECT_TRUE(found);
}

// ---------------------------------------------------------------- exploded

TEST(DxfExportDims, DimensionThatCannotBeWrittenNativelyIsExploded) {
    // Two equal points leave an aligned dimension without a direction, so no DIMENSION may be
    // written and its drawing must appear as plain entities in the model instead.
    Document doc;
    doc.dim_style->color_dim = colors::from_rgb(0, 255, 0);
    auto d = dim(doc, DimKind::Aligned, {10, 10}, {10, 10}, {10, 20});  // no direction
    d->color = 5;
    doc.notify();
    const auto& pr = d->primitives();
    // Passes when there is at least one line or text; with neither, the checks below would have
    // nothing to look at.
    ASSERT_FALSE(pr.lines.empty() && pr.texts.empty());
    const auto back = read_back(write(doc, "R2004", "exploded").path);
    EXPECT_TRUE(dims_of(back).empty());
    std::size_t polys = 0, solids = 0, texts = 0;
    const auto all = model(back);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto* e = all[i];
        EXPECT_EQ(e->layer, "WYMIARY");
        // Exploded parts of a dimension carry no program record, unlike the parts of a leader.
        EXPECT_FALSE(e->has_xdata("OSTRANVELDE"));
        if (e->type == "LWPOLYLINE") {
            ++polys;
            // The lines are written first and in the order of the primitives, so the entity index
            // is also the line index. Polylines after them are outlines of shapes and take the
            // dimension-line colour.
            if (i < pr.lines.size() && pr.is_ext_line(i)) {
                EXPECT_EQ(e->color, 5);  // no extension-line colour: the dimension's own
            } else {
                EXPECT_EQ(e->color, *colors::nearest_aci(doc.dim_style->color_dim));  // replaces 5
                // An RGB colour is written twice: as the nearest index and as the exact value.
                EXPECT_EQ(e->true_color, 0x00FF00);
            }
        }
        solids += e->type == "SOLID";
        if (e->type == "TEXT") {
            ++texts;
            EXPECT_EQ(e->color, 5);
            // -1 means that no true colour was given. The style has no text colour, so the text
            // takes index 5 from the dimension.
            EXPECT_EQ(e->true_color, -1);
        }
    }
    // Shapes not written as SOLID come out as polylines, so they are added to the lines; with
    // every shape a SOLID, the bracket is 0.
    EXPECT_EQ(polys, pr.lines.size() + (pr.shapes.size() - solids));
    EXPECT_EQ(texts, pr.texts.size());
}

// ---------------------------------------------------------------- leaders

TEST(DxfExportDims, LeaderWithDotAsPartsWithTheProgramRecord) {
    Document doc;
    // Takes position 0 in the drawing, so the leader's record is expected to say LD1; in the next
    // test the leader stands alone and gets LD0.
    doc.add(make<Line>(Pt{0, 0}, Pt{1, 0}));
    auto l = dim(doc, DimKind::Leader, {10, 10}, {}, {40, 30});
    l->text = "Otwór Ø10";
    l->mark = LeaderMark::Dot;
    l->kfix = 2.0;
    doc.notify();
    const auto& pr = l->primitives();
    ASSERT_EQ(pr.shapes.size(), 1u);
    // The dot is a polygon of many points here, unlike the arrowhead, and the file must turn it
    // into a real round shape.
    ASSERT_GT(pr.shapes[0].size(), 3u);
    for (const char* v : {"R12", "R2010"}) {
        SCOPED_TRACE(v);
        const auto back = read_back(write(doc, v, "leader_dot").path);
        std::vector<const dxf::Entity*> parts;
        for (const auto* e : model(back))
            if (e->has_xdata("OSTRANVELDE")) parts.push_back(e);
        // The parts come in the order lines, shapes, texts; the indexing below depends on it.
        ASSERT_EQ(parts.size(), pr.lines.size() + pr.shapes.size() + pr.texts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto x = program_xdata(*parts[i]);
            EXPECT_EQ(x[0], "LEADER");
            EXPECT_EQ(x[1], "LD1");
            // Only the first part carries the third string, the leader's data as JSON. The others
            // have just the kind and the shared name that ties them together.
            EXPECT_EQ(x.size(), i == 0 ? 3u : 2u);
            EXPECT_EQ(parts[i]->layer, "WYMIARY");
        }
        const auto j = nlohmann::ordered_json::parse(program_xdata(*parts[0])[2]);
        // Parsing and dumping again removes differences in spacing, while ordered_json keeps the
        // order of the keys, so the order is checked too.
        EXPECT_EQ(j.dump(), R"({"text":"Otwór Ø10","mark":"dot","kfix":2.0,"p1":[10.0,10.0],"loc":[40.0,30.0]})");
        // Looks at the raw string: the number has to be written as 2.0, not 2, with a space after
        // the colon.
        EXPECT_NE(program_xdata(*parts[0])[2].find("\"kfix\": 2.0"), std::string::npos);
        // The dot: a closed polyline of two half circles, width = its radius.
        const auto* dot = parts[pr.lines.size()];
        Pt c{0, 0};
        // The mean of the polygon's points is its centre, and the largest distance from it the
        // radius of the dot.
        for (const Pt& q : pr.shapes[0]) c = c + q;
        c = c * (1.0 / static_cast<double>(pr.shapes[0].size()));
        double r = 0;
        for (const Pt& q : pr.shapes[0]) r = std::max(r, std::hypot(q.x - c.x, q.y - c.y));
        if (const auto* lw = dot->as<dxf::LwPolylineData>()) {
            EXPECT_TRUE(lw->closed());
            ASSERT_EQ(lw->vertices.size(), 2u);
            // The line runs on a circle of half the radius with a width of the full radius, so it
            // covers from r/2 - r/2 = 0 to r/2 + r/2 = r and fills the disc. Width and vertices
            // must therefore change together.
            EXPECT_EQ(lw->const_width, r);
            // A bulge is the tangent of a quarter of the arc's angle: tan(180° / 4) = 1, a half
            // circle. Two of them close the circle.
            EXPECT_EQ(lw->vertices[0].bulge, 1.0);
            EXPECT_EQ(lw->vertices[1].bulge, 1.0);
            EXPECT_NEAR(lw->vertices[0].x, c.x - r / 2, 1e-12);
        } else {
            // R12 has no LWPOLYLINE, so the same shape comes as a POLYLINE, with the width given
            // as default start and end width.
            const auto* pl = dot->as<dxf::PolylineData>();
            ASSERT_TRUE(pl);
            EXPECT_TRUE(pl->closed());
            ASSERT_EQ(pl->vertices.size(), 2u);
            EXPECT_EQ(pl->default_start_width, r);
            EXPECT_EQ(pl->default_end_width, r);
            EXPECT_EQ(pl->vertices[1].bulge, 1.0);
        }
        EXPECT_EQ(parts.back()->as<dxf::TextData>()->text, "Otwór Ø10");
    }
}

TEST(DxfExportDims, LeaderWithArrowAndTwoLineText) {
    Document doc;
    auto l = dim(doc, DimKind::Leader, {0, 0}, {}, {30, 20});
    l->text = "Blacha\nS235";
    doc.notify();
    const auto& pr = l->primitives();
    for (const char* v : {"R12", "R2000"}) {
        SCOPED_TRACE(v);
        const auto back = read_back(write(doc, v, "leader_arrow").path);
        const auto all = model(back);
        std::map<std::string, int> counts;
        for (const auto* e : all) {
            ++counts[std::string(e->type)];
            // Both text lines in R12 belong to the same leader, so they carry the same name as the
            // other parts.
            EXPECT_EQ(program_xdata(*e).at(1), "LD0");
        }
        EXPECT_EQ(counts["SOLID"], 1);
        if (std::string(v) == "R12") {
            EXPECT_EQ(counts["TEXT"], 2);
        }
        else EXPECT_EQ(counts["MTEXT"], 1);
        // The type used for a line depends on the version and the line, so all three are summed.
        EXPECT_EQ(counts["LINE"] + counts["LWPOLYLINE"] + counts["POLYLINE"], static_cast<int>(pr.lines.size()));
    }
}

// ---------------------------------------------------------------- texts

TEST(DxfExportText, SingleLineTextAlignment) {
    struct Case {
        int h, v;
        int want_h, want_v;
        // Whether a second point is expected in the file. DXF needs one as soon as either code is
        // not 0; then that point places the text.
        bool align;
    };
    // Codes come as a stored state brings them; one the tables do not hold
    // leaves left and baseline.
    const std::vector<Case> cases = {{0, 0, 0, 0, false}, {1, 2, 1, 2, true}, {2, 3, 2, 3, true},
                                     {0, 1, 0, 1, true},  {5, 0, 0, 0, false}, {1, 7, 1, 0, true}};
    Document doc;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto t = text(doc, "T", {10.0 * static_cast<double>(i), 5});
        // Sets the codes through the stored state so that values outside the tables, such as 5 and
        // 7, get in as well.
        t->set_state_json(nlohmann::ordered_json{{"halign", cases[i].h}, {"valign", cases[i].v}});
        t->rotation = 30;
        t->height = 2.5;
    }
    const auto back = read_back(write(doc, "R2010", "align").path);
    const auto ts = of_type(back, "TEXT");
    ASSERT_EQ(ts.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* t = ts[i]->as<dxf::TextData>();
        EXPECT_EQ(t->halign, cases[i].want_h);
        EXPECT_EQ(t->valign, cases[i].want_v);
        EXPECT_EQ(t->has_align, cases[i].align);
        EXPECT_EQ(t->height, 2.5);
        EXPECT_EQ(t->rotation, 30.0);
        // The insertion point must hold the text's own position even when the alignment point is
        // the one that counts.
        expect_pt(t->insert, {10.0 * static_cast<double>(i), 5}, "insert");
        if (cases[i].align) expect_pt(t->align, {10.0 * static_cast<double>(i), 5}, "align");
    }
}

// A text of several lines: one MTEXT from R2000 on, one TEXT per line in R12.
TEST(DxfExportText, MultiLineTextAsMtextOrLines) {
    struct Case {
        int h, v;
        // Attachment points are numbered by rows from the top: 1 to 3 top, 4 to 6 middle, 7 to 9
        // bottom. Middle and right is 4 + 2 = 6, top and centre 1 + 1 = 2. Baseline counts as
        // bottom, and unknown codes give 7, bottom left.
        int attachment;
    };
    const std::vector<Case> cases = {{0, 0, 7}, {1, 1, 8}, {2, 2, 6}, {1, 3, 2}, {9, 9, 7}};
    Document doc;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto t = text(doc, "jeden\ndwa {x}\nC:\\trzy", {0, 100.0 * static_cast<double>(i)}, 3.0);
        t->set_state_json(nlohmann::ordered_json{{"halign", cases[i].h}, {"valign", cases[i].v}});
        t->rotation = 90;
    }
    const auto back = read_back(write(doc, "R2000", "mtext").path);
    const auto ms = of_type(back, "MTEXT");
    ASSERT_EQ(ms.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto* m = ms[i]->as<dxf::MTextData>();
        EXPECT_EQ(m->attachment, cases[i].attachment) << i;
        // In MTEXT a line break is \P, and braces and backslashes are formatting characters, so
        // those in the text need a backslash before them.
        EXPECT_EQ(m->text, "jeden\\Pdwa \\{x\\}\\PC:\\\\trzy");
        EXPECT_EQ(m->height, 3.0);
        EXPECT_EQ(m->rotation, 90.0);
        expect_pt(m->insert, {0, 100.0 * static_cast<double>(i)}, "insert");
    }

    // R12: three TEXTs 5/3 × height apart, laid out from the alignment.
    const auto r12 = read_back(write(doc, "R12", "mtext").path);
    const auto ts = of_type(r12, "TEXT");
    // Three lines per text, written one after the other, so line k of text i is at 3 * i + k.
    ASSERT_EQ(ts.size(), 3 * cases.size());
    const double step = 3.0 * 5.0 / 3.0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const double y = 100.0 * static_cast<double>(i);
        // The rotation is 90°: lines step along -x.
        const double shift = cases[i].v == 3 ? 0.0 : cases[i].v == 2 ? step : 2 * step;
        // The offset is measured upwards from the anchor, with a step of 5. Bottom-aligned text
        // has its lines at 10, 5 and 0, so the last sits on the anchor; middle gives 5, 0 and -5;
        // top starts at 0. Turned by 90°, up is -x, hence the minus sign below.
        for (std::size_t k = 0; k < 3; ++k) {
            const auto* t = ts[3 * i + k]->as<dxf::TextData>();
            const double o = shift - static_cast<double>(k) * step;
            // Left and baseline, or unknown codes, are checked at the insertion point, the other
            // cases at the alignment point.
            const dxf::Vec3 p = (cases[i].h == 0 && cases[i].v == 0) || cases[i].h > 2 ? t->insert : t->align;
            EXPECT_NEAR(p.x, -o, 1e-9);
            EXPECT_NEAR(p.y, y, 1e-9);
            EXPECT_EQ(t->rotation, 90.0);
            if (cases[i].h <= 2) {
                // Vertical code 0 is expected as 1, bottom, once the text is split into lines.
                EXPECT_EQ(t->valign, cases[i].v == 0 ? 1 : cases[i].v);
            }
        }
        EXPECT_EQ(ts[3 * i]->as<dxf::TextData>()->text, "jeden");
        // A plain TEXT needs no escaping, so the backslash stays single, unlike in the MTEXT
        // above.
        EXPECT_EQ(ts[3 * i + 2]->as<dxf::TextData>()->text, "C:\\trzy");
    }
}

TEST(DxfExportText, PolishTextSurvivesEveryVersion) {
    Document doc;
    text(doc, POLISH, {0, 0});
    // In R12 this one becomes further TEXT entities, so only the first TEXT is compared in every
    // version.
    text(doc, POLISH + "\n" + POLISH, {0, 10});
    for (const auto& v : ALL_VERSIONS) {
        SCOPED_TRACE(v);
        const auto back = read_back(write(doc, v, "polish").path);
        const auto ts = of_type(back, "TEXT");
        ASSERT_FALSE(ts.empty());
        EXPECT_EQ(ts[0]->as<dxf::TextData>()->text, POLISH);
        if (v != "R12") {
            EXPECT_EQ(of_type(back, "MTEXT").at(0)->as<dxf::MTextData>()->text, POLISH + "\\P" + POLISH);
        }
    }
}

}  // namespace
