// The drawing saved as DXF: every version passes python3-ezdxf's audit and
// holds what the drawing had (in its substitutes where a version lacks an
// entity type); the frame (header, linetypes, layers, text styles), the
// plain kinds, hatches, laser text, underlays, contours-only output and the
// warnings of a save that had to leave something out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>

#include "core/edit/clip.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/linetypes.h"
#include "fileio/dxf/writer.h"
#include "fileio/dxf_export_support.h"
#include "fileio/dxf_reader.h"

using namespace vm;
using namespace vm::test;
namespace dw = vm::dxf_writer;

namespace {


// True if some string holds the needle anywhere inside it, so a test can look for one part of a
// warning without fixing its whole text.
bool contains(const std::vector<std::string>& v, std::string_view needle) {
    return std::any_of(v.begin(), v.end(), [&](const std::string& s) { return s.find(needle) != std::string::npos; });
}

// The fixture has no set-up of its own here; it only groups the tests that use it.
class DxfExport : public ::testing::Test {};

// ---------------------------------------------------------------- versions

TEST(DxfExportVersions, TableLabelsAndHints) {
    ASSERT_EQ(dw::DXF_VERSIONS.size(), 7u);
    EXPECT_EQ(dw::DXF_VERSIONS.front().code, "R12");
    EXPECT_EQ(dw::DEFAULT_DXF_VERSION, "R2010");
    EXPECT_EQ(dw::version_label("R2013"), "DXF 2013");
    // A label can be asked for by the program's code or by the AC number found in a file. An
    // unknown number is shown as it is after "DXF", and an empty one gives an empty label.
    EXPECT_EQ(dw::version_label("AC1027"), "DXF 2013");
    EXPECT_EQ(dw::version_label("R12"), "DXF R12");
    EXPECT_EQ(dw::version_label("AC1009"), "DXF R12");
    // A version may have a label without being one that can be written: export_dxf refuses R14 in
    // the next test.
    EXPECT_EQ(dw::version_label("AC1014"), "DXF 14");
    EXPECT_EQ(dw::version_label("AC1099"), "DXF AC1099");
    EXPECT_EQ(dw::version_label(""), "");
    EXPECT_EQ(dw::dxf_hint("R2010"), "programy CAD 2010–2012 (domyślna)");
    // Unlike the labels, the hints are found only by the program's code, not by the AC number.
    EXPECT_TRUE(dw::dxf_hint("AC1024").empty());
}

TEST(DxfExportVersions, UnknownVersionFailsBeforeAnythingIsWritten) {
    Document doc;
    const std::string path = export_dir() + "/never.dxf";
    // A file left by an earlier run would make the last check fail, so it is removed first.
    std::filesystem::remove(path);
    // Only the program's own codes are accepted: neither an AC number that has a label nor a bare
    // year will do, and an empty string does not stand for the default version.
    for (const char* v : {"R14", "AC1024", "2010", ""}) {
        try {
            dw::export_dxf(doc, path, v);
            // Reached only when export_dxf did not throw; the message then names the version that
            // was let through.
            FAIL() << v;
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Nieobsługiwana wersja DXF: ") + v);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ---------------------------------------------------------------- every kind, every version

// Every version of the drawing of every kind: ezdxf reads and audits it
// without errors or fixes, R12 holds only the types it knows, the Polish
// text survives, every native dimension has its drawn block, and the
// dimension style travels as a custom property from R2004 on.
TEST_F(DxfExport, EveryVersionPassesTheIndependentAudit) {
    const auto doc = every_kind();
    std::vector<std::string> paths;
    // All the files are written first and python3-ezdxf is asked about them together. Its answers
    // come in the order of the paths, so facts[i] belongs to ALL_VERSIONS[i].
    for (const auto& v : ALL_VERSIONS) paths.push_back(write(*doc, v, "every_kind").path);
    const auto facts = ezdxf_facts(paths);
    ASSERT_EQ(facts.size(), ALL_VERSIONS.size());
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const auto& f = facts[i];
        const std::string v = ALL_VERSIONS[i];
        SCOPED_TRACE(v);
        // An exception means that ezdxf could not read the file at all, so there are no other
        // facts to look at.
        ASSERT_FALSE(f.contains("exception")) << f.dump();
        EXPECT_EQ(f["errors"], 0) << f["messages"].dump();
        // A fix counts as a failure too: the audit would have repaired something that the writer
        // got wrong.
        EXPECT_EQ(f["fixes"], 0) << f["messages"].dump();
        const auto& ents = f["entities"];
        // R12 lacks the types in the list below. The comparison with !r12 checks both directions:
        // each type is present in the later versions and absent from R12.
        const bool r12 = v == "R12";
        for (const char* t : {"HATCH", "ELLIPSE", "LWPOLYLINE", "IMAGE", "MTEXT"})
            EXPECT_EQ(ents.contains(t), !r12) << t;
        // In R12 the polylines must appear as the older POLYLINE; for the other versions this line
        // demands nothing.
        EXPECT_TRUE(ents.contains("POLYLINE") || !r12);
        // A lower bound, because in R12 the lines of the hatches are written as LINE entities too
        // and raise the count.
        EXPECT_GE(ents.value("LINE", 0), 3);
        EXPECT_EQ(ents.value("CIRCLE", 0), 1);
        EXPECT_EQ(ents.value("POINT", 0), 1);
        EXPECT_EQ(ents.value("DIMENSION", 0), 5);
        if (!r12) {
            EXPECT_EQ(ents["HATCH"], 3);
            EXPECT_EQ(ents["ELLIPSE"], 2);
            EXPECT_EQ(ents["IMAGE"], 1);
        }
        // The Polish text, as ezdxf reads it.
        std::vector<std::string> texts = f["texts"];
        EXPECT_NE(std::find(texts.begin(), texts.end(), POLISH), texts.end()) << f["texts"].dump();
        // Native dimensions of types 0, 1, 3, 4 and 5, each with a drawing.
        std::set<int> types;
        for (const auto& dimension : f["dimensions"]) {
            types.insert(dimension["type"].get<int>());
            // The block holds the drawn picture of the dimension; without it a program that does
            // not build the picture itself would show nothing.
            EXPECT_FALSE(dimension["block_entities"].empty()) << dimension.dump();
        }
        EXPECT_EQ(types, (std::set<int>{0, 1, 3, 4, 5}));
        // The dimension style: sixteen keys in order, from R2004 on.
        if (v == "R12" || v == "R2000") {
            EXPECT_FALSE(f["custom"].contains("VELLOMAR_DIMSTYLE"));
        } else {
            ASSERT_TRUE(f["custom"].contains("VELLOMAR_DIMSTYLE")) << f["custom"].dump();
            // ordered_json keeps the keys as they stand in the text. Plain json would sort them,
            // and the comparison of their order below would mean nothing.
            const auto style = nlohmann::ordered_json::parse(f["custom"]["VELLOMAR_DIMSTYLE"].get<std::string>());
            std::vector<std::string> keys;
            for (const auto& [k, value] : style.items()) keys.push_back(k);
            EXPECT_EQ(keys, std::vector<std::string>(dimstyle::DimStyle::FIELDS.begin(),
                                                     dimstyle::DimStyle::FIELDS.end()));
            // The stored text must equal the style's own JSON character for character, not only in
            // its values.
            EXPECT_EQ(f["custom"]["VELLOMAR_DIMSTYLE"], doc->dim_style->to_json_text());
        }
        // Program data: laser-text contours and leader parts.
        std::size_t ltext = 0, leader = 0;
        for (const auto& x : f["xdata"]) {
            // The second item of each record is its tag; a true comparison adds 1 to the count.
            ltext += x[1] == "LTEXT";
            leader += x[1] == "LEADER";
        }
        EXPECT_GE(ltext, 2u);
        EXPECT_GE(leader, 6u);
    }
}

TEST_F(DxfExport, TheDrawingItselfStaysUnchanged) {
    // The writer replaces and renames things for some versions. It must do so on its own data, so
    // the state of every entity is taken before the saves and compared afterwards.
    const auto doc = every_kind();
    const auto before = [&] {
        std::vector<std::string> s;
        for (const auto& e : doc->entities) s.push_back(e->state_json().dump());
        return s;
    }();
    // R12 needs the most substitutes and R2018 is a late version with native types, so both ways
    // of writing are tried.
    for (const auto& v : {"R12", "R2018"}) write(*doc, v, "unchanged");
    std::vector<std::string> after;
    for (const auto& e : doc->entities) after.push_back(e->state_json().dump());
    EXPECT_EQ(before, after);
    // Underlays are kept apart from the entities, so the comparison above does not cover them.
    EXPECT_EQ(doc->underlays.size(), 1u);
}

TEST(DxfExportFrame, EmptyDrawingGivesAValidFile) {
    Document doc;
    std::vector<std::string> paths;
    for (const auto& v : ALL_VERSIONS) {
        const Written w = write(doc, v, "empty");
        EXPECT_TRUE(w.warnings.empty());
        paths.push_back(w.path);
        const auto back = read_back(w.path);
        // Layer 0, the style Standard and the linetype Continuous must exist even when nothing
        // uses them.
        EXPECT_TRUE(back.layer("0"));
        EXPECT_TRUE(back.style("Standard"));
        EXPECT_TRUE(back.linetype("Continuous"));
        EXPECT_EQ(back.modelspace().count(), 0u);
    }
    // The audit runs once, after the loop, over the files of all versions.
    for (const auto& f : ezdxf_facts(paths)) EXPECT_EQ(f["errors"], 0) << f.dump();
}

// What the save-as dialog refuses before writing: a drawing with nothing
// in it, and, for the contours-only copy, one with nothing to cut.
TEST(DxfExportFrame, NothingToWriteIsNamed) {
    Document doc;
    EXPECT_EQ(dw::nothing_to_write(doc, false), "Rysunek jest pusty.");
    EXPECT_EQ(dw::nothing_to_write(doc, true), "Rysunek jest pusty.");
    Underlay u;
    u.path = "/x.png";
    doc.underlays.push_back(u);
    EXPECT_EQ(dw::nothing_to_write(doc, false), "");  // the underlay goes into the file
    // Contours-only output holds no underlays, so a drawing with only an image counts as empty
    // there.
    EXPECT_EQ(dw::nothing_to_write(doc, true), "Rysunek jest pusty.");
    auto text = make<Text>();
    text->text = "opis";
    doc.add(text);
    // The drawing is no longer empty, but a text is not cut, so the message is a different one
    // that tells the user why.
    EXPECT_EQ(dw::nothing_to_write(doc, true),
              "Rysunek nie zawiera nic do cięcia (tylko opisy, wymiary albo osie) — plik byłby pusty.");
    doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    // An empty string means that there is something to write; one line is enough.
    EXPECT_EQ(dw::nothing_to_write(doc, true), "");
}

TEST(DxfExportFrame, HeaderUnitsAndDimensionVariables) {
    Document doc;
    // The values set here differ from one another, so a variable written from the wrong field
    // would show up in the checks below.
    doc.dimscale = 10.0;
    doc.dim_style->decimals = 3;
    doc.dim_style->text_pos = TextPos::Below;
    doc.dim_style->keep_zeros = true;
    doc.dim_style->tol_h = 0.5;
    for (const char* v : {"R12", "R2000", "R2004"}) {
        SCOPED_TRACE(v);
        const auto back = read_back(write(doc, v, "header").path);
        // R12 has no $INSUNITS, so there it must be absent, not merely zero.
        EXPECT_EQ(back.header.find("$INSUNITS") != nullptr, std::string(v) != "R12");
        if (std::string(v) != "R12") {
            EXPECT_EQ(back.header.integer("$INSUNITS"), 4);
        }
        EXPECT_EQ(back.header.integer("$MEASUREMENT"), 1);
        // The scale 10 goes only into $DIMSCALE. The sizes below, such as 3.5 for the text, stay
        // as they are on paper; multiplying them as well would apply the scale twice.
        EXPECT_EQ(back.header.real("$DIMSCALE"), 10.0);
        EXPECT_EQ(back.header.integer("$DIMDEC"), 3);
        EXPECT_EQ(back.header.real("$DIMTXT"), 3.5);
        EXPECT_EQ(back.header.real("$DIMASZ"), 3.0);
        EXPECT_EQ(back.header.real("$DIMEXO"), 1.0);
        EXPECT_EQ(back.header.real("$DIMEXE"), 2.0);
        EXPECT_EQ(back.header.real("$DIMGAP"), 1.0);
        // The value 4 comes from the text position Below, and $DIMZIN 0 from keep_zeros.
        EXPECT_EQ(back.header.integer("$DIMTAD"), 4);
        EXPECT_EQ(back.header.integer("$DIMZIN"), 0);
        EXPECT_EQ(back.header.real("$DIMTFAC"), 0.5);
        EXPECT_EQ(back.header.string("$DWGCODEPAGE"), "ANSI_1250");
        // Of the three versions in this loop only R2004 can hold the custom property with the full
        // style.
        EXPECT_EQ(back.header.custom_property("VELLOMAR_DIMSTYLE").has_value(), std::string(v) == "R2004");
    }
    // From R2007 on DXF text is UTF-8, so the code page no longer has to cover the Polish letters.
    EXPECT_EQ(read_back(write(doc, "R2007", "header").path).header.string("$DWGCODEPAGE"), "ANSI_1252");
}

// A drawing read unscaled from a file that declared other units (a part of
// 47 × 184 in inches) declares them again in every version that has the
// variable, so that other programs read it at the size it had; no units,
// millimetres and a code outside -32767…32767 (-32768 too) say
// millimetres. The program's reader and python3-ezdxf read the same.
TEST(DxfExportFrame, TheUnitsTheSourceFileDeclaredAreWrittenBack) {
    struct Case {
        int source;
        int written;
    };
    // Pairs of declared and written units. 0 means none and becomes 4, millimetres. 32767 and
    // -32767 are the last values kept; -32768 and 100000 fall outside and become 4.
    const Case cases[] = {{0, 4},   {4, 4},      {1, 1},         {2, 2},           {5, 5},     {6, 6},
                          {14, 14}, {100000, 4}, {32767, 32767}, {-32767, -32767}, {-32768, 4}};
    std::vector<std::string> paths;
    std::vector<int> expected;
    for (const Case& c : cases) {
        Document doc;
        doc.source_units = c.source;
        add_to(doc, make<Line>(Pt{0, 0}, Pt{47, 184}));
        for (const std::string& v : ALL_VERSIONS) {
            SCOPED_TRACE(num::int_text(c.source) + " " + v);
            const Written w = write(doc, v, "units_" + num::int_text(c.source));
            const auto back = read_back(w.path);
            // R12 is left out of both lists below, which must grow together so that paths[i] and
            // expected[i] speak of one file.
            if (v == "R12") {
                EXPECT_EQ(back.header.find("$INSUNITS"), nullptr);
                continue;
            }
            EXPECT_EQ(back.header.integer("$INSUNITS"), c.written);
            const dxf_reader::Imported again = dxf_reader::import_dxf(w.path);
            // The unit read back is the one written, so saving the drawing a second time declares
            // the same unit again.
            EXPECT_EQ(again.doc->source_units, c.written);
            ASSERT_EQ(again.doc->entities.size(), 1u);
            // Exact equality: for inches as for the other units, the coordinates must come back
            // unscaled.
            EXPECT_EQ(static_cast<const Line&>(**again.doc->entities.begin()).p2, (Pt{47, 184}));
            paths.push_back(w.path);
            expected.push_back(c.written);
        }
    }
    const auto facts = ezdxf_facts(paths);
    ASSERT_EQ(facts.size(), paths.size());
    for (std::size_t i = 0; i < facts.size(); ++i) EXPECT_EQ(facts[i]["insunits"], expected[i]) << paths[i];
}

// ---------------------------------------------------------------- linetypes and layers

TEST(DxfExportFrame, LinetypesByCanonicalName) {
    // The names used here are of three sorts: other names for a linetype that DXF output knows
    // (ACAD_ISO02W100 for HIDDEN, DASHDOT for CENTER), a known name in another case, and names
    // that nobody knows, which become Continuous.
    Document doc;
    doc.layers.put(Layer{"L1", 7, true, "ACAD_ISO02W100"});
    doc.layers.put(Layer{"L2", 7, true, "nieznany"});
    auto a = add_to(doc, make<Line>(Pt{0, 0}, Pt{1, 0}));
    a->linetype = "DASHDOT";
    auto b = add_to(doc, make<Line>(Pt{0, 1}, Pt{1, 1}));
    b->linetype = "WLASNY";
    add_to(doc, make<Line>(Pt{0, 2}, Pt{1, 2}));  // by layer
    auto c = add_to(doc, make<Line>(Pt{0, 3}, Pt{1, 3}));
    c->linetype = "Phantom";
    for (const char* v : {"R12", "R2010"}) {
        SCOPED_TRACE(v);
        const auto back = read_back(write(doc, v, "linetypes").path);
        const auto* center = back.linetype("CENTER");
        ASSERT_TRUE(center);
        // The dashes in the file must be those of the program's own table, so the test does not
        // repeat their numbers.
        const auto pattern = linetypes::find("CENTER")->pattern;
        ASSERT_EQ(center->elements.size(), pattern.size());
        for (std::size_t i = 0; i < pattern.size(); ++i) EXPECT_EQ(center->elements[i].length, pattern[i]);
        // The first number of dxf_pattern is the total length of the pattern; the dashes are
        // compared above.
        EXPECT_EQ(center->total_length, linetypes::dxf_pattern("CENTER").front());
        EXPECT_TRUE(back.linetype("HIDDEN"));
        EXPECT_TRUE(back.linetype("PHANTOM"));
        // The names that were replaced must not be left in the table.
        EXPECT_FALSE(back.linetype("DASHDOT"));
        EXPECT_FALSE(back.linetype("WLASNY"));
        // The lines come back in the order in which they were added, so the index tells which case
        // each one is.
        const auto lines = of_type(back, "LINE");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0]->linetype, "CENTER");
        EXPECT_TRUE(dxf::iequals(lines[1]->linetype, "Continuous"));
        // An empty name means that the entity states no linetype and follows its layer; writing
        // Continuous here would cut that tie.
        EXPECT_TRUE(lines[2]->linetype.empty());
        EXPECT_EQ(lines[3]->linetype, "PHANTOM");
        EXPECT_EQ(back.layer("L1")->linetype, "HIDDEN");
        EXPECT_TRUE(dxf::iequals(back.layer("L2")->linetype, "Continuous"));
    }
}

TEST(DxfExportFrame, LayersColoursVisibilityAndAxisColour) {
    Document doc;
    // Layer 0 exists in a new document, so find can be used without a check.
    doc.layers.find("0")->color = 3;
    doc.layers.put(Layer{"UKRYTA", 2, false, "Continuous"});
    doc.layers.put(Layer{"RGB", colors::from_rgb(255, 128, 0), true, "Continuous"});
    doc.layers.put(Layer{"OSIE", 5, true, "CENTER"});
    // The layer OSIE has the colour 5 of its own; the style's centre-mark colour 1 must win over
    // it in the file.
    doc.dim_style->color_center = 1;
    for (const char* v : {"R2000", "R2004"}) {
        SCOPED_TRACE(v);
        const Written w = write(doc, v, "layers");
        const auto back = read_back(w.path);
        // True colours exist in DXF from R2004 on. R2000 gets only the nearest palette colour, and
        // the save warns of it.
        const bool rgb = std::string(v) == "R2004";
        EXPECT_EQ(back.layer("0")->color, 3);
        EXPECT_EQ(back.layer("UKRYTA")->color, -2);  // a hidden layer is switched off, not frozen
        EXPECT_TRUE(back.layer("UKRYTA")->off());
        EXPECT_FALSE(back.layer("UKRYTA")->frozen());
        // The nearest palette colour is written in both versions, so a program that ignores the
        // true colour still shows something close.
        EXPECT_EQ(back.layer("RGB")->color, *colors::nearest_aci(colors::from_rgb(255, 128, 0)));
        // A true colour of -1 means that the file holds none.
        EXPECT_EQ(back.layer("RGB")->true_color, rgb ? 0xFF8000 : -1);
        EXPECT_EQ(back.layer("OSIE")->color, 1);  // the style's centre-mark colour
        EXPECT_EQ(back.layer("OSIE")->linetype, "CENTER");
        EXPECT_EQ(contains(w.warnings, "kolory RGB×1"), !rgb) << ::testing::PrintToString(w.warnings);
    }
}

// Hidden layers (layer "0" and a true-colour one among them) come back
// hidden in every version: python3-ezdxf sees them switched off with their
// colour kept, and the program's reader turns them hidden again.
TEST(DxfExportFrame, HiddenLayersStayHiddenInEveryVersion) {
    Document doc;
    doc.layers.find("0")->color = 3;
    doc.layers.find("0")->visible = false;
    doc.layers.put(Layer{"UKRYTA", 2, false, "Continuous"});
    doc.layers.put(Layer{"UKRYTA_RGB", colors::from_rgb(10, 20, 30), false, "Continuous"});
    doc.layers.put(Layer{"WIDOCZNA", 5, true, "Continuous"});
    double y = 0;
    // One line on each layer, so that the number of visible entities at the end tells how many
    // layers are shown.
    for (const char* layer : {"0", "UKRYTA", "UKRYTA_RGB", "WIDOCZNA"}) {
        auto l = add_to(doc, make<Line>(Pt{0, y}, Pt{10, y}));
        l->layer = layer;
        y += 5;
    }
    std::vector<std::string> paths;
    for (const std::string& v : ALL_VERSIONS) paths.push_back(write(doc, v, "hidden_layers").path);
    const auto facts = ezdxf_facts(paths);
    // The palette number is computed as the writer's fallback would be, and appears below with a
    // minus sign for the hidden layer.
    const int rgb_aci = *colors::nearest_aci(colors::from_rgb(10, 20, 30));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(ALL_VERSIONS[i]);
        ASSERT_LT(i, facts.size());
        const auto& table = facts[i]["layer_table"];
        EXPECT_EQ(facts[i]["errors"], 0) << facts[i]["messages"];
        // DXF marks a layer as switched off by a negative colour number, so the hidden layer 0
        // with the colour 3 is stored as -3 and its colour is not lost.
        EXPECT_EQ(table["0"][0], -3);
        EXPECT_EQ(table["UKRYTA"][0], -2);
        EXPECT_EQ(table["UKRYTA_RGB"][0], -rgb_aci);
        EXPECT_EQ(table["WIDOCZNA"][0], 5);
        const auto back = dxf_reader::import_dxf(paths[i]);
        for (const auto& [name, visible] : std::vector<std::pair<std::string, bool>>{
                 {"0", false}, {"UKRYTA", false}, {"UKRYTA_RGB", false}, {"WIDOCZNA", true}}) {
            const Layer* l = back.doc->layers.find(name);
            ASSERT_TRUE(l) << name;
            EXPECT_EQ(l->visible, visible) << name;
        }
        // The reader must take the sign off again: the colour is 2 and only the visibility is
        // false.
        EXPECT_EQ(back.doc->layers.find("UKRYTA")->color, colors::Color(2));
        EXPECT_EQ(back.doc->entities.size(), 4u);
        // The hidden layers' entities stay in the file, out of sight.
        EXPECT_EQ(back.doc->visible_entities().size(), 1u);
    }
}

