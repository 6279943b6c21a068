// Font services with the system's fonts (offscreen Qt application). "Arial"
// is whatever the system substitutes, so the checks compare shapes, counts
// and ratios, never absolute widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

#include <QFontInfo>
#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/model/entities.h"
#include "core/model/font_services.h"
#include "core/model/lasertext.h"
#include "render/fonts.h"
#include "render/renderer.h"
#include "support/fake_fonts.h"
#include "support/process.h"

using namespace vm;
namespace lt = vm::lasertext;

namespace {

struct Shape {
    bool present = false;
    std::vector<std::size_t> holes;  // per polygon
    Box box;
};

Shape shape_of(const GlyphOutline& o) {
    Shape s;
    if (!o.shape) return s;
    s.present = true;
    for (const auto& pr : geosx::polygons(o.shape.get())) s.holes.push_back(pr.holes.size());
    s.box = geosx::bounds(o.shape.get());
    return s;
}

using geom::signed_area;

struct Counted {
    int pieces = 0;
    int holes = 0;
};

Counted count(const Paths& rings) {
    Counted c;
    for (const Path& r : rings) (signed_area(r) > 0 ? c.pieces : c.holes) += 1;
    return c;
}

lt::Request request(std::string text, LaserMode mode = LaserMode::Stencil, int bridges = 2,
                    BridgeDir dir = BridgeDir::Vertical) {
    LaserText t;  // the entity's defaults: 20 mm, Arial, bold
    t.text = std::move(text);
    t.mode = mode;
    t.bridges = bridges;
    t.bridge_dir = dir;
    return t.request();
}

// The test main installs the program's font services (fonts::install).
class Fonts : public ::testing::Test {};

}  // namespace

TEST_F(Fonts, InstalledAsTheModelsFontServices) {
    EXPECT_TRUE(fonts::gui_ready());
    const FontServices* s = font_services();
    ASSERT_NE(dynamic_cast<const fonts::QtFontServices*>(s), nullptr);
    EXPECT_TRUE(s->ready());
    EXPECT_TRUE(lt::available());
    fonts::install();  // a second call installs the same services
    EXPECT_EQ(font_services(), s);
    EXPECT_TRUE(lt::available());
    EXPECT_EQ(s->text_width("HH", "", true, false), fonts::text_width("HH", "", true, false));
    EXPECT_EQ(shape_of(s->glyph_outline("B", "", true, false, 0)).holes, std::vector<std::size_t>{2});

    Text t;
    t.text = "HH";
    t.height = 10;
    EXPECT_NEAR(t.line_width("HH"), *fonts::text_width("HH", "", false, false) * 10, 1e-9);
}

TEST_F(Fonts, MakingARendererInstallsNothing) {
    const FontServices* const program = font_services();
    {
        const ScopedFontServices none(nullptr);
        const Renderer first;
        EXPECT_EQ(font_services(), nullptr);
        EXPECT_FALSE(lt::available());
        LaserText t;
        t.text = "O";
        EXPECT_TRUE(t.contours().empty());

        auto fake = std::make_shared<test::FakeFonts>();
        const ScopedFontServices use(fake);
        const Renderer second;
        EXPECT_EQ(font_services(), fake.get());
    }
    EXPECT_EQ(font_services(), program);
}

TEST_F(Fonts, LetterOutlinesByNesting) {
    struct Case {
        const char* text;
        bool present;
        std::vector<std::size_t> holes;
    };
    const Case cases[] = {{"O", true, {1}}, {"8", true, {2}}, {"B", true, {2}}, {"I", true, {0}},
                          {" ", false, {}},  {"", false, {}}};
    for (bool bold : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (bold ? " bold" : ""));
            const Shape s = shape_of(fonts::glyph_outline(c.text, "", bold, false, 0));
            EXPECT_EQ(s.present, c.present);
            EXPECT_EQ(s.holes, c.holes);
        }
    }
    // Cap-height units: a capital H stands on the baseline and is 1 high.
    const Shape h = shape_of(fonts::glyph_outline("H", "Arial", false, false, 0));
    EXPECT_NEAR(h.box.ymin, 0, 1e-3);
    EXPECT_NEAR(h.box.ymax, 1, 1e-3);
    EXPECT_GT(h.box.xmin, 0);
    // A blank has no outline but an advance.
    EXPECT_GT(fonts::glyph_outline(" ", "", false, false, 0).advance, 0.1);
}

