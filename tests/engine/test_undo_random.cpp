// Random sequences of undo commands, undos and redos: every state of the undo
// stack must give back exactly the document it had when it was first reached
// (compared as full dumps), every id must always hold the same object, and a
// listener that knows the drawing only from the change sets it was handed
// must always see the document as it is.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "engine/commands.h"
#include "engine/undo_stack.h"
#include "support/docdump.h"

using namespace vm;

namespace {

using Json = nlohmann::ordered_json;

// What a listener knows of the drawing: entity rows by id, refreshed only for
// the ids a change set names (every dimension when the style changed, since
// the style and scale are part of its state), and the layers, style and
// underlays re-read only when flagged. Its dump has the form of
// test::doc_dump(doc, true), so the two compare whole.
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
        if (cs.layers) layers_ = doc_part("layers");
        if (cs.underlays) underlays_ = doc_part("underlays");
    }
    Json dump() const {
        Json j;
        Json rows = Json::array();
        for (const auto& [id, r] : rows_) rows.push_back(r.is_null() ? Json("missing " + std::to_string(id)) : r);
        j["entities"] = std::move(rows);
        j["layers"] = layers_;
        for (const auto& [k, v] : style_.items()) j[k] = v;
        j["underlays"] = underlays_;
        return j;
    }
    // Contract breaches seen so far (an id added twice, an unknown id removed).
    const std::string& faults() const { return faults_; }

private:
    void reload() {
        rows_.clear();
        for (const auto& e : doc_.entities) rows_[e->id] = row(e->id);
        layers_ = doc_part("layers");
        style_ = style_part();
        underlays_ = doc_part("underlays");
    }
    Json row(int id) const {
        const Entity* e = doc_.entities.get(id);
        if (!e) return Json();
        return Json{{"cls", std::string(e->class_name())}, {"id", e->id}, {"st", e->state_json()}};
    }
    Json doc_part(const char* key) const { return test::doc_dump(doc_)[key]; }
    Json style_part() const {
        const Json d = test::doc_dump(doc_);
        return Json{{"dimscale", d["dimscale"]}, {"dimscale_auto", d["dimscale_auto"]}, {"dim_style", d["dim_style"]}};
    }

    const Document& doc_;
    std::map<int, Json> rows_;
    Json layers_, style_, underlays_;
    std::string faults_;
};

class Fuzzer {
public:
    explicit Fuzzer(unsigned seed) : rng_(seed) {
        doc_.ensure_layer("WYMIARY", 4);
        doc_.ensure_layer("A", 2);
        for (int i = 0; i < 4; ++i) doc_.add(random_line());
        doc_.add(make<Circle>(Pt{coord(), coord()}, double(1 + pick(9))));
        doc_.add(make<Polyline>(std::vector<Vertex>{{0, 0}, {10, 0}, {10, 10}}, true));
        for (int i = 0; i < 3; ++i)
            if (auto d = random_dim()) doc_.add(d);
        doc_.notify();
        mirror_ = std::make_unique<Mirror>(doc_);
        sub_ = Subscription(doc_, [this](const ChangeSet& cs) { mirror_->take(cs); });
    }

