// Laser-text contours over a synthetic font: glyphs are
// rectangles with rectangular holes, so piece counts and areas are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/model/entities.h"
#include "core/model/font_services.h"
#include "core/model/lasertext.h"
#include "support/fake_fonts.h"

using namespace vm;
namespace lt = vm::lasertext;

namespace {

Path rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}; }

struct Glyph {
    std::vector<geosx::PolygonRings> polys;  // cap-height units
    double advance = 1.0;
};

// Glyphs by character; every glyph is one cap height wide.
std::map<char, Glyph> standard_glyphs() {
    std::map<char, Glyph> g;
    g['O'] = {{{rect(0.1, 0, 0.9, 1), {rect(0.3, 0.2, 0.7, 0.8)}}}};
    g['B'] = {{{rect(0.1, 0, 0.9, 1), {rect(0.3, 0.15, 0.7, 0.45), rect(0.3, 0.55, 0.7, 0.85)}}}};
    g['I'] = {{{rect(0.4, 0, 0.6, 1), {}}}};
    g['-'] = {{{rect(0.2, 0.4, 0.8, 0.6), {}}}};  // does not reach the baseline
    // Frames of 20 x 20 units whose hole makes a vertical strip of width 1
    // remove 10 and a horizontal one 6 ('6') or 8 ('8') units of area.
    g['6'] = {{{rect(0, 0, 20, 20), {rect(3, 5, 17, 15)}}}, 20};
    g['8'] = {{{rect(0, 0, 20, 20), {rect(4, 5, 16, 15)}}}, 20};
    // A hole far too small to carry a bridge.
    g['x'] = {{{rect(0, 0, 1, 1), {rect(0.5, 0.5, 0.5 + 1e-7, 0.5 + 1e-7)}}}};
    return g;
}

// The glyphs as font services; every outline asked for is counted.
struct GlyphFont : test::FakeFonts {
    std::map<char, Glyph> glyphs = standard_glyphs();
    mutable std::atomic<int> calls{0};

    GlyphFont() {
        outline = [this](std::string_view line, double spacing) { return draw(line, spacing); };
    }

    GlyphOutline draw(std::string_view line, double spacing) const {
        ++calls;
        std::vector<geosx::Geom> parts;
        double x = 0.0;
        const double k = 1.0 + spacing / 100.0;
        for (char c : line) {
            auto it = glyphs.find(c);
            if (it != glyphs.end()) {
                for (const auto& pr : it->second.polys) {
                    auto shift = [x](Path p) {
                        for (Pt& q : p) q.x += x;
                        return p;
                    };
                    Paths holes;
                    for (const Path& h : pr.holes) holes.push_back(shift(h));
                    parts.push_back(geosx::polygon(shift(pr.shell), holes));
                }
            }
            x += (it != glyphs.end() ? it->second.advance : 0.5) * k;
        }
        GlyphOutline o;
        o.advance = x;
        if (!parts.empty()) o.shape = geosx::collection(GEOS_MULTIPOLYGON, std::move(parts));
        return o;
    }
};

class LaserContours : public ::testing::Test {
protected:
    std::shared_ptr<GlyphFont> font_ = std::make_shared<GlyphFont>();
    GlyphFont& fonts = *font_;
    const ScopedFontServices use_{font_};

    static lt::Request req(std::string text, double height = 10, LaserMode mode = LaserMode::Stencil,
                           double bridge = 1, int bridges = 2, BridgeDir dir = BridgeDir::Vertical) {
        lt::Request r;
        r.text = std::move(text);
        r.height = height;
        r.font = "Synthetic";
        r.bold = true;
        r.mode = mode;
        r.bridge = bridge;
        r.bridges = bridges;
        r.bridge_dir = dir;
        return r;
    }
};

using geom::signed_area;