TEST_F(Fonts, CharactersNoFontCanDrawHaveNoShapeAndAreNamed) {
    // Code points that Unicode has not assigned (two in the Greek block, one
    // in an empty plane): no font has a letter for them, whatever the machine
    // has installed, so each font's glyph 0, an empty box, is all there is.
    // Letters of other scripts are no use here: a machine with a fallback font
    // for them draws them, and rightly.
    const std::string g1 = "\u0378", g2 = "\u0379", g3 = "\U00040000";
    const auto layout = fonts::glyph_layout("A" + g1 + g2 + g3 + g1 + "B", "Arial", true, false, 0);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->glyphs.size(), 2u) << "A and B only";
    EXPECT_EQ(layout->missing, (std::vector<std::string>{g1, g2, g3}));
    const auto ab = fonts::glyph_layout("AB", "Arial", true, false, 0);
    ASSERT_TRUE(ab);
    EXPECT_TRUE(ab->missing.empty());
    EXPECT_GT(layout->advance, ab->advance) << "their room in the line stays";

    // The whole-line outline (a line with a tab) leaves them out too.
    const Shape tab = shape_of(fonts::glyph_outline("O\t" + g1, "Arial", false, false, 0));
    const Shape o = shape_of(fonts::glyph_outline("O\t", "Arial", false, false, 0));
    EXPECT_EQ(tab.holes, o.holes) << "no box beside the O";
    EXPECT_NEAR(tab.box.xmax, o.box.xmax, 1e-9);
    EXPECT_EQ(fonts::glyph_outline("O\t" + g1, "Arial", false, false, 0).missing, std::vector<std::string>{g1});
    // Blanks and letters the fonts have are never named.
    EXPECT_TRUE(fonts::glyph_outline("Zażółć\tgęślą", "Arial", false, false, 0).missing.empty());
}

TEST_F(Fonts, WidthsCapHeightsAndSpacing) {
    const double one = *fonts::text_width("H", "Arial", false, false);
    const double two = *fonts::text_width("HH", "Arial", false, false);
    EXPECT_NEAR(two, 2 * one, 1e-6);
    EXPECT_GT(one, 0.5);
    EXPECT_LT(one, 2);
    EXPECT_EQ(*fonts::text_width("", "", false, false), 0);
    // An empty family is the default family.
    EXPECT_EQ(*fonts::text_width("Ab", "", true, false), *fonts::text_width("Ab", "Arial", true, false));
    EXPECT_EQ(fonts::cap_ratio(""), fonts::cap_ratio("Arial"));
    const double ratio = fonts::cap_ratio("Arial");
    EXPECT_GT(ratio, 0.6);
    EXPECT_LT(ratio, 0.8);
    EXPECT_DOUBLE_EQ(ratio, fonts::cap_height_px("Arial") / 1000);

    // 10 % letter spacing widens the line and leaves the cap height alone.
    const auto plain = fonts::glyph_outline("HH", "Arial", false, false, 0);
    const auto wide = fonts::glyph_outline("HH", "Arial", false, false, 10);
    EXPECT_GT(wide.advance, plain.advance * 1.05);
    EXPECT_NEAR(plain.advance, two, 1e-9);
    EXPECT_NEAR(shape_of(wide).box.ymax, shape_of(plain).box.ymax, 1e-9);
    EXPECT_GT(shape_of(wide).box.xmax, shape_of(plain).box.xmax);

    // A family that is not installed still gives a font and measurements.
    EXPECT_GT(*fonts::text_width("H", "No Such Family Xq", false, false), 0.3);
    EXPECT_EQ(shape_of(fonts::glyph_outline("O", "No Such Family Xq", false, false, 0)).holes,
              std::vector<std::size_t>{1});
}

