// Virtual entities of block references and dimensions, and the tree walk.
#include <algorithm>

#include "fileio/dxf/virtual_impl.h"
#include "fileio/dxf/virtual_parts.h"

namespace vm::dxf {

using namespace detail;

// Entities hold pointers into this buffer, so it sits behind a unique_ptr: moving the object
// leaves its address unchanged.
VirtualEntities::VirtualEntities() : res_(std::make_unique<std::pmr::monotonic_buffer_resource>(4096, big_resource())) {}
VirtualEntities::VirtualEntities(VirtualEntities&&) noexcept = default;
// Members move in declaration order, so the old items are replaced before the old buffer is freed.
VirtualEntities& VirtualEntities::operator=(VirtualEntities&&) noexcept = default;
VirtualEntities::~VirtualEntities() = default;

bool has_virtual_entities(EntityType t) {
    switch (t) {
    case EntityType::Insert:
    case EntityType::Dimension:
    case EntityType::ArcDimension:
    case EntityType::Leader:
    case EntityType::MultiLeader:
    case EntityType::Tolerance: return true;
    default: return false;
    }
}

namespace {

// The product applies right to left: base point to origin, scale, rotate, move to the cell, then
// OCS to world. The cell offset is rotated but not scaled: column 2 with spacing 10 under a
// quarter turn lies at (0, 20) from the insertion point, whatever the scale.
Affine cell_matrix(const InsertData& ins, Vec3 base, int row, int col) {
    const Affine rot = Affine::rotation_z(ins.rotation);
    Vec3 at = ins.insert;
    if (row != 0 || col != 0) at = at + rot.vector(Vec3{col * ins.column_spacing, row * ins.row_spacing, 0.0});
    return Affine::ocs_to_wcs(Ocs(ins.extrusion)) * Affine::translation(at) * rot * Affine::scaling(ins.scale) *
           Affine::translation(-base);
}

// ATTDEFs are templates for the INSERT's ATTRIBs; only a constant, visible
// one shows in the block itself.
bool shown_attdef(const Entity& e) {
    // Flags 2 and 6 pass; 0 (not constant) and 3 (invisible as well) do not.
    const auto* t = e.as<TextData>();
    return t && (t->attr_flags & 2) && !(t->attr_flags & 1);
}

bool in_block(const Entity& e) {
    if (e.kind == EntityType::Vertex || e.kind == EntityType::SeqEnd) return false;
    if (e.kind == EntityType::AttDef) return shown_attdef(e);
    return true;
}

// Places one entity and appends it; false when the budget ran out.
bool add(VirtualEntities& out, const Entity& src, const Affine& m, ExplodeBudget& budget, double sag,
         bool attrib = false) {
    // The budget is charged before placing, so an entity that collapses still costs one and the
    // work stays bounded, not just the output.
    if (!budget.take()) {
        out.truncated = true;
        return false;
    }
    VirtualEntity ve;
    bool placed = false;
    try {
        placed = place_entity(src, m, ve, out.memory(), sag);
    } catch (const DxfError&) {
        placed = false;  // a curve that cannot be flattened for its placement
    }
    if (!placed) {
        ++out.dropped;
        // A dropped entity is no reason to stop, so the result is true although nothing was
        // appended.
        return true;
    }
    if (src.kind == EntityType::AttDef) {
        // Only the placed copy becomes a TEXT; the block's ATTDEF keeps its kind for the next
        // reference.
        ve.entity.kind = EntityType::Text;
        ve.entity.type = "TEXT";
    }
    ve.attrib = attrib;
    out.items.push_back(ve);
    return true;
}

void explode_insert(const Document& doc, const Entity& src, const Affine& placement, ExplodeBudget& budget,
                    double sag, VirtualEntities& out) {
    const auto* ins = src.as<InsertData>();
    if (!ins) return;
    const Block* blk = doc.block(ins->name);
    if (!blk) {
        out.missing_block = true;
    } else if (std::any_of(blk->entities.begin(), blk->entities.end(), in_block)) {
        // Counts of zero or less mean one. The any_of test above keeps a huge MINSERT of a block
        // with nothing to show from looping over cells that never touch the budget.
        const int rows = std::max(1, ins->rows), cols = std::max(1, ins->columns);
        // Sized once: what the cells give, but never more than the budget
        // lets through (growing by doubling would touch twice the memory).
        const auto shown = static_cast<std::size_t>(std::count_if(blk->entities.begin(), blk->entities.end(), in_block));
        // Widened before multiplying, since the product of two int counts can overflow int.
        const auto cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        const std::size_t cap = budget.left() + 1;
        // Dividing first avoids overflow in shown * cells. With a million left, 5 shown entities
        // in 12 cells and 2 children reserve 62; in a million cells, 5 exceeds 1000001 / 1000000 =
        // 1, so the cap is reserved.
        out.items.reserve(std::min(cap, shown > cap / cells ? cap : shown * cells + src.children.size()));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const Affine m = placement * cell_matrix(*ins, blk->base, r, c);
                for (const Entity& e : blk->entities) {
                    if (!in_block(e)) continue;
                    if (!add(out, e, m, budget, sag)) return;
                }
            }
        }
    }
    // Also reached when the block is missing, so the ATTRIBs still show. They take the placement
    // without the cell matrix, and appear once however many cells there are.
    if (src.children.empty()) return;
    for (const Entity* a : src.attribs())
        if (!add(out, *a, placement, budget, sag, true)) return;
}

