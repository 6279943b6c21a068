// A circle painted by the toolkit's PDF writer (four Bézier quarters, as
// painting toolkits write it) comes back through the PDF reader as exactly
// one Circle of the painted size; so does an ellipse as an Ellipse.
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <filesystem>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "fileio/qt/pdf_export.h"
#include "fileio/readers/pdf/pdf_import.h"
#include "support/paths.h"

namespace {

namespace fs = std::filesystem;

TEST(PdfQtCircle, ToolkitCircleIsOneCircle) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "pdf_qt_tests";
    fs::create_directories(dir);
    const std::string path = (dir / "qt_circle.pdf").string();
    constexpr double dpi = 1200.0;
    constexpr double unit = dpi / 25.4;  // device units per millimetre
    double page_h_mm = 0;
    {
        QPdfWriter w(QString::fromStdString(path));
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        w.setResolution(static_cast<int>(dpi));
        page_h_mm = w.pageLayout().fullRect(QPageLayout::Point).height() * vm::pdf::PT_MM;
        QPainter p(&w);
        p.setPen(QPen(Qt::red, 0));
        p.drawEllipse(QPointF(40 * unit, 50 * unit), 12.5 * unit, 12.5 * unit);
        p.setPen(QPen(Qt::blue, 0));
        p.drawEllipse(QPointF(100 * unit, 50 * unit), 20 * unit, 8 * unit);
    }
    const auto r = vm::pdf::import_pdf(path);
    ASSERT_EQ(r.doc->entities.size(), 2u) << r.report.summary();
    auto it = r.doc->entities.begin();
    ASSERT_EQ((*it)->kind(), vm::Kind::Circle) << r.report.summary();
    const auto& c = static_cast<const vm::Circle&>(**it);
    EXPECT_EQ(c.layer, "KOLOR FF0000");
    EXPECT_NEAR(c.radius, 12.5, 0.005);
    EXPECT_NEAR(c.center.x, 40, 0.005);
    EXPECT_NEAR(c.center.y, page_h_mm - 50, 0.005);
    ++it;
    ASSERT_EQ((*it)->kind(), vm::Kind::Ellipse) << r.report.summary();
    const auto& e = static_cast<const vm::Ellipse&>(**it);
    EXPECT_EQ(e.layer, "KOLOR 0000FF");
    EXPECT_NEAR(std::hypot(e.major.x, e.major.y), 20, 0.01);
    EXPECT_NEAR(e.ratio, 0.4, 0.001);
    EXPECT_NEAR(e.center.x, 100, 0.005);
    EXPECT_EQ(r.report.curves, 0);
}

// The program's own sheet PDF writes curves in whole units of its page
// matrix: a drawing of circles of many sizes, read back, gives the same
// number of circles, and its ellipses of ratio 0.97 stay ellipses.
TEST(PdfQtCircle, OwnSheetOfCirclesReadsBackAsCircles) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "pdf_qt_tests";
    fs::create_directories(dir);
    const std::string path = (dir / "sheet_circles.pdf").string();
    vm::Document doc;
    const int n = 300;
    for (int i = 0; i < n; ++i)
        doc.add(
            vm::make<vm::Circle>(vm::Pt{(i % 20) * 31.7 + 0.013 * i, (i / 20) * 29.3 - 0.007 * i}, 0.3 + 0.0391 * i));
    const int ellipses = 6;
    for (int i = 0; i < ellipses; ++i)
        doc.add(vm::make<vm::Ellipse>(vm::Pt{40.0 + 90 * i, -40.0}, vm::Pt{8.0 + 4 * i, 0.0}, 0.97));
    vm::sheets::export_pdf(doc, path, vm::sheets::SheetSettings{});
    const auto r = vm::pdf::import_pdf(path);
    EXPECT_EQ(r.report.imported.get("okrąg"), n) << r.report.summary();
    EXPECT_EQ(r.report.imported.get("elipsa"), ellipses) << r.report.summary();
}

}  // namespace
