// Printing through a QPrinter in PDF mode (no real printer here): every sheet
// on its own paper at true scale, a reduced sheet with the reduced scale and
// the sheet-to-paper format in its title block, the job's name, the errors.
#include <gtest/gtest.h>

#include <cmath>

#include <QPrinter>

#include "fileio/qt/print_sheets.h"
#include "fileio/sheets/sheet_fixtures.h"

using namespace vm;
using namespace vm::sheets;
using vm::test::find_words;
using vm::test::Word;

namespace {

// Word positions are compared in millimetres, and a word's box read back from the PDF may differ
// from the layout's numbers by this much.
constexpr double TOL = 0.3;
// Half a PostScript point (1/72 inch) in millimetres, about 0.176, plus a little for rounding. A
// width of 210 mm is 595.28 points; stored as 595 points it reads back as 209.90 mm, which still
// passes.
constexpr double PAGE_TOL = 0.5 * 25.4 / 72.0 + 1e-6;

// A printer that writes to a PDF file. The format is set outright, so it does not hang on the
// suffix of the path.
struct PdfPrinter {
    QPrinter printer{QPrinter::HighResolution};
    explicit PdfPrinter(const std::string& path) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
    }
};

// Leaving out the scale keeps it empty in the page, so the test must read the scale that was used
// from the plan instead of assuming one.
PdfPage page(const std::string& fmt, Orientation orientation, std::optional<double> scale = std::nullopt) {
    PdfPage pg;
    pg.fmt = SheetFormat{fmt};
    pg.orientation = orientation;
    pg.scale = scale;
    return pg;
}

}  // namespace

TEST(Printing, EachSheetOnItsOwnPaperAtTrueScale) {
    const auto doc = test::rect_doc(100, 50);
    // The two pages differ in both size and orientation, so a page layout set once for the whole
    // job would give the second page the wrong paper.
    const auto jobs =
        plan_pages(*doc, SheetSettings{}, {page("A4", Orientation::Portrait), page("A2", Orientation::Landscape)});
    ASSERT_EQ(jobs.size(), 2u);
    const std::string out = test::out_path("print.pdf");
    PdfPrinter pr(out);
    // Without a paper list the plan puts each sheet on its own paper at factor 1, so nothing is
    // reduced or moved and both notes below stay empty.
    const auto printed = print_sheets(*doc, pr.printer, SheetSettings{}, plan_print(jobs, std::nullopt));
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].note, "");
    EXPECT_EQ(printed[1].note, "");
    // In full-page mode the painter's origin is the corner of the paper, not of the printable
    // area; sheet coordinates can then be used as paper coordinates.
    EXPECT_TRUE(pr.printer.fullPage());

    const auto pages = test::pdf_pages(out);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].w, 210.0, PAGE_TOL);
    EXPECT_NEAR(pages[0].h, 297.0, PAGE_TOL);
    EXPECT_NEAR(pages[1].w, 594.0, PAGE_TOL);
    EXPECT_NEAR(pages[1].h, 420.0, PAGE_TOL);
    // These settings give no drawing name, so the title is the program's name. The run of spaces
    // is part of the text searched for.
    EXPECT_NE(test::pdf_info(out).find("Title:           Vellomar"), std::string::npos);

    // True scale: the title block lies where the sheet puts it.
    for (int p = 1; p <= 2; ++p) {
        // PDF pages count from 1 and the printed sheets from 0, hence p here and p - 1 below.
        const auto words = test::pdf_words(out, p);
        const auto firma = find_words(words, "Firma");
        ASSERT_EQ(firma.size(), 1u);
        // The origin comes from the same function that the layout offers, so the test checks where
        // the block lands on paper, not the block's own formula.
        const Pt o = title_block_origin(printed[p - 1].job.plan.width, printed[p - 1].job.plan.height);
        EXPECT_NEAR(firma[0].x0, o.x + 1.2, TOL) << p;
        // The scale was left open in page(), so the expected label is made from the scale in the
        // printed plan.
        const auto skala = find_words(words, scale_label(printed[p - 1].job.plan.scale));
        ASSERT_EQ(skala.size(), 1u) << p;
        EXPECT_NEAR(skala[0].x0, o.x + 111.5, TOL);
    }
}

TEST(Printing, ReducedSheetSaysSoInItsTitleBlock) {
    // At the scale 0.2 the rectangle measures 200 × 100 mm and fits well within the A2 sheet, so
    // the reduction tested here comes from the paper alone.
    const auto doc = test::rect_doc(1000, 500);
    SheetSettings st;
    st.fields["nazwa"] = "Rama";
    const auto jobs = plan_pages(*doc, st, {page("A2", Orientation::Landscape, 0.2)});
    // Both papers are listed upright. The plan turns the A3 on its side for the landscape sheet,
    // which is why the page below must be 420 × 297.
    const std::vector<PaperSize> papers{{210, 297}, {297, 420}};
    auto sheets = plan_print(jobs, papers);
    // The checks below mean something only for a reduced sheet, so the test stops here if the plan
    // kept the full size.
    ASSERT_TRUE(sheets[0].needs_fit);
    const std::string out = test::out_path("reduced.pdf");
    PdfPrinter pr(out);
    const auto printed = print_sheets(*doc, pr.printer, st, sheets);
    EXPECT_EQ(printed[0].note, "A2 zmniejszony do A3 (71%)");
    // The job takes its name from the field "nazwa" of the settings.
    EXPECT_EQ(pr.printer.docName().toStdString(), "Rama");

    const auto pages = test::pdf_pages(out);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].w, 420.0, PAGE_TOL);
    EXPECT_NEAR(pages[0].h, 297.0, PAGE_TOL);
    const auto words = test::pdf_words(out);
    // The scale 0.2 times the reduction 420/594 = 0.7071 is 0.1414, that is 1:7,07. The label 1:5
    // must be replaced, not printed beside the new one.
    EXPECT_EQ(find_words(words, "≈1:7,07").size(), 1u);
    EXPECT_EQ(find_words(words, "A2→A3").size(), 1u);
    EXPECT_TRUE(find_words(words, "1:5").empty());
    // The sheet is painted at 70.7 %, centred on the paper.
    const double f = 420.0 / 594.0;
    // The width decides the factor: 594 × f is exactly 420, so there is no offset in x. The height
    // becomes 296.97 mm and leaves 0.015 mm above and below.
    const double oy = (297.0 - 420.0 * f) / 2.0;
    const auto firma = find_words(words, "Firma");
    ASSERT_EQ(firma.size(), 1u);
    const Pt o = title_block_origin(594.0, 420.0);
    EXPECT_NEAR(firma[0].x0, (o.x + 1.2) * f, TOL);
    // Offsets inside the sheet shrink with it, so they are summed first and multiplied by f; the
    // centring offset is in paper millimetres and is added unscaled. The font's descent is
    // included because y1 is the lower edge of the word's box, below the baseline.
    EXPECT_NEAR(firma[0].y1, oy + (o.y + 2.8 + test::descent_mm(st, 1.8)) * f, TOL);
}

