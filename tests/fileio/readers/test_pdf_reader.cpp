// The PDF reader on files written here (pdf_maker.h): page placement with
// /Rotate, /UserUnit and the page tree, the operators, colours to layers,
// forms, what is skipped, every message and warning, and the guards against
// spot colours read as white, self-drawing forms and form bombs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/geom/num.h"
#include "core/model/entities.h"
#include "fileio/import_dispatch.h"
#include "fileio/readers/pdf/pdf_import.h"
#include "pdf_maker.h"
#include "shapes.h"
#include "support/paths.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using vm::pdf::import_pdf_bytes;
using vm::pdf::PdfError;
using vm::test::PdfMaker;
using vm::test::shapes_of;

// The tests build small PDFs in memory, run them through the importer, and compare the entities,
// rendered as text by `shapes_of`, together with the report's counts, warnings and summary. Most
// go through `import_pdf_bytes`; the password and dispatch tests write real files, because those
// entry points take a path. Expected coordinates are millimetres, so a bare page length in points
// comes out times 25.4 / 72: 595 gives 209.902778. Object numbers written by hand in the PDFs rely
// on the first object added to a `PdfMaker` being number 3.
constexpr const char* A4 = "0 0 595 842";
// Held as a `std::string` so that it can be concatenated into expected summaries and listed among
// expected warnings, where it stands last.
const std::string SCALE = std::string(vm::pdf::SCALE_NOTE);

// `entries` goes into the page's own dictionary, for instance /Rotate or /Resources. Errors are
// not caught here, so content without any drawing makes the calling test fail with the exception.
vm::pdf::Imported one_page(const std::string& content, const std::string& entries = "") {
    PdfMaker m;
    m.page(A4, content, entries);
    return import_pdf_bytes(m.bytes(), "t.pdf");
}

// Catches `PdfError` alone, so an exception of another type still fails the test. The path is a
// parameter because its extension takes part in choosing the message, as the .AI case in
// `Messages` shows.
std::string error_of(const std::string& bytes, const std::string& path = "t.pdf") {
    try {
        (void)import_pdf_bytes(bytes, path);
    } catch (const PdfError& e) {
        return e.what();
    }
    // Returned rather than failing here, so the caller's comparison prints it next to the message
    // it expected.
    return "(no error)";
}

// A second call with the same name overwrites the earlier file, so names must differ within a test
// that needs both.
std::string file_in_build(const std::string& name, const std::string& bytes) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "pdf_reader_tests";
    fs::create_directories(dir);
    const fs::path p = dir / name;
    // The stream is a temporary that closes at the end of this statement; the bytes are therefore
    // on disk before the path is handed to the reader or to qpdf. Binary mode keeps line ends and
    // image bytes unchanged.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

struct Case {
    const char* name;
    std::string content;
    // The text from `shapes_of`, one entity per line; the layer name follows the kind, so a wrong
    // colour fails the case as surely as a wrong coordinate.
    std::string shapes;
    std::string summary;  // without the closing scale note
};

class PdfContent : public ::testing::TestWithParam<Case> {};

TEST_P(PdfContent, ReadsAsExpected) {
    const Case& c = GetParam();
    const auto r = one_page(c.content);
    EXPECT_EQ(shapes_of(*r.doc), c.shapes);
    // Compares the whole summary, so an extra skipped item or warning also fails. Warnings carry
    // their own "; UWAGA: " prefix, which is why the text case has one inside `summary` and gets a
    // second one here.
    EXPECT_EQ(r.report.summary(), c.summary + "; UWAGA: " + SCALE);
}

// 72 points are 25.4 mm: contents below draw in multiples of 72 / 25.4 via
// a scaling `cm`, so that the millimetres come out round.
const std::string MM = "2.834645669291339 0 0 2.834645669291339 0 0 cm ";

