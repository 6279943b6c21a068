// The SVG reader on small files written here by hand: the drawing's units and
// y flip, every shape, ellipses, colours and layers, display:none, texts,
// images, `use` with its caps, style sheets, and malformed files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "core/model/entities.h"
#include "fileio/import_dispatch.h"
#include "fileio/qt/svg/svg_reader.h"
#include "fileio/readers/svg/svg_import.h"
#include "fileio/readers/import_common.h"
#include "shapes.h"

namespace {

namespace fs = std::filesystem;
using vm::svg::import_svg_bytes;
using vm::test::shapes_of;

// A drawing whose user unit is one millimetre.
std::string mm_doc(const std::string& body) {
    // One hundred user units over 100 mm make the scale exactly 1, so an expected value can be
    // worked out by eye: x stays as written and y becomes 100 - y. A circle at cy="40" is
    // therefore expected at y = 60. The closing tag must stay the last six characters, since
    // BoundedInput cuts it off to append more elements.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
           R"(width="100mm" height="100mm" viewBox="0 0 100 100">)" +
           body + "</svg>";
}

// One row of the table: a whole document as text and the two strings the import must give back.
struct Case {
    // Becomes the last part of the generated test's name, so it has to be unique in the table and
    // hold just letters, digits and underscores.
    const char* name;
    std::string in;
    // One line per entity in drawing order, joined by "\n" with none at the end; empty when
    // nothing is drawn.
    std::string shapes;
    // The report's full sentence, so a skipped element or a warning that a row does not expect
    // fails it as well.
    std::string summary;
};

class SvgCases : public ::testing::TestWithParam<Case> {};

// Geometry and report are checked separately with EXPECT, so a row whose shapes are wrong still
// shows what the report said.
TEST_P(SvgCases, ReadsAsExpected) {
    const Case& c = GetParam();
    const auto r = import_svg_bytes(c.in, "t.svg");
    EXPECT_EQ(shapes_of(*r.doc), c.shapes);
    EXPECT_EQ(r.report.summary(), c.summary);
}

// Without a viewBox a unit is a pixel of 25.4/96 mm: in "pixels" the height of 96 puts y = 0 at
// 25.4, and without a height the flip is about 1000 px, or 264.583333 mm. The number after a slash
// is the bulge of the segment that starts at that vertex, the tangent of a quarter of its angle: a
// 90 degree corner gives tan(22.5°) = 0.414214 and a half circle gives 1. The minus sign marks an
// arc that runs clockwise once y is flipped.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SvgCases,
    ::testing::Values(
        Case{"a4_in_mm",
             R"(<svg xmlns="http://www.w3.org/2000/svg" width="210mm" height="297mm" viewBox="0 0 210 297">)"
             R"(<line x1="10" y1="10" x2="200" y2="10" stroke="red"/></svg>)",
             "Line KOLOR FF0000: 10,287 200,287", "SVG: wczytano 1 obiektów (linia×1)"},
        Case{"pixels", R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="96"><line x1="0" y1="0" x2="96" y2="0" stroke="#00f"/></svg>)",
             "Line KOLOR 0000FF: 0,25.4 25.4,25.4", "SVG: wczytano 1 obiektów (linia×1)"},
        Case{"no_height_flips_about_1000",
             R"(<svg xmlns="http://www.w3.org/2000/svg"><line x1="0" y1="0" x2="0" y2="1000" stroke="black"/></svg>)",
             "Line KOLOR 000000: 0,264.583333 0,0", "SVG: wczytano 1 obiektów (linia×1)"},
        Case{"circle", mm_doc(R"(<circle cx="50" cy="50" r="5"/>)"), "Circle KOLOR 000000: c=50,50 r=5",
             "SVG: wczytano 1 obiektów (okrąg×1)"},
        Case{"ellipse", mm_doc(R"(<ellipse cx="50" cy="40" rx="10" ry="5" fill="none" stroke="lime"/>)"),
             "Ellipse KOLOR 00FF00: c=50,60 major=10,0 ratio=0.5", "SVG: wczytano 1 obiektów (elipsa×1)"},
        Case{"tall_ellipse", mm_doc(R"(<ellipse cx="50" cy="40" rx="5" ry="10"/>)"),
             "Ellipse KOLOR 000000: c=50,60 major=0,-10 ratio=0.5", "SVG: wczytano 1 obiektów (elipsa×1)"},
        Case{"rotated_ellipse", mm_doc(R"(<ellipse rx="10" ry="5" transform='rotate(30)'/>)"),
             "Ellipse KOLOR 000000: c=0,100 major=8.660254,-5 ratio=0.5", "SVG: wczytano 1 obiektów (elipsa×1)"},
        Case{"circular_ellipse", mm_doc(R"(<ellipse cx="10" cy="10" rx="4" ry="4"/>)"),
             "Circle KOLOR 000000: c=10,90 r=4", "SVG: wczytano 1 obiektów (okrąg×1)"},
        Case{"rect_with_round_corners",
             mm_doc(R"(<rect x="10" y="10" width="20" height="10" rx="2" fill="none" stroke="#123456"/>)"),
             "Polyline KOLOR 123456: 12,90 28,90/-0.414214 30,88 30,82/-0.414214 28,80 12,80/-0.414214 10,82 "
             "10,88/-0.414214 closed",
             "SVG: wczytano 1 obiektów (polilinia×1)"},
        Case{"rect_polygon_polyline",
             mm_doc(R"(<rect width="10" height="5"/><polygon points="0,0 10,0 10,10"/>)"
                    R"(<polyline points="0 0, 5 5 10 0"/>)"),
             "Polyline KOLOR 000000: 0,100 10,100 10,95 0,95 closed\n"
             "Polyline KOLOR 000000: 0,100 10,100 10,90 closed\nPolyline KOLOR 000000: 0,100 5,95 10,100",
             "SVG: wczytano 3 obiektów (polilinia×3)"},
        Case{"degenerate_shapes_left_out",
             mm_doc(R"(<rect width="0" height="5"/><circle r="0"/><ellipse rx="-1" ry="2"/><polyline points="1 1"/>)"
                    R"(<path d=""/>)"),
             "", "SVG: wczytano 0 obiektów; UWAGA: brak widocznej geometrii w pliku SVG"},
        Case{"path_arcs_exact",
             mm_doc(R"(<path d="M10 50 A10 10 0 0 1 30 50 L30 60 a 5 5 0 0 0 -10 0 z" stroke="red" fill="none"/>)"),
             "Polyline KOLOR FF0000: 10,50/-1 30,50 30,40/1 20,40 closed", "SVG: wczytano 1 obiektów (polilinia×1)"},
        Case{"path_relative_and_smooth",
             mm_doc(R"(<path d="m10 10 h10 v10 H10 Z M50 50 l5 0 5 0" fill="red"/>)"),
             "Polyline KOLOR FF0000: 10,90 20,90 20,80 10,80 closed\nPolyline KOLOR FF0000: 50,50 55,50 60,50",
             "SVG: wczytano 2 obiektów (polilinia×2)"},
        Case{"colours",
             mm_doc(R"(<line x2="1" stroke="none" fill="black"/><line x2="2" stroke="none" fill="none"/>)"
                    R"(<line x2="3" stroke='rgba(255,0,0,0)' fill='rgb(0, 128, 255)'/>)"
                    R"(<line x2="4" stroke="orange" stroke-opacity="0" fill="#abc" fill-opacity="0.5"/>)"
                    R"(<line x2="5" color="#010203" stroke="currentColor"/>)"),
             "Line KOLOR 000000: 0,100 1,100\nLine 0: 0,100 2,100\nLine KOLOR 0080FF: 0,100 3,100\n"
             "Line KOLOR AABBCC: 0,100 4,100\nLine KOLOR 010203: 0,100 5,100",
             "SVG: wczytano 5 obiektów (linia×5)"},
        Case{"display_none_and_hidden",
             mm_doc(R"(<g style="display:none"><line x2="1" stroke="red"/></g>)"
                    R"(<g display="none"><g><line x2="2"/></g></g><line x2="3" visibility="hidden"/>)"
                    R"(<defs><line id="d" x2="7"/></defs><clipPath><rect width="5" height="5"/></clipPath>)"),
             "Line KOLOR 000000: 0,100 3,100", "SVG: wczytano 1 obiektów (linia×1)"},
        Case{"groups_inherit_style_and_transform",
             mm_doc(R"(<g stroke="blue" transform='translate(10,0)'><g transform='scale(2)'><line x2="5"/></g></g>)"),
             "Line KOLOR 0000FF: 10,100 20,100", "SVG: wczytano 1 obiektów (linia×1)"},
        Case{"style_sheet",
             mm_doc(R"(<style>/* cut */ .cut { stroke: #ff0000 } #x{stroke:lime} line.b{stroke:blue} circle, rect {fill:none;stroke:teal}</style>)"
                    R"(<line class="a cut" x2="1"/><line id="x" class="cut" x2="2"/><line class="b" x2="3" stroke="red"/>)"
                    R"(<line class="cut" x2="4" style="stroke: gold"/><rect width="1" height="1"/>)"),
             "Line KOLOR FF0000: 0,100 1,100\nLine KOLOR 00FF00: 0,100 2,100\nLine KOLOR 0000FF: 0,100 3,100\n"
             "Line KOLOR FFD700: 0,100 4,100\nPolyline KOLOR 008080: 0,100 1,100 1,99 0,99 closed",
             "SVG: wczytano 5 obiektów (linia×4, polilinia×1)"},
        Case{"use_references",
             mm_doc(R"(<defs><g id="p"><line x2="2" stroke="red"/></g><symbol id="s"><line x2="3"/></symbol></defs>)"
                    R"(<use xlink:href="#p" x="10" y="10"/><use href="#s" transform='translate(0,20)' stroke="blue"/>)"
                    R"(<use href="#nothing"/>)"),
             "Line KOLOR FF0000: 10,90 12,90\nLine KOLOR 0000FF: 0,80 3,80", "SVG: wczytano 2 obiektów (linia×2)"},
        Case{"use_cycles_draw_nothing_more",
             mm_doc(R"(<g id="a"><line x2="1" stroke="red"/><use href="#a" x="5"/></g><use id="u" href="#u"/>)"),
             "Line KOLOR FF0000: 0,100 1,100", "SVG: wczytano 1 obiektów (linia×1)"},
        Case{"image_only",
             R"(<svg xmlns="http://www.w3.org/2000/svg"><image href="a.png" width="5" height="5"/></svg>)", "",
             "SVG: wczytano 0 obiektów; pominięto: obraz w SVG×1; UWAGA: brak widocznej geometrii w pliku SVG"}),
    [](const auto& info) { return std::string(info.param.name); });

// The elliptic cases: shapes only checked for kind and accuracy.
TEST(SvgReader, CircleUnderNonUniformScaleIsAClosedPolylineWithinTolerance) {
    // The scale applies to the centre too: cx = 10 becomes 20 and y = 10 flips to 90, with
    // half-axes of 10 and 5. These are the constants used in the distance check below.
    const auto r = import_svg_bytes(mm_doc(R"(<circle cx="10" cy="10" r="5" transform='scale(2,1)'/>)"), "t.svg");
    ASSERT_EQ(r.doc->entities.size(), 1u);
    // Casting to a reference throws on any other entity kind, so an ellipse or circle here fails
    // the test instead of being misread.
    const auto& p = dynamic_cast<const vm::Polyline&>(**r.doc->entities.begin());
    EXPECT_TRUE(p.closed);
    ASSERT_GE(p.vertices.size(), 16u);
    for (std::size_t i = 0; i < p.vertices.size(); ++i) {
        const vm::Vertex& a = p.vertices[i];
        // The modulo pairs the last vertex with the first, so the closing chord is measured like
        // the others.
        const vm::Vertex& b = p.vertices[(i + 1) % p.vertices.size()];
        // A bulge would turn the segment into an arc, and the chord midpoint measured below would
        // no longer lie on it.
        EXPECT_EQ(a.bulge, 0.0);
        // Vertices on the ellipse, chords' midpoints within 0.01 mm of it.
        const auto off = [](double x, double y) { return std::hypot((x - 20) / 10, (y - 90) / 5) - 1; };
        // The lambda gives the relative distance from the ellipse, 0 on it and negative inside:
        // (30, 90) gives hypot(1, 0) - 1 = 0.
        EXPECT_NEAR(off(a.x, a.y), 0.0, 1e-9);
        // Multiplying by the half-axis 5 turns the relative distance into millimetres at the flat
        // sides: a midpoint at (20, 94.99) gives 4.99/5 - 1 = -0.002, which is 0.01 mm. The extra
        // 0.0001 leaves room just past the tolerance.
        EXPECT_LT(std::fabs(off((a.x + b.x) / 2, (a.y + b.y) / 2)) * 5, 0.0101);
    }
    EXPECT_EQ(r.report.summary(), "SVG: wczytano 1 obiektów (polilinia×1)");
}

// The control points are evenly spaced on a line, so x = 3t and quarter steps of t land on 0.75,
// 1.5 and 2.25. A single chord would already be exact; the expected string therefore pins a
// minimum number of pieces, which HugeCurvesFlattenRelativeToTheirSize relies on too.
TEST(SvgReader, StraightCubicStillGivesFourPieces) {
    const auto r = import_svg_bytes(mm_doc(R"(<path d="M0 0 C 1 0 2 0 3 0" stroke="red"/>)"), "t.svg");
    EXPECT_EQ(shapes_of(*r.doc), "Polyline KOLOR FF0000: 0,100 0.75,100 1.5,100 2.25,100 3,100");
}

TEST(SvgReader, CurvesWithinTolerance) {
    // T mirrors the previous control point (50, 0) about (100, 50), giving (150, 100). The arc's
    // radii are too small for its ends, 40 apart: at 30 degrees the test value is 0.75 + 1 = 1.75,
    // so both radii must grow by sqrt(1.75), about 1.32, for the arc to end at (60, 90).
    const auto r = import_svg_bytes(
        mm_doc(R"(<path d="M0 50 Q 50 0 100 50 T 100 90 A 20 10 30 1 0 60 90" stroke="red" fill="none"/>)"), "t.svg");
    ASSERT_EQ(r.doc->entities.size(), 1u);
    const auto& p = dynamic_cast<const vm::Polyline&>(**r.doc->entities.begin());
    EXPECT_EQ(p.vertices.front().x, 0.0);
    // The file's end point (60, 90) flips to (60, 10); it comes after the enlarged arc, so a small
    // rounding error is allowed here, unlike at the start.
    EXPECT_NEAR(p.vertices.back().x, 60.0, 1e-9);
    EXPECT_NEAR(p.vertices.back().y, 10.0, 1e-9);
    // The quadratic's top: y = 25 at x = 50 (file), 75 in the drawing.
    bool top = false;
    // The top is found only if a vertex falls at t = 0.5. No other part of the path can overwrite
    // the result: the T curve keeps to x of 100 or more, and the enlarged arc, centred on x = 80,
    // does not reach left of about x = 56.
    for (const vm::Vertex& v : p.vertices)
        if (std::fabs(v.x - 50) < 1e-9) top = std::fabs(v.y - 75) < 1e-9;
    EXPECT_TRUE(top);
}

TEST(SvgReader, TextRule) {
    // Text height is 0.7 of the font size: 10 px is 2.645833 mm, giving 1.852083. The tspan's 2em
    // doubles its parent's 10 px, and the last text has no size, so 16 px gives 2.963333. That
    // text's point (0, 96) is turned by -90 degrees to (96, 0), and the flip makes the angle +90.
    // The text of blanks alone gives no entity.
    const auto r = import_svg_bytes(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="500" height="500">)"
        R"(<text x="96" y="400" style="text-anchor:middle; font-family: 'Arial Black', sans-serif; font-size:10px">Ala <tspan x="200" text-anchor="end" font-size="2em">kot</tspan></text>)"
        R"(<text transform='rotate(-90 0 0)' y="96" font-family=" &quot;Mono&quot; ">Ż</text><text>   </text></svg>)",
        "t.svg");
    EXPECT_EQ(shapes_of(*r.doc),
              "Text TEKST: 'Ala ' at 25.4,26.458333 h=1.852083 rot=0\n"
              "Text TEKST: 'kot' at 52.916667,26.458333 h=3.704167 rot=0\n"
              "Text TEKST: 'Ż' at 25.4,132.291667 h=2.963333 rot=90");
    // The shapes string shows neither alignment nor font, so these are gathered apart, in entity
    // order.
    std::vector<std::pair<int, std::string>> got;
    for (const auto& e : r.doc->entities) {
        const auto& t = dynamic_cast<const vm::Text&>(*e);
        got.emplace_back(static_cast<int>(t.halign), t.font);
    }
    // Start, middle and end anchors read as 0, 1 and 2. The first family in the list is kept,
    // without quotes or outer blanks; the tspan inherits the font but sets its own anchor.
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{1, "Arial Black"}, {2, "Arial Black"}, {0, "Mono"}}));
    EXPECT_EQ(r.report.summary(), "SVG: wczytano 3 obiektów (tekst×3)");
}

