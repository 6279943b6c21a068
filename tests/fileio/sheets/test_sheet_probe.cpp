// The sheet output through the probe: `vmprobe convert` to .pdf, .svg and
// .png, and `vmprobe plan-print`, on the hand-made plate of data/.
#include <gtest/gtest.h>

#include <filesystem>

#include <QImage>
#include <QString>
#include <nlohmann/json.hpp>

#include "fileio/sheets/sheet_fixtures.h"

using json = nlohmann::json;
using namespace vm;
namespace fs = std::filesystem;

namespace {

// The numbers expected below depend on this plate: contours of 100 × 50 mm, a centre line longer
// than they are, and four entities in all.
std::string plate() { return test::source_dir() + "/tests/fileio/sheets/data/plate_100x50.json"; }

// Standard error is dropped so that the output holds only the JSON to parse. The arguments go into
// a shell command as they are, so the caller must quote whatever the shell would split or expand.
test::Ran probe(const std::string& args) { return test::run(test::probe() + " " + args + " 2>/dev/null"); }

// Half a point in millimetres, since page sizes in the PDF may be rounded to whole points.
constexpr double PAGE_TOL = 0.5 * 25.4 / 72.0 + 1e-6;

}  // namespace

TEST(SheetProbe, ConvertToPdfPages) {
    const std::string out = test::out_path("p.pdf");
    // The JSON arguments stand in single quotes for the shell, which leaves their double quotes
    // alone.
    const test::Ran r = probe("convert " + plate() + " " + out +
                              " --fields '{\"nazwa\":\"Płyta\"}' --pages "
                              "'[{\"fmt\":\"A4\",\"orientation\":\"P\"},{\"fmt\":\"A2\",\"orientation\":\"L\"}]'");
    ASSERT_EQ(r.code, 0) << r.out;
    const json j = json::parse(r.out);
    ASSERT_EQ(j["pages"].size(), 2u);
    EXPECT_EQ(j["pages"][0]["fmt"], "A4");
    EXPECT_EQ(j["pages"][0]["orientation"], "P");
    EXPECT_EQ(j["pages"][1]["fmt"], "A2");
    EXPECT_EQ(j["pages"][1]["orientation"], "L");
    const auto pages = test::pdf_pages(out);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[1].w, 594.0, PAGE_TOL);
    EXPECT_NEAR(pages[1].h, 420.0, PAGE_TOL);
    // The name given in --fields must reach the second page too, with its Polish letter intact
    // from the command line to the PDF text.
    EXPECT_EQ(test::find_words(test::pdf_words(out, 2), "Płyta").size(), 1u);

    // Every sheet disabled: the error, exit code 2 and no file.
    const std::string none = test::out_path("none.pdf");
    // probe() would throw the message away, so the command is built here. The order of the
    // redirections matters: standard error first takes the place of standard output, and only then
    // is standard output discarded, which leaves the error text alone in the result.
    const test::Ran off = test::run(test::probe() + " convert " + plate() + " " + none +
                                    " --pages '[{\"enabled\":false}]' 2>&1 >/dev/null");
    // Exit code 2 stands for a conversion that failed with a message; a bad option value, as in
    // --dpi 0 below, gives 1.
    EXPECT_EQ(off.code, 2);
    EXPECT_NE(off.out.find("Brak arkuszy do zapisania (pusty rysunek albo wszystkie arkusze odznaczone)."),
              std::string::npos)
        << off.out;
    EXPECT_FALSE(fs::exists(none));
}

