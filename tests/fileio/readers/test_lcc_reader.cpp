// The LCC reader on programs written here by hand: the program's start and
// end, tokens without separators, beam codes, centre completion, full
// circles, travel counted as skipped, lines with broken numbers left out
// and the errors.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/readers/lcc/lcc_reader.h"
#include "shapes.h"

namespace {

using vm::lcc::import_lcc_bytes;
using vm::test::shapes_of;

struct Case {
    // Used as the test's name suffix, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::string in;
    // Lengths are the program's own numbers, unscaled: X10 gives 10. A bulge of -1 after a slash
    // is a clockwise half circle, as G2 makes.
    std::string shapes;
    // Includes the count of skipped travel moves, which is the only trace they leave.
    std::string summary;
};

class LccCases : public ::testing::TestWithParam<Case> {};

TEST_P(LccCases, ReadsAsExpected) {
    const Case& c = GetParam();
    const auto r = import_lcc_bytes(c.in, "t.lcc");
    EXPECT_EQ(shapes_of(*r.doc), c.shapes);
    EXPECT_EQ(r.report.summary(), c.summary);
}

// Begins with the separator because it is appended to a summary that already lists what was
// skipped.
const std::string NOTHING = "; UWAGA: program nie zawiera ruchów z włączonym laserem (M04/M14)";

INSTANTIATE_TEST_SUITE_P(
    Lcc, LccCases,
    ::testing::Values(
        Case{"blocks_before_1000_skipped", "N10 G1 X5 M04\nN999G1X7\nn1000 G1 X9\nN1000 M04\nN1010G1X10Y5\nG1 Y20\n",
             "Polyline CIĘCIE: 0,0 10,5 10,20", "Program cięcia lasera: wczytano 1 obiektów (polilinia×1)"},
        Case{"lower_case_letters_are_no_tokens", "N1000 M04\ng1 x5\nG1 X10 y7\n", "Line CIĘCIE: 0,0 10,0",
             "Program cięcia lasera: wczytano 1 obiektów (linia×1)"},
        Case{"half_circle_with_both_centre_words", "N1000 M04\nG2 X10 Y0 I5 J0\n", "Arc CIĘCIE: c=5,0 r=5 0..180",
             "Program cięcia lasera: wczytano 1 obiektów (łuk×1)"},
        Case{"missing_j_from_level_chord", "N1000 M04\nG2 X10 Y0 I5\n", "Arc CIĘCIE: c=5,0 r=5 0..180",
             "Program cięcia lasera: wczytano 1 obiektów (łuk×1)"},
        Case{"missing_i", "N1000 M04\nG3 X10 Y0 J-5\n", "Arc CIĘCIE: c=5,-5 r=7.071068 135..45",
             "Program cięcia lasera: wczytano 1 obiektów (łuk×1)"},
        Case{"bisector_then_reused_centre_is_one_circle", "N1000 M04\nG2 X10 Y0\nG2 X0 Y0\n",
             "Circle CIĘCIE: c=5,0 r=5", "Program cięcia lasera: wczytano 1 obiektów (okrąg×1)"},
        Case{"line_forgets_the_centre", "N1000 M04\nG2 X10 Y0\nG1 X10 Y10\nG2 X10 Y20\n",
             "Polyline CIĘCIE: 0,0/-1 10,0 10,10/-1 10,20", "Program cięcia lasera: wczytano 1 obiektów (polilinia×1)"},
        Case{"beam_codes_in_the_line", "N1000 G1 X5\nG1 X10 M04\nG1 X20 M05\nG1 X30\n",
             "Polyline CIĘCIE: 5,0 10,0 20,0",
             "Program cięcia lasera: wczytano 1 obiektów (polilinia×1); pominięto: przejazd bez cięcia×2"},
        Case{"m14_m15_and_g0_with_beam_on", "N1000 M14\nG1 X5\nG0 X6\nG1 X10\nM15\nG1 X20\n",
             "Line CIĘCIE: 0,0 5,0\nLine CIĘCIE: 6,0 10,0",
             "Program cięcia lasera: wczytano 2 obiektów (linia×2); pominięto: przejazd bez cięcia×2"},
        Case{"g98_ends_the_program", "N1000 M04\nG1 X5\nG1 X9 G98\nG1 X20\n", "Line CIĘCIE: 0,0 5,0",
             "Program cięcia lasera: wczytano 1 obiektów (linia×1)"},
        Case{"last_g_of_a_line_counts", "N1000 M04\nG98 G1 X5\n", "Line CIĘCIE: 0,0 5,0",
             "Program cięcia lasera: wczytano 1 obiektów (linia×1)"},
        Case{"pierce_on_the_circle", "N1000 G0 X10 Y0\nM04\nG2 X10 Y0 I5 J0\nM05\n", "Circle CIĘCIE: c=5,0 r=5",
             "Program cięcia lasera: wczytano 1 obiektów (okrąg×1); pominięto: przejazd bez cięcia×1"},
        Case{"lead_in_and_full_circle", "N1000 G0 X5 Y0\nM04\nG1 X10\nG2 X10 Y0 I5 J0\n",
             "Polyline CIĘCIE: 5,0 10,0/-1 0,0/-1 10,0",
             "Program cięcia lasera: wczytano 1 obiektów (polilinia×1); pominięto: przejazd bez cięcia×1"},
        Case{"travel_only", "% header\n&x\nN1000 G0 X10 Y10\nN1010G0X20\nG1 X5\n", "",
             "Program cięcia lasera: wczytano 0 obiektów; pominięto: przejazd bez cięcia×3" + NOTHING},
        // A broken number costs its line, not the program; the beam code of
        // that line goes with it.
        Case{"a_bad_number_costs_its_line", "N1000 M04\nG1 X10\nG1 X1.2.3 Y5 M05\nG1 Y10\nG1 X.\n",
             "Polyline CIĘCIE: 0,0 10,0 10,10",
             "Program cięcia lasera: wczytano 1 obiektów (polilinia×1); pominięto: wiersz z nieprawidłową liczbą×2"
             "; UWAGA: nieprawidłowa liczba „X1.2.3” w wierszu 3 — wiersz pominięto"},
        Case{"huge_numbers_clamped", "N99999999999999999999999 M99999999999999999999 M04\nG99999999999 G1 X5\n",
             "Line CIĘCIE: 0,0 5,0", "Program cięcia lasera: wczytano 1 obiektów (linia×1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LccReader, Errors) {
    // Hides the Case at the top, as these inputs have a message to compare and no shapes.
    struct Case {
        std::string in;
        std::string message;
    };
    // Shared by three inputs that never get a program going: an empty text, blocks that stay below
    // 1000, and an N1000 line that carries G98 itself.
    const std::string none =
        "brak programu cięcia (blok N1000 … G98) — to nie jest program cięcia lasera albo plik jest pusty";
    for (const Case& c : std::vector<Case>{
             {"", none},
             {"N10 G1 X5\nN20 G1 X7\n", none},
             {"N1000 G98\nG1 X5\n", none},
             {"N1000 M04\n\nG1 X1.2.3\n", "nieprawidłowa liczba „X1.2.3” w wierszu 3"},
             {"N1000\r\nG2 I.\r\n", "nieprawidłowa liczba „I.” w wierszu 2"},
             {"N1000 Y-.\n", "nieprawidłowa liczba „Y-.” w wierszu 1"},
         }) {
        try {
            (void)import_lcc_bytes(c.in, "t.lcc");
            ADD_FAILURE() << c.in;
        } catch (const vm::readers::ReaderError& e) {
            // The input is printed too, since the cases in this loop have no names.
            EXPECT_EQ(std::string(e.what()), c.message) << c.in;
        }
    }
}

// A centre must lie on the chord's perpendicular bisector, so one coordinate fixes the other,
// except where the bisector runs parallel to the missing axis.
TEST(LccReader, CentreCompletions) {
    EXPECT_DOUBLE_EQ(vm::lcc::cy_from_cx(0, 0, 10, 0, 5), 0);  // level chord: the midpoint's height
    // The chord from 0,0 to 0,10 is upright and its bisector is the level line y = 5, so cx = 3
    // has no influence.
    EXPECT_DOUBLE_EQ(vm::lcc::cy_from_cx(0, 0, 0, 10, 3), 5);
    // The mirror of the level chord: on an upright chord cy cannot determine cx, and the
    // midpoint's x is taken, here 0.
    EXPECT_DOUBLE_EQ(vm::lcc::cx_from_cy(0, 0, 0, 10, 5), 0);
    EXPECT_DOUBLE_EQ(vm::lcc::cx_from_cy(0, 0, 10, 0, 7), 5);
    // Equally far from both ends.
    const double cx = vm::lcc::cx_from_cy(1, 2, 7, 5, 1);
    // The chord's midpoint is 4,3.5 and its direction 6,3, so cy = 1 gives cx = 4 + 3 × 2.5 / 6 =
    // 5.25; both squared distances are then 19.0625. The tolerance leaves room for rounding.
    EXPECT_NEAR(std::hypot(1 - cx, 2 - 1), std::hypot(7 - cx, 5 - 1), 1e-12);
    const vm::Pt m = vm::lcc::bisector_center(0, 0, 4, 2);
    EXPECT_EQ(m, (vm::Pt{2, 1}));
}

}  // namespace
