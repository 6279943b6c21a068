// Where the sheet furniture goes, which entities a sheet shows and how it is
// planned: the toolkit-free half of the sheet output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <regex>

#include "core/geom/geom.h"
#include "core/model/sheets.h"
#include "fileio/sheet_layout.h"
#include "fileio/sheets/sheet_fixtures.h"

using namespace vm;
using namespace vm::sheets;

namespace {

// Looks up a title block cell by its key. An unknown key throws, so a misspelt one fails the
// calling test instead of handing back a reference to nothing; the reference points into
// TITLE_CELLS itself, not to a copy.
const TitleCell& cell(std::string_view key) {
    for (const TitleCell& c : TITLE_CELLS)
        if (c.key == key) return c;
    throw std::runtime_error("no cell");
}

}  // namespace

// The sizes agree with 66 pixels per millimetre rounded to the nearest whole pixel: 1.8 x 66 =
// 118.8 gives 119. Zero and negative heights are held at one pixel.
TEST(SheetLayout, FontPixelSizes) {
    EXPECT_EQ(font_px(2.5), 165);
    EXPECT_EQ(font_px(1.8), 119);
    EXPECT_EQ(font_px(5.0), 330);
    EXPECT_EQ(font_px(0.0), 1);
    EXPECT_EQ(font_px(-3.0), 1);
}

TEST(SheetLayout, FrameMarksAndTitleBlockOnA4PortraitAndA3Landscape) {
    const Rect a4 = frame_rect(210.0, 297.0);
    EXPECT_EQ(a4, (Rect{20.0, 10.0, 180.0, 277.0}));  // (20, 10) to (200, 287)
    // The block sits in the frame's lower right corner, 180 wide and 36 high: 200 - 180 = 20 and
    // 287 - 36 = 251. On A4 portrait it fills the frame's whole width; on A3 landscape it starts
    // at 410 - 180 = 230.
    EXPECT_EQ(title_block_origin(210.0, 297.0), (Pt{20.0, 251.0}));

    EXPECT_EQ(title_block_origin(420.0, 297.0), (Pt{230.0, 251.0}));
    // The marks come in the order top, bottom, left, right, and each runs from the paper's edge to
    // the frame. They halve the paper, not the frame: x is 420 / 2 = 210, although the frame from
    // 20 to 410 has its middle at 215. The left mark is 20 long because that margin is wider.
    const auto marks = centring_marks(420.0, 297.0);
    EXPECT_EQ(marks[0], (Stroke{{210.0, 0.0}, {210.0, 10.0}}));
    EXPECT_EQ(marks[1], (Stroke{{210.0, 287.0}, {210.0, 297.0}}));
    EXPECT_EQ(marks[2], (Stroke{{0.0, 148.5}, {20.0, 148.5}}));
    EXPECT_EQ(marks[3], (Stroke{{410.0, 148.5}, {420.0, 148.5}}));
}

TEST(SheetLayout, TitleCellsFillTheBlock) {
    const Pt o = title_block_origin(210.0, 297.0);
    // Cell positions are relative to the block's origin. The three cells checked step through
    // columns of 110, 35 and 35 and rows of 12, so the last one ends at (200, 287), the frame's
    // corner.
    EXPECT_EQ(cell_rect(cell("firma"), o), (Rect{20.0, 251.0, 110.0, 12.0}));
    EXPECT_EQ(cell_rect(cell("_skala"), o), (Rect{130.0, 263.0, 35.0, 12.0}));
    EXPECT_EQ(cell_rect(cell("ilosc"), o), (Rect{165.0, 275.0, 35.0, 12.0}));
    EXPECT_TRUE(cell("nazwa").bold);
    EXPECT_EQ(cell("nazwa").value_h, 5.0);
    EXPECT_EQ(cell("data").value_h, 2.5);
    EXPECT_EQ(cell("material").caption, "Materiał");
    for (const TitleCell& c : TITLE_CELLS)
        if (c.key != "nazwa") {
            EXPECT_FALSE(c.bold) << c.key;
        }
}

