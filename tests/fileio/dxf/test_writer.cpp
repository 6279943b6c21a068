// The DXF writer's parts: number text, string encoding, what each version
// refuses, names, XDATA, MTEXT chunks and saving that never leaves a
// half-written file.
#include <gtest/gtest.h>

// The cases fill the writer's argument structs by designated initialisers
// that name only what each case needs; g++ 12 warns for every member left
// to its default.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <bit>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "core/geom/num.h"
#include "fileio/dxf/codepage.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf/writer.h"
#include "fileio/dxf/writer_out.h"
#include "support/files.h"
#include "support/paths.h"

namespace {

namespace dxf = vm::dxf;

std::string real_text(double v) {
    char buf[64];
    return std::string(buf, dxf::format_real(buf, v));
}

std::string out_dir() {
    const std::string d = vm::test::binary_dir() + "/dxf_writer";
    std::filesystem::create_directories(d);
    return d;
}

using vm::test::read_all;

TEST(DxfWriterNumbers, ShortestPlainText) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},         {-0.0, "0.0"},           {1.0, "1.0"},           {-2.0, "-2.0"},
        {0.1, "0.1"},         {0.5, "0.5"},            {1e-5, "0.00001"},      {123456.789, "123456.789"},
        {1e15, "1000000000000000.0"}, {2.5e15, "2500000000000000.0"}, {1e16, "1e+16"}, {1e-11, "1e-11"},
        {1.5e-10, "0.00000000015"},    {1.0 / 3.0, "0.3333333333333333"},   {-7.25, "-7.25"},
        {2 * std::numbers::pi, "6.283185307179586"},
    };
    for (const auto& [v, want] : cases) EXPECT_EQ(real_text(v), want) << v;
}

// Every finite double reads back exactly, also under a locale whose decimal
// separator is a comma.
TEST(DxfWriterNumbers, RoundTripAnyLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "pl_PL.UTF-8");
    std::mt19937_64 rnd(11);
    std::uniform_real_distribution<double> coord(-1e6, 1e6);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 200000; ++i) {
        double v = i % 2 ? coord(rnd) : std::bit_cast<double>(bits(rnd));
        if (!std::isfinite(v)) continue;
        const std::string s = real_text(v);
        EXPECT_EQ(s.find(','), std::string::npos) << s;
        const auto back = vm::num::parse_double(s);
        ASSERT_TRUE(back) << s;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v)) << s;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(DxfWriterStrings, CodePageWithEscapes) {
    const dxf::StringEncoder cp1250(false, 1250);
    // Ø is not in cp1250; ±, ą, ę, ł, Ż are.
    EXPECT_EQ(cp1250.encode("Ø10 ±0,1 ąęłŻ"), "\\U+00D810 \xB1"
                                                "0,1 \xB9\xEA\xB3\xAF");
    EXPECT_EQ(cp1250.encode("€"), "\x80");
    EXPECT_EQ(cp1250.encode("😀"), "\\U+D83D\\U+DE00");
    const dxf::StringEncoder utf8(true, 1250);
    EXPECT_EQ(utf8.encode("Ø10 ±0,1 ąęłŻ"), "Ø10 ±0,1 ąęłŻ");
    EXPECT_TRUE(utf8.plain("Ø10 ±0,1 ąęłŻ"));
    EXPECT_FALSE(cp1250.plain("ą"));
    for (const auto* enc : {&cp1250, &utf8}) {
        // A backslash that would start an escape, and control characters.
        EXPECT_EQ(enc->encode("C:\\U+0041\\M+1234"), "C:\\U+005CU+0041\\U+005CM+1234");
        EXPECT_EQ(enc->encode("a\\Pb"), "a\\Pb");
        EXPECT_EQ(enc->encode("a\nb\r\tc"), "a^Jb^M\tc");
    }
}

// What the encoder writes, the reading side decodes back to the same text.
TEST(DxfWriterStrings, DecoderReadsWhatEncoderWrites) {
    const std::string samples[] = {"Ø10 ±0,1 ąęłŻ", "PODKŁAD", "C:\\U+0041 x", "Ελληνικά и кириллица", "😀 ok",
                                   "a\\Pb \\A1;"};
    for (int cp : {1250, 1252}) {
        const dxf::StringEncoder enc(false, cp);
        const dxf::Decoder dec(false, cp);
        for (const auto& s : samples) EXPECT_EQ(dec.decode(enc.encode(s)), s) << cp << " " << s;
    }
    const dxf::StringEncoder enc(true, 1250);
    const dxf::Decoder dec(true, 1252);
    for (const auto& s : samples) EXPECT_EQ(dec.decode(enc.encode(s)), s) << s;
}