TEST(DxfExportFrame, EntityColoursAndTrueColours) {
    Document doc;
    auto a = add_to(doc, make<Line>(Pt{0, 0}, Pt{1, 0}));
    a->color = 5;
    auto b = add_to(doc, make<Line>(Pt{0, 1}, Pt{1, 1}));
    // In hexadecimal 10, 200 and 30 are 0A, C8 and 1E, which gives the 0x0AC81E expected below.
    b->color = colors::from_rgb(10, 200, 30);
    add_to(doc, make<Line>(Pt{0, 2}, Pt{1, 2}));
    for (const char* v : {"R12", "R2000", "R2004", "R2018"}) {
        SCOPED_TRACE(v);
        const Written w = write(doc, v, "colours");
        const dxf::Document back = read_back(w.path);  // the entities below point into it
        const auto lines = of_type(back, "LINE");
        ASSERT_EQ(lines.size(), 3u);
        // A comparison of text, which works for these codes: "R12" and "R2000" sort before
        // "R2004", and "R2018" after it.
        const bool rgb = std::string(v) >= "R2004";
        EXPECT_EQ(lines[0]->color, 5);
        EXPECT_EQ(lines[0]->true_color, -1);
        EXPECT_EQ(lines[1]->color, *colors::nearest_aci(b->color));
        EXPECT_EQ(lines[1]->true_color, rgb ? 0x0AC81E : -1);
        // 256 is the DXF colour number for "by layer", written for the line without a colour of
        // its own.
        EXPECT_EQ(lines[2]->color, 256);
        // The only loss in this drawing is the one true colour, so the older versions give exactly
        // one warning.
        EXPECT_EQ(w.warnings.size(), rgb ? 0u : 1u);
    }
}

