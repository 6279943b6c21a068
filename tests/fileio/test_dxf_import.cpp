// The DXF reader's frame: the report and its summary, header and document
// flags, layers, attribute inheritance, block explosion with its limits,
// images as underlays and the final clean-up.
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "core/geom/geosx.h"
#include "fileio/dxf_import_support.h"
#include "fileio/dxf_reader_impl.h"
#include "fileio/dxf_writer.h"
#include "support/paths.h"
#include "support/process.h"

namespace {

using namespace vm;
using namespace vm::test::dxfin;
namespace fs = std::filesystem;

// ---------------------------------------------------------------- report

TEST(ImportReport, SummaryForm) {
    import_report::ImportReport r;
    EXPECT_EQ(r.summary(), "Wczytano 0 obiektów");
    r.imported.add("Łuk");
    r.imported.add("Linia", 3);
    r.skipped.add("RAY", 2);
    r.warnings.push_back("plik miał 1 błędów struktury (naprawione)");
    EXPECT_EQ(r.summary(),
              "Wczytano 4 obiektów (Linia×3, Łuk×1); pominięto: RAY×2; UWAGA: plik miał 1 błędów struktury "
              "(naprawione)");
    r.associated = 2;
    r.fmt = "SVG";
    EXPECT_EQ(r.summary(),
              "SVG: wczytano 4 obiektów (Linia×3, Łuk×1); pominięto: RAY×2; wymiary przypięte do geometrii: 2; "
              "UWAGA: plik miał 1 błędów struktury (naprawione)");
}

TEST(ImportReport, CountsKeepFirstOrderForEqualCountsAndTakeRemovesAtZero) {
    import_report::Counts c;
    c.add("b");
    c.add("a");
    c.add("c", 2);
    EXPECT_EQ(c.text(), "c×2, b×1, a×1");
    c.take("a");
    EXPECT_EQ(c.get("a"), 0);
    EXPECT_EQ(c.size(), 2u);
    c.take("nothing");
    EXPECT_EQ(c.total(), 3);
}

TEST(DxfImport, ThreeLinesAnArcTwoRaysAndOneRepair) {
    // The ENTITIES section lacks its ENDSEC: one structural error.
    std::string ents;
    for (int i = 0; i < 3; ++i) ents += line(0, i, 10, i);
    ents += tags({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "5"}, {50, "0"}, {51, "90"}});
    for (int i = 0; i < 2; ++i)
        ents += tags({{0, "RAY"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}});
    const std::string text = tags({{0, "SECTION"}, {2, "ENTITIES"}}) + ents + tags({{0, "EOF"}});
    const auto r = import_text(text);
    EXPECT_EQ(r.report.summary(),
              "Wczytano 4 obiektów (Linia×3, Łuk×1); pominięto: RAY×2; UWAGA: plik miał 1 błędów struktury "
              "(naprawione)");
}

