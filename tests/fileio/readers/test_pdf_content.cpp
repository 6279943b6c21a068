// The PDF reader's content tokenizer: operands of every kind, inline images,
// comments, stray brackets, and the end of a split at something left open.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "fileio/readers/pdf/pdf_content.h"
#include "fileio/readers/pdf/pdf_import.h"
#include "pdf_maker.h"
#include "support/decimal_texts.h"

namespace {

using vm::pdf::for_each_operation;
using vm::pdf::Operand;

std::string text_of(const Operand& o) {
    switch (o.kind) {
        case Operand::Kind::Number: return vm::num::shortest_plain(o.num);
        case Operand::Kind::Name: return o.text;
        case Operand::Kind::String: return "(" + o.text + ")";
        case Operand::Kind::Array: {
            std::string s = "[";
            for (const Operand& i : o.items) s += (s.size() > 1 ? " " : "") + text_of(i);
            return s + "]";
        }
        case Operand::Kind::Other: return "?";
    }
    return "";
}

// "op(a,b) op2()" with the error kind after a "|" when there is one.
std::string split(std::string_view bytes) {
    std::string out;
    const std::string err = for_each_operation(bytes, [&](std::string_view op, std::span<const Operand> args) {
        if (!out.empty()) out += " ";
        out += std::string(op) + "(";
        for (std::size_t i = 0; i < args.size(); ++i) out += (i ? "," : "") + text_of(args[i]);
        out += ")";
        return true;
    });
    return err.empty() ? out : out + " | " + err;
}

TEST(PdfContent, Tokens) {
    struct C {
        std::string in, out;
    };
    for (const C& c : std::vector<C>{
             {"0 0 m 10.5 -.5 l S", "m(0,0) l(10.5,-0.5) S()"},
             {"+3. 4 m", "m(3,4)"},
             {"1.2.3 0 m", "m(1.2,0)"},
             {"/CS#20x cs /Pattern cs", "cs(/CS x) cs(/Pattern)"},
             {"(a(b)c\\)d) Tj <41 42 4> Tj <> Tj", "Tj((a(b)c)d)) Tj((AB@)) Tj(())"},
             {"[(a) -3 [1 2] /N] TJ", "TJ([(a) -3 [1 2] /N])"},
             {"/Tag <</MCID 3 /A <</B (>>)>> >> BDC EMC", "BDC(/Tag,?) EMC()"},
             {"true false null 1 d0", "d0(?,?,?,1)"},
             {"% comment 0 0 m\n1 1 m % more", "m(1,1)"},
             {") ] } > 5 w", "w(5)"},
             {"q BI /W 2 /H 1 /CS /G /BPC 8 ID \x01EI\x02 EI Q", "q() BI() Q()"},
             {"T* ' \" d1", "T*() '() \"() d1()"},
             {"0 0 m (open", "m(0,0) | składnia"},
             {"[1 2", " | składnia"},
             {"<< /A 1", " | składnia"},
             {"BI /W 1 ID xyz", " | składnia"},
         })
        EXPECT_EQ(split(c.in), c.out) << c.in;
}

TEST(PdfContent, StoppingEndsTheSplit) {
    int n = 0;
    EXPECT_EQ(for_each_operation("q q q q", [&](std::string_view, std::span<const Operand>) { return ++n < 2; }), "");
    EXPECT_EQ(n, 2);
}

TEST(PdfContent, UnreadableRestCostsAWarning) {
    vm::test::PdfMaker m;
    m.page("0 0 595 842", "0 0 m 10 0 l S (never closed 0 5 m 10 5 l S");
    const auto r = vm::pdf::import_pdf_bytes(m.bytes(), "t.pdf");
    EXPECT_EQ(r.doc->entities.size(), 1u);
    EXPECT_EQ(r.report.warnings.front(), "fragment strony nieczytelny (składnia)");
}

// Brackets nested a hundred thousand deep are passed over without a call
// per level (one per level took the stack), with what follows them read.
TEST(PdfContent, DeepArraysAreSkippedWithoutRecursion) {
    const std::string deep = std::string(100000, '[') + "(])" + std::string(100000, ']');
    // The first levels are kept, the rest is one "other" item.
    EXPECT_EQ(split("1 2 m " + deep + " d 3 4 l"),
              "m(1,2) d(" + std::string(32, '[') + "?" + std::string(32, ']') + ") l(3,4)");
    EXPECT_EQ(split(std::string(100000, '[')), " | składnia");
    // Within the nesting kept, arrays stay arrays.
    EXPECT_EQ(split("[[1 [2]] 3] 0 d"), "d([[1 [2]] 3],0)");
}

// A run of numbers without an operator keeps only the newest operands, and
// an array only its first items: the memory of a stream of millions of
// numbers stays that of a few hundred.
TEST(PdfContent, OperandsAndArrayItemsAreCapped) {
    std::string run;
    for (int i = 0; i < 5000; ++i) run += vm::num::int_text(i) + " ";
    std::size_t seen = 0;
    double last = -1;
    for_each_operation(run + "m", [&](std::string_view, std::span<const Operand> args) {
        seen = args.size();
        last = args.back().num;
        return true;
    });
    EXPECT_LE(seen, vm::pdf::MAX_OPERANDS);
    EXPECT_GE(seen, 2u);
    EXPECT_EQ(last, 4999);
    std::size_t items = 0;
    for_each_operation("[" + run + "] 0 d", [&](std::string_view, std::span<const Operand> args) {
        items = args.front().items.size();
        return true;
    });
    EXPECT_EQ(items, vm::pdf::MAX_OPERANDS);
}

// Numbers of every length and form come to the last bit as the number
// parser reads them (those of up to 15 digits are worked out without it).
TEST(PdfContent, NumbersAsTheParserReadsThem) {
    // A sign or a point alone would be an operator, so a number has a digit.
    const std::vector<std::string> texts = vm::test::decimal_texts(7, 20000, '3');
    std::string run;
    for (std::size_t k = 0; k < texts.size(); ++k) run += texts[k] + (k % 100 == 99 ? " m\n" : " ");
    std::vector<double> got;
    std::vector<int> decimals;
    for_each_operation(run, [&](std::string_view, std::span<const Operand> args) {
        for (const Operand& o : args) got.push_back(o.num), decimals.push_back(o.decimals);
        return true;
    });
    ASSERT_EQ(got.size(), texts.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        std::string_view t = texts[k];
        const std::size_t point = t.find('.');
        EXPECT_EQ(decimals[k], point == std::string_view::npos ? 0 : static_cast<int>(t.size() - point - 1)) << t;
        const auto v = vm::test::signed_value(t);
        const double want = v && std::isfinite(*v) ? *v : 0.0;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want)) << texts[k];
    }
}

}  // namespace
