// The DXF document layer on small hand-made files: tokenizing, structure
// repair, code pages and escapes, limits, lookups and typed data.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fileio/dxf/codepage.h"
#include "fileio/dxf/dimvars.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf/tokenizer.h"
#include "fileio/dxf/versions.h"

namespace {

namespace dxf = vm::dxf;
using Pairs = std::initializer_list<std::pair<int, std::string>>;

// Writes each pair as two lines, so {0, "LINE"} becomes "0\nLINE\n". Values go in verbatim, which
// lets tests place raw bytes, padding and malformed numbers.
std::string text_dxf(Pairs pairs, const char* eol = "\n") {
    std::string s;
    for (const auto& [code, value] : pairs) s += std::to_string(code) + eol + value + eol;
    return s;
}

// An ENTITIES section with the given records, optionally after a header.
std::string entities(Pairs body, Pairs header = {}) {
    std::string s;
    // Without header pairs there is no HEADER section at all, so the reader's defaults for version
    // and code page apply.
    if (header.size()) s += text_dxf({{0, "SECTION"}, {2, "HEADER"}}) + text_dxf(header) + text_dxf({{0, "ENDSEC"}});
    // The text ends with EOF. Whatever a test appends afterwards lies behind the end of the
    // drawing, so extra sections have to go in front or replace that last pair.
    s += text_dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + text_dxf(body) + text_dxf({{0, "ENDSEC"}, {0, "EOF"}});
    return s;
}

dxf::Document read(const std::string& s, dxf::ReadOptions opt = {}) { return dxf::read_memory(s, opt); }

// Gives the message of the DxfError, or an empty string when the text is accepted. Any other
// exception type passes through and fails the test.
std::string error_of(const std::string& s, dxf::ReadOptions opt = {}) {
    try {
        read(s, opt);
    } catch (const dxf::DxfError& e) {
        return e.what();
    }
    return "";
}

// ---------------------------------------------------------------- tokenizing

TEST(DxfTokenizer, LineEndsAndBlanksDoNotMatter) {
    const std::string lf = entities({{0, "LINE"}, {8, "A"}, {10, "1.5"}, {20, "-2"}, {11, "3e2"}});
    // Mixes CR LF and LF, pads group codes on both sides, leaves blanks after the type name LINE
    // and has no line end after EOF.
    std::string mixed = "  0\r\nSECTION\n2 \r\nENTITIES\r\n   0\nLINE  \r\n 8\r\nA\n10\n1.5\r\n 20\n-2\n11\n3e2\n0\nENDSEC\n0\nEOF";
    for (const std::string& s : {lf, mixed}) {
        const auto doc = read(s);
        // Such variations are valid input, not damage, so they must not count as repairs.
        EXPECT_EQ(doc.audit.repairs, 0);
        ASSERT_EQ(doc.entities.size(), 1u);
        const auto* l = doc.entities[0].as<dxf::LineData>();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(doc.entities[0].layer, "A");
        // Group 30 is absent, so z keeps its default of 0.
        EXPECT_EQ(l->start, (dxf::Vec3{1.5, -2.0, 0.0}));
        EXPECT_EQ(l->end.x, 300.0);
    }
}

TEST(DxfTokenizer, TextValuesKeepTheirBlanks) {
    // The same kind of padding is kept in the string of group 1 but ignored around the number of
    // group 40.
    const auto doc = read(entities({{0, "TEXT"}, {1, "  two  words "}, {40, " 2.5 "}}));
    const auto* t = doc.entities.at(0).as<dxf::TextData>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, "  two  words ");
    EXPECT_EQ(t->height, 2.5);
    EXPECT_EQ(doc.audit.repairs, 0);
}

TEST(DxfTokenizer, BadNumbersAreRepairedAndCounted) {
    struct Case {
        const char* value;
        double expect;
        int repairs;
    };
    // A decimal comma is understood yet still counted. Text, overflow and nan become 0, so that no
    // infinite or undefined radius gets into the geometry. A leading plus is a valid number.
    for (const Case& c : {Case{"12,5", 12.5, 1}, Case{"abc", 0.0, 1}, Case{"+4", 4.0, 0}, Case{"1e999", 0.0, 1},
                          Case{"nan", 0.0, 1}}) {
        SCOPED_TRACE(c.value);
        const auto doc = read(entities({{0, "CIRCLE"}, {40, c.value}}));
        EXPECT_EQ(doc.entities.at(0).as<dxf::CircleData>()->radius, c.expect);
        EXPECT_EQ(doc.audit.repairs, c.repairs);
    }
    // Reals where integers belong count by their whole part, without a repair.
    const auto doc = read(entities({{0, "LWPOLYLINE"}, {70, "1.0"}, {10, "0"}, {20, "0"}}));
    // "1.0" has to arrive as the integer 1, whose lowest bit marks the polyline as closed.
    EXPECT_TRUE(doc.entities.at(0).as<dxf::LwPolylineData>()->closed());
    EXPECT_EQ(doc.audit.repairs, 0);
}

TEST(DxfTokenizer, FilesThatAreNotDxfGetAPolishMessage) {
    const std::string msg = dxf::NOT_DXF_MESSAGE;
    EXPECT_EQ(msg, "Plik nie jest prawidłowym plikiem DXF.");
    // The lengths are spelled out because both strings hold zero bytes, at which a plain literal
    // would end. The 22 bytes of the binary case are the sentinel with no data after it, and that
    // alone is not a drawing.
    for (const std::string& s : {std::string(), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), std::string("hello\nworld\n"),
                                 std::string("12\nnot a drawing\n34\n"), std::string("AutoCAD Binary DXF\r\n\x1a\0", 22),
                                 std::string("\n\n   \n")}) {
        EXPECT_EQ(error_of(s), msg);
    }
}

TEST(DxfTokenizer, MissingFileNamesThePath) {
    try {
        dxf::read_file("/nonexistent/rysunek.dxf");
        FAIL();
    } catch (const dxf::DxfError& e) {
        // Looks for the path inside its quotation marks; the full wording is tested separately
        // below.
        EXPECT_NE(std::string(e.what()).find("„/nonexistent/rysunek.dxf”"), std::string::npos) << e.what();
    }
}

