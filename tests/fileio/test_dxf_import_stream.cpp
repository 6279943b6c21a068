// Opening a DXF file builds the drawing while the file is read (import_dxf
// hands the ENTITIES section over in batches and forgets them). What it
// makes must be what reading the whole file first makes (import_document
// over read_file): the drawing, its layers and style, the report with its
// warnings in order, and the errors. The drawings here are large enough for
// many batches and cover a stream that runs to the end, one that stops at a
// block reference (the rest converted after the read), one that must be read
// again (tables after the entities), entities before any section, and
// files that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>

#include "fuzz/dxf_fuzz_entry.h"
#include "support/docdump.h"
#include "fileio/dxf_import_support.h"

namespace {

using namespace vm::test::dxfin;
namespace fs = std::filesystem;

// Every kind of record the stream takes, on layers of the table and not,
// with texts to decode, skips, a paper-space entity and a repaired line.
std::string plain_entities(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        const std::string x = vm::test::dxfin::n(i * 1.5), y = vm::test::dxfin::n(i % 17 * 2.25);
        const std::string lay = i % 5 == 0 ? "NOWA" : (i % 3 ? "A" : "0");
        switch (i % 12) {
        case 0: s += line(i, 0, i + 1, 2, lay); break;
        case 1: s += tags({{0, "ARC"}, {8, lay}, {62, "3"}, {10, x}, {20, y}, {40, "2.5"}, {50, "10"}, {51, "80"}}); break;
        case 2: s += tags({{0, "CIRCLE"}, {8, lay}, {10, x}, {20, y}, {40, "1.25"}, {210, "0"}, {220, "0"}, {230, "-1"}}); break;
        case 3:
            s += tags({{0, "LWPOLYLINE"}, {8, lay}, {90, "3"}, {70, "1"}, {10, x}, {20, y}, {42, "0.5"}, {10, "4"},
                       {20, "5"}, {10, "7"}, {20, y}});
            break;
        case 4:
            s += tags({{0, "POLYLINE"}, {8, lay}, {66, "1"}, {70, "0"}, {0, "VERTEX"}, {8, lay}, {10, x}, {20, y},
                       {0, "VERTEX"}, {8, lay}, {10, "3"}, {20, "4"}, {42, "0.25"}, {0, "SEQEND"}});
            break;
        case 5: s += tags({{0, "TEXT"}, {8, lay}, {10, x}, {20, y}, {40, "3"}, {1, "Żółw " + x}, {72, "4"}, {11, x}, {21, y}}); break;
        case 6: s += tags({{0, "MTEXT"}, {8, lay}, {10, x}, {20, y}, {40, "2"}, {71, "5"}, {1, "a\\Pb " + y}}); break;
        case 7:
            s += tags({{0, "HATCH"}, {8, lay}, {2, i % 24 == 7 ? "NIEZNANY" : "ANSI31"}, {70, "0"}, {91, "1"}, {92, "2"},
                       {72, "0"}, {73, "1"}, {93, "3"}, {10, x}, {20, "0"}, {10, "50"}, {20, "0"}, {10, "50"}, {20, "40"},
                       {97, "0"}, {75, "0"}, {76, "1"}, {52, "0"}, {41, "1"}, {77, "0"}, {78, "0"}});
            break;
        case 8: s += tags({{0, "ELLIPSE"}, {8, lay}, {10, x}, {20, y}, {11, "5"}, {21, "0"}, {40, "0.5"}, {41, "0"}, {42, "3"}}); break;
        case 9: s += tags({{0, "SOLID"}, {8, lay}, {10, x}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}}); break;
        case 10: s += tags({{0, "POINT"}, {8, i % 24 == 10 ? "DEFPOINTS" : lay}, {60, i % 36 == 10 ? "1" : "0"}, {10, x}, {20, y}}); break;
        default: s += tags({{0, i % 22 == 11 ? "RAY" : "LINE"}, {8, lay}, {67, i % 44 == 11 ? "1" : "0"}, {10, x}, {20, y}, {11, "0"}, {21, "0"}}); break;
        }
        // A damaged code line now and then: repaired and counted.
        if (i % 997 == 5) s += "\n";
    }
    return s;
}

