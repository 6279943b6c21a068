// The DXF writer on a synthetic drawing in every written version: the file
// passes python3-ezdxf's audit, its handles are unique and its owners
// right, and it reads back through the layer's reader with the same data.
#include <gtest/gtest.h>

// The drawing fills the writer's argument structs by designated initialisers
// that name only what it needs; g++ 12 warns for every member left to its
// default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fileio/dxf/dimvars.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf/writer.h"
#include "support/paths.h"
#include "support/process.h"

namespace {

namespace dxf = vm::dxf;
using dxf::Vec2;
using dxf::Vec3;

// The audit test loops over this list and the parameterised suite at the end of the file is built
// from it, so adding a release here extends all three tests.
const std::vector<std::string> VERSIONS = {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"};

// Ø does not exist in Windows-1250 while ±, ą, ę, ł and Ż do, so below R2007 this one string
// covers both letters the code page can hold and one that it cannot.
const std::string POLISH = "Ø10 ±0,1 ąęłŻ";
const std::string STYLE_JSON = R"({"text_h": 3.5, "arrow": 2.5, "comma": true, "unit": "\u00f8"})";

// Creating a directory that already exists is not an error, so this can be called again for each
// file written.
std::string out_dir() {
    const std::string d = vm::test::binary_dir() + "/dxf_writer";
    std::filesystem::create_directories(d);
    return d;
}

// What the synthetic drawing holds, kept for the comparison.
struct Drawing {
    // The fields are x, y, start width, end width and bulge. A bulge is the tangent of a quarter
    // of the arc's angle: 0.41421356 is tan 22.5°, a 90° arc, and -1 is a clockwise half circle.
    // build() closes this outline, so the -1 on the last vertex bends the segment from (0, 50)
    // back to (0, 0).
    std::vector<dxf::LwVertex> poly = {{0, 0, 0, 0, 0}, {100, 0, 0, 0, 0.41421356237309503}, {100, 50, 0, 0, 0},
                                       {0, 50, 0, 0, -1.0}};
    // This one stays open, so the 0.5 on its last vertex has no segment to bend; it must survive
    // the trip all the same.
    std::vector<dxf::LwVertex> poly2 = {{10, 10, 0, 0, 0}, {20.5, 10.25, 0, 0, 0}, {20.5, 30.125, 0, 0, 0.5}};
    std::vector<dxf::HatchVertex> loop1 = {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}};
    // Lies wholly inside loop1, so the hatches have an island.
    std::vector<dxf::HatchVertex> loop2 = {{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 30, 0}};
    std::vector<double> dashes = {3.0, -1.5};
    // These stay empty until build() fills them, which it does only from R2000 on. A Drawing made
    // just for comparison therefore has no hatch data, and the hatch checks use literal values.
    dxf::HatchPath paths[2];
    dxf::PatternLine lines[1];
    std::string long_text;
    std::vector<dxf::Tag> xdata;
    std::vector<dxf::DimOverride> overrides;
    std::string dim_block;

    Drawing() {
        for (int i = 0; i < 40; ++i) long_text += "Wiersz " + std::to_string(i) + " żółć Ø ±\\P";
        long_text += "koniec";
    }
};

// XDATA of every value type, with a nested list and a non-ASCII string.
std::vector<dxf::Tag> reference_xdata() {
    // Built afresh on each call, so the reading test can compare against it without running
    // build(). The braces inside the 1000 string are plain text; only the 1002 tags open and close
    // a list. Codes 1010, 1020 and 1030 together make one point.
    return {dxf::Tag::text(1000, "LTEXT"), dxf::Tag::text(1000, "LT0"), dxf::Tag::text(1000, "Łódź {\"a\": 1}"),
            dxf::Tag::real(1040, 0.1), dxf::Tag::integer(1070, -3), dxf::Tag::integer(1071, 123456),
            dxf::Tag::text(1002, "{"), dxf::Tag::real(1010, 1.5), dxf::Tag::real(1020, 2.5),
            dxf::Tag::real(1030, 0.0), dxf::Tag::text(1002, "}")};
}

// The defaults mean "no colour of its own": 256 is the DXF index for BYLAYER, and -1 is what the
// reading test expects where there is no true colour.
dxf::Attribs at(std::string_view layer, int color = 256, std::int32_t tc = -1) {
    dxf::Attribs a;
    a.layer = layer;
    a.color = color;
    a.true_color = tc;
    return a;
}

// Builds the drawing into d; what it needs to outlive the call is in w.
void build(dxf::NewDocument& d, Drawing& w) {
    // The digits of the DXF version code: R12 is 1009, R2000 is 1015, R2004 is 1018 and R2007 is
    // 1021. The conditions below and in the tests compare against these, and both sides must use
    // the same limits or the expected entity list no longer fits.
    const int v = d.version_number();
    // The value 4 means millimetres. R12 has no such variable, and the reading test checks that it
    // is absent there.
    if (v >= 1015) d.header().set_int("$INSUNITS", 4);
    d.header().set_int("$MEASUREMENT", 1);
    d.header().set_real("$DIMSCALE", 2.0);
    d.header().set_int("$DIMDEC", 2);
    if (v >= 1018) d.header().add_custom("VELLOMAR_DIMSTYLE", STYLE_JSON);

    // Positive lengths are dashes and negative ones gaps. The pattern length is the sum of the
    // absolute values, here 5.0 + 2.5 = 7.5, which the reading test expects as total_length.
    d.add_linetype({"DASHED", "Dashed __ __ __", {5.0, -2.5}});
    d.add_linetype({"CENTER", "Center ____ _ ____", {12.7, -6.35, 1.5, -6.35}});
    d.layer("0").color = 3;
    auto& kontur = d.layer("KONTUR");
    kontur.color = 1;
    // True colour exists from R2004 on. Older versions keep only the index set beside it, so the
    // layer needs both.
    kontur.true_color = 0xFF8000;
    auto& osie = d.layer("OSIE");
    osie.color = 5;
    osie.true_color = 0x123456;
    osie.linetype = "CENTER";
    d.layer("PODKŁAD").color = 8;
    d.layer("WYMIARY").color = 4;
    d.add_text_style({.name = "Arial B", .font = "arial.ttf", .family = "Arial", .bold = true});
    // XDATA is filed under an application name that has to stand in the APPID table; the line
    // below attaches its data under this one.
    d.add_appid("OSTRANVELDE");

    // The reading test walks model space in file order, so the order of the calls from here on is
    // part of the contract. An entity added, moved or put under another version condition needs
    // the same change in the list of expected types and in the checks that follow it.
    auto& msp = d.modelspace();
    w.xdata = reference_xdata();
    // The end point pairs a very small with a large, many-digit number, and it is later compared
    // for exact equality, so numbers printed with too few digits fail.
    auto line = msp.add_line({.start = {0.1, 0.2, 0}, .end = {1e-7, 123456.789, 0}}, at("KONTUR"));
    msp.add_xdata(line, "OSTRANVELDE", w.xdata);
    msp.add_point({.location = {5, 6, 0}}, at("0", 2));
    dxf::Attribs circle_at = at("KONTUR", 3, 0x00FF00);
    circle_at.linetype = "DASHED";
    msp.add_circle({.center = {50, 50, 0}, .radius = 12.5}, circle_at);
    msp.add_arc({.center = {-10, 20, 0}, .radius = 7.25, .start_angle = 30, .end_angle = 300.5}, at("KONTUR"));
    if (v >= 1015)
        msp.add_ellipse({.center = {100, 100, 0}, .major_axis = {20, 10, 0}, .ratio = 0.5, .start_param = 0.25,
                         .end_param = 4.0},
                        at("KONTUR"));
    msp.add_lwpolyline({.vertices = w.poly, .flags = 1}, at("KONTUR"));
    msp.add_polyline2d({.vertices = w.poly2, .flags = 0}, at("OSIE"));

    if (v >= 1015) {
        auto& paths = w.paths;
        auto& lines = w.lines;
        // Bit 2 marks a polyline path and bit 1 the external boundary, so the outer loop has 3 and
        // the inner one just 2.
        paths[0] = {.flags = 2 | 1, .closed = true, .vertices = w.loop1};
        paths[1] = {.flags = 2, .closed = true, .vertices = w.loop2};
        // The offset is the step from one pattern line to the next. It points at 135°, square to
        // the 45° lines, and its length is 2.2627417 × √2 = 3.2, the distance between the lines.
        lines[0] = {.angle = 45.0, .base = {0, 0}, .offset = {-2.2627416997969525, 2.2627416997969525}, .dashes = w.dashes};
        dxf::HatchData solid{.pattern_name = "SOLID", .solid = true, .pattern_type = 1, .paths = paths};
        msp.add_hatch(solid, at("KONTUR", 1));
        dxf::HatchData pattern{.pattern_name = "ANSI31", .pattern_type = 1, .pattern_angle = 0.0,
                               .pattern_scale = 1.0, .paths = paths, .pattern = lines};
        msp.add_hatch(pattern, at("KONTUR", 256, 0x0000FF));
    }
    dxf::SolidData solid;
    solid.corners[0] = {0, 0, 0};
    solid.corners[1] = {10, 0, 0};
    // SOLID stores its last two corners crosswise: the third lies opposite the second across the
    // shape. This order gives a square; going round the outline instead would give a bow tie.
    solid.corners[2] = {0, 10, 0};
    solid.corners[3] = {10, 10, 0};
    // One bit for each corner given: 15 is all four, and the three-cornered arrowhead below uses
    // 7.
    solid.present = 15;
    msp.add_solid(solid, at("KONTUR"));
    // halign 1 with valign 2 is centred and middle. Justification other than the default is placed
    // by the alignment point, so has_align is set with it.
    msp.add_text({.text = POLISH, .style = "Arial B", .insert = {10, 20, 0}, .align = {10, 20, 0}, .has_align = true,
                  .height = 3.5, .rotation = 15.0, .halign = 1, .valign = 2},
                 at("0"));
    // Names no style and no alignment point, so it tests the defaults: it must read back with
    // style "Standard" and has_align false.
    msp.add_text({.text = "plain", .insert = {1, 2, 0}, .height = 2.5}, at("0"));
    if (v >= 1015)
        msp.add_mtext({.text = w.long_text, .insert = {0, -20, 0}, .height = 2.5, .attachment = 7}, at("0"));

    // A linear dimension with its block and a style override.
    auto& blk = d.add_anonymous_block('D');
    w.dim_block = blk.name();
    blk.add_line({.start = {0, 0, 0}, .end = {0, 15, 0}}, at("WYMIARY"));
    blk.add_line({.start = {0, 12, 0}, .end = {100, 12, 0}}, at("WYMIARY"));
    // A filled arrowhead with its tip at (0, 12), 2.5 long and 11.6 to 12.4, so 0.8, wide.
    dxf::SolidData arrow;
    arrow.corners[0] = {0, 12, 0};
    arrow.corners[1] = {2.5, 12.4, 0};
    arrow.corners[2] = {2.5, 11.6, 0};
    arrow.present = 7;
    blk.add_solid(arrow, at("WYMIARY"));
    blk.add_text({.text = "100", .insert = {50, 13, 0}, .align = {50, 13, 0}, .has_align = true, .height = 3.5,
                  .halign = 1},
                 at("WYMIARY"));
    blk.add_point({.location = {0, 0, 0}}, at("WYMIARY"));
    // The order matters, as the reading test picks the overrides out by index.
    w.overrides = {dxf::NewDocument::dim_var("dimtxt", 3.5), dxf::NewDocument::dim_var("dimdec", 2),
                   dxf::NewDocument::dim_var("dimpost", "<> mm"), dxf::NewDocument::dim_var("dimtp", 0.1)};
    // Becomes the fifth override. From R2000 on it comes back as the handle of the arrow's block
    // record, in R12 as the block name; if nothing is returned here, the later count of five
    // fails.
    if (auto a = d.dim_arrow("OPEN")) w.overrides.push_back(*a);
    // The low bits hold the dimension kind, 0 for linear, and 32 says that the block is used by
    // this dimension alone. "<>" stands for the measured value.
    dxf::DimensionData dim{.block = w.dim_block, .style = "Standard", .text = "<>", .flags = 0 | 32};
    dim.defpoint = {100, 12, 0};
    dim.text_mid = {50, 13, 0};
    // The two measured points, (0, 0) and (100, 0), lie 100 apart, which is the text drawn in the
    // block; the dimension line runs at y = 12.
    dim.defpoint2 = {0, 0, 0};
    dim.defpoint3 = {100, 0, 0};
    // Four bits for the four points assigned above; bit 2 stays clear, as no other point is filled
    // in.
    dim.present = (1 << 0) | (1 << 1) | (1 << 3) | (1 << 4);
    msp.add_dimension(dim, w.overrides, at("WYMIARY"));

    if (v >= 1015) {
        // The definition has to come first because the image refers to it by the returned handle.
        // u and v are the size of one pixel, so 640 × 480 pixels at 0.25 cover 160 × 120 units.
        const auto def = d.add_image_def({.file_name = "C:/rysunki/podkład.png", .size = {640, 480}});
        dxf::ImageData img{.insert = {-100, -100, 0}, .u = {0.25, 0, 0}, .v = {0, 0.25, 0}, .size = {640, 480},
                           .image_def = def, .flags = 1 | 2 | 8, .fade = 50};
        msp.add_image(img, at("PODKŁAD"));
    }
}

// The comparison is exact, with no tolerance: a coordinate that loses its last digit on the way
// through the text file fails.
void expect_near(Vec3 a, Vec3 b, const char* what) {
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
}

// The path depends on the version alone, so each test that writes a version replaces the same
// file.
std::string written(const std::string& version) { return out_dir() + "/synthetic_" + version + ".dxf"; }

std::string write_synthetic(const std::string& version) {
    dxf::NewDocument d(version);
    // Stays in scope until save_file() has returned, because the document may still refer to data
    // that build() put here.
    Drawing w;
    build(d, w);
    const std::string path = written(version);
    d.save_file(path);
    return path;
}

class WriterRoundTrip : public ::testing::TestWithParam<std::string> {};

// Every version: the drawing reads back through the layer's reader with
// the same header, tables, entities, XDATA, dimension block and image.
TEST_P(WriterRoundTrip, ReadsBackIdentically) {
    const std::string version = GetParam();
    const std::string path = write_synthetic(version);
    // With recovery off and the repair count required to be 0, a file that can be read only after
    // mending does not pass.
    const auto doc = dxf::read_file(path, {.recover = false});
    const int v = doc.version_number();
    // The parameter is a release name such as R12, so an empty document of that release supplies
    // the version to compare with.
    EXPECT_EQ(doc.version, dxf::NewDocument(version).version());
    EXPECT_EQ(doc.audit.repairs, 0);

    // Header.
    EXPECT_EQ(doc.header.integer("$MEASUREMENT"), 1);
    EXPECT_EQ(doc.header.real("$DIMSCALE"), 2.0);
    if (v >= 1015) {
        EXPECT_EQ(doc.header.integer("$INSUNITS"), 4);
    } else {
        EXPECT_FALSE(doc.header.find("$INSUNITS"));
    }
    if (v >= 1018) {
        EXPECT_EQ(doc.header.custom_property("VELLOMAR_DIMSTYLE"), STYLE_JSON);
    }
    // From R2007 on DXF text is UTF-8 and the code page entry no longer governs it; before that,
    // the Polish text relies on ANSI_1250.
    EXPECT_EQ(doc.header.string("$DWGCODEPAGE"), v >= 1021 ? "ANSI_1252" : "ANSI_1250");
    ASSERT_TRUE(doc.header.find("$HANDSEED"));

    // Tables.
    const auto* kontur = doc.layer("KONTUR");
    ASSERT_TRUE(kontur);
    EXPECT_EQ(kontur->color, 1);
    EXPECT_EQ(kontur->true_color, v >= 1018 ? 0xFF8000 : -1);
    ASSERT_TRUE(doc.layer("OSIE"));
    EXPECT_EQ(doc.layer("OSIE")->linetype, "CENTER");
    ASSERT_TRUE(doc.layer("PODKŁAD"));
    EXPECT_EQ(doc.layer("0")->color, 3);
    ASSERT_TRUE(doc.linetype("DASHED"));
    ASSERT_EQ(doc.linetype("DASHED")->elements.size(), 2u);
    EXPECT_EQ(doc.linetype("DASHED")->elements[1].length, -2.5);
    EXPECT_EQ(doc.linetype("DASHED")->total_length, 7.5);
    // build() never adds Continuous, the Standard styles or ACAD, so finding them shows that the
    // writer supplies these entries itself.
    EXPECT_TRUE(doc.linetype("Continuous"));
    const auto* style = doc.style("Arial B");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->font, "arial.ttf");
    EXPECT_TRUE(style->has_font_data);
    EXPECT_EQ(style->family, "Arial");
    EXPECT_TRUE(style->bold);
    EXPECT_FALSE(style->italic);
    EXPECT_TRUE(doc.style("Standard"));
    EXPECT_TRUE(doc.dimstyle("Standard"));
    EXPECT_TRUE(doc.appid("ACAD"));
    EXPECT_TRUE(doc.appid("OSTRANVELDE"));

