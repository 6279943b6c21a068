// The icon set: its table of names, a strict parse of every drawing in
// every mode (a repeated attribute makes the toolkit draw nothing), only the
// mode's two colours on screen, every icon distinct from every other, the
// caches and name lookup, sharp drawing at any device pixel ratio, and a
// contact sheet of every icon in every mode kept in the build folder
// (icons_contact_sheet.png) for a look by eye.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "gui/widgets/icon_svg.h"
#include "gui/widgets/icons.h"
#include "support/paths.h"
#include "support/pixels.h"

namespace vm::icons {
namespace {

// The expected order of the merged table, not just its contents. circle2pd must stay last, since
// the table test drops the last entry to get the base names.
const std::vector<std::string> NAMES{
    "select",       "point",       "line",       "polyline",     "rect",         "polygon",    "circle",
    "circle2p",     "circle3p",    "arc",        "arc_c",        "ellipse",      "square",     "rect_r",
    "arc_ser",      "slot",        "slot_arc",   "donut",        "star",         "tangent",    "circle_ttr",
    "centermark",   "centerline",  "break",      "divide",       "measure",      "text",       "text_laser",
    "move",         "copy",        "rotate",     "mirror",       "stretch",      "calc",       "pin",
    "pin_off",      "scale",       "array",      "erase",        "trim",         "extend",     "offset",
    "fillet",       "chamfer",     "dim_linear", "dim_aligned",  "dim_diameter", "dim_radius", "dim_continue",
    "dim_baseline", "dim_angular", "dim_leader", "join",         "merge",        "overkill",   "explode",
    "fill",         "hatch",       "check",      "parts_detect", "parts_layout", "dim_auto",   "part_new",
    "new",          "image",       "ul_cal",     "ul_move",      "open",         "save",       "pdf",
    "print",        "export_dxf",  "undo",       "redo",         "fit",          "library",    "insert",
    "folder",       "lock",        "unlock",     "folder_new",   "refresh",      "add_lib",    "layers",
    "props",        "parts",       "nav_back",   "nav_up",       "recent",       "drive",      "desktop",
    "documents",    "download",    "view_tiles", "view_list",    "search",       "file",       "feedback",
    "circle2pd"};

// The names whose drawings come from the CAD table, in that table's own order. All of them are in
// NAMES too, so a name added here needs a place there.
const std::vector<std::string> CAD{
    "point",      "line",        "tangent",    "polyline",     "polygon",     "star",       "rect",       "square",
    "slot",       "slot_arc",    "arc",        "arc_c",        "arc_ser",     "circle",     "circle2p",   "circle2pd",
    "circle3p",   "circle_ttr",  "donut",      "ellipse",      "text",        "text_laser", "divide",     "measure",
    "erase",      "copy",        "mirror",     "offset",       "array",       "move",       "rotate",     "scale",
    "stretch",    "trim",        "extend",     "break",        "join",        "chamfer",    "fillet",     "explode",
    "dim_linear", "dim_aligned", "dim_radius", "dim_diameter", "dim_angular", "dim_leader", "centermark", "centerline",
    "merge",      "overkill"};

const char* MODES[] = {"normal", "on", "disabled"};

// Keeps the order of the table, so comparing the result with a list checks order and repeats as
// well as names.
std::vector<std::string> keys(const Table& t) {
    std::vector<std::string> out;
    for (const auto& [k, v] : t) out.push_back(k);
    return out;
}

// The merge rule: a CAD drawing replaces the base drawing of the same name without moving it, and
// a name the base lacks goes to the end.
TEST(Icons, TableHoldsTheNamesInOrderWithTheCadDrawingsMerged) {
    EXPECT_EQ(keys(SVG()), NAMES);
    EXPECT_EQ(keys(NEW()), CAD);
    std::vector<std::string> base = NAMES;
    base.pop_back();
    EXPECT_EQ(keys(BASE()), base) << "circle2pd exists only through the CAD table";
    for (const auto& [name, drawing] : SVG()) {
        const bool cad = std::find(CAD.begin(), CAD.end(), name) != CAD.end();
        const auto nw = std::find_if(NEW().begin(), NEW().end(), [&](const auto& e) { return e.first == name; });
        const auto bs = std::find_if(BASE().begin(), BASE().end(), [&](const auto& e) { return e.first == name; });
        // One of the two searches may have ended at end(), so only the side that the CAD list
        // selects is dereferenced.
        EXPECT_EQ(drawing, cad ? nw->second : bs->second) << name;
    }
    EXPECT_EQ(std::count(NAMES.begin(), NAMES.end(), "pin"), 1);
    // The set drops repeats, so 99 here means 99 different names.
    EXPECT_EQ(std::set<std::string>(NAMES.begin(), NAMES.end()).size(), 99u);
}

// Reads an SVG document as XML strictly; the first error, or "".
std::string strict_error(const QByteArray& bytes, bool* only_known = nullptr) {
    static const std::set<QString> ELEMENTS{"svg", "path", "circle", "rect", "ellipse"};
    static const std::set<QString> ATTRS{"d",
                                         "cx",
                                         "cy",
                                         "r",
                                         "x",
                                         "y",
                                         "width",
                                         "height",
                                         "rx",
                                         "ry",
                                         "fill",
                                         "stroke",
                                         "stroke-width",
                                         "stroke-linecap",
                                         "stroke-linejoin",
                                         "stroke-dasharray",
                                         "viewBox"};
    QXmlStreamReader xml(bytes);
    bool known = true;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (!ELEMENTS.count(xml.name().toString())) known = false;
            // The xmlns declaration is not among these attributes, as the reader keeps namespace
            // declarations apart, so it needs no entry in ATTRS.
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (!ATTRS.count(a.name().toString())) known = false;
        }
    }
    if (only_known) *only_known = known;
    return xml.hasError() ? xml.errorString().toStdString() : std::string();
}

