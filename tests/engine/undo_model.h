// The model behind tests/engine/test_undo_random.cpp: a document with a
// listener that knows it only from change sets, an undo stack, the
// documents each state of the stack had when first reached, and the table
// of the kinds of step (tests/engine/undo_kinds.cpp) the runs draw from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/analysis/parts.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/edit.h"
#include "engine/commands.h"
#include "engine/commands/macro_cmd.h"
#include "engine/commands/settings_scope.h"
#include "engine/undo_stack.h"
#include "fileio/dxf/writer.h"
#include "fileio/dxf_writer.h"
#include "support/docdump.h"

namespace vm::test::undo {

using Json = nlohmann::ordered_json;

// The recognised parts: each position's number, name and ids.
inline Json parts_dump(const Document& doc) {
    Json out = Json::array();
    for (const analysis::PartGroupPtr& g : doc.part_groups)
        out.push_back({{"number", g->number}, {"name", g->name}, {"ids", g->all_ids()}});
    return out;
}

// The whole document as the model compares it: the dump of
// test::doc_dump and the recognised parts.
inline Json model_dump(const Document& doc, bool by_id = false) {
    Json j = test::doc_dump(doc, by_id);
    j["parts"] = parts_dump(doc);
    return j;
}

// What a listener knows of the drawing: entity rows by id, refreshed only for
// the ids a change set names (every dimension when the style changed, since
// the style and scale are part of its state), and the layers, style,
// underlays and parts re-read only when flagged. Its dump has the form of
// model_dump(doc, true), so the two compare whole.
class Mirror {
public:
    explicit Mirror(const Document& doc) : doc_(doc) { reload(); }
    void take(const ChangeSet& cs) {
        if (cs.all) return reload();
        for (int id : cs.added) {
            if (rows_.count(id)) faults_ += "added, but known: " + std::to_string(id) + "\n";
            rows_[id] = row(id);
        }
        for (int id : cs.removed)
            if (!rows_.erase(id)) faults_ += "removed, but unknown: " + std::to_string(id) + "\n";
        for (int id : cs.modified) {
            if (!rows_.count(id)) faults_ += "modified, but unknown: " + std::to_string(id) + "\n";
            rows_[id] = row(id);
        }
        if (cs.style) {
            style_ = style_part();
            for (auto& [id, r] : rows_)
                if (r["cls"] == "Dimension") r = row(id);
        }
        if (cs.layers) layers_ = test::layers_dump(doc_);
        if (cs.underlays) underlays_ = test::underlays_dump(doc_);
        if (cs.parts) parts_ = parts_dump(doc_);
    }
    Json dump() const {
        Json j;
        Json rows = Json::array();
        for (const auto& [id, r] : rows_) rows.push_back(r.is_null() ? Json("missing " + std::to_string(id)) : r);
        j["entities"] = std::move(rows);
        j["layers"] = layers_;
        for (const auto& [k, v] : style_.items()) j[k] = v;
        j["underlays"] = underlays_;
        j["parts"] = parts_;
        return j;
    }
    // Contract breaches seen so far (an id added twice, an unknown id removed).
    const std::string& faults() const { return faults_; }

private:
    void reload() {
        rows_.clear();
        for (const auto& e : doc_.entities) rows_[e->id] = row(e->id);
        layers_ = test::layers_dump(doc_);
        style_ = style_part();
        underlays_ = test::underlays_dump(doc_);
        parts_ = parts_dump(doc_);
    }
    Json row(int id) const {
        const Entity* e = doc_.entities.get(id);
        return e ? test::entity_row(*e) : Json();
    }
    Json style_part() const {
        return Json{{"dimscale", doc_.dimscale},
                    {"dimscale_auto", doc_.dimscale_auto},
                    {"dim_style", doc_.dim_style->to_dict()}};
    }