// ---------------------------------------------------------------- plain kinds

TEST(DxfExportEntities, PlainKindsAndPolylines) {
    Document doc;
    add_to(doc, make<Line>(Pt{1, 2}, Pt{3, 4}));
    add_to(doc, make<PointEnt>(Pt{5, 6}));
    add_to(doc, make<Circle>(Pt{7, 8}, 9.5));
    // The arc runs from 350° through 0° to 10°. Both angles must be written as they are; swapping
    // them would give the other 340° of the circle.
    add_to(doc, make<Arc>(Pt{1, 1}, 2.0, 350.0, 10.0));
    const std::vector<Vertex> verts = {{0, 0, 0}, {10, 0, 0.5}, {10, 10, 0}};
    add_to(doc, make<Polyline>(verts, true));
    add_to(doc, make<Polyline>(std::vector<Vertex>{{1, 1, 0}}, false));  // a single point draws nothing
    for (const char* v : {"R12", "R2010"}) {
        SCOPED_TRACE(v);
        const auto back = read_back(write(doc, v, "plain").path);
        const auto ms = model(back);
        // Six entities were added and five come back, because the polyline with a single vertex is
        // left out.
        ASSERT_EQ(ms.size(), 5u);
        EXPECT_EQ(ms[0]->as<dxf::LineData>()->end.y, 4.0);
        EXPECT_EQ(ms[1]->as<dxf::PointData>()->location.x, 5.0);
        EXPECT_EQ(ms[2]->as<dxf::CircleData>()->radius, 9.5);
        EXPECT_EQ(ms[3]->as<dxf::CircleData>()->start_angle, 350.0);
        EXPECT_EQ(ms[3]->as<dxf::CircleData>()->end_angle, 10.0);
        std::vector<Vertex> got;
        bool closed = false;
        // R2010 stores the polyline as an LWPOLYLINE and R12 as the older POLYLINE. Both are
        // turned into the same list of vertices, so one comparison serves for both.
        if (const auto* lw = ms[4]->as<dxf::LwPolylineData>()) {
            for (const auto& q : lw->vertices) got.push_back({q.x, q.y, q.bulge});
            closed = lw->closed();
            EXPECT_EQ(std::string(v), "R2010");
        } else {
            const auto* pl = ms[4]->as<dxf::PolylineData>();
            ASSERT_TRUE(pl);
            for (const auto& q : pl->vertices) got.push_back({q.location.x, q.location.y, q.bulge});
            closed = pl->closed();
        }
        // Exact equality, with the bulge 0.5 on the second vertex, where the arc to the third one
        // begins.
        EXPECT_EQ(got, verts);
        EXPECT_TRUE(closed);
    }
}