TEST(DxfTokenizer, PathsThatAreNoFilesGetTheirOwnMessage) {
    const std::string dir = std::filesystem::temp_directory_path().string();
    struct Case {
        std::string path;
        std::string message;
    };
    // Whole messages are compared, so a change of wording in the reader has to be repeated here.
    std::vector<Case> cases = {
        {"/nonexistent/rysunek.dxf", "Nie można otworzyć pliku „/nonexistent/rysunek.dxf”: plik nie istnieje."},
        {dir, "Nie można otworzyć pliku „" + dir + "”: to jest folder."},
    };
#if defined(__linux__)
    // A file without a size must not pass for one too large to read.
    cases.push_back({"/proc/self/status", "Nie można odczytać pliku „/proc/self/status”."});
    // A character device opens without trouble but is no regular file, so it gets the message for
    // reading rather than the one for opening.
    cases.push_back({"/dev/null", "Nie można odczytać pliku „/dev/null”."});
    // A named pipe: opening it would block until someone writes.
    const std::string fifo = dir + "/vm_dxf_fifo_" + std::to_string(::getpid()) + ".dxf";
    ::unlink(fifo.c_str());
    // The process id in the name keeps parallel runs apart, and the unlink before it removes a
    // leftover that would make mkfifo fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, "Nie można odczytać pliku „" + fifo + "”."});
    // Two links naming each other: no file behind them, said as it is.
    const std::string loop_a = dir + "/vm_dxf_loop_a_" + std::to_string(::getpid()) + ".dxf";
    const std::string loop_b = dir + "/vm_dxf_loop_b_" + std::to_string(::getpid()) + ".dxf";
    ::unlink(loop_a.c_str());
    ::unlink(loop_b.c_str());
    // symlink takes the target first, so loop_a points to loop_b, which does not exist until the
    // next call closes the loop.
    ASSERT_EQ(::symlink(loop_b.c_str(), loop_a.c_str()), 0);
    ASSERT_EQ(::symlink(loop_a.c_str(), loop_b.c_str()), 0);
    cases.push_back({loop_a, "Nie można otworzyć pliku „" + loop_a + "”: dowiązania symboliczne tworzą pętlę."});
#endif
    for (const auto& c : cases) {
        try {
            dxf::read_file(c.path);
            // ADD_FAILURE instead of FAIL, so that the remaining cases still run and the pipe and
            // links are removed at the end.
            ADD_FAILURE() << c.path;
        } catch (const dxf::DxfError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
#if defined(__linux__)
    ::unlink(fifo.c_str());
    ::unlink(loop_a.c_str());
    ::unlink(loop_b.c_str());
#endif
}

TEST(DxfTokenizer, CommentsAreAllowedAnywhere) {
    // Group 999 before the first section (as most open-source CAD programs
    // and DXF libraries write it), between a section and its name, inside
    // a header variable, a table entry and an entity: no repair, and in
    // strict mode no error.
    const std::string s = text_dxf({{999, "made by a library 1.0"}, {0, "SECTION"}, {999, "x"}, {2, "HEADER"},
                                    {9, "$INSUNITS"}, {999, ""}, {70, "4"}, {0, "ENDSEC"},
                                    {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"},
                                    {0, "LAYER"}, {2, "A"}, {999, "comment"}, {70, "0"}, {62, "1"}, {6, "CONTINUOUS"},
                                    {0, "ENDTAB"}, {0, "ENDSEC"}, {999, "between"}}) +
                          entities({{0, "LINE"}, {8, "A"}, {999, "10"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}});
    dxf::ReadOptions strict;
    // Without recovery the first repair becomes a DxfError, so a successful strict read proves
    // that comments are not treated as damage.
    strict.recover = false;
    for (const dxf::ReadOptions& opt : {dxf::ReadOptions{}, strict}) {
        const auto doc = read(s, opt);
        EXPECT_EQ(doc.audit.repairs, 0) << ::testing::PrintToString(doc.audit.notes);
        EXPECT_EQ(doc.header.integer("$INSUNITS"), 4);
        ASSERT_NE(doc.layer("A"), nullptr);
        EXPECT_EQ(doc.layer("A")->color, 1);
        ASSERT_EQ(doc.entities.size(), 1u);
        EXPECT_EQ(doc.entities[0].as<dxf::LineData>()->start, (dxf::Vec3{1, 2, 0}));
        // Comment tags are dropped, not stored with the entity. The comment's value was "10",
        // which a reader that lost the pairing of code and value would take for a group code.
        EXPECT_EQ(doc.entities[0].find(999), nullptr);
    }
}

TEST(DxfTokenizer, DataAfterEofIsIgnored) {
    // The tail holds control characters and an empty line, either of which would matter before
    // EOF.
    const auto doc = read(entities({{0, "POINT"}}) + "\x01\x02garbage\n5\n\n");
    EXPECT_EQ(doc.audit.repairs, 0);
    EXPECT_EQ(doc.entities.size(), 1u);
}

// ---------------------------------------------------------------- structure

TEST(DxfStructure, RepairsAreCountedAndStrictModeFails) {
    // `repairs` is also the expected number of notes, and `entities` counts top-level entities,
    // without attached vertices.
    struct Case {
        const char* what;
        std::string text;
        int repairs;
        std::size_t entities;
    };
    // The section is left open so that each case supplies its own, possibly faulty, ending.
    const std::string sec = text_dxf({{0, "SECTION"}, {2, "ENTITIES"}});
    const Case cases[] = {
        {"no EOF", sec + text_dxf({{0, "LINE"}, {0, "ENDSEC"}}), 1, 1},
        {"no ENDSEC, no EOF", sec + text_dxf({{0, "LINE"}, {0, "ARC"}}), 2, 2},
        {"orphan VERTEX", sec + text_dxf({{0, "VERTEX"}, {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}}), 1, 1},
        {"POLYLINE without SEQEND",
         sec + text_dxf({{0, "POLYLINE"}, {0, "VERTEX"}, {10, "1"}, {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}}), 1, 2},
        {"empty code line", sec + "0\nLINE\n\n8\nA\n0\nENDSEC\n0\nEOF\n", 1, 1},
        {"last code without value", sec + text_dxf({{0, "LINE"}}) + "8\n", 3, 1},
        {"entities without section", text_dxf({{0, "LINE"}, {0, "CIRCLE"}, {0, "EOF"}}), 1, 2},
    };
    // Repairs add up. The last code without a value costs three: the dangling code, the missing
    // ENDSEC and the missing EOF. The POLYLINE without SEQEND keeps its VERTEX as a child, so it
    // gives two entities, the polyline and the line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = read(c.text);
        EXPECT_EQ(doc.audit.repairs, c.repairs) << (doc.audit.notes.empty() ? "" : doc.audit.notes.back());
        // One note for each repair, at least for counts as small as these.
        EXPECT_EQ(doc.audit.notes.size(), static_cast<std::size_t>(c.repairs));
        EXPECT_EQ(doc.entities.size(), c.entities);
        dxf::ReadOptions strict;
        strict.recover = false;
        const std::string err = error_of(c.text, strict);
        // rfind with position 0 tests for a prefix: the strict message has to begin with this
        // word.
        EXPECT_EQ(err.rfind("Błąd", 0), 0u) << err;
    }
}

TEST(DxfStructure, SequencesAttachToTheirOwners) {
    const auto doc = read(entities({{0, "POLYLINE"}, {5, "A1"}, {66, "1"}, {70, "1"},
                                    {0, "VERTEX"}, {5, "A2"}, {10, "1"}, {20, "2"}, {42, "0.5"},
                                    {0, "VERTEX"}, {5, "A3"}, {10, "3"}, {20, "4"},
                                    {0, "SEQEND"}, {5, "A4"},
                                    {0, "INSERT"}, {5, "B1"}, {66, "1"}, {2, "BLK"}, {70, "3"}, {71, "2"}, {44, "5"},
                                    {0, "ATTRIB"}, {5, "B2"}, {2, "NR"}, {1, "M10"}, {70, "1"}, {74, "2"},
                                    {0, "SEQEND"}, {5, "B3"}}));
    // Seven records give two entities, because vertices, attributes and the closing SEQEND records
    // hang under their owners.
    ASSERT_EQ(doc.entities.size(), 2u);
    EXPECT_EQ(doc.audit.repairs, 0);
    const auto& pl = doc.entities[0];
    // The children include the SEQEND, the typed vertex list below does not: three against two.
    ASSERT_EQ(pl.children.size(), 3u);
    const auto* pd = pl.as<dxf::PolylineData>();
    ASSERT_EQ(pd->vertices.size(), 2u);
    EXPECT_EQ(pd->vertices[0].bulge, 0.5);
    EXPECT_EQ(pd->vertices[1].location, (dxf::Vec3{3, 4, 0}));
    EXPECT_TRUE(pd->closed());
    const auto& ins = doc.entities[1];
    const auto* id = ins.as<dxf::InsertData>();
    // Group 70 depends on the record: a column count on INSERT, flags on POLYLINE and ATTRIB.
    EXPECT_EQ(id->columns, 3);
    EXPECT_EQ(id->rows, 2);
    EXPECT_EQ(id->column_spacing, 5.0);
    // attribs() leaves out the SEQEND that closes the sequence.
    ASSERT_EQ(ins.attribs().size(), 1u);
    const auto* at = ins.attribs()[0]->as<dxf::TextData>();
    EXPECT_EQ(at->tag, "NR");
    EXPECT_EQ(at->text, "M10");
    // The lowest bit of group 70 hides the attribute.
    EXPECT_TRUE(at->invisible());
    EXPECT_EQ(at->valign, 2);
    // Handles reach the children too.
    EXPECT_EQ(doc.entity(0xA3)->type, "VERTEX");
    EXPECT_EQ(doc.entity(0xB2)->type, "ATTRIB");
    // The end of a sequence is looked up through record(), and its handle is indexed as well.
    EXPECT_EQ(doc.record(0xB3)->type, "SEQEND");
    EXPECT_EQ(doc.entity(0xFFFF), nullptr);
}

TEST(DxfStructure, RepeatedHeaderSectionsAreDecodedOnce) {
    // Each section's values are decoded once: decoding text again would
    // garble it and, section after section, grow it without bound.
    std::string s;
    // The literal with the name is split before the d because a hex escape takes in all hex digits
    // that follow; unsplit, the d would become part of the number.
    for (int i = 0; i < 40; ++i)
        s += text_dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1250"}, {9, "$PROJECTNAME"},
                       {1, "\xb3\xf3" "d\x9f"}, {0, "ENDSEC"}});
    s += entities({{0, "LINE"}});
    const auto doc = read(s);
    // The first HEADER is normal and the other 39 count as one repair each.
    EXPECT_EQ(doc.audit.repairs, 39);
    // In code page 1250 the bytes B3 F3 64 9F are the four letters of this name.
    EXPECT_EQ(doc.header.string("$PROJECTNAME"), "łódź");
    // Looks at the last stored variable directly, since the lookup by name might return another
    // section's copy.
    EXPECT_EQ(doc.header.vars.back().string(), "łódź");
}