    const Document& doc_;
    std::map<int, Json> rows_;
    Json layers_, style_, underlays_, parts_;
    std::string faults_;
};

// Where two document dumps part: the first entity row that differs (by
// place in the order), or the first other part.
inline std::string difference(const std::string& got, const std::string& want) {
    if (got == want) return "";
    const Json a = Json::parse(got), b = Json::parse(want);
    const Json& ea = a["entities"];
    const Json& eb = b["entities"];
    for (std::size_t i = 0; i < std::max(ea.size(), eb.size()); ++i) {
        const Json x = i < ea.size() ? ea[i] : Json(), y = i < eb.size() ? eb[i] : Json();
        if (x != y) return "entity " + std::to_string(i) + ":\n  now  " + x.dump() + "\n  then " + y.dump() + "\n";
    }
    for (const auto& [k, v] : a.items())
        if (k != "entities" && v != b[k]) return k + ":\n  now  " + v.dump() + "\n  then " + b[k].dump() + "\n";
    return "differs";
}

class Fuzzer;
// One kind of step: makes it from the drawing as it is and hands its command
// to `push` (at most once; nothing when the kind finds nothing to do).
struct StepKind {
    const char* name;
    std::function<void(Fuzzer&, const PushCommand&)> make;
};
// Every kind of step the program pushes, one row each (undo_kinds.cpp).
const std::vector<StepKind>& kinds();

class Fuzzer {
public:
    explicit Fuzzer(unsigned seed) : rng(seed) {
        doc.ensure_layer("WYMIARY", 4);
        doc.ensure_layer("A", 2);
        // A plate of four lines with a hole, a closed polyline with an arc
        // side, loose lines, arcs, a text and bound dimensions.
        const Pt o = point();
        const double w = 40 + real(0, 30), h = 20 + real(0, 20);
        const Pt c[4] = {o, o + Pt{w, 0}, o + Pt{w, h}, o + Pt{0, h}};
        for (int i = 0; i < 4; ++i) doc.add(make<Line>(c[i], c[(i + 1) % 4]));
        doc.add(make<Circle>(o + Pt{w / 2, h / 2}, 2 + real(0, 5)));
        const Pt q = point();
        doc.add(make<Polyline>(
            std::vector<Vertex>{{q.x, q.y}, {q.x + 30.25, q.y, 0.4}, {q.x + 30.25, q.y + 18.5}, {q.x, q.y + 18.5}},
            true));
        for (int i = 0; i < 4; ++i) doc.add(random_entity());
        auto t = make<Text>();
        t->pos = point();
        t->text = "Blacha 2 mm";
        doc.add(t);
        for (int i = 0; i < 3; ++i)
            if (auto d = random_dim()) doc.add(d);
        doc.notify();
        mirror_ = std::make_unique<Mirror>(doc);
        sub_ = Subscription(doc, [this](const ChangeSet& cs) { mirror_->take(cs); });
    }

    // With saves: every state of the stack is also saved as DXF when first
    // reached, and every undo and redo must save the same bytes.
    void run(int steps, std::map<std::string, int>& pushed, bool saves = false) {
        saves_on_ = saves;
        dumps_.push_back(dump());
        if (saves_on_) saves_.push_back(save());
        check_identity();
        const std::vector<StepKind>& table = kinds();
        for (int i = 0; i < steps; ++i) {
            const int r = pick(10);
            std::string now;
            if (r < 5) {
                const StepKind& k = table[static_cast<std::size_t>(pick(static_cast<int>(table.size())))];
                int n = 0;
                const PushCommand push = [&](std::unique_ptr<Command> cmd) {
                    log_ += std::string("push ") + k.name + ": " + cmd->text() + "\n";
                    ++n;
                    const std::size_t before = stack_.index();
                    stack_.push(std::move(cmd));
                    reached_new(before);
                };
                k.make(*this, push);
                if (n == 0) continue;
                ++pushed[k.name];
                // What the flow changed after its push (a paste's scale) is
                // its step's.
                now = dump();
                dumps_[stack_.index()] = now;
                if (saves_on_) saves_[stack_.index()] = save();
            } else if (r < 8) {
                if (!stack_.can_undo()) continue;
                log_ += "undo " + stack_.undo_text() + "\n";
                now = step(false);
            } else {
                if (!stack_.can_redo()) continue;
                log_ += "redo " + stack_.redo_text() + "\n";
                now = step(true);
            }
            check_identity();
            check_mirror(now);
            if (::testing::Test::HasFailure()) return;
        }
        // Walk the whole history down and up again.
        while (stack_.can_undo()) {
            check_mirror(step(false));
            if (::testing::Test::HasFailure()) return;
        }
        while (stack_.can_redo()) {
            check_mirror(step(true));
            if (::testing::Test::HasFailure()) return;
        }
    }

