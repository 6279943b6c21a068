// The G-code reader on programs written here by hand: modal motion, units,
// planes, beam codes, R and I/J arcs, comments, the travel layer, the
// warnings and the refusal of a file without moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "core/geom/num.h"
#include "fileio/readers/gcode/gcode_reader.h"
#include "support/decimal_texts.h"
#include "shapes.h"

namespace {

using vm::gcode::import_gcode_bytes;
using vm::gcode::parse_gcode_text;
using vm::test::shapes_of;
constexpr double kPi = std::numbers::pi;

struct Case {
    const char* name;
    std::string in;
    std::string shapes;
    std::string summary;
};

class GcodeCases : public ::testing::TestWithParam<Case> {};

TEST_P(GcodeCases, ReadsAsExpected) {
    const Case& c = GetParam();
    const auto r = import_gcode_bytes(c.in, "t.nc");
    EXPECT_EQ(shapes_of(*r.doc), c.shapes);
    EXPECT_EQ(r.report.summary(), c.summary);
}

const std::string NO_BEAM = "; UWAGA: brak kodów M3/M4/M7 — każdy ruch roboczy G1/G2/G3 potraktowano jako cięcie";
const std::string NOTHING = "; UWAGA: program nie zawiera ruchów z włączonym laserem (M3/M4/M7)";

INSTANTIATE_TEST_SUITE_P(
    Gcode, GcodeCases,
    ::testing::Values(
        Case{"half_circle_clockwise", "M3\nG2 X10 Y0 I5 J0\n", "Arc CIĘCIE: c=5,0 r=5 0..180",
             "Program G-code: wczytano 1 obiektów (łuk×1)"},
        Case{"full_circle", "M3\nG3 X0 Y0 I5 J0\n", "Circle CIĘCIE: c=5,0 r=5",
             "Program G-code: wczytano 1 obiektów (okrąg×1)"},
        Case{"inches_from_the_next_block", "M3\nG20\nG1 X1\n", "Line CIĘCIE: 0,0 25.4,0",
             "Program G-code: wczytano 1 obiektów (linia×1); UWAGA: program w calach (G20) — przeliczono na mm"},
        Case{"inches_after_the_word_in_its_block", "M3\nG1 X1 G20\nG1 Y1\nM5\n", "Polyline CIĘCIE: 0,0 1,0 1,25.4",
             "Program G-code: wczytano 1 obiektów (polilinia×1); UWAGA: program w calach (G20) — przeliczono na mm"},
        Case{"comments_and_block_delete", "M3\n(PIERCE X5)\n; X5\nG1 X10 (A) Y5 ; Y9\n/G1 X20\n(open X7\n",
             // An unclosed "(" is no comment: its X7 is read.
             "Polyline CIĘCIE: 0,0 10,5 20,5 7,5", "Program G-code: wczytano 1 obiektów (polilinia×1)"},
        Case{"no_beam_codes_square_and_travel", "G0 X10 Y10\nG1 X50\nG1 Y50\nG1 X10\nG1 Y10\n",
             "Line PRZEJAZDY: 0,0 10,10\nPolyline CIĘCIE: 10,10 50,10 50,50 10,50 closed",
             "Program G-code: wczytano 2 obiektów (polilinia×1, przejazd (warstwa PRZEJAZDY, ukryta)×1)" + NO_BEAM},
        Case{"rapids_only", "G90 G21 G0 X0 Y0\nG0 X5\nG0 Y5\n", "Line PRZEJAZDY: 0,0 5,0\nLine PRZEJAZDY: 5,0 5,5",
             "Program G-code: wczytano 2 obiektów (przejazd (warstwa PRZEJAZDY, ukryta)×2)" + NO_BEAM + NOTHING},
        Case{"beam_codes_in_the_block", "G1 X5\nG1 X10 M3\nG1 X20 M5\nG1 X30\n",
             "Line PRZEJAZDY: 0,0 5,0\nPolyline CIĘCIE: 5,0 10,0 20,0\nLine PRZEJAZDY: 20,0 30,0",
             "Program G-code: wczytano 3 obiektów (przejazd (warstwa PRZEJAZDY, ukryta)×2, polilinia×1)"},
        Case{"radius_words", "M3\nG2 X10 Y0 R5\nG0 X0 Y0\nG2 X10 Y0 R2\nG0 X0 Y0\nG3 X10 Y0 R-10\n",
             "Arc CIĘCIE: c=5,0 r=5 0..180\nLine PRZEJAZDY: 10,0 0,0\nArc CIĘCIE: c=5,0 r=5 0..180\n"
             "Line PRZEJAZDY: 10,0 0,0\nArc CIĘCIE: c=5,-8.660254 r=10 120..60",
             "Program G-code: wczytano 5 obiektów (łuk×3, przejazd (warstwa PRZEJAZDY, ukryta)×2)"},
        Case{"absolute_centres", "M3\nG90.1\nG2 X10 Y0 I5 J0\nG0 X0 Y0\nG3 X0 Y10 J5\nG0 X0 Y0\nG2 X10 Y0 J0\nG1 Y5\n",
             "Arc CIĘCIE: c=5,0 r=5 0..180\nLine PRZEJAZDY: 10,0 0,0\nArc CIĘCIE: c=0,5 r=5 270..90\n"
             "Line PRZEJAZDY: 0,10 0,0\nLine CIĘCIE: 10,0 10,5",
             "Program G-code: wczytano 5 obiektów (łuk×2, przejazd (warstwa PRZEJAZDY, ukryta)×2, linia×1)"},
        Case{"incremental_coordinates", "M3\nG91\nG1 X10\nG1 Y10\nG90\nG1 X0\n", "Polyline CIĘCIE: 0,0 10,0 10,10 0,10",
             "Program G-code: wczytano 1 obiektów (polilinia×1)"},
        Case{"arc_outside_xy_is_a_line", "M3\nG18\nG2 X10 Z5 I5 K0\n", "Line CIĘCIE: 0,0 10,0",
             "Program G-code: wczytano 1 obiektów (linia×1); UWAGA: łuki poza płaszczyzną XY (G18/G19): 1 — wczytane "
             "jako odcinki"},
        Case{"arc_without_centre_is_a_line", "M3\nG2 X10\n", "Line CIĘCIE: 0,0 10,0",
             "Program G-code: wczytano 1 obiektów (linia×1)"},
        Case{"lead_in_and_full_circle", "M3\nG1 X5\nG2 X5 Y0 I5 J0\n",
             "Line CIĘCIE: 0,0 5,0\nCircle CIĘCIE: c=10,0 r=5",
             "Program G-code: wczytano 2 obiektów (linia×1, okrąg×1)"},
        Case{"end_of_program", "M3\nG1 X5\nM30\nG1 X50\n", "Line CIĘCIE: 0,0 5,0",
             "Program G-code: wczytano 1 obiektów (linia×1)"},
        Case{"modal_motion_and_later_g_wins", "M3\nG0 G1 X5\nY5\nG2 G1 X0\n", "Polyline CIĘCIE: 0,0 5,0 5,5 0,5",
             "Program G-code: wczytano 1 obiektów (polilinia×1)"},
        Case{"travel_circle_with_beam_off_dropped", "M5\nG2 X0 Y0 I5 J0\nG2 X10 Y0 I5 J0\n",
             "Arc PRZEJAZDY: c=5,0 r=5 0..180",
             "Program G-code: wczytano 1 obiektów (przejazd (warstwa PRZEJAZDY, ukryta)×1)" + NOTHING},
        Case{"huge_codes_and_numbers",
             "M3\nG1e400\nM99999999999999999999\nG1 X1" + std::string(400, '0') + "\nG1 X5 Y5\n", "",
             "Program G-code: wczytano 0 obiektów; pominięto: punkt poza zakresem rysunku×2" + NOTHING}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GcodeReader, TravelLayerIsHiddenAndGrey) {
    const auto r = import_gcode_bytes("G0 X10\nM3\nG1 X20\n", "t.nc");
    const vm::Layer* l = r.doc->layers.find("PRZEJAZDY");
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->visible);
    EXPECT_EQ(l->color, 8);
    EXPECT_EQ(r.doc->layers.find("CIĘCIE")->color, 7);
    EXPECT_EQ(r.doc->source_units, 4);
    EXPECT_EQ(r.doc->file_path, "t.nc");
}

TEST(GcodeReader, RefusesAProgramWithoutMoves) {
    for (const std::string& in : {std::string(""), std::string("%\nG90\nM3\nG2 R5\nX\n"), std::string("hello")}) {
        try {
            (void)import_gcode_bytes(in, "t.nc");
            ADD_FAILURE() << in;
        } catch (const vm::readers::ReaderError& e) {
            EXPECT_STREQ(e.what(), "brak ruchów G0/G1/G2/G3 z X/Y — to nie jest program G-code albo plik jest pusty");
        }
    }
}

// Bytes that are no text (a picture, an archive, random bytes) hold stray
// "X5"s and "G1"s when read as Latin-1: refused as binary, never a drawing.
// Text with the control codes old programs carry still reads.
TEST(GcodeReader, RefusesBinaryBytesAndReadsOldProgramsControls) {
    std::string random;
    std::uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        random += static_cast<char>(x >> 24);
    }
    std::string no_nul = random;
    for (char& c : no_nul)
        if (c == '\0') c = 'X';
    const std::string cases[] = {
        random,
        no_nul,
        "G1 X10 Y5\n" + std::string("\x01\x02\x03", 3) + "G1 X20\n",
        std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "G1 X10 Y10 G1 X20",
    };
    for (const std::string& in : cases) {
        try {
            (void)import_gcode_bytes(in, "t.nc");
            ADD_FAILURE() << in.substr(0, 40);
        } catch (const vm::readers::ReaderError& e) {
            EXPECT_STREQ(e.what(),
                         "plik nie jest tekstem (dane binarne, np. obraz albo archiwum) — to nie jest program G-code");
        }
    }
    // Tape codes (DC2 … DC4), the end mark Ctrl+Z, tabs and form feeds: text.
    const std::string old_program = "\x12%\r\nN10\tG1 X10 Y5\r\n\fN20 G1 X20\r\n%\x14\x1a";
    EXPECT_EQ(import_gcode_bytes(old_program, "t.nc").doc->entities.size(), 1u);
}