TEST(DxfImport, EqualCountsInTheOrderMet) {
    const auto r = import_entities(
        tags({{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}}) + line(0, 0, 1, 0) +
        tags({{0, "XLINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}}) +
        tags({{0, "RAY"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}}));
    EXPECT_EQ(r.report.summary(), "Wczytano 2 obiektów (Okrąg×1, Linia×1); pominięto: XLINE×1, RAY×1");
}

TEST(DxfImport, FileThatCannotBeReadFails) {
    EXPECT_THROW(dxf_reader::import_dxf("/nonexistent/folder/plik.dxf"), dxf::DxfError);
    const fs::path p = fs::temp_directory_path() / "vm_import_not_dxf.dxf";
    std::ofstream(p) << "to nie jest rysunek\n";
    EXPECT_THROW(dxf_reader::import_dxf(p.string()), dxf::DxfError);
    fs::remove(p);
}

// ---------------------------------------------------------------- header

struct UnitsCase {
    std::string value;
    std::string warning;  // empty: none
};

TEST(DxfImport, UnitsWarningNamesTheUnitsAndNothingIsScaled) {
    const UnitsCase cases[] = {{"1", "plik deklaruje jednostki: cale — przyjęto mm bez przeliczania"},
                               {"6", "plik deklaruje jednostki: m — przyjęto mm bez przeliczania"},
                               {"14", "plik deklaruje jednostki: 14 — przyjęto mm bez przeliczania"},
                               {"0", ""},
                               {"4", ""}};
    for (const UnitsCase& c : cases) {
        Drawing d;
        d.header = tags({{9, "$INSUNITS"}, {70, c.value}});
        d.entities = line(0, 0, 25.4, 0);
        const auto r = import_text(d.text());
        EXPECT_EQ(r.doc->source_units, std::stoi(c.value));
        if (c.warning.empty()) EXPECT_TRUE(r.report.warnings.empty()) << c.value;
        else EXPECT_EQ(r.report.warnings, std::vector<std::string>{c.warning});
        EXPECT_EQ(static_cast<const Line&>(**r.doc->entities.begin()).p2, (Pt{25.4, 0}));
    }
}

std::string linear_dim(double x1, double x2, double y, const std::string& layer_name = "0", Pairs extra = {}) {
    return tags({{0, "DIMENSION"}, {8, layer_name}, {2, "*D1"}, {10, n(x1)}, {20, n(y)}, {30, "0"}, {70, "0"},
                 {13, n(x1)}, {23, "0"}, {33, "0"}, {14, n(x2)}, {24, "0"}, {34, "0"}, {50, "0"}}) +
           tags(extra);
}

TEST(DxfImport, DimensionScaleFromTheHeaderOnlyWithDimensions) {
    struct Case {
        std::string dimscale;
        bool dims;
        double expected;
        bool flag;
    };
    const Case cases[] = {{"10", true, 10.0, true}, {"10", false, 1.0, false}, {"1", true, 1.0, false},
                          {"0", true, 1.0, false}, {"-2", true, 1.0, false}};
    for (const Case& c : cases) {
        Drawing d;
        d.header = tags({{9, "$DIMSCALE"}, {40, c.dimscale}});
        d.entities = c.dims ? linear_dim(0, 50, 10) : line(0, 0, 1, 0);
        const auto r = import_text(d.text());
        EXPECT_DOUBLE_EQ(r.doc->dimscale, c.expected) << c.dimscale;
        EXPECT_EQ(r.doc->dimscale_from_file, c.flag) << c.dimscale;
        EXPECT_EQ(r.doc->dims_in_file, c.dims);
        EXPECT_FALSE(r.doc->style_from_file);
    }
}

TEST(DxfImport, DecimalsAndToleranceHeightFromTheHeaderWithDimensions) {
    struct Case {
        std::string dimdec;
        std::string tfac;
        bool dims;
        int decimals;
        double tol_h;
    };
    const Case cases[] = {{"6", "0.5", true, 2, 0.5},  {"3", "2.0", true, 3, 0.7},  {"3", "0.5", false, 2, 0.7},
                          {"0", "0.3", true, 0, 0.3},  {"-1", "0.1", true, 2, 0.7}, {"4", "1.0", true, 4, 1.0}};
    for (const Case& c : cases) {
        Drawing d;
        d.header = tags({{9, "$DIMDEC"}, {70, c.dimdec}, {9, "$DIMTFAC"}, {40, c.tfac}});
        d.entities = c.dims ? linear_dim(0, 50, 10) : line(0, 0, 1, 0);
        const auto r = import_text(d.text());
        EXPECT_EQ(r.doc->dim_style->decimals, c.decimals) << c.dimdec;
        EXPECT_DOUBLE_EQ(r.doc->dim_style->tol_h, c.tol_h) << c.tfac;
    }
    // A $DIMDEC that is not a whole number is ignored.
    Drawing d;
    d.header = tags({{9, "$DIMDEC"}, {40, "3.5"}});
    d.entities = linear_dim(0, 50, 10);
    EXPECT_EQ(import_text(d.text()).doc->dim_style->decimals, 2);
}

TEST(DxfImport, TheProgramsDimensionStyleFromTheCustomProperty) {
    Drawing d;
    d.header = tags({{9, "$CUSTOMPROPERTYTAG"}, {1, "VELLOMAR_DIMSTYLE"}, {9, "$CUSTOMPROPERTY"},
                     {1, R"({"text_h": 5.0, "decimals": 3, "arrow_kind": "open", "tol_h": 0.5, "text_pos": "nowhere"})"},
                     {9, "$DIMTFAC"}, {40, "0.9"}, {9, "$DIMDEC"}, {70, "1"}});
    d.entities = linear_dim(0, 50, 10);
    auto r = import_text(d.text());
    EXPECT_TRUE(r.doc->style_from_file);
    EXPECT_DOUBLE_EQ(r.doc->dim_style->text_h, 5.0);
    EXPECT_EQ(r.doc->dim_style->arrow_kind, ArrowKind::Open);
    EXPECT_EQ(r.doc->dim_style->text_pos, TextPos::Above);  // a bad value is skipped alone
    EXPECT_DOUBLE_EQ(r.doc->dim_style->tol_h, 0.5);  // $DIMTFAC is not read over the property
    EXPECT_EQ(r.doc->dim_style->decimals, 1);        // $DIMDEC still is (the file has dimensions)

    d.header = tags({{9, "$CUSTOMPROPERTYTAG"}, {1, "VELLOMAR_DIMSTYLE"}, {9, "$CUSTOMPROPERTY"}, {1, "{zepsute"}});
    r = import_text(d.text());
    EXPECT_FALSE(r.doc->style_from_file);
    EXPECT_EQ(*r.doc->dim_style, dimstyle::DimStyle{});
}

TEST(DxfImport, VersionAndFilePath) {
    Drawing d;
    d.entities = line(0, 0, 1, 0);
    const auto r = import_text(d.text(), "/some/where/rysunek.dxf");
    EXPECT_EQ(r.doc->dxf_version, std::optional<std::string>("R2010"));
    EXPECT_EQ(r.doc->file_path, std::optional<std::string>("/some/where/rysunek.dxf"));
    std::string t = d.text();
    t.replace(t.find("AC1024"), 6, "AC1099");
    EXPECT_EQ(import_text(t).doc->dxf_version, std::optional<std::string>("AC1099"));
}

// ---------------------------------------------------------------- layers

TEST(DxfImport, LayersFromTheTable) {
    Drawing d;
    d.tables = table("LAYER", layer("0", 7) + layer("WYLACZONA", -5) + layer("ZAMROZONA", 3, 1) +
                                  layer("ZERO", 0) + layer("BEZ", 300) + layer("PUSTA", 2) +
                                  tags({{0, "LAYER"}, {2, "PRAWDZIWA"}, {70, "0"}, {62, "1"}, {420, "16744448"}}) +
                                  tags({{0, "LAYER"}, {2, "BEZ_LINII"}, {70, "0"}, {62, "4"}}) +
                                  layer("KRESKI", 5, 0, "HIDDEN") + layer("ASHADE", 7));
    for (const char* l : {"WYLACZONA", "ZAMROZONA", "ZERO", "BEZ", "PRAWDZIWA", "BEZ_LINII", "KRESKI", "ASHADE"})
        d.entities += line(0, 0, 1, 0, l);
    const auto r = import_text(d.text());
    const LayerTable& L = r.doc->layers;
    EXPECT_EQ(L.names(), (std::vector<std::string>{"0", "WYLACZONA", "ZAMROZONA", "ZERO", "BEZ", "PRAWDZIWA",
                                                   "BEZ_LINII", "KRESKI"}));
    EXPECT_EQ(*L.find("WYLACZONA"), (Layer{"WYLACZONA", 5, false, "CONTINUOUS"}));
    EXPECT_EQ(*L.find("ZAMROZONA"), (Layer{"ZAMROZONA", 3, false, "CONTINUOUS"}));
    EXPECT_EQ(L.find("ZERO")->color, 7);
    EXPECT_EQ(L.find("BEZ")->color, 7);
    EXPECT_EQ(L.find("PRAWDZIWA")->color, colors::from_int(0xFF8000));
    EXPECT_EQ(L.find("BEZ_LINII")->linetype, "Continuous");
    EXPECT_EQ(L.find("KRESKI")->linetype, "HIDDEN");
    EXPECT_EQ(r.report.skipped.get("warstwa ASHADE"), 1);
    EXPECT_EQ(r.doc->entities.size(), 7u);
}

TEST(DxfImport, LayersWithoutEntitiesAreDroppedButZeroStays) {
    Drawing d;
    d.tables = table("LAYER", layer("A") + layer("PODKŁAD", 8) + layer("B"));
    d.entities = line(0, 0, 1, 0, "B");
    const auto r = import_text(d.text());
    // Layer "0" is made sure of after the file's layers.
    EXPECT_EQ(r.doc->layers.names(), (std::vector<std::string>{"B", "0"}));

    // A layer that only the last entity is on is found after all the
    // others; one no entity is on still goes.
    Drawing late;
    late.tables = table("LAYER", layer("A") + layer("PUSTA") + layer("B") + layer("C"));
    for (int i = 0; i < 50; ++i) late.entities += line(i, 0, i + 1, 0, i % 2 ? "B" : "0");
    late.entities += line(0, 1, 1, 1, "C");
    EXPECT_EQ(import_text(late.text()).doc->layers.names(), (std::vector<std::string>{"B", "C", "0"}));
}

TEST(DxfImport, LayerNamesInAnotherCaseLandOnTheTablesLayer) {
    Drawing d;
    d.tables = table("LAYER", layer("Kontur", 1));
    d.entities = line(0, 0, 1, 0, "KONTUR") + line(0, 0, 1, 0, "kontur") + line(0, 0, 1, 0, "Nowa") +
                 line(0, 0, 1, 0, "NOWA");
    const auto r = import_text(d.text());
    for (const EntityPtr& e : r.doc->entities) EXPECT_TRUE(e->layer == "Kontur" || e->layer == "Nowa") << e->layer;
    EXPECT_EQ(r.doc->layers.names(), (std::vector<std::string>{"Kontur", "0", "Nowa"}));
}

// ---------------------------------------------------------------- inheritance

TEST(DxfImport, ColoursAtTheTopLevel) {
    struct Case {
        Pairs extra;
        colors::Color expected;
    };
    const Case cases[] = {
        {{{62, "256"}, {420, "255"}}, std::nullopt},        // by layer wins over a true colour
        {{{62, "3"}, {420, "255"}}, colors::from_int(255)},  // a true colour with an ACI
        {{{62, "-5"}}, 5},
        {{{62, "0"}}, std::nullopt},  // by block at the top level: by layer
        {{{62, "0"}, {420, "255"}}, std::nullopt},
        {{}, std::nullopt},
        {{{62, "1"}}, 1},
    };
    for (const Case& c : cases) {
        const auto r = import_entities(line(0, 0, 1, 0, "0", c.extra));
        EXPECT_EQ((*r.doc->entities.begin())->color, c.expected);
    }
}

TEST(DxfImport, LinetypesByLayerByBlockAndNamed) {
    const std::string blk = block("B", line(0, 0, 1, 0, "0", {{6, "BYBLOCK"}}) + line(0, 0, 2, 0, "0", {{6, "ByLayer"}}) +
                                           line(0, 0, 3, 0, "0", {{6, "DASHED2"}}));
    const std::string ins = tags({{0, "INSERT"}, {8, "A"}, {6, "CENTER"}, {2, "B"}, {10, "0"}, {20, "0"}});
    const auto r = import_entities(ins + line(0, 0, 1, 0, "0", {{6, "BYBLOCK"}}) + line(0, 0, 1, 0, "0", {{6, "HIDDEN"}}),
                                   blk);
    const auto e = all(*r.doc);
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0]->linetype, std::optional<std::string>("CENTER"));
    EXPECT_EQ(e[1]->linetype, std::nullopt);
    EXPECT_EQ(e[2]->linetype, std::optional<std::string>("DASHED2"));
    EXPECT_EQ(e[3]->linetype, std::nullopt);
    EXPECT_EQ(e[4]->linetype, std::optional<std::string>("HIDDEN"));
}

TEST(DxfImport, LayerZeroAndByBlockTakeTheReference) {
    const std::string blk =
        block("B", line(0, 0, 1, 0, "0", {{62, "0"}}) + line(0, 0, 1, 0, "WLASNA", {{62, "0"}}) +
                       line(0, 0, 1, 0, "0", {{62, "5"}}));
    const auto r = import_entities(
        tags({{0, "INSERT"}, {8, "A"}, {62, "1"}, {2, "B"}, {10, "0"}, {20, "0"}}) +
            tags({{0, "INSERT"}, {8, "C"}, {420, "65280"}, {62, "3"}, {2, "B"}, {10, "0"}, {20, "0"}}),
        blk);
    const auto e = all(*r.doc);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0]->layer, "A");
    EXPECT_EQ(e[0]->color, 1);
    EXPECT_EQ(e[1]->layer, "WLASNA");
    EXPECT_EQ(e[1]->color, 1);
    EXPECT_EQ(e[2]->layer, "A");
    EXPECT_EQ(e[2]->color, 5);
    EXPECT_EQ(e[3]->layer, "C");
    EXPECT_EQ(e[3]->color, colors::from_int(0x00FF00));
    EXPECT_EQ(r.report.summary(), "Wczytano 6 obiektów (Linia×6)");
}