    // Not passed through build(): its member initialisers and constructor alone give the polylines
    // and the long text to compare with.
    Drawing w;
    std::vector<const dxf::Entity*> ents;
    for (const auto& e : doc.modelspace()) ents.push_back(&e);
    std::vector<std::string> types;
    for (auto* e : ents) types.emplace_back(e->type);
    // R12 ends up with 10 entities and the later versions with 15, the extra ones being ELLIPSE,
    // two HATCH, MTEXT and IMAGE.
    std::vector<std::string> want = {"LINE", "POINT", "CIRCLE", "ARC"};
    if (v >= 1015) want.push_back("ELLIPSE");
    want.push_back(v >= 1015 ? "LWPOLYLINE" : "POLYLINE");
    want.push_back("POLYLINE");
    if (v >= 1015) {
        want.push_back("HATCH");
        want.push_back("HATCH");
    }
    for (auto t : {"SOLID", "TEXT", "TEXT"}) want.push_back(t);
    if (v >= 1015) want.push_back("MTEXT");
    want.push_back("DIMENSION");
    if (v >= 1015) want.push_back("IMAGE");
    // Has to be an ASSERT: the blocks below index ents and use the typed data on the strength of
    // this match.
    ASSERT_EQ(types, want);
    // A shared cursor over ents. Each block must advance it once per entity it covers, under the
    // same version condition as in build(), or the blocks after it look at the wrong entity.
    std::size_t i = 0;

