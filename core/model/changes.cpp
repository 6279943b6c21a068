#include "core/model/changes.h"

namespace vm {

ChangeRecorder::State* ChangeRecorder::find(int id) {
    const std::uint32_t* at = at_.find(id);
    return at ? &states_[*at] : nullptr;
}

void ChangeRecorder::set(int id, State s) {
    if (State* have = find(id)) return change(*have, s);
    at_.insert(id, order_.size());
    order_.push_back(id);
    states_.push_back(s);
    if (s != State::None) ++live_;
}

void ChangeRecorder::change(State& at, State s) {
    if (at != State::None) --live_;
    at = s;
    if (s != State::None) ++live_;
}

void ChangeRecorder::set_on(bool on) {
    *this = ChangeRecorder{};
    on_ = on;
}

void ChangeRecorder::added(int id) {
    if (!on_ || all_) return;
    State* have = find(id);
    if (!have) return set(id, State::Added);
    // A drawing entity taken out and put back within the step is, to a
    // listener, one that changed; one that was never there before stays new.
    change(*have, *have == State::Removed || *have == State::Modified ? State::Modified : State::Added);
}

void ChangeRecorder::removed(int id) {
    if (!on_ || all_) return;
    State* have = find(id);
    if (!have) return set(id, State::Removed);
    // Added and gone again in the same step: the listeners never saw it.
    change(*have, *have == State::Added || *have == State::None ? State::None : State::Removed);
}

void ChangeRecorder::modified(int id) {
    if (!on_ || all_) return;
    if (!find(id)) set(id, State::Modified);
}

void ChangeRecorder::all() {
    if (!on_) return;
    all_ = true;
    at_.clear();
    order_.clear();
    states_.clear();
    live_ = 0;
}

bool ChangeRecorder::empty() const { return !(all_ || layers_ || style_ || underlays_ || parts_ || live_ > 0); }

ChangeSet ChangeRecorder::take() {
    ChangeSet cs;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        switch (states_[i]) {
            case State::Added: cs.added.push_back(order_[i]); break;
            case State::Removed: cs.removed.push_back(order_[i]); break;
            case State::Modified: cs.modified.push_back(order_[i]); break;
            case State::None: break;
        }
    }
    cs.layers = layers_;
    cs.style = style_;
    cs.underlays = underlays_;
    cs.parts = parts_;
    cs.all = all_;
    set_on(on_);
    return cs;
}

}  // namespace vm
