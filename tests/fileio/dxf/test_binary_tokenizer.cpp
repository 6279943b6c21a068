// Binary DXF tags against their text twins, damaged binary values, the
// limits of a binary file and its batches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/num.h"
#include "fileio/dxf/tokenizer.h"

namespace {

namespace dxf = vm::dxf;
using Pairs = std::vector<std::pair<int, std::string>>;

// Appends the value's bytes as they lie in memory. The argument's type sets the width, so callers
// must cast: std::int16_t{10} adds two bytes where a plain 10 would add the four of an int.
template <class T>
void put(std::string& s, T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    s.append(b, sizeof v);
}

// The binary form of R13 on: 2-byte codes, each value by its code's type.
std::string binary_dxf(const Pairs& pairs) {
    // No length or count precedes the pairs; a reader finds the next code only by knowing how wide
    // each value is. {0, "EOF"} becomes the six bytes 00 00 45 4F 46 00.
    std::string s(dxf::BINARY_SENTINEL);
    for (const auto& [code, value] : pairs) {
        put(s, static_cast<std::int16_t>(code));
        switch (dxf::value_type(code)) {
        // The parsers' results are dereferenced unchecked, so the numbers in a test's pairs must
        // be well formed. Damage is added to the finished bytes instead.
        case dxf::ValueType::Double: put(s, *vm::num::parse_finite(value)); break;
        case dxf::ValueType::Int16: put(s, static_cast<std::int16_t>(*vm::num::parse_int(value))); break;
        case dxf::ValueType::Int32: put(s, static_cast<std::int32_t>(*vm::num::parse_int(value))); break;
        case dxf::ValueType::Int64: put(s, static_cast<std::int64_t>(*vm::num::parse_int(value))); break;
        case dxf::ValueType::Bool: s += static_cast<char>(*vm::num::parse_int(value)); break;
        case dxf::ValueType::Binary:
            // The length has one byte, so a chunk in a test can hold at most 255 bytes.
            s += static_cast<char>(value.size());
            s += value;
            break;
        // Texts, handles and comments end with a NUL, so a value must not contain one.
        default: s += value; s += '\0'; break;
        }
    }
    return s;
}

// Writes the same pairs as lines of code and value, which lets one list feed both tokenizers. A
// value must not contain a line break.
std::string text_dxf(const Pairs& pairs) {
    std::string s;
    for (const auto& [code, value] : pairs) s += std::to_string(code) + "\n" + value + "\n";
    return s;
}

// Everything one run leaves behind, kept together because the tags refer to memory owned here.
// Copying or moving a Tokens could leave its tags pointing into the old one, hence tokenize()
// fills it by reference.
struct Tokens {
    std::vector<dxf::Tag> tags;
    dxf::TokenizeResult result;
    dxf::Audit audit;
    // The message of the DxfError thrown, or empty if the run ended normally.
    std::string error;
    std::string data;  // the tags' texts point into it
    dxf::Arena arena;
};

// Tokenizes `data` with the NUL padding the tokenizers need behind it.
void tokenize(Tokens& t, std::string data, const dxf::ReadOptions& opt = {}) {
    t.data = data + std::string(dxf::PADDING, '\0');
    dxf::TagVector out;
    try {
        // The view ends before the padding, so the tokenizer sees the file's true size and the
        // extra NULs are not taken for data.
        t.result = dxf::tokenize(std::string_view(t.data.data(), data.size()), opt, t.audit, t.arena, out);
    } catch (const dxf::DxfError& e) {
        t.error = e.what();
    }
    // Done after the catch, so the tags delivered before an error are kept as well.
    t.tags.assign(out.begin(), out.end());
}

// With recovery off, a defect ends the run with an error, where the default options repair it and
// add a note.
dxf::ReadOptions strict() {
    dxf::ReadOptions o;
    o.recover = false;
    return o;
}

TEST(BinaryDxf, EveryKindOfValueReadsAsItsTextTwin) {
    // Mixes comments at the start, between and inside records with values of different widths. The
    // text of 300 characters is longer than a one-byte length could state, and the empty one
    // consists of its NUL alone.
    const Pairs pairs = {
        {999, "made by a library"}, {0, "SECTION"}, {999, "a comment"}, {2, "ENTITIES"}, {0, "LINE"},
        {5, "1A2F"},         {330, "1F"},          {100, "AcDbEntity"}, {8, "Warstwa ąę"},
        {62, "-3"},          {90, "123456"},       {160, "9000000000"}, {290, "1"},
        {10, "1.5"},         {20, "-2.25e10"},     {1040, "0.125"},    {999, "between"},
        {1, std::string(300, 'x')}, {1, ""},       {0, "ENDSEC"},      {0, "EOF"},
    };
    Tokens bin, text;
    tokenize(bin, binary_dxf(pairs), strict());
    tokenize(text, text_dxf(pairs), strict());
    ASSERT_EQ(bin.error, "");
    ASSERT_EQ(text.error, "");
    EXPECT_TRUE(bin.result.binary);
    EXPECT_TRUE(bin.result.eof_tag);
    EXPECT_EQ(bin.result.records, text.result.records);
    // 21 pairs less the 3 of code 999 leave 18 tags.
    ASSERT_EQ(bin.tags.size(), pairs.size() - 3);  // the comments are left out
    ASSERT_EQ(bin.tags.size(), text.tags.size());
    for (std::size_t i = 0; i < bin.tags.size(); ++i) {
        const dxf::Tag &b = bin.tags[i], &t = text.tags[i];
        SCOPED_TRACE(std::to_string(t.code));
        EXPECT_EQ(b.code, t.code);
        // Compares the member that the code's type fills. A handle has two, its text and its
        // number, and both must agree.
        switch (dxf::value_type(t.code)) {
        case dxf::ValueType::Double: EXPECT_EQ(b.num.f, t.num.f); break;
        case dxf::ValueType::String: EXPECT_EQ(b.str(), t.str()); break;
        case dxf::ValueType::Handle:
            EXPECT_EQ(b.str(), t.str());
            EXPECT_EQ(b.num.i, t.num.i);
            break;
        default: EXPECT_EQ(b.num.i, t.num.i); break;
        }
    }
    // Without the comments the tags begin SECTION, ENTITIES, LINE, so index 3 is the handle 1A2F,
    // which must be read as hexadecimal: 6703.
    EXPECT_EQ(bin.tags[3].num.i, 0x1A2F);
}

TEST(BinaryDxf, DamagedValuesAreRepairedOrRefusedAtTheirByte) {
    const std::string head = binary_dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}});
    // Builds the position expected in a message, counted from the end of the intact head. A bad
    // value lies at 2, behind its 2-byte code; a code cut short lies at 0.
    const auto at = [&](std::size_t extra) { return "bajt " + std::to_string(head.size() + extra); };
    const std::string cut = "dane urwane w połowie wartości";
    std::string nan_value = head;
    put(nan_value, std::int16_t{10});
    put(nan_value, std::numeric_limits<double>::quiet_NaN());
    std::string cut_double = head;
    put(cut_double, std::int16_t{10});
    // Four of the eight bytes of a real.
    cut_double += "1234";
    std::string cut_string = head;
    put(cut_string, std::int16_t{8});
    cut_string += "WARSTWA";  // no NUL before the end
    // A single byte where a code needs two.
    std::string cut_code = head + "\x08";
    struct Case {
        std::string name, data, where, what;
        std::size_t tags;  // kept in recovering mode
    };
    // The head gives 3 tags. The value that is no number is replaced by 0 and kept, making 4; a
    // value or code cut short is dropped, leaving 3.
    const Case cases[] = {
        {"a value that is no number", nan_value, at(2), "nieprawidłowa liczba (przyjęto 0)", 4},
        {"a real cut short", cut_double, at(2), cut, 3},
        {"a text without its end", cut_string, at(2), cut, 3},
        {"a code cut short", cut_code, at(0), cut, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tokens rec;
        tokenize(rec, c.data);
        EXPECT_EQ(rec.error, "");
        // Exactly one note: the cut itself is reported, and the missing end of the file adds no
        // second one.
        ASSERT_EQ(rec.audit.notes.size(), 1u);
        EXPECT_EQ(rec.audit.notes[0], c.where + ": " + c.what);
        EXPECT_EQ(rec.tags.size(), c.tags);
        Tokens str;
        tokenize(str, c.data, strict());
        // The strict message carries the same position and reason as the note, so both modes must
        // detect the defect at the same byte.
        EXPECT_EQ(str.error, "Plik binarny DXF jest uszkodzony (" + c.where + "): " + c.what + ".");
    }
    Tokens nan;
    tokenize(nan, nan_value);
    ASSERT_EQ(nan.tags.size(), 4u);
    EXPECT_EQ(nan.tags[3].num.f, 0.0);
}