Drawing drawing(int n) {
    Drawing d;
    d.header = tags({{9, "$INSUNITS"}, {70, "1"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1250"}});
    d.tables = table("LAYER", layer("0") + layer("A", 3) + layer("B", -2));
    d.blocks = block("BLK", line(0, 0, 5, 5) + tags({{0, "CIRCLE"}, {8, "0"}, {62, "0"}, {10, "1"}, {20, "1"}, {40, "1"}}));
    d.entities = plain_entities(n);
    return d;
}

std::string write(const std::string& name, const std::string& text) {
    const fs::path p = fs::temp_directory_path() / ("vm_stream_" + std::to_string(::getpid()) + "_" + name);
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// What an import gives, as one text: the drawing whole, its flags and the
// report's line; or the error.
std::string outcome(const std::function<vm::dxf_reader::Imported()>& import) {
    try {
        const vm::dxf_reader::Imported r = import();
        const vm::Document& d = *r.doc;
        auto j = vm::test::doc_dump(d);
        j["flags"] = d.file_path.value_or("-") + " " + d.dxf_version.value_or("-") + " " + std::to_string(d.source_units) + " " +
                     std::to_string(d.style_from_file) + std::to_string(d.dims_in_file) +
                     std::to_string(d.dimscale_from_file);
        j["report"] = r.report.summary();
        j["associated"] = r.report.associated;
        return j.dump();
    } catch (const vm::dxf::DxfError& e) {
        return std::string("error: ") + e.what();
    }
}

void expect_as_whole_read(const std::string& name, const std::string& text) {
    const std::string path = write(name, text);
    const std::string streamed = outcome([&] { return vm::dxf_reader::import_dxf(path); });
    const std::string whole = outcome([&] { return vm::dxf_reader::import_document(vm::dxf::read_file(path), path); });
    EXPECT_EQ(streamed, whole) << name;
    EXPECT_GT(streamed.size(), 200u) << name << ": " << streamed.substr(0, 200);
    // The layer's streamed read, in batches of a few tags, stopped anywhere.
    for (auto [batch, stop] : {std::pair<std::size_t, std::size_t>{1, 0}, {3, 2}, {7, 1000}})
        EXPECT_TRUE(vm::dxf::fuzz::streamed_read_agrees(text, batch, stop)) << name << " batch " << batch;
    fs::remove(path);
}

TEST(DxfImportStream, BuildsWhatAWholeReadBuilds) {
    // Thousands of records: many batches of the default size.
    const Drawing plain = drawing(6000);
    expect_as_whole_read("plain.dxf", plain.text());

    // A block reference and a dimension half-way end the stream there.
    Drawing late = drawing(6000);
    late.entities = plain_entities(3000) +
                    tags({{0, "INSERT"}, {8, "A"}, {62, "1"}, {2, "BLK"}, {10, "100"}, {20, "100"}}) +
                    tags({{0, "DIMENSION"}, {8, "0"}, {10, "0"}, {20, "0"}, {13, "0"}, {23, "0"}, {14, "10"}, {24, "0"},
                          {70, "1"}}) +
                    plain_entities(3000);
    late.header += tags({{9, "$DIMSCALE"}, {40, "10"}});
    expect_as_whole_read("late_insert.dxf", late.text());

    // A second layer table after the entities: read again whole.
    const std::string tables_after =
        plain.text().substr(0, plain.text().rfind("0\nEOF\n")) + tags({{0, "SECTION"}, {2, "TABLES"}}) +
        table("LAYER", layer("NOWA", 5)) + tags({{0, "ENDSEC"}, {0, "EOF"}});
    expect_as_whole_read("tables_after.dxf", tables_after);

    // Entities before any section come first in the drawing.
    expect_as_whole_read("no_section_first.dxf", line(0, 0, 1, 1) + plain.text());

    // A binary twin is not needed: the stream is the same; files that fail.
    expect_as_whole_read("cut.dxf", plain.text().substr(0, plain.text().size() / 2));
}

TEST(DxfImportStream, FailsAsAWholeReadFails) {
    const std::string missing = (fs::temp_directory_path() / "vm_stream_missing.dxf").string();
    EXPECT_EQ(outcome([&] { return vm::dxf_reader::import_dxf(missing); }),
              outcome([&] { return vm::dxf_reader::import_document(vm::dxf::read_file(missing), missing); }));
    const std::string not_dxf = write("not.dxf", "hello\nworld\n");
    EXPECT_EQ(outcome([&] { return vm::dxf_reader::import_dxf(not_dxf); }),
              outcome([&] { return vm::dxf_reader::import_document(vm::dxf::read_file(not_dxf), not_dxf); }));
    fs::remove(not_dxf);
}

}  // namespace