// Polygons of a ring list: each counter-clockwise ring starts one, clockwise
// rings are its holes.
struct Piece {
    Path shell;
    Paths holes;
    double area() const {
        double a = signed_area(shell);
        for (const Path& h : holes) a += signed_area(h);
        return a;
    }
    bool inside(Pt p) const {
        auto in = [&](const Path& r) {
            bool c = false;
            for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
                if ((r[i].y > p.y) != (r[j].y > p.y) &&
                    p.x < (r[j].x - r[i].x) * (p.y - r[i].y) / (r[j].y - r[i].y) + r[i].x)
                    c = !c;
            return c;
        };
        if (!in(shell)) return false;
        for (const Path& h : holes)
            if (in(h)) return false;
        return true;
    }
};

std::vector<Piece> pieces(const Paths& rings) {
    std::vector<Piece> out;
    for (const Path& r : rings) {
        if (signed_area(r) > 0) {
            out.push_back({r, {}});
        } else {
            EXPECT_FALSE(out.empty()) << "a hole before any outer ring";
            if (!out.empty()) out.back().holes.push_back(r);
        }
    }
    return out;
}

}  // namespace

TEST(LaserTextModule, NotAvailableWithoutFontServicesOrWhenNotReady) {
    const ScopedFontServices none(nullptr);
    EXPECT_FALSE(lt::available());
    lt::Request r;
    r.text = "O";
    r.height = 10;
    EXPECT_TRUE(lt::build(r)->rings.empty());
    auto font = std::make_shared<GlyphFont>();
    font->is_ready = false;
    const ScopedFontServices not_ready(font);
    EXPECT_FALSE(lt::available());
    EXPECT_TRUE(lt::build(r)->rings.empty());
    EXPECT_EQ(font->calls, 0);
    LaserText t;
    t.text = "O";
    t.height = 10;
    EXPECT_TRUE(t.contours().empty());
    EXPECT_EQ(t.paths()->size(), 1u);  // the text box stands in
    font->is_ready = true;
    EXPECT_TRUE(lt::available());
    EXPECT_FALSE(lt::build(r)->rings.empty());
}

TEST(LaserTextModule, AutoBridgeAndTables) {
    EXPECT_DOUBLE_EQ(lt::auto_bridge(5), 1);
    EXPECT_DOUBLE_EQ(lt::auto_bridge(12.5), 1);
    EXPECT_DOUBLE_EQ(lt::auto_bridge(20), 1.6);
    EXPECT_DOUBLE_EQ(lt::auto_bridge(62.5), 5);
    EXPECT_DOUBLE_EQ(lt::auto_bridge(300), 5);
    ASSERT_EQ(BRIDGE_DIRS.size(), 3u);
    EXPECT_EQ(BRIDGE_DIRS[0].key, "auto");
    EXPECT_EQ(BRIDGE_DIRS[1].label, "Pion");
    EXPECT_EQ(BRIDGE_DIRS[2].label, "Poziom");
    EXPECT_DOUBLE_EQ(lt::LINE_SPACING, 5.0 / 3.0);
    ASSERT_EQ(LASER_MODES.size(), 2u);
    EXPECT_EQ(LASER_MODES[1].key, "outline");
}