TEST(DxfStructure, UnknownTypesAreKeptByName) {
    const auto doc = read(entities({{0, "ACAD_PROXY_ENTITY"}, {8, "X"}, {90, "5"}, {0, "SUN"}, {0, "LINE"}}));
    ASSERT_EQ(doc.entities.size(), 3u);
    // An unknown type still gets its common properties and keeps its raw tags, so the layer and
    // get_int work on it.
    EXPECT_EQ(doc.entities[0].kind, dxf::EntityType::Unknown);
    EXPECT_EQ(doc.entities[0].type, "ACAD_PROXY_ENTITY");
    EXPECT_EQ(doc.entities[0].layer, "X");
    EXPECT_EQ(doc.entities[0].get_int(90), 5);
    EXPECT_EQ(doc.entities[1].kind, dxf::EntityType::Sun);
    // A C++ enumerator cannot start with a digit, so the DXF name differs from Face3d and has to
    // come from the name table.
    EXPECT_EQ(dxf::entity_type_name(dxf::EntityType::Face3d), "3DFACE");
}

TEST(DxfStructure, CommonPropertiesAndSpaces) {
    const auto doc = read(entities({{0, "LINE"}, {5, "2F"}, {102, "{ACAD_REACTORS"}, {330, "99"}, {102, "}"},
                                    {102, "{ACAD_XDICTIONARY"}, {360, "9A"}, {102, "}"}, {330, "1F"},
                                    {100, "AcDbEntity"}, {67, "1"}, {8, "WARSTWA"}, {6, "DASHED"}, {62, "-5"},
                                    {420, "16711680"}, {370, "25"}, {48, "2.0"}, {60, "1"}, {100, "AcDbLine"},
                                    {10, "1"}, {0, "ARC"}}));
    const auto& e = doc.entities.at(0);
    EXPECT_EQ(e.handle, 0x2Fu);
    // Two 330 groups are present. The one inside the ACAD_REACTORS braces points to a reactor; the
    // owner is the one outside them.
    EXPECT_EQ(e.owner, 0x1Fu);
    // Taken from the 360 inside the ACAD_XDICTIONARY braces.
    EXPECT_EQ(e.xdictionary, 0x9Au);
    EXPECT_TRUE(e.paperspace);
    EXPECT_TRUE(e.invisible);
    EXPECT_EQ(e.linetype, "DASHED");
    // The sign of the colour is kept, not folded away.
    EXPECT_EQ(e.color, -5);
    // 16711680 is 0xFF0000, red in the high byte.
    EXPECT_EQ(e.true_color, 0xFF0000);
    EXPECT_EQ(e.lineweight, 25);
    EXPECT_EQ(e.ltscale, 2.0);
    // The ARC has no group 67 and so belongs to model space; the LINE has 67 = 1 and belongs to
    // paper space.
    EXPECT_EQ(doc.modelspace().count(), 1u);
    EXPECT_EQ(doc.paperspace().count(), 1u);
    EXPECT_EQ(doc.paperspace().begin()->handle, 0x2Fu);
}

TEST(DxfStructure, XdataPerApplication) {
    const auto doc = read(entities({{0, "LINE"}, {1001, "ACAD"}, {1000, "DSTYLE"}, {1002, "{"}, {1070, "40"},
                                    {1040, "2.5"}, {1070, "71"}, {1070, "1"}, {1002, "}"}, {1001, "OSTRANVELDE"},
                                    {1000, "LTEXT"}, {1000, "LT7"}, {1010, "1"}, {1020, "2"}, {1030, "3"},
                                    {1071, "70000"}}));
    const auto& e = doc.entities.at(0);
    EXPECT_EQ(e.xdata_appids(), (std::vector<std::string_view>{"ACAD", "OSTRANVELDE"}));
    // Application names match without regard to case.
    const auto x = e.xdata("ostranvelde");
    // The 1001 tag that names the application is not part of its data: two strings, three
    // coordinates and one integer remain.
    ASSERT_EQ(x.size(), 6u);
    EXPECT_EQ(x[1].str(), "LT7");
    EXPECT_EQ(x[3].num.f, 2.0);
    // 70000 does not fit in 16 bits, so group 1071 has to be read as a wider integer.
    EXPECT_EQ(x[5].num.i, 70000);
    EXPECT_TRUE(e.xdata("NONE").empty());
    // Inside the DSTYLE braces the tags come in pairs, a 1070 with the variable's group code and
    // then its value. Here 40 goes with 2.5 and 71 with 1, which gives two overrides.
    const auto ov = dxf::dim_overrides(e);
    ASSERT_EQ(ov.size(), 2u);
    EXPECT_EQ(ov[0].name(), "dimscale");
    EXPECT_EQ(ov[0].value.as_double(), 2.5);
    // The lookup accepts either case. The next line shows that a variable without an override
    // gives an empty result, not a default.
    EXPECT_EQ(dxf::dim_override(e, "DIMTOL")->as_int(), 1);
    EXPECT_FALSE(dxf::dim_override(e, "dimgap"));
}