    // A change outside the history made by the user while a flow waits (a
    // scale or a precision picked in the status bar). The states the history
    // gives back can no longer be told beforehand: each is taken as it is
    // first reached and must then come back the same; and the state now,
    // once the flow's step is undone, must still show what the user chose in
    // the fields named (of model_dump).
    void user_change(const std::function<void()>& change, std::initializer_list<const char*> fields) {
        change();
        log_ += "user changes " + std::string(*fields.begin()) + " at " + std::to_string(stack_.index()) + "\n";
        forget_all();
        keep_fields(fields);
    }
    // A step pushed while a flow waits that has made changes of its own
    // before (a paste's layers, the dimension tool's automatic scale): those
    // leak into the states before, which are then taken as first reached;
    // the step itself must stay applied when the flow's step is undone, with
    // what it set in the fields named, and the state before it has the same
    // objects again (their dimensions may show the scale the flow picked).
    void pushed_meanwhile(std::initializer_list<const char*> fields) {
        const std::size_t at = stack_.index();
        const std::optional<std::string> before = at > 0 ? dumps_[at - 1] : std::nullopt;
        forget_all();
        keep_fields(fields);
        if (before) sticky_[at - 1][OBJECTS] = objects(Json::parse(*before));
    }

    // --- what the kinds draw on --------------------------------------------------

    std::mt19937 rng;
    Document doc;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    // Coordinates with all their digits: a move and its way back do not
    // cancel to the bit.
    double coord() { return real(-100, 100); }
    Pt point() { return {coord(), coord()}; }
    Pt vec() { return {real(-40, 40), real(-40, 40)}; }

    EntityPtr random_entity() {
        EntityPtr e;
        switch (pick(5)) {
            case 0: {
                const Pt a = point();
                e = make<Line>(a, a + vec());
                break;
            }
            case 1: e = make<Arc>(point(), real(1, 30), real(0, 360), real(0, 360)); break;
            case 2: e = make<Circle>(point(), real(1, 20)); break;
            case 3: {
                const Pt a = point();
                e = make<Polyline>(std::vector<Vertex>{{a.x, a.y, 0},
                                                       {a.x + real(5, 30), a.y + real(-5, 5), 0.3},
                                                       {a.x + real(5, 30), a.y + real(10, 30), 0}},
                                   pick(2) == 0);
                break;
            }
            default: {
                const Pt a = point();
                e = make<Line>(a, a + vec());
                e->color = pick(250) + 1;
                break;
            }
        }
        if (pick(4) == 0) e->layer = "A";
        return e;
    }

