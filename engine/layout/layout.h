// Detail layout and page list: the recognised positions of an assembly
// drawing turned into dimensioned workshop details beside it (a copy of each
// position's first part on a layer named after the position, dimensioned at
// the scale of its own sheet, with a position label), the automatic
// dimensioning of a part in place, and the PDF sheets of the assembly with
// its details.
//
// Why: a laid-out drawing keeps no other record than its layer names
// ("D03 Profil 40x1242 - 2szt") and its dimensions' own scale (kfix), so it
// survives a DXF round trip; after reopening, the detail layers and the page
// list are rebuilt from those alone.
//
// Contract:
// - Nothing is added to the document: the functions return new entities and
//   the caller adds them through the undo stack in a step that calls
//   finalize_assoc on the returned dimensions once they are added
//   (layout_step.h). The only direct changes are the layers made with
//   ensure_layer (outside the undo history).
// - Detail layers have two to four digits ("D03 ...", "D1000 ..."): a layer
//   written for position 1000 and above is recognised again, so a second
//   layout replaces the first instead of piling copies up.
// - Results follow the positions' order; layers in layer order, sorted where
//   the order is open.
//
// Example:
//   layer_name(g)          // "D03 Profil 40x1242 - 2szt" for position 3, two parts
//   parse_layer("D05 Blacha")->qty == 1
//   auto [ents, dims] = layout_groups(doc, doc.part_groups, doc.dimscale);
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/autodim.h"
#include "core/analysis/parts.h"
#include "core/model/document.h"
#include "core/model/sheets.h"

namespace vm::layout {

inline const std::string LABEL_LAYER = "OPISY_DETALI";
inline constexpr int DIM_COLOR = 4;
inline constexpr double GAP_MM = 25.0;

struct LayerInfo {
    int number = 0;
    std::string name;
    int qty = 1;
    friend bool operator==(const LayerInfo&, const LayerInfo&) = default;
};

struct DetailLayer {
    int number = 0;
    std::string name;
    int qty = 1;
    std::string layer;
    friend bool operator==(const DetailLayer&, const DetailLayer&) = default;
};

struct DetailCopy {
    std::vector<EntityPtr> geometry;
    std::vector<autodim::DimPtr> dims;
    std::shared_ptr<Text> label;
    double k = 1.0;
};

struct Layout {
    std::vector<EntityPtr> ents;  // geometry of every detail, then labels, then dimensions
    std::vector<autodim::DimPtr> dims;
};

std::string layer_name(const analysis::PartGroup& g);
std::optional<LayerInfo> parse_layer(const std::string& name);
bool is_layout_layer(const std::string& name);
std::vector<DetailLayer> detail_layers(const Document& doc);
double part_scale(const Box& bounds);
// "POZ. 3   Profil 40×1242   —   2 szt."
std::string label_text(const analysis::PartGroup& g);
DetailCopy build_part_copy(const Document& doc, const analysis::Part& part, const std::string& layer,
                           const std::string& label);
Layout layout_groups(Document& doc, const analysis::PartGroups& groups, double global_k);
std::vector<autodim::DimPtr> dimension_in_place(Document& doc, const analysis::Part& part, double k,
                                                const std::string& layer);
std::vector<int> existing_layout_ids(const Document& doc);
std::string display_name(const std::string& text);
std::vector<sheets::PdfPage> build_pages(const Document& doc, const analysis::PartGroups* groups,
                                         const std::map<std::string, std::string>& fields);

inline void finalize_assoc(const std::vector<autodim::DimPtr>& dims) { autodim::finalize_assoc(dims); }

}  // namespace vm::layout
