// The DXF layer against python3-ezdxf on the drawings of
// scripts/dxf/make_fixtures.py (every version R12 to R2018, text and binary,
// code pages 1252 and 1250 and UTF-8, damaged copies).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/dxf/dxf_view.h"
#include "fileio/dxf/reader.h"
#include "support/paths.h"

namespace {

using vm::test::dxf::Json;
namespace dxf = vm::dxf;

std::string fixture_dir() { return vm::test::binary_dir() + "/dxf_fixtures"; }

// A list that can't be opened yields no names and no error. The loops below would then pass
// without checking anything, which is why each test also demands a minimum count.
std::vector<std::string> fixtures() {
    std::ifstream in(fixture_dir() + "/fixtures.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

bool ends_with(const std::string& s, const std::string& tail) {
    // The size is tested first because the subtraction is unsigned and would wrap around for a
    // name shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Name endings of the damaged text copies, as they stand before ".dxf". They are also cut off
// again to find the undamaged drawing.
const std::vector<std::string> DAMAGE = {"_no_eof",      "_trailing_garbage", "_crlf_blanks", "_no_endsec",
                                         "_bad_code_lines", "_decimal_comma", "_no_seqend",  "_no_endblk",
                                         "_truncated"};

// Gives the damage named by the file's ending, or an empty string for none. Truncated binary files
// must be sorted out first, since their names also end in "_truncated". They count as undamaged
// here, so a caller that wants intact files has to exclude them itself.
std::string damage_of(const std::string& name) {
    if (ends_with(name, "_bin_truncated.dxf")) return {};
    for (const auto& d : DAMAGE)
        if (ends_with(name, d + ".dxf")) return d;
    return {};
}

Json expected(const std::string& name) {
    // Replaces the four characters of ".dxf" by ".json". If that file is missing, the parse throws
    // and the test fails.
    std::ifstream in(fixture_dir() + "/" + name.substr(0, name.size() - 4) + ".json");
    return Json::parse(in);
}

// Limits the output: 30 differences print as 25 lines and "... 5 more".
std::string report(const std::vector<std::string>& diffs) {
    std::ostringstream o;
    for (std::size_t i = 0; i < diffs.size() && i < 25; ++i) o << "  " << diffs[i] << "\n";
    if (diffs.size() > 25) o << "  ... " << diffs.size() - 25 << " more\n";
    return o.str();
}

// Reduces a view to the handle and type of each model space entity, in order. Damaged copies are
// compared on this alone, since a repair may change other parts of the view.
Json entity_keys(const Json& view) {
    Json out = Json::array();
    for (const auto& e : view["modelspace"]) out.push_back({e["handle"], e["type"]});
    return out;
}

TEST(DxfFixtures, GeneratedSetIsComplete) {
    const auto all = fixtures();
    ASSERT_FALSE(all.empty()) << "no fixtures in " << fixture_dir();
    std::set<std::string> versions;
    // The version is the part before the first underscore, so "r2000_twin.dxf" counts for r2000.
    for (const auto& f : all) versions.insert(f.substr(0, f.find('_')));
    EXPECT_EQ(versions, (std::set<std::string>{"r12", "r2000", "r2004", "r2007", "r2010", "r2013", "r2018"}));
}

// Every undamaged drawing, text and binary, reads as python3-ezdxf reads it:
// header, tables, blocks, entities with their typed data, XDATA, objects.
TEST(DxfFixtures, ReadLikeIndependentLibrary) {
    int compared = 0;
    for (const auto& name : fixtures()) {
        // Twins are left to the next test, which compares them with their text form.
        if (!damage_of(name).empty() || ends_with(name, "_bin_truncated.dxf") || ends_with(name, "_twin.dxf")) continue;
        SCOPED_TRACE(name);
        const auto doc = dxf::read_file(fixture_dir() + "/" + name);
        // The first note is printed with a failure, to show what the reader believed it had to
        // repair.
        EXPECT_EQ(doc.audit.repairs, 0) << (doc.audit.notes.empty() ? "" : doc.audit.notes.front());
        const auto diffs = vm::test::dxf::differences(expected(name), vm::test::dxf::view(doc));
        EXPECT_TRUE(diffs.empty()) << name << ":\n" << report(diffs);
        ++compared;
    }
    EXPECT_GE(compared, 20);
}

TEST(DxfFixtures, BinaryReadsAsItsTextTwin) {
    int pairs = 0;
    for (const auto& name : fixtures()) {
        if (!ends_with(name, "_twin.dxf")) continue;
        SCOPED_TRACE(name);
        // "_twin.dxf" has 9 characters: "r2000_twin.dxf" leads to "r2000.dxf".
        const std::string text = name.substr(0, name.size() - 9) + ".dxf";
        const auto b = dxf::read_file(fixture_dir() + "/" + name);
        const auto t = dxf::read_file(fixture_dir() + "/" + text);
        EXPECT_TRUE(b.binary);
        EXPECT_FALSE(t.binary);
        const Json vb = vm::test::dxf::view(b), vt = vm::test::dxf::view(t);
        // Stricter than differences(): the views must be equal in both directions and without
        // tolerance. The report may therefore be empty even though this check fails.
        EXPECT_TRUE(vb == vt) << report(vm::test::dxf::differences(vt, vb));
        EXPECT_EQ(b.entities.size(), t.entities.size());
        ++pairs;
    }
    EXPECT_GE(pairs, 10);
}

// Damaged copies: every one reads; a real defect is repaired and counted,
// while line ends, blanks and data after EOF are no defect at all. What the
// entities section still holds matches the undamaged drawing.
TEST(DxfFixtures, DamagedFilesAreRepairedAndCounted) {
    int checked = 0;
    for (const auto& name : fixtures()) {
        const std::string damage = damage_of(name);
        if (damage.empty()) continue;
        SCOPED_TRACE(name);
        // Takes off the damage and the 4 characters of the extension: "r12_no_eof.dxf" has 14,
        // less 7 and 4 leaves "r12".
        const std::string original = name.substr(0, name.size() - damage.size() - 4) + ".dxf";
        const auto doc = dxf::read_file(fixture_dir() + "/" + name);
        const Json want = vm::test::dxf::view(dxf::read_file(fixture_dir() + "/" + original));
        const Json got = vm::test::dxf::view(doc);
        if (damage == "_crlf_blanks" || damage == "_trailing_garbage") {
            EXPECT_EQ(doc.audit.repairs, 0);
            EXPECT_TRUE(got == want) << report(vm::test::dxf::differences(want, got));
        } else {
            EXPECT_GT(doc.audit.repairs, 0);
        }
        if (damage == "_truncated") {
            // A prefix of the entities survives.
            const Json g = entity_keys(got), w = entity_keys(want);
            // Has to stop the test if it fails, because the loop below indexes `w` by the length
            // of `g`.
            ASSERT_LE(g.size(), w.size());
            // Stops one short of the end: the last entity may be the one the cut went through, so
            // it needn't match. With no entities left the loop doesn't run.
            for (std::size_t i = 0; i + 1 < g.size(); ++i) EXPECT_EQ(g[i], w[i]);
        } else {
            EXPECT_EQ(entity_keys(got), entity_keys(want));
        }
        // Where the independent library's recovering reader managed the file,
        // it sees the same entities.
        const Json ez = expected(name);
        // A missing ENDBLK is excluded from the comparison with the other library, but was still
        // held against the undamaged drawing above.
        if (!ez.contains("from_original") && damage != "_truncated" && damage != "_no_endblk") {
            EXPECT_EQ(entity_keys(got), entity_keys(ez));
        }
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

TEST(DxfFixtures, TruncatedBinaryKeepsWhatWasRead) {
    int checked = 0;
    for (const auto& name : fixtures()) {
        if (!ends_with(name, "_bin_truncated.dxf")) continue;
        SCOPED_TRACE(name);
        const auto doc = dxf::read_file(fixture_dir() + "/" + name);
        EXPECT_TRUE(doc.binary);
        EXPECT_GT(doc.audit.repairs, 0);
        // The cut lies late enough in these files for the layer table to be read whole or in part,
        // so a reader that gave up at the first defect and kept nothing would fail here.
        EXPECT_FALSE(doc.layers.empty());
        dxf::ReadOptions strict;
        strict.recover = false;
        // The same file must be refused once recovery is off, which shows that the repairs counted
        // above come from a real defect.
        EXPECT_THROW(dxf::read_file(fixture_dir() + "/" + name, strict), dxf::DxfError);
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

}  // namespace