TEST(DxfStructure, BlockNestingStopsAtCyclesAndTheLimit) {
    std::string s = text_dxf({{0, "SECTION"}, {2, "BLOCKS"}});
    // Appends a block to s, holding one INSERT of the named block, or nothing when the name is
    // empty.
    auto block = [&](const std::string& name, const std::string& inserts) {
        s += text_dxf({{0, "BLOCK"}, {2, name}});
        if (!inserts.empty()) s += text_dxf({{0, "INSERT"}, {2, inserts}});
        s += text_dxf({{0, "ENDBLK"}});
    };
    block("A", "B");
    block("B", "C");
    block("C", "");
    block("X", "Y");
    block("Y", "X");
    // D0 to D79 form a chain whose last block refers to D80, which is not defined.
    for (int i = 0; i < 80; ++i) block("D" + std::to_string(i), "D" + std::to_string(i + 1));
    s += text_dxf({{0, "ENDSEC"}, {0, "EOF"}});
    const auto doc = read(s);
    // Cycles and references to undefined blocks are not damage to the file, so nothing is
    // repaired.
    EXPECT_EQ(doc.audit.repairs, 0);
    // A inserts B and B inserts C, two levels. C inserts nothing and has nesting 0.
    EXPECT_EQ(doc.block_nesting("A"), 2);
    EXPECT_EQ(doc.block_nesting("c"), 0);
    // One above the limit stands for too deep. A cycle gives it, and so does a finite chain that
    // runs past the limit, such as D0.
    EXPECT_EQ(doc.block_nesting("X"), doc.limits().max_block_nesting + 1);
    EXPECT_EQ(doc.block_nesting("D0"), doc.limits().max_block_nesting + 1);
    // D75 to D79 each insert the next block, five levels; the reference to the undefined D80
    // counts as one of them.
    EXPECT_EQ(doc.block_nesting("D75"), 5);
    EXPECT_EQ(doc.block_nesting("missing"), 0);
}

// ---------------------------------------------------------------- header and tables

TEST(DxfTables, HeaderVariablesAndCustomProperties) {
    const auto doc = read(entities({{0, "POINT"}}, {{9, "$ACADVER"}, {1, "AC1018"}, {9, "$EXTMIN"}, {10, "1"},
                                                    {20, "2"}, {30, "3"}, {9, "$DIMSCALE"}, {40, "10"},
                                                    {9, "$CUSTOMPROPERTYTAG"}, {1, "VELLOMAR_DIMSTYLE"},
                                                    {9, "$CUSTOMPROPERTY"}, {1, "{\"a\": 1}"},
                                                    {9, "$CUSTOMPROPERTYTAG"}, {1, "Autor"},
                                                    {9, "$CUSTOMPROPERTY"}, {1, "Jan"}}));
    EXPECT_EQ(doc.version, "AC1018");
    EXPECT_EQ(doc.version_number(), 1018);
    // Header names are found without regard to case.
    EXPECT_EQ(doc.header.real("$dimscale"), 10.0);
    EXPECT_EQ(doc.header.find("$EXTMIN")->point(), (dxf::Vec3{1, 2, 3}));
    // An absent variable gives an empty result, so a caller can tell it from a stored 0.
    EXPECT_FALSE(doc.header.real("$INSUNITS"));
    // Each $CUSTOMPROPERTYTAG is joined with the $CUSTOMPROPERTY after it. The variable names
    // repeat, so keeping just one value for each name would lose the first pair.
    ASSERT_EQ(doc.header.custom.size(), 2u);
    EXPECT_EQ(doc.header.custom_property("VELLOMAR_DIMSTYLE"), "{\"a\": 1}");
    EXPECT_EQ(doc.header.custom[1].value, "Jan");
}

TEST(DxfTables, TablesAreTypedAndFoundByName) {
    std::string s = text_dxf({{0, "SECTION"}, {2, "TABLES"},
                              {0, "TABLE"}, {2, "LTYPE"}, {5, "5"},
                              {0, "LTYPE"}, {5, "14"}, {2, "DASHDOT"}, {70, "0"}, {3, "__ . __"}, {72, "65"}, {73, "3"},
                              {40, "2.0"}, {49, "1.0"}, {74, "0"}, {49, "-0.5"}, {74, "0"}, {49, "0.0"}, {74, "0"},
                              {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "LAYER"},
                              {0, "LAYER"}, {5, "10"}, {2, "Kontur"}, {70, "5"}, {62, "-3"}, {420, "255"}, {6, "DASHDOT"},
                              {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "STYLE"},
                              {0, "STYLE"}, {2, "ARIAL B"}, {3, "arial.ttf"}, {1001, "ACAD"}, {1000, "Arial"},
                              {1071, "33554466"},
                              {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "DIMSTYLE"},
                              {0, "DIMSTYLE"}, {105, "2A"}, {2, "ISO"}, {70, "0"}, {40, "4.0"}, {71, "1"}, {147, "-1.0"},
                              {0, "ENDTAB"},
                              {0, "TABLE"}, {2, "VIEW"},
                              {0, "VIEW"}, {2, "Widok"}, {70, "1"},
                              {0, "ENDTAB"},
                              {0, "ENDSEC"}, {0, "EOF"}});
    const auto doc = read(s);
    EXPECT_EQ(doc.audit.repairs, 0);
    // Table entries are found in any letter case, while the stored name keeps its own.
    const auto* l = doc.layer("KONTUR");
    ASSERT_NE(l, nullptr);
    // A layer is switched off by the sign of its colour, here -3, and not by a flag.
    EXPECT_TRUE(l->off());
    // Group 70 is 5 = 1 + 4: bit 1 freezes the layer and bit 4 locks it.
    EXPECT_TRUE(l->frozen());
    EXPECT_TRUE(l->locked());
    EXPECT_EQ(l->true_color, 255);
    EXPECT_EQ(l->linetype, "DASHDOT");
    EXPECT_EQ(l->handle, 0x10u);
    const auto* lt = doc.linetype("dashdot");
    // Each group 49 starts a new element, and the 74 after it belongs to that element. The gap
    // keeps its negative length and the dot its length of 0.
    ASSERT_EQ(lt->elements.size(), 3u);
    EXPECT_EQ(lt->elements[1].length, -0.5);
    EXPECT_EQ(lt->total_length, 2.0);
    const auto* st = doc.style("Arial B");
    // The family and the bold flag come from the ACAD extended data, not from the font file name.
    ASSERT_TRUE(st->has_font_data);
    EXPECT_EQ(st->family, "Arial");
    EXPECT_TRUE(st->bold);
    EXPECT_FALSE(st->italic);
    const auto* ds = doc.dimstyle("iso");
    // A DIMSTYLE has its handle in group 105 instead of 5.
    EXPECT_EQ(ds->handle, 0x2Au);
    EXPECT_EQ(ds->real("dimscale"), 4.0);
    // A dollar sign and capitals are accepted in the name, and a variable stored as an integer is
    // returned as a real.
    EXPECT_EQ(ds->real("$DIMTOL"), 1.0);
    // A negative gap carries meaning in DXF, so the sign must survive.
    EXPECT_EQ(ds->real("dimgap"), -1.0);
    // A known variable that is not set and a name that does not exist both give an empty result.
    EXPECT_FALSE(ds->real("dimtfillclr"));
    EXPECT_FALSE(ds->real("nonsense"));
    // Tables without a typed list, such as VIEW, are kept in file order with their entries' names.
    ASSERT_EQ(doc.tables.size(), 5u);
    EXPECT_EQ(doc.tables[4].name, "VIEW");
    ASSERT_EQ(doc.tables[4].entries.size(), 1u);
    EXPECT_EQ(doc.tables[4].entries[0].name, "Widok");
    EXPECT_EQ(dxf::dimvar_code("DIMTXT"), 140);
    EXPECT_EQ(dxf::dimvar_name(147), "dimgap");
}

