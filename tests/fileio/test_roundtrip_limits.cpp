// Saving and opening agree at the edges: numbers near the largest double,
// texts longer than a DXF value, names and linetypes a DXF file cannot hold
// as they are. Every file is read back strictly (no repair allowed) and
// through the importer.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "core/geom/utf8.h"
#include "fileio/dxf/options.h"
#include "fileio/dxf_export_support.h"
#include "fileio/dxf_reader.h"

namespace {

using namespace vm;
using namespace vm::test;

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// The longest value line of a DXF file, and the longest MTEXT piece (code 3).
struct Longest {
    std::size_t value = 0, piece = 0;
};
Longest longest_values(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    Longest out;
    std::string code, value;
    while (std::getline(f, code) && std::getline(f, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        out.value = std::max(out.value, value.size());
        if (code == "  3" || code == "3") out.piece = std::max(out.piece, value.size());
    }
    return out;
}

class DxfSaveAgrees : public ::testing::TestWithParam<std::string> {};

TEST_P(DxfSaveAgrees, NumbersNearTheLargestDoubleSaveAndComeBack) {
    // Each read fine and then failed every save ("… w obiekcie  — nie można
    // go zapisać"): the viewport of the extents overflowed. Made another way
    // than by reading, they save; read back, they are refused by name as
    // lying beyond the drawing's range, and the rest comes back.
    const std::string version = GetParam();
    struct Case {
        const char* name;
        EntityPtr e;
    };
    const Case cases[] = {
        {"circle", make<Circle>(Pt{0, 0}, 1e308)},
        {"point", make<PointEnt>(Pt{1e308, 0})},
        {"bulge", make<Polyline>(std::vector<Vertex>{{0, 0, 1e308}, {1, 0, 0}}, false)},
        {"line", make<Line>(Pt{-1.7e308, -1e308}, Pt{1.7e308, 1e308})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.add(c.e);
        doc.add(make<Line>(Pt{0, 0}, Pt{1, 0}));
        const Written w = write(doc, version, std::string("huge_") + c.name);
        EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
        EXPECT_NO_THROW(read_back(w.path));
        const auto r = dxf_reader::import_dxf(w.path);
        EXPECT_EQ(r.doc->entities.size(), 1u) << r.report.summary();
        ASSERT_EQ(r.report.skipped.size(), 1u) << r.report.summary();
        EXPECT_TRUE(r.report.skipped.items()[0].first.ends_with(" (błąd: poza zakresem rysunku)"))
            << r.report.summary();
    }
}

TEST_P(DxfSaveAgrees, TextsStayWithinWhatTheReaderTakes) {
    // A line of 1 000 000 characters was one value of 2 MB (7 MB where the
    // code page lacks the letter), which the reader cuts at 1 MiB.
    const std::string version = GetParam();
    const bool r12 = version == "R12";
    Document doc;
    const std::string one_line = repeat("ż", 1'000'000);
    const std::string escaped = repeat("ℵ", 300'000);  // "\U+2135" before 2007
    const std::string lines = repeat("ab{c}\\\n", 150'000);
    for (const std::string* s : {&one_line, &escaped, &lines}) {
        auto t = make<Text>();
        t->text = *s;
        t->pos = {0, 0};
        doc.add(t);
    }
    const Written w = write(doc, version, "long_texts");
    const Longest l = longest_values(w.path);
    EXPECT_LE(l.value, dxf::Limits{}.max_string_bytes);
    EXPECT_LE(l.piece, 250u);
    const dxf::Document back = read_back(w.path);
    EXPECT_EQ(back.audit.repairs, 0) << ::testing::PrintToString(back.audit.notes);
    const auto r = dxf_reader::import_dxf(w.path);
    std::string joined;
    for (const EntityPtr& e : r.doc->entities)
        if (e->kind() == Kind::Text) joined += static_cast<const Text&>(*e).text + "|";
    if (!r12) {
        EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
        EXPECT_EQ(joined, one_line + "|" + escaped + "|" + lines + "|");
        return;
    }
    // R12 has no MTEXT: a line longer than a value is cut, and said so.
    ASSERT_EQ(w.warnings.size(), 1u);
    EXPECT_EQ(w.warnings[0].rfind("obcięto tekst (obiekt nr 2) do ", 0), 0u) << w.warnings[0];
    EXPECT_EQ(joined.substr(0, one_line.size() + 1), one_line + "|");
    EXPECT_LT(utf8::length(joined), utf8::length(one_line + escaped + lines));
}

INSTANTIATE_TEST_SUITE_P(Versions, DxfSaveAgrees, ::testing::ValuesIn(ALL_VERSIONS),
                         [](const auto& info) { return info.param; });

// Finite numbers whose reach is not (a circle of radius 1e308 at x = 1e308)
// made the drawing's extents infinite and every save fail naming no object:
// the entity is left out by name, the rest is saved.
TEST(DxfSaveAgrees, AnEntityReachingBeyondTheNumbersIsNamed) {
    Document doc;
    doc.add(make<Circle>(Pt{1e308, 0}, 1e308));
    doc.add(make<Line>(Pt{0, 0}, Pt{1, 0}));
    doc.add(make<Polyline>(std::vector<Vertex>{{1e308, 0, 1e308}, {-1e308, 0, 0}}, false));
    const Written w = write(doc, "R2010", "reach");
    EXPECT_EQ(w.warnings,
              (std::vector<std::string>{
                  "nie zapisano obiektu Okrąg nr 1: zasięg obiektu przekracza zakres liczb pliku DXF",
                  "nie zapisano obiektu Polilinia nr 3: zasięg obiektu przekracza zakres liczb pliku DXF"}));
    EXPECT_EQ(dxf_reader::import_dxf(w.path).report.summary(), "Wczytano 1 obiektów (Linia×1)");
}

TEST(DxfSaveAgrees, AnEntityTheFileCannotHoldIsLeftOutWithAWarning) {
    // Not a whole failed save: the rest is written, the warning names it.
    Document doc;
    doc.add(make<Line>(Pt{0, 0}, Pt{1, 0}));
    auto c = make<Circle>(Pt{0, 0}, 1.0);
    c->radius = std::numeric_limits<double>::quiet_NaN();
    doc.add(c);
    doc.add(make<Line>(Pt{0, 0}, Pt{2, 0}));
    const Written w = write(doc, "R2010", "refused_entity");
    ASSERT_EQ(w.warnings.size(), 1u);
    EXPECT_EQ(w.warnings[0], "nie zapisano obiektu Okrąg nr 2: Nieprawidłowa liczba (nieskończoność lub NaN) w "
                             "obiekcie CIRCLE — nie można go zapisać w pliku DXF");
    const auto r = dxf_reader::import_dxf(w.path);
    EXPECT_EQ(r.report.summary(), "Wczytano 2 obiektów (Linia×2)");
}

}  // namespace

namespace {

TEST(DxfSaveAgrees, RenamedLinetypesAndLayersAreListedInTheWarnings) {
    // Each was changed silently: a linetype the file's table lacks goes by
    // its canonical name (an unknown one as Continuous), a layer name with
    // characters DXF refuses gets "_" for them.
    Document doc;
    doc.layers.put(Layer{"Warstwa: 1/2*", 7, true, "DASHED"});
    doc.layers.put(Layer{"B", 7, true, "Continuous"});
    auto a = make<Line>(Pt{0, 0}, Pt{1, 0});
    a->layer = "Warstwa: 1/2*";
    a->linetype = "BORDER";
    doc.add(a);
    auto b = make<Line>(Pt{0, 0}, Pt{2, 0});
    b->layer = "B";
    b->linetype = "DASHED";  // listed once with the layer's
    doc.add(b);
    auto c = make<Circle>(Pt{0, 0}, 1.0);
    c->layer = "C|D";  // a layer only an entity names
    c->linetype = "CONTINUOUS";  // the table's own name in another case: no change
    doc.add(c);
    const Written w = write(doc, "R2010", "renamed_names");
    EXPECT_EQ(w.warnings, (std::vector<std::string>{
                              "rodzaje linii zapisane pod nazwami znanymi w DXF: DASHED → HIDDEN, BORDER → Continuous",
                              "nazwy warstw zmienione (znaki niedozwolone w DXF): „Warstwa: 1/2*” → „Warstwa_ 1_2_”, "
                              "„C|D” → „C_D”"}));
    const auto r = dxf_reader::import_dxf(w.path);
    EXPECT_NE(r.doc->layers.find("Warstwa_ 1_2_"), nullptr);
    EXPECT_EQ(r.doc->layers.find("Warstwa_ 1_2_")->linetype, "HIDDEN");
    // Names DXF takes as they are give no warning.
    Document plain;
    plain.layers.put(Layer{"Kontur zewnętrzny", 1, true, "HIDDEN"});
    auto l = make<Line>(Pt{0, 0}, Pt{1, 0});
    l->layer = "Kontur zewnętrzny";
    plain.add(l);
    EXPECT_TRUE(write(plain, "R2010", "plain_names").warnings.empty());
}

}  // namespace

namespace {

TEST(DxfSaveAgrees, ParametersTheReaderWouldNotTakeBackAreNamedInTheWarnings) {
    // A leader's text past the reader's limit is still written, but the
    // reader draws it back from its geometry only: the save says so, and a
    // text at the limit needs no word.
    const std::size_t limit = dxf_reader::MAX_PARAM_TEXT;
    for (const std::size_t n : {limit, limit + 1}) {
        Document doc;
        auto d = make<Dimension>(DimKind::Leader);
        d->p1 = {0, 0};
        d->loc = {20, 10};
        d->text = repeat("x", n);
        d->layer = doc.dim_layer;
        doc.add(d);
        const Written w = write(doc, "R2010", "long_leader_" + std::to_string(n));
        if (n == limit) {
            EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
            const auto r = dxf_reader::import_dxf(w.path);
            bool found = false;
            for (const EntityPtr& e : r.doc->entities)
                if (e->kind() == Kind::Dimension) found = static_cast<const Dimension&>(*e).text == d->text;
            EXPECT_TRUE(found);
            continue;
        }
        ASSERT_EQ(w.warnings.size(), 1u);
        EXPECT_EQ(w.warnings[0], "tekst dłuższy niż 4000 znaków — po wczytaniu zostanie sama geometria: "
                                 "odnośnik (obiekt nr 1)");
    }
}

}  // namespace