// ---------------------------------------------------------------- blocks

// Blocks L0 .. L{n-1}, each inserting the next; the last holds one line.
std::string chain(int n) {
    std::string b;
    for (int i = 0; i < n; ++i) {
        const std::string body = i + 1 < n ? tags({{0, "INSERT"}, {8, "0"}, {2, "L" + std::to_string(i + 1)},
                                                   {10, "1"}, {20, "0"}})
                                           : line(0, 0, 1, 0);
        b += block("L" + std::to_string(i), body + line(0, 1, 1, 1));
    }
    return b;
}

TEST(DxfImport, BlocksNestedSeventeenDeepAreExplodedAndDeeperLosesItsLevel) {
    const std::string top = tags({{0, "INSERT"}, {8, "0"}, {2, "L0"}, {10, "0"}, {20, "0"}});
    // 17 levels: references at depths 0 .. 16.
    auto r = import_entities(top, chain(17));
    EXPECT_EQ(r.report.summary(), "Wczytano 18 obiektów (Linia×18)");
    r = import_entities(top, chain(18));
    EXPECT_EQ(r.report.summary(), "Wczytano 17 obiektów (Linia×17); pominięto: bloki zbyt głęboko zagnieżdżone×1");
    // Every level is moved by the references above it.
    double deepest = 0.0;
    for (const EntityPtr& e : r.doc->entities) deepest = std::max(deepest, static_cast<const Line&>(*e).p1.x);
    EXPECT_DOUBLE_EQ(deepest, 16.0);
}