TEST(SheetLayout, CellValuesAndTheirFallbacks) {
    // A scale of 0.2 is what the expected "1:5" is written from.
    const SheetPlan plan = test::sheet_plan("A2", true, 0.2);
    struct Case {
        // A missing key and an empty value are different cases. An empty date stays empty and only
        // a missing one becomes today's, while scale and format fall back to the plan's in both
        // cases.
        std::string key;
        std::map<std::string, std::string> fields;
        std::string want;
    } cases[] = {
        {"data", {}, "TODAY"},
        {"data", {{"data", ""}}, ""},
        {"data", {{"data", "01.02.2025"}}, "01.02.2025"},
        {"_skala", {}, "1:5"},
        {"_skala", {{"_skala", ""}}, "1:5"},
        {"_skala", {{"_skala", "≈1:7,07"}}, "≈1:7,07"},
        {"_format", {}, "A2"},
        {"_format", {{"_format", ""}}, "A2"},
        {"_format", {{"_format", "A2→A3"}}, "A2→A3"},
        {"firma", {}, ""},
        {"nazwa", {{"nazwa", "Wspornik"}}, "Wspornik"},
    };
    // The date is passed in as a fixed word, so the expected values don't depend on the day the
    // test runs.
    for (const Case& c : cases)
        EXPECT_EQ(cell_value(cell(c.key), c.fields, plan, "TODAY"), c.want) << c.key;
    EXPECT_TRUE(std::regex_match(today_text(), std::regex(R"(\d\d\.\d\d\.\d{4})"))) << today_text();
}

TEST(SheetLayout, PageFieldsWinOverCommonOnes) {
    // The second map wins key by key; keys found in only one of the maps are kept.
    const auto m = merged_fields({{"nazwa", "Zespół"}, {"firma", "Halvern"}}, {{"nazwa", "Detal 1"}, {"nr", "7"}});
    EXPECT_EQ(m, (std::map<std::string, std::string>{{"firma", "Halvern"}, {"nazwa", "Detal 1"}, {"nr", "7"}}));
}

TEST(SheetLayout, PartsListHeightAndColumns) {
    // Rows are 6 high and a list with rows has one more for its header: (2 + 1) x 6 = 18. An empty
    // list takes no room at all, not even the header's.
    EXPECT_EQ(bom_height(0), 0.0);
    EXPECT_EQ(bom_height(2), 18.0);
    EXPECT_EQ(bom_height(3), 24.0);
    EXPECT_EQ(BOM_COLUMNS[0].caption, "Poz.");
    // Each of these columns starts where the one before ends, and the last one ends at the title
    // block's width, so list and block line up.
    EXPECT_EQ(BOM_COLUMNS[1].x + BOM_COLUMNS[1].w, BOM_COLUMNS[2].x);
    EXPECT_EQ(BOM_COLUMNS[2].x + BOM_COLUMNS[2].w, TB_W);
    EXPECT_EQ(BOM_COLUMNS[1].align, ColumnAlign::Left);
}

TEST(SheetLayout, NotesLines) {
    using V = std::vector<std::string>;
    EXPECT_EQ(notes_lines({}), V{});
    EXPECT_EQ(notes_lines({{"uwagi", " \n\t \n"}}), V{});
    EXPECT_EQ(notes_lines({{"uwagi", "A\nB\nC"}}), (V{"A", "B", "C"}));
    // Blank lines at both ends and the outer spaces go, but an empty line between two notes stays
    // as a gap.
    EXPECT_EQ(notes_lines({{"uwagi", "\n  A\n\nC  \n"}}), (V{"A", "", "C"}));
    EXPECT_EQ(notes_lines({{"uwagi", "A\r\nB"}}), (V{"A", "B"}));
}

// ---------------------------------------------------------------- page plans

