// Every reader tells a read's progress and hears its stop
// (core/services/read_progress.h): read under a Scope a file of each format
// gives the drawing it gives without one, the progress moving forward on
// the way; asked to stop before it starts, each reader ends with Stopped at
// its first seam (never with an error of its own, which the window would
// show as a failed file); SVG elements are counted as the file is scanned;
// a file whose work is one long run (a path of a million curves, a pen
// down of a million points, one cutting run) hears a stop throughout it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
#include "fileio/import_dispatch.h"
#include "fileio/qt/svg/svg_reader.h"
#include "fileio/readers/budget.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/pdf/pdf_curves.h"
#include "fileio/readers/pdf/pdf_import.h"
#include "fileio/readers/svg/svg_import.h"
#include "fileio/readers/svg/svg_parse.h"
#include "fileio/readers/svg/svg_xml.h"
#include "pdf_maker.h"
#include "support/data_folder.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using read_progress::Control;
using read_progress::Scope;
using read_progress::Stopped;

constexpr int N = 12000;  // past every reader's seam interval (4 096 lines, elements, entities)

std::string dxf_lines() {
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < N; ++i)
        s += "0\nLINE\n8\n0\n10\n" + num::int_text(i) + "\n20\n0\n11\n" + num::int_text(i) + "\n21\n5\n";
    return s + "0\nENDSEC\n0\nEOF\n";
}

std::string svg_lines() {
    std::string s = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">)";
    for (int i = 0; i < N; ++i)
        s += "<line x1=\"" + num::int_text(i % 100) + "\" y1=\"0\" x2=\"" + num::int_text(i % 100) +
             "\" y2=\"5\" stroke=\"black\"/>";
    return s + "</svg>";
}

std::string hpgl_lines() {
    std::string s = "IN;SP1;";
    for (int i = 0; i < N; ++i) s += "PU" + num::int_text(i) + ",0;PD" + num::int_text(i) + ",40;";
    return s;
}

std::string gcode_lines() {
    std::string s = "M3\n";
    for (int i = 0; i < N; ++i) s += "G0 X" + num::int_text(i) + " Y0\nG1 X" + num::int_text(i) + " Y5\n";
    return s + "M5\n";
}

std::string lcc_lines() {
    std::string s = "N1000G1X0Y0M04\n";
    for (int i = 0; i < N; ++i)
        s += "N" + num::int_text(1010 + i) + "G1X" + num::int_text(i) + "Y" + num::int_text(i % 7) + "\n";
    return s + "N99999G98\n";
}

std::string pdf_lines() {
    std::string ops;
    for (int i = 0; i < N; ++i) ops += num::int_text(i % 500) + " 0 m " + num::int_text(i % 500) + " 40 l S\n";
    test::PdfMaker m;
    m.page("0 0 600 600", ops);
    return m.bytes();
}

struct Format {
    const char* name;
    std::function<std::string()> make;
};

// SVG through its toolkit-free half (the program installs the toolkit's
// XML reader for the rest); the others through the import dispatch.
std::string read_summary(const fs::path& file) {
    if (file.extension() == ".svg") {
        const std::string bytes = readers::read_file_bytes(file.string());
        const std::optional<svg::SvgTree> tree = svg::read_plain_xml(bytes);
        if (!tree) throw std::runtime_error("not plain XML");
        return svg::import_svg_tree(tree->root(), file.string()).report.summary();
    }
    return import_dispatch::import_any(file.string()).summary();
}

class ReadProgressReaders : public ::testing::TestWithParam<Format> {
protected:
    fs::path write() {
        const fs::path f = tmp_.path() / GetParam().name;
        std::ofstream(f, std::ios::binary) << GetParam().make();
        return f;
    }
    test::TempFolder tmp_;
};

TEST_P(ReadProgressReaders, ReadUnderAScopeTheDrawingIsTheSameAndTheProgressMoves) {
    const fs::path f = write();
    const std::string alone = read_summary(f);
    EXPECT_NE(alone.find("zytano"), std::string::npos) << alone;  // "Wczytano …", "SVG: wczytano …"
    Control c;
    std::string watched;
    {
        Scope s(c, fs::file_size(f));
        watched = read_summary(f);
    }
    EXPECT_EQ(watched, alone);
    EXPECT_GT(c.percent(), 0) << "the progress moved";
}

TEST_P(ReadProgressReaders, AReadAskedToStopEndsWithStoppedAtItsFirstSeam) {
    const fs::path f = write();
    Control c;
    c.stop();
    Scope s(c, fs::file_size(f));
    EXPECT_THROW(read_summary(f), Stopped);
}

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