    // LINE with XDATA.
    {
        const auto& e = *ents[i++];
        const auto* d = e.as<dxf::LineData>();
        ASSERT_TRUE(d);
        expect_near(d->start, {0.1, 0.2, 0}, "line start");
        expect_near(d->end, {1e-7, 123456.789, 0}, "line end");
        EXPECT_EQ(e.layer, "KONTUR");
        const auto x = e.xdata("OSTRANVELDE");
        const auto wx = reference_xdata();
        ASSERT_EQ(x.size(), wx.size());
        for (std::size_t k = 0; k < x.size(); ++k) {
            EXPECT_EQ(x[k].code, wx[k].code) << k;
            // The group code decides which field of a tag holds its value: num.f for 1010 to 1040,
            // num.i for 1070 and 1071, and the string for 1000 and 1002.
            if (dxf::value_type(wx[k].code) == dxf::ValueType::Double) EXPECT_EQ(x[k].num.f, wx[k].num.f) << k;
            else if (dxf::is_integer(dxf::value_type(wx[k].code))) EXPECT_EQ(x[k].num.i, wx[k].num.i) << k;
            else EXPECT_EQ(x[k].str(), wx[k].str()) << k;
        }
    }
    // POINT
    {
        const auto& e = *ents[i++];
        expect_near(e.as<dxf::PointData>()->location, {5, 6, 0}, "point");
        EXPECT_EQ(e.color, 2);
    }
    // CIRCLE with true colour and linetype
    {
        const auto& e = *ents[i++];
        const auto* c = e.as<dxf::CircleData>();
        expect_near(c->center, {50, 50, 0}, "circle");
        EXPECT_EQ(c->radius, 12.5);
        EXPECT_EQ(e.color, 3);
        EXPECT_EQ(e.true_color, v >= 1018 ? 0x00FF00 : -1);
        EXPECT_EQ(e.linetype, "DASHED");
    }
    // ARC
    {
        // An ARC is read into the same struct as a CIRCLE, with the two angles, in degrees, filled
        // in.
        const auto* c = ents[i++]->as<dxf::CircleData>();
        EXPECT_EQ(c->radius, 7.25);
        EXPECT_EQ(c->start_angle, 30);
        EXPECT_EQ(c->end_angle, 300.5);
    }
    if (v >= 1015) {
        const auto* el = ents[i++]->as<dxf::EllipseData>();
        expect_near(el->major_axis, {20, 10, 0}, "ellipse axis");
        EXPECT_EQ(el->ratio, 0.5);
        EXPECT_EQ(el->start_param, 0.25);
        EXPECT_EQ(el->end_param, 4.0);
    }
    // The lightweight polyline (a POLYLINE in R12) and the 2D polyline.
    for (const auto* verts : {&w.poly, &w.poly2}) {
        const auto& e = *ents[i++];
        std::vector<dxf::LwVertex> got;
        bool closed = false;
        // as<> gives null when the entity holds another type, which sorts the two forms apart. The
        // second outline takes the else branch in all versions, the first one only in R12.
        if (const auto* lw = e.as<dxf::LwPolylineData>()) {
            got.assign(lw->vertices.begin(), lw->vertices.end());
            closed = lw->closed();
        } else {
            const auto* pl = e.as<dxf::PolylineData>();
            ASSERT_TRUE(pl);
            closed = (pl->flags & 1) != 0;
            for (const auto& pv : pl->vertices)
                got.push_back({pv.location.x, pv.location.y, pv.start_width, pv.end_width, pv.bulge});
            // A POLYLINE's vertices follow it as separate records, and SEQEND ends the run.
            EXPECT_EQ(e.children.back().type, "SEQEND");
        }
        // Only the first outline was written with the closed flag.
        EXPECT_EQ(closed, verts == &w.poly);
        ASSERT_EQ(got.size(), verts->size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].x, (*verts)[k].x);
            EXPECT_EQ(got[k].y, (*verts)[k].y);
            EXPECT_EQ(got[k].bulge, (*verts)[k].bulge);
        }
    }
    if (v >= 1015) {
        for (int k = 0; k < 2; ++k) {
            const auto& e = *ents[i++];
            const auto* h = e.as<dxf::HatchData>();
            ASSERT_TRUE(h);
            EXPECT_EQ(h->solid, k == 0);
            EXPECT_EQ(h->pattern_name, k == 0 ? "SOLID" : "ANSI31");
            ASSERT_EQ(h->paths.size(), 2u);
            EXPECT_EQ(h->paths[0].flags, 3);
            ASSERT_EQ(h->paths[1].vertices.size(), 4u);
            EXPECT_EQ(h->paths[1].vertices[2].x, 30);
            if (k == 1) {
                ASSERT_EQ(h->pattern.size(), 1u);
                EXPECT_EQ(h->pattern[0].angle, 45.0);
                EXPECT_EQ(h->pattern[0].offset.x, -2.2627416997969525);
                ASSERT_EQ(h->pattern[0].dashes.size(), 2u);
                EXPECT_EQ(h->pattern[0].dashes[1], -1.5);
                EXPECT_EQ(e.true_color, v >= 1018 ? 0x0000FF : -1);
            }
        }
    }
    {
        const auto* s = ents[i++]->as<dxf::SolidData>();
        expect_near(s->corners[3], {10, 10, 0}, "solid");
    }
    {
        const auto& e = *ents[i++];
        const auto* t = e.as<dxf::TextData>();
        EXPECT_EQ(t->text, POLISH);
        EXPECT_EQ(t->style, "Arial B");
        EXPECT_EQ(t->height, 3.5);
        EXPECT_EQ(t->rotation, 15.0);
        EXPECT_EQ(t->halign, 1);
        EXPECT_EQ(t->valign, 2);
        EXPECT_TRUE(t->has_align);
        expect_near(t->align, {10, 20, 0}, "text align");
        // This block covers both TEXT entities, so it advances the cursor a second time.
        const auto* plain = ents[i++]->as<dxf::TextData>();
        EXPECT_EQ(plain->text, "plain");
        EXPECT_EQ(plain->style, "Standard");
        EXPECT_FALSE(plain->has_align);
    }
    if (v >= 1015) {
        const auto* m = ents[i++]->as<dxf::MTextData>();
        EXPECT_EQ(m->text, w.long_text);
        EXPECT_EQ(m->attachment, 7);
    }
    {
        const auto& e = *ents[i++];
        const auto* dim = e.as<dxf::DimensionData>();
        ASSERT_TRUE(dim);
        EXPECT_EQ(dim->block, "*D1");
        EXPECT_EQ(dim->type(), 0);
        EXPECT_EQ(dim->flags, 32);
        EXPECT_EQ(dim->text, "<>");
        // 14 is the DXF group code of this point, the second of the two measured ones.
        expect_near(dim->defpoint3, {100, 0, 0}, "dim 14");
        const auto ov = dxf::dim_overrides(e);
        ASSERT_EQ(ov.size(), 5u);
        EXPECT_EQ(ov[0].name(), "dimtxt");
        EXPECT_EQ(ov[0].value.num.f, 3.5);
        EXPECT_EQ(ov[1].name(), "dimdec");
        EXPECT_EQ(ov[1].value.num.i, 2);
        EXPECT_EQ(ov[2].value.str(), "<> mm");
        if (v >= 1015) {
            EXPECT_EQ(ov[4].name(), "dimblk");
            // The override's value is a handle here, so it is followed to the record it names,
            // which must be the arrow's block record and not the block itself.
            const auto* rec = doc.record(static_cast<std::uint64_t>(ov[4].value.num.i));
            ASSERT_TRUE(rec);
            EXPECT_EQ(rec->type, "BLOCK_RECORD");
            EXPECT_TRUE(doc.block("_Open"));
        } else {
            EXPECT_EQ(ov[4].name(), "dimblk_name");
            EXPECT_EQ(ov[4].value.str(), "_Open");
        }
        const auto* blk = doc.block("*D1");
        ASSERT_TRUE(blk);
        // Bit 1 marks an anonymous block.
        EXPECT_EQ(blk->flags & 1, 1);
        // Two lines, the arrowhead, the text and the point, in the order build() added them.
        ASSERT_EQ(blk->entities.size(), 5u);
        EXPECT_EQ(blk->entities[2].type, "SOLID");
        EXPECT_EQ(blk->entities[3].as<dxf::TextData>()->text, "100");
    }
    if (v >= 1015) {
        const auto& e = *ents[i++];
        const auto* img = e.as<dxf::ImageData>();
        ASSERT_TRUE(img);
        EXPECT_EQ(img->fade, 50);
        EXPECT_EQ(img->flags, 11);
        expect_near(img->u, {0.25, 0, 0}, "image u");
        const auto* def = doc.object(img->image_def);
        ASSERT_TRUE(def);
        const auto* dd = def->as<dxf::ImageDefData>();
        ASSERT_TRUE(dd);
        EXPECT_EQ(dd->file_name, "C:/rysunki/podkład.png");
        EXPECT_EQ(dd->size.x, 640);
        // The link runs both ways: the image names its reactor, and the reactor's owner is the
        // image.
        const auto* reactor = doc.object(img->reactor);
        ASSERT_TRUE(reactor);
        EXPECT_EQ(reactor->type, "IMAGEDEF_REACTOR");
        EXPECT_EQ(reactor->owner, e.handle);
        EXPECT_TRUE(doc.named_object("ACAD_IMAGE_DICT"));
    }
}

