#include "engine/layout/layout_step.h"

#include <memory>
#include <optional>
#include <utility>

#include "core/geom/num.h"
#include "engine/commands/entity_cmds.h"

namespace vm::layout {

namespace {

// The deletion of the earlier layout and the addition of the new details,
// undone and redone together.
class LayoutCmd : public Command {
public:
    LayoutCmd(std::unique_ptr<Command> removal, std::unique_ptr<Command> addition)
        : Command(std::string(LAYOUT_STEP)), removal_(std::move(removal)), addition_(std::move(addition)) {}
    void apply() override {
        if (removal_) removal_->apply();
        if (addition_) addition_->apply();
    }
    void revert() override {
        if (addition_) addition_->revert();
        if (removal_) removal_->revert();
    }

private:
    std::unique_ptr<Command> removal_;
    std::unique_ptr<Command> addition_;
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
    push(std::make_unique<LayoutCmd>(std::move(removal), std::move(addition)));
    done.pushed = true;
    finalize_assoc(l.dims);
    return done;
}

std::string layout_message(int positions, int dims) {
    return "Rozłożono " + num::int_text(positions) + " pozycji, wymiarów: " + num::int_text(dims) +
           ". Każda pozycja ma swoją warstwę D01…; PDF → „Złożenie + detale”.";
}

}  // namespace vm::layout
