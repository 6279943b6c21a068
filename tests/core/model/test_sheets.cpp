/*
 * Checks how a drawing's bounds become a sheet: paper, orientation, scale and the area left for
 * the drawing. The first test fixes the building blocks, drawing_area, fit_scale and best_iso, and
 * the later ones run plan_sheet, which must agree with them. Settings either narrow the candidate
 * sheets or fix the scale, and page_settings merges a page's own values into the common ones
 * before planning. The last test repeats some plans through the external probe program and reads
 * its JSON. Most expected values are compared exactly, so a change in margins, candidate order or
 * rounding shows up here.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/sheets.h"
#include "support/process.h"

using namespace vm::sheets;
using vm::Box;

namespace {

Box drawing(double w, double h) { return {0.0, 0.0, w, h}; }

// A set scale makes plan_sheet keep that scale and search only for a sheet; an empty one lets it
// choose both.
SheetSettings fixed(double s) {
    SheetSettings st;
    st.scale = s;
    return st;
}

}  // namespace

TEST(Sheets, DrawingAreaAndFitOfTheSmallDrawing) {
    // The area loses 30 mm of width and 60 mm of height, and the reserve comes off the height as
    // well: 210 - 30 = 180, 297 - 60 = 237, and 210 - 60 - 24 = 126.
    EXPECT_EQ(drawing_area(210, 297, 0), (Rect{20, 10, 180, 237}));
    EXPECT_EQ(drawing_area(297, 210, 24), (Rect{20, 10, 267, 126}));
    // The expected fits leave 36 mm free in each direction and take the tighter one. Portrait:
    // (180 - 36) / 100 = 1.44 against (237 - 36) / 50 = 4.02. Landscape: (267 - 36) / 100 = 2.31
    // against (150 - 36) / 50 = 2.28.
    EXPECT_DOUBLE_EQ(fit_scale(100, 50, drawing_area(210, 297)), 1.44);
    EXPECT_DOUBLE_EQ(fit_scale(100, 50, drawing_area(297, 210)), 2.28);
    EXPECT_EQ(best_iso(1.44), 1.0);
    EXPECT_EQ(best_iso(2.28), 2.0);
    EXPECT_EQ(best_iso(0.05 - 1e-13), 0.05);  // within the tolerance
    // Below the smallest ISO scale the result is held at 0.002, even for a negative fit, and above
    // the largest at 10, so a caller gets a usable scale for any of these fits.
    EXPECT_EQ(best_iso(0.0019), 0.002);
    EXPECT_EQ(best_iso(-3), 0.002);
    EXPECT_EQ(best_iso(1e9), 10.0);
}

TEST(Sheets, PlansOfTheTable) {
    struct Case {
        const char* what;
        Box bounds;
        SheetSettings st;
        double reserve;
        const char* fmt;
        double width, height, scale;
    };
    SheetSettings a3;
    a3.fmt = SheetFormat{"A3"};
    SheetSettings strict;
    // No ISO scale reaches 100, so no sheet can qualify and the largest scale found has to decide.
    strict.min_auto_scale = 100;
    // Automatic plans take the smallest format reaching min_auto_scale, with the larger scale
    // deciding the orientation and portrait winning a tie. For 150 x 150 the A4 fits are 0.96 and
    // 0.76, both 0.5 in ISO, so portrait stays. For 50000 x 1000 even A0 misses 0.05, and A0
    // landscape wins with 0.02. For 600000 x 1000 every sheet ends at 0.002, so the first
    // candidate, A4 portrait, is the plan.
    const Case cases[] = {
        {"100 x 50", drawing(100, 50), {}, 0, "A4", 297, 210, 2},
        {"150 x 150", drawing(150, 150), {}, 0, "A4", 210, 297, 0.5},
        {"1000 x 500", drawing(1000, 500), {}, 0, "A4", 297, 210, 0.2},
        {"20000 x 1000", drawing(20000, 1000), {}, 0, "A0", 1189, 841, 0.05},
        {"50000 x 1000", drawing(50000, 1000), {}, 0, "A0", 1189, 841, 0.02},
        {"600000 x 1000", drawing(600000, 1000), {}, 0, "A4", 210, 297, 0.002},
        {"a point", {5, 7, 5, 7}, {}, 0, "A4", 210, 297, 10},
        {"1:1, 300 x 100", drawing(300, 100), fixed(1), 0, "A3", 420, 297, 1},
        {"1:1, 2000 x 100", drawing(2000, 100), fixed(1), 0, "A0", 1189, 841, 1},
        {"A3, 100 x 50", drawing(100, 50), a3, 0, "A3", 297, 420, 2},
        {"parts list of three rows", drawing(100, 50), {}, 24, "A4", 210, 297, 1},
        {"nothing qualifies", drawing(100, 50), strict, 0, "A0", 1189, 841, 10},
        {"all reach 10:1", drawing(10, 10), strict, 0, "A4", 210, 297, 10},
    };
    for (const Case& c : cases) {
        const SheetPlan p = plan_sheet(c.bounds, c.st, c.reserve);
        EXPECT_EQ(p.fmt, c.fmt) << c.what;
        EXPECT_EQ(p.width, c.width) << c.what;
        EXPECT_EQ(p.height, c.height) << c.what;
        EXPECT_EQ(p.scale, c.scale) << c.what;
        EXPECT_EQ(p.area, drawing_area(c.width, c.height, c.reserve)) << c.what;
    }
    // Leaving out the reserve must equal a reserve of 0, which gives the full landscape A4 area.
    EXPECT_EQ(plan_sheet(drawing(100, 50), {}).area, (Rect{20, 10, 267, 150}));
}

TEST(Sheets, BoundsAwayFromTheOriginPlanByTheirSize) {
    // Both boxes measure 1000 x 500; only the size may influence the plan, not the position.
    EXPECT_EQ(plan_sheet({-1000, 2000, 0, 2500}, {}), plan_sheet(drawing(1000, 500), {}));
}

TEST(Sheets, DimensionScaleOfTheDefaultPlan) {
    // The document's automatic dimension scale is 1 / plan scale with default settings.
    EXPECT_EQ(1.0 / plan_sheet(drawing(1000, 500), SheetSettings{}).scale, 5.0);
    // An enlarged plan shrinks the dimensions: at 2:1 the factor is 1 / 2 = 0.5.
    EXPECT_EQ(1.0 / plan_sheet(drawing(100, 50), SheetSettings{}).scale, 0.5);
}

TEST(Sheets, FixedScaleTakesTheFirstCandidateThatHoldsIt) {
    // The fit is compared without tolerance: exactly at the fit scale holds.
    const double fit = fit_scale(100, 50, drawing_area(210, 297));
    EXPECT_EQ(plan_sheet(drawing(100, 50), fixed(fit)).width, 210);
    // One representable step above 1.44 no longer fits portrait, so the plan moves on to
    // landscape, whose fit is 2.28.
    EXPECT_EQ(plan_sheet(drawing(100, 50), fixed(std::nextafter(fit, 10.0))).width, 297);
    // A scale that is no ISO scale stays as given.
    EXPECT_EQ(plan_sheet(drawing(100, 50), fixed(0.3)).scale, 0.3);
    // Fixed orientation and format narrow the candidates; with none holding
    // the drawing the last one (the only one) is the plan.
    SheetSettings st = fixed(1);
    st.fmt = SheetFormat{"A4"};
    st.orientation = Orientation::Landscape;
    // At 1:1 a width of 250 exceeds the 231 mm that landscape A4 offers, yet the fixed scale is
    // kept and not reduced.
    const SheetPlan p = plan_sheet(drawing(250, 100), st);
    EXPECT_EQ(p.fmt, "A4");
    EXPECT_EQ(p.width, 297);
    EXPECT_EQ(p.scale, 1);
}

TEST(Sheets, ZeroOrMeaninglessScaleIsAutomatic) {
    const SheetPlan automatic = plan_sheet(drawing(1000, 500), {});
    // Zero, negative, NaN and infinite scales must all plan as if no scale were set, since none of
    // them can size a drawing.
    for (double s : {0.0, -0.5, std::nan(""), HUGE_VAL}) EXPECT_EQ(plan_sheet(drawing(1000, 500), fixed(s)), automatic) << s;
}

TEST(Sheets, OrientationCodes) {
    auto turned = [](std::string_view code) {
        SheetSettings st;
        st.orientation = orientation_from_code(code);
        return st;
    };
    // Each box is chosen against its automatic result: 100 x 50 would lie landscape and 50 x 100
    // would stand portrait, so these widths prove that the code overrides the choice.
    EXPECT_EQ(plan_sheet(drawing(100, 50), turned("P")).width, 210);
    EXPECT_EQ(plan_sheet(drawing(50, 100), turned("L")).width, 297);
    // Every code but "P" and "AUTO" lays the sheet landscape.
    EXPECT_EQ(plan_sheet(drawing(50, 100), turned("X")).width, 297);
    EXPECT_EQ(plan_sheet(drawing(50, 100), turned("AUTO")), plan_sheet(drawing(50, 100), {}));
    for (const auto& r : ORIENTATIONS) {
        EXPECT_EQ(orientation_from_code(r.key), r.value);
        EXPECT_EQ(vm::to_key(r.value), r.key);
    }
    // The exact table lookup rejects a code that orientation_from_code accepts as landscape, so
    // the two are not interchangeable.
    EXPECT_EQ(vm::from_key<Orientation>("X"), std::nullopt);
}

TEST(Sheets, UnknownFormatPlansAutomatically) {
    SheetSettings st;
    st.fmt = SheetFormat{"A7"};
    // A name missing from the paper table must not empty the candidate list; it plans like the
    // automatic format.
    EXPECT_EQ(plan_sheet(drawing(1000, 500), st), plan_sheet(drawing(1000, 500), {}));
    // The name is kept as given, and so is "AUTO" as the automatic format.
    EXPECT_EQ(format_from_key("A7"), SheetFormat{"A7"});
    EXPECT_EQ(format_key(SheetFormat{"A7"}), "A7");
    EXPECT_EQ(format_from_key("AUTO"), SheetFormat{});
    EXPECT_EQ(format_key(SheetFormat{}), "AUTO");
    EXPECT_EQ(find_paper("A7"), nullptr);
    EXPECT_EQ(paper_index("A7"), -1);
    // Indexes run from the smallest paper to the largest, and -1 marks an unknown name.
    EXPECT_EQ(paper_index("A4"), 0);
    EXPECT_EQ(paper_index("A0"), 4);
    EXPECT_EQ(find_paper("A2")->height, 594);
}

TEST(Sheets, ReserveBeyondTheSmallSheetsMovesToALargerFormat) {
    // 40 rows leave no drawing area on A4; A3 portrait still holds the
    // drawing at 1:1.
    const SheetPlan p = plan_sheet(drawing(100, 50), {}, 41 * BOM_ROW);
    EXPECT_EQ(p.fmt, "A3");
    EXPECT_GT(p.area.h, 0);
    // A negative reserve would reach over the title block: it counts as none.
    EXPECT_EQ(plan_sheet(drawing(100, 50), {}, -50), plan_sheet(drawing(100, 50), {}));
}

TEST(Sheets, BadBoundsGiveTheSmallestScaleWithoutFailing) {
    // A NaN or infinite width gives no meaningful fit, and the plan must still come back, at the
    // lowest ISO scale.
    const SheetPlan p = plan_sheet({0, 0, std::nan(""), 10}, {});
    EXPECT_EQ(p.scale, 0.002);
    EXPECT_EQ(plan_sheet({0, 0, HUGE_VAL, 10}, {}).scale, 0.002);
}

TEST(Sheets, ScaleLabels) {
    // Enlargements print the scale itself and reductions its inverse rounded to a whole number: 1
    // / 0.3 = 3.33 becomes 3, and an inverse of exactly 2.5 becomes 2. Numbers too long for six
    // significant digits switch to exponent form.
    const std::pair<double, const char*> cases[] = {
        {10, "10:1"}, {5, "5:1"},     {2, "2:1"},     {2.5, "2.5:1"},         {1, "1:1"},
        {0.5, "1:2"}, {0.2, "1:5"},   {0.05, "1:20"}, {0.002, "1:500"},       {0.3, "1:3"},
        {1.0 / 1500, "1:1500"},       {1e-6, "1:1e+06"}, {1.0 / 2.5, "1:2"},
        {1234567.0, "1.23457e+06:1"},
    };
    for (const auto& [s, text] : cases) EXPECT_EQ(scale_label(s), text) << s;
    std::vector<std::string> items;
    for (double s : ISO_SCALES) items.push_back(scale_label(s));
    EXPECT_EQ(items, (std::vector<std::string>{"10:1", "5:1", "2:1", "1:1", "1:2", "1:5", "1:10", "1:20", "1:50",
                                               "1:100", "1:200", "1:500"}));
}

TEST(Sheets, PageSettingsTakeThePagesOwnValues) {
    SheetSettings st;
    st.fields["nazwa"] = "Wspornik";
    PdfPage pg;
    pg.scale = 0.5;
    EXPECT_EQ(page_settings(st, pg).scale, 0.5);
    st.scale = 0.2;
    EXPECT_EQ(page_settings(st, PdfPage{}).scale, 0.2);
    // A page scale of 0 counts as not set, so the common 0.2 comes through again.
    pg.scale = 0.0;
    EXPECT_EQ(page_settings(st, pg).scale, 0.2);
    pg.fmt = SheetFormat{"A2"};
    EXPECT_EQ(page_settings(st, pg).fmt, SheetFormat{"A2"});
    // An empty page format means "use the common one", unlike SheetFormat{}, which is an explicit
    // choice of automatic. Mixing them up would stop a page from overriding a common A3.
    pg.fmt.reset();
    EXPECT_EQ(page_settings(st, pg).fmt, SheetFormat{});
    EXPECT_EQ(page_settings(st, pg).orientation, Orientation::Auto);
    // A page's own automatic format wins over a common paper.
    st.fmt = SheetFormat{"A3"};
    EXPECT_EQ(page_settings(st, pg).fmt, SheetFormat{"A3"});
    pg.fmt = SheetFormat{};
    EXPECT_EQ(page_settings(st, pg).fmt, SheetFormat{});
    pg.orientation = Orientation::Landscape;
    pg.fields["nazwa"] = "Inna";
    const SheetSettings out = page_settings(st, pg);
    EXPECT_EQ(out.orientation, Orientation::Landscape);
    // The page's "Inna" is left out of the merged settings, so code that needs a page's fields has
    // to read them from the page.
    EXPECT_EQ(out.fields.at("nazwa"), "Wspornik");  // painting overlays the page's fields
    EXPECT_EQ(out.min_auto_scale, 0.05);
}

TEST(Sheets, DefaultRecords) {
    const SheetSettings st;
    EXPECT_EQ(st.fmt, SheetFormat{});
    EXPECT_EQ(st.orientation, Orientation::Auto);
    EXPECT_FALSE(st.scale);
    EXPECT_EQ(st.min_auto_scale, 0.05);
    EXPECT_EQ(st.line_mm, 0.5);
    EXPECT_EQ(st.dim_line_mm, 0.25);
    EXPECT_TRUE(st.monochrome);
    EXPECT_EQ(st.font_family, "Arial");
    const PdfPage pg;
    // Empty optionals mark values the page does not set itself, which is what lets page_settings
    // fall back to the common ones.
    EXPECT_FALSE(pg.ids);
    EXPECT_FALSE(pg.scale);
    EXPECT_FALSE(pg.fmt);
    EXPECT_FALSE(pg.orientation);
    EXPECT_TRUE(pg.enabled);
    EXPECT_TRUE(pg.bom.empty() && pg.balloons.empty() && pg.fields.empty());
}

TEST(Sheets, ProbePlansFromOutside) {
    auto r = vm::test::run(vm::test::probe() + " plan 1000 500");
    ASSERT_EQ(r.code, 0) << r.out;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["fmt"], "A4");
    EXPECT_EQ(j["orientation"], "L");
    EXPECT_EQ(j["scale_label"], "1:5");
    EXPECT_EQ(j["dimscale"], 5.0);
    EXPECT_EQ(j["area"], nlohmann::json({20.0, 10.0, 267.0, 150.0}));

    // Four numbers are taken as a box and two as a width and height, so this is the 300 x 100 case
    // at 1:1.
    j = nlohmann::json::parse(vm::test::run(vm::test::probe() + " plan 0 0 300 100 --scale 1").out);
    EXPECT_EQ(j["fmt"], "A3");
    EXPECT_EQ(j["orientation"], "L");
    j = nlohmann::json::parse(vm::test::run(vm::test::probe() + " plan 100 50 --reserve 24").out);
    EXPECT_EQ(j["orientation"], "P");
    EXPECT_EQ(j["scale"], 1.0);
    j = nlohmann::json::parse(vm::test::run(vm::test::probe() + " plan 100 50 --page-fmt A2").out);
    EXPECT_EQ(j["fmt"], "A2");
    // An empty page value leaves the common one.
    const std::string empty_page = " plan 100 50 --fmt A3 --orientation L --page-fmt '' --page-orientation ''";
    j = nlohmann::json::parse(vm::test::run(vm::test::probe() + empty_page).out);
    EXPECT_EQ(j["fmt"], "A3");
    EXPECT_EQ(j["orientation"], "L");
    j = nlohmann::json::parse(vm::test::run(vm::test::probe() + " scale_label 0.002").out);
    EXPECT_EQ(j["result"], "1:500");
    // An incomplete size and a scale that is not a number must both end with exit code 1; the
    // error text is discarded.
    EXPECT_EQ(vm::test::run(vm::test::probe() + " plan 100 2>/dev/null").code, 1);
    EXPECT_EQ(vm::test::run(vm::test::probe() + " plan 100 50 --scale x 2>/dev/null").code, 1);
}