// The distance from p to the ellipse's curve (dense chords: their error is
// far below the tolerance tested).
double ellipse_distance(const Ellipse& e, Pt p) {
    // The buffer is kept between calls because the function runs for thousands of points; it must
    // be cleared each time, or the curve of an earlier ellipse would stay in it.
    static thread_local Path dense;
    dense.clear();
    // The error of a chord is about r × step² / 8. With a half axis of 100 mm and 8192 steps that
    // is some 0.000007 mm, against a tolerance of 0.01 mm.
    constexpr int N = 8192;
    // The whole ellipse is sampled, even for a piece of one, so the distance says nothing about
    // where the piece ends; the test compares the end points separately.
    for (int i = 0; i <= N; ++i) dense.push_back(e.point_at(2 * std::numbers::pi * i / N));
    return geom::path_dist(dense, p);
}

// Points along a polyline with bulges, 64 per segment, on the exact arcs.
Path polyline_samples(const std::vector<Vertex>& v, bool closed) {
    Path out;
    // A closed polyline has as many segments as vertices, an open one has one fewer. The size is
    // unsigned, so v must not be empty.
    const std::size_t n = closed ? v.size() : v.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        // The remainder leads the last segment of a closed polyline back to the first vertex.
        const Pt a{v[i].x, v[i].y}, b{v[(i + 1) % v.size()].x, v[(i + 1) % v.size()].y};
        for (int s = 0; s <= 64; ++s) {
            // A straight segment has no centre or radius to compute with, so it is divided along
            // the chord instead.
            if (geom::bulge_is_straight(a, b, v[i].bulge)) {
                out.push_back(a + (b - a) * (s / 64.0));
                continue;
            }
            const geom::BulgeArc arc = geom::bulge_arc(a, b, v[i].bulge);
            // The sweep carries the sign of the turn, so the same formula follows arcs in both
            // directions.
            const double t = arc.start + arc.sweep * s / 64.0;
            out.push_back({arc.cx + arc.r * std::cos(t), arc.cy + arc.r * std::sin(t)});
        }
    }
    return out;
}

