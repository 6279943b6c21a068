// Files no real program writes, made by small generators here and read in a
// process of their own (tests/vm_save_helper "import") whose address space
// is limited as a user's machine would be: each ends with its Polish
// message, or with what was read and the warning why the rest is missing,
// within the budgets of one file (fileio/readers/budget.h). A crash, a
// hang, memory running out where a budget should have stopped the file, or
// a drawing past the budgets fails its case.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/geom/num.h"
#include "fileio/import_dispatch.h"
#include "fileio/library_dxf.h"
#include "fileio/readers/budget.h"
#include "fileio/readers/svg/svg_import.h"
#include "fileio/readers/svg/svg_parse.h"
#include "pdf_maker.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using readers::Budget;

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// `head`, then `unit` n times, deflated (a FlateDecode stream) a piece at a
// time: a stream that inflates to hundreds of megabytes costs kilobytes.
std::string deflated(std::string_view head, std::string_view unit, std::size_t n) {
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);  // runs compress well at any level; the fastest makes them quickest
    std::string out;
    const std::size_t per_chunk = std::max<std::size_t>(1, (1u << 20) / unit.size());
    const std::string chunk = repeat(unit, per_chunk);
    std::string buf(1u << 16, '\0');
    auto pump = [&](std::string_view data, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf.data());
            z.avail_out = static_cast<uInt>(buf.size());
            deflate(&z, flush);
            out.append(buf.data(), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    pump(head, Z_NO_FLUSH);
    for (std::size_t left = n; left > 0;) {
        const std::size_t k = std::min(left, per_chunk);
        pump(std::string_view(chunk).substr(0, k * unit.size()), Z_NO_FLUSH);
        left -= k;
    }
    pump({}, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// A PDF of `pages` pages that all draw one content stream (compressed).
std::string pdf_of(const std::string& compressed, int pages = 1) {
    test::PdfMaker m;
    const int content = m.stream("/Filter /FlateDecode", compressed);
    for (int i = 0; i < pages; ++i) m.page("0 0 600 600", "", "/Contents " + num::int_text(content) + " 0 R");
    return m.bytes();
}

std::string svg_of(const std::string& body, const std::string& defs = "") {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100mm" )"
           R"(height="100mm" viewBox="0 0 100 100">)" +
           (defs.empty() ? std::string() : "<defs>" + defs + "</defs>") + body + "</svg>";
}

std::string big_number(char first, int zeros) { return std::string(1, first) + std::string(zeros, '0'); }

struct Hostile {
    const char* name;  // the file's name: its extension chooses the reader
    std::function<std::string()> make;
    int code;            // 0: read (a drawing, maybe partial); 2: refused
    std::string expect;  // a part of the summary, or the message
    int memory_mb = 2048;
    bool part = false;  // read as a library part, not opened as a drawing
};

// Ten levels of block references, ten references each, around one line:
// 2.6 KB that would unfold into ten thousand million lines.
std::string fan_out(int levels, int top) {
    auto blk = [](const std::string& name, const std::string& body) {
        return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n3\n" + name + "\n" + body +
               "0\nENDBLK\n8\n0\n";
    };
    auto insert = [](int level, int k) {
        return "0\nINSERT\n8\n0\n2\nB" + num::int_text(level) + "\n10\n" + num::int_text(2 * k) + "\n20\n" +
               num::int_text(level) + "\n30\n0\n";
    };
    std::string s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
    s += blk("B0", "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n");
    for (int lv = 1; lv < levels; ++lv) {
        std::string body;
        for (int k = 0; k < 10; ++k) body += insert(lv - 1, k);
        s += blk("B" + num::int_text(lv), body);
    }
    s += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int k = 0; k < top; ++k) s += insert(levels - 1, k);
    return s + "0\nENDSEC\n0\nEOF\n";
}

std::vector<Hostile> cases() {
    const std::string spent_bytes = "wczytano tylko początek rysunku (limit 256 MB danych)";
    const std::string spent_vertices = "wczytano tylko początek rysunku (limit 10 mln wierzchołków)";
    return {
        // A content stream nesting "[" a hundred thousand deep (799 bytes):
        // read without descending into it.
        {"nawiasy.pdf", [] { return pdf_of(deflated("0 0 m 10 10 l S\n" + std::string(100000, '['), "]", 100000)); }, 0,
         "PDF: wczytano 1 obiektów (linia×1)"},
        // Fifty million numbers and no operator: the operand stack stays
        // small (3.6 GB otherwise).
        {"liczby.pdf", [] { return pdf_of(deflated("", "1 ", 50'000'000)); }, 2,
         "W tym PDF nie ma rysunku wektorowego"},
        // A small stream that inflates past the budget: the line before it
        // is read, the rest is not decoded.
        {"inflacja.pdf", [] { return pdf_of(deflated("0 0 m 10 10 l S\n", " ", 300u << 20)); }, 0, spent_bytes},
        // A thousand pages sharing one stream of 100 MB: decoded until the
        // budget is spent, not a thousand times.
        {"strony.pdf", [] { return pdf_of(deflated("0 0 m 10 10 l S\n", " ", 100u << 20), 1000); }, 0, spent_bytes},
        // Cut off after its objects: rebuilt from them.
        {"urwany.pdf",
         [] {
             test::PdfMaker m;
             m.page("0 0 600 600", "0 0 m 100 100 l S");
             const std::string whole = m.bytes();
             return whole.substr(0, whole.find("xref"));
         },
         0, "odczytany z samych obiektów"},
        // Five levels of ten `use` copies of a 10 000-segment path (69 KB).
        {"kopie.svg",
         [] {
             std::string d = "M0 0";
             for (int i = 0; i < 10000; ++i) d += " L" + num::int_text(i % 100) + " " + num::int_text(i / 100);
             std::string defs = "<path id=\"l0\" d=\"" + d + "\"/>";
             for (int lv = 1; lv <= 5; ++lv)
                 defs += "<g id=\"l" + num::int_text(lv) + "\">" +
                         repeat("<use xlink:href=\"#l" + num::int_text(lv - 1) + "\"/>", 10) + "</g>";
             return svg_of("<use xlink:href=\"#l5\"/>", defs);
         },
         0, spent_vertices},
        // A million curves and one more in one path.
        {"krzywe.svg", [] { return svg_of("<path d=\"M0 0 " + repeat("c1 1 2 -1 3 0 ", 1'000'001) + "\"/>"); }, 0,
         std::string(svg::PATH_CUT_NOTE)},
        // Two million and one plain elements: refused as such, not as `use`,
        // as the file is scanned (the tree of them took 1.15 GB).
        {"elementy.svg", [] { return svg_of(repeat("<g/>", 2'000'001)); }, 2, std::string(svg::TOO_MANY_ELEMENTS),
         600},
        // A text of three megabytes: cut at 1 MiB.
        {"tekst.svg", [] { return svg_of("<text x=\"1\" y=\"1\">" + std::string(3u << 20, 'x') + "</text>"); }, 0,
         std::string(readers::TEXT_CUT_NOTE)},
        // A label without its terminator: cut at 1 MiB.
        {"etykieta.plt", [] { return "IN;PU0,0;LB" + std::string(3u << 20, 'A'); }, 0,
         std::string(readers::TEXT_CUT_NOTE)},
        // 52 MB of commas: no index of the whole text (8 bytes a byte).
        {"przecinki.plt", [] { return "IN;PD" + std::string(52'000'000, ','); }, 0,
         "plik nie zawiera rysowanych ruchów", 300},
        // A character height of 400 digits: the label is refused, the line read.
        {"wysokosc.plt", [] { return "IN;SI1," + big_number('1', 400) + ";PU0,0;LBABC\x03;PD100,100;"; }, 0,
         "pominięto: obiekt poza zakresem rysunku×1"},
        // Vertices of ±2.2e307 and an arc of that radius.
        {"daleko.lcc",
         [] {
             return "N1000G1X0Y0M04\nN1010G1X" + big_number('2', 307) + "Y0\nN1020G1X-" + big_number('2', 307) +
                    "Y5\nN1030G1X10Y10\nN1040G98\n";
         },
         0, "pominięto: punkt poza zakresem rysunku"},
        {"luk.nc", [] { return "M3\nG1 X0 Y0\nG2 X10 Y0 R" + big_number('2', 307) + "\nG1 X20 Y0\n"; }, 0,
         "pominięto: punkt poza zakresem rysunku"},
        // Thirty million moves of three bytes: told by its lines and refused
        // before one is read (the moves alone would take 2 GB).
        {"ruchy.nc", [] { return "G1\n" + repeat("X1\n", 30'000'000); }, 2, "Plik jest zbyt duży", 400},
        {"ruchy.lcc", [] { return "N1000G1X0Y0M04\n" + repeat("X1\n", 30'000'000); }, 2, "Plik jest zbyt duży",
         400},
        // A library part of ten levels of ten references around one line
        // (2.6 KB): refused whole at its first tree the reading limits cut,
        // not unfolded into a million lines first.
        {"czesc.dxf", [] { return fan_out(10, 10); }, 2, std::string(library::PART_TOO_COMPLEX), 2048, true},
        // A circle at 1e308 of radius 1e308 and a bulge of 1e308: refused by name.
        {"daleko.dxf",
         [] {
             return std::string(
                 "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\n0\n10\n1e308\n20\n0\n30\n0\n40\n1e308\n"
                 "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n1e308\n10\n1\n20\n0\n"
                 "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n0\nENDSEC\n0\nEOF\n");
         },
         0, "pominięto: CIRCLE (błąd: poza zakresem rysunku)×1, LWPOLYLINE (błąd: poza zakresem rysunku)×1"},
    };
}

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostileFiles : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileFiles, EndWithAMessageOrAPartialDrawingWithinTheBudgets) {
    const Hostile& h = GetParam();
    const test::TempFolder tmp;
    const fs::path file = tmp.path() / h.name;
    {
        std::ofstream out(file, std::ios::binary);
        out << h.make();
    }
    const test::Ran r = test::run(test::save_helper() + " import --memory " + num::int_text(h.memory_mb) +
                                  (h.part ? " --part" : "") + " '" + file.string() + "' 2>&1");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    ASSERT_EQ(j.value("code", -1), h.code) << r.out;
    const std::string said = j.value(h.code == 0 ? "summary" : "error", "");
    EXPECT_NE(said.find(h.expect), std::string::npos) << said;
    if (h.code == 0) {
        EXPECT_LE(j.value("entities", ~0ull), Budget::MAX_ENTITIES);
        EXPECT_LE(j.value("vertices", ~0ull), Budget::MAX_VERTICES);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == '.') c = '_';
    return n;
});

}  // namespace
}  // namespace vm
