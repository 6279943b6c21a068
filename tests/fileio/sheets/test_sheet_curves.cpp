// The drawing on PDF sheets and printed sheets is written as curves: a
// circle is one closed subpath of four cubic Bézier curves (the PDF `c`
// operator) of the right radius on paper, not a ring of short lines. The
// page content is decompressed by qpdf and read with a small interpreter of
// the operators involved (q, Q, cm, m, l, c).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <QPrinter>

#include "fileio/qt/pdf_export.h"
#include "fileio/qt/print_sheets.h"
#include "fileio/sheets/sheet_fixtures.h"
#include "support/files.h"

using namespace vm;
using namespace vm::sheets;

namespace {

struct Subpath {
    std::vector<Pt> pts;  // the move's point, then every curve's and line's points, in millimetres
    int curves = 0;
    int lines = 0;
};

// The subpaths of a PDF's pages, their points in millimetres of paper
// (origin and y direction left as the file has them). Transforms are only
// scales and translations here, as Qt writes them for these sheets.
std::vector<Subpath> subpaths(const std::string& pdf) {
    const std::string plain = pdf + ".qdf";
    const test::Ran r = test::run("qpdf --qdf --object-streams=disable '" + pdf + "' '" + plain + "' 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string file = test::read_all(plain);
    // Only the pages' content streams (qpdf's QDF form marks them), not
    // the embedded fonts.
    std::string text;
    for (std::size_t at = file.find("%% Contents for page"); at != std::string::npos;
         at = file.find("%% Contents for page", at + 1)) {
        const std::size_t from = file.find("stream\n", at);
        const std::size_t to = file.find("endstream", from);
        if (from == std::string::npos || to == std::string::npos) break;
        text += " stream " + file.substr(from + 7, to - from - 7) + " endstream ";
    }
    EXPECT_FALSE(text.empty());
    struct M {
        double sx = 1, sy = 1, dx = 0, dy = 0;
    };
    std::vector<M> stack;
    M m;
    std::vector<double> ops;
    std::vector<Subpath> out;
    const auto at = [&](double x, double y) {
        return Pt{(m.sx * x + m.dx) * 25.4 / 72.0, (m.sy * y + m.dy) * 25.4 / 72.0};
    };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        const std::string tok = text.substr(i, j - i);
        i = j;
        if (tok.empty()) break;
        if (const auto v = num::parse_finite(tok)) {
            ops.push_back(*v);
            continue;
        }
        if (tok == "q") {
            stack.push_back(m);
        } else if (tok == "Q") {
            if (!stack.empty()) {
                m = stack.back();
                stack.pop_back();
            }
        } else if (tok == "cm" && ops.size() >= 6) {
            const double* a = &ops[ops.size() - 6];
            // new = a · m (PDF: the new matrix applies first)
            M n;
            n.sx = a[0] * m.sx;
            n.sy = a[3] * m.sy;
            n.dx = a[4] * m.sx + m.dx;
            n.dy = a[5] * m.sy + m.dy;
            m = n;
        } else if (tok == "m" && ops.size() >= 2) {
            out.push_back({{at(ops[ops.size() - 2], ops.back())}});
        } else if (tok == "l" && ops.size() >= 2 && !out.empty()) {
            out.back().pts.push_back(at(ops[ops.size() - 2], ops.back()));
            ++out.back().lines;
        } else if (tok == "c" && ops.size() >= 6 && !out.empty()) {
            for (std::size_t k = ops.size() - 6; k < ops.size(); k += 2)
                out.back().pts.push_back(at(ops[k], ops[k + 1]));
            ++out.back().curves;
        } else if (tok == "stream") {
            stack.clear();
            m = M{};
        }
        ops.clear();
    }
    return out;
}

// The circles among the subpaths: four curves whose ends lie on one circle
// and whose arms have the length of a quarter circle's Bézier; their radii.
std::vector<double> circle_radii(const std::vector<Subpath>& subs) {
    std::vector<double> radii;
    for (const Subpath& s : subs) {
        if (s.curves != 4 || s.lines != 0 || s.pts.size() != 13) continue;
        Pt c{0, 0};
        for (int k = 0; k < 4; ++k) c = {c.x + s.pts[3 * k].x / 4.0, c.y + s.pts[3 * k].y / 4.0};
        const double r = std::hypot(s.pts[0].x - c.x, s.pts[0].y - c.y);
        bool round = std::hypot(s.pts[12].x - s.pts[0].x, s.pts[12].y - s.pts[0].y) < 1e-9;
        const double arm = r * std::sqrt(1.0 + std::pow(4.0 / 3.0 * std::tan(std::numbers::pi / 8.0), 2.0));
        for (std::size_t k = 0; k < s.pts.size(); ++k) {
            const double d = std::hypot(s.pts[k].x - c.x, s.pts[k].y - c.y);
            round = round && std::abs(d - (k % 3 == 0 ? r : arm)) < 0.01;
        }
        if (round) radii.push_back(r);
    }
    return radii;
}

std::unique_ptr<Document> circle_doc() {
    auto doc = std::make_unique<Document>();
    doc->add(std::make_shared<Circle>(Pt{0.0, 0.0}, 20.0));
    doc->add(std::make_shared<Arc>(Pt{60.0, 0.0}, 15.0, 0.0, 180.0));
    doc->add(std::make_shared<Line>(Pt{-30.0, -30.0}, Pt{90.0, -30.0}));
    return doc;
}

SheetSettings one_to_one() {
    SheetSettings st;
    st.scale = 1.0;
    st.fmt = SheetFormat{"A4"};
    st.orientation = Orientation::Landscape;
    return st;
}

int total(const std::vector<Subpath>& subs, int Subpath::*what) {
    int n = 0;
    for (const Subpath& s : subs) n += s.*what;
    return n;
}

}  // namespace