// ---------------------------------------------------------------- code pages

TEST(DxfCodepage, LegacyCodePagesUtf8AndEscapes) {
    // `raw` holds the bytes as written to the file and `expect` the UTF-8 the reader must return.
    // An empty codepage means that the variable is left out.
    struct Case {
        const char* what;
        const char* version;
        const char* codepage;
        std::string raw;
        std::string expect;
    };
    // From AC1021 text is UTF-8, with the code page as fallback; earlier versions use the code
    // page. The surrogate pair joins as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. In \M+182A0 the
    // 1 selects the Japanese code page and 82 A0 is the character. In the cp932 case the trail
    // byte 5C is also the ASCII backslash and must not start an escape; the literal is split after
    // it because b is a hex digit.
    const Case cases[] = {
        {"cp1250", "AC1015", "ANSI_1250", "Za\xbf\xf3\xb3\xe6 \x9c", "Zażółć ś"},
        {"cp1252", "AC1015", "ANSI_1252", "Caf\xe9 \x80", "Café €"},
        {"cp1252 by default", "AC1009", "", "\xe9", "é"},
        {"cp852", "AC1009", "DOS852", "\xa5\x86", "ąć"},
        {"cp1251", "AC1015", "ANSI_1251", "\xc4\xe0", "Да"},
        {"utf-8", "AC1021", "ANSI_1250", "Zażółć", "Zażółć"},
        {"invalid utf-8 falls back to the code page", "AC1024", "ANSI_1250", "\xb3\xf3", "łó"},
        {"\\U+ escapes, any case", "AC1015", "ANSI_1252", "\\U+017C\\u+0142x\\U+03a9", "żłxΩ"},
        {"\\U+ in UTF-8 files too", "AC1032", "", "a\\U+0105", "aą"},
        {"surrogate pair", "AC1015", "", "\\U+D83D\\U+DE00", "😀"},
        {"\\M+ double-byte", "AC1015", "", "\\M+182A0", "あ"},
        {"cp932 with ASCII trail bytes", "AC1015", "ANSI_932", "a\x82\xa0\x95\x5c" "b", "aあ表b"},
        {"broken escapes stay", "AC1015", "", "\\U+12 \\M+9ABCD \\U+", "\\U+12 \\M+9ABCD \\U+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string s = text_dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, c.version}});
        if (*c.codepage) s += text_dxf({{9, "$DWGCODEPAGE"}, {3, c.codepage}});
        // The same bytes go into a layer name, a text and extended data, since all three must be
        // decoded alike.
        s += text_dxf({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "TEXT"}, {8, c.raw}, {1, c.raw},
                       {1001, "APP"}, {1000, c.raw}, {0, "ENDSEC"}, {0, "EOF"}});
        const auto doc = read(s);
        const auto& e = doc.entities.at(0);
        EXPECT_EQ(e.as<dxf::TextData>()->text, c.expect);
        EXPECT_EQ(e.layer, c.expect);
        // The checks below index the first value, so it has to exist.
        ASSERT_FALSE(e.xdata("APP").empty());
        EXPECT_EQ(e.xdata("APP")[0].str(), c.expect);
    }
    EXPECT_EQ(dxf::codepage_number("ansi_1250"), 1250);
    // A name without a number in it needs an alias; an unknown name, as below, gives 0.
    EXPECT_EQ(dxf::codepage_number("BIG5"), 950);
    EXPECT_EQ(dxf::codepage_number("ANSI_9999"), 0);
    EXPECT_EQ(dxf::codepage_name(1250), "ANSI_1250");
}

// ---------------------------------------------------------------- limits

TEST(DxfLimits, WholeFileLimitsFailWithAMessage) {
    const std::string s = entities({{0, "LINE"}, {0, "LINE"}, {0, "LINE"}});
    dxf::ReadOptions few_records;
    few_records.limits.max_records = 2;
    // Recovery is on by default and still does not help: limits on the whole file stop the read,
    // unlike the limits on single values further down. The message quotes the configured limit.
    EXPECT_EQ(error_of(s, few_records), "Plik DXF zawiera zbyt wiele obiektów (ponad 2).");
    dxf::ReadOptions few_tags;
    // The text has seven tags: two open the section, three are LINE, two close the file.
    few_tags.limits.max_tags = 5;
    EXPECT_EQ(error_of(s, few_tags), "Plik DXF zawiera zbyt wiele wartości (ponad 5).");
    dxf::ReadOptions small;
    small.limits.max_file_bytes = 10;
    EXPECT_NE(error_of(s, small).find("zbyt duży"), std::string::npos);
}

