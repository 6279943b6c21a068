// Selection export: which entities go, where they land, on which layers, the
// error of an empty selection, and the suggested file name.
#include <gtest/gtest.h>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "fileio/dxf_export_support.h"
#include "fileio/selection_export.h"

using namespace vm;
using namespace vm::test;
namespace se = vm::selection_export;

namespace {

std::string out_path(const std::string& name) { return export_dir() + "/sel_" + name + ".dxf"; }

// A plate 170 × 110 at (30, 40) with a hole, an axis line, a text and a
// dimension bound to the plate's edge.
struct Plate {
    Document doc;
    std::vector<int> ids;
    int edge = 0, hole = 0, axis = 0, label = 0, dimension = 0;
    Plate() {
        doc.layers.put(Layer{"KONTUR", 1, true, "Continuous"});
        doc.layers.put(Layer{"OSIE", 5, true, "CENTER"});
        auto p = make<Polyline>(std::vector<Vertex>{{30, 40, 0}, {200, 40, 0}, {200, 150, 0}, {30, 150, 0}}, true);
        p->layer = "KONTUR";
        p->color = 3;
        edge = doc.add(p);
        auto c = make<Circle>(Pt{100, 100}, 10.0);
        c->layer = "KONTUR";
        c->linetype = "HIDDEN";
        hole = doc.add(c);
        auto a = make<Line>(Pt{20, 100}, Pt{210, 100});
        a->layer = "OSIE";
        a->linetype = "CENTER";
        axis = doc.add(a);
        auto t = make<Text>();
        t->text = "Detal A";
        t->pos = {0, 0};
        label = doc.add(t);
        auto d = make<Dimension>(DimKind::Linear);
        d->p1 = {30, 40};
        d->p2 = {200, 40};
        d->loc = {115, 20};
        d->assoc.set("p1", Binding(edge, "v0"));
        dimension = doc.add(d);
        ids = {edge, hole, axis, label, dimension};
        doc.notify();
    }
};

TEST(SelectionExport, SelectionEntitiesKeepOrderAndFilter) {
    Plate p;
    std::vector<int> ids = {p.label, 999, p.hole, p.edge, p.axis};
    const auto all = se::selection_entities(p.doc, ids, false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]->id, p.label);
    EXPECT_EQ(all[1]->id, p.hole);
    const auto clean = se::selection_entities(p.doc, ids, true);
    ASSERT_EQ(clean.size(), 2u);  // the text and the axis line are no cutting geometry
    EXPECT_EQ(clean[0]->id, p.hole);
    EXPECT_EQ(clean[1]->id, p.edge);
}

// Clean export to the origin on layer 0: the geometry's lower-left corner
// at (0, 0), colour and linetype by layer; the drawing stays as it was.
TEST(SelectionExport, CleanExportToTheOriginOnLayerZero) {
    Plate p;
    const std::string before = p.doc.entities.get(p.edge)->state_json().dump();
    const auto r = se::export_selection(p.doc, p.ids, out_path("clean"));
    EXPECT_EQ(r.count, 2u);
    EXPECT_TRUE(r.warnings.empty());
    const auto back = read_back(out_path("clean"));
    const auto ents = model(back);
    ASSERT_EQ(ents.size(), 2u);
    const auto* poly = ents[0]->as<dxf::LwPolylineData>();
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->vertices[0].x, 0.0);
    EXPECT_EQ(poly->vertices[0].y, 0.0);
    EXPECT_EQ(poly->vertices[2].x, 170.0);
    EXPECT_EQ(ents[1]->as<dxf::CircleData>()->center.x, 70.0);
    for (const auto* e : ents) {
        EXPECT_EQ(e->layer, "0");
        EXPECT_EQ(e->color, 256);
        EXPECT_TRUE(e->linetype.empty());
    }
    EXPECT_EQ(p.doc.entities.get(p.edge)->state_json().dump(), before);
}

