// The HPGL reader on small files written here by hand: every command, the
// scaling and rotation, encoded polylines, labels, escapes, the refusal of
// files that are not HP-GL and the report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "fileio/readers/hpgl/hpgl_reader.h"
#include "shapes.h"

namespace {

namespace fs = std::filesystem;
using vm::hpgl::import_hpgl_bytes;
using vm::test::shapes_of;

// Feeds HP-GL text to import_hpgl_bytes and compares the drawing, written out as text by
// shapes_of, and the report's summary with expected strings. A table of cases drives one
// parameterised test; the tests after it call strip_escapes and decode_pe directly, check which
// texts are refused, and read a file by its path. Coordinates are in plotter units, 40 to a
// millimetre unless SC and IP rescale them, so PD400,0 from the origin gives a line to 10,0. The
// last test works on the disk and depends on the order of its steps.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // The raw bytes of the plot, not UTF-8: encoded polylines and Latin-1 labels put bytes above
    // 0x7F here.
    std::string in;
    // One line per entity in drawing order, in millimetres, empty when nothing is drawn. A number
    // after a slash is the bulge of the segment that starts at that vertex: 10,0/1 followed by
    // 10,10 is a half turn, since tan(180°/4) = 1.
    std::string shapes;
    // The whole report line, so a command wrongly skipped or a warning too many fails the case
    // even when the shapes agree.
    std::string summary;
};

// Holds no state of its own; it only ties the Case type to the tests, and gtest builds a new
// object for each case.
class HpglCases : public ::testing::TestWithParam<Case> {};

TEST_P(HpglCases, ReadsAsExpected) {
    const Case& c = GetParam();
    const auto r = import_hpgl_bytes(c.in, "t.plt");
    // EXPECT rather than ASSERT, so that a wrong drawing still lets the summary be compared and
    // one run shows both differences.
    EXPECT_EQ(shapes_of(*r.doc), c.shapes);
    EXPECT_EQ(r.report.summary(), c.summary);
}

// The character that ends a label until DT names another one. A std::string, so that it can be
// joined with + to the literals around it.
const std::string ETX = "\x03";
// Kept apart from the text after it because a hex escape takes in each hex digit that follows:
// written in one literal, ESC and "E" would be read as the single number 0x1BE.
const std::string ESC = "\x1b";