// The case name becomes part of the gtest name, so it must be unique and made of letters, digits
// and underscores. Some expected values: grey 0.5 is 127.5 of 255, rounded to 128, hence 808080;
// the four skipped texts are one each for Tj, TJ, ' and "; the quarter circle's handles are 10 ×
// 0.5522847498 long. White is dropped as background when filled but kept when stroked.
INSTANTIATE_TEST_SUITE_P(
    Pdf, PdfContent,
    ::testing::Values(
        Case{"stroked_rectangle_is_one_closed_polyline", MM + "1 0 0 RG 10 10 20 5 re S",
             "Polyline KOLOR FF0000: 10,10 30,10 30,15 10,15 closed", "PDF: wczytano 1 obiektów (polilinia×1)"},
        Case{"grey_stroke", MM + "0.5 G 0 0 m 10 0 l S", "Line KOLOR 808080: 0,0 10,0",
             "PDF: wczytano 1 obiektów (linia×1)"},
        Case{"cmyk_black_is_layer_0", MM + "0 0 0 1 K 0 0 m 10 0 l S", "Line 0: 0,0 10,0",
             "PDF: wczytano 1 obiektów (linia×1)"},
        Case{"cmyk_cyan", MM + "1 0 0 0 K 0 0 m 10 0 l S", "Line KOLOR 00FFFF: 0,0 10,0",
             "PDF: wczytano 1 obiektów (linia×1)"},
        Case{"fill_colour_for_fill_only", MM + "0 0 1 rg 1 0 0 RG 0 0 m 10 0 l 10 10 l f",
             "Polyline KOLOR 0000FF: 0,0 10,0 10,10 closed", "PDF: wczytano 1 obiektów (polilinia×1)"},
        Case{"stroke_colour_for_fill_and_stroke", MM + "0 0 1 rg 1 0 0 RG 0 0 m 10 0 l 10 10 l b",
             "Polyline KOLOR FF0000: 0,0 10,0 10,10 closed", "PDF: wczytano 1 obiektów (polilinia×1)"},
        Case{"white_fill_is_background", MM + "1 g 0 0 100 100 re f 0 g 0 0 m 10 0 l S", "Line 0: 0,0 10,0",
             "PDF: wczytano 1 obiektów (linia×1); pominięto: białe tło×1"},
        Case{"white_stroke_is_drawn", MM + "1 G 0 0 m 10 0 l S", "Line KOLOR FFFFFF: 0,0 10,0",
             "PDF: wczytano 1 obiektów (linia×1)"},
        Case{"q_Q_restores_cm_and_colour", MM + "q 1 0 0 1 5 5 cm 1 0 0 RG 0 0 m 1 0 l S Q 0 0 m 1 0 l S",
             "Line KOLOR FF0000: 5,5 6,5\nLine 0: 0,0 1,0", "PDF: wczytano 2 obiektów (linia×2)"},
        Case{"Q_without_q_changes_nothing", MM + "Q Q 1 0 0 1 5 0 cm 0 0 m 1 0 l S", "Line 0: 5,0 6,0",
             "PDF: wczytano 1 obiektów (linia×1)"},
        Case{"n_discards_a_clipping_path", MM + "0 0 50 50 re W n 0 0 m 10 0 l S", "Line 0: 0,0 10,0",
             "PDF: wczytano 1 obiektów (linia×1)"},
        Case{"bad_operands_cost_the_operator_only", MM + "/x 0 m 0 0 m 10 0 l (a) l S", "Line 0: 0,0 10,0",
             "PDF: wczytano 1 obiektów (linia×1)"},
        Case{"line_without_a_path_starts_one", MM + "10 0 l 20 0 l S", "Line 0: 10,0 20,0",
             "PDF: wczytano 1 obiektów (linia×1)"},
        Case{"after_h_a_line_starts_at_the_start", MM + "0 0 m 10 0 l 10 10 l h 0 10 l S",
             "Polyline 0: 0,0 10,0 10,10 closed\nLine 0: 0,0 0,10", "PDF: wczytano 2 obiektów (polilinia×1, linia×1)"},
        Case{"quarter_circle_curve_is_an_arc",
             MM + "1 0 0 RG 10 0 m 10 5.522847498 5.522847498 10 0 10 c S", "Arc KOLOR FF0000: c=0,0 r=10 0..90",
             "PDF: wczytano 1 obiektów (łuk×1)"},
        Case{"four_curves_are_a_circle",
             MM + "15 5 m 15 7.761423749 12.761423749 10 10 10 c 7.238576251 10 5 7.761423749 5 5 c "
                  "5 2.238576251 7.238576251 0 10 0 c 12.761423749 0 15 2.238576251 15 5 c S",
             "Circle 0: c=10,5 r=5", "PDF: wczytano 1 obiektów (okrąg×1)"},
        Case{"straight_curve_is_a_line", MM + "0 0 m 1 0 2 0 10 0 c S", "Line 0: 0,0 10,0",
             "PDF: wczytano 1 obiektów (linia×1)"},
        Case{"texts_images_shadings_skipped", MM + "BT /F1 12 Tf (a) Tj [(b)] TJ (c) ' 1 2 (d) \" ET /Sh0 sh "
                                                   "BI /W 1 /H 1 /CS /G /BPC 8 ID \x7f EI 0 0 m 10 0 l S",
             "Line 0: 0,0 10,0",
             "PDF: wczytano 1 obiektów (linia×1); pominięto: tekst×4, cieniowanie×1, obraz×1; UWAGA: teksty z PDF "
             "pominięte (wymiary i opisy trzeba dopisać)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PdfReader, WhiteBackgroundStillCountsAsAFill) {
    const auto r = one_page("1 1 1 rg 0 0 100 100 re f 1 g 0 0 m f 0 0 m 10 0 l S");
    // The count goes by fill operators, not by entities made: both f operators add to it although
    // neither leaves anything in the document.
    EXPECT_EQ(r.report.filled, 2);
    EXPECT_EQ(r.report.skipped.get("białe tło"), 1);  // the second paints no segment
}

TEST(PdfReader, CurvesThatAreNoArcsAreFlattened) {
    // The first curve is a symmetric arch that is too square for a circle, the second bends one
    // way and then the other, so neither can be replaced by a single arc.
    const auto r = one_page(MM + "0 0 m 0 10 10 10 10 0 c S 20 0 m 20 30 30 -20 40 0 c S");
    EXPECT_EQ(r.report.curves, 2);
    ASSERT_EQ(r.doc->entities.size(), 2u);
    for (const auto& e : r.doc->entities) {
        // Must be an ASSERT, since the cast below is valid for a polyline and nothing else.
        ASSERT_EQ(e->kind(), vm::Kind::Polyline);
        EXPECT_GT(static_cast<const vm::Polyline&>(*e).vertices.size(), 10u);
    }
    EXPECT_NE(r.report.summary().find("UWAGA: 2 krzywych zamienionych na łamaną (0,01 mm)"), std::string::npos);
}

TEST(PdfReader, ClosedBezierEllipseIsAnEllipse) {
    // The circle of radius 5 about (10, 5) stretched twice along x.
    const auto r = one_page(MM + "2 0 0 1 -10 0 cm 15 5 m 15 7.761423749 12.761423749 10 10 10 c "
                                 "7.238576251 10 5 7.761423749 5 5 c 5 2.238576251 7.238576251 0 10 0 c "
                                 "12.761423749 0 15 2.238576251 15 5 c f");
    ASSERT_EQ(r.doc->entities.size(), 1u);
    // The matrix maps x to 2x - 10 and leaves y alone: the centre stays at 10, the radius along x
    // grows from 5 to 10, and the ratio of the axes becomes 5 / 10.
    const auto& e = *r.doc->entities.begin();
    ASSERT_EQ(e->kind(), vm::Kind::Ellipse);
    const auto& el = static_cast<const vm::Ellipse&>(*e);
    EXPECT_NEAR(el.center.x, 10, 1e-6);
    EXPECT_NEAR(el.center.y, 5, 1e-6);
    // The major axis may point either way along x; both describe the same ellipse.
    EXPECT_NEAR(std::fabs(el.major.x), 10, 1e-4);
    EXPECT_NEAR(el.major.y, 0, 1e-9);
    EXPECT_NEAR(el.ratio, 0.5, 1e-4);
    EXPECT_EQ(r.report.filled, 1);
}

// Circles written as four Béziers in points with 2 decimals: the rounding
// moves the fitted axes apart by up to about 0.01 pt, and they are still
// circles; ellipses whose axes differ by more than the rounding stay
// ellipses.
TEST(PdfReader, RoundedBezierCirclesAreCircles) {
    // Handle length, as a share of the radius, of the usual cubic Bézier for a quarter circle.
    const double k = 0.5522847498;
    // Rounds to hundredths before printing, as a drawing program with two decimals would. The
    // content uses no scaling `cm`, so these hundredths really are hundredths of a point.
    auto f = [](double v) { return vm::num::fixed_trim(std::round(v * 100) / 100, 2); };
    // Four quarter curves anticlockwise from the rightmost point. There is no h: the path closes
    // by returning to its start, which is printed by the same call and so has identical digits.
    auto oval = [&](double cx, double cy, double rx, double ry) {
        auto p = [&](double x, double y) { return f(cx + x) + " " + f(cy + y) + " "; };
        return p(rx, 0) + "m " + p(rx, k * ry) + p(k * rx, ry) + p(0, ry) + "c " + p(-k * rx, ry) + p(-rx, k * ry) +
               p(-rx, 0) + "c " + p(-rx, -k * ry) + p(-k * rx, -ry) + p(0, -ry) + "c " + p(k * rx, -ry) +
               p(rx, -k * ry) + p(rx, 0) + "c S ";
    };
    std::string content;
    const int n = 80;
    for (int i = 0; i < n; ++i) {
        // Radii run from 1.7 to about 59.9 pt, so the same rounding is tested from where it is
        // relatively large to where it hardly matters.
        const double r = 1.7 + 0.7371 * i;
        // Eight to a row. The small terms in i shift the centres by fractions of a hundredth, so
        // the rounding falls differently from one circle to the next. Large neighbours overlap,
        // which is harmless because each oval is its own path.
        content += oval(40 + (i % 8) * 65.13 + 0.0037 * i, 40 + (i / 8) * 75.77 - 0.0029 * i, r, r);
    }
    // Near misses: axes 0.3 % and 1 % apart at a radius of 30 pt (0.09 and
    // 0.3 pt, many times the rounding).
    content += oval(100, 800, 30, 30 * 0.997) + oval(200, 800, 30, 30 * 0.99);
    const auto r = one_page(content);
    // Exact counts on both sides: a tolerance too tight turns some of the 80 circles into
    // ellipses, one too loose swallows the near misses below.
    EXPECT_EQ(r.report.imported.get("okrąg"), n) << r.report.summary();
    EXPECT_EQ(r.report.imported.get("elipsa"), 2) << r.report.summary();
}

TEST(PdfReader, A4PagesLieSideBySide) {
    PdfMaker m;
    m.page(A4, "0 0 m 595 0 l S");
    m.page(A4, "0 0 m 0 842 l S");
    const auto r = import_pdf_bytes(m.bytes(), "t.pdf");
    // The second page starts at the first one's width plus a gap of 20 mm: 209.902778 + 20 =
    // 229.902778.
    EXPECT_EQ(shapes_of(*r.doc), "Line 0: 0,0 209.902778,0\nLine 0: 229.902778,0 229.902778,297.038889");
    EXPECT_EQ(r.report.warnings,
              (std::vector<std::string>{"plik ma 2 stron — ułożone obok siebie od lewej", SCALE}));
}

TEST(PdfReader, PagePlacement) {
    // `media` is the page's box, `entries` go into the page dictionary and `tree` into the page
    // tree node, from which pages inherit. An empty `media` leaves the box to the tree.
    struct P {
        std::string media, entries, tree, content;
        std::string shapes;
    };
    // Runs along the bottom edge from left to right, so its place and direction in the result tell
    // the four rotations apart. With /Rotate 90 it goes down the left edge, from y = 209.902778 to
    // 0, and the page is 297.038889 wide.
    const std::string across = "0 0 m 595 0 l S";
    // Each file: the page under test, then a page whose line starts at its
    // left edge, so the first page's width shows in the second's offset.
    for (const P& p : std::vector<P>{
             {A4, "/Rotate 90", "", across, "Line 0: 0,209.902778 0,0\nLine 0: 317.038889,0 318.038889,0"},
             {A4, "/Rotate -90", "", across,
              "Line 0: 297.038889,0 297.038889,209.902778\nLine 0: 317.038889,0 318.038889,0"},
             {A4, "/Rotate 180", "", across,
              "Line 0: 209.902778,297.038889 0,297.038889\nLine 0: 229.902778,0 230.902778,0"},
             {A4, "", "/Rotate 450", across, "Line 0: 0,209.902778 0,0\nLine 0: 317.038889,0 318.038889,0"},
             {"100 100 172 172", "/UserUnit 2", "", "100 100 m 172 100 l S",
              "Line 0: 0,0 50.8,0\nLine 0: 70.8,0 71.8,0"},
             {"0 0 72 72", "/UserUnit 0", "", "0 0 m 72 0 l S", "Line 0: 0,0 25.4,0\nLine 0: 45.4,0 46.4,0"},
             {"", "", "/MediaBox [0 0 72 144]", "0 0 m 72 0 l S",
              "Line 0: 0,0 25.4,0\nLine 0: 45.4,0 46.4,0"},
         }) {
        PdfMaker m;
        // Checks inheritance: /Rotate 450 on the tree acts as 90. Among the page entries,
        // /UserUnit 2 makes 72 points 50.8 mm, while /UserUnit 0 counts as 1 and gives 25.4 mm.
        m.tree_entries = p.tree;
        m.page(p.media, p.content, p.entries);
        // An inherited rotation would turn the second page as well; its own /Rotate 0 overrides
        // it, so that its line still starts at its left edge and shows the offset.
        const bool turned_tree = p.tree.starts_with("/Rotate");
        m.page(p.media.empty() ? "" : "0 0 72 72", MM + "0 0 m 1 0 l S", turned_tree ? "/Rotate 0" : "");
        EXPECT_EQ(shapes_of(*import_pdf_bytes(m.bytes(), "t.pdf").doc), p.shapes) << p.entries << p.tree;
    }
}

TEST(PdfReader, FormsDrawWithTheirMatrixAndResources) {
    PdfMaker m;
    // Has no /Resources of its own, so /CS0 must be found in those of the form that draws it. Its
    // matrix moves the line to x = 10..20, and the page's `cm` then lifts it to y = 5.
    const int inner = m.stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [1 0 0 1 10 0]",
                               "/CS0 CS 1 SCN 0 0 m 10 0 l S");
    // The tint function is 0 0 R, which refers to nothing: the colour has to come from the tint
    // alone.
    const int cs = m.object("[/Separation /Cut /DeviceCMYK 0 0 R]");
    // Draws the inner form twice, which is allowed because it is repetition and not recursion, and
    // then a name missing from the resources, which must be passed over without an error or a
    // warning.
    const int form = m.stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /In " +
                                  vm::num::int_text(inner) + " 0 R >> /ColorSpace << /CS0 " + vm::num::int_text(cs) +
                                  " 0 R >> >>",
                              "/In Do /In Do /Missing Do");
    const int img = m.stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                             "/BitsPerComponent 8",
                             "\x7f");
    m.page(A4, MM + "q 1 0 0 1 0 5 cm /Fm Do Q /Im Do 0 0 m 1 0 l S",
           "/Resources << /XObject << /Fm " + vm::num::int_text(form) + " 0 R /Im " + vm::num::int_text(img) +
               " 0 R >> >>");
    const auto r = import_pdf_bytes(m.bytes(), "t.pdf");
    // The same segment twice joins as one line; the page's own line after.
    EXPECT_EQ(shapes_of(*r.doc), "Line 0: 10,5 20,5\nLine 0: 0,0 1,0");
    EXPECT_EQ(r.report.summary(), "PDF: wczytano 2 obiektów (linia×2); pominięto: obraz×1; UWAGA: " + SCALE);
}