TEST(SvgReader, LayersTakeTheirColours) {
    const auto r = import_svg_bytes(
        mm_doc(R"(<line x2="1" stroke="red"/><line x2="1" fill="black"/><line x2="1" stroke="white"/>)"), "t.svg");
    std::vector<std::pair<std::string, std::int64_t>> layers;
    for (const vm::Layer& l : r.doc->layers) layers.emplace_back(l.name, l.color);
    // Stops the test here on a wrong count, since the lines below index up to layers[3].
    ASSERT_EQ(layers.size(), 4u);
    // Layer "0" comes first, followed by the colour layers in order of first use. Black and white
    // share its colour number 7, so it is the layer name that keeps the two apart.
    EXPECT_EQ(layers[0], (std::pair<std::string, std::int64_t>{"0", 7}));
    EXPECT_EQ(layers[1].first, "KOLOR FF0000");
    EXPECT_NE(layers[1].second, 7);
    // This line has a fill and no stroke, so the layer comes from the fill.
    EXPECT_EQ(layers[2], (std::pair<std::string, std::int64_t>{"KOLOR 000000", 7}));
    EXPECT_EQ(layers[3], (std::pair<std::string, std::int64_t>{"KOLOR FFFFFF", 7}));
    EXPECT_EQ(r.doc->source_units, 4);
    EXPECT_FALSE(r.doc->dxf_version);
}

