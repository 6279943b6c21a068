// Detail layout and page list: layer names and their reading, the rows of
// details beside the assembly, a second layout replacing the first, and the
// sheets of the assembly and its details.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/model/dimension.h"
#include "engine/layout/layout.h"

namespace vm::test {
namespace {

using layout::LayerInfo;

// The parts are empty objects, because the names built from a group need only its number, its name
// and how many parts it has.
analysis::PartGroup group(int number, std::string name, int parts) {
    analysis::PartGroup g;
    g.number = number;
    g.name = std::move(name);
    for (int i = 0; i < parts; ++i) g.parts.push_back(std::make_shared<analysis::Part>());
    return g;
}

// The number is padded to at least two digits, × becomes x, and both the slash and the colon
// become a hyphen, so "2/3: A" turns into "2-3- A". Polish letters stay.
TEST(Layout, LayerNamesReplaceSignsThatFilesRefuse) {
    EXPECT_EQ(layout::layer_name(group(3, "Profil 40×1242", 2)), "D03 Profil 40x1242 - 2szt");
    EXPECT_EQ(layout::layer_name(group(12, "Blacha 2/3: A", 1)), "D12 Blacha 2-3- A - 1szt");
    EXPECT_EQ(layout::layer_name(group(1000, "Kątownik", 1)), "D1000 Kątownik - 1szt");
    // The label is drawn text and no layer name, so it keeps the × and an unpadded number.
    EXPECT_EQ(layout::label_text(group(3, "Profil 40×1242", 2)), "POZ. 3   Profil 40×1242   —   2 szt.");
}

// Three rules show in the table. The number needs two to four digits, so "D5" and "D10003" are
// refused. Only the last " - Nszt" is the quantity, so "A - B - 7szt" keeps the name "A - B", and
// without that ending the quantity is 1. A missing or blank name is refused, and so is a small d.
TEST(Layout, ParseLayerReadsNumberNameAndQuantity) {
    const struct {
        const char* name;
        std::optional<LayerInfo> want;
    } cases[] = {
        {"D03 Profil 40x1242 - 2szt", LayerInfo{3, "Profil 40x1242", 2}},
        {"D05 Blacha", LayerInfo{5, "Blacha", 1}},
        {"D10 Uchwyt", LayerInfo{10, "Uchwyt", 1}},
        {"D123 A - B - 7szt", LayerInfo{123, "A - B", 7}},
        {"D1003 Blacha", LayerInfo{1003, "Blacha", 1}},  // four digits: positions from 1000 on
        {"D1000 Kątownik - 1szt", LayerInfo{1000, "Kątownik", 1}},
        {"D5 Blacha - 2szt", std::nullopt},
        {"D10003 Blacha", std::nullopt},
        {"D05", std::nullopt},
        {"D05 ", std::nullopt},
        {"d05 Blacha", std::nullopt},
        {"OPISY_DETALI", std::nullopt},
        {"0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(layout::parse_layer(c.name), c.want) << c.name;
    // The label layer carries no position, so parse_layer returns nothing for it, yet it still
    // counts as a layer of the layout.
    EXPECT_TRUE(layout::is_layout_layer("OPISY_DETALI"));
}

TEST(Layout, DisplayNameRestoresTimesBetweenDigits) {
    // This undoes the × replacement of layer_name, but only for an x with a digit directly on both
    // sides. The x in "box x 2" has blanks around it, and those in "x1 2x" have a digit on one
    // side only.
    EXPECT_EQ(layout::display_name("Profil 40x1242"), "Profil 40×1242");
    EXPECT_EQ(layout::display_name("box x 2"), "box x 2");
    EXPECT_EQ(layout::display_name("x1 2x"), "x1 2x");
}

// The outline is four separate lines with shared corner coordinates, so detect_parts has to join
// them into a contour by itself.
void rect(Document& doc, double x0, double y0, double x1, double y1) {
    doc.add(make<Line>(Pt{x0, y0}, Pt{x1, y0}));
    doc.add(make<Line>(Pt{x1, y0}, Pt{x1, y1}));
    doc.add(make<Line>(Pt{x1, y1}, Pt{x0, y1}));
    doc.add(make<Line>(Pt{x0, y1}, Pt{x0, y0}));
}

// Adds a layout as the main window does and answers the new dimensions.
std::vector<autodim::DimPtr> lay_out(Document& doc) {
    // The old layout goes first; otherwise the detail copies would be detected as further parts of
    // the assembly.
    for (int id : layout::existing_layout_ids(doc)) doc.remove(id);
    doc.part_groups = analysis::detect_parts(doc);
    layout::Layout l = layout::layout_groups(doc, doc.part_groups, 1.0);
    for (const EntityPtr& e : l.ents) doc.add(e);
    // This must follow the adds: the dimensions are to refer to the copies by document id, and the
    // copies are in the document only after doc.add.
    layout::finalize_assoc(l.dims);
    return l.dims;
}

// The 200 × 100 plate with a hole is one position and the two equal 40 × 30 plates share another
// with quantity 2. The assembly's right edge is at 440 and its top at 100, which the placement
// checks rely on.
void assembly(Document& doc) {
    rect(doc, 0, 0, 200, 100);
    doc.add(make<Circle>(Pt{50, 50}, 5.0));
    rect(doc, 300, 0, 340, 30);
    rect(doc, 400, 0, 440, 30);
}

TEST(Layout, DetailsStandRightOfTheAssemblyAndASecondRunReplacesTheFirst) {
    Document doc;
    assembly(doc);
    const std::size_t before = doc.entities.size();
    const auto dims = lay_out(doc);
    ASSERT_FALSE(dims.empty());
    for (const auto& d : dims) {
        EXPECT_EQ(d->color, colors::Color(4));
        ASSERT_TRUE(d->kfix);
        for (const auto& [key, b] : d->assoc) {
            // After finalize_assoc a binding holds an id and no target. The id must lead to an
            // entity on the dimension's own layer, so the dimension follows its detail copy and
            // not the original in the assembly.
            EXPECT_FALSE(b.target);
            const Entity* t = doc.entities.get(b.id);
            ASSERT_TRUE(t) << key;
            EXPECT_EQ(t->layer, d->layer);
        }
    }
    const auto layers = layout::detail_layers(doc);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].layer, "D01 Blacha 200x100 - 1szt");
    EXPECT_EQ(layers[1].qty, 2);
    // The first detail's box: top on the assembly's top, left edge two gaps right of it.
    std::optional<Box> b;
    // All labels share one layer, so the limit of 600 picks the first detail's label: that detail
    // starts at 490 and is at least 200 wide, so the second label lies well to the right.
    for (const auto& e : doc.entities)
        if (e->layer == layers[0].layer || (e->layer == layout::LABEL_LAYER && e->bbox().xmin < 600)) {
            const Box eb = e->bbox();
            b = b ? Box{std::min(b->xmin, eb.xmin), std::min(b->ymin, eb.ymin), std::max(b->xmax, eb.xmax),
                        std::max(b->ymax, eb.ymax)}
                  : eb;
        }
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->xmin, 440 + 50, 1e-6);
    EXPECT_NEAR(b->ymax, 100, 1e-6);
    const std::size_t after = doc.entities.size();
    EXPECT_GT(after, before);
    lay_out(doc);
    // An equal count shows that the second run removed the whole first layout and did not take the
    // copies for new parts.
    EXPECT_EQ(doc.entities.size(), after);
    EXPECT_EQ(layout::detail_layers(doc).size(), 2u);
}

TEST(Layout, ATooWideRowStartsANewRowOneGapBelowTheLowestDetail) {
    Document doc;
    // Six small plates of six sizes: the assembly is 65 x 45, so a row
    // may be 104 wide and holds only a few details.
    for (int i = 0; i < 6; ++i) {
        // Plate i is 10 + i wide and 15 + i high. The last one stands at (50, 25) and measures 15
        // × 20, which puts the right edge at 65 and the top at 45. No two sizes are equal, so none
        // of the plates are grouped.
        const double x = (i % 3) * 25.0, y = (i / 3) * 25.0, s = 10.0 + i;
        rect(doc, x, y, x + s, y + s + 5);
    }
    doc.part_groups = analysis::detect_parts(doc);
    ASSERT_EQ(doc.part_groups.size(), 6u);
    const layout::Layout l = layout::layout_groups(doc, doc.part_groups, 1.0);
    std::vector<Box> boxes;
    for (const auto& g : doc.part_groups) {
        const std::string layer = layout::layer_name(*g);
        const std::string label = layout::label_text(*g);
        std::optional<Box> b;
        for (const EntityPtr& e : l.ents) {
            // The labels lie on a common layer, so a detail's own label is found by its text. It
            // belongs to the box because it takes up room in the row.
            const bool own_label = e->kind() == Kind::Text && static_cast<const Text&>(*e).text == label;
            if (e->layer != layer && !own_label) continue;
            const Box eb = e->bbox();
            b = b ? Box{std::min(b->xmin, eb.xmin), std::min(b->ymin, eb.ymin), std::max(b->xmax, eb.xmax),
                        std::max(b->ymax, eb.ymax)}
                  : eb;
        }
        ASSERT_TRUE(b);
        boxes.push_back(*b);
    }
    // These figures repeat the expected rule by hand: the row starts at 65 + 2 × 25 = 115 and may
    // be 1.6 × 65 = 104 wide.
    const double gap = 25.0, a_right = 2 * 25.0 + 15.0, a_top = 25.0 + 20.0, W = 1.6 * 65.0;
    const double row_start = a_right + 2 * gap;
    EXPECT_NEAR(boxes[0].xmin, row_start, 1e-6);
    EXPECT_NEAR(boxes[0].ymax, a_top, 1e-6);
    int new_rows = 0;
    double row_top = a_top, lowest = boxes[0].ymin;
    // The loop replays the placement from the measured boxes. A detail stands one gap right of the
    // one before, unless its right edge would then lie more than W from the row start. In that
    // case it returns to the row start, with its top one gap below the lowest point reached so
    // far.
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        const double next_x = boxes[i - 1].xmax + gap;
        const double w = boxes[i].xmax - boxes[i].xmin;
        if (next_x + w - row_start > W) {
            ++new_rows;
            row_top = lowest - gap;
            EXPECT_NEAR(boxes[i].xmin, row_start, 1e-6) << i;
        } else {
            EXPECT_NEAR(boxes[i].xmin, next_x, 1e-6) << i;
        }
        EXPECT_NEAR(boxes[i].ymax, row_top, 1e-6) << i;
        lowest = std::min(lowest, boxes[i].ymin);
    }
    // Without a break the loop would have checked only the simple case, so at least one new row is
    // required.
    EXPECT_GE(new_rows, 1);
}