// A long line is simplified letter group by letter group: every letter of it
// is there with its holes, as in a short line, and letters that reach over
// each other (kerned pairs, accents, italics) still merge.
TEST_F(Fonts, LongLinesKeepEveryLetter) {
    const int repeat = 150;
    std::string line;
    for (int i = 0; i < repeat; ++i) line += "O8B";
    const auto one = fonts::glyph_outline("O8B", "Arial", false, false, 0);
    const auto many = fonts::glyph_outline(line, "Arial", false, false, 0);
    const Shape s = shape_of(many);
    ASSERT_TRUE(s.present);
    ASSERT_EQ(s.holes.size(), 3u * repeat);
    std::size_t holes = 0;
    for (std::size_t h : s.holes) holes += h;
    EXPECT_EQ(holes, 5u * repeat);
    EXPECT_NEAR(geosx::area(many.shape.get()), repeat * geosx::area(one.shape.get()),
                1e-6 * repeat * geosx::area(one.shape.get()));
    EXPECT_NEAR(many.advance, repeat * one.advance, 0.01 * repeat * one.advance);

    // Overlapping letters: each italic "ff" pair and each "Ąż" with its
    // accents gives the same merged shapes alone and inside a long line.
    for (const char* piece : {"ff ", "Ąż "}) {
        SCOPED_TRACE(piece);
        std::string longer;
        for (int i = 0; i < 50; ++i) longer += piece;
        const auto a = fonts::glyph_outline(piece, "", false, true, 0);
        const auto b = fonts::glyph_outline(longer, "", false, true, 0);
        ASSERT_TRUE(a.shape && b.shape);
        EXPECT_EQ(shape_of(b).holes.size(), 50u * shape_of(a).holes.size());
        EXPECT_NEAR(geosx::area(b.shape.get()), 50 * geosx::area(a.shape.get()),
                    1e-6 * 50 * geosx::area(a.shape.get()));
    }
}

TEST_F(Fonts, MakeFontFollowsTheSystemSubstitution) {
    const QFont f = fonts::make_font("Arial", true, true, 10);
    EXPECT_EQ(f.pixelSize(), 1000);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_TRUE(f.kerning());
    EXPECT_EQ(f.letterSpacingType(), QFont::PercentageSpacing);
    EXPECT_DOUBLE_EQ(f.letterSpacing(), 110);
    EXPECT_EQ(fonts::make_font("Arial").letterSpacing(), 0);
    // The symbol fallback comes second and does not take Arial's place.
    const std::string symbol = fonts::symbol_family();
    ASSERT_FALSE(symbol.empty());
    EXPECT_NE(std::find(fonts::SYMBOL_CANDIDATES.begin(), fonts::SYMBOL_CANDIDATES.end(), symbol),
              fonts::SYMBOL_CANDIDATES.end());
    const QFont arial = fonts::make_font("Arial");
    ASSERT_EQ(arial.families().size(), 2);
    EXPECT_EQ(arial.families()[1].toStdString(), symbol);
    QFont system_choice(QStringLiteral("Arial"));
    EXPECT_EQ(QFontInfo(arial).family().toStdString(), QFontInfo(system_choice).family().toStdString());
    // The symbol family itself is not listed twice.
    EXPECT_EQ(fonts::make_font(symbol).families().size(), 1);
}

TEST_F(Fonts, StencilFamilies) {
    EXPECT_EQ(fonts::stencil_families({"Arial", "Stencil", "My Stencil Pro", "Gunplay"}),
              (QStringList{"Stencil", "Gunplay", "My Stencil Pro"}));
    EXPECT_EQ(fonts::stencil_families({"b STENCIL", "A stencil", "Emblema One", "Allerta Stencil", "Ąstencil"}),
              (QStringList{"Allerta Stencil", "Emblema One", "A stencil", "b STENCIL", "Ąstencil"}));
    EXPECT_TRUE(fonts::stencil_families({}).isEmpty());
}