// IP0,0,4000,4000 spans 100 mm and SC0,100 lays 100 user units over it, so PD10,0 ends at 10,0.
// With the y scale reversed (SC0,100,100,0) user 0 lies at 100 mm and a turn of +90 runs clockwise
// on paper, hence the arc 270..0. RO180.7 acts as 180, while RO45 leaves the points unrotated. The
// drawing that starts at 6000000 units, 150 m out, is moved to the origin.
INSTANTIATE_TEST_SUITE_P(
    Hpgl, HpglCases,
    ::testing::Values(
        Case{"square", "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU;", "Polyline PIÓRO 1: 0,0 10,0 10,10 0,10 closed",
             "HPGL: wczytano 1 obiektów (polilinia×1)"},
        Case{"circle", "IN;SP2;PU400,400;CI200;", "Circle PIÓRO 2: c=10,10 r=5", "HPGL: wczytano 1 obiektów (okrąg×1)"},
        Case{"circle_keeps_position_and_pen_state", "IN;PU400,400;CI-200;PD800,400;",
             "Circle PIÓRO 1: c=10,10 r=5\nLine PIÓRO 1: 10,10 20,10", "HPGL: wczytano 2 obiektów (okrąg×1, linia×1)"},
        Case{"arc_absolute", "IN;PU400,0;PD;AA0,0,90;PU;", "Arc PIÓRO 1: c=0,0 r=10 0..90",
             "HPGL: wczytano 1 obiektów (łuk×1)"},
        Case{"arc_relative_clockwise", "IN;PU0,0;PD;AR400,0,-180;PU;", "Arc PIÓRO 1: c=10,0 r=10 0..180",
             "HPGL: wczytano 1 obiektów (łuk×1)"},
        Case{"arc_pen_up_only_moves", "IN;PU400,0;AA0,0,90;PD0,800;", "Line PIÓRO 1: 0,10 0,20",
             "HPGL: wczytano 1 obiektów (linia×1)"},
        Case{"arc_beyond_a_turn_is_one_circle", "IN;PU400,0;PD;AA0,0,720;PU;", "Circle PIÓRO 1: c=0,0 r=10",
             "HPGL: wczytano 1 obiektów (okrąg×1)"},
        Case{"line_arc_line_one_polyline", "IN;PU0,0;PD400,0;AA400,200,180;PD0,400;PU;",
             "Polyline PIÓRO 1: 0,0 10,0/1 10,10 0,10", "HPGL: wczytano 1 obiektów (polilinia×1)"},
        Case{"pen_change_splits_at_common_point", "IN;SP1;PU0,0;PD400,0;SP2;PD400,400;",
             "Line PIÓRO 1: 0,0 10,0\nLine PIÓRO 2: 10,0 10,10", "HPGL: wczytano 2 obiektów (linia×2)"},
        Case{"encoded_polyline", "IN;PE7<=__?x__?x;", "Polyline PIÓRO 1: 0,0 10,0 10,10",
             "HPGL: wczytano 1 obiektów (polilinia×1)"},
        // Pen 1, one fraction bit, an absolute pair (0, 0) and a relative
        // 3200 / 2 units along x.
        Case{"encoded_pen_and_fraction_bits", "IN;SP2;PE:\xC1>\xC1=\xBF\xBF?\xF1\xBF;", "Line PIÓRO 1: 0,0 20,0",
             "HPGL: wczytano 1 obiektów (linia×1)"},
        // A selection of pen 0 keeps the pen.
        Case{"encoded_pen_zero_keeps_pen", "IN;SP2;PE:\xC0?\xF1\xBF;", "Line PIÓRO 2: 0,0 40,0",
             "HPGL: wczytano 1 obiektów (linia×1)"},
        Case{"skips_and_ignored", "IN;XY5;SI;VS10;DT;PU0,0;PD40,0;", "Line PIÓRO 1: 0,0 1,0",
             "HPGL: wczytano 1 obiektów (linia×1); pominięto: polecenie XY×1, polecenie SI×1"},
        Case{"too_few_parameters", "IN;AA1,2;AR1;CI;EA1;ER;RA;RR;DI1;SC1,2;IP1,2,3;PU0,0;PD40,0;",
             "Line PIÓRO 1: 0,0 1,0",
             "HPGL: wczytano 1 obiektów (linia×1); pominięto: polecenie AA×1, polecenie AR×1, polecenie CI×1, "
             "polecenie EA×1, polecenie ER×1, polecenie RA×1, polecenie RR×1, polecenie DI×1"},
        Case{"label_with_size_and_direction", "IN;SI0.2,0.35;DI0,1;LBABC" + ETX,
             "Text PIÓRO 1: 'ABC' at 0,0 h=3.5 rot=90", "HPGL: wczytano 1 obiektów (tekst×1)"},
        Case{"label_latin1_small_height_and_rotation", "IN;SI0,0.01;RO90;PU400,0;LBz\xB3y" + ETX + ETX + "PD;",
             "Text PIÓRO 1: 'z³y' at 0,10 h=0.5 rot=90", "HPGL: wczytano 1 obiektów (tekst×1)"},
        Case{"label_blank_gives_nothing", "IN;LB  \r\n" + ETX + "PU0,0;", "",
             "HPGL: wczytano 0 obiektów; UWAGA: plik nie zawiera rysowanych ruchów (PD)"},
        Case{"label_to_end_of_file", "IN;LBrest PD400,0;", "Text PIÓRO 1: 'rest PD400,0;' at 0,0 h=3.75 rot=0",
             "HPGL: wczytano 1 obiektów (tekst×1)"},
        Case{"label_terminator_from_dt", "DT@;LBhello@PU0,0;PD400,0;",
             "Text PIÓRO 1: 'hello' at 0,0 h=3.75 rot=0\nLine PIÓRO 1: 0,0 10,0",
             "HPGL: wczytano 2 obiektów (tekst×1, linia×1)"},
        Case{"label_terminator_back_to_etx", "IN;DT@,1;LBa@DT;LBb@c" + ETX + "PU0,0;PD400,0;",
             "Text PIÓRO 1: 'a' at 0,0 h=3.75 rot=0\nText PIÓRO 1: 'b@c' at 0,0 h=3.75 rot=0\n"
             "Line PIÓRO 1: 0,0 10,0",
             "HPGL: wczytano 3 obiektów (tekst×2, linia×1)"},
        Case{"in_resets_terminator", "DT#;IN;LBa#b" + ETX + "PU;", "Text PIÓRO 1: 'a#b' at 0,0 h=3.75 rot=0",
             "HPGL: wczytano 1 obiektów (tekst×1)"},
        Case{"rotation", "IN;RO90;PU0,0;PD400,0;RO-90;PU0,0;PD400,0;RO180.7;PU0,0;PD400,0;RO45;PU0,0;PD400,0;",
             "Line PIÓRO 1: 0,0 0,10\nLine PIÓRO 1: 0,0 0,-10\nLine PIÓRO 1: 0,0 -10,0\nLine PIÓRO 1: 0,0 10,0",
             "HPGL: wczytano 4 obiektów (linia×4)"},
        Case{"huge_rotation_and_pen_are_clamped", "IN;RO1e30;SP99999999999999999999;PU0,0;PD400,0;",
             "Line PIÓRO 2147483647: 0,0 10,0", "HPGL: wczytano 1 obiektów (linia×1)"},
        Case{"scaling_user_unit_is_a_millimetre", "IN;SC0,100,0,100;IP0,0,4000,4000;PU0,0;PD10,0,10,10;",
             "Polyline PIÓRO 1: 0,0 10,0 10,10", "HPGL: wczytano 1 obiektów (polilinia×1)"},
        Case{"scaling_off_with_fewer_values_and_zero_width",
             "IN;SC0,100,0,100;SC1;PU0,0;PD40,0;SC5,5,0,100;IP0,0,4000,4000;PU5,0;PD6,0;",
             "Line PIÓRO 1: 0,0 1,0\nLine PIÓRO 1: 0,0 100,0", "HPGL: wczytano 2 obiektów (linia×2)"},
        Case{"mirrored_axis_turns_arcs_the_other_way", "IN;SC0,100,100,0;IP0,0,4000,4000;PU10,0;PD;AA0,0,90;",
             "Arc PIÓRO 1: c=0,100 r=10 270..0", "HPGL: wczytano 1 obiektów (łuk×1)"},
        Case{"both_axes_reversed_keep_the_turn", "IN;SC100,0,100,0;IP0,0,4000,4000;PU90,100;PD;AA100,100,90;",
             "Arc PIÓRO 1: c=0,0 r=10 0..90", "HPGL: wczytano 1 obiektów (łuk×1)"},
        Case{"rectangles", "IN;PU400,400;EA800,800;RR-400,-400;PD;",
             "Polyline PIÓRO 1: 10,10 20,10 20,20 10,20 closed\nPolyline PIÓRO 1: 10,10 0,10 0,0 10,0 closed",
             "HPGL: wczytano 2 obiektów (polilinia×2)"},
        Case{"relative_and_absolute_modes", "IN;PR;PD400,0,0,400;PA;PD0,0;", "Polyline PIÓRO 1: 0,0 10,0 10,10 closed",
             "HPGL: wczytano 1 obiektów (polilinia×1)"},
        Case{"odd_number_ignored_and_separators", "in;pu 0 0 ; pd 400 , 0 , 7 ;", "Line PIÓRO 1: 0,0 10,0",
             "HPGL: wczytano 1 obiektów (linia×1)"},
        Case{"escapes_removed", ESC + "%0BIN;PU0,0;PD400,0;" + ESC + "%0A" + ESC + "E" + ESC + "&l0O" + ESC + "Z",
             "Line PIÓRO 1: 0,0 10,0", "HPGL: wczytano 1 obiektów (linia×1)"},
        Case{"pen_ups_only", "IN;PU0,0;PU400,400;", "",
             "HPGL: wczytano 0 obiektów; UWAGA: plik nie zawiera rysowanych ruchów (PD)"},
        Case{"far_out_drawing_moved_to_origin", "IN;PU6000000,400;PD6000400,400;PU6000000,800;PD6000000,1200;",
             "Line PIÓRO 1: 0,0 10,0\nLine PIÓRO 1: 0,10 0,20", "HPGL: wczytano 2 obiektów (linia×2)"},
        // A number past a double draws nothing to or from it; drawing goes on
        // from the next finite position.
        Case{"overflowing_numbers_draw_nothing", "IN;PU0,0;PD1" + std::string(400, '0') + ",0;PD400,0;PU;PD1,1;",
             "Line PIÓRO 1: 10,0 0.025,0.025",
             "HPGL: wczytano 1 obiektów (linia×1); pominięto: punkt poza zakresem rysunku×2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The search for a command covers the first 4096 characters: "IN" right after 4096 letters comes
// too late, while "sp" after 4094 letters just fits and is accepted in lower case.
TEST(HpglReader, RefusesTextWithoutPlotterCommandsInItsHead) {
    // No command at all, a command just past the head, and empty input, which is refused too
    // rather than read as an empty drawing.
    for (const std::string& in : {std::string("hello world"), std::string(4096, 'x') + "IN;PU0,0;PD1,1;", std::string()}) {
        try {
            (void)import_hpgl_bytes(in, "t.plt");
            // Reached only when nothing was thrown. The text is cut to 20 characters because the
            // second input is over 4000 long.
            ADD_FAILURE() << in.substr(0, 20);
        } catch (const vm::readers::ReaderError& e) {
            EXPECT_STREQ(e.what(), "to nie wygląda na plik HPGL/PLT (brak poleceń IN / PU / PD)");
        }
    }
    // The command may stand at the very end of the head, in any case.
    EXPECT_NO_THROW((void)import_hpgl_bytes(std::string(4094, 'x') + "sp", "t.plt"));
}

// Each sequence leaves one semicolon behind, so the commands on its two sides stay separated:
// ESC%0B before IN gives ";IN".
TEST(HpglReader, EscapeStrippingOrder) {
    using vm::hpgl::strip_escapes;
    // The dots mark where each sequence ends, so one character too many or too few removed shows
    // up. The literal is broken before "E" because E is a hex digit and would otherwise join \x1b.
    EXPECT_EQ(strip_escapes("\x1b%-12345A.\x1b%1B.\x1b" "E.\x1b*c100G.\x1b(s0p10H.\x1bZ."), ";.;.;.;.;.;.");
    // A parameterised command runs to the next capital, past other escapes.
    EXPECT_EQ(strip_escapes("\x1b(s0p\x1b" "aZ."), ";.");
    // With no capital after it only ESC and the next character go.
    EXPECT_EQ(strip_escapes("\x1b&abc"), ";abc");
    // An ESC that is the last character has no partner to go with it and stays in the text.
    EXPECT_EQ(strip_escapes("IN\x1b"), "IN\x1b");
    // Many unfinished sequences still take one walk (this would take long otherwise).
    std::string many;
    // 400000 characters without one capital letter. Looking for the capital afresh from each ESC
    // would cost about 200000 × 200000 steps, so the search must remember that none is left.
    for (int i = 0; i < 200000; ++i) many += "\x1b&";
    // Each two-character pair shrinks to one semicolon.
    EXPECT_EQ(strip_escapes(many).size(), 200000u);
}

// Digits come lowest first, and the last digit of a number is marked by its character range. The
// lowest bit of the finished number is the sign and the rest is the size.
TEST(HpglReader, DecodesEncodedNumbers) {
    using vm::hpgl::decode_pe;
    // Base 64: "?" (continue 0) then "\xC0" (end 1): 64 -> +32; "\xC0" alone: 1 -> -0.
    auto s = decode_pe("?\xC0\xC2");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].x, 32);
    // "\xC2" is 194 - 191 = 3: the odd value makes it negative and 3 / 2 leaves 1.
    EXPECT_EQ(s[0].y, -1);
    // Fraction bits, pen selection, flags reset after each pair, a pair cut short.
    s = decode_pe(">\xC1:\xC1<=\xC2\xC1\xC1\xC1\xC1");
    // The pen selection is a step of its own, followed by two pairs; the fifth number after the
    // flags has no partner and is dropped.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(s[0].is_pen);
    EXPECT_EQ(s[0].pen, 1);
    EXPECT_TRUE(s[1].up && s[1].absolute);
    // ">\xC1" set one fraction bit, so numbers are halved from there on: "\xC2" is -1 and gives
    // -0.5. The pen number is not divided.
    EXPECT_EQ(s[1].x, -0.5);
    EXPECT_EQ(s[1].y, 0.5);
    // "<" and "=" hold for one pair only, so this pair is relative and drawn with the pen down.
    EXPECT_FALSE(s[2].up || s[2].absolute);
    EXPECT_EQ(s[2].x, 0.5);
    // Base 32 after "7": "_" (95) ends with 0, "?" continues.
    s = decode_pe("7?x_");
    ASSERT_EQ(s.size(), 1u);
    // In base 32 "x" is 120 - 95 = 25, the second digit after a 0: 25 × 32 = 800, and half of it
    // is 400.
    EXPECT_EQ(s[0].x, 400);
    EXPECT_EQ(s[0].y, 0);
    // Characters outside the digit ranges are passed over; running out gives no number.
    s = decode_pe("  \xC2 \xC4 ?");
    ASSERT_EQ(s.size(), 1u);
    // The blanks neither end a number nor count as digits: "\xC2" gives -1, "\xC4" is 5 and gives
    // -2, and the final "?" waits for a digit that never comes.
    EXPECT_EQ(s[0].x, -1);
    EXPECT_EQ(s[0].y, -2);
    // Digits past a double: infinite, never a NaN, sign from the first digit.
    s = decode_pe(std::string(300, '~') + "\xC1\xBF");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(std::isinf(s[0].x) && s[0].x < 0);
}

TEST(HpglReader, ReadsAFileAndNamesAMissingOne) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const fs::path p = fs::temp_directory_path() / ("vm_hpgl_" + std::to_string(::getpid()) + ".PLT");
    {
        std::ofstream f(p, std::ios::binary);
        f << "IN;SP3;PU0,0;PD400,0;";
    }
    const auto r = vm::hpgl::import_hpgl(p.string());
    EXPECT_EQ(r.doc->file_path, p.string());
    EXPECT_EQ(r.doc->source_units, 4);
    EXPECT_FALSE(r.doc->dxf_version.has_value());
    EXPECT_EQ(shapes_of(*r.doc), "Line PIÓRO 3: 0,0 10,0");
    std::vector<std::string> layers;
    for (const auto& l : r.doc->layers) layers.push_back(l.name);
    // Layer "0" stays although nothing lies on it; beside it there is one layer for the pen that
    // drew.
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "PIÓRO 3"}));
    // Has to come before the next two steps: the following import needs the file gone, and
    // create_symlink fails when the name is taken.
    fs::remove(p);
    try {
        (void)vm::hpgl::import_hpgl(p.string());
        ADD_FAILURE();
    } catch (const vm::readers::ReaderError& e) {
        EXPECT_EQ(std::string(e.what()), "Nie można otworzyć pliku „" + p.string() + "”: plik nie istnieje.");
    }
    // A link to itself: a loop of links, not a missing file.
    fs::create_symlink(p.filename(), p);
    // The link's target is a bare file name, which resolves in the link's own directory and so
    // leads back to the link. The message must tell this apart from a file that does not exist.
    try {
        (void)vm::hpgl::import_hpgl(p.string());
        ADD_FAILURE();
    } catch (const vm::readers::ReaderError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Nie można otworzyć pliku „" + p.string() + "”: dowiązania symboliczne tworzą pętlę.");
    }
    // Removes the link itself without following it, so the loop does no harm here.
    fs::remove(p);
}

}  // namespace