TEST(SheetProbe, ConvertToSvgAndPng) {
    const std::string svg = test::out_path("p.svg");
    test::Ran r = probe("convert " + plate() + " " + svg);
    ASSERT_EQ(r.code, 0);
    // 100 mm of plate, 20 mm of centre line on each side and a margin of 5 mm on each side: 100 +
    // 40 + 10 = 150.
    EXPECT_EQ(json::parse(r.out)["width_mm"], 150.0);  // the centre line reaches 20 mm past each side
    r = probe("convert " + plate() + " " + svg + " --contours-only");
    ASSERT_EQ(r.code, 0);
    // Without the centre line only the plate and the margins count: 100 + 10 and 50 + 10.
    EXPECT_EQ(json::parse(r.out)["width_mm"], 110.0);
    EXPECT_EQ(json::parse(r.out)["height_mm"], 60.0);

    const std::string png = test::out_path("p.png");
    r = probe("convert " + plate() + " " + png + " --contours-only --transparent");
    ASSERT_EQ(r.code, 0);
    json j = json::parse(r.out);
    // 110 mm at 300 dpi is 110 / 25.4 × 300 = 1299.2 pixels and 60 mm is 708.7; both are rounded
    // to the nearest whole pixel.
    EXPECT_EQ(j["width"], 1299);
    EXPECT_EQ(j["height"], 709);
    EXPECT_EQ(j["dpi"], 300);
    const QImage img(QString::fromStdString(png));
    EXPECT_EQ(img.width(), 1299);
    // The corner lies in the empty margin, so with --transparent nothing has been painted there.
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);

    // Render options keep the plain render of `vmprobe render`.
    r = probe("convert " + plate() + " " + png + " --size 200x100 --bg white");
    ASSERT_EQ(r.code, 0);
    j = json::parse(r.out);
    EXPECT_EQ(j["width"], 200);
    // All four entities are counted, as this call does not ask for contours only.
    EXPECT_EQ(j["entities"], 4);

    EXPECT_EQ(probe("convert " + plate() + " " + png + " --dpi 0").code, 1);
}

TEST(SheetProbe, PlanPrint) {
    const std::string out = test::out_path("print.pdf");
    // One run gives both the plan, as JSON, and the printed PDF, so the two can be compared below.
    const test::Ran r = probe("plan-print " + plate() + " --papers A4,A3 --margins 0,0,0,0 --pdf " + out +
                              " --pages '[{\"fmt\":\"A2\",\"orientation\":\"L\",\"scale\":0.2},{\"fmt\":\"A4\"}]'");
    ASSERT_EQ(r.code, 0) << r.out;
    const json j = json::parse(r.out);
    ASSERT_EQ(j["sheets"].size(), 2u);
    // The A2 sheet at 0.2 goes onto A3 reduced by 420/594, so its scale 1:5 becomes about 1:7,07.
    const json& a2 = j["sheets"][0];
    EXPECT_EQ(a2["paper_label"], "A3");
    EXPECT_EQ(a2["needs_fit"], true);
    EXPECT_EQ(a2["note"], "A2 zmniejszony do A3 (71%)");
    EXPECT_EQ(a2["fields"]["_skala"], "≈1:7,07");
    EXPECT_EQ(a2["fields"]["_format"], "A2→A3");
    // The second page names only its format. A4 is among the papers, so it keeps the factor 1 and
    // has no note.
    const json& a4 = j["sheets"][1];
    EXPECT_EQ(a4["needs_fit"], false);
    EXPECT_EQ(a4["factor"], 1.0);
    EXPECT_EQ(a4["note"], "");
    // The note returned by the printing itself must agree with the one in the plan.
    EXPECT_EQ(j["printed"]["notes"][0], "A2 zmniejszony do A3 (71%)");
    const auto pages = test::pdf_pages(out);
    ASSERT_EQ(pages.size(), 2u);
    // The page has the size of the paper, A3 landscape, not that of the A2 sheet drawn on it.
    EXPECT_NEAR(pages[0].w, 420.0, PAGE_TOL);
    EXPECT_NEAR(pages[0].h, 297.0, PAGE_TOL);

    // Margins the frame cannot clear.
    const test::Ran m = probe("plan-print " + plate() + " --fmt A4 --orientation P --margins 12,12,12,12");
    ASSERT_EQ(m.code, 0);
    // The frame is 277 mm high, and 12 mm margins leave 297 - 24 = 273 mm. Moving it cannot help,
    // so it is reduced by 273/277 = 0.986, shown as 99%.
    EXPECT_EQ(json::parse(m.out)["sheets"][0]["note"],
              "ramka nie mieściła się w obszarze drukowania — zmniejszono do 99%");
    // One unknown paper name makes the whole command fail, even beside a valid one.
    EXPECT_EQ(probe("plan-print " + plate() + " --papers A4,x").code, 1);
}
