// What the dialog driver records of a file browser (the browser itself and
// the save-as dialog built on it): its choices, the entries as the views show
// them, the places, the thumbnail jobs and the preview.
#pragma once

#include "tools/probe/probe.h"

namespace vm::dialogs {
class FileBrowserDialog;
}

namespace vm::probe::dialog {

Json browser_results(const dialogs::FileBrowserDialog& d);

}  // namespace vm::probe::dialog