TEST(DxfWriterDocument, VersionsByCodeOrReleaseName) {
    EXPECT_EQ(dxf::NewDocument("R2010").version(), "AC1024");
    EXPECT_EQ(dxf::NewDocument("ac1032").version(), "AC1032");
    EXPECT_EQ(dxf::NewDocument("R12").version(), "AC1009");
    for (const char* bad : {"R14", "AC1014", "2010", ""}) {
        try {
            dxf::NewDocument d(bad);
            ADD_FAILURE() << bad;
        } catch (const dxf::DxfError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Nieobsługiwana wersja DXF: ") + bad);
        }
    }
}

// R12 cannot hold these; asking fails with a Polish message and keeps
// nothing of the entity.
TEST(DxfWriterDocument, R12RefusesWhatItCannotHold) {
    dxf::NewDocument d("R12");
    auto& msp = d.modelspace();
    EXPECT_THROW(msp.add_ellipse({.major_axis = {1, 0, 0}, .ratio = 0.5}), dxf::DxfError);
    EXPECT_THROW(msp.add_hatch({}), dxf::DxfError);
    EXPECT_THROW(msp.add_mtext({.text = "a"}), dxf::DxfError);
    EXPECT_THROW(d.add_image_def({.file_name = "a.png"}), dxf::DxfError);
    EXPECT_THROW(d.header().add_custom("A", "B"), dxf::DxfError);
    EXPECT_EQ(msp.size(), 0u);
    // A lightweight polyline becomes a 2D POLYLINE.
    const dxf::LwVertex vs[] = {{0, 0, 0, 0, 0.5}, {10, 0, 0, 0, 0}};
    msp.add_lwpolyline({.vertices = vs});
    const auto doc = dxf::read_memory(d.to_bytes(), {.recover = false});
    ASSERT_EQ(doc.entities.size(), 1u);
    EXPECT_EQ(doc.entities[0].type, "POLYLINE");
    EXPECT_EQ(doc.entities[0].as<dxf::PolylineData>()->vertices[0].bulge, 0.5);
    EXPECT_FALSE(doc.header.find("$INSUNITS"));
}

TEST(DxfWriterDocument, BadInputIsRefusedWithoutTraces) {
    dxf::NewDocument d("R2010");
    auto& msp = d.modelspace();
    msp.add_line({.end = {1, 1, 0}});
    try {
        msp.add_line({.start = {0, 0, 0}, .end = {std::nan(""), 1, 0}});
        ADD_FAILURE();
    } catch (const dxf::DxfError& e) {
        EXPECT_NE(std::string(e.what()).find("LINE"), std::string::npos) << e.what();
    }
    dxf::Attribs dashed;
    dashed.linetype = "NIEZNANY";
    EXPECT_THROW(msp.add_circle({.radius = 1}, dashed), dxf::DxfError);
    dxf::Attribs bad_color;
    bad_color.color = 300;
    EXPECT_THROW(msp.add_circle({.radius = 1}, bad_color), dxf::DxfError);
    EXPECT_THROW(msp.add_text({.text = "a", .style = "BRAK"}), dxf::DxfError);
    EXPECT_THROW(msp.add_ellipse({.major_axis = {1, 0, 0}, .ratio = 2.0}), dxf::DxfError);
    EXPECT_THROW(msp.add_dimension({.block = "*D9"}), dxf::DxfError);
    const dxf::Tag bad_xdata[] = {dxf::Tag::integer(70, 1)};
    dxf::Attribs with_bad_xdata;
    with_bad_xdata.xdata = bad_xdata;
    EXPECT_THROW(msp.add_point({}, with_bad_xdata), dxf::DxfError);
    EXPECT_THROW(dxf::NewDocument::dim_var("dimnothing", 1.0), dxf::DxfError);
    EXPECT_EQ(msp.size(), 1u);
    msp.add_line({.end = {2, 2, 0}});
    const auto doc = dxf::read_memory(d.to_bytes(), {.recover = false});
    ASSERT_EQ(doc.entities.size(), 2u);
    EXPECT_EQ(doc.entities[1].as<dxf::LineData>()->end.x, 2.0);
}

// Layers used by entities but never defined are added; names with
// characters DXF refuses are written with "_" in the table and in every
// reference alike.
TEST(DxfWriterDocument, LayersAndNames) {
    dxf::NewDocument d("R2000");
    dxf::Attribs at;
    at.layer = "A/B:C";
    d.modelspace().add_line({.end = {1, 0, 0}}, at);
    at.layer = "nowa";
    d.modelspace().add_line({.end = {1, 0, 0}}, at);
    d.layer("Ukryta").color = -3;
    const auto doc = dxf::read_memory(d.to_bytes(), {.recover = false});
    EXPECT_EQ(doc.entities[0].layer, "A_B_C");
    ASSERT_TRUE(doc.layer("A_B_C"));
    ASSERT_TRUE(doc.layer("nowa"));
    EXPECT_EQ(doc.layer("nowa")->color, 7);
    EXPECT_TRUE(doc.layer("Ukryta")->off());
    EXPECT_EQ(doc.layer("Ukryta")->color, -3);
}

