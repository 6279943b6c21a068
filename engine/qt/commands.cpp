/*
 * Implements the drawing's undo steps as commands for Qt's undo stack. Constructors capture what
 * undo needs but leave the document alone, since `QUndoStack::push` calls `redo` at once. Commands
 * that add entities or compute a result treat their first `redo` apart: it assigns ids, transforms
 * or relinks, and later runs replay the recorded outcome. Removed entities are kept alive by
 * shared pointers and put back as the same objects. Each `redo` and `undo` ends in a `notify`,
 * after the document has reached its new state.
 */
#include "engine/qt/commands.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <QString>
#include <nlohmann/json.hpp>

#include "core/clip.h"
#include "core/geom.h"
#include "core/num.h"
#include "engine/dim_input.h"

namespace vm {
namespace {

constexpr double kSamePos = 1e-6;  // mm: a link's position counts as unchanged

// The length is passed on because a `string_view` need not end in a zero byte.
QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString counted(std::string_view text, std::size_t n) {
    return qtext(std::string(text) + " (" + num::int_text(static_cast<long long>(n)) + ")");
}

// The ids in their first order, each once: an id given twice must not be
// moved or transformed twice.
std::vector<int> unique_ids(const std::vector<int>& ids) {
    std::vector<int> out;
    std::unordered_set<int> seen;
    for (int id : ids)
        if (seen.insert(id).second) out.push_back(id);
    return out;
}

// Sets a state on the entity of an id, if present, and re-attaches a
// dimension to the drawing's style and scale.
void set_state_of(Document& doc, int id, const EntityPtr& st) {
    Entity* e = doc.entities.get(id);
    // A missing entity or a null state is passed over, so the remaining entries of a state map are
    // still applied.
    if (!e || !st) return;
    e->set_state(*st);
    doc.attach_dimension(*e);
}

void apply_states(Document& doc, const StateMap& states) {
    for (const auto& [id, st] : states) set_state_of(doc, id, st);
}

// Centre and radius must both agree within `kSamePos`; two circles about one centre with different
// radii are different places.
bool same_circle(const RefCircle& a, const RefCircle& b) {
    return geom::dist(a.center, b.center) < kSamePos && std::fabs(a.r - b.r) < kSamePos;
}

}  // namespace

// Snapshots in list order, the form `UnderlaysCmd` takes for its two sides.
std::vector<nlohmann::ordered_json> underlay_states(const Document& doc) {
    std::vector<nlohmann::ordered_json> out;
    out.reserve(doc.underlays.size());
    for (const Underlay& u : doc.underlays) out.push_back(u.state());
    return out;
}

// --- AddEntitiesCmd -------------------------------------------------------------

AddEntitiesCmd::AddEntitiesCmd(Document& doc, std::vector<EntityPtr> ents, std::string_view text,
                               std::optional<Remap> remap)
    : doc_(doc), ents_(std::move(ents)), remap_(std::move(remap)) {
    // Nulls go first, so the loops below can dereference freely and the number in the text counts
    // real entities.
    ents_.erase(std::remove(ents_.begin(), ents_.end(), nullptr), ents_.end());
    setText(counted(text, ents_.size()));
}

void AddEntitiesCmd::redo() {
    // Only the first run adds the entities as new ones, which gives them their ids. Later runs
    // restore the same objects, so other steps on the stack that name those ids still find them.
    if (first_) {
        for (const EntityPtr& e : ents_) doc_.add(e);
        // Must follow the adds: the links between the copies are stored by id, and the copies have
        // none of their own before.
        if (remap_) clip::remap_links(ents_, *remap_);
        first_ = false;
    } else {
        for (const EntityPtr& e : ents_) doc_.restore(e);
    }
    doc_.notify();
}

void AddEntitiesCmd::undo() {
    // The pointer comparison makes sure that the object under this id is the one this command
    // added, not another holding the same number.
    for (const EntityPtr& e : ents_)
        if (doc_.entities.get(e->id) == e.get()) doc_.remove(e->id);
    doc_.notify();
}

// --- DeleteEntitiesCmd ----------------------------------------------------------

DeleteEntitiesCmd::DeleteEntitiesCmd(Document& doc, const std::vector<int>& ids) : doc_(doc) {
    // The shared pointers keep the deleted entities alive for undo. Repeated and unknown ids are
    // left out, so the number in the text is that of the entities found.
    for (int id : unique_ids(ids))
        if (EntityPtr e = doc.entities.get_ptr(id)) ents_.push_back(std::move(e));
    setText(counted("Usuń", ents_.size()));
}

void DeleteEntitiesCmd::redo() {
    // An entity already gone, or replaced under its id, is left alone.
    for (const EntityPtr& e : ents_)
        if (doc_.entities.get(e->id) == e.get()) doc_.remove(e->id);
    doc_.notify();
}

void DeleteEntitiesCmd::undo() {
    for (const EntityPtr& e : ents_) doc_.restore(e);
    doc_.notify();
}

// --- MoveEntitiesCmd ------------------------------------------------------------

MoveEntitiesCmd::MoveEntitiesCmd(Document& doc, const std::vector<int>& ids, double dx, double dy)
    : doc_(doc), ids_(unique_ids(ids)), dx_(dx), dy_(dy) {
    // Counts the distinct ids given, whether or not an entity exists for each.
    setText(counted("Przesuń", ids_.size()));
}

// No state is stored. Undo is the same shift with opposite signs, so (5, -2) is undone by (-5, 2),
// and ids without an entity are skipped in both directions.
void MoveEntitiesCmd::move(double dx, double dy) {
    for (int id : ids_)
        if (Entity* e = doc_.entities.get(id)) e->translate(dx, dy);
    doc_.notify();
}

void MoveEntitiesCmd::redo() { move(dx_, dy_); }
void MoveEntitiesCmd::undo() { move(-dx_, -dy_); }

// --- ChangeStateCmd, MultiStateCmd ----------------------------------------------

ChangeStateCmd::ChangeStateCmd(Document& doc, int id, EntityPtr before, EntityPtr after, std::string_view text)
    : doc_(doc), id_(id), before_(std::move(before)), after_(std::move(after)) {
    setText(qtext(text));
}

// Both states were supplied by the caller, so redo and undo are the same operation with a
// different state; neither reads what the entity holds at the time.
void ChangeStateCmd::redo() {
    set_state_of(doc_, id_, after_);
    doc_.notify();
}

void ChangeStateCmd::undo() {
    set_state_of(doc_, id_, before_);
    doc_.notify();
}

MultiStateCmd::MultiStateCmd(Document& doc, StateMap before, StateMap after, std::string_view text)
    : doc_(doc), before_(std::move(before)), after_(std::move(after)) {
    setText(qtext(text));
}

// Entries are applied in map order and the views are told once at the end, not once per entity.
void MultiStateCmd::redo() {
    apply_states(doc_, after_);
    doc_.notify();
}

void MultiStateCmd::undo() {
    apply_states(doc_, before_);
    doc_.notify();
}

// --- TransformCmd ---------------------------------------------------------------

TransformCmd::TransformCmd(Document& doc, const std::vector<int>& ids, const transform::Xf& xf, std::string_view text)
    : doc_(doc), xf_(xf) {
    // The states before are taken here, so the command must be built while the entities are still
    // untransformed.
    const std::vector<int> given = unique_ids(ids);
    for (int id : given)
        if (const Entity* e = doc.entities.get(id)) {
            ids_.push_back(id);
            before_.emplace_back(id, e->state());
        }
    // Uses the number of distinct ids asked for, which can exceed the number of entities found.
    setText(counted(text, given.size()));
}

void TransformCmd::redo() {
    // The transform is computed once. Its resulting states are recorded, and a redo after an undo
    // sets those instead of transforming again, so it lands on the same values.
    if (!after_) {
        StateMap after;
        for (int id : ids_)
            if (Entity* e = doc_.entities.get(id)) {
                transform::apply(*e, xf_);
                after.emplace_back(id, e->state());
            }
        // Set even when the map is empty, so the first-run branch is not entered a second time.
        after_ = std::move(after);
    } else {
        apply_states(doc_, *after_);
    }
    doc_.notify();
}

void TransformCmd::undo() {
    apply_states(doc_, before_);
    doc_.notify();
}

// --- EditCmd --------------------------------------------------------------------

EditCmd::EditCmd(Document& doc, Edit edit, std::string_view text, std::optional<Remaps> remap)
    : doc_(doc), edit_(std::move(edit)), remap_(std::move(remap)) {
    setText(qtext(text));
    // Old states and the entities to remove are captured against the document as it is now. The
    // command therefore has to be pushed onto the same document state it was built from.
    for (const auto& [id, st] : edit_.changes)
        if (const Entity* e = doc.entities.get(id)) before_.emplace_back(id, e->state());
    for (int id : unique_ids(edit_.removes))
        if (EntityPtr e = doc.entities.get_ptr(id)) removed_.push_back(std::move(e));
    edit_.adds.erase(std::remove(edit_.adds.begin(), edit_.adds.end(), nullptr), edit_.adds.end());
}

void EditCmd::apply_changes() {
    for (const auto& [id, st] : edit_.changes) set_state_of(doc_, id, st);
}

// Goes by the captured objects rather than by `edit_.removes`, so repeated or unknown ids in the
// edit do no harm here.
void EditCmd::remove_removed() {
    for (const EntityPtr& e : removed_)
        if (present(*e)) doc_.remove(e->id);
}

// Switches just the dimensions whose links `relink` dealt with; a recorded dimension that was
// itself removed is not marked and is passed over.
void EditCmd::set_relinked(bool before) {
    for (const DimRecord& r : dims_)
        if (r.relinked && present(*r.dim)) {
            r.dim->set_state(before ? *r.before : *r.after);
            doc_.attach_dimension(*r.dim);
        }
}

void EditCmd::redo() {
    if (first_) {
        // The first run also assigns ids and works out the new links, and it notifies on its own,
        // hence the early return.
        first_redo();
        first_ = false;
        return;
    }
    apply_changes();
    remove_removed();
    for (const EntityPtr& e : edit_.adds) doc_.restore(e);
    // Comes after the changes on purpose: the recorded state of a relinked dimension was taken
    // with any change to that dimension already in it, so it has to be the last one set.
    set_relinked(false);
    doc_.notify();
}

void EditCmd::undo() {
    // Takes the new entities out before the old ones return, then resets the changed states and
    // last the links. The `before` state of a dimension dates from ahead of the whole edit, so it
    // may overwrite the one just set.
    for (const EntityPtr& e : edit_.adds)
        if (present(*e)) doc_.remove(e->id);
    for (const EntityPtr& e : removed_) doc_.restore(e);
    apply_states(doc_, before_);
    set_relinked(true);
    doc_.notify();
}

void EditCmd::first_redo() {
    std::vector<int> touched;
    for (const auto& [id, st] : edit_.changes) touched.push_back(id);
    touched.insert(touched.end(), edit_.removes.begin(), edit_.removes.end());
    // `record_links` and `relink` look ids up by binary search, which needs this order. Changes to
    // 7 and 3 with removes 3 and 5 give 3, 5, 7.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

    // Has to run before any change: it reads where the links point in the old geometry, which is
    // lost once the states are set.
    record_links(touched);
    apply_changes();
    remove_removed();
    // The ids given here are what `remap_links` and `relink` write into bindings, so both come
    // later.
    for (const EntityPtr& e : edit_.adds) doc_.add(e);
    if (remap_)
        for (const Remap& m : *remap_) {
            std::vector<EntityPtr> copies;
            copies.reserve(m.size());
            // A source may be mapped to no copy; it is left out of the list, while the map itself
            // is passed on whole.
            for (const auto& [src, copy] : m)
                if (copy) copies.push_back(copy);
            clip::remap_links(copies, m);
        }
    relink(touched);
    doc_.notify();
}

// Fills `dims_` with the dimensions that have a link to a touched entity, each with the old
// position of those links and its full state for undo.
void EditCmd::record_links(const std::vector<int>& touched) {
    auto is_touched = [&](int id) { return std::binary_search(touched.begin(), touched.end(), id); };
    for (const EntityPtr& e : doc_.entities) {
        if (e->kind() != Kind::Dimension) continue;
        const auto& d = static_cast<const Dimension&>(*e);
        DimRecord rec;
        for (const auto& [key, b] : d.assoc) {
            if (b.target || !is_touched(b.id)) continue;
            const Entity* t = doc_.entities.get(b.id);
            if (!t) continue;
            // Stays without a tag when the reference does not resolve. The link is recorded all
            // the same, and `relink` then has no place to search for.
            LinkPos pos;
            if (key == "circle") {
                if (auto c = t->ref_circle(b.ref)) pos = {LinkPos::Tag::Circle, {}, *c};
            } else if (auto p = t->ref_point(b.ref)) {
                pos = {LinkPos::Tag::Point, *p, {}};
            }
            rec.links.emplace_back(key, pos);
        }
        if (rec.links.empty()) continue;
        rec.dim = e;
        // Taken while the edit is not yet applied, so undo brings back the old bindings as well as
        // the old geometry.
        rec.before = e->state();
        dims_.push_back(std::move(rec));
    }
}

// Finds a reference at the recorded place among the candidates. A point takes the first named snap
// reference within `kSamePos`, without ranking by kind; any other tag is looked up as a circle, so
// the caller must not pass a position without a tag.
std::optional<Binding> EditCmd::search(const LinkPos& pos, int pointed, const std::vector<Entity*>& cands) const {
    // The entity the link pointed to is tried first; the others keep their order.
    std::vector<Entity*> order(cands);
    // Stable, so only the pointed entity jumps ahead: candidates 4, 9, 7 with 9 pointed to become
    // 9, 4, 7.
    std::stable_partition(order.begin(), order.end(), [&](const Entity* e) { return e->id == pointed; });
    for (const Entity* c : order) {
        if (pos.tag == LinkPos::Tag::Point) {
            for (const SnapRef& r : c->snap_refs())
                if (!r.ref.empty() && geom::dist(r.p, pos.p) < kSamePos) return Binding{c->id, r.ref};
        } else {
            // A polyline can hold arcs, so its segments are tried as "a0" up to "a" + (n - 1) as
            // well. Names that yield no circle fall through the check below.
            std::vector<std::string> names{"circle"};
            if (c->kind() == Kind::Polyline) {
                const std::size_t n = static_cast<const Polyline&>(*c).vertices.size();
                for (std::size_t i = 0; i < n; ++i) names.push_back("a" + num::int_text(static_cast<long long>(i)));
            }
            for (const std::string& name : names)
                if (auto rc = c->ref_circle(name); rc && same_circle(*rc, pos.c)) return Binding{c->id, name};
        }
    }
    return std::nullopt;
}

// Decides for each recorded link whether it stays, moves to another reference or goes. It runs
// when the changes, removals and additions are in place, and stores the outcome so that a later
// redo need not search again.
void EditCmd::relink(const std::vector<int>& touched) {
    auto is_touched = [&](int id) { return std::binary_search(touched.begin(), touched.end(), id); };
    std::unordered_set<int> removed_ids(edit_.removes.begin(), edit_.removes.end());
    std::vector<Entity*> cands;
    // Added entities come ahead of changed ones, so at a shared place an added one wins, unless
    // the link already pointed to one of the candidates.
    for (const EntityPtr& e : edit_.adds) cands.push_back(e.get());
    for (const auto& [id, st] : edit_.changes)
        if (Entity* e = doc_.entities.get(id)) cands.push_back(e);

    for (DimRecord& rec : dims_) {
        auto& d = static_cast<Dimension&>(*rec.dim);
        // A dimension removed by this same edit needs no new links.
        if (!present(d)) continue;
        // A copy, because `d.assoc` is altered inside the loop over the links.
        const AssocMap links = d.assoc;
        bool any = false;
        for (const auto& [key, b] : links) {
            if (b.target || !is_touched(b.id)) continue;
            // Set even for links that are kept: their entity may have moved, so the dimension
            // still has to be refreshed and its state recorded.
            any = true;
            LinkPos pos;
            for (const auto& [k, p] : rec.links)
                if (k == key) pos = p;
            const Entity* t = doc_.entities.get(b.id);
            if (!removed_ids.count(b.id) && t) {
                // Without a known old place there is nothing to compare or search for, so a link
                // to an entity that still exists is left alone.
                bool keep = pos.tag == LinkPos::Tag::None;
                if (!keep) {
                    const bool polyline = t->kind() == Kind::Polyline;
                    if (pos.tag == LinkPos::Tag::Circle) {
                        const auto cur = t->ref_circle(b.ref);
                        keep = cur && (same_circle(*cur, pos.c) || !polyline || edit_.keep_refs);
                    } else {
                        const auto cur = t->ref_point(b.ref);
                        // On other kinds the name stays meaningful while it resolves: a line's
                        // "p1" moved from (0, 0) to (5, 0) keeps its link. Polyline names are
                        // indices, which shift: after a vertex is inserted ahead of "v2" the old
                        // corner is "v3", so the link is kept only at an unchanged place or when
                        // `keep_refs` asks for it.
                        keep = cur && (geom::dist(*cur, pos.p) < kSamePos || !polyline || edit_.keep_refs);
                    }
                }
                if (keep) continue;
            }
            // Reached when the entity is gone or its reference no longer fits; the search goes by
            // the old position, not by the old name.
            if (pos.tag != LinkPos::Tag::None)
                if (auto hit = search(pos, b.id, cands)) {
                    d.assoc.set(key, *hit);
                    continue;
                }
            d.assoc.erase(key);  // the dimension stays where it is, no longer attached there
        }
        if (!any) continue;
        d.invalidate();
        // Taken once after the last link is settled, so one state covers them together;
        // `set_relinked` uses it on each later redo.
        rec.after = d.state();
        rec.relinked = true;
    }
}

// --- UnderlaysCmd ---------------------------------------------------------------

UnderlaysCmd::UnderlaysCmd(Document& doc, std::vector<nlohmann::ordered_json> before,
                           std::vector<nlohmann::ordered_json> after, std::string_view text)
    : doc_(doc), before_(std::move(before)), after_(std::move(after)) {
    setText(qtext(text));
}

// Defined here, where the full JSON type is included, so the two state lists are destroyed with
// its definition at hand.
UnderlaysCmd::~UnderlaysCmd() = default;

// Rebuilds the whole list instead of patching single underlays, so added, removed and reordered
// ones need no separate handling. A state that cannot be read back is skipped.
void UnderlaysCmd::apply(const std::vector<nlohmann::ordered_json>& states) {
    std::vector<Underlay> list;
    list.reserve(states.size());
    for (const auto& st : states)
        if (auto u = Underlay::from_state(st)) list.push_back(std::move(*u));
    doc_.underlays = std::move(list);
    doc_.notify();
}

void UnderlaysCmd::redo() { apply(after_); }
void UnderlaysCmd::undo() { apply(before_); }

// --- LayerColorCmd, LayerLinetypeCmd --------------------------------------------

LayerColorCmd::LayerColorCmd(Document& doc, const std::string& layer, std::int64_t color)
    : doc_(doc), layer_(layer), after_(color) {
    // `before_` stays empty when the layer does not exist. `apply` takes that as a sign to change
    // no layer, even if one of that name turns up later.
    if (const Layer* l = doc.layers.find(layer)) before_ = l->color;
    setText(qtext("Kolor warstwy " + layer));
}

void LayerColorCmd::apply(std::int64_t color) {
    if (Layer* l = doc_.layers.find(layer_); l && before_) l->color = color;
    doc_.notify();
}

void LayerColorCmd::redo() { apply(after_); }
// The fallback merely supplies an argument: with `before_` empty, `apply` sets nothing and just
// notifies.
void LayerColorCmd::undo() { apply(before_.value_or(after_)); }

LayerLinetypeCmd::LayerLinetypeCmd(Document& doc, const std::string& layer, std::string linetype)
    : doc_(doc), layer_(layer), after_(std::move(linetype)) {
    if (const Layer* l = doc.layers.find(layer)) before_ = l->linetype;
    setText(qtext("Typ linii warstwy " + layer));
}

// The same guard as for the colour: the layer is looked up by name on each run, and it is written
// to only if it existed when the command was built.
void LayerLinetypeCmd::apply(const std::string& linetype) {
    if (Layer* l = doc_.layers.find(layer_); l && before_) l->linetype = linetype;
    doc_.notify();
}

void LayerLinetypeCmd::redo() { apply(after_); }
void LayerLinetypeCmd::undo() { apply(before_.value_or(after_)); }

// --- DimStyleCmd ----------------------------------------------------------------

DimStyleCmd::DimStyleCmd(Document& doc, const dimstyle::Json& style, double dimscale, bool dimscale_auto)
    : doc_(doc),
      old_style_(std::make_shared<const dimstyle::Json>(doc.dim_style->to_dict())),
      old_scale_(doc.dimscale),
      old_auto_(doc.dimscale_auto),
      new_style_(std::make_shared<const dimstyle::Json>(style)),
      new_scale_(dimscale),
      new_auto_(dimscale_auto) {
    setText(qtext("Styl wymiarowania"));
}

void DimStyleCmd::redo() {
    // The style goes first, because setting the scale is what re-attaches the dimensions, and they
    // should pick up the new style then.
    doc_.dim_style->update(*new_style_);
    doc_.dimscale_auto = new_auto_;
    if (new_auto_) {
        // Re-attaching every dimension also when the scale stays shows the new style.
        if (!doc_.auto_dimscale()) doc_.set_dimscale(doc_.dimscale, false);
    } else {
        // `new_scale_` matters only in this branch; with the automatic scale on, the value passed
        // to the constructor is not used.
        doc_.set_dimscale(new_scale_, false);
    }
    doc_.notify();
}

void DimStyleCmd::undo() {
    doc_.dim_style->update(*old_style_);
    doc_.dimscale_auto = old_auto_;
    // Sets the remembered scale directly, even when the automatic one is switched back on, so undo
    // returns to the exact old number instead of computing it afresh.
    doc_.set_dimscale(old_scale_, false);
    doc_.notify();
}

// --- dimension input and tolerance ----------------------------------------------

namespace {

// The returned function refers to `doc` and `stack` without owning them, so it must not outlive
// either; below it is used just for the length of one call.
dim_input::PushFn pusher(Document& doc, QUndoStack& stack) {
    return [&doc, &stack](dim_input::StateStep step) {
        // A plain single-entity step becomes a `ChangeStateCmd`. A step marked `multi`, or one
        // without exactly one state on each side, goes as a `MultiStateCmd`. The stack takes
        // ownership of the command and runs it during the push.
        if (step.multi || step.before.size() != 1 || step.after.size() != 1) {
            stack.push(new MultiStateCmd(doc, std::move(step.before), std::move(step.after), step.text));
            return;
        }
        const int id = step.after.front().first;
        stack.push(new ChangeStateCmd(doc, id, std::move(step.before.front().second),
                                      std::move(step.after.front().second), step.text));
    };
}

}  // namespace

// The rules for reading the text are in `dim_input`, which knows nothing of Qt's stack here; it
// just receives a function that pushes a finished step.
std::string apply_dim_input(Document& doc, QUndoStack& stack, Dimension& dim, std::string_view text, bool drive_on) {
    return dim_input::apply_dim_input(doc, pusher(doc, stack), dim, text, drive_on);
}

std::string set_tolerance(Document& doc, QUndoStack& stack, const std::vector<EntityPtr>& dims, TolKind tol,
                          std::optional<double> up, std::optional<double> low) {
    return dim_input::set_tolerance(doc, pusher(doc, stack), dims, tol, up, low);
}

}  // namespace vm