TEST(GcodeReader, MovesAndParseFacts) {
    const auto p = parse_gcode_text("G21\nG0 X1\nG3 X0 Y1 R1\nG19\nG2 Y5 J1\nM8\n");
    EXPECT_FALSE(p.inches);
    EXPECT_TRUE(p.beam_codes);
    EXPECT_EQ(p.off_plane_arcs, 1);
    ASSERT_EQ(p.moves.size(), 3u);
    EXPECT_TRUE(p.moves[0].rapid);
    EXPECT_TRUE(p.moves[1].arc);
    EXPECT_FALSE(p.moves[1].cut);
    EXPECT_NEAR(p.moves[1].sweep, kPi / 2, 1e-12);
    EXPECT_NEAR(p.moves[1].cx, 0, 1e-12);
    EXPECT_NEAR(p.moves[1].cy, 0, 1e-12);
    EXPECT_FALSE(p.moves[2].arc);
}

// Words of every length, signed or not, with and without a point: the
// coordinates are the general parser's values to the last bit, and the
// program's step is a unit of its finest digit.
TEST(GcodeReader, WordsReadAsTheParserReadsThem) {
    const std::vector<std::string> texts = vm::test::decimal_texts(11, 5000, '7');
    std::string program = "G90 G21\n";
    for (std::size_t k = 0; k < texts.size(); ++k) program += "G1 X" + texts[k] + (k % 3 ? "\n" : " ;\n");
    const auto p = parse_gcode_text(program);
    ASSERT_EQ(p.moves.size(), texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const auto want = vm::test::signed_value(texts[k]);
        ASSERT_TRUE(want) << texts[k];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(p.moves[k].x1), std::bit_cast<std::uint64_t>(*want)) << texts[k];
    }
    // Some word has 15 or more decimals: the step is the finest there is.
    EXPECT_EQ(p.step, std::pow(10.0, -15));
}