TEST(Icons, EveryDrawingParsesStrictlyInEveryMode) {
    // Proves first that the reader notices a repeated attribute. Without this, the empty results
    // expected below could come from a check that never fails.
    ASSERT_NE(
        strict_error(
            R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0" stroke-width="1" stroke-width="2"/></svg>)"),
        "")
        << "the check itself refuses a repeated attribute";
    for (const auto& [name, drawing] : SVG()) {
        EXPECT_EQ(drawing.find('#'), std::string::npos) << name << ": a drawing names no colour";
        for (const char* mode : MODES) {
            const QByteArray bytes = svg_bytes(name, mode);
            bool known = false;
            EXPECT_EQ(strict_error(bytes, &known), "") << name << " " << mode;
            EXPECT_TRUE(known) << name << ": only path, circle, rect and ellipse with the drawing attributes";
            EXPECT_TRUE(QSvgRenderer(bytes).isValid()) << name;
            // A placeholder left in the output would mean that the mode's colour was not put in.
            EXPECT_FALSE(bytes.contains("MAIN") || bytes.contains("ACC")) << name;
        }
        // Fills and strokes name only the placeholders or none.
        QXmlStreamReader xml(QByteArray::fromStdString("<g>" + drawing + "</g>"));
        // A drawing is a bare fragment, so the g element around it supplies the single root that
        // XML demands. It has no fill or stroke itself and passes the check below as empty.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            for (const char* attr : {"fill", "stroke"}) {
                // A missing attribute reads as an empty string, which is allowed.
                const QString v = xml.attributes().value(attr).toString();
                EXPECT_TRUE(v.isEmpty() || v == "MAIN" || v == "ACC" || v == "none")
                    << name << " " << attr << "=" << v.toStdString();
            }
        }
    }
}

TEST(Icons, GeneratorsWriteTheirNumbersAsAgreed) {
    EXPECT_EQ(svg::g(12, 4.5), R"(<circle cx="12" cy="4.5" r="1.8" fill="ACC" stroke="none"/>)");
    // The tip is at (10, 5) and angle 0 points right, so the base lies 3.6 behind at x = 6.40,
    // with corners 1.8 to either side: 6.80 and 3.20.
    EXPECT_EQ(svg::head(10, 5, 0), R"(<path d="M10.00 5.00L6.40 6.80L6.40 3.20Z" fill="ACC" stroke="none"/>)");
    // With y growing downwards, 90 degrees points down. Length 2 puts the base at y = 8, and half
    // width 1 puts its corners at x = 4 and x = 6.
    EXPECT_EQ(svg::head(5, 10, 90, svg::MF, 2, 1),
              R"(<path d="M5.00 10.00L4.00 8.00L6.00 8.00Z" fill="MAIN" stroke="none"/>)");
    // The leading space belongs to the value: the string is a run of attributes, and the space
    // parts it from what stands before it in the tag.
    EXPECT_EQ(svg::M,
              R"( fill="none" stroke="MAIN" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round")");
}