    std::vector<int> ids_of(Kind k) const {
        std::vector<int> out;
        for (const auto& e : doc.entities)
            if (e->kind() == k) out.push_back(e->id);
        return out;
    }
    std::vector<int> all_ids() const { return doc.entities.ids(); }
    // One id of the kinds given, or -1.
    int one_of(std::initializer_list<Kind> ks) {
        std::vector<int> c;
        for (const auto& e : doc.entities)
            if (std::find(ks.begin(), ks.end(), e->kind()) != ks.end()) c.push_back(e->id);
        return c.empty() ? -1 : c[static_cast<std::size_t>(pick(static_cast<int>(c.size())))];
    }
    // n ids picked at random (repeats possible), scattered over the drawing.
    std::vector<int> some_ids(int n) {
        const std::vector<int> ids = all_ids();
        std::vector<int> out;
        if (ids.empty()) return out;
        for (int i = 0; i < n; ++i) out.push_back(ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))]);
        return out;
    }
    // The selection: a few objects, or (now and then) all of them.
    std::vector<int> selection() { return pick(6) == 0 ? all_ids() : some_ids(1 + pick(4)); }
    std::vector<const Entity*> ents(const std::vector<int>& ids) const {
        std::set<int> seen;
        std::vector<const Entity*> out;
        for (int id : ids)
            if (const Entity* e = doc.entities.get(id); e && seen.insert(id).second) out.push_back(e);
        std::sort(out.begin(), out.end(), [](const Entity* a, const Entity* b) { return a->id < b->id; });
        return out;
    }
    // A point on the entity (a pick on it).
    Pt on(const Entity& e) {
        const PathsPtr& p = e.paths();
        for (const Path& path : *p)
            if (path.size() >= 2) {
                const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(path.size()) - 1));
                const double t = real(0.1, 0.9);
                return path[i] + (path[i + 1] - path[i]) * t;
            }
        return e.bbox().xmin == e.bbox().xmax ? Pt{e.bbox().xmin, e.bbox().ymin} : point();
    }

    // A dimension bound to the ends of a line, or the diameter of a circle.
    std::shared_ptr<Dimension> random_dim() {
        const int circle = one_of({Kind::Circle});
        if (circle >= 0 && pick(3) == 0) {
            const auto& c = static_cast<const Circle&>(*doc.entities.get(circle));
            auto d = make<Dimension>(pick(2) ? DimKind::Diameter : DimKind::Radius);
            d->layer = "WYMIARY";
            d->p1 = c.center;
            d->radius = c.radius;
            d->loc = c.center + Pt{c.radius + 5.5, 1.25};
            d->assoc.set("circle", Binding{c.id, "circle"});
            return d;
        }
        const int line = one_of({Kind::Line});
        if (line < 0) return nullptr;
        const auto& l = static_cast<const Line&>(*doc.entities.get(line));
        auto d = make<Dimension>(pick(3) == 0 ? DimKind::Leader : pick(2) ? DimKind::Linear : DimKind::Aligned);
        d->layer = "WYMIARY";
        d->p1 = l.p1;
        d->p2 = l.p2;
        d->loc = {l.p1.x + 0.37, l.p1.y - 7.1};
        d->assoc.set("p1", Binding{l.id, "p1"});
        if (d->kind != DimKind::Leader) d->assoc.set("p2", Binding{l.id, "p2"});
        if (d->kind == DimKind::Leader) d->text = "Otwór";
        return d;
    }

    // A new state for an entity, as a grip drag or a properties field gives.
    EntityPtr changed_state(const Entity& e) {
        EntityPtr st = e.state();
        const std::vector<Grip> grips = e.grips();
        if (!grips.empty() && pick(3) != 0) {
            st->move_grip(grips[static_cast<std::size_t>(pick(static_cast<int>(grips.size())))].key, point());
            return st;
        }
        switch (pick(3)) {
            case 0: st->color = pick(250) + 1; break;
            case 1: st->layer = pick(2) ? "A" : "0"; break;
            default: st->linetype = pick(2) ? std::optional<std::string>("DASHED") : std::nullopt; break;
        }
        return st;
    }

    void push_edit(const PushCommand& push, Edit edit, const char* text,
                   std::optional<EditCmd::Remaps> remaps = std::nullopt) {
        if (edit.changes.empty() && edit.removes.empty() && edit.adds.empty()) return;
        push(std::make_unique<EditCmd>(doc, std::move(edit), text, std::move(remaps)));
    }

    // Several commands as one step, as the program's undo macros group them
    // (engine/commands/macro_cmd.h): each applied as it is added, the step
    // pushed once, if it holds any.
    class MacroRecorder {
    public:
        explicit MacroRecorder(std::string text) : macro_(std::make_unique<MacroCmd>(std::move(text))) {}
        void add(std::unique_ptr<Command> cmd) { macro_->add(std::move(cmd)); }
        // `add` as a push, for the kinds whose steps join the macro.
        PushCommand adder() {
            return [this](std::unique_ptr<Command> cmd) { add(std::move(cmd)); };
        }
        void push(const PushCommand& push) {
            if (!macro_->empty()) push(std::move(macro_));
        }

    private:
        std::unique_ptr<MacroCmd> macro_;
    };