TEST(Layout, ADetailWhoseDimensionsNeedALargerSheetIsDimensionedAgainSmaller) {
    // The small tolerance is needed because the scale looked up is the reciprocal of k and may
    // differ in its last bits. -1 means that the value is not in the list.
    const auto iso_index = [](double v) {
        for (std::size_t i = 0; i < sheets::ISO_SCALES.size(); ++i)
            if (std::abs(sheets::ISO_SCALES[i] - v) < 1e-12) return static_cast<int>(i);
        return -1;
    };
    int rescaled = 0;
    for (const auto& [w, h] : {std::pair{50.0, 30.0}, {170.0, 240.0}, {180.0, 250.0}, {190.0, 262.0}, {250.0, 180.0},
                               {270.0, 190.0}, {400.0, 280.0}, {1242.0, 40.0}, {140.0, 195.0}}) {
        Document doc;
        rect(doc, 0, 0, w, h);
        doc.add(make<Circle>(Pt{w / 3, h / 3}, 4.0));
        // The last plate just fits an A4 sheet at 1:1, but five crowded holes
        // give it six rows of baseline dimensions below, which do not.
        if (w == 140.0)
            for (int i = 0; i < 5; ++i) doc.add(make<Circle>(Pt{70.0 + 3.0 * i, 40.0 + 30.0 * i}, 0.5));
        const auto groups = analysis::detect_parts(doc);
        const layout::DetailCopy c = layout::build_part_copy(doc, *groups[0]->parts[0], "D01 X - 1szt", "POZ. 1");
        const Box G{0, 0, w, h};
        // part_scale picks from the bare plate, while 1 / k is the scale the copy was really
        // dimensioned at. The difference in index tells how many steps the scale was lowered.
        const int first = iso_index(layout::part_scale(G)), used = iso_index(1.0 / c.k);
        ASSERT_GE(used, first) << w;
        // The search for a fitting scale goes at most two steps past the first choice.
        ASSERT_LE(used, first + 2) << w;
        // F grows from the plate to take in its dimensions; it is this larger box that has to fit
        // the sheet and that the label stands on.
        Box F = G;
        for (const auto& d : c.dims) {
            const Box b = d->bbox();
            F = {std::min(F.xmin, b.xmin), std::min(F.ymin, b.ymin), std::max(F.xmax, b.xmax), std::max(F.ymax, b.ymax)};
            EXPECT_EQ(*d->kfix, c.k);
        }
        sheets::SheetSettings fixed;
        // The scale is fixed to the one used, so the plan answers which paper the dimensioned
        // detail needs and cannot choose another scale.
        fixed.scale = 1.0 / c.k;
        const int full = sheets::paper_index(sheets::plan_sheet(F, fixed).fmt);
        const int geo = sheets::paper_index(sheets::plan_sheet(G, sheets::SheetSettings{}).fmt);
        // The dimensions must not call for larger paper than the bare plate does. The one
        // exception is a detail that has already used both steps.
        EXPECT_TRUE(full <= geo || used == first + 2) << w;
        if (used > first) ++rescaled;
        EXPECT_NEAR(c.label->pos.y, F.ymax + 4 * c.k, 1e-9) << w;
    }
    // At least one size must really have been lowered, or the checks above would hold without
    // trying that path.
    EXPECT_GE(rescaled, 1);
}

