// SVG and PNG export: true size in millimetres for SVG, pixel sizes and the
// recorded resolution for PNG, the 12000-pixel limit, the contours-only
// choice (centre lines left out), transparency, colours and the errors.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <QImage>
#include <QString>

#include "core/model/hatch.h"
#include "fileio/qt/export_image.h"
#include "fileio/sheets/sheet_fixtures.h"
#include "support/files.h"
#include "support/pixels.h"

using namespace vm;
using namespace vm::export_image;
namespace fs = std::filesystem;

namespace {

std::string read_file(const std::string& path) { return vm::test::read_all(path); }

std::string svg_attr(const std::string& svg, const std::string& name) {
    std::smatch m;
    const std::regex re("<svg[^>]*\\s" + name + "=\"([^\"]*)\"");
    return std::regex_search(svg, m, re) ? m[1].str() : "";
}

// A drawing of one of each kind that is not cut, a centre line and one laser
// text, the only contour.
std::unique_ptr<Document> mixed_doc() {
    auto doc = std::make_unique<Document>();
    auto laser = std::make_shared<LaserText>();
    laser->pos = {0, 0};
    laser->height = 10;
    laser->text = "AB";
    doc->add(laser);
    auto text = std::make_shared<Text>();
    text->pos = {0, 100};
    text->text = "opis";
    doc->add(text);
    auto dim = std::make_shared<Dimension>(DimKind::Linear);
    dim->p1 = {-50, -50};
    dim->p2 = {150, -50};
    dim->loc = {50, -80};
    doc->add(dim);
    doc->add(std::make_shared<PointEnt>(Pt{300, 300}));
    auto hatch = std::make_shared<Hatch>();
    hatch->loops = {{{-200, -200}, {-150, -200}, {-150, -150}}};
    doc->add(hatch);
    auto axis = std::make_shared<Line>(Pt{-100, 5}, Pt{200, 5});
    axis->linetype = "CENTER";
    doc->add(axis);
    return doc;
}

}  // namespace

TEST(ImageExport, SvgHasTrueSizeInMillimetres) {
    const auto doc = test::rect_doc(100, 50);
    const std::string out = test::out_path("r.svg");
    const SizeMm s = export_svg(*doc, out, {});
    EXPECT_DOUBLE_EQ(s.width, 110.0);
    EXPECT_DOUBLE_EQ(s.height, 60.0);
    const std::string svg = read_file(out);
    EXPECT_EQ(svg_attr(svg, "width"), "110mm");
    EXPECT_EQ(svg_attr(svg, "height"), "60mm");
    EXPECT_EQ(svg_attr(svg, "viewBox"), "0 0 1100 600");
    EXPECT_NE(svg.find("<title>Rysunek</title>"), std::string::npos);
    EXPECT_NE(svg.find("<desc>Halvern</desc>"), std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"1100\" height=\"600\"/>"), std::string::npos);

    // Transparent: no background rectangle. A wider margin grows the picture.
    ImageOptions o;
    o.transparent = true;
    o.margin_mm = 10.0;
    const SizeMm t = export_svg(*doc, out, o);
    EXPECT_DOUBLE_EQ(t.width, 120.0);
    const std::string svg2 = read_file(out);
    EXPECT_EQ(svg2.find("<rect"), std::string::npos);
    EXPECT_EQ(svg_attr(svg2, "viewBox"), "0 0 1200 700");
}

TEST(ImageExport, PngPixelSizesAndResolution) {
    struct Case {
        double w, h;
        int dpi;
        int px_w, px_h, got_dpi;
    } cases[] = {
        {100, 50, 300, 1299, 709, 300},
        {100, 50, 96, 416, 227, 96},
        // 2010 x 1010 mm at 300 dpi would need 23 740 pixels: held at 12 000.
        {2000, 1000, 300, 12000, 6030, 152},
        {2000, 1000, 600, 12000, 6030, 152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " at " + std::to_string(c.dpi));
        const auto doc = test::rect_doc(c.w, c.h);
        ImageOptions o;
        o.dpi = c.dpi;
        const PngPixels px = png_pixels(*doc, o);
        EXPECT_EQ(px.width, c.px_w);
        EXPECT_EQ(px.height, c.px_h);
        EXPECT_EQ(static_cast<int>(std::nearbyint(px.px_per_mm * 25.4)), c.got_dpi);
        if (c.px_w > 5000) continue;  // the large picture is only planned, not written
        const std::string out = test::out_path("r.png");
        const PngResult r = export_png(*doc, out, o);
        EXPECT_EQ(r.width, c.px_w);
        EXPECT_EQ(r.height, c.px_h);
        EXPECT_EQ(r.dpi, c.got_dpi);
        const QImage img(QString::fromStdString(out));
        EXPECT_EQ(img.width(), c.px_w);
        EXPECT_EQ(img.height(), c.px_h);
        EXPECT_NEAR(img.dotsPerMeterX(), c.dpi / 0.0254, 1.0);
    }
}