// R12 has no ELLIPSE: the arcs fitted to it lie within 0.01 mm of the true
// curve, for the whole ellipse, a quarter and a small piece; the end points
// are the ellipse's.
TEST(DxfExportEntities, R12EllipseIsArcFittedWithinTolerance) {
    struct Case {
        Pt c, major;
        double ratio, t0, t1;
        bool full;
    };
    const std::vector<Case> cases = {
        {{10, 20}, {60, 25}, 0.4, 0.0, 2 * std::numbers::pi, true},
        {{0, 0}, {0, 100}, 0.3, 0.0, std::numbers::pi / 2, false},
        {{5, 5}, {30, 0}, 0.5, 1.0, 1.0 + 11.25 * std::numbers::pi / 180, false},
        {{0, 0}, {20, 0}, 2.0, 0.25, 3.5, false},  // written with the axes swapped
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        Document doc;
        const Case& c = cases[k];
        // The entity stays as the drawing has it, and it is the true curve against which the
        // file's arcs are measured.
        const auto ell = add_to(doc, make<Ellipse>(c.c, c.major, c.ratio, c.t0, c.t1));
        const Ellipse& e = *ell;
        const auto back = read_back(write(doc, "R12", "ellipse" + std::to_string(k)).path);
        const auto polys = of_type(back, "POLYLINE");
        ASSERT_EQ(polys.size(), 1u);
        const auto* pl = polys[0]->as<dxf::PolylineData>();
        // The whole ellipse must be written as a closed polyline and the pieces as open ones.
        EXPECT_EQ(pl->closed(), cases[k].full);
        std::vector<Vertex> v;
        for (const auto& q : pl->vertices) v.push_back({q.location.x, q.location.y, q.bulge});
        EXPECT_GE(v.size(), 2u);
        // At least one segment must be a real arc; a polyline of many short chords could also pass
        // the distance check.
        bool arcs = false;
        for (const auto& q : v) arcs |= q.bulge != 0.0;
        EXPECT_TRUE(arcs);
        double worst = 0.0;
        // The largest distance found over all the samples counts, so a single bad arc is enough to
        // fail.
        for (const Pt& p : polyline_samples(v, cases[k].full)) worst = std::max(worst, ellipse_distance(e, p));
        EXPECT_LT(worst, 0.01);
        if (!cases[k].full) {
            // The ends are compared far more tightly than the curve, since neighbouring entities
            // meet there.
            const Pt s = e.point_at(e.start), t = e.point_at(e.end);
            EXPECT_NEAR(v.front().x, s.x, 1e-9);
            EXPECT_NEAR(v.front().y, s.y, 1e-9);
            EXPECT_NEAR(v.back().x, t.x, 1e-9);
            EXPECT_NEAR(v.back().y, t.y, 1e-9);
        }
    }
}

TEST(DxfExportEntities, EllipseNormalisedAndParameters) {
    Document doc;
    // With the ratio 2 the axis called major is the shorter one, 10 against 20. DXF wants a ratio
    // of at most 1, so the writer has to swap the axes.
    auto tall = add_to(doc, make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 2.0, 0.5, 2.0));
    add_to(doc, make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5));
    add_to(doc, make<Ellipse>(Pt{0, 0}, Pt{10, 0}, 0.5, 5.0, 1.0));  // crosses the parameter 0
    const auto back = read_back(write(doc, "R2010", "ellipses").path);
    const auto els = of_type(back, "ELLIPSE");
    ASSERT_EQ(els.size(), 3u);
    const auto* a = els[0]->as<dxf::EllipseData>();
    // After the swap the major axis is (0, 20) and the ratio 10/20 = 0.5.
    EXPECT_EQ(a->ratio, 0.5);
    EXPECT_NEAR(a->major_axis.x, 0.0, 1e-12);
    EXPECT_NEAR(a->major_axis.y, 20.0, 1e-12);
    // The new axis is a quarter turn ahead, so the parameters go back by π/2: 0.5 - 1.571 =
    // -1.071, brought into one turn as 5.212. The end is 1.5 further, as before.
    EXPECT_NEAR(a->start_param, num::fmod_floor(0.5 - std::numbers::pi / 2, 2 * std::numbers::pi), 1e-12);
    EXPECT_NEAR(a->end_param, a->start_param + 1.5, 1e-12);
    EXPECT_EQ(tall->ratio, 2.0);  // the drawing's entity is not normalised
    const auto* full = els[1]->as<dxf::EllipseData>();
    // A whole ellipse is written from 0 to 2π; equal parameters would describe an empty piece.
    EXPECT_EQ(full->start_param, 0.0);
    EXPECT_EQ(full->end_param, 2 * std::numbers::pi);
    const auto* wrap = els[2]->as<dxf::EllipseData>();
    EXPECT_EQ(wrap->start_param, 5.0);
    // From 5.0 to 1.0 across 0 is a sweep of 2.283, so the end is written as 7.283, beyond 2π, and
    // stays greater than the start.
    EXPECT_NEAR(wrap->end_param, 5.0 + num::fmod_floor(1.0 - 5.0, 2 * std::numbers::pi), 1e-12);
    EXPECT_GT(wrap->end_param, 2 * std::numbers::pi);
}

// ---------------------------------------------------------------- hatches