TEST(PdfReader, SpotColoursAreDarkAtFullTint) {
    PdfMaker m;
    // Spot colours here have no usable tint function, so darkness follows the tint: 1 gives black,
    // and 0.25 gives 0.75 × 255 = 191, that is BFBFBF.
    const int sep = m.object("[/Separation /CutContour /DeviceCMYK 0 0 R]");
    const int devn = m.object("[/DeviceN [/A /B] /DeviceCMYK 0 0 R]");
    // Two table entries, white then black; index 1 must pick the second. Read as a grey level, 1
    // would be white and the fill would vanish as background.
    const int idx = m.object("[/Indexed /DeviceRGB 1 <FFFFFF000000>]");
    // The profile is empty, so /N is all there is to go by: four components are read as CMYK, and
    // 0 0 0 1 is black.
    const int icc = m.stream("/N 4", "");
    const int iccs = m.object("[/ICCBased " + vm::num::int_text(icc) + " 0 R]");
    m.page(A4,
           MM + "/Sp cs 1 scn 0 0 10 10 re f /Sp CS 0.25 SCN 0 20 m 10 20 l S /Dn CS 0 1 SCN 0 30 m 10 30 l S "
                "/Ix cs 1 sc 0 40 10 10 re f /Pattern cs /P0 scn 0 60 10 10 re f /Ic CS 0 0 0 1 SC 0 80 m 10 80 l S",
           "/Resources << /ColorSpace << /Sp " + vm::num::int_text(sep) + " 0 R /Dn " + vm::num::int_text(devn) +
               " 0 R /Ix " + vm::num::int_text(idx) + " 0 R /Ic " + vm::num::int_text(iccs) + " 0 R >> >>");
    const auto r = import_pdf_bytes(m.bytes(), "t.pdf");
    // The closed shapes come before the open lines, although the page draws them mixed.
    EXPECT_EQ(shapes_of(*r.doc),
              "Polyline 0: 0,0 10,0 10,10 0,10 closed\n"
              "Polyline 0: 0,40 10,40 10,50 0,50 closed\n"
              "Polyline 0: 0,60 10,60 10,70 0,70 closed\n"
              "Line KOLOR BFBFBF: 0,20 10,20\n"
              "Line 0: 0,30 10,30\n"
              "Line 0: 0,80 10,80");
    // A fill mistaken for white would be counted here as skipped background.
    EXPECT_TRUE(r.report.skipped.empty());
}