// The letter O of height 10: outer 8 x 10, hole 4 x 6 (56 mm² of material);
// a bridge of 1 mm removes 2 mm² per strip piece.
TEST_F(LaserContours, StencilOTable) {
    struct Case {
        BridgeDir dir;
        int bridges;
        std::size_t pieces;
        double total;
        Pt cut;   // a point of material that must be gone
        Pt kept;  // a point of material that must stay
    };
    const Case cases[] = {
        {BridgeDir::Vertical, 2, 2, 52, {5, 9}, {2, 5}},   {BridgeDir::Vertical, 1, 1, 54, {5, 9}, {5, 1}},
        {BridgeDir::Horizontal, 2, 2, 52, {2, 5}, {5, 9}},   {BridgeDir::Horizontal, 1, 1, 54, {2, 5}, {8, 5}},
        {BridgeDir::Auto, 2, 2, 52, {5, 1}, {2, 5}},  // equal areas: vertical stays
        {BridgeDir::Vertical, 0, 1, 54, {5, 9}, {5, 1}},   // 0 strips behave as 1
        {BridgeDir::Vertical, 5, 2, 52, {5, 1}, {8, 5}},   // 5 strips behave as 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(to_key(c.dir)) + " x" + std::to_string(c.bridges));
        auto out = lt::build(req("O", 10, LaserMode::Stencil, 1, c.bridges, c.dir));
        EXPECT_EQ(out->islands_left, 0);
        auto ps = pieces(out->rings);
        ASSERT_EQ(ps.size(), c.pieces);
        double total = 0;
        bool cut_gone = true, kept_there = false;
        for (const Piece& p : ps) {
            EXPECT_TRUE(p.holes.empty());
            total += p.area();
            if (p.inside(c.cut)) cut_gone = false;
            if (p.inside(c.kept)) kept_there = true;
        }
        EXPECT_NEAR(total, c.total, 1e-6);
        EXPECT_TRUE(cut_gone);
        EXPECT_TRUE(kept_there);
        if (c.pieces == 2) {
            EXPECT_NEAR(ps[0].area(), ps[1].area(), 1e-6);
        }
    }
}

TEST_F(LaserContours, AutoDirectionTakesHorizontalOnlyBelowSevenTenths) {
    // Vertical strip 10 mm², horizontal 6 mm²: 6 < 7, horizontal wins and the
    // frame falls into a top and a bottom half.
    auto six = lt::build(req("6", 1, LaserMode::Stencil, 1, 2, BridgeDir::Auto));
    auto p6 = pieces(six->rings);
    ASSERT_EQ(p6.size(), 2u);
    EXPECT_NEAR(p6[0].area() + p6[1].area(), 400 - 140 - 6, 1e-6);
    EXPECT_TRUE(p6[0].inside({10, 18}));  // the top half comes first
    EXPECT_TRUE(p6[1].inside({10, 2}));
    // Horizontal 8 mm² is not below 7: the vertical strips stay (left and right halves).
    auto eight = lt::build(req("8", 1, LaserMode::Stencil, 1, 2, BridgeDir::Auto));
    auto p8 = pieces(eight->rings);
    ASSERT_EQ(p8.size(), 2u);
    EXPECT_NEAR(p8[0].area() + p8[1].area(), 400 - 120 - 10, 1e-6);
    EXPECT_TRUE(p8[0].inside({2, 10}));  // same top: the left half first
    EXPECT_TRUE(p8[1].inside({18, 10}));
    // A direction the table does not hold, in a stored state, builds as "auto".
    LaserText t;
    t.text = "6";
    t.height = 1;
    t.font = "Synthetic";
    t.bridge = 1;
    t.set_state_json(nlohmann::ordered_json{{"bridge_dir", "diagonal"}});
    EXPECT_EQ(lt::build(t.request())->rings, six->rings);
}

TEST_F(LaserContours, BTwoHolesBothBridged) {
    for (int k : {1, 2}) {
        auto out = lt::build(req("B", 10, LaserMode::Stencil, 1, k, BridgeDir::Vertical));
        EXPECT_EQ(out->islands_left, 0);
        for (const Piece& p : pieces(out->rings)) EXPECT_TRUE(p.holes.empty());
    }
    auto two = pieces(lt::build(req("B", 10, LaserMode::Stencil, 1, 2, BridgeDir::Vertical))->rings);
    // Top, middle and bottom bars cut: a left and a right half.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0].area() + two[1].area(), 80 - 24 - (1.5 + 1 + 1.5), 1e-6);
}

TEST_F(LaserContours, UnbridgeableHoleCountsAsIslandLeft) {
    auto out = lt::build(req("x", 1, LaserMode::Stencil, 1, 2, BridgeDir::Vertical));
    EXPECT_EQ(out->islands_left, 1);
    auto ps = pieces(out->rings);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].holes.size(), 1u);
    EXPECT_EQ(lt::build(req("x", 1, LaserMode::Outline))->islands_left, 0);
    // A stencil of O and the tiny hole: only the tiny one is left.
    EXPECT_EQ(lt::build(req("Ox", 1, LaserMode::Stencil, 0.05, 2, BridgeDir::Vertical))->islands_left, 1);
}