TEST(PagePlans, EntitiesOfAPage) {
    Document doc;
    const int a = doc.add(test::rect(0, 0, 10, 10));
    auto hidden = test::rect(100, 0, 10, 10);
    hidden->layer = "UKRYTA";
    const int b = doc.add(hidden);
    doc.layers.find("UKRYTA")->visible = false;
    const int c = doc.add(test::rect(0, 100, 10, 10));

    // A page with no ids set takes every visible entity: two of the three here.
    EXPECT_EQ(page_entities(doc, PdfPage{}).size(), 2u);
    PdfPage some;
    some.ids = std::set<std::int64_t>{a, b};
    // Naming an entity by id doesn't override its hidden layer, so only the first rectangle is
    // left.
    const auto ents = page_entities(doc, some);
    ASSERT_EQ(ents.size(), 1u);
    EXPECT_EQ(ents[0]->id, a);

    // Ids only on hidden layers, or none at all: nothing to draw.
    PdfPage only_hidden;
    only_hidden.ids = std::set<std::int64_t>{b};
    EXPECT_FALSE(plan_page(doc, SheetSettings{}, only_hidden));
    PdfPage none;
    // A set that holds no ids selects nothing, unlike ids left unset, which selects everything.
    none.ids = std::set<std::int64_t>{};
    EXPECT_FALSE(plan_page(doc, SheetSettings{}, none));
    PdfPage missing;
    missing.ids = std::set<std::int64_t>{c + 100};
    EXPECT_FALSE(plan_page(doc, SheetSettings{}, missing));

    // Empty pages drop out of a list; no list is one page of everything.
    const auto jobs = plan_pages(doc, SheetSettings{}, {only_hidden, some, none});
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].ents.size(), 1u);
    const auto all = plan_pages(doc, SheetSettings{});
    ASSERT_EQ(all.size(), 1u);
    // The hidden rectangle reaches x = 110; the right edge at 10 shows that it doesn't count
    // towards the bounds.
    EXPECT_EQ(all[0].bounds, (Box{0, 0, 10, 110}));
    EXPECT_TRUE(plan_pages(Document{}, SheetSettings{}).empty());
}

TEST(PagePlans, PartsListReservesItsRows) {
    const auto doc = test::rect_doc(100, 50);
    PdfPage pg;
    pg.bom = {{1, "A", 1}, {2, "B", 2}, {3, "C", 3}};
    EXPECT_EQ(bom_reserve(pg), 24.0);
    const auto job = plan_page(*doc, SheetSettings{}, pg);
    ASSERT_TRUE(job);
    // 100 x 50 alone is A4 landscape at 2:1; with the list it is A4 portrait at 1:1.
    EXPECT_EQ(job->plan.fmt, "A4");
    EXPECT_EQ(job->plan.width, 210.0);
    EXPECT_EQ(job->plan.scale, 1.0);
    // From the paper's height come off two margins of 10, the title block's 36, a gap of 4 and the
    // list's 24, which leaves 213.
    EXPECT_EQ(job->plan.area.h, 297.0 - 20.0 - 36.0 - 4.0 - 24.0);
}

TEST(PagePlans, OverflowAndPageSettings) {
    struct Case {
        double w, h;
        SheetSettings st;
        PdfPage pg;
        std::string fmt;
        double width, area_w, scale;
        bool overflow;
    };
    // Only the scale is fixed, so the format is still chosen by the planner; 2000 mm at 1:1 is
    // wider than even A0's area and ends there with overflow set.
    SheetSettings fixed1;
    fixed1.scale = 1.0;
    SheetSettings a4l;
    a4l.fmt = SheetFormat{"A4"};
    a4l.orientation = Orientation::Landscape;
    a4l.scale = 1.0;
    // These settings are on the page while the sheet's own stay at their defaults, so the result
    // can only come from the page.
    PdfPage a2;
    a2.fmt = SheetFormat{"A2"};
    a2.orientation = Orientation::Landscape;
    a2.scale = 0.5;
    const Case cases[] = {
        {2000, 100, fixed1, {}, "A0", 1189, 1159, 1.0, true},
        // Does not fit with the dimension margins, but 250 mm is within 267 mm.
        {250, 100, a4l, {}, "A4", 297, 267, 1.0, false},
        {268, 100, a4l, {}, "A4", 297, 267, 1.0, true},
        {100, 50, {}, a2, "A2", 594, 564, 0.5, false},
    };
    for (const Case& c : cases) {
        const auto doc = test::rect_doc(c.w, c.h);
        const auto job = plan_page(*doc, c.st, c.pg);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->plan.fmt, c.fmt) << c.w;
        EXPECT_EQ(job->plan.width, c.width) << c.w;
        EXPECT_EQ(job->plan.area.w, c.area_w) << c.w;
        EXPECT_EQ(job->plan.scale, c.scale) << c.w;
        EXPECT_EQ(job->overflow, c.overflow) << c.w;
    }
}