TEST(PdfReader, SelfDrawingFormEndsAtOnceWithAWarning) {
    PdfMaker m;
    // Form 3 draws a line and then itself 50 times; read naively that is
    // 50^12 calls. One line means the first call of itself already ended it.
    std::string calls;
    for (int i = 0; i < 50; ++i) calls += "/Me Do ";
    // Gets object number 3, the number that its own resources and the page's both refer to.
    m.stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Me 3 0 R >> >>",
             "0 0 m 10 0 l S " + calls);
    m.page(A4, "/Me Do", "/Resources << /XObject << /Me 3 0 R >> >>");
    const auto r = import_pdf_bytes(m.bytes(), "t.pdf");
    EXPECT_EQ(r.doc->entities.size(), 1u);
    // The whole list is compared: fifty refused calls still produce the warning once.
    EXPECT_EQ(r.report.warnings, (std::vector<std::string>{std::string(vm::pdf::SELF_FORM_NOTE), SCALE}));
}

TEST(PdfReader, FormBombStopsAtTheBudget) {
    PdfMaker m;
    // Eight forms, each drawing the next one 20 times: 20^8 lines.
    std::string calls;
    for (int i = 0; i < 20; ++i) calls += "/N Do ";
    for (int k = 0; k < 8; ++k) {
        // The number the form about to be added will get, so self + 1 names the next one. The last
        // form carries such a reference too but does not draw it.
        const int self = 3 + k;
        m.stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /N " +
                     vm::num::int_text(self + 1) + " 0 R >> >>",
                 k == 7 ? "0 0 m 10 0 l S" : calls);
    }
    m.page(A4, "/N Do", "/Resources << /XObject << /N 3 0 R >> >>");
    const auto r = import_pdf_bytes(m.bytes(), "t.pdf");
    EXPECT_EQ(r.report.warnings, (std::vector<std::string>{std::string(vm::pdf::BUDGET_NOTE), SCALE}));
    EXPECT_EQ(r.doc->entities.size(), 1u);  // every line the same segment
}