// The stream reader gets a large file in pieces: texts with Polish letters
// across the pieces' borders come whole, and an error or a cut past the
// first piece names its own line.
TEST(SvgReader, FilesLargerThanOneFedPieceReadWholeAndFailAtTheirLine) {
    std::string body = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n";
    int lines = 1, texts = 0;
    while (body.size() < 2500000) {
        // The running number makes each text distinct, so a lost or repeated one shows up in the
        // last text as well as in the count.
        body += "<text x=\"1\" y=\"2\">żółć ąę " + std::to_string(texts++) + "</text>\n";
        ++lines;
    }
    // The end tag is added here and not to body, so that the failing inputs below can start from
    // the same unclosed text.
    const auto r = import_svg_bytes(body + "</svg>\n", "t.svg");
    ASSERT_EQ(r.doc->entities.size(), static_cast<std::size_t>(texts));
    const auto& last = static_cast<const vm::Text&>(*r.doc->entities.get(r.doc->entities.ids().back()));
    EXPECT_EQ(last.text, "żółć ąę " + std::to_string(texts - 1));
    // Both inputs fail at lines + 1: the wrong tag is written on that line, and body ends with a
    // newline, so its end already counts as the start of that line.
    for (const auto& [in, line] : std::vector<std::pair<std::string, int>>{
             {body + "<g></text>\n</svg>\n", lines + 1},  // a wrong end tag
             {body, lines + 1},                            // cut off: the end is one line on
         }) {
        try {
            (void)import_svg_bytes(in, "t.svg");
            // Reached only if the import did not throw.
            ADD_FAILURE() << line;
        } catch (const vm::readers::ReaderError& e) {
            // The comma after the number stops a longer line number from matching: "5550," is not
            // found in "55501,".
            EXPECT_NE(std::string(e.what()).find("w wierszu " + std::to_string(line) + ","), std::string::npos)
                << e.what();
        }
    }
}

