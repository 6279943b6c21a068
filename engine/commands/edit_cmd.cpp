#include "engine/commands/edit_cmd.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/edit/clip.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "engine/commands/detail.h"

namespace vm {
namespace {

constexpr double kSamePos = 1e-6;  // mm: a link's position counts as unchanged

bool same_circle(const RefCircle& a, const RefCircle& b) {
    return geom::dist(a.center, b.center) < kSamePos && std::fabs(a.r - b.r) < kSamePos;
}

}  // namespace

EditCmd::EditCmd(Document& doc, Edit edit, std::string_view text, std::optional<Remaps> remap)
    : Command(std::string(text)), doc_(doc), edit_(std::move(edit)), remap_(std::move(remap)) {
    for (const auto& [id, st] : edit_.changes)
        if (const Entity* e = doc.entities.get(id)) before_.emplace_back(id, e->state());
    for (int id : cmd_detail::unique_ids(edit_.removes))
        if (EntityPtr e = doc.entities.get_ptr(id)) removed_.push_back(std::move(e));
    edit_.adds.erase(std::remove(edit_.adds.begin(), edit_.adds.end(), nullptr), edit_.adds.end());
}

void EditCmd::apply_changes() { cmd_detail::set_states(doc_, edit_.changes); }

void EditCmd::remove_removed() {
    for (const EntityPtr& e : removed_)
        if (present(*e)) doc_.remove(e->id);
}

void EditCmd::set_relinked(bool before) {
    for (const DimRecord& r : dims_)
        if (r.relinked && present(*r.dim)) doc_.set_state(r.dim->id, before ? *r.before : *r.after);
}

void EditCmd::apply() {
    if (first_) {
        first_apply();
        first_ = false;
        return;
    }
    apply_changes();
    remove_removed();
    layers_.put_back(doc_);
    doc_.restore(edit_.adds);
    set_relinked(false);
    followers_.set(doc_, false);
    doc_.notify();
}

std::size_t EditCmd::held_bytes() const {
    std::size_t n = cmd_detail::bytes_of(edit_.changes) + cmd_detail::bytes_of(before_) +
                    cmd_detail::bytes_outside(doc_, edit_.adds) + cmd_detail::bytes_outside(doc_, removed_);
    for (const DimRecord& d : dims_)
        n += sizeof(DimRecord) + (d.before ? d.before->footprint() : 0) + (d.after ? d.after->footprint() : 0);
    return n;
}

void EditCmd::revert() {
    followers_.set(doc_, true);
    for (const EntityPtr& e : edit_.adds)
        if (present(*e)) doc_.remove(e->id);
    layers_.take_out(doc_);
    doc_.restore(removed_);
    cmd_detail::set_states(doc_, before_);
    set_relinked(true);
    doc_.notify();
}

void EditCmd::first_apply() {
    std::vector<int> touched;
    for (const auto& [id, st] : edit_.changes) touched.push_back(id);
    touched.insert(touched.end(), edit_.removes.begin(), edit_.removes.end());
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

    record_links(touched);
    apply_changes();
    remove_removed();
    layers_.begin(doc_);
    cmd_detail::add_new_entities(doc_, edit_.adds);
    layers_.end(doc_);
    if (remap_)
        for (const Remap& m : *remap_) {
            std::vector<EntityPtr> copies;
            copies.reserve(m.size());
            for (const auto& [src, copy] : m)
                if (copy) copies.push_back(copy);
            clip::remap_links(copies, m);
        }
    relink(touched);
    followers_.record(doc_);
    doc_.notify();
}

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
        rec.before = e->state();
        dims_.push_back(std::move(rec));
    }
}

std::optional<Binding> EditCmd::search(const LinkPos& pos, int pointed, const std::vector<Entity*>& cands) const {
    // The entity the link pointed to is tried first; the others keep their order.
    std::vector<Entity*> order(cands);
    std::stable_partition(order.begin(), order.end(), [&](const Entity* e) { return e->id == pointed; });
    for (const Entity* c : order) {
        if (pos.tag == LinkPos::Tag::Point) {
            for (const SnapRef& r : c->snap_refs())
                if (!r.ref.empty() && geom::dist(r.p, pos.p) < kSamePos) return Binding{c->id, r.ref};
        } else {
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

void EditCmd::relink(const std::vector<int>& touched) {
    auto is_touched = [&](int id) { return std::binary_search(touched.begin(), touched.end(), id); };
    std::unordered_set<int> removed_ids(edit_.removes.begin(), edit_.removes.end());
    std::vector<Entity*> cands;
    for (const EntityPtr& e : edit_.adds) cands.push_back(e.get());
    for (const auto& [id, st] : edit_.changes)
        if (Entity* e = doc_.entities.get(id)) cands.push_back(e);

    for (DimRecord& rec : dims_) {
        auto& d = static_cast<Dimension&>(*rec.dim);
        if (!present(d)) continue;
        const AssocMap links = d.assoc;
        bool any = false;
        for (const auto& [key, b] : links) {
            if (b.target || !is_touched(b.id)) continue;
            any = true;
            LinkPos pos;
            for (const auto& [k, p] : rec.links)
                if (k == key) pos = p;
            const Entity* t = doc_.entities.get(b.id);
            if (!removed_ids.count(b.id) && t) {
                bool keep = pos.tag == LinkPos::Tag::None;
                if (!keep) {
                    const bool polyline = t->kind() == Kind::Polyline;
                    if (pos.tag == LinkPos::Tag::Circle) {
                        const auto cur = t->ref_circle(b.ref);
                        keep = cur && (same_circle(*cur, pos.c) || !polyline || edit_.keep_refs);
                    } else {
                        const auto cur = t->ref_point(b.ref);
                        keep = cur && (geom::dist(*cur, pos.p) < kSamePos || !polyline || edit_.keep_refs);
                    }
                }
                if (keep) continue;
            }
            if (pos.tag != LinkPos::Tag::None)
                if (auto hit = search(pos, b.id, cands)) {
                    d.assoc.set(key, *hit);
                    continue;
                }
            d.assoc.erase(key);  // the dimension stays where it is, no longer attached there
        }
        if (!any) continue;
        d.invalidate();
        doc_.mark_modified(d.id);
        rec.after = d.state();
        rec.relinked = true;
    }
}

}  // namespace vm