void explode_dimension(const Document& doc, const Entity& src, const Affine& placement, ExplodeBudget& budget,
                       double sag, VirtualEntities& out) {
    const auto* dim = src.as<DimensionData>();
    if (!dim) return;
    // An empty block name counts as a missing block.
    const Block* blk = dim->block.empty() ? nullptr : doc.block(dim->block);
    if (!blk) {
        out.missing_block = true;
        return;
    }
    // The drawn block is in world coordinates; a dimension copied as a
    // clone keeps the block and moves it by its insertion point (12).
    Affine m = placement;
    // The point is in the dimension's OCS, so it is turned to world axes first; standing on the
    // right, the shift applies before the outer placement.
    if (dim->has(12)) m = m * Affine::translation(Ocs(dim->extrusion).to_wcs(dim->insert));
    for (const Entity& e : blk->entities) {
        if (!in_block(e)) continue;
        if (!add(out, e, m, budget, sag)) return;
    }
}

}  // namespace

Affine insert_matrix(const Document& doc, const InsertData& ins) {
    const Block* blk = doc.block(ins.name);
    // A missing block gives a zero base point, so the caller gets a usable matrix and no sign of
    // the failure.
    return cell_matrix(ins, blk ? blk->base : Vec3{}, 0, 0);
}

VirtualEntities virtual_entities(const Document& doc, const VirtualEntity& ve, ExplodeBudget& budget, double sag) {
    VirtualEntities out;
    // With a source, the unplaced original and its placement are used, because ve.entity is
    // already transformed and would be placed twice. Without one, ve.entity is the only data and
    // needs no further placement.
    const Entity& src = ve.source ? *ve.source : ve.entity;
    const Affine& p = ve.source ? ve.placement : Affine{};
    switch (src.kind) {
    case EntityType::Insert: explode_insert(doc, src, p, budget, sag, out); break;
    case EntityType::Dimension:
    case EntityType::ArcDimension: explode_dimension(doc, src, p, budget, sag, out); break;
    case EntityType::Leader:
    case EntityType::MultiLeader:
    case EntityType::Tolerance: {
        // Made up in the entity's own coordinates, then placed like the
        // entities of a block.
        std::vector<const Entity*> parts;
        if (src.kind == EntityType::Leader) leader_parts(doc, src, out.memory(), parts);
        else if (src.kind == EntityType::MultiLeader) mleader_parts(doc, src, out.memory(), parts);
        else tolerance_parts(doc, src, out.memory(), parts);
        for (const Entity* e : parts) {
            if (!add(out, *e, p, budget, sag)) break;
            // Under an identity placement the placed copy stands for itself, so a later call reads
            // it directly. The comparison with e is needed because add also returns true for a
            // dropped part, when back() is still an earlier one.
            if (!out.items.empty() && out.items.back().source == e && p.is_identity()) out.items.back().source = nullptr;
        }
        break;
    }
    default: break;
    }
    return out;
}

VirtualEntities virtual_entities(const Document& doc, const Entity& e, ExplodeBudget& budget, double sag) {
    VirtualEntity ve;
    ve.entity = e;
    // With the source set, the overload works on e itself under the default placement.
    ve.source = &e;
    return virtual_entities(doc, ve, budget, sag);
}

namespace {

// Depth first, so visits keep drawing order. The pointers in parents stay valid because each list
// lives in a caller's frame until its subtree is done.
void walk(const Document& doc, const VirtualEntities& list, int depth, int max_depth, ExplodeBudget& budget,
          const TreeVisitor& visit, double sag, std::vector<const VirtualEntity*>& parents, TreeStats& st) {
    st.dropped += list.dropped;
    st.truncated = st.truncated || list.truncated;
    for (const VirtualEntity& ve : list) {
        if (ve.entity.kind == EntityType::Insert) {
            // With max_depth 1, an INSERT found at depth 1 is expanded and one inside it, at depth
            // 2, is only counted.
            if (depth > max_depth) {
                ++st.too_deep;
                continue;
            }
            const VirtualEntities sub = virtual_entities(doc, ve, budget, sag);
            parents.push_back(&ve);
            walk(doc, sub, depth + 1, max_depth, budget, visit, sag, parents, st);
            parents.pop_back();
            // The budget is shared by the whole tree, so once it runs out the remaining siblings
            // are skipped at every level above too.
            if (st.truncated) return;
            continue;
        }
        ++st.visited;
        visit(ve, depth, parents);
    }
}

}  // namespace

TreeStats explode_tree(const Document& doc, const Entity& e, int max_depth, ExplodeBudget& budget,
                       const TreeVisitor& visit, double sag) {
    TreeStats st;
    // A block that inserts itself adds one recursion level per turn, which the budget alone would
    // let run very deep; the clamp bounds the stack. A negative depth becomes 0, which expands no
    // nested INSERT.
    max_depth = std::clamp(max_depth, 0, 4096);
    std::vector<const VirtualEntity*> parents;
    // The top entity is exploded whatever max_depth says, and is not itself passed to visit.
    const VirtualEntities top = virtual_entities(doc, e, budget, sag);
    walk(doc, top, 1, max_depth, budget, visit, sag, parents, st);
    return st;
}

}  // namespace vm::dxf