TEST(PdfReader, CurvesBeyondThePointBudgetStopTheReading) {
    // A curve kilometres long would flatten into 2^18 points; the budget
    // refuses it before any work, keeps what came before and says so.
    const std::string t = "1000000000000";
    // Three separate paths: a line that is kept, the huge curve, and a line at y = 5 that must not
    // appear because reading has stopped by then.
    const auto r = one_page("0 0 m 10 0 l S 0 0 m 0 " + t + " " + t + " " + t + " " + t + " 0 c S 0 5 m 10 5 l S");
    EXPECT_EQ(r.report.curves, 0);
    EXPECT_EQ(r.report.warnings, (std::vector<std::string>{std::string(vm::pdf::BUDGET_NOTE), SCALE}));
    EXPECT_EQ(r.doc->entities.size(), 1u);
    // Many ordinary curves are flattened until the budget is spent.
    std::string many = MM;
    for (int i = 0; i < 3000; ++i) many += "0 0 m 0 300 300 300 300 0 c S ";
    const auto m = one_page(many);
    // Bounds instead of an exact count: the test asks that reading gets well under way and still
    // ends early, not where exactly the budget runs out.
    EXPECT_GT(m.report.curves, 100);
    EXPECT_LT(m.report.curves, 3000);
    EXPECT_EQ(m.report.warnings.front(), std::string(vm::pdf::BUDGET_NOTE));
}

