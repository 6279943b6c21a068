// Virtual entities: what a block reference, a dimension, a leader, a
// multileader or a tolerance shows, as plain DXF entities placed in the
// world.
//
// A virtual entity is an `Entity` like one read from the file, so a reader
// maps it with the same code: its type, kind and typed data (transformed into
// its world placement: a circle under non-uniform scaling becomes an
// ellipse, a polyline with bulges becomes flattened, texts take the scaled
// height, width and oblique angle), and its own layer, colour, linetype,
// lineweight and flags as written in the block, so that the reader applies
// the layer-0 and by-block inheritance from the enclosing reference. Its
// tags are those of the entity it was made from: XDATA and codes the typed
// data does not cover stay reachable, but geometry must be read from the
// typed data only.
//
// One call breaks up one level. A nested INSERT comes back as a virtual
// INSERT that is exploded by another call with it, and a DIMENSION inside a
// block as a virtual DIMENSION whose defining points are placed (a reader
// may rebuild it or explode it). All calls of one top-level entity share an
// `ExplodeBudget`, which bounds the entities the whole tree may produce: a
// "block bomb" (blocks that each insert the next one many times) stops at
// the budget with `truncated` set instead of running for hours.
#pragma once

#include <functional>
#include <memory>
#include <memory_resource>
#include <span>
#include <vector>

#include "fileio/dxf/bigmem.h"
#include "fileio/dxf/document.h"
#include "fileio/dxf/flatten.h"
#include "fileio/dxf/ocs.h"

namespace vm::dxf {

inline constexpr std::size_t DEFAULT_EXPLODE_BUDGET = 1'000'000;

// How many virtual entities one tree may still produce.
class ExplodeBudget {
public:
    explicit ExplodeBudget(std::size_t max = DEFAULT_EXPLODE_BUDGET) : left_(max) {}
    // Takes one entity; false (and exhausted from then on) when none is left.
    bool take() {
        if (left_ == 0) {
            exhausted_ = true;
            return false;
        }
        --left_;
        ++used_;
        return true;
    }
    bool exhausted() const { return exhausted_; }
    std::size_t left() const { return left_; }
    std::size_t used() const { return used_; }

private:
    std::size_t left_;
    std::size_t used_ = 0;
    bool exhausted_ = false;
};

struct VirtualEntity {
    Entity entity;                    // placed in the world; its own attributes
    const Entity* source = nullptr;   // what it was made from (a block's entity); null when made up
    Affine placement;                 // source coordinates -> world
    bool attrib = false;              // an ATTRIB of the exploded INSERT (comes after the block's entities)
};

// The result of one explosion. It owns the typed data of its entities: keep
// it alive while they are used (also while exploding one of them further).
class VirtualEntities {
public:
    VirtualEntities();
    VirtualEntities(VirtualEntities&&) noexcept;
    VirtualEntities& operator=(VirtualEntities&&) noexcept;
    ~VirtualEntities();

    // In drawing order; one MINSERT may give a million of them, so large
    // lists take huge pages like the document's own arrays.
    std::vector<VirtualEntity, BigAllocator<VirtualEntity>> items;
    bool truncated = false;            // the budget ran out before the end
    int dropped = 0;                   // entities a degenerate placement collapsed (zero scale)
    bool missing_block = false;        // the referenced block does not exist

    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }

    // Storage for made-up and transformed data (internal use).
    std::pmr::memory_resource* memory() { return res_.get(); }

private:
    std::unique_ptr<std::pmr::monotonic_buffer_resource> res_;
};

// Whether entities of a type have virtual entities: INSERT, DIMENSION,
// ARC_DIMENSION, LEADER, MULTILEADER, TOLERANCE.
bool has_virtual_entities(EntityType t);

// The virtual entities of an entity of the file (top level or in a block, as
// written), or of a virtual entity from an earlier call. INSERT: the block's
// entities placed by insertion point, scales, rotation, extrusion and the
// MINSERT columns and rows (row by row), then the INSERT's ATTRIBs (marked
// `attrib`); ATTDEFs are left out except constant visible ones, which show as
// TEXT. DIMENSION, ARC_DIMENSION: the entities of the block named in group 2.
// LEADER: its line segments (or spline) and arrowhead. MULTILEADER: leader
// lines, arrowheads, landing lines and the MTEXT or block content.
// TOLERANCE: frame lines and texts. Any other type gives nothing. Never
// throws for bad data: a missing block gives nothing (`missing_block`),
// what cannot be placed is counted in `dropped`.
VirtualEntities virtual_entities(const Document& doc, const Entity& e, ExplodeBudget& budget,
                                 double sagitta = DEFAULT_SAGITTA);
VirtualEntities virtual_entities(const Document& doc, const VirtualEntity& ve, ExplodeBudget& budget,
                                 double sagitta = DEFAULT_SAGITTA);

// The matrix from an INSERT's block coordinates to its own coordinates (the
// first cell of a MINSERT).
Affine insert_matrix(const Document& doc, const InsertData& ins);

// Places a copy of an entity by a transform (the placement of virtual
// entities); false when the transform collapses it (its plane to a line).
// Throws DxfError when a curve it has to flatten cannot be flattened.
// Exposed for readers that place entities themselves.
bool place_entity(const Entity& src, const Affine& m, VirtualEntity& out, std::pmr::memory_resource* mem,
                  double sagitta = DEFAULT_SAGITTA);

// Walks the tree of an entity: its virtual entities, those of nested
// INSERTs (depth 1 for the first level; an INSERT deeper than max_depth is
// counted in `too_deep` and not expanded), calling visit for every virtual
// entity that is not itself expanded (nested INSERTs are not passed on).
// `parents` are the enclosing virtual INSERTs, outermost first (the
// top-level entity itself is not among them).
struct TreeStats {
    std::size_t visited = 0;
    int too_deep = 0;
    int dropped = 0;
    bool truncated = false;
};
using TreeVisitor = std::function<void(const VirtualEntity& ve, int depth, std::span<const VirtualEntity* const> parents)>;
TreeStats explode_tree(const Document& doc, const Entity& e, int max_depth, ExplodeBudget& budget,
                       const TreeVisitor& visit, double sagitta = DEFAULT_SAGITTA);

}  // namespace vm::dxf