// Without clean, texts and dimensions go too, moved with the geometry (so
// they may land at negative coordinates); dimensions lose their bindings.
TEST(SelectionExport, EverythingOnOwnLayers) {
    Plate p;
    p.doc.dim_style->color_center = 6;
    const auto r = se::export_selection(p.doc, p.ids, out_path("all"), true, false, false, "R2004");
    EXPECT_EQ(r.count, 5u);
    const auto back = read_back(out_path("all"));
    EXPECT_EQ(back.layer("KONTUR")->color, 1);
    EXPECT_EQ(back.layer("OSIE")->color, 6);  // the shared style's centre-mark colour
    EXPECT_EQ(back.layer("OSIE")->linetype, "CENTER");
    const auto texts = of_type(back, "TEXT");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->as<dxf::TextData>()->insert.x, -30.0);
    EXPECT_EQ(texts[0]->as<dxf::TextData>()->insert.y, -40.0);
    const auto dims = of_type(back, "DIMENSION");
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_EQ(dims[0]->as<dxf::DimensionData>()->defpoint2.x, 0.0);
    EXPECT_EQ(dims[0]->layer, "0");
    EXPECT_EQ(of_type(back, "LWPOLYLINE").at(0)->color, 3);
    EXPECT_EQ(of_type(back, "CIRCLE").at(0)->linetype, "HIDDEN");
    EXPECT_TRUE(static_cast<const Dimension*>(p.doc.entities.get(p.dimension))->is_associative());
}

// A selection of a drawing read unscaled from a file in inches keeps its
// coordinates, so its file says inches too.
TEST(SelectionExport, TheFileSaysTheDrawingsUnits) {
    for (const int units : {0, 1, 4, 6}) {
        SCOPED_TRACE(units);
        Plate plate;
        plate.doc.source_units = units;
        const std::string path = out_path("units_" + num::int_text(units));
        se::export_selection(plate.doc, {plate.edge, plate.hole}, path, false, true, false, "R2010");
        EXPECT_EQ(read_back(path).header.integer("$INSUNITS"), units == 0 ? 4 : units);
    }
}

TEST(SelectionExport, OnlyTextsAndDimensionsFailWhenClean) {
    Plate p;
    const std::vector<int> ids = {p.label, p.dimension};
    const std::string path = out_path("nothing");
    std::filesystem::remove(path);
    try {
        se::export_selection(p.doc, ids, path);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Brak obiektów do zapisania (zaznaczenie zawiera tylko wymiary/teksty?)");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // Without clean they are placed relative to their own box.
    const auto r = se::export_selection(p.doc, ids, path, true, false);
    EXPECT_EQ(r.count, 2u);
    const Box box =
        geom::bbox_union(p.doc.entities.get(p.label)->bbox(), p.doc.entities.get(p.dimension)->bbox()).value();
    const auto back = read_back(path);
    EXPECT_NEAR(of_type(back, "TEXT").at(0)->as<dxf::TextData>()->insert.x, -box.xmin, 1e-9);
    EXPECT_THROW(se::export_selection(p.doc, {p.edge}, path, true, true, true, "R14"), UserError);
}

TEST(SelectionExport, SuggestedNames) {
    Plate p;
    EXPECT_EQ(se::suggest_name(p.doc, p.ids), "Detal_170x110");
    EXPECT_EQ(se::suggest_name(p.doc, {p.label}), se::suggest_name(p.doc, {p.label}, std::nullopt, false));
    EXPECT_EQ(se::suggest_name(p.doc, {}), "Detal");
    EXPECT_EQ(se::suggest_name(p.doc, {12345}), "Detal");
    EXPECT_EQ(se::suggest_name(p.doc, p.ids, std::string("Blacha 2×Ø10 (A)")), "Blacha_2xfi10_A");
    EXPECT_EQ(se::suggest_name(p.doc, p.ids, std::string(" ( ) ")), "Detal");
    EXPECT_EQ(se::suggest_name(p.doc, p.ids, std::string("a<b>c:d\"e/f\\g|h?i*j")), "a_b_c_d_e_f_g_h_i_j");
    EXPECT_EQ(se::suggest_name(p.doc, p.ids, std::string("  dwa \u00a0 słowa\t")), "dwa_słowa");
    EXPECT_EQ(se::suggest_name(p.doc, p.ids, std::string("")), "Detal_170x110");

    struct Case {
        double w;
        const char* want;
    };
    for (const Case& c : {Case{12.25, "Detal_12,2x5"}, Case{12.26, "Detal_12,3x5"}, Case{100.0, "Detal_100x5"},
                          Case{0.04, "Detal_0x5"}}) {
        Document doc;
        const int id = doc.add(make<Line>(Pt{0, 0}, Pt{c.w, 5}));
        EXPECT_EQ(se::suggest_name(doc, {id}), c.want) << c.w;
    }
}

}  // namespace
