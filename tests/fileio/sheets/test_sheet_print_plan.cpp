// Print planning: which paper a sheet goes on, its reduction, its place on
// the paper within the printer's margins, the notes and the title-block
// overrides of a reduced sheet.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/sheet_layout_print.h"
#include "fileio/sheets/sheet_fixtures.h"

using namespace vm;
using namespace vm::sheets;

namespace {

PageJob job(const std::string& fmt, bool landscape, double scale = 1.0) {
    PageJob j;
    j.plan = test::sheet_plan(fmt, landscape, scale);
    return j;
}

const PaperSize A4{210.0, 297.0};
const PaperSize A3{297.0, 420.0};
const PaperSize LETTER{215.9, 279.4};

PrintSheet one(const PageJob& j, const std::optional<std::vector<PaperSize>>& papers) {
    const auto sheets = plan_print({j}, papers);
    EXPECT_EQ(sheets.size(), 1u);
    return sheets.front();
}

}  // namespace

TEST(PrintPlan, Labels) {
    EXPECT_EQ(fmt_label({297.4, 209.6}), "A4");
    EXPECT_EQ(fmt_label({420.0, 594.0}), "A2");
    EXPECT_EQ(fmt_label({200.0, 300.0}), "200×300");
    EXPECT_EQ(fmt_label(LETTER), "216×279");
    EXPECT_EQ(decimal_text(7.071), "7,07");
    EXPECT_EQ(decimal_text(7.1), "7,1");
    EXPECT_EQ(decimal_text(7.0), "7");
    EXPECT_EQ(reduced_scale_label(0.2 * 0.7071), "≈1:7,07");
    EXPECT_EQ(reduced_scale_label(2.0 * 0.7071), "≈1,41:1");
    EXPECT_EQ(reduced_scale_label(0.94), "≈1:1,06");
    EXPECT_EQ(reduced_scale_label(1.0), "≈1:1");
}

TEST(PrintPlan, PaperChoice) {
    // A2 landscape on a printer with only A4 and A3: A3 laid landscape, reduced.
    PrintSheet a2 = one(job("A2", true, 0.2), std::vector<PaperSize>{A4, A3});
    EXPECT_EQ(a2.paper_w, 420.0);
    EXPECT_EQ(a2.paper_h, 297.0);
    EXPECT_TRUE(a2.landscape());
    EXPECT_NEAR(a2.factor, 0.7071, 1e-4);
    EXPECT_TRUE(a2.needs_fit);
    EXPECT_EQ(a2.paper_label(), "A3");
    EXPECT_EQ(a2.sheet_label(), "A2");

    // No list (printing to a file): every sheet on its own paper.
    for (const auto& papers : {std::optional<std::vector<PaperSize>>{}, std::optional(std::vector<PaperSize>{})}) {
        const PrintSheet s = one(job("A0", true), papers);
        EXPECT_EQ(s.paper_w, 1189.0);
        EXPECT_EQ(s.paper_h, 841.0);
        EXPECT_EQ(s.factor, 1.0);
        EXPECT_FALSE(s.needs_fit);
    }

    // Letter only: A4 is 5.9 mm off, so it is reduced onto Letter.
    const PrintSheet letter = one(job("A4", false), std::vector<PaperSize>{LETTER});
    EXPECT_NEAR(letter.factor, 0.9407, 1e-4);
    EXPECT_TRUE(letter.needs_fit);
    EXPECT_EQ(letter.paper_label(), "216×279");

    // A3 only: the A4 sheet fits unreduced on A3 portrait.
    const PrintSheet on_a3 = one(job("A4", false), std::vector<PaperSize>{{420.0, 297.0}});
    EXPECT_EQ(on_a3.paper_w, 297.0);
    EXPECT_EQ(on_a3.paper_h, 420.0);
    EXPECT_EQ(on_a3.factor, 1.0);
    EXPECT_FALSE(on_a3.needs_fit);

    // A listed size within the tolerance, in the other orientation, is supported.
    const PrintSheet near = one(job("A4", true), std::vector<PaperSize>{{209.5, 297.8}});
    EXPECT_EQ(near.paper_w, 297.0);
    EXPECT_FALSE(near.needs_fit);
}