TEST_F(Fonts, LaserTextsFromRealLetters) {
    // The digit 8 in outline mode: one polygon with two holes.
    auto eight = lt::build(request("8", LaserMode::Outline));
    EXPECT_EQ(count(eight->rings).pieces, 1);
    EXPECT_EQ(count(eight->rings).holes, 2);
    EXPECT_EQ(eight->islands_left, 0);
    // In stencil mode with two bridges nothing is left hanging.
    for (BridgeDir dir : {BridgeDir::Vertical, BridgeDir::Horizontal, BridgeDir::Auto}) {
        SCOPED_TRACE(to_key(dir));
        auto st = lt::build(request("8", LaserMode::Stencil, 2, dir));
        EXPECT_EQ(st->islands_left, 0);
        EXPECT_EQ(count(st->rings).holes, 0);
        EXPECT_GE(count(st->rings).pieces, 2);
    }
    // O: two halves with two vertical bridges, one piece open at the top with one.
    auto o2 = lt::build(request("O", LaserMode::Stencil, 2, BridgeDir::Vertical));
    EXPECT_EQ(count(o2->rings).pieces, 2);
    EXPECT_EQ(count(o2->rings).holes, 0);
    auto o1 = lt::build(request("O", LaserMode::Stencil, 1, BridgeDir::Vertical));
    EXPECT_EQ(count(o1->rings).pieces, 1);
    EXPECT_EQ(o1->islands_left, 0);
    auto outline_o = lt::build(request("O", LaserMode::Outline));
    ASSERT_EQ(outline_o->rings.size(), 2u);
    // Each bridge takes material away: whole O > one bridge > two bridges.
    auto net = [](const Paths& rings) {
        double a = 0;
        for (const Path& r : rings) a += signed_area(r);
        return a;
    };
    EXPECT_GT(net(outline_o->rings), net(o1->rings) + 1);
    EXPECT_GT(net(o1->rings), net(o2->rings) + 1);
    // B in every mode: nothing hangs.
    EXPECT_EQ(lt::build(request("B", LaserMode::Stencil, 2, BridgeDir::Auto))->islands_left, 0);
    EXPECT_EQ(lt::build(request("B", LaserMode::Stencil, 1, BridgeDir::Auto))->islands_left, 0);

    // Height: a capital H of a 20 mm laser text is 20 mm high.
    const Box hb = geom::bbox_of_paths(lt::build(request("H", LaserMode::Outline))->rings);
    EXPECT_NEAR(hb.ymin, 0, 0.01);
    EXPECT_NEAR(hb.ymax, 20, 0.01);

    // A blank line between two lines keeps its place.
    auto three = lt::build(request("H\n \nH", LaserMode::Outline))->rings;
    ASSERT_EQ(three.size(), 2u);
    EXPECT_NEAR(geom::bbox_of_paths({three[0]}).ymin, 2 * 20 * lt::LINE_SPACING, 0.01);
    EXPECT_NEAR(geom::bbox_of_paths({three[1]}).ymin, 0, 0.01);

    // 10 % letter spacing: a wider line of the same height.
    lt::Request spaced = request("HHH", LaserMode::Outline);
    const Box narrow = geom::bbox_of_paths(lt::build(spaced)->rings);
    spaced.spacing = 10;
    const Box wide = geom::bbox_of_paths(lt::build(spaced)->rings);
    EXPECT_GT(wide.xmax - wide.xmin, (narrow.xmax - narrow.xmin) * 1.03);
    EXPECT_NEAR(wide.ymax - wide.ymin, narrow.ymax - narrow.ymin, 1e-6);

    // Outline mode with a bar: the letters of a line become one part.
    lt::Request bar = request("HIL", LaserMode::Outline);
    EXPECT_EQ(count(lt::build(bar)->rings).pieces, 3);
    bar.bar = 2;
    bar.height = 10;
    auto barred = lt::build(bar)->rings;
    EXPECT_EQ(count(barred).pieces, 1);
    EXPECT_NEAR(geom::bbox_of_paths(barred).ymin, -2, 1e-9);

    // The entity itself.
    LaserText t;
    t.text = "8";
    EXPECT_EQ(t.islands_left(), 0);
    EXPECT_GE(t.contours().size(), 2u);
}