// The ratio of 1.0 makes px the real pixel size on any screen. ARGB32 is not premultiplied, so the
// colours of half-covered pixels can be compared directly with the palette.
QImage render(const QIcon& ic, int px, QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off) {
    return ic.pixmap(QSize(px, px), 1.0, mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Distance of a colour from the segment between two palette colours.
double off_palette(QColor c, QColor a, QColor b) {
    const double d[3] = {double(b.red() - a.red()), double(b.green() - a.green()), double(b.blue() - a.blue())};
    const double v[3] = {double(c.red() - a.red()), double(c.green() - a.green()), double(c.blue() - a.blue())};
    const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double t = len2 > 0 ? (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double s = 0;
    for (int k = 0; k < 3; ++k) s += (v[k] - t * d[k]) * (v[k] - t * d[k]);
    return std::sqrt(s);
}

TEST(Icons, EveryIconUsesOnlyItsModesPalette) {
    // key picks the expected colours, while make and mode say how the icon is obtained. Several
    // cases share a key: active and selected must look normal, and disabled must look the same
    // from icon and from icon_on.
    struct Case {
        const char* key;
        QIcon (*make)(std::string_view);
        QIcon::Mode mode;
    };
    const Case cases[] = {{"normal", icon, QIcon::Normal},     {"normal", icon, QIcon::Active},
                          {"normal", icon, QIcon::Selected},   {"on", icon_on, QIcon::Normal},
                          {"disabled", icon, QIcon::Disabled}, {"disabled", icon_on, QIcon::Disabled}};
    for (const auto& [name, drawing] : SVG()) {
        for (const Case& cs : cases) {
            // The result is dereferenced at once, so each key used in cases must exist in COLORS.
            const ModeColors& col = *std::find_if(std::begin(COLORS), std::end(COLORS),
                                                  [&](const ModeColors& m) { return m.key == cs.key; });
            // The length is passed along with the data, so the text needs no terminating zero.
            const QColor mc(QString::fromUtf8(col.main.data(), qsizetype(col.main.size())));
            const QColor ac(QString::fromUtf8(col.acc.data(), qsizetype(col.acc.size())));
            const QImage img = render(cs.make(name), 48, cs.mode);
            int worst = 0, main_px = 0, acc_px = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    // Faint edge pixels are skipped: at low alpha, undoing the premultiplication
                    // rounds the colour too coarsely to judge it.
                    if (c.alpha() < 128) continue;
                    // The cast cuts off the fraction, so the limit of 6 below admits distances
                    // just under 7.
                    worst = std::max(worst, int(off_palette(c, mc, ac)));
                    // Only fully opaque pixels count as proof that a colour is really drawn;
                    // blended edges do not.
                    if (c.alpha() == 255 && test::near_color(c, mc)) ++main_px;
                    if (c.alpha() == 255 && test::near_color(c, ac)) ++acc_px;
                }
            EXPECT_LE(worst, 6) << name << " " << cs.key << " mode " << int(cs.mode);
            // A drawing may use just one of the placeholders, so a colour is demanded only where
            // the drawing names it.
            if (drawing.find("MAIN") != std::string::npos) {
                EXPECT_GT(main_px, 0) << name << " " << cs.key;
            }
            if (drawing.find("ACC") != std::string::npos) {
                EXPECT_GT(acc_px, 0) << name << " " << cs.key;
            }
        }
    }
}

// Each pair is compared once, with j starting after i: 99 icons make 4851 pairs. The icons are
// drawn once beforehand, so the pairs cost only pixel reads.
TEST(Icons, EveryIconDiffersFromEveryOther) {
    std::vector<QImage> imgs;
    for (const std::string& n : NAMES) imgs.push_back(render(icon(n), 32));
    for (std::size_t i = 0; i < imgs.size(); ++i) {
        // Counts pixels more than half opaque. Without a minimum, a blank icon could still differ
        // from all the others and pass.
        int ink = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) ink += qAlpha(imgs[i].pixel(x, y)) > 128;
        EXPECT_GT(ink, 30) << NAMES[i] << " draws something";
        for (std::size_t j = i + 1; j < imgs.size(); ++j) {
            int differ = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const QRgb a = imgs[i].pixel(x, y), b = imgs[j].pixel(x, y);
                    // A pixel differs when the coverage is clearly unequal, or when both are inked
                    // and their red values are far apart. The colour test needs ink on both sides,
                    // since a transparent pixel has no meaningful colour.
                    if (std::abs(qAlpha(a) - qAlpha(b)) > 96 ||
                        (qAlpha(a) > 128 && qAlpha(b) > 128 && std::abs(qRed(a) - qRed(b)) > 60))
                        ++differ;
                }
            // More than 24 of the 1024 pixels must differ, so a few stray edge pixels do not make
            // two icons distinct.
            EXPECT_GT(differ, 24) << NAMES[i] << " and " << NAMES[j] << " look alike";
        }
    }
}