TEST(PdfReader, FormsNestTwelveDeep) {
    for (const int depth : {12, 13}) {
        PdfMaker m;
        // The forms take numbers 3 to 3 + depth - 1 and each draws the next; the last one holds
        // the line.
        for (int k = 0; k < depth; ++k)
            m.stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /N " +
                         vm::num::int_text(3 + k + 1) + " 0 R >> >>",
                     k == depth - 1 ? "0 0 m 10 0 l S" : "/N Do");
        // The page's own line lies apart from the form's line, so the two cannot join and the
        // count is clear: 2 when the innermost form is reached, 1 when the chain is one form too
        // deep.
        m.page(A4, "20 20 m 30 20 l S /N Do", "/Resources << /XObject << /N 3 0 R >> >>");
        EXPECT_EQ(import_pdf_bytes(m.bytes(), "t.pdf").doc->entities.size(), depth == 12 ? 2u : 1u) << depth;
    }
}

TEST(PdfReader, Messages) {
    EXPECT_EQ(error_of("hello", "stary.AI"), std::string(vm::pdf::OLD_AI));
    // Spells the text out, since the check above compares with the constant and would follow any
    // change made to it.
    EXPECT_EQ(std::string(vm::pdf::OLD_AI),
              "Ten plik .ai jest zapisany w starym formacie Illustratora (bez zgodności z PDF).\n"
              "W Illustratorze: Zapisz jako → Illustrator, zaznacz „Utwórz plik zgodny z PDF”, albo zapisz jako PDF "
              "lub SVG.");
    EXPECT_EQ(error_of("hello"), "To nie jest plik PDF (brak nagłówka %PDF).");
    PdfMaker m;
    m.page(A4, "0 0 m 10 0 l S");
    // Blanks before the header are tolerated up to a point: 1025 are too many, while the 1000
    // below still open, even though they shift everything the file's offsets refer to.
    EXPECT_EQ(error_of(std::string(1025, ' ') + m.bytes()), "To nie jest plik PDF (brak nagłówka %PDF).");
    EXPECT_EQ(import_pdf_bytes(std::string(1000, ' ') + m.bytes(), "t.pdf").doc->entities.size(), 1u);
    // Just the beginning is checked, as the words in brackets depend on what the library reports.
    EXPECT_TRUE(error_of("%PDF-1.4\n1 0 obj << >> endobj\n").starts_with("Nie da się odczytać tego PDF ("))
        << error_of("%PDF-1.4\n1 0 obj << >> endobj\n");
    PdfMaker none;
    EXPECT_EQ(error_of(none.bytes()), "PDF nie ma żadnej strony.");
    PdfMaker text;
    text.page(A4, "BT /F1 12 Tf (a) Tj ET");
    EXPECT_EQ(error_of(text.bytes()), "W tym PDF nie ma rysunku wektorowego (linii ani łuków) do wczytania.");
    PdfMaker blank;
    blank.page(A4, "");
    EXPECT_EQ(error_of(blank.bytes()), "W tym PDF nie ma rysunku wektorowego (linii ani łuków) do wczytania.");
    PdfMaker image;
    // The white fill is there on purpose: dropped as background, it must not count as drawing, so
    // the message about a mere image still applies.
    image.page(A4, "BI /W 1 /H 1 /CS /G /BPC 8 ID \x7f EI 1 g 0 0 10 10 re f");
    EXPECT_EQ(error_of(image.bytes()),
              "W tym PDF nie ma linii — jest tylko obraz (skan albo zdjęcie).\n"
              "Otwórz go jako podkład: zapisz stronę jako PNG/JPG i otwórz obraz w Vellomar, potem PK (kalibracja) "
              "i obrysuj.");
}