TEST(SvgReader, MalformedFilesFailNamingTheLine) {
    struct Bad {
        std::string in;
        std::string msg;
    };
    // The column is the number of characters read on that line when the error is found: "</svg>"
    // gives 6, and the 32 characters of the unclosed one-line file give 32. The last row is
    // well-formed XML with another root element, so its message names no line.
    for (const Bad& b : std::vector<Bad>{
             {"<svg xmlns=\"http://www.w3.org/2000/svg\">\n<line x2=\"1\">\n</svg>",
              "Plik SVG „t.svg” jest uszkodzony: błędny zapis XML w wierszu 3, kolumnie 6; nie wczytano go."},
             {"", "Plik SVG „t.svg” jest uszkodzony: błędny zapis XML w wierszu 1, kolumnie 0; nie wczytano go."},
             {"<svg><line x2=\"1\" stroke=\"red\"/>",
              "Plik SVG „t.svg” jest uszkodzony: błędny zapis XML w wierszu 1, kolumnie 32; nie wczytano go."},
             {"<?xml version=\"1.0\"?>\n<html/>", "Plik „t.svg” nie jest rysunkiem SVG (brak elementu „svg”)."},
         }) {
        try {
            (void)import_svg_bytes(b.in, "t.svg");
            ADD_FAILURE() << b.in;
        } catch (const vm::readers::ReaderError& e) {
            EXPECT_EQ(std::string(e.what()), b.msg) << b.in;
        }
    }
}

