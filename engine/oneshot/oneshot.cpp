/*
 * Turns the current selection into at most one pushed edit per call and reports the prompt and the
 * selection that should follow. Ids are first resolved to entities, a core or merge routine
 * computes a result without the document being touched here, and the resulting edit goes out as a
 * command. New entities have no usable id until that command has been pushed, so the order is
 * compute, push, then read ids. `JoinTool` follows the same order but hands its edit and its later
 * selection back as functions for its caller to run.
 */
#include "engine/oneshot/oneshot.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/analysis/check.h"
#include "core/analysis/overkill.h"
#include "core/edit/explode.h"
#include "core/edit/join.h"
#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "engine/commands/edit_cmd.h"
#include "engine/merge/merge.h"
#include "engine/oneshot/explode_cmd.h"
#include "engine/value_text.h"

namespace vm::oneshot {

namespace {

// Walking a `std::set` gives ascending ids, so the result is in ascending order too. An id without
// an entity is dropped, and the pointers are borrowed from the document, so they are to be used up
// before an edit is pushed.
std::vector<const Entity*> existing(const Document& doc, const std::set<int>& ids) {
    std::vector<const Entity*> out;
    for (int id : ids)
        if (const Entity* e = doc.entities.get(id)) out.push_back(e);
    return out;
}

// The preference among references at one point: an end first, then a
// centre, a middle, a quadrant, anything else last.
int rank_of(SnapKind k) {
    switch (k) {
        case SnapKind::End: return 0;
        case SnapKind::Cen: return 1;
        case SnapKind::Mid: return 2;
        case SnapKind::Qua: return 3;
        default: return 4;
    }
}

// The selection less the removed ids, then the added ones.
std::vector<int> kept_plus(const std::set<int>& sel, const std::vector<int>& removes,
                           const std::vector<EntityPtr>& adds) {
    // The set makes each lookup constant time. With selection {2, 5, 8}, removes {5} and an added
    // entity 11 the result is 2, 8, 11. The ids of the added entities are read here, so callers
    // with adds run this after their push.
    const std::unordered_set<int> gone(removes.begin(), removes.end());
    std::vector<int> out;
    for (int id : sel)
        if (!gone.count(id)) out.push_back(id);
    for (const EntityPtr& e : adds)
        if (e) out.push_back(e->id);
    return out;
}

// Step 3 of the explode: every dimension that is not exploded itself, with
// the places its links to exploded objects point at now.
std::vector<NotedDim> note_dims(const Document& doc, const std::vector<int>& sources) {
    const std::unordered_set<int> src(sources.begin(), sources.end());
    std::vector<NotedDim> out;
    for (const auto e : doc.entities) {
        // A dimension that is being exploded vanishes along with its links, so there is nothing to
        // carry over for it.
        if (e->kind() != Kind::Dimension || src.count(e->id)) continue;
        const auto& d = static_cast<const Dimension&>(*e);
        NotedDim n{d.id, d.assoc, {}};
        for (const auto& [key, b] : d.assoc) {
            // Links to objects that stay are not noted: their bindings remain valid as they are.
            if (b.target || !src.count(b.id)) continue;
            const Entity* t = doc.entities.get(b.id);
            if (!t) continue;
            NotedLink l{key, key == "circle", {}, {}};
            if (l.circle) {
                const auto c = t->ref_circle(b.ref);
                // A reference that no longer resolves has no place to search for later, so the
                // link is left out; a dimension whose links all drop out this way is not noted.
                if (!c) continue;
                l.c = *c;
            } else {
                const auto p = t->ref_point(b.ref);
                if (!p) continue;
                l.p = *p;
            }
            n.links.push_back(std::move(l));
        }
        if (!n.links.empty()) out.push_back(std::move(n));
    }
    return out;
}

tool::Answer said(std::string text, bool done) {
    tool::Answer a;
    a.prompt = std::move(text);
    a.done = done;
    return a;
}

}  // namespace

// Centre distance and radius difference are tested separately against `tol`, and the first entity
// that passes both wins.
std::optional<Binding> find_circle_ref(const std::vector<EntityPtr>& ents, const RefCircle& c, double tol) {
    for (const EntityPtr& e : ents) {
        const auto rc = e->ref_circle("circle");
        if (rc && geom::dist(rc->center, c.center) <= tol && std::abs(rc->r - c.r) <= tol)
            return Binding{e->id, "circle"};
    }
    return std::nullopt;
}

std::optional<Binding> find_point_ref(const std::vector<EntityPtr>& ents, Pt p, double tol) {
    std::optional<Binding> best;
    // One more than the worst rank, 4, so the first match of whatever kind is accepted.
    int best_rank = 5;
    for (const EntityPtr& e : ents)
        for (const SnapRef& r : e->snap_refs()) {
            // Unnamed snap points cannot be stored in a binding. The negated comparison also turns
            // away a distance that is NaN.
            if (r.ref.empty() || !(geom::dist(r.p, p) <= tol)) continue;
            const int k = rank_of(r.kind);
            // Strictly less keeps the earlier reference among equals: a middle (2) gives way to an
            // end (0), but a second end does not replace the first.
            if (k < best_rank) {
                best = Binding{e->id, r.ref};
                best_rank = k;
            }
        }
    return best;
}

Outcome explode_selected(Document& doc, const std::set<int>& selection, const PushCommand& push) {
    const explode::ExplodeResult r = explode::explode_selection(existing(doc, selection));
    if (r.empty()) return {std::string(explode::NOTHING_MSG), std::nullopt, false, 0};
    // Noted before the push, because the places are read from the source objects as they stand in
    // the drawing now.
    std::vector<NotedDim> noted = note_dims(doc, r.sources);
    Edit edit = r.to_edit();
    const std::vector<EntityPtr> parts = edit.adds;  // the same objects: their ids are known once pushed
    push(std::make_unique<ExplodeCmd>(doc, std::move(edit), std::move(noted)));
    // Read after the push, which is what gives the parts their ids; earlier these would not be the
    // final numbers.
    std::vector<int> ids;
    ids.reserve(parts.size());
    for (const EntityPtr& e : parts) ids.push_back(e->id);
    return {r.summary(), std::move(ids), true, static_cast<int>(parts.size())};
}

Outcome overkill_selected(Document& doc, const std::set<int>& selection, const PushCommand& push) {
    std::vector<const Entity*> ents = existing(doc, selection);
    // Decided by the selection, not by what was found: a selection of ids that no longer exist
    // does not fall back to the whole drawing.
    const bool whole = selection.empty();
    if (whole) doc.for_each_visible([&](const auto& e) { ents.push_back(&*e); });
    const std::string suffix = whole ? std::string(WHOLE_SUFFIX) : std::string();
    const analysis::OverkillResult r = analysis::overkill(ents);
    if (r.empty()) return {r.summary() + suffix, std::nullopt, false, 0};
    Edit edit = r.to_edit(ents);
    // Both lists are copied out because `edit` is moved into the command, and the selection is
    // worked out after that.
    const std::vector<EntityPtr> adds = edit.adds;
    const std::vector<int> removes = edit.removes;
    push(std::make_unique<EditCmd>(doc, std::move(edit), "Usuń duplikaty"));
    Outcome o{r.summary() + suffix, std::nullopt, true, 0};
    // For a run on the whole drawing `select` stays empty, so the selection is left as it was.
    if (!whole) o.select = kept_plus(selection, removes, adds);
    return o;
}

Outcome merge_selected(Document& doc, const std::set<int>& selection, const PushCommand& push) {
    if (selection.empty()) return {std::string(MERGE_NONE_MSG), std::nullopt, false, 0};
    const merge::MergeResult r = merge::merge_contours(existing(doc, selection));
    if (r.empty()) return {r.summary(), std::nullopt, false, 0};
    Edit edit;
    edit.removes = r.removes;
    edit.adds = r.adds;
    push(std::make_unique<EditCmd>(doc, edit, "Scal kontury"));
    // `kept_plus` runs after the push, when the merged contours in `r.adds` have their ids; `r`
    // shares those objects with the pushed edit.
    return {r.summary(), kept_plus(selection, r.removes, r.adds), true, 0};
}

std::string join_prompt(std::size_t n, double tol, const std::vector<double>& gaps) {
    std::string hint;
    if (!gaps.empty()) {
        // The list is ascending, so its first and last values are the range: gaps 0.02, 0.1 and
        // 0.5 show the count 3 and 0.02 to 0.5, while a single gap shows just its own value.
        hint = "  ·  przerwy w zaznaczeniu: " + num::int_text(static_cast<long long>(gaps.size())) + " (" +
               dimstyle::fmt_value(gaps.front(), 3);
        if (gaps.size() >= 2) hint += "–" + dimstyle::fmt_value(gaps.back(), 3);
        hint += " mm)";
    }
    return "POŁĄCZ (" + num::int_text(static_cast<long long>(n)) + " obj.): domykaj przerwy do " +
           dimstyle::fmt_value(tol, 3) + " mm — Enter / klik = połącz · liczba = inna przerwa" + hint +
           "  [Esc — anuluj]";
}

tool::Answer JoinTool::start(const tool::Context& cx) {
    // With nothing selected the command ends at once instead of waiting for a number.
    if (cx.selection.empty()) return said(std::string(JOIN_NONE_MSG), true);
    analysis::CheckOptions opt;
    opt.rings = false;
    std::vector<double> gaps;
    for (double g : analysis::check(cx.doc, cx.selection, opt).gaps())
        if (g > join::SNAP) gaps.push_back(g);
    // `join_prompt` takes the ends of this list as smallest and largest.
    std::sort(gaps.begin(), gaps.end());
    return said(join_prompt(cx.selection.size(), tol_, gaps), false);
}

tool::Answer JoinTool::text(const tool::Context& cx, std::string_view t) {
    // A bare Enter arrives as empty text and joins with the gap already set.
    if (!t.empty()) {
        const std::optional<double> v = value_text::parse_num(t);
        // The check comes before the assignment, so a bad or negative entry leaves the gap alone
        // and the command keeps waiting. Zero is accepted.
        if (!v || *v < 0) return said(std::string(JOIN_BAD_MSG), false);
        // Writes through the reference to the canvas's value, so the new gap stays even when this
        // join finds nothing to connect.
        tol_ = *v;
    }
    return join(cx);
}

// Leaves the document unchanged: the answer carries one function that builds the command and
// another that gives the selection once the edit is in. When no polyline results, both stay unset
// and just the summary is returned.
tool::Answer JoinTool::join(const tool::Context& cx) {
    const std::vector<const Entity*> ents = existing(cx.doc, cx.selection);
    const join::JoinResult r = join::join(ents, tol_);
    tool::Answer a = said(r.summary(tol_), true);
    if (!r.adds.empty()) {
        Edit edit = r.to_edit(tol_);
        // The new polylines get their ids when the edit is pushed (the edit
        // adds these very objects).
        a.select_after = [kept = kept_plus(cx.selection, edit.removes, {}), added = edit.adds] {
            std::vector<int> sel = kept;
            for (const EntityPtr& e : added) sel.push_back(e->id);
            return sel;
        };
        // Comes after `select_after`, which still reads `edit.removes` and `edit.adds`; here
        // `edit` is moved away. The command gets a copy of the edit whose entity pointers refer to
        // the same objects, so `select_after` sees the ids given to them.
        a.edit = [edit = std::move(edit)](Document& d) { return std::make_unique<EditCmd>(d, edit, "Połącz"); };
    }
    return a;
}

}  // namespace vm::oneshot