TEST_F(LaserContours, OutlineModeKeepsHolesAndOrdersRings) {
    auto o = lt::build(req("O", 10, LaserMode::Outline));
    ASSERT_EQ(o->rings.size(), 2u);
    EXPECT_EQ(o->islands_left, 0);
    EXPECT_NEAR(signed_area(o->rings[0]), 80, 1e-9);   // outer ring counter-clockwise
    EXPECT_NEAR(signed_area(o->rings[1]), -24, 1e-9);  // hole clockwise
    for (const Path& r : o->rings) {
        ASSERT_GE(r.size(), 4u);
        EXPECT_EQ(r.front(), r.back());
        for (const Pt& p : r) {
            EXPECT_EQ(p.x, std::round(p.x * 1e5) / 1e5);
            EXPECT_EQ(p.y, std::round(p.y * 1e5) / 1e5);
        }
    }
    auto b = lt::build(req("B", 10, LaserMode::Outline));
    EXPECT_EQ(b->rings.size(), 3u);

    // Two lines: the upper line's polygons first, left to right.
    auto two = pieces(lt::build(req("OI\nI", 10, LaserMode::Outline))->rings);
    ASSERT_EQ(two.size(), 3u);
    const Box o_box = geom::bbox_of_paths({two[0].shell});
    const Box i_box = geom::bbox_of_paths({two[1].shell});
    const Box low = geom::bbox_of_paths({two[2].shell});
    EXPECT_DOUBLE_EQ(o_box.xmin, 1);   // O at the start of the upper line
    EXPECT_DOUBLE_EQ(i_box.xmin, 14);  // then I in the same line
    EXPECT_DOUBLE_EQ(low.ymax, 10);    // the last line sits on y = 0
    EXPECT_NEAR(o_box.ymax, 10 + 10 * 5.0 / 3.0, 1e-5);
}

TEST_F(LaserContours, OutlineBarJoinsLettersOnTheBaseline) {
    auto apart = pieces(lt::build(req("IO-", 10, LaserMode::Outline))->rings);
    EXPECT_EQ(apart.size(), 3u);
    lt::Request with_bar = req("IO-", 10, LaserMode::Outline);
    with_bar.bar = 2;
    auto bar = pieces(lt::build(with_bar)->rings);
    // I and O join the bar; the dash floats above it and stays apart.
    ASSERT_EQ(bar.size(), 2u);
    const Box b = geom::bbox_of_paths({bar[0].shell});
    EXPECT_DOUBLE_EQ(b.xmin, 4);    // the letters' own extent, not the advance
    EXPECT_DOUBLE_EQ(b.xmax, 28);   // up to the dash's right end
    EXPECT_DOUBLE_EQ(b.ymin, -2);   // 2 mm below the baseline
    EXPECT_EQ(bar[0].holes.size(), 1u);  // the O keeps its hole
    EXPECT_TRUE(bar[0].inside({8, 1.4}));   // the bar reaches 1.5 mm up ...
    EXPECT_FALSE(bar[0].inside({8, 1.6}));  // ... and no further between the letters
    // The bar belongs to outline mode only.
    lt::Request stencil_bar = with_bar;
    stencil_bar.mode = LaserMode::Stencil;
    EXPECT_EQ(pieces(lt::build(stencil_bar)->rings).size(), 4u);  // I, two O halves, dash
}

