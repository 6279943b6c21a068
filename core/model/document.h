// One drawing in memory: entities by id, layers, the dimension style and
// scale, underlays and the per-drawing settings. Every change goes through it;
// `notify` lets bound dimensions follow their geometry and then tells the
// listeners what changed (core/model/changes.h). Toolkit-free; a document belongs
// to the thread that made it.
//
// Changes are recorded while the document has listeners: add, restore and
// remove record themselves; an entity's state changes through set_state,
// translate or modify (which also drop the entity's cached paths, so a change
// made there can never leave stale geometry); the layer table, the style and
// the underlays are public and their writers say so with layers_changed,
// style_changed, underlays_changed or parts_changed (ensure_layer and
// set_dimscale do). A listener that subscribes starts from
// the drawing as it is then. Documents without listeners (a reader's, a
// thumbnail's) record nothing and pay nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/changes.h"
#include "core/model/colors.h"
#include "core/model/dimstyle.h"
#include "core/model/entities.h"
#include "core/model/entity_map.h"
#include "core/model/sheets.h"
#include "core/model/underlay.h"

namespace vm {

namespace analysis {
struct PartGroup;  // a recognised position of identical parts (core/analysis/parts.h)
}
struct FollowedDim;  // a bound dimension that followed its geometry (core/model/dimension.h)

inline constexpr const char* AXIS_LAYER = "OSIE";

// Preference of a reference when a dimension point is bound to geometry
// lying under it (lower wins): end 0, cen 1, mid 2, qua 3, ins 4, others 9.
int bind_rank(SnapKind k);

struct Layer {
    std::string name;
    std::int64_t color = 7;  // ACI 1..255 or a true colour
    bool visible = true;
    std::string linetype = "Continuous";
    friend bool operator==(const Layer&, const Layer&) = default;
};

// Layers by name in insertion order.
class LayerTable {
public:
    std::size_t size() const { return items_.size(); }
    bool contains(const std::string& name) const { return index_.count(name) != 0; }
    Layer* find(const std::string& name);
    const Layer* find(const std::string& name) const;
    // Adds a layer at the end, or replaces the one of the same name in place.
    Layer& put(Layer l);
    // Adds a layer at a place of the order (at most the end), or replaces
    // the one of the same name in place: a layer taken out and put back by
    // an undo step returns to where it was.
    Layer& insert(std::size_t at, Layer l);
    // The place of a layer in the order, or size() when there is none.
    std::size_t index_of(const std::string& name) const;
    bool erase(const std::string& name);
    void clear();
    std::vector<Layer>::const_iterator begin() const { return items_.begin(); }
    std::vector<Layer>::const_iterator end() const { return items_.end(); }
    std::vector<Layer>::iterator begin() { return items_.begin(); }
    std::vector<Layer>::iterator end() { return items_.end(); }
    std::vector<std::string> names() const;

private:
    void reindex();
    std::vector<Layer> items_;
    std::unordered_map<std::string, std::size_t> index_;
};

// Per-sheet print choices kept with the drawing, keyed by sheet key
// ("ALL", "ASM" or a detail layer name).
struct PrintOverride {
    sheets::SheetFormat fmt;           // automatic unless a paper is named
    sheets::Orientation orientation = sheets::Orientation::Auto;
    std::optional<double> scale;       // paper/world ratio; none = automatic
    bool enabled = true;
    std::string nazwa;                 // a detail sheet's name
    friend bool operator==(const PrintOverride&, const PrintOverride&) = default;
};

class Document {
public:
    using Listener = std::function<void(const ChangeSet&)>;
    using ListenerId = std::uint64_t;

    EntityMap entities;  // read freely; changed only through add, restore and remove
    LayerTable layers;
    std::optional<std::string> file_path;
    int source_units = 0;
    std::optional<std::string> dxf_version;
    std::shared_ptr<dimstyle::DimStyle> dim_style;
    double dimscale = 1.0;
    bool dimscale_auto = true;
    std::string dim_layer = "WYMIARY";
    // Recognised outside the undo history, never saved; a step that
    // recognised them anew gives the earlier list back on undo.
    std::vector<std::shared_ptr<analysis::PartGroup>> part_groups;
    std::string current_layer = "0";
    std::map<std::string, PrintOverride> print_overrides;
    std::vector<Underlay> underlays;

    // Importer flags.
    bool style_from_file = false;
    bool dims_in_file = false;
    bool dimscale_from_file = false;

    Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The id the next added entity gets: above every id the drawing has held.
    int next_id() const { return next_id_; }

    // Listeners: the returned id removes the listener again (a closed canvas
    // must not be called back). A listener added during notify is first
    // called at the next notify; one removed during notify is not called.
    ListenerId subscribe(Listener fn);
    void unsubscribe(ListenerId id);
    // Lets bound dimensions follow their geometry (those that move join the
    // set as modified), then hands the listeners the changes recorded since
    // the last notify. Changes made by a listener go into the next set.
    void notify();
    // The changes recorded since the last notify (what notify would deliver
    // before bound dimensions follow).
    bool has_changes() const { return !changes_.empty(); }

