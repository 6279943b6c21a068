#include "engine/commands/macro_cmd.h"

#include <algorithm>
#include <new>
#include <utility>

namespace vm {

MacroCmd::MacroCmd(std::string text) : Command(std::move(text)) {}

void MacroCmd::add(std::unique_ptr<Command> cmd) {
    if (!cmd) return;
    try {
        // The room first, doubling: once applied, the command must find its
        // place without a failure left to meet.
        if (cmds_.size() == cmds_.capacity()) cmds_.reserve(std::max<std::size_t>(16, 2 * cmds_.size()));
    } catch (const std::bad_alloc&) {
        take_back();
        throw;
    }
    try {
        cmd->apply();
    } catch (const std::bad_alloc&) {
        // A first apply that stopped part way: its revert skips what is not there.
        cmd->revert();
        take_back();
        throw;
    }
    cmds_.push_back(std::move(cmd));
}

void MacroCmd::take_back() {
    for (auto it = cmds_.rbegin(); it != cmds_.rend(); ++it) (*it)->revert();
    cmds_.clear();
}

void MacroCmd::apply() {
    if (std::exchange(first_, false)) return;  // applied as they were added
    for (const auto& c : cmds_) c->apply();
}

void MacroCmd::revert() {
    first_ = false;
    for (auto it = cmds_.rbegin(); it != cmds_.rend(); ++it) (*it)->revert();
}

std::size_t MacroCmd::held_bytes() const {
    std::size_t n = cmds_.capacity() * sizeof(cmds_[0]);
    for (const auto& c : cmds_) n += c->held_bytes();
    return n;
}

}  // namespace vm