// The library's errors reach the user as a few Polish words, never in
// English nor with the file's path; a file cut off after its objects (a
// partial download) is rebuilt from them and opens with a warning.
TEST(PdfReader, DamagedFilesSayWhatInPolish) {
    PdfMaker loop;
    loop.page(A4, "0 0 m 10 0 l S");
    std::string looped = loop.bytes();
    const std::size_t kids = looped.find("/Kids [");
    // Puts the page tree node, object 2, first among its own children, which makes the tree
    // endless to walk.
    looped.replace(kids, 7, "/Kids [2 0 R ");
    struct C {
        std::string bytes, words;
    };
    for (const C& c : std::vector<C>{
             {looped, "Nie da się odczytać tego PDF (drzewo stron jest zapętlone)."},
             {"%PDF-1.4\nhello world\n",
              "Nie da się odczytać tego PDF (brak słownika „trailer” — plik jest urwany albo uszkodzony)."},
         }) {
        // The path has a directory and non-ASCII letters, so a library message passed on with its
        // file name would show up in the comparison.
        const std::string msg = error_of(c.bytes, "/tmp/ścieżka/rysunek.pdf");
        EXPECT_EQ(msg, c.words);
        EXPECT_EQ(msg.find("/tmp/"), std::string::npos) << msg;
    }
    PdfMaker m;
    m.page(A4, "0 0 m 10 0 l S");
    const std::string whole = m.bytes();
    // Cuts at the first "xref", dropping the cross-reference table and the trailer while keeping
    // all the objects.
    const std::string cut = whole.substr(0, whole.find("xref"));
    const auto r = import_pdf_bytes(cut, "t.pdf");
    EXPECT_EQ(r.doc->entities.size(), 1u);
    EXPECT_EQ(r.report.warnings.front(), std::string(vm::pdf::REBUILT_NOTE));
    // The added trailer names object 1, the catalog, as /Root. The file below has a page but no
    // catalog, so there is no root to name and the result is empty.
    EXPECT_TRUE(vm::pdf::with_trailer(cut)->ends_with("trailer\n<< /Root 1 0 R >>\n"));
    EXPECT_FALSE(vm::pdf::with_trailer("%PDF-1.4\n1 0 obj << /Type /Page >> endobj\n"));
}