// XDATA given twice for one application ends as one group; an application
// id missing from the table is added.
TEST(DxfWriterDocument, XdataGroupsAndAppids) {
    dxf::NewDocument d("R2013");
    auto& msp = d.modelspace();
    const auto ref = msp.add_line({.end = {1, 0, 0}});
    const dxf::Tag a[] = {dxf::Tag::text(1000, "LEADER"), dxf::Tag::text(1000, "LD3")};
    const dxf::Tag b[] = {dxf::Tag::text(1000, "{\"text\": \"x\"}")};
    const dxf::Tag c[] = {dxf::Tag::integer(1070, 7)};
    msp.add_xdata(ref, "OSTRANVELDE", a);
    msp.add_xdata(ref, "INNA", c);
    msp.add_xdata(ref, "ostranvelde", b);
    msp.add_line({.end = {2, 0, 0}});
    const auto doc = dxf::read_memory(d.to_bytes(), {.recover = false});
    ASSERT_EQ(doc.entities.size(), 2u);
    const auto& e = doc.entities[0];
    EXPECT_EQ(e.xdata_appids(), (std::vector<std::string_view>{"OSTRANVELDE", "INNA"}));
    const auto x = e.xdata("OSTRANVELDE");
    ASSERT_EQ(x.size(), 3u);
    EXPECT_EQ(x[2].str(), "{\"text\": \"x\"}");
    EXPECT_TRUE(doc.appid("INNA"));
    EXPECT_TRUE(doc.entities[1].xdata().empty());
}

// Long MTEXT is cut into chunks of at most 250 bytes between characters
// and escapes, and reads back whole.
TEST(DxfWriterDocument, MTextChunks) {
    std::string text;
    for (int i = 0; i < 130; ++i) text += "łØ\\P";
    for (const char* version : {"R2000", "R2018"}) {
        dxf::NewDocument d(version, {.crlf = false});
        d.modelspace().add_mtext({.text = text, .height = 2.5});
        const std::string bytes = d.to_bytes();
        const auto doc = dxf::read_memory(bytes, {.recover = false});
        ASSERT_EQ(doc.entities.size(), 1u);
        EXPECT_EQ(doc.entities[0].as<dxf::MTextData>()->text, text) << version;
        std::istringstream lines(bytes);
        std::string code, value;
        int chunks = 0;
        while (std::getline(lines, code) && std::getline(lines, value)) {
            if (code != "  3" && code != "  1") continue;
            EXPECT_LE(value.size(), 250u);
            chunks += code == "  3";
        }
        EXPECT_GE(chunks, 2) << version;
    }
}

TEST(DxfWriterDocument, LineEnds) {
    dxf::NewDocument crlf("R2010");
    dxf::NewDocument lf("R2010", {.crlf = false});
    EXPECT_EQ(crlf.to_bytes().substr(0, 12), "  0\r\nSECTION");
    const std::string plain = lf.to_bytes();
    EXPECT_EQ(plain.substr(0, 11), "  0\nSECTION");
    EXPECT_EQ(plain.find('\r'), std::string::npos);
    EXPECT_EQ(plain.substr(plain.size() - 8), "  0\nEOF\n");
}

// Saving replaces the target only with a complete file; a failure leaves
// the old file as it was and no temporary file behind.
TEST(DxfWriterSave, FailureLeavesTargetUntouched) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(out_dir()) / "save";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "rysunek.dxf").string();
    {
        std::ofstream(target) << "stara treść";
    }
    dxf::NewDocument bad("R2010");
    bad.layer("L").linetype = "BRAK";  // found missing only while writing the tables
    EXPECT_THROW(bad.save_file(target), dxf::DxfError);
    EXPECT_EQ(read_all(target), "stara treść");

    // The file system's refusals come back as complete Polish messages and
    // leave no temporary file behind.
    fs::create_directories(dir / "folder.dxf" / "zawartość");
    const struct {
        std::string path, message;
    } refused[] = {
        {(dir / "brak" / "x.dxf").string(), "Nie można zapisać pliku „" + (dir / "brak" / "x.dxf").string() +
                                                "”: folder „" + (dir / "brak").string() + "” nie istnieje."},
        {(dir / "folder.dxf").string(),
         "Nie można zapisać pliku „" + (dir / "folder.dxf").string() + "”: w miejscu pliku jest folder."},
    };
    for (const auto& c : refused) {
        try {
            dxf::NewDocument("R2010").save_file(c.path);
            ADD_FAILURE() << c.path;
        } catch (const dxf::DxfError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_FALSE(fs::exists(dir / "brak"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.dxf" / "zawartość"));
    fs::remove_all(dir / "folder.dxf");

    dxf::NewDocument good("R2010");
    good.modelspace().add_circle({.center = {1, 2, 0}, .radius = 3});
    good.save_file(target);
    EXPECT_EQ(read_all(target), good.to_bytes());
    int files = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);
}

}  // namespace
