#include "engine/layout/layout_step.h"

#include <memory>
#include <optional>
#include <utility>

#include "core/geom/num.h"
#include "engine/commands/entity_cmds.h"

namespace vm::layout {

namespace {

// The deletion of the earlier layout and the addition of the new details,
// undone and redone together; the first apply binds the new dimensions to
// the added copies.
class LayoutCmd : public Command {
public:
    LayoutCmd(Document& doc, std::string_view text, std::unique_ptr<Command> removal, std::unique_ptr<Command> addition,
              std::vector<autodim::DimPtr> dims)
        : Command(std::string(text)),
          doc_(doc),
          removal_(std::move(removal)),
          addition_(std::move(addition)),
          dims_(std::move(dims)) {}
    void apply() override {
        if (removal_) removal_->apply();
        if (addition_) addition_->apply();
        if (first_) {
            first_ = false;
            finalize_assoc(dims_);
            for (const autodim::DimPtr& d : dims_) doc_.mark_modified(d->id);
            dims_.clear();
            // The dimensions follow their copies within the step (the
            // copies are the step's own, so a redo restores them as followed).
            doc_.notify();
        }
    }
    void revert() override {
        if (addition_) addition_->revert();
        if (removal_) removal_->revert();
    }
    std::size_t held_bytes() const override {
        return (removal_ ? removal_->held_bytes() : 0) + (addition_ ? addition_->held_bytes() : 0);
    }

private:
    Document& doc_;
    std::unique_ptr<Command> removal_;
    std::unique_ptr<Command> addition_;
    std::vector<autodim::DimPtr> dims_;
    bool first_ = true;
};

}  // namespace

LayoutDone lay_out(Document& doc, const analysis::PartGroups& groups, const PushCommand& push) {
    LayoutDone done;
    done.positions = static_cast<int>(groups.size());
    const std::vector<int> old = existing_layout_ids(doc);
    // The earlier layout never counts as assembly geometry, so the new one
    // is computed while the old still stands.
    Layout l = layout_groups(doc, groups, doc.dimscale);
    done.dims = static_cast<int>(l.dims.size());
    std::unique_ptr<Command> removal, addition;
    if (!old.empty()) removal = std::make_unique<DeleteEntitiesCmd>(doc, old, LAYOUT_STEP);
    if (!l.ents.empty()) addition = std::make_unique<AddEntitiesCmd>(doc, l.ents, LAYOUT_STEP);
    if (!removal && !addition) return done;
    push(std::make_unique<LayoutCmd>(doc, LAYOUT_STEP, std::move(removal), std::move(addition), std::move(l.dims)));
    done.pushed = true;
    return done;
}

std::unique_ptr<Command> add_bound_dimensions(Document& doc, const std::vector<autodim::DimPtr>& dims,
                                              std::string_view text) {
    std::vector<EntityPtr> ents(dims.begin(), dims.end());
    auto addition = std::make_unique<AddEntitiesCmd>(doc, std::move(ents), text);
    const std::string named = addition->text();
    return std::make_unique<LayoutCmd>(doc, named, nullptr, std::move(addition), dims);
}

std::string layout_message(int positions, int dims) {
    return "Rozłożono " + num::int_text(positions) + " pozycji, wymiarów: " + num::int_text(dims) +
           ". Każda pozycja ma swoją warstwę D01…; PDF → „Złożenie + detale”.";
}

}  // namespace vm::layout