TEST(ImageExport, EmptyPictureRaisesAndWritesNothing) {
    Document empty;
    EXPECT_FALSE(page_size_mm(empty));
    const PngPixels px = png_pixels(empty);
    EXPECT_EQ(px.width, 0);
    EXPECT_EQ(px.height, 0);
    EXPECT_EQ(px.px_per_mm, 0.0);
    const std::string svg = test::out_path("e.svg");
    const std::string png = test::out_path("e.png");
    EXPECT_EQ(test::error_text<ImageExportError>([&] { export_svg(empty, svg); }), "Rysunek jest pusty.");
    EXPECT_EQ(test::error_text<ImageExportError>([&] { export_png(empty, png); }), "Rysunek jest pusty.");
    EXPECT_FALSE(fs::exists(svg));
    EXPECT_FALSE(fs::exists(png));

    // Only what is not cut, with contours only: empty too.
    auto doc = mixed_doc();
    doc->remove(doc->entities.begin()->get()->id);  // the laser text
    ImageOptions o;
    o.contours_only = true;
    EXPECT_EQ(test::error_text<ImageExportError>([&] { export_png(*doc, png, o); }), "Rysunek jest pusty.");
    EXPECT_FALSE(fs::exists(png));
}

// A value that is not a number came out as "nan" in an SVG and as a picture
// of one pixel in a PNG, both reported as written: such an entity is named,
// extents beyond what a picture holds are the drawing's, and nothing is
// written.
TEST(ImageExport, NumbersThatAreNoNumbersAreNamedAndNothingIsWritten) {
    Document doc;
    doc.add(std::make_shared<Line>(Pt{0, 0}, Pt{10, 0}));
    auto c = std::make_shared<Circle>(Pt{5, 5}, 1.0);
    c->radius = std::numeric_limits<double>::quiet_NaN();
    doc.add(c);
    const std::string svg = test::out_path("nan.svg");
    const std::string png = test::out_path("nan.png");
    const std::string named = "Nie można zapisać obrazu: obiekt Okrąg nr 2 ma współrzędne, które nie są liczbami.";
    EXPECT_EQ(test::error_text<ImageExportError>([&] { export_svg(doc, svg); }), named);
    EXPECT_EQ(test::error_text<ImageExportError>([&] { export_png(doc, png); }), named);
    Document wide;
    wide.add(std::make_shared<Line>(Pt{-1.7e308, 0}, Pt{1.7e308, 1}));
    for (const std::string& path : {svg, png}) {
        const std::string msg = test::error_text<ImageExportError>([&] {
            if (path == svg)
                export_svg(wide, path);
            else
                export_png(wide, path);
        });
        EXPECT_EQ(msg, std::string(RANGE_MESSAGE)) << path;
    }
    Document far;
    far.add(std::make_shared<Line>(Pt{0, 0}, Pt{1e300, 1}));
    EXPECT_EQ(test::error_text<ImageExportError>([&] { export_svg(far, svg); }), std::string(RANGE_MESSAGE));
    EXPECT_FALSE(fs::exists(svg));
    EXPECT_FALSE(fs::exists(png));
}