INSTANTIATE_TEST_SUITE_P(Formats, ReadProgressReaders,
                         ::testing::Values(Format{"linie.dxf", dxf_lines}, Format{"linie.svg", svg_lines},
                                           Format{"linie.plt", hpgl_lines}, Format{"linie.nc", gcode_lines},
                                           Format{"linie.lcc", lcc_lines}, Format{"linie.pdf", pdf_lines}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             return n.substr(n.find('.') + 1);
                         });

// Long runs: the whole work of a file in one path, command or cutting run,
// with no element, line, page or command boundary inside it (a path of a
// million curves is one element). The read hears a stop throughout such a
// run, every 4 096 steps of each pass over it, not only between runs.
constexpr int RUN = 41000;  // ten seams' worth of steps in each pass

std::string svg_one_path() {
    std::string d = "M 0 50";
    for (int i = 0; i < RUN; ++i) d += i % 2 ? " c -1 -2 -3 -2 -4 0" : " c 1 2 3 2 4 0";
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">)"
           "<path d=\"" +
           d + "\" stroke=\"black\" fill=\"none\"/></svg>";
}

std::string svg_one_polyline() {
    std::string pts;
    for (int i = 0; i <= RUN; ++i) pts += num::int_text(i % 2) + "," + num::int_text(i % 97) + " ";
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="100mm" viewBox="0 0 100 100">)"
           "<polyline points=\"" +
           pts + "\" stroke=\"black\" fill=\"none\"/></svg>";
}

std::string hpgl_one_pen_down() {
    std::string s = "IN;SP1;PU0,0;PD";
    for (int i = 0; i < RUN; ++i) {
        if (i) s += ',';
        s += num::int_text(i % 2 ? 0 : 400) + "," + num::int_text(i % 400);
    }
    return s + ";PU;";
}

std::string hpgl_one_encoded() {
    // Base 32: up to the origin, then steps of 10 mm right and up by turns.
    std::string s = "IN;SP1;PE7<=____";
    for (int i = 0; i < RUN; ++i) s += i % 2 ? "__?x" : "?x__";
    return s + ";";
}

std::string gcode_one_run() {
    std::string s = "G21 G90\nG0 X0 Y0\nM3\n";
    for (int i = 0; i < RUN; ++i) s += "G1 X" + num::int_text(i % 2 ? 0 : 50) + " Y" + num::int_text(i % 400) + "\n";
    return s + "M5\nM30\n";
}

std::string lcc_one_run() {
    std::string s = "N1000G1X0Y0M04\n";
    for (int i = 0; i < RUN; ++i)
        s +=
            "N" + num::int_text(1010 + i) + "G1X" + num::int_text(i % 2 ? 0 : 50) + "Y" + num::int_text(i % 400) + "\n";
    return s + "N99999G98\n";
}

// The PDF's run: curves of one path, stroked once; each flattens into
// many points (the painting's own steps), all within the point budget.
constexpr int PDF_CURVES = 3000;
constexpr double PT = 25.4 / 72.0;

std::size_t pdf_curve_points() {
    return pdf::flatten_bezier({0, 300 * PT}, {0, 400 * PT}, {100 * PT, 200 * PT}, {100 * PT, 300 * PT}).size();
}

std::string pdf_one_path() {
    std::string ops = "0 300 m\n";
    for (int i = 0; i < PDF_CURVES; ++i) ops += i % 2 ? "100 400 0 200 0 300 c\n" : "0 400 100 200 100 300 c\n";
    test::PdfMaker m;
    m.page("0 0 600 600", ops + "S\n");
    return m.bytes();
}

struct LongRun {
    const char* name;
    std::function<std::string()> make;
    // Steps of the read's passes over the run (path data read, segments
    // drawn; points made), each pass hearing a stop every 4 096 of them.
    std::function<std::size_t()> steps;
};

void PrintTo(const LongRun& r, std::ostream* os) { *os << r.name; }

class ReadProgressLongRuns : public ::testing::TestWithParam<LongRun> {
protected:
    fs::path write() {
        const fs::path f = tmp_.path() / GetParam().name;
        std::ofstream(f, std::ios::binary) << GetParam().make();
        return f;
    }
    // The seams a whole read passes; with `stop_at`, the read is asked to
    // stop at that seam and `ended` tells whether it ended Stopped.
    static int seams(const fs::path& f, int stop_at = 0, bool* ended = nullptr) {
        Control c;
        int told = 0;
        c.at_seam = [&] {
            if (++told == stop_at) c.stop();
        };
        Scope s(c, fs::file_size(f));
        try {
            (void)read_summary(f);
        } catch (const Stopped&) {
            if (ended) *ended = true;
        }
        return told;
    }
    test::TempFolder tmp_;
};

