// The dialogs of `vmprobe dialog NAME ...`, each registered from a file of
// its own with VM_PROBE_DIALOG: its name, its options (as `vmprobe help`
// lists them; the value options named), how it is built on the drawing and
// the options, and its result fields.
//
//   VM_PROBE_DIALOG(DialogDef{"leader", "[--text T] [--mark KEY] [--edit]", {"text", "mark"},
//       [](DialogContext& c) { return std::make_unique<LeaderDialog>(c.parent, ...); },
//       [](QDialog& d, const DialogContext&) -> Json { ... }});
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/probe/probe.h"

class QDialog;
class QWidget;

namespace vm {
class Document;
}

namespace vm::probe::dialog {

struct DialogContext {
    const Args& args;
    Document& doc;
    // What leaves the dialog through its callbacks: [name, args...] into the
    // step's `calls`.
    std::function<void(Json)> call;
    // Whether the dialog has been accepted, rejected or otherwise ended (its
    // result code), or is still open (none).
    std::optional<int> result;
    // The dialog's parent: a hidden window carrying the program's style
    // sheet, as the main window is to the dialogs it opens, so the dialog is
    // themed from its first measurement on.
    QWidget* parent = nullptr;
};

struct DialogDef {
    std::string name;
    std::string options;                     // the usage after NAME IN SCRIPT
    std::vector<std::string> value_options;  // options that take a value
    std::function<std::unique_ptr<QDialog>(DialogContext&)> make;
    // The dialog's result fields, null until it has them.
    std::function<Json(QDialog&, const DialogContext&)> results;
};

bool register_dialog(DialogDef d);
const std::vector<DialogDef>& dialogs();

}  // namespace vm::probe::dialog

#define VM_PROBE_DIALOG(...) \
    static const bool VM_PROBE_CONCAT(vm_probe_dialog_, __COUNTER__) = ::vm::probe::dialog::register_dialog(__VA_ARGS__)