TEST(PagePlans, DrawingCentreGoesToTheAreaCentre) {
    SheetPlan plan = test::sheet_plan("A4", true, 0.5);
    // The box has its centre at (200, 230), the point mapped first below.
    const Box b{100, 200, 300, 260};
    const SheetMapping m = sheet_mapping(b, plan);
    const Pt c = m.map({200, 230});
    EXPECT_DOUBLE_EQ(c.x, plan.area.x + plan.area.w / 2.0);
    EXPECT_DOUBLE_EQ(c.y, plan.area.y + plan.area.h / 2.0);
    // y up in the drawing is y down on the sheet, at half size.
    const Pt top_right = m.map({300, 260});
    EXPECT_DOUBLE_EQ(top_right.x - c.x, 50.0);
    EXPECT_DOUBLE_EQ(top_right.y - c.y, -15.0);
}

TEST(PagePlans, BoundsHoldTheFlattenedPathsWithinASagitta) {
    // The sheet measures lines, circles, arcs, ellipses and polylines from
    // their geometry. Their boxes hold the flattened paths and reach past
    // them by at most a chord's sagitta; where the extremes are ends
    // (lines, whole circles, straight polylines) they are the paths' boxes
    // to the bit, so those drawings keep their place on the sheet exactly.
    std::mt19937 rng(7);
    // The generator's seed is fixed, so a failing drawing comes up again on the next run with the
    // same standard library.
    std::uniform_real_distribution<double> u(-1000.0, 1000.0);
    std::uniform_real_distribution<double> ang(-720.0, 720.0);
    std::uniform_real_distribution<double> bulge(-3.0, 3.0);
    std::uniform_real_distribution<double> par(-7.0, 7.0);
    // Sagitta of a 3 degree chord for radius 1, about 0.00034; an arc of radius 300 may therefore
    // differ by about 0.1.
    const double sag = 1 - std::cos(1.5 * std::numbers::pi / 180.0);
    struct Item {
        EntityPtr e;
        double tol;  // 0: to the bit
    };
    std::vector<Item> items;
    for (int i = 0; i < 300; ++i) {
        items.push_back({std::make_shared<Line>(Pt{u(rng), u(rng)}, Pt{u(rng), u(rng)}), 0.0});
        const double rc = std::abs(u(rng)) / 3.0;
        items.push_back({std::make_shared<Circle>(Pt{u(rng), u(rng)}, rc), 0.0});
        const double ra = std::abs(u(rng)) / 3.0;
        items.push_back({std::make_shared<Arc>(Pt{u(rng), u(rng)}, ra, ang(rng), ang(rng)), ra * sag});
        const Pt major{u(rng) / 3.0, u(rng) / 3.0};
        // The ratio stays between 0.05 and about 0.96, so the major axis is always the longer one.
        const double ratio = 0.05 + std::abs(u(rng)) / 1100.0;
        const double t0 = par(rng), t1 = par(rng);
        auto el = std::make_shared<Ellipse>(Pt{u(rng), u(rng)}, major, ratio, t0, t1);
        // Equal start and end parameters would hardly ever come from the random draws, so every
        // seventh ellipse gets them.
        if (i % 7 == 0) el->end = el->start;
        items.push_back({el, std::hypot(major.x, major.y) * (1 - std::cos(std::numbers::pi / 128))});
        std::vector<Vertex> v;
        double tol = 0.0;
        // One to seven vertices. Only odd ones get a bulge, and none when i is a multiple of 3,
        // which leaves wholly straight polylines for the exact comparison.
        for (int k = 0; k < 1 + i % 7; ++k) v.push_back({u(rng), u(rng), k % 2 && i % 3 ? bulge(rng) : 0.0});
        auto pl = std::make_shared<Polyline>(v, i % 2 == 0);
        // The tolerance follows the curved segment with the largest radius. Straight ones are
        // skipped, so a polyline without arcs keeps 0 and must match to the bit.
        for (std::size_t k = 0; k < pl->segment_count(); ++k) {
            const Segment g = pl->segment(k);
            if (!geom::bulge_is_straight(g.p1, g.p2, g.bulge))
                tol = std::max(tol, geom::bulge_arc(g.p1, g.p2, g.bulge).r * sag);
        }
        items.push_back({pl, tol});
    }
    // Edges: a whole arc by equal angles, a negative radius, a tiny bulge,
    // a polyline of coincident points, an empty one, arcs ending on
    // quadrants.
    items.push_back({std::make_shared<Arc>(Pt{1, 2}, 5.0, 33.0, 33.0), 5.0 * sag});
    items.push_back({std::make_shared<Arc>(Pt{1, 2}, 5.0, 0.0, 90.0), 0.0});
    // This arc passes 0 and 90 degrees on its way round, so extremes inside the sweep must match
    // exactly too, not only those at its ends.
    items.push_back({std::make_shared<Arc>(Pt{1, 2}, 5.0, 270.0, 180.0), 0.0});
    items.push_back({std::make_shared<Circle>(Pt{1, 2}, -4.0), 0.0});
    items.push_back(
        {std::make_shared<Polyline>(std::vector<Vertex>{{0, 0, 1e-13}, {1, 1, 0.5}, {1, 1, 0}}, false), 0.0});
    items.push_back({std::make_shared<Polyline>(std::vector<Vertex>{}, false), 0.0});
    for (const Item& it : items) {
        // Each entity is measured alone, so that no other one can hide an error in its box.
        const std::vector<ConstEntityPtr> one{it.e};
        const std::optional<Box> b = entities_bounds(one);
        ASSERT_TRUE(b);
        const Box want = it.e->bbox();
        if (it.tol == 0.0) {
            // Comparing bytes is stricter than ==: 0.0 and -0.0 would count as different.
            EXPECT_EQ(std::memcmp(&*b, &want, sizeof(Box)), 0) << it.e->class_name() << " " << it.e->id;
            continue;
        }
        // Allowance for rounding that grows with the coordinates: about 1e-6 for a box from -500
        // to 500.
        const double slack = 1e-9 * (1.0 + std::abs(want.xmin) + std::abs(want.xmax));
        // The first four checks want the box to hold the flattened path; the next four limit how
        // far it may reach past it.
        EXPECT_LE(b->xmin, want.xmin + slack) << it.e->class_name();
        EXPECT_LE(b->ymin, want.ymin + slack) << it.e->class_name();
        EXPECT_GE(b->xmax, want.xmax - slack) << it.e->class_name();
        EXPECT_GE(b->ymax, want.ymax - slack) << it.e->class_name();
        EXPECT_GE(b->xmin, want.xmin - it.tol - slack) << it.e->class_name();
        EXPECT_GE(b->ymin, want.ymin - it.tol - slack) << it.e->class_name();
        EXPECT_LE(b->xmax, want.xmax + it.tol + slack) << it.e->class_name();
        EXPECT_LE(b->ymax, want.ymax + it.tol + slack) << it.e->class_name();
    }
}