TEST(DxfImport, ADimensionWhoseBlockHoldsItselfStopsAtTheDepthLimit) {
    const std::string self = tags({{0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {70, "2"}, {10, "0"}, {20, "0"}});
    const auto r = import_entities(self, block("*D1", line(0, 0, 1, 0) + self));
    EXPECT_EQ(r.report.summary(), "Wczytano 17 obiektów (Linia×17); pominięto: bloki zbyt głęboko zagnieżdżone×1");
}

TEST(DxfImport, ABlockBombStopsAtTheTreeLimitWithItsOwnReason) {
    // Six levels of ten references each: a million lines if expanded.
    std::string blocks = block("B6", line(0, 0, 1, 0));
    for (int i = 5; i >= 0; --i) {
        std::string body;
        for (int k = 0; k < 10; ++k)
            body += tags({{0, "INSERT"}, {8, "0"}, {2, "B" + std::to_string(i + 1)}, {10, n(k)}, {20, "0"}});
        blocks += block("B" + std::to_string(i), body);
    }
    Drawing d;
    d.blocks = blocks;
    d.entities = tags({{0, "INSERT"}, {8, "0"}, {2, "B0"}, {10, "0"}, {20, "0"}}) + line(0, 0, 5, 5);
    dxf_reader::ImportOptions opt;
    opt.max_tree_entities = 5000;
    const auto r = import_text(d.text(), {}, opt);
    EXPECT_EQ(r.report.skipped.get(std::string(dxf_reader::reason::TOO_MANY)), 1);
    EXPECT_LT(r.doc->entities.size(), 5000u);
    EXPECT_GT(r.doc->entities.size(), 1000u);
    // The entity after the bomb is read with a fresh budget.
    const auto& last = static_cast<const Line&>(*all(*r.doc).back());
    EXPECT_EQ(last.p2, (Pt{5, 5}));
}

TEST(DxfImport, MissingBlocksAndZeroScalesAreCounted) {
    // A scale of 0 collapses the plane of a circle and a text (a line just
    // becomes short).
    const auto r = import_entities(
        tags({{0, "INSERT"}, {8, "0"}, {2, "NIEMA"}, {10, "0"}, {20, "0"}}) +
            tags({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {41, "0"}}),
        block("B", tags({{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}}) +
                       tags({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "x"}}) + line(0, 0, 0, 1)));
    EXPECT_EQ(r.report.summary(),
              "Wczytano 1 obiektów (Linia×1); pominięto: obiekty bloków o skali 0×2, INSERT (brak bloku)×1");
}