TEST_F(LaserContours, LineLayoutAlignmentAndBlankLines) {
    auto box = [&](lt::Request r) { return geom::bbox_of_paths(lt::build(r)->rings); };
    lt::Request r = req("I", 10, LaserMode::Outline);
    EXPECT_EQ(box(r), (Box{4, 0, 6, 10}));
    r.halign = HAlign::Center;  // centred on the advance (10 mm)
    EXPECT_EQ(box(r), (Box{-1, 0, 1, 10}));
    r.halign = HAlign::Right;
    EXPECT_EQ(box(r), (Box{-6, 0, -4, 10}));
    r.halign = HAlign::Left;
    EXPECT_EQ(box(r), (Box{4, 0, 6, 10}));
    r.valign = VAlign::Top;
    EXPECT_EQ(box(r), (Box{4, -10, 6, 0}));
    r.valign = VAlign::Middle;
    EXPECT_EQ(box(r), (Box{4, -5, 6, 5}));

    // A line of blanks keeps its place: the outer lines stay 2 line distances apart.
    auto rings = lt::build(req("I\n \t\u00a0\nI", 10, LaserMode::Outline))->rings;
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_NEAR(geom::bbox_of_paths({rings[0]}).ymin, 2 * 10 * 5.0 / 3.0, 1e-5);
    EXPECT_EQ(geom::bbox_of_paths({rings[1]}).ymin, 0);
    // Letter spacing goes to the provider.
    lt::Request wide = req("II", 10, LaserMode::Outline);
    wide.spacing = 50;
    EXPECT_DOUBLE_EQ(box(wide).xmax, 21);
}

TEST_F(LaserContours, NothingToBuild) {
    EXPECT_TRUE(lt::build(req("", 10))->rings.empty());
    EXPECT_TRUE(lt::build(req("  \n ", 10))->rings.empty());
    EXPECT_TRUE(lt::build(req("zz", 10))->rings.empty());  // no outlines in the font
    EXPECT_TRUE(lt::build(req("O", 0))->rings.empty());
    EXPECT_TRUE(lt::build(req("O", -3))->rings.empty());
    EXPECT_TRUE(lt::build(req("O", NAN))->rings.empty());
    EXPECT_TRUE(lt::build(req("O", INFINITY))->rings.empty());
    // Letters beyond the kernel's arithmetic (a damaged file): no contours,
    // at once, instead of a build that never ends.
    EXPECT_TRUE(lt::build(req("OB", 1e300))->rings.empty());
    EXPECT_TRUE(lt::build(req("O", lt::MAX_COORD * 2))->rings.empty());
    EXPECT_FALSE(lt::build(req("O", 1e20))->rings.empty());
    EXPECT_EQ(fonts.calls, 4);  // "zz" and the three far texts reached the font
    // Damaged numbers from a file: automatic bridge, no bar, no spacing.
    lt::Request odd = req("O", 10, LaserMode::Stencil, NAN);
    odd.spacing = NAN;
    auto out = lt::build(odd);
    EXPECT_EQ(pieces(out->rings).size(), 2u);
    EXPECT_EQ(lt::build(odd), out);  // a NaN request still finds its memo entry
    lt::Request bar = req("O", 10, LaserMode::Outline);
    bar.bar = INFINITY;
    EXPECT_EQ(lt::build(bar)->rings.size(), 2u);
}

TEST_F(LaserContours, OutlineCollectionsCountOnlyPolygons) {
    auto mixed = std::make_shared<test::FakeFonts>();
    mixed->outline = [](std::string_view, double) {
        std::vector<geosx::Geom> parts;
        parts.push_back(geosx::linestring({{0, 0}, {5, 5}}));
        parts.push_back(geosx::polygon(rect(0, 0, 1, 1)));
        parts.push_back(geosx::point({3, 3}));
        return GlyphOutline{geosx::collection(GEOS_GEOMETRYCOLLECTION, std::move(parts)), 1.0};
    };
    const ScopedFontServices use(mixed);
    auto out = lt::build(req("O", 10, LaserMode::Outline));
    ASSERT_EQ(out->rings.size(), 1u);
    EXPECT_EQ(geom::bbox_of_paths(out->rings), (Box{0, 0, 10, 10}));
}