// Handles are unique over the whole file and every owner pointer names
// the record that owns it.
TEST_P(WriterRoundTrip, HandlesAreUniqueAndOwnersRight) {
    const std::string version = GetParam();
    const auto doc = dxf::read_file(write_synthetic(version));
    const int v = doc.version_number();
    // Ordered by handle, so its last key is the highest handle in the file; the seed check below
    // relies on that.
    std::map<std::uint64_t, std::string> seen;
    std::vector<std::string> dup;
    // Collects problems instead of failing at once. A record with handle 0 is noted and left out
    // of the map, so several such records are not also reported as duplicates of one another.
    auto add = [&](const dxf::Record& r) {
        if (!r.handle) {
            dup.push_back("no handle: " + std::string(r.type));
            return;
        }
        auto [it, fresh] = seen.emplace(r.handle, std::string(r.type));
        if (!fresh) dup.push_back(std::string(r.type) + " repeats the handle of " + it->second);
    };
    // Table heads join the check only from R2000 on, since add() reports any record without a
    // handle.
    if (v >= 1015)
        for (const auto& t : doc.tables) add(t.head);
    for (const auto& x : doc.layers) add(x);
    for (const auto& x : doc.linetypes) add(x);
    for (const auto& x : doc.styles) add(x);
    for (const auto& x : doc.dimstyles) add(x);
    for (const auto& x : doc.appids) add(x);
    for (const auto& x : doc.block_records) add(x);
    for (const auto& x : doc.vports) add(x);
    auto add_entity = [&](const dxf::Entity& e) {
        add(e);
        for (const auto& c : e.children) add(c);
    };
    for (const auto& b : doc.blocks) {
        add(b);
        add(b.end);
        for (const auto& e : b.entities) add_entity(e);
    }
    for (const auto& e : doc.entities) add_entity(e);
    for (const auto& o : doc.objects) add(o);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(dup.empty()) << dup.front();
    const auto seed = static_cast<std::uint64_t>(dxf::parse_handle(doc.header.string("$HANDSEED").value_or("")));
    // The seed is the next handle to be given out. If it did not lie above the highest one used, a
    // program adding to the file would create a duplicate.
    EXPECT_GT(seed, seen.rbegin()->first);
    if (v < 1015) return;

    // Owners.
    const auto* msp = doc.block_record("*Model_Space");
    ASSERT_TRUE(msp);
    for (const auto& e : doc.entities) {
        // The owner is the block record of model space, not the BLOCK of the same name. Vertices
        // and SEQEND belong to their polyline instead.
        EXPECT_EQ(e.owner, msp->handle) << e.type;
        for (const auto& c : e.children) EXPECT_EQ(c.owner, e.handle) << c.type;
    }
    for (const auto& b : doc.blocks) {
        const auto* rec = doc.block_record(b.name);
        ASSERT_TRUE(rec) << b.name;
        EXPECT_EQ(b.owner, rec->handle);
        EXPECT_EQ(b.end.owner, rec->handle);
        for (const auto& e : b.entities) EXPECT_EQ(e.owner, rec->handle) << b.name << " " << e.type;
    }
    std::map<std::string, std::uint64_t> heads;
    for (const auto& t : doc.tables) heads[std::string(t.name)] = t.head.handle;
    for (const auto& x : doc.layers) EXPECT_EQ(x.owner, heads["LAYER"]);
    for (const auto& x : doc.linetypes) EXPECT_EQ(x.owner, heads["LTYPE"]);
    for (const auto& x : doc.styles) EXPECT_EQ(x.owner, heads["STYLE"]);
    for (const auto& x : doc.appids) EXPECT_EQ(x.owner, heads["APPID"]);
    for (const auto& x : doc.dimstyles) EXPECT_EQ(x.owner, heads["DIMSTYLE"]);
    for (const auto& x : doc.block_records) EXPECT_EQ(x.owner, heads["BLOCK_RECORD"]);
    // Objects: the root has none, every other object's owner exists, and a
    // dictionary owns each of its entries.
    ASSERT_FALSE(doc.objects.empty());
    EXPECT_EQ(doc.objects.front().owner, 0u);
    // Looks among all records, not only objects, because an owner can be an entity: an image's
    // reactor is owned by the IMAGE.
    for (std::size_t k = 1; k < doc.objects.size(); ++k)
        EXPECT_TRUE(doc.record(doc.objects[k].owner)) << doc.objects[k].type;
    for (const auto& o : doc.objects)
        if (const auto* dict = o.as<dxf::DictionaryData>())
            for (const auto& entry : dict->entries) {
                const auto* child = doc.object(entry.handle);
                ASSERT_TRUE(child) << entry.name;
                EXPECT_EQ(child->owner, o.handle) << entry.name;
            }
    for (const auto& br : doc.block_records) {
        if (br.name != "*Model_Space" && br.name != "*Paper_Space") continue;
        // Checks the pair in both directions: the block record names its layout, and that layout
        // must name the same block record.
        const auto* layout = doc.object(br.layout);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->as<dxf::LayoutData>()->block_record, br.handle);
    }
}