TEST(Layout, ALoneCirclesLabelKeepsTheLabelRuleOfEveryPosition) {
    // A plate laid out at 1:2 and a lone circle of 60 at 2:1: each label
    // stands 4 × k above its detail and is 5 × k high, with k the scale its
    // detail is dimensioned at, so on its own sheet every label is 5 mm.
    Document doc;
    rect(doc, 0, 0, 400, 250);
    // This circle lies inside the plate and is its hole; the next one, at x = 600, lies outside
    // and becomes a part of its own.
    doc.add(make<Circle>(Pt{100, 100}, 10.0));
    doc.add(make<Circle>(Pt{600, 100}, 30.0));
    lay_out(doc);
    const auto layers = layout::detail_layers(doc);
    ASSERT_EQ(layers.size(), 2u);
    int labels = 0;
    for (const layout::DetailLayer& l : layers) {
        std::optional<double> k;
        std::optional<Box> F;
        for (const auto& e : doc.entities) {
            if (e->layer != l.layer) continue;
            // The scale is read back from any dimension on the detail's layer; the checks below
            // tie the label to that value.
            if (e->kind() == Kind::Dimension) k = static_cast<const Dimension&>(*e).kfix;
            const Box b = e->bbox();
            F = F ? Box{std::min(F->xmin, b.xmin), std::min(F->ymin, b.ymin), std::max(F->xmax, b.xmax),
                        std::max(F->ymax, b.ymax)}
                  : b;
        }
        ASSERT_TRUE(k && F) << l.layer;
        for (const auto& e : doc.entities) {
            if (e->layer != layout::LABEL_LAYER) continue;
            const auto& t = static_cast<const Text&>(*e);
            // The blank after the number matters: without it "POZ. 1" would also match position
            // 10.
            if (t.text.rfind("POZ. " + std::to_string(l.number) + " ", 0) != 0) continue;
            ++labels;
            EXPECT_DOUBLE_EQ(t.height, 5.0 * *k) << t.text;
            EXPECT_NEAR(t.pos.y, F->ymax + 4.0 * *k, 1e-9) << t.text;
            EXPECT_NEAR(t.pos.x, F->xmin, 1e-9) << t.text;
        }
    }
    // The label checks run only for labels that were found, so the count makes sure that both
    // were.
    EXPECT_EQ(labels, 2);
    // The name comes from the circle's extent: a radius of 30 gives 60 in both directions.
    EXPECT_EQ(layers[1].name, "Blacha 60x60") << "the circle is a position of its own";
}