    // Change steps on the entity of an id; an id not in the drawing is
    // skipped (null / false). set_state takes every state field of `st` and
    // re-attaches a dimension to the drawing's style and scale.
    Entity* set_state(int id, const Entity& st);
    Entity* translate(int id, double dx, double dy);
    // Exchanges the state of the entity of an id with `held` (a copy made
    // by Entity::held, of the same kind), as Entity::swap_state does, and
    // re-attaches a dimension: an undo step gives back what it held, with
    // what was worked out from it, and keeps what it took for its redo.
    Entity* swap_state(int id, Entity& held);
    // Runs f(entity) for an in-place change of public fields, then drops the
    // entity's caches and records it.
    template <class F>
    Entity* modify(int id, F&& f) {
        Entity* e = entities.get(id);
        if (!e) return nullptr;
        f(*e);
        e->invalidate();
        changes_.modified(id);
        touched(id);
        return e;
    }
    // For an entity already changed through its own methods (which
    // invalidate), e.g. a transform applied to it.
    void mark_modified(int id) {
        changes_.modified(id);
        touched(id);
    }
    void layers_changed() { changes_.layers(); }
    void style_changed() { changes_.style(); }
    void underlays_changed() { changes_.underlays(); }
    void parts_changed() { changes_.parts(); }

    Layer& ensure_layer(const std::string& name, std::int64_t color = 7);
    std::int64_t layer_color(const std::string& name) const;
    bool is_visible(const Entity& e) const;

    int add(const EntityPtr& e);
    // Puts an entity back under its own id, at the place of that id in the
    // drawing's order (over an entity of that id, in its place).
    void restore(const EntityPtr& e);
    // The same for many at once (an undo that brings back thousands): one
    // pass over the drawing's order.
    void restore(std::span<const EntityPtr> es);
    EntityPtr remove(int id);

    // Lets every bound dimension follow its geometry (notify does this
    // first). With `followed`, each dimension that moved is listed with its
    // place before and after: an undo step records what its change made
    // the dimensions do, so that it can set them back exactly. Only the
    // dimensions bound to what changed through this document since the last
    // call, and the changed dimensions themselves, are looked at (all of
    // them after the drawing was replaced or bound anew, or once the changes
    // are as many): a step of many commands, each ending with a notify, pays
    // for what each one changed, not for every dimension of the drawing.
    void update_assoc(std::vector<FollowedDim>* followed = nullptr);
    int reassociate(double tol = 1e-4);
    // The dimension scale the sheet planner gives the visible drawing with
    // default sheet settings (1 / the planned sheet scale); none when nothing
    // is visible or the visible drawing is one point.
    std::optional<double> planned_dimscale() const;
    bool auto_dimscale();
    void set_dimscale(double k, bool notify_after = true);

    // The entities on visible layers in drawing order; a const document
    // hands them out read-only.
    std::vector<EntityPtr> visible_entities();
    std::vector<ConstEntityPtr> visible_entities() const;
    // f(const EntityPtr&) for each entity on a visible layer; on a const
    // document f(EntityMap::ConstRef), which takes no reference count.
    template <class F>
    void for_each_visible(F&& f) {
        for (const EntityPtr& e : entities)
            if (is_visible(*e)) f(e);
    }
    template <class F>
    void for_each_visible(F&& f) const {
        for (const EntityMap::ConstRef e : entities)
            if (is_visible(*e)) f(e);
    }
    // The box of the (visible) entities' boxes; nullopt for none.
    std::optional<Box> bounds(bool visible_only = true) const;
    // bounds() walks a drawing of this many entities or more on several
    // processors (core/services/parallel.h).
    static constexpr std::size_t PRIME_BOXES_FROM = 16384;
    // Works out ahead, on every processor for a drawing of PRIME_BOXES_FROM
    // entities or more, the boxes of the kinds `what` names
    // (Entity::prime_bbox): for a walk about to ask them all.
    void prime_boxes(Entity::Prime what) const;
    std::optional<Box> underlay_bounds() const;
    // Entities per layer name (names of no entity are absent).
    std::unordered_map<std::string, int> layer_counts() const;

    // Adopts another document's drawing in place, then notifies.
    void replace_contents(Document& other);

    // The dimension entity hooks: attaching a dimension to this drawing's
    // style and scale.
    void attach_dimension(Entity& e) const;

private:
    // The bookkeeping of an entity just put back (`over`: in the place of
    // an entity of its id).
    void restored(const Entity& e, bool over);
    // An entity changed, came or went: the dimensions bound to it (or it,
    // a dimension) are looked at by the next update_assoc.
    void touched(int id) noexcept;

    std::vector<std::pair<ListenerId, Listener>> listeners_;
    ListenerId next_listener_ = 1;
    int next_id_ = 1;
    ChangeRecorder changes_;
    // Ids of the dimensions in the drawing, so that following bound
    // dimensions and re-scaling them visit no other entity. Kept by add,
    // restore and remove: the entity map is changed only through them.
    std::set<int> dims_;
    // What the next update_assoc looks at: the ids touched since the last
    // one, or (assoc_all_) every dimension.
    std::vector<int> assoc_dirty_;
    bool assoc_all_ = true;
    // The dimensions bound to each entity, as their bindings were when they
    // were last looked at: a dimension bound anew is touched, so its new
    // bindings join; the entries of bindings since dropped only cost a look.
    // Made afresh whenever every dimension is looked at.
    std::unordered_map<int, std::vector<int>> bound_dims_;
};

// RAII subscription: unsubscribes when destroyed.
class Subscription {
public:
    Subscription() = default;
    Subscription(Document& doc, Document::Listener fn) : doc_(&doc), id_(doc.subscribe(std::move(fn))) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& o) noexcept : doc_(o.doc_), id_(o.id_) { o.doc_ = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            doc_ = o.doc_;
            id_ = o.id_;
            o.doc_ = nullptr;
        }
        return *this;
    }
    ~Subscription() { reset(); }
    void reset() {
        if (doc_) doc_->unsubscribe(id_);
        doc_ = nullptr;
    }

private:
    Document* doc_ = nullptr;
    Document::ListenerId id_ = 0;
};

}  // namespace vm
