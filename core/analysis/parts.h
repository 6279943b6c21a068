// Parts, identical positions and names: classified contours turned into
// parts (outline, sub-contours, holes, the loose lines lying on them), a
// point for each part's position balloon, and the parts grouped into
// numbered positions of identical parts with a quantity and a Polish name.
//
// Why: the parts list, the automatic dimensioning and the detail layout all
// work on positions, not on contours; a nest of many copies of one part is
// one position with its quantity. Parts are identical up to translation only
// (a turned copy is cut from another program line), which a signature of
// rounded, corner-relative geometry tells.
//
// Contract:
// - Of a drawing only `entities` (walked, and looked up by id) and
//   `is_visible` are read; nothing is changed and bad geometry raises
//   nothing (no contour gives an empty list or null).
// - `Hole`, `Part` and `PartGroup` are records with identity, held by
//   shared pointers; `regroup` edits the parts it is given in place and
//   hands them on in new groups, leaving `poly`, `voids` and `anchor`.
// - A part may lose every entity of its outline (`regroup` after the
//   outline was deleted): it keeps its holes and extras with an empty
//   `body`. Nothing here assumes a body or a box: `bbox` is empty when no
//   id is left, such a part sorts as area 0 and is named from what is left
//   (an empty name when nothing is); a caller that needs an outline
//   (automatic dimensioning) asks `has_body` and leaves the part out.
// - Signatures: every length in steps of SIG_ROUND from the parts' lower
//   left corner, halves to even; ids no longer in the drawing are skipped.
// - Numbering: positions by descending box area of their first part, parts
//   of a position left to right, then bottom to top.
// - Speed: loose lines and balloon anchors meet only the parts whose boxes
//   they touch (a grid of part boxes), never every other part.
//
// Example:
//   auto groups = analysis::detect_parts(doc);
//   doc.part_groups = groups;                 // replaced without notify
//   groups[0]->number == 1; groups[0]->qty(); groups[0]->name == "Blacha 100×50"
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/analysis/classify.h"
#include "core/analysis/contours.h"

namespace vm::analysis {

struct Hole {
    HoleKind kind = HoleKind::None;
    std::vector<int> ents;
};

// One value of a signature item: a tag or text, a count of SIG_ROUND steps,
// or a rounded number.
using SigValue = std::variant<std::string, long long, double>;
using SigItem = std::vector<SigValue>;
using Signature = std::vector<SigItem>;

struct Part {
    std::vector<int> body;
    std::vector<std::vector<int>> subs;
    std::vector<Hole> holes;
    std::vector<int> extra;
    std::vector<Box> voids;
    geosx::Geom poly;  // outline united with the sub-contours; null when none
    std::string name;
    Signature sig;
    int group = 0;
    std::optional<Pt> anchor;
    bool custom_name = false;

    // body, extra, each sub-contour, each hole.
    std::vector<int> all_ids() const;
    bool has_body() const { return !body.empty(); }
    // The union of the boxes of those ids still in the drawing; none when none is.
    template <ContourSource D>
    std::optional<Box> bbox(const D& doc) const;
};
using PartPtr = std::shared_ptr<Part>;

struct PartGroup {
    int number = 0;
    std::string name;
    std::vector<PartPtr> parts;

    int qty() const { return static_cast<int>(parts.size()); }
    std::vector<int> all_ids() const;
};
using PartGroupPtr = std::shared_ptr<PartGroup>;
using PartGroups = std::vector<PartGroupPtr>;

// An estimate of the memory recognised positions hold: their records, ids
// and each part's outline (an undo step that keeps a recognition counts it).
std::size_t footprint(const PartGroups& groups);

// Looks an id up in a drawing: null when it is not there.
using Lookup = std::function<const Entity*(int)>;

std::optional<Box> bbox_of(const std::vector<int>& ids, const Lookup& get);
Signature signature(const Part& part, const Lookup& get);
std::string part_name(const Part& part, const Lookup& get);
// The balloon anchor of each part, each against all the others given.
void place_anchors(const std::vector<PartPtr>& parts);
PartGroups group_parts_of(const std::vector<PartPtr>& parts, const Lookup& get);
// Parts from classified contours and the loose ids, anchored.
std::vector<PartPtr> assemble(const ContourList& contours, const std::vector<int>& loose, const Lookup& get);
PartPtr part_from_contours(const ContourList& contours, const std::vector<int>& loose);
PartGroups regroup_of(const PartGroups& groups, const Lookup& get);

template <ContourSource D>
Lookup lookup_in(const D& doc) {
    return [&doc](int id) -> const Entity* { return doc.entities.get(id); };
}

template <ContourSource D>
std::optional<Box> Part::bbox(const D& doc) const {
    return bbox_of(all_ids(), lookup_in(doc));
}

template <ContourSource D>
std::string part_name(const Part& part, const D& doc) {
    return part_name(part, lookup_in(doc));
}

template <ContourSource D>
PartGroups group_parts(const D& doc, const std::vector<PartPtr>& parts) {
    return group_parts_of(parts, lookup_in(doc));
}

// The positions of the whole drawing.
template <ContourSource D>
PartGroups detect_parts(const D& doc) {
    ContourSet set = build_contours(doc);
    if (set.contours.empty()) return {};
    classify(set.contours);
    return group_parts_of(assemble(set.contours, set.loose, lookup_in(doc)), lookup_in(doc));
}

// The positions of the given ids.
template <ContourSource D, class Ids>
requires requires(const Ids& ids, int id) { ids.count(id); }
PartGroups detect_parts(const D& doc, const Ids& ids) {
    ContourSet set = build_contours(doc, ids);
    if (set.contours.empty()) return {};
    classify(set.contours);
    return group_parts_of(assemble(set.contours, set.loose, lookup_in(doc)), lookup_in(doc));
}

// One part made of the given ids, or null when they close no contour.
template <ContourSource D, class Ids>
requires requires(const Ids& ids, int id) { ids.count(id); }
PartPtr part_from_ids(const D& doc, const Ids& ids) {
    ContourSet set = build_contours(doc, ids);
    if (set.contours.empty()) return nullptr;
    classify(set.contours);
    return part_from_contours(set.contours, set.loose);
}

// New positions after manual changes, keeping hand-given names.
template <ContourSource D>
PartGroups regroup(const D& doc, const PartGroups& groups) {
    return regroup_of(groups, lookup_in(doc));
}

}  // namespace vm::analysis