TEST(ImageExport, ContoursOnlyKeepsWhatIsCut) {
    const auto doc = mixed_doc();
    ImageOptions o;
    o.contours_only = true;
    const auto ents = image_entities(*doc, o);
    ASSERT_EQ(ents.size(), 1u);
    EXPECT_EQ(ents[0]->kind(), Kind::LaserText);
    const Box lb = ents[0]->bbox();
    const auto size = page_size_mm(*doc, o);
    ASSERT_TRUE(size);
    EXPECT_DOUBLE_EQ(size->width, lb.xmax - lb.xmin + 10.0);
    EXPECT_DOUBLE_EQ(size->height, lb.ymax - lb.ymin + 10.0);
    EXPECT_EQ(image_entities(*doc, ImageOptions{}).size(), 6u);

    // A line on a layer drawn as CENTER is not a centre line by itself: kept.
    Document d2;
    d2.ensure_layer("OSIE").linetype = "CENTER";
    auto l = std::make_shared<Line>(Pt{0, 0}, Pt{10, 0});
    l->layer = "OSIE";
    d2.add(l);
    auto phantom = std::make_shared<Line>(Pt{0, 5}, Pt{10, 5});
    phantom->linetype = "PHANTOM";
    d2.add(phantom);
    EXPECT_EQ(image_entities(d2, o).size(), 1u);
    EXPECT_TRUE(is_contour(*l));
    EXPECT_FALSE(is_contour(*phantom));
}

TEST(ImageExport, BackgroundColoursAndPens) {
    auto doc = test::rect_doc(100, 50);
    doc->entities.begin()->get()->color = 1;  // red
    const std::string out = test::out_path("c.png");
    ImageOptions o;
    o.dpi = 100;
    o.line_mm = 1.0;  // four pixels: a solid core under the antialiasing
    export_png(*doc, out, o);
    QImage img(QString::fromStdString(out));
    ASSERT_FALSE(img.isNull());
    const double k = 100 / 25.4;
    const int edge_y = static_cast<int>(5 * k);           // the rectangle's top edge
    const int mid_x = img.width() / 2;
    EXPECT_TRUE(test::near_color(img.pixelColor(1, 1), Qt::white));
    EXPECT_TRUE(test::near_color(img.pixelColor(mid_x, img.height() / 2), Qt::white));
    bool black = false;
    for (int dy = -1; dy <= 1; ++dy) black = black || test::near_color(img.pixelColor(mid_x, edge_y + dy), Qt::black);
    EXPECT_TRUE(black);

    o.monochrome = false;
    o.transparent = true;
    export_png(*doc, out, o);
    img = QImage(QString::fromStdString(out));
    EXPECT_EQ(img.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(img.pixelColor(mid_x, img.height() / 2).alpha(), 0);
    bool red = false;
    for (int dy = -1; dy <= 1; ++dy) {
        const QColor c = img.pixelColor(mid_x, edge_y + dy);
        red = red || (c.alpha() == 255 && c.red() > 200 && c.green() < 60 && c.blue() < 60);
    }
    EXPECT_TRUE(red);

    // At 25 dpi a 0.25 mm pen would be 0.245 pixel: held at 0.5.
    const RenderStyle s = image_style(ImageOptions{}, 25 / 25.4);
    EXPECT_DOUBLE_EQ(s.pen_px, 0.5);
    EXPECT_DOUBLE_EQ(s.dim_pen_px, 0.4);
    EXPECT_DOUBLE_EQ(s.dash_px, 25 / 25.4);
    EXPECT_FALSE(s.dark_bg);
    const RenderStyle svg = image_style(ImageOptions{}, SVG_UNITS_PER_MM);
    EXPECT_DOUBLE_EQ(svg.pen_px, 2.5);
    EXPECT_DOUBLE_EQ(svg.dim_pen_px, 0.25 * 0.7 * 10);
}

TEST(ImageExport, UnwritablePathsAreNamed) {
    const auto doc = test::rect_doc(10, 10);
    const std::string svg = test::binary_dir() + "/brak/folderu/x.svg";
    const std::string png = test::binary_dir() + "/brak/folderu/x.png";
    // The safe save's message: the file and why.
    EXPECT_EQ(test::error_text<ImageExportError>([&] { export_svg(*doc, svg); }),
              "Nie można zapisać pliku „" + svg + "”: folder „" + test::binary_dir() + "/brak/folderu” nie istnieje.");
    EXPECT_EQ(test::error_text<ImageExportError>([&] { export_png(*doc, png); }),
              "Nie można zapisać pliku „" + png + "”: folder „" + test::binary_dir() + "/brak/folderu” nie istnieje.");
}
