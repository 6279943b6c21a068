// What the readers other than DXF share: the report's line, the
// path builder's entities and the tidying of a read drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "core/model/colors.h"
#include "core/model/entities.h"
#include "fileio/readers/budget.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/path_builder.h"
#include "fileio/readers/simple_report.h"

namespace {

using vm::Document;
using vm::Kind;
using vm::readers::PathBuilder;
using vm::readers::SimpleReport;
// Checks the parts shared by the simpler readers, from the inside out. A PathBuilder collects
// points and arcs and, on flush or when a path is broken off, turns them into a Line, Arc, Circle
// or Polyline in the Document, counting each in the SimpleReport. The report also carries the
// Budget that limits how much one file may create, and admit turns away entities with extreme
// values. After that come finish_document, which tidies the layers, the clamped conversions to
// whole numbers, and the splitting of text into lines and decimal numbers.
constexpr double kPi = std::numbers::pi;

// Plain pointers to the entities in document order. The document keeps ownership, so they are
// valid only while it lives and keeps those entities.
std::vector<const vm::Entity*> all(const Document& d) {
    std::vector<const vm::Entity*> out;
    for (const auto& e : d.entities) out.push_back(e.get());
    return out;
}

TEST(SimpleReport, SummaryOrdersByCountThenFirstCountedAndListsWarnings) {
    SimpleReport r;
    r.fmt = "SVG";
    // Counted first but only once, so it must come last in the line: the order goes by count, and
    // the order of counting only settles ties.
    r.imported.add("tekst");
    for (int i = 0; i < 6; ++i) r.imported.add("linia");
    for (int i = 0; i < 3; ++i) r.imported.add("okrąg");
    // Skipped things have their own list and stay out of the total of 10.
    r.skipped.add("obraz w SVG");
    EXPECT_EQ(r.summary(), "SVG: wczytano 10 obiektów (linia×6, okrąg×3, tekst×1); pominięto: obraz w SVG×1");
    r.warnings = {"a", "b"};
    r.associated = 5;  // never shown
    EXPECT_EQ(r.summary(),
              "SVG: wczytano 10 obiektów (linia×6, okrąg×3, tekst×1); pominięto: obraz w SVG×1; UWAGA: a; UWAGA: b");
    // A count given outright keeps its first place among equal counts.
    SimpleReport s;
    s.fmt = "PDF";
    s.imported.add("łuk", 2);
    s.imported.add("linia", 2);
    // The count is set to the value it already has. Were the entry moved to the end instead,
    // "linia" would come first among the two equal counts.
    s.imported.set("łuk", 2);
    EXPECT_EQ(s.summary(), "PDF: wczytano 4 obiektów (łuk×2, linia×2)");
}

TEST(SimpleReport, EmptyWithOneWarning) {
    SimpleReport r;
    r.fmt = "HPGL";
    r.warnings.push_back("plik nie zawiera rysowanych ruchów (PD)");
    // With nothing imported the brackets with the breakdown are left out, and so is the list of
    // skipped things.
    EXPECT_EQ(r.summary(), "HPGL: wczytano 0 obiektów; UWAGA: plik nie zawiera rysowanych ruchów (PD)");
}

// The builder works on this document and report, so both must be declared before it: members are
// built in that order and destroyed in reverse. gtest makes a new fixture for each test.
struct PathBuilderTest : ::testing::Test {
    Document doc;
    SimpleReport rep;
    PathBuilder b{doc, rep, "L1"};
};

TEST_F(PathBuilderTest, PointsCloserThanTolAddNothing) {
    b.move_to(0, 0);
    // About 7e-7 away from the start, which counts as the same point.
    b.line_to(5e-7, 5e-7);
    EXPECT_EQ(b.pts.size(), 1u);
    // A path of a single point makes no entity, yet flush still empties it, so the next line_to
    // starts afresh.
    b.flush();
    EXPECT_TRUE(doc.entities.empty());
    EXPECT_TRUE(b.pts.empty());
    // A line_to with no open path only opens one.
    b.line_to(3, 4);
    ASSERT_EQ(b.pts.size(), 1u);
    EXPECT_EQ(b.pts[0].x, 3);
}

TEST_F(PathBuilderTest, SquareClosedByLineOrByCloseIsFourVertices) {
    // Both ways run through the same builder, one after the other; flush leaves nothing behind
    // that could join the two squares.
    for (bool by_close : {false, true}) {
        b.move_to(0, 0);
        b.line_to(10, 0);
        b.line_to(10, 10);
        b.line_to(0, 10);
        if (by_close) b.close();
        else b.line_to(0, 0);
        b.flush();
    }
    const auto es = all(doc);
    ASSERT_EQ(es.size(), 2u);
    for (const auto* e : es) {
        ASSERT_EQ(e->kind(), Kind::Polyline);
        // The cast is valid only because the kind was asserted just before it.
        const auto& p = static_cast<const vm::Polyline&>(*e);
        EXPECT_TRUE(p.closed);
        // The return to 0,0 is expressed by the closed flag and not by a fifth vertex that repeats
        // the first.
        EXPECT_EQ(p.vertices.size(), 4u);
        EXPECT_EQ(p.layer, "L1");
        // No colour of its own is set on the entity; only its layer is given.
        EXPECT_FALSE(p.color.has_value());
    }
    EXPECT_EQ(rep.imported.get("polilinia"), 2);
    EXPECT_TRUE(doc.layers.contains("L1"));
}

TEST_F(PathBuilderTest, FullTurnIsACircleAndQuarterTurnsAreArcsStoredCounterClockwise) {
    b.move_to(10, 0);
    // Arguments are the end point, the centre and the signed sweep in radians. The end equals the
    // start here, so only the sweep tells a full turn from no movement at all.
    b.arc_to(10, 0, 0, 0, 2 * kPi);
    b.flush();
    b.move_to(10, 0);
    b.arc_to(0, 10, 0, 0, kPi / 2);
    b.flush();
    b.move_to(0, 10);
    // Clockwise from 90 to 0 degrees. An Arc has no direction, so start and end are swapped and
    // the result equals the counter-clockwise quarter before it.
    b.arc_to(10, 0, 0, 0, -kPi / 2);
    b.flush();
    // A full turn clockwise from a point other than angle 0 still closes.
    b.move_to(0, -3);
    // The end point 99,99 is deliberately off the circle: for a full turn the path returns to its
    // start, and the radius 3 comes from the start's distance to the centre.
    b.arc_to(99, 99, 0, 0, -2 * kPi);
    b.flush();
    const auto es = all(doc);
    ASSERT_EQ(es.size(), 4u);
    ASSERT_EQ(es[0]->kind(), Kind::Circle);
    EXPECT_DOUBLE_EQ(static_cast<const vm::Circle&>(*es[0]).radius, 10);
    for (int k : {1, 2}) {
        ASSERT_EQ(es[k]->kind(), Kind::Arc);
        const auto& a = static_cast<const vm::Arc&>(*es[k]);
        EXPECT_NEAR(a.start, 0, 1e-9);
        EXPECT_NEAR(a.end, 90, 1e-9);
        EXPECT_NEAR(a.radius, 10, 1e-12);
    }
    ASSERT_EQ(es[3]->kind(), Kind::Circle);
    EXPECT_NEAR(static_cast<const vm::Circle&>(*es[3]).radius, 3, 1e-12);
    EXPECT_EQ(rep.imported.get("okrąg"), 2);
    EXPECT_EQ(rep.imported.get("łuk"), 2);
}

TEST_F(PathBuilderTest, HalvesAboutNearCentresAreACircleOtherwiseAPolylineOfTwoBulges) {
    struct Case {
        double offset;
        Kind kind;
    };
    // The two offsets lie on either side of the tolerance for taking two centres as one: 0.00005
    // apart still makes a circle, 0.0002 apart does not.
    for (const Case c : {Case{5e-5, Kind::Circle}, Case{2e-4, Kind::Polyline}}) {
        Document d;
        SimpleReport r;
        PathBuilder p(d, r);
        p.move_to(10, 0);
        p.arc_to(-10, 0, 0, 0, kPi);
        p.arc_to(10, 0, c.offset, 0, kPi);
        p.flush();
        const auto es = all(d);
        ASSERT_EQ(es.size(), 1u);
        EXPECT_EQ(es[0]->kind(), c.kind) << c.offset;
        // The builder was made without a layer name, and "0" is what it then uses.
        EXPECT_EQ(es[0]->layer, "0");
        if (c.kind == Kind::Polyline) {
            const auto& pl = static_cast<const vm::Polyline&>(*es[0]);
            EXPECT_TRUE(pl.closed);
            ASSERT_EQ(pl.vertices.size(), 2u);
            // The bulge is the tangent of a quarter of the sweep, so each half turn of pi gives
            // tan(pi/4) = 1, positive for counter-clockwise.
            EXPECT_NEAR(pl.vertices[0].bulge, 1, 1e-12);
            EXPECT_NEAR(pl.vertices[1].bulge, 1, 1e-12);
        }
    }
}

TEST_F(PathBuilderTest, ClosingWithinCloseTolOnly) {
    struct Case {
        double gap;
        bool closed;
        std::size_t vertices;
    };
    // The last point lies 0.0005 or 0.002 from the start. The nearer one is merged into the start,
    // leaving three vertices and the closed flag; the farther one stays as the fourth vertex of an
    // open path.
    for (const Case c : {Case{0.0005, true, 3}, Case{0.002, false, 4}}) {
        Document d;
        SimpleReport r;
        PathBuilder p(d, r);
        p.move_to(0, 0);
        p.line_to(10, 0);
        p.arc_to(10, 10, 10, 5, kPi);
        p.line_to(0, c.gap);
        p.flush();
        const auto es = all(d);
        ASSERT_EQ(es.size(), 1u);
        ASSERT_EQ(es[0]->kind(), Kind::Polyline);
        const auto& pl = static_cast<const vm::Polyline&>(*es[0]);
        EXPECT_EQ(pl.closed, c.closed);
        EXPECT_EQ(pl.vertices.size(), c.vertices);
        EXPECT_NEAR(pl.vertices[1].bulge, 1, 1e-12);  // the half turn
        // A bulge belongs to the vertex where its segment starts, so the arc from 10,0 sits on
        // vertex 1 and the straight first segment leaves vertex 0 at zero.
        EXPECT_EQ(pl.vertices[0].bulge, 0);
    }
}

TEST_F(PathBuilderTest, StraightPairIsALineAndTinySweepIsStraight) {
    b.move_to(0, 0);
    // A sweep this small has no visible curve, so the segment counts as straight and the two
    // points become a Line instead of an Arc.
    b.arc_to(5, 0, 2.5, 0, 1e-13);
    b.flush();
    ASSERT_EQ(doc.entities.size(), 1u);
    EXPECT_EQ(all(doc)[0]->kind(), Kind::Line);
    EXPECT_EQ(rep.imported.get("linia"), 1);
    // An arc with no open path opens one at its end point.
    b.arc_to(7, 7, 0, 0, 1.0);
    ASSERT_EQ(b.pts.size(), 1u);
    EXPECT_EQ(b.pts[0].x, 7);
}

TEST_F(PathBuilderTest, ANumberThatIsNotFiniteEndsThePathAndIsDropped) {
    const double inf = std::numeric_limits<double>::infinity();
    b.move_to(0, 0);
    b.line_to(10, 0);
    b.line_to(inf, 0);  // the line so far is made
    b.line_to(20, 0);   // opens a new path
    // The centre is not a number, so the path opened at 20,0 ends here. It has just one point and
    // leaves no entity.
    b.arc_to(30, 0, std::nan(""), 0, 1.0);
    b.move_to(inf, 1);
    // The refused move_to opened nothing, which makes the following flush a step without effect.
    EXPECT_TRUE(b.pts.empty());
    b.flush();
    const auto es = all(doc);
    ASSERT_EQ(es.size(), 1u);
    EXPECT_EQ(es[0]->kind(), Kind::Line);
}

// Beyond the drawing's range (a thousand kilometres) a point, centre or
// radius is refused like a number that is not one, and each is counted.
TEST_F(PathBuilderTest, PointsBeyondTheRangeEndThePathAndAreCounted) {
    b.move_to(0, 0);
    b.line_to(1e9, 0);  // just within
    // Ends the path and counts the first refusal. The point is not pulled back to the limit, as
    // that would draw a line the file does not contain.
    b.line_to(2e9, 0);  // beyond: the line so far is made
    b.move_to(0, 0);
    b.arc_to(10, 0, 5, 3e9, 0.5);  // a centre beyond
    b.move_to(-5e9, 0);
    b.flush();
    const auto es = all(doc);
    ASSERT_EQ(es.size(), 1u);
    EXPECT_EQ(es[0]->kind(), Kind::Line);
    // One each for the point at 2e9, the arc centre at 3e9 and the move to -5e9.
    EXPECT_EQ(rep.skipped.get(vm::readers::POINT_OUT_OF_RANGE), 3);
    // No format name was set, so the line has no prefix and starts with a capital letter.
    EXPECT_EQ(rep.summary(), "Wczytano 1 obiektów (linia×1); pominięto: punkt poza zakresem rysunku×3");
}

// Every vertex is taken from the file's budget: once it is spent the path
// so far becomes its entity and nothing more is added.
TEST_F(PathBuilderTest, TheVertexBudgetEndsTheDrawing) {
    using vm::readers::Budget;
    // Uses up all but five vertices at once, which saves the test from drawing millions of them.
    ASSERT_TRUE(rep.budget.take_vertices(Budget::MAX_VERTICES - 5));
    b.move_to(0, 0);
    // move_to takes one vertex and the first four lines the other four; the fifth line finds the
    // budget empty, and the path ends at 4,0.
    for (int i = 1; i <= 10; ++i) b.line_to(i, i % 2);
    EXPECT_TRUE(rep.budget.spent());
    EXPECT_EQ(rep.budget.limit(), Budget::Limit::Vertices);
    // Must change nothing: once the budget is spent, a later line does not open a new path either.
    b.line_to(20, 0);
    b.flush();
    const auto es = all(doc);
    ASSERT_EQ(es.size(), 1u);
    EXPECT_EQ(static_cast<const vm::Polyline&>(*es[0]).vertices.size(), 5u);
    EXPECT_EQ(rep.budget.note(), "plik zbyt złożony — wczytano tylko początek rysunku (limit 10 mln wierzchołków)");
}

TEST(Budget, EachCountSpendsOnceAndTextsAreCutAtACharacter) {
    using vm::readers::Budget;
    Budget b;
    // Taking exactly the maximum is still allowed; only the next byte is refused and sets the
    // limit.
    EXPECT_TRUE(b.take_bytes(Budget::MAX_BYTES));
    EXPECT_EQ(b.bytes_left(), 0u);
    EXPECT_FALSE(b.take_bytes(1));
    EXPECT_EQ(b.limit(), Budget::Limit::Bytes);
    EXPECT_TRUE(b.take_entity());  // other counts still give (what was built is one entity)
    EXPECT_EQ(b.note(), "plik zbyt złożony — wczytano tylko początek rysunku (limit 256 MB danych)");
    // A text of two-byte letters is cut before the letter that crosses 1 MiB.
    std::string t;
    // Each letter takes two bytes in UTF-8, so the text is twice as long as the limit.
    for (std::size_t i = 0; i < Budget::MAX_TEXT_BYTES; ++i) t += "ż";
    Budget c;
    const std::string_view cut = vm::readers::cut_text("a" + t, c);
    // The "a" in front puts the letters at odd offsets. The limit is even, so it falls in the
    // middle of a letter, and the cut goes back one byte to keep the UTF-8 whole.
    EXPECT_EQ(cut.size(), Budget::MAX_TEXT_BYTES - 1);
    EXPECT_TRUE(c.text_cut);
    Budget d;
    EXPECT_EQ(vm::readers::cut_text("krótki", d), "krótki");
    EXPECT_FALSE(d.text_cut);
}

TEST(Budget, TheDoorRefusesWhatLiesBeyondTheRange) {
    Document doc;
    SimpleReport rep;
    // Centre and radius are finite each by itself, but their sum, 2e308, is more than a double can
    // hold, so the circle's extent would be infinite.
    auto far_circle = vm::make<vm::Circle>(vm::Pt{1e308, 0}, 1e308);
    // Both points are ordinary; only the bulge is out of bounds, so looking at coordinates alone
    // would let this through.
    auto bulge = vm::make<vm::Polyline>(std::vector<vm::Vertex>{{0, 0, 1e308}, {1, 0, 0}}, false);
    auto tall = vm::make<vm::Text>();
    tall->height = std::numeric_limits<double>::infinity();
    auto ok = vm::make<vm::Line>(vm::Pt{0, 0}, vm::Pt{1, 0});
    EXPECT_FALSE(vm::readers::admit(doc, rep, far_circle, "okrąg"));
    EXPECT_FALSE(vm::readers::admit(doc, rep, bulge, "polilinia"));
    EXPECT_FALSE(vm::readers::admit(doc, rep, tall, "tekst"));
    EXPECT_TRUE(vm::readers::admit(doc, rep, ok, "linia"));
    EXPECT_EQ(rep.summary(), "Wczytano 1 obiektów (linia×1); pominięto: obiekt poza zakresem rysunku×3");
    // Refused entities are not charged to the budget; only the line is.
    EXPECT_EQ(rep.budget.entities(), 1u);
}

TEST(FinishDocument, DropsUnusedLayersKeepsZeroAndColoursKolorLayers) {
    auto doc = vm::readers::new_document("a/b.svg");
    EXPECT_EQ(doc->file_path, "a/b.svg");
    EXPECT_FALSE(doc->dxf_version.has_value());
    EXPECT_EQ(doc->source_units, 4);
    // The order matters, as the expected list keeps it. "KOLOR 00FF00" is the one layer here that
    // gets no entity and must disappear.
    for (const char* name : {"KOLOR FF0000", "KOLOR 000000", "KOLOR FFFFFF", "KOLOR XYZ123", "KOLOR 00FF00", "KOLOR 0000ff",
                             "X", "KOLOR 12"}) {
        doc->ensure_layer(name);
    }
    doc->layers.find("KOLOR 0000ff")->color = 3;  // set already: kept
    // Removed on purpose to show that finish_document puts it back, which is why "0" stands last
    // in the result.
    doc->layers.erase("0");
    for (const char* name : {"X", "KOLOR FFFFFF", "KOLOR FF0000", "KOLOR 000000", "KOLOR XYZ123", "KOLOR 0000ff", "KOLOR 12"}) {
        auto l = vm::make<vm::Line>(vm::Pt{0, 0}, vm::Pt{1, 0});
        l->layer = name;
        doc->add(l);
    }
    vm::readers::finish_document(*doc);
    std::vector<std::pair<std::string, std::int64_t>> got;
    for (const auto& l : doc->layers) got.emplace_back(l.name, l.color);
    // Only a name whose rest reads as a hex number sets a colour: "KOLOR 12" gives 0x12 although
    // it is short, while "XYZ123" stays at 7 like the plain layer "X". Black and white both give 7
    // rather than a colour value of their own.
    const std::vector<std::pair<std::string, std::int64_t>> want{
        {"KOLOR FF0000", vm::colors::from_int(0xFF0000)},
        {"KOLOR 000000", 7},
        {"KOLOR FFFFFF", 7},
        {"KOLOR XYZ123", 7},
        {"KOLOR 0000ff", 3},
        {"X", 7},
        {"KOLOR 12", vm::colors::from_int(0x12)},
        {"0", 7}};
    EXPECT_EQ(got, want);
}

TEST(WholePart, ClampsBeforeConvertingAndTruncates) {
    using vm::readers::whole_int;
    using vm::readers::whole_part;
    EXPECT_EQ(whole_int(2.9), 2);
    // Cut towards zero; rounding down would give -3.
    EXPECT_EQ(whole_int(-2.9), -2);
    // Converting a double that does not fit into an int is undefined in C++, so the limit has to
    // be applied while the value is still a double.
    EXPECT_EQ(whole_int(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(whole_int(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(whole_int(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
    // Comparisons with NaN are false, so clamping cannot catch it; the second argument is returned
    // instead.
    EXPECT_EQ(whole_int(std::nan(""), 7), 7);
    // The largest long long has no exact double and rounds up to 2^63, which no longer fits, so
    // the upper bound must be returned as an integer and not converted back.
    EXPECT_EQ(whole_part(1e19, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()),
              std::numeric_limits<long long>::max());
    EXPECT_EQ(whole_part(-5.5, 0, 10), 0);
}

}  // namespace

#include "fileio/readers/text_lines.h"

namespace {

TEST(TextLines, LinesNumbersAndTrimming) {
    using vm::readers::decimal_value;
    EXPECT_EQ(decimal_value("3."), 3.0);
    EXPECT_EQ(decimal_value(".5"), 0.5);
    EXPECT_EQ(decimal_value("+1.25"), 1.25);
    // Equality treats 0.0 and -0.0 as the same, so this only shows that the text is accepted; the
    // sign is checked bit by bit in the next test.
    EXPECT_EQ(decimal_value("-0"), -0.0);
    // Too many digits give infinity with the right sign and not an empty result, so the caller can
    // tell an oversized number from a malformed one.
    EXPECT_TRUE(std::isinf(*decimal_value("-1" + std::string(400, '0'))));
    EXPECT_EQ(decimal_value("0." + std::string(400, '0') + "1"), 0.0);
    // The whole text must be the number: exponents, hex, blanks and trailing signs are refused, as
    // is a sign or point without a digit.
    for (const char* bad : {"", ".", "-", "1.2.3", "1e5", "0x10", " 1", "1-"}) EXPECT_FALSE(decimal_value(bad)) << bad;
    const std::vector<std::string_view> want{"a", "b", "", "c", "d", "e", "f"};
    // "\r\n" is one line end but "\n\r" is two, which gives the empty third line. The bytes 0x0B
    // and 0x85 end a line as well. The literal is split before "d" and "e" because they are hex
    // digits.
    EXPECT_EQ(vm::readers::text_lines("a\r\nb\n\rc\x0b" "d\x85" "e\rf"), want);
    // An empty text has no lines at all, not one empty line.
    EXPECT_TRUE(vm::readers::text_lines("").empty());
    EXPECT_EQ(vm::readers::trimmed(" \t x y \r\n"), "x y");
}

// Numbers of up to 15 digits are worked out without from_chars: to the
// last bit what from_chars gives, sign, zeros and all.
TEST(TextLines, ShortNumbersAsFromChars) {
    // A fixed seed, so a failing number turns up again in the next run.
    std::uint64_t s = 99;
    auto rnd = [&](int n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods. The shift leaves 31 bits, so the result is never negative.
        return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(n));
    };
    for (int k = 0; k < 200000; ++k) {
        std::string t = rnd(3) == 0 ? "-" : (rnd(5) == 0 ? "+" : "");
        // -1 means no decimal point at all. Otherwise whole and frac add up to at most 16 digits,
        // for example 8 + 8, one more than the short way handles, so both sides of that border are
        // met.
        const int whole = rnd(9), frac = rnd(4) == 0 ? -1 : rnd(17 - std::min(whole, 8));
        for (int i = 0; i < whole; ++i) t += static_cast<char>('0' + rnd(10));
        // With frac at 0 the text ends in the point, as in "12.", which must be accepted too.
        if (frac >= 0) t += '.';
        // Nines are made more frequent, about four in ten, to get more values close to a carry.
        for (int i = 0; i < frac; ++i) t += static_cast<char>('0' + (rnd(3) == 0 ? 9 : rnd(10)));
        // Without a digit the text would be "", "-" or "." and rightly refused; the 7 turns "-."
        // into "-.7".
        if (whole + std::max(frac, 0) == 0) t += '7';
        // from_chars does not accept a leading plus, so the sign is taken off here and put back on
        // the result.
        const std::string digits = t[0] == '-' || t[0] == '+' ? t.substr(1) : t;
        double want = 0.0;
        std::from_chars(digits.data(), digits.data() + digits.size(), want);
        // Negating also turns 0.0 into -0.0, which the comparison of bits expects for a text such
        // as "-0".
        if (t[0] == '-') want = -want;
        const auto got = vm::readers::decimal_value(t);
        ASSERT_TRUE(got) << t;
        // Comparing bits tells -0.0 from 0.0 and shows an error in the last place, which a
        // tolerance would hide.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(want)) << t;
    }
}

}  // namespace