TEST(Layout, PartWithoutBodyGetsNoDimensionsInPlace) {
    Document doc;
    analysis::Part part;
    // The part has one hole and no body contour, so there is no outline to measure from and the
    // result is empty rather than an error.
    part.holes.push_back({analysis::HoleKind::Circle, {doc.add(make<Circle>(Pt{0, 0}, 2.0))}});
    EXPECT_TRUE(layout::dimension_in_place(doc, part, 1.0, "WYMIARY").empty());
}

TEST(Layout, DimensionInPlaceUsesTheLayerAndNoOwnScale) {
    Document doc;
    rect(doc, 0, 0, 200, 100);
    const auto groups = analysis::detect_parts(doc);
    const auto dims = layout::dimension_in_place(doc, *groups[0]->parts[0], 2.0, "WYMIARY");
    // A plate without holes gets just two dimensions.
    ASSERT_EQ(dims.size(), 2u);
    for (const auto& d : dims) {
        EXPECT_EQ(d->layer, "WYMIARY");
        // Unlike the dimensions of a detail copy, these carry neither a fixed scale nor a colour;
        // the scale passed in stands in k alone.
        EXPECT_FALSE(d->kfix);
        EXPECT_FALSE(d->color);
        EXPECT_DOUBLE_EQ(d->k, 2.0);
    }
}