TEST(Icons, CachesAndNames) {
    const QIcon a = icon("trim");
    const QIcon b = icon("trim");
    EXPECT_EQ(a.cacheKey(), b.cacheKey()) << "the same icon object";
    const QIcon copy = a;  // NOLINT: a copy shares the cache key
    EXPECT_EQ(name_of(copy), "trim");
    const QIcon unknown = icon("nie_ma_takiej");
    // The name asked for is kept even though the arrow is drawn, so name_of reports the request
    // and not the picture.
    EXPECT_EQ(name_of(unknown), "nie_ma_takiej");
    EXPECT_EQ(render(unknown, 32), render(icon("select"), 32)) << "a missing name draws the arrow";
    // Only icons from icon() can be traced back to a name; the on variant, a null icon and one
    // built from a foreign pixmap give nothing.
    EXPECT_EQ(name_of(icon_on("trim")), std::nullopt);
    EXPECT_EQ(icon_on("trim").cacheKey(), icon_on("trim").cacheKey());
    EXPECT_EQ(name_of(QIcon()), std::nullopt);
    QPixmap pm(8, 8);
    pm.fill(Qt::red);
    EXPECT_EQ(name_of(QIcon(pm)), std::nullopt);
    // Active and selected draw as normal; the on state changes nothing by itself.
    const QImage normal = render(a, 32);
    EXPECT_EQ(render(a, 32, QIcon::Active), normal);
    EXPECT_EQ(render(a, 32, QIcon::Selected), normal);
    EXPECT_EQ(render(a, 32, QIcon::Normal, QIcon::On), normal);
    // The on look comes from asking for icon_on, not from the QIcon::On state tested just above.
    EXPECT_NE(render(icon_on("trim"), 32), normal);
    EXPECT_EQ(render(icon_on("trim"), 32, QIcon::Disabled), render(a, 32, QIcon::Disabled));
}

TEST(Icons, DrawnAtTheDevicePixelsOfAnyScale) {
    const QIcon ic = icon("circle");
    for (qreal scale : {1.0, 1.25, 2.0, 3.0}) {
        const QPixmap pm = ic.pixmap(QSize(24, 24), scale);
        // The pixmap size is counted in device pixels: 24 at a scale of 1.25 gives 30, and at 3 it
        // gives 72.
        const int px = int(std::lround(24 * scale));
        EXPECT_EQ(pm.width(), px) << scale;
        EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), scale);
        // The same as drawing the SVG afresh at that many pixels: no enlarged small picture.
        QImage fresh(px, px, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before the drawing is blended
        // onto it.
        fresh.fill(Qt::transparent);
        QPainter painter(&fresh);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(svg_bytes("circle", "normal")).render(&painter, QRectF(0, 0, px, px));
        // Painting has to be finished before the image is compared.
        painter.end();
        QImage got = pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // With the ratio back at 1.0, both images are plain px by px pictures in one premultiplied
        // format, and the comparison can be exact to the pixel.
        got.setDevicePixelRatio(1.0);
        EXPECT_EQ(got, fresh) << scale;
    }
}

TEST(Icons, ContactSheetOfEveryIconInEveryMode) {
    const int cell = 150, rowh = 44, cols = 5;
    // Rounds up so that a partly filled last row gets its space: (99 + 4) / 5 = 20 rows, a sheet
    // of 750 by 880 pixels.
    const int rows = int((NAMES.size() + cols - 1) / cols);
    QImage sheet(cols * cell, rows * rowh, QImage::Format_ARGB32);
    sheet.fill(QColor("#F5F2ED"));
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        const int x = int(i % cols) * cell, y = int(i / cols) * rowh;
        // From here each cell holds, left to right, the normal, on and disabled icons on 28 px
        // tiles with a 2 px rim, then a 48 px drawing reduced to 28. The on icon gets a coloured
        // tile, the other two white ones.
        painter.fillRect(x + 2, y + 2, 28, 28, Qt::white);
        painter.drawPixmap(x + 4, y + 4, icon(NAMES[i]).pixmap(24, 24));
        painter.fillRect(x + 34, y + 2, 28, 28, QColor("#C8410A"));
        painter.drawPixmap(x + 36, y + 4, icon_on(NAMES[i]).pixmap(24, 24));
        painter.fillRect(x + 66, y + 2, 28, 28, Qt::white);
        painter.drawPixmap(x + 68, y + 4, icon(NAMES[i]).pixmap(QSize(24, 24), QIcon::Disabled));
        painter.drawPixmap(x + 98, y + 2, icon(NAMES[i]).pixmap(QSize(48, 48)).scaled(28, 28));
        painter.setPen(QColor("#3A3630"));
        // The name goes under the tiles, which end at y + 30, and its 13 px stay inside the 44 px
        // row.
        painter.drawText(QRect(x + 2, y + 30, cell - 4, 13), Qt::AlignLeft, QString::fromStdString(NAMES[i]));
    }
    // The painter must let go of the sheet before it is saved.
    painter.end();
    const std::string out = test::binary_dir() + "/icons_contact_sheet.png";
    ASSERT_TRUE(sheet.save(QString::fromStdString(out)));
    // Reads the file back, so the test also fails if what was written cannot be loaded as an
    // image.
    EXPECT_TRUE(QImage(QString::fromStdString(out)).size() == sheet.size());
}

}  // namespace
}  // namespace vm::icons