TEST(Printing, Errors) {
    const auto doc = test::rect_doc(100, 50);
    PdfPrinter pr(test::out_path("none.pdf"));
    // An empty list is refused with an error of its own, before the printer has anything to do.
    EXPECT_EQ(test::error_text<PrintError>([&] { print_sheets(*doc, pr.printer, SheetSettings{}, {}); }), "Brak arkuszy do druku.");

    const auto sheets = plan_print(plan_pages(*doc, SheetSettings{}), std::nullopt);
    // The folder of this path must not exist: the printer then cannot open its output, and
    // starting the job fails.
    PdfPrinter nowhere(test::binary_dir() + "/brak/folderu/x.pdf");
    EXPECT_EQ(test::error_text<PrintError>([&] { print_sheets(*doc, nowhere.printer, SheetSettings{}, sheets); }),
              "Nie udało się rozpocząć druku (drukarka niedostępna albo anulowano).");
}

TEST(Printing, PageSizesAndLayouts) {
    EXPECT_EQ(page_size_for(210, 297).id(), QPageSize::A4);
    // The sides may come in either order and be a little off: here they are swapped and differ
    // from A4 by 0.5 and 0.4 mm.
    EXPECT_EQ(page_size_for(297.5, 209.6).id(), QPageSize::A4);
    EXPECT_EQ(page_size_for(841, 1189).id(), QPageSize::A0);
    // Other sizes are kept exactly, short side first, never snapped to a
    // nearby standard size.
    const QPageSize odd = page_size_for(300.0, 200.3);
    EXPECT_EQ(odd.id(), QPageSize::Custom);
    EXPECT_NEAR(odd.size(QPageSize::Millimeter).width(), 200.3, 1e-9);
    EXPECT_NEAR(odd.size(QPageSize::Millimeter).height(), 300.0, 1e-9);
    const QPageSize letter = page_size_for(279.4, 215.9);
    EXPECT_NEAR(letter.size(QPageSize::Millimeter).width(), 215.9, 1e-9);
    EXPECT_NEAR(letter.size(QPageSize::Millimeter).height(), 279.4, 1e-9);
    // A side 1.5 mm off is too far to count as A4, so the limit lies between this and the 0.5 mm
    // accepted above.
    EXPECT_NE(page_size_for(210.0, 298.5).id(), QPageSize::A4);

    // Only the paper size is filled in, so the orientation, page size and margins of the layout
    // must all follow from these two numbers.
    PrintSheet ps;
    ps.paper_w = 420;
    ps.paper_h = 297;
    const QPageLayout l = print_layout(ps);
    EXPECT_EQ(l.orientation(), QPageLayout::Landscape);
    // QPageSize stores A3 upright and the layout holds the turn separately; fullRect applies it,
    // which makes the width 420 below.
    EXPECT_EQ(l.pageSize().id(), QPageSize::A3);
    EXPECT_EQ(l.margins(), QMarginsF(0, 0, 0, 0));
    EXPECT_EQ(l.mode(), QPageLayout::FullPageMode);
    EXPECT_NEAR(l.fullRect(QPageLayout::Millimeter).width(), 420.0, 1e-6);
    ps.paper_w = 297;
    ps.paper_h = 420;
    EXPECT_EQ(print_layout(ps).orientation(), QPageLayout::Portrait);
}

TEST(Printing, PrinterMarginsInMillimetres) {
    PdfPrinter pr(test::out_path("margins.pdf"));
    // Four different minimum margins, in the order left, top, right, bottom, so that a swapped
    // pair shows. In points 36 is 12.7 mm and 9 is 3.175 mm.
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                       QPageLayout::Point, QMarginsF(36, 72, 18, 9));
    pr.printer.setPageLayout(layout);
    const Margins m = printer_margins(pr.printer);
    // The expected values are read back from the printer instead of being taken from the numbers
    // above, so the test holds for the minimums and the unit that the printer really keeps.
    const QMarginsF min = pr.printer.pageLayout().minimumMargins();
    const double u = pr.printer.pageLayout().units() == QPageLayout::Point ? 25.4 / 72.0 : 1.0;
    EXPECT_NEAR(m.left, min.left() * u, 1e-9);
    EXPECT_NEAR(m.top, min.top() * u, 1e-9);
    EXPECT_NEAR(m.right, min.right() * u, 1e-9);
    EXPECT_NEAR(m.bottom, min.bottom() * u, 1e-9);
    EXPECT_GE(m.left, 0.0);
}