TEST_F(LaserContours, MemoKeepsTheLast256AndIsDroppedOnInstall) {
    auto first = lt::build(req("O", 10));
    EXPECT_EQ(fonts.calls, 1);
    EXPECT_EQ(lt::build(req("O", 10)), first);  // the same shared result
    EXPECT_EQ(fonts.calls, 1);
    for (int i = 1; i < int(lt::MEMO_SIZE); ++i) lt::build(req("O", 10 + i));
    EXPECT_EQ(fonts.calls, 256);
    lt::build(req("O", 10));  // still there, and now the most recent
    EXPECT_EQ(fonts.calls, 256);
    lt::build(req("O", 1000));  // pushes out the least recent: height 11
    lt::build(req("O", 10));
    EXPECT_EQ(fonts.calls, 257);
    lt::build(req("O", 11));
    EXPECT_EQ(fonts.calls, 258);
    // Every argument is part of the key.
    lt::Request r = req("O", 10);
    r.italic = true;
    lt::build(r);
    EXPECT_EQ(fonts.calls, 259);
    // Not ready: nothing computed, nothing remembered.
    fonts.is_ready = false;
    EXPECT_TRUE(lt::build(req("B", 10))->rings.empty());
    fonts.is_ready = true;
    EXPECT_FALSE(lt::build(req("B", 10))->rings.empty());
    // Installing services, even the same ones again, forgets every result.
    const int before = fonts.calls;
    { const ScopedFontServices again(font_); }
    const auto mine = lt::build(req("O", 10));
    EXPECT_EQ(fonts.calls, before + 1);
    // A result of other services is not served once they are gone.
    {
        auto other = std::make_shared<GlyphFont>();
        other->glyphs['O'] = {{{rect(0, 0, 1, 1), {}}}};
        const ScopedFontServices use(other);
        EXPECT_EQ(lt::build(req("O", 10))->rings.size(), 1u);
    }
    EXPECT_EQ(lt::build(req("O", 10))->rings, mine->rings);
    EXPECT_EQ(fonts.calls, before + 2);
}

TEST_F(LaserContours, EntityUsesTheBuild) {
    LaserText t;
    t.text = "O";
    t.height = 10;
    t.bridge = 1;
    t.bridge_dir = BridgeDir::Vertical;
    t.pos = {100, 50};
    t.rotation = 90;
    auto rings = t.contours();
    ASSERT_EQ(rings.size(), 2u);  // two halves
    const Box b = geom::bbox_of_paths(rings);
    EXPECT_NEAR(b.xmin, 90, 1e-9);  // turned by 90 degrees about pos
    EXPECT_NEAR(b.xmax, 100, 1e-9);
    EXPECT_NEAR(b.ymin, 51, 1e-9);
    EXPECT_EQ(t.islands_left(), 0);
    EXPECT_EQ(t.paths()->size(), 2u);
    t.mode = LaserMode::Outline;
    t.invalidate();
    EXPECT_EQ(t.contours().size(), 2u);
    EXPECT_EQ(t.explode().size(), 2u);
}