TEST(SheetCurves, PdfWritesCirclesAndArcsAsCurves) {
    const auto doc = circle_doc();
    const std::string out = test::out_path("circle.pdf");
    export_pdf(*doc, out, one_to_one());
    const std::vector<Subpath> subs = subpaths(out);
    const std::vector<double> radii = circle_radii(subs);
    ASSERT_EQ(radii.size(), 1u);
    EXPECT_NEAR(radii[0], 20.0, 0.01);  // true size on paper at 1:1
    // The half circle: one subpath of curves only.
    int arcs = 0;
    for (const Subpath& s : subs)
        if (s.curves >= 1 && s.lines == 0 && s.curves <= 2 && s.pts.size() == 1 + 3u * s.curves &&
            std::abs(std::hypot(s.pts.front().x - s.pts.back().x, s.pts.front().y - s.pts.back().y) - 30.0) < 0.01)
            ++arcs;
    EXPECT_EQ(arcs, 1);
    // No ring of chords anywhere: the frame, the title block and the one
    // line are all the straight strokes there are.
    Document frame_only;
    frame_only.add(std::make_shared<Line>(Pt{-35.0, -20.0}, Pt{75.0, 20.0}));
    const std::string plain = test::out_path("frame.pdf");
    export_pdf(frame_only, plain, one_to_one());
    EXPECT_EQ(total(subs, &Subpath::lines), total(subpaths(plain), &Subpath::lines));
    EXPECT_EQ(total(subpaths(plain), &Subpath::curves), 0);
}

TEST(SheetCurves, PrintingWritesTheSameCurves) {
    const auto doc = circle_doc();
    const auto jobs = plan_pages(*doc, one_to_one());
    const std::string out = test::out_path("print.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out));
    print_sheets(*doc, printer, one_to_one(), plan_print(jobs, std::nullopt));
    const std::vector<double> radii = circle_radii(subpaths(out));
    ASSERT_EQ(radii.size(), 1u);
    EXPECT_NEAR(radii[0], 20.0, 0.01);

    // Reduced to fit a smaller paper the circle shrinks with the sheet.
    const std::vector<PaperSize> a5{{148.0, 210.0}};
    auto sheets = plan_print(jobs, a5);
    ASSERT_TRUE(sheets[0].needs_fit);
    const std::string small = test::out_path("small.pdf");
    QPrinter reduced(QPrinter::HighResolution);
    reduced.setOutputFormat(QPrinter::PdfFormat);
    reduced.setOutputFileName(QString::fromStdString(small));
    const auto printed = print_sheets(*doc, reduced, one_to_one(), sheets);
    const std::vector<double> small_radii = circle_radii(subpaths(small));
    ASSERT_EQ(small_radii.size(), 1u);
    EXPECT_NEAR(small_radii[0], 20.0 * printed[0].factor, 0.01);
}
