#include "core/model/changes.h"

namespace vm {

void ChangeRecorder::set(int id, State s) {
    auto [it, fresh] = state_.try_emplace(id, s);
    if (fresh)
        order_.push_back(id);
    else
        it->second = s;
}

void ChangeRecorder::set_on(bool on) {
    *this = ChangeRecorder{};
    on_ = on;
}

void ChangeRecorder::added(int id) {
    if (!on_ || all_) return;
    auto it = state_.find(id);
    if (it == state_.end()) return set(id, State::Added);
    // A drawing entity taken out and put back within the step is, to a
    // listener, one that changed; one that was never there before stays new.
    if (it->second == State::Removed || it->second == State::Modified)
        it->second = State::Modified;
    else
        it->second = State::Added;
}

void ChangeRecorder::removed(int id) {
    if (!on_ || all_) return;
    auto it = state_.find(id);
    if (it == state_.end()) return set(id, State::Removed);
    // Added and gone again in the same step: the listeners never saw it.
    if (it->second == State::Added || it->second == State::None)
        it->second = State::None;
    else
        it->second = State::Removed;
}

void ChangeRecorder::modified(int id) {
    if (!on_ || all_) return;
    if (state_.find(id) == state_.end()) set(id, State::Modified);
}

void ChangeRecorder::all() {
    if (!on_) return;
    all_ = true;
    state_.clear();
    order_.clear();
}

bool ChangeRecorder::empty() const {
    if (all_ || layers_ || style_ || underlays_) return false;
    for (const auto& [id, s] : state_)
        if (s != State::None) return false;
    return true;
}

ChangeSet ChangeRecorder::take() {
    ChangeSet cs;
    for (int id : order_) {
        switch (state_[id]) {
            case State::Added: cs.added.push_back(id); break;
            case State::Removed: cs.removed.push_back(id); break;
            case State::Modified: cs.modified.push_back(id); break;
            case State::None: break;
        }
    }
    cs.layers = layers_;
    cs.style = style_;
    cs.underlays = underlays_;
    cs.all = all_;
    set_on(on_);
    return cs;
}

}  // namespace vm