// python3-ezdxf reads every version, of the synthetic drawing and of an
// empty one, and its audit finds nothing to fix.
TEST(WriterIndependentCheck, EveryVersionPassesTheAudit) {
    std::string files;
    for (const auto& v : VERSIONS) {
        files += " '" + write_synthetic(v) + "'";
        const std::string empty = out_dir() + "/empty_" + v + ".dxf";
        dxf::NewDocument(v).save_file(empty);
        files += " '" + empty + "'";
    }
    // One run of the script covers all the files. Error output is merged in so that a failure
    // message shows it; lines that do not start with a brace are passed over below.
    const auto r = vm::test::run("/usr/bin/python3 '" + vm::test::source_dir() + "/scripts/dxf/audit_dxf.py'" + files +
                                 " 2>&1");
    ASSERT_EQ(r.code, 0) << r.out;
    std::size_t lines = 0;
    std::size_t pos = 0;
    while (pos < r.out.size()) {
        const std::size_t nl = r.out.find('\n', pos);
        const std::string line = r.out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // A last line without a newline moves pos to the end, which stops the loop.
        pos = nl == std::string::npos ? r.out.size() : nl + 1;
        if (line.empty() || line.front() != '{') continue;
        const auto j = nlohmann::json::parse(line);
        SCOPED_TRACE(j["file"].get<std::string>());
        ++lines;
        ASSERT_FALSE(j.contains("exception")) << j.dump();
        EXPECT_EQ(j["errors"], 0) << j["messages"].dump();
        EXPECT_EQ(j["fixes"], 0) << j["messages"].dump();
        const bool r12 = j["version"] == "AC1009";
        // The version names have equal length, so comparing them as text orders them by number:
        // "AC1018" < "AC1021".
        EXPECT_EQ(j["codepage"], r12 || j["version"] < "AC1021" ? "ANSI_1250" : "ANSI_1252");
        EXPECT_NE(std::find(j["layers"].begin(), j["layers"].end(), "0"), j["layers"].end());
        if (j["file"].get<std::string>().find("empty_") != std::string::npos) {
            EXPECT_TRUE(j["entities"].empty());
            continue;
        }
        EXPECT_EQ(j["entities"]["DIMENSION"], 1);
        EXPECT_EQ(j["entities"]["TEXT"], 2);
        if (!r12) {
            EXPECT_EQ(j["entities"]["HATCH"], 2);
            EXPECT_EQ(j["entities"]["IMAGE"], 1);
            EXPECT_EQ(j["entities"]["MTEXT"], 1);
        }
    }
    // Two files for each of the seven versions make 14 reports. Without this count, a file the
    // script passed over in silence would go unnoticed.
    EXPECT_EQ(lines, 2 * VERSIONS.size()) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Versions, WriterRoundTrip, ::testing::ValuesIn(VERSIONS));

}  // namespace
