// Which entities lie where: an index of the entities' boxes that follows its
// document's change sets.
//
// Why: picking, snapping and culling ask "what meets this box?" on every
// mouse move and every paint. Asked of the drawing itself, that is a walk
// over every entity; on a drawing of 300 000 entities it costs milliseconds
// per question. The index answers from the boxes near the question, and
// after an edit it re-reads only the entities the change set names.
//
// Contract:
// - An entity's box is its `bbox()` at the last update; `query(q)` gives
//   exactly the entities e with geom::bbox_intersects(e->bbox(), q), so a
//   caller's own box test and the index never disagree. Entities without
//   geometry have the box Entity::bbox() gives them (the point at the
//   origin); boxes with non-finite or inverted coordinates are kept aside
//   and tested on every query (a NaN box meets every query under
//   bbox_intersects, as it does for a walk over the drawing); a question
//   with a NaN coordinate tests every entity (and meets every one).
// - The index subscribes to the document on construction (and unsubscribes
//   when destroyed). It reads the whole drawing at the first question after
//   its construction or a set's `all` (a file opened, a drawing replaced):
//   opening a file of 300 000 entities does not wait for filing boxes that
//   may never be asked for. The first question in the drawing's order
//   after such a change (the first paint, at the fit) is answered by one
//   walk over the drawing instead; the next question builds the index. On
//   every other set it re-reads the added and modified ids,
//   drops the removed ones, and on `style` re-reads every dimension (the
//   style and scale change a dimension's drawing). A set that names a
//   large part of the drawing (a move of everything, or its undo) is read
//   as a build is: every box read once, the grid laid out once and each
//   box filed once, instead of taking each named box out and filing it
//   again. `layers` and `underlays`
//   change no entity box (a layer holds colour, linetype and visibility,
//   none of which moves geometry), so they are not looked at: visibility
//   stays the caller's test, and hidden entities are in the index.
// - Between a change and the notify that reports it, the index still holds
//   the drawing as it was (`current()` says whether anything waits); it
//   holds on to the entities it names, so an answer's pointers stay valid
//   until the update that drops their entity. Before the first build after
//   `all` there is no earlier state: a question reads the drawing as it is
//   (the walk's answer is held by the document only). A change made behind the
//   document's back (a field written without set_state, translate or
//   modify) is not seen.
// - `query` gives the entities in no particular order, `query_ordered` in
//   the document's order (the drawing order), which is the order of their
//   ids (core/model/entity_map.h).
// - Structure: a hierarchy of uniform grids over the drawing's extent (each
//   level's cells twice the size of the one below); an entity lives at the
//   lowest level where its box spans at most 2 x 2 cells. Cell numbers are
//   clamped to the grid before they become integers, so boxes outside the
//   extent or gigantic ones land in border or top cells instead of
//   overflowing. The grid is laid out again from the stored boxes when the
//   drawing has doubled or many boxes lie outside its extent (amortised).
// - Belongs to the document's thread, like the document, and must not
//   outlive it; queries are const but may build the index or refresh the
//   order it keeps.
//
// Example:
//   SpatialIndex index(doc);
//   std::vector<const Entity*> hits;
//   index.query(SpatialIndex::around({x, y}, tol), hits);  // pick, snap
//   index.query_ordered(view, hits);                        // culling
//   doc.translate(id, 10, 0);
//   doc.notify();  // the index re-reads `id` only
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/model/document.h"

namespace vm {

class SpatialIndex {
public:
    explicit SpatialIndex(Document& doc);
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    const Document& document() const { return doc_; }
    // Entities indexed (builds the index when it waits for a build).
    std::size_t size() const {
        ensure();
        return by_id_.size();
    }
    // Nothing recorded in the document waits for a notify.
    bool current() const { return !doc_.has_changes(); }

    // The entities whose box meets q, in no particular order (replaces the
    // contents of out).
    void query(const Box& q, std::vector<const Entity*>& out) const;
    // The same in the document's order.
    void query_ordered(const Box& q, std::vector<const Entity*>& out) const;

    // The query box of a point with a tolerance (picking, snapping).
    static Box around(Pt p, double tol) { return Box{p.x - tol, p.y - tol, p.x + tol, p.y + tol}; }

private:
    static constexpr std::uint8_t LOOSE = 0xFF;  // level of the boxes kept aside

    struct Item {
        Box box;
        EntityPtr e;  // null in a free slot
        std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // cells at `level`
        // Where the item sits in each of its cells ((x - x0) + 2 (y - y0)),
        // or in the list kept aside ([0]): removal without a search.
        std::uint32_t at[4] = {0, 0, 0, 0};
        std::uint8_t level = LOOSE;
        bool filed = false;
        bool outside = false;  // the box's centre lies outside the grid's extent
    };
    struct Level {
        long nx = 1, ny = 1;
        double size = 1.0;  // cell size
        std::vector<std::vector<std::uint32_t>> cells;
        std::size_t count = 0;
    };

    void apply(const ChangeSet& cs);
    void follow(const ChangeSet& cs);
    // Forgets the drawing until the next question; ensure() reads it then.
    void drop();
    void ensure() const;
    // Reads the whole drawing (build); memory running out leaves it
    // dropped, never half read.
    void rebuild();
    void build();
    // Files the entity's box again.
    void upsert(const EntityPtr& e);
    void erase(int id);
    // Lays the grid out for the stored boxes and files them again.
    void plan();
    void file(std::uint32_t i);
    void unfile(std::uint32_t i);
    void maybe_replan();
    long cell(double v, const Level& lv, bool y) const;
    template <class F>
    void visit(const Box& q, F&& f) const;

    Document& doc_;
    std::vector<Item> items_;
    std::vector<std::uint32_t> free_;
    std::unordered_map<int, std::uint32_t> by_id_;
    std::vector<Level> levels_;
    std::vector<std::uint32_t> loose_;
    Pt origin_;
    double extent_x_ = 0.0, extent_y_ = 0.0;  // the grid's far corner
    std::size_t planned_for_ = 0;  // entities when the grid was laid out
    std::size_t outside_ = 0;      // filed boxes reaching past the extent
    // Scratch of query_ordered: the hits keyed by their place in the order.
    struct Order {
        std::vector<std::uint32_t> hits;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed, other;
    };
    mutable Order order_;
    bool stale_ = true;           // the whole drawing waits to be read
    mutable bool walked_ = false;  // the first ordered question since was answered by a walk
    Subscription sub_;  // last: unsubscribed first
};

}  // namespace vm
