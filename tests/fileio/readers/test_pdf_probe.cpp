// PDF files written here, opened through `vmprobe import` as a user's file
// would be: page placement with the page-count warning, CMYK inks to layers,
// a printer's circle and slot rebuilt from their strokes, a self-drawing
// form, and an old Illustrator file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "pdf_maker.h"
#include "support/paths.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vm::test::PdfMaker;

constexpr double kPi = std::numbers::pi;
// PDF user space has 72 units to the inch and an inch is 25.4 mm, so 1 mm is about 2.8346 units.
constexpr double kPtPerMm = 72.0 / 25.4;

// Tests share one directory under the build tree, so each needs its own file name or it would
// overwrite another's input. The stream is a temporary that closes at the end of its statement,
// which leaves the file complete on disk before the path is handed to the probe.
std::string put(const std::string& name, const std::string& bytes) {
    const fs::path dir = fs::path(vm::test::binary_dir()) / "pdf_probe_tests";
    fs::create_directories(dir);
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

vm::test::Ran probe(const std::string& args) { return vm::test::run(vm::test::probe() + " " + args); }

// The error output is merged into the parsed text, so anything printed besides the JSON makes
// json::parse throw and fails the test. The exit code check is not fatal; it shows the output
// first.
json imported(const std::string& path) {
    const auto r = probe("import --no-fonts --json '" + path + "' 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    return json::parse(r.out);
}

std::string pt(double mm_on_grid) { return vm::num::fixed(mm_on_grid * kPtPerMm, 4); }

// One stroke per path, both ends snapped to the printer's grid.
std::string stroke(double x0, double y0, double x1, double y1, double grid = 0.04) {
    // Snapping moves a coordinate by at most half a grid step, 0.02 mm by default. For example
    // 30.13 mm is 753.25 steps, becomes 753 steps or 30.12 mm, and is written as about 85.3795
    // points.
    auto g = [&](double v) { return pt(std::round(v / grid) * grid); };
    return g(x0) + " " + g(y0) + " m " + g(x1) + " " + g(y1) + " l S\n";
}

std::string printed_arc(double cx, double cy, double r, double a0, double sweep, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        // The end of one stroke and the start of the next come from the same expression, so they
        // snap to the same grid point and the chain has no gaps.
        const double a = a0 + sweep * i / n, b = a0 + sweep * (i + 1) / n;
        s += stroke(cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(b), cy + r * std::sin(b));
    }
    return s;
}

TEST(PdfProbe, PagesSideBySideWithTheirCount) {
    PdfMaker m;
    m.page("0 0 595 842", "0 0 m 595 0 l S");
    // The first line is stroked in pure black ink and stays on layer 0; the second is pure cyan
    // and gets a layer named after its RGB value.
    m.page("0 0 595 842", "0 0 0 1 K 0 0 m 10 0 l S 1 0 0 0 K 0 10 m 10 10 l S");
    const json d = imported(put("a4.pdf", m.bytes()));
    const auto& e = d["entities"];
    ASSERT_EQ(e.size(), 3u);
    // 595 points are 595 * 25.4 / 72 = 209.903 mm, the width of the first page. The second page's
    // line starts at its own x = 0 and lands at 229.903, so the pages stand 20 mm apart.
    EXPECT_NEAR(e[0]["st"]["p2"]["__t"][0].get<double>(), 209.903, 0.0005);
    EXPECT_NEAR(e[1]["st"]["p1"]["__t"][0].get<double>(), 229.903, 0.0005);
    EXPECT_EQ(e[1]["st"]["layer"], "0");
    EXPECT_EQ(e[2]["st"]["layer"], "KOLOR 00FFFF");
    EXPECT_EQ(d["summary"],
              "PDF: wczytano 3 obiektów (linia×3); UWAGA: plik ma 2 stron — ułożone obok siebie od lewej; UWAGA: PDF "
              "nie zapisuje skali — rysunek 1:1 ma prawdziwe wymiary; rysunek w innej skali: Ctrl+A, SK, punkt "
              "bazowy, potem prawdziwa/zmierzona długość (np. 500/125)");
    EXPECT_EQ(d["layers"][1]["color"], 0x0100FFFF);  // true colour cyan
}

TEST(PdfProbe, PrintedCircleIsOneCircle) {
    PdfMaker m;
    // 126 strokes around a radius of 10 mm are about 0.5 mm each, and the seam lies at 0.3 rad.
    m.page("0 0 595 842", printed_arc(50, 60, 10, 0.3, 2 * kPi, 126));
    const json d = imported(put("circle.pdf", m.bytes()));
    ASSERT_EQ(d["entities"].size(), 1u);
    const auto& c = d["entities"][0];
    EXPECT_EQ(c["cls"], "Circle");
    EXPECT_NEAR(c["st"]["center"]["__t"][0].get<double>(), 50, 0.05);
    EXPECT_NEAR(c["st"]["center"]["__t"][1].get<double>(), 60, 0.05);
    EXPECT_NEAR(c["st"]["radius"].get<double>(), 10, 0.05);
    EXPECT_TRUE(d["summary"].get<std::string>().starts_with(
        "PDF: wczytano 1 obiektów (okrąg×1); UWAGA: 1 łuków i okręgów odbudowanych z odcinków (PDF z drukarki — "
        "dokładność ok. ±0,05 mm); UWAGA: PDF nie zapisuje skali"));
}

TEST(PdfProbe, PrintedSlotIsTwoArcsAndTwoLines) {
    // Half circles of radius 4 about (30, 30) and (50, 30); the straight
    // sides one stroke each, as printers draw them.
    PdfMaker m;
    // The outline runs counterclockwise: bottom side to the right, right cap up from (50, 26) to
    // (50, 34), top side back, left cap down to (30, 26). These corners are whole multiples of
    // 0.04, so the pieces meet exactly.
    const std::string s = stroke(30, 26, 50, 26) + printed_arc(50, 30, 4, -kPi / 2, kPi, 50) + stroke(50, 34, 30, 34) +
                          printed_arc(30, 30, 4, kPi / 2, kPi, 50);
    m.page("0 0 595 842", s);
    const json d = imported(put("slot.pdf", m.bytes()));
    ASSERT_EQ(d["entities"].size(), 1u);
    const auto& p = d["entities"][0];
    EXPECT_EQ(p["cls"], "Polyline");
    EXPECT_TRUE(p["st"]["closed"].get<bool>());
    const auto& v = p["st"]["vertices"];
    ASSERT_EQ(v.size(), 4u);
    int arcs = 0, lines = 0;
    for (const auto& x : v) {
        // A bulge is the tangent of a quarter of the arc's sweep: 0 for a straight side, tan(45°)
        // = 1 for a half circle. The sign only gives the direction, so it is dropped.
        const double bulge = std::fabs(x[2].get<double>());
        if (bulge == 0) ++lines;
        if (std::fabs(bulge - 1) < 0.02) ++arcs;
    }
    EXPECT_EQ(arcs, 2);
    EXPECT_EQ(lines, 2);
    EXPECT_NE(d["summary"].get<std::string>().find("UWAGA: 2 łuków i okręgów odbudowanych z odcinków"),
              std::string::npos);
}

TEST(PdfProbe, SelfDrawingFormEndsWithAWarning) {
    PdfMaker m;
    std::string calls;
    for (int i = 0; i < 30; ++i) calls += "/X Do ";
    // The form's resources name object 3, the form itself, and the page names the same number, so
    // this stream has to be the maker's object 3. Each drawing would call for 30 more, yet the
    // expected result is a single line and a single warning.
    m.stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /X 3 0 R >> >>",
             "0 0 m 100 0 l S " + calls);
    m.page("0 0 595 842", "/X Do", "/Resources << /XObject << /X 3 0 R >> >>");
    const std::string path = put("loop.pdf", m.bytes());
    // Without --json the probe prints the summary as plain text, so the whole output can be
    // compared.
    const auto r = probe("import --no-fonts '" + path + "' 2>&1");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "PDF: wczytano 1 obiektów (linia×1); UWAGA: obiekt PDF rysujący sam siebie pominięty przy powtórnym "
              "wywołaniu (zapętlony plik); UWAGA: PDF nie zapisuje skali — rysunek 1:1 ma prawdziwe wymiary; "
              "rysunek w innej skali: Ctrl+A, SK, punkt bazowy, potem prawdziwa/zmierzona długość (np. 500/125)\n");
}

TEST(PdfProbe, OldIllustratorFileGetsTheTwoLineMessage) {
    // The content starts with a PostScript header instead of a PDF one, and the refusal is told
    // apart from a successful import by exit code 2.
    const auto r = probe("import --no-fonts '" + put("logo.ai", "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator\n") +
                         "' 2>&1");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out,
              "Ten plik .ai jest zapisany w starym formacie Illustratora (bez zgodności z PDF).\n"
              "W Illustratorze: Zapisz jako → Illustrator, zaznacz „Utwórz plik zgodny z PDF”, albo zapisz jako PDF "
              "lub SVG.\n");
}

}  // namespace
