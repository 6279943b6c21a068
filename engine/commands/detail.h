// Helpers and parts shared by the command families; not for callers.
#pragma once

#include <bitset>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "core/model/edit.h"

namespace vm::cmd_detail {

// "Usuń (2)": a step's name with the count of what it handles.
inline std::string counted(std::string_view text, std::size_t n) {
    return std::string(text) + " (" + num::int_text(static_cast<long long>(n)) + ")";
}

// The ids in their first order, each once: an id given twice must not be
// moved or transformed twice.
inline std::vector<int> unique_ids(const std::vector<int>& ids) {
    std::vector<int> out;
    std::unordered_set<int> seen;
    for (int id : ids)
        if (seen.insert(id).second) out.push_back(id);
    return out;
}

// Adds entities to the drawing as new ones (Document::add, which flags the
// layer table when an entity's layer had to be made).
inline void add_new_entities(Document& doc, const std::vector<EntityPtr>& ents) {
    for (const EntityPtr& e : ents) doc.add(e);
}

// Sets the states through the document, which re-attaches dimensions and
// records each id; ids not in the drawing are skipped.
inline void set_states(Document& doc, const StateMap& states) {
    for (const auto& [id, st] : states)
        if (st) doc.set_state(id, *st);
}

// Whether the drawing holds this very object under its id.
inline bool present(const Document& doc, const Entity& e) { return doc.entities.get(e.id) == &e; }

// What a step keeps of entities the drawing does not hold now (taken out,
// or not put in yet): held_bytes of engine/command.h.
inline std::size_t bytes_outside(const Document& doc, const std::vector<EntityPtr>& ents) {
    std::size_t n = ents.capacity() * sizeof(EntityPtr);
    for (const EntityPtr& e : ents)
        if (e && !present(doc, *e)) n += e->footprint();
    return n;
}
// What a step keeps of states (snapshots are never the drawing's).
inline std::size_t bytes_of(const StateMap& states) {
    std::size_t n = states.capacity() * sizeof(StateMap::value_type);
    for (const auto& [id, st] : states)
        if (st) n += st->footprint();
    return n;
}

// The fields of a dimension style, by their place in DimStyle::FIELDS.
using StyleFields = std::bitset<dimstyle::DimStyle::FIELDS.size()>;

// Sets the style's fields to `to` where they still hold `from`, field by
// field, and of those only the ones `only` names. Answers the fields set;
// the caller then re-attaches the dimensions (Document::set_dimscale).
StyleFields set_style_where(dimstyle::DimStyle& style, const dimstyle::DimStyle& to, const dimstyle::DimStyle& from,
                            StyleFields only = StyleFields().set());

// One setting a step changed, from its value before to its value after,
// and the rule it is set by both ways: an undo sets it back only where it
// is still what the step left, a redo sets it again only where that undo
// gave it back. A setting changed outside the history since (a scale or a
// precision picked in the status bar, a new recognition) stays as the user
// left it, also one set back to the old value by hand. A dimension style is
// set field by field (`set` answers the fields set), every other setting
// whole.
template <class T>
class StepSetting {
public:
    using Set = std::conditional_t<std::is_same_v<T, dimstyle::DimStyle>, StyleFields, bool>;

    StepSetting(T before, T after) : before_(std::move(before)), after_(std::move(after)) {}
    const T& before() const { return before_; }
    const T& after() const { return after_; }
    // What the step leaves is now `after` (a later own change of the
    // setting, or a redo that worked the value out again).
    void set_after(T after) { after_ = std::move(after); }

    // Sets `now`, the drawing's value, to the value before (undo) or after
    // (redo) where the rule lets it; answers what was set.
    Set set(T& now, bool redo) {
        Set done{};
        if constexpr (std::is_same_v<T, dimstyle::DimStyle>) {
            done = redo ? set_style_where(now, after_, before_, given_) : set_style_where(now, before_, after_);
        } else if (!(before_ == after_) && (redo ? given_ && now == before_ : now == after_)) {
            now = redo ? after_ : before_;
            done = true;
        }
        if (!redo) given_ = done;
        return done;
    }

private:
    T before_;
    T after_;
    Set given_{};  // what the last undo gave back
};

// The bound dimensions that followed a step's geometry on its first apply,
// with their places before and after. Following the geometry back would add
// the way there to the way back, which gives other last digits; so an undo
// sets them back to where they were before it undoes its own changes (a
// dimension that the step changed itself then gets its own state before),
// and a redo sets them where they went after it redoes its own.
class Followers {
public:
    // Lets the bound dimensions follow the step's changes now and keeps
    // what they did; the notify that ends the step finds them in place.
    void record(Document& doc) { doc.update_assoc(&list_); }
    void set(Document& doc, bool before) const {
        for (const FollowedDim& f : list_)
            if (present(doc, *f.dim))
                doc.modify(f.dim->id,
                           [&](Entity& e) { static_cast<Dimension&>(e).set_place(before ? f.before : f.after); });
    }

private:
    std::vector<FollowedDim> list_;
};

// The layers a step's first apply made for the entities it added (a layer
// named by an entity and missing from the table): its undo takes them out
// again and its redo puts them back, so that the layer table, like the
// entities, is as it was. Layers made before a step (a paste's) are not the
// step's.
class MadeLayers {
public:
    // Around the first apply: the table only grows at its end.
    void begin(const Document& doc) { from_ = doc.layers.size(); }
    void end(const Document& doc) {
        made_.clear();
        add_made(doc, from_);
    }
    // The layers from this place of the table on join those made (a flow
    // that records its own changes in stretches, engine/commands/settings_scope.h):
    // all of them or, when memory runs out, none.
    void add_made(const Document& doc, std::size_t from) {
        std::vector<Made> more;
        std::size_t i = 0;
        for (const Layer& l : doc.layers) {
            if (i >= from) more.push_back({l, i});
            ++i;
        }
        made_.reserve(made_.size() + more.size());
        std::move(more.begin(), more.end(), std::back_inserter(made_));
    }
    // Each layer as it is now, and its place, is kept for the redo; a layer
    // that some entity still names (which no step of this history left), or
    // that new objects are drawn on, stays.
    void take_out(Document& doc) {
        if (made_.empty()) return;
        const auto used = doc.layer_counts();
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (const Layer* now = doc.layers.find(it->layer.name);
                now && !used.count(it->layer.name) && doc.current_layer != it->layer.name) {
                it->layer = *now;
                it->at = doc.layers.index_of(now->name);
                doc.layers.erase(it->layer.name);
                doc.layers_changed();
            }
    }
    // Back in their places: layers made outside the history meanwhile
    // (after the undo) keep theirs after them.
    void put_back(Document& doc) const {
        for (const Made& m : made_)
            if (!doc.layers.contains(m.layer.name)) {
                doc.layers.insert(m.at, m.layer);
                doc.layers_changed();
            }
    }

private:
    struct Made {
        Layer layer;
        std::size_t at;
    };
    std::size_t from_ = 0;
    std::vector<Made> made_;
};

}  // namespace vm::cmd_detail