TEST(Layout, PagesAssemblyFirstThenOneSheetPerDetail) {
    Document doc;
    assembly(doc);
    // Before any layout there are no detail layers, so the first page has the key for the whole
    // drawing.
    EXPECT_EQ(layout::build_pages(doc, nullptr, {}).front().key, "ALL");
    lay_out(doc);
    // This layer is made by hand and has no entry in part_groups, so its page can come only from
    // the layer name.
    doc.ensure_layer("D10 Uchwyt");
    auto own = make<Line>(Pt{0, 500}, Pt{10, 500});
    own->layer = "D10 Uchwyt";
    const int own_id = doc.add(own);
    const auto pages = layout::build_pages(doc, nullptr, {{"nr", " RYS-7 "}});
    // The assembly, the two laid-out positions and the handmade D10 make four pages.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].title, "Złożenie");
    EXPECT_EQ(pages[0].key, "ASM");
    // What lies on a detail layer is kept off the assembly sheet, even if it was drawn by hand.
    EXPECT_FALSE(pages[0].ids->count(own_id));
    // The parts list has a row for each of the three positions, D10 included.
    ASSERT_EQ(pages[0].bom.size(), 3u);
    // The drawing number is trimmed of its blanks and gets the position as a two-digit ending.
    EXPECT_EQ(pages[1].fields.at("nr"), "RYS-7-01");
    EXPECT_EQ(pages[1].fields.at("ilosc"), "1 szt.");
    ASSERT_TRUE(pages[1].scale);
    EXPECT_EQ(pages[3].key, "D10 Uchwyt");
    EXPECT_EQ(pages[3].title, "Poz. 10  Uchwyt");
    EXPECT_FALSE(pages[3].scale);  // no dimension with an own scale
    // The layer name gives no quantity, so it counts as one.
    EXPECT_EQ(pages[3].fields.at("ilosc"), "1 szt.");
    const auto plain = layout::build_pages(doc, &doc.part_groups, {});
    // Without a drawing number the sheet falls back on the position text, and with the groups
    // passed in the name is the group's own.
    EXPECT_EQ(plain[1].fields.at("nr"), "POZ. 1");
    EXPECT_EQ(plain[1].fields.at("nazwa"), doc.part_groups[0]->name);
}

}  // namespace
}  // namespace vm::test