TEST(BinaryDxf, LongTextsAreCutAndTheLimitsOfAWholeFileHold) {
    const std::string data =
        binary_dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "TEXT"}, {1, std::string(100, 'a')}, {0, "EOF"}});
    dxf::ReadOptions small_texts;
    small_texts.limits.max_string_bytes = 10;
    Tokens cut;
    tokenize(cut, data, small_texts);
    // All 5 tags arrive although the text was cut from 100 to 10 bytes: the rest of it must be
    // skipped, or its letters would be read as the next code.
    ASSERT_EQ(cut.tags.size(), 5u);
    EXPECT_EQ(cut.tags[3].str(), std::string(10, 'a'));
    ASSERT_EQ(cut.audit.notes.size(), 1u);
    EXPECT_NE(cut.audit.notes[0].find("zbyt długi tekst (obcięty)"), std::string::npos);

    dxf::ReadOptions few_tags;
    few_tags.limits.max_tags = 4;
    Tokens many;
    tokenize(many, data, few_tags);
    EXPECT_EQ(many.error, "Plik DXF zawiera zbyt wiele wartości (ponad 4).");
    // The limit is inclusive: the file has 5 tags, which 4 refuses and 5 lets through.
    few_tags.limits.max_tags = 5;
    Tokens enough;
    tokenize(enough, data, few_tags);
    EXPECT_EQ(enough.error, "");

    // The memory of the file and its tags, checked as they come.
    Pairs big = {{0, "SECTION"}, {2, "ENTITIES"}};
    // Each point takes 8 + 10 + 10 = 28 bytes, so 40000 of them make 1120000, already more than
    // the limit of 1048576 before any tag is counted.
    for (int i = 0; i < 40000; ++i) big.insert(big.end(), {{0, "POINT"}, {10, "1"}, {20, "2"}});
    dxf::ReadOptions little;
    little.limits.max_memory_bytes = 1u << 20;
    Tokens heavy;
    tokenize(heavy, binary_dxf(big), little);
    EXPECT_EQ(heavy.error, "Plik DXF jest zbyt duży: jego wczytanie zajęłoby ponad 1 MB pamięci.");
}