TEST(DxfExportEntities, HatchesWithBoundariesAndPatterns) {
    Document doc;
    // A plate of 100 × 80 with a square hole; the second loop lies inside the first.
    const Paths plate = {{{0, 0}, {100, 0}, {100, 80}, {0, 80}}, {{20, 20}, {60, 20}, {60, 60}, {20, 60}}};
    // The pattern names are given in lower case here and must be written in capitals.
    auto solid = add_to(doc, make<Hatch>(plate, "solid"));
    solid->color = 3;
    auto ansi = add_to(doc, make<Hatch>(plate, "ansi37", 2.0, 30.0));
    ansi->color = colors::from_rgb(0, 0, 255);
    // A pattern of the drawing's own, with a single line family: lines at 0°, 3 apart, a dash of 2
    // and a gap of 1.
    const hatch::Pattern own = {{0.0, {0, 0}, {0, 3}, {2.0, -1.0}}};
    add_to(doc, make<Hatch>(Paths{{{0, 0}, {10, 0}, {10, 10}}}, "MOJ", 2.0, 90.0, own));
    add_to(doc, make<Hatch>(Paths{{{0, 0}, {10, 0}, {10, 10}}}, "NIEZNANY"));
    add_to(doc, make<Hatch>(Paths{}, "ANSI31"));  // no loops: nothing

    const auto back = read_back(write(doc, "R2004", "hatches").path);
    const auto hs = of_type(back, "HATCH");
    // Five hatches were added; the one without loops leaves no entity in the file.
    ASSERT_EQ(hs.size(), 4u);
    const auto* s = hs[0]->as<dxf::HatchData>();
    EXPECT_TRUE(s->solid);
    EXPECT_EQ(s->pattern_name, "SOLID");
    EXPECT_EQ(s->style, 0);
    EXPECT_EQ(hs[0]->color, 3);
    ASSERT_EQ(s->paths.size(), 2u);
    // The flags are bits: 1 for external and 2 for polyline, so the outer loop has 3 and the hole
    // only 2.
    EXPECT_EQ(s->paths[0].flags, 3);  // external polyline
    EXPECT_EQ(s->paths[1].flags, 2);  // the hole
    EXPECT_TRUE(s->paths[0].closed);
    ASSERT_EQ(s->paths[1].vertices.size(), 4u);
    EXPECT_EQ(s->paths[1].vertices[2].x, 60);

    const auto* a = hs[1]->as<dxf::HatchData>();
    EXPECT_EQ(a->pattern_name, "ANSI37");
    // Type 1 is a predefined pattern and type 2, expected for the drawing's own below, a custom
    // one.
    EXPECT_EQ(a->pattern_type, 1);
    EXPECT_EQ(a->pattern_scale, 2.0);
    EXPECT_EQ(a->pattern_angle, 30.0);
    EXPECT_EQ(hs[1]->true_color, 0x0000FF);
    // The pattern lines in the file are already scaled and turned, although the scale and angle
    // are stored beside them as well.
    const auto want = *hatch::scaled_pattern("ANSI37", 2.0, 30.0);
    ASSERT_EQ(a->pattern.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(a->pattern[i].angle, want[i].angle);
        EXPECT_EQ(a->pattern[i].offset.y, want[i].offset.y);
        EXPECT_EQ(a->pattern[i].base.x, want[i].base.x);
    }
    const auto* m = hs[2]->as<dxf::HatchData>();
    EXPECT_EQ(m->pattern_name, "MOJ");
    EXPECT_EQ(m->pattern_type, 2);
    ASSERT_EQ(m->pattern.size(), 1u);
    EXPECT_NEAR(m->pattern[0].angle, 90.0, 1e-9);
    EXPECT_NEAR(m->pattern[0].offset.x, -6.0, 1e-9);  // (0, 3) turned by 90° and doubled
    ASSERT_EQ(m->pattern[0].dashes.size(), 2u);
    // The dash of 2 doubled by the scale; the rotation does not change lengths.
    EXPECT_EQ(m->pattern[0].dashes[0], 4.0);
    // A name the library lacks keeps its name with ANSI31's lines.
    const auto* u = hs[3]->as<dxf::HatchData>();
    EXPECT_EQ(u->pattern_name, "NIEZNANY");
    EXPECT_EQ(u->pattern_type, 1);
    // The number of line families shows that ANSI31 was used in place of the unknown pattern.
    EXPECT_EQ(u->pattern.size(), hatch::library().at("ANSI31").size());
}

TEST(DxfExportEntities, R12HatchesAsLinesAndLostFills) {
    Document doc;
    const Paths plate = {{{0, 0}, {100, 0}, {100, 80}, {0, 80}}, {{20, 20}, {60, 20}, {60, 60}, {20, 60}}};
    // R12 has no HATCH to hold a fill and a fill has no lines to draw, so this one is lost and
    // counted in the warning.
    add_to(doc, make<Hatch>(plate, "SOLID"));
    auto ansi = add_to(doc, make<Hatch>(plate, "ANSI31", 1.0, 0.0));
    ansi->color = 2;
    // At such a scale the lines would be almost without number, so none are written and the hatch
    // is counted separately.
    add_to(doc, make<Hatch>(plate, "ANSI31", 1e-9, 0.0));  // too dense to draw
    const Written w = write(doc, "R12", "hatch_lines");
    const auto back = read_back(w.path);
    const auto lines = of_type(back, "LINE");
    // The file has exactly the lines that the drawing computes for the one hatch that can be
    // drawn, so neither of the other two added any.
    EXPECT_EQ(lines.size(), ansi->hatch_lines().size());
    EXPECT_GT(lines.size(), 10u);
    // The lines take over the colour of the hatch, as there is no hatch entity left to carry it.
    for (const auto* l : lines) EXPECT_EQ(l->color, 2);
    EXPECT_TRUE(of_type(back, "HATCH").empty());
    ASSERT_EQ(w.warnings.size(), 1u);
    // Both losses are joined in one warning, each with its own count.
    EXPECT_EQ(w.warnings[0], "zapis w wersji DXF R12 pominął: wypełnienia×1, kreskowania zbyt gęste×1");
}

// ---------------------------------------------------------------- laser text

TEST_F(DxfExport, LaserTextAsContoursWithTheProgramRecord) {
    Document doc;
    // This line takes the first place among the entities, so the laser text is the second and the
    // number in its record is not 0.
    add_to(doc, make<Line>(Pt{0, 0}, Pt{1, 0}));
    auto t = laser_text(doc, "OB", {10, 20});
    t->rotation = 15;
    t->color = 1;
    const Paths rings = t->contours();
    // Both letters have holes, so there are several rings, enough to compare the first part's
    // record with the others.
    ASSERT_GE(rings.size(), 2u);
    for (const char* v : {"R12", "R2010"}) {
        SCOPED_TRACE(v);
        const Written w = write(doc, v, "ltext");
        EXPECT_TRUE(w.warnings.empty()) << ::testing::PrintToString(w.warnings);
        const auto back = read_back(w.path);
        // DXF requires the application name to be registered in its table before extended data may
        // use it.
        EXPECT_TRUE(back.appid("OSTRANVELDE"));
        std::vector<const dxf::Entity*> parts;
        for (const auto& e : back.modelspace())
            if (e.has_xdata("OSTRANVELDE")) parts.push_back(&e);
        // Each ring becomes one polyline of its own, in the order of contours().
        ASSERT_EQ(parts.size(), rings.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i]->type, std::string(v) == "R12" ? "POLYLINE" : "LWPOLYLINE");
            EXPECT_EQ(parts[i]->color, 1);
            EXPECT_EQ(parts[i]->layer, "GRAWER");
            const auto x = program_xdata(*parts[i]);
            ASSERT_GE(x.size(), 2u);
            EXPECT_EQ(x[0], "LTEXT");
            EXPECT_EQ(x[1], "LT1");  // the second entity of the drawing
            // Only the first part carries the parameters; the others hold just the tag and the
            // number that ties them to the same text.
            if (i > 0) {
                EXPECT_EQ(x.size(), 2u);
            }
        }
        // The contour points, closed, without the repeated first point.
        std::size_t count = 0;
        if (const auto* lw = parts[0]->as<dxf::LwPolylineData>()) {
            EXPECT_TRUE(lw->closed());
            count = lw->vertices.size();
            EXPECT_NEAR(lw->vertices[0].x, rings[0][0].x, 1e-12);
        } else {
            count = parts[0]->as<dxf::PolylineData>()->vertices.size();
        }
        // A ring repeats its first point at the end. In the file the closed flag does that work,
        // so there is one vertex fewer.
        EXPECT_EQ(count, rings[0].size() - 1);

        // The parameters: one JSON object in strings of 240 characters.
        const auto x = program_xdata(*parts[0]);
        std::string json;
        // The first two strings are the tag and the number, so the JSON begins at index 2.
        for (std::size_t k = 2; k < x.size(); ++k) {
            if (k + 1 < x.size()) {
                // Every string but the last must be full; the reader can then join them without
                // any separators.
                EXPECT_EQ(x[k].size(), 240u);
            }
            json += x[k];
        }
        // Parsed with the order of the keys kept, since it is compared with LTEXT_KEYS followed by
        // "pos".
        const auto j = nlohmann::ordered_json::parse(json);
        std::vector<std::string> keys;
        for (const auto& [k, value] : j.items()) keys.push_back(k);
        std::vector<std::string> want(dw::LTEXT_KEYS.begin(), dw::LTEXT_KEYS.end());
        want.push_back("pos");
        EXPECT_EQ(keys, want);
        EXPECT_EQ(j["text"], "OB");
        EXPECT_EQ(j["rotation"], 15.0);
        EXPECT_EQ(j["pos"], nlohmann::ordered_json::array({10.0, 20.0}));
        EXPECT_NE(json.find("\"height\": 20.0, "), std::string::npos) << json;  // a whole real keeps ".0"
    }
    // No text style is made for the laser text's font.
    EXPECT_FALSE(read_back(write(doc, "R2010", "ltext").path).style("Arial B"));
}