TEST(PdfReader, PasswordOnlyWhenTheEmptyOneFails) {
    PdfMaker m;
    m.page(A4, "0 0 m 10 0 l S");
    const std::string plain = file_in_build("plain.pdf", m.bytes());
    // Written empty just to obtain a path in the build directory; qpdf then replaces the contents.
    const std::string locked = file_in_build("locked.pdf", "");
    const std::string owner = file_in_build("owner.pdf", "");
    // The test needs qpdf on the machine. It must be an ASSERT: after a failed run the file would
    // still be empty and the import would fail for the wrong reason.
    ASSERT_EQ(vm::test::run("qpdf --encrypt tajne wlasciciel 256 -- '" + plain + "' '" + locked + "' 2>&1").code, 0);
    // An empty user password with an owner password set: the file is encrypted, yet it must open
    // without asking.
    ASSERT_EQ(vm::test::run("qpdf --encrypt '' wlasciciel 256 -- '" + plain + "' '" + owner + "' 2>&1").code, 0);
    try {
        (void)vm::pdf::import_pdf(locked);
        // Reached if the import did not throw, which would otherwise let the test pass unnoticed.
        ADD_FAILURE();
    } catch (const PdfError& e) {
        EXPECT_EQ(std::string(e.what()), "PDF jest zabezpieczony hasłem — poproś o wersję bez hasła.");
    }
    // The line is 10 points long, and 10 × 25.4 / 72 = 3.527778.
    EXPECT_EQ(shapes_of(*vm::pdf::import_pdf(owner).doc), "Line 0: 0,0 3.527778,0");
}

TEST(PdfReader, DispatchSendsPdfAndAiHere) {
    PdfMaker m;
    m.page(A4, "0 0 m 10 0 l S");
    // The same PDF bytes under both names: an upper-case extension is accepted, and an .ai file
    // with PDF inside is read as a PDF and reported as one.
    for (const char* name : {"d.PDF", "d.ai"}) {
        const auto r = vm::import_dispatch::import_any(file_in_build(name, m.bytes()));
        EXPECT_EQ(r.summary(), "PDF: wczytano 1 obiektów (linia×1); UWAGA: " + SCALE);
    }
    try {
        (void)vm::import_dispatch::import_any(file_in_build("old.ai", "%!PS-Adobe-3.0\n"));
        ADD_FAILURE();
    } catch (const vm::readers::ReaderError& e) {
        // The message must arrive unchanged through the dispatcher, where it is caught as the
        // readers' common error type.
        EXPECT_EQ(std::string(e.what()), std::string(vm::pdf::OLD_AI));
    }
}

TEST(PdfReader, Matrices) {
    using vm::pdf::Matrix;
    const Matrix a{2, 0, 0, 3, 1, 1}, b{0, 1, -1, 0, 5, 0};
    // The product applies `a` first and then `b`: `a` sends the origin to (1, 1), and `b` sends
    // that to (-1 + 5, 1), hence the 4, 1 at the end. The other order would give different
    // numbers.
    EXPECT_EQ(vm::pdf::mul(a, b), (Matrix{0, 2, -3, 0, 4, 1}));
    // A quarter turn makes the page's height its width, and the origin lands at y = 209.902778,
    // the old width, as in `PagePlacement`.
    const auto [m, w] = vm::pdf::page_matrix({0, 0, 595, 842}, 1, 90, 0);
    EXPECT_NEAR(w, 297.038889, 1e-6);
    EXPECT_NEAR(m[5], 209.902778, 1e-6);
    EXPECT_EQ(vm::pdf::layer_for({0.5, 0.5, 0.5}), "KOLOR 808080");
    // The test for black comes after rounding: 0.001 × 255 is 0.255, which rounds to 0, so the
    // colour goes to layer 0 and not to a KOLOR layer.
    EXPECT_EQ(vm::pdf::layer_for({0.001, 0, 0}), "0");
    // Components outside 0..1 are clamped, 2 to FF and -1 to 00; 0.002 × 255 = 0.51 rounds up to
    // 01.
    EXPECT_EQ(vm::pdf::layer_for({2, -1, 0.002}), "KOLOR FF0001");
}

}  // namespace