// The GUI thread and two workers build laser texts at once, each starting
// cold on a share of the texts (run under ThreadSanitizer in the sanitizer
// build); every thread must see the same rings.
TEST_F(Fonts, ConcurrentLaserTextBuilds) {
    std::vector<lt::Request> reqs;
    for (const char* text : {"Wa8", "Bó9", "ŻQ@", "e&%", "g0R", "Ø12\nAB"}) {
        for (BridgeDir dir : {BridgeDir::Vertical, BridgeDir::Auto})
            reqs.push_back(request(text, LaserMode::Stencil, 2, dir));
        reqs.push_back(request(text, LaserMode::Outline));
    }
    std::vector<std::vector<Paths>> seen(3, std::vector<Paths>(reqs.size()));
    std::vector<std::vector<std::optional<double>>> widths(3, std::vector<std::optional<double>>(reqs.size()));
    auto work = [&](int who) {
        for (std::size_t n = 0; n < reqs.size(); ++n) {
            const std::size_t i = (n + static_cast<std::size_t>(who) * 3) % reqs.size();
            seen[static_cast<std::size_t>(who)][i] = lt::build(reqs[i])->rings;
            widths[static_cast<std::size_t>(who)][i] = fonts::text_width(reqs[i].text, "Arial", who == 1, false);
            if (who == 0) fonts::symbol_family();
        }
    };
    std::thread a(work, 1), b(work, 2);
    work(0);
    a.join();
    b.join();
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        EXPECT_FALSE(seen[0][i].empty()) << i;
        EXPECT_EQ(seen[1][i], seen[0][i]) << i;
        EXPECT_EQ(seen[2][i], seen[0][i]) << i;
        EXPECT_EQ(widths[2][i], widths[0][i]) << i;
    }
}

// Before a GUI application exists the services answer their fallbacks; the
// probe can run without one.
TEST(FontsWithoutGui, FallbacksApply) {
    auto r = vm::test::run(vm::test::probe() + " fonts O --no-gui 2>/dev/null");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["gui"], false);
    EXPECT_EQ(j["cap_ratio"], 0.716);
    EXPECT_TRUE(j["width"].is_null());
    EXPECT_TRUE(j["outline"].is_null());
    EXPECT_EQ(j["advance"], 0.0);
    EXPECT_EQ(j["symbol_family"], "");
    auto l = vm::test::run(vm::test::probe() + " lasertext O --no-gui 2>/dev/null");
    ASSERT_EQ(l.code, 0) << l.out;
    const auto lj = nlohmann::json::parse(l.out);
    EXPECT_EQ(lj["available"], false);
    EXPECT_EQ(lj["count"], 0);
}

TEST(FontsProbe, LaserTextRingsAndCounts) {
    auto r = vm::test::run(vm::test::probe() + " lasertext 8 --mode outline --height 10 2>/dev/null");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["available"], true);
    EXPECT_EQ(j["count"], 3);
    EXPECT_EQ(j["pieces"], 1);
    EXPECT_EQ(j["holes"], 2);
    EXPECT_EQ(j["islands_left"], 0);
    auto s = vm::test::run(vm::test::probe() + " lasertext 'O\\nO' --dir v --bridges 2 --rings 2>/dev/null");
    ASSERT_EQ(s.code, 0) << s.out;
    const auto sj = nlohmann::json::parse(s.out);
    EXPECT_EQ(sj["pieces"], 4);
    EXPECT_EQ(sj["rings"].size(), 4u);
    EXPECT_EQ(sj["rings"][0].front(), sj["rings"][0].back());
    EXPECT_EQ(vm::test::run(vm::test::probe() + " lasertext O --height x 2>/dev/null").code, 1);
    // Kinds are given by their keys; any other value is a usage error.
    for (const char* bad : {"--mode Outline", "--dir x", "--halign 3", "--valign -1"})
        EXPECT_EQ(vm::test::run(vm::test::probe() + " lasertext O --no-gui " + bad + " 2>/dev/null").code, 1) << bad;
}