TEST_F(DxfExport, LongLaserTextParametersFillSeveralStrings) {
    Document doc;
    // 300 plain letters force the JSON over several strings, and the two Polish ones test the
    // escaping.
    auto t = laser_text(doc, std::string(300, 'I') + "ąę", {0, 0});
    t->height = 5;
    const auto back = read_back(write(doc, "R2000", "ltext_long").path);
    const auto x = program_xdata(*model(back).at(0));
    std::string json;
    for (std::size_t k = 2; k < x.size(); ++k) json += x[k];
    // More than 480 characters means at least three strings, so there is a full one in the middle
    // too.
    ASSERT_GT(json.size(), 480u);
    // Division rounded up, plus the two leading strings: 481 characters would need (481 + 239) /
    // 240 = 3 strings.
    EXPECT_EQ(x.size(), 2 + (json.size() + 239) / 240);
    for (std::size_t k = 2; k + 1 < x.size(); ++k) EXPECT_EQ(x[k].size(), 240u);
    // Of all the strings two lead and one is the last, so x.size() - 3 are full and the last holds
    // the rest.
    EXPECT_EQ(x.back().size(), json.size() - 240 * (x.size() - 3));
    EXPECT_NE(json.find("\\u0105\\u0119"), std::string::npos);  // non-ASCII escaped: characters = bytes
    // The joined text must parse as one object and give the original text back, whatever places it
    // was cut at.
    EXPECT_EQ(nlohmann::json::parse(json)["text"], std::string(300, 'I') + "ąę");
}

// A laser text without contours writes nothing: the save says so.
TEST_F(DxfExport, LaserTextWithoutContoursIsAWarning) {
    Document doc;
    laser_text(doc, "AB", {0, 0});
    // A text of spaces has no outlines even with the fonts at hand.
    laser_text(doc, "   ", {0, 50});
    add_to(doc, make<Line>(Pt{0, 0}, Pt{1, 0}));
    {
        const Written w = write(doc, "R2010", "ltext_blank");
        // Only the blank text is counted here; the one with letters is written.
        ASSERT_EQ(w.warnings.size(), 1u);
        EXPECT_EQ(w.warnings[0], "pominięto teksty laserowe bez konturów (brak czcionek lub pusty tekst): 1");
    }
    // From here to the end of the test there are no font services, so "AB" has no contours either
    // and the count rises to 2.
    NoFontServices off;
    const Written w = write(doc, "R2010", "ltext_nofonts");
    ASSERT_EQ(w.warnings.size(), 1u);
    EXPECT_EQ(w.warnings[0], "pominięto teksty laserowe bez konturów (brak czcionek lub pusty tekst): 2");
    const auto back = read_back(w.path);
    // Only the plain line is left; no empty polyline stands in for the texts.
    EXPECT_EQ(back.modelspace().count(), 1u);
}

// ---------------------------------------------------------------- text styles

TEST(DxfExportText, TextStylesOfFonts) {
    Document doc;
    auto a = text(doc, "a", {0, 0});
    a->font = "Liberation Sans";
    // Bold and italic become part of the style name, as " B" and " I", so each variant of a font
    // gets a style of its own.
    a->bold = true;
    a->italic = true;
    auto b = text(doc, "b", {0, 10});
    // Characters that are not allowed in a DXF name are replaced by an underscore; the next font
    // gives the same name after that.
    b->font = "Times/New:Roman";
    auto c = text(doc, "c", {0, 20});
    c->font = "Times?New*Roman";  // the same style name: the first one's font data
    auto d = text(doc, "d", {0, 30});
    d->font = "Łódź Grotesk";
    text(doc, "e", {0, 40});  // no font: the default style
    auto f = text(doc, "f", {0, 50});
    // A name longer than 60 characters is cut to 60.
    f->font = std::string(70, 'X');
    const auto back = read_back(write(doc, "R2000", "styles").path);
    const auto texts = of_type(back, "TEXT");
    ASSERT_EQ(texts.size(), 6u);
    // Gives the style name of the i-th text; the texts come back in the order in which they were
    // added.
    auto style = [&](std::size_t i) { return std::string(texts[i]->as<dxf::TextData>()->style); };
    EXPECT_EQ(style(0), "Liberation Sans B I");
    EXPECT_EQ(style(1), "Times_New_Roman");
    EXPECT_EQ(style(2), "Times_New_Roman");
    EXPECT_EQ(style(3), "Łódź Grotesk");
    EXPECT_EQ(style(4), "Standard");
    EXPECT_EQ(style(5), std::string(60, 'X'));
    const auto* s0 = back.style("Liberation Sans B I");
    ASSERT_TRUE(s0);
    // The file name is made from the family: small letters, no spaces and the ending .ttf.
    EXPECT_EQ(s0->font, "liberationsans.ttf");
    EXPECT_TRUE(s0->has_font_data);
    EXPECT_EQ(s0->family, "Liberation Sans");
    EXPECT_TRUE(s0->bold);
    EXPECT_TRUE(s0->italic);
    const auto* s1 = back.style("Times_New_Roman");
    // The family keeps its real name, with the characters that the style name had to replace. It
    // is that of the first font; the second one with the same style name does not overwrite it.
    EXPECT_EQ(s1->family, "Times/New:Roman");
    EXPECT_EQ(s1->font, "times/new:roman.ttf");
}

// ---------------------------------------------------------------- underlays