    void run(int steps) {
        dumps_.push_back(dump());
        check_identity();
        for (int i = 0; i < steps; ++i) {
            const int r = pick(10);
            if (r < 5) {
                std::unique_ptr<Command> cmd = random_command();
                if (!cmd) continue;
                log_ += "push " + cmd->text() + "\n";
                dumps_.resize(stack_.index() + 1);
                stack_.push(std::move(cmd));
                ASSERT_EQ(stack_.index(), dumps_.size());
                dumps_.push_back(dump());
            } else if (r < 8) {
                if (!stack_.can_undo()) continue;
                log_ += "undo " + stack_.undo_text() + "\n";
                stack_.undo();
                ASSERT_EQ(dump(), dumps_[stack_.index()]) << log_;
            } else {
                if (!stack_.can_redo()) continue;
                log_ += "redo " + stack_.redo_text() + "\n";
                stack_.redo();
                ASSERT_EQ(dump(), dumps_[stack_.index()]) << log_;
            }
            check_identity();
            check_mirror();
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Walk the whole history down and up again.
        while (stack_.can_undo()) {
            stack_.undo();
            ASSERT_EQ(dump(), dumps_[stack_.index()]) << log_;
            check_mirror();
            if (::testing::Test::HasFatalFailure()) return;
        }
        while (stack_.can_redo()) {
            stack_.redo();
            ASSERT_EQ(dump(), dumps_[stack_.index()]) << log_;
            check_mirror();
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

private:
    // Kept as text: hundreds of stored dumps are cheaper as strings than as trees.
    std::string dump() const { return test::doc_dump(doc_, true).dump(); }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // Whole millimetres keep every move and its undo exact.
    double coord() { return double(pick(200) - 100); }

    EntityPtr random_line() {
        auto l = make<Line>(Pt{coord(), coord()}, Pt{coord(), coord()});
        if (pick(3) == 0) l->layer = "A";
        return l;
    }

    std::vector<ConstEntityPtr> present(Kind k) const {
        std::vector<ConstEntityPtr> out;
        for (const auto& e : doc_.entities)
            if (e->kind() == k) out.push_back(e);
        return out;
    }

    std::vector<int> some_ids(int n) {
        const std::vector<int> ids = doc_.entities.ids();
        std::vector<int> out;
        if (ids.empty()) return out;
        for (int i = 0; i < n; ++i) out.push_back(ids[static_cast<std::size_t>(pick(int(ids.size())))]);
        return out;
    }

    // A dimension bound to the ends of a line, or the diameter of a circle.
    std::shared_ptr<Dimension> random_dim() {
        const auto lines = present(Kind::Line);
        const auto circles = present(Kind::Circle);
        if (!circles.empty() && pick(3) == 0) {
            const auto& c = static_cast<const Circle&>(*circles[static_cast<std::size_t>(pick(int(circles.size())))]);
            auto d = make<Dimension>(DimKind::Diameter);
            d->layer = "WYMIARY";
            d->p1 = c.center;
            d->radius = c.radius;
            d->loc = c.center + Pt{c.radius + 5, 0};
            d->assoc.set("circle", Binding{c.id, "circle"});
            return d;
        }
        if (lines.empty()) return nullptr;
        const auto& l = static_cast<const Line&>(*lines[static_cast<std::size_t>(pick(int(lines.size())))]);
        auto d = make<Dimension>(pick(2) ? DimKind::Linear : DimKind::Aligned);
        d->layer = "WYMIARY";
        d->p1 = l.p1;
        d->p2 = l.p2;
        d->loc = {l.p1.x, l.p1.y - 7};
        d->assoc.set("p1", Binding{l.id, "p1"});
        d->assoc.set("p2", Binding{l.id, "p2"});
        return d;
    }

    // A new state for an entity: a moved end, another radius or text.
    EntityPtr changed_state(const Entity& e) {
        EntityPtr st = e.state();
        switch (e.kind()) {
            case Kind::Line: static_cast<Line&>(*st).p2 = {coord(), coord()}; break;
            case Kind::Circle: static_cast<Circle&>(*st).radius = double(1 + pick(20)); break;
            case Kind::Polyline: static_cast<Polyline&>(*st).vertices[1] = {coord(), coord(), 0}; break;
            case Kind::Dimension: static_cast<Dimension&>(*st).text = pick(2) ? "<> x" : "<>"; break;
            default: st->color = pick(250) + 1; break;
        }
        return st;
    }

    std::unique_ptr<Command> random_command() {
        switch (pick(12)) {
            case 0: {
                std::vector<EntityPtr> ents{random_line()};
                if (pick(2)) ents.push_back(make<Circle>(Pt{coord(), coord()}, double(1 + pick(9))));
                if (auto d = random_dim(); d && pick(2)) ents.push_back(d);
                return std::make_unique<AddEntitiesCmd>(doc_, ents);
            }
            case 1: {  // a copy of a line with a dimension bound to it
                const auto lines = present(Kind::Line);
                if (lines.empty()) return nullptr;
                const ConstEntityPtr src = lines[static_cast<std::size_t>(pick(int(lines.size())))];
                EntityPtr copy = src->clone();
                copy->translate(coord(), coord());
                auto d = make<Dimension>(DimKind::Aligned);
                d->layer = "WYMIARY";
                d->assoc.set("p1", Binding{src->id, "p1"});
                d->assoc.set("p2", Binding{src->id, "p2"});
                return std::make_unique<AddEntitiesCmd>(doc_, std::vector<EntityPtr>{copy, d}, "Kopiuj",
                                                        Remap{{src->id, copy}});
            }
            case 2: {
                std::vector<int> ids = some_ids(1 + pick(3));
                ids.push_back(100000);  // absent ids are skipped
                return std::make_unique<DeleteEntitiesCmd>(doc_, ids);
            }
            case 3:
                return std::make_unique<MoveEntitiesCmd>(doc_, some_ids(1 + pick(4)), coord(), coord());
            case 4: {
                const auto ids = some_ids(1);
                if (ids.empty()) return nullptr;
                const Entity* e = doc_.entities.get(ids[0]);
                return std::make_unique<ChangeStateCmd>(doc_, ids[0], e->state(), changed_state(*e), "Uchwyt");
            }
            case 5: {
                StateMap before, after;
                for (int id : some_ids(2)) {
                    const Entity* e = doc_.entities.get(id);
                    before.emplace_back(id, e->state());
                    after.emplace_back(id, changed_state(*e));
                }
                return std::make_unique<MultiStateCmd>(doc_, before, after);
            }
            case 6: {
                Edit e;
                e.keep_refs = pick(2) == 0;
                for (int id : some_ids(1 + pick(2))) e.set_change(id, changed_state(*doc_.entities.get(id)));
                if (pick(2)) e.removes = some_ids(1);
                e.adds.push_back(random_line());
                if (pick(2)) e.adds.push_back(make<Circle>(Pt{coord(), coord()}, double(1 + pick(9))));
                return std::make_unique<EditCmd>(doc_, e, "Utnij");
            }
            case 7:
                return std::make_unique<LayerColorCmd>(doc_, pick(2) ? "A" : "0", pick(255) + 1);
            case 8:
                return std::make_unique<LayerLinetypeCmd>(doc_, "A", pick(2) ? "DASHED" : "CENTER");
            case 10: {
                // Quarter turns, mirrors in axis-parallel lines and doubling keep whole millimetres exact.
                const Pt c{coord(), coord()};
                const int k = pick(3);
                const transform::Xf xf = k == 0   ? transform::rotation(c, 90.0 * (1 + pick(3)))
                                         : k == 1 ? transform::mirror(c, c + (pick(2) ? Pt{0, 1} : Pt{1, 0}))
                                                  : transform::scaling(c, 2.0);
                return std::make_unique<TransformCmd>(doc_, some_ids(1 + pick(3)), xf);
            }
            case 9: {
                dimstyle::Json st = doc_.dim_style->to_dict();
                st["text_h"] = double(1 + pick(6));
                st["decimals"] = pick(5);
                return std::make_unique<DimStyleCmd>(doc_, st, double(1 + pick(5)), pick(2) == 0);
            }
            default: {
                const auto before = underlay_states(doc_);
                Underlay u;
                u.path = "p" + std::to_string(pick(5)) + ".png";
                u.x = coord();
                std::vector<nlohmann::ordered_json> after = before;
                if (!after.empty() && pick(2)) after.erase(after.begin());
                else after.push_back(u.state());
                return std::make_unique<UnderlaysCmd>(doc_, before, after);
            }
        }
    }

    // The listener's picture, built from change sets alone, is the document.
    void check_mirror() {
        ASSERT_EQ(mirror_->faults(), "") << log_;
        ASSERT_EQ(mirror_->dump(), test::doc_dump(doc_, true)) << log_;
    }

    void check_identity() {
        for (const EntityPtr& e : doc_.entities) {
            auto [it, fresh] = seen_.emplace(e->id, e.get());
            ASSERT_EQ(it->second, e.get()) << "id " << e->id << " holds another object\n" << log_;
        }
    }

    std::mt19937 rng_;
    Document doc_;
    std::unique_ptr<Mirror> mirror_;
    Subscription sub_;  // after the mirror it feeds, so it goes first
    UndoStack stack_;
    std::vector<std::string> dumps_;
    std::map<int, const Entity*> seen_;
    std::string log_;
};

}  // namespace

TEST(UndoRandom, EveryStepGivesBackTheSameDocument) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Fuzzer f(seed);
        f.run(250);
        if (HasFatalFailure()) return;
    }
}