TEST(DxfImport, AFailureInsideABlockEndsItsLoopOnce) {
    const std::string bad_mtext = tags({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {71, "12"}, {1, "x"}});
    const auto r = import_entities(tags({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}}),
                                   block("B", line(0, 0, 1, 0) + bad_mtext + line(0, 0, 2, 0)));
    EXPECT_EQ(r.report.summary(), "Wczytano 1 obiektów (Linia×1); pominięto: INSERT (błąd rozbicia)×1");
}

TEST(DxfImport, AFailingEntityIsCountedWithItsErrorKindAndReadingGoesOn) {
    const auto r = import_entities(
        tags({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {71, "12"}, {1, "x"}}) + line(0, 0, 1, 0));
    ASSERT_EQ(r.report.skipped.size(), 1u);
    // The kind in Polish words, not the name of an error type of the code.
    EXPECT_EQ(r.report.skipped.items()[0].first, "MTEXT (błąd: nieprawidłowy obiekt)");
    EXPECT_EQ(r.doc->entities.size(), 1u);
}

TEST(DxfImport, ACommentBeforeTheFirstSectionIsNoRepair) {
    // As most open-source CAD programs and DXF libraries write their files;
    // it was reported as "plik miał 1 błędów struktury (naprawione)".
    Drawing d;
    d.entities = line(0, 0, 1, 0);
    const auto r = import_text(tags({{999, "dxfrw 1.0"}}) + d.text());
    EXPECT_EQ(r.report.summary(), "Wczytano 1 obiektów (Linia×1)");
}

TEST(DxfImport, TheSummaryIsValidUtf8OnOneLine) {
    // Type names are raw bytes of the file: a byte that is no UTF-8, a NUL
    // (which cut the line where it was shown), an overlong form and a
    // surrogate each become one U+FFFD.
    const std::string odd = std::string("B\xFF" "AD\0X\x01", 7);
    const auto r = import_entities(tags({{0, odd}, {8, "0"}}) + tags({{0, "\xC0\xAFZ"}, {8, "0"}}) +
                                   tags({{0, "\xED\xA0\x80"}, {8, "0"}}) + tags({{0, "ŻÓŁW"}, {8, "0"}}) +
                                   tags({{0, odd}, {8, "0"}}) + line(0, 0, 1, 0));
    EXPECT_EQ(r.report.summary(), "Wczytano 1 obiektów (Linia×1); pominięto: B\uFFFDAD\uFFFDX\uFFFD×2, "
                                  "\uFFFDZ×1, \uFFFD×1, ŻÓŁW×1");
}

