// The editing operations of `vmprobe edit OP FILE OUT [args]`: each registers
// itself from its own source file with VM_PROBE_EDIT_OP, so a new operation
// joins the command without touching cmd_edit.cpp.
//
// An operation reads its positional arguments (after FILE and OUT; picks are
// world points X Y), computes its edits with the library's operation and
// hands each to `push`, which applies it as one step of the undo stack at
// once (so a later edit of the same request sees the drawing as changed).
// It answers the message for the user (the last edit's, as the canvas shows
// it). Library refusals (EditError) leave the probe with their message.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/edit.h"
#include "engine/command.h"
#include "engine/commands/edit_cmd.h"
#include "tools/probe/probe.h"

namespace vm {
class Document;
}

namespace vm::probe {

// Pushes one edit; an array passes its remap list, so copied dimensions bind
// to their own copies as on the canvas.
struct PushEdit {
    std::function<void(Edit edit, std::string_view label, std::optional<EditCmd::Remaps> remaps)> fn;
    void operator()(Edit edit, std::string_view label,
                    std::optional<EditCmd::Remaps> remaps = std::nullopt) const {
        fn(std::move(edit), label, std::move(remaps));
    }
    // A finished command as one step (an operation that shares the
    // program's own step); what it removed and added is reported as an
    // edit's is.
    PushCommand command;
};

struct EditOp {
    std::string name;
    std::string usage;  // the arguments after FILE OUT
    std::function<std::string(Document& doc, const std::vector<std::string>& args, const PushEdit& push)> run;
};

bool register_edit_op(EditOp op);
const std::vector<EditOp>& edit_ops();

// Argument helpers of the operations (usage errors for bad numbers).
double arg_number(const std::vector<std::string>& args, std::size_t i);
Pt arg_point(const std::vector<std::string>& args, std::size_t i);  // args i and i + 1
// An entity id, or "@" for the visible entity nearest the point (ties: the
// first in drawing order).
int arg_entity(const Document& doc, const std::vector<std::string>& args, std::size_t i, Pt near);
// The selection of an operation that works on one: the entities of the ids
// from args[i] on that exist, in ascending id order, as the canvas hands its
// selection over; with no ids there, every visible entity.
std::vector<const Entity*> arg_selection(const Document& doc, const std::vector<std::string>& args, std::size_t i);

// A key of the printed answer after the fixed ones, for an operation whose
// result is more than its edits (a selection found); in the order set.
void report_field(std::string key, Json value);

}  // namespace vm::probe

#define VM_PROBE_EDIT_OP(...) \
    static const bool VM_PROBE_CONCAT(vm_probe_edit_op_, __COUNTER__) = ::vm::probe::register_edit_op(__VA_ARGS__)
