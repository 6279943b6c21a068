// Sheets written as PDF, and printed, have their streams deflated at zlib's
// fastest level; every other deflate in the process keeps its own level.
// A zlib stream names its level class in its second byte (FLEVEL, the top
// two bits: 0 fastest, 2 default, 3 best), which is what is read here.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "fileio/qt/pdf_deflate.h"
#include "fileio/qt/pdf_export.h"
#include "fileio/qt/print_sheets.h"
#include "fileio/sheets/sheet_fixtures.h"
#include "support/files.h"

using namespace vm;
using namespace vm::sheets;

namespace {

constexpr int FASTEST = 0;
constexpr int DEFAULT = 2;
constexpr int BEST = 3;

// The level class of every zlib stream of a PDF, in file order.
std::vector<int> stream_levels(const std::string& pdf) {
    std::vector<int> out;
    for (std::size_t at = pdf.find("stream\n"); at != std::string::npos; at = pdf.find("stream\n", at + 1)) {
        if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) continue;
        if (at + 9 > pdf.size()) break;
        const auto b0 = static_cast<unsigned char>(pdf[at + 7]);
        const auto b1 = static_cast<unsigned char>(pdf[at + 8]);
        if ((b0 & 0x0f) == Z_DEFLATED && (b0 * 256 + b1) % 31 == 0) out.push_back(b1 >> 6);
    }
    return out;
}

// The level class zlib names for a stream started through deflateInit at
// `level` on this thread; the stream must inflate back to its input.
int deflate_level(int level) {
    const std::string in(20000, 'x');
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, level), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    std::string back(in.size(), '\0');
    uLongf back_len = static_cast<uLongf>(back.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &back_len,
                         reinterpret_cast<const Bytef*>(out.data()), static_cast<uLong>(out.size())),
              Z_OK);
    EXPECT_EQ(back.substr(0, back_len), in);
    return static_cast<unsigned char>(out.at(1)) >> 6;
}

std::unique_ptr<Document> drawing() {
    auto doc = std::make_unique<Document>();
    doc->add(std::make_shared<Circle>(Pt{0.0, 0.0}, 20.0));
    doc->add(std::make_shared<Line>(Pt{-30.0, -30.0}, Pt{90.0, -30.0}));
    auto text = std::make_shared<Text>();
    text->pos = {0.0, 30.0};
    text->text = "Blacha żółta";
    doc->add(text);
    return doc;
}

SheetSettings a4() {
    SheetSettings st;
    st.scale = 1.0;
    st.fmt = SheetFormat{"A4"};
    return st;
}

// A page drawn by the toolkit's PDF writer on its own, outside any sheet.
std::string plain_pdf() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter p(&writer);
        for (int i = 0; i < 200; ++i) p.drawLine(i, 0, 0, i);
        p.drawText(10, 10, QStringLiteral("tekst"));
    }
    return buffer.data().toStdString();
}

}  // namespace

TEST(SheetDeflate, SheetPdfStreamsAreDeflatedAtTheFastestLevel) {
    const auto doc = drawing();
    const std::string out = test::out_path("fast.pdf");
    export_pdf(*doc, out, a4());
    const std::vector<int> levels = stream_levels(test::read_all(out));
    ASSERT_GE(levels.size(), 2u);  // the page and at least one embedded font
    for (const int l : levels) EXPECT_EQ(l, FASTEST);
    const test::Ran check = test::run("qpdf --check '" + out + "' 2>&1");
    EXPECT_EQ(check.code, 0) << check.out;

    // Once the sheet is written, the writer deflates at its own level again.
    const std::vector<int> after = stream_levels(plain_pdf());
    ASSERT_FALSE(after.empty());
    for (const int l : after) EXPECT_EQ(l, DEFAULT);
}

TEST(SheetDeflate, PrintedSheetsAreDeflatedAtTheFastestLevel) {
    const auto doc = drawing();
    const std::string out = test::out_path("print.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out));
    print_sheets(*doc, printer, a4(), plan_print(plan_pages(*doc, a4()), std::nullopt));
    const std::vector<int> levels = stream_levels(test::read_all(out));
    ASSERT_FALSE(levels.empty());
    for (const int l : levels) EXPECT_EQ(l, FASTEST);
}

TEST(SheetDeflate, OnlyTheDefaultLevelChangesAndOnlyUnderAGuardOnItsThread) {
    EXPECT_EQ(deflate_level(Z_DEFAULT_COMPRESSION), DEFAULT);
    {
        const FastPdfDeflate outer;
        EXPECT_EQ(deflate_level(Z_DEFAULT_COMPRESSION), FASTEST);
        EXPECT_EQ(deflate_level(Z_BEST_COMPRESSION), BEST);  // an explicit level is kept
        int other_thread = -1;
        std::thread([&] { other_thread = deflate_level(Z_DEFAULT_COMPRESSION); }).join();
        EXPECT_EQ(other_thread, DEFAULT);
        {
            const FastPdfDeflate inner;
            EXPECT_EQ(deflate_level(Z_DEFAULT_COMPRESSION), FASTEST);
        }
        EXPECT_TRUE(FastPdfDeflate::active());
        EXPECT_EQ(deflate_level(Z_DEFAULT_COMPRESSION), FASTEST);
    }
    EXPECT_FALSE(FastPdfDeflate::active());
    EXPECT_EQ(deflate_level(Z_DEFAULT_COMPRESSION), DEFAULT);
}