// Two workers and the calling thread build the same and different texts at
// once (run under ThreadSanitizer in the sanitizer build).
TEST_F(LaserContours, ConcurrentBuildsAgree) {
    std::vector<lt::Request> reqs;
    for (const char* text : {"O", "B", "OB", "IO-", "6", "8", "x"})
        for (BridgeDir dir : {BridgeDir::Vertical, BridgeDir::Horizontal, BridgeDir::Auto})
            for (int k : {1, 2}) reqs.push_back(req(text, 10, LaserMode::Stencil, 1, k, dir));
    std::vector<Paths> expected;
    for (const auto& r : reqs) expected.push_back(lt::build(r)->rings);
    lt::clear_memo();

    std::atomic<int> mismatches{0};
    auto work = [&](int seed) {
        for (int round = 0; round < 20; ++round) {
            for (std::size_t i = 0; i < reqs.size(); ++i) {
                const std::size_t j = (i * 7 + static_cast<std::size_t>(seed + round)) % reqs.size();
                if (lt::build(reqs[j])->rings != expected[j]) ++mismatches;
            }
            if (round % 5 == 0) lt::clear_memo();
        }
    };
    std::thread a(work, 1), b(work, 2);
    work(3);
    a.join();
    b.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(LaserTextRegion, NestingDecidesWhatIsSolid) {
    auto shape = [](const Paths& rings) {
        std::vector<std::size_t> holes;
        double area = 0;
        geosx::Geom g = lt::region_from_rings(rings);
        if (!g) return std::make_tuple(false, holes, area);
        for (const auto& pr : geosx::polygons(g.get())) holes.push_back(pr.holes.size());
        std::sort(holes.begin(), holes.end());
        return std::make_tuple(true, holes, geosx::area(g.get()));
    };
    using V = std::vector<std::size_t>;
    Path outer = rect(0, 0, 10, 10);
    Path hole_lo = rect(2, 1, 8, 4), hole_hi = rect(2, 6, 8, 9);
    Path reversed = hole_lo;
    std::reverse(reversed.begin(), reversed.end());
    // O: one hole, whatever the direction of its rings.
    EXPECT_EQ(shape({outer, hole_lo}), std::make_tuple(true, V{1}, 100.0 - 18));
    EXPECT_EQ(shape({reversed, outer}), std::make_tuple(true, V{1}, 100.0 - 18));
    // B: two holes.
    EXPECT_EQ(shape({outer, hole_lo, hole_hi}), std::make_tuple(true, V{2}, 100.0 - 36));
    // A shape inside a hole is solid again: a second polygon.
    EXPECT_EQ(shape({outer, hole_lo, rect(3, 2, 4, 3)}), std::make_tuple(true, V{0, 1}, 100.0 - 18 + 1));
    // A hole touching the outline along an edge cuts a notch.
    EXPECT_EQ(shape({outer, rect(0, 2, 2, 8)}), std::make_tuple(true, V{0}, 100.0 - 12));
    // Two holes touching each other merge into one.
    EXPECT_EQ(shape({outer, rect(2, 2, 5, 8), rect(5, 2, 8, 8)}), std::make_tuple(true, V{1}, 100.0 - 36));
    // Side by side: two solids.
    EXPECT_EQ(shape({rect(0, 0, 1, 1), rect(2, 0, 3, 1)}), std::make_tuple(true, V{0, 0}, 2.0));
    // A self-crossing ring is repaired by a zero buffer into a valid area.
    auto [ok, parts, area] = shape({{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}});
    EXPECT_TRUE(ok);
    EXPECT_GT(area, 0.9);
    // Too few points, no area, nothing at all.
    EXPECT_FALSE(std::get<0>(shape({{{0, 0}, {1, 1}, {0, 0}}})));
    EXPECT_FALSE(std::get<0>(shape({{{0, 0}, {1, 0}, {2, 0}, {0, 0}}})));
    EXPECT_FALSE(std::get<0>(shape({})));
    EXPECT_FALSE(std::get<0>(shape({{{0, 0}, {NAN, 0}, {1, 1}, {0, 0}}})));
}

namespace {

// The synthetic glyphs laid out letter by letter, each letter named by its
// character; 'W' reaches 0.3 into both neighbours.
struct LayoutFont : GlyphFont {
    LayoutFont() { glyphs['W'] = {{{rect(-0.3, 0, 1.3, 0.6), {}}}}; }

    std::optional<GlyphLayout> glyph_layout(std::string_view line, std::string_view, bool, bool,
                                            double spacing) const override {
        GlyphLayout out;
        const double k = 1.0 + spacing / 100.0;
        double x = 0.0;
        for (char c : line) {
            auto it = glyphs.find(c);
            if (it != glyphs.end()) {
                out.glyphs.push_back({std::string(1, c),
                                      std::make_shared<const std::vector<geosx::PolygonRings>>(it->second.polys),
                                      {x, 0.0}});
            }
            x += (it != glyphs.end() ? it->second.advance : 0.5) * k;
        }
        out.advance = x;
        return out;
    }
};

double net_area(const Paths& rings) {
    double a = 0;
    for (const Path& r : rings) a += signed_area(r);
    return a;
}

}  // namespace

// Letter by letter or line by line, the same contours: exactly where the
// letters stand apart, the same pieces, area and extent where they meet.
TEST_F(LaserContours, LettersPlacedOneByOneMatchWholeLines) {
    auto by_letter = std::make_shared<LayoutFont>();
    auto by_line = std::make_shared<GlyphFont>();  // whole lines only
    by_line->glyphs = by_letter->glyphs;
    struct Case {
        const char* text;
        LaserMode mode;
        BridgeDir dir;
        double bar;
        bool apart;
    };
    const Case cases[] = {
        {"OBI", LaserMode::Stencil, BridgeDir::Vertical, 0, true},
        {"O B\nI-O", LaserMode::Stencil, BridgeDir::Auto, 0, true},
        {"B6 8", LaserMode::Stencil, BridgeDir::Horizontal, 0, true},
        {"OB-I", LaserMode::Outline, BridgeDir::Auto, 0, true},
        {"OWO", LaserMode::Stencil, BridgeDir::Vertical, 0, false},
        {"IWI\nO", LaserMode::Outline, BridgeDir::Auto, 0, false},
        {"IO-O", LaserMode::Outline, BridgeDir::Auto, 2, false},
    };
    for (const Case& c : cases) {
        for (double h : {1.0, 10.0, 37.5}) {
            SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(h));
            lt::Request r = req(c.text, h, c.mode, 1, 2, c.dir);
            r.bar = c.bar;
            r.halign = HAlign::Center;
            std::shared_ptr<const lt::Contours> a, b;
            {
                const ScopedFontServices use(by_letter);
                a = lt::build(r);
            }
            {
                const ScopedFontServices use(by_line);
                b = lt::build(r);
            }
            ASSERT_FALSE(a->rings.empty());
            EXPECT_EQ(a->islands_left, b->islands_left);
            if (c.apart) {
                EXPECT_EQ(a->rings, b->rings);
            } else {
                EXPECT_EQ(pieces(a->rings).size(), pieces(b->rings).size());
                EXPECT_NEAR(net_area(a->rings), net_area(b->rings), 1e-9 * h * h);
                const Box ba = geom::bbox_of_paths(a->rings), bb = geom::bbox_of_paths(b->rings);
                EXPECT_NEAR(ba.xmin, bb.xmin, 1e-9 * h);
                EXPECT_NEAR(ba.xmax, bb.xmax, 1e-9 * h);
                EXPECT_NEAR(ba.ymin, bb.ymin, 1e-9 * h);
                EXPECT_NEAR(ba.ymax, bb.ymax, 1e-9 * h);
            }
        }
    }
}

// A letter made with other services is never placed again: installing
// services forgets the letters, whatever their names.
TEST_F(LaserContours, LettersFollowTheInstalledFont) {
    auto frames = std::make_shared<LayoutFont>();
    auto blocks = std::make_shared<LayoutFont>();
    blocks->glyphs['O'] = {{{rect(0.1, 0, 0.9, 1), {}}}};  // the same name, no hole
    const lt::Request r = req("OO", 10, LaserMode::Outline);
    Paths framed;
    {
        const ScopedFontServices use(frames);
        framed = lt::build(r)->rings;
        ASSERT_EQ(framed.size(), 4u);  // two outer rings, two holes
    }
    {
        const ScopedFontServices use(blocks);
        EXPECT_EQ(lt::build(r)->rings.size(), 2u);
        lt::Request other = r;
        other.text = "O O";  // a text not in the memo, letters only
        EXPECT_EQ(lt::build(other)->rings.size(), 2u);
    }
    const ScopedFontServices use(frames);
    EXPECT_EQ(lt::build(r)->rings, framed);
    lt::Request other = r;
    other.text = "O  O";
    EXPECT_EQ(lt::build(other)->rings.size(), 4u);
}