TEST(PrintPlan, Placement) {
    struct Case {
        const char* what;
        PageJob j;
        std::optional<std::vector<PaperSize>> papers;
        Margins margins;
        double x, y, factor;
        std::string note;
    };
    const Case cases[] = {
        {"inside 5 mm margins", job("A4", false), std::nullopt, {5, 5, 5, 5}, 0.0, 0.0, 1.0, ""},
        {"15 mm right margin", job("A4", false), std::nullopt, {0, 0, 15, 0}, -5.0, 0.0, 1.0,
         "przesunięto o 5.0 mm (margines drukarki), skala bez zmian"},
        {"15 mm left margin: the frame starts at 20 mm", job("A4", false), std::nullopt, {15, 0, 0, 0}, 0.0, 0.0, 1.0, ""},
        {"25 mm left margin", job("A4", false), std::nullopt, {25, 0, 0, 0}, 5.0, 0.0, 1.0,
         "przesunięto o 5.0 mm (margines drukarki), skala bez zmian"},
        {"12 mm margins everywhere", job("A4", false), std::nullopt, {12, 12, 12, 12}, -3.4116, 2.1444, 273.0 / 277.0,
         "ramka nie mieściła się w obszarze drukowania — zmniejszono do 99%"},
        {"A4 centred on A3", job("A4", false), std::vector<PaperSize>{A3}, {}, 43.5, 61.5, 1.0, ""},
        {"A2 reduced onto A3", job("A2", true, 0.2), std::vector<PaperSize>{A4, A3}, {}, 0.0, 0.0152, 420.0 / 594.0,
         "A2 zmniejszony do A3 (71%)"},
        {"A2 reduced onto A3 with margins", job("A2", true, 0.2), std::vector<PaperSize>{A4, A3}, {3, 3, 3, 3}, 0.0, 0.0152,
         420.0 / 594.0, "A2 zmniejszony do A3 (71%)"},
    };
    for (const Case& c : cases) {
        PrintSheet ps = plan_print({c.j}, c.papers).front();
        const Placement at = place_on_paper(ps, c.margins);
        EXPECT_NEAR(at.x, c.x, 1e-3) << c.what;
        EXPECT_NEAR(at.y, c.y, 1e-3) << c.what;
        EXPECT_NEAR(at.factor, c.factor, 1e-9) << c.what;
        EXPECT_EQ(ps.note, c.note) << c.what;
    }
}

TEST(PrintPlan, ReducedAndMovedNotesJoin) {
    // Letter with a 35 mm left margin: the reduced A4 sheet (94 %) centred
    // has its frame from 9.17 + 20 * 0.9407 = 27.98 mm; the margin pushes it
    // right until the frame starts at 35 mm.
    PrintSheet ps = plan_print({job("A4", false)}, std::vector<PaperSize>{LETTER}).front();
    const Placement at = place_on_paper(ps, {35, 0, 0, 0});
    EXPECT_NEAR(at.x, 35.0 - 20.0 * ps.factor, 1e-9);
    EXPECT_EQ(ps.note, "A4 zmniejszony do 216×279 (94%); przesunięto o 7.0 mm (margines drukarki), skala bez zmian");
    // A second placement replaces the note instead of adding to it.
    place_on_paper(ps, {});
    EXPECT_EQ(ps.note, "A4 zmniejszony do 216×279 (94%)");
}

TEST(PrintPlan, TitleBlockOverrides) {
    PrintSheet ps = plan_print({job("A2", true, 0.2)}, std::vector<PaperSize>{A4, A3}).front();
    EXPECT_TRUE(print_fields(ps, 1.0).empty());
    EXPECT_TRUE(print_fields(ps, 0.9999995).empty());
    const auto f = print_fields(ps, ps.factor);
    EXPECT_EQ(f.at("_skala"), "≈1:7,07");
    EXPECT_EQ(f.at("_format"), "A2→A3");
}

TEST(PrintPlan, LargestPaper) {
    EXPECT_EQ(largest_paper({}, {1, 2}), (PaperSize{1, 2}));
    EXPECT_EQ(largest_paper({A4, A3, {420.0, 297.0}}, {}), A3);  // the first of equal areas
    EXPECT_TRUE(supports({A4, A3}, 420.0, 297.0));
    EXPECT_FALSE(supports({A4, A3}, 594.0, 420.0));
}