// Makes the conversion of every CIRCLE throw the given error while it lives.
class CircleFault {
public:
    explicit CircleFault(std::exception_ptr error) {
        error_ = std::move(error);
        dxf_reader::detail::before_convert = [](const dxf::Entity& e) {
            if (e.kind == dxf::EntityType::Circle) std::rethrow_exception(error_);
        };
    }
    ~CircleFault() {
        dxf_reader::detail::before_convert = nullptr;
        error_ = nullptr;
    }
    CircleFault(const CircleFault&) = delete;
    CircleFault& operator=(const CircleFault&) = delete;

private:
    static inline std::exception_ptr error_;
};

TEST(DxfImport, BadContentSkipsAnEntityAFaultOfTheProgramFailsTheFile) {
    const std::string circle = tags({{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}});
    struct Place {
        const char* name;
        std::string entities, blocks;
        std::string skipped;  // "%" stands for the error's kind
    };
    const Place places[] = {
        {"top level", circle + line(0, 0, 1, 0), "", "CIRCLE (błąd: %)"},
        {"block", tags({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}}), block("B", line(0, 0, 1, 0) + circle),
         "INSERT (błąd rozbicia)"},
        {"dimension parts", tags({{0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {70, "2"}, {10, "0"}, {20, "0"}}),
         block("*D1", line(0, 0, 1, 0) + circle), "DIMENSION (błąd)"},
    };
    struct Error {
        std::exception_ptr error;
        std::string kind;        // bad content: the entity is skipped
        std::string fails_with;  // a fault of the program: the file fails
    };
    const std::string fault(dxf_reader::PROGRAM_FAULT);
    const Error errors[] = {
        {std::make_exception_ptr(UserError("Zły obiekt.")), "nieprawidłowe dane", ""},
        {std::make_exception_ptr(dxf::DxfError("Zły obiekt.")), "uszkodzone dane", ""},
        {std::make_exception_ptr(dxf_reader::detail::NotFinite()), "liczba spoza zakresu", ""},
        {std::make_exception_ptr(StateFormatError("radius")), "nieprawidłowa wartość", ""},
        {std::make_exception_ptr(geosx::GeosError("GEOS: zły kształt")), "geometria nie do obliczenia", ""},
        {std::make_exception_ptr(std::logic_error("broken invariant")), "", fault + " (błąd logiki programu)."},
        {std::make_exception_ptr(std::out_of_range("index")), "", fault + " (błąd logiki programu)."},
        {std::make_exception_ptr(std::runtime_error("odd")), "", fault + " (nieznany błąd)."},
        {std::make_exception_ptr(std::bad_alloc()), "", dxf::NO_MEMORY},
    };
    for (const Place& p : places) {
        for (const Error& x : errors) {
            SCOPED_TRACE(std::string(p.name) + ", " + (x.kind.empty() ? x.fails_with : x.kind));
            const CircleFault injected(x.error);
            if (x.fails_with.empty()) {
                const auto r = import_entities(p.entities, p.blocks);
                std::string skipped = p.skipped;
                if (const auto at = skipped.find('%'); at != std::string::npos) skipped.replace(at, 1, x.kind);
                EXPECT_EQ(r.report.summary(), "Wczytano 1 obiektów (Linia×1); pominięto: " + skipped + "×1");
                continue;
            }
            try {
                import_entities(p.entities, p.blocks);
                ADD_FAILURE() << "the file was read";
            } catch (const dxf::DxfError& e) {
                EXPECT_EQ(e.what(), x.fails_with);
            }
        }
    }
}

TEST(DxfImport, AbsurdCoordinatesStillOpen) {
    // Extents beyond the range of doubles: the entities that reach beyond
    // the drawing's range (a thousand kilometres) are refused by name, the
    // rest opens and saves.
    std::string ents;
    for (int i = 0; i < 70; ++i) ents += line(-1e308, i, 1e308, i);
    ents += linear_dim(-1e308, 1e308, 5) + linear_dim(0, 1, 80) + line(0, 80, 1, 80);
    auto r = import_entities(ents);
    // The dimension across the whole range cannot be drawn (its drawing
    // overflows), so it is read as its block, which this file lacks.
    EXPECT_EQ(r.report.summary(),
              "Wczytano 2 obiektów (Wymiar×1, Linia×1); pominięto: LINE (błąd: poza zakresem "
              "rysunku)×70, DIMENSION (brak bloku)×1");
    EXPECT_NO_THROW(dxf_writer::build_dxf(*r.doc));
    // A drawing far taller than wide: only its first line lies in the range.
    ents.clear();
    for (int i = 0; i < 70; ++i) ents += line(0, i * 1e298, 300, i * 1e298);
    ents += linear_dim(0, 300, -10);
    r = import_entities(ents);
    EXPECT_EQ(r.report.summary(),
              "Wczytano 2 obiektów (Linia×1, Wymiar×1); pominięto: LINE (błąd: poza zakresem "
              "rysunku)×69; wymiary przypięte do geometrii: 1");
    // Just within the range: taken.
    r = import_entities(line(-1e9, 0, 1e9, 0) + line(0, 0, 1, 0));
    EXPECT_EQ(r.report.summary(), "Wczytano 2 obiektów (Linia×2)");
}