TEST(SvgReader, BoundedInput) {
    // An external entity is never fetched: its reference stays empty.
    const auto ext = import_svg_bytes(
        "<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><svg><text x=\"1\">&x;</text></svg>", "t.svg");
    // The text element ends up with no content, so no entity is made and nothing from the named
    // path appears in the drawing.
    EXPECT_EQ(shapes_of(*ext.doc), "");
    // Entities that expand beyond the reader's limit (the "billion laughs").
    std::string laughs = "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    // Seven levels, b to h, each naming the one below ten times: &h; would expand to 10^7 copies
    // of a.
    for (char c = 'b'; c <= 'h'; ++c) {
        laughs += std::string("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(c - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><svg><text>&h;</text></svg>";
    EXPECT_THROW((void)import_svg_bytes(laughs, "t.svg"), vm::readers::ReaderError);
    // Nesting beyond the cap.
    std::string deep = "<svg>";
    // The groups are left unclosed, yet the message expected below is the one about depth, so the
    // cap has to act during reading, before the cut-off end is met.
    for (int i = 0; i < vm::svg::MAX_NESTING + 5; ++i) deep += "<g>";
    try {
        (void)import_svg_bytes(deep, "t.svg");
        ADD_FAILURE();
    } catch (const vm::readers::ReaderError& e) {
        // The 512 is written out, so a change to MAX_NESTING means changing this text too.
        EXPECT_EQ(std::string(e.what()),
                  "Plik SVG „t.svg” ma elementy zagnieżdżone głębiej niż 512 poziomów (wiersz 1); nie wczytano go.");
    }
    // A `use` bomb: each level doubles the one below.
    std::string bomb = mm_doc("");
    // Takes off the six characters of "</svg>" to leave the document open.
    bomb.resize(bomb.size() - 6);
    bomb += R"(<defs><line id="l0" x2="1"/>)";
    // Group l1 draws two lines, l2 four, and l24 2^24, or 16,777,216, from a file of a few
    // kilobytes. No group refers to itself, so a check for cycles alone would not stop it.
    for (int i = 1; i <= 24; ++i)
        bomb += "<g id=\"l" + std::to_string(i) + "\"><use href=\"#l" + std::to_string(i - 1) + "\"/><use href=\"#l" +
                std::to_string(i - 1) + "\"/></g>";
    // Definitions draw nothing by themselves; this one reference starts the whole expansion.
    bomb += "</defs><use href=\"#l24\"/></svg>";
    try {
        (void)import_svg_bytes(bomb, "t.svg");
        ADD_FAILURE();
    } catch (const vm::readers::ReaderError& e) {
        EXPECT_EQ(std::string(e.what()), vm::svg::TOO_MANY);
    }
}

// A path or point list of exactly the most segments a path may hold is read
// whole and says nothing; one segment more is cut there, with the note.
TEST(SvgReader, APathOfTheMostSegmentsIsWholeAndOneMoreIsCut) {
    const std::size_t most = vm::svg::MAX_PATH_SEGMENTS;
    // Steps go up and down in turn, so no three neighbouring points lie on a line and the expected
    // vertex count is simply segments + 1.
    const auto zigzag_path = [](std::size_t segments) {
        std::string d = "M0 0";
        d.reserve(segments * 9 + 8);
        for (std::size_t i = 0; i < segments; ++i) d += i % 2 ? " l1 -1" : " l1 1";
        return mm_doc("<path fill=\"none\" stroke=\"black\" d=\"" + d + "\"/>");
    };
    const auto zigzag_points = [](std::size_t segments) {
        std::string pts;
        pts.reserve(segments * 12 + 8);
        // Runs one further than the path's loop: n segments need n + 1 points, while in a path the
        // leading M already supplies the first.
        for (std::size_t i = 0; i <= segments; ++i) pts += std::to_string(i) + (i % 2 ? ",1 " : ",0 ");
        return mm_doc("<polyline fill=\"none\" stroke=\"black\" points=\"" + pts + "\"/>");
    };
    struct Row {
        const char* what;
        std::string svg;
        std::size_t vertices;
        bool cut;
    };
    // If the limit were 3, a path of 3 segments would give 4 vertices and no note, and one of 4
    // segments would give the same 4 vertices with the note. The vertex count is thus equal in all
    // rows, and the note alone tells a cut shape from a whole one.
    const Row rows[] = {
        {"path, the most", zigzag_path(most), most + 1, false},
        {"path, one more", zigzag_path(most + 1), most + 1, true},
        {"polyline, the most", zigzag_points(most), most + 1, false},
        {"polyline, one more", zigzag_points(most + 1), most + 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto r = import_svg_bytes(row.svg, "t.svg");
        ASSERT_EQ(r.doc->entities.size(), 1u);
        // A pointer cast yields null on another kind, so the assertion reports it under the row's
        // trace.
        const auto* pl = dynamic_cast<const vm::Polyline*>(&**r.doc->entities.begin());
        ASSERT_NE(pl, nullptr);
        EXPECT_EQ(pl->vertices.size(), row.vertices);
        const bool noted = std::find(r.report.warnings.begin(), r.report.warnings.end(),
                                     std::string(vm::svg::PATH_CUT_NOTE)) != r.report.warnings.end();
        EXPECT_EQ(noted, row.cut);
    }
}

TEST(SvgReader, OpensThroughTheDispatchOnceInstalled) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("vm_svg_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The upper-case ending also checks that the reader is found whatever the case of the
    // extension.
    const std::string path = (dir / "Logo.SVG").string();
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the import opens it.
    std::ofstream(path) << mm_doc(R"(<circle cx="5" cy="5" r="2" stroke="red"/>)");
    // Must come before import_any, which finds the reader by the file's extension.
    vm::svg::install();
    const auto r = vm::import_dispatch::import_any(path);
    EXPECT_EQ(r.summary(), "SVG: wczytano 1 obiektów (okrąg×1)");
    EXPECT_EQ(r.doc->file_path, path);
    // A missing file has to raise the reader's own error, not yield an empty drawing.
    EXPECT_THROW((void)vm::import_dispatch::import_any((dir / "none.svg").string()), vm::readers::ReaderError);
    // Clears the entry for this extension, so that tests run later in the same process do not
    // depend on this one.
    vm::import_dispatch::install_reader(".svg", nullptr);
    fs::remove_all(dir);
}

}  // namespace

namespace {

// Curves scaled up to absurd sizes flatten within a millionth of their
// size, not into 2^18 pieces each; beyond the drawing's range (a thousand
// kilometres) they are refused, each point counted.
TEST(SvgReader, HugeCurvesFlattenRelativeToTheirSize) {
    std::string body;
    // Two joined cubics, 2 units wide, scaled to 2e8 mm or 200 km: huge, yet inside the range of
    // 1e9 mm that the 1e12 scale below exceeds.
    for (int i = 0; i < 40; ++i) body += R"(<path d="M0 0 C0 1 1 1 1 0 C1 -1 2 -1 2 0" transform='scale(1e8)'/>)";
    const auto far = import_svg_bytes(mm_doc(R"(<path d="M0 0 C0 1 1 1 1 0" transform='scale(1e12)'/>)"), "t.svg");
    EXPECT_TRUE(far.doc->entities.empty());
    EXPECT_GT(far.report.skipped.get(vm::readers::POINT_OUT_OF_RANGE), 0);
    const auto r = import_svg_bytes(mm_doc(body), "t.svg");
    ASSERT_EQ(r.doc->entities.size(), 40u);
    for (const auto& e : r.doc->entities) {
        const auto& p = dynamic_cast<const vm::Polyline&>(*e);
        // Four pieces at least for each of the two cubics, plus the starting point, make 9
        // vertices.
        EXPECT_GE(p.vertices.size(), 9u);
        // Far below the 262,144 pieces that 2^18 would mean for one curve.
        EXPECT_LT(p.vertices.size(), 5000u);
    }
    // Ordinary sizes keep the 0.01 mm tolerance.
    const auto small = import_svg_bytes(mm_doc(R"(<path d="M0 0 C0 1000 1000 1000 1000 0"/>)"), "t.svg");
    // With 200 even pieces this metre-wide curve would stray from its chords by about 6000 / (8 ·
    // 200²), nearly 0.02 mm, so keeping to 0.01 mm takes more vertices than that.
    EXPECT_GT(dynamic_cast<const vm::Polyline&>(**small.doc->entities.begin()).vertices.size(), 200u);
}

}  // namespace