TEST_P(ReadProgressLongRuns, TheReadHearsAStopThroughoutTheRun) {
    const fs::path f = write();
    const int whole = seams(f);
    EXPECT_GE(static_cast<std::size_t>(whole), GetParam().steps() / 4096);
}

TEST_P(ReadProgressLongRuns, AStopAskedInTheMiddleOfTheRunEndsTheReadThere) {
    const fs::path f = write();
    const int whole = seams(f);
    ASSERT_GE(whole, 2);
    bool ended = false;
    // Heard at the very seam it was asked at: nothing more is read.
    EXPECT_EQ(seams(f, whole / 2, &ended), whole / 2);
    EXPECT_TRUE(ended);
}

INSTANTIATE_TEST_SUITE_P(Runs, ReadProgressLongRuns,
                         ::testing::Values(LongRun{"sciezka.svg", svg_one_path, [] { return std::size_t{2} * RUN; }},
                                           LongRun{"lamana.svg", svg_one_polyline, [] { return std::size_t{2} * RUN; }},
                                           LongRun{"pioro.plt", hpgl_one_pen_down, [] { return std::size_t{RUN}; }},
                                           LongRun{"kodowane.plt", hpgl_one_encoded, [] { return std::size_t{RUN}; }},
                                           LongRun{"ciag.nc", gcode_one_run, [] { return std::size_t{2} * RUN; }},
                                           LongRun{"ciag.lcc", lcc_one_run, [] { return std::size_t{2} * RUN; }},
                                           LongRun{"krzywe.pdf", pdf_one_path,
                                                   [] { return PDF_CURVES * pdf_curve_points(); }}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             return n.substr(0, n.find('.')) + "_" + n.substr(n.find('.') + 1);
                         });

TEST(ReadProgressReaders, ThePdfRunStaysWithinItsPointBudget) {
    // Else the painting would stop at the budget, not at a seam.
    EXPECT_LT(PDF_CURVES * pdf_curve_points(), pdf::MAX_CURVE_POINTS);
    EXPECT_GT(pdf_curve_points(), 20u);
}

TEST(ReadProgressReaders, TheStreamReaderHearsAStopWhileOneElementTakesManyPieces) {
    // A document type declaration sends the file to the toolkit's stream
    // reader, which is given the bytes a piece at a time: one path's data
    // over several pieces is read without an element in between.
    std::string d = "M 0 0";
    while (d.size() < 3u << 20) d += " l 1 1";
    const std::string doc =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n"
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d=")" +
        d + "\"/></svg>";
    ASSERT_FALSE(svg::read_plain_xml(doc).has_value());
    for (const int stop_at : {0, 1}) {
        Control c;
        int told = 0;
        c.at_seam = [&] {
            if (++told == stop_at) c.stop();
        };
        Scope s(c, doc.size());
        if (stop_at == 0) {
            (void)svg::parse_xml_stream(doc, "t.svg");
            EXPECT_GE(told, 2) << "a seam at every piece after the first";
        } else {
            EXPECT_THROW((void)svg::parse_xml_stream(doc, "t.svg"), Stopped);
            EXPECT_EQ(told, 1);
        }
    }
}

TEST(ReadProgressReaders, SvgElementsAreCountedAsTheFileIsScanned) {
    // One element past the limit ends the scan with the message; the tree
    // is never walked. Both XML readers build through the same builder.
    svg::SvgTreeBuilder b;
    b.open("svg");
    for (std::size_t i = 1; i < svg::MAX_ELEMENTS; ++i) {
        b.open("g");
        b.close();
    }
    try {
        b.open("g");
        FAIL() << "the element past the limit was taken";
    } catch (const readers::ReaderError& e) {
        EXPECT_EQ(std::string(e.what()), svg::TOO_MANY_ELEMENTS);
    }
}

TEST(ReadProgressReaders, AProgramOfMoreLinesThanMovesItMayHoldIsRefusedByItsLines) {
    // Counted by line feeds alone: a text not longer than the limit is
    // never counted, a longer one only by its line feeds.
    EXPECT_NO_THROW(readers::check_lines(std::string(10, '\n'), 10));
    EXPECT_NO_THROW(readers::check_lines(std::string(11, '\n'), 11));
    EXPECT_NO_THROW(readers::check_lines(std::string(100, 'X') + "\n", 10));
    EXPECT_THROW(readers::check_lines(std::string(11, '\n'), 10), readers::ReaderError);
    try {
        readers::check_lines(std::string(50, '\n'), 10);
    } catch (const readers::ReaderError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Plik jest zbyt duży", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace vm