TEST(DxfLimits, AFileThatCannotBeDxfIsRefusedFromItsHead) {
    // Heads that cannot start a DXF file, and some that can.
    struct Case {
        // The first bytes of a file, as much as the reader looks at before it decides.
        std::string head;
        // `whole` says that the head is the complete file. Two empty lines are then refused, while
        // as the start of a longer file they settle nothing and are accepted.
        bool whole, dxf;
    };
    const Case cases[] = {
        {std::string(4096, '\0'), false, false},
        {"\x89PNG\r\n", true, false},
        {"0\nSECTION\n", true, true},
        {"\xEF\xBB\xBF  999\r\ncomment\n", true, true},
        {"0\rSECTION\r", true, true},  // old Mac line ends
        {"\n\n", false, true},           // the rest decides
        {"\n\n", true, false},
        {std::string(4096, ' ') , false, true},
        {"  12" + std::string(4092, '3'), false, true},
        {"  12" + std::string(4092, 'x'), false, false},
        {std::string(dxf::BINARY_SENTINEL) + std::string(100, '\0'), false, true},
    };
    // Printing the head through gtest keeps zero bytes and control characters readable in a
    // failure.
    for (const Case& c : cases) EXPECT_EQ(dxf::looks_like_dxf(c.head, c.whole), c.dxf) << ::testing::PrintToString(c.head);
#if defined(__linux__)
    // A file of 2 GB of zeros (sparse: it takes no disk space): refused from
    // its head instead of being read whole (27 s and 2 GB before); the time
    // is in docs/PERFORMANCE.md.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vm_dxf_zeros_" + std::to_string(::getpid()) + ".dxf")).string();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // ftruncate extends the empty file without writing data, which is what makes it sparse.
        ASSERT_EQ(::ftruncate(::fileno(f), 2'000'000'000), 0);
        // Closed before the read, so the reader opens a finished file.
        std::fclose(f);
    }
    try {
        dxf::read_file(path);
        ADD_FAILURE() << "read";
    } catch (const dxf::DxfError& e) {
        // Both sides are C strings; EXPECT_EQ would compare their addresses.
        EXPECT_STREQ(e.what(), dxf::NOT_DXF_MESSAGE);
    }
    std::filesystem::remove(path);
#endif
}

TEST(DxfLimits, AFileThatWouldTakeTooMuchMemoryIsRefusedFirst) {
    // The estimate from the counts (the file, its tags, its records) against
    // the bound: text files by their lines before any tag is made, binary
    // files as their tags come, both by their records before those are made.
    std::string body;
    for (int i = 0; i < 200; ++i) body += text_dxf({{0, "POINT"}, {10, std::to_string(i)}});
    // entities() has already written EOF, so the points behind it never become entities. The
    // estimate counts lines before any tag is made and so includes them, which the refusal of the
    // larger text below depends on.
    const std::string s = entities({{0, "LINE"}}) + body;
    const std::string expected = "Plik DXF jest zbyt duży: jego wczytanie zajęłoby ponad 1 MB pamięci.";
    dxf::ReadOptions opt;
    opt.limits.max_memory_bytes = 1u << 20;
    // The small text passes under the same limit, so the refusal below is caused by size and not
    // by the data after EOF.
    EXPECT_EQ(error_of(s, opt), "");
    const std::string big = entities({{0, "LINE"}}) + [] {
        std::string b;
        for (int i = 0; i < 30000; ++i) b += text_dxf({{0, "POINT"}, {10, "1"}});
        return b;
    }();
    // Each POINT takes 13 bytes, about 390 kB in all and well under 1 MB. The file alone would
    // fit; the estimated cost of its 60,000 tags is what exceeds the bound.
    EXPECT_EQ(error_of(big, opt), expected);
    // The boundary case: the amounts add up to exactly 1 << 20 and must pass. Raising the 0 to 1
    // in the next call must be refused.
    EXPECT_NO_THROW(dxf::check_memory(opt.limits, 1u << 19, 0, 1u << 19));
    try {
        dxf::check_memory(opt.limits, 1u << 19, 1, 1u << 19);
        ADD_FAILURE();
    } catch (const dxf::DxfError& e) {
        EXPECT_EQ(e.what(), expected);
    }
    try {  // counts beyond any size do not wrap round
        dxf::check_memory(opt.limits, 1, UINT64_MAX / 2, UINT64_MAX);
        ADD_FAILURE();
    } catch (const dxf::DxfError& e) {
        EXPECT_EQ(e.what(), expected);
    }
}

TEST(DxfLimits, ValueAndRecordLimitsCutOrSkipAsRepairs) {
    dxf::ReadOptions opt;
    // Three different limits are in play: 12 bytes for a single value, 6 tags for a record and 10
    // bytes for a text joined from several values.
    opt.limits.max_string_bytes = 12;
    opt.limits.max_record_tags = 6;
    opt.limits.max_text_bytes = 10;
    const auto doc = read(entities({{0, "TEXT"}, {1, "0123456789ABCDEF"},
                                    {0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "2"},
                                    {10, "3"}, {20, "3"},
                                    {0, "MTEXT"}, {3, "abcdefgh"}, {1, "ijklmnop"}}),
                          opt);
    // The LWPOLYLINE has eight coordinate tags where six are allowed, so the whole record is
    // skipped. The texts around it are shortened but kept.
    ASSERT_EQ(doc.entities.size(), 2u);
    EXPECT_EQ(doc.entities[0].as<dxf::TextData>()->text, "0123456789AB");
    // Both pieces of 8 bytes are within the limit for one value. Joined they make 16 and are cut
    // to 10, which leaves "ij" of the second.
    EXPECT_EQ(doc.entities[1].as<dxf::MTextData>()->text, "abcdefghij");
    // One shortened value, one skipped record and one shortened text.
    EXPECT_EQ(doc.audit.repairs, 3) << ::testing::PrintToString(doc.audit.notes);
}

// ---------------------------------------------------------------- typed data

TEST(DxfTyped, HatchBoundaryEdgesOfEveryKind) {
    // Group codes such as 10, 40, 72, 73 and 97 recur with different meanings, so a boundary can
    // be read only in order, guided by the counts: 91 paths, 93 edges or vertices, 95 knots, 96
    // control points. A miscounted item would shift all that follows.
    const auto doc = read(entities({{0, "HATCH"}, {100, "AcDbEntity"}, {8, "H"}, {100, "AcDbHatch"}, {10, "0"},
                                    {20, "0"}, {30, "5"}, {2, "ANSI31"}, {70, "0"}, {71, "1"}, {91, "2"},
                                    {92, "1"}, {93, "4"},
                                    {72, "1"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"},
                                    {72, "2"}, {10, "10"}, {20, "5"}, {40, "5"}, {50, "270"}, {51, "90"}, {73, "1"},
                                    {72, "3"}, {10, "5"}, {20, "10"}, {11, "5"}, {21, "0"}, {40, "0.5"}, {50, "0"},
                                    {51, "180"}, {73, "1"},
                                    {72, "4"}, {94, "2"}, {73, "0"}, {74, "0"}, {95, "6"}, {96, "3"}, {40, "0"},
                                    {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "10"},
                                    {10, "-2"}, {20, "5"}, {10, "0"}, {20, "0"}, {97, "2"}, {11, "0"}, {21, "10"},
                                    {11, "0"}, {21, "0"}, {12, "1"}, {22, "0"}, {13, "0"}, {23, "-1"},
                                    {97, "1"}, {330, "7F"},
                                    {92, "7"}, {72, "1"}, {73, "1"}, {93, "3"}, {10, "1"}, {20, "1"}, {42, "0.5"},
                                    {10, "2"}, {20, "1"}, {42, "0"}, {10, "2"}, {20, "2"}, {42, "0"}, {97, "0"},
                                    {75, "1"}, {76, "1"}, {52, "45"}, {41, "2"}, {77, "0"}, {78, "1"},
                                    {53, "45"}, {43, "0"}, {44, "0"}, {45, "-1"}, {46, "1"}, {79, "2"}, {49, "3"},
                                    {49, "-1"}, {98, "1"}, {10, "4"}, {20, "4"}}));
    EXPECT_EQ(doc.audit.repairs, 0);
    const auto* h = doc.entities.at(0).as<dxf::HatchData>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(doc.entities[0].layer, "H");
    // The z of the point at the head of the hatch; the many later 10 and 20 groups must not
    // disturb it.
    EXPECT_EQ(h->elevation, 5.0);
    EXPECT_TRUE(h->associative);
    ASSERT_EQ(h->paths.size(), 2u);
    const auto& edges = h->paths[0].edges;
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[0].end, (dxf::Vec2{10, 0}));
    EXPECT_EQ(edges[1].kind, dxf::EdgeKind::Arc);
    EXPECT_EQ(edges[1].radius, 5.0);
    EXPECT_EQ(edges[1].start_angle, 270.0);
    EXPECT_EQ(edges[2].kind, dxf::EdgeKind::Ellipse);
    // For an ellipse edge group 40 is the ratio of the axes, stored in the same field as an arc's
    // radius.
    EXPECT_EQ(edges[2].radius, 0.5);
    EXPECT_EQ(edges[3].degree, 2);
    // Six knots fit three control points of degree 2: 3 + 2 + 1.
    EXPECT_EQ(edges[3].knots.size(), 6u);
    EXPECT_EQ(edges[3].control_points.size(), 3u);
    // This 97 counts the fit points inside the spline edge. The one after the last edge counts the
    // source objects of the path, here a single handle.
    EXPECT_EQ(edges[3].fit_points.size(), 2u);
    EXPECT_TRUE(edges[3].has_tangents);
    EXPECT_EQ(edges[3].end_tangent, (dxf::Vec2{0, -1}));
    EXPECT_EQ(h->paths[0].sources.size(), 1u);
    EXPECT_EQ(h->paths[0].sources[0], 0x7Fu);
    const auto& poly = h->paths[1];
    // Group 92 is 7 = 1 + 2 + 4, and bit 2 marks a polyline path. For such a path 72 says whether
    // bulges follow and 93 counts vertices instead of edges.
    EXPECT_TRUE(poly.is_polyline());
    ASSERT_EQ(poly.vertices.size(), 3u);
    EXPECT_EQ(poly.vertices[0].bulge, 0.5);
    EXPECT_EQ(h->style, 1);
    EXPECT_EQ(h->pattern_angle, 45.0);
    EXPECT_EQ(h->pattern_scale, 2.0);
    ASSERT_EQ(h->pattern.size(), 1u);
    // From groups 45 and 46 of the pattern line; 43 and 44 are its base point.
    EXPECT_EQ(h->pattern[0].offset, (dxf::Vec2{-1, 1}));
    EXPECT_EQ(h->pattern[0].dashes.size(), 2u);
    ASSERT_EQ(h->seeds.size(), 1u);
    // Group 98 announces the seeds, whose 10 and 20 look just like those of a boundary point.
    EXPECT_EQ(h->seeds[0], (dxf::Vec2{4, 4}));
}

TEST(DxfTyped, DimensionsAndTheirSubclasses) {
    const auto doc = read(entities({{0, "DIMENSION"}, {100, "AcDbEntity"}, {100, "AcDbDimension"}, {2, "*D1"},
                                    {10, "0"}, {20, "20"}, {11, "5"}, {21, "22"}, {70, "160"}, {1, "(<>)"},
                                    {71, "5"}, {100, "AcDbAlignedDimension"}, {13, "0"}, {23, "0"}, {14, "10"},
                                    {24, "0"}, {50, "30"}, {100, "AcDbRotatedDimension"},
                                    {0, "ARC_DIMENSION"}, {100, "AcDbDimension"}, {2, "*D2"}, {70, "40"}, {71, "5"},
                                    {100, "AcDbArcDimension"}, {13, "10"}, {14, "0"}, {24, "10"}, {15, "0"},
                                    {40, "0.1"}, {41, "1.5"}, {70, "1"}, {71, "1"}, {16, "3"}, {17, "4"}}));
    const auto* d = doc.entities.at(0).as<dxf::DimensionData>();
    // Group 70 is 160 = 128 + 32. The low bits give the type, 0, and the higher ones are flags.
    EXPECT_EQ(d->type(), 0);
    EXPECT_EQ(d->flags & 128, 128);
    // The record has no group 3, so the default style name applies.
    EXPECT_EQ(d->style, "Standard");
    EXPECT_EQ(d->text, "(<>)");
    // has() tells whether a point was given in the file. Its coordinates alone cannot, since a
    // missing point also reads as zero.
    EXPECT_TRUE(d->has(11));
    EXPECT_TRUE(d->has(14));
    EXPECT_FALSE(d->has(15));
    EXPECT_EQ(d->defpoint3.x, 10.0);
    EXPECT_EQ(d->angle, 30.0);
    const auto* a = doc.entities.at(1).as<dxf::DimensionData>();
    // 40 = 32 + 8, so the type is 8. The second group 70, under AcDbArcDimension, means something
    // else and must not overwrite it.
    EXPECT_EQ(a->type(), 8);
    // Group 71 occurs twice too: under AcDbDimension it is the attachment, 5, and under
    // AcDbArcDimension it sets has_leader. The subclass marker in front decides.
    EXPECT_EQ(a->attachment, 5);
    EXPECT_TRUE(a->partial);
    EXPECT_TRUE(a->has_leader);
    EXPECT_EQ(a->arc_end, 1.5);
    EXPECT_EQ(a->leader1.x, 3.0);
    EXPECT_EQ(a->leader2.x, 4.0);
    EXPECT_EQ(a->defpoint4, (dxf::Vec3{0, 0, 0}));
}

TEST(DxfTyped, MtextMultileaderImageAndObjects) {
    // The second 50 of the MTEXT follows group 75 and so belongs to the column data. In the
    // MULTILEADER, group 304 carries the text in the context but opens a leader line inside a
    // leader, so the reader has to track the nested braces.
    std::string s = entities({{0, "MTEXT"}, {10, "1"}, {40, "2.5"}, {71, "5"}, {3, "Ala "}, {3, "ma "}, {1, "kota\\P"},
                              {50, "15"}, {75, "2"}, {50, "99"},
                              {0, "MULTILEADER"}, {100, "AcDbMLeader"}, {270, "2"}, {300, "CONTEXT_DATA{"},
                              {40, "1"}, {10, "3"}, {41, "4"}, {290, "1"}, {304, "Opis"}, {12, "5"}, {22, "5"},
                              {302, "LEADER{"}, {290, "1"}, {10, "-5"}, {20, "3"}, {304, "LEADER_LINE{"}, {10, "-10"},
                              {20, "5"}, {10, "-20"}, {20, "15"}, {91, "0"}, {305, "}"}, {271, "0"}, {303, "}"},
                              {301, "}"}, {340, "2C"}, {170, "1"}, {172, "2"}, {42, "4"},
                              {0, "IMAGE"}, {5, "50"}, {10, "1"}, {11, "0.1"}, {12, "0"}, {22, "0.1"}, {13, "640"},
                              {23, "480"}, {340, "51"}, {70, "7"}, {283, "30"}});
    // An OBJECTS section with the root dictionary and the image definition.
    s = s.substr(0, s.size() - text_dxf({{0, "EOF"}}).size()) +
        text_dxf({{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"},
                  {3, "ACAD_IMAGE_DICT"}, {350, "52"}, {0, "DICTIONARY"}, {5, "52"}, {3, "obraz"}, {350, "51"},
                  {0, "IMAGEDEF"}, {5, "51"}, {1, "C:\\obrazy\\podkład.png"}, {10, "640"}, {20, "480"},
                  {0, "ENDSEC"}, {0, "EOF"}});
    // The EOF pair was cut off before OBJECTS was added, since the reader ignores what follows
    // EOF.
    const auto doc = read(s);
    EXPECT_EQ(doc.audit.repairs, 0);
    const auto* m = doc.entities.at(0).as<dxf::MTextData>();
    // The pieces in group 3 come first and group 1 ends the text; the joined string keeps its
    // blanks and the formatting code.
    EXPECT_EQ(m->text, "Ala ma kota\\P");
    // 15 and not 99: the rotation must not be taken from the column data.
    EXPECT_EQ(m->rotation, 15.0);
    EXPECT_EQ(m->attachment, 5);
    const auto* ml = doc.entities.at(1).as<dxf::MultiLeaderData>();
    EXPECT_EQ(ml->text, "Opis");
    EXPECT_TRUE(ml->has_text);
    EXPECT_EQ(ml->text_location, (dxf::Vec3{5, 5, 0}));
    EXPECT_EQ(ml->style, 0x2Cu);
    EXPECT_EQ(ml->arrow_size, 4.0);
    ASSERT_EQ(ml->leaders.size(), 1u);
    // The leader's own point, read before its line opens; the two points inside LEADER_LINE go to
    // the line's vertices.
    EXPECT_EQ(ml->leaders[0].last_point, (dxf::Vec3{-5, 3, 0}));
    ASSERT_EQ(ml->leaders[0].lines.size(), 1u);
    EXPECT_EQ(ml->leaders[0].lines[0].vertices.size(), 2u);
    const auto* im = doc.entities.at(2).as<dxf::ImageData>();
    EXPECT_EQ(im->size, (dxf::Vec2{640, 480}));
    EXPECT_EQ(im->fade, 30);
    // The image stores the handle 51, which leads to the definition in the OBJECTS section.
    const auto* def = doc.object(im->image_def);
    ASSERT_NE(def, nullptr);
    // The backslashes of a Windows path are not taken for escapes.
    EXPECT_EQ(def->as<dxf::ImageDefData>()->file_name, "C:\\obrazy\\podkład.png");
    ASSERT_NE(doc.named_object("ACAD_IMAGE_DICT"), nullptr);
    // The lookup takes two steps: the root dictionary leads to the image dictionary, whose entry
    // gives the handle of the definition.
    EXPECT_EQ(doc.named_object("ACAD_IMAGE_DICT")->as<dxf::DictionaryData>()->find("obraz"), 0x51u);
}

TEST(DxfTyped, TypedAccessMatchesTheType) {
    const auto doc = read(entities({{0, "ARC"}, {10, "5"}, {40, "2"}, {50, "10"}, {51, "80"}, {230, "-1"},
                                    {0, "CIRCLE"}, {40, "1"}, {0, "ELLIPSE"}, {11, "2"}, {40, "0.5"},
                                    {0, "SOLID"}, {10, "0"}, {11, "1"}, {12, "0"}, {22, "1"},
                                    {0, "SPLINE"}, {70, "8"}, {71, "2"}, {40, "0"}, {40, "1"}, {10, "1"}, {20, "2"},
                                    {10, "3"}, {20, "4"}, {41, "0.5"}, {41, "2"}}));
    const auto& arc = doc.entities.at(0);
    // ARC and CIRCLE share one data type, so as<> alone does not tell them apart; `kind` does.
    ASSERT_NE(arc.as<dxf::CircleData>(), nullptr);
    // Asking for a type that does not match gives null, not an exception.
    EXPECT_EQ(arc.as<dxf::LineData>(), nullptr);
    EXPECT_EQ(arc.as<dxf::CircleData>()->extrusion.z, -1.0);
    EXPECT_EQ(arc.as<dxf::CircleData>()->end_angle, 80.0);
    // A circle has no angles in the file and gets a full turn in degrees. The ellipse below gets
    // its full turn in radians, because its parameters are radians.
    EXPECT_EQ(doc.entities[1].as<dxf::CircleData>()->end_angle, 360.0);
    const auto* el = doc.entities[2].as<dxf::EllipseData>();
    EXPECT_EQ(el->end_param, 2 * std::numbers::pi);
    const auto* so = doc.entities[3].as<dxf::SolidData>();
    // One bit for each corner given: 1 + 2 + 4 for groups 10, 11 and 12. The fourth corner is
    // absent, which its zero coordinates would not show.
    EXPECT_EQ(so->present, 7);
    EXPECT_EQ(so->corners[2].y, 1.0);
    const auto* sp = doc.entities[4].as<dxf::SplineData>();
    // Each group 10 starts a new control point, and the 20 after it completes that point.
    EXPECT_EQ(sp->control_points.size(), 2u);
    EXPECT_EQ(sp->control_points[1], (dxf::Vec3{3, 4, 0}));
    // The repeated group 41 gives the weights in the order of the control points.
    EXPECT_EQ(sp->weights[1], 2.0);
}

}  // namespace

namespace {

TEST(DxfVersions, ReleaseNamesBothWays) {
    struct Case {
        const char* code;
        const char* name;
    };
    // Each row is checked in both directions, so the two lookups cannot drift apart.
    for (const Case& c : {Case{"AC1009", "R12"}, Case{"AC1012", "R13"}, Case{"AC1014", "R14"}, Case{"AC1015", "R2000"},
                          Case{"AC1018", "R2004"}, Case{"AC1021", "R2007"}, Case{"AC1024", "R2010"},
                          Case{"AC1027", "R2013"}, Case{"AC1032", "R2018"}}) {
        EXPECT_EQ(vm::dxf::release_name(c.code), c.name);
        EXPECT_EQ(vm::dxf::acad_version(c.name), c.code);
    }
    // An unknown code comes back unchanged, so it can still be shown. An unknown release name
    // gives an empty string instead, because there is no code to return.
    EXPECT_EQ(vm::dxf::release_name("AC1099"), "AC1099");
    // Release names are accepted in lower case.
    EXPECT_EQ(vm::dxf::acad_version("r2010"), "AC1024");
    EXPECT_EQ(vm::dxf::acad_version("R99"), "");
}

}  // namespace

namespace {

TEST(DxfTokenizer, OddLineEndsAreLineEnds) {
    // CR CR LF from faulty writers, and classic Mac CR alone.
    const std::string lf = entities({{0, "LINE"}, {8, "A"}, {10, "2.5"}});
    // Both variants are built from the same text as lf, so any difference in the result comes from
    // the line ends.
    std::string crcrlf, cr;
    for (char c : lf) {
        if (c == '\n') {
            // If the first CR ended a line by itself, an empty line would appear after each real
            // one and break the pairing of codes and values.
            crcrlf += "\r\r\n";
            cr += '\r';
        } else {
            crcrlf += c;
            cr += c;
        }
    }
    for (const std::string& s : {crcrlf, cr}) {
        const auto doc = vm::dxf::read_memory(s);
        // These line ends are accepted as they are and not counted as damage.
        EXPECT_EQ(doc.audit.repairs, 0);
        ASSERT_EQ(doc.entities.size(), 1u);
        EXPECT_EQ(doc.entities[0].layer, "A");
        EXPECT_EQ(doc.entities[0].as<vm::dxf::LineData>()->start.x, 2.5);
    }
}

}  // namespace