TEST(GcodeReader, CentreFromRadius) {
    using vm::gcode::r_center;
    struct Case {
        double r;
        bool cw;
        double cx, cy;
    };
    for (const Case c : {Case{5, true, 5, 0}, Case{2, true, 5, 0}, Case{-10, false, 5, -8.660254037844386},
                         Case{10, false, 5, 8.660254037844386}, Case{10, true, 5, -8.660254037844386}}) {
        const auto p = r_center(0, 0, 10, 0, c.r, c.cw);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, c.cx, 1e-9) << c.r;
        EXPECT_NEAR(p->y, c.cy, 1e-9) << c.r;
    }
    EXPECT_FALSE(r_center(1, 1, 1, 1 + 1e-10, 5, true));
}

}  // namespace

namespace {

double cam_round(double v) { return std::round(v * 1000.0) / 1000.0; }

// A number as CAM programs write it: 3 decimals, trailing zeros dropped.
std::string cam(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    std::string s = b;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

// A hole as two half circles from its rightmost point, centre offsets
// rounded like the coordinates (G3, or G2 clockwise); (dx, dy) moves the
// second half's centre (a real two-arc shape: along the chord, or across
// it, which bulges the second half out).
std::string hole(double cx, double cy, double r, bool cw, double dx = 0.0, double dy = 0.0) {
    const double x0 = cam_round(cx + r), y0 = cam_round(cy);
    const double x1 = cam_round(cx - r), y1 = cam_round(cy);
    const std::string g = cw ? "G2" : "G3";
    std::string s = "G0 X" + cam(x0) + " Y" + cam(y0) + "\nM3\n";
    s += g + " X" + cam(x1) + " Y" + cam(y1) + " I" + cam(cx - x0) + " J" + cam(cy - y0) + "\n";
    s += g + " X" + cam(x0) + " Y" + cam(y0) + " I" + cam(cx + dx - x1) + " J" + cam(cy + dy - y1) + "\n";
    return s + "M5\n";
}

}  // namespace

// Holes of a CAM-style program (3 decimals, rounded I/J: the centre lands up
// to 0.0005 mm off each chord's middle) are circles, either way round; two
// arcs whose centres or radii differ by more than the rounding stay a
// polyline.
TEST(GcodeReader, CamHolesOfTwoHalvesAreCircles) {
    std::string prog = "G21 G90\n";
    int holes = 0;
    for (int i = 0; i < 120; ++i) {
        const double cx = 10.0 + (i % 12) * 17.3217 + 0.00041 * i, cy = 8.0 + (i / 12) * 15.0917 - 0.00037 * i;
        const double r = 0.5 + 0.0731 * i + 0.00049 * (i % 7);
        prog += hole(cx, cy, r, i % 3 == 0);
        ++holes;
    }
    const auto ok = import_gcode_bytes(prog, "t.nc");
    EXPECT_EQ(ok.report.imported.get("okrąg"), holes) << ok.report.summary();
    EXPECT_EQ(ok.report.imported.get("polilinia"), 0) << ok.report.summary();

    struct Miss {
        const char* name;
        double dx, dy;
    };
    for (const Miss& m : {Miss{"centres 0.01 apart along the chord", 0.01, 0.0},
                          Miss{"second centre 0.005 off the chord", 0.0, 0.005}}) {
        const auto r = import_gcode_bytes("G21 G90\n" + hole(50.123, 50.456, 3.217, false, m.dx, m.dy), "t.nc");
        EXPECT_EQ(r.report.imported.get("okrąg"), 0) << m.name << ": " << r.report.summary();
        EXPECT_EQ(r.report.imported.get("polilinia"), 1) << m.name << ": " << r.report.summary();
    }
    // Back along the same half: no circle either.
    const auto back = import_gcode_bytes("G21 G90\nG0 X53 Y50\nM3\nG3 X47 Y50 I-3 J0\nG2 X53 Y50 I3 J0\nM5\n", "t.nc");
    EXPECT_EQ(back.report.imported.get("okrąg"), 0) << back.report.summary();
    // The finest digit of the program sets the slack, at most 0.01 mm: in a
    // program of whole numbers centres 1 mm apart stay two arcs.
    const auto whole = import_gcode_bytes("G21 G90\nG0 X53 Y50\nM3\nG3 X47 Y50 I-3 J0\nG3 X53 Y50 I4 J0\nM5\n", "t.nc");
    EXPECT_EQ(whole.report.imported.get("okrąg"), 0) << whole.report.summary();
}
