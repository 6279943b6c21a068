#include "engine/commands/state_cmds.h"

#include "engine/commands/detail.h"

namespace vm {
// --- ChangeStateCmd, MultiStateCmd ----------------------------------------------

ChangeStateCmd::ChangeStateCmd(Document& doc, int id, EntityPtr before, EntityPtr after, std::string_view text)
    : Command(std::string(text)), doc_(doc), id_(id), before_(std::move(before)), after_(std::move(after)) {}

namespace {

// The end of an apply: the first records what bound dimensions do, later
// ones set them where they went.
void followed(Document& doc, cmd_detail::Followers& f, bool& first) {
    if (first)
        f.record(doc);
    else
        f.set(doc, false);
    first = false;
    doc.notify();
}

}  // namespace

void ChangeStateCmd::apply() {
    if (after_) doc_.set_state(id_, *after_);
    followed(doc_, followers_, first_);
}

void ChangeStateCmd::revert() {
    followers_.set(doc_, true);
    if (before_) doc_.set_state(id_, *before_);
    doc_.notify();
}

MultiStateCmd::MultiStateCmd(Document& doc, StateMap before, StateMap after, std::string_view text)
    : Command(std::string(text)), doc_(doc), before_(std::move(before)), after_(std::move(after)) {}

void MultiStateCmd::apply() {
    cmd_detail::set_states(doc_, after_);
    followed(doc_, followers_, first_);
}

void MultiStateCmd::revert() {
    followers_.set(doc_, true);
    cmd_detail::set_states(doc_, before_);
    doc_.notify();
}

// --- TransformCmd ---------------------------------------------------------------

TransformCmd::TransformCmd(Document& doc, const std::vector<int>& ids, const transform::Xf& xf, std::string_view text)
    : doc_(doc), xf_(xf) {
    const std::vector<int> given = cmd_detail::unique_ids(ids);
    for (int id : given)
        if (const Entity* e = doc.entities.get(id)) {
            ids_.push_back(id);
            before_.emplace_back(id, e->state());
        }
    set_text(cmd_detail::counted(text, given.size()));
}

void TransformCmd::apply() {
    bool first = !after_;
    if (first) {
        StateMap after;
        for (int id : ids_)
            if (Entity* e = doc_.entities.get(id)) {
                transform::apply(*e, xf_);
                doc_.mark_modified(id);
                after.emplace_back(id, e->state());
            }
        after_ = std::move(after);
    } else {
        cmd_detail::set_states(doc_, *after_);
    }
    followed(doc_, followers_, first);
}

void TransformCmd::revert() {
    followers_.set(doc_, true);
    cmd_detail::set_states(doc_, before_);
    doc_.notify();
}

// --- dimension input and tolerance ----------------------------------------------

std::unique_ptr<Command> state_step_command(Document& doc, dim_input::StateStep step) {
    if (step.multi || step.before.size() != 1 || step.after.size() != 1)
        return std::make_unique<MultiStateCmd>(doc, std::move(step.before), std::move(step.after), step.text);
    const int id = step.after.front().first;
    return std::make_unique<ChangeStateCmd>(doc, id, std::move(step.before.front().second),
                                            std::move(step.after.front().second), step.text);
}

namespace {

dim_input::PushFn step_pusher(Document& doc, const PushCommand& push) {
    return [&doc, &push](dim_input::StateStep step) { push(state_step_command(doc, std::move(step))); };
}

}  // namespace

std::string apply_dim_input(Document& doc, const PushCommand& push, Dimension& dim, std::string_view text,
                            bool drive_on) {
    return dim_input::apply_dim_input(doc, step_pusher(doc, push), dim, text, drive_on);
}

std::string set_tolerance(Document& doc, const PushCommand& push, const std::vector<EntityPtr>& dims,
                          TolKind tol, std::optional<double> up, std::optional<double> low) {
    return dim_input::set_tolerance(doc, step_pusher(doc, push), dims, tol, up, low);
}

}  // namespace vm