TEST(DxfExportUnderlays, ImagesOnTheirLayerWithFadeAndVisibility) {
    Document doc;
    add_to(doc, make<Line>(Pt{0, 0}, Pt{1, 0}));
    struct Case {
        double opacity;
        bool visible;
        int fade;
    };
    // The fade is the missing opacity in percent, kept from going below 0: 1.2 gives 0. Halves go
    // to the even number: 0.125 gives 87.5 and then 88, while 0.875 gives 12.5 and then 12.
    const std::vector<Case> cases = {{0.5, true, 50}, {0.125, true, 88}, {1.2, false, 0}, {0.875, true, 12}};
    for (const auto& c : cases) {
        Underlay u;
        u.path = "obrazy/skan " + std::to_string(c.fade) + ".png";
        u.x = 10;
        u.y = 20;
        // 200 wide over 800 pixels is 0.25 per pixel, the length of the vectors u and v checked
        // below.
        u.width = 200;
        u.px_w = 800;
        u.px_h = 600;
        u.rotation = 90;
        u.opacity = c.opacity;
        u.visible = c.visible;
        doc.underlays.push_back(u);
    }
    const Written w = write(doc, "R2010", "underlays");
    EXPECT_TRUE(w.warnings.empty());
    const auto back = read_back(w.path);
    // The drawing has no such layer, so the writer adds it, with the colour 8.
    EXPECT_EQ(back.layer("PODKŁAD")->color, 8);
    const auto images = of_type(back, "IMAGE");
    ASSERT_EQ(images.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto* img = images[i]->as<dxf::ImageData>();
        EXPECT_EQ(images[i]->layer, "PODKŁAD");
        EXPECT_EQ(img->fade, cases[i].fade) << i;
        // The lowest bit of the flags says whether the image is shown; a hidden underlay is still
        // written.
        EXPECT_EQ((img->flags & 1) != 0, cases[i].visible);
        EXPECT_EQ(img->size.x, 800);
        EXPECT_EQ(img->size.y, 600);
        // Turned by 90°, the direction along the pixel row points up, (0, 0.25), and the one along
        // the column points left, (-0.25, 0).
        EXPECT_NEAR(img->u.x, 0.0, 1e-12);
        EXPECT_NEAR(img->u.y, 0.25, 1e-12);
        EXPECT_NEAR(img->v.x, -0.25, 1e-12);
        EXPECT_EQ(img->insert.x, 10);
        // The image only refers to its definition by handle; the path and the pixel size are kept
        // there, in the objects of the file.
        const auto* def = back.object(img->image_def)->as<dxf::ImageDefData>();
        EXPECT_EQ(def->file_name, doc.underlays[i].path);
        EXPECT_EQ(def->size.y, 600);
    }
}

// An underlay that cannot be written is named in the warnings; the others
// are written; R12 and contours-only output hold none.
TEST(DxfExportUnderlays, FailingAndDroppedUnderlaysAreReported) {
    Document doc;
    Underlay good;
    good.path = "a.png";
    Underlay bad;
    bad.path = "zły.png";
    // With a width of 0 pixels there is no size of a pixel to write, so this underlay fails.
    bad.px_w = 0;
    // The failing one comes first, which shows that the save goes on to the next after it.
    doc.underlays = {bad, good};
    doc.layers.put(Layer{"PODKŁAD", 3, true, "Continuous"});
    const Written w = write(doc, "R2018", "underlay_bad");
    ASSERT_EQ(w.warnings.size(), 1u);
    // rfind with the position 0 checks how the text begins. The reason that follows the colon is
    // left open.
    EXPECT_EQ(w.warnings[0].rfind("nie zapisano obrazu podkładowego „zły.png”: ", 0), 0u) << w.warnings[0];
    const auto back = read_back(w.path);
    ASSERT_EQ(of_type(back, "IMAGE").size(), 1u);
    EXPECT_EQ(back.layer("PODKŁAD")->color, 3);  // the drawing's own layer stays as it is

    const Written r12 = write(doc, "R12", "underlay_r12");
    ASSERT_EQ(r12.warnings.size(), 1u);
    // R12 holds no images at all, so both are counted, and the failing one gets no warning of its
    // own.
    EXPECT_EQ(r12.warnings[0], "zapis w wersji DXF R12 pominął: obrazy podkładowe×2");
    // Here the underlays are left out because the caller asked for contours only, so there is
    // nothing to warn about.
    EXPECT_TRUE(write(doc, "R2018", "underlay_contours", true).warnings.empty());
    EXPECT_TRUE(of_type(read_back(write(doc, "R2018", "underlay_contours", true).path), "IMAGE").empty());
}

// ---------------------------------------------------------------- contours only

TEST_F(DxfExport, ContoursOnlyKeepsCuttingGeometryAndTheFrame) {
    const auto doc = every_kind();
    // The last argument asks for contours only.
    const Written w = write(*doc, "R2010", "contours", true);
    // Only the layer's DASHED is renamed: the DASHDOT line is left out.
    EXPECT_EQ(w.warnings, std::vector<std::string>{"rodzaje linii zapisane pod nazwami znanymi w DXF: DASHED → HIDDEN"});
    const auto back = read_back(w.path);
    // A multiset, so that the number of entities of each type can be checked as well as their
    // presence.
    std::multiset<std::string> types;
    for (const auto& e : back.modelspace()) types.insert(std::string(e.type));
    for (const char* t : {"POINT", "TEXT", "MTEXT", "HATCH", "DIMENSION", "SOLID", "IMAGE"})
        EXPECT_EQ(types.count(t), 0u) << t;
    EXPECT_EQ(types.count("LINE"), 1u);  // the lines on CENTER and DASHDOT (an axis type) are left out
    EXPECT_EQ(types.count("CIRCLE"), 1u);
    EXPECT_EQ(types.count("ARC"), 1u);
    EXPECT_EQ(types.count("ELLIPSE"), 2u);
    EXPECT_GE(types.count("LWPOLYLINE"), 3u);  // the polyline and the laser-text contours
    // Every layer and the dimension style's header variables stay.
    for (const Layer& l : doc->layers) EXPECT_TRUE(back.layer(l.name)) << l.name;
    EXPECT_TRUE(back.header.find("$DIMTXT"));
    // The linetype stays in the table although the line drawn with it is not in the file.
    EXPECT_TRUE(back.linetype("CENTER"));
}

// ---------------------------------------------------------------- probe

TEST_F(DxfExport, ProbeConvertsClipboardJsonToDxf) {
    const auto doc = every_kind();
    // The clipboard format takes a selection, so the ids of all the entities are gathered to pack
    // the whole drawing.
    std::vector<int> ids;
    for (const auto& e : doc->entities) ids.push_back(e->id);
    const std::string in = export_dir() + "/probe_in.json";
    // The stream is a temporary object and closes at the end of this statement, so the file is
    // complete before the probe reads it.
    std::ofstream(in) << clip::pack(*doc, ids);
    const std::string out = export_dir() + "/probe_out.dxf";
    // The probe accepts the bare year 2000 and makes R2000 of it, whereas export_dxf takes only
    // the full code.
    const Ran r = run(probe() + " convert '" + in + "' '" + out + "' --version 2000 2>/dev/null");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["version"], "R2000");
    EXPECT_EQ(j["acad"], "AC1015");
    // Pasting the clipboard data in the probe must bring back every entity that was packed.
    EXPECT_EQ(j["entities"], doc->entities.size());
    // R2000 keeps no true colour: the layer, the circle and the hatch. The
    // line's DASHDOT goes under the name DXF knows (the layer's DASHED was
    // made HIDDEN by the paste already).
    EXPECT_EQ(j["warnings"], nlohmann::json::array({"rodzaje linii zapisane pod nazwami znanymi w DXF: DASHDOT → CENTER",
                                                     "zapis w wersji DXF 2000 pominął: kolory RGB×3 (zastąpione "
                                                     "najbliższymi kolorami z palety)"}));
    // The version is checked in the file itself too, not only in what the probe says of it.
    EXPECT_EQ(read_back(out).version, "AC1015");
    // Standard error is joined to the output this time, because the message is what the test looks
    // for.
    const Ran bad = run(probe() + " convert '" + in + "' '" + out + "' --version R14 2>&1");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.out.find("Nieobsługiwana wersja DXF: R14"), std::string::npos) << bad.out;
}

}  // namespace