TEST(DxfImport, InvisibleEntitiesAndAttributes) {
    const std::string attdef = tags({{0, "ATTDEF"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "x"}, {3, "?"},
                                     {2, "TAG"}, {70, "0"}});
    const std::string ins = tags({{0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "B"}, {10, "0"}, {20, "0"}}) +
                            tags({{0, "ATTRIB"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "2"}, {1, "WIDAC"}, {2, "A"}, {70, "0"}}) +
                            tags({{0, "ATTRIB"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "2"}, {1, "UKRYTY"}, {2, "B"}, {70, "1"}}) +
                            tags({{0, "SEQEND"}, {8, "0"}});
    const auto r = import_entities(ins + line(0, 0, 1, 0, "0", {{60, "1"}}), block("B", attdef + line(0, 0, 1, 0)));
    EXPECT_EQ(r.report.summary(),
              "Wczytano 2 obiektów (Linia×1, Tekst×1); pominięto: atrybuty niewidoczne×1, niewidoczne×1");
    const auto e = all(*r.doc);
    EXPECT_EQ(static_cast<const Text&>(*e[1]).text, "WIDAC");
}

// ---------------------------------------------------------------- images

struct ImageFiles {
    fs::path dir = fs::temp_directory_path() / ("vm_import_images_" + std::to_string(::getpid()));
    ImageFiles() {
        fs::create_directories(dir / "sub");
        std::ofstream(dir / "obok.png") << "png";
        std::ofstream(dir / "sub" / "w_folderze.png") << "png";
    }
    ~ImageFiles() { fs::remove_all(dir); }
};

std::string image(const std::string& def, Pairs extra = {}) {
    return tags({{0, "IMAGE"}, {8, "PODKŁAD"}, {10, "10"}, {20, "20"}, {30, "0"}, {11, "0.25"}, {21, "0.25"},
                 {31, "0"}, {12, "-0.25"}, {22, "0.25"}, {32, "0"}, {13, "400.5"}, {23, "299.5"}, {340, def}}) +
           tags(extra);
}

std::string image_def(const std::string& handle, const std::string& file) {
    return tags({{0, "IMAGEDEF"}, {5, handle}, {1, file}, {10, "400"}, {20, "300"}});
}

TEST(DxfImport, ImagesBecomeUnderlays) {
    const ImageFiles files;
    Drawing d;
    d.tables = table("LAYER", layer("PODKŁAD", 8));
    d.entities = image("A1", {{283, "100"}, {70, "14"}}) + image("A2") + image("A3", {{283, "50"}}) +
                 image("FF") + image("A4");
    d.objects = image_def("A1", "C:\\rysunki\\stare\\obok.png") + image_def("A2", "sub/w_folderze.png") +
                image_def("A3", "nigdzie.png") + image_def("A4", "  ");
    const auto r = import_text(d.text(), (files.dir / "rysunek.dxf").string());
    ASSERT_EQ(r.doc->underlays.size(), 3u);
    const Underlay& u = r.doc->underlays[0];
    EXPECT_EQ(u.path, (files.dir / "obok.png").string());  // moved next to the drawing
    EXPECT_NEAR9(u.width, std::hypot(0.25, 0.25) * 400.5);
    EXPECT_NEAR9(u.rotation, 45.0);
    EXPECT_EQ(u.x, 10.0);
    EXPECT_EQ(u.y, 20.0);
    EXPECT_EQ(u.px_w, 400);  // 400.5 rounded half to even
    EXPECT_EQ(u.px_h, 300);  // 299.5 too
    EXPECT_DOUBLE_EQ(u.opacity, 0.05);
    EXPECT_FALSE(u.visible);
    EXPECT_EQ(r.doc->underlays[1].path, (files.dir / "sub" / "w_folderze.png").string());
    EXPECT_TRUE(r.doc->underlays[1].visible);
    EXPECT_DOUBLE_EQ(r.doc->underlays[1].opacity, 1.0);
    EXPECT_EQ(r.doc->underlays[2].path, "nigdzie.png");  // found nowhere: as written
    EXPECT_DOUBLE_EQ(r.doc->underlays[2].opacity, 0.5);
    // Two images without a usable definition stay skipped; the layer goes.
    EXPECT_EQ(r.report.summary(), "Wczytano 3 obiektów (obraz podkładowy×3); pominięto: IMAGE×2");
    EXPECT_EQ(r.doc->layers.names(), std::vector<std::string>{"0"});
}

