// Every reader tells a read's progress and hears its stop
// (core/services/read_progress.h): read under a Scope a file of each format
// gives the drawing it gives without one, the progress moving forward on
// the way; asked to stop before it starts, each reader ends with Stopped at
// its first seam (never with an error of its own, which the window would
// show as a failed file); SVG elements are counted as the file is scanned.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
#include "fileio/import_dispatch.h"
#include "fileio/readers/budget.h"
#include "fileio/readers/import_common.h"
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