private:
    // Kept as text: hundreds of stored dumps are cheaper as strings than as
    // trees. The entities are listed in the drawing's order.
    std::string dump() const { return model_dump(doc).dump(); }
    std::string save() const { return dxf_writer::build_dxf(doc).dxf->to_bytes(); }

    // An undo or a redo: the document is the one that state of the stack
    // had when it was first reached. Answers the document's dump.
    std::string step(bool redo) {
        if (redo)
            stack_.redo();
        else
            stack_.undo();
        std::string now = dump();
        const std::size_t at = stack_.index();
        if (dumps_[at]) {
            EXPECT_EQ(difference(now, *dumps_[at]), "")
                << (redo ? "redo" : "undo") << " to state " << at << " (" << stack_.undo_text() << ")\n"
                << log_;
        } else {
            // First reached since the user changed something outside the
            // history: what must have stayed has.
            if (const auto it = sticky_.find(at); it != sticky_.end()) {
                const Json j = Json::parse(now);
                for (const auto& [k, v] : it->second.items())
                    EXPECT_EQ((k == OBJECTS ? objects(j) : j[k]).dump(), v.dump()) << k << " of state " << at << "\n"
                                                                                   << log_;
                sticky_.erase(it);
            }
            dumps_[at] = now;
        }
        if (saves_on_) {
            if (saves_[at]) {
                EXPECT_TRUE(save() == *saves_[at]) << "the DXF saved differs\n" << log_;
            } else {
                saves_[at] = save();
            }
        }
        return now;
    }

    // A new state on top of the one at `before` (a push).
    void reached_new(std::size_t before) {
        dumps_.resize(before + 1);
        dumps_.push_back(dump());
        ASSERT_EQ(stack_.index(), dumps_.size() - 1);
        std::erase_if(sticky_, [&](const auto& kv) { return kv.first > before; });
        if (saves_on_) {
            saves_.resize(before + 1);
            saves_.push_back(save());
        }
    }
    // What was kept to check goes too: the user's new change may touch the
    // same fields.
    // The objects of a dump, each as its class and id.
    static constexpr const char* OBJECTS = "objects";
    static Json objects(const Json& dump) {
        Json out = Json::array();
        for (const Json& e : dump["entities"]) out.push_back({e["cls"], e["id"]});
        return out;
    }
    void forget_all() {
        for (auto& d : dumps_) d.reset();
        for (auto& d : saves_) d.reset();
        sticky_.clear();
    }
    void keep_fields(std::initializer_list<const char*> fields) {
        const Json now = model_dump(doc);
        for (const char* f : fields) sticky_[stack_.index()][f] = now[f];
    }

    // The listener's picture, built from change sets alone and kept by id,
    // is the document (whose order is the order of ids).
    void check_mirror(const std::string& now) {
        ASSERT_EQ(mirror_->faults(), "") << log_;
        ASSERT_EQ(mirror_->dump().dump(), now) << log_;
    }

    void check_identity() {
        for (const EntityPtr& e : doc.entities) {
            auto [it, fresh] = seen_.emplace(e->id, e.get());
            ASSERT_EQ(it->second, e.get()) << "id " << e->id << " holds another object\n" << log_;
        }
    }

    std::unique_ptr<Mirror> mirror_;
    Subscription sub_;  // after the mirror it feeds, so it goes first
    UndoStack stack_;
    // Unknown (empty) once the user changed something outside the history.
    std::vector<std::optional<std::string>> dumps_;
    std::vector<std::optional<std::string>> saves_;
    // Per state not known: fields it must show when next reached.
    std::map<std::size_t, Json> sticky_;
    bool saves_on_ = false;
    std::map<int, const Entity*> seen_;
    std::string log_;
};

}  // namespace vm::test::undo