TEST(DxfImport, NetworkImagePathsAreNeverProbedAndBackgroundStaysInTheFolder) {
    const ImageFiles files;
    const fs::path elsewhere = fs::temp_directory_path() / ("vm_import_elsewhere_" + std::to_string(::getpid()));
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "daleko.png") << "png";
    Drawing d;
    d.entities = image("A1") + image("A2") + image("A3");
    d.objects = image_def("A1", "\\\\serwer\\udzial\\obok.png") + image_def("A2", (elsewhere / "daleko.png").string()) +
                image_def("A3", "//serwer/udzial/daleko.png");
    const std::string path = (files.dir / "rysunek.dxf").string();

    auto r = import_text(d.text(), path);
    ASSERT_EQ(r.doc->underlays.size(), 3u);
    EXPECT_EQ(r.doc->underlays[0].path, (files.dir / "obok.png").string());  // only its name, next to the drawing
    EXPECT_EQ(r.doc->underlays[1].path, (elsewhere / "daleko.png").string());
    EXPECT_EQ(r.doc->underlays[2].path, "//serwer/udzial/daleko.png");

    dxf_reader::ImportOptions bg;
    bg.background = true;
    r = import_text(d.text(), path, bg);
    EXPECT_EQ(r.doc->underlays[0].path, (files.dir / "obok.png").string());
    EXPECT_EQ(r.doc->underlays[1].path, (elsewhere / "daleko.png").string());  // not looked at: as written
    fs::remove_all(elsewhere);
}

// ---------------------------------------------------------------- probe

TEST(DxfImportProbe, SummaryJsonAndErrors) {
    const fs::path p = fs::temp_directory_path() / ("vm_import_probe_" + std::to_string(::getpid()) + ".dxf");
    Drawing d;
    d.header = tags({{9, "$INSUNITS"}, {70, "4"}});
    d.tables = table("LAYER", layer("KONTUR", 1));
    d.entities = line(0, 0, 10, 0, "KONTUR") + tags({{0, "RAY"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
    std::ofstream(p) << d.text();
    auto r = test::run(test::probe() + " import " + p.string() + " --no-fonts");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Wczytano 1 obiektów (Linia×1); pominięto: RAY×1\n");

    r = test::run(test::probe() + " import " + p.string() + " --json --no-fonts");
    ASSERT_EQ(r.code, 0);
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["summary"], "Wczytano 1 obiektów (Linia×1); pominięto: RAY×1");
    EXPECT_EQ(j["dxf_version"], "R2010");
    EXPECT_EQ(j["source_units"], 4);
    ASSERT_EQ(j["layers"].size(), 2u);
    EXPECT_EQ(j["layers"][0]["name"], "KONTUR");
    EXPECT_EQ(j["layers"][0]["color"], 1);
    EXPECT_EQ(j["entities"][0]["cls"], "Line");
    EXPECT_EQ(j["entities"][0]["st"]["layer"], "KONTUR");

    // The report's own example: three lines, an arc, two rays and an
    // ENTITIES section that lacks its ENDSEC.
    std::string ents;
    for (int i = 0; i < 3; ++i) ents += line(0, i, 10, i);
    ents += tags({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "5"}, {50, "0"}, {51, "90"}});
    for (int i = 0; i < 2; ++i)
        ents += tags({{0, "RAY"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}});
    std::ofstream(p, std::ios::trunc) << tags({{0, "SECTION"}, {2, "ENTITIES"}}) + ents + tags({{0, "EOF"}});
    r = test::run(test::probe() + " import " + p.string() + " --no-fonts");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Wczytano 4 obiektów (Linia×3, Łuk×1); pominięto: RAY×2; UWAGA: plik miał 1 błędów struktury "
                     "(naprawione)\n");

    r = test::run(test::probe() + " import /nonexistent/plik.dxf --no-fonts 2>&1");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("plik.dxf"), std::string::npos) << r.out;
    fs::remove(p);
}

}  // namespace

namespace {

// The example drawing the start script opens.
TEST(DxfImportProbe, TheExampleDrawingOpensWithItsDimensionsBound) {
    const auto r = test::run(test::probe() + " import " + test::source_dir() + "/examples/plate.dxf --no-fonts");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "Wczytano 12 obiektów (Okrąg×5, Wymiar×4, Polilinia×2, Tekst×1); wymiary przypięte do geometrii: 4\n");
}

}  // namespace