TEST(BinaryDxf, BatchesEndOnlyWhereARecordMayStart) {
    // A polyline with its vertices and SEQEND is a run of 7 tags that must stay in one batch; the
    // LINE behind it is the next place where a batch may end.
    Pairs pairs = {{0, "SECTION"}, {2, "ENTITIES"}};
    for (int i = 0; i < 5; ++i) {
        pairs.insert(pairs.end(), {{0, "POLYLINE"}, {8, "0"}, {0, "VERTEX"}, {10, "1"}, {0, "VERTEX"}, {10, "2"},
                                   {0, "SEQEND"}, {0, "LINE"}, {10, std::to_string(i)}});
    }
    pairs.insert(pairs.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    const std::string data = binary_dxf(pairs);
    const std::string padded = data + std::string(dxf::PADDING, '\0');
    // The small sizes make the wished end fall inside polylines. With 3 it falls right after the
    // first POLYLINE, and the batch has to run on to the LINE at index 9 at least. 1000 exceeds
    // the 49 tags, so everything comes in one batch.
    for (const std::size_t want : {1u, 2u, 3u, 7u, 1000u}) {
        SCOPED_TRACE(want);
        dxf::Audit audit;
        dxf::Arena arena;
        const dxf::ReadOptions opt;
        auto src = dxf::tag_source(std::string_view(padded.data(), data.size()), opt, audit, arena);
        dxf::TagVector all;
        bool more = true;
        while (more) {
            const std::size_t from = all.size();
            more = src->fill(all, want);
            // The last batch may be smaller than asked for and has no record after it, so neither
            // check applies to it.
            if (more) {
                // A batch holds at least what was asked for, and the next
                // one starts with a record of its own.
                EXPECT_GE(all.size() - from, want);
                // Looks at the raw bytes that the next batch will start with. The code is copied
                // out with memcpy because the position need not be aligned for a 16-bit read.
                const char* next = src->position();
                std::int16_t code;
                std::memcpy(&code, next, sizeof code);
                EXPECT_EQ(code, 0);
                // Built from a pointer alone, the view ends at the NUL that closes the record's
                // type.
                const std::string_view type(next + sizeof code);
                EXPECT_NE(type, "VERTEX");
                EXPECT_NE(type, "SEQEND");
            }
        }
        // The batches together must give each pair once and in order, with nothing lost or
        // repeated where they meet.
        ASSERT_EQ(all.size(), pairs.size());
        for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].code, pairs[i].first);
        EXPECT_TRUE(src->result().eof_tag);
        EXPECT_EQ(audit.repairs, 0);
    }
}

}  // namespace
