// Random sequences of undo commands, undos and redos: every state of the undo
// stack must give back exactly the document it had when it was first reached
// (compared as full dumps), and every id must always hold the same object.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include <QUndoStack>

#include "core/dimension.h"
#include "core/document.h"
#include "engine/qt/commands.h"
#include "support/docdump.h"

using namespace vm;

namespace {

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
    }

    void run(int steps) {
        dumps_.push_back(dump());
        check_identity();
        for (int i = 0; i < steps; ++i) {
            const int r = pick(10);
            if (r < 5) {
                QUndoCommand* cmd = random_command();
                if (!cmd) continue;
                dumps_.resize(static_cast<std::size_t>(stack_.index()) + 1);
                stack_.push(cmd);
                ASSERT_EQ(stack_.index(), static_cast<int>(dumps_.size()));
                dumps_.push_back(dump());
                log_ += "push " + cmd->text().toStdString() + "\n";
            } else if (r < 8) {
                if (!stack_.canUndo()) continue;
                log_ += "undo " + stack_.undoText().toStdString() + "\n";
                stack_.undo();
                ASSERT_EQ(dump(), dumps_[static_cast<std::size_t>(stack_.index())]) << log_;
            } else {
                if (!stack_.canRedo()) continue;
                log_ += "redo " + stack_.redoText().toStdString() + "\n";
                stack_.redo();
                ASSERT_EQ(dump(), dumps_[static_cast<std::size_t>(stack_.index())]) << log_;
            }
            check_identity();
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Walk the whole history down and up again.
        while (stack_.canUndo()) {
            stack_.undo();
            ASSERT_EQ(dump(), dumps_[static_cast<std::size_t>(stack_.index())]) << log_;
        }
        while (stack_.canRedo()) {
            stack_.redo();
            ASSERT_EQ(dump(), dumps_[static_cast<std::size_t>(stack_.index())]) << log_;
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

    std::vector<EntityPtr> present(Kind k) const {
        std::vector<EntityPtr> out;
        for (const EntityPtr& e : doc_.entities)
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

    QUndoCommand* random_command() {
        switch (pick(12)) {
            case 0: {
                std::vector<EntityPtr> ents{random_line()};
                if (pick(2)) ents.push_back(make<Circle>(Pt{coord(), coord()}, double(1 + pick(9))));
                if (auto d = random_dim(); d && pick(2)) ents.push_back(d);
                return new AddEntitiesCmd(doc_, ents);
            }
            case 1: {  // a copy of a line with a dimension bound to it
                const auto lines = present(Kind::Line);
                if (lines.empty()) return nullptr;
                const EntityPtr src = lines[static_cast<std::size_t>(pick(int(lines.size())))];
                EntityPtr copy = src->clone();
                copy->translate(coord(), coord());
                auto d = make<Dimension>(DimKind::Aligned);
                d->layer = "WYMIARY";
                d->assoc.set("p1", Binding{src->id, "p1"});
                d->assoc.set("p2", Binding{src->id, "p2"});
                return new AddEntitiesCmd(doc_, {copy, d}, "Kopiuj", Remap{{src->id, copy}});
            }
            case 2: {
                std::vector<int> ids = some_ids(1 + pick(3));
                ids.push_back(100000);  // absent ids are skipped
                return new DeleteEntitiesCmd(doc_, ids);
            }
            case 3: return new MoveEntitiesCmd(doc_, some_ids(1 + pick(4)), coord(), coord());
            case 4: {
                const auto ids = some_ids(1);
                if (ids.empty()) return nullptr;
                const Entity* e = doc_.entities.get(ids[0]);
                return new ChangeStateCmd(doc_, ids[0], e->state(), changed_state(*e), "Uchwyt");
            }
            case 5: {
                StateMap before, after;
                for (int id : some_ids(2)) {
                    const Entity* e = doc_.entities.get(id);
                    before.emplace_back(id, e->state());
                    after.emplace_back(id, changed_state(*e));
                }
                return new MultiStateCmd(doc_, before, after);
            }
            case 6: {
                Edit e;
                e.keep_refs = pick(2) == 0;
                for (int id : some_ids(1 + pick(2))) e.set_change(id, changed_state(*doc_.entities.get(id)));
                if (pick(2)) e.removes = some_ids(1);
                e.adds.push_back(random_line());
                if (pick(2)) e.adds.push_back(make<Circle>(Pt{coord(), coord()}, double(1 + pick(9))));
                return new EditCmd(doc_, e, "Utnij");
            }
            case 7: return new LayerColorCmd(doc_, pick(2) ? "A" : "0", pick(255) + 1);
            case 8: return new LayerLinetypeCmd(doc_, "A", pick(2) ? "DASHED" : "CENTER");
            case 10: {
                // Quarter turns, mirrors in axis-parallel lines and doubling keep whole millimetres exact.
                const Pt c{coord(), coord()};
                const int k = pick(3);
                const transform::Xf xf = k == 0   ? transform::rotation(c, 90.0 * (1 + pick(3)))
                                         : k == 1 ? transform::mirror(c, c + (pick(2) ? Pt{0, 1} : Pt{1, 0}))
                                                  : transform::scaling(c, 2.0);
                return new TransformCmd(doc_, some_ids(1 + pick(3)), xf);
            }
            case 9: {
                dimstyle::Json st = doc_.dim_style->to_dict();
                st["text_h"] = double(1 + pick(6));
                st["decimals"] = pick(5);
                return new DimStyleCmd(doc_, st, double(1 + pick(5)), pick(2) == 0);
            }
            default: {
                const auto before = underlay_states(doc_);
                Underlay u;
                u.path = "p" + std::to_string(pick(5)) + ".png";
                u.x = coord();
                std::vector<nlohmann::ordered_json> after = before;
                if (!after.empty() && pick(2)) after.erase(after.begin());
                else after.push_back(u.state());
                return new UnderlaysCmd(doc_, before, after);
            }
        }
    }

    void check_identity() {
        for (const EntityPtr& e : doc_.entities) {
            auto [it, fresh] = seen_.emplace(e->id, e.get());
            ASSERT_EQ(it->second, e.get()) << "id " << e->id << " holds another object\n" << log_;
        }
    }

    std::mt19937 rng_;
    Document doc_;
    QUndoStack stack_;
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
